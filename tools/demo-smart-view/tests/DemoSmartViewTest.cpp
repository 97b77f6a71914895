// The demo world's smart view: stored in sales.nsf for "By Region", readable by anyone, and its
// layout is the frame's own, grouped by "Region" with the formula column "Gross"; applied from the
// menu and the side bar, listed by the side bar under a display, and named when the view opens.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "AddinFrameTest.h"
#include "ByRegionGrossData.h"
#include "DemoSmartViewChecks.h"
#include "DemoSmartView.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "OB_Util.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "uDSACacheDozo.h"
#include "uDSALayout.h"
#include "OBDBGrid.h"
#include "UiMenus.h"
#include "uDSAConvertUtils.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uCustomLNDB.h"
#include "uDSAConsts.h"
#include "uDSAStartup.h"
#include "uLnObaFrame.h"
#include "uMainLNForm.h"
#include "UiTreeView.h"
#include "UiWindowHandles.h"
#include "obDSViewPage.h"
#include "obLnDSASideBar.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

TXmlNode Column(TXmlNode layout, const char16_t* name) {
  TXmlNode cols = layout.FindChildElement(u"TABLE").FindChildElement(u"COLUMNS");
  for (TXmlNode c = cols.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.GetAttribute(u"Name") == name) return c;
  return {};
}

size_t TempEntries() {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(WideToUtf8(GetTempDir()), ec)) n += e.path().filename().string()[0] == '~';
  return n;
}

// The tests start the frame's library (the demo's writer, the frames): it ends once their frames
// went, so that nothing registered with it is left in the temp folder.
class DemoSmartViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ShutdownLnObaFrame();
    ShutdownDSAConsts();
  }
};

}  // namespace

TEST_F(DemoSmartViewTest, TheSmartViewOfByRegionIsTheFramesLayoutGroupedByRegionWithOneFormula) {
  test::TTempDir dir;
  nsf::FixtureBuilder(dir.Path()).Build(nsf::DemoWorldDescription(60));
  // A temp folder of this test's own, so other processes' files do not count.
  fs::create_directories(dir.Path() + "/tmp");
  OverridePrivateTempBase(dir.Path() + "/tmp");
  struct TRestore {
    ~TRestore() { OverridePrivateTempBase(""); }
  } restore;
  demo::WriteDemoSmartView(dir.Path());  // sets up the process on first use
  const size_t before = TempEntries();
  demo::WriteDemoSmartView(dir.Path());  // a second one, to see that nothing is left behind
  EXPECT_EQ(TempEntries(), before);

  TdsaLayoutRecords list;
  ASSERT_TRUE(LoadSmartViews(list, u"", u"sales.nsf", u"By Region"));
  ASSERT_EQ(list.Count(), 2);
  const TdsaLayoutRecord& r = *list.GetItem(0);
  EXPECT_EQ(r.LayoutName, u"Regions");
  EXPECT_EQ(r.ViewName, u"By Region");
  EXPECT_EQ(r.DefaultLayout, 0);
  EXPECT_TRUE(AccessListHas(r.Readers, "*"));
  EXPECT_TRUE(AccessListHas(r.Authors, "CN=Local User/O=Dozo"));
  EXPECT_EQ(r.CreatedBy, "CN=Local User/O=Dozo");

  ASSERT_TRUE(r.Layout && r.Layout->DocumentElement());
  const TXmlNode layout = r.Layout->DocumentElement();
  EXPECT_EQ(layout.Name(), u"LAYOUT");
  EXPECT_EQ(layout.FindChildElement(u"TABLE").FindChildElement(u"SETTINGS").GetAttribute(u"caption"), u"By Region");
  struct Case {
    const char16_t* name;
    const char16_t* grouped;
    const char16_t* formula;
    const char16_t* type;
    const char16_t* visible;
  } cases[] = {
      {u"Region", u"1", u"0", u"2", u""},   {u"Customer", u"", u"0", u"2", u""}, {u"Amount", u"", u"0", u"0", u""},
      {u"Date", u"", u"0", u"1", u""},      {u"Gross", u"", u"-1", u"0", u""},   {u"DSANoteID", u"", u"0", u"0", u"0"},
  };
  for (const auto& c : cases) {
    const TXmlNode col = Column(layout, c.name);
    ASSERT_TRUE(col) << WideToUtf8(c.name);
    EXPECT_EQ(col.GetAttribute(u"grouped"), c.grouped) << WideToUtf8(c.name);
    EXPECT_EQ(col.GetAttribute(u"LnFormulaColumn"), c.formula) << WideToUtf8(c.name);
    EXPECT_EQ(col.GetAttribute(u"LnDataType"), c.type) << WideToUtf8(c.name);
    EXPECT_EQ(col.GetAttribute(u"visible"), c.visible) << WideToUtf8(c.name);
  }

  // What the apply road reads of it: the formula and every column name.
  TobColumnInfoList formulas;
  GetLayoutFormulas(layout, formulas);
  ASSERT_EQ(formulas.size(), 1u);
  EXPECT_EQ(formulas[0].Name, u"Gross");
  EXPECT_EQ(formulas[0].Formula, u"Quantity * Price");
  EXPECT_TRUE(formulas[0].Checked);
  EXPECT_EQ(formulas[0].DataType, 0);
  const WideString file = GetTempFileNameWithExt(u".obwl");
  r.Layout->SaveToFile(WideToUtf8(file));
  std::vector<WideString> names;
  TobColumnInfoList infos;
  GetLayoutFileColumns(WideToUtf8(file), names, infos);
  DeleteTempFiles({file});
  // The band's columns in band order, then the grouped column, then the hidden one in no band.
  EXPECT_EQ(names, (std::vector<WideString>{u"Customer", u"Order", u"Amount", u"Date", u"Year", u"Gross", u"DSANoteID",
                                            u"Region", u"Seq.No."}));
  EXPECT_EQ(infos.size(), names.size() - 1);  // all but the formula column
}

