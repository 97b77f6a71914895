// The data-file reader: the documented files through every getter, the writer's files of every
// type and mode read back, formulas, the row cache, binary cells, and refusal of broken files with
// a message that names what is wrong.
#include "SRF_Reader.h"

#include <limits>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "DatafileStartup.h"
#include "DatafileTestSupport.h"
#include "GuiGraphic.h"
#include "RtlNumbers.h"
#include "RtlTempFolder.h"
#include "SRF_Format.h"
#include "SRF_PictureSize.h"
#include "SRF_Utils.h"
#include "SRF_Writer.h"
#include "qelLocale.h"

namespace dozo {
namespace {

class Env : public ::testing::Environment {
 public:
  void SetUp() override { StartupDatafileLibrary(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

struct B {
  std::vector<uint8_t> v;
  B& u8(uint8_t x) { v.push_back(x); return *this; }
  B& u16(uint16_t x) { return u8(x & 0xFF).u8(x >> 8); }
  B& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
  B& u64(uint64_t x) { return u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(x >> 32)); }
  B& str(std::string_view s) { v.insert(v.end(), s.begin(), s.end()); return *this; }
  B& key(std::string_view s) { return u8(static_cast<uint8_t>(s.size())).str(s); }
  B& ansi(std::string_view s) { return u16(static_cast<uint16_t>(s.size())).str(s); }
  B& zeros(size_t n) { v.insert(v.end(), n, 0); return *this; }
};

// The 74-byte file of one int32 field A holding 7.
std::vector<uint8_t> OneInteger() {
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(0).u16(1).str("A");
  e.u16(0xFFFF).u32(42);
  e.key("RowCount").u32(1);
  e.key("DisplayNames").u16(2).u8(0x41).u8(0);
  e.key("ColumnTags").u8(0);
  e.u32(0xFFFFFFFF).u32(7);
  return e.v;
}

// The file of one ANSI field S: a row per reference (an offset into the dictionary's entries),
// then the dictionary of the given entries, in that order, right after the rows.
std::vector<uint8_t> AnsiDictionaryFile(const std::vector<uint32_t>& references, const std::vector<std::string>& entries) {
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(7).u16(1).str("S");
  e.u16(0xFFFF).u32(64);
  e.key("RowCount").u32(static_cast<uint32_t>(references.size()));
  e.key("ColumnIndexes");
  const size_t indexAt = e.v.size();
  e.u64(0);  // set below, once the rows' end is known
  e.key("DisplayNames").u16(2).u8('S').u8(0);
  e.key("ColumnTags").u8(0);
  e.u32(0xFFFFFFFF);
  for (const uint32_t ref : references) e.u32(ref);
  const uint64_t dictAt = e.v.size();
  for (int i = 0; i < 8; ++i) e.v[indexAt + i] = static_cast<uint8_t>(dictAt >> (8 * i));
  uint64_t dataSize = 0;
  for (const std::string& t : entries) dataSize += 2 + t.size();
  e.str("DAIN").u32(2).u16(28).u64(dataSize).u16(1).str("S").u32(static_cast<uint32_t>(entries.size())).zeros(3);
  for (const std::string& t : entries) e.ansi(t);
  e.u32(0xFFFFFFFF);
  return e.v;
}

// The ANSI field S with rows b and a and its dictionary at 100.
std::vector<uint8_t> AnsiDictionary() {
  return AnsiDictionaryFile({3, 0}, {"a", "b"});
}

std::vector<uint8_t> NoFields() {
  B e;
  e.str("DOZO").u32(2).u32(0).u8(2);
  e.u16(0xFFFF).u32(13 + 13 + 11);
  e.key("RowCount").u32(0).key("DisplayNames").key("ColumnTags");
  e.u32(0xFFFFFFFF);
  return e.v;
}

// A reader over bytes held by the test.
struct TOpened {
  std::unique_ptr<TMemoryStream> Stream;
  std::unique_ptr<TDozoReader> Reader;
  TDozoReader* operator->() { return Reader.get(); }
};

TOpened OpenBytes(const std::vector<uint8_t>& bytes, TDozoReaderDialogs dialogs = {}) {
  TOpened o;
  o.Stream = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) o.Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  o.Stream->SetPosition(0);
  o.Reader = std::make_unique<TDozoReader>(o.Stream.get(), nullptr, nullptr, nullptr, std::move(dialogs));
  return o;
}

// The message of the exception that opening raises ("" when it opens).
std::string OpenError(const std::vector<uint8_t>& bytes, std::string* className = nullptr) {
  try {
    OpenBytes(bytes);
  } catch (const Exception& e) {
    if (className) *className = e.ClassName();
    return WideToUtf8(e.Message());
  }
  return "";
}

template <class Build>
std::vector<uint8_t> Write(uint8_t encoding, bool indexed, Build build) {
  TMemoryStream m;
  {
    TDozoWriter w(&m, encoding);
    w.SetIndexed(indexed);
    build(w);
  }
  return Bytes(m);
}

std::string TempPath(const std::string& name) {
  return PrivateTempFolder() + "/reader-" + std::to_string(::getpid()) + "-" + name;
}

void SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TobLocality& Loc() {
  static TobLocality loc;
  return loc;
}

// ---- the documented files ----------------------------------------------------------------------

TEST(TDozoReaderTest, OneIntegerFileThroughEveryGetter) {
  auto r = OpenBytes(OneInteger());
  EXPECT_TRUE(r->Indexed());
  EXPECT_EQ(r->Encoding(), deUtf16LE);
  EXPECT_EQ(r->GetRecordCount(), 1);
  EXPECT_EQ(r->GetFieldCount(), 1);
  EXPECT_EQ(r->FileInfo().RowCount, 1);
  EXPECT_EQ(r->GetFieldDef(0)->Name, "A");
  EXPECT_EQ(r->GetFieldDef(0)->DisplayName, u"A");
  EXPECT_FALSE(r->GetFieldDef(0)->HasLinks());
  EXPECT_EQ(r->GetDozoType(0), dzInteger);
  EXPECT_EQ(r->GetFieldType(0), DozoTypeToFieldType(dzInteger));
  EXPECT_EQ(r->GetFieldDisplayKind(0), 0);
  EXPECT_EQ(r->GetFieldSize(0), 0);
  EXPECT_EQ(r->RowAreaStart(), 70u);
  EXPECT_EQ(r->RowSlotSize(), 4u);
  EXPECT_FALSE(r->IsNull(0, 0));
  EXPECT_EQ(r->GetValueCount(0, 0), 1);
  EXPECT_EQ(r->GetAsString(0, 0), "7");
  EXPECT_EQ(r->GetAsVariant(0, 0).AsInteger(), 7);
  const TDozoVariant v = r->GetValue(0, 0, WholeValuePosition);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.DataType, dzInteger);
  EXPECT_EQ(v.AsInteger(), 7);
  EXPECT_EQ(r->GetDisplayText(0, 0, DefaultFormatRec, Loc(), WholeValuePosition), "7");
  EXPECT_EQ(r->GetDisplayWideText(0, 0, DefaultFormatRec, Loc(), WholeValuePosition), u"7");
  EXPECT_EQ(r->GetItemAsString(0, 0, 0), "7");
  EXPECT_EQ(r->GetLinkText(0, 0), "");
  EXPECT_FALSE(r->HasLinkText(0, 0));
  {
    auto row = r->GetRowBuffer(0);
    ASSERT_EQ(row.Size(), 4u);
    EXPECT_EQ(row.Data()[0], 7);
  }
  EXPECT_THROW(r->GetAsString(1, 0), ERangeError);
  EXPECT_THROW(r->GetAsString(0, 1), ERangeError);
}

TEST(TDozoReaderTest, AnsiDictionaryOfBAndA) {
  auto r = OpenBytes(AnsiDictionary());
  EXPECT_EQ(r->GetRecordCount(), 2);
  EXPECT_TRUE(r->GetFieldDef(0)->Indexed());
  EXPECT_EQ(r->GetAsString(0, 0), "b");
  EXPECT_EQ(r->GetAsString(1, 0), "a");
  EXPECT_EQ(r->GetValue(1, 0, WholeValuePosition).AsString, "a");
  EXPECT_EQ(VarToStr(r->GetAsVariant(0, 0)), "b");
  // The dictionary stores its entry count, so the field size is fixed to it.
  EXPECT_EQ(r->GetFieldSize(0), 2);
  r->SetFieldSize(0, 99);
  EXPECT_EQ(r->GetFieldSize(0), 2);
}

// A reference into the middle of an entry is refused by field and row, even where the bytes
// there would read as an entry of their own (here "\x01\x00" inside the first text, which
// would give "a").
TEST(TDozoReaderTest, AReferenceThatDoesNotStartAnEntryIsRefused) {
  const auto bytes = AnsiDictionaryFile({0, 6, 2}, {std::string("\x01\x00" "ab", 4), "b"});
  // The dictionary right after the three rows, at 104.
  const std::string_view key = "ColumnIndexes";
  const auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end()) - bytes.begin() + key.size();
  ASSERT_EQ(bytes[at] | bytes[at + 1] << 8, 104);
  ASSERT_EQ(bytes.size(), 104u + 28 + 9 + 4);
  {
    auto r = OpenBytes(bytes);
    EXPECT_EQ(r->GetAsString(0, 0), std::string("\x01\x00" "ab", 4));
    EXPECT_EQ(r->GetAsString(1, 0), "b");
    try {
      r->GetAsString(2, 0);
      ADD_FAILURE() << "row 2 read";
    } catch (const EDozoException& x) {
      const std::string m = WideToUtf8(x.Message());
      EXPECT_EQ(m.rfind("Field \"S\", row 2: ", 0), 0u) << m;
      EXPECT_NE(m.find("does not start an entry"), std::string::npos) << m;
    }
    // The other rows still read.
    EXPECT_EQ(r->GetAsString(1, 0), "b");
  }
}

TEST(TDozoReaderTest, FileOfNoFieldsAndNoRows) {
  auto r = OpenBytes(NoFields());
  EXPECT_EQ(r->GetRecordCount(), 0);
  EXPECT_EQ(r->GetFieldCount(), 0);
  EXPECT_EQ(r->RowCacheSlots(), 1);
}

TEST(TDozoReaderTest, FixedRowsWithoutRowCountHaveNoRows) {
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(0).u16(1).str("A");
  e.u16(0xFFFF).u32(0).u32(0xFFFFFFFF).u32(7);
  auto r = OpenBytes(e.v);
  EXPECT_EQ(r->GetRecordCount(), 0);
}

// ---- the writer's files of every type and mode ----------------------------------------------------

struct TMode {
  bool Indexed;
  uint8_t Encoding;
};
class TDozoReaderRoundTrip : public ::testing::TestWithParam<TMode> {};

TEST_P(TDozoReaderRoundTrip, SingleValueTypes) {
  const auto [indexed, encoding] = GetParam();
  const TSingleValueSample sample;
  const AnsiString& link1 = sample.Link1;
  const WideString& pair = sample.Pair;
  const TDateTime day = sample.Day;
  const TDateTime dt = sample.Dt;
  const std::vector<uint8_t>& blob = sample.Blob;
  const auto bytes =
      Write(encoding, indexed, [&](TDozoWriter& w) { sample.Write(w, INT32_MAX / 4, INT32_MIN / 4); });
  auto r = OpenBytes(bytes);
  ASSERT_EQ(r->GetRecordCount(), 3);
  EXPECT_EQ(r->Indexed(), indexed);
  EXPECT_EQ(r->Encoding(), EffectiveDozoEncoding(encoding, indexed));
  EXPECT_EQ(r->GetFieldDef(8)->DisplayName, u"Wide \u00e9");

  EXPECT_EQ(r->GetValue(0, 0, WholeValuePosition).AsInteger(), INT32_MAX / 4);
  EXPECT_EQ(r->GetLinkText(0, 0), link1);
  EXPECT_TRUE(r->HasLinkText(0, 0));
  EXPECT_EQ(r->GetValue(0, 1, WholeValuePosition).AsInt64(), INT64_MIN + 2);
  EXPECT_EQ(r->GetValue(0, 2, WholeValuePosition).AsDouble(), -1.5e308);
  EXPECT_EQ(r->GetValue(0, 3, WholeValuePosition).AsCurrency(), 12.5);
  EXPECT_EQ(r->GetValue(0, 4, WholeValuePosition).AsDateTime(), day);
  EXPECT_NEAR(r->GetValue(0, 5, WholeValuePosition).AsDateTime(), EncodeTime(23, 59, 59, 999), 1e-9);
  EXPECT_NEAR(r->GetValue(0, 6, WholeValuePosition).AsDateTime(), dt, 1e-8);
  EXPECT_EQ(r->GetAsString(0, 7), "caf\xe9");
  EXPECT_EQ(r->GetLinkText(0, 7), link1);
  EXPECT_EQ(r->GetValue(0, 8, WholeValuePosition).AsWideString, pair);
  EXPECT_EQ(r->GetDisplayWideText(0, 8, DefaultFormatRec, Loc(), WholeValuePosition), pair);
  const TDozoWideTextBuffer wt = r->GetWideTextBuffer(0, 8);
  if (wt.IsUtf8) {
    EXPECT_EQ(Utf8ToWide(wt.Utf8), pair);
    EXPECT_EQ(wt.Length, static_cast<int32_t>(wt.Utf8.size()));
  } else {
    EXPECT_EQ(wt.Wide, pair);
    EXPECT_EQ(wt.Length, 4);
  }
  EXPECT_EQ(wt.IsUtf8, r->Encoding() == deUtf8);
  // Binary cells: True, the null flag and type 9 only, no display text.
  EXPECT_EQ(r->GetAsVariant(0, 9).AsBoolean(), true);
  EXPECT_EQ(r->GetValue(0, 9, WholeValuePosition).DataType, dzBinary);
  EXPECT_FALSE(r->GetValue(0, 9, WholeValuePosition).IsNull);
  EXPECT_EQ(r->GetDisplayText(0, 9, DefaultFormatRec, Loc(), WholeValuePosition), "");
  EXPECT_EQ(r->GetBlobKind(0, 9), bkRaw);
  TMemoryStream got;
  r->ReadBlobInto(0, 9, got);
  EXPECT_EQ(Bytes(got), blob);
  EXPECT_EQ(r->GetLinkText(0, 9), link1);
  EXPECT_EQ(r->GetAsVariant(0, 10).AsBoolean(), true);
  // The formula over I.
  EXPECT_TRUE(r->GetFieldDef(11)->Calculated());
  EXPECT_EQ(r->GetAsString(0, 11), IntToStr(int64_t{INT32_MAX / 4} * 2));

  for (int f = 0; f < 12; ++f) {
    EXPECT_TRUE(r->IsNull(1, f)) << f;
    EXPECT_EQ(r->GetAsString(1, f), "") << f;
    EXPECT_TRUE(VarIsNull(r->GetAsVariant(1, f))) << f;
    EXPECT_EQ(r->GetValueCount(1, f), 0) << f;
    EXPECT_FALSE(r->HasLinkText(1, f)) << f;
  }
  EXPECT_EQ(r->GetBlobKind(1, 9), bkNone);

  EXPECT_EQ(r->GetValue(2, 0, WholeValuePosition).AsInteger(), INT32_MIN / 4);
  EXPECT_EQ(r->GetValue(2, 1, WholeValuePosition).AsInt64(), INT64_MAX);
  EXPECT_FALSE(r->IsNull(2, 2));
  EXPECT_EQ(r->GetValue(2, 3, WholeValuePosition).AsCurrency(), -3.25);
  EXPECT_EQ(r->GetValue(2, 4, WholeValuePosition).AsDateTime(), EncodeDate(1, 1, 1));
  EXPECT_EQ(r->GetValue(2, 6, WholeValuePosition).AsDateTime(), EncodeDate(9999, 12, 31));
  EXPECT_EQ(r->GetBlobKind(2, 9), bkPng);
  r->ReadBlobInto(2, 9, got);
  EXPECT_EQ(Bytes(got), blob);
  EXPECT_FALSE(r->GetAsVariant(2, 10).AsBoolean());
  if (indexed) {
    EXPECT_EQ(r->GetFieldSize(7), 1);
    EXPECT_EQ(r->GetFieldSize(9), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TDozoReaderRoundTrip,
                         ::testing::Values(TMode{true, deUtf8}, TMode{true, deUtf16LE}, TMode{true, deUtf16BE},
                                           TMode{true, deUtf16Flagged}, TMode{false, deUtf8},
                                           TMode{false, deUtf16LE}, TMode{false, deUtf16BE},
                                           TMode{false, deUtf16Flagged}));

TDozoVariant MvInts(std::vector<int32_t> xs) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = dzMvInteger;
  TDozoMvVarArray items;
  for (int32_t x : xs) {
    TDozoMvVariant i;
    i.IsNull = false;
    i.SetAsInteger(x);
    items.push_back(i);
  }
  v.SetItems(std::move(items));
  return v;
}

TEST(TDozoReaderTest, MultiValuesStoredAndCalculated) {
  const auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("M", dzMvInteger);
    w.AddFieldDef("Twice", u"M * 2");
    w.AddFieldDef("Same", u"M");
    w.WriteHeader();
    w.AddDozoVariant(MvInts({3, 4, 5}));
    w.PostRecord();
    w.AddNull();
    w.PostRecord();
  });
  auto r = OpenBytes(bytes);
  EXPECT_EQ(r->GetValueCount(0, 0), 3);
  EXPECT_EQ(r->GetAsString(0, 0), "3,4,5");
  EXPECT_EQ(r->GetItemAsString(0, 0, 1), "4");
  EXPECT_EQ(r->GetItemAsVariant(0, 0, 2).AsInteger(), 5);
  EXPECT_EQ(r->GetDisplayText(0, 0, DefaultFormatRec, Loc(), WholeValuePosition), "");
  EXPECT_EQ(r->GetDisplayText(0, 0, DefaultFormatRec, Loc(), TobMvPosition{0, 2}), "5");
  EXPECT_EQ(r->GetValueCount(1, 0), 0);
  // The formula over the multi-value field is multi-value itself.
  EXPECT_EQ(r->GetFieldDef(1)->MvMode, 1);
  EXPECT_EQ(r->GetValueCount(0, 1), 3);
  EXPECT_EQ(r->GetAsString(0, 1), "6,8,10");
  EXPECT_EQ(r->GetItemAsString(0, 1, 2), "10");
  const TDozoVariant every = r->GetValue(0, 1, EveryItemPosition);
  ASSERT_EQ(every.ItemCount(), 3u);
  EXPECT_EQ((*every.Items)[1].AsInteger(), 8);
  const Variant arr = r->GetAsVariant(0, 1);
  ASSERT_TRUE(VarIsArray(arr));
  EXPECT_EQ(VarArrayHighBound(arr), 2);
  EXPECT_EQ(r->GetDisplayText(0, 1, DefaultFormatRec, Loc(), EveryItemPosition), "6,8,10");
  // One item of a calculated field: a null item stays null.
  EXPECT_EQ(r->GetValue(0, 2, TobMvPosition{0, 1}).AsInteger(), 4);
  EXPECT_FALSE(r->GetValue(0, 2, TobMvPosition{0, 1}).IsNull);
  EXPECT_TRUE(r->GetValue(0, 2, TobMvPosition{0, 9}).IsNull);
  EXPECT_TRUE(r->GetValue(1, 2, TobMvPosition{0, 0}).IsNull);
}

