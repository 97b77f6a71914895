// Merge of a base and a delta data file by document key.
#include "uDSAMailMerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "DatafileStartup.h"
#include "NotesFileFixtures.h"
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

struct Doc {
  AnsiString key;  // link text of the Id cell
  int32_t id;
  AnsiString name;
};

// Fields Id (with links), Name, Twice (calculated), Amount.
void WriteDocs(const std::string& path, const std::vector<Doc>& docs) {
  WriteDozoFile(
      path,
      [&](TDozoWriter& w) {
        w.AddFieldDef("Id", dzInteger)->SetHasLinks(true);
        w.AddFieldDef("Name", dzString)->DisplayName = u"Full name";
        w.AddFieldDef("Twice", u"Amount * 2");
        w.AddFieldDef("Amount", dzInteger);
        w.WriteHeader();
        for (const Doc& d : docs) {
          w.AddInteger(d.id, &d.key);
          w.AddString(d.name);
          w.AddInteger(d.id * 10);
          w.PostRecord();
        }
      },
      u"Base creator");
}

class MergeTest : public ::testing::Test {
 protected:
  TTestFolder folder;
  std::string base = folder.File("base.dozo");
  std::string delta = folder.File("delta.dozo");
  std::string output = folder.File("out.dozo");
  std::string keys = folder.File("deleted.txt");
};

TEST_F(MergeTest, DeltaRowsReplaceTheirDocumentsAndComeFirst) {
  WriteDocs(base, {{"A1", 1, "one"}, {"B2", 2, "two"}, {"C3", 3, "three"}});
  WriteDocs(delta, {{"B2", 20, "two changed"}, {"D4", 4, "four"}});
  MailMerge(output, base, delta, "");
  EXPECT_EQ(ReadDozoRows(output), (Rows{{"20", "two changed", "400", "200"},
                                        {"4", "four", "80", "40"},
                                        {"1", "one", "20", "10"},
                                        {"3", "three", "60", "30"}}));
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(output));
  EXPECT_EQ(r->GetLinkText(0, 0), "B2");
  EXPECT_EQ(r->GetLinkText(3, 0), "C3");
  EXPECT_EQ(r->FieldDefs()[1]->DisplayName, u"Full name");
  EXPECT_TRUE(r->FieldDefs()[2]->Calculated());
  EXPECT_EQ(r->FileInfo().Creator, u"Base creator");
  EXPECT_TRUE(FileExists(base));
  EXPECT_TRUE(FileExists(delta));
}

TEST_F(MergeTest, DeletedKeysRemoveRowsFromBothFiles) {
  WriteDocs(base, {{"A1", 1, "one"}, {"B2", 2, "two"}, {"C3", 3, "three"}});
  WriteDocs(delta, {{"B2", 20, "two changed"}, {"D4", 4, "four"}});
  WriteTextFile(keys, "  D4 \r\n\nA1\nnot a key\n");
  MailMerge(output, base, delta, keys);
  EXPECT_EQ(ReadDozoRows(output), (Rows{{"20", "two changed", "400", "200"}, {"3", "three", "60", "30"}}));
  // A blank name means no deletions.
  MailMerge(output, base, delta, "   ");
  EXPECT_EQ(ReadDozoRows(output).size(), 4u);
}

TEST_F(MergeTest, EveryDeltaRowOfADocumentIsKept) {
  WriteDocs(base, {{"A1", 1, "one"}, {"B2", 2, "two"}});
  WriteDocs(delta, {{"B2", 20, "first entry"}, {"B2", 21, "second entry"}});
  MailMerge(output, base, delta, "");
  EXPECT_EQ(ReadDozoRows(output), (Rows{{"20", "first entry", "400", "200"},
                                        {"21", "second entry", "420", "210"},
                                        {"1", "one", "20", "10"}}));
}

TEST_F(MergeTest, FieldsAreMatchedByName) {
  WriteDocs(base, {{"A1", 1, "one"}});
  WriteDozoFile(delta, [](TDozoWriter& w) {
    w.AddFieldDef("Amount", dzInteger);
    w.AddFieldDef("Twice", u"Amount * 2");
    w.AddFieldDef("Name", dzString);
    w.AddFieldDef("Id", dzInteger)->SetHasLinks(true);
    w.WriteHeader();
    const AnsiString key = "B2";
    w.AddInteger(7);
    w.AddString("seven");
    w.AddInteger(2, &key);
    w.PostRecord();
  });
  MailMerge(output, base, delta, "");
  EXPECT_EQ(ReadDozoFieldNames(output), (std::vector<AnsiString>{"Id", "Name", "Twice", "Amount"}));
  EXPECT_EQ(ReadDozoRows(output), (Rows{{"2", "seven", "14", "7"}, {"1", "one", "20", "10"}}));
}

