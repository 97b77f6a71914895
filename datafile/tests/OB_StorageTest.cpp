#include "OB_Storage.h"

#include <gtest/gtest.h>

#include "OB_Locale.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {
namespace {

// Only the seven operations without a default, with fixed answers and call counters.
class TMinimalStorage : public TobDataStorage {
 public:
  TFieldType fieldType = ftFloat;
  int valueCalls = 0;
  int displayCalls = 0;

  int32_t GetRecordCount() override { return 3; }
  int32_t GetFieldCount() override { return 2; }
  TFieldType GetFieldType(int32_t field) override {
    CheckField(field);
    return fieldType;
  }
  void SetFieldType(int32_t field, TFieldType t) override {
    CheckField(field);
    fieldType = t;
  }
  bool IsNull(int32_t row, int32_t field) override {
    CheckCell(row, field);
    return false;
  }
  AnsiString GetAsString(int32_t row, int32_t field) override {
    CheckCell(row, field);
    return "1.5";
  }
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec&, const TobLocality&,
                            const TobMvPosition&) override {
    CheckCell(row, field);
    ++displayCalls;
    return "12";
  }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& pos) override {
    ++valueCalls;
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzInteger;
    v.SetAsInteger(7);
    return v;
  }
};

// Keeps every default, even GetValue.
class TDefaultsStorage : public TMinimalStorage {
 public:
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& pos) override {
    return TobDataStorage::GetValue(row, field, pos);
  }
};

TEST(OB_Storage, DefaultsDescribeAStorageWithoutMultiValuesOrLinks) {
  TDefaultsStorage s;
  TobLocality loc;
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t field = 0; field < 2; ++field) {
      EXPECT_EQ(s.GetValueCount(row, field), 0);
      EXPECT_EQ(s.GetMvSeparator(field), ",");
      EXPECT_EQ(s.GetItemAsString(row, field, 0), "");
      EXPECT_TRUE(s.GetItemAsVariant(row, field, 0).IsNull());
      EXPECT_EQ(s.GetItemDisplayText(row, field, 0, DefaultFormatRec, loc), "");
      EXPECT_EQ(s.GetLinkText(row, field), "");
      EXPECT_TRUE(s.GetAsVariant(row, field).IsNull());
      EXPECT_TRUE(s.GetValue(row, field, WholeValuePosition).IsNull);
    }
  }
  EXPECT_EQ(s.GetFieldDisplayKind(0), 0);
  EXPECT_EQ(s.GetFieldSize(0), 0);
  s.SetFieldSize(0, 5);
  EXPECT_EQ(s.GetFieldSize(0), 0);
  s.SetMvSeparator(0, ";");
  EXPECT_EQ(s.GetMvSeparator(0), ",");
  s.Clear();
  EXPECT_EQ(s.GetRecordCount(), 3);
  // Null value formats as the empty text.
  EXPECT_EQ(s.GetDisplayWideText(0, 0, DefaultFormatRec, loc, WholeValuePosition), u"");
}

TEST(OB_Storage, DozoTypeComesFromTheFieldType) {
  TMinimalStorage s;
  struct Case {
    TFieldType ft;
    uint8_t code;
  };
  for (const auto& c : {Case{ftFloat, dzFloat}, Case{ftWord, dzInteger}, Case{ftLargeint, dzInt64},
                        Case{ftWideString, dzWideString}, Case{ftMemo, dzString}, Case{ftBCD, dzCurrency}}) {
    s.fieldType = c.ft;
    EXPECT_EQ(s.GetDozoType(1), c.code);
  }
  s.fieldType = ftCursor;
  EXPECT_THROW(s.GetDozoType(0), ENoDozoType);
}

TEST(OB_Storage, DisplayWideTextTakesOnePathByTheFormatString) {
  TMinimalStorage s;
  TobLocality loc;
  EXPECT_EQ(s.GetDisplayWideText(0, 0, DefaultFormatRec, loc, WholeValuePosition), u"7");
  EXPECT_EQ(s.valueCalls, 1);
  EXPECT_EQ(s.displayCalls, 0);
  TobFormatRec fmt;
  fmt.Format = u"0.00";
  EXPECT_EQ(s.GetDisplayWideText(0, 0, fmt, loc, WholeValuePosition), loc.ToNativeDigits("12"));
  EXPECT_EQ(s.valueCalls, 1);
  EXPECT_EQ(s.displayCalls, 1);
}

TEST(OB_Storage, ImplementationsCheckTheirIndexes) {
  TMinimalStorage s;
  TobLocality loc;
  try {
    s.IsNull(3, 0);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Row index 3 out of range (3 rows)");
  }
  try {
    s.GetAsString(0, -1);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Field index -1 out of range (2 fields)");
  }
  EXPECT_THROW(s.GetFieldType(2), ERangeError);
  EXPECT_THROW(s.GetDisplayText(-1, 0, DefaultFormatRec, loc, WholeValuePosition), ERangeError);
  EXPECT_NO_THROW(s.IsNull(2, 1));
}


// Texts with every other row null, read a batch at a time by the base ReadCells.
class TTextRowsStorage : public TMinimalStorage {
 public:
  TTextRowsStorage() { fieldType = ftString; }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition&) override {
    CheckCell(row, field);
    TDozoVariant v;
    v.DataType = dzString;
    v.IsNull = row % 2 == 1;
    if (!v.IsNull) v.AsString = "row " + std::to_string(row);
    return v;
  }
};

TEST(OB_Storage, BatchesStoreNullCellsValuesUnlessTheReaderSkipsThem) {
  TTextRowsStorage s;
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TobCellBatch b;
    b.SkipNullValues = skip;
    b.Reset(dzString, 0, 3);
    for (TDozoVariant& v : b.Values) {
      v.DataType = dzString;
      v.IsNull = false;
      v.AsString = "stale";
    }
    s.ReadCells(0, 0, 3, b);
    EXPECT_EQ(b.SkipNullValues, skip);  // Reset keeps the reader's choice
    ASSERT_EQ(b.Count, 3);
    EXPECT_EQ(b.Nulls, (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(b.Values[0].AsString, "row 0");
    EXPECT_EQ(b.Values[2].AsString, "row 2");
    // A null cell's value is the null value, or, skipped, what the element held.
    EXPECT_EQ(b.Values[1].IsNull, !skip);
    EXPECT_EQ(b.Values[1].AsString, skip ? "stale" : "");
  }
}

}  // namespace
}  // namespace dozo