TEST(TDozoReaderTest, DisplayTextsOfStoredAndCalculatedCellsFollowTheFormat) {
  const auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("F", dzFloat);
    w.AddFieldDef("M", dzMvInteger);
    w.AddFieldDef("S", dzString);
    w.AddFieldDef("Twice", u"F * 2");
    w.AddFieldDef("Text", u"S");
    w.WriteHeader();
    w.AddFloat(1.5);
    w.AddDozoVariant(MvInts({7, 8}));
    w.AddString("abc");
    w.PostRecord();
    w.AddNull();
    w.AddNull();
    w.AddNull();
    w.PostRecord();
  });
  auto r = OpenBytes(bytes);
  TobFormatRec fmt;
  fmt.Format = u"0.00";
  const auto text = [&](int row, int f, TobMvPosition p = WholeValuePosition) {
    return r->GetDisplayText(row, f, fmt, Loc(), p);
  };
  EXPECT_EQ(text(0, 0), "1.50");
  EXPECT_EQ(text(0, 3), "3.00");
  EXPECT_EQ(text(0, 1), "");  // the whole of a stored multi-value
  EXPECT_EQ(text(0, 1, TobMvPosition{0, 1}), "8.00");
  EXPECT_EQ(r->GetItemDisplayText(0, 1, 0, fmt, Loc()), "7.00");
  EXPECT_EQ(r->GetItemDisplayText(0, 1, 0, DefaultFormatRec, Loc()), "7");
  EXPECT_EQ(r->GetDisplayText(0, 4, DefaultFormatRec, Loc(), WholeValuePosition), "abc");
  EXPECT_EQ(r->GetFieldDisplayKind(0), 0);
  EXPECT_EQ(r->GetDisplayWideText(0, 4, DefaultFormatRec, Loc(), WholeValuePosition), u"abc");
  // Nulls: no text, and a null formula result is null.
  EXPECT_EQ(text(1, 0), "");
  EXPECT_EQ(text(1, 3), "");
  EXPECT_TRUE(r->IsNull(1, 3));
  EXPECT_TRUE(r->GetValue(1, 3, WholeValuePosition).IsNull);
  EXPECT_TRUE(VarIsNull(r->GetAsVariant(1, 3)));
  EXPECT_EQ(r->GetValueCount(1, 3), 0);
}

