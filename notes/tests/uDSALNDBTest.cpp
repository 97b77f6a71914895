// View-to-data-file generation in the calling thread: the column choice, field names, display
// names and types, every cell read back, the DSANoteID links, the header entries, the progress
// texts and stops, the model, the failure boxes, and that a failed run leaves no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Class_LotusNotes.h"
#include "MorClasses.h"
#include "DSALNDBFixture.h"
#include "NotesTestWorld.h"
#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlLocale.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "uCoreNotesConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSALNDB.h"
#include "qelLNDataSet.h"
#include "qelLNUtils.h"

using namespace dozo;
using dsatest::json;

namespace {

struct Calls {
  std::vector<std::string> texts;
  std::vector<int> percents;
  bool answer = true;
};
void Record(void* user, const char* message, int32_t percent, bool& cont) {
  auto* c = static_cast<Calls*>(user);
  c->texts.push_back(message);
  c->percents.push_back(percent);
  cont = c->answer;
}

class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    SetMainThread();
    StartupCoreNotesConsts();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    InitNotes();
    StartupLNUtils();
    StartupLNDataSetClasses();
    file = WideToUtf8(GetTempFileNameWithExt(u".dozo"));
  }
  void TearDown() override {
    std::filesystem::remove(file);
    SetDialogs(nullptr);
    ShutdownCoreCommonConsts();
  }
  bool Generate(TDSALNDB& db, const WideString& view, const TXmlDocument* model = nullptr, Calls* calls = nullptr,
                TDateTime* since = nullptr) {
    TDateTime s = 0;
    return db.GenerateDozoFile(file, since ? *since : s, true, model, view, 0, nullptr, calls ? Record : nullptr,
                               calls);
  }
  std::unique_ptr<TDozoReader> Read() {
    auto r = TDozoReader::CreateFromFile(Utf8ToWide(file));
    r->Open();
    return r;
  }
  std::shared_ptr<TRecordingDialogService> dialogs;
  AnsiString file;
};

class MixedTest : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    db.SetServerDB(u"", u"mixed.nsf");
  }
  test::TNotesTestWorld world{dsatest::World()};
  TDSALNDB db;
};

TEST_F(MixedTest, ChosenColumnsNamesTypesCellsAndLinks) {
  Calls calls;
  ASSERT_TRUE(Generate(db, u"Mixed", nullptr, &calls));
  auto r = Read();
  ASSERT_EQ(r->GetFieldCount(), 6);  // Secret (hidden) and ThreadColumn are not taken; names are the column titles (code page)
  const char* names[] = {"N\xE4me", "Tags", "Amount", "Status", "When", "DSANoteID"};
  const std::u16string labels[] = {u"Näme", u"Tags", u"Amount", u"   ", u"When", u"DSANoteID"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r->GetFieldDef(i)->Name, names[i]) << i;
    EXPECT_EQ(r->GetFieldDef(i)->DisplayName, labels[i]) << i;
  }
  // List fields are declared multi-valued; the writer demotes those that never held two values.
  EXPECT_EQ(r->GetFieldDef(0)->DataType, dzWideString);
  EXPECT_EQ(r->GetFieldDef(1)->DataType, dzMvWideString);
  EXPECT_EQ(r->GetFieldDef(2)->DataType, dzFloat);
  EXPECT_EQ(r->GetFieldDef(3)->DataType, dzString);  // icon column
  EXPECT_EQ(r->GetFieldDef(4)->DataType, dzDateTime);
  EXPECT_EQ(r->GetFieldDef(5)->DataType, dzInteger);
  ASSERT_EQ(r->GetRecordCount(), 3);

  auto v = [&](int row, int f) { return r->GetValue(row, f, WholeValuePosition); };
  auto item = [&](int row, int f, int k) { return (*v(row, f).Items)[k]; };
  // Row order is the view's: Ärger, Bob, Cy.
  EXPECT_EQ(v(0, 0).AsWideString, u"Ärger");
  ASSERT_EQ(v(0, 1).ItemCount(), 2u);
  EXPECT_EQ(item(0, 1, 1).AsWideString, u"b");
  EXPECT_EQ(v(0, 2).AsDouble(), 1234567.891234567);  // every digit kept
  EXPECT_EQ(v(0, 3).AsString, "12");
  EXPECT_TRUE(r->IsNull(1, 3));  // "0"
  EXPECT_TRUE(r->IsNull(2, 3));  // "9999"
  EXPECT_TRUE(r->IsNull(2, 1));  // missing
  EXPECT_TRUE(r->IsNull(2, 2));
  EXPECT_TRUE(r->IsNull(2, 4));
  const double when = v(0, 4).AsDateTime();
  EXPECT_NEAR(when, EncodeDateTime(2024, 3, 31, 1, 30, 0, 250), 1e-9);
  EXPECT_NEAR(v(1, 4).AsDateTime(), EncodeDate(1901, 1, 2), 1e-9);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(v(row, 5).AsInteger(), -1);
    const AnsiString link = r->GetLinkText(row, 5);
    ASSERT_EQ(link.size(), 8u);
    EXPECT_EQ(link.find_first_not_of("0123456789ABCDEF"), AnsiString::npos);
  }
  EXPECT_EQ(r->FileInfo().Creator, u"Dostrel Cordane");
  EXPECT_EQ(r->FileInfo().LayoutSrc, u"layout.obwl");
  EXPECT_EQ(r->FileInfo().Generator, "<LN_VIEW Database=\"mixed.nsf\" ViewName=\"Mixed\"/>");
  EXPECT_EQ(calls.texts, (std::vector<std::string>{"3/3   100% complete"}));
}

