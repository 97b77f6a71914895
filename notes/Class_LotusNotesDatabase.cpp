// Databases (open with the mail defaults, close, replica information, documents), the user's
// name and mail settings, address books and directory listings.
#include <algorithm>
#include <cstring>

#include "Class_LotusNotes.h"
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
