// Databases, notes, items, lists, ID tables, attachments and address books.
#include <atomic>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesValues.h"
#include "NotesWorld.h"
#include "RtlFileReplace.h"

namespace dozo {
namespace fs = std::filesystem;
using namespace nsf;

namespace {

std::string NameOf(const char* name, uint16_t length) {
  if (!name) return {};
  return length ? std::string(name, length) : std::string(name);
}

std::mt19937_64& Rng() {
  static std::mt19937_64 rng{std::random_device{}()};
  return rng;
}
std::mutex gRngMutex;

uint32_t Random32() {
  std::lock_guard lock(gRngMutex);
  return uint32_t(Rng()());
}

bool ServerIsLocal(const std::string& s) { return s.empty() || UpperAscii(s) == "LOCAL"; }

// The user's level in a database's ACL: the user's canonical or abbreviated name, else
// "-Default-"; a database without entries gives managers' rights.
uint16_t AccessOf(Store& store) {
  std::string user = NotesWorld::CurrentUser();
  uint16_t level;
  if (store.AclLevel(user, &level) || store.AclLevel(AbbreviatedName(user), &level) ||
      store.AclLevel("-Default-", &level))
    return level;
  sqlite3_stmt* s = nullptr;
  bool any = false;
  if (sqlite3_prepare_v2(store.Handle(), "SELECT 1 FROM acl LIMIT 1", -1, &s, nullptr) == SQLITE_OK)
    any = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_finalize(s);
  return any ? acl::NoAccess : acl::Manager;
}

// The user (canonical or abbreviated) appears in an authors item of the note.
bool IsListedAuthor(const std::vector<ItemRec>& items) {
  std::string user = UpperAscii(NotesWorld::CurrentUser());
  std::string abbr = UpperAscii(AbbreviatedName(NotesWorld::CurrentUser()));
  for (const auto& it : items) {
    if (!(it.flags & iflag::ReadWriters)) continue;
    for (const auto& e : DecodeTextList(it.value->data(), it.value->size())) {
      std::string u = UpperAscii(e);
      if (u == user || u == abbr || UpperAscii(CanonicalName(e)) == user) return true;
    }
  }
  return false;
}

std::shared_ptr<NoteObject> NoteOf(NOTEHANDLE h) { return Get<NoteObject>(h); }

// An open database (not a directory handle).
std::shared_ptr<DbObject> StoreDb(DBHANDLE h, STATUS* status) {
  auto d = Get<DbObject>(h);
  *status = !d ? nerr::InvalidHandle : !d->store ? nerr::NotADatabase : STATUS(0);
  return *status ? nullptr : d;
}

void FreeValueHandles(NoteObject& n) {
  for (auto& it : n.items)
    if (it.valueHandle) {
      RemoveHandle(it.valueHandle);
      it.valueHandle = 0;
    }
}

void WriteU32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }
uint16_t ReadU16(const uint8_t* p) {
  uint16_t x;
  std::memcpy(&x, p, 2);
  return x;
}
uint32_t ReadU32(const uint8_t* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

constexpr uint32_t kPendingObjectBit = 0x80000000u;
uint32_t gNextTempObject = 1;
std::mutex gTempMutex;

// Removes a pending attachment (the note's mutex held): its object goes from the store at once.
void DropPending(NoteObject& n, uint32_t tempId) {
  for (const auto& p : n.pending)
    if (p.tempId == tempId) {
      std::lock_guard lock(n.db->store->Mutex());
      n.db->store->DeleteObject(p.objectId);
    }
  std::erase_if(n.pending, [&](const PendingObject& p) { return p.tempId == tempId; });
}

struct FileObjectInfo {
  uint32_t objectId = 0;
  std::string name;
  uint64_t size = 0;
  uint16_t attributes = 0;
  TIMEDATE created{};
};

bool ParseFileObject(const ItemRec& it, FileObjectInfo* info) {
  const auto& v = *it.value;
  if (it.type != ntype::Object || v.size() < fileobj::NameOffset) return false;
  uint16_t nameLen = ReadU16(v.data() + fileobj::NameLengthOffset);
  if (v.size() < fileobj::NameOffset + nameLen) return false;
  info->objectId = ReadU32(v.data() + fileobj::ObjectIdOffset);
  info->name.assign(reinterpret_cast<const char*>(v.data() + fileobj::NameOffset), nameLen);
  std::memcpy(&info->size, v.data() + fileobj::SizeOffset, 8);
  info->attributes = ReadU16(v.data() + fileobj::AttributesOffset);
  std::memcpy(&info->created, v.data() + fileobj::CreatedOffset, 8);
  return true;
}

}  // namespace

// ---- shared item helpers ------------------------------------------------------------------------
namespace nsf {

ItemRec* FindItem(NoteObject& n, std::string_view name, size_t from) {
  std::string u = UpperAscii(name);
  for (size_t i = from; i < n.items.size(); ++i)
    if (n.items[i].uname == u) return &n.items[i];
  return nullptr;
}

ItemRec* FindItemBySerial(NoteObject& n, uint16_t serial, size_t* index) {
  for (size_t i = 0; i < n.items.size(); ++i)
    if (n.items[i].serial == serial) {
      if (index) *index = i;
      return &n.items[i];
    }
  return nullptr;
}

void AppendItem(NoteObject& n, std::string_view name, uint16_t flags, uint16_t type, const void* data,
                size_t length) {
  ItemRec it;
  it.name = std::string(name);
  it.uname = UpperAscii(name);
  it.flags = flags;
  it.type = type;
  it.value = std::make_shared<std::vector<uint8_t>>(MakeValue(type, data, length));
  it.serial = n.nextSerial++;
  if (n.nextSerial == 0) n.nextSerial = 1;
  n.items.push_back(std::move(it));
}

void DeleteItemAt(NoteObject& n, size_t index) {
  if (n.items[index].valueHandle) RemoveHandle(n.items[index].valueHandle);
  n.items.erase(n.items.begin() + std::ptrdiff_t(index));
}

BLOCKID ValueBlock(NoteObject& n, ItemRec& item) {
  if (!item.valueHandle) {
    auto m = std::make_shared<MemObject>();
    m->bytes = item.value;
    if (AddHandle(m, false, &item.valueHandle)) return NULLBLOCKID;
  }
  return BLOCKID{item.valueHandle, 0};
}

}  // namespace nsf

// ---- databases ----------------------------------------------------------------------------------
namespace {
// file lies in folder (or is it) once ".." and symbolic links are resolved.
bool InsideFolder(const std::string& folder, const std::string& file) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  fs::path target = fs::weakly_canonical(file, ec);
  if (ec) return false;
  auto r = root.begin(), t = target.begin();
  for (; r != root.end() && !r->empty(); ++r, ++t)
    if (t == target.end() || *r != *t) return false;
  return true;
}
}  // namespace

