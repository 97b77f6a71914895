#include "SRF_RAM_Column.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "DatafileStartup.h"
#include "OB_Util.h"
#include "RtlDateTime.h"
#include "RtlStreams.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "qelLocale.h"

namespace dozo {
namespace {

class Env : public ::testing::Environment {
 public:
  void SetUp() override { StartupDatafileLibrary(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

uint8_t ItemTypeOf(uint8_t code) {
  if (code <= dzMvString) return static_cast<uint8_t>(code - dzMvInteger);
  return code == dzMvBoolean ? dzBoolean : dzWideString;
}

TDozoMvVariant Item(uint8_t itemType, int k) {
  TDozoMvVariant i;
  i.IsNull = false;
  i.DataType = itemType;
  switch (itemType) {
    case dzInteger: i.SetAsInteger(k * 7 - 3); break;
    case dzInt64: i.SetAsInt64(int64_t{k} * 10000000000LL); break;
    case dzFloat: i.SetAsDouble(k * 1.25); break;
    case dzCurrency: i.SetAsCurrency(k * 2.5); break;
    case dzDate: i.SetAsDateTime(EncodeDate(2021, 3, 1 + k)); break;
    case dzTime: i.SetAsDateTime(EncodeTime(1 + k, 2, 3, 0)); break;
    case dzDateTime: i.SetAsDateTime(EncodeDate(2022, 5, 1 + k) + EncodeTime(4, 5, 6, 0)); break;
    case dzString: i.AsString = "it" + std::to_string(k); break;
    case dzWideString: i.AsWideString = u"w\u00e9" + AnsiToWide(std::to_string(k)); i.AsUtf8 = WideToUtf8(i.AsWideString); break;
    case dzBoolean: i.SetAsBoolean(k % 2 == 0); break;
  }
  return i;
}

TDozoVariant Mv(uint8_t code, int n, int seed) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = code;
  TDozoMvVarArray items;
  for (int k = 0; k < n; ++k) items.push_back(Item(ItemTypeOf(code), seed + k));
  v.SetItems(std::move(items));
  return v;
}

// Every stored type, a formula, nulls in row 1, links on three fields, multi-values of every kind.
std::vector<uint8_t> MultiTypeFile(uint8_t encoding, bool indexed) {
  const AnsiString link = "notes://doc";
  TMemoryStream m;
  {
    TDozoWriter w(&m, encoding);
    w.SetIndexed(indexed);
    const uint8_t single[] = {dzInteger, dzInt64, dzFloat, dzCurrency, dzDate, dzTime, dzDateTime,
                              dzString, dzWideString, dzBinary, dzBoolean};
    for (uint8_t t : single) {
      TDozoFieldDef* d = w.AddFieldDef("F" + std::to_string(t), t);
      if (t == dzInteger || t == dzString || t == dzBinary) d->SetHasLinks(true);
    }
    // The writer refuses multi-value currencies and booleans: they have no stored form.
    if (indexed)
      for (uint8_t t = dzMvInteger; t <= dzMvUtf8; ++t)
        if (t != dzMvCurrency) w.AddFieldDef("M" + std::to_string(t), t);
    w.AddFieldDef("Calc", u"F0 * 2");
    w.WriteHeader();
    for (int r = 0; r < 5; ++r) {
      const bool nulls = r == 1;
      auto add = [&](auto&& fn) {
        if (nulls)
          w.AddNull();
        else
          fn();
      };
      add([&] { w.AddInteger(r * 11, r % 2 ? &link : nullptr); });
      add([&] { w.AddInt64(INT64_MIN + 2 + r); });
      add([&] { w.AddFloat(r * -0.5); });
      add([&] { w.AddCurrency(r % 2 ? "EUR" : "", r * 1.75); });
      add([&] { w.AddDate(EncodeDate(2020, 2, 1 + r)); });
      add([&] { w.AddTime(EncodeTime(10, r, 30, 5), 1, 2, 0); });
      add([&] { w.AddDateTime(EncodeDate(2019, 12, 30) + r + EncodeTime(23, 0, 0, 0), 2, 5, 30); });
      add([&] { w.AddString(r % 2 ? "odd\xe9" : "even", &link); });
      add([&] { w.AddWideString(r % 3 ? u"x\U0001F600y" : u"\u0416"); });
      add([&] {
        TMemoryStream b;
        b.WriteBuffer("\x89PNG\r\n\x1a\n", 8);
        w.AddBinary(b, bkPng, true, &link);
      });
      add([&] { w.AddBoolean(r % 2 == 0); });
      if (indexed)
        for (uint8_t t = dzMvInteger; t <= dzMvUtf8; ++t) {
          if (t == dzMvCurrency) continue;
          if (nulls)
            w.AddNull();
          else
            w.AddDozoVariant(Mv(t, r % 3, r));  // row 0 and 3: no items
        }
      w.PostRecord();
    }
  }
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return {p, p + m.Size()};
}

struct TOpened {
  std::unique_ptr<TMemoryStream> Stream;
  std::unique_ptr<TDozoReader> Reader;
};
TOpened Open(const std::vector<uint8_t>& bytes) {
  TOpened o;
  o.Stream = std::make_unique<TMemoryStream>();
  o.Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  o.Stream->SetPosition(0);
  o.Reader = std::make_unique<TDozoReader>(o.Stream.get());
  return o;
}

std::string Show(const Variant& v) {
  if (VarIsNull(v)) return "<null>";
  if (!VarIsArray(v)) return VarToStr(v);
  std::string s = "[";
  for (int i = 0; i <= VarArrayHighBound(v); ++i) s += Show(VarArrayGet(v, i)) + ";";
  return s + "]";
}
std::string Show(const TDozoVariant& v) {
  return (v.IsNull ? "null:" : "") + std::to_string(v.DataType) + ":" + WideToUtf8(DozoVariantToWideStr(v, u","));
}

using TMode = std::tuple<bool, uint8_t>;
class SRF_RAM_ColumnModes : public ::testing::TestWithParam<TMode> {};

TEST_P(SRF_RAM_ColumnModes, ColumnsAnswerLikeTheRowPath) {
  const auto [indexed, encoding] = GetParam();
  TOpened o = Open(MultiTypeFile(encoding, indexed));
  TDozoReader& r = *o.Reader;
  TDozoColumnSet set(r, [] { return uint64_t{1} << 32; });
  const int32_t n = r.GetFieldCount();
  std::vector<int32_t> all;
  for (int32_t f = 0; f < n; ++f) all.push_back(f);
  set.LoadColumns(all);
  TobLocality loc(1033);
  int checked = 0;
  for (int32_t f = 0; f < n; ++f) {
    const uint8_t t = r.GetDozoType(f);
    TDozoRamColumn* c = set.Column(f);
    const bool noClass = r.GetFieldDef(f)->Calculated() || t == dzMvCurrency || t == dzMvUtf8 || t == dzMvBoolean;
    ASSERT_EQ(c == nullptr, noClass) << "field " << f;
    if (!c) continue;
    EXPECT_EQ(set.RefCount(f), 1);
    for (int32_t row = 0; row < r.GetRecordCount(); ++row) {
      SCOPED_TRACE("field " + std::to_string(f) + " type " + std::to_string(t) + " row " + std::to_string(row));
      EXPECT_EQ(c->IsNull(row), r.IsNull(row, f));
      EXPECT_EQ(c->GetAsString(row), r.GetAsString(row, f));
      EXPECT_EQ(Show(c->GetAsVariant(row)), Show(r.GetAsVariant(row, f)));
      TDozoVariant cv;
      c->GetValue(row, cv, WholeValuePosition);
      EXPECT_EQ(Show(cv), Show(r.GetValue(row, f, WholeValuePosition)));
      EXPECT_EQ(std::memcmp(cv.Value, r.GetValue(row, f, WholeValuePosition).Value, 16) == 0 || cv.IsNull, true);
      const int32_t count = r.GetValueCount(row, f);
      if (IsMultiValueDozoType(t)) {
        EXPECT_EQ(c->GetValueCount(row), count);
        for (int32_t i = 0; i < count; ++i) {
          EXPECT_EQ(c->GetItemAsString(row, i), r.GetItemAsString(row, f, i));
          EXPECT_EQ(Show(c->GetItemAsVariant(row, i)), Show(r.GetItemAsVariant(row, f, i)));
          c->GetValue(row, cv, TobMvPosition{0, i});
          EXPECT_EQ(Show(cv), Show(r.GetValue(row, f, TobMvPosition{0, i})));
          EXPECT_EQ(c->GetDisplayText(row, DefaultFormatRec, TobMvPosition{0, i}, loc),
                    r.GetDisplayText(row, f, DefaultFormatRec, loc, TobMvPosition{0, i}));
        }
        // Items outside the count read as nothing.
        EXPECT_EQ(c->GetItemAsString(row, count), "");
        EXPECT_TRUE(VarIsNull(c->GetItemAsVariant(row, -1)));
      } else if (t != dzBinary) {
        EXPECT_EQ(c->GetDisplayText(row, DefaultFormatRec, WholeValuePosition, loc),
                  r.GetDisplayText(row, f, DefaultFormatRec, loc, WholeValuePosition));
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_THROW(set.Column(0)->IsNull(r.GetRecordCount()), ERangeError);
  EXPECT_THROW(set.LoadColumns(std::vector<int32_t>{n}), ERangeError);
  EXPECT_THROW(set.UnloadColumns(std::vector<int32_t>{-1}), ERangeError);
}

INSTANTIATE_TEST_SUITE_P(Modes, SRF_RAM_ColumnModes,
                         ::testing::Values(TMode{true, deUtf8}, TMode{true, deUtf16LE}, TMode{true, deUtf16Flagged},
                                           TMode{false, deUtf8}, TMode{false, deUtf16LE}, TMode{false, deUtf16BE}));

// ---- batches of cells ----------------------------------------------------------------------------

// Cell i of a batch against GetValue of the same cell: the null flag, and the value in full.
void ExpectBatchCell(TDozoReader& r, int32_t field, const TobCellBatch& b, int32_t i, const char* path) {
  const int32_t row = b.FirstRow + i;
  const TDozoVariant v = r.GetValue(row, field, WholeValuePosition);
  SCOPED_TRACE(std::string(path) + " field " + std::to_string(field) + " row " + std::to_string(row));
  ASSERT_EQ(b.IsNull(i), v.IsNull);
  switch (b.Kind) {
    case TobCellBatch::bkInt32:
      if (!v.IsNull) {
        EXPECT_EQ(b.Ints[i], (v.DataType & DozoTypeMask) == dzBoolean ? int32_t{v.AsBoolean()} : v.AsInteger()); }
      break;
    case TobCellBatch::bkInt64:
      if (!v.IsNull) { EXPECT_EQ(b.Int64s[i], v.AsInt64()); }
      break;
    case TobCellBatch::bkDouble:
      if (!v.IsNull) { EXPECT_EQ(b.Doubles[i], v.AsDouble()); }
      break;
    case TobCellBatch::bkValue: {
      const TDozoVariant& got = b.Values[static_cast<size_t>(i)];
      EXPECT_EQ(got.DataType, v.DataType);
      EXPECT_EQ(Show(got), Show(v));
      EXPECT_EQ(got.AsString, v.AsString);
      EXPECT_EQ(got.AsWideString, v.AsWideString);
      EXPECT_EQ(std::memcmp(got.Value, v.Value, sizeof v.Value), 0);
      break;
    }
  }
}

// Every field of the file in batches of every start and length, each cell as GetValue gives it.
int ExpectBatchesAgree(TDozoReader& r, const char* path) {
  const int32_t rows = r.GetRecordCount();
  int cells = 0;
  TobCellBatch b;
  for (int32_t f = 0; f < r.GetFieldCount(); ++f) {
    for (int32_t first = 0; first <= rows; ++first) {
      for (int32_t count = 0; first + count <= rows; ++count) {
        r.ReadCells(f, first, count, b);
        EXPECT_EQ(b.DataType, r.GetDozoType(f));
        EXPECT_EQ(b.FirstRow, first);
        EXPECT_EQ(b.Count, count);
        EXPECT_EQ(b.Nulls.size(), static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) ExpectBatchCell(r, f, b, i, path);
        cells += count;
      }
    }
  }
  return cells;
}

TEST_P(SRF_RAM_ColumnModes, BatchReadsAgreeWithCellReadsOnTheRowFileAndColumnPaths) {
  const auto [indexed, encoding] = GetParam();
  const auto bytes = MultiTypeFile(encoding, indexed);
  // The rows of a caller's stream (through the row cache).
  TOpened o = Open(bytes);
  EXPECT_GT(ExpectBatchesAgree(*o.Reader, "stream"), 0);
  // The rows of the reader's own file (read in place).
  const std::string path = PrivateTempFolder() + "/batch-" + std::to_string(::getpid()) + ".dozo";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  {
    auto file = TDozoReader::CreateFromFile(Utf8ToWide(path));
    EXPECT_GT(ExpectBatchesAgree(*file, "file"), 0);
    // The file's rows and then its loaded columns give what the stream's rows give.
    auto sameAsStream = [&](const char* what) {
      TobCellBatch got, want;
      for (int32_t f = 0; f < file->GetFieldCount(); ++f) {
        file->ReadCells(f, 0, file->GetRecordCount(), got);
        o.Reader->ReadCells(f, 0, o.Reader->GetRecordCount(), want);
        EXPECT_EQ(got.Nulls, want.Nulls) << what << " " << f;
        for (int32_t i = 0; i < want.Count; ++i) {
          if (want.IsNull(i)) continue;
          switch (want.Kind) {
            case TobCellBatch::bkInt32: EXPECT_EQ(got.Ints[i], want.Ints[i]) << what << " " << f; break;
            case TobCellBatch::bkInt64: EXPECT_EQ(got.Int64s[i], want.Int64s[i]) << what << " " << f; break;
            case TobCellBatch::bkDouble: EXPECT_EQ(got.Doubles[i], want.Doubles[i]) << what << " " << f; break;
            case TobCellBatch::bkValue:
              EXPECT_EQ(Show(got.Values[i]), Show(want.Values[i])) << what << " " << f;
              break;
          }
        }
      }
    };
    sameAsStream("file");
    std::vector<int32_t> all;
    for (int32_t f = 0; f < file->GetFieldCount(); ++f) all.push_back(f);
    file->LoadColumns(all);
    ASSERT_NE(file->Columns().Column(0), nullptr);
    EXPECT_GT(ExpectBatchesAgree(*file, "columns"), 0);
    sameAsStream("columns");
  }
  std::filesystem::remove(path);
}

TEST(SRF_RAM_ColumnTest, BatchReadsOutsideTheRowsOrFieldsAreRefusedAndKeepTheBatch) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  TDozoReader& r = *o.Reader;
  const int32_t rows = r.GetRecordCount();
  ASSERT_EQ(rows, 5);
  TobCellBatch b;
  r.ReadCells(0, 1, 3, b);
  struct TCase {
    int32_t Field, First, Count;
    const char* Message;
  };
  const TCase cases[] = {
      {0, -1, 1, "Rows -1 to -1 out of range (5 rows)"},
      {0, 4, 2, "Rows 4 to 5 out of range (5 rows)"},
      {0, 6, 0, "Rows 6 to 5 out of range (5 rows)"},
      {0, 0, -1, "Rows 0 to -2 out of range (5 rows)"},
      {0, 2147483647, 2, "Rows 2147483647 to 2147483648 out of range (5 rows)"},
      {-1, 0, 1, "Field index -1 out of range"},
      {r.GetFieldCount(), 0, 1, "Field index"},
  };
  for (const TCase& c : cases) {
    try {
      r.ReadCells(c.Field, c.First, c.Count, b);
      ADD_FAILURE() << c.Message;
    } catch (const ERangeError& e) {
      EXPECT_NE(WideToUtf8(e.Message()).find(c.Message), std::string::npos) << WideToUtf8(e.Message());
    }
    EXPECT_EQ(b.FirstRow, 1);
    EXPECT_EQ(b.Count, 3);
  }
  // The whole run and the empty run at the end are fine.
  r.ReadCells(0, 0, rows, b);
  EXPECT_EQ(b.Count, rows);
  EXPECT_EQ(b.Ints[4], 44);
  EXPECT_TRUE(b.IsNull(1));
  r.ReadCells(0, rows, 0, b);
  EXPECT_EQ(b.Count, 0);
}

// A storage of its own gets the batch through GetValue, with the same checks.
class TTwoColumns : public TobDataStorage {
 public:
  int32_t GetRecordCount() override { return 3; }
  int32_t GetFieldCount() override { return 2; }
  TFieldType GetFieldType(int32_t field) override { return field == 0 ? ftInteger : ftString; }
  void SetFieldType(int32_t, TFieldType) override {}
  bool IsNull(int32_t row, int32_t) override { return row == 1; }
  AnsiString GetAsString(int32_t row, int32_t) override { return row == 1 ? "" : "t" + std::to_string(row); }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition&) override {
    CheckCell(row, field);
    TDozoVariant v;
    v.DataType = field == 0 ? dzInteger : dzString;
    v.IsNull = row == 1;
    if (v.IsNull) return v;
    if (field == 0) v.SetAsInteger(row * 100);
    else v.AsString = GetAsString(row, field);
    return v;
  }
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec&, const TobLocality&,
                            const TobMvPosition&) override {
    return GetAsString(row, field);
  }
};

TEST(SRF_RAM_ColumnTest, TheStorageDefaultBatchReadsEveryCellThroughGetValue) {
  TTwoColumns s;
  TobCellBatch b;
  s.ReadCells(0, 0, 3, b);
  EXPECT_EQ(b.Kind, TobCellBatch::bkInt32);
  EXPECT_EQ(b.Nulls, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(b.Ints[0], 0);
  EXPECT_EQ(b.Ints[2], 200);
  s.ReadCells(1, 1, 2, b);
  EXPECT_EQ(b.Kind, TobCellBatch::bkValue);
  EXPECT_EQ(b.DataType, dzString);
  EXPECT_TRUE(b.IsNull(0));
  EXPECT_EQ(b.Values[1].AsString, "t2");
  EXPECT_THROW(s.ReadCells(2, 0, 1, b), ERangeError);
  EXPECT_THROW(s.ReadCells(0, 2, 2, b), ERangeError);
}

int32_t FieldNamed(TDozoReader& r, const char* name) {
  for (int32_t f = 0; f < r.GetFieldCount(); ++f)
    if (r.GetFieldDef(f)->Name == name) return f;
  return -1;
}

// Opening a file loads the side structures that fit into memory.
TEST(SRF_RAM_Column, OpenLoadsTheSideStructuresThatFit) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  int dictionaries = 0, links = 0, containers = 0;
  for (const auto& d : o.Reader->FieldDefs()) {
    SCOPED_TRACE(d->Name);
    if (d->ValueDict.Open() && (d->DataType & DozoTypeMask) != dzBinary) {
      EXPECT_TRUE(d->ValueDict.Loaded);
      ++dictionaries;
    }
    if (d->LinkDict.Open()) {
      EXPECT_TRUE(d->LinkDict.Loaded);
      ++links;
    }
    if (d->MvContainer.Open() && d->MvContainer.DataSize > 0) {
      EXPECT_TRUE(d->MvContainer.Loaded);
      ++containers;
    }
  }
  EXPECT_GT(dictionaries, 0);
  EXPECT_GT(links, 0);
  EXPECT_GT(containers, 0);
}

// The column budget counts the memory the writer counts: what is available, page cache included.
TEST(SRF_RAM_Column, TheBudgetProbesTheAvailableMemory) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0, available = 0, free = 0;
  std::string unit;
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == "MemAvailable:") available = kb * 1024;
    if (key == "MemFree:") free = kb * 1024;
  }
  if (available == 0) GTEST_SKIP() << "no MemAvailable on this system";
  const double probe = static_cast<double>(TDozoColumnSet::SystemFreeMemory());
  EXPECT_EQ(TDozoColumnSet::SystemFreeMemory() > 0, true);
  EXPECT_NEAR(probe, static_cast<double>(AvailablePhysicalMemory()), 256.0 * 1024 * 1024);
  // MemFree is not what it reads (where the two differ enough to tell).
  if (available > free + (uint64_t{1} << 30)) { EXPECT_GT(probe, static_cast<double>(free) + (1u << 29)); }
}

// Short of memory, the second stage frees the side structures of every unreferenced field, and
// what is not in memory any more is counted until it is loaded again.
TEST(SRF_RAM_Column, ReleasingSideStructuresAndCountingWhatIsUnloaded) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  TDozoReader& r = *o.Reader;
  uint64_t free = uint64_t{1} << 32;
  TDozoColumnSet set(r, [&] { return free; });
  set.LoadColumnData();
  EXPECT_EQ(set.GetUnloadedSideDataSize(), 0);
  int64_t expected = 0;
  for (const auto& d : r.FieldDefs()) {
    if (d->ValueDict.Open() && (d->DataType & DozoTypeMask) != dzBinary) expected += int64_t(d->ValueDict.DataSize);
    if (d->LinkDict.Open()) expected += int64_t(d->LinkDict.DataSize);
    if (d->MvContainer.Open()) expected += int64_t(d->MvContainer.DataSize);
  }
  ASSERT_GT(expected, 0);
  const int32_t kept = FieldNamed(r, "F7");
  set.LoadColumns(std::vector<int32_t>{kept});  // referenced: keeps its structures
  free = 0;
  set.ReleaseMemory(1, false);  // the first stage only: columns, no side structures
  EXPECT_EQ(set.GetUnloadedSideDataSize(), 0);
  set.ReleaseMemory(1, true);
  int64_t unloaded = 0;
  for (const auto& d : r.FieldDefs()) {
    SCOPED_TRACE(d->Name);
    const bool mine = d->Index == kept;
    if (d->ValueDict.Open() && (d->DataType & DozoTypeMask) != dzBinary) {
      EXPECT_EQ(d->ValueDict.Loaded, mine);
      if (!mine) unloaded += int64_t(d->ValueDict.DataSize);
    }
    if (d->LinkDict.Open()) {
      EXPECT_EQ(d->LinkDict.Loaded, mine);
      if (!mine) unloaded += int64_t(d->LinkDict.DataSize);
    }
    if (d->MvContainer.Open() && d->MvContainer.DataSize > 0) {
      EXPECT_FALSE(d->MvContainer.Loaded);
      unloaded += int64_t(d->MvContainer.DataSize);
    }
  }
  EXPECT_EQ(set.GetUnloadedSideDataSize(), unloaded);
  // Loading a column slice loads its own dictionary and container again.
  free = uint64_t{1} << 32;
  const int32_t mv = FieldNamed(r, "M19");
  const int32_t wide = FieldNamed(r, "F8");
  set.LoadColumns(std::vector<int32_t>{mv, wide});
  EXPECT_TRUE(r.GetFieldDef(mv)->MvContainer.Loaded);
  EXPECT_TRUE(r.GetFieldDef(mv)->ValueDict.Loaded);
  EXPECT_TRUE(r.GetFieldDef(wide)->ValueDict.Loaded);
  EXPECT_EQ(set.Column(wide)->GetAsString(0), r.GetAsString(0, wide));
  set.LoadColumnData();
  EXPECT_EQ(set.GetUnloadedSideDataSize(), 0);
}