TEST_F(MixedTest, LocaleEntryIsTheUserLocaleInFourHexDigits) {
  const LCID old = GetUserDefaultLCID();
  SetUserDefaultLCID(1031);
  ASSERT_TRUE(Generate(db, u"Mixed"));
  SetUserDefaultLCID(old);
  EXPECT_NE(dsatest::ReadBytes(file).find(std::string("0407")), std::string::npos);
  EXPECT_EQ(Read()->FileInfo().LocaleId, 1031u);
}

// Date-times before 1899-12-30 keep their time of day (the data file's sign rule: 1899-12-29
// 06:00 is -1.25), names outside the code page come back exactly from the Generator entry, and a
// column of a multi-line formula keeps its value.
class OddNamesTest : public GenerationTest {
 protected:
  test::TNotesTestWorld world{dsatest::World()};
  TDSALNDB db;
};

TEST_F(OddNamesTest, OldDateTimesAndNamesOutsideTheCodePageRoundTrip) {
  const WideString database = u"\u00D6de \u2713.nsf", view = u"Odd View \u2713 \u00C4";
  db.SetServerDB(u"", database);
  ASSERT_TRUE(Generate(db, view));
  auto r = Read();
  ASSERT_EQ(r->GetRecordCount(), 4);
  ASSERT_EQ(r->GetFieldDef(1)->DataType, dzDateTime);
  const double expected[] = {-1.25, EncodeDateTime(1850, 7, 1, 13, 28, 24, 780), EncodeDate(1850, 7, 1),
                             EncodeDateTime(1899, 12, 30, 18, 0, 0, 0)};
  for (int row = 0; row < 4; ++row) {
    const double v = r->GetValue(row, 1, WholeValuePosition).AsDateTime();
    EXPECT_NEAR(v, expected[row], 1e-9) << row << ": " << WideToUtf8(DateTimeToStr(v));
  }
  EXPECT_EQ(DateTimeToStr(r->GetValue(1, 1, WholeValuePosition).AsDateTime()), DateTimeToStr(expected[1]));
  // The multi-line formula column: its value as the view computes it, the line break kept.
  ASSERT_GE(r->GetFieldCount(), 3);
  const char16_t* names[] = {u"a", u"b", u"c", u"d"};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(r->GetValue(row, 2, WholeValuePosition).AsWideString, WideString(names[row]) + u"\r\n!") << row;
  // The entry is read as ANSI text, as the view grid reads it.
  TXmlDocument doc;
  doc.LoadFromWide(AnsiToWide(r->FileInfo().Generator));
  EXPECT_EQ(doc.DocumentElement().GetAttribute(u"Database"), database);
  EXPECT_EQ(doc.DocumentElement().GetAttribute(u"ViewName"), view);
}

