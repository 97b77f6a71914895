#pragma once
// View-to-data-file generation: the database object that writes a client view (its chosen
// columns, the model's fields and formula columns, and a last "DSANoteID" column whose link
// texts are the documents' NoteIDs) into a ".dozo" file, the worker that runs it as the task
// "GenerateDozoFile", and the three design questions the dialogs ask of a view.
//
// A generation writes a complete file or none: whatever fails (the client, the writer, moving
// to the next row) removes the file. Cancelling keeps the rows written so far.
#include <atomic>
#include <cstdint>
#include <functional>

#include "RtlDateTime.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "uCommonNotesDB.h"
#include "uDSA_LinkedView.h"
#include "uDSAUtil.h"

namespace dozo {

class TNotesDocumentCollection;
class TWideStrings;

// The progress procedure (TDSAProgressProc) is called every 1000 rows and once at the end; cont
// is false on entry and the generation goes on only when the procedure sets it. It is always
// called on the main thread.

// "<count>/<total>   <percent>% complete".
AnsiString DSAProgressText(int32_t count, int32_t total, int32_t percent);
// count / total * 100 rounded to the nearest integer, halves to even (0 for no rows).
int32_t DSAProgressPercent(int32_t count, int32_t total);
// The row count and percentage of a run: the percentage is refreshed once every
// max(1, total div 100) rows.
class TDSAProgressCounter {
 public:
  explicit TDSAProgressCounter(int32_t total) : total_(total), step_(total / 100 > 1 ? total / 100 : 1) {}
  void Row() {
    ++count_;
    if (count_ - lastStep_ >= step_) {
      lastStep_ = count_;
      percent_ = DSAProgressPercent(count_, total_);
    }
  }
  int32_t Count() const { return count_; }
  int32_t Percent() const { return percent_; }

 private:
  int32_t total_, step_, count_ = 0, lastStep_ = 0, percent_ = 0;
};
// The Generator entry: <LN_VIEW Server=… Database=… ViewName=…/>, empty attributes left out.
AnsiString DSAGeneratorText(const WideString& server, const WideString& database, const WideString& view);
// Wide XML text as ANSI bytes that AnsiToWide reads back exactly: characters outside the code
// page become character references ("&#10003;").
AnsiString XmlTextToAnsi(const WideString& text);
// The NoteID as 8 upper-case hexadecimal digits.
AnsiString DSANoteIDText(uint32_t noteId);

// Where the last generation of a database object spent its time, in seconds, for measuring
// only: reading the view's design and the fields' descriptors, reading the view's entries (with
// the model applied), the loop over the rows, and the writer's closing of the file (with the
// release of the dataset). A run that fails leaves the phases it did not reach at zero.
struct TDSAGenerationTimes {
  double DesignRead = 0;
  double ViewRead = 0;
  double RowLoop = 0;
  double Assembly = 0;
};

class TDSALNDB : public TCommonNotesDB {
  DOZO_CLASS(TDSALNDB, TCommonNotesDB)
 public:
  TDSALNDB() = default;

  // The generation into fileName. Client errors show their box and give false; any other
  // failure passes on. On every failure the file is removed. modifiedSince: in, the time to
  // read changes from (0: every document); out, the time the view read started.
  bool GenerateDozoFile(const AnsiString& fileName, TDateTime& modifiedSince, bool force, const TXmlDocument* fieldModel,
                        const WideString& view, int32_t reserved, TNotesDocumentCollection* documents,
                        TDSAProgressProc progress, void* userData);

  void GetCategoryColumnNames(TWideStrings& names, const WideString& view);
  void GetNonColumnFields(TobColumnInfoList& fields, const WideString& view);
  void GetViewColumns(TobColumnInfoList& columns, const WideString& view);
  // GetViewColumns and GetNonColumnFields from one open of the view (each opens it itself).
  void GetViewDesign(TobColumnInfoList& columns, TobColumnInfoList& fields, const WideString& view);

  const TDSAGenerationTimes& LastGenerationTimes() const { return FGenTimes; }

 private:
  TDSAGenerationTimes FGenTimes;
};

class TDSALNDBThread : public TCommonNotesDBThread {
  DOZO_CLASS(TDSALNDBThread, TCommonNotesDBThread)
 public:
  explicit TDSALNDBThread(TClassRef dbClass = nullptr);
  ~TDSALNDBThread() override;

  static TClassRef DBClass() { return TDSALNDB::StaticClass(); }
  TDSALNDB* LNDB() const;

  void SetServerDBView(const WideString& server, const WideString& database, const WideString& view);
  // Always false: the caller looks at the file (and at modifiedSince, copied back when the task
  // ran). Mode 0 runs here on a database object of its own (same server and database), 2 and 3
  // on the worker; mode 1 is refused (EInvalidOperation). A busy worker gives false at once.
  bool GenerateDozoFile(const AnsiString& fileName, TDateTime& modifiedSince, bool force,
                        const TXmlDocument* fieldModel, const WideString& view, uint8_t mode,
                        TNotesDocumentCollection* documents, TDSAProgressProc progress, void* userData);
  // The design questions run here, on the calling thread, with a database of their own.
  void GetCategoryColumnNames(const WideString& server, const WideString& database, TWideStrings& names,
                              const WideString& view);
  void GetNonColumnFields(const WideString& server, const WideString& database, TobColumnInfoList& fields,
                          const WideString& view);
  void GetViewColumns(const WideString& server, const WideString& database, TobColumnInfoList& columns,
                      const WideString& view);
  // The view's design in one read.
  void GetViewDesign(const WideString& server, const WideString& database, TobColumnInfoList& columns,
                     TobColumnInfoList& fields, const WideString& view);

  WideString View() const;

 protected:
  bool InternalExecute(const AnsiString& taskName) override;
  void PrepareTask() override;
  void DoGenerateDozoFile();

 private:
  mutable std::mutex FViewMutex;
  WideString FView;
  WideString FGenFileName;
  TDateTime FModifiedSince = 0;
  TDSAProgressProc FProgress = nullptr;
  void* FUserData = nullptr;
  TNotesDocumentCollection* FDocuments = nullptr;
  const TXmlDocument* FFieldModel = nullptr;
  bool FForce = false;
  bool FGenResult = false;
};

// The global worker as a TDSALNDBThread; raises "Global TDSALNDBThread is not initialized
// properly." when it is missing or of another class.
TDSALNDBThread* DSALNDBThread();

// Files made by GenerateViewDozoFile go to the hook the shell installs (deleted when it unloads).
void SetGeneratedFileRegistrar(std::function<void(const WideString&)> hook);

// Generates the view into a new temporary ".dozo" file on a worker of its own (mode 2);
// fileName receives the temporary name in every case.
void GenerateViewDozoFile(const WideString& server, const WideString& database, const WideString& view,
                          WideString& fileName, const TXmlDocument* fieldModel, TDSAProgressProc progress,
                          void* userData);

// Registers TDSALNDB/TDSALNDBThread after StartupCommonNotesDB (so they replace its classes).
void StartupDSALNDB();

}  // namespace dozo