TEST(TDozoReaderTest, WrittenMultiValuesWithNoneOneAndManyItems) {
  const AnsiString link = "l";
  auto item = [](auto set) {
    TDozoMvVariant i;
    i.IsNull = false;
    set(i);
    return i;
  };
  auto mv = [](uint8_t type, TDozoMvVarArray items) {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = type;
    v.SetItems(std::move(items));
    return v;
  };
  auto text = [&](const char* t) { return item([&](TDozoMvVariant& i) { i.AsString = t; }); };
  auto dbl = [&](double d) { return item([&](TDozoMvVariant& i) { i.SetAsDouble(d); }); };
  const auto bytes = Write(deUtf16LE, true, [&](TDozoWriter& w) {
    w.AddFieldDef("MI", dzMvInteger);
    w.AddFieldDef("MS", dzMvString)->MvSeparator = ";";
    w.AddFieldDef("MD", dzMvFloat)->SetHasLinks(true);
    w.WriteHeader();
    w.AddDozoVariant(MvInts({1, 2, 3}));
    w.AddDozoVariant(mv(dzMvString, {text("b"), text(""), text("a")}));
    w.AddDozoVariant(mv(dzMvFloat, {dbl(1.5), dbl(2.5)}), &link);
    w.PostRecord();
    w.AddDozoVariant(MvInts({}));
    w.AddDozoVariant(mv(dzMvString, {text("")}));
    w.AddNull();
    w.PostRecord();
    w.AddDozoVariant(MvInts({9}));
    w.AddDozoVariant(mv(dzMvString, {text("b")}));
    w.AddDozoVariant(mv(dzMvFloat, {dbl(-1)}), &link);
    w.PostRecord();
  });
  auto r = OpenBytes(bytes);
  EXPECT_EQ(r->GetDozoType(1), dzMvString);
  EXPECT_EQ(r->GetMvSeparator(1), ";");
  EXPECT_EQ(r->GetAsString(0, 0), "1,2,3");
  EXPECT_EQ(r->GetAsString(0, 1), "b;a");
  EXPECT_EQ(r->GetAsString(0, 2), "1.5,2.5");
  EXPECT_EQ(r->GetLinkText(0, 2), "l");
  EXPECT_EQ(r->GetValueCount(0, 1), 2);
  EXPECT_EQ(r->GetItemAsString(0, 1, 1), "a");
  for (int f = 0; f < 3; ++f) {
    EXPECT_TRUE(r->IsNull(1, f)) << f;
    EXPECT_EQ(r->GetValueCount(1, f), 0) << f;
  }
  EXPECT_EQ(r->GetValueCount(2, 0), 1);
  EXPECT_EQ(r->GetAsString(2, 1), "b");
  EXPECT_EQ(r->GetAsString(2, 2), "-1");
  EXPECT_EQ(r->GetFieldSize(1), 2);
  r->SetMvSeparator(1, "|");
  EXPECT_EQ(r->GetAsString(0, 1), "b|a");
}

// ---- formulas ---------------------------------------------------------------------------------

std::vector<uint8_t> FormulaFile(const WideString& formula) {
  return Write(deUtf16LE, true, [&](TDozoWriter& w) {
    w.AddFieldDef("I", dzInteger)->DisplayName = u"Amount";
    w.AddFieldDef("S", dzString);
    w.AddFieldDef("X", formula);
    w.WriteHeader();
    w.AddInteger(20);
    w.AddString("abc");
    w.PostRecord();
  });
}

TEST(TDozoReaderTest, FormulasCompileByDisplayNameThenByNameElseShowTheirText) {
  struct {
    const char16_t* formula;
    const char* text;
  } cases[] = {
      {u"Amount + 1", "21"},
      {u"I + 2", "22"},
      {u"Nothing + 1", "Incorrect formula 'Nothing + 1'"},
      {u"X + 1", "Incorrect formula 'X + 1'"},  // a formula cannot name itself
      {u"<F Id=\"DozoFieldAsInteger\" Name=\"I\"/>", "20"},
      {u"<f id=\"IntegerPlus\"><arg index=\"0\" id=\"DozoFieldAsInteger\" name=\"I\"/>"
       u"<ARG Index=\"1\" Id=\"IntegerConst\" Value=\"5\"/></f>",
       "25"},
  };
  for (const auto& c : cases) {
    auto r = OpenBytes(FormulaFile(c.formula));
    EXPECT_EQ(r->GetAsString(0, 2), c.text) << WideToUtf8(c.formula);
  }
}

