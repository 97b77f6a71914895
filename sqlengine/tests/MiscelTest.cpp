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
