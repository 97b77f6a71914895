#include "NotesStore.h"
#include "NotesFullText.h"

#include "NotesValues.h"

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace dozo::nsf {
namespace fs = std::filesystem;

namespace {
// Marks files of this store (SQLite's application id).
constexpr int kApplicationId = 0x445A4E53;  // "DZNS"
constexpr int kSchemaVersion = 1;

const char* kSchema = R"SQL(
CREATE TABLE info(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE notes(
  id INTEGER PRIMARY KEY,
  class INTEGER NOT NULL,
  unid BLOB NOT NULL,
  sequence INTEGER NOT NULL,
  seqtime INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  profile_name TEXT,
  profile_user TEXT);
CREATE UNIQUE INDEX notes_unid ON notes(unid);
CREATE INDEX notes_modified ON notes(modified);
CREATE TABLE items(
  note INTEGER NOT NULL,
  ord INTEGER NOT NULL,
  name TEXT NOT NULL,
  uname TEXT NOT NULL,
  flags INTEGER NOT NULL,
  type INTEGER NOT NULL,
  value BLOB NOT NULL,
  PRIMARY KEY(note, ord)) WITHOUT ROWID;
CREATE INDEX items_uname ON items(uname, note);
CREATE TABLE objects(id INTEGER PRIMARY KEY, note INTEGER NOT NULL, data BLOB NOT NULL);
CREATE INDEX objects_note ON objects(note);
CREATE TABLE acl(name TEXT PRIMARY KEY COLLATE NOCASE, level INTEGER NOT NULL) WITHOUT ROWID;
)SQL";

enum Slot {
  sLoadRow, sLoadItems, sInsertNote, sUpdateNote, sDeleteItems, sInsertItem, sMaxId, sMarkDeleted,
  sModified, sProfile, sInsertObject, sReadObject, sDeleteObject, sAcl, sSetAcl, sReadInfo,
  sWriteInfo, sAllIds, sDeleteNoteObjects, sLoadNote, sInsertObjectSized, sDataVersion, sCount
};

struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

void BindText(sqlite3_stmt* s, int i, std::string_view t) {
  sqlite3_bind_text(s, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
}
std::string ColText(sqlite3_stmt* s, int i) {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// The note's own columns, in the order both note queries select them (class first, at column 0).
void ReadNoteColumns(sqlite3_stmt* s, NOTEID id, NoteRow* row) {
  row->id = id;
  row->noteClass = uint16_t(sqlite3_column_int(s, 0));
  if (sqlite3_column_bytes(s, 1) == 16) std::memcpy(&row->unid, sqlite3_column_blob(s, 1), 16);
  row->sequence = uint32_t(sqlite3_column_int64(s, 2));
  row->sequenceTime = UnpackTime(uint64_t(sqlite3_column_int64(s, 3)));
  row->modified = UnpackTime(uint64_t(sqlite3_column_int64(s, 4)));
  row->deleted = sqlite3_column_int(s, 5) != 0;
  row->profileName = ColText(s, 6);
  row->profileUser = ColText(s, 7);
}

// One item's columns (name, uname, flags, type, value) starting at column `first`.
STATUS ReadItemColumns(sqlite3_stmt* s, int first, uint16_t serial, ItemRec* it) {
  it->name = ColText(s, first);
  it->uname = ColText(s, first + 1);
  it->flags = uint16_t(sqlite3_column_int(s, first + 2));
  it->type = uint16_t(sqlite3_column_int(s, first + 3));
  auto blob = static_cast<const uint8_t*>(sqlite3_column_blob(s, first + 4));
  size_t n = size_t(sqlite3_column_bytes(s, first + 4));
  // A file written elsewhere may hold a value its header does not fit: refuse the note rather
  // than hand out a value whose readers would run past its end.
  if (CheckValue(it->type, blob, n)) return nerr::BadValue;
  it->value = std::make_shared<std::vector<uint8_t>>(MakeValue(it->type, blob, n));
  it->serial = serial;
  return 0;
}
}  // namespace

ItemRec MakeItem(const std::string& name, uint16_t flags, std::vector<uint8_t> value) {
  ItemRec it;
  it.name = name;
  it.uname = UpperAscii(name);
  it.flags = flags;
  it.type = uint16_t(value[0] | (value[1] << 8));
  it.value = std::make_shared<std::vector<uint8_t>>(std::move(value));
  return it;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

std::vector<uint8_t> MakeValue(uint16_t type, const void* data, size_t length) {
  std::vector<uint8_t> v(2 + length);
  std::memcpy(v.data(), &type, 2);
  if (length) std::memcpy(v.data() + 2, data, length);
  return v;
}

namespace {
Store::FileId FileIdentity(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {uint64_t(info.st_dev), uint64_t(info.st_ino)};
}
}  // namespace

namespace {
struct OpenFiles {
  std::mutex m;
  std::vector<std::pair<Store::FileId, size_t>> counts;
  void (*hook)(const Store::FileId&) = nullptr;
};
OpenFiles& TheOpenFiles() {
  static OpenFiles* files = new OpenFiles();  // lives to the end of the process
  return *files;
}
}  // namespace

void Store::Count() {
  if (identity_.inode == 0) return;
  OpenFiles& f = TheOpenFiles();
  std::lock_guard lock(f.m);
  counted_ = true;
  for (auto& c : f.counts)
    if (c.first == identity_) {
      ++c.second;
      return;
    }
  f.counts.push_back({identity_, 1});
}

size_t Store::OpenCount(const FileId& id) {
  OpenFiles& f = TheOpenFiles();
  std::lock_guard lock(f.m);
  for (auto& c : f.counts)
    if (c.first == id) return c.second;
  return 0;
}

void Store::SetLastClosedHook(void (*hook)(const FileId&)) {
  OpenFiles& f = TheOpenFiles();
  std::lock_guard lock(f.m);
  f.hook = hook;
}

Store::~Store() {
  for (auto* s : stmts_)
    if (s) sqlite3_finalize(s);
  if (db_) sqlite3_close(db_);
  if (!counted_) return;
  void (*hook)(const FileId&) = nullptr;
  {
    OpenFiles& f = TheOpenFiles();
    std::lock_guard lock(f.m);
    for (auto it = f.counts.begin(); it != f.counts.end(); ++it)
      if (it->first == identity_) {
        if (--it->second == 0) {
          f.counts.erase(it);
          hook = f.hook;
        }
        break;
      }
  }
  if (hook) hook(identity_);
}

STATUS Store::Create(const std::string& file, const DbInfo& info, std::unique_ptr<Store>* out) {
  std::error_code ec;
  if (fs::exists(file, ec)) return nerr::BadArgument;
  fs::path p(file);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::unique_ptr<Store> st(new Store());
  st->file_ = file;
  if (sqlite3_open_v2(file.c_str(), &st->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return nerr::DatabaseIO;
  if (STATUS s = st->Init(true)) return s;
  st->identity_ = FileIdentity(file);
  st->Count();
  if (STATUS s = st->WriteInfo(info)) return s;
  *out = std::move(st);
  return 0;
}

STATUS Store::OpenWatcher(const std::string& file, std::unique_ptr<Store>* out) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nerr::FileNotFound;
  std::unique_ptr<Store> st(new Store());
  st->file_ = file;
  if (sqlite3_open_v2(file.c_str(), &st->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return nerr::DatabaseIO;
  if (STATUS s = st->Init(false)) return s;
  st->identity_ = FileIdentity(file);
  *out = std::move(st);
  return 0;
}

STATUS Store::Open(const std::string& file, std::unique_ptr<Store>* out) {
  if (STATUS s = OpenWatcher(file, out)) return s;
  (*out)->Count();
  return 0;
}

STATUS Store::Init(bool create) {
  sqlite3_busy_timeout(db_, 10000);
  stmts_.assign(sCount, nullptr);
  auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
  if (!create) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &s, nullptr) != SQLITE_OK)
      return nerr::NotADatabase;
    int app = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_finalize(s);
    if (app != kApplicationId) return nerr::NotADatabase;
  }
  if (exec("PRAGMA journal_mode=WAL") != SQLITE_OK) return nerr::DatabaseIO;
  exec("PRAGMA synchronous=NORMAL");
  exec("PRAGMA foreign_keys=OFF");
  if (create) {
    if (exec("BEGIN") != SQLITE_OK || exec(kSchema) != SQLITE_OK) return nerr::DatabaseIO;
    std::string pragmas = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if (exec(pragmas.c_str()) != SQLITE_OK || exec("COMMIT") != SQLITE_OK) return nerr::DatabaseIO;
  }
  return 0;
}

sqlite3_stmt* Store::Prepare(int slot, const char* sql) {
  if (!stmts_[slot]) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmts_[slot], nullptr);
  return stmts_[slot];
}

STATUS Store::ReadInfo(DbInfo* info) {
  auto* s = Prepare(sReadInfo, "SELECT key, value FROM info");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  *info = DbInfo{};
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string key = ColText(s, 0);
    if (key == "title") info->title = ColText(s, 1);
    else if (key == "replica") info->replicaId = UnpackTime(uint64_t(sqlite3_column_int64(s, 1)));
    else if (key == "options") info->options = uint32_t(sqlite3_column_int64(s, 1));
  }
  return 0;
}

STATUS Store::WriteInfo(const DbInfo& info) {
  auto* s = Prepare(sWriteInfo, "INSERT OR REPLACE INTO info(key, value) VALUES(?, ?)");
  if (!s) return nerr::DatabaseIO;
  auto put = [&](const char* key, auto bind) {
    Reset r{s};
    BindText(s, 1, key);
    bind();
    return sqlite3_step(s) == SQLITE_DONE;
  };
  bool ok = put("title", [&] { BindText(s, 2, info.title); }) &&
            put("replica", [&] { sqlite3_bind_int64(s, 2, int64_t(PackTime(info.replicaId))); }) &&
            put("options", [&] { sqlite3_bind_int64(s, 2, info.options); });
  return ok ? 0 : nerr::DatabaseIO;
}

STATUS Store::LoadNoteRow(NOTEID id, NoteRow* row) {
  auto* s = Prepare(sLoadRow,
                    "SELECT class, unid, sequence, seqtime, modified, deleted, profile_name, "
                    "profile_user FROM notes WHERE id = ?");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, id);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return nerr::InvalidNoteID;
  if (rc != SQLITE_ROW) return nerr::DatabaseIO;
  ReadNoteColumns(s, id, row);
  return 0;
}

STATUS Store::LoadItems(NOTEID id, std::vector<ItemRec>* items) {
  auto* s = Prepare(sLoadItems, "SELECT name, uname, flags, type, value FROM items WHERE note = ? ORDER BY ord");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, id);
  items->clear();
  int rc;
  uint16_t serial = 1;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    ItemRec it;
    if (STATUS st = ReadItemColumns(s, 0, serial++, &it)) return st;
    items->push_back(std::move(it));
  }
  return rc == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

