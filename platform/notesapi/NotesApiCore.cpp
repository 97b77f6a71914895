// Runtime start, the handle tables, memory objects, status texts, character sets, notes.ini and
// the world description.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesWorld.h"
#include "RtlStrings.h"

namespace dozo {
namespace fs = std::filesystem;
using namespace nsf;

namespace {

struct World {
  std::mutex m;
  std::string programDir;
  bool loaded = false;
  STATUS loadStatus = nerr::NotInitialized;
  std::map<std::string, std::string> ini;  // upper-case name -> value
  std::string user = "CN=Local User/O=Dozo";
  bool userFromApi = false;
  struct Server {
    std::string canonical;
    std::string dataDir;
    STATUS failure = 0;
  };
  std::map<std::string, Server> servers;  // upper-case canonical name -> server
  std::map<std::string, Server> apiServers;
  bool cancelNext = false;
  std::function<int64_t()> clock;
  bool online = true;  // from notes-world.json "online"
  int onlineFromApi = -1;  // -1 none, else SetOnline's answer
};

World& TheWorld() {
  static World* w = new World();  // never destroyed: worker threads may outlive main's statics
  return *w;
}

struct Handles {
  std::mutex m;
  std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> objects;
  uint32_t next = 0x10000;  // below: the 16-bit handles of collections
  uint16_t nextSmall = 1;
};

Handles& TheHandles() {
  static Handles* h = new Handles();
  return *h;
}

std::atomic<bool> gInitialized{false};
thread_local int tThreadInit = 0;

std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string Absolute(const std::string& base, std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty()) return p;
  fs::path path(p);
  if (path.is_relative()) path = fs::path(base) / path;
  return path.lexically_normal().string();
}

STATUS LoadWorldLocked(World& w) {
  w.ini.clear();
  w.servers.clear();
  if (!w.userFromApi) w.user = "CN=Local User/O=Dozo";
  w.online = true;
  std::string dir = w.programDir;
  if (dir.empty()) {
    dir = NotesWorld::DefaultProgramDirectory();
    w.programDir = dir;
  }
  std::ifstream in(fs::path(dir) / "notes.ini");
  if (!in) return nerr::IniNotFound;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = UpperAscii(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!section.empty() && section != "NOTES") continue;
    w.ini[UpperAscii(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  std::ifstream jin(fs::path(dir) / "notes-world.json");
  if (jin) {
    nlohmann::json j = nlohmann::json::parse(jin, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return nerr::BadConfig;
    if (j.contains("user") && j["user"].is_string() && !w.userFromApi)
      w.user = CanonicalName(j["user"].get<std::string>());
    if (j.contains("online")) {
      if (!j["online"].is_boolean()) return nerr::BadConfig;
      w.online = j["online"].get<bool>();
    }
    if (j.contains("servers") && j["servers"].is_object()) {
      for (auto& [name, v] : j["servers"].items()) {
        World::Server s;
        s.canonical = CanonicalName(name);
        if (v.contains("status") && v["status"].is_number_integer())
          s.failure = STATUS(v["status"].get<int>());
        if (v.contains("directory") && v["directory"].is_string())
          s.dataDir = WithSlash(Absolute(dir, v["directory"].get<std::string>()));
        if (!s.failure && s.dataDir.empty()) return nerr::BadConfig;
        w.servers[UpperAscii(s.canonical)] = s;
      }
    }
  }
  return 0;
}

}  // namespace

// ---- handle tables ------------------------------------------------------------------------------
namespace nsf {

STATUS AddHandle(std::shared_ptr<HandleObject> obj, bool sixteenBit, uint32_t* handle) {
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  if (sixteenBit) {
    for (int tries = 0; tries < 0xFFFF; ++tries) {
      uint16_t c = h.nextSmall++;
      if (h.nextSmall == 0) h.nextSmall = 1;
      if (c == 0 || h.objects.count(c)) continue;
      h.objects.emplace(c, std::move(obj));
      *handle = c;
      return 0;
    }
    return nerr::HandlesExhausted;
  }
  for (int tries = 0; tries < 1000000; ++tries) {
    uint32_t c = h.next++;
    if (h.next >= 0x7FFFFFFF) h.next = 0x10000;
    if (h.objects.count(c)) continue;
    h.objects.emplace(c, std::move(obj));
    *handle = c;
    return 0;
  }
  return nerr::HandlesExhausted;
}

std::shared_ptr<HandleObject> GetHandle(uint32_t handle) {
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  auto it = h.objects.find(handle);
  return it == h.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(uint32_t handle) {
  std::shared_ptr<HandleObject> keep;  // destroyed outside the lock
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  auto it = h.objects.find(handle);
  if (it == h.objects.end()) return false;
  keep = std::move(it->second);
  h.objects.erase(it);
  return true;
}

bool ThreadReady() { return tThreadInit > 0 && gInitialized.load(std::memory_order_acquire); }

uint16_t CopyOut(std::string_view text, char* buffer, uint16_t length) {
  if (!buffer || length == 0) return 0;
  size_t n = std::min<size_t>(text.size(), length);
  std::memcpy(buffer, text.data(), n);
  if (n < length) buffer[n] = 0;
  return uint16_t(n);
}

ServerInfo LookupServer(const std::string& name) {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  ServerInfo r;
  std::string key = UpperAscii(CanonicalName(name));
  auto it = w.apiServers.find(key);
  if (it == w.apiServers.end()) {
    it = w.servers.find(key);
    if (it == w.servers.end()) return r;
  }
  r.known = true;
  r.failure = it->second.failure;
  r.canonical = it->second.canonical;
  r.dataDir = it->second.dataDir;
  return r;
}

bool ConsumeCancel() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  bool c = w.cancelNext;
  w.cancelNext = false;
  return c;
}

std::string ResolvePath(const std::string& folder, const std::string& relative) {
  std::string rel = relative;
  for (char& c : rel)
    if (c == '\\') c = '/';
  fs::path p(rel);
  fs::path base = p.is_absolute() ? fs::path("/") : fs::path(folder);
  std::error_code ec;
  fs::path exact = p.is_absolute() ? p : base / p;
  if (fs::exists(exact, ec)) return exact.lexically_normal().string();
  // The client's file system ignores case: match each missing component without it.
  fs::path cur = base;
  for (const auto& part : p.relative_path()) {
    fs::path next = cur / part;
    if (!fs::exists(next, ec) && fs::is_directory(cur, ec)) {
      std::string want = UpperAscii(part.string());
      for (const auto& e : fs::directory_iterator(cur, ec)) {
        if (UpperAscii(e.path().filename().string()) == want) {
          next = e.path();
          break;
        }
      }
    }
    cur = next;
  }
  return cur.lexically_normal().string();
}

}  // namespace nsf

// ---- the world ---------------------------------------------------------------------------------
namespace NotesWorld {

void SetProgramDirectory(const std::string& folder) {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  w.programDir = folder;
  w.loaded = false;
}

std::string DefaultProgramDirectory() {
  const char* env = std::getenv("DOZO_NOTES_PROGRAM_DIR");
  return env && *env ? env : fs::current_path().string();
}

std::string ProgramDirectory() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  return w.programDir;
}

STATUS Reload() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  w.loadStatus = LoadWorldLocked(w);
  w.loaded = true;
  return w.loadStatus;
}

std::string IniValue(const std::string& name) {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  auto it = w.ini.find(UpperAscii(name));
  return it == w.ini.end() ? std::string() : it->second;
}

std::string DataDirectory() {
  std::string d = IniValue("Directory");
  if (d.empty()) return d;
  return WithSlash(Absolute(ProgramDirectory(), d));
}

void SetCurrentUser(const std::string& canonicalName) {
  auto& w = TheWorld();
  std::string c = CanonicalName(canonicalName);
  std::lock_guard lock(w.m);
  w.user = c;
  w.userFromApi = true;
}

std::string CurrentUser() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  return w.user;
}

void SetOnline(int online) {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  w.onlineFromApi = online < 0 ? -1 : online != 0;
}

bool IsOnline() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  return w.onlineFromApi >= 0 ? w.onlineFromApi != 0 : w.online;
}

