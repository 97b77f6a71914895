// The frame's fields, formulas, type changes and synchronize on a plain view, against a
// recording client layer and a cache index of the test's own: what is regenerated with which
// model, what the cache index keeps, the messages, and the state around a synchronize.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "NetHttp.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "OB_CONSTS.h"
#include "RtlServices.h"
#include "UiActions.h"
#include "uCoreCommonConsts.h"
#include "uDSAAddFormulaDlg.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSALNConsts.h"
#include "uLnObaFrame.h"
#include "obLnDSASideBar.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class TRecordingNotes : public ILnObaNotes {
 public:
  bool failGeneration = false;
  std::vector<std::string> models;  // the model of each generation ("" without one)
  std::vector<std::string> saved;
  void SetServerDB(const WideString&, const WideString&) override {}
  void Connect(const WideString&, const WideString&) override {}
  bool DBIsOpen() override { return true; }
  void DBOpen() override {}
  bool DBIsIndexed(const WideString&, const WideString&) override { return false; }
  void GenerateDozoFile(const AnsiString& fileName, TDateTime& since, bool, const TXmlDocument* model,
                        const WideString&, TNotesDocumentCollection*, TDSAProgressProc, void*) override {
    models.push_back(model ? model->SaveToUtf8() : std::string());
    if (failGeneration) return;
    std::ofstream(fileName, std::ios::binary) << "generated";
    since = 46000.5;
  }
  void GetViewColumnNames(const WideString&, const WideString&, const WideString&, std::vector<WideString>&) override {}
  bool GetCachedDozo(const WideString&, const WideString&, const WideString&, TDateTime&, AnsiString&) override {
    return false;
  }
  bool SaveCachedDozo(const AnsiString& file, const WideString&, const WideString&, TDateTime,
                      const WideString& view) override {
    saved.push_back(WideToUtf8(view));
    return true;
  }
  void SaveCachedFormulas(const WideString&, const WideString&, const WideString&, const TobColumnInfoList&) override {}
  bool CacheTime(const WideString&, const WideString&, const WideString&, TDateTime&) override { return false; }
  void GetListOfViews(const WideString&, const WideString&, TWideStrings&, bool) override {}
};

class TTestFrame : public TLnObaFrame {
 public:
  explicit TTestFrame(TLnObaServices services) : TLnObaFrame(nullptr, nullptr, std::move(services)) {}
  std::vector<std::string> opened;
  TobColumnInfoList columns, fields;
  void OpenDataFile(const AnsiString& fileName) override { opened.push_back(fileName); }
  void ReadViewDesign(const WideString&, const WideString&, const WideString&, TobColumnInfoList& c,
                      TobColumnInfoList& f) override {
    c = columns;
    f = fields;
  }
};

// Data columns of a grid as the model writer reads them.
class TColumns : public IobGridColumnSource {
 public:
  std::vector<std::pair<WideString, uint8_t>> cols;
  int ColumnCount() const override { return int(cols.size()); }
  bool IsDataColumn(int) const override { return true; }
  WideString ColumnFieldName(int i) const override { return cols[size_t(i)].first; }
  WideString ColumnCaption(int i) const override { return cols[size_t(i)].first; }
  uint8_t ColumnDozoType(int i) const override { return cols[size_t(i)].second; }
};

TobColumnInfo Field(const char16_t* name) {
  TobColumnInfo c;
  c.Database = u"sales.nsf";
  c.View = u"By Region";
  c.Formula = name;
  c.Name = name;
  return c;
}

class LnObaFrameFields : public test::TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeWorld(nsf::DemoWorldDescription(10));
    OverrideNetOnlineCheck([] { return NotesWorld::IsOnline(); });
    NotesWorld::SetOnline(1);
    test::ResetLaunchState();
    SetCacheIndexFileName(dir.Path() + "/DSACache.xml");
    ASSERT_TRUE(WriteCacheEntry(u"", u"sales.nsf", u"By Region", "1F2", "cached.dozo"));
    AddCachedFormula(u"", u"sales.nsf", u"By Region", u"Price - Cost", u"Net");
    AddCachedFormula(u"", u"sales.nsf", u"By Region", u"Amount > 100", u"Big");
    AddCachedFormula(u"", u"sales.nsf", u"By Region", u"@Year(Date)", u"Year");
    auto n = std::make_unique<TRecordingNotes>();
    notes = n.get();
    auto f = std::make_unique<test::TQuietFeedback>();
    feedback = f.get();
    TLnObaServices services;
    services.Notes = std::move(n);
    services.Feedback = std::move(f);
    services.TempRoot = dir.Path() + "/";
    services.NotesDataDir = dir.Path() + "/data/";
    frame = std::make_unique<TTestFrame>(std::move(services));
    frame->ServerName = u"";
    frame->DatabaseName = u"sales.nsf";
    frame->ViewName = u"By Region";
    frame->LinkedViewMode = 1;
    frame->columns = {Field(u"Region"), Field(u"Amount")};
    frame->fields = {Field(u"Notes"), Field(u"Phone")};
  }
  void TearDown() override {
    frame.reset();
    SetCacheIndexFileName("");
    NotesWorld::SetOnline(-1);
    OverrideNetOnlineCheck(nullptr);
    DSaConsts().Aborted = false;
    TAddinDialogTest::TearDown();
  }
  std::vector<std::string> Cached() {
    TobColumnInfoList list;
    GetCachedFormulas(u"", u"sales.nsf", u"By Region", list);
    std::vector<std::string> out;
    for (const TobColumnInfo& f : list) out.push_back(WideToUtf8(f.Name + u"=" + f.Formula));
    return out;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& s : dialogs->shown) out.push_back(WideToUtf8(s.text));
    return out;
  }
  AnsiString CacheTime() {
    AnsiString t;
    GetTheCacheTimeForCurrentView(u"", u"sales.nsf", u"By Region", true, t, u"");
    return t;
  }
  // Answers the next formula dialog.
  static void Answer(const WideString& name, const WideString& formula, bool ok = true) {
    test::OnModal<TuDSAAddFormulaDlg>([=](TuDSAAddFormulaDlg& d) {
      if (d.edtCaption->Enabled()) d.edtCaption->SetEditText(name);
      d.edtFormula->SetText(formula);
      d.SetModalResult(ok ? mrOk : mrCancel);
    });
  }
  test::TTempDir dir;
  TRecordingNotes* notes = nullptr;
  test::TQuietFeedback* feedback = nullptr;
  std::unique_ptr<TTestFrame> frame;
};

}  // namespace

