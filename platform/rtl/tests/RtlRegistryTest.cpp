#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RtlNumbers.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "support/RtlTestSupport.h"

using namespace dozo;
using dozo::rtltest::U;

namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RtlRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / "rtlreg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    OverrideSettingsFolder(dir_ + "/config");
    SetPlatformAlertHandler([this](const WideString& text) { alerts_.push_back(U(text)); });
  }
  void TearDown() override {
    SetPlatformAlertHandler(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(dir_);
  }
  std::string File() const { return SettingsFileName(TRootKey::HKEY_CURRENT_USER); }
  std::string dir_;
  std::vector<std::string> alerts_;
};

const WideString kKey = u"Software\\Morvane\\Kelvra Client\\";

}  // namespace

TEST_F(RtlRegistry, EveryTypeRoundTripsThroughTheFile) {
  const std::vector<uint8_t> blob = {0x00, 0xFF, 0x0A, 0x5C, 0x3D};
  struct Text {
    const char16_t *name, *value;
  } texts[] = {{u"DefFontName", u"Arial Unicode MS"},
               {u"Empty", u""},
               {u"Lines", u"one\r\ntwo\tthree\\four"},
               {u" Spaced = name ", u"  blanks kept  "},
               {u"Unicode", u"\u00e4\u4e2d\U0001F600"},
               {u"[bracket];#", u"=value=with=signs"}};
  {
    TRegistryIniFile ini(kKey);
    for (const Text& t : texts) ini.WriteString(u"Form\\TKelvraX", t.name, t.value);
    ini.WriteInteger(u"Form\\TKelvraX", u"Min", INT32_MIN);
    ini.WriteInteger(u"Form\\TKelvraX", u"Max", INT32_MAX);
    ini.WriteBool(u"Form\\TKelvraX", u"EnableUNDO", true);
    ini.WriteBool(u"Form\\TKelvraX", u"Export2DOZO", false);
    ini.WriteBinary(u"Form\\TKelvraX", u"Blob", blob);
    ini.WriteBinary(u"Form\\TKelvraX", u"NoBytes", {});
  }
  TRegistry reg;  // a fresh object reads the file
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey + u"form\\tkelvrax"));
  for (const Text& t : texts) {
    EXPECT_EQ(reg.GetDataType(t.name), TRegDataType::rdString) << U(t.name);
    EXPECT_EQ(U(reg.ReadString(t.name)), U(t.value)) << U(t.name);
  }
  EXPECT_EQ(reg.ReadInteger(u"min"), INT32_MIN);
  EXPECT_EQ(reg.ReadInteger(u"MAX"), INT32_MAX);
  EXPECT_TRUE(reg.ReadBool(u"EnableUNDO"));
  EXPECT_FALSE(reg.ReadBool(u"Export2DOZO"));
  EXPECT_EQ(reg.GetDataType(u"EnableUNDO"), TRegDataType::rdBoolean);
  EXPECT_EQ(reg.ReadBinaryData(u"Blob"), blob);
  EXPECT_TRUE(reg.ReadBinaryData(u"NoBytes").empty());
  EXPECT_EQ(reg.GetValueNames().size(), std::size(texts) + 6);

  // The file is plain text a person can read.
  const std::string text = ReadText(File());
  EXPECT_NE(text.find("[Software\\Morvane\\Kelvra Client\\Form\\TKelvraX]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DefFontName=str:Arial Unicode MS\n"), std::string::npos) << text;
  EXPECT_NE(text.find("EnableUNDO=bool:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Blob=bin:00FF0A5C3D\n"), std::string::npos) << text;
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(RtlRegistry, IniViewGivesDefaultsAndConvertsLikeTheRegistryIniObject) {
  TRegistryIniFile ini(kKey);
  EXPECT_EQ(ini.ReadInteger(u"Form\\TKelvraX", u"InitResizeCountRec", 150000), 150000);
  EXPECT_EQ(U(ini.ReadString(u"Form\\TKelvraX", u"LogoFileName", u"cllogo.jpg")), "cllogo.jpg");
  EXPECT_FALSE(ini.SectionExists(u"Form\\TKelvraX"));
  ini.WriteString(u"Form\\TKelvraX", u"Number", u"42");
  ini.WriteString(u"Form\\TKelvraX", u"NotNumber", u"4x");
  ini.WriteInteger(u"Form\\TKelvraX", u"Int", 7);
  EXPECT_EQ(ini.ReadInteger(u"Form\\TKelvraX", u"Number", 0), 42);
  EXPECT_EQ(ini.ReadInteger(u"Form\\TKelvraX", u"NotNumber", -3), -3);
  EXPECT_EQ(U(ini.ReadString(u"Form\\TKelvraX", u"Int", u"")), "7");
  EXPECT_TRUE(ini.ReadBool(u"Form\\TKelvraX", u"Int", false));
  EXPECT_TRUE(ini.SectionExists(u"form\\tkelvrax"));
  EXPECT_EQ(ini.ReadSection(u"Form\\TKelvraX").size(), 3u);
  ini.DeleteKey(u"Form\\TKelvraX", u"Int");
  EXPECT_FALSE(ini.ValueExists(u"Form\\TKelvraX", u"Int"));
  ini.EraseSection(u"Form\\TKelvraX");
  EXPECT_FALSE(TRegistryIniFile(kKey).SectionExists(u"Form\\TKelvraX"));
}

