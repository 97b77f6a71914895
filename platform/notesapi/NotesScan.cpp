#include "NotesScan.h"

#include <algorithm>
#include <cstring>

#include "NotesValues.h"

namespace dozo::nsf {

namespace {
constexpr int kChunk = 2000;

struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { sqlite3_finalize(s); }
};

std::string Col(sqlite3_stmt* s, int i) {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// The items of rows (ascending IDs), read by the range of their IDs.
// only (sorted upper-case names, when given): the other items are left out.
STATUS LoadRange(Store& st, const std::vector<NoteRow>& rows, std::vector<ScannedNote>* out,
                 const std::vector<std::string>* only = nullptr) {
  out->clear();
  if (rows.empty()) return 0;
  Stmt q;
  if (sqlite3_prepare_v2(st.Handle(),
                         "SELECT note, name, uname, flags, type, value FROM items WHERE note BETWEEN ? AND ? "
                         "ORDER BY note, ord",
                         -1, &q.s, nullptr) != SQLITE_OK)
    return nerr::DatabaseIO;
  sqlite3_bind_int64(q.s, 1, rows.front().id);
  sqlite3_bind_int64(q.s, 2, rows.back().id);
  out->resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) (*out)[i].row = rows[i];
  size_t at = 0;
  uint16_t serial = 1;
  int rc;
  while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
    NOTEID id = NOTEID(sqlite3_column_int64(q.s, 0));
    while (at < out->size() && (*out)[at].row.id < id) {
      ++at;
      serial = 1;
    }
    if (at == out->size()) break;
    if ((*out)[at].row.id != id) continue;
    if (only) {
      auto u = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
      const std::string_view uname(u ? u : "", size_t(sqlite3_column_bytes(q.s, 2)));
      if (!std::binary_search(only->begin(), only->end(), uname, std::less<>())) continue;
    }
    ItemRec it;
    it.name = Col(q.s, 1);
    it.uname = Col(q.s, 2);
    it.flags = uint16_t(sqlite3_column_int(q.s, 3));
    it.type = uint16_t(sqlite3_column_int(q.s, 4));
    auto blob = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, 5));
    size_t n = size_t(sqlite3_column_bytes(q.s, 5));
    if (CheckValue(it.type, blob, n)) continue;  // a damaged value is left out, not handed on
    it.value = std::make_shared<std::vector<uint8_t>>(MakeValue(it.type, blob, n));
    it.serial = serial++;
    (*out)[at].items.push_back(std::move(it));
  }
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? 0 : nerr::DatabaseIO;
}

void ReadRow(sqlite3_stmt* s, NoteRow* row) {
  row->id = NOTEID(sqlite3_column_int64(s, 0));
  row->noteClass = uint16_t(sqlite3_column_int(s, 1));
  if (sqlite3_column_bytes(s, 2) == 16) std::memcpy(&row->unid, sqlite3_column_blob(s, 2), 16);
  row->sequence = uint32_t(sqlite3_column_int64(s, 3));
  row->sequenceTime = UnpackTime(uint64_t(sqlite3_column_int64(s, 4)));
  row->modified = UnpackTime(uint64_t(sqlite3_column_int64(s, 5)));
  row->deleted = sqlite3_column_int(s, 6) != 0;
}
}  // namespace

STATUS ScanNotes(Store& st, uint16_t classMask, const TIMEDATE* since, bool withStubs,
                 const std::function<STATUS(std::vector<ScannedNote>&)>& chunk,
                 const std::vector<std::string>* onlyItems) {
  int64_t after = -1;
  std::vector<ScannedNote> notes;
  while (true) {
    std::vector<NoteRow> rows;
    {
      std::lock_guard lock(st.Mutex());
      Stmt q;
      if (sqlite3_prepare_v2(st.Handle(),
                             "SELECT id, class, unid, sequence, seqtime, modified, deleted FROM notes "
                             "WHERE id > ? AND (class & ?) != 0 AND profile_name IS NULL AND modified > ? "
                             "AND (deleted = 0 OR ?) ORDER BY id LIMIT ?",
                             -1, &q.s, nullptr) != SQLITE_OK)
        return nerr::DatabaseIO;
      sqlite3_bind_int64(q.s, 1, after);
      sqlite3_bind_int(q.s, 2, classMask);
      sqlite3_bind_int64(q.s, 3, since ? int64_t(PackTime(*since)) : -1);
      sqlite3_bind_int(q.s, 4, withStubs ? 1 : 0);
      sqlite3_bind_int(q.s, 5, kChunk);
      int rc;
      while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        NoteRow r;
        ReadRow(q.s, &r);
        rows.push_back(r);
      }
      if (rc != SQLITE_DONE) return nerr::DatabaseIO;
      if (rows.empty()) return 0;
      if (STATUS s = LoadRange(st, rows, &notes, onlyItems)) return s;
    }
    after = rows.back().id;
    if (STATUS s = chunk(notes)) return s;
    if (rows.size() < size_t(kChunk)) return 0;
  }
}

