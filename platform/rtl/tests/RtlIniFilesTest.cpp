#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RtlExceptions.h"
#include "RtlIniFiles.h"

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