TEST_F(RtlRegistry, KeysOpenCreateDeleteAndListLikeTheRegistry) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(u"Software\\Missing", false));
  EXPECT_FALSE(std::filesystem::exists(File()));  // looking creates nothing
  ASSERT_TRUE(reg.OpenKey(u"Software\\Morvane", true));
  ASSERT_TRUE(reg.OpenKey(u"Kelvra Client\\Form", true));  // relative to the open key
  EXPECT_EQ(U(reg.CurrentPath()), "Software\\Morvane\\Kelvra Client\\Form");
  reg.WriteInteger(u"X", 1);
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Morvane\\Other", true));
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Morvane", false));
  std::vector<WideString> names = reg.GetKeyNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(U(names[0]), "Kelvra Client");
  EXPECT_EQ(U(names[1]), "Other");

  // Missing or mistyped values raise as the platform's registry object does.
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Morvane\\Kelvra Client\\Form", false));
  try {
    reg.ReadInteger(u"Y");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(U(e.Message()), "Invalid data type for 'Y'");
  }
  EXPECT_THROW(reg.ReadString(u"X"), ERegistryException);
  EXPECT_EQ(U(reg.ReadString(u"Missing")), "");

  ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\Morvane\\Kelvra Client\\Form"));
  EXPECT_THROW(reg.WriteInteger(u"X", 2), ERegistryException);
  EXPECT_TRUE(reg.DeleteKey(u"\\Software\\Morvane\\Kelvra Client"));
  EXPECT_FALSE(reg.KeyExists(u"\\Software\\Morvane\\Kelvra Client\\Form"));
  EXPECT_TRUE(reg.KeyExists(u"\\Software\\Morvane\\Other"));
}

TEST_F(RtlRegistry, RootsAreSeparateFiles) {
  TRegistry reg;
  reg.SetRootKey(TRootKey::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(u"Software\\Morvane\\Vantrel Plugin", true));
  reg.WriteString(u"installroot", u"/opt/x");
  TRegistry user;
  EXPECT_FALSE(user.OpenKey(u"Software\\Morvane\\Vantrel Plugin", false));
  EXPECT_TRUE(std::filesystem::exists(SettingsFileName(TRootKey::HKEY_LOCAL_MACHINE)));
}