TEST(TDozoReaderTest, XmlTreesNameFieldsByTheirHeaderNamesExactly) {
  auto byDisplay = OpenBytes(FormulaFile(u"<F Id=\"DozoFieldAsInteger\" Name=\"Amount\"/>"));
  EXPECT_EQ(byDisplay->GetAsString(0, 2).rfind("Incorect function declaration in <F", 0), 0u)
      << byDisplay->GetAsString(0, 2);
  auto otherCase = OpenBytes(FormulaFile(u"<F Id=\"DozoFieldAsInteger\" Name=\"i\"/>"));
  EXPECT_EQ(otherCase->GetAsString(0, 2).rfind("Incorect function declaration in ", 0), 0u);
  auto noName = OpenBytes(FormulaFile(u"<F Id=\"DozoFieldAsString\"/>"));
  EXPECT_EQ(noName->GetAsString(0, 2).rfind("Incomplete function declaration in <F", 0), 0u);
  auto unknown = OpenBytes(FormulaFile(u"<F Id=\"NoSuchFunction\"/>"));
  EXPECT_NE(unknown->GetAsString(0, 2), "");
  EXPECT_EQ(unknown->GetDozoType(2), dzString);
}

TEST(TDozoReaderTest, ChainsOfCalculatedFieldsStopAtTheirDepthCap) {
  const auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("C0", dzInteger);
    for (int i = 1; i <= 34; ++i)
      w.AddFieldDef(("C" + std::to_string(i)).c_str(), Utf8ToWide("C" + std::to_string(i - 1) + " + 1"));
    w.WriteHeader();
    w.AddInteger(100);
    w.PostRecord();
  });
  auto r = OpenBytes(bytes);
  EXPECT_EQ(r->GetAsString(0, 1), "101");
  EXPECT_EQ(r->GetAsString(0, TDozoReader::MaxFormulaChain), IntToStr(100 + TDozoReader::MaxFormulaChain));
  EXPECT_EQ(r->GetAsString(0, TDozoReader::MaxFormulaChain + 1),
            "Incorrect formula 'C" + std::to_string(TDozoReader::MaxFormulaChain) + " + 1'");
}

// ---- the row cache ----------------------------------------------------------------------------

TEST(TDozoReaderTest, RowCacheEvictsTheOldestRowAndAHitMovesTheEvictionPoint) {
  const auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("N", dzInteger);
    w.WriteHeader();
    for (int i = 0; i < 30; ++i) {
      w.AddInteger(i * 10);
      w.PostRecord();
    }
  });
  auto r = OpenBytes(bytes);
  ASSERT_EQ(r->RowCacheSlots(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r->GetAsString(i, 0), IntToStr(i * 10));
  EXPECT_EQ(r->CachedRow(0), 0);
  EXPECT_EQ(r->GetAsString(20, 0), "200");  // the 21st distinct row takes slot 0
  EXPECT_EQ(r->CachedRow(0), 20);
  EXPECT_EQ(r->GetAsString(5, 0), "50");  // a hit: slot 5 is current now
  EXPECT_EQ(r->GetAsString(25, 0), "250");
  EXPECT_EQ(r->CachedRow(6), 25);
  EXPECT_EQ(r->CachedRow(1), 1);
  // A row buffer stays valid while this thread reads every other row.
  auto guard = r->GetRowBuffer(3);
  for (int i = 0; i < 30; ++i) r->GetAsString(i, 0);
  ASSERT_EQ(guard.Size(), 4u);
  EXPECT_EQ(guard.Data()[0], 30);
}

TEST(TDozoReaderTest, ChainedRowsReportProgressAndCopiesShareTheIndex) {
  const auto bytes = Write(deUtf16LE, false, [](TDozoWriter& w) {
    w.AddFieldDef("S", dzString);
    w.AddFieldDef("Len", u"S");
    w.WriteHeader();
    for (int i = 0; i < 50; ++i) {
      w.AddString(AnsiString(static_cast<size_t>(i % 7 + 1), static_cast<char>('a' + i % 26)));
      w.PostRecord();
    }
  });
  const std::string path = TempPath("chain.dozo");
  SaveFile(path, bytes);
  int64_t max = -1;
  int steps = 0, ends = 0;
  AnsiString caption;
  auto r = TDozoReader::CreateFromFile(
      Utf8ToWide(path), [&](void*, const AnsiString& c, int64_t m) { caption = c, max = m; },
      [&](void*, int32_t) { ++steps; }, [&](void*, int32_t) { ++ends; });
  EXPECT_EQ(caption, "Row index creation");
  EXPECT_EQ(max, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(r->Indexed());
  ASSERT_EQ(r->GetRecordCount(), 50);
  auto copy = TDozoReader::CreateCopy(*r);
  EXPECT_EQ(copy->GetRecordCount(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(copy->GetAsString(i, 0), r->GetAsString(i, 0));
    EXPECT_EQ(copy->GetAsString(i, 1), r->GetAsString(i, 0));
  }
  EXPECT_TRUE(TDozoReader::IsDozoFile(Utf8ToWide(path)));
  EXPECT_FALSE(TDozoReader::IsDozoFile(Utf8ToWide(path + ".missing")));
  ::unlink(path.c_str());
}

TEST(TDozoReaderTest, OpenAgainStartsFromAClearedReader) {
  const std::string path = TempPath("reopen.dozo");
  SaveFile(path, AnsiDictionary());
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(path));
  EXPECT_EQ(r->GetAsString(0, 0), "b");
  SaveFile(path, OneInteger());
  r->Open();
  EXPECT_EQ(r->GetDozoType(0), dzInteger);
  EXPECT_EQ(r->GetAsString(0, 0), "7");
  auto copy = TDozoReader::CreateCopy(*r);
  EXPECT_EQ(copy->GetAsString(0, 0), "7");
  ::unlink(path.c_str());
}

// ---- refusal of broken files ------------------------------------------------------------------

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
  return std::vector<uint8_t>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

std::vector<uint8_t> Patched(std::vector<uint8_t> v, size_t at, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) v[at + i] = bytes[i];
  return v;
}

TEST(TDozoReaderTest, BrokenHeadersAreRefusedWithTheirMessage) {
  const auto one = OneInteger();
  B hugeN;
  hugeN.str("DOZO").u32(2).u32(0x7FFFFFFF).u8(2).u16(0).u16(1).str("A");
  B shortList;  // DisplayNames for one field in a file of two
  shortList.str("DOZO").u32(2).u32(2).u8(2).u16(0).u16(1).str("A").u16(0).u16(1).str("B");
  shortList.u16(0xFFFF).u32(13 + 13 + 2).key("RowCount").u32(0).key("DisplayNames").u16(0).u32(0xFFFFFFFF);
  B unknownKey;
  unknownKey.str("DOZO").u32(2).u32(0).u8(2).u16(0xFFFF).u32(13 + 6).key("RowCount").u32(0).key("Bogus");
  unknownKey.u32(0xFFFFFFFF);
  B bigRowCount;
  bigRowCount.str("DOZO").u32(2).u32(1).u8(2).u16(0).u16(1).str("A");
  bigRowCount.u16(0xFFFF).u32(13).key("RowCount").u32(1000).u32(0xFFFFFFFF).u32(7);
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* cls;
    const char* message;
  } cases[] = {
      {"bad magic", Patched(one, 0, {'D', 'O', 'Z', 'A'}), "EDozoIncorrectHeader", "Incorrect DOZO header"},
      {"version 3", Patched(one, 4, {3}), "EDozoIncorrectHeader", "This DOZO file version is not supported"},
      {"start mark", Patched(one, 18, {0xFE}), "EDozoIncorrectHeader", "Incorrect Start-of-Header-Extention mark"},
      {"end mark", Patched(one, 66, {0}), "EDozoIncorrectHeader", "Incorrect End-Of-HeaderExt mark"},
      {"S past the end", Patched(one, 20, {0xFF, 0xFF}), "EDozoIncorrectHeader",
       "Header extension of 65535 bytes runs past the end of the file"},
      {"a value past S", Patched(one, 20, {41}), "EDozoIncorrectHeaderExt",
       "Incorrect header extension value of \"ColumnTags\" key"},
      {"unknown key", unknownKey.v, "EDozoIncorrectHeaderExt", "Incorrect key \"Bogus\" in header extension."},
      {"huge N", hugeN.v, "EDozoIncorrectHeader", "DOZO header is truncated at offset 13 (2147483647 fields announced)"},
      {"short per-field list", shortList.v, "EDozoIncorrectHeaderExt",
       "Incorrect header extension value of \"DisplayNames\" key"},
      {"rows past the end", bigRowCount.v, "EDozoException",
       "Row area of 1000 rows of 4 bytes at offset 41 runs past the end of the file"},
  };
  for (const auto& c : cases) {
    std::string cls;
    EXPECT_EQ(OpenError(c.bytes, &cls), c.message) << c.what;
    EXPECT_EQ(cls, c.cls) << c.what;
  }
  // Version 0 is read as chained rows: the row 07 00 00 00 is no link forward.
  EXPECT_EQ(OpenError(Patched(one, 4, {0})),
            "Row chain is broken at offset 70: the next row at 7 does not lie after this row");
}