TEST_F(MergeTest, AMultiValueDeltaFieldMakesTheOutputFieldMultiValue) {
  WriteDocs(base, {{"A1", 1, "one"}});
  WriteDozoFile(delta, [](TDozoWriter& w) {
    w.AddFieldDef("Id", dzInteger)->SetHasLinks(true);
    w.AddFieldDef("Name", dzMvString);
    w.AddFieldDef("Twice", u"Amount * 2");
    w.AddFieldDef("Amount", dzInteger);
    w.WriteHeader();
    const AnsiString key = "B2";
    w.AddInteger(2, &key);
    TDozoVariant mv;
    mv.IsNull = false;
    mv.DataType = dzMvString;
    TDozoMvVariant a, b;
    a.IsNull = b.IsNull = false;
    a.DataType = b.DataType = dzString;
    a.AsString = "x";
    b.AsString = "y";
    mv.SetItems({a, b});
    w.AddDozoVariant(mv);
    w.AddInteger(5);
    w.PostRecord();
  });
  MailMerge(output, base, delta, "");
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(output));
  EXPECT_EQ(r->GetDozoType(1), dzMvString);
  EXPECT_EQ(r->GetValueCount(0, 1), 2);
  EXPECT_EQ(r->GetAsString(0, 1), "x,y");
  EXPECT_EQ(r->GetValueCount(1, 1), 1);
  EXPECT_EQ(r->GetAsString(1, 1), "one");
}

TEST_F(MergeTest, FieldsThatDoNotMatchAreRefused) {
  WriteDocs(base, {{"A1", 1, "one"}});
  struct Case {
    const char* what;
    std::function<void(TDozoWriter&)> fields;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"count",
       [](TDozoWriter& w) {
         w.AddFieldDef("Id", dzInteger);
         w.WriteHeader();
       },
       "Original and Delta files have different count of fields"},
      {"name case",
       [](TDozoWriter& w) {
         w.AddFieldDef("Id", dzInteger);
         w.AddFieldDef("name", dzString);
         w.AddFieldDef("Twice", u"Amount * 2");
         w.AddFieldDef("Amount", dzInteger);
         w.WriteHeader();
       },
       "Original field 'Name\" is not present in delta file"},
      {"type",
       [](TDozoWriter& w) {
         w.AddFieldDef("Id", dzInteger);
         w.AddFieldDef("Name", dzWideString);
         w.AddFieldDef("Twice", u"Amount * 2");
         w.AddFieldDef("Amount", dzInteger);
         w.WriteHeader();
       },
       "Original field 'Name\" is not present in delta file"},
      {"calculated",
       [](TDozoWriter& w) {
         w.AddFieldDef("Id", dzInteger);
         w.AddFieldDef("Name", dzString);
         w.AddFieldDef("Twice", dzFloat);
         w.AddFieldDef("Amount", dzInteger);
         w.WriteHeader();
       },
       "Original field 'Twice\" is not present in delta file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDozoFile(delta, c.fields);
    try {
      MailMerge(output, base, delta, "");
      ADD_FAILURE() << "no exception";
    } catch (const EMailMergeFailure& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(FileExists(output));
  }
}

TEST_F(MergeTest, AFailureLeavesAnEarlierOutputAsItWas) {
  WriteDocs(base, {{"A1", 1, "one"}});
  WriteDocs(delta, {{"B2", 2, "two"}});
  WriteTextFile(output, "previous");
  EXPECT_THROW(MailMerge(output, base, delta, folder.File("missing-keys.txt")), EFOpenError);
  EXPECT_EQ(ReadTextFile(output), "previous");
  WriteTextFile(delta, "not a data file");
  EXPECT_THROW(MailMerge(output, base, delta, ""), Exception);
  EXPECT_EQ(ReadTextFile(output), "previous");
  // Nothing but the three files is left in the folder.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);
}

}  // namespace
}  // namespace dozo
