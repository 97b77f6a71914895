// The join of a base and a linked data file.
#include "Dozo_Utils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "DatafileStartup.h"
#include "NotesFileFixtures.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

class Env : public ::testing::Environment {
 public:
  void SetUp() override { StartupDatafileLibrary(); }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

using Rows = std::vector<std::vector<AnsiString>>;

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override {
    SetDialogs(nullptr);
    if (!result.empty() && result != base) std::filesystem::remove(result);
  }

  // Base rows (Key, Name) and link rows (Key, Item).
  void WriteSimple(const std::vector<std::pair<int, AnsiString>>& baseRows,
                   const std::vector<std::pair<int, AnsiString>>& linkRows) {
    WriteDozoFile(
        base,
        [&](TDozoWriter& w) {
          w.AddFieldDef("Key", dzInteger);
          w.AddFieldDef("Name", dzString);
          w.WriteHeader();
          for (auto& [k, s] : baseRows) {
            w.AddInteger(k);
            w.AddString(s);
            w.PostRecord();
          }
        },
        u"Base view");
    WriteDozoFile(
        link,
        [&](TDozoWriter& w) {
          w.AddFieldDef("Key", dzInteger);
          w.AddFieldDef("Item", dzString);
          w.WriteHeader();
          for (auto& [k, s] : linkRows) {
            w.AddInteger(k);
            w.AddString(s);
            w.PostRecord();
          }
        },
        u"Link view");
  }

  bool Join(const std::vector<AnsiString>& baseKeys, const std::vector<AnsiString>& linkKeys) {
    return JoinDozoFiles(
        base, link, baseKeys, result,
        [this](const AnsiString& message, int32_t percent, bool& cancel) {
          progress.push_back(message);
          EXPECT_EQ(percent, 0);
          cancel = true;  // ignored by the join
        },
        "Link_", linkKeys);
  }

  TTestFolder folder;
  std::string base = folder.File("base.dozo");
  std::string link = folder.File("link.dozo");
  AnsiString result;
  std::vector<AnsiString> progress;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

TEST_F(JoinTest, InnerJoinKeepsBaseOrderThenLinkOrder) {
  WriteSimple({{1, "A"}, {2, "B"}, {2, "C"}}, {{2, "x"}, {2, "y"}, {3, "z"}});
  ASSERT_TRUE(Join({"Key"}, {"Key"}));
  EXPECT_NE(result, base);
  EXPECT_EQ(ReadDozoRows(result), (Rows{{"2", "B", "x"}, {"2", "B", "y"}, {"2", "C", "x"}, {"2", "C", "y"}}));
  EXPECT_EQ(ReadDozoFieldNames(result), (std::vector<AnsiString>{"Key", "Name", "Link_Item"}));
  EXPECT_FALSE(FileExists(base));
  EXPECT_TRUE(FileExists(link));
  EXPECT_EQ(progress,
            (std::vector<AnsiString>{"Starting merge0/0   0% complete", "Merging over0/0   0% complete"}));
  EXPECT_TRUE(dialogs->shown.empty());

  auto r = TDozoReader::CreateFromFile(Utf8ToWide(result));
  EXPECT_EQ(r->FileInfo().Creator, u"Base view joined to Link view");
  EXPECT_TRUE(r->FieldDefs()[0]->LinkedViewColumn);
  EXPECT_FALSE(r->FieldDefs()[1]->LinkedViewColumn);
  EXPECT_FALSE(r->FieldDefs()[2]->LinkedViewColumn);
  for (int32_t f = 0; f < 3; ++f) EXPECT_FALSE(r->FieldDefs()[f]->HasLinks());
}

TEST_F(JoinTest, LinkFieldsAreRenamedUntilNoNameCollides) {
  WriteDozoFile(base, [](TDozoWriter& w) {
    w.AddFieldDef("Key", dzInteger);
    w.AddFieldDef("Total", dzInteger);
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(10);
    w.PostRecord();
  });
  WriteDozoFile(link, [](TDozoWriter& w) {
    w.AddFieldDef("Id", dzInteger);
    w.AddFieldDef("Total", dzInteger)->DisplayName = u"Link total";
    w.AddFieldDef("Total1", dzInteger);
    w.AddFieldDef("key", dzInteger);
    w.AddFieldDef("Other", dzString);
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(20);
    w.AddInteger(21);
    w.AddInteger(22);
    w.AddString("o");
    w.PostRecord();
  });
  ASSERT_TRUE(Join({"Key"}, {"Id"}));
  // Total is taken by the base; Link_Total1 then by the first link field; "key" collides with
  // the base Key ignoring case.
  EXPECT_EQ(ReadDozoFieldNames(result),
            (std::vector<AnsiString>{"Key", "Total", "Link_Total1", "Link_Total11", "Link_key1", "Link_Other"}));
  EXPECT_EQ(ReadDozoRows(result), (Rows{{"1", "10", "20", "21", "22", "o"}}));
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(result));
  EXPECT_EQ(r->FieldDefs()[2]->DisplayName, u"Link total");
}