TEST(SRF_RAM_Column, ReferenceCountsAndTheBudget) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  TDozoReader& r = *o.Reader;
  uint64_t free = uint64_t{1} << 32;
  TDozoColumnSet set(r, [&] { return free; });
  const int32_t s = FieldNamed(r, "F7"), calc = FieldNamed(r, "Calc"), i = FieldNamed(r, "F0");
  const std::vector<int32_t> one{s};
  set.LoadColumns(one);
  TDozoRamColumn* first = set.Column(s);
  ASSERT_NE(first, nullptr);
  set.LoadColumns(one);  // already there: no second reference
  EXPECT_EQ(set.Column(s), first);
  EXPECT_EQ(set.RefCount(s), 1);
  set.UnloadColumns(one);
  EXPECT_EQ(set.RefCount(s), 0);
  EXPECT_NE(set.Column(s), nullptr);  // kept until memory is needed
  set.UnloadColumns(one);
  EXPECT_EQ(set.RefCount(s), 0);
  // A calculated field loads only the stored fields its formula uses.
  set.LoadColumns(std::vector<int32_t>{calc});
  EXPECT_EQ(set.Column(calc), nullptr);
  ASSERT_NE(set.Column(i), nullptr);
  EXPECT_EQ(set.RefCount(i), 1);
  // Under the reserve the budget is 0: unloading frees at once, and dictionaries go too.
  free = 4999999;
  EXPECT_EQ(set.GetAvailableMemory(), 0);
  set.UnloadColumns(std::vector<int32_t>{calc});
  EXPECT_EQ(set.Column(i), nullptr);
  EXPECT_EQ(set.Column(s), nullptr);  // the unreferenced column went with the release
  TDozoFieldDef& sd = r.FieldDefs()[s][0];
  set.LoadColumns(one);
  set.UnloadColumns(one);
  EXPECT_FALSE(sd.ValueDict.Loaded);
  EXPECT_EQ(set.Column(s), nullptr);
  // A referenced column whose dictionary was freed still answers, from the file.
  set.LoadColumns(one);
  const std::vector<int32_t> both{s, i};
  set.LoadColumns(std::vector<int32_t>{i});
  set.UnloadColumns(std::vector<int32_t>{i});  // frees F0's structures under pressure
  sd.FreeValueDictionary();
  EXPECT_EQ(set.Column(s)->GetAsString(0), r.GetAsString(0, s));
  free = 5000000 + 100;
  EXPECT_EQ(set.GetAvailableMemory(), 100);
}

