#include "uCommonNotesDB.h"

#include "RtlFormat.h"
#include "qelLogger.h"

namespace dozo {

DOZO_CLASS_IMPL(TCommonNotesDB) {}
DOZO_CLASS_IMPL(TCommonNotesDBThread) {}

// ---- TCommonNotesDB ------------------------------------------------------------------------

// The base's destructor runs only its own DBFree, which would free the component's database
// object a second time.
TCommonNotesDB::~TCommonNotesDB() { DBFree(); }

void TCommonNotesDB::DBFree() {
  // The component owns the database object the base refers to.
  (void)FNotesDB.release();
  FComponent.reset();
  TCommonLNDB::DBFree();
}

bool TCommonNotesDB::DBIsOpen() {
  if (!FComponent) return false;
  return FComponent->Active() &&
         !ServerDBDiffers(FComponent->ServerName(), FServer, FDatabase, FComponent->DatabaseName());
}

void TCommonNotesDB::DBOpen() {
  LogBeginFmt(FTracePrefix + "TCommonNotesDB.DBOpen(%s, %s)", {WideToUtf8(FServer), WideToUtf8(FDatabase)});
  if (DBIsOpen()) return;
  if (!FComponent) {
    FComponent = std::make_unique<TqelLNDatabase>();
    FNotesDB.reset(FComponent->NotesDatabase());
  }
  FComponent->Close();
  FComponent->SetServerName(FServer);
  FComponent->SetDatabaseName(FDatabase);
  FComponent->Open();
  LogEndFmt(FTracePrefix + "TCommonNotesDB.DBOpen", {});
}

// ---- TCommonNotesDBThread ------------------------------------------------------------------

TCommonNotesDBThread::TCommonNotesDBThread(TClassRef dbClass, bool start)
    : TCommonLNDBThread(dbClass ? dbClass : TCommonNotesDB::StaticClass(), false) {
  if (start) Resume();
}

TCommonNotesDBThread::~TCommonNotesDBThread() { TerminateAndWait(); }

TCommonNotesDB* TCommonNotesDBThread::NotesDB() const {
  auto* db = dynamic_cast<TCommonNotesDB*>(DB());
  if (!db) throw EInvalidOperation("The worker's database object is not a TCommonNotesDB");
  return db;
}

void StartupCommonNotesDB() {
  RegisterLNDBClasses(TCommonNotesDB::StaticClass(), TCommonNotesDBThread::StaticClass());
}

}  // namespace dozo
