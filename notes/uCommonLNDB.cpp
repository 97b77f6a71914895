#include "uCommonLNDB.h"

#include <cstdio>
#include <mutex>

#include "RtlExceptions.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"
#include "qelLogger.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TCommonLNDB) {}
DOZO_CLASS_IMPL(TCommonLNDBThread) {}

namespace {

std::unique_ptr<TCommonLNDB> gNamesDB;
std::mutex gUserMutex;
AnsiString gCurrentUserName;

void ShowBox(const WideString& text, int kind) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, kind);
}

AnsiString Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

AnsiString UnidText(const UNID& unid) {
  return Hex8(unid.File.Innards[1]) + Hex8(unid.File.Innards[0]) + Hex8(unid.Note.Innards[1]) +
         Hex8(unid.Note.Innards[0]);
}

// The universal ID text of the note in the database (raises when it cannot be opened).
AnsiString DocumentText(TNotesDatabase& db, const AnsiString& noteId) {
  std::unique_ptr<TNotesNote> note = TNotesNote::Open(&db, NoteIDFromText(noteId));
  if (note->Handle() == NULLHANDLE) throw ELotusNotes(0, "Document does not exist: " + noteId);
  UNID unid{};
  note->GetUNID(unid);
  return UnidText(unid);
}

// Unreserved characters stay, everything else (UTF-8 bytes) becomes %XX; "/" stays between
// segments.
AnsiString EncodePath(const WideString& path) {
  static const char* hex = "0123456789ABCDEF";
  AnsiString out;
  for (unsigned char c : WideToUtf8(path)) {
    if (c == '\\') c = '/';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void SetAccessList(TNotesDocument& doc, const char* item, const AnsiString& user) {
  TStringList names;
  names.Add(kReportAdminName);
  names.Add(user);
  TNotesItem* it = doc.GetItem(item);
  it->SetFlag(kCacheAccessItemFlags, true);
  it->SetTextList(names);
}

}  // namespace

// ---- NoteID texts ----------------------------------------------------------------------------

NOTEID NoteIDFromText(const AnsiString& noteId) {
  AnsiString t = Trim(noteId);
  if (t.empty() || t.size() > 8) throw ELotusNotes(0, "Invalid NoteID: " + noteId);
  uint32_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else throw ELotusNotes(0, "Invalid NoteID: " + noteId);
    v = v * 16 + uint32_t(d);
  }
  return v;
}

AnsiString NoteIDToText(NOTEID noteId) { return Hex8(noteId); }

bool NoteExists(TNotesDatabase& database, const AnsiString& noteId) {
  // A stale record (its document removed and purged, or a cache database made anew) names an
  // ID the database never had: that is "not there" as much as a deletion stub is.
  try {
    std::unique_ptr<TNotesNote> note = TNotesNote::Open(&database, NoteIDFromText(noteId));
    return note->Handle() != NULLHANDLE;
  } catch (const ELotusNotes& e) {
    if (ErrorNumber(static_cast<STATUS>(e.Code())) == nerr::InvalidNoteID) return false;
    throw;
  }
}

// ---- TCommonLNDB -----------------------------------------------------------------------------

TCommonLNDB::TCommonLNDB() { InitNotes(); }

TCommonLNDB::~TCommonLNDB() { DBFree(); }

void TCommonLNDB::DBFree() {
  FNotesDB.reset();
  TCustomLNDB::DBFree();
}

bool TCommonLNDB::DBIsOpen() {
  return FNotesDB && FNotesDB->IsOpen() &&
         !ServerDBDiffers(FNotesDB->Server(), FServer, FDatabase, FNotesDB->Path());
}

void TCommonLNDB::DBOpen() {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.DBOpen(%s, %s)", {WideToUtf8(FServer), WideToUtf8(FDatabase)});
  if (DBIsOpen()) return;
  if (!FNotesDB) FNotesDB = std::make_unique<TNotesDatabase>();
  FNotesDB->Close();
  FNotesDB->Open(FServer, FDatabase);
  LogEndFmt(FTracePrefix + "TCommonLNDB.DBOpen", {});
}

TNotesDatabase& TCommonLNDB::Opened() {
  DBOpen();
  return *FNotesDB;
}

void TCommonLNDB::OpenDB(const WideString& server, const WideString& database) {
  SetServerDB(server, database);
  DBOpen();
}

bool TCommonLNDB::DBIsIndexed() {
  TNotesDatabase& db = Opened();
  uint32_t options = 0;
  CheckNotesStatus(NSFDbGetOptions(db.Handle(), &options));
  return (options & kDbOptionFTIndexed) != 0;
}