STATUS Store::LoadNote(NOTEID id, NoteRow* row, std::vector<ItemRec>* items) {
  auto* s = Prepare(sLoadNote,
                    "SELECT n.class, n.unid, n.sequence, n.seqtime, n.modified, n.deleted, n.profile_name, "
                    "n.profile_user, i.name, i.uname, i.flags, i.type, i.value FROM notes n "
                    "LEFT JOIN items i ON i.note = n.id WHERE n.id = ? ORDER BY i.ord");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, id);
  items->clear();
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return nerr::InvalidNoteID;
  uint16_t serial = 1;
  for (bool first = true; rc == SQLITE_ROW; rc = sqlite3_step(s), first = false) {
    if (first) ReadNoteColumns(s, id, row);
    if (sqlite3_column_type(s, 8) == SQLITE_NULL) continue;  // a note without items
    ItemRec it;
    if (STATUS st = ReadItemColumns(s, 8, serial++, &it)) return st;
    items->push_back(std::move(it));
  }
  return rc == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

Store::Stamp Store::ChangeStamp() {
  Stamp st;
  st.own = ownChanges_;
  auto* s = Prepare(sDataVersion, "PRAGMA data_version");
  if (!s) return st;
  Reset r{s};
  if (sqlite3_step(s) == SQLITE_ROW) st.others = sqlite3_column_int64(s, 0);
  return st;
}

