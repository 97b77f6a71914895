// The frame's smart views: merging the cached and the layout's formulas, the client data type of
// a data-file type code, and over the demo world's "By Region" applying, regenerating, the menu,
// the access choices of saving and the refusals of saving over.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "ByRegionGrossData.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "uDSAConsts.h"
#include "uDSAConvertUtils.h"
#include "uDSALNDB.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "uSaveLayoutDlg.h"
#include "uDSAOrganizeSmartViewsDlg.h"
#include "uLnObaFrame.h"

using namespace dozo;

namespace {

TobColumnInfo F(const char16_t* name, const char16_t* formula, bool checked, int32_t type = 2) {
  TobColumnInfo c;
  c.ColumnKind = 2;
  c.Name = name;
  c.Formula = formula;
  c.Checked = checked;
  c.DataType = type;
  return c;
}

std::vector<std::string> Describe(const TobColumnInfoList& list) {
  std::vector<std::string> out;
  for (const TobColumnInfo& c : list)
    out.push_back(WideToUtf8(c.Server) + "|" + WideToUtf8(c.View) + "|" + WideToUtf8(c.Name) + "=" +
                  WideToUtf8(c.Formula) + "/" + (c.Checked ? "1" : "0") + "/" + std::to_string(c.DataType));
  return out;
}

}  // namespace

