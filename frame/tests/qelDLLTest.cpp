#include "qelDLL.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FakeMapLibrary.h"
#include "RtlRegistry.h"
#include "RtlSystem.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kKey = u"Software\\Morvane\\Vantrel Plugin";

class ProductLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dozo-qeldll-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    fs::create_directories(dir_ / "host");
    fs::create_directories(dir_ / "root");
    OverrideSettingsFolder((dir_ / "settings").string());
    OverrideExecutableFilePath(Utf8ToWide((dir_ / "host" / "kelvra").string()));
  }
  void TearDown() override {
    OverrideSettingsFolder("");
    OverrideExecutableFilePath(u"");
    fs::remove_all(dir_);
  }
  void SetRoot(TRootKey scope, const std::string& value) {
    TRegistry reg;
    reg.SetRootKey(scope);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(u"installroot", Utf8ToWide(value));
  }
  std::string Canon(const fs::path& p) { return fs::weakly_canonical(p).string(); }
  fs::path dir_;
};

TEST_F(ProductLibraryTest, InstallRootMachineScopeFirstAndOnlyExistingAbsoluteFolders) {
  EXPECT_EQ(GetInstallRoot(), u"");
  SetRoot(TRootKey::HKEY_CURRENT_USER, (dir_ / "root").string());
  EXPECT_EQ(GetInstallRoot(), Utf8ToWide((dir_ / "root").string()));
  fs::create_directories(dir_ / "machine");
  SetRoot(TRootKey::HKEY_LOCAL_MACHINE, (dir_ / "machine").string());
  EXPECT_EQ(GetInstallRoot(), Utf8ToWide((dir_ / "machine").string()));
  // The machine key opens, so its value holds even when it is no folder.
  SetRoot(TRootKey::HKEY_LOCAL_MACHINE, (dir_ / "gone").string());
  EXPECT_EQ(GetInstallRoot(), u"");
  SetRoot(TRootKey::HKEY_LOCAL_MACHINE, "root");  // relative: never resolved against the current folder
  EXPECT_EQ(GetInstallRoot(), u"");
}

TEST_F(ProductLibraryTest, PathsAreAlwaysAbsolute) {
  const std::string root = (dir_ / "root").string();
  const std::string host = (dir_ / "host").string();
  struct Case { const char* rootValue; const char16_t* name; std::string expected; } cases[] = {
      {"", u"mview.dll", host + "/mview.so"},                            // no root: the host folder
      {"<root>", u"mview.dll", root + "/mview.so"},
      {"<root>//", u"MVIEW.DLL", root + "/MVIEW.so"},                    // doubled separators reduced
      {"<root>\\\\", u"obexport.dll", root + "/obexport.so"},
      {"<gone>", u"mview.dll", host + "/mview.so"},                      // a root that no longer exists
      {"<root>", u"/opt/maps//lib\\mview.dll", "/opt/maps/lib/mview.so"},  // a name with a folder
      {"<root>", u"sub/mview.dll", ""},                                  // relative folder: refused
      {"<root>", u"mview.so", root + "/mview.so"},
      {"<root>", u"", ""},
  };
  for (const auto& c : cases) {
    std::string v = c.rootValue;
    if (v.rfind("<root>", 0) == 0) v = root + v.substr(6);
    if (v == "<gone>") v = (dir_ / "gone").string();
    SetRoot(TRootKey::HKEY_CURRENT_USER, v);
    EXPECT_EQ(WideToUtf8(ProductLibraryPath(c.name)), c.expected) << c.rootValue << " " << WideToUtf8(c.name);
  }
}

TEST_F(ProductLibraryTest, LoadsFromTheRootTheHostFolderOrAFolderGivenAndNowhereElse) {
  auto inRoot = test::PlantFakeLibrary(dir_ / "root", "mview.so");
  auto inHost = test::PlantFakeLibrary(dir_ / "host", "mview.so");
  auto inOther = test::PlantFakeLibrary(dir_ / "other", "obexport.so");

  SetRoot(TRootKey::HKEY_CURRENT_USER, (dir_ / "root").string() + "//");
  TLibHandle h = LoadProductLibrary(u"mview.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(test::LoadedFrom(h), Canon(inRoot));
  FreeProductLibrary(h);

  SetRoot(TRootKey::HKEY_CURRENT_USER, (dir_ / "gone").string());
  h = LoadProductLibrary(u"mview.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(test::LoadedFrom(h), Canon(inHost));
  FreeProductLibrary(h);

  h = LoadProductLibrary(Utf8ToWide((dir_ / "other").string() + "\\obexport.dll"));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(test::LoadedFrom(h), Canon(inOther));
  FreeProductLibrary(h);

  // Only the current folder holds it: a bare name is never handed to the loader's search.
  fs::remove(inRoot);
  fs::remove(inHost);
  test::PlantFakeLibrary(dir_ / "cwd", "mview.so");
  auto old = fs::current_path();
  fs::current_path(dir_ / "cwd");
  EXPECT_EQ(LoadProductLibrary(u"mview.dll"), nullptr);
  EXPECT_FALSE(IsProductLibraryAvailable(u"mview.dll"));
  EXPECT_EQ(LoadProductLibrary(u"cwd/mview.dll"), nullptr);
  fs::current_path(old);
  EXPECT_TRUE(IsProductLibraryAvailable(Utf8ToWide(inOther.string())));
}

TEST_F(ProductLibraryTest, ExportEntryPointGetsBothNames) {
  auto file = test::PlantFakeLibrary(dir_ / "root", "obexport.so");
  test::FakeLibrary fake(file);
  ASSERT_TRUE(fake.Loaded());
  SetRoot(TRootKey::HKEY_CURRENT_USER, (dir_ / "root").string());
  TLibHandle h = LoadProductLibrary(kExportLibraryName);
  ASSERT_NE(h, nullptr);
  auto exportProc = reinterpret_cast<TExportEMFtoPDFProc>(GetLibraryProc(h, "ExportEMFtoPDF"));
  ASSERT_NE(exportProc, nullptr);
  EXPECT_EQ(GetLibraryProc(h, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLibraryProc(nullptr, "ExportEMFtoPDF"), nullptr);
  exportProc("/t/p1.emf*/t/p2.emf", "/t/out.pdf");
  FreeProductLibrary(h);
  EXPECT_EQ(fake.Record().export_calls, 1);
  EXPECT_STREQ(fake.Record().emf_files, "/t/p1.emf*/t/p2.emf");
  EXPECT_STREQ(fake.Record().pdf_file, "/t/out.pdf");
}

}  // namespace