void SetServer(const std::string& name, const std::string& dataFolder) {
  auto& w = TheWorld();
  World::Server s;
  s.canonical = CanonicalName(name);
  s.dataDir = WithSlash(Absolute(fs::current_path().string(), dataFolder));
  std::lock_guard lock(w.m);
  w.apiServers[UpperAscii(s.canonical)] = s;
}

void SetServerFailure(const std::string& name, STATUS status) {
  auto& w = TheWorld();
  World::Server s;
  s.canonical = CanonicalName(name);
  s.failure = status;
  std::lock_guard lock(w.m);
  w.apiServers[UpperAscii(s.canonical)] = s;
}

void RemoveServer(const std::string& name) {
  auto& w = TheWorld();
  std::string key = UpperAscii(CanonicalName(name));
  std::lock_guard lock(w.m);
  w.apiServers.erase(key);
  w.servers.erase(key);
}

void CancelNextOpen() {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  w.cancelNext = true;
}

void SetClock(std::function<int64_t()> clock) {
  auto& w = TheWorld();
  std::lock_guard lock(w.m);
  w.clock = std::move(clock);
}

int64_t NowHundredths() {
  std::function<int64_t()> c;
  {
    auto& w = TheWorld();
    std::lock_guard lock(w.m);
    c = w.clock;
  }
  if (c) return c();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 10;
}

