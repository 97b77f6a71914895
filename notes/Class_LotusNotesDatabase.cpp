// Databases (open with the mail defaults, close, replica information, documents), the user's
// name and mail settings, address books and directory listings.
#include <algorithm>
#include <exception>
#include <cstring>

#include "Class_LotusNotes.h"
#include "RtlThread.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {
bool IsLocalServer(const WideString& server) { return SameText(WideToUtf8(server), "local"); }

[[noreturn]] void RaiseUserCancel() { throw ELnUserCancel(-1, "User cancelled Notes session"); }

WideString TrimWide(const WideString& s) { return Trim(s); }
}  // namespace

// ---- databases ---------------------------------------------------------------------------------

TNotesDatabase::~TNotesDatabase() {
  try {
    Close();
  } catch (...) {  // a failing close must not escape a destructor
  }
}

bool TNotesDatabase::Open(const WideString& serverIn, const WideString& pathIn) {
  Close();
  WideString server = IsLocalServer(serverIn) ? WideString() : serverIn;
  WideString path = pathIn;
  bool mailDefaults = false;
  if (server.empty() && path.empty()) {
    server = AnsiToWide(LMBCSToNative(GetMailServer()));
    path = AnsiToWide(LMBCSToNative(GetMailFile()));
    mailDefaults = true;
  }
  WideString netPath = path;
  try {
    if (!server.empty()) {
      server = Utf8ToWide(TNotesName::ConvertName(WideToUtf8(server), false));
      netPath = NetPath(server, path);
    }
    DBHANDLE h = NULLHANDLE;
    STATUS s = NSFDbOpen(WideToLMBCS(netPath).c_str(), &h);
    if (mailDefaults && s != 0 && s != nerr::UserCancel && !server.empty()) {
      server.clear();  // the mail server cannot be reached: its local copy
      netPath = path;
      h = NULLHANDLE;
      s = NSFDbOpen(WideToLMBCS(netPath).c_str(), &h);
    }
    if (s == nerr::UserCancel || (s == 0 && h == NULLHANDLE)) RaiseUserCancel();
    CheckNotesStatus(s);
    FHandle = h;
    FPath = path;
    FServer = server;
    FNotOwned = false;
  } catch (Exception& e) {
    WideString suffix = u" (";
    if (!server.empty()) suffix += server + u", ";
    e.SetMessage(e.Message() + suffix + netPath + u")");
    throw;
  }
  return true;
}

void TNotesDatabase::Close() {
  if (FHandle == NULLHANDLE) return;
  const DBHANDLE h = FHandle;
  const bool owned = !FNotOwned;
  FHandle = NULLHANDLE;
  FCachedObject.reset();
  if (FViews) {
    for (int i = 0; i < FViews->Count(); ++i) delete static_cast<TNotesView*>(FViews->GetObject(i));
    FViews.reset();
  }
  if (owned) CheckNotesStatus(NSFDbClose(h));
}

void TNotesDatabase::SetActive(bool active) {
  if (active == IsOpen()) return;
  if (active) Open(FServer, FPath);
  else Close();
}

void TNotesDatabase::SetPath(const WideString& path) {
  if (path == FPath) return;
  Close();
  FPath = path;
}

void TNotesDatabase::SetServer(const WideString& server) {
  if (server == FServer) return;
  Close();
  FServer = server;
}

void TNotesDatabase::GetReplicaInfo(DBREPLICAINFO& info) const {
  std::memset(&info, 0, sizeof info);
  CheckNotesStatus(NSFDbReplicaInfoGet(FHandle, &info));
}

std::unique_ptr<TNotesDocument> TNotesDatabase::NewDocument() { return std::make_unique<TNotesDocument>(this); }

void TNotesDatabase::DeleteNote(NOTEID noteId) { CheckNotesStatus(NSFNoteDelete(FHandle, noteId, kUpdateNoCommit)); }

// ---- views ---------------------------------------------------------------------------------------

namespace {
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
}  // namespace