TEST_F(JoinTest, AMissingKeyShowsABoxAndLeavesTheBaseFileAsResult) {
  WriteSimple({{1, "A"}}, {{1, "x"}});
  struct Case {
    std::vector<AnsiString> baseKeys, linkKeys;
    WideString text;
  };
  const std::vector<Case> cases = {
      {{"key"}, {"Key"}, W("Could not find joining base key \"key\"  on " + base)},
      {{"Key"}, {"Nope"}, W("Could not find joining link key \"Nope\"  on " + link)},
      {{"Key", "Name"}, {"Key", "Gone"}, W("Could not find joining link key \"Gone\"  on " + link)},
  };
  for (const Case& c : cases) {
    dialogs->shown.clear();
    result = "x";
    EXPECT_FALSE(Join(c.baseKeys, c.linkKeys));
    EXPECT_EQ(result, base);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, c.text);
    EXPECT_EQ(dialogs->shown[0].caption, u"Information");
    EXPECT_EQ(dialogs->shown[0].flags, mb::OK);
    EXPECT_TRUE(FileExists(base));
  }
}

TEST_F(JoinTest, ThreeKeysMatchOnlyWhenAllMatch) {
  auto fill = [](std::vector<std::tuple<int, AnsiString, double, AnsiString>> rows, const char* names[4]) {
    return [rows, names](TDozoWriter& w) {
      w.AddFieldDef(names[0], dzInteger);
      w.AddFieldDef(names[1], dzString);
      w.AddFieldDef(names[2], dzFloat);
      w.AddFieldDef(names[3], dzString);
      w.WriteHeader();
      for (auto& [a, b, c, d] : rows) {
        w.AddInteger(a);
        w.AddString(b);
        w.AddFloat(c);
        w.AddString(d);
        w.PostRecord();
      }
    };
  };
  const char* baseNames[4] = {"A", "B", "C", "Base"};
  const char* linkNames[4] = {"LA", "LB", "LC", "Link"};
  WriteDozoFile(base, fill({{1, "p", 1.5, "b0"}, {1, "p", 2.5, "b1"}, {1, "q", 1.5, "b2"}, {2, "p", 1.5, "b3"}},
                           baseNames));
  // Text keys match ignoring case.
  WriteDozoFile(link, fill({{1, "P", 1.5, "l0"}, {2, "p", 1.5, "l1"}, {1, "p", 2.5, "l2"}, {1, "p", 1.5, "l3"}},
                           linkNames));
  ASSERT_TRUE(Join({"A", "B", "C"}, {"LA", "LB", "LC"}));
  EXPECT_EQ(ReadDozoRows(result), (Rows{{"1", "p", "1.5", "b0", "l0"},
                                        {"1", "p", "1.5", "b0", "l3"},
                                        {"1", "p", "2.5", "b1", "l2"},
                                        {"2", "p", "1.5", "b3", "l1"}}));
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(result));
  for (int32_t f = 0; f < 3; ++f) EXPECT_TRUE(r->FieldDefs()[f]->LinkedViewColumn);
  EXPECT_FALSE(r->FieldDefs()[3]->LinkedViewColumn);
}

