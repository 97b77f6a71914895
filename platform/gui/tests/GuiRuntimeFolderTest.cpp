// Without a desktop session there is no XDG_RUNTIME_DIR: the application gets a private one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GuiApplication.h"
#include "RtlTempFolder.h"

using namespace dozo;

namespace {
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozo-runtime-test-XXXXXX";
    base_ = ::mkdtemp(pattern);
    OverridePrivateTempBase(base_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (old) old_ = old;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    OverridePrivateTempBase("");
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  std::string base_, old_;
  bool had_ = false;
};
}  // namespace

TEST_F(RuntimeFolder, AMissingOneBecomesAPrivateFolderOfOurs) {
  EnsureRuntimeFolder();
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(set, nullptr);
  const std::string folder = set;
  EXPECT_EQ(folder, PrivateTempFolder() + "/runtime");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  // A second call keeps it; an empty setting counts as none.
  EnsureRuntimeFolder();
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder);
  setenv("XDG_RUNTIME_DIR", "", 1);
  EnsureRuntimeFolder();
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder);
}

TEST_F(RuntimeFolder, ASessionsOwnIsKept) {
  setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  EnsureRuntimeFolder();
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), base_);
}

// A symbolic link at the name is never taken for the folder.
TEST_F(RuntimeFolder, ALinkAtTheNameIsRefused) {
  const std::string target = base_ + "/elsewhere";
  std::filesystem::create_directory(target);
  std::filesystem::create_directory_symlink(target, PrivateTempFolder() + "/runtime");
  EnsureRuntimeFolder();
  EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
}