namespace {
std::atomic<size_t> gNoteOpens{0};
std::atomic<size_t> gCollectionOpens{0};
}  // namespace
void CountNoteOpen() { gNoteOpens.fetch_add(1, std::memory_order_relaxed); }
size_t NoteOpenCount() { return gNoteOpens.load(std::memory_order_relaxed); }
void CountCollectionOpen() { gCollectionOpens.fetch_add(1, std::memory_order_relaxed); }
size_t CollectionOpenCount() { return gCollectionOpens.load(std::memory_order_relaxed); }

size_t LiveHandleCount() {
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  return h.objects.size();
}

}  // namespace NotesWorld

// ---- runtime ------------------------------------------------------------------------------------
STATUS NotesInit() {
  auto& w = TheWorld();
  {
    std::lock_guard lock(w.m);
    if (!w.loaded) {
      w.loadStatus = LoadWorldLocked(w);
      w.loaded = true;
    }
    if (w.loadStatus) return w.loadStatus;
  }
  gInitialized.store(true, std::memory_order_release);
  if (tThreadInit == 0) tThreadInit = 1;
  return 0;
}

STATUS NotesInitThread() {
  if (!gInitialized.load(std::memory_order_acquire)) return nerr::NotInitialized;
  ++tThreadInit;
  return 0;
}

void NotesTermThread() {
  if (tThreadInit > 0) --tThreadInit;
}

// ---- memory --------------------------------------------------------------------------------------
STATUS OSMemAlloc(uint16_t, uint32_t size, DHANDLE* handle) {
  NSF_REQUIRE_THREAD();
  if (!handle) return nerr::BadArgument;
  auto m = std::make_shared<MemObject>();
  m->bytes->assign(size, 0);
  return AddHandle(m, false, handle);
}

void* OSLockObject(DHANDLE handle) {
  if (!ThreadReady()) return nullptr;
  auto m = Get<MemObject>(handle);
  if (!m) return nullptr;
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  ++m->locks;
  return m->bytes->data();
}

bool OSUnlockObject(DHANDLE handle) {
  if (!ThreadReady()) return false;
  auto m = Get<MemObject>(handle);
  if (!m) return false;
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  if (m->locks > 0) --m->locks;
  return true;
}

STATUS OSMemFree(DHANDLE handle) {
  NSF_REQUIRE_THREAD();
  // ID tables are memory objects too: callers free search results of either kind this way.
  if (!Get<MemObject>(handle) && !Get<IdTableObject>(handle)) return nerr::InvalidHandle;
  RemoveHandle(handle);
  return 0;
}

STATUS OSMemGetSize(DHANDLE handle, uint32_t* size) {
  NSF_REQUIRE_THREAD();
  auto m = Get<MemObject>(handle);
  if (!m) return nerr::InvalidHandle;
  auto& h = TheHandles();
  std::lock_guard lock(h.m);
  if (size) *size = uint32_t(m->bytes->size());
  return 0;
}

void* OSLockBlock(BLOCKID block) {
  auto* p = static_cast<uint8_t*>(OSLockObject(block.pool));
  return p ? p + block.block : nullptr;
}

