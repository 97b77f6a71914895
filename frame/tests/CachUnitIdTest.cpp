#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CachUnitId.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() / ("dozo-cache-" + std::to_string(::getpid()))).string() + "/sub/OBCache/";
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(fs::path(folder).parent_path().parent_path()); }
  std::string folder;
};

TEST_F(CacheTest, KeysAndFileNames) {
  struct Case { std::string url, key; };
  for (const Case& c : std::vector<Case>{{"HTTP://WWW.Example.com/A.GIF", "example.com/a.gif"},
                                         {"http://example.com/a.gif", "example.com/a.gif"},
                                         {"https://www.example.com/a.gif", "/www.example.com/a.gif"},
                                         {"https://example.com/x", "/example.com/x"}})
    EXPECT_EQ(TDiskCache::NormalizeKey(c.url), c.key) << c.url;

  TDiskCache cache(folder);
  EXPECT_TRUE(fs::is_directory(folder));
  struct Named { std::string url, ext; };
  for (const Named& n : std::vector<Named>{{"http://h.example/p.html", ".html"},
                                           {"http://h.example/p.JPEG", ".jpeg"},
                                           {"http://h.example/p.png", ".png"},
                                           {"http://h.example/p.gif?size=2", ""},
                                           {"http://h.example/report.obwr", ""},
                                           {"http://h.example/page", ""}}) {
    std::string file;
    cache.Store(n.url, 0, file, false);
    const std::string base = fs::path(file).filename().string();
    EXPECT_EQ(file.substr(0, folder.size()), folder);
    ASSERT_EQ(base[0], 'm') << n.url;
    EXPECT_EQ(fs::path(base).extension().string(), n.ext) << n.url;
    EXPECT_GE(std::stoi(base.substr(1)), 12345);
  }
}

TEST_F(CacheTest, WwwVariantsShareHttpsAndHttpDoNot) {
  TDiskCache cache(folder);
  std::string a, b, c;
  cache.Store("http://www.example.com/a.txt", 3, a, false);
  cache.Store("http://example.com/a.txt", 0, b, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.Count(), 1u);
  cache.Store("https://example.com/a.txt", 0, c, false);
  EXPECT_NE(a, c);
  std::string found;
  int kind = -1;
  EXPECT_TRUE(cache.Lookup("HTTP://WWW.EXAMPLE.COM/A.TXT", found, kind));
  EXPECT_EQ(found, a);
  EXPECT_EQ(kind, 3);
}

TEST_F(CacheTest, HiddenOtherSchemesAndRemove) {
  TDiskCache cache(folder);
  std::string file = "kept";
  cache.Store("file:///tmp/x.txt", 0, file, false);
  EXPECT_EQ(file, "kept");
  EXPECT_EQ(cache.Count(), 0u);
  cache.Store("http://h.example/hidden.gif", 0, file, true);
  EXPECT_FALSE(file.empty());
  std::string found = "x";
  int kind = 9;
  EXPECT_FALSE(cache.Lookup("http://h.example/hidden.gif", found, kind));
  EXPECT_EQ(found, "");
  EXPECT_EQ(kind, 0);
  cache.Store("http://h.example/r.txt", 0, file, false);
  std::ofstream(file) << "x";
  cache.Remove("http://h.example/r.txt");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(cache.Lookup("http://h.example/r.txt", found, kind));
}

TEST_F(CacheTest, The101stStoreEvictsTheFirstWithItsFile) {
  TDiskCache cache(folder);
  std::vector<std::string> files;
  for (int i = 0; i <= 100; ++i) {
    std::string file;
    cache.Store("http://h.example/" + std::to_string(i) + ".txt", 0, file, false);
    std::ofstream(file) << i;
    files.push_back(file);
    if (i == 99) { EXPECT_TRUE(fs::exists(files[0])); }
  }
  EXPECT_EQ(cache.Count(), 100u);
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_TRUE(fs::exists(files[1]));
  std::string found;
  int kind;
  EXPECT_FALSE(cache.Lookup("http://h.example/0.txt", found, kind));
  EXPECT_TRUE(cache.Lookup("http://h.example/1.txt", found, kind));
  EXPECT_TRUE(cache.Lookup("http://h.example/100.txt", found, kind));
}

}  // namespace

namespace {

TEST(CacheNoFolder, CachesNothing) {
  TDiskCache cache("");
  std::string file = "x";
  cache.Store("http://h.example/a.txt", 0, file, false);
  EXPECT_EQ(file, "");
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(CacheFolder().substr(CacheFolder().size() - 8), "OBCache/");
}

}  // namespace