STATUS ScanNotesWithItemText(Store& st, uint16_t classMask, const std::string& uname, const std::string& text,
                             const std::function<STATUS(std::vector<ScannedNote>&)>& chunk) {
  std::vector<NoteRow> rows;
  {
    std::lock_guard lock(st.Mutex());
    Stmt q;
    if (sqlite3_prepare_v2(st.Handle(),
                           "SELECT id, class, unid, sequence, seqtime, modified, deleted FROM notes "
                           "WHERE (class & ?) != 0 AND profile_name IS NULL AND deleted = 0 AND id IN "
                           "(SELECT note FROM items WHERE uname = ? AND "
                           "(type NOT IN (?, ?) OR instr(value, ?) > 0)) ORDER BY id",
                           -1, &q.s, nullptr) != SQLITE_OK)
      return nerr::DatabaseIO;
    sqlite3_bind_int(q.s, 1, classMask);
    sqlite3_bind_text(q.s, 2, uname.data(), int(uname.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(q.s, 3, ntype::Text);
    sqlite3_bind_int(q.s, 4, ntype::TextList);
    sqlite3_bind_blob(q.s, 5, text.data(), int(text.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
      NoteRow r;
      ReadRow(q.s, &r);
      rows.push_back(r);
    }
    if (rc != SQLITE_DONE) return nerr::DatabaseIO;
  }
  std::vector<ScannedNote> notes;
  for (size_t i = 0; i < rows.size();) {
    // Items are read by ID range: a wide gap between candidates starts a new range, so the
    // notes between them are not read.
    size_t j = i + 1;
    while (j < rows.size() && j - i < size_t(kChunk) && rows[j].id - rows[j - 1].id <= 256) ++j;
    const std::vector<NoteRow> part(rows.begin() + long(i), rows.begin() + long(j));
    {
      std::lock_guard lock(st.Mutex());
      if (STATUS s = LoadRange(st, part, &notes)) return s;
    }
    if (STATUS s = chunk(notes)) return s;
    i = j;
  }
  return 0;
}

STATUS LoadNotes(Store& st, std::vector<NOTEID> ids, std::vector<ScannedNote>* out) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  out->clear();
  std::lock_guard lock(st.Mutex());
  Stmt q;
  if (sqlite3_prepare_v2(st.Handle(),
                         "SELECT id, class, unid, sequence, seqtime, modified, deleted FROM notes WHERE id = ? "
                         "AND deleted = 0",
                         -1, &q.s, nullptr) != SQLITE_OK)
    return nerr::DatabaseIO;
  std::vector<NoteRow> rows;
  for (NOTEID id : ids) {
    sqlite3_bind_int64(q.s, 1, id);
    if (sqlite3_step(q.s) == SQLITE_ROW) {
      NoteRow r;
      ReadRow(q.s, &r);
      rows.push_back(r);
    }
    sqlite3_reset(q.s);
  }
  // Items by ranges of neighbouring IDs, so a folder of scattered notes costs few statements.
  for (size_t i = 0; i < rows.size();) {
    size_t j = std::min(rows.size(), i + size_t(kChunk));
    std::vector<NoteRow> part(rows.begin() + long(i), rows.begin() + long(j));
    std::vector<ScannedNote> got;
    if (STATUS s = LoadRange(st, part, &got)) return s;
    for (auto& g : got) out->push_back(std::move(g));
    i = j;
  }
  return 0;
}

std::vector<uint8_t> SummaryItemTable(const std::vector<ItemRec>& items, uint32_t* cut) {
  struct Chosen {
    const ItemRec* item;
    std::vector<uint8_t> fitted;  // the value when it had to be cut
    bool isCut = false;
    size_t Size() const { return isCut ? fitted.size() : item->value->size(); }
    const uint8_t* Data() const { return isCut ? fitted.data() : item->value->data(); }
  };
  std::vector<Chosen> chosen;
  size_t total = 4;
  for (const auto& it : items) {
    if (!(it.flags & iflag::Summary) || !it.value) continue;
    total += 4 + it.name.size() + it.value->size();
    chosen.push_back({&it, {}});
  }
  // Too big: cut the largest value until the table fits, so the small ones all stay.
  while (total > 0xFFFF && !chosen.empty()) {
    size_t big = 0;
    for (size_t i = 1; i < chosen.size(); ++i)
      if (chosen[i].Size() > chosen[big].Size()) big = i;
    Chosen& c = chosen[big];
    size_t before = c.Size();
    if (before <= 2) {  // only names left to blame: the last items go
      total -= 4 + chosen.back().item->name.size() + chosen.back().Size();
      chosen.pop_back();
      if (cut) ++*cut;
      continue;
    }
    size_t budget = before > total - 0xFFFF ? before - (total - 0xFFFF) : 2;
    std::vector<uint8_t> fitted = FitValue(c.Data(), before, budget);
    if (fitted.size() >= before) fitted = EncodeText("");
    if (!c.isCut && cut) ++*cut;
    c.fitted = std::move(fitted);
    c.isCut = true;
    total -= before - c.Size();
  }
  std::vector<uint8_t> t(total);
  auto put16 = [&](size_t at, size_t v) {
    uint16_t w = uint16_t(v);
    std::memcpy(t.data() + at, &w, 2);
  };
  put16(0, total);
  put16(2, chosen.size());
  size_t pos = 4 + chosen.size() * 4;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const auto& name = chosen[i].item->name;
    put16(4 + i * 4, name.size());
    put16(6 + i * 4, chosen[i].Size());
    std::memcpy(t.data() + pos, name.data(), name.size());
    pos += name.size();
    std::memcpy(t.data() + pos, chosen[i].Data(), chosen[i].Size());
    pos += chosen[i].Size();
  }
  return t;
}

}  // namespace dozo::nsf