namespace {
std::atomic<uint64_t> gDbOpens{0}, gDbCloses{0};

STATUS OpenDb(const char* pathIn, DBHANDLE* db);
}  // namespace

uint64_t NotesWorld::DbOpenCount() { return gDbOpens.load(); }
uint64_t NotesWorld::DbCloseCount() { return gDbCloses.load(); }

STATUS NSFDbOpen(const char* pathIn, DBHANDLE* db) {
  const STATUS s = OpenDb(pathIn, db);
  if (s == 0) ++gDbOpens;
  return s;
}

namespace {
STATUS OpenDb(const char* pathIn, DBHANDLE* db) {
  NSF_REQUIRE_THREAD();
  if (!pathIn || !db) return nerr::BadArgument;
  *db = 0;
  if (ConsumeCancel()) return nerr::UserCancel;
  std::string path = pathIn, server;
  size_t bang = path.find("!!");
  if (bang != std::string::npos) {
    server = path.substr(0, bang);
    path = path.substr(bang + 2);
  }
  std::string dataDir, canonicalServer, file;
  if (!ServerIsLocal(server)) {
    ServerInfo si = LookupServer(server);
    if (!si.known) return nerr::ServerUnavailable;
    if (si.failure) return si.failure;
    // A server serves only what lies below its data folder.
    std::string rel = path;
    for (char& c : rel)
      if (c == '\\') c = '/';
    fs::path rp = fs::path(rel).lexically_normal();
    if (rp.is_absolute() || (!rp.empty() && *rp.begin() == "..")) return nerr::BadPath;
    dataDir = si.dataDir;
    canonicalServer = si.canonical;
    file = ResolvePath(dataDir, rp.string());
  } else {
    dataDir = NotesWorld::DataDirectory();
    file = ResolvePath(dataDir.empty() ? "." : dataDir, path);
  }
  // Nothing outside the data folder opens, whether by "..", an absolute path or a link.
  if (!dataDir.empty() && !InsideFolder(dataDir, file)) return nerr::BadPath;
  std::error_code ec;
  if (fs::is_directory(file, ec)) {
    // A folder opens as a directory handle (listings, replica lookups).
    auto dir = std::make_shared<DbObject>();
    dir->directory = file.back() == '/' ? file : file + "/";
    dir->server = canonicalServer;
    dir->path = path;
    dir->dataDir = dataDir;
    return AddHandle(dir, false, db);
  }
  std::unique_ptr<Store> store;
  if (STATUS s = Store::Open(file, &store)) return s;
  auto obj = std::make_shared<DbObject>();
  obj->access = AccessOf(*store);
  if (obj->access == acl::NoAccess) return nerr::NotAuthorized;
  obj->store = std::move(store);
  obj->server = canonicalServer;
  obj->path = path;
  obj->dataDir = dataDir;
  return AddHandle(obj, false, db);
}
}  // namespace

STATUS NSFDbClose(DBHANDLE db) {
  NSF_REQUIRE_THREAD();
  if (!Get<DbObject>(db)) return nerr::InvalidHandle;
  RemoveHandle(db);
  ++gDbCloses;
  return 0;
}

STATUS NSFDbGetOptions(DBHANDLE db, uint32_t* options) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  std::lock_guard lock(d->store->Mutex());
  DbInfo info;
  if (STATUS s = d->store->ReadInfo(&info)) return s;
  if (options) *options = info.options;
  return 0;
}

STATUS NSFDbReplicaInfoGet(DBHANDLE db, DBREPLICAINFO* out) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  if (!out) return nerr::BadArgument;
  std::lock_guard lock(d->store->Mutex());
  DbInfo info;
  if (STATUS s = d->store->ReadInfo(&info)) return s;
  *out = DBREPLICAINFO{};
  out->ID = info.replicaId;
  return 0;
}

STATUS NSFDbGetNoteInfo(DBHANDLE db, NOTEID id, ORIGINATORID* oid, TIMEDATE* modified, uint16_t* noteClass) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  NoteRow row;
  {
    std::lock_guard lock(d->store->Mutex());
    if (STATUS s = d->store->LoadNoteRow(id, &row)) return s;
  }
  if (oid) {
    oid->File = row.unid.File;
    oid->Note = row.unid.Note;
    oid->Sequence = row.sequence;
    oid->SequenceTime = row.sequenceTime;
  }
  if (modified) *modified = row.modified;
  if (noteClass) *noteClass = row.noteClass;
  return 0;
}

STATUS NSFDbAccessGet(DBHANDLE db, uint16_t* level, uint16_t* flags) {
  NSF_REQUIRE_THREAD();
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  if (level) *level = d->access;
  if (flags) *flags = 0;
  return 0;
}

