// View and folder collections: finding design notes, building indexes, reading entries.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesScan.h"
#include "NotesValues.h"
#include "NotesViews.h"

namespace dozo {
using namespace nsf;

namespace {
std::atomic<uint32_t> gReadLimit{64000};

STATUS FindDesign(DBHANDLE db, const char* name, uint16_t noteClass, bool wantPrivate, NOTEID* id) {
  NSF_REQUIRE_THREAD();
  auto d = Get<DbObject>(db);
  if (!d) return nerr::InvalidHandle;
  if (!d->store) return nerr::NotADatabase;
  if (!name || !id) return nerr::BadArgument;
  *id = 0;
  std::string want = name;
  STATUS s = ScanNotes(*d->store, noteClass ? noteClass : nclass::View, nullptr, false,
                       [&](std::vector<ScannedNote>& notes) -> STATUS {
                         for (auto& sn : notes) {
                           if (bool(sn.row.noteClass & nclass::Private) != wantPrivate) continue;
                           for (const auto& it : sn.items)
                             if (it.uname == "$TITLE") {
                               auto t = DecodeTextList(it.value->data(), it.value->size());
                               if (!t.empty() && ViewTitleMatches(t[0], want)) {
                                 *id = sn.row.id;
                                 return 1;  // found: stop
                               }
                               break;
                             }
                         }
                         return 0;
                       });
  if (*id) return 0;
  return s > 1 ? s : nerr::NotFoundInIndex;
}

std::shared_ptr<CollectionObject> CollectionOf(HCOLLECTION h) { return Get<CollectionObject>(h); }

// Entry index of a position: -1 before the first entry, -2 when it names no entry.
long IndexOf(const CollectionObject& c, const COLLECTIONPOSITION& p) {
  if (p.Level == 0 && p.Tumbler[0] == 0) return -1;
  if (p.Level >= 32) return -2;
  std::vector<uint32_t> t(p.Tumbler, p.Tumbler + p.Level + 1);
  auto it = std::lower_bound(c.Entries().begin(), c.Entries().end(), t,
                             [](const ViewEntry& e, const std::vector<uint32_t>& k) { return e.tumbler < k; });
  if (it == c.Entries().end() || it->tumbler != t) return -2;
  return long(it - c.Entries().begin());
}

void PositionOf(const CollectionObject& c, long index, COLLECTIONPOSITION* p) {
  std::memset(p, 0, sizeof *p);
  if (index < 0) return;
  const auto& t = c.Entries()[size_t(index)].tumbler;
  p->Level = uint16_t(t.size() - 1);
  p->MaxLevel = uint8_t(t.size() - 1);
  for (size_t i = 0; i < t.size() && i < 32; ++i) p->Tumbler[i] = t[i];
}

long FindTumbler(const CollectionObject& c, const std::vector<uint32_t>& t) {
  auto it = std::lower_bound(c.Entries().begin(), c.Entries().end(), t,
                             [](const ViewEntry& e, const std::vector<uint32_t>& k) { return e.tumbler < k; });
  if (it == c.Entries().end() || it->tumbler != t) return -2;
  return long(it - c.Entries().begin());
}

bool IsHit(const CollectionObject& c, long i) { return c.hits.count(c.Entries()[size_t(i)].id) != 0; }

// One step from index (-1: before the first) by the navigator; -2 when there is none.
long Move(const CollectionObject& c, long i, uint16_t navigator) {
  long n = long(c.Entries().size());
  switch (navigator) {
    case nav::Current: return i >= 0 ? i : -2;
    case nav::Next: return i + 1 < n ? i + 1 : -2;
    case nav::Prev: return i > 0 ? i - 1 : -2;
    case nav::Parent: {
      if (i < 0 || c.Entries()[size_t(i)].tumbler.size() < 2) return -2;
      auto t = c.Entries()[size_t(i)].tumbler;
      t.pop_back();
      return FindTumbler(c, t);
    }
    case nav::Child: {
      if (i < 0) return n ? 0 : -2;
      if (i + 1 < n && c.Entries()[size_t(i + 1)].tumbler.size() == c.Entries()[size_t(i)].tumbler.size() + 1) return i + 1;
      return -2;
    }
    case nav::NextPeer:
    case nav::PrevPeer: {
      if (i < 0) return -2;
      auto t = c.Entries()[size_t(i)].tumbler;
      if (navigator == nav::PrevPeer && t.back() == 1) return -2;
      t.back() += navigator == nav::NextPeer ? 1 : -1;
      return FindTumbler(c, t);
    }
    case nav::FirstPeer: {
      if (i < 0) return -2;
      auto t = c.Entries()[size_t(i)].tumbler;
      t.back() = 1;
      return FindTumbler(c, t);
    }
    case nav::NextSelected:
      for (long j = i + 1; j < n; ++j)
        if (c.selected.count(c.Entries()[size_t(j)].id)) return j;
      return -2;
    case nav::NextHit:
      for (long j = i + 1; j < n; ++j)
        if (IsHit(c, j)) return j;
      return -2;
    case nav::CurrentHit:
      if (i >= 0 && IsHit(c, i)) return i;
      return Move(c, i, nav::NextHit);
    default: return -2;
  }
}

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// The item table of an entry: the column item names with the entry's values.
void PutItemTable(std::vector<uint8_t>& b, const CollectionObject& c, const ViewEntry& e) {
  if (!e.summary.empty()) {
    b.insert(b.end(), e.summary.begin(), e.summary.end());
    return;
  }
  const uint8_t* v = e.values.data();
  uint16_t count = uint16_t(v[2] | (v[3] << 8));
  std::vector<uint16_t> lengths(count);
  for (uint16_t i = 0; i < count; ++i) lengths[i] = uint16_t(v[4 + 2 * i] | (v[5 + 2 * i] << 8));
  size_t total = 4;
  std::vector<std::string_view> names(count);
  const std::vector<size_t> valueColumns = ValueColumns(c.design.columns);
  for (uint16_t i = 0; i < count; ++i) {
    names[i] = i < valueColumns.size() ? std::string_view(c.design.columns[valueColumns[i]].itemName) : std::string_view();
    total += 4 + names[i].size() + lengths[i];
  }
  if (total > 0xFFFF) {  // names pushed it over: the values alone
    Put16(b, 4);
    Put16(b, 0);
    return;
  }
  Put16(b, uint16_t(total));
  Put16(b, count);
  for (uint16_t i = 0; i < count; ++i) {
    Put16(b, uint16_t(names[i].size()));
    Put16(b, lengths[i]);
  }
  size_t pos = 4 + size_t(count) * 2;
  for (uint16_t i = 0; i < count; ++i) {
    b.insert(b.end(), names[i].begin(), names[i].end());
    b.insert(b.end(), v + pos, v + pos + lengths[i]);
    pos += lengths[i];
  }
}

void PutEntry(std::vector<uint8_t>& b, const CollectionObject& c, const ViewEntry& e, uint32_t mask) {
  if (mask & readmask::NoteId) {
    b.push_back(uint8_t(e.id));
    b.push_back(uint8_t(e.id >> 8));
    b.push_back(uint8_t(e.id >> 16));
    b.push_back(uint8_t(e.id >> 24));
  }
  if (mask & readmask::NoteUnid) {
    auto p = reinterpret_cast<const uint8_t*>(&e.unid);
    b.insert(b.end(), p, p + sizeof e.unid);
  }
  if (mask & readmask::NoteClass) Put16(b, e.noteClass);
  if (mask & readmask::IndentLevel) Put16(b, uint16_t(e.tumbler.size() - 1));
  if (mask & readmask::SummaryValues) b.insert(b.end(), e.values.begin(), e.values.end());
  if (mask & readmask::Summary) PutItemTable(b, c, e);
}
}  // namespace

uint32_t nsf::CollectionValuesCut(HCOLLECTION collection) {
  auto c = CollectionOf(collection);
  if (!c) return 0;
  std::lock_guard lock(c->m);
  return c->valuesCut;
}

void NIFSetReadBufferLimit(uint32_t bytes) { gReadLimit = std::max<uint32_t>(bytes, 64); }

STATUS NIFFindDesignNote(DBHANDLE db, const char* name, uint16_t noteClass, NOTEID* id) {
  return FindDesign(db, name, noteClass, false, id);
}

STATUS NIFFindPrivateDesignNote(DBHANDLE db, const char* name, uint16_t noteClass, NOTEID* id) {
  return FindDesign(db, name, noteClass, true, id);
}

STATUS NIFOpenCollection(DBHANDLE viewDb, DBHANDLE dataDb, NOTEID viewNoteId, uint16_t, HCOLLECTION* collection) {
  NSF_REQUIRE_THREAD();
  if (!collection) return nerr::BadArgument;
  *collection = 0;
  auto vd = Get<DbObject>(viewDb);
  auto dd = Get<DbObject>(dataDb ? dataDb : viewDb);
  if (!vd || !dd) return nerr::InvalidHandle;
  if (!vd->store || !dd->store) return nerr::NotADatabase;
  auto c = std::make_shared<CollectionObject>();
  c->viewDb = vd;
  c->dataDb = dd;
  c->viewId = viewNoteId;
  if (STATUS s = LoadCollection(*c)) return s;
  uint32_t h;
  if (STATUS s = AddHandle(c, true, &h)) return s;
  *collection = HCOLLECTION(h);
  NotesWorld::CountCollectionOpen();
  return 0;
}

STATUS NIFCloseCollection(HCOLLECTION collection) {
  NSF_REQUIRE_THREAD();
  if (!CollectionOf(collection)) return nerr::InvalidHandle;
  RemoveHandle(collection);
  return 0;
}

STATUS NIFUpdateCollection(HCOLLECTION collection) {
  NSF_REQUIRE_THREAD();
  auto c = CollectionOf(collection);
  if (!c) return nerr::InvalidHandle;
  // The index is built aside and swapped in, so readers never see half of it.
  CollectionObject fresh;
  fresh.viewDb = c->viewDb;
  fresh.dataDb = c->dataDb;
  fresh.viewId = c->viewId;
  if (STATUS s = LoadCollection(fresh)) return s;
  std::lock_guard lock(c->m);
  c->design = std::move(fresh.design);
  c->entries = std::move(fresh.entries);
  c->valuesCut = fresh.valuesCut;
  return 0;
}

STATUS NIFSetSelectedEntries(HCOLLECTION collection, const NOTEID* ids, uint32_t count) {
  NSF_REQUIRE_THREAD();
  auto c = CollectionOf(collection);
  if (!c) return nerr::InvalidHandle;
  if (count && !ids) return nerr::BadArgument;
  std::lock_guard lock(c->m);
  c->selected.clear();
  c->selected.insert(ids, ids + count);
  return 0;
}

STATUS NIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION* position, uint16_t skipNavigator,
                      uint32_t skipCount, uint16_t returnNavigator, uint32_t returnCount, uint32_t returnMask,
                      DHANDLE* buffer, uint32_t* entriesSkipped, uint32_t* entriesReturned, uint16_t* signalFlags) {
  NSF_REQUIRE_THREAD();
  if (buffer) *buffer = NULLHANDLE;
  if (entriesSkipped) *entriesSkipped = 0;
  if (entriesReturned) *entriesReturned = 0;
  if (signalFlags) *signalFlags = 0;
  auto c = CollectionOf(collection);
  if (!c) return nerr::InvalidHandle;
  if (!position) return nerr::BadArgument;
  std::lock_guard lock(c->m);
  long cur = IndexOf(*c, *position);
  if (cur == -2) return nerr::NotFoundInIndex;
  uint32_t skipped = 0;
  bool lost = false;  // a skip ran off the collection
  for (; skipped < skipCount; ++skipped) {
    long next = Move(*c, cur, skipNavigator);
    if (next < 0) {
      lost = true;
      break;
    }
    cur = next;
  }
  std::vector<uint8_t> out;
  uint32_t returned = 0;
  bool more = false;
  uint32_t limit = gReadLimit;
  if (!lost && cur >= 0) {
    long e = cur;
    while (returned < returnCount) {
      size_t before = out.size();
      PutEntry(out, *c, c->Entries()[size_t(e)], returnMask);
      if (out.size() > limit && returned > 0) {
        out.resize(before);
        more = true;
        break;
      }
      ++returned;
      cur = e;
      if (returned == returnCount) break;
      if (returnNavigator == nav::Current) break;
      e = Move(*c, cur, returnNavigator);
      if (e < 0) break;
    }
  }
  PositionOf(*c, cur, position);
  if (entriesSkipped) *entriesSkipped = skipped;
  if (entriesReturned) *entriesReturned = returned;
  if (signalFlags && more) *signalFlags = kSignalMoreToDo;
  if (buffer && returned && returnMask) {
    auto m = std::make_shared<MemObject>();
    *m->bytes = std::move(out);
    if (STATUS s = AddHandle(m, false, buffer)) return s;
  }
  return 0;
}