void TNotesDatabase::ReadDesignCollection(TStringList& titles) {
  HCOLLECTION collection = 0;
  CheckNotesStatus(NIFOpenCollection(FHandle, FHandle, kDesignCollection, 0x0004, &collection));
  try {
    COLLECTIONPOSITION position{};
    uint16_t signal = kSignalMoreToDo;
    while (signal & kSignalMoreToDo) {
      if (IsMainThread()) CheckSynchronize(0);  // only the main thread has messages to process
      DHANDLE buffer = NULLHANDLE;
      uint32_t returned = 0;
      signal = 0;
      CheckNotesStatus(NIFReadEntries(collection, &position, nav::Next, 1, nav::Next, 0xFFFFFFFF,
                                      readmask::NoteClass | readmask::Summary, &buffer, nullptr, &returned, &signal));
      if (buffer == NULLHANDLE) break;
      struct FreeBuffer {
        DHANDLE h;
        ~FreeBuffer() {
          if (h) OSMemFree(h);  // only when leaving by an exception
        }
      } freeBuffer{buffer};
      const auto* p = static_cast<const uint8_t*>(OSLockObject(buffer));
      uint32_t size = 0;
      OSMemGetSize(buffer, &size);
      size_t offset = 0;
      for (uint32_t i = 0; p && i < returned; ++i) {
        if (offset + 4 > size) throw ELotusNotes(0, "Design collection entry past its buffer");
        const uint16_t noteClass = U16(p + offset);
        const size_t total = U16(p + offset + 2);
        if (total < 4 || offset + 2 + total > size) throw ELotusNotes(0, "Design collection summary past its buffer");
        if (noteClass == nclass::View) {
          const uint8_t* value = nullptr;
          uint16_t length = 0, type = 0;
          WideString title;
          if (NSFLocateSummaryValue(p + offset + 2, "$TITLE", &value, &length, &type) && value) {
            if (type == ntype::Text) {
              title = LMBCSBufToWide(reinterpret_cast<const char*>(value), length);
            } else if (type == ntype::TextList && ListGetNumEntries(value, false) > 0) {
              const char* text = nullptr;
              uint16_t textLength = 0;
              if (ListGetText(value, false, 0, &text, &textLength) == 0) title = LMBCSBufToWide(text, textLength);
            }
          }
          titles.Add(WideToUtf8(title));
        }
        offset += 2 + total;
      }
      OSUnlockObject(buffer);
      freeBuffer.h = NULLHANDLE;
      CheckNotesStatus(OSMemFree(buffer));
    }
  } catch (...) {
    NIFCloseCollection(collection);
    throw;
  }
  CheckNotesStatus(NIFCloseCollection(collection));
}

void TNotesDatabase::ReadViewTitlesBySearch(TStringList& titles) {
  std::unique_ptr<TNotesDocumentCollection> found =
      SearchByClass(u"@All", nclass::View | nclass::Private, 0, TNotesCallbacks{}, false);
  for (int i = 0; i < found->Count(); ++i) {
    std::unique_ptr<TNotesDocument> note = found->OpenDocumentAt(i);
    if (note->Deleted()) continue;
    titles.Add(WideToUtf8(note->GetItemLMBCS("$TITLE")->GetTextWide()));
  }
}

TStringList& TNotesDatabase::Views() {
  if (!FViews) {
    auto titles = std::make_unique<TStringList>();
    try {
      ReadDesignCollection(*titles);
    } catch (...) {
      // The design collection could not be read: the views are found by a search instead.
      titles->Clear();
      ReadViewTitlesBySearch(*titles);
    }
    FViews = std::move(titles);
  }
  return *FViews;
}

TNotesView* TNotesDatabase::GetView(int index) {
  TStringList& views = Views();
  auto* view = static_cast<TNotesView*>(views.GetObject(index));
  if (!view) {
    view = new TNotesView(this, Utf8ToWide(views.Get(index)));
    views.PutObject(index, view);
  }
  return view;
}

TNotesView* TNotesDatabase::FindView(const WideString& name) {
  TStringList& views = Views();
  for (int i = 0; i < views.Count(); ++i)
    if (WideCompareText(Utf8ToWide(views.Get(i)), name) == 0) return GetView(i);
  for (int i = 0; i < views.Count(); ++i) {
    const WideString title = Utf8ToWide(views.Get(i));
    const size_t bar = title.find(u'|');
    if (bar != WideString::npos && WideCompareText(Trim(title.substr(bar + 1)), name) == 0) return GetView(i);
  }
  return nullptr;
}

// ---- searches ------------------------------------------------------------------------------------

namespace {
struct SearchContext {
  TNotesDocumentCollection* collection;
  std::exception_ptr failure;
};

STATUS OnSearchMatch(void* context, const SEARCH_MATCH* match, const void* summary) {
  auto* ctx = static_cast<SearchContext*>(context);
  TNotesDocumentCollection& c = *ctx->collection;
  if (c.Aborted() || !match) return 0;
  try {
    try {
      c.DoProgress(2, c.Count(), -1);
    } catch (const EAbort&) {
      c.SetAborted(true);
      return 0;
    }
    if (c.Limit() && uint32_t(c.Count()) >= c.Limit()) return 0;
    if (!(match->MatchFlags & kMatchSelected)) return 0;
    c.AddNoteID(match->ID);
    if (summary) {
      try {
        const auto* p = static_cast<const uint8_t*>(summary);
        ReadItemTableRow(c, summary, U16(p));
      } catch (...) {
        c.Delete(c.Count() - 1);
        throw;
      }
    }
  } catch (...) {
    ctx->failure = std::current_exception();
    return nerr::BadValue;  // stops the search; the failure is raised after it
  }
  return 0;
}
}  // namespace

