// Add-in settings: defaults without a file, writes only into an existing file, the font's five
// keys, the live WriteLog switch, and the temp files deleted at unload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "NotesTestWorld.h"
#include "OB_Util.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSAConsts.h"
#include "uDSAUtil.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  std::erase(text, '\r');  // the store writes the platform's line ends
  return text;
}

void WriteAll(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class DSAConstsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupCoreNotesConsts();
    ShutdownCoreCommonConsts();  // the data directory of this test's world
    SetProductName("Kelvra");
  }
  void TearDown() override {
    ShutdownDSAConsts();
    ShutdownCoreCommonConsts();
  }
  std::string Settings() const { return world_.Data() + "/DSRudovidid4/DSRudovidid.ini"; }
  std::string Links() const { return world_.Data() + "/DSRudovidid4/BriskletURL.ini"; }
  test::TNotesTestWorld world_{nlohmann::ordered_json::object()};
};

}  // namespace

TEST_F(DSAConstsTest, NoFileGivesDefaultsAndSettersCreateNone) {
  TDSaConsts& c = DSaConsts();
  EXPECT_FALSE(c.IniFileExisted);
  EXPECT_EQ(c.GridFont->Name(), u"Arial Unicode MS");
  EXPECT_EQ(c.GridFont->Size(), 9);
  EXPECT_EQ(c.GridFont->Color(), 0);
  EXPECT_EQ(c.GridFont->Style(), 0);
  EXPECT_EQ(c.GridFont->Charset(), 0);
  EXPECT_FALSE(c.NormalViewMode || c.Aborted || c.FTSearchWordVariants || c.ShowNotesFieldsAndFormulae ||
               c.AllFields || c.LimitedFields || c.ExternalLaunch || c.DocumentModified);
  EXPECT_EQ(c.LimitedFieldCount, 100);
  EXPECT_EQ(c.QuickStartGuideURL, "DSA_Quick_Start_Guide.chm");
  EXPECT_EQ(c.TellAFriendURL, kDefaultTellAFriendURL);
  EXPECT_EQ(ProductName(), "DSRudovidid v 4");
  EXPECT_FALSE(c.WriteLog());

  c.SetLimitedFields(true);
  c.SetLimitedFieldCount(7);
  c.SetAllFields(true);
  c.SetShowNotesFieldsAndFormulae(true);
  c.GridFont->SetSize(12);
  EXPECT_TRUE(c.LimitedFields && c.AllFields && c.ShowNotesFieldsAndFormulae);
  EXPECT_EQ(c.LimitedFieldCount, 7);
  EXPECT_FALSE(fs::exists(Settings()));
  EXPECT_EQ(&DSaConsts(), &c);
}

TEST_F(DSAConstsTest, ValuesAreReadAndABadNumberGivesItsDefault) {
  WriteAll(Settings(),
           "[Grid Font]\nDSFontName=Tahoma\nDSFontSize=11\nDSFontColor=255\nDSFontStyle=3\nDSFontCharSet=238\n"
           "[Properties]\nDSNormalViewMode=1\nFTSearchWordVariants=1\nShowNotesFieldsAndFormulae=1\n"
           "AllFields=0\nLimitedFields=1\nLimitedFieldCount=abc\n");
  WriteAll(Links(), "[URLS]\nQuickStartGuideURL=guide.chm\n");
  TDSaConsts& c = DSaConsts();
  EXPECT_TRUE(c.IniFileExisted);
  EXPECT_EQ(c.GridFont->Name(), u"Tahoma");
  EXPECT_EQ(c.GridFont->Size(), 11);
  EXPECT_EQ(c.GridFont->Color(), 255);
  EXPECT_EQ(c.GridFont->Style(), fsBold | fsItalic);
  EXPECT_EQ(c.GridFont->Charset(), 238);
  EXPECT_TRUE(c.NormalViewMode && c.FTSearchWordVariants && c.ShowNotesFieldsAndFormulae && c.LimitedFields);
  EXPECT_FALSE(c.AllFields);
  EXPECT_EQ(c.LimitedFieldCount, 100);
  EXPECT_EQ(c.QuickStartGuideURL, "guide.chm");
  EXPECT_EQ(c.QuickStartDemoURL, kDefaultQuickStartDemoURL);
  // Reading wrote nothing back.
  EXPECT_EQ(ReadAll(Settings()).find("DSFontName=Tahoma\nDSFontSize=11"), std::string("[Grid Font]\n").size());
}

TEST_F(DSAConstsTest, AnEmptyFileGetsItsFirstKey) {
  WriteAll(Settings(), "");
  TDSaConsts& c = DSaConsts();
  ASSERT_TRUE(c.IniFileExisted);
  c.SetLimitedFieldCount(25);
  EXPECT_EQ(ReadAll(Settings()), "[Properties]\nLimitedFieldCount=25\n");
  c.SetLimitedFields(true);
  EXPECT_EQ(TIniFile(Settings()).ReadBool("Properties", "LimitedFields", false), true);
}

TEST_F(DSAConstsTest, AFontChangeWritesItsFiveKeysInOrder) {
  WriteAll(Settings(), "");
  TDSaConsts& c = DSaConsts();
  c.GridFont->SetStyle(fsUnderline);
  EXPECT_EQ(ReadAll(Settings()),
            "[Grid Font]\nDSFontName=Arial Unicode MS\nDSFontColor=0\nDSFontSize=9\nDSFontStyle=4\nDSFontCharSet=0\n");
  c.GridFont->SetName(u"Courier New");
  EXPECT_EQ(TIniFile(Settings()).ReadString("Grid Font", "DSFontName", ""), "Courier New");
}

TEST_F(DSAConstsTest, WriteLogIsReadOnEveryCall) {
  WriteAll(Settings(), "[Properties]\nWriteLog=0\n");
  TDSaConsts& c = DSaConsts();
  EXPECT_FALSE(c.WriteLog());
  WriteAll(Settings(), "[Properties]\nWriteLog=1\n");
  EXPECT_TRUE(c.WriteLog());
}

TEST_F(DSAConstsTest, TheAbortedFlagAnswersTheConnectionQuery) {
  DSaConsts().Aborted = true;
  EXPECT_TRUE(DSAConnectionFailed());
  ShutdownDSAConsts();
  EXPECT_FALSE(DSAConnectionFailed());
}

TEST_F(DSAConstsTest, UnloadDeletesTempFilesAndTheirPrivateFolders) {
  const std::string temp = WideToUtf8(GetTempDir());
  ASSERT_FALSE(temp.empty());
  const std::string own = temp + "dsa-test-" + std::to_string(::getpid());
  fs::create_directories(own);
  WriteAll(own + "/a.dozo", "a");
  WriteAll(own + "/b.dozo", "b");
  const std::string direct = temp + "dsa-direct-" + std::to_string(::getpid()) + ".dozo";
  WriteAll(direct, "c");
  test::TTempDir outside;
  const std::string kept = outside.Path() + "/user.dozo";
  WriteAll(kept, "keep");

  DSaConsts();
  gTempFiles() = {Utf8ToWide(own + "/a.dozo"), Utf8ToWide(own + "/b.dozo"), Utf8ToWide(own + "/a.dozo"),
                  Utf8ToWide(direct), Utf8ToWide(kept), Utf8ToWide(temp + "gone.dozo")};
  ShutdownDSAConsts();
  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(fs::exists(direct));
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_EQ(ReadAll(kept), "keep");
  EXPECT_TRUE(gTempFiles().empty());
  EXPECT_FALSE(DSaConstsAssigned());
}