TEST(SmartViewFormulas, MergeTakesTheCachedFirstWithTheLayoutsCheckStateThenTheLayoutsOwn) {
  TobColumnInfo cachedA = F(u"Gross", u"Quantity * Price", false, 0);
  cachedA.Server = u"Srv";
  cachedA.View = u"By Region";
  struct Case {
    const char* name;
    TobColumnInfoList cached, layout;
    bool linked;
    std::vector<std::string> merged;
  } cases[] = {
      {"both empty", {}, {}, false, {}},
      {"cached only: kept as it is", {cachedA}, {}, false, {"Srv|By Region|Gross=Quantity * Price/0/0"}},
      {"the layout checks a cached one (name without case), its text stays the cache's",
       {cachedA},
       {F(u"GROSS", u"other text", true, 2)},
       false,
       {"Srv|By Region|Gross=Quantity * Price/1/0"}},
      {"the layout's own come after, without server and view",
       {cachedA},
       {[] {
         TobColumnInfo l = F(u"Net", u"Amount - Tax", true, 0);
         l.Server = u"Other";
         l.View = u"Orders";
         return l;
       }()},
       false,
       {"Srv|By Region|Gross=Quantity * Price/0/0", "||Net=Amount - Tax/1/0"}},
      {"in linked-view mode the layout's side comes along",
       {},
       {[] {
         TobColumnInfo l = F(u"Net", u"Amount - Tax", false, 0);
         l.Server = u"Other";
         l.View = u"Orders";
         return l;
       }()},
       true,
       {"Other|Orders|Net=Amount - Tax/0/0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(MergeFormulaLists(c.cached, c.layout, c.linked)), c.merged) << c.name;
}

TEST(SmartViewFormulas, NoCapOnTheMergedList) {
  TobColumnInfoList cached, layout;
  for (int i = 0; i < 300; ++i) cached.push_back(F(Utf8ToWide("c" + std::to_string(i)).c_str(), u"1", false));
  for (int i = 0; i < 300; ++i) layout.push_back(F(Utf8ToWide("l" + std::to_string(i)).c_str(), u"2", true));
  EXPECT_EQ(MergeFormulaLists(cached, layout, false).size(), 600u);
}

TEST(SmartViewFormulas, TheClientDataTypeOfATypeCodeIgnoresTheTopBit) {
  const int32_t expected[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, -1, -1, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, -1};
  for (int code = 0; code < 22; ++code) {
    EXPECT_EQ(NotesDataTypeOfTypeCode(uint8_t(code)), expected[code]) << code;
    EXPECT_EQ(NotesDataTypeOfTypeCode(uint8_t(code | 128)), expected[code]) << (code | 128);
  }
}

// ---- the frame over the demo world's "By Region" -------------------------------------------------

namespace {

namespace fs = std::filesystem;

// The client layer: a generation copies the prepared data file and records its model.
class TSmartViewNotes : public ILnObaNotes {
 public:
  std::string dataFile;
  TobColumnInfoList nonColumn;
  std::vector<std::string> generations;
  int formulaSaves = 0;
  void SetServerDB(const WideString&, const WideString&) override {}
  void Connect(const WideString&, const WideString&) override {}
  bool DBIsOpen() override { return true; }
  void DBOpen() override {}
  bool DBIsIndexed(const WideString&, const WideString&) override { return false; }
  void GenerateDozoFile(const AnsiString& fileName, TDateTime&, bool, const TXmlDocument* model, const WideString&,
                        TNotesDocumentCollection*, TDSAProgressProc, void*) override {
    generations.push_back(model && model->DocumentElement() ? WideToUtf8(model->DocumentElement().OuterXml(false))
                                                            : std::string());
    fs::copy_file(dataFile, fileName, fs::copy_options::overwrite_existing);
  }
  void GetViewColumnNames(const WideString&, const WideString&, const WideString&, std::vector<WideString>&) override {}
  bool GetCachedDozo(const WideString&, const WideString&, const WideString&, TDateTime&, AnsiString&) override {
    return false;
  }
  bool SaveCachedDozo(const AnsiString&, const WideString&, const WideString&, TDateTime, const WideString&) override {
    return true;
  }
  void SaveCachedFormulas(const WideString&, const WideString&, const WideString&, const TobColumnInfoList&) override {
    ++formulaSaves;
  }
  bool CacheTime(const WideString&, const WideString&, const WideString&, TDateTime&) override { return false; }
  void GetListOfViews(const WideString&, const WideString&, TWideStrings&, bool) override {}
  int nonColumnAsks = 0;
  void GetNonColumnFields(const WideString&, const WideString&, const WideString&, TobColumnInfoList& fields) override {
    ++nonColumnAsks;
    fields = nonColumn;
  }
};

class SmartViewFrameTest : public test::TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeAddinWorld(nsf::DemoWorldDescription(40));  // the add-in's online test answers from the world
    StartupLnObaFrame();
    // The view's data with the formula column "Gross", as a smart view's generation writes it.
    dataFile = dir.Path() + "/By Region.dozo";
    ASSERT_TRUE(test::WriteByRegionWithGross(dataFile));
    auto n = std::make_unique<TSmartViewNotes>();
    notes = n.get();
    notes->dataFile = dataFile;
    TLnObaServices services;
    services.Notes = std::move(n);
    services.Feedback = std::make_unique<test::TQuietFeedback>();
    services.TempRoot = dir.Path() + "/";
    services.NotesDataDir = dir.Path() + "/data/";
    frame = std::make_unique<TLnObaFrame>(nullptr, nullptr, std::move(services));
    frame->ServerName = u"";
    frame->DatabaseName = u"sales.nsf";
    frame->ViewName = u"By Region";
    frame->LinkedViewMode = 1;
    Open();
  }
  void TearDown() override {
    frame.reset();
    NotesWorld::SetOnline(-1);
    test::ResetLaunchState();
    TAddinDialogTest::TearDown();
  }
  void Open() {
    frame->OpenURL(u"FILE://" + Utf8ToWide(dataFile));
    frame->TimerTimer();
    ASSERT_NE(frame->MainDBGrid(), nullptr);
  }
  TobgColumn* Col(const char* field) const { return frame->MainDBGrid()->FindColumnByFieldName(field); }
  // A smart view of the current layout, stored and read back.
  TdsaLayoutRecord& StoreCurrentLayout(const std::function<void(TXmlNode table)>& edit = {}) {
    TdsaLayoutRecord r;
    r.LayoutName = u"Test";
    r.ViewName = u"By Region";
    r.SourceDatabase = u"sales.nsf";
    r.SetPublicAccess();
    r.Layout = std::make_unique<TXmlDocument>();
    frame->LayoutToModel(*r.Layout);
    EXPECT_TRUE(r.Layout->DocumentElement());
    if (edit) edit(r.Layout->DocumentElement().FindChildElement(u"TABLE"));
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    EXPECT_TRUE(r.Save(db));
    frame->LoadSmartViews();
    EXPECT_EQ(frame->LayoutRecords.Count(), 1);
    return *frame->LayoutRecords.GetItem(0);
  }
  static void DropColumn(TXmlNode table, const char16_t* name) {
    TXmlNode cols = table.FindChildElement(u"COLUMNS");
    for (TXmlNode c = cols.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement() && c.GetAttribute(u"Name") == name) {
        cols.RemoveChild(c);
        return;
      }
  }
  static void SetColumn(TXmlNode table, const char16_t* name, const char16_t* attribute, const char16_t* value) {
    for (TXmlNode c = table.FindChildElement(u"COLUMNS").FirstChild(); c; c = c.NextSibling())
      if (c.IsElement() && c.GetAttribute(u"Name") == name) c.SetAttribute(attribute, value);
  }
  static void AddColumn(TXmlNode table, const char16_t* name) {
    TXmlNode c = table.FindChildElement(u"COLUMNS").AppendElement(u"COLUMN");
    c.SetAttribute(u"Name", name);
    c.SetAttribute(u"LnFormulaColumn", u"0");
  }

  test::TTempDir dir;
  std::string dataFile;
  TSmartViewNotes* notes = nullptr;
  std::unique_ptr<TLnObaFrame> frame;
};

}  // namespace

TEST_F(SmartViewFrameTest, ACompleteLayoutAppliesAndHidesTheDataColumnsItDoesNotName) {
  const TdsaLayoutRecord& r = StoreCurrentLayout([](TXmlNode t) { DropColumn(t, u"Customer"); });
  ASSERT_TRUE(Col("Customer")->Visible);
  frame->ApplySmartViewFromSideBar(r.NoteID, r.LayoutName);
  EXPECT_TRUE(notes->generations.empty());
  EXPECT_FALSE(Col("Customer")->Visible);
  EXPECT_TRUE(Col("Region")->Visible);
  EXPECT_EQ(frame->SmartViewName, u"Test");
  EXPECT_EQ(notes->formulaSaves, 1);
  // Every column it names is in the data: the view's documents are not scanned for more fields.
  EXPECT_EQ(notes->nonColumnAsks, 0);
}

TEST_F(SmartViewFrameTest, WhatTheDataLacksRegeneratesAndTheOwnColumnsNeverDo) {
  struct Case {
    const char* name;
    std::function<void(TXmlNode)> edit;
    TobColumnInfoList nonColumn;
    bool regenerates;
  } cases[] = {
      {"the generation's own columns", [](TXmlNode t) { AddColumn(t, u"DSANoteID"); AddColumn(t, u"Seq.No."); }, {},
       false},
      {"a field that is not a view column",
       [](TXmlNode t) { AddColumn(t, u"Product"); },
       {[] {
         TobColumnInfo f;
         f.Name = f.Formula = u"Product";
         return f;
       }()},
       true},
      {"another data type", [](TXmlNode t) { SetColumn(t, u"Amount", u"LnDataType", u"2"); }, {}, true},
      {"an unknown column", [](TXmlNode t) { AddColumn(t, u"Nowhere"); }, {}, true},
  };
  for (const auto& c : cases) {
    notes->generations.clear();
    notes->nonColumn = c.nonColumn;
    {
      // Each case stores over the one before.
      TNotesDatabase db;
      db.Open(u"", u"sales.nsf");
      frame->LoadSmartViews();
      for (int i = 0; i < frame->LayoutRecords.Count(); ++i) {
        TdsaLayoutRecord* old = frame->LayoutRecords.GetItem(i);
        NSFNoteDelete(db.Handle(), NoteIDFromText(WideToUtf8(old->NoteID)), 0);
      }
    }
    const TdsaLayoutRecord& r = StoreCurrentLayout(c.edit);
    frame->ApplySmartViewFromSideBar(r.NoteID, r.LayoutName);
    EXPECT_EQ(notes->generations.size(), c.regenerates ? 1u : 0u) << c.name;
    if (frame->MainDBGrid() == nullptr) Open();
  }
}

TEST_F(SmartViewFrameTest, OfflineTheSideBarAppliesNothingButTheMenuDoes) {
  const TdsaLayoutRecord& r = StoreCurrentLayout([](TXmlNode t) { DropColumn(t, u"Customer"); });
  NotesWorld::SetOnline(0);
  frame->ApplySmartViewFromSideBar(r.NoteID, r.LayoutName);
  EXPECT_TRUE(Col("Customer")->Visible);
  EXPECT_NE(frame->SmartViewName, u"Test");
  TPopupMenu menu;
  frame->BuildSmartViewMenu(menu);
  ASSERT_EQ(menu.Items()->Count(), 2);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), u"None");
  auto* item = dynamic_cast<TLayoutMenuItem*>(menu.Items()->Items(1));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->LayoutID, r.NoteID);
  item->Click();
  EXPECT_FALSE(Col("Customer")->Visible);
  EXPECT_EQ(frame->SmartViewName, u"Test");
  // Built again, the current one is checked.
  frame->BuildSmartViewMenu(menu);
  EXPECT_TRUE(menu.Items()->Items(1)->Checked());
}