TEST(SRF_RAM_Column, ProgressTextsAndTheLoadedEventAfterTheLock) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  TDozoReader& r = *o.Reader;
  TDozoColumnSet set(r, [] { return uint64_t{1} << 32; });
  std::vector<WideString> texts;
  SetReportProgressHandler([&](void*, const WideString& t) { texts.push_back(t); });
  int steps = 0, starts = 0, ends = 0, loaded = 0;
  AnsiString caption;
  set.OnProgressStart = [&](void*, const AnsiString& c, int64_t max) {
    caption = c;
    EXPECT_EQ(max, r.GetRecordCount());
    ++starts;
  };
  set.OnProgressStep = [&](void*, int32_t) { ++steps; };
  set.OnProgressEnd = [&](void*, int32_t) { ++ends; };
  r.OnColumnsLoaded = [&](void* sender) {
    EXPECT_EQ(sender, &r);
    ++loaded;
    // Another thread can read the reader: the lock is released.
    auto f = std::async(std::launch::async, [&] { return r.GetAsString(0, 0); });
    EXPECT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  };
  set.LoadColumns(std::vector<int32_t>{0, 1});
  SetReportProgressHandler(nullptr);
  EXPECT_EQ(texts, (std::vector<WideString>{u"Column slices loading------->", u"------->Column slices loaded"}));
  EXPECT_EQ(caption, "Column slices loading");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(steps, r.GetRecordCount());
  EXPECT_EQ(loaded, 1);
  // Nothing to load: no progress and no event.
  set.LoadColumns(std::vector<int32_t>{0});
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(loaded, 1);
}

