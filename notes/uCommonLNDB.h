#pragma once
// The concrete client database object and its worker: opening and testing a database, its
// full-text flag, views, the servers of the local address book, the user's name and access
// level, cached data files kept as attachments of "$DSMailData" documents, and document URLs.
//
// Most operations run on whichever thread holds the object (the main thread for the objects of
// the connection manager); DBIsOpen and DBOpen are also worker tasks, and the three cache
// operations are tasks for callers that want them off the main thread. Every operation opens
// the object's database first when it is not open yet.
#include <cstdint>
#include <memory>

#include "Class_LotusNotes.h"
#include "MorClasses.h"
#include "RtlStrings.h"
#include "uCustomLNDB.h"

namespace dozo {

// Item flags of the reader and author lists of a cache document.
constexpr uint16_t kCacheAccessItemFlags = iflag::Summary | iflag::Names | iflag::Readers;
constexpr const char* kCacheDocumentForm = "$DSMailData";
// The role that may always read the add-in's stored documents (written without brackets here).
constexpr const char* kReportAdminName = "ReportAdmin";

class TCommonLNDB : public TCustomLNDB {
  DOZO_CLASS(TCommonLNDB, TCustomLNDB)
 public:
  // Starts the client runtime for the process, so any object can be used at once.
  TCommonLNDB();
  ~TCommonLNDB() override;

  void DBFree() override;
  // The wrapper exists, is open, and its server and path are those set (ServerDBDiffers).
  virtual bool DBIsOpen();
  // Opens FServer/FDatabase unless that is already open; a different one is closed first.
  // Failures raise the ELotusNotes of the open.
  virtual void DBOpen();
  void OpenDB(const WideString& server, const WideString& database);
  bool DBIsIndexed();

  // Asked of the client on every call (also kept for the unit).
  static AnsiString GetCurrentUserName();
  // Abbreviated form, or the common name (the whole name when it has none).
  static AnsiString TranslateUserName(const AnsiString& name, bool abbreviated);

  // A new cache document holding the file; its NoteID (8 upper-case hex digits), or "" when
  // saving failed (warning box "#10: ").
  AnsiString DBCache_SaveAttachment(const AnsiString& fileName);
  // Replaces every attachment of the document by the file; a document that no longer exists
  // gets a new one. "" for an empty id or when saving failed (warning box "#11: ").
  AnsiString DBCache_ReplaceAttachment(const AnsiString& fileName, const AnsiString& noteId);
  // Writes the attachment named like the file's name part (any case) to the file; false when
  // the id is empty or there is no such document or attachment.
  bool DBCache_ExtractAttachment(const AnsiString& noteId, const AnsiString& fileName);

  // "Notes:///<replica>/0/<unid>?OpenDocument"; "" when the document cannot be opened (with the
  // connection box for an unreachable server).
  AnsiString GenOpenLnDocCmd(const AnsiString& noteId);
  // "http://<server>/<path>/0/<unid>?OpenDocument". The path's segments are percent-encoded; a
  // server name that could change the URL's meaning is refused. Failures raise.
  static AnsiString GenOpenLnDocCmdHTML(const WideString& server, const WideString& path, const AnsiString& noteId);
  // Raises ELotusNotes when the document cannot be opened.
  void DocumentExists(const AnsiString& noteId);
  bool NoteExists(const AnsiString& noteId);
  // The current user's access level 0-6 (0 when it cannot be read or access is refused).
  static uint8_t GetAccessLevelForDB(const WideString& server, const WideString& path);
  // "Local", then the abbreviated destination of every connection document of the address
  // book's "Connections" view. 0 when a server was added, else -1 (warning box "#13: " on a
  // failure; what was added stays).
  int DBNames_GetListOfservers(TWideStrings& list);
  // The view titles in the database's order; hidden ones ("(...)") only when asked for.
  void GetListOfViews(TWideStrings& list, bool includeHidden);

  TNotesDatabase* NotesDB() const { return FNotesDB.get(); }

 protected:
  std::unique_ptr<TNotesDatabase> FNotesDB;

 private:
  TNotesDatabase& Opened();
};

class TCommonLNDBThread : public TCustomLNDBThread {
  DOZO_CLASS(TCommonLNDBThread, TCustomLNDBThread)
 public:
  // Runs at once; the database object is made from dbClass (null: TCommonLNDB).
  explicit TCommonLNDBThread(TClassRef dbClass = nullptr) : TCommonLNDBThread(dbClass, true) {}
  ~TCommonLNDBThread() override;

  static TClassRef DBClass() { return TCommonLNDB::StaticClass(); }

  // Task wrappers: false / nothing while the worker is busy. DBIsOpen gives the task's answer
  // only for a task that ran without error.
  bool DBIsOpen(uint8_t mode);
  void DBOpen(uint8_t mode);

  TCommonLNDB* CommonDB() const;

  // Parameters and results of the tasks (written by the requester between ExecuteLock and
  // ExecuteTask, read after the task ended).
  AnsiString FNoteID;
  AnsiString FFileName;
  AnsiString FResultNoteID;
  bool FResult = false;

 protected:
  // For subclasses: start false, and Resume at the end of the subclass's own constructor, so the
  // worker never runs on a half-built object.
  TCommonLNDBThread(TClassRef dbClass, bool start);
  // The client runtime is started for the worker around its whole run.
  void Execute() override;
  bool InternalExecute(const AnsiString& taskName) override;
};

// gLNDB() as a TCommonLNDB; raises "Global TCommonLNDB is not initialized properly." otherwise.
TCommonLNDB* CommonLNDB();
// The local address book (the first notes.ini NAMES entry containing "names.nsf", else
// "names.nsf"), opened on first use.
TCommonLNDB* gDBNamesL();
// Whether the note exists: false for a deleted note, other client errors raise.
bool NoteExists(TNotesDatabase& database, const AnsiString& noteId);
// The NoteID text as a number: 1 to 8 hex digits, else ELotusNotes "Invalid NoteID: <id>".
NOTEID NoteIDFromText(const AnsiString& noteId);
AnsiString NoteIDToText(NOTEID noteId);

// Registers TCommonLNDB/TCommonLNDBThread for gLNDB()/gLNDBT(). Idempotent.
void StartupCommonLNDB();
// Frees the address book object and forgets the user name.
void ShutdownCommonLNDB();

}  // namespace dozo