TEST(DSAFormats, ProgressTextsPercentsNoteIdsAndGenerator) {
  // The percentage is refreshed every max(1, total div 100) rows, so at row 1000 of 1,584 it is
  // still that of row 990 (62.5, halved to even).
  struct Case { int count, total; const char* text; } cases[] = {
      {1000, 1000, "1000/1000   100% complete"}, {1000, 1584, "1000/1584   62% complete"},
      {1000, 8000, "1000/8000   12% complete"}, {1000, 2500, "1000/2500   40% complete"},
      {1, 8, "1/8   12% complete"}, {3, 8, "3/8   38% complete"}};
  for (const Case& c : cases) {
    TDSAProgressCounter p(c.total);
    for (int i = 0; i < c.count; ++i) p.Row();
    EXPECT_EQ(DSAProgressText(p.Count(), c.total, p.Percent()), c.text);
  }
  EXPECT_EQ(DSAProgressPercent(0, 0), 0);
  EXPECT_EQ(DSANoteIDText(2294), "000008F6");
  EXPECT_EQ(DSAGeneratorText(u"", u"", u""), "<LN_VIEW/>");
  // ANSI text: characters of the code page as they are, others as character references.
  EXPECT_EQ(DSAGeneratorText(u"Srv/Acme", u"a.nsf", u"Ü"), "<LN_VIEW Server=\"Srv/Acme\" Database=\"a.nsf\" ViewName=\"\xDC\"/>");
  EXPECT_EQ(DSAGeneratorText(u"", u"x\U0001F600.nsf", u"V \u2713 & <"),
            "<LN_VIEW Database=\"x&#128512;.nsf\" ViewName=\"V &#10003; &amp; &lt;\"/>");
}

TEST_F(MixedTest, DSANoteIdLinksAreTheDocumentsNoteIds) {
  ASSERT_TRUE(Generate(db, u"Mixed"));
  auto r = Read();
  TNotesDatabase ndb;
  ndb.SetPath(u"mixed.nsf");
  ndb.SetActive(true);
  for (int row = 0; row < r->GetRecordCount(); ++row) {
    const AnsiString link = r->GetLinkText(row, 5);
    const NOTEID id = NOTEID(std::stoul(link, nullptr, 16));
    std::unique_ptr<TNotesDocument> doc = TNotesDocument::Open(&ndb, id);
    const WideString name = r->GetValue(row, 0, WholeValuePosition).AsWideString;
    EXPECT_EQ(doc->GetItem("Name")->GetTextWide(), name) << link;
  }
}

TEST_F(MixedTest, ModelChangesTypesAddsFieldsAndFormulasWithCaptions) {
  TobColumnInfoList columns = {{u"", u"", u"", 0, 0, u"Kunde ✓", u"Näme", 2, true},
                               {u"", u"", u"", 0, 0, u"Amount", u"Amount", 0, true}};
  TobColumnInfoList fields = {{u"", u"", u"", 0, 0, u"Extra", u"Extra", 0, true}};
  TobColumnInfoList formulas = {{u"", u"", u"", 0, 2, u"Twice", u"Extra*2", 0, true}};
  TXmlDocument model;
  GetFieldsnFuncsLn2DozoXML(columns, fields, formulas, model);
  ASSERT_TRUE(Generate(db, u"Mixed", &model));
  auto r = Read();
  std::vector<std::string> names;
  std::vector<std::u16string> labels;
  for (int i = 0; i < r->GetFieldCount(); ++i) {
    names.push_back(r->GetFieldDef(i)->Name);
    labels.push_back(r->GetFieldDef(i)->DisplayName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"N\xE4me", "Amount", "Extra", "Twice", "DSANoteID"}));
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"Kunde ✓", u"Amount", u"Extra", u"Twice", u"DSANoteID"}));
  EXPECT_EQ(r->GetValue(1, 2, WholeValuePosition).AsDouble(), 8.0);
  EXPECT_EQ(r->GetValue(1, 3, WholeValuePosition).AsDouble(), 16.0);
}

// Formula columns written over several lines, as the formula dialog keeps them, generate the
// values they say, also after their model went through its stored text, and a line break inside
// a string of the formula stays in the value.
TEST_F(MixedTest, MultiLineFormulaColumnsGenerateTheirValues) {
  TobColumnInfoList columns = {{u"", u"", u"", 0, 0, u"Amount", u"Amount", 0, true}};
  TobColumnInfoList fields = {{u"", u"", u"", 0, 0, u"Extra", u"Extra", 0, true}};
  TobColumnInfoList formulas = {{u"", u"", u"", 0, 2, u"Steps", u"x := Extra;\r\ny := x * 2;\r\ny + 1", 0, true},
                                {u"", u"", u"", 0, 2, u"Lines", u"@Text(Extra) +\n\"\r\nend\"", 2, true}};
  TXmlDocument built;
  GetFieldsnFuncsLn2DozoXML(columns, fields, formulas, built);
  for (bool throughText : {false, true}) {
    SCOPED_TRACE(throughText ? "through the stored text" : "as built");
    TXmlDocument model;
    model.LoadFromUtf8(built.SaveToUtf8());
    ASSERT_TRUE(Generate(db, u"Mixed", throughText ? &model : &built));
    auto r = Read();
    int steps = -1, lines = -1;
    for (int i = 0; i < r->GetFieldCount(); ++i) {
      if (r->GetFieldDef(i)->Name == "Steps") steps = i;
      if (r->GetFieldDef(i)->Name == "Lines") lines = i;
    }
    ASSERT_GE(steps, 0);
    ASSERT_GE(lines, 0);
    EXPECT_EQ(r->GetValue(1, steps, WholeValuePosition).AsDouble(), 17.0);
    EXPECT_EQ(r->GetValue(1, lines, WholeValuePosition).AsWideString, u"8\r\nend");
  }
}

