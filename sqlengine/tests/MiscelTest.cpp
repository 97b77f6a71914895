// Name bracketing, quoting and replacement helpers of the query engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "xqMiscel.h"

using namespace dozo::sqlengine;

TEST(Miscel, BracketNameAndBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"Amount", "Amount"},       {"_x1", "_x1"},          {"Date", "[Date]"},
      {"mod", "[mod]"},           {"select", "[select]"},  {"Year", "[Year]"},
      {"First Name", "[First Name]"}, {"1st", "[1st]"},    {"a]b", "[a]]b]"},
      {"[Done]", "[Done]"},       {"Straße", "[Straße]"},  {"a.b", "[a.b]"},
  };
  for (const auto& [name, want] : cases) {
    EXPECT_EQ(BracketName(name), want) << name;
    if (std::string(name)[0] != '[') EXPECT_EQ(StripBrackets(BracketName(name)), name) << name;
  }
  EXPECT_EQ(BracketQualifiedName("Orders.Date"), "Orders.[Date]");
  EXPECT_EQ(BracketQualifiedName("My Table.Name"), "[My Table].Name");
  EXPECT_EQ(BracketQualifiedName("[a.b].c"), "[a.b].c");
  EXPECT_EQ(StripBrackets("x"), "x");
  EXPECT_EQ(StripBrackets("[]"), "");
}

TEST(Miscel, StripQuotes) {
  EXPECT_EQ(StripQuotes("'abc'"), "abc");
  EXPECT_EQ(StripQuotes("\"abc\""), "abc");
  EXPECT_EQ(StripQuotes("'abc\""), "'abc\"");
  EXPECT_EQ(StripQuotes("'"), "'");
  EXPECT_EQ(StripQuotes("''"), "");
}

TEST(Miscel, ReplaceTextWithoutCase) {
  std::string s = "Dummy(1) and DUMMY(2)";
  ReplaceText(s, "dummy(", "(");
  EXPECT_EQ(s, "(1) and (2)");
  // A replacement holding the old text ends (it is not searched again).
  s = "aXa";
  ReplaceText(s, "a", "ba");
  EXPECT_EQ(s, "baXba");
  s = "abc";
  ReplaceText(s, "ABC", "abc");
  EXPECT_EQ(s, "abc");
}

TEST(Miscel, TempFileNameMakesANewFile) {
  const std::string a = TempFileName("~xq");
  const std::string b = TempFileName("~xq");
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("~xq", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(a));
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

TEST(Miscel, FieldTypeToExprType) {
  const std::pair<dozo::TFieldType, int> cases[] = {
      {dozo::ftString, 0}, {dozo::ftMemo, 0},     {dozo::ftBlob, 0},     {dozo::ftGuid, 0},
      {dozo::ftSmallint, 2}, {dozo::ftInteger, 2}, {dozo::ftWord, 2},    {dozo::ftAutoInc, 2},
      {dozo::ftLargeint, 2}, {dozo::ftBoolean, 3}, {dozo::ftFloat, 1},   {dozo::ftCurrency, 1},
      {dozo::ftBCD, 1},    {dozo::ftDate, 1},     {dozo::ftTime, 1},     {dozo::ftDateTime, 1},
      {dozo::ftFMTBcd, 1},
  };
  for (const auto& [type, want] : cases) EXPECT_EQ(FieldTypeToExprType(type), want) << int(type);
}

TEST(Miscel, ParamsAsFieldsNamesAreUnique) {
  TParamsAsFields params;
  params.Add().SetName("From");
  params.Items(0).Value = "1";
  TParamsAsFieldsItem& second = params.Add();
  EXPECT_THROW(second.SetName("FROM"), ExQueryError);
  EXPECT_EQ(second.Name(), "");
  second.SetName("To");
  params.Items(0).SetName("from");  // renaming an item to its own name in another case is fine
  TParamsAsFields copy = params;
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0).Name(), "from");
  EXPECT_EQ(copy.Items(0).Value, "1");
  EXPECT_THROW(copy.Items(1).SetName("From"), ExQueryError);
}

TEST(Miscel, VarMinAndVarMax) {
  using dozo::Variant;
  struct Case {
    Variant a, b;
    const char* min;
    const char* max;
  };
  const Case cases[] = {
      {Variant(3), Variant(5), "3", "5"},
      {Variant(5.5), Variant(int64_t(2)), "2", "5.5"},
      {Variant(dozo::AnsiString("b")), Variant(dozo::AnsiString("a")), "a", "b"},
      {Variant(dozo::AnsiString("10")), Variant(9), "9", "10"},  // a number's text as a number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarMin(c.a, c.b).AsAnsiString(), c.min);
    EXPECT_EQ(VarMax(c.a, c.b).AsAnsiString(), c.max);
  }
  // Equal, or not to be ordered: the second.
  EXPECT_EQ(VarMin(Variant(2), Variant(2.0)).VarType(), Variant(2.0).VarType());
  EXPECT_EQ(VarMax(Variant(2), Variant(2.0)).VarType(), Variant(2.0).VarType());
  EXPECT_TRUE(VarMin(Variant(1), Variant::Null()).IsNull());
  EXPECT_EQ(VarMax(Variant::Null(), Variant(1)).AsAnsiString(), "1");
}

TEST(Miscel, SaveAndRestoreFormatSettings) {
  const dozo::TFormatSettings before = dozo::DefaultFormatSettings();
  const dozo::TFormatSettings saved = SaveFormatSettings();
  EXPECT_EQ(saved.DecimalSeparator, before.DecimalSeparator);
  EXPECT_EQ(saved.ShortDateFormat, before.ShortDateFormat);
  dozo::SetDefaultFormatSettings(dozo::DeDeFormatSettings());
  EXPECT_NE(dozo::DefaultFormatSettings().DecimalSeparator, before.DecimalSeparator);
  RestoreFormatSettings(saved);
  EXPECT_EQ(dozo::DefaultFormatSettings().DecimalSeparator, before.DecimalSeparator);
  EXPECT_EQ(dozo::DefaultFormatSettings().ThousandSeparator, before.ThousandSeparator);
  EXPECT_EQ(dozo::DefaultFormatSettings().CurrencyString, before.CurrencyString);
  EXPECT_EQ(dozo::DefaultFormatSettings().LongMonthNames, before.LongMonthNames);
}