void OSUnlockBlock(BLOCKID block) { OSUnlockObject(block.pool); }

// ---- status texts --------------------------------------------------------------------------------
namespace {
const std::unordered_map<STATUS, const char*>& StatusTexts() {
  static const std::unordered_map<STATUS, const char*> texts = {
      {nerr::FileNotFound, "File does not exist"},
      {nerr::NoteDeleted, "Document has been deleted"},
      {nerr::NoModifiedNotes, "No documents have been modified since the specified time"},
      {nerr::NotAuthorized, "You are not authorized to perform that operation"},
      {nerr::NotFoundInIndex, "Entry not found in index"},
      {nerr::ServerNotResponding, "Server not responding"},
      {nerr::FTNotIndexed, "The database is not full text indexed"},
      {nerr::FTBadQuery, "Query is not understandable"},
      {nerr::FTNoMatch, "No documents found"},
      {nerr::ServerUnavailable, "Unable to find path to server"},
      {nerr::ServerUnreachable, "Server cannot be reached"},
      {ErrorNumber(nerr::UserCancel), "Operation cancelled by the user"},
      {nerr::ThreadNotInit, "This thread has not been initialized for database calls"},
      {nerr::NotInitialized, "The database runtime has not been initialized"},
      {nerr::IniNotFound, "notes.ini was not found in the program folder"},
      {nerr::BadConfig, "The world description (notes-world.json) cannot be read"},
      {nerr::InvalidHandle, "Invalid handle"},
      {nerr::ItemNotFound, "Item not found"},
      {nerr::InvalidNoteID, "Invalid note ID"},
      {nerr::BufferTooSmall, "Buffer too small"},
      {nerr::BadArgument, "Invalid argument"},
      {nerr::NotADatabase, "File is not a database"},
      {nerr::DatabaseIO, "Database file error"},
      {nerr::HandlesExhausted, "No more handles or note IDs available"},
      {nerr::BadPath, "Path leaves the data directory"},
      {nerr::BadValue, "Item value is malformed"},
      {nerr::NoMoreEntries, "List entry does not exist"},
      {nerr::FileIO, "File cannot be read or written"},
      {nerr::NotAnAttachment, "Item is not a file attachment"},
      {nerr::BadTime, "Time value is out of range"},
      {nerr::BadName, "Name is not understood"},
      {nerr::ReplicaNotFound, "No database with that replica ID was found"},
      {nerr::NoteNotSaved, "The note has not been saved"},
      {nerr::ItemNameTooLong, "An item name in the note is too long"},
      {nerr::FormulaSyntax, "Formula syntax error"},
      {nerr::FormulaUnknownFunction, "Unknown @function"},
      {nerr::FormulaArguments, "Wrong number of arguments for @function"},
      {nerr::FormulaTooDeep, "Formula is nested too deeply"},
      {nerr::FormulaTooLong, "Formula is too long"},
      {nerr::FormulaDataType, "Incorrect data type for operator or @function"},
      {nerr::NotAFormula, "Not a compiled formula"},
      {nerr::NotAView, "Design note is not a view or its format is damaged"},
      {nerr::BadComposite, "Rich text record is damaged"},
      {nerr::FormulaValueTooLarge, "Formula value is too large"},
      {nerr::LibraryNotFound, "Library not found"},
      {nerr::BadRtf, "RTF text is damaged or too large"},
      {nerr::BadFilterBlock, "Editor filter call is malformed"},
  };
  return texts;
}
}  // namespace

uint16_t OSLoadString(uint32_t, STATUS status, char* buffer, uint16_t bufferLength) {
  if (!buffer || bufferLength == 0) return 0;
  auto& t = StatusTexts();
  auto it = t.find(status);
  if (it == t.end()) it = t.find(ErrorNumber(status));
  if (it == t.end()) {
    buffer[0] = 0;
    return 0;
  }
  // Leave room for the terminator.
  return CopyOut(std::string_view(it->second).substr(0, bufferLength - 1u), buffer, bufferLength);
}

// ---- character sets -----------------------------------------------------------------------------
namespace {
// Length of the longest prefix of UTF-8 s that fits max bytes without cutting a character.
size_t Utf8Fit(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t n = max;
  while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
  return n;
}
}  // namespace