STATUS NSFDbGetModifiedNoteTable(DBHANDLE db, uint16_t classMask, TIMEDATE since, TIMEDATE* until,
                                 DHANDLE* idTable) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  if (!idTable) return nerr::BadArgument;
  *idTable = 0;
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  std::vector<NOTEID> ids;
  {
    std::lock_guard lock(d->store->Mutex());
    if (STATUS s = d->store->ModifiedSince(classMask, since, &ids)) return s;
  }
  if (until) *until = now;
  if (ids.empty()) return nerr::NoModifiedNotes;
  auto t = std::make_shared<IdTableObject>();
  t->ids.insert(ids.begin(), ids.end());
  return AddHandle(t, false, idTable);
}

STATUS NSFDbPathGet(DBHANDLE db, char* canonical, uint16_t canonicalLength, char* expanded,
                    uint16_t expandedLength) {
  NSF_REQUIRE_THREAD();
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  std::string c = d->server.empty() ? d->path : d->server + "!!" + d->path;
  const std::string& e = d->store ? d->store->File() : d->directory;
  if (canonical) {
    if (c.size() >= canonicalLength) return nerr::BufferTooSmall;
    CopyOut(c, canonical, canonicalLength);
  }
  if (expanded) {
    if (e.size() >= expandedLength) return nerr::BufferTooSmall;
    CopyOut(e, expanded, expandedLength);
  }
  return 0;
}

STATUS NSFDbLocateByReplicaID(DBHANDLE db, const TIMEDATE* replicaId, char* path, uint16_t pathLength) {
  NSF_REQUIRE_THREAD();
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  if (!replicaId || !path) return nerr::BadArgument;
  std::string root = !d->directory.empty() ? d->directory
                     : d->dataDir.empty() ? fs::path(d->store->File()).parent_path().string() : d->dataDir;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = UpperAscii(it->path().extension().string());
    if (ext != ".NSF" && ext != ".NTF") continue;
    std::unique_ptr<Store> st;
    if (Store::Open(it->path().string(), &st)) continue;
    DbInfo info;
    if (st->ReadInfo(&info) || PackTime(info.replicaId) != PackTime(*replicaId)) continue;
    std::string base = d->dataDir.empty() ? root : d->dataDir;
    std::string rel = fs::relative(it->path(), base, ec).generic_string();
    if (ec || rel.rfind("..", 0) == 0) rel = it->path().string();
    if (rel.size() >= pathLength) return nerr::BufferTooSmall;
    CopyOut(rel, path, pathLength);
    return 0;
  }
  return nerr::ReplicaNotFound;
}

// ---- notes --------------------------------------------------------------------------------------
STATUS NSFNoteCreate(DBHANDLE db, NOTEHANDLE* note) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  if (!note) return nerr::BadArgument;
  auto n = std::make_shared<NoteObject>();
  n->db = d;
  n->dbHandle = db;
  OSCurrentTIMEDATE(&n->row.unid.Note);
  n->row.unid.File = TIMEDATE{{Random32(), Random32()}};
  n->row.unid.Note.Innards[0] ^= Random32() & 0xFFFF;
  return AddHandle(n, false, note);
}

STATUS NSFNoteOpen(DBHANDLE db, NOTEID id, uint16_t, NOTEHANDLE* note) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  if (!note) return nerr::BadArgument;
  *note = 0;
  if (id == 0 || id >= kNoteIdLimit) return nerr::InvalidNoteID;
  if (d->access < acl::Reader) return nerr::NotAuthorized;
  auto n = std::make_shared<NoteObject>();
  {
    std::lock_guard lock(d->store->Mutex());
    if (STATUS s = d->store->LoadNote(id, &n->row, &n->items)) return s;
    if (n->row.deleted) return nerr::NoteDeleted;
  }
  NotesWorld::CountNoteOpen();
  n->nextSerial = uint16_t(n->items.size() + 1);
  n->db = d;
  n->dbHandle = db;
  return AddHandle(n, false, note);
}

STATUS NSFNoteUpdate(NOTEHANDLE note, uint16_t) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard nlock(n->m);
  DbObject& d = *n->db;
  bool isNew = n->row.id == 0;
  if (d.access < acl::Depositor) return nerr::NotAuthorized;
  if (!isNew && d.access < acl::Author) return nerr::NotAuthorized;
  std::lock_guard slock(d.store->Mutex());
  Store& st = *d.store;
  if (!isNew) {
    // The stored note decides: a stub deleted meanwhile stays deleted, and an author must be
    // listed in the saved version, not merely in the edited one.
    NoteRow stored;
    if (STATUS s = st.LoadNoteRow(n->row.id, &stored)) return s;
    if (stored.deleted) return nerr::NoteDeleted;
    if (d.access < acl::Editor) {
      std::vector<ItemRec> storedItems;
      if (STATUS s = st.LoadItems(n->row.id, &storedItems)) return s;
      if (!IsListedAuthor(storedItems)) return nerr::NotAuthorized;
    }
  }
  NoteRow saved = n->row;
  std::vector<std::pair<size_t, std::shared_ptr<std::vector<uint8_t>>>> patched;
  std::vector<uint32_t> newObjects;
  std::vector<PendingObject*> movedObjects;  // attached before the note had its ID
  auto fail = [&](STATUS s) {
    st.Rollback();
    n->row = saved;
    for (auto& [i, v] : patched) n->items[i].value = v;
    return s;
  };
  if (STATUS s = st.Begin()) return s;
  // Attachments added since the last update get their objects now; their items point at them.
  for (size_t i = 0; i < n->items.size(); ++i) {
    ItemRec& it = n->items[i];
    FileObjectInfo fo;
    if (!ParseFileObject(it, &fo) || !(fo.objectId & kPendingObjectBit)) continue;
    auto p = std::find_if(n->pending.begin(), n->pending.end(),
                          [&](const PendingObject& po) { return po.tempId == fo.objectId; });
    if (p == n->pending.end()) continue;
    uint32_t objectId = p->objectId;
    if (p->owner != n->row.id) movedObjects.push_back(&*p);
    else newObjects.push_back(objectId);
    auto copy = std::make_shared<std::vector<uint8_t>>(*it.value);
    WriteU32(*copy, fileobj::ObjectIdOffset, objectId);
    patched.emplace_back(i, it.value);
    it.value = copy;
    if (it.valueHandle) {
      RemoveHandle(it.valueHandle);
      it.valueHandle = 0;
    }
  }
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  n->row.sequence += 1;
  n->row.sequenceTime = now;
  n->row.modified = now;
  if (STATUS s = st.SaveNote(&n->row, n->items)) return fail(s);
  if (!movedObjects.empty()) {
    // The note has its ID now: its attachments move to objects of that owner, and its items are
    // written again pointing at them.
    for (PendingObject* p : movedObjects) {
      uint32_t moved;
      if (STATUS s = st.MoveObject(p->objectId, n->row.id, &moved)) return fail(s);
      for (size_t i = 0; i < n->items.size(); ++i) {
        FileObjectInfo fo;
        if (!ParseFileObject(n->items[i], &fo) || fo.objectId != p->objectId) continue;
        auto copy = std::make_shared<std::vector<uint8_t>>(*n->items[i].value);
        WriteU32(*copy, fileobj::ObjectIdOffset, moved);
        n->items[i].value = copy;
      }
    }
    if (STATUS s = st.SaveNote(&n->row, n->items)) return fail(s);
  }
  for (uint32_t id : n->objectsToDelete)
    if (STATUS s = st.DeleteObject(id)) return fail(s);
  if (STATUS s = st.Commit()) return fail(s);
  n->pending.clear();
  n->objectsToDelete.clear();
  return 0;
}