TEST_F(MixedTest, EmptyRequestedListKeepsOnlyFormulasAndNoteId) {
  TXmlDocument model;
  model.LoadFromUtf8("<COLUMNS_AND_FIELDS><REQUESTED_FIELDS/><FORMULAS>"
                     "<Formula Name='One' Formula='1' Checked='-1' LnDataType='0'/></FORMULAS></COLUMNS_AND_FIELDS>");
  ASSERT_TRUE(Generate(db, u"Mixed", &model));
  auto r = Read();
  ASSERT_EQ(r->GetFieldCount(), 2);
  EXPECT_EQ(r->GetFieldDef(0)->Name, "One");
  EXPECT_EQ(r->GetFieldDef(1)->Name, "DSANoteID");
}

TEST_F(MixedTest, DocumentUnderTwoCategoriesIsOneRowWithBothValues) {
  ASSERT_TRUE(Generate(db, u"By Region"));
  auto r = Read();
  ASSERT_EQ(r->GetRecordCount(), 3);
  int arger = 0;
  for (int row = 0; row < r->GetRecordCount(); ++row) {
    if (r->GetValue(row, 1, WholeValuePosition).AsWideString != u"Ärger") continue;
    ++arger;
    const TDozoVariant region = r->GetValue(row, 0, WholeValuePosition);
    ASSERT_EQ(region.ItemCount(), 2u);
    EXPECT_EQ((*region.Items)[0].AsWideString, u"North");
    EXPECT_EQ((*region.Items)[1].AsWideString, u"South");
  }
  EXPECT_EQ(arger, 1);
}

TEST_F(MixedTest, ClientFailuresShowTheirBoxAndLeaveNoFile) {
  struct Case { const char16_t* server; const char16_t* database; std::u16string box; uint32_t icon; } cases[] = {
      {u"", u"absent.nsf", u"Database not found", mb::IconWarning},
      {u"Down/Acme", u"mixed.nsf", u"Connection to the Server cannot be established. Please try again later.",
       mb::IconInformation},
  };
  for (const Case& c : cases) {
    dialogs->shown.clear();
    TDSALNDB other;
    other.SetServerDB(c.server, c.database);
    { std::ofstream(file) << ""; }  // the place-holder of a temporary name
    EXPECT_FALSE(Generate(other, u"Mixed"));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, c.box);
    EXPECT_EQ(dialogs->shown[0].flags & mb::IconInformation, c.icon & mb::IconInformation);
  }
  // A file that had content before the run is not the run's to remove.
  { std::ofstream(file) << "old"; }
  dialogs->shown.clear();
  TDSALNDB odd;
  odd.SetServerDB(u"Odd/Acme", u"mixed.nsf");
  EXPECT_FALSE(Generate(odd, u"Mixed"));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(dialogs->shown[0].text.find(u"$0FA0"), std::u16string::npos);
  EXPECT_EQ(dsatest::ReadBytes(file), "old");
}

