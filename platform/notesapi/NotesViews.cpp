#include "NotesViews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "NotesApi.h"
#include "NotesScan.h"
#include "NotesValues.h"

namespace dozo::nsf {

namespace {
constexpr uint16_t kColumnSignature = 0x4356;   // "VC"
constexpr uint16_t kColumn2Signature = 0x3243;  // "C2"
constexpr size_t kMaxColumnValue = 16000;       // keeps an entry's value table inside 64 KB

template <class T>
void PutRecord(std::vector<uint8_t>& v, const T& r) {
  auto p = reinterpret_cast<const uint8_t*>(&r);
  v.insert(v.end(), p, p + sizeof r);
}
void PutBytes(std::vector<uint8_t>& v, std::string_view s) { v.insert(v.end(), s.begin(), s.end()); }

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

const ItemRec* Find(const std::vector<ItemRec>& items, const char* uname) {
  for (const auto& it : items)
    if (it.uname == uname) return &it;
  return nullptr;
}
}  // namespace

std::vector<uint8_t> EncodeViewFormat(const std::vector<ViewColumn>& columns) {
  std::vector<uint8_t> v{uint8_t(ntype::ViewFormat & 0xFF), uint8_t(ntype::ViewFormat >> 8)};
  VIEW_TABLE_FORMAT t{};
  t.Version = 1;
  t.Columns = uint16_t(columns.size());
  PutRecord(v, t);
  std::vector<std::vector<uint8_t>> formulas;
  for (const auto& c : columns) {
    formulas.push_back(c.formula.empty() ? std::vector<uint8_t>() : formula::CompiledBytes(c.formula));
    VIEW_COLUMN_FORMAT f{};
    f.Signature = kColumnSignature;
    f.Flags1 = c.flags1;
    f.ItemNameSize = uint16_t(c.itemName.size());
    f.TitleSize = uint16_t(c.title.size());
    f.FormulaSize = uint16_t(formulas.back().size());
    f.ConstantValueSize = uint16_t(c.constant.size());
    f.DisplayWidth = c.displayWidth;
    f.FontID = kDefaultFontId;
    f.ListSep = c.listSep;
    PutRecord(v, f);
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    PutBytes(v, columns[i].itemName);
    PutBytes(v, columns[i].title);
    v.insert(v.end(), formulas[i].begin(), formulas[i].end());
    v.insert(v.end(), columns[i].constant.begin(), columns[i].constant.end());
  }
  VIEW_TABLE_FORMAT2 t2{};
  t2.Length = sizeof t2;
  PutRecord(v, t2);
  for (const auto& c : columns) {
    VIEW_COLUMN_FORMAT2 f2{};
    f2.Signature = kColumn2Signature;
    f2.Flags3 = c.flags3;
    PutRecord(v, f2);
  }
  return v;
}

bool DecodeViewFormat(const uint8_t* v, size_t n, std::vector<ViewColumn>* columns) {
  columns->clear();
  if (n < 2 + sizeof(VIEW_TABLE_FORMAT) || (v[0] | (v[1] << 8)) != ntype::ViewFormat) return false;
  VIEW_TABLE_FORMAT t;
  std::memcpy(&t, v + 2, sizeof t);
  if (t.Version != 1 || t.FormatType >= 16) return false;
  size_t pos = 2 + sizeof t;
  if (pos + size_t(t.Columns) * sizeof(VIEW_COLUMN_FORMAT) > n) return false;
  std::vector<VIEW_COLUMN_FORMAT> f(t.Columns);
  for (auto& c : f) {
    std::memcpy(&c, v + pos, sizeof c);
    pos += sizeof c;
  }
  for (const auto& c : f) {
    size_t need = size_t(c.ItemNameSize) + c.TitleSize + c.FormulaSize + c.ConstantValueSize;
    if (pos + need > n) return false;
    ViewColumn col;
    col.itemName.assign(reinterpret_cast<const char*>(v + pos), c.ItemNameSize);
    pos += c.ItemNameSize;
    col.title.assign(reinterpret_cast<const char*>(v + pos), c.TitleSize);
    pos += c.TitleSize;
    if (c.FormulaSize && !formula::SourceOf(v + pos, c.FormulaSize, &col.formula)) return false;
    pos += c.FormulaSize;
    col.constant.assign(v + pos, v + pos + c.ConstantValueSize);
    pos += c.ConstantValueSize;
    col.flags1 = c.Flags1;
    col.listSep = c.ListSep;
    col.displayWidth = c.DisplayWidth;
    columns->push_back(std::move(col));
  }
  if (pos + sizeof(VIEW_TABLE_FORMAT2) + columns->size() * sizeof(VIEW_COLUMN_FORMAT2) > n) return false;
  pos += sizeof(VIEW_TABLE_FORMAT2);
  for (auto& col : *columns) {
    VIEW_COLUMN_FORMAT2 f2;
    std::memcpy(&f2, v + pos, sizeof f2);
    col.flags3 = f2.Flags3;
    pos += sizeof f2;
  }
  return true;
}

std::vector<size_t> ValueColumns(const std::vector<ViewColumn>& columns) {
  std::vector<size_t> out;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].HasValue()) out.push_back(i);
  return out;
}