STATUS NSFNoteGetInfo(NOTEHANDLE note, uint16_t what, void* out) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  if (!out) return nerr::BadArgument;
  std::lock_guard lock(n->m);
  switch (what) {
    case noteinfo::Database: *static_cast<DBHANDLE*>(out) = n->dbHandle; return 0;
    case noteinfo::Id: *static_cast<NOTEID*>(out) = n->row.id; return 0;
    case noteinfo::Oid: {
      ORIGINATORID oid{n->row.unid.File, n->row.unid.Note, n->row.sequence, n->row.sequenceTime};
      std::memcpy(out, &oid, sizeof oid);
      return 0;
    }
    case noteinfo::Class: *static_cast<uint16_t*>(out) = n->row.noteClass; return 0;
    case noteinfo::Modified: std::memcpy(out, &n->row.modified, sizeof(TIMEDATE)); return 0;
    case noteinfo::Deleted: *static_cast<uint16_t*>(out) = n->row.deleted ? 1 : 0; return 0;
    default: return nerr::BadArgument;
  }
}

STATUS NSFNoteClose(NOTEHANDLE note) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  {
    std::lock_guard lock(n->m);
    FreeValueHandles(*n);
    // Attachments never saved with the note go with it.
    while (!n->pending.empty()) DropPending(*n, n->pending.front().tempId);
  }
  RemoveHandle(note);
  return 0;
}

STATUS NSFNoteDelete(DBHANDLE db, NOTEID id, uint16_t) {
  NSF_REQUIRE_THREAD();
  STATUS dbStatus;
  auto d = StoreDb(db, &dbStatus);
  if (!d) return dbStatus;
  std::lock_guard lock(d->store->Mutex());
  NoteRow row;
  if (STATUS s = d->store->LoadNoteRow(id, &row)) return s;
  if (row.deleted) return nerr::NoteDeleted;
  if (d->access < acl::Editor) {
    std::vector<ItemRec> items;
    if (d->access < acl::Author || d->store->LoadItems(id, &items) || !IsListedAuthor(items))
      return nerr::NotAuthorized;
  }
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  return d->store->MarkDeleted(id, now);
}

STATUS NSFProfileUpdate(NOTEHANDLE note, const char* profileName, uint16_t profileNameLength,
                        const char* userName, uint16_t userNameLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::string name = NameOf(profileName, profileNameLength);
  std::string user = NameOf(userName, userNameLength);
  if (name.empty()) return nerr::BadArgument;
  NOTEID older = 0;
  {
    std::lock_guard lock(n->m);
    n->row.profileName = name;
    n->row.profileUser = user;
    std::lock_guard slock(n->db->store->Mutex());
    if (STATUS s = n->db->store->FindProfile(name, user, &older)) return s;
    if (older == n->row.id) older = 0;
  }
  if (STATUS s = NSFNoteUpdate(note, 0)) return s;
  // One profile document per name and user: the older one goes.
  if (older) {
    std::lock_guard slock(n->db->store->Mutex());
    TIMEDATE now;
    OSCurrentTIMEDATE(&now);
    return n->db->store->MarkDeleted(older, now);
  }
  return 0;
}

STATUS MailAddHeaderItem(NOTEHANDLE note, uint16_t itemCode, const void* value, uint16_t valueLength) {
  NSF_REQUIRE_THREAD();
  static const struct { const char* name; uint16_t type; } kHeaders[] = {
      {"SendTo", ntype::Text}, {"CopyTo", ntype::Text},     {"From", ntype::Text},
      {"Subject", ntype::Text}, {"PostedDate", ntype::Time}, {"BlindCopyTo", ntype::Text}};
  if (itemCode >= std::size(kHeaders)) return nerr::BadArgument;
  if (kHeaders[itemCode].type == ntype::Time && valueLength != sizeof(TIMEDATE)) return nerr::BadValue;
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  for (size_t i = n->items.size(); i-- > 0;)
    if (n->items[i].uname == UpperAscii(kHeaders[itemCode].name)) DeleteItemAt(*n, i);
  AppendItem(*n, kHeaders[itemCode].name, iflag::Summary, kHeaders[itemCode].type, value, valueLength);
  return 0;
}