TEST(TDozoReaderTest, AnUnknownKeyIsRefusedWhateverTheAnswer) {
  B e;
  e.str("DOZO").u32(2).u32(0).u8(2).u16(0xFFFF).u32(5 + 13).key("Bogus").key("RowCount").u32(5);
  e.u32(0xFFFFFFFF);
  for (bool answer : {true, false}) {
    WideString asked;
    TDozoReaderDialogs d;
    d.Ask = [&](const WideString& q) {
      asked = q;
      return answer;
    };
    try {
      OpenBytes(e.v, d);
      ADD_FAILURE() << "opened";
    } catch (const EDozoIncorrectHeaderExt& x) {
      EXPECT_EQ(x.Message(), u"Incorrect key \"Bogus\" in header extension.");
    }
    EXPECT_EQ(asked, u"Incorrect key \"Bogus\" in header extension.\nContinue?");
  }
}

TEST(TDozoReaderTest, SideStructuresOutsideTheFileOrWithBadMagicAreRefused) {
  const auto dict = AnsiDictionary();  // "ColumnIndexes" value at 38, the block at 100
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"past the end", Patched(dict, 38, {0x00, 0x10}), nullptr},
      {"bad magic", Patched(dict, 100, {'X'}), "Incorrect index header for S"},
      {"other name", Patched(dict, 120, {'s'}), "Incorrect index header for S"},
      {"data past the end", Patched(dict, 110, {0xFF, 0x7F}), nullptr},
  };
  for (const auto& c : cases) {
    std::string cls;
    const std::string m = OpenError(c.bytes, &cls);
    EXPECT_NE(m, "") << c.what;
    if (c.message) { EXPECT_EQ(m, c.message) << c.what; }
    EXPECT_TRUE(cls.rfind("EDozo", 0) == 0) << c.what << " " << cls;
  }
  // A reference beyond the data area: the file opens, the cell says what is wrong.
  auto r = OpenBytes(Patched(dict, 92, {0x40}));
  try {
    r->GetAsString(0, 0);
    ADD_FAILURE() << "read";
  } catch (const EDozoException& e) {
    EXPECT_NE(WideToUtf8(e.Message()).find("S"), std::string::npos) << WideToUtf8(e.Message());
  }
  EXPECT_EQ(r->GetAsString(1, 0), "a");
}

std::vector<uint8_t> Chain(std::vector<uint32_t> links) {
  // A chained file of one int32 field, its rows at the end of the header.
  B e;
  e.str("DOZO").u32(1).u32(1).u8(2).u16(0).u16(1).str("A");
  e.u16(0xFFFF).u32(0).u32(0xFFFFFFFF);
  for (uint32_t l : links) e.u32(l).u32(5);
  return e.v;
}

TEST(TDozoReaderTest, RowChainsMustRunForwardInsideTheFile) {
  // The row area begins at 28.
  EXPECT_EQ(OpenError(Chain({36, 44, 0xFFFFFFFF})), "");
  auto good = OpenBytes(Chain({36, 44, 0xFFFFFFFF}));
  EXPECT_EQ(good->GetRecordCount(), 2);
  EXPECT_EQ(good->GetAsString(1, 0), "5");
  EXPECT_EQ(OpenError(Chain({28})), "Row chain is broken at offset 28: the next row at 28 does not lie after this row");
  EXPECT_EQ(OpenError(Chain({36, 28})),
            "Row chain is broken at offset 36: the next row at 28 does not lie after this row");
  EXPECT_EQ(OpenError(Chain({36, 5000})),
            "Row chain is broken at offset 36: the next row at 5000 lies past the end of the file");
  EXPECT_EQ(OpenError(Chain({36, 44})), "Row chain runs past the end of the file at offset 44");
  // The message box is the caller's.
  WideString shown;
  TDozoReaderDialogs d;
  d.ShowError = [&](const WideString& m) { shown = m; };
  EXPECT_THROW(OpenBytes(Chain({36, 28}), d), EDozoException);
  EXPECT_EQ(shown, u"Row chain is broken at offset 36: the next row at 28 does not lie after this row");
}

// Errors met while reading a cell name its field and row.
TEST(TDozoReaderTest, CellErrorsNameTheFieldAndRow) {
  auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("D", dzDate);
    w.AddFieldDef("C", u"I * 2");
    w.WriteHeader();
    for (int32_t r = 0; r < 2; ++r) {
      w.AddInteger(r == 0 ? 5 : 1500000000);
      w.AddDate(EncodeDate(2024, 3, 13));
      w.PostRecord();
    }
  });
  uint64_t dateSlot;
  {
    auto probe = OpenBytes(bytes);
    dateSlot = probe->RowAreaStart() + probe->GetFieldDef(1)->RecordOffset;
  }
  bytes[dateSlot] = 0xFF;  // a malformed year in row 0
  bytes[dateSlot + 1] = 0xFF;
  auto r = OpenBytes(bytes);
  EXPECT_EQ(r->GetAsString(0, 2), "10");
  auto message = [](auto&& read) -> std::string {
    try {
      read();
    } catch (const Exception& e) {
      return std::string(e.ClassName()) + ": " + WideToUtf8(e.Message());
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { r->GetValue(1, 2, WholeValuePosition); }), "EobIntOverflow: Field \"C\", row 1: integer overflow");
  const std::string date = message([&] { r->GetValue(0, 1, WholeValuePosition); });
  EXPECT_EQ(date.rfind("EConvertError: Field \"D\", row 0: ", 0), 0u) << date;
  EXPECT_EQ(message([&] { r->GetAsString(0, 1); }).rfind("EConvertError: Field \"D\", row 0: ", 0), 0u);
  EXPECT_EQ(message([&] { r->GetValue(1, 1, WholeValuePosition); }), "no error");
}

TEST(TDozoReaderTest, IndexFilesWithFolderPartsAreRefused) {
  for (const char* name : {"../x_index.dain", "/etc/passwd", "sub/x_index.dain", ".."}) {
    B e;
    e.str("DOZO").u32(2).u32(1).u8(2).u16(9).u16(1).str("X");
    B entries;
    entries.key("RowCount").u32(0).key("IndexFiles").ansi(name);
    e.u16(0xFFFF).u32(static_cast<uint32_t>(entries.v.size())).str(std::string(entries.v.begin(), entries.v.end()));
    e.u32(0xFFFFFFFF);
    const std::string path = TempPath("side.dozo");
    SaveFile(path, e.v);
    try {
      TDozoReader::CreateFromFile(Utf8ToWide(path));
      ADD_FAILURE() << name;
    } catch (const EDozoIncorrectHeaderExt& x) {
      EXPECT_EQ(WideToUtf8(x.Message()),
                std::string("Index file \"") + name + "\" of field \"X\" must be a file name in the folder of the data file");
    }
    ::unlink(path.c_str());
  }
}

// A missing side file would change the row layout: the file is refused.
TEST(TDozoReaderTest, AMissingSideFileIsRefusedByName) {
  B e;
  e.str("DOZO").u32(2).u32(2).u8(2).u16(dzBinary).u16(1).str("P").u16(dzInteger).u16(1).str("I");
  B entries;
  entries.key("RowCount").u32(1).key("IndexFiles").ansi("P_index.dain").ansi("");
  e.u16(0xFFFF).u32(static_cast<uint32_t>(entries.v.size())).str(std::string(entries.v.begin(), entries.v.end()));
  e.u32(0).u32(7);  // the dictionary reference of P, then I
  const std::string dir = TempPath("nosidedir");
  std::filesystem::create_directories(dir);
  SaveFile(dir + "/data.dozo", e.v);
  try {
    TDozoReader::CreateFromFile(Utf8ToWide(dir + "/data.dozo"));
    ADD_FAILURE();
  } catch (const EDozoIncorrectHeaderExt& x) {
    EXPECT_EQ(WideToUtf8(x.Message()),
              "Index file \"P_index.dain\" of field \"P\" is missing from the folder of the data file");
  }
  std::filesystem::remove_all(dir);
}

