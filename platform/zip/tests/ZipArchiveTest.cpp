#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>

#include "ZipArchive.h"

using namespace dozo;

namespace {
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ziptestXXXXXX";
    dir_ = ::mkdtemp(tmpl);
    zip_ = dir_ + "/a.zip";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string dir_, zip_;
};
}  // namespace

TEST_F(ZipTest, AddReplaceDeleteAndExtractRoundTrip) {
  TZipArchive z;
  z.Open(zip_, true);
  z.AddBuffer("dir/data.xml", "<a/>");
  z.AddFile("notes.txt", Write("n.txt", "hello"));
  z.Commit();
  ASSERT_EQ(z.Count(), 2);

  TZipArchive r;
  r.Open(zip_);
  EXPECT_EQ(r.Read(r.Find("DATA.XML")), "<a/>");
  std::ostringstream os;
  EXPECT_EQ(r.ExtractTo(r.Find("notes.txt"), os), 5u);
  EXPECT_EQ(os.str(), "hello");
  r.Close();

  z.AddBuffer("notes.txt", "replaced");  // same name: replaced, not doubled
  z.Commit();
  EXPECT_EQ(z.Count(), 2);
  EXPECT_EQ(z.Read(z.Find("notes.txt")), "replaced");
  EXPECT_THROW(z.AddBuffer("notes.txt", "x", false), EZipError);

  z.Delete(z.Find("data.xml"));
  z.Commit();
  EXPECT_EQ(z.Count(), 1);
  EXPECT_EQ(z.Find("data.xml"), -1);
  std::string out = z.ExtractToFolder(0, dir_);
  EXPECT_EQ(out, dir_ + "/notes.txt");
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "replaced");
}