TEST_F(RtlRegistry, CorruptFileGivesDefaultsOneAlertAndIsKeptBeside) {
  std::filesystem::create_directories(dir_ + "/config");
  const std::string bad = "[Software\\Morvane\\Kelvra Client\\Form\\TKelvraX]\nDefFontSize=int:8\nGarbage line\n";
  {
    std::ofstream out(File(), std::ios::binary);
    out << bad;
  }
  TRegistryIniFile ini(kKey);
  EXPECT_EQ(ini.ReadInteger(u"Form\\TKelvraX", u"DefFontSize", 10), 10);  // the defaults, not half a file
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("line 3"), std::string::npos) << alerts_[0];
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/config"))
    if (e.path().filename().string().find("registry-user.ini.corrupt-") == 0) kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadText(kept[0]), bad);
  EXPECT_NE(alerts_[0].find(kept[0]), std::string::npos);

  ini.WriteInteger(u"Form\\TKelvraX", u"DefFontSize", 12);
  EXPECT_EQ(TRegistryIniFile(kKey).ReadInteger(u"Form\\TKelvraX", u"DefFontSize", 10), 12);
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(RtlRegistry, ParserNamesTheBadLine) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"x=int:1\n", "line 1: a value comes before the first [key]"},
      {"[K]\nx=1\n", "line 2: a value needs a type"},
      {"[K]\n\nx=int:2147483648\n", "line 3: the number is out of range"},
      {"[K]\nx=int:12a\n", "line 2: \"12a\" is not a whole number"},
      {"[K]\nx=bool:2\n", "line 2: a Boolean is 0 or 1"},
      {"[K]\nx=bin:ABC\n", "line 2: binary data needs pairs"},
      {"[K]\nx=str:\\q\n", "line 2: unknown escape \\q"},
      {"[K]\nx=float:1\n", "line 2: unknown type \"float\""},
      {"[K\n", "line 1: a key line ends with \"]\""},
      {"[\\\\]\n", "line 1: the key is empty"},
      {"[K]\njust text\n", "line 2: expected [key] or name=type:value"},
  };
  for (const Case& c : cases) {
    try {
      ParseSettings(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Hand edits: comments, blanks around names and values, CR LF, repeated names (the last wins).
  TSettingsData d = ParseSettings("; c\r\n# c\r\n[ A\\\\B\\ ]\r\n  Name = int: -5 \r\nname=int:6\r\n");
  ASSERT_EQ(d.size(), 1u);
  const TSettingsKey& k = d.begin()->second;
  EXPECT_EQ(U(k.Path), "A\\B");
  ASSERT_EQ(k.Values.size(), 1u);
  EXPECT_EQ(k.Values.begin()->second.Integer, 6);
  EXPECT_THROW(ParseSettings(std::string(MaxSettingsFileSize + 1, ';')), ERegistryException);
  EXPECT_THROW(NormalizeKeyPath(WideString(MaxSettingsKeyLength + 1, u'a')), ERegistryException);
}

TEST_F(RtlRegistry, TwoProcessesWritingAtOnceNeverCorruptTheFile) {
  constexpr int kWrites = 60;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failed = 0;
      try {
        TRegistry reg;
        if (!reg.OpenKey(kKey + u"Form\\TKelvraX", true)) failed = 1;
        for (int i = 0; i < kWrites; ++i) {
          reg.WriteInteger(u"P" + IntToStrW(p) + u"_" + IntToStrW(i), i);
          reg.WriteInteger(u"Shared", p * 1000 + i);
        }
      } catch (...) {
        failed = 1;
      }
      ::_exit(failed);
    }
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(c, &status, 0), c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey + u"Form\\TKelvraX"));
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(reg.ReadInteger(u"P" + IntToStrW(p) + u"_" + IntToStrW(i)), i);
  const int shared = reg.ReadInteger(u"Shared");
  EXPECT_TRUE(shared == kWrites - 1 || shared == 1000 + kWrites - 1) << shared;  // one process's last write
  EXPECT_TRUE(alerts_.empty());
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/config"))
    EXPECT_EQ(e.path().extension().string() == ".tmp", false) << e.path();  // no temporary left over
}

TEST_F(RtlRegistry, TheLaterWriteOfAValueWins) {
  auto writeFromChild = [](int value) {
    pid_t c = ::fork();
    if (c == 0) {
      TRegistryIniFile ini(kKey);
      ini.WriteInteger(u"Form\\TKelvraX", u"DefPrecision", value);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(c, &status, 0);
  };
  TRegistryIniFile mine(kKey);  // opened before both writes
  writeFromChild(3);
  EXPECT_EQ(mine.ReadInteger(u"Form\\TKelvraX", u"DefPrecision", 2), 3);  // reads are live
  writeFromChild(5);
  mine.WriteInteger(u"Form\\TKelvraX", u"IODelay", 1);  // a write of another value keeps theirs
  EXPECT_EQ(mine.ReadInteger(u"Form\\TKelvraX", u"DefPrecision", 2), 5);
  EXPECT_EQ(TRegistryIniFile(kKey).ReadInteger(u"Form\\TKelvraX", u"IODelay", 0), 1);
}