// Columns loaded through the reader report through the reader's own notifications; the end
// position is always 0.
TEST(SRF_RAM_Column, LoadingThroughTheReaderReportsItsProgress) {
  const auto bytes = MultiTypeFile(deUtf16LE, false);
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  std::vector<AnsiString> captions;
  int steps = 0;
  std::vector<int32_t> ends;
  TDozoReader r(
      &m, [&](void*, const AnsiString& c, int64_t) { captions.push_back(c); }, [&](void*, int32_t) { ++steps; },
      [&](void*, int32_t pos) { ends.push_back(pos); });
  captions.clear();
  steps = 0;
  ends.clear();
  r.LoadColumns(std::vector<int32_t>{0, 1});
  EXPECT_EQ(captions, std::vector<AnsiString>{"Column slices loading"});
  EXPECT_EQ(steps, r.GetRecordCount());
  EXPECT_EQ(ends, std::vector<int32_t>{0});
}

TEST(SRF_RAM_Column, MaxDataSizeAndWideLengths) {
  TOpened o = Open(MultiTypeFile(deUtf8, false));
  TDozoReader& r = *o.Reader;
  TDozoColumnSet set(r, [] { return uint64_t{1} << 32; });
  const int32_t s = FieldNamed(r, "F7"), w = FieldNamed(r, "F8"), i = FieldNamed(r, "F0"), l = FieldNamed(r, "F1");
  EXPECT_EQ(set.GetMaxDataSize(s), 4);  // "even" / "odd\xe9"
  EXPECT_EQ(set.GetMaxDataSize(w), 8);  // x, a surrogate pair, y: four UTF-16 units
  // Other types: the slot size, links included.
  EXPECT_EQ(set.GetMaxDataSize(l), 8);
  EXPECT_EQ(set.GetMaxDataSize(i), static_cast<int32_t>(r.GetFieldDef(i)->GetSlotSize(r.Encoding())));
  EXPECT_EQ(set.RefCount(s), 0);
  set.LoadColumns(std::vector<int32_t>{w});
  auto* wc = dynamic_cast<TDozoWideStringColumn*>(set.Column(w));
  ASSERT_NE(wc, nullptr);
  EXPECT_EQ(wc->StoredLength(2), 8);
  EXPECT_EQ(wc->WideText(2), u"x\U0001F600y");
}

