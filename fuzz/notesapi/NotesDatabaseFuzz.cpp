// A database file changed behind the interface's back, as a foreign or damaged writer might leave
// it: the input is a list of row changes (odd names, types, flags, values, note classes, info
// values, extra items) applied with SQL to a copy of a small database, which is then opened and
// read through the interface. Every read either works or answers a status.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FuzzNotesWorld.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  bool Empty() const { return n == 0; }
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::string Bytes() {
    size_t len = Byte();
    if (len == 255) len = size_t(Byte()) << 8 | Byte();  // long values too
    len = std::min(len, n);
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

// One statement with its values bound in order: integers, or bytes as blobs.
struct Arg {
  Arg(int64_t v) : isInt(true), i(v) {}
  Arg(std::string v) : isInt(false), b(std::move(v)) {}
  bool isInt;
  int64_t i = 0;
  std::string b;
};

void Run(sqlite3* db, const char* sql, const std::vector<Arg>& args) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
  int n = 1;
  for (const Arg& a : args) {
    if (a.isInt)
      sqlite3_bind_int64(s, n++, a.i);
    else
      sqlite3_bind_blob(s, n++, a.b.data(), int(a.b.size()), SQLITE_TRANSIENT);
  }
  sqlite3_step(s);
  sqlite3_finalize(s);
}

std::vector<std::pair<int64_t, int64_t>> Keys(sqlite3* db, const char* sql) {
  std::vector<std::pair<int64_t, int64_t>> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
  sqlite3_finalize(s);
  return out;
}

void Change(const std::string& file, Input in) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  const auto items = Keys(db, "SELECT note, ord FROM items");
  const auto notes = Keys(db, "SELECT id, class FROM notes");
  for (int op = 0; op < 32 && !in.Empty(); ++op) {
    const uint8_t kind = in.Byte();
    const uint8_t which = in.Byte();
    if (items.empty() || notes.empty()) break;
    const auto& it = items[which % items.size()];
    const auto& note = notes[which % notes.size()];
    auto word = [&] { return int64_t(in.Byte()) << 8 | in.Byte(); };
    switch (kind % 6) {
      case 0:
        Run(db, "UPDATE items SET value = ?3 WHERE note = ?1 AND ord = ?2", {it.first, it.second, in.Bytes()});
        break;
      case 1:
        Run(db, "UPDATE items SET type = ?3, flags = ?4 WHERE note = ?1 AND ord = ?2", {it.first, it.second, word(), word()});
        break;
      case 2:
        Run(db, "UPDATE items SET name = CAST(?3 AS TEXT), uname = upper(CAST(?3 AS TEXT)) WHERE note = ?1 AND ord = ?2",
            {it.first, it.second, in.Bytes()});
        break;
      case 3:
        Run(db,
            "INSERT OR IGNORE INTO items(note, ord, name, uname, flags, type, value) "
            "VALUES(?1, ?2, CAST(?3 AS TEXT), upper(CAST(?3 AS TEXT)), ?4, ?5, ?6)",
            {note.first, int64_t(1000 + op), in.Bytes(), word(), word(), in.Bytes()});
        break;
      case 4:
        Run(db, "UPDATE notes SET class = ?2, deleted = ?3, sequence = ?4 WHERE id = ?1",
            {note.first, word(), int64_t(in.Byte() % 3), int64_t(int8_t(in.Byte()))});
        break;
      case 5:
        Run(db, "UPDATE info SET value = ?1 WHERE key = (SELECT key FROM info LIMIT 1 OFFSET ?2 % (SELECT count(*) FROM info))",
            {in.Bytes(), int64_t(which)});
        break;
    }
  }
  sqlite3_close(db);
}

STATUS Scan(uint16_t, uint16_t, const char* name, uint16_t nameLength, const void* value, uint32_t valueLength, void* ctx) {
  // Touch every byte handed out: a length that claims more than there is shows here.
  auto& sum = *static_cast<uint32_t*>(ctx);
  for (uint16_t i = 0; i < nameLength; ++i) sum += uint8_t(name[i]);
  for (uint32_t i = 0; i < valueLength; ++i) sum += static_cast<const uint8_t*>(value)[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using json = nlohmann::ordered_json;
  static const std::string dir = fuzz::StartNotesWorld(
      "fuzz-database",
      json{{"directory", "data"},
           {"databases",
            json::array({{{"path", "f.nsf"},
                          {"documents", json::array({{{"items", {{"Form", "Order"}, {"Amount", 12.5}, {"Tags", {"a", "b"}},
                                                                 {"Sizes", {1, 2}}, {"When", {{"time", "2024-03-31T01:30:00Z"}}},
                                                                 {"Body", {{"richtext", "line 1\nline 2"}}}}}},
                                                     {{"items", {{"Form", "Note"}, {"Subject", "second"}}}}})}}})}});
  if (size > (1u << 20)) return 0;
  const std::string work = dir + "/data/w.nsf";
  for (const char* ext : {"", "-wal", "-shm"}) fs::remove(work + ext);
  fs::copy_file(dir + "/data/f.nsf", work);
  Change(work, Input{data, size});
  DBHANDLE db;
  if (NSFDbOpen("w.nsf", &db) != 0) return 0;
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  if (NSFDbGetModifiedNoteTable(db, 0xFFFF, since, &until, &table) == 0) {
    NOTEID id;
    for (bool first = true; IDScan(table, first, &id); first = false) {
      NOTEHANDLE note;
      if (NSFNoteOpen(db, id, 0, &note) != 0) continue;
      uint32_t sum = 0;
      (void)NSFItemScan(note, Scan, &sum);
      char text[512];
      (void)NSFItemGetText(note, "Form", text, sizeof text);
      (void)NSFItemGetTextListEntries(note, "Tags");
      BLOCKID block;
      uint16_t type;
      uint32_t length;
      if (NSFItemInfo(note, "Body", 4, nullptr, &type, &block, &length) == 0) {
        DHANDLE out = 0;
        uint32_t outLength = 0;
        if (ConvertItemToText(block, length, "\n", &out, &outLength) == 0 && out) OSMemFree(out);
      }
      NSFNoteClose(note);
    }
    IDDestroyTable(table);
  }
  NSFDbClose(db);
  return 0;
}
