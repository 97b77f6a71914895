#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "RtlServices.h"
#include "UiApplication.h"
#include "UiShell.h"
#include "UiTestSupport.h"

using namespace dozo;
namespace fs = std::filesystem;

TEST(UiShell, ProgramsStartWithTheirArgumentsUntouchedByAShell) {
  EnsureUiApplication();
  InstallDesktopShell();
  std::string dir = (fs::temp_directory_path() / "uishell-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string odd = dir + "/a b;touch injected $(touch injected)";
  EXPECT_TRUE(Shell().Execute(u"/usr/bin/touch", {Utf8ToWide(odd)}));
  EXPECT_TRUE(uitest::WaitFor([&] { return fs::exists(odd); }));
  EXPECT_FALSE(fs::exists("injected"));
  EXPECT_FALSE(Shell().Execute(u"/nonexistent/program", {}));
  SetShell(nullptr);
  fs::remove_all(dir);
}