std::unique_ptr<TNotesDocumentCollection> TNotesDatabase::Search(const WideString& formula, uint32_t limit,
                                                                 const TNotesCallbacks& callbacks, bool summary,
                                                                 TDateTime since) {
  return SearchByClass(formula, nclass::Document, limit, callbacks, summary, since);
}

std::unique_ptr<TNotesDocumentCollection> TNotesDatabase::SearchByClass(const WideString& formula, uint16_t classMask,
                                                                        uint32_t limit, const TNotesCallbacks& callbacks,
                                                                        bool summary, TDateTime since) {
  auto collection = std::make_unique<TNotesDocumentCollection>(this);
  collection->SetCallbacks(callbacks);
  struct Uninstall {
    TNotesDocumentCollection* c;
    ~Uninstall() { c->SetCallbacks(TNotesCallbacks{}); }  // in every case
  } uninstall{collection.get()};
  const AnsiString text = WideToLMBCS(formula.empty() ? WideString(u"@All") : formula);
  if (text.size() > 0xFFFF) throw ELotusNotes(0, "Search formula longer than 65535 bytes");
  TIMEDATE sinceTD{};
  const bool withSince = since != 0;
  if (withSince) sinceTD = DateTimeToTIMEDATE(since);
  FORMULAHANDLE compiled = NULLHANDLE;
  CheckNotesStatus(NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &compiled, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr));
  struct FreeFormula {
    FORMULAHANDLE h;
    ~FreeFormula() { OSMemFree(h); }
  } freeFormula{compiled};
  collection->SetLimit(limit);
  collection->SetAborted(false);
  collection->DoStart(2, -1);
  SearchContext ctx{collection.get(), nullptr};
  const void* locked = OSLockObject(compiled);
  const STATUS s = NSFSearch(FHandle, locked, nullptr, summary ? search::Summary : 0, classMask,
                             withSince ? &sinceTD : nullptr, OnSearchMatch, &ctx, nullptr);
  OSUnlockObject(compiled);
  if (ctx.failure) std::rethrow_exception(ctx.failure);
  CheckNotesStatus(s);
  collection->DoFinish(2);
  collection->SetLimit(0);
  return collection;
}

namespace {
// One full-text search with its search handle closed in every case.
DHANDLE RunFTSearch(DBHANDLE db, HCOLLECTION collection, const WideString& query, uint32_t options, uint32_t limit,
                    DHANDLE idTable, uint32_t& hits) {
  FTHANDLE search = 0;
  CheckNotesStatus(FTOpenSearch(&search));
  DHANDLE results = NULLHANDLE;
  hits = 0;
  const STATUS s = FTSearch(db, &search, collection, WideToLMBCS(query).c_str(), options,
                            uint16_t(std::min<uint32_t>(limit, 0xFFFF)), idTable, &hits, &results);
  FTCloseSearch(search);
  if (s && results) OSMemFree(results);
  CheckNotesStatus(s);
  return results;
}

// The note IDs of a full-text result block: the hit count, 32 bits of zero, then the IDs.
std::vector<NOTEID> HitIds(DHANDLE results) {
  std::vector<NOTEID> ids;
  if (results == NULLHANDLE) return ids;
  const auto* p = static_cast<const uint8_t*>(OSLockObject(results));
  uint32_t size = 0;
  OSMemGetSize(results, &size);
  if (p && size >= 8) {
    uint32_t count;
    std::memcpy(&count, p, 4);
    count = std::min<uint32_t>(count, (size - 8) / 4);
    ids.resize(count);
    if (count) std::memcpy(ids.data(), p + 8, 4 * size_t(count));
  }
  if (p) OSUnlockObject(results);
  return ids;
}
}  // namespace

std::unique_ptr<TNotesDocumentCollection> TNotesDatabase::FTSearchAll(const WideString& query, uint32_t limit,
                                                                      uint32_t options) {
  auto collection = std::make_unique<TNotesDocumentCollection>(this);
  uint32_t hits = 0;
  const DHANDLE results = RunFTSearch(FHandle, 0, query, options, limit, NULLHANDLE, hits);
  const std::vector<NOTEID> ids = HitIds(results);
  if (results) OSMemFree(results);
  for (NOTEID id : ids) collection->AddNoteID(id);
  return collection;
}

