#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RtlExceptions.h"
#include "RtlIniFiles.h"
#include "RtlServices.h"

using namespace dozo;

TEST(RtlIniFiles, ReadsValuesBySectionAndNameIgnoringCase) {
  TMemIniFile ini;
  ini.SetText("; comment\r\n[Notes]\r\nDirectory = /data/notes \r\nNAMES=names.nsf, other.nsf\n"
              "[Other]\nDirectory=/elsewhere\n  [ notes2 ]\nKeyOnly\nx=1\nx=2");
  struct Case {
    const char *section, *ident, *expected;
  } cases[] = {
      {"Notes", "Directory", "/data/notes"}, {"NOTES", "names", "names.nsf, other.nsf"},
      {"other", "DIRECTORY", "/elsewhere"},  {"notes2", "x", "2"},
      {"Notes", "Missing", "dflt"},          {"notes2", "KeyOnly", "dflt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.ident, "dflt"), c.expected) << c.ident;
  EXPECT_TRUE(ini.ValueExists("notes", "directory"));
  EXPECT_FALSE(ini.ValueExists("notes", "keyonly"));
}

TEST(RtlIniFiles, EmptyValueIsPresentButEmpty) {
  TMemIniFile ini;
  ini.SetText("[Notes]\nDirectory=\n");
  EXPECT_TRUE(ini.ValueExists("Notes", "Directory"));
  EXPECT_EQ(ini.ReadString("Notes", "Directory", "dflt"), "");
}

TEST(RtlIniFiles, MissingAndOversizedFilesAreRefusedByName) {
  std::string dir = (std::filesystem::temp_directory_path() / "rtlini-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  struct Cleanup {
    std::string d;
    ~Cleanup() { std::filesystem::remove_all(d); }
  } cleanup{dir};
  std::string missing = dir + "/none.ini";
  try {
    TMemIniFile ini(missing);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }
  std::string big = dir + "/big.ini";
  {
    std::ofstream out(big);
    out << "[Notes]\n" << std::string(MaxIniFileSize, ';');
  }
  EXPECT_THROW(TMemIniFile ini(big), EInOutError);
  std::string ok = dir + "/ok.ini";
  {
    std::ofstream out(ok);
    out << "[Notes]\nDirectory=/d";
  }
  EXPECT_EQ(TMemIniFile(ok).ReadString("Notes", "Directory", ""), "/d");
}

TEST(RtlIniFiles, ChangesKeepEveryOtherLine) {
  const std::string text = "; my notes\r\n[Properties]\r\nWriteLog=0\r\n; keep me\r\n\r\n[Grid Font]\r\nDSFontName=Arial\r\n";
  struct Case {
    const char *section, *ident, *value, *expected;
  } cases[] = {
      {"properties", "writelog", "1", "; my notes\r\n[Properties]\r\nwritelog=1\r\n; keep me\r\n\r\n[Grid Font]\r\nDSFontName=Arial\r\n"},
      {"Properties", "AllFields", "1", "; my notes\r\n[Properties]\r\nWriteLog=0\r\n; keep me\r\nAllFields=1\r\n\r\n[Grid Font]\r\nDSFontName=Arial\r\n"},
      {"URLS", "X", "a=b", "; my notes\r\n[Properties]\r\nWriteLog=0\r\n; keep me\r\n\r\n[Grid Font]\r\nDSFontName=Arial\r\n\r\n[URLS]\r\nX=a=b\r\n"},
      {"Grid Font", "DSFontName", nullptr, "; my notes\r\n[Properties]\r\nWriteLog=0\r\n; keep me\r\n\r\n[Grid Font]\r\n"},
  };
  for (const Case& c : cases) {
    AnsiString v = c.value ? c.value : "";
    EXPECT_EQ(ChangeIniText(text, c.section, c.ident, c.value ? &v : nullptr), c.expected) << c.ident;
  }
  EXPECT_EQ(EraseIniSection(text, "properties"), "; my notes\r\n[Grid Font]\r\nDSFontName=Arial\r\n");
  // Texts that a line cannot hold are refused instead of breaking the file.
  AnsiString twoLines = "a\nb";
  EXPECT_THROW(ChangeIniText(text, "Properties", "X", &twoLines), EInOutError);
  AnsiString v = "1";
  EXPECT_THROW(ChangeIniText(text, "Prop]", "X", &v), EInOutError);
  EXPECT_THROW(ChangeIniText(text, "Properties", "A=B", &v), EInOutError);
  EXPECT_THROW(ChangeIniText(text, "Properties", " X", &v), EInOutError);
}

TEST(RtlIniFiles, IniFileWritesValueByValueAndReadsBack) {
  std::string dir = (std::filesystem::temp_directory_path() / "rtlini-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  struct Cleanup {
    std::string d;
    ~Cleanup() { std::filesystem::remove_all(d); }
  } cleanup{dir};
  const std::string file = dir + "/DSRudovidid4/DSRudovidid.ini";
  {
    TIniFile ini(file);  // missing: defaults, nothing created
    EXPECT_EQ(ini.ReadInteger("Properties", "LimitedFieldCount", 100), 100);
    EXPECT_FALSE(std::filesystem::exists(file));
    ini.WriteInteger("Properties", "LimitedFieldCount", -7);
    ini.WriteBool("Properties", "LimitedFields", true);
    ini.WriteString("Grid Font", "DSFontName", "Arial Unicode MS");
  }
  TIniFile again(file);
  EXPECT_EQ(again.ReadInteger("Properties", "LimitedFieldCount", 100), -7);
  EXPECT_TRUE(again.ReadBool("properties", "limitedfields", false));
  EXPECT_EQ(again.ReadString("Grid Font", "DSFontName", ""), "Arial Unicode MS");
  EXPECT_TRUE(again.SectionExists("GRID FONT"));
  again.DeleteKey("Properties", "LimitedFields");
  again.EraseSection("Grid Font");
  TMemIniFile check(file);
  EXPECT_FALSE(check.ValueExists("Properties", "LimitedFields"));
  EXPECT_FALSE(check.SectionExists("Grid Font"));
  EXPECT_EQ(check.ReadInteger("Properties", "LimitedFieldCount", 0), -7);
  EXPECT_EQ(check.ReadInteger("Properties", "Missing", 3), 3);
}

TEST(RtlIniFiles, UnreadableIniFileKeepsDefaultsAlertsOnceAndIsSetAside) {
  std::string dir = (std::filesystem::temp_directory_path() / "rtlini-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  struct Cleanup {
    std::string d;
    ~Cleanup() {
      SetPlatformAlertHandler(nullptr);
      std::filesystem::remove_all(d);
    }
  } cleanup{dir};
  std::vector<WideString> alerts;
  SetPlatformAlertHandler([&](const WideString& t) { alerts.push_back(t); });
  const std::string file = dir + "/big.ini";
  {
    std::ofstream out(file);
    out << "[Properties]\nWriteLog=1\n" << std::string(MaxIniFileSize, ';');
  }
  const auto size = std::filesystem::file_size(file);
  TIniFile ini(file);
  EXPECT_FALSE(ini.ReadBool("Properties", "WriteLog", false));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(file + ".unreadable-1"), size);
  ini.WriteBool("Properties", "WriteLog", true);
  EXPECT_TRUE(TMemIniFile(file).ReadBool("Properties", "WriteLog", false));
  EXPECT_EQ(alerts.size(), 1u);
}