std::vector<ItemRec> ViewDesignItems(const ViewDesign& d) {
  std::vector<ItemRec> items;
  items.push_back(MakeItem("$TITLE", iflag::Summary, EncodeText(d.title)));
  items.push_back(MakeItem("$Flags", iflag::Summary, EncodeText(d.folder ? "F" : "")));
  items.push_back(MakeItem("$ViewFormat", 0, EncodeViewFormat(d.columns)));
  auto f = formula::CompiledBytes(d.selection);
  items.push_back(MakeItem("$FORMULA", 0, MakeValue(ntype::Formula, f.data(), f.size())));
  if (d.folder) {
    std::vector<double> ids(d.folderNotes.begin(), d.folderNotes.end());
    items.push_back(MakeItem("$FolderNotes", 0, EncodeNumberRange(ids)));
  }
  for (size_t i = 0; i < items.size(); ++i) items[i].serial = uint16_t(i + 1);
  return items;
}

bool ViewDesignFromItems(const std::vector<ItemRec>& items, ViewDesign* d) {
  *d = ViewDesign{};
  const ItemRec* title = Find(items, "$TITLE");
  const ItemRec* format = Find(items, "$VIEWFORMAT");
  if (!title || !format) return false;
  auto t = DecodeTextList(title->value->data(), title->value->size());
  if (!t.empty()) d->title = t[0];
  if (const ItemRec* fl = Find(items, "$FLAGS")) {
    auto f = DecodeTextList(fl->value->data(), fl->value->size());
    d->folder = !f.empty() && f[0].find('F') != std::string::npos;
  }
  if (!DecodeViewFormat(format->value->data(), format->value->size(), &d->columns)) return false;
  if (const ItemRec* sel = Find(items, "$FORMULA")) {
    if (sel->value->size() < 2 || !formula::SourceOf(sel->value->data() + 2, sel->value->size() - 2, &d->selection))
      return false;
  }
  if (const ItemRec* fn = Find(items, "$FOLDERNOTES"))
    for (double id : DecodeNumberRange(fn->value->data(), fn->value->size()))
      if (id > 0 && id < double(kNoteIdLimit)) d->folderNotes.push_back(NOTEID(id));
  return true;
}