TEST_F(ZipTest, FindComparesBaseNamesWithoutCase) {
  TZipArchive z;
  z.Open(zip_, true);
  z.AddBuffer("Folder/Sub/Report.XML", "1");
  z.AddBuffer("\xC3\x84rger.txt", "2");  // "Ärger.txt"
  z.Commit();
  struct Case { const char* name; bool ignoreCase, withoutFolder; int index; } cases[] = {
      {"report.xml", true, true, 0},        {"REPORT.XML", true, true, 0},
      {"report.xml", false, true, -1},      {"Report.XML", false, true, 0},
      {"folder/sub/report.xml", true, false, 0}, {"report.xml", true, false, -1},
      {"\xC3\xA4RGER.TXT", true, true, 1},   {"missing.xml", true, true, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(z.Find(c.name, c.ignoreCase, c.withoutFolder), c.index) << c.name;
}

TEST_F(ZipTest, EmptyAndForeignFilesAndMissingFiles) {
  TZipArchive z;
  // An archive without entries: only the end-of-directory record.
  z.Open(Write("noentries.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')));
  EXPECT_EQ(z.Count(), 0);
  EXPECT_THROW(z.Open(Write("empty.zip", "")), EZipError);
  EXPECT_THROW(z.Open(Write("text.zip", "this is not an archive at all")), EZipError);
  EXPECT_FALSE(z.IsOpen());
  EXPECT_THROW(z.Open(dir_ + "/absent.zip"), EZipError);
}

TEST_F(ZipTest, EntriesOverTheCapAreRefused) {
  TZipArchive z;
  z.Open(zip_, true);
  z.AddBuffer("big.bin", std::string(100000, 'x'));  // compresses to almost nothing
  z.Commit();
  z.SetMaxEntryBytes(1000);
  EXPECT_THROW(z.Read(0), EZipError);
  z.SetMaxEntryBytes(100000);
  EXPECT_EQ(z.Read(0).size(), 100000u);
}

TEST_F(ZipTest, EntryNamesNeverBecomePaths) {
  struct Case { const char* entry; const char* base; } cases[] = {
      {"a/b/c.txt", "c.txt"}, {"..\\..\\evil.txt", "evil.txt"}, {"../", ""}, {"x/..", ""}, {".", ""}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TZipArchive::SafeEntryBaseName(c.entry), c.base) << c.entry;
  TZipArchive z;
  z.Open(zip_, true);
  z.AddBuffer("../../escape.txt", "x");
  z.AddBuffer("sub/..", "y");
  z.Commit();
  EXPECT_EQ(z.ExtractToFolder(z.Find("escape.txt"), dir_ + "/"), dir_ + "/escape.txt");
  EXPECT_THROW(z.ExtractToFolder(z.Find("..", false, true), dir_), EZipError);
}

TEST_F(ZipTest, PassPhraseEncryptsAndIsNeededToRead) {
  if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) GTEST_SKIP() << "libzip without AES";
  TZipArchive z;
  z.Open(zip_, true);
  z.SetPassword("s3cret");
  z.AddBuffer("secret.txt", "classified");
  z.Commit();
  z.Close();
  TZipArchive r;
  r.Open(zip_);
  EXPECT_TRUE(r.Entry(0).Encrypted);
  EXPECT_THROW(r.Read(0), EZipError);
  r.SetPassword("wrong");
  EXPECT_THROW(r.Read(0), EZipError);
  r.SetPassword("s3cret");
  EXPECT_EQ(r.Read(0), "classified");
}

TEST_F(ZipTest, FindSplitsStoredNamesAtBackslashesToo) {
  TZipArchive z;
  z.Open(zip_, true);
  z.AddBuffer("__report__\\gridquery.dozo", "d");
  z.AddBuffer("__report__/layout.obwl", "l");
  z.Commit();
  EXPECT_EQ(z.Find("GRIDQUERY.DOZO"), z.Find("__report__\\gridquery.dozo", true, false));
  EXPECT_NE(z.Find("gridquery.dozo"), -1);
  EXPECT_NE(z.Find("layout.obwl"), -1);
  EXPECT_EQ(z.Find("__report__"), -1);
}

namespace {
struct Canceled {};
}  // namespace

TEST_F(ZipTest, UnpackingReportsRisingPercentsAndStopsWhenTheHandlerThrows) {
  std::string big;
  for (int i = 0; i < 400000; ++i) big += static_cast<char>('a' + (i * 7919LL) % 26);
  {
    TZipArchive z;
    z.Open(zip_, true);
    z.AddBuffer("big.bin", big);
    z.Commit();
  }
  TZipArchive r;
  r.Open(zip_);
  std::vector<int> seen;
  r.SetOnProgress([&](int p) { seen.push_back(p); });
  EXPECT_EQ(r.Read(0), big);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  uint64_t written = 0;
  r.SetOnProgress([](int p) { if (p > 0) throw Canceled(); });
  EXPECT_THROW(r.Extract(0, [&](const char*, size_t n) { written += n; }), Canceled);
  EXPECT_LT(written, big.size());
}

TEST_F(ZipTest, WritingReportsProgressAndACancelLeavesTheOldArchive) {
  {
    TZipArchive z;
    z.Open(zip_, true);
    z.AddBuffer("old.txt", "old contents");
    z.Commit();
  }
  std::ifstream before(zip_, std::ios::binary);
  std::string oldBytes((std::istreambuf_iterator<char>(before)), {});

  std::string big(300000, 'x');
  TZipArchive z;
  z.Open(zip_);
  std::vector<int> seen;
  z.SetOnProgress([&](int p) { seen.push_back(p); });
  z.AddBuffer("one.bin", big);
  z.Commit();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(z.Count(), 2);

  // Back to the old bytes, then a cancelled write.
  z.Close();
  std::ofstream(zip_, std::ios::binary | std::ios::trunc) << oldBytes;
  z.Open(zip_);
  z.SetOnProgress([](int p) { if (p >= 1) throw Canceled(); });
  z.AddBuffer("two.bin", big);
  EXPECT_THROW(z.Commit(), Canceled);
  EXPECT_TRUE(z.IsOpen());
  EXPECT_EQ(z.Count(), 1);  // reopened without the change
  std::ifstream after(zip_, std::ios::binary);
  std::string nowBytes((std::istreambuf_iterator<char>(after)), {});
  EXPECT_EQ(nowBytes, oldBytes);
  // No temporary of the cancelled write stays beside the archive.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}