// ---- the demo smart view applied by the Notes-side frame -------------------------------------------

namespace {

// The client layer of the frame: no cache; a generation is only counted.
class TCountingNotes : public ILnObaNotes {
 public:
  int generations = 0;
  void SetServerDB(const WideString&, const WideString&) override {}
  void Connect(const WideString&, const WideString&) override {}
  bool DBIsOpen() override { return true; }
  void DBOpen() override {}
  bool DBIsIndexed(const WideString&, const WideString&) override { return false; }
  void GenerateDozoFile(const AnsiString&, TDateTime&, bool, const TXmlDocument*, const WideString&,
                        TNotesDocumentCollection*, TDSAProgressProc, void*) override {
    ++generations;
  }
  void GetViewColumnNames(const WideString&, const WideString&, const WideString&, std::vector<WideString>&) override {}
  bool GetCachedDozo(const WideString&, const WideString&, const WideString&, TDateTime&, AnsiString&) override {
    return false;
  }
  bool SaveCachedDozo(const AnsiString&, const WideString&, const WideString&, TDateTime, const WideString&) override {
    return true;
  }
  void SaveCachedFormulas(const WideString&, const WideString&, const WideString&, const TobColumnInfoList&) override {}
  bool CacheTime(const WideString&, const WideString&, const WideString&, TDateTime&) override { return false; }
  void GetListOfViews(const WideString&, const WideString&, TWideStrings&, bool) override {}
  void GetNonColumnFields(const WideString&, const WideString&, const WideString&, TobColumnInfoList&) override {}
};

}  // namespace

TEST_F(DemoSmartViewTest, TheDemoSmartViewAppliesFromTheMenuAndTheSideBarWithoutGenerating) {
  test::TTempDir dir;
  test::MakeDemoSmartViewWorld(dir.Path());
  StartupLnObaFrame();
  // The data the smart view was made over: the view with its formula column.
  const std::string data = dir.Path() + "/By Region.dozo";
  ASSERT_TRUE(test::WriteByRegionWithGross(data));

  auto notes = std::make_unique<TCountingNotes>();
  TCountingNotes& counting = *notes;
  TLnObaServices services = test::TempServices(dir);
  services.Notes = std::move(notes);
  services.Feedback = std::make_unique<test::TQuietFeedback>();
  TLnObaFrame frame(nullptr, nullptr, std::move(services));
  frame.DatabaseName = u"sales.nsf";
  frame.ViewName = u"By Region";
  frame.LinkedViewMode = 1;
  for (int road = 0; road < 2; ++road) {
    frame.OpenURL(u"FILE://" + Utf8ToWide(data));
    frame.TimerTimer();
    TobDBGrid* grid = frame.MainDBGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GroupCount, 0);
    if (road == 0) {
      TPopupMenu menu;
      frame.BuildSmartViewMenu(menu);
      ASSERT_EQ(menu.Items()->Count(), 2);
      menu.Items()->Items(1)->Click();
    } else {
      frame.ApplySmartView(u"Regions");
    }
    EXPECT_EQ(counting.generations, 0) << road;
    EXPECT_EQ(frame.SmartViewName, u"Regions") << road;
    EXPECT_EQ(grid->GroupCount, 1) << road;
    EXPECT_FALSE(grid->FindColumnByFieldName("DSANoteID")->Visible) << road;
    EXPECT_TRUE(grid->FindColumnByFieldName("Gross")->Visible) << road;
  }
}