void TNotesDatabase::FTSearchRefine(TNotesDocumentCollection& collection, uint32_t limit, uint32_t options,
                                    const WideString& query) {
  DHANDLE table = NULLHANDLE;
  CheckNotesStatus(IDCreateTable(4, &table));
  DHANDLE results = NULLHANDLE;
  try {
    for (int i = 0; i < collection.Count(); ++i) {
      bool inserted = false;
      CheckNotesStatus(IDInsert(table, collection.GetNoteID(i), &inserted));
    }
    uint32_t hits = 0;
    results = RunFTSearch(FHandle, 0, query, options | ftopt::Refine, limit, table, hits);
  } catch (...) {
    IDDestroyTable(table);
    throw;
  }
  IDDestroyTable(table);
  const std::vector<NOTEID> ids = HitIds(results);
  if (results) OSMemFree(results);
  int placed = 0;
  for (NOTEID id : ids) {
    for (int j = placed; j < collection.Count(); ++j) {
      if (collection.GetNoteID(j) != id) continue;
      collection.Exchange(placed++, j);
      break;
    }
  }
  while (collection.Count() > placed) collection.Delete(collection.Count() - 1);
}

DHANDLE TNotesDatabase::FTSearchIDTable(DHANDLE idTable, uint32_t limit, uint32_t options, const WideString& query) {
  uint32_t hits = 0;
  return RunFTSearch(FHandle, 0, query, options | ftopt::Refine | ftopt::ReturnIdTable, limit, idTable, hits);
}

std::unique_ptr<TNotesDocumentCollection> GetModifiedNotes(TNotesDatabase* database, TDateTime& until, TDateTime since) {
  auto collection = std::make_unique<TNotesDocumentCollection>(database);
  const TIMEDATE sinceTD = DateTimeToTIMEDATE(since);
  TIMEDATE untilTD{};
  DHANDLE table = NULLHANDLE;
  const STATUS s = NSFDbGetModifiedNoteTable(database->Handle(), nclass::Document, sinceTD, &untilTD, &table);
  until = TIMEDATEToDateTime(untilTD);
  if (ErrorNumber(s) == nerr::NoModifiedNotes) return collection;
  CheckNotesStatus(s);
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) collection->AddNoteID(id);
  IDDestroyTable(table);
  return collection;
}

// ---- user and mail settings --------------------------------------------------------------------

AnsiString GetUserName() {
  std::vector<char> buffer(4096, 0);
  CheckNotesStatus(SECKFMGetUserName(buffer.data(), uint16_t(buffer.size())));
  buffer.back() = 0;
  return AnsiString(buffer.data());
}

AnsiString GetUserNameNative() { return LMBCSToNative(GetUserName()); }

namespace {
AnsiString IniValue(const char* name) {
  char buffer[256] = {};
  if (!OSGetEnvironmentString(name, buffer, sizeof buffer)) return {};
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}
}  // namespace

AnsiString GetMailFile() { return IniValue("MailFile"); }

AnsiString GetMailServer() { return IniValue("MailServer"); }

void GetAddressBooks(const AnsiString& server, TStrings& list, bool withTitles) {
  uint16_t count = 0;
  DHANDLE books = NULLHANDLE;
  CheckNotesStatus(NAMEGetAddressBooks(server.empty() ? nullptr : server.c_str(), withTitles ? 3 : 0, &count, &books));
  if (books == NULLHANDLE) return;
  const auto* p = static_cast<const char*>(OSLockObject(books));
  uint32_t size = 0;
  OSMemGetSize(books, &size);
  // Each text ends at its NUL, and none is read past the block.
  size_t pos = 0;
  auto next = [&]() -> AnsiString {
    if (!p || pos >= size) return {};
    const void* nul = std::memchr(p + pos, 0, size - pos);
    const size_t end = nul ? size_t(static_cast<const char*>(nul) - p) : size;
    AnsiString text(p + pos, end - pos);
    pos = end + 1;
    return text;
  };
  for (uint16_t i = 0; i < count && p && pos < size; ++i) {
    const AnsiString path = LMBCSToNative(next());
    if (withTitles) list.Add(path + "=" + LMBCSToNative(next()));
    else list.Add(path);
  }
  if (p) OSUnlockObject(books);
  OSMemFree(books);
}

// ---- directories -------------------------------------------------------------------------------