TEST_F(SmartViewFrameTest, SavingAsGivesEachChoiceItsAccessLists) {
  struct Case {
    int access;
    std::vector<std::string> readers, authors;  // given by the dialog
    std::vector<std::string> storedReaders;
  } cases[] = {
      {TfrmSaveLayout::kOnlyMe, {}, {}, {"CN=Local User/O=Dozo", "[ReportAdmin]"}},
      {TfrmSaveLayout::kAnyone, {}, {}, {"*", "CN=Local User/O=Dozo", "[ReportAdmin]"}},
      {TfrmSaveLayout::kCustom, {"CN=Ann Lee/OU=Sales/O=Dozo", "CN=Local User/O=Dozo"}, {"CN=Bob Stone/O=Dozo"},
       {"CN=Ann Lee/OU=Sales/O=Dozo", "CN=Local User/O=Dozo", "[ReportAdmin]"}},
      {TfrmSaveLayout::kCustom, {}, {}, {"CN=Local User/O=Dozo", "[ReportAdmin]"}},  // empty custom: only me
  };
  int n = 0;
  for (const auto& c : cases) {
    const WideString name = Utf8ToWide("View " + std::to_string(++n));
    test::OnModal<TfrmSaveLayout>([&](TfrmSaveLayout& d) {
      d.edtName->SetEditText(name);
      d.rgAccessRights->SetItemIndex(c.access);
      for (const auto& r : c.readers) d.Readers.Add(r);
      for (const auto& a : c.authors) d.Authors.Add(a);
      d.btnOk->Click();
    });
    frame->SaveSmartViewAs();
    EXPECT_EQ(frame->SmartViewName, name);
    TdsaLayoutRecord* saved = nullptr;
    for (int i = 0; i < frame->LayoutRecords.Count(); ++i)
      if (frame->LayoutRecords.GetItem(i)->LayoutName == name) saved = frame->LayoutRecords.GetItem(i);
    ASSERT_NE(saved, nullptr) << n;
    std::vector<std::string> readers;
    for (int i = 0; i < saved->Readers.Count(); ++i) readers.push_back(saved->Readers.Get(i));
    EXPECT_EQ(readers, c.storedReaders) << n;
    ASSERT_TRUE(saved->Layout && saved->Layout->DocumentElement()) << n;
  }
  // Another user sees what anyone may read and what names him.
  NotesWorld::SetCurrentUser("CN=Bob Stone/O=Dozo");
  frame->LoadSmartViews();
  std::vector<std::string> seen;
  for (int i = 0; i < frame->LayoutRecords.Count(); ++i) seen.push_back(WideToUtf8(frame->LayoutRecords.GetItem(i)->LayoutName));
  NotesWorld::SetCurrentUser("CN=Local User/O=Dozo");
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"View 2", "View 3"}));
}