TEST_F(LnObaFrameFields, RefreshFillsThePageFromTheDesignAndTheCachedFormulas) {
  frame->RefreshFieldsExplorer();
  TobColumnInfoList fields, formulas;
  auto* page = frame->SideBar->FieldsPage();
  ASSERT_NE(page, nullptr);
  page->GetSelections(fields, formulas);
  ASSERT_EQ(formulas.size(), 3u);
  EXPECT_EQ(formulas[0].Name, u"Big");  // the page sorts them
  EXPECT_TRUE(fields.empty());           // nothing shown yet, nothing applied
}

TEST_F(LnObaFrameFields, ATypeChangeRewritesOnlyTheNamedLnDataType) {
  TColumns grid;
  grid.cols = {{u"Region", 7}, {u"Amount", 2}, {u"Date", 4}};
  frame->ApplyTypeChanges(grid, {TobTypeChangeInfo{"Amount", 2}});
  ASSERT_EQ(notes->models.size(), 1u);
  TXmlDocument expect, got;
  GetLn2DozoXML(grid, expect);
  got.LoadFromUtf8(notes->models[0]);
  const auto cols = got.DocumentElement().FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN");
  const auto was = expect.DocumentElement().FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[1].GetAttribute(u"LnDataType"), u"2");
  EXPECT_EQ(was[1].GetAttribute(u"LnDataType"), u"0");
  EXPECT_EQ(cols[0].GetAttribute(u"LnDataType"), was[0].GetAttribute(u"LnDataType"));
  EXPECT_EQ(cols[2].GetAttribute(u"LnDataType"), was[2].GetAttribute(u"LnDataType"));
  EXPECT_EQ(frame->opened.size(), 1u);
}

TEST_F(LnObaFrameFields, ATypeChangeNamesItsColumnInTheAnsiCodePage) {
  // Field names of the grid are 8-bit in the ANSI code page, as the change items carry them.
  TColumns grid;
  grid.cols = {{u"N\u00e4me", 7}, {u"Amount", 2}};
  frame->ApplyTypeChanges(grid, {TobTypeChangeInfo{WideToAnsi(u"N\u00e4me"), 0}});
  ASSERT_EQ(notes->models.size(), 1u);
  TXmlDocument got;
  got.LoadFromUtf8(notes->models[0]);
  const auto cols = got.DocumentElement().FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].GetAttribute(u"LnDataType"), u"0");
  EXPECT_EQ(cols[1].GetAttribute(u"LnDataType"), u"0");
}

TEST_F(LnObaFrameFields, AddFormulaRefusesErrorsAndDuplicatesAndStoresANewOneUnchecked) {
  Answer(u"Bad", u"Price * ");
  frame->AddFormula();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  uint16_t o = 0, l = 0;
  WideString message;
  ASSERT_TRUE(CheckFormulaSyntax(u"Price * ", o, l, message));
  EXPECT_EQ(dialogs->shown[0].text, message);
  Answer(u"net", u"1 + 1");  // the name, in another case
  frame->AddFormula();
  Answer(u"Other", u"Amount > 100");  // the text
  frame->AddFormula();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{WideToUtf8(message), "Formula Already Exists", "Formula Already Exists"}));
  EXPECT_EQ(Cached(), (std::vector<std::string>{"Net=Price - Cost", "Big=Amount > 100", "Year=@Year(Date)"}));

  Answer(u"Double", u"Amount * 2");
  frame->AddFormula();
  EXPECT_EQ(Cached().back(), "Double=Amount * 2");
  TobColumnInfoList fields, formulas;
  frame->SideBar->GetSelections(fields, formulas);
  ASSERT_EQ(formulas.size(), 4u);
  for (const TobColumnInfo& f : formulas)
    if (f.Name == u"Double") { EXPECT_FALSE(f.Checked); }
  EXPECT_TRUE(notes->models.empty());  // no regeneration
}