STATUS Store::SaveNote(NoteRow* row, const std::vector<ItemRec>& items) {
  ++ownChanges_;
  if (STATUS st = Begin()) return st;
  auto fail = [&] {
    Rollback();
    return nerr::DatabaseIO;
  };
  bool isNew = row->id == 0;
  if (isNew) {
    auto* m = Prepare(sMaxId, "SELECT MAX(id) FROM notes");
    Reset r{m};
    if (!m || sqlite3_step(m) != SQLITE_ROW) return fail();
    int64_t maxId = sqlite3_column_type(m, 0) == SQLITE_NULL ? 0 : sqlite3_column_int64(m, 0);
    int64_t next = maxId < 0x100 ? 0x104 : ((maxId + 4) & ~int64_t(3));
    if (next >= int64_t(kNoteIdLimit)) {
      Rollback();
      return nerr::HandlesExhausted;
    }
    row->id = NOTEID(next);
  }
  auto* s = isNew ? Prepare(sInsertNote,
                            "INSERT INTO notes(class, unid, sequence, seqtime, modified, deleted, "
                            "profile_name, profile_user, id) VALUES(?,?,?,?,?,?,?,?,?)")
                  : Prepare(sUpdateNote,
                            "UPDATE notes SET class=?, unid=?, sequence=?, seqtime=?, modified=?, "
                            "deleted=?, profile_name=?, profile_user=? WHERE id=?");
  if (!s) return fail();
  {
    Reset r{s};
    sqlite3_bind_int(s, 1, row->noteClass);
    sqlite3_bind_blob(s, 2, &row->unid, 16, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 3, row->sequence);
    sqlite3_bind_int64(s, 4, int64_t(PackTime(row->sequenceTime)));
    sqlite3_bind_int64(s, 5, int64_t(PackTime(row->modified)));
    sqlite3_bind_int(s, 6, row->deleted ? 1 : 0);
    if (row->profileName.empty()) sqlite3_bind_null(s, 7); else BindText(s, 7, row->profileName);
    if (row->profileName.empty()) sqlite3_bind_null(s, 8); else BindText(s, 8, row->profileUser);
    sqlite3_bind_int64(s, 9, row->id);
    if (sqlite3_step(s) != SQLITE_DONE) {
      if (isNew) row->id = 0;
      return fail();
    }
  }
  if (!isNew) {
    auto* d = Prepare(sDeleteItems, "DELETE FROM items WHERE note = ?");
    Reset r{d};
    sqlite3_bind_int64(d, 1, row->id);
    if (!d || sqlite3_step(d) != SQLITE_DONE) return fail();
  }
  auto* ins = Prepare(sInsertItem,
                      "INSERT INTO items(note, ord, name, uname, flags, type, value) VALUES(?,?,?,?,?,?,?)");
  if (!ins) return fail();
  int ord = 0;
  for (const auto& it : items) {
    Reset r{ins};
    sqlite3_bind_int64(ins, 1, row->id);
    sqlite3_bind_int(ins, 2, ord++);
    BindText(ins, 3, it.name);
    BindText(ins, 4, it.uname);
    sqlite3_bind_int(ins, 5, it.flags);
    sqlite3_bind_int(ins, 6, it.type);
    const auto& v = *it.value;
    sqlite3_bind_blob(ins, 7, v.size() > 2 ? static_cast<const void*>(v.data() + 2) : static_cast<const void*>(""), int(v.size() > 2 ? v.size() - 2 : 0),
                      SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      if (isNew) row->id = 0;
      return fail();
    }
  }
  // The full-text index follows the note in the same transaction.
  if (STATUS st = FullTextIndexNote(*this, *row, items)) {
    if (isNew) row->id = 0;
    Rollback();
    return st;
  }
  if (STATUS st = Commit()) {
    if (isNew) row->id = 0;
    return st;
  }
  return 0;
}

