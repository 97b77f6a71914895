#pragma once
// The client database object that keeps its database as a database component, so the view
// datasets of a generation can work on it, and the worker that uses it.
#include <memory>

#include "qelLNDataSet.h"
#include "uCommonLNDB.h"

namespace dozo {

class TCommonNotesDB : public TCommonLNDB {
  DOZO_CLASS(TCommonNotesDB, TCommonLNDB)
 public:
  TCommonNotesDB() = default;
  ~TCommonNotesDB() override;

  // Frees the component (closing its database) after letting go of the base's reference to its
  // database object, so that object is freed once.
  void DBFree() override;
  // The component exists, is open, and shows the server and database set.
  bool DBIsOpen() override;
  // Nothing when DBIsOpen; else (re)opens the one component on the server and database set.
  void DBOpen() override;

  // Null until the first DBOpen.
  TqelLNDatabase* Database() const { return FComponent.get(); }

 private:
  std::unique_ptr<TqelLNDatabase> FComponent;
};

class TCommonNotesDBThread : public TCommonLNDBThread {
  DOZO_CLASS(TCommonNotesDBThread, TCommonLNDBThread)
 public:
  // Runs at once; the database object is made from dbClass (null: TCommonNotesDB).
  explicit TCommonNotesDBThread(TClassRef dbClass = nullptr) : TCommonNotesDBThread(dbClass, true) {}
  ~TCommonNotesDBThread() override;

  static TClassRef DBClass() { return TCommonNotesDB::StaticClass(); }
  TCommonNotesDB* NotesDB() const;

 protected:
  TCommonNotesDBThread(TClassRef dbClass, bool start);
};

// Registers TCommonNotesDB/TCommonNotesDBThread for gLNDB()/gLNDBT() (later registrations win).
void StartupCommonNotesDB();

}  // namespace dozo