TEST(TDozoReaderTest, ABinaryDictionaryInASideFileIsRead) {
  // Take the dictionary block of a written file into a side file beside a data file naming it.
  const auto bytes = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("P", dzBinary);
    w.WriteHeader();
    TMemoryStream b;
    b.WriteBuffer("pixels", 6);
    w.AddBinary(b, bkRaw, true);
    w.PostRecord();
  });
  auto src = OpenBytes(bytes);
  const uint64_t block = src->GetFieldDef(0)->ValueDict.DataBase - 28;  // H of "P" at its offset
  const uint64_t rows = src->RowAreaStart();
  B e;
  e.str("DOZO").u32(2).u32(1).u8(2).u16(dzBinary).u16(1).str("P");
  B entries;
  const std::string side = "P_index.dain";
  entries.key("RowCount").u32(1).key("IndexFiles").ansi(side);
  e.u16(0xFFFF).u32(static_cast<uint32_t>(entries.v.size())).str(std::string(entries.v.begin(), entries.v.end()));
  e.u32(0xFFFFFFFF);
  e.v.insert(e.v.end(), bytes.begin() + static_cast<long>(rows), bytes.begin() + static_cast<long>(rows + 4));
  const std::string dir = TempPath("sidedir");
  std::filesystem::create_directories(dir);
  // The block must start at offset 0 of its file: re-encode its header for position 0.
  const std::vector<uint8_t> data(bytes.begin() + static_cast<long>(src->GetFieldDef(0)->ValueDict.DataBase),
                                  bytes.begin() + static_cast<long>(src->GetFieldDef(0)->ValueDict.DataBase +
                                                                    src->GetFieldDef(0)->ValueDict.DataSize));
  (void)block;
  std::vector<uint8_t> sideBytes = EncodeDainHeader(0, "P", data.size(), 1);
  sideBytes.insert(sideBytes.end(), data.begin(), data.end());
  SaveFile(dir + "/" + side, sideBytes);
  SaveFile(dir + "/data.dozo", e.v);
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(dir + "/data.dozo"));
  EXPECT_TRUE(r->GetFieldDef(0)->Indexed());
  TMemoryStream got;
  r->ReadBlobInto(0, 0, got);
  EXPECT_EQ(std::string(static_cast<const char*>(got.Memory()), static_cast<size_t>(got.Size())), "pixels");
  std::filesystem::remove_all(dir);
}

// Every prefix is refused with a data-file exception, or (when only the terminator of the last
// dictionary is cut) opens with every value intact.
TEST(TDozoReaderTest, EveryPrefixOfTheDocumentedFilesIsRefusedCleanly) {
  for (const auto& file : {OneInteger(), AnsiDictionary(), NoFields()}) {
    auto whole = OpenBytes(file);
    for (size_t n = 0; n < file.size(); ++n) {
      const auto prefix = Prefix(file, n);
      std::string cls;
      const std::string m = OpenError(prefix, &cls);
      if (m.empty()) {
        EXPECT_GE(n, file.size() - 4) << n;
        auto r = OpenBytes(prefix);
        ASSERT_EQ(r->GetRecordCount(), whole->GetRecordCount());
        for (int32_t row = 0; row < r->GetRecordCount(); ++row)
          for (int32_t f = 0; f < r->GetFieldCount(); ++f) EXPECT_EQ(r->GetAsString(row, f), whole->GetAsString(row, f));
        continue;
      }
      EXPECT_TRUE(cls.rfind("EDozo", 0) == 0) << n << " " << cls << " " << m;
    }
  }
  EXPECT_EQ(OpenError({}), "Incorrect DOZO header");
  EXPECT_EQ(OpenError(Prefix(OneInteger(), 70)),
            "Row area of 1 rows of 4 bytes at offset 70 runs past the end of the file");
}

// A file with most features: dictionaries, links, a link dictionary, multi-values, a formula.
std::vector<uint8_t> MultiFeature(bool indexed) {
  const AnsiString link = "notes://x";
  return Write(deUtf16LE, indexed, [&](TDozoWriter& w) {
    w.AddFieldDef("I", dzInteger)->SetHasLinks(true);
    w.AddFieldDef("S", dzString)->SetHasLinks(true);
    w.AddFieldDef("W", dzWideString);
    w.AddFieldDef("B", dzBinary);
    if (indexed) w.AddFieldDef("M", dzMvInteger);
    w.AddFieldDef("D", dzDate);
    w.AddFieldDef("C", u"I + 1");
    w.WriteHeader();
    for (int r = 0; r < 6; ++r) {
      w.AddInteger(r, r % 2 ? &link : nullptr);
      w.AddString(r % 3 ? "x" : "yy", &link);
      w.AddWideString(u"w\u00e9");
      TMemoryStream b;
      b.WriteBuffer("\x89PNG\r\n\x1a\n", 8);
      w.AddBinary(b, bkPng, true);
      if (indexed) w.AddDozoVariant(MvInts({r, r + 1}));
      w.AddDate(EncodeDate(2020, 1, 1 + r));
      w.PostRecord();
    }
  });
}

void ReadEveryCell(TDozoReader& r) {
  const int32_t rows = std::min(r.GetRecordCount(), 64);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t f = 0; f < r.GetFieldCount(); ++f) {
      auto attempt = [&](auto&& fn) {
        try {
          fn();
        } catch (const Exception&) {
        }
      };
      attempt([&] { r.IsNull(row, f); });
      attempt([&] { r.GetAsString(row, f); });
      attempt([&] { r.GetAsVariant(row, f); });
      attempt([&] { r.GetValue(row, f, WholeValuePosition); });
      attempt([&] { r.GetValue(row, f, EveryItemPosition); });
      attempt([&] { r.GetValueCount(row, f); });
      attempt([&] { r.GetLinkText(row, f); });
      attempt([&] { r.GetItemAsString(row, f, 1); });
      attempt([&] { r.GetDisplayText(row, f, DefaultFormatRec, Loc(), WholeValuePosition); });
      attempt([&] { r.GetDisplayWideText(row, f, DefaultFormatRec, Loc(), WholeValuePosition); });
      attempt([&] { r.GetWideTextBuffer(row, f); });
      attempt([&] { r.GetImageWidth(row, f); });
      attempt([&] {
        TMemoryStream m;
        r.ReadBlobInto(row, f, m);
      });
    }
  }
}

TEST(TDozoReaderTest, BitFlipsNeverCrashAndFailWithTheDataFileExceptions) {
  for (bool indexed : {true, false}) {
    const auto file = MultiFeature(indexed);
    {
      auto r = OpenBytes(file);
      EXPECT_EQ(r->GetLinkText(1, 0), "notes://x");
      EXPECT_EQ(r->GetAsString(2, r->GetFieldCount() - 1), "3");
      ReadEveryCell(*r.Reader);
    }
    std::mt19937 rng(1234);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
      auto bytes = file;
      const int flips = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      try {
        auto r = OpenBytes(bytes);
        ++opened;
        ReadEveryCell(*r.Reader);
      } catch (const EDozoException&) {
      } catch (const Exception& e) {
        // Anything else must still be one of ours with a message.
        EXPECT_NE(e.Message(), u"") << e.ClassName();
      }
    }
    EXPECT_GT(opened, 0);
  }
}

TEST(TDozoReaderTest, FileInformationAndLocaleComeFromTheExtension) {
  const auto bytes = Write(deUtf8, true, [](TDozoWriter& w) {
    TobFileInfo info;
    info.Creator = u"J\u00fcrgen";
    info.Generator = "Gen 1";
    info.LayoutSrc = u"layout.obwl";
    info.CXRate = u"CXRate";
    w.SetFileInfo(info);
    w.SetLocale("0407");
    w.AddFieldDef("A", dzInteger);
    w.WriteHeader();
  });
  auto r = OpenBytes(bytes);
  EXPECT_EQ(r->FileInfo().Creator, u"J\u00fcrgen");
  EXPECT_EQ(r->FileInfo().Generator, "Gen 1");
  EXPECT_EQ(r->FileInfo().LayoutSrc, u"layout.obwl");
  EXPECT_EQ(r->FileInfo().CXRate, u"CXRate");
  EXPECT_EQ(r->FileInfo().LocaleId, 0x0407u);
  EXPECT_EQ(r->GetRecordCount(), 0);
}

TEST(TDozoReaderTest, LengthsAndCountsBeyondTheirAreaFailTheCellOnly) {
  // A chained row whose plain text claims more bytes than the row holds.
  const auto chained = Write(deUtf16LE, false, [](TDozoWriter& w) {
    w.AddFieldDef("S", dzString);
    w.WriteHeader();
    w.AddString("abc");
    w.PostRecord();
    w.AddString("de");
    w.PostRecord();
  });
  const size_t slot = OpenBytes(chained)->RowAreaStart() + 4;
  auto r = OpenBytes(Patched(chained, slot, {0xFF, 0x00}));
  EXPECT_THROW(r->GetAsString(0, 0), EDozoException);
  EXPECT_EQ(r->GetAsString(1, 0), "de");
  // A multi-value whose count runs past its container.
  const auto mv = Write(deUtf16LE, true, [](TDozoWriter& w) {
    w.AddFieldDef("M", dzMvInteger);
    w.WriteHeader();
    w.AddDozoVariant(MvInts({1, 2}));
    w.PostRecord();
  });
  const size_t data = static_cast<size_t>(OpenBytes(mv)->GetFieldDef(0)->MvContainer.DataBase);
  auto m = OpenBytes(Patched(mv, data, {0xFF, 0xFF}));
  EXPECT_THROW(m->GetAsString(0, 0), EDozoException);
  EXPECT_THROW(m->GetValue(0, 0, EveryItemPosition), EDozoException);
}