namespace {
// A summary value as wide text (the first entry of a list); empty when it cannot be read.
WideString SummaryText(const void* summary, const char* name) {
  const uint8_t* value = nullptr;
  uint16_t length = 0, type = 0;
  if (!NSFLocateSummaryValue(summary, name, &value, &length, &type) || !value) return {};
  if (type == ntype::Text) return LMBCSBufToWide(reinterpret_cast<const char*>(value), length);
  if (type == ntype::TextList && length >= 2 && ListGetNumEntries(value, false) > 0) {
    const char* text = nullptr;
    uint16_t textLength = 0;
    if (ListGetText(value, false, 0, &text, &textLength) == 0 && text) return LMBCSBufToWide(text, textLength);
  }
  return {};
}
}  // namespace

STATUS TNotesDirectory::OnMatch(void* context, const SEARCH_MATCH* match, const void* summary) {
  auto* self = static_cast<TNotesDirectory*>(context);
  if (!match || !(match->MatchFlags & kMatchSelected) || !summary) return 0;
  try {
    TNotesDirEntry entry;
    entry.Title = TrimWide(SummaryText(summary, "$title"));
    // The store names entries from the data directory; callers get them below the listed folder.
    if (!self->FPath.empty()) {
      auto slashes = [](WideString p) {
        std::replace(p.begin(), p.end(), u'\\', u'/');
        while (!p.empty() && p.back() == u'/') p.pop_back();
        return p;
      };
      const WideString folder = slashes(Utf8ToWide(self->FPath)), title = slashes(entry.Title);
      const size_t n = folder.size();
      if (!folder.empty() && title.size() > n + 1 && title[n] == u'/' && WideSameText(title.substr(0, n), folder))
        entry.Title = entry.Title.substr(n + 1);
    }
    entry.IsDir = SameText(WideToUtf8(TrimWide(SummaryText(summary, "$type"))), "$dir");
    const WideString info = SummaryText(summary, "$info");
    const size_t hash = info.find(u'#');
    // The text before the "#" less the character just before it; a leading "#" leaves nothing.
    if (hash == WideString::npos) entry.Info = TrimWide(info);
    else entry.Info = hash == 0 ? WideString() : TrimWide(info.substr(0, hash - 1));
    if (!entry.Title.empty()) self->FEntries.push_back(std::move(entry));
  } catch (...) {
    return nerr::BadValue;  // nothing may cross the callback's boundary
  }
  return 0;
}

bool TNotesDirectory::Open(const WideString& server, const WideString& path, TNotesDirEntry& entry, uint8_t flags) {
  Close();
  try {
    FServer = IsLocalServer(server) ? AnsiString() : WideToUtf8(server);
    FPath = WideToUtf8(path);
    FFlags = flags == 0 ? kAnyDatabase : flags;
    char buffer[256] = {};
    CheckNotesStatus(OSPathNetConstruct(nullptr, FServer.c_str(), FPath.c_str(), buffer, sizeof buffer));
    DBHANDLE h = NULLHANDLE;
    const STATUS s = NSFDbOpen(WideToLMBCS(Utf8ToWide(buffer)).c_str(), &h);
    if (s == nerr::UserCancel || (s == 0 && h == NULLHANDLE)) RaiseUserCancel();
    CheckNotesStatus(s);
    FHandle = h;
    uint16_t fileType = (FFlags & kAnyDatabase) ? filetype::AnyDatabase
                        : (FFlags & kTemplates) ? filetype::Templates
                                                : filetype::Databases;
    fileType |= filetype::NoSubfolders;
    if (FFlags & kFolders) fileType |= filetype::Folders;
    CheckNotesStatus(NSFSearch(FHandle, nullptr, nullptr, search::Summary | search::FileType, fileType, nullptr,
                               OnMatch, this, nullptr));
    std::stable_sort(FEntries.begin(), FEntries.end(), [](const TNotesDirEntry& a, const TNotesDirEntry& b) {
      if (a.IsDir != b.IsDir) return a.IsDir;
      return a.IsDir ? WideCompareText(a.Title, b.Title) < 0 : WideCompareText(a.Info, b.Info) < 0;
    });
    FIndex = 0;
    return Next(entry);
  } catch (...) {
    Close();
    throw;
  }
}

bool TNotesDirectory::Next(TNotesDirEntry& entry) {
  if (FIndex >= FEntries.size()) {
    Close();
    return false;
  }
  entry = FEntries[FIndex++];
  return true;
}

void TNotesDirectory::Close() {
  FEntries.clear();
  FIndex = 0;
  if (FHandle != NULLHANDLE) NSFDbClose(FHandle);  // status ignored
  FHandle = NULLHANDLE;
}

}  // namespace dozo