TEST_F(JoinTest, TheIndexHasOneSubtreePerDistinctFirstKey) {
  WriteDozoFile(link, [](TDozoWriter& w) {
    w.AddFieldDef("A", dzInteger);
    w.AddFieldDef("B", dzString);
    w.WriteHeader();
    const std::vector<std::pair<int, const char*>> rows = {{5, "x"}, {3, "y"}, {5, "y"}, {5, "x"}, {3, "y"}};
    for (auto& [a, b] : rows) {
      w.AddInteger(a);
      w.AddString(b);
      w.PostRecord();
    }
  });
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(link));
  std::unique_ptr<TDozoTree> index = BuildJoinIndex(*r, {0, 1});
  auto* top = dynamic_cast<TTreeOfTrees*>(index.get());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Count(), 2);
  TNodeWithSubTree* five = top->Find(DzInt(5));
  ASSERT_NE(five, nullptr);
  auto* leaves = dynamic_cast<TTreeOfRecNumbers*>(five->SubTree.get());
  ASSERT_NE(leaves, nullptr);
  EXPECT_EQ(leaves->Count(), 2);
  TRecNumbers rows;
  ASSERT_TRUE(FindJoinRows(*index, {DzInt(5), DzText("X")}, rows));
  EXPECT_EQ(rows, (TRecNumbers{0, 3}));
  ASSERT_TRUE(FindJoinRows(*index, {DzInt(3), DzText("y")}, rows));
  EXPECT_EQ(rows, (TRecNumbers{1, 4}));
  EXPECT_FALSE(FindJoinRows(*index, {DzInt(3), DzText("x")}, rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(FindJoinRows(*index, {DzInt(4), DzText("x")}, rows));
}

TEST_F(JoinTest, NullKeysMatchEachOther) {
  WriteDozoFile(base, [](TDozoWriter& w) {
    w.AddFieldDef("K", dzWideString);
    w.AddFieldDef("V", dzInteger);
    w.WriteHeader();
    w.AddNull();
    w.AddInteger(1);
    w.PostRecord();
    w.AddWideString(u"\u00c9t\u00e9");
    w.AddInteger(2);
    w.PostRecord();
  });
  WriteDozoFile(link, [](TDozoWriter& w) {
    w.AddFieldDef("K", dzWideString);
    w.AddFieldDef("L", dzInteger);
    w.WriteHeader();
    w.AddWideString(u"\u00e9T\u00c9");
    w.AddInteger(20);
    w.PostRecord();
    w.AddNull();
    w.AddInteger(10);
    w.PostRecord();
  });
  ASSERT_TRUE(Join({"K"}, {"K"}));
  const Rows rows = ReadDozoRows(result);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<AnsiString>{"", "1", "10"}));
  EXPECT_EQ(rows[1][1], "2");
  EXPECT_EQ(rows[1][2], "20");
}

TEST_F(JoinTest, CalculatedFieldsAreCarriedAsFormulas) {
  WriteDozoFile(base, [](TDozoWriter& w) {
    w.AddFieldDef("Key", dzInteger);
    w.AddFieldDef("Twice", u"Amount * 2");
    w.AddFieldDef("Amount", dzInteger);
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(7);
    w.PostRecord();
  });
  WriteDozoFile(link, [](TDozoWriter& w) {
    w.AddFieldDef("Key", dzInteger);
    w.AddFieldDef("Price", dzInteger);
    w.AddFieldDef("Half", u"Price / 2");
    w.WriteHeader();
    w.AddInteger(1);
    w.AddInteger(9);
    w.PostRecord();
  });
  ASSERT_TRUE(Join({"Key"}, {"Key"}));
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(result));
  ASSERT_EQ(r->GetFieldCount(), 5);
  EXPECT_TRUE(r->FieldDefs()[1]->Calculated());
  EXPECT_EQ(r->FieldDefs()[1]->FormulaText, u"Amount * 2");
  EXPECT_TRUE(r->FieldDefs()[4]->Calculated());
  EXPECT_EQ(r->FieldDefs()[4]->Name, "Link_Half");
  EXPECT_EQ(r->GetAsString(0, 1), "14");
  EXPECT_EQ(r->GetAsString(0, 2), "7");
  EXPECT_EQ(r->GetAsString(0, 3), "9");
}

TEST_F(JoinTest, AnEmptyLinkFileGivesAnEmptyResult) {
  WriteSimple({{1, "A"}, {2, "B"}}, {});
  ASSERT_TRUE(Join({"Key"}, {"Key"}));
  EXPECT_TRUE(ReadDozoRows(result).empty());
  EXPECT_EQ(ReadDozoFieldNames(result), (std::vector<AnsiString>{"Key", "Name", "Link_Item"}));
}

// Only this process's: other test processes share the folder and add or remove theirs meanwhile.
size_t DozoFilesInPrivateTemp() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(PrivateTempFolder()))
    if (e.path().extension() == ".dozo" && TempFileOwner(e.path().filename().string()) == ::getpid()) ++n;
  return n;
}