AnsiString TCommonLNDB::GetCurrentUserName() {
  AnsiString name = GetUserNameNative();
  std::lock_guard<std::mutex> lock(gUserMutex);
  gCurrentUserName = name;
  return name;
}

AnsiString TCommonLNDB::TranslateUserName(const AnsiString& name, bool abbreviated) {
  const AnsiString lmbcs = NativeToLMBCS(name);
  if (abbreviated) return LMBCSToNative(TNotesName::ConvertName(lmbcs, false));
  TNotesName parsed(lmbcs);
  return LMBCSToNative(parsed.GetComponent(0));
}

AnsiString TCommonLNDB::DBCache_SaveAttachment(const AnsiString& fileName) {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.DBCache_SaveAttachment(%s, %s)", {WideToUtf8(FDatabase), fileName});
  AnsiString result;
  TNotesDatabase& db = Opened();
  std::unique_ptr<TNotesDocument> doc = db.NewDocument();
  if (doc->Handle() != NULLHANDLE) {
    try {
      doc->GetItem("Form")->SetText(kCacheDocumentForm);
      const AnsiString user = GetCurrentUserName();
      SetAccessList(*doc, "DocReaders", user);
      SetAccessList(*doc, "DocAuthors", user);
      doc->AttachFile(Utf8ToWide(fileName), u"");
      doc->Save();
      result = NoteIDToText(doc->NoteID());
    } catch (const Exception& e) {
      ShowBox(u"#10: " + e.Message(), 1);
      result.clear();
    }
  }
  LogEndFmt(FTracePrefix + "TCommonLNDB.DBCache_SaveAttachment", {});
  return result;
}

namespace {
// The cache document of the id, or nullptr when it is gone (never existed or deleted); other
// failures pass on.
std::unique_ptr<TNotesDocument> OpenCacheDocument(TNotesDatabase& db, const AnsiString& noteId) {
  try {
    return TNotesDocument::Open(&db, NoteIDFromText(noteId));
  } catch (const ELotusNotes& e) {
    const STATUS code = STATUS(e.Code()) & kStatusMask;
    if (code == nerr::InvalidNoteID || code == nerr::NoteDeleted) return nullptr;
    throw;
  }
}
}  // namespace

AnsiString TCommonLNDB::DBCache_ReplaceAttachment(const AnsiString& fileName, const AnsiString& noteId) {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.DBCache_ReplaceAttachment(%s, %s)", {fileName, noteId});
  if (noteId.empty()) return {};
  TNotesDatabase& db = Opened();
  // A cache document somebody deleted: the file goes into a new one, which the index then names.
  std::unique_ptr<TNotesDocument> doc = OpenCacheDocument(db, noteId);
  if (!doc || doc->Handle() == NULLHANDLE) return DBCache_SaveAttachment(fileName);
  AnsiString result;
  try {
    // Detaching shrinks the list: always take the first until none is left.
    while (doc->AttachmentCount() > 0) doc->DetachFile(0);
    doc->AttachFile(Utf8ToWide(fileName), u"");
    doc->Save();
    result = NoteIDToText(doc->NoteID());
  } catch (const Exception& e) {
    ShowBox(u"#11: " + e.Message(), 1);
    result.clear();
  }
  LogEndFmt(FTracePrefix + "TCommonLNDB.DBCache_ReplaceAttachment", {});
  return result;
}

bool TCommonLNDB::DBCache_ExtractAttachment(const AnsiString& noteId, const AnsiString& fileName) {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.DBCache_ExtractAttachment(%s, %s)", {noteId, fileName});
  if (noteId.empty()) return false;
  TNotesDatabase& db = Opened();
  // A lost document is no cached file: the caller generates the view again.
  std::unique_ptr<TNotesDocument> doc = OpenCacheDocument(db, noteId);
  if (!doc || doc->Handle() == NULLHANDLE) return false;
  const WideString target = Utf8ToWide(fileName);
  const int index = doc->FindAttachment(WideUpperCase(ExtractFileName(target)));
  if (index < 0) return false;
  doc->ExtractFile(index, target);
  return true;
}