// ---- items --------------------------------------------------------------------------------------
STATUS NSFItemScan(NOTEHANDLE note, NSFItemScanCallback callback, void* context) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  if (!callback) return nerr::BadArgument;
  struct Entry {
    std::string name;
    uint16_t flags;
    std::shared_ptr<std::vector<uint8_t>> value;
  };
  std::vector<Entry> snapshot;
  {
    std::lock_guard lock(n->m);
    snapshot.reserve(n->items.size());
    for (const auto& it : n->items) snapshot.push_back({it.name, it.flags, it.value});
  }
  // Called without the note's lock, so the callback may use the note itself.
  for (const auto& e : snapshot) {
    // A name written straight into a database file can be longer than its 16-bit length; cut
    // short it would name another item.
    if (e.name.size() > UINT16_MAX) return nerr::ItemNameTooLong;
    if (STATUS s = callback(0, e.flags, e.name.data(), uint16_t(e.name.size()), e.value->data(),
                            uint32_t(e.value->size()), context))
      return s;
  }
  return 0;
}

namespace {
STATUS InfoFrom(NOTEHANDLE note, NoteObject& n, ItemRec* it, BLOCKID* itemBlock, uint16_t* dataType,
                BLOCKID* valueBlock, uint32_t* valueLength) {
  if (!it) return nerr::ItemNotFound;
  if (itemBlock) *itemBlock = BLOCKID{note, it->serial};
  if (dataType) *dataType = it->type;
  if (valueBlock) *valueBlock = ValueBlock(n, *it);
  if (valueLength) *valueLength = uint32_t(it->value->size());
  return 0;
}
}  // namespace

STATUS NSFItemInfo(NOTEHANDLE note, const char* name, uint16_t nameLength, BLOCKID* itemBlock,
                   uint16_t* dataType, BLOCKID* valueBlock, uint32_t* valueLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  return InfoFrom(note, *n, FindItem(*n, NameOf(name, nameLength)), itemBlock, dataType, valueBlock, valueLength);
}

STATUS NSFItemInfoNext(NOTEHANDLE note, BLOCKID prevItem, const char* name, uint16_t nameLength,
                       BLOCKID* itemBlock, uint16_t* dataType, BLOCKID* valueBlock, uint32_t* valueLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  size_t index;
  if (!FindItemBySerial(*n, prevItem.block, &index)) return nerr::ItemNotFound;
  ItemRec* it = nullptr;
  std::string wanted = NameOf(name, nameLength);
  if (wanted.empty()) {
    if (index + 1 < n->items.size()) it = &n->items[index + 1];
  } else {
    it = FindItem(*n, wanted, index + 1);
  }
  return InfoFrom(note, *n, it, itemBlock, dataType, valueBlock, valueLength);
}

STATUS NSFItemQuery(NOTEHANDLE note, BLOCKID itemBlock, char* name, uint16_t nameBufferLength,
                    uint16_t* nameLength, uint16_t* flags, uint16_t* dataType, BLOCKID* valueBlock,
                    uint32_t* valueLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  ItemRec* it = FindItemBySerial(*n, itemBlock.block);
  if (!it) return nerr::ItemNotFound;
  if (name) {
    if (it->name.size() >= nameBufferLength) return nerr::BufferTooSmall;
    CopyOut(it->name, name, nameBufferLength);
  }
  if (nameLength) *nameLength = uint16_t(it->name.size());
  if (flags) *flags = it->flags;
  if (dataType) *dataType = it->type;
  if (valueBlock) *valueBlock = ValueBlock(*n, *it);
  if (valueLength) *valueLength = uint32_t(it->value->size());
  return 0;
}

namespace {
// Runs f on the first item of the name under the note's lock; false when absent.
template <class F>
bool WithItem(NOTEHANDLE note, const char* name, F f) {
  if (!ThreadReady() || !name) return false;
  auto n = NoteOf(note);
  if (!n) return false;
  std::lock_guard lock(n->m);
  ItemRec* it = FindItem(*n, name);
  if (!it) return false;
  f(*it);
  return true;
}
}  // namespace

uint16_t NSFItemGetText(NOTEHANDLE note, const char* name, char* buffer, uint16_t bufferLength) {
  std::string text;
  if (!WithItem(note, name, [&](ItemRec& it) {
        const auto& v = *it.value;
        if (it.type == ntype::Text) text.assign(reinterpret_cast<const char*>(v.data() + 2), v.size() - 2);
        else if (it.type == ntype::TextList) {
          auto l = DecodeTextList(v.data(), v.size());
          if (!l.empty()) text = l[0];
        } else text = ValueToText(v.data(), v.size(), ';');
      }))
    return CopyOut("", buffer, bufferLength);
  if (bufferLength == 0) return 0;
  return CopyOut(std::string_view(text).substr(0, bufferLength - 1u), buffer, bufferLength);
}

bool NSFItemGetNumber(NOTEHANDLE note, const char* name, double* number) {
  bool ok = false;
  WithItem(note, name, [&](ItemRec& it) {
    const auto& v = *it.value;
    if (it.type == ntype::Number && v.size() >= 10) {
      std::memcpy(number, v.data() + 2, 8);
      ok = true;
    } else if (it.type == ntype::NumberRange) {
      auto l = DecodeNumberRange(v.data(), v.size());
      if (!l.empty()) {
        *number = l[0];
        ok = true;
      }
    }
  });
  return ok;
}

bool NSFItemGetTime(NOTEHANDLE note, const char* name, TIMEDATE* time) {
  bool ok = false;
  WithItem(note, name, [&](ItemRec& it) {
    const auto& v = *it.value;
    if (it.type == ntype::Time && v.size() >= 10) {
      std::memcpy(time, v.data() + 2, 8);
      ok = true;
    } else if (it.type == ntype::TimeRange) {
      auto l = DecodeTimeRange(v.data(), v.size());
      if (!l.empty()) {
        *time = l[0];
        ok = true;
      }
    }
  });
  return ok;
}

