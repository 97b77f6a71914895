#include <gtest/gtest.h>

#include "OB_CustFilter.h"
#include "OB_FunctionDateTime.h"
#include "OB_GridColumns.h"

using namespace dozo;

TEST(ColumnRules, AllowedTotalKindsFollowTheFieldType) {
  struct Case { TFieldType type; uint8_t displayKind; uint16_t kinds; } cases[] = {
      {ftString, 0, 0x0131},   {ftFixedChar, 0, 0x0131}, {ftWideString, 0, 0x0131}, {ftSmallint, 0, 0x07FF},
      {ftInteger, 0, 0x07FF},  {ftWord, 0, 0x07FF},      {ftFloat, 0, 0x07FF},      {ftCurrency, 0, 0x07FF},
      {ftBCD, 0, 0x07FF},      {ftLargeint, 0, 0x07FF},  {ftBoolean, 0, 0x013D},   {ftDate, 0, 0x013D},
      {ftTime, 0, 0x013D},     {ftDateTime, 0, 0x013D},  {ftBlob, 0, 0x0111},      {ftMemo, 0, 0x0111},
      {ftGraphic, 0, 0x0111},  {ftVariant, 0, 0x0001},   {ftUnknown, 0, 0x0001},    {ftAutoInc, 0, 0x0001},
      // Texts shown as texts take the string row whatever the stored type.
      {ftFloat, 1, 0x0131},    {ftDateTime, 2, 0x0131},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedTotalKindsOfField(c.type, c.displayKind), c.kinds) << int(c.type);
  for (TFieldType t : {ftString, ftFloat, ftDate, ftMemo}) {
    const uint16_t set = AllowedTotalKindsOfField(t, 0);
    EXPECT_FALSE(TotalKindInSet(set, obtkFormula));
    EXPECT_FALSE(TotalKindInSet(set, obtkTotalCount));
    EXPECT_TRUE(TotalKindInSet(set, obtkNone));
  }
  EXPECT_FALSE(TotalKindInSet(0xFFFF, 16));
}

TEST(ColumnRules, DateGroupNamesIgnoreCaseAndKeepTheirOrder) {
  const char16_t* names[] = {u"Later", u"Next Month", u"Next Week", u"Tomorrow", u"Today", u"Yesterday",
                             u"This Week", u"Last Week", u"This Month", u"Last Month", u"Older"};
  for (int32_t i = 0; i < DateGroupNameCount; ++i) EXPECT_EQ(DateGroupCodeOfName(names[i]), i) << i;
  EXPECT_EQ(DateGroupCodeOfName(u"today"), 4);
  EXPECT_EQ(DateGroupCodeOfName(u"LAST MONTH"), 9);
  EXPECT_EQ(DateGroupCodeOfName(u""), -1);
  EXPECT_EQ(DateGroupCodeOfName(u"Today "), -1);
  EXPECT_EQ(DateGroupCodeOfName(u"last 7"), -1);
}

TEST(ColumnRules, AFormatLabelIsSplitAtTheFirstEqualsSign) {
  struct Case { const char16_t* prefix; const char16_t* format; const char16_t* newPrefix; const char16_t* newFormat; } cases[] = {
      {u"", u"Total=#,##0.00", u"Total=", u"#,##0.00"},
      {u"", u"a=b=c", u"a=", u"b=c"},
      {u"", u"#,##0", u"", u"#,##0"},
      {u"Sum: ", u"x=#0", u"Sum: ", u"x=#0"},  // a prefix already given keeps the text whole
      {u"", u"=0.0", u"=", u"0.0"},
  };
  for (const Case& c : cases) {
    TobFormatRec f;
    f.Prefix = c.prefix;
    f.Format = c.format;
    SplitFormatLabel(f);
    EXPECT_EQ(f.Prefix, c.newPrefix) << AnsiString(f.Format.begin(), f.Format.end());
    EXPECT_EQ(f.Format, c.newFormat);
  }
}

TEST(ColumnRules, DateGroupConditionsCompareTheGroupOfTheDate) {
  for (int32_t op : {0, 1, 2, 3, 4, 5}) {
    TobFunctionPtr f = BuildDateGroupCondition(op, 4, std::make_unique<TobDateTimeConst>());
    const bool negated = op % 2 == 1;
    EXPECT_EQ(&f->GetClass(), negated ? &TobNotEqual::Class() : &TobEqual::Class()) << op;
    ASSERT_EQ(f->Args.Count(), 2);
    auto* group = f->Args.GetItem(0);
    EXPECT_EQ(&group->GetClass(), &TobDateToDateGroup::Class());
    ASSERT_EQ(group->Args.Count(), 3);
    EXPECT_FALSE(static_cast<TobBooleanConst*>(group->Args.GetItem(1))->Value);  // no ISO weeks
    EXPECT_TRUE(static_cast<TobBooleanConst*>(group->Args.GetItem(2))->Value);   // future collapses
    auto* code = dynamic_cast<TobDateGroupConst*>(f->Args.GetItem(1));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Value, 4);
  }
  EXPECT_EQ(DateGroupOperatorMessage(7, u"Today"),
            u"Operator '>= (greater than or equal to)' and argument 'Today' are incompatible");
}