TEST_F(SmartViewFrameTest, SavingOverIsRefusedForADefaultAndForANonAuthor) {
  TdsaLayoutRecord& r = StoreCurrentLayout();
  frame->SmartViewName = u"Test";
  const WideString before = r.GetLayoutXML();
  // A default smart view stays as it is, without a word.
  r.DefaultLayout = 1;
  frame->SaveSmartView();
  EXPECT_TRUE(Messages().empty());
  // Someone who is neither an author nor covered by "*".
  frame->LoadSmartViews();
  TdsaLayoutRecord& again = *frame->LayoutRecords.GetItem(0);
  again.Authors.Clear();
  again.Authors.Add("CN=Bob Stone/O=Dozo");
  frame->SaveSmartView();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"You are not authorized to save this layout"}));
  // The user in another form of the name is an author.
  dialogs->shown.clear();
  again.Authors.Add("Local User/Dozo");
  frame->SaveSmartView();
  EXPECT_TRUE(Messages().empty());
}

// Reading the current layout writes it to a temporary file: the file is gone once the layout is
// read, while the frame (and the library) still run, and again when writing it failed.
TEST_F(SmartViewFrameTest, ReadingTheCurrentLayoutLeavesNoFileBehind) {
  for (int road = 0; road < 2; ++road) {
    TXmlDocument model;
    if (road == 1) frame->CloseDocument(true);  // nothing to write
    const std::vector<WideString> registered = FrameTempFiles();
    // The frame's own copy of the layout as loaded stays until the library's end.
    const std::vector<std::string> entries = OwnTempEntries();
    frame->LayoutToModel(model);
    EXPECT_EQ(bool(model.DocumentElement()), road == 0) << road;
    EXPECT_EQ(OwnTempEntries(), entries) << road;
    EXPECT_EQ(FrameTempFiles(), registered) << road;  // nothing left for the library's end
  }
}