TEST_F(JoinTest, AReaderErrorLeavesTheBaseFileAndNoResult) {
  WriteSimple({{1, "A"}}, {{1, "x"}});
  WriteTextFile(link, "DOZO but not really a data file");
  const size_t before = DozoFilesInPrivateTemp();
  EXPECT_THROW(Join({"Key"}, {"Key"}), EDozoException);
  EXPECT_EQ(result, base);
  EXPECT_TRUE(FileExists(base));
  EXPECT_EQ(DozoFilesInPrivateTemp(), before);
}

TEST_F(JoinTest, KeyListsOfDifferentLengthsAreRefused) {
  WriteSimple({{1, "A"}}, {{1, "x"}});
  try {
    Join({"Key", "Name"}, {"Key"});
    FAIL() << "no exception";
  } catch (const EDozoJoinError& e) {
    EXPECT_STREQ(e.what(), ("Cannot join \"" + base + "\" to \"" + link + "\": 2 base key(s) but 1 link key(s)").c_str());
  }
  EXPECT_THROW(Join({}, {}), EDozoJoinError);
  EXPECT_TRUE(FileExists(base));
  EXPECT_EQ(result, base);
}

TEST_F(JoinTest, BaseKeysAreConvertedToTheLinkKeyType) {
  WriteDozoFile(base, [](TDozoWriter& w) {
    w.AddFieldDef("K", dzString);
    w.WriteHeader();
    for (const char* s : {"2", " 3", "x", "2.5"}) {
      w.AddString(s);
      w.PostRecord();
    }
  });
  WriteDozoFile(link, [](TDozoWriter& w) {
    w.AddFieldDef("K", dzInteger);
    w.AddFieldDef("V", dzString);
    w.WriteHeader();
    for (int k : {3, 2}) {
      w.AddInteger(k);
      w.AddString("v" + std::to_string(k));
      w.PostRecord();
    }
  });
  ASSERT_TRUE(Join({"K"}, {"K"}));
  EXPECT_EQ(ReadDozoRows(result), (Rows{{"2", "v2"}, {" 3", "v3"}}));
}

TEST_F(JoinTest, KeysWithoutAConversionAreRefused) {
  WriteSimple({}, {{1, "x"}});
  WriteDozoFile(base, [](TDozoWriter& w) {
    w.AddFieldDef("K", dzDate);
    w.WriteHeader();
    w.AddDate(45000);
    w.PostRecord();
  });
  try {
    Join({"K"}, {"Key"});
    FAIL() << "no exception";
  } catch (const EDozoJoinError& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot join on base key \"K\" of type 4 and link key \"Key\" of type 0: the values cannot be compared");
  }
  EXPECT_TRUE(FileExists(base));
}

TEST(JoinKeyConversion, Table) {
  struct Case {
    TDozoVariant in;
    uint8_t target;
    bool ok;
    AnsiString text;  // of the converted value
  };
  const std::vector<Case> cases = {
      {DzFloat(2.0), dzInteger, true, "2"},
      {DzFloat(2.5), dzInteger, false, ""},
      {DzFloat(1e12), dzInteger, false, ""},
      {DzFloat(1e12), dzInt64, true, "1000000000000"},
      {DzInt(7), dzFloat, true, "7"},
      {DzText(" 7 "), dzInteger, true, "7"},
      {DzText("seven"), dzInteger, false, ""},
      {DzInt(5), dzWideString, true, "5"},
      {DzWide(u"abc"), dzString, true, "abc"},
      {DzNull(dzString), dzInteger, true, ""},
  };
  for (const Case& c : cases) {
    TDozoVariant out;
    EXPECT_EQ(ConvertJoinKey(c.in, c.target, out), c.ok) << DozoVariantToStr(c.in, ",");
    if (!c.ok) continue;
    EXPECT_EQ(out.DataType, c.target);
    EXPECT_EQ(DozoVariantToStr(out, ","), c.text);
  }
  EXPECT_TRUE(JoinKeyConvertible(dzInteger, dzCurrency));
  EXPECT_TRUE(JoinKeyConvertible(dzDate, dzDateTime));
  EXPECT_TRUE(JoinKeyConvertible(dzString, dzBoolean));
  EXPECT_TRUE(JoinKeyConvertible(dzMvString, dzMvString));
  EXPECT_FALSE(JoinKeyConvertible(dzDate, dzInteger));
  EXPECT_FALSE(JoinKeyConvertible(dzBinary, dzString));
  EXPECT_FALSE(JoinKeyConvertible(dzMvInteger, dzInteger));
}

}  // namespace
}  // namespace dozo