STATUS Store::MarkDeleted(NOTEID id, const TIMEDATE& when) {
  ++ownChanges_;
  if (STATUS st = Begin()) return st;
  auto* s = Prepare(sMarkDeleted, "UPDATE notes SET deleted = 1, modified = ?, sequence = sequence + 1 WHERE id = ?");
  auto* d = Prepare(sDeleteItems, "DELETE FROM items WHERE note = ?");
  auto* o = Prepare(sDeleteNoteObjects, "DELETE FROM objects WHERE note = ?");
  bool ok = s && d && o;
  if (ok) {
    Reset r{s};
    sqlite3_bind_int64(s, 1, int64_t(PackTime(when)));
    sqlite3_bind_int64(s, 2, id);
    ok = sqlite3_step(s) == SQLITE_DONE;
  }
  if (ok) {
    Reset r{d};
    sqlite3_bind_int64(d, 1, id);
    ok = sqlite3_step(d) == SQLITE_DONE;
  }
  if (ok) {
    Reset r{o};
    sqlite3_bind_int64(o, 1, id);
    ok = sqlite3_step(o) == SQLITE_DONE;
  }
  if (ok) ok = FullTextRemoveNote(*this, id) == 0;
  if (!ok) {
    Rollback();
    return nerr::DatabaseIO;
  }
  return Commit();
}

