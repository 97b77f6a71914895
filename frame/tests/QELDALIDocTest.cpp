#include <gtest/gtest.h>

#include "QELDALIDoc.h"

using namespace dozo;

namespace {

constexpr TobProgressKinds Kinds(std::initializer_list<int> kinds) {
  TobProgressKinds set = 0;
  for (int k : kinds) set |= RowKindBit(k);
  return set;
}

TEST(DALIProgressText, JoinsTheRunningKindsInKindOrder) {
  struct TCase {
    TobProgressKinds running;
    const char16_t* text;
  } cases[] = {
      {Kinds({1, 2}), u"Processing (Indexing, Vertical sizing)"},
      {Kinds({2, 1}), u"Processing (Indexing, Vertical sizing)"},
      {Kinds({}), u"Processing"},
      {Kinds({5}), u"Processing"},
      {Kinds({0}), u"Processing (Creating row index)"},
      {Kinds({4, 3, 8, 10}), u"Processing (Horizontal sizing, Column slicing)"},
      {Kinds({0, 1, 2, 3, 4}),
       u"Processing (Creating row index, Indexing, Vertical sizing, Horizontal sizing, Column slicing)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DALIProgressText(c.running), c.text) << WideToUtf8(c.text);
  EXPECT_EQ(DALIProgressKindsText(Kinds({5, 6, 7})), u"");
}

TEST(DALIFieldComponentName, ReplacesCharactersOutsideLettersAndDigits) {
  struct TCase {
    const char* field;
    const char* name;
  } cases[] = {
      {"Amount", "LocalTableAmount"},
      {"First Name", "LocalTableFirst_Name"},
      {"$ID", "LocalTable_ID"},
      {"Sales-2024", "LocalTableSales_2024"},
      // "[", "^", "_" and "`" lie inside 65-122 and stay.
      {"a[b]^_`z", "LocalTablea[b]^_`z"},
      {"x{y}|~", "LocalTablex_y___"},
      {"Stra\xDF" "e", "LocalTableStra_e"},  // a 1252 letter outside the range
      {"", "LocalTable"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DALIFieldComponentName("LocalTable", c.field), c.name) << c.field;
}

TEST(DALIFieldComponentName, RecordIdAndPlaceholder) {
  EXPECT_TRUE(IsDALIRecIdField("RECID"));
  EXPECT_TRUE(IsDALIRecIdField("RecId"));
  EXPECT_TRUE(IsDALIRecIdField("recid"));
  EXPECT_FALSE(IsDALIRecIdField("RecIds"));
  EXPECT_FALSE(IsDALIRecIdField("$ID"));
  EXPECT_TRUE(IsDALILayoutPlaceholder(u"/data/LayoutSrc-??"));
  EXPECT_TRUE(IsDALILayoutPlaceholder(u"LayoutSrc-??.obwl"));
  EXPECT_FALSE(IsDALILayoutPlaceholder(u"/data/LayoutSrc-1.obwl"));
  EXPECT_FALSE(IsDALILayoutPlaceholder(u""));
}

}  // namespace
