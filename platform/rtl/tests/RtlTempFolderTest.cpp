#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RtlExceptions.h"
#include "RtlTempFolder.h"

using namespace dozo;

namespace {
class TempBase : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rtltempXXXXXX";
    base_ = ::mkdtemp(tmpl);
    OverridePrivateTempBase(base_);
    mine_ = base_ + "/dozo-" + std::to_string(::geteuid());
  }
  void TearDown() override {
    OverridePrivateTempBase("");
    std::system(("rm -rf '" + base_ + "'").c_str());
  }
  std::string base_, mine_;
};
}  // namespace

TEST_F(TempBase, CreatesAPrivateFolderAndTightensAnOpenOne) {
  EXPECT_EQ(PrivateTempFolder(), mine_);
  struct stat st {};
  ASSERT_EQ(::lstat(mine_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(mine_.c_str(), 0777);
  EXPECT_EQ(PrivateTempFolder(), mine_);
  ::lstat(mine_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempBase, RefusesALinkOrAFileAtItsName) {
  std::string elsewhere = base_ + "/elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  ASSERT_EQ(::symlink(elsewhere.c_str(), mine_.c_str()), 0);
  EXPECT_THROW(PrivateTempFolder(), EOSError);
  std::string f;
  EXPECT_FALSE(TryPrivateTempFolder(f));
  EXPECT_EQ(CreateUniqueFile("", "x", ".tmp", f), -1);
  EXPECT_TRUE(f.empty());
  ::unlink(mine_.c_str());
  ::close(::open(mine_.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_THROW(PrivateTempFolder(), EOSError);
}

TEST_F(TempBase, ExclusiveCreationNeverReusesAName) {
  std::string a, b;
  int fa = CreateUniqueFile("", "~OBW", ".TMP", a);
  int fb = CreateUniqueFile("", "~OBW", ".TMP", b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(mine_ + "/~OBW", 0), 0u);
  EXPECT_EQ(CreateFileExclusive(a), -1);
  EXPECT_EQ(errno, EEXIST);
  struct stat st {};
  ::fstat(fa, &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::close(fa);
  ::close(fb);
  // Appending never goes through a link.
  std::string link = mine_ + "/link.log";
  ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
  EXPECT_EQ(OpenForAppendNoFollow(link), -1);
  int fd = OpenForAppendNoFollow(mine_ + "/new.log");
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST(TempFileNames, OwnerMarkIsReadBackOnlyWhenWhole) {
  const struct {
    const char* name;
    int owner;
  } cases[] = {
      {"oba~P123~00FF.tmp", 123},   {".view.dozo.~P7~ABCD.tmp", 7}, {"a~P1~x~P42~beef.part", 42},
      {"oba~P~00FF.tmp", 0},        {"oba~P12~0G00.tmp", 0},        {"oba~P12~00F", 0},
      {"plain.tmp", 0},             {"~P99999999999~0000.tmp", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TempFileOwner(c.name), c.owner) << c.name;
  std::string made;
  int fd = CreateUniqueFile(::testing::TempDir(), "own", ".tmp", made);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(TempFileOwner(made.substr(made.rfind('/') + 1)), ::getpid());
  EXPECT_FALSE(IsAbandonedTempFile(made));  // ours, and we run
  ::unlink(made.c_str());
}