STATUS Store::ModifiedSince(uint16_t classMask, const TIMEDATE& since, std::vector<NOTEID>* ids) {
  auto* s = Prepare(sModified,
                    "SELECT id FROM notes WHERE deleted = 0 AND (class & ?) != 0 AND modified > ? ORDER BY id");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int(s, 1, classMask);
  sqlite3_bind_int64(s, 2, int64_t(PackTime(since)));
  ids->clear();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids->push_back(NOTEID(sqlite3_column_int64(s, 0)));
  return rc == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

STATUS Store::AllNoteIds(uint16_t classMask, std::vector<NOTEID>* ids) {
  auto* s = Prepare(sAllIds, "SELECT id FROM notes WHERE deleted = 0 AND (class & ?) != 0 ORDER BY id");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int(s, 1, classMask);
  ids->clear();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids->push_back(NOTEID(sqlite3_column_int64(s, 0)));
  return rc == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

STATUS Store::FindProfile(const std::string& name, const std::string& user, NOTEID* id) {
  auto* s = Prepare(sProfile,
                    "SELECT id FROM notes WHERE deleted = 0 AND profile_name = ? COLLATE NOCASE "
                    "AND profile_user = ? COLLATE NOCASE ORDER BY id LIMIT 1");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  BindText(s, 1, name);
  BindText(s, 2, user);
  *id = sqlite3_step(s) == SQLITE_ROW ? NOTEID(sqlite3_column_int64(s, 0)) : 0;
  return 0;
}

STATUS Store::InsertObject(const std::vector<uint8_t>& bytes, NOTEID owner, uint32_t* objectId) {
  auto* s = Prepare(sInsertObject, "INSERT INTO objects(note, data) VALUES(?, ?)");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, owner);
  sqlite3_bind_blob64(s, 2, bytes.empty() ? "" : static_cast<const void*>(bytes.data()), bytes.size(),
                      SQLITE_STATIC);
  if (sqlite3_step(s) != SQLITE_DONE) return nerr::DatabaseIO;
  *objectId = uint32_t(sqlite3_last_insert_rowid(db_));
  return 0;
}

STATUS Store::ReadObject(uint32_t objectId, std::vector<uint8_t>* bytes) {
  auto* s = Prepare(sReadObject, "SELECT data FROM objects WHERE id = ?");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, objectId);
  if (sqlite3_step(s) != SQLITE_ROW) return nerr::NotAnAttachment;
  auto p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
  bytes->assign(p, p + sqlite3_column_bytes(s, 0));
  return 0;
}

namespace {
constexpr size_t kBlobBlock = 256 * 1024;
struct BlobHandle {
  sqlite3_blob* b = nullptr;
  ~BlobHandle() { sqlite3_blob_close(b); }
};
struct FileCloser {
  std::FILE* f;
  ~FileCloser() { if (f) std::fclose(f); }
};
}  // namespace

STATUS Store::InsertObjectFromFile(const std::string& path, NOTEID owner, uint32_t* objectId, uint64_t* size) {
  FileCloser in{std::fopen(path.c_str(), "rb")};
  if (!in.f) return nerr::FileIO;
  if (std::fseek(in.f, 0, SEEK_END) != 0) return nerr::FileIO;
  long end = std::ftell(in.f);
  if (end < 0 || std::fseek(in.f, 0, SEEK_SET) != 0) return nerr::FileIO;
  uint64_t n = uint64_t(end);
  if (n > uint64_t(sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1))) return nerr::FileIO;  // larger than a blob holds
  auto* s = Prepare(sInsertObjectSized, "INSERT INTO objects(note, data) VALUES(?, zeroblob(?))");
  if (!s) return nerr::DatabaseIO;
  {
    Reset r{s};
    sqlite3_bind_int64(s, 1, owner);
    sqlite3_bind_int64(s, 2, sqlite3_int64(n));
    if (sqlite3_step(s) != SQLITE_DONE) return nerr::DatabaseIO;
  }
  sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
  BlobHandle blob;
  if (sqlite3_blob_open(db_, "main", "objects", "data", id, 1, &blob.b) != SQLITE_OK) return nerr::DatabaseIO;
  std::vector<uint8_t> block(std::min<uint64_t>(n, kBlobBlock));
  uint64_t done = 0;
  while (done < n) {
    size_t want = size_t(std::min<uint64_t>(n - done, block.size()));
    if (std::fread(block.data(), 1, want, in.f) != want) return nerr::FileIO;  // shrank while read
    if (sqlite3_blob_write(blob.b, block.data(), int(want), int(done)) != SQLITE_OK) return nerr::DatabaseIO;
    done += want;
  }
  *objectId = uint32_t(id);
  if (size) *size = n;
  return 0;
}