// Indexed wide texts count their UTF-16 bytes in every encoding.
TEST(SRF_RAM_Column, MaxDataSizeOfIndexedWideTexts) {
  for (uint8_t enc : {deUtf8, deUtf16LE, deUtf16BE}) {
    SCOPED_TRACE(int(enc));
    TOpened o = Open(MultiTypeFile(enc, true));
    TDozoReader& r = *o.Reader;
    TDozoColumnSet set(r, [] { return uint64_t{1} << 32; });
    EXPECT_EQ(set.GetMaxDataSize(FieldNamed(r, "F8")), 8);  // x, a surrogate pair, y: four UTF-16 units
  }
}

TEST(SRF_RAM_Column, DateDigitsAllZeroAreNull) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, false));
  TDozoReader& r = *o.Reader;
  TDozoColumnSet set(r, [] { return uint64_t{1} << 32; });
  const int32_t d = FieldNamed(r, "F4");
  set.LoadColumns(std::vector<int32_t>{d});
  auto* dc = dynamic_cast<TDozoDateColumn*>(set.Column(d));
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(dc->IsNull(1));
  for (uint8_t b : dc->Slot(1)) EXPECT_EQ(b, 0);
  EXPECT_FALSE(dc->IsNull(0));
}

TEST(SRF_RAM_Column, ReaderServesLoadedColumnsLikeItsRows) {
  TOpened o = Open(MultiTypeFile(deUtf16LE, true));
  TDozoReader& r = *o.Reader;
  r.Columns().SetMemoryProbe([] { return uint64_t{1} << 32; });
  const int32_t n = r.GetFieldCount();
  std::vector<int32_t> all;
  for (int32_t f = 0; f < n; ++f) all.push_back(f);
  std::vector<std::string> before;
  auto snapshot = [&] {
    std::vector<std::string> out;
    for (int32_t f = 0; f < n; ++f)
      for (int32_t row = 0; row < r.GetRecordCount(); ++row)
        out.push_back(std::to_string(r.IsNull(row, f)) + "|" + r.GetAsString(row, f) + "|" +
                      Show(r.GetAsVariant(row, f)) + "|" + Show(r.GetValue(row, f, WholeValuePosition)));
    return out;
  };
  before = snapshot();
  int loaded = 0;
  r.OnColumnsLoaded = [&](void*) { ++loaded; };
  r.LoadColumns(all);
  EXPECT_EQ(loaded, 1);
  EXPECT_NE(r.Columns().Column(0), nullptr);
  EXPECT_EQ(snapshot(), before);
  r.UnloadColumns(all);
  EXPECT_EQ(r.Columns().RefCount(0), 0);
  r.Columns().SetMemoryProbe([] { return uint64_t{0}; });  // no budget: unreferenced columns go
  r.Columns().ReleaseMemory(1, false);
  EXPECT_EQ(r.Columns().Column(0), nullptr);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace dozo