TEST_F(MixedTest, WriterFailureFailsTheRunAndRemovesTheFile) {
  // A file name in a folder that does not exist: the writer cannot assemble.
  file = file + ".missing/x.dozo";
  TDateTime since = 0;
  EXPECT_ANY_THROW(db.GenerateDozoFile(file, since, true, nullptr, u"Mixed", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MixedTest, NoModifiedDocumentsWithoutForceWritesNothing) {
  std::filesystem::remove(file);
  TDateTime since = EncodeDate(2100, 1, 1);
  EXPECT_FALSE(db.GenerateDozoFile(file, since, false, nullptr, u"Mixed", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(since, EncodeDate(2100, 1, 1));  // the time the query answered for
  EXPECT_GT(since, EncodeDate(2000, 1, 1));
  // Forced, the same query writes a file without rows.
  since = EncodeDate(2100, 1, 1);
  ASSERT_TRUE(db.GenerateDozoFile(file, since, true, nullptr, u"Mixed", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(Read()->GetRecordCount(), 0);
}

TEST_F(MixedTest, ModifiedSinceTakesOnlyTheChangedDocuments) {
  TDateTime since = EncodeDate(1990, 1, 1);
  const TDateTime before = Now();
  ASSERT_TRUE(db.GenerateDozoFile(file, since, false, nullptr, u"Mixed", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(Read()->GetRecordCount(), 3);
  EXPECT_GE(since, before);  // taken before the view read
}

TEST_F(MixedTest, DesignQuestionsAnswerColumnsCategoriesAndOtherFields) {
  TobColumnInfoList cols;
  db.GetViewColumns(cols, u"Mixed");
  std::vector<std::u16string> names;
  for (const TobColumnInfo& c : cols) names.push_back(c.Name);
  // Every visible column, the thread column too.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Näme", u"Tags", u"Amount", u"Status", u"When", u"T"}));
  EXPECT_EQ(cols[0].Server, u"");
  EXPECT_EQ(cols[0].Database, u"mixed.nsf");
  EXPECT_EQ(cols[0].View, u"Mixed");
  EXPECT_EQ(cols[2].DataType, int32_t(ldNumber));
  EXPECT_FALSE(cols[0].Checked);

  TWideStringList cats;
  db.GetCategoryColumnNames(cats, u"By Region");
  ASSERT_EQ(cats.Count(), 1);
  EXPECT_EQ(cats.Strings(0), u"Region");

  TobColumnInfoList other;
  db.GetNonColumnFields(other, u"Mixed");
  std::vector<std::u16string> fields;
  for (const TobColumnInfo& c : other) {
    fields.push_back(c.Name);
    EXPECT_TRUE(c.Checked);
    EXPECT_TRUE(c.Database.empty());
  }
  std::sort(fields.begin(), fields.end());
  // The dataset's special field counts as a document field too.
  EXPECT_EQ(fields, (std::vector<std::u16string>{u"$RecordID", u"Extra", u"Form", u"Region"}));
}

TEST_F(MixedTest, DesignQuestionOnAMissingDatabaseShowsItsName) {
  TDSALNDB other;
  other.SetServerDB(u"", u"absent.nsf");
  TobColumnInfoList cols;
  other.GetViewColumns(cols, u"Mixed");
  EXPECT_TRUE(cols.empty());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Database !!absent.nsf not found");
}

// The view's design in one read.
TEST_F(MixedTest, TheDesignInOneReadEqualsBothQuestions) {
  for (const char16_t* view : {u"Mixed", u"By Region"}) {
    TobColumnInfoList cols, other, oneCols, oneOther;
    db.GetViewColumns(cols, view);
    db.GetNonColumnFields(other, view);
    db.GetViewDesign(oneCols, oneOther, view);
    EXPECT_FALSE(cols.empty());
    EXPECT_EQ(oneCols, cols) << WideToUtf8(view);
    EXPECT_EQ(oneOther, other) << WideToUtf8(view);
  }
  // A missing database: one box, both lists empty.
  TDSALNDB absent;
  absent.SetServerDB(u"", u"absent.nsf");
  TobColumnInfoList cols = {TobColumnInfo{}}, other = {TobColumnInfo{}};
  absent.GetViewDesign(cols, other, u"Mixed");
  EXPECT_TRUE(cols.empty());
  EXPECT_TRUE(other.empty());
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Database !!absent.nsf not found");
}

TEST(DSAGlobal, MissingGlobalThreadRaisesTheFixedMessage) {
  try {
    DSALNDBThread();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Global TDSALNDBThread is not initialized properly.");
  }
}

class ManyRowsTest : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    db.SetServerDB(u"", u"mixed.nsf");
  }
  test::TNotesTestWorld world{dsatest::World(2497)};  // 2500 rows
  TDSALNDB db;
};

TEST_F(ManyRowsTest, ProgressEveryThousandRowsAndAtTheEnd) {
  Calls calls;
  ASSERT_TRUE(Generate(db, u"Mixed", nullptr, &calls));
  EXPECT_EQ(calls.texts, (std::vector<std::string>{"1000/2500   40% complete", "2000/2500   80% complete",
                                                   "2500/2500   100% complete"}));
  EXPECT_EQ(Read()->GetRecordCount(), 2500);
}

TEST_F(ManyRowsTest, ProgressThatNeverContinuesStopsAfterAThousandRows) {
  Calls calls;
  calls.answer = false;
  ASSERT_TRUE(Generate(db, u"Mixed", nullptr, &calls));
  EXPECT_EQ(calls.texts, (std::vector<std::string>{"1000/2500   40% complete", "2500/2500   100% complete"}));
  auto r = Read();
  EXPECT_EQ(r->GetRecordCount(), 1000);
  EXPECT_EQ(r->GetValue(999, 5, WholeValuePosition).AsInteger(), -1);
}

}  // namespace