uint16_t NSFItemGetTextListEntries(NOTEHANDLE note, const char* name) {
  uint16_t count = 0;
  WithItem(note, name, [&](ItemRec& it) {
    if (it.type == ntype::Text) count = 1;
    else if (it.type == ntype::TextList) count = uint16_t(DecodeTextList(it.value->data(), it.value->size()).size());
  });
  return count;
}

uint16_t NSFItemGetTextListEntry(NOTEHANDLE note, const char* name, uint16_t index, char* buffer,
                                 uint16_t bufferLength) {
  std::string text;
  bool found = false;
  WithItem(note, name, [&](ItemRec& it) {
    const auto& v = *it.value;
    if (it.type == ntype::Text && index == 0) {
      text.assign(reinterpret_cast<const char*>(v.data() + 2), v.size() - 2);
      found = true;
    } else if (it.type == ntype::TextList) {
      auto l = DecodeTextList(v.data(), v.size());
      if (index < l.size()) {
        text = l[index];
        found = true;
      }
    }
  });
  if (!found || bufferLength == 0) return CopyOut("", buffer, bufferLength);
  return CopyOut(std::string_view(text).substr(0, bufferLength - 1u), buffer, bufferLength);
}

uint16_t NSFItemConvertToText(NOTEHANDLE note, const char* name, char* buffer, uint16_t bufferLength,
                              char separator) {
  std::string text;
  if (!WithItem(note, name, [&](ItemRec& it) { text = ValueToText(it.value->data(), it.value->size(), separator); }) ||
      bufferLength == 0)
    return CopyOut("", buffer, bufferLength);
  return CopyOut(std::string_view(text).substr(0, bufferLength - 1u), buffer, bufferLength);
}

uint16_t NSFItemConvertValueToText(uint16_t, BLOCKID valueBlock, uint32_t valueLength, char* buffer,
                                   uint16_t bufferLength, char separator) {
  if (!ThreadReady()) return CopyOut("", buffer, bufferLength);
  auto m = Get<MemObject>(valueBlock.pool);
  if (!m || bufferLength == 0) return CopyOut("", buffer, bufferLength);
  std::string text;
  {
    auto bytes = m->bytes;
    size_t start = valueBlock.block;
    if (start > bytes->size()) return CopyOut("", buffer, bufferLength);
    size_t len = std::min<size_t>(valueLength, bytes->size() - start);
    text = ValueToText(bytes->data() + start, len, separator);
  }
  return CopyOut(std::string_view(text).substr(0, bufferLength - 1u), buffer, bufferLength);
}

namespace {
STATUS ReplaceItem(NOTEHANDLE note, const char* name, uint16_t type, const void* data, size_t length) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  if (!name || !*name || !data) return nerr::BadArgument;
  std::lock_guard lock(n->m);
  std::string u = UpperAscii(name);
  for (size_t i = n->items.size(); i-- > 0;)
    if (n->items[i].uname == u) DeleteItemAt(*n, i);
  AppendItem(*n, name, iflag::Summary, type, data, length);
  return 0;
}
}  // namespace

STATUS NSFItemSetNumber(NOTEHANDLE note, const char* name, const double* number) {
  return ReplaceItem(note, name, ntype::Number, number, sizeof(double));
}

STATUS NSFItemSetTime(NOTEHANDLE note, const char* name, const TIMEDATE* time) {
  return ReplaceItem(note, name, ntype::Time, time, sizeof(TIMEDATE));
}

STATUS NSFItemAppend(NOTEHANDLE note, uint16_t flags, const char* name, uint16_t nameLength,
                     uint16_t dataType, const void* value, uint32_t valueLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::string nm = NameOf(name, nameLength);
  if (nm.empty() || (valueLength && !value)) return nerr::BadArgument;
  if (STATUS s = CheckValue(dataType, static_cast<const uint8_t*>(value), valueLength)) return s;
  std::lock_guard lock(n->m);
  AppendItem(*n, nm, flags, dataType, value, valueLength);
  return 0;
}

STATUS NSFItemDelete(NOTEHANDLE note, const char* name, uint16_t nameLength) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  std::string u = UpperAscii(NameOf(name, nameLength));
  for (size_t i = 0; i < n->items.size(); ++i) {
    if (n->items[i].uname != u) continue;
    FileObjectInfo fo;
    if (ParseFileObject(n->items[i], &fo)) {
      if (fo.objectId & kPendingObjectBit)
        DropPending(*n, fo.objectId);
      else
        n->objectsToDelete.push_back(fo.objectId);
    }
    DeleteItemAt(*n, i);
    return 0;
  }
  return nerr::ItemNotFound;
}

bool NSFLocateSummaryValue(const void* summary, const char* name, const uint8_t** value, uint16_t* length,
                           uint16_t* dataType) {
  if (!summary || !name) return false;
  auto p = static_cast<const uint8_t*>(summary);
  uint16_t total = ReadU16(p), count = ReadU16(p + 2);
  size_t headEnd = 4 + size_t(count) * 4;
  if (headEnd > total) return false;
  size_t pos = headEnd;
  std::string want = UpperAscii(name);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t nl = ReadU16(p + 4 + i * 4), vl = ReadU16(p + 6 + i * 4);
    if (pos + nl + vl > total) return false;
    std::string_view nm(reinterpret_cast<const char*>(p + pos), nl);
    if (UpperAscii(nm) == want && vl >= 2) {
      if (dataType) *dataType = ReadU16(p + pos + nl);
      if (value) *value = p + pos + nl + 2;
      if (length) *length = uint16_t(vl - 2);
      return true;
    }
    pos += nl + vl;
  }
  return false;
}