// The smart view the frame shows follows what "Manage Smart Views" does to it: a rename shows the
// new name, a delete leaves no smart view current.
TEST_F(SmartViewFrameTest, ManagingSmartViewsRenamesOrClearsTheCurrentOne) {
  const TdsaLayoutRecord& r = StoreCurrentLayout();
  frame->ApplySmartViewFromSideBar(r.NoteID, r.LayoutName);
  ASSERT_EQ(frame->SmartViewName, u"Test");
  const auto manage = [&](const std::function<void(TuDSAOrganizeSmartViewsdlg&)>& body) {
    test::OnModal<TuDSAOrganizeSmartViewsdlg>([body](TuDSAOrganizeSmartViewsdlg& d) {
      ASSERT_EQ(d.lvLayouts->Count(), 1);
      d.lvLayouts->Item(0)->SetSelected(true);
      body(d);
      if (d.ModalResult() == mrNone) d.CancelBtn->Click();
    });
    frame->OrganiseSmartViews();
  };
  manage([](TuDSAOrganizeSmartViewsdlg& d) {
    d.edtCaption->SetFocus();
    for (int i = 0; i < 200 && !d.edtCaption->Focused(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    d.edtCaption->SetEditText(u"Renamed");
    d.btnApply->Click();
    d.btnOk->Click();
  });
  EXPECT_EQ(frame->SmartViewName, u"Renamed");
  manage([](TuDSAOrganizeSmartViewsdlg& d) {
    d.btnDelete->Click();
    d.btnOk->Click();
  });
  EXPECT_EQ(frame->SmartViewName, u"Smart Views");
  EXPECT_EQ(frame->LayoutRecords.Count(), 0);
}