STATUS Store::CopyObjectToFile(uint32_t objectId, std::FILE* out) {
  BlobHandle blob;
  if (sqlite3_blob_open(db_, "main", "objects", "data", objectId, 0, &blob.b) != SQLITE_OK) return nerr::NotAnAttachment;
  uint64_t n = uint64_t(sqlite3_blob_bytes(blob.b));
  std::vector<uint8_t> block(std::min<uint64_t>(n, kBlobBlock));
  uint64_t done = 0;
  while (done < n) {
    size_t want = size_t(std::min<uint64_t>(n - done, block.size()));
    if (sqlite3_blob_read(blob.b, block.data(), int(want), int(done)) != SQLITE_OK) return nerr::DatabaseIO;
    if (std::fwrite(block.data(), 1, want, out) != want) return nerr::FileIO;
    done += want;
  }
  return 0;
}

STATUS Store::MoveObject(uint32_t objectId, NOTEID owner, uint32_t* newId) {
  sqlite3_int64 n;
  {
    BlobHandle from;
    if (sqlite3_blob_open(db_, "main", "objects", "data", objectId, 0, &from.b) != SQLITE_OK) return nerr::NotAnAttachment;
    n = sqlite3_blob_bytes(from.b);
  }
  auto* s = Prepare(sInsertObjectSized, "INSERT INTO objects(note, data) VALUES(?, zeroblob(?))");
  if (!s) return nerr::DatabaseIO;
  {
    Reset r{s};
    sqlite3_bind_int64(s, 1, owner);
    sqlite3_bind_int64(s, 2, n);
    if (sqlite3_step(s) != SQLITE_DONE) return nerr::DatabaseIO;
  }
  sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
  {
    BlobHandle from, to;
    if (sqlite3_blob_open(db_, "main", "objects", "data", objectId, 0, &from.b) != SQLITE_OK ||
        sqlite3_blob_open(db_, "main", "objects", "data", id, 1, &to.b) != SQLITE_OK)
      return nerr::DatabaseIO;
    std::vector<uint8_t> block(size_t(std::min<sqlite3_int64>(n, kBlobBlock)));
    for (sqlite3_int64 done = 0; done < n;) {
      int want = int(std::min<sqlite3_int64>(n - done, sqlite3_int64(block.size())));
      if (sqlite3_blob_read(from.b, block.data(), want, int(done)) != SQLITE_OK ||
          sqlite3_blob_write(to.b, block.data(), want, int(done)) != SQLITE_OK)
        return nerr::DatabaseIO;
      done += want;
    }
  }
  if (STATUS st = DeleteObject(objectId)) return st;
  *newId = uint32_t(id);
  return 0;
}

STATUS Store::DeleteObject(uint32_t objectId) {
  auto* s = Prepare(sDeleteObject, "DELETE FROM objects WHERE id = ?");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  sqlite3_bind_int64(s, 1, objectId);
  return sqlite3_step(s) == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

bool Store::AclLevel(const std::string& name, uint16_t* level) {
  auto* s = Prepare(sAcl, "SELECT level FROM acl WHERE name = ?");
  if (!s) return false;
  Reset r{s};
  BindText(s, 1, name);
  if (sqlite3_step(s) != SQLITE_ROW) return false;
  *level = uint16_t(sqlite3_column_int(s, 0));
  return true;
}

STATUS Store::SetAcl(const std::string& name, uint16_t level) {
  if (level > acl::Manager) return nerr::BadArgument;
  auto* s = Prepare(sSetAcl, "INSERT OR REPLACE INTO acl(name, level) VALUES(?, ?)");
  if (!s) return nerr::DatabaseIO;
  Reset r{s};
  BindText(s, 1, name);
  sqlite3_bind_int(s, 2, level);
  return sqlite3_step(s) == SQLITE_DONE ? 0 : nerr::DatabaseIO;
}

STATUS Store::Begin() {
  if (txDepth_++ > 0) return 0;
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    txDepth_ = 0;
    return nerr::DatabaseIO;
  }
  return 0;
}

STATUS Store::Commit() {
  if (txDepth_ == 0) return 0;
  if (--txDepth_ > 0) return 0;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return nerr::DatabaseIO;
  }
  return 0;
}

STATUS Store::Rollback() {
  // A failed inner step undoes the whole outer transaction.
  if (txDepth_ == 0) return 0;
  txDepth_ = 0;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace dozo::nsf
