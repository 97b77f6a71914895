#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "RtlExceptions.h"
#include "RtlSystem.h"

using namespace dozo;

TEST(RtlSystem, PathsAreRealAndOverridable) {
  EXPECT_NE(ExecutableFilePath().find(u"rtlsystem_test"), WideString::npos);
  EXPECT_FALSE(ModuleFilePath().empty());
  OverrideModuleFilePath(u"/opt/addin/libaddin.so");
  EXPECT_EQ(ModuleFilePath(), u"/opt/addin/libaddin.so");
  OverrideModuleFilePath(u"");
  EXPECT_NE(ModuleFilePath(), u"/opt/addin/libaddin.so");
}

TEST(RtlSystem, GuidsAreVersion4AndDistinct) {
  std::set<WideString> seen;
  for (int i = 0; i < 200; ++i) {
    WideString g = NewGuidString();
    ASSERT_EQ(g.size(), 38u);
    EXPECT_EQ(g.front(), u'{');
    EXPECT_EQ(g[15], u'4');
    EXPECT_TRUE(seen.insert(g).second);
  }
  TGuid fixed{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(GuidToString(fixed), u"{12345678-9ABC-DEF0-0102-030405060708}");
}

TEST(RtlSystem, ResourcesAreFoundAcrossModulesIgnoringCase) {
  HMODULE other = RegisterModule(u"charts");
  RegisterResource(other, u"BITMAP", u"Sum", "bytes-of-sum");
  HMODULE m = kMainModule;
  EXPECT_FALSE(FindResource(m, u"bitmap", u"SUM"));
  auto r = FindResourceInModules(m, u"bitmap", u"SUM");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "bytes-of-sum");
  EXPECT_EQ(m, other);
  EXPECT_EQ(ModuleName(other), u"charts");
  EXPECT_FALSE(FindResourceInModules(m, u"BITMAP", u"Missing"));
  EXPECT_THROW(RegisterResource(999, u"X", u"Y", ""), EInvalidOperation);
}

TEST(RtlSystem, ProcessArgumentsCanBeSet) {
  EXPECT_GE(ParamCount(), 0);
  SetProcessArguments({u"host", u"/DATA=a b.obwr", u"x"});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), u"/DATA=a b.obwr");
  EXPECT_EQ(ParamStr(3), u"");
  EXPECT_EQ(ParamStr(-1), u"");
}

TEST(RtlSystem, ConsoleModeIsOffUntilSet) {
  EXPECT_FALSE(ConsoleMode());
  SetConsoleMode(true);
  EXPECT_TRUE(ConsoleMode());
  SetConsoleMode(false);
  EXPECT_FALSE(ConsoleMode());
}

TEST(RtlSystem, TheUserNameIsTheLoginOfTheRealUser) {
  const WideString name = CurrentUserName();
  ASSERT_FALSE(name.empty());
  EXPECT_LE(name.size(), 256u);
  // The same answer as the system's own tool.
  FILE* p = ::popen("id -un", "r");
  ASSERT_NE(p, nullptr);
  char buffer[512] = {};
  const char* got = std::fgets(buffer, sizeof buffer, p);
  ::pclose(p);
  ASSERT_NE(got, nullptr);
  std::string expected(buffer);
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
  EXPECT_EQ(WideToUtf8(name), expected);
}