// ---- the demo smart view named when the view is opened, and in the side bar ------------------------

namespace {

// The core constants read the data directory once: start again on the world just made.
void StartOnThisWorld() {
  ShutdownCommonLNDB();
  ShutdownCustomLNDB();
  ShutdownCoreCommonConsts();
  StartupCoreNotesConsts();
  StartupDSAddin();
}

std::vector<std::string> Captions(const TTreeNode* n) {
  std::vector<std::string> out;
  for (int i = 0; n && i < n->Count(); ++i) out.push_back(WideToUtf8(n->Item(i)->Text()));
  return out;
}

// Counts the frame's generations by their trace line.
class TGenerations : public IDebugOutput {
 public:
  int count = 0;
  void Output(const AnsiString& line) override {
    count += line.find("Enter TLnObaFrame.GenerateAndMergeDozoFile") != AnsiString::npos;
  }
};

TTreeNode* Branch(TTreeView& tree, const char16_t* caption) {
  TTreeNode* database = tree.TopCount() > 0 ? tree.TopItem(0) : nullptr;
  for (int i = 0; database && i < database->Count(); ++i)
    if (database->Item(i)->Text() == caption) return database->Item(i);
  return nullptr;
}

}  // namespace

TEST_F(DemoSmartViewTest, WithADisplayTheSideBarListsTheSmartViewAndAppliesIt) {
  test::TTempDir dir;
  test::MakeDemoSmartViewWorld(dir.Path());
  StartOnThisWorld();
  QWidget host;
  host.resize(1000, 700);
  host.show();
  TfrmMainLNForm form(WindowHandleOf(&host), test::TempServices(dir));
  TLnObaFrame& frame = *form.Frame();
  DSaConsts().ExternalLaunch = false;
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  ASSERT_NE(frame.MainDBGrid(), nullptr);
  ASSERT_EQ(frame.MainDBGrid()->FindColumnByFieldName("Gross"), nullptr);
  ASSERT_NE(frame.SideBar, nullptr);
  ASSERT_NE(frame.SideBar->ViewsPage(), nullptr);
  TTreeView& tree = *frame.SideBar->ViewsPage()->Tree();
  EXPECT_EQ(Captions(Branch(tree, u"SmartViews")), (std::vector<std::string>{"Regions"}));
  EXPECT_EQ(Captions(Branch(tree, u"Linked Views")), (std::vector<std::string>{"Customers by Region"}));

  // A double click applies it: the plain data lacks its formula column, so the view is
  // generated again with it.
  tree.DblClickNode(Branch(tree, u"SmartViews")->Item(0));
  frame.TimerTimer();
  EXPECT_EQ(frame.SmartViewName, u"Regions");
  test::ExpectRegionsLayout(frame.MainDBGrid(), 60);
}

TEST_F(DemoSmartViewTest, OpeningTheViewWithTheSmartViewShowsItsFormulaColumn) {
  test::TTempDir dir;
  test::MakeDemoSmartViewWorld(dir.Path());
  StartOnThisWorld();
  TfrmMainLNForm form(0, test::TempServices(dir));
  TLnObaFrame& frame = *form.Frame();
  auto generations = std::make_shared<TGenerations>();
  SetDebugOutput(generations);
  gCCC()->FTraceOn = 1;
  struct TRestore {
    ~TRestore() {
      DSaConsts().ExternalLaunch = false;
      if (gCCC()) gCCC()->FTraceOn = 0;
      SetDebugOutput(nullptr);
    }
  } restore;
  // Without a cache entry (the plain first generation, then the smart view's); then from the
  // cache, which has its columns now; then over the plain view's cached data (an unattended open
  // always generates and caches what it opened).
  const int expectedGenerations[] = {2, 0, 1};
  for (int open = 0; open < 3; ++open) {
    if (open == 2) {
      DSaConsts().ExternalLaunch = true;
      form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
      ASSERT_NE(frame.MainDBGrid(), nullptr);
      ASSERT_EQ(frame.MainDBGrid()->FindColumnByFieldName("Gross"), nullptr);
    }
    DSaConsts().ExternalLaunch = false;
    generations->count = 0;
    form.ReloadView(u"", u"sales.nsf", u"By Region", u"Regions", u"");
    EXPECT_EQ(generations->count, expectedGenerations[open]) << open;
    TobDBGrid* grid = frame.MainDBGrid();
    {
      SCOPED_TRACE(open);
      ASSERT_NO_FATAL_FAILURE(test::ExpectRegionsLayout(grid, 60));
    }
    EXPECT_FALSE(grid->FindColumnByFieldName("DSANoteID")->Visible) << open;
  }
}