// ---- binary cells and picture sizes -----------------------------------------------------------

std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
  B e;
  e.u8(0x89).str("PNG\r\n\x1a\n").u32(0x0D000000).str("IHDR");
  e.u8(w >> 24).u8(w >> 16).u8(w >> 8).u8(w).u8(h >> 24).u8(h >> 16).u8(h >> 8).u8(h);
  e.u8(8).u8(6).zeros(7);
  return e.v;
}

std::vector<uint8_t> Jpeg(uint8_t frameMarker) {
  B e;
  e.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).u8(0).u8(4).u8(1).u8(2);  // an APP0 of length 4
  e.u8(0xFF).u8(0xFF).u8(frameMarker).u8(0).u8(11).u8(8).u8(0x01).u8(0x2C).u8(0x00).u8(0xC8).zeros(6);
  return e.v;
}

std::vector<uint8_t> Gif(bool table) {
  B e;
  e.str("GIF89a").u16(1).u16(1).u8(table ? 0xF7 : 0x00).u8(0).u8(0);
  if (table) e.zeros(768 - 1).u8(',');  // a ',' inside the table must not count
  e.str("!\xF9").u8(',').u16(0).u16(0).u16(640).u16(480).u8(0);
  return e.v;
}

std::vector<uint8_t> Emf(int32_t mmW, int32_t mmH) {
  B e;
  e.u32(1).u32(108).zeros(16);                      // type, size, bounds
  e.u32(0).u32(0).u32(2000).u32(1000);              // frame: 20 x 10 mm
  e.str(" EMF").zeros(28);                          // signature .. 72
  e.u32(1000).u32(500).u32(static_cast<uint32_t>(mmW)).u32(static_cast<uint32_t>(mmH));  // device, mm
  e.zeros(108 - 88);
  return e.v;
}

std::vector<uint8_t> Placeable() {
  B e;
  e.u32(0x9AC6CDD7).u16(0).u16(10).u16(20).u16(110).u16(70).u16(1440).u32(0).u16(0);
  return e.v;
}

TEST(TDozoReaderTest, PictureSizesFromTheirHeaders) {
  struct {
    const char* what;
    uint8_t kind;
    std::vector<uint8_t> bytes;
    uint16_t w, h;
  } cases[] = {
      {"png", bkPng, PngHeader(300, 200), 300, 200},
      {"png bad signature", bkPng, Patched(PngHeader(300, 200), 1, {'X'}), 0, 0},
      {"png short", bkPng, Prefix(PngHeader(300, 200), 20), 0, 0},
      {"jpeg baseline", bkJpeg, Jpeg(0xC0), 200, 300},
      {"jpeg progressive", bkJpeg, Jpeg(0xC2), 0, 0},
      {"gif with a table", bkGif, Gif(true), 640, 480},
      {"gif", bkGif, Gif(false), 640, 480},
      {"gif without a separator", bkGif, Prefix(Gif(false), 15), 0, 0},
      {"bitmap", bkBitmap, B().str("BM").zeros(16).u32(0x10040).u32(0x20030).v, 0x40, 0x30},
      {"icon", bkIcon, B().u16(0).u16(1).u16(1).u8(32).u8(48).v, 32, 48},
      {"emf", bkMetafile, Emf(320, 160), 63, 31},
      {"emf without millimetres", bkMetafile, Emf(0, 0), 0, 0},
      {"placeable wmf", bkMetafile, Placeable(), 100, 50},
      {"raw", bkRaw, PngHeader(300, 200), 0, 0},
      {"nothing", bkJpeg, {}, 0, 0},
  };
  for (const auto& c : cases) {
    const TPictureSize s = ReadPictureSize(c.kind, c.bytes);
    EXPECT_EQ(s.Width, c.w) << c.what;
    EXPECT_EQ(s.Height, c.h) << c.what;
  }
}