bool ViewTitleMatches(const std::string& title, const std::string& name) {
  std::string want = UpperAscii(Trim(name));
  if (UpperAscii(Trim(title)) == want) return true;
  size_t start = 0;
  while (start <= title.size()) {
    size_t bar = title.find('|', start);
    std::string part = title.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (UpperAscii(Trim(part)) == want) return true;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return false;
}

STATUS LoadViewDesign(Store& store, NOTEID viewId, ViewDesign* design) {
  NoteRow row;
  std::vector<ItemRec> items;
  {
    std::lock_guard lock(store.Mutex());
    if (STATUS s = store.LoadNote(viewId, &row, &items)) return s;
  }
  if (row.deleted) return nerr::NoteDeleted;
  if (!(row.noteClass & nclass::View) || !ViewDesignFromItems(items, design)) return nerr::NotAView;
  design->isPrivate = row.noteClass & nclass::Private;
  return 0;
}

// ---- the index ----------------------------------------------------------------------------------
namespace {

using formula::Value;

// A sort key: the first entry of a column value alone, texts in upper case, so comparing needs
// neither copies nor a look into the value. Order: an empty text first, then numbers, times, texts.
struct SortKey {
  uint8_t rank = 0;  // 0 empty, 1 number, 2 time, 3 text
  double number = 0;
  uint64_t time = 0;
  std::string text;
};

int CompareKeys(const SortKey& a, const SortKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  switch (a.rank) {
    case 0: return 0;
    case 1: return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case 2: return a.time < b.time ? -1 : a.time > b.time ? 1 : 0;
    default: {
      int c = a.text.compare(b.text);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
  }
}

SortKey MakeKey(const Value& v) {
  SortKey k;
  switch (v.kind) {
    case Value::Number:
      if (!v.numbers.empty()) k = SortKey{1, v.numbers[0], 0, {}};
      break;
    case Value::Time:
      if (!v.times.empty()) k = SortKey{2, 0, PackTime(v.times[0]), {}};
      break;
    default:
      if (!v.texts.empty() && !v.texts[0].empty()) k = SortKey{3, 0, 0, UpperAscii(v.texts[0])};
      break;
  }
  return k;
}

// A column value as stored in a view entry: one value alone, several as a list.
std::vector<uint8_t> EntryValue(const Value& v, uint32_t* cutCount) {
  switch (v.kind) {
    case Value::Number: return v.numbers.size() == 1 ? EncodeNumber(v.numbers[0]) : EncodeNumberRange(v.numbers);
    case Value::Time: return v.times.size() == 1 ? EncodeTime(v.times[0]) : EncodeTimeRange(v.times);
    default: {
      if (v.texts.size() != 1) return EncodeTextList(v.texts);
      std::string_view t = v.texts[0];
      if (t.size() > kMaxColumnValue) {
        // Cut long texts on a character boundary.
        size_t cut = kMaxColumnValue;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t = t.substr(0, cut);
        ++*cutCount;
      }
      return EncodeText(t);
    }
  }
}

// An item value table of the values. When they do not fit in 64 KB, the largest value is cut
// (see FitValue) until they do, so the other columns keep theirs; cut counts each value cut.
std::vector<uint8_t> ValueTable(std::vector<std::vector<uint8_t>>& values, uint32_t* cut) {
  size_t total = 4 + values.size() * 2;
  for (const auto& v : values) total += v.size();
  std::vector<bool> counted;
  if (total > 0xFFFF) counted.assign(values.size(), false);
  while (total > 0xFFFF) {
    size_t big = 0;
    for (size_t i = 1; i < values.size(); ++i)
      if (values[i].size() > values[big].size()) big = i;
    if (values.empty() || values[big].size() <= 2) {
      // Too many columns to hold even empty values: the last ones go.
      while (total > 0xFFFF && !values.empty()) {
        total -= values.back().size() + 2;
        values.pop_back();
        ++*cut;
      }
      break;
    }
    size_t before = values[big].size();
    size_t budget = before > total - 0xFFFF ? before - (total - 0xFFFF) : 2;
    values[big] = FitValue(values[big].data(), before, budget);
    if (values[big].size() >= before) values[big] = EncodeText("");
    total -= before - values[big].size();
    if (!counted[big]) {
      counted[big] = true;
      ++*cut;
    }
  }
  std::vector<uint8_t> t;
  t.reserve(total);
  auto put16 = [&](size_t x) {
    t.push_back(uint8_t(x));
    t.push_back(uint8_t(x >> 8));
  };
  put16(total);
  put16(values.size());
  for (const auto& v : values) put16(v.size());
  for (const auto& v : values) t.insert(t.end(), v.begin(), v.end());
  return t;
}

// An item value that EntryValue would give back byte for byte: a text of at most
// kMaxColumnValue bytes, a number or time, an exactly sized list (without pairs) of two entries
// or more (one entry becomes a single value, none an empty text).
bool InEntryForm(const std::vector<uint8_t>& v) {
  if (v.size() < 2) return false;
  uint16_t type = uint16_t(v[0] | (v[1] << 8));
  auto u16 = [&](size_t at) { return uint16_t(v[at] | (v[at + 1] << 8)); };
  switch (type) {
    case ntype::Text: return v.size() - 2 <= kMaxColumnValue;
    case ntype::Number:
    case ntype::Time: return v.size() == 10;
    case ntype::NumberRange:
    case ntype::TimeRange: return v.size() >= 6 && u16(2) >= 2 && u16(4) == 0 && v.size() == 6 + size_t(u16(2)) * 8;
    case ntype::TextList: {
      if (v.size() < 4 || u16(2) < 2 || v.size() < 4 + size_t(u16(2)) * 2) return false;
      size_t need = 4 + size_t(u16(2)) * 2;
      for (size_t i = 0; i < u16(2); ++i) need += u16(4 + 2 * i);
      return need == v.size();
    }
    default: return false;
  }
}

void AppendEntryValue(const Value& v, std::vector<uint8_t>& out, uint32_t* cut) {
  auto put16 = [&](size_t x) {
    out.push_back(uint8_t(x));
    out.push_back(uint8_t(x >> 8));
  };
  auto putRaw = [&](const void* p, size_t n) {
    auto b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  switch (v.kind) {
    case Value::Number:
      if (v.numbers.size() == 1) {
        put16(ntype::Number);
        putRaw(&v.numbers[0], 8);
        return;
      }
      put16(ntype::NumberRange);
      put16(v.numbers.size());
      put16(0);
      putRaw(v.numbers.data(), v.numbers.size() * 8);
      return;
    case Value::Time:
      if (v.times.size() == 1) {
        put16(ntype::Time);
        putRaw(&v.times[0], 8);
        return;
      }
      put16(ntype::TimeRange);
      put16(v.times.size());
      put16(0);
      putRaw(v.times.data(), v.times.size() * 8);
      return;
    default:
      if (v.texts.size() != 1) {
        put16(ntype::TextList);
        put16(v.texts.size());
        for (const auto& t : v.texts) put16(std::min<size_t>(t.size(), 0xFFFF));
        for (const auto& t : v.texts) putRaw(t.data(), std::min<size_t>(t.size(), 0xFFFF));
        return;
      }
      std::vector<uint8_t> e = EntryValue(v, cut);
      out.insert(out.end(), e.begin(), e.end());
  }
}

// ValueTable of values laid one after the other in flat, of the given lengths.
std::vector<uint8_t> FlatValueTable(const std::vector<uint8_t>& flat, const std::vector<size_t>& lengths, uint32_t* cut) {
  size_t total = 4 + lengths.size() * 2 + flat.size();
  if (total > 0xFFFF) {
    std::vector<std::vector<uint8_t>> values;
    size_t at = 0;
    for (size_t n : lengths) {
      values.emplace_back(flat.begin() + long(at), flat.begin() + long(at + n));
      at += n;
    }
    return ValueTable(values, cut);
  }
  std::vector<uint8_t> t;
  t.reserve(total);
  auto put16 = [&](size_t x) {
    t.push_back(uint8_t(x));
    t.push_back(uint8_t(x >> 8));
  };
  put16(total);
  put16(lengths.size());
  for (size_t n : lengths) put16(n);
  t.insert(t.end(), flat.begin(), flat.end());
  return t;
}

constexpr size_t kMaxCombinations = 64;

Value Pick(const Value& v, size_t i) {
  Value r;
  r.kind = v.kind;
  if (v.Size() == 0) return Value::Str("");
  switch (v.kind) {
    case Value::Number: r.numbers.push_back(v.numbers[i]); break;
    case Value::Time: r.times.push_back(v.times[i]); break;
    default: r.texts.push_back(v.texts[i]); break;
  }
  return r;
}

struct Row {
  NOTEID id;
  UNID unid;
  std::vector<SortKey> keys;  // of the sorted and categorized columns
  std::vector<Value> cats;  // values of the categorized columns
  std::vector<uint8_t> table;
};

// Writes, for key k of every row, the key's place among the distinct keys of that column into
// ranks[row * keyCount + k]: keys that compare alike share a place, and a descending column's
// places run backwards, so comparing places orders the rows as comparing the keys would.
void RankKeys(const std::vector<Row>& rows, size_t k, size_t keyCount, bool descending,
              std::vector<uint32_t>* ranks) {
  struct Hash {
    size_t operator()(const SortKey* key) const {
      size_t h = key->rank;
      if (key->rank == 1) {
        // Numbers that compare equal hash alike (0 and -0; every NaN).
        const double v = key->number == 0 ? 0.0 : std::isnan(key->number) ? NAN : key->number;
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = h * 31 + std::hash<uint64_t>()(bits);
      } else if (key->rank == 2) {
        h = h * 31 + std::hash<uint64_t>()(key->time);
      } else if (key->rank == 3) {
        h = h * 31 + std::hash<std::string>()(key->text);
      }
      return h;
    }
  };
  struct Equal {
    bool operator()(const SortKey* a, const SortKey* b) const {
      if (a->rank == 1 && b->rank == 1 && std::isnan(a->number) != std::isnan(b->number)) return false;
      return CompareKeys(*a, *b) == 0;
    }
  };
  std::unordered_map<const SortKey*, uint32_t, Hash, Equal> distinct;
  std::vector<const SortKey*> keys;
  std::vector<uint32_t> slot(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const SortKey* key = &rows[i].keys[k];
    auto [it, added] = distinct.emplace(key, uint32_t(keys.size()));
    if (added) keys.push_back(key);
    slot[i] = it->second;
  }
  std::vector<uint32_t> byKey(keys.size());
  for (uint32_t i = 0; i < byKey.size(); ++i) byKey[i] = i;
  std::stable_sort(byKey.begin(), byKey.end(),
                   [&](uint32_t x, uint32_t y) { return CompareKeys(*keys[x], *keys[y]) < 0; });
  std::vector<uint32_t> place(keys.size());
  uint32_t at = 0;
  for (size_t i = 0; i < byKey.size(); ++i) {
    if (i > 0 && CompareKeys(*keys[byKey[i - 1]], *keys[byKey[i]]) != 0) ++at;
    place[byKey[i]] = at;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint32_t p = place[slot[i]];
    (*ranks)[i * keyCount + k] = descending ? at - p : p;
  }
}

STATUS BuildDesignCollection(CollectionObject& c) {
  auto entries = std::make_shared<std::vector<ViewEntry>>();
  uint32_t n = 0;
  STATUS s = ScanNotes(*c.dataDb->store, uint16_t(nclass::All & ~nclass::Document), nullptr, false,
                   [&](std::vector<ScannedNote>& notes) -> STATUS {
                     for (auto& sn : notes) {
                       ViewEntry e;
                       e.id = sn.row.id;
                       e.noteClass = sn.row.noteClass;
                       e.unid = sn.row.unid;
                       e.tumbler = {++n};
                       e.summary = SummaryItemTable(sn.items);
                       e.values = {4, 0, 0, 0};  // no columns of its own: an empty value table
                       entries->push_back(std::move(e));
                     }
                     return 0;
                   });
  c.entries = std::move(entries);
  return s;
}

}  // namespace

STATUS BuildCollection(CollectionObject& c) {
  c.valuesCut = 0;
  if (c.viewId == kDesignCollection) return BuildDesignCollection(c);
  const ViewDesign& d = c.design;
  formula::CompileError err;
  auto selection = formula::Program::Compile(d.selection, &err);
  if (!selection) return err.status;
  std::vector<std::shared_ptr<formula::Program>> programs(d.columns.size());
  std::vector<std::string> unames(d.columns.size());
  std::vector<int> keyColumns, catColumns;
  const std::vector<size_t> valueColumns = ValueColumns(d.columns);
  std::vector<int> slot(d.columns.size(), -1);  // a column's place in the entries' value table
  for (size_t k = 0; k < valueColumns.size(); ++k) slot[valueColumns[k]] = int(k);
  for (size_t i : valueColumns) {
    const ViewColumn& col = d.columns[i];
    if (!col.formula.empty()) {
      programs[i] = formula::Program::Compile(col.formula, &err);
      if (!programs[i]) return err.status;
    }
    unames[i] = UpperAscii(col.itemName);
    if (col.flags1 & colflag::Categorized) catColumns.push_back(int(i));
    if (col.flags1 & (colflag::Sorted | colflag::Categorized)) keyColumns.push_back(int(i));
  }
  if (catColumns.size() > 30) return nerr::NotAView;
  std::vector<size_t> catKeyIndex;  // where each categorized column sits among the sort keys
  for (int k : catColumns)
    catKeyIndex.push_back(size_t(std::find(keyColumns.begin(), keyColumns.end(), k) - keyColumns.begin()));
  formula::Env env = formula::CurrentEnv();
  std::vector<Row> rows;
  std::vector<Value> values(d.columns.size());  // reused from note to note
  std::vector<uint8_t> flat;
  std::vector<size_t> lengths;
  std::vector<bool> needValue(d.columns.size(), false);  // sort keys and categories
  for (int k : keyColumns) needValue[size_t(k)] = true;
  auto take = [&](std::vector<ScannedNote>& notes) -> STATUS {
    for (auto& sn : notes) {
      if (sn.row.noteClass != nclass::Document) continue;
      env.items = &sn.items;
      env.row = &sn.row;
      if (!d.folder && !formula::Evaluate(*selection, env).selected) continue;
      Row r;
      r.id = sn.row.id;
      r.unid = sn.row.unid;
      // Values go one after the other into flat; an item column that is no sort key takes its
      // item's bytes as they are when they are already in entry form.
      flat.clear();
      lengths.clear();
      for (size_t i : valueColumns) {
        size_t before = flat.size();
        const ItemRec* item = nullptr;
        if (!programs[i])
          for (const auto& it : sn.items)
            if (it.uname == unames[i]) {
              item = &it;
              break;
            }
        if (item && !needValue[i] && InEntryForm(*item->value)) {
          flat.insert(flat.end(), item->value->begin(), item->value->end());
        } else {
          if (programs[i]) {
            formula::Result res = formula::Evaluate(*programs[i], env);
            values[i] = res.status ? Value::Str("") : std::move(res.value);
          } else {
            values[i] = item ? formula::FromItemValue(item->value->data(), item->value->size()) : Value::Str("");
          }
          AppendEntryValue(values[i], flat, &c.valuesCut);
        }
        lengths.push_back(flat.size() - before);
      }
      r.table = FlatValueTable(flat, lengths, &c.valuesCut);
      r.keys.reserve(keyColumns.size());
      for (int k : keyColumns) r.keys.push_back(MakeKey(values[size_t(k)]));
      for (int k : catColumns) r.cats.push_back(values[size_t(k)]);
      // A document shows under each value of a categorized list (at most kMaxCombinations times).
      size_t combos = 1;
      for (const auto& v : r.cats) combos = std::min(kMaxCombinations, combos * std::max<size_t>(v.Size(), 1));
      if (combos == 1) {
        rows.push_back(std::move(r));
        continue;
      }
      std::vector<Value> full = r.cats;
      for (size_t n = 0; n < combos; ++n) {
        Row copy = n + 1 == combos ? std::move(r) : r;
        size_t rest = n;
        for (size_t l = 0; l < full.size(); ++l) {
          size_t count = std::max<size_t>(full[l].Size(), 1);
          copy.cats[l] = Pick(full[l], rest % count);
          copy.keys[catKeyIndex[l]] = MakeKey(copy.cats[l]);
          rest /= count;
        }
        rows.push_back(std::move(copy));
      }
    }
    return 0;
  };
  STATUS s;
  if (d.folder) {
    std::vector<ScannedNote> notes;
    s = LoadNotes(*c.dataDb->store, d.folderNotes, &notes);
    if (!s) s = take(notes);
  } else {
    // Only the items the selection and the columns read are loaded: the rest of each note is
    // never looked at here, and copying it was most of the build.
    std::vector<std::string> read;
    bool known = formula::ItemsRead(*selection, &read);
    for (size_t i : valueColumns) {
      if (programs[i]) known = known && formula::ItemsRead(*programs[i], &read);
      else read.push_back(unames[i]);
    }
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    s = ScanNotes(*c.dataDb->store, nclass::Document, nullptr, false, take, known ? &read : nullptr);
  }
  if (s) return s;
  // Sorted columns in column order; ties keep note ID order.
  std::vector<bool> descending;
  for (int k : keyColumns) descending.push_back(d.columns[size_t(k)].flags1 & colflag::Descending);
  // Indexes are sorted, not the rows themselves, so nothing heavy moves. Each key becomes its
  // rank among the column's distinct keys first: a column holds few distinct values as a rule,
  // and the sort then compares small numbers side by side instead of reaching into every row.
  const size_t keyCount = keyColumns.size();
  std::vector<uint32_t> ranks(rows.size() * keyCount);
  for (size_t k = 0; k < keyCount; ++k) RankKeys(rows, k, keyCount, descending[k], &ranks);
  std::vector<uint32_t> order(rows.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const uint32_t* a = ranks.data() + size_t(x) * keyCount;
    const uint32_t* b = ranks.data() + size_t(y) * keyCount;
    for (size_t i = 0; i < keyCount; ++i)
      if (a[i] != b[i]) return a[i] < b[i];
    return false;
  });
  // Entries in view order: a category entry wherever a categorized value changes.
  auto entries = std::make_shared<std::vector<ViewEntry>>();
  entries->reserve(rows.size() + rows.size() / 8);
  size_t levels = catColumns.size();
  std::vector<uint32_t> counters(levels + 1, 0);
  std::vector<const SortKey*> current(levels, nullptr);
  uint32_t categoryNo = 0;
  for (uint32_t index : order) {
    Row& r = rows[index];
    size_t change = levels;
    for (size_t l = 0; l < levels; ++l)
      // Categories follow the sort keys: values that sort alike (without case) share one.
      if (!current[l] || CompareKeys(*current[l], r.keys[catKeyIndex[l]]) != 0) {
        change = l;
        break;
      }
    for (size_t l = change; l < levels; ++l) {
      ++counters[l];
      std::fill(counters.begin() + long(l) + 1, counters.end(), 0);
      current[l] = &r.keys[catKeyIndex[l]];
      ViewEntry e;
      e.id = kCategoryBit | ++categoryNo;
      e.noteClass = nclass::Document;
      e.tumbler.assign(counters.begin(), counters.begin() + long(l) + 1);
      std::vector<std::vector<uint8_t>> encoded(valueColumns.size(), EncodeText(""));
      encoded[size_t(slot[size_t(catColumns[l])])] = EntryValue(r.cats[l], &c.valuesCut);
      e.values = ValueTable(encoded, &c.valuesCut);
      entries->push_back(std::move(e));
    }
    ++counters[levels];
    ViewEntry e;
    e.id = r.id;
    e.unid = r.unid;
    e.tumbler.assign(counters.begin(), counters.end());
    e.values = std::move(r.table);
    entries->push_back(std::move(e));
  }
  c.entries = std::move(entries);
  return 0;
}

// ---- the view index cache, shared by every handle of the process -------------------------------
// Each reader of a view (the data file's generation, and every read of the view's design after a
// load) opens a handle of its own; an index kept per handle was built again for each of them.
// Indexes are kept per database file instead, and served while no note of the view's or the data
// database changed since they were built. Changes are told by a watching connection per file
// that never writes: its "PRAGMA data_version" moves whenever any other connection, of this
// process or another, commits to the file.
namespace {
struct Watcher {
  Store::FileId id;
  std::unique_ptr<Store> store;
};

struct SharedIndex {
  NOTEID viewId;
  Store::FileId viewFile, dataFile;
  int64_t viewStamp, dataStamp;
  ViewDesign design;
  std::shared_ptr<const std::vector<ViewEntry>> entries;
  uint32_t valuesCut;
};

struct SharedIndexCache {
  static constexpr size_t kMaxViews = 8;
  static constexpr size_t kMaxFiles = 8;
  std::mutex m;
  std::vector<Watcher> watchers;    // most recently used last
  std::vector<SharedIndex> indexes;  // most recently built last
};

SharedIndexCache& TheIndexCache() {
  static SharedIndexCache* cache = new SharedIndexCache();  // lives to the end of the process
  return *cache;
}

// The last connection of a file closed: its watcher goes too (an open connection would keep the
// file's write-ahead log from being folded back into it), and the indexes read from it.
void ForgetFile(const Store::FileId& id) {
  SharedIndexCache& cache = TheIndexCache();
  std::vector<Watcher> gone;
  std::vector<SharedIndex> dropped;
  {
    std::lock_guard lock(cache.m);
    for (auto it = cache.watchers.begin(); it != cache.watchers.end();)
      if (it->id == id) {
        gone.push_back(std::move(*it));
        it = cache.watchers.erase(it);
      } else {
        ++it;
      }
    for (auto it = cache.indexes.begin(); it != cache.indexes.end();)
      if (it->viewFile == id || it->dataFile == id) {
        dropped.push_back(std::move(*it));
        it = cache.indexes.erase(it);
      } else {
        ++it;
      }
  }
}

// The data version of the file st reads, from its watcher (opened on first use); false when the
// file cannot be watched (gone, replaced under its path, unreadable): its index is then built and
// not kept. The cache's lock is held.
bool WatchedStamp(SharedIndexCache& cache, Store& st, int64_t* stamp) {
  const Store::FileId id = st.Identity();
  if (id.inode == 0) return false;
  auto it = std::find_if(cache.watchers.begin(), cache.watchers.end(), [&](const Watcher& w) { return w.id == id; });
  if (it == cache.watchers.end()) {
    Watcher w;
    if (Store::OpenWatcher(st.File(), &w.store) || !(w.store->Identity() == id)) return false;
    Store::SetLastClosedHook(ForgetFile);
    w.id = id;
    if (cache.watchers.size() >= SharedIndexCache::kMaxFiles) {
      const Store::FileId gone = cache.watchers.front().id;
      std::erase_if(cache.indexes, [&](const SharedIndex& ix) { return ix.viewFile == gone || ix.dataFile == gone; });
      cache.watchers.erase(cache.watchers.begin());
    }
    cache.watchers.push_back(std::move(w));
    it = cache.watchers.end() - 1;
  } else if (it + 1 != cache.watchers.end()) {
    std::rotate(it, it + 1, cache.watchers.end());
    it = cache.watchers.end() - 1;
  }
  std::lock_guard lock(it->store->Mutex());
  const Store::Stamp s = it->store->ChangeStamp();
  if (s.others < 0) return false;
  *stamp = s.others;
  return true;
}

// Whether st's connection has a transaction open: what it reads is not what others read.
bool Writing(Store& st) {
  std::lock_guard lock(st.Mutex());
  return st.InTransaction();
}

// Formulas whose results change without any note changing.
bool Volatile(const ViewDesign& d) {
  static const char* const kFunctions[] = {"@NOW", "@TODAY", "@TOMORROW", "@YESTERDAY", "@USERNAME", "@MAILDBNAME"};
  auto uses = [](const std::string& text) {
    std::string u = UpperAscii(text);
    for (const char* f : kFunctions)
      if (u.find(f) != std::string::npos) return true;
    return false;
  };
  if (uses(d.selection)) return true;
  for (const auto& c : d.columns)
    if (uses(c.formula)) return true;
  return false;
}
}  // namespace

DbObject::DbObject() = default;
DbObject::~DbObject() = default;

STATUS LoadCollection(CollectionObject& c) {
  if (c.viewId == kDesignCollection) return BuildCollection(c);
  Store& viewStore = *c.viewDb->store;
  Store& dataStore = *c.dataDb->store;
  SharedIndexCache& cache = TheIndexCache();
  // Stamps taken before building: a change that lands while the index is built makes it stale
  // at once, never served as current.
  int64_t viewStamp = 0, dataStamp = 0;
  bool shared = !Writing(viewStore) && !Writing(dataStore);
  const Store::FileId viewFile = viewStore.Identity(), dataFile = dataStore.Identity();
  {
    std::lock_guard lock(cache.m);
    shared = shared && WatchedStamp(cache, viewStore, &viewStamp) && WatchedStamp(cache, dataStore, &dataStamp);
    if (shared) {
      for (const auto& ix : cache.indexes)
        if (ix.viewId == c.viewId && ix.viewFile == viewFile && ix.dataFile == dataFile &&
            ix.viewStamp == viewStamp && ix.dataStamp == dataStamp) {
          c.design = ix.design;
          c.entries = ix.entries;
          c.valuesCut = ix.valuesCut;
          return 0;
        }
    }
    // A stale index goes before the new one is built, so its memory is free for it.
    std::erase_if(cache.indexes, [&](const SharedIndex& ix) {
      return ix.viewId == c.viewId && ix.viewFile == viewFile && ix.dataFile == dataFile &&
             (ix.viewStamp != viewStamp || ix.dataStamp != dataStamp || !shared);
    });
  }
  if (STATUS s = LoadViewDesign(viewStore, c.viewId, &c.design)) return s;
  if (STATUS s = BuildCollection(c)) return s;
  if (!shared || Volatile(c.design)) return 0;
  std::lock_guard lock(cache.m);
  std::erase_if(cache.indexes, [&](const SharedIndex& ix) {
    return ix.viewId == c.viewId && ix.viewFile == viewFile && ix.dataFile == dataFile;
  });
  if (cache.indexes.size() >= SharedIndexCache::kMaxViews) cache.indexes.erase(cache.indexes.begin());
  cache.indexes.push_back({c.viewId, viewFile, dataFile, viewStamp, dataStamp, c.design, c.entries, c.valuesCut});
  return 0;
}

void ClearSharedViewIndexes() {
  SharedIndexCache& cache = TheIndexCache();
  std::vector<Watcher> watchers;
  std::vector<SharedIndex> indexes;
  {
    std::lock_guard lock(cache.m);
    watchers.swap(cache.watchers);
    indexes.swap(cache.indexes);
  }
}

}  // namespace dozo::nsf