STATUS NIFFindByName(HCOLLECTION collection, const char* key, uint16_t findFlags, COLLECTIONPOSITION* position,
                     uint32_t* matches) {
  NSF_REQUIRE_THREAD();
  auto c = CollectionOf(collection);
  if (!c) return nerr::InvalidHandle;
  if (!key || !position) return nerr::BadArgument;
  if (matches) *matches = 0;
  std::lock_guard lock(c->m);
  // The first sorted column, by its place among the entries' values.
  int keyColumn = -1;
  const std::vector<size_t> valueColumns = ValueColumns(c->design.columns);
  for (size_t k = 0; k < valueColumns.size(); ++k)
    if (c->design.columns[valueColumns[k]].flags1 & (colflag::Sorted | colflag::Categorized)) {
      keyColumn = int(k);
      break;
    }
  if (keyColumn < 0) return nerr::NotFoundInIndex;
  bool noCase = findFlags & kFindCaseInsensitive, partial = findFlags & kFindPartial;
  std::string want = noCase ? UpperAscii(key) : std::string(key);
  auto matchesKey = [&](const ViewEntry& e) {
    const uint8_t* v = e.values.data();
    uint16_t count = uint16_t(v[2] | (v[3] << 8));
    if (size_t(keyColumn) >= count) return false;
    size_t pos = 4 + size_t(count) * 2;
    for (int i = 0; i < keyColumn; ++i) pos += uint16_t(v[4 + 2 * i] | (v[5 + 2 * i] << 8));
    uint16_t len = uint16_t(v[4 + 2 * keyColumn] | (v[5 + 2 * keyColumn] << 8));
    std::string text = ValueToText(v + pos, len, '\x01');
    size_t start = 0;
    while (true) {
      size_t sep = text.find('\x01', start);
      std::string part = text.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
      if (noCase) part = UpperAscii(part);
      if (partial ? part.compare(0, want.size(), want) == 0 : part == want) return true;
      if (sep == std::string::npos) return false;
      start = sep + 1;
    }
  };
  long first = -1;
  uint32_t count = 0;
  for (size_t i = 0; i < c->Entries().size(); ++i) {
    const ViewEntry& e = c->Entries()[i];
    if (e.id & kCategoryBit) continue;
    if (matchesKey(e)) {
      if (first < 0) first = long(i);
      ++count;
    } else if (first >= 0) {
      break;
    }
  }
  if (first < 0) return nerr::NotFoundInIndex;
  PositionOf(*c, first, position);
  if (matches) *matches = count;
  return 0;
}

}  // namespace dozo