// ---- lists --------------------------------------------------------------------------------------
STATUS ListAllocate(uint16_t entries, uint16_t, bool prefix, DHANDLE* handle, void** list, uint16_t* size) {
  NSF_REQUIRE_THREAD();
  if (!handle) return nerr::BadArgument;
  auto m = std::make_shared<MemObject>();
  std::vector<std::string> empty(entries);
  std::vector<uint8_t> body = EncodeTextList(empty);  // type word included
  if (!prefix) body.erase(body.begin(), body.begin() + 2);
  *m->bytes = std::move(body);
  if (STATUS s = AddHandle(m, false, handle)) return s;
  if (size) *size = uint16_t(m->bytes->size());
  if (list) *list = OSLockObject(*handle);
  return 0;
}

STATUS ListAddEntry(DHANDLE handle, bool prefix, uint16_t* size, uint16_t index, const char* text,
                    uint16_t textLength) {
  NSF_REQUIRE_THREAD();
  auto m = Get<MemObject>(handle);
  if (!m) return nerr::InvalidHandle;
  std::vector<uint8_t> value;
  {
    std::vector<uint8_t>& b = *m->bytes;
    if (prefix) value = b;
    else value = MakeValue(ntype::TextList, b.data(), b.size());
  }
  std::vector<std::string> entries = DecodeTextList(value.data(), value.size());
  if (index > entries.size()) return nerr::NoMoreEntries;
  entries.insert(entries.begin() + index, std::string(text ? text : "", text ? textLength : 0));
  std::vector<uint8_t> body = EncodeTextList(entries);
  if (body.size() > 0xFFFF) return nerr::BufferTooSmall;
  if (!prefix) body.erase(body.begin(), body.begin() + 2);
  *m->bytes = std::move(body);
  if (size) *size = uint16_t(m->bytes->size());
  return 0;
}

uint16_t ListGetNumEntries(const void* list, bool prefix) {
  if (!list) return 0;
  return ReadU16(static_cast<const uint8_t*>(list) + (prefix ? 2 : 0));
}

STATUS ListGetText(const void* list, bool prefix, uint16_t index, const char** text, uint16_t* length) {
  if (!list) return nerr::BadArgument;
  auto p = static_cast<const uint8_t*>(list) + (prefix ? 2 : 0);
  uint16_t count = ReadU16(p);
  if (index >= count) return nerr::NoMoreEntries;
  size_t offset = 2 + size_t(count) * 2;
  for (uint16_t i = 0; i < index; ++i) offset += ReadU16(p + 2 + i * 2);
  if (text) *text = reinterpret_cast<const char*>(p + offset);
  if (length) *length = ReadU16(p + 2 + index * 2);
  return 0;
}

// ---- ID tables ----------------------------------------------------------------------------------
STATUS IDCreateTable(uint16_t, DHANDLE* table) {
  NSF_REQUIRE_THREAD();
  if (!table) return nerr::BadArgument;
  return AddHandle(std::make_shared<IdTableObject>(), false, table);
}

STATUS IDInsert(DHANDLE table, NOTEID id, bool* inserted) {
  NSF_REQUIRE_THREAD();
  auto t = Get<IdTableObject>(table);
  if (!t) return nerr::InvalidHandle;
  std::lock_guard lock(t->m);
  bool added = t->ids.insert(id).second;
  if (added) t->scanning = false;  // an insert ends a scan, as the set's order changed
  if (inserted) *inserted = added;
  return 0;
}

bool IDIsPresent(DHANDLE table, NOTEID id) {
  if (!ThreadReady()) return false;
  auto t = Get<IdTableObject>(table);
  if (!t) return false;
  std::lock_guard lock(t->m);
  return t->ids.count(id) != 0;
}

uint32_t IDEntries(DHANDLE table) {
  if (!ThreadReady()) return 0;
  auto t = Get<IdTableObject>(table);
  if (!t) return 0;
  std::lock_guard lock(t->m);
  return uint32_t(t->ids.size());
}

bool IDScan(DHANDLE table, bool first, NOTEID* id) {
  if (!ThreadReady() || !id) return false;
  auto t = Get<IdTableObject>(table);
  if (!t) return false;
  std::lock_guard lock(t->m);
  if (first) {
    t->cursor = t->ids.begin();
    t->scanning = true;
  } else if (!t->scanning) {
    return false;
  }
  if (t->cursor == t->ids.end()) {
    t->scanning = false;
    return false;
  }
  *id = *t->cursor++;
  return true;
}

STATUS IDDestroyTable(DHANDLE table) {
  NSF_REQUIRE_THREAD();
  if (!Get<IdTableObject>(table)) return nerr::InvalidHandle;
  RemoveHandle(table);
  return 0;
}