uint32_t OSTranslate(uint16_t mode, const char* in, uint32_t inLength, char* out, uint32_t outLength) {
  if (!ThreadReady()) {
    if (out && outLength) out[0] = 0;
    return 0;
  }
  return nsf::TranslateImpl(mode, in, inLength, out, outLength);
}

uint32_t nsf::TranslateImpl(uint16_t mode, const char* in, uint32_t inLength, char* out, uint32_t outLength) {
  if (!out || outLength == 0) return 0;
  std::string_view src(in ? in : "", in ? inLength : 0);
  std::string result;
  switch (mode) {
    case xlate::NativeToOwn: result = WideToUtf8(AnsiToWide(src)); break;
    case xlate::OwnToNative: {
      result = WideToAnsi(Utf8ToWide(src));
      break;
    }
    case xlate::OwnToUnicode: {
      WideString w = Utf8ToWide(src);
      size_t chars = std::min<size_t>(w.size(), outLength / 2);
      if (chars > 0 && chars < w.size() && (w[chars - 1] & 0xFC00) == 0xD800) --chars;
      for (size_t i = 0; i < chars; ++i) {
        out[2 * i] = char(w[i] & 0xFF);
        out[2 * i + 1] = char(w[i] >> 8);
      }
      size_t n = chars * 2;
      if (n + 1 < outLength) out[n] = out[n + 1] = 0;
      return uint32_t(n);
    }
    case xlate::UnicodeToOwn: {
      WideString w(src.size() / 2, u'\0');
      for (size_t i = 0; i < w.size(); ++i)
        w[i] = char16_t(uint8_t(src[2 * i]) | (uint8_t(src[2 * i + 1]) << 8));
      result = WideToUtf8(w);
      break;
    }
    default: result.assign(src); break;
  }
  size_t n = mode == xlate::OwnToNative ? std::min<size_t>(result.size(), outLength)
                                          : Utf8Fit(result, outLength);
  std::memcpy(out, result.data(), n);
  if (n < outLength) out[n] = 0;
  return uint32_t(n);
}

// ---- environment and paths -------------------------------------------------------------------------
bool OSGetEnvironmentString(const char* name, char* buffer, uint16_t bufferLength) {
  if (!ThreadReady()) {
    if (buffer && bufferLength) buffer[0] = 0;
    return false;
  }
  if (!name) return false;
  auto& w = TheWorld();
  std::string value;
  {
    std::lock_guard lock(w.m);
    auto it = w.ini.find(UpperAscii(name));
    if (it == w.ini.end()) {
      if (buffer && bufferLength) buffer[0] = 0;
      return false;
    }
    value = it->second;
  }
  if (buffer && bufferLength) CopyOut(std::string_view(value).substr(0, bufferLength - 1u), buffer, bufferLength);
  return true;
}

STATUS OSPathNetConstruct(const char*, const char* server, const char* file, char* out, uint16_t outLength) {
  NSF_REQUIRE_THREAD();
  if (!out || outLength == 0) return nerr::BadArgument;
  std::string s = server ? server : "";
  std::string path = s.empty() ? std::string(file ? file : "") : s + "!!" + (file ? file : "");
  if (path.size() >= outLength) return nerr::BufferTooSmall;
  CopyOut(path, out, outLength);
  return 0;
}

uint16_t ODSLength(uint16_t type) {
  switch (type) {
    case ods::NoteId: return 4;
    case ods::TimeDate: return 8;
    case ods::Unid: return 16;
    case ods::OriginatorId: return 28;
    case ods::DbReplicaInfo: return 20;
    case ods::List: return 2;
    case ods::Range: return 4;
    case ods::ItemTable: return 4;
    case ods::Item: return 4;
    case ods::ItemValueTable: return 4;
    case ods::FileObject: return uint16_t(fileobj::NameOffset);
    case ods::ViewTableFormat: return 24;
    case ods::ViewColumnFormat: return 32;
    case ods::ViewTableFormat2: return 24;
    case ods::ViewColumnFormat2: return 28;
    case ods::CDParagraph: return 2;
    case ods::CDPabDefinition: return 70;
    case ods::CDPabReference: return 4;
    case ods::CDText: return 8;
    default: return 0;
  }
}

}  // namespace dozo