AnsiString TCommonLNDB::GenOpenLnDocCmd(const AnsiString& noteId) {
  TCoreCommonConsts::DebugTrace("Enter TCommonLNDB.GenOpenLnDocCmd");
  LogBeginFmt(FTracePrefix + "TCommonLNDB.GenOpenLnDocCmd(%s, %s, %s)",
              {WideToUtf8(FServer), WideToUtf8(FDatabase), noteId});
  AnsiString url;
  try {
    TNotesDatabase& db = Opened();
    const AnsiString document = DocumentText(db, noteId);
    DBREPLICAINFO info{};
    db.GetReplicaInfo(info);
    url = "Notes:///" + Hex8(info.ID.Innards[1]) + Hex8(info.ID.Innards[0]) + "/0/" + document + "?OpenDocument";
  } catch (const ELotusNotes& e) {
    url.clear();
    if (e.Message().find(u"$1C77") != WideString::npos)
      ShowBox(u"Connection to the Server cannot be established. Please try again later.", 3);
  }
  LogEndFmt(FTracePrefix + "TCommonLNDB.GenOpenLnDocCmd", {});
  TCoreCommonConsts::DebugTrace("Exit TCommonLNDB.GenOpenLnDocCmd URL" + url);
  return url;
}

AnsiString TCommonLNDB::GenOpenLnDocCmdHTML(const WideString& server, const WideString& path,
                                            const AnsiString& noteId) {
  // The server becomes the URL's host: nothing that would start a path, query, fragment or
  // user part, and no blanks.
  for (char16_t c : server)
    if (c == u'?' || c == u'#' || c == u'@' || c == u'\\' || c <= u' ')
      throw ELotusNotes(0, u"Server name cannot be used in a URL: " + server);
  TNotesDatabase db;
  db.Open(server, path);
  const AnsiString document = DocumentText(db, noteId);
  return "http://" + WideToUtf8(server) + "/" + EncodePath(path) + "/0/" + document + "?OpenDocument";
}

void TCommonLNDB::DocumentExists(const AnsiString& noteId) {
  TNotesDatabase& db = Opened();
  std::unique_ptr<TNotesNote> note = TNotesNote::Open(&db, NoteIDFromText(noteId));
  if (note->Handle() == NULLHANDLE) throw ELotusNotes(0, "Document does not exist: " + noteId);
}

bool TCommonLNDB::NoteExists(const AnsiString& noteId) { return dozo::NoteExists(Opened(), noteId); }

uint8_t TCommonLNDB::GetAccessLevelForDB(const WideString& server, const WideString& path) {
  TNotesDatabase db;
  try {
    db.Open(server, path);
  } catch (const ELotusNotes& e) {
    // The client refuses to open a database without access: that is level 0, not a failure.
    if ((e.Code() & 0x3FFF) == nerr::NotAuthorized) return 0;
    throw;
  }
  uint16_t level = 0, flags = 0;
  if (NSFDbAccessGet(db.Handle(), &level, &flags) != 0) return 0;
  return level > 6 ? 0 : uint8_t(level);
}

int TCommonLNDB::DBNames_GetListOfservers(TWideStrings& list) {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.DBNames_GetListOfservers(%s, %s)",
              {WideToUtf8(FServer), WideToUtf8(FDatabase)});
  int result = -1;
  try {
    TNotesDatabase& db = Opened();
    if (TNotesView* view = db.FindView(u"Connections")) {
      list.Add(u"Local");
      for (int i = 0; i < view->Count(); ++i) {
        TNotesDocument* doc = view->Document(i);
        if (!doc || doc->Handle() == NULLHANDLE || !doc->HasItem("Destination")) continue;
        const AnsiString destination = doc->GetItem("Destination")->GetText();
        list.Add(LMBCSToWide(TNotesName::ConvertName(destination, false)));
        result = 0;
      }
    }
  } catch (const Exception& e) {
    ShowBox(u"#13: " + e.Message(), 1);
  }
  LogEndFmt(FTracePrefix + "TCommonLNDB.DBNames_GetListOfservers", {});
  return result;
}

void TCommonLNDB::GetListOfViews(TWideStrings& list, bool includeHidden) {
  LogBeginFmt(FTracePrefix + "TCommonLNDB.GetListOfViews(%s, %s)", {WideToUtf8(FServer), WideToUtf8(FDatabase)});
  list.Clear();
  TStringList& titles = Opened().Views();
  for (int i = 0; i < titles.Count(); ++i) {
    const WideString title = Utf8ToWide(titles.Get(i));
    if (includeHidden || IsVisibleViewName(title)) list.Add(title);
  }
  LogEndFmt(FTracePrefix + "TCommonLNDB.GetListOfViews", {});
}

// ---- TCommonLNDBThread -----------------------------------------------------------------------

TCommonLNDBThread::TCommonLNDBThread(TClassRef dbClass, bool start)
    : TCustomLNDBThread(dbClass ? dbClass : TCommonLNDB::StaticClass()) {
  if (start) Resume();
}