// ---- address books ------------------------------------------------------------------------------
STATUS NAMEGetAddressBooks(const char* server, uint16_t options, uint16_t* count, DHANDLE* books) {
  NSF_REQUIRE_THREAD();
  if (!books) return nerr::BadArgument;
  *books = 0;
  std::string srv = server ? server : "";
  std::vector<std::string> paths;
  std::string dataDir;
  if (ServerIsLocal(srv)) {
    std::string names = NotesWorld::IniValue("NAMES");
    if (names.empty()) names = "names.nsf";
    size_t start = 0;
    while (start <= names.size()) {
      size_t comma = names.find(',', start);
      std::string piece = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t a = piece.find_first_not_of(' '), b = piece.find_last_not_of(' ');
      if (a != std::string::npos) paths.push_back(piece.substr(a, b - a + 1));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    dataDir = NotesWorld::DataDirectory();
  } else {
    ServerInfo si = LookupServer(srv);
    if (!si.known) return nerr::ServerUnavailable;
    if (si.failure) return si.failure;
    paths.push_back("names.nsf");
    dataDir = si.dataDir;
  }
  std::vector<uint8_t> block;
  for (const auto& p : paths) {
    block.insert(block.end(), p.begin(), p.end());
    block.push_back(0);
    if (options & kNameBooksWithTitles) {
      std::string title;
      std::unique_ptr<Store> st;
      DbInfo info;
      if (!Store::Open(ResolvePath(dataDir.empty() ? "." : dataDir, p), &st) && !st->ReadInfo(&info))
        title = info.title;
      block.insert(block.end(), title.begin(), title.end());
      block.push_back(0);
    }
  }
  auto m = std::make_shared<MemObject>();
  *m->bytes = std::move(block);
  if (STATUS s = AddHandle(m, false, books)) return s;
  if (count) *count = uint16_t(paths.size());
  return 0;
}

// ---- attachments --------------------------------------------------------------------------------
STATUS NSFNoteAttachFile(NOTEHANDLE note, const char* itemName, uint16_t itemNameLength, const char* filePath,
                         const char* storedName, uint16_t encoding) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  if (!filePath) return nerr::BadArgument;
  std::string item = NameOf(itemName, itemNameLength);
  if (item.empty()) item = "$FILE";
  std::string name = storedName && *storedName ? storedName : filePath;
  if (!(storedName && *storedName)) {
    size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  if (name.empty() || name.size() > 0xFFFF - fileobj::NameOffset) return nerr::BadArgument;
  uint32_t tempId;
  {
    std::lock_guard lock(gTempMutex);
    tempId = kPendingObjectBit | (gNextTempObject++ & 0x7FFFFFFF);
  }
  std::lock_guard lock(n->m);
  // The bytes go to the store now, streamed, in an object of the note's current ID.
  NOTEID owner = n->row.id;
  uint32_t objectId;
  uint64_t size = 0;
  {
    Store& st = *n->db->store;
    std::lock_guard slock(st.Mutex());
    if (STATUS s = st.Begin()) return s;
    if (STATUS s = st.InsertObjectFromFile(filePath, owner, &objectId, &size)) {
      st.Rollback();
      return s;
    }
    if (STATUS s = st.Commit()) return s;
  }
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  std::vector<uint8_t> v = EncodeFileObject(tempId, name, encoding, size, now);
  AppendItem(*n, item, 0, ntype::Object, v.data() + 2, v.size() - 2);
  n->pending.push_back({tempId, objectId, owner});
  return 0;
}

STATUS NSFNoteExtractFile(NOTEHANDLE note, BLOCKID itemBlock, const char* targetPath, const void*) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  FileObjectInfo fo;
  uint32_t objectId = 0;
  {
    std::lock_guard lock(n->m);
    ItemRec* it = FindItemBySerial(*n, itemBlock.block);
    if (!it) return nerr::ItemNotFound;
    if (!ParseFileObject(*it, &fo)) return nerr::NotAnAttachment;
    objectId = fo.objectId;
    if (fo.objectId & kPendingObjectBit) {
      objectId = 0;
      for (const auto& p : n->pending)
        if (p.tempId == fo.objectId) objectId = p.objectId;
      if (!objectId) return nerr::NotAnAttachment;
    }
  }
  std::string target = targetPath ? targetPath : "";
  // Callers that name no target pass the stored name itself; it is data, not a path to follow.
  if (target == fo.name) target.clear();
  std::error_code ec;
  fs::path out;
  if (target.empty() || fs::is_directory(target, ec)) {
    // The stored name comes from a possibly shared database: only its last component is used,
    // inside the folder the caller named.
    std::string base = fo.name;
    size_t cut = base.find_last_of("/\\:");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    if (base.empty() || base == "." || base == "..") return nerr::BadPath;
    out = (target.empty() ? fs::path(".") : fs::path(target)) / base;
  } else {
    out = target;
  }
  try {
    // Streamed into a replacing file beside the target, so a failure leaves the old file whole.
    TReplacingFile file(out.string());
    int fd = ::dup(file.Handle());
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
      if (fd >= 0) ::close(fd);
      return nerr::FileIO;
    }
    STATUS s;
    {
      std::lock_guard slock(n->db->store->Mutex());
      s = n->db->store->CopyObjectToFile(objectId, f);
    }
    if (std::fclose(f) != 0 && !s) s = nerr::FileIO;
    if (s) return s;
    file.Commit();
  } catch (const Exception&) {
    return nerr::FileIO;
  }
  return 0;
}

STATUS NSFNoteDetachFile(NOTEHANDLE note, BLOCKID itemBlock) {
  NSF_REQUIRE_THREAD();
  auto n = NoteOf(note);
  if (!n) return nerr::InvalidHandle;
  std::lock_guard lock(n->m);
  size_t index;
  ItemRec* it = FindItemBySerial(*n, itemBlock.block, &index);
  if (!it) return nerr::ItemNotFound;
  FileObjectInfo fo;
  if (!ParseFileObject(*it, &fo)) return nerr::NotAnAttachment;
  if (fo.objectId & kPendingObjectBit)
    DropPending(*n, fo.objectId);
  else
    n->objectsToDelete.push_back(fo.objectId);
  DeleteItemAt(*n, index);
  return 0;
}

bool MailGetMessageAttachmentInfo(NOTEHANDLE note, uint16_t index, BLOCKID* itemBlock, char* name,
                                  uint16_t nameLength, uint32_t* size, uint16_t* attributes, TIMEDATE* created,
                                  TIMEDATE* modified) {
  if (!ThreadReady()) return false;
  auto n = NoteOf(note);
  if (!n) return false;
  std::lock_guard lock(n->m);
  uint16_t seen = 0;
  for (auto& it : n->items) {
    FileObjectInfo fo;
    if (it.uname != "$FILE" || !ParseFileObject(it, &fo)) continue;
    if (seen++ != index) continue;
    if (itemBlock) *itemBlock = BLOCKID{note, it.serial};
    if (name && nameLength) CopyOut(std::string_view(fo.name).substr(0, nameLength - 1u), name, nameLength);
    if (size) *size = uint32_t(std::min<uint64_t>(fo.size, 0xFFFFFFFF));
    if (attributes) *attributes = fo.attributes;
    if (created) *created = fo.created;
    if (modified) *modified = fo.created;
    return true;
  }
  return false;
}

}  // namespace dozo