TEST_F(LnObaFrameFields, EditingToAnotherFormulasTextIsRefused) {
  Answer(u"", u"Amount > 100");
  frame->EditFormula(u"Net");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Formula Already Exists"}));
  EXPECT_TRUE(notes->models.empty());
  // A new text is stored and regenerated with.
  Answer(u"", u"Price - Cost - Tax");
  frame->EditFormula(u"Net");
  EXPECT_EQ(Cached()[0], "Net=Price - Cost - Tax");
  ASSERT_EQ(notes->models.size(), 1u);
  EXPECT_NE(notes->models[0].find("Price - Cost - Tax"), std::string::npos);
}

TEST_F(LnObaFrameFields, DeleteAsksFirstAndRemovesExactlyThatFormula) {
  dialogs->QueueAnswer(id::No);
  frame->DeleteFormula(u"Big");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Do you wish to delete the function \"Big\"?");
  EXPECT_EQ(Cached().size(), 3u);
  dialogs->QueueAnswer(id::Yes);
  frame->DeleteFormula(u"Big");
  EXPECT_EQ(Cached(), (std::vector<std::string>{"Net=Price - Cost", "Year=@Year(Date)"}));
  ASSERT_EQ(notes->models.size(), 1u);
  EXPECT_EQ(notes->models[0].find("Amount &gt; 100"), std::string::npos);
}

TEST_F(LnObaFrameFields, ApplyRegeneratesWithTheTickedFieldsAndFormulas) {
  frame->RefreshFieldsExplorer();
  auto* page = frame->SideBar->FieldsPage();
  page->CheckByNames({u"Phone"}, {u"Year"});
  frame->ApplyFieldsAndFormulae();
  ASSERT_EQ(notes->models.size(), 1u);
  TobColumnInfoList fields, formulas;
  page->GetSelections(fields, formulas);
  TXmlDocument expect;
  GetFieldsnFuncsLn2DozoXML({}, fields, formulas, expect);
  EXPECT_EQ(notes->models[0], expect.SaveToUtf8());
  EXPECT_NE(notes->models[0].find("Phone"), std::string::npos);
  TobColumnInfoList cached;
  GetCachedFormulas(u"", u"sales.nsf", u"By Region", cached);
  for (const TobColumnInfo& f : cached) EXPECT_EQ(f.Checked, f.Name == u"Year") << WideToUtf8(f.Name);
}

TEST_F(LnObaFrameFields, SynchronizeKeepsTheCaptionAndTheGroupingAndOnlyNewDataIsFresh) {
  std::vector<WideString> captions;
  frame->Toolbar.SmartViewCaption = [&](const WideString& c) { captions.push_back(c); };
  // The entry's time made old, so that a refresh shows.
  {
    const std::string index = dir.Path() + "/DSACache.xml";
    std::ifstream in(index, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find("CachedAt=\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 10, text.find('"', at + 10) - (at + 10), "01-01-2020 10.00.00");
    std::ofstream(index, std::ios::binary | std::ios::trunc) << text;
  }
  const AnsiString before = CacheTime();
  ASSERT_EQ(before, "01-01-2020 10.00.00");
  // A failed generation: nothing opened, the entry's time untouched, the frame idle again.
  notes->failGeneration = true;
  frame->Synchronize();
  EXPECT_EQ(CacheTime(), before);
  EXPECT_TRUE(frame->opened.empty());
  EXPECT_EQ(frame->BusyState(), 0);
  EXPECT_FALSE(frame->GroupByViewCategories);
  EXPECT_EQ(captions.back(), u"Smart Views");
  ASSERT_FALSE(feedback->splash.empty());
  EXPECT_EQ(feedback->splash.back().substr(0, 50), "Dostrel Verozavir is synchronizing the DB with the");

  notes->failGeneration = false;
  frame->SmartViewName = u"Q3 review";
  frame->Synchronize();
  EXPECT_EQ(frame->opened.size(), 1u);
  EXPECT_EQ(notes->saved, (std::vector<std::string>{"By Region"}));
  EXPECT_EQ(captions.back(), u"Q3 review");
  EXPECT_NE(CacheTime(), before);
  // Busy until the document loads: a second synchronize and a side-bar open are ignored.
  EXPECT_EQ(frame->BusyState(), 1);
  frame->Synchronize();
  frame->OpenFromSideBar(u"", u"sales.nsf", u"By Date");
  EXPECT_EQ(notes->models.size(), 2u);
  EXPECT_EQ(frame->ViewName, u"By Region");
  ASSERT_NE(frame->FindAction("actSynchronize"), nullptr);
  EXPECT_TRUE(frame->FindAction("actSynchronize")->Enabled());
}

TEST_F(LnObaFrameFields, SynchronizeOfflineDoesNothing) {
  NotesWorld::SetOnline(0);
  frame->Synchronize();
  EXPECT_TRUE(notes->models.empty());
  EXPECT_EQ(frame->BusyState(), 0);
}