TCommonLNDBThread::~TCommonLNDBThread() { TerminateAndWait(); }

TCommonLNDB* TCommonLNDBThread::CommonDB() const {
  auto* db = dynamic_cast<TCommonLNDB*>(DB());
  if (!db) throw EInvalidOperation("The worker's database object is not a TCommonLNDB");
  return db;
}

void TCommonLNDBThread::Execute() {
  InitNotesThread();
  try {
    TCustomLNDBThread::Execute();
  } catch (...) {
    TermNotesThread();
    throw;
  }
  TermNotesThread();
}

bool TCommonLNDBThread::InternalExecute(const AnsiString& taskName) {
  TCommonLNDB* db = CommonDB();
  if (taskName == "DBIsOpen") {
    FResult = db->DBIsOpen();
  } else if (taskName == "DBOpen") {
    db->DBOpen();
  } else if (taskName == "DBCache_SaveAttachment") {
    FResultNoteID = db->DBCache_SaveAttachment(FFileName);
  } else if (taskName == "DBCache_ExtractAttachment") {
    FResult = db->DBCache_ExtractAttachment(FNoteID, FFileName);
  } else if (taskName == "DBCache_ReplaceAttachment") {
    FResultNoteID = db->DBCache_ReplaceAttachment(FFileName, FNoteID);
  } else {
    // A subclass runs the task on the open database.
    if (FUseGlobalDB && FOpenForOtherTasks) db->DBOpen();
    return false;
  }
  return true;
}

bool TCommonLNDBThread::DBIsOpen(uint8_t mode) {
  if (!ExecuteLock(true)) return false;
  bool result = false;
  try {
    if (ExecuteTask("DBIsOpen", mode) && CheckTaskError()) result = FResult;
  } catch (...) {
    ExecuteUnlock();
    throw;
  }
  ExecuteUnlock();
  return result;
}

void TCommonLNDBThread::DBOpen(uint8_t mode) {
  if (!ExecuteLock(true)) return;
  try {
    if (ExecuteTask("DBOpen", mode)) CheckTaskError();
  } catch (...) {
    ExecuteUnlock();
    throw;
  }
  ExecuteUnlock();
}

// ---- unit routines -------------------------------------------------------------------------

TCommonLNDB* CommonLNDB() {
  auto* db = dynamic_cast<TCommonLNDB*>(gLNDB());
  if (!db) throw Exception("Global TCommonLNDB is not initialized properly.");
  return db;
}

TCommonLNDB* gDBNamesL() {
  if (gNamesDB) return gNamesDB.get();
  LogBeginFmt("uCommonLNDB.gDBNamesL(%s)", {"TCommonLNDB"});
  auto db = std::make_unique<TCommonLNDB>();
  LogEndFmt("uCommonLNDB.gDBNamesL(%s)", {"TCommonLNDB"});
  AnsiString value;
  if (TMemIniFile* ini = CoreNotesConsts()->GetNotesIni()) value = ini->ReadString("Notes", "NAMES", "names.nsf");
  TCoreCommonConsts::DebugTrace("***++**Read form INI " + value);
  std::unique_ptr<TStrings> pieces(TCoreNotesConsts::SplitToList(value, ","));
  AnsiString book;
  for (int i = 0; i < pieces->Count(); ++i) {
    const AnsiString piece = pieces->Get(i);
    TCoreCommonConsts::DebugTrace("checking if names.nsf-->" + piece);
    if (piece.find("names.nsf") != AnsiString::npos) {
      TCoreCommonConsts::DebugTrace("Found" + piece);
      book = piece;
      break;
    }
  }
  if (book.empty()) book = "names.nsf";
  // Kept only once open, so a failed open is tried again on the next call.
  db->OpenDB(u"", Utf8ToWide(book));
  gNamesDB = std::move(db);
  return gNamesDB.get();
}

void StartupCommonLNDB() { RegisterLNDBClasses(TCommonLNDB::StaticClass(), TCommonLNDBThread::StaticClass()); }

void ShutdownCommonLNDB() {
  if (gNamesDB) {
    LogBeginFmt("uCommonLNDB.gDBNamesL.Free(%s)", {"TCommonLNDB"});
    gNamesDB.reset();
    LogEndFmt("uCommonLNDB.gDBNamesL.Free(%s)", {"TCommonLNDB"});
  }
  std::lock_guard<std::mutex> lock(gUserMutex);
  gCurrentUserName.clear();
}

}  // namespace dozo