TEST(TDozoReaderTest, BinaryCellsOfBothFormsGiveKindBytesAndSize) {
  for (bool indexed : {true, false}) {
    const auto png = PngHeader(300, 200);
    const auto bytes = Write(deUtf16LE, indexed, [&](TDozoWriter& w) {
      w.AddFieldDef("P", dzBinary);
      w.WriteHeader();
      TMemoryStream b;
      b.WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
      w.AddBinary(b, bkPng, true);
      w.PostRecord();
      w.AddNull();
      w.PostRecord();
      b.SetPosition(0);
      w.AddBinary(b, bkRaw, true);
      w.PostRecord();
    });
    auto r = OpenBytes(bytes);
    EXPECT_EQ(r->GetBlobKind(0, 0), bkPng);
    EXPECT_EQ(r->GetImageWidth(0, 0), 300);
    EXPECT_EQ(r->GetImageHeight(0, 0), 200);
    TMemoryStream m;
    m.WriteBuffer("old", 3);
    r->ReadBlobInto(0, 0, m);
    EXPECT_EQ(Bytes(m), png);
    // A null value: kind 0, nothing, no picture, no size.
    EXPECT_EQ(r->GetBlobKind(1, 0), bkNone);
    r->ReadBlobInto(1, 0, m);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(r->CreateBlobStream(1, 0), nullptr);
    EXPECT_EQ(r->GetImageWidth(1, 0), 0);
    // Kind 1 has no picture class and no size.
    EXPECT_EQ(r->GetBlobKind(2, 0), bkRaw);
    EXPECT_EQ(r->CreateBlobStream(2, 0), nullptr);
    EXPECT_EQ(r->GetImageHeight(2, 0), 0);
  }
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

// ---- the one-lock read of a cell ------------------------------------------------------------------

// The code page for a test's lifetime.
struct TCodePageScope {
  uint32_t saved = GetAnsiCodePage();
  explicit TCodePageScope(uint32_t cp) { SetAnsiCodePage(cp); }
  ~TCodePageScope() { SetAnsiCodePage(saved); }
};

// Every kind of field, stored and calculated, over texts that are plain ASCII, 8-bit, undefined
// in 1252 (0x81), invalid as UTF-8, wide beyond 8 bits and a surrogate pair, and a row of nulls.
std::vector<uint8_t> EveryKindOfCell(bool indexed, uint8_t encoding) {
  return Write(encoding, indexed, [indexed](TDozoWriter& w) {
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("L", dzInt64);
    w.AddFieldDef("F", dzFloat);
    w.AddFieldDef("C", dzCurrency);
    w.AddFieldDef("D", dzDate);
    w.AddFieldDef("T", dzTime);
    w.AddFieldDef("DT", dzDateTime);
    w.AddFieldDef("S", dzString);
    w.AddFieldDef("W", dzWideString);
    w.AddFieldDef("B", dzBinary);
    w.AddFieldDef("O", dzBoolean);
    if (indexed) w.AddFieldDef("M", dzMvInteger);  // files without dictionaries hold no multi-values
    w.AddFieldDef("Twice", u"I * 2");
    w.AddFieldDef("Text", u"S");
    w.AddFieldDef("Wide", u"W");
    w.WriteHeader();
    const char* ansi[] = {"North", "caf\xe9", "\x81x", "a,\"b\"", "?"};
    const char16_t* wide[] = {u"plain", u"\u00e9t\u00e9", u"x\U0001F600y", u"\u65e5\u672c", u"\u20ac 5"};
    const int32_t ints[] = {0, -7, 123456, INT32_MAX / 2, 42};
    for (int i = 0; i < 5; ++i) {
      w.AddInteger(ints[i]);
      w.AddInt64(i == 3 ? INT64_MIN + 2 : int64_t{ints[i]} * 1000000007);
      w.AddFloat(i * 1.25 - 2);
      w.AddCurrency("  EUR", i * 2.5);
      w.AddDate(EncodeDate(2024, 2, 1 + i));
      w.AddTime(EncodeTime(1 + i, 2, 3, 4));
      w.AddDateTime(EncodeDate(1999, 12, 31) + EncodeTime(23, i, 0, 0));
      w.AddString(ansi[i]);
      w.AddWideString(wide[i]);
      TMemoryStream b;
      const uint8_t bytes[] = {1, 2, 3};
      b.WriteBuffer(bytes, 3);
      w.AddBinary(b, bkRaw, true);
      w.AddBoolean(i % 2 == 0);
      if (indexed) w.AddDozoVariant(MvInts({ints[i], i}));
      w.PostRecord();
    }
    for (int f = 0; f < (indexed ? 12 : 11); ++f) w.AddNull();
    w.PostRecord();
  });
}

// The read gives what IsNull, GetFieldDisplayKind and GetDisplayText give, cell by cell, for
// every format and position, with and without the text; true when some text was compared.
// (Indexed files hold the multi-value field M, so the calculated fields follow it.)
bool ExpectOneLockReadAgrees(TobDataStorage& r, const std::string& what) {
  std::vector<TobFormatRec> formats(5);
  formats[1].Format = u"0.00";
  formats[2].Prefix = u"\u20ac ";
  formats[3].ByteScale = true;
  formats[4].Format = u"[%s]";
  const TobMvPosition positions[] = {WholeValuePosition, TobMvPosition{0, 1}, EveryItemPosition};
  bool compared = false;
  AnsiString text = "left over";
  for (int32_t row = 0; row < r.GetRecordCount(); ++row)
    for (int32_t f = 0; f < r.GetFieldCount(); ++f)
      for (size_t k = 0; k < formats.size(); ++k)
        for (const TobMvPosition& p : positions)
          for (const bool wantText : {true, false}) {
            const auto read = r.ReadDisplayText(row, f, formats[k], Loc(), p, wantText, text);
            const bool null = r.IsNull(row, f);
            const uint8_t kind = r.GetFieldDisplayKind(f);
            const std::string at = what + " row " + std::to_string(row) + " field " + std::to_string(f) +
                                   " format " + std::to_string(k) + " mode " + std::to_string(p.Mode) +
                                   (wantText ? " with text" : " without text");
            EXPECT_EQ(read.IsNull, null) << at;
            EXPECT_EQ(read.DisplayKind, kind) << at;
            if (wantText && !null && kind == 0) {
              EXPECT_EQ(text, r.GetDisplayText(row, f, formats[k], Loc(), p)) << at;
              compared = true;
            } else {
              EXPECT_EQ(text, "") << at;
            }
          }
  return compared;
}

TEST(TDozoReaderTest, TheOneLockReadOfACellGivesTheSeparateCallsTexts) {
  for (const uint32_t cp : {1252u, 65001u, 1251u}) {
    const TCodePageScope scope(cp);
    for (const TMode mode : {TMode{true, deUtf8}, TMode{true, deUtf16LE}, TMode{false, deUtf8},
                             TMode{false, deUtf16Flagged}}) {
      const std::string what = "cp " + std::to_string(cp) + (mode.Indexed ? " indexed" : " fixed") + " encoding " +
                               std::to_string(mode.Encoding);
      const auto bytes = EveryKindOfCell(mode.Indexed, mode.Encoding);
      auto r = OpenBytes(bytes);
      EXPECT_TRUE(ExpectOneLockReadAgrees(*r.Reader, what));
      // The stored cells' nulls also from columns held in memory.
      const std::string path = TempPath("one-lock-" + std::to_string(cp) + ".dozo");
      SaveFile(path, bytes);
      {
        auto file = TDozoReader::CreateFromFile(Utf8ToWide(path));
        std::vector<int32_t> all;
        for (int32_t f = 0; f < file->GetFieldCount(); ++f) all.push_back(f);
        file->LoadColumns(all);
        EXPECT_TRUE(ExpectOneLockReadAgrees(*file, what + " columns"));
      }
      std::filesystem::remove(path);
    }
  }
}

// The texts the one-lock read writes straight, pinned (the comparison above holds them to the
// separate calls; this holds both to the values).
TEST(TDozoReaderTest, TheOneLockReadWritesPlainNumbersAndTextsAsStored) {
  const auto bytes = EveryKindOfCell(true, deUtf16LE);
  auto r = OpenBytes(bytes);
  AnsiString text;
  const auto read = [&](int32_t row, int32_t f) {
    r->ReadDisplayText(row, f, DefaultFormatRec, Loc(), WholeValuePosition, true, text);
    return text;
  };
  EXPECT_EQ(read(1, 0), "-7");
  EXPECT_EQ(read(3, 1), "-9223372036854775806");
  EXPECT_EQ(read(0, 7), "North");
  EXPECT_EQ(read(1, 7), "caf\xe9");
  EXPECT_EQ(read(1, 8), "\xe9t\xe9");
  EXPECT_EQ(read(4, 8), "\x80 5");
  EXPECT_EQ(read(3, 8), "??");
  EXPECT_EQ(read(0, 12), "0");
  const auto nullRead = r->ReadDisplayText(5, 7, DefaultFormatRec, Loc(), WholeValuePosition, true, text);
  EXPECT_TRUE(nullRead.IsNull);
  EXPECT_EQ(text, "");
  EXPECT_EQ(r->ReadDisplayText(0, 13, DefaultFormatRec, Loc(), WholeValuePosition, true, text).DisplayKind,
            r->GetFieldDisplayKind(13));
}

// Integers of every length and sign, both widths, by the one-lock read as by the formatted one.
TEST(TDozoReaderTest, TheOneLockReadWritesIntegersOfEveryLength) {
  std::vector<int64_t> values = {0, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::min() + 2};
  // Each power of ten up to 10^18 and its neighbours.
  for (int64_t p = 1;; p *= 10) {
    for (const int64_t v : {p - 1, p, p + 1, 5 * p, -p, -(p + 9)}) values.push_back(v);
    if (p == 1000000000000000000) break;
  }
  const auto fits32 = [](int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() && v != DozoNullInt32;
  };
  const auto bytes = Write(deUtf16LE, false, [&](TDozoWriter& w) {
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("L", dzInt64);
    w.WriteHeader();
    for (const int64_t v : values) {
      w.AddInteger(fits32(v) ? static_cast<int32_t>(v) : 0);
      w.AddInt64(v);
      w.PostRecord();
    }
  });
  auto r = OpenBytes(bytes);
  AnsiString text;
  for (int32_t row = 0; row < static_cast<int32_t>(values.size()); ++row) {
    const int64_t v = values[size_t(row)];
    for (int32_t f = 0; f < 2; ++f) {
      const std::string want = f == 1 || fits32(v) ? std::to_string(v) : "0";
      r->ReadDisplayText(row, f, DefaultFormatRec, Loc(), WholeValuePosition, true, text);
      EXPECT_EQ(text, want) << "row " << row << " field " << f;
      EXPECT_EQ(r->GetDisplayText(row, f, DefaultFormatRec, Loc(), WholeValuePosition), want) << "row " << row;
    }
  }
}

// The read of a cell's null test and value text together gives what IsNull and GetAsString give,
// for stored, calculated and multi-value cells of every kind, read from the file or from columns
// held in memory; the buffer carries nothing over from the cell before.
TEST(TDozoReaderTest, TheNullTestAndValueTextReadTogetherAreTheSeparateCalls) {
  const auto agrees = [](TobDataStorage& r, const std::string& what) {
    AnsiString text = "left over";
    int32_t nulls = 0;
    int32_t texts = 0;
    for (int32_t row = 0; row < r.GetRecordCount(); ++row)
      for (int32_t f = 0; f < r.GetFieldCount(); ++f) {
        const std::string at = what + " row " + std::to_string(row) + " field " + std::to_string(f);
        const bool null = r.ReadAsString(row, f, text);
        EXPECT_EQ(null, r.IsNull(row, f)) << at;
        EXPECT_EQ(text, null ? AnsiString() : r.GetAsString(row, f)) << at;
        (null ? nulls : texts) += 1;
      }
    EXPECT_GT(nulls, 0) << what;
    EXPECT_GT(texts, 0) << what;
  };
  for (const uint32_t cp : {1252u, 65001u}) {
    const TCodePageScope scope(cp);
    for (const TMode mode : {TMode{true, deUtf8}, TMode{true, deUtf16LE}, TMode{false, deUtf16Flagged}}) {
      const std::string what = "cp " + std::to_string(cp) + (mode.Indexed ? " indexed" : " fixed") + " encoding " +
                               std::to_string(mode.Encoding);
      const auto bytes = EveryKindOfCell(mode.Indexed, mode.Encoding);
      auto r = OpenBytes(bytes);
      agrees(*r.Reader, what);
      const std::string path = TempPath("string-read-" + std::to_string(cp) + ".dozo");
      SaveFile(path, bytes);
      {
        auto file = TDozoReader::CreateFromFile(Utf8ToWide(path));
        std::vector<int32_t> all;
        for (int32_t f = 0; f < file->GetFieldCount(); ++f) all.push_back(f);
        file->LoadColumns(all);
        agrees(*file, what + " columns");
      }
      std::filesystem::remove(path);
    }
  }
  // A cell outside the file is named as the separate calls name it.
  auto r = OpenBytes(EveryKindOfCell(false, deUtf8));
  AnsiString text;
  EXPECT_THROW(r->ReadAsString(r->GetRecordCount(), 0, text), ERangeError);
  EXPECT_THROW(r->ReadAsString(0, r->GetFieldCount(), text), ERangeError);
}

}  // namespace
}  // namespace dozo
