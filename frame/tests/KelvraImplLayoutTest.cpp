#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DatafileStartup.h"
#include "DbDataSet.h"
#include "KelvraImpl.h"
#include "OB_Grid.h"
#include "OB_LayoutParser.h"
#include "OB_Wrapper.h"
#include "OBDBGrid.h"
#include "RtlDateTime.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "obViewInfo.h"
#include "qelAlert.h"
#include "uAlert.h"

using namespace dozo;
using dozo::frame::TobViewInfo;
namespace fs = std::filesystem;

namespace {

// The pages of a document as plain records: the main sheet and what the layout adds.
class TStubViews : public IFrameLayoutViews {
 public:
  struct Page {
    TobViewInfo* node;
    WideString caption;
    int kind;
  };
  std::vector<Page> pages;
  std::vector<std::string> log;
  int active = 0;
  int updates = 0;  // open update brackets
  bool failDrillDown = false;
  bool masterDetail = false;
  WideString savedFile, savedCaption;
  bool canSave = true;
  std::function<bool(const WideString&)> onLoadLayout;
  TLayoutLoadSwitches switches;
  std::vector<std::pair<int, int>> settings;  // (table, attribute count)
  int rows = 0;
  bool canPreRender = true;

  TStubViews() { pages.push_back({&TobViewInfo::Root(), u"Main", 1}); }
  int PageCount() const override { return static_cast<int>(pages.size()); }
  void ActivatePage(int index) override {
    if (index < 0 || index >= PageCount()) throw Exception("List index out of bounds");
    active = index;
  }
  int PageOf(const TobViewInfo& node) const override {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].node == &node) return static_cast<int>(i);
    return -1;
  }
  TobViewInfo* PageNode(int page) const override { return pages.at(page).node; }
  WideString PageCaption(int page) const override { return pages.at(page).caption; }
  void SetPageCaption(int page, const WideString& c) override { pages.at(page).caption = c; }
  void FreePage(int page) override {
    log.push_back("free " + std::to_string(page));
    pages.erase(pages.begin() + page);
  }
  void BeginWrapperUpdate(int, int) override { ++updates; }
  void EndWrapperUpdate(int, int, bool) override { --updates; }
  bool MasterDetail() const override { return masterDetail; }
  void SetMainActiveGrid(bool detail) override { log.push_back(detail ? "detail grid" : "main grid"); }
  void SetParentExpansion(int page, uint8_t state) override {
    log.push_back("expansion " + std::to_string(page) + " " + std::to_string(state));
  }
  void OpenDrillDown(int page, int start, int expand, bool allRows) override {
    log.push_back("drill " + std::to_string(page) + " " + std::to_string(start) + " " + std::to_string(expand) +
                  (allRows ? " all" : " filtered"));
    if (failDrillDown) throw Exception("no rows to show");
    // The report wrapper's drill-down: a node from the parent's, shown on a new last page.
    TobViewInfo* node = TobViewInfo::AddView(*pages.at(page).node);
    pages.push_back({node, ViewDefaultCaption(1), 1});
  }
  static const char16_t* ViewDefaultCaption(int kind) { return frame::ViewDefaultCaption(kind); }
  int CreateView(int kind, bool allRows, int, const WideString& caption, bool) override {
    log.push_back("create " + std::to_string(kind) + (allRows ? " all" : " filtered"));
    TobViewInfo* node = TobViewInfo::AddView(TobViewInfo::Root());
    node->Kind = static_cast<uint8_t>(kind);
    pages.push_back({node, caption, kind});
    return PageCount() - 1;
  }
  void LoadViewSections(int page, TXmlNode) override { log.push_back("sections " + std::to_string(page)); }
  void LoadDesigner(int page, TXmlNode) override { log.push_back("designer " + std::to_string(page)); }
  bool IsChartSheet(int page) const override { return pages.at(page).kind == 3 || pages.at(page).kind == 7; }
  void LoadChart(int page, TXmlNode, int pass) override {
    log.push_back("chart " + std::to_string(page) + " pass " + std::to_string(pass));
  }
  void BuildChart(int page) override { log.push_back("build " + std::to_string(page)); }
  void SetupDrillFilters(int page) override { log.push_back("drill filters " + std::to_string(page)); }
  void LoadSettings(TobgWrapper*, int table, TXmlNode node) override {
    settings.push_back({table, node.AttributeCount()});
  }
  void SetLoadSwitches(const TLayoutLoadSwitches& s) override { switches = s; }
  int buttonSettings = 0;
  void ApplyButtonSettings(TXmlNode) override { ++buttonSettings; }
  bool LoadLayout(const WideString& file) override { return onLoadLayout ? onLoadLayout(file) : true; }
  bool CanSaveLayout() const override { return canSave; }
  void SaveLayout(const WideString& file, const WideString& caption) override {
    savedFile = file;
    savedCaption = caption;
  }
  int MainRowCount() const override { return rows; }
  bool EnterPreRender() override {
    log.push_back("enter");
    return canPreRender;
  }
  void LeavePreRender() override { log.push_back("leave"); }
  void RestoreViews() override { log.push_back("restore"); }
  std::unique_ptr<TCustomLayoutParser> NewLayoutParser() override { return std::make_unique<TXMLLayoutParser>(); }
};

class TRecordingParts : public IFrameParts {
 public:
  std::vector<WideString> status;
  std::map<WideString, bool> visible;
  int gauge = -1;
  void ShowStatusText(const WideString& t) override { status.push_back(t); }
  void SetActionVisible(const WideString& a, bool v) override { visible[a] = v; }
  void SetGaugePosition(int p) override { gauge = p; }
};

struct LayoutTest : ::testing::Test {
  void SetUp() override {
    EnsureUiApplication();
    TobViewInfo::ShutdownViews();
    views = std::make_unique<TStubViews>();
    frame = std::make_unique<TCommonFrame>();
    frame->SetParts(&parts);
    frame->SetLayoutViews(views.get());
    frame->LayoutPause = [this](int ms) { pauses.push_back(ms); };
    frame->ShowMemoMessageHook = [this](const WideString& c, const WideString& t) { memos.push_back({c, t}); };
  }
  void TearDown() override {
    frame.reset();
    views.reset();
    TobViewInfo::ShutdownViews();
  }
  void Load(const std::string& xml) { model.LoadFromUtf8(xml); }

  TRecordingParts parts;
  std::unique_ptr<TStubViews> views;
  std::unique_ptr<TCommonFrame> frame;
  std::vector<int> pauses;
  std::vector<std::pair<WideString, WideString>> memos;
  TXmlDocument model;
};

TEST_F(LayoutTest, RecreatesDrillDownsAPivotAndClosesTheViewAShadowNames) {
  Load(R"(<LAYOUT version="3.5"><VIEWS>
    <NEWVIEW caption="By region" expandlevel="2" expansion="1" startlevel="1" parentid="0" viewid="1"/>
    <NEWVIEW caption="By city" expandlevel="0" expansion="3" startlevel="0" parentid="1" viewid="2"/>
    <NEWVIEW caption="By city" shadownode="-1" parentid="2" viewid="3"/>
    <CrossTab caption="ignored" parentid="0" viewid="9"/>
    <CROSSTAB caption="Pivot" parentid="0" viewid="4" parentgridindex="0"/>
  </VIEWS></LAYOUT>)");
  frame->RecreateViews(model);
  ASSERT_EQ(views->pages.size(), 3u);
  EXPECT_EQ(views->pages[1].caption, u"By region");
  EXPECT_EQ(views->pages[2].caption, u"Pivot");
  EXPECT_EQ(views->pages[2].kind, 2);
  TobViewInfo* region = TobViewInfo::FindView(1);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->ParentId, 0);
  EXPECT_TRUE(region->Alive);
  TobViewInfo* city = TobViewInfo::FindView(2);
  ASSERT_NE(city, nullptr);
  EXPECT_FALSE(city->Alive);
  EXPECT_EQ(city->ParentId, 1);
  TobViewInfo* shadow = TobViewInfo::FindShadow(&TobViewInfo::Root(), 2);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->ViewId(), 3);
  EXPECT_EQ(shadow->Caption, u"By city");
  TobViewInfo* pivot = TobViewInfo::FindView(4);
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(pivot->Kind, 2);
  EXPECT_EQ(TobViewInfo::FindView(9), nullptr);
  // Restored ids raise the counter: the next view cannot take a saved id.
  EXPECT_GT(TobViewInfo::AddView(TobViewInfo::Root())->ViewId(), 4);
  EXPECT_EQ(views->active, 0);
  EXPECT_EQ(views->updates, 0);
  const std::vector<std::string> expected = {"expansion 0 1", "drill 0 1 2 all", "sections 1", "expansion 1 3",
                                             "drill 1 0 0 all", "sections 2", "free 2", "create 2 all",
                                             "designer 2"};
  EXPECT_EQ(views->log, expected);
  ASSERT_FALSE(parts.status.empty());
  EXPECT_EQ(parts.status.front(), u"Recreating the saved views.");
  EXPECT_EQ(pauses, std::vector<int>{50});
  EXPECT_EQ(parts.gauge, 100);
}

TEST_F(LayoutTest, AMissingParentEndsTheWalkAndClosesTheBracket) {
  Load(R"(<LAYOUT><VIEWS>
    <NEWVIEW caption="Orphan" parentid="7" viewid="8"/>
    <CROSSTAB caption="Never" parentid="0" viewid="9"/>
  </VIEWS></LAYOUT>)");
  views->active = 0;
  try {
    frame->RecreateViews(model);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Parent node not found");
  }
  EXPECT_EQ(views->pages.size(), 1u);
  EXPECT_EQ(views->updates, 0);
  EXPECT_EQ(views->active, 0);
}

TEST_F(LayoutTest, AMissingShadowTargetRaises) {
  Load(R"(<LAYOUT><VIEWS><NEWVIEW caption="x" shadownode="-1" parentid="5" viewid="6"/></VIEWS></LAYOUT>)");
  try {
    frame->RecreateViews(model);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"could not find node by ID");
  }
}

TEST_F(LayoutTest, AFailingDrillDownIsReportedAndTheWalkGoesOn) {
  views->failDrillDown = true;
  Load(R"(<LAYOUT><VIEWS>
    <NEWVIEW caption="Broken" parentid="0" viewid="1"/>
    <CROSSCHART caption="Chart" parentid="0" viewid="2" filtered="1"/>
  </VIEWS></LAYOUT>)");
  frame->RecreateViews(model);
  ASSERT_EQ(memos.size(), 1u);
  EXPECT_EQ(memos[0].second, u"Could not create NEWVIEW sheet [parentid=0  viewid=1].\nno rows to show");
  ASSERT_EQ(views->pages.size(), 2u);
  EXPECT_EQ(views->pages[1].kind, 3);
  // A filtered chart starts from the filtered rows and reads, sets up and builds its chart.
  const std::vector<std::string> tail(views->log.end() - 5, views->log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"create 3 filtered", "designer 1", "chart 1 pass 1", "build 1",
                                            "chart 1 pass 2"}));
}

TEST_F(LayoutTest, ALayoutWithMoreViewsThanTheBoundIsCutThere) {
  std::string xml = "<LAYOUT><VIEWS>";
  for (int i = 0; i < 1005; ++i) xml += "<CHART caption=\"c\" parentid=\"0\" viewid=\"" + std::to_string(i + 1) + "\"/>";
  Load(xml + "</VIEWS></LAYOUT>");
  frame->RecreateViews(model);
  EXPECT_EQ(views->pages.size(), 1001u);
}

TEST_F(LayoutTest, ALayoutWithoutViewsLeavesPageZeroActive) {
  views->pages.push_back({TobViewInfo::AddView(TobViewInfo::Root()), u"Other", 1});
  views->active = 1;
  Load("<LAYOUT><TABLE/></LAYOUT>");
  frame->RecreateViews(model);
  EXPECT_EQ(views->active, 0);
}

TEST_F(LayoutTest, ASecondLayoutKeepsTheWebServiceValuesOfTheFirst) {
  frame->SetFirstLayoutLoad(true);
  Load(R"(<LAYOUT><WebServiceInfo WSDLPath="http://a/x?wsdl&amp;v=1" DataEncode="1" USERID="12" ReportID="5"
           CompanyID="6" UserDetails="u"/></LAYOUT>)");
  frame->RecreateViews(model);
  EXPECT_EQ(frame->WSDLPath, u"http://a/x?wsdl&v=1");
  EXPECT_TRUE(frame->DataEncode);
  EXPECT_EQ(frame->UserID, u"12");
  EXPECT_EQ(frame->ReportID, u"5");
  Load(R"(<LAYOUT><WebServiceInfo WSDLPath="http://b" DataEncode="0" USERID="99" ReportID="7"/></LAYOUT>)");
  frame->RecreateViews(model);
  EXPECT_EQ(frame->WSDLPath, u"http://a/x?wsdl&v=1");
  EXPECT_TRUE(frame->DataEncode);
  EXPECT_EQ(frame->UserID, u"12");
  EXPECT_EQ(frame->ReportID, u"7");
  EXPECT_EQ(frame->CompanyID, u"-1");
  EXPECT_EQ(frame->UserDetails, u"-1");
  // Without the element the report values return to their defaults.
  Load("<LAYOUT/>");
  frame->RecreateViews(model);
  EXPECT_EQ(frame->ReportID, u"-1");
  EXPECT_EQ(frame->UserDetails, u"");
}

TEST_F(LayoutTest, SettingsElementOfTheMainTable) {
  const struct {
    const char* attrs;
    WideString caption;
    int pageIndex;
    bool calc, edit, band;
    bool pdf, html, xml, xls, txt;
    WideString addin;
  } cases[] = {
      {"", u"Main", 1, true, true, true, false, false, false, false, false, u""},
      // The caption is taken as read, one entity level only.
      {R"(caption="A &amp;amp; B" pageindex="3")", u"A &amp; B", 3, true, true, true, false, false, false, false, false,
       u""},
      {R"(columncalc="0" columnedit="0" bandedit="0")", u"Main", 1, false, false, false, false, false, false, false,
       false, u""},
      {R"(columncalc="1" columnedit="true" bandedit="1")", u"Main", 1, true, true, true, false, false, false, false,
       false, u""},
      {R"(loadpdf="1" loadhtml="1" loadxml="1" loadxls="1" loadtxt="1")", u"Main", 1, true, true, true, true, true,
       true, true, true, u""},
      // Each switch is on for "1" only.
      {R"(loadpdf="true" loadhtml="yes" loadxml="-1" loadxls="01" loadtxt="True")", u"Main", 1, true, true, true,
       false, false, false, false, false, u""},
      {R"(loadaddin="Mailer")", u"Main", 1, true, true, true, false, false, false, false, false, u"Mailer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    views->pages[0].caption = u"Main";
    views->buttonSettings = 0;
    Load(std::string("<SETTINGS ") + c.attrs + "/>");
    frame->ApplySettingsElement(nullptr, 2, model.DocumentElement());
    EXPECT_EQ(views->settings.back().first, 2);
    EXPECT_EQ(views->pages[0].caption, c.caption);
    EXPECT_EQ(frame->LayoutPageIndex(), c.pageIndex);
    EXPECT_EQ(frame->ColumnCalc, c.calc);
    EXPECT_EQ(frame->ColumnEdit, c.edit);
    EXPECT_EQ(frame->BandEdit, c.band);
    EXPECT_EQ(views->buttonSettings, 1);
    EXPECT_EQ(views->switches.LoadPDF, c.pdf);
    EXPECT_EQ(views->switches.LoadHTML, c.html);
    EXPECT_EQ(views->switches.LoadXML, c.xml);
    EXPECT_EQ(views->switches.LoadXLS, c.xls);
    EXPECT_EQ(views->switches.LoadTXT, c.txt);
    EXPECT_EQ(views->switches.AddInName, c.addin);
  }
  // The detail table's settings go to its wrapper and change nothing of the frame.
  views->pages[0].caption = u"Main";
  views->buttonSettings = 0;
  Load(R"(<SETTINGS caption="Detail" pageindex="4" loadpdf="1"/>)");
  frame->ApplySettingsElement(nullptr, 3, model.DocumentElement());
  EXPECT_EQ(views->pages[0].caption, u"Main");
  EXPECT_EQ(views->settings.back().first, 3);
  EXPECT_EQ(frame->LayoutPageIndex(), 1);
  EXPECT_EQ(views->buttonSettings, 0);
  EXPECT_FALSE(views->switches.LoadPDF);
}

// An alerter that keeps the messages posted and writes no log.
class TRecordingAlerter : public TAlerter {
 public:
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> m;
    return m;
  }
  bool ShouldLog(const std::exception& e) override {
    Messages().push_back(dynamic_cast<const EAlertInfo*>(&e) ? std::string("info: ") + e.what() : e.what());
    return false;
  }
};

TEST_F(LayoutTest, TheAddInNameAndASilentPrintAreReportedAsInfoAlerts) {
  ShutdownAlerts();
  const TAlerterClass before = AlerterClass();
  SetAlerterClass({"TRecordingAlerter", [] { return std::make_unique<TRecordingAlerter>(); }});
  TRecordingAlerter::Messages().clear();
  Load(R"(<SETTINGS loadaddin="Mailer"/>)");
  frame->ApplySettingsElement(nullptr, 2, model.DocumentElement());
  Load(R"(<SETTINGS/>)");
  frame->ApplySettingsElement(nullptr, 2, model.DocumentElement());
  frame->ApplyLayoutKey(u"SILENT_PRINT", u"printer=1");
  const std::vector<std::string> messages = TRecordingAlerter::Messages();
  ShutdownAlerts();
  SetAlerterClass(before);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "info: The layout names the add-in \"Mailer\"; add-ins are not loaded");
  EXPECT_EQ(messages[1], "info: Silent print requested by the document: printer=1");
}

TEST_F(LayoutTest, LayoutKeys) {
  EXPECT_TRUE(frame->ApplyLayoutKey(u"OPENLAYOUT", u"1"));
  EXPECT_TRUE(parts.visible[u"actOpenLayout"]);
  EXPECT_TRUE(frame->ApplyLayoutKey(u"OPENLAYOUT", u"true"));
  EXPECT_FALSE(parts.visible[u"actOpenLayout"]);
  parts.visible[u"actSave"] = true;
  EXPECT_TRUE(frame->ApplyLayoutKey(u"SAVELAYOUT", u"1"));
  EXPECT_FALSE(parts.visible[u"actSave"]);
  EXPECT_TRUE(frame->ApplyLayoutKey(u"SERVER", u"srv01"));
  EXPECT_EQ(frame->ServerName, u"srv01");
  EXPECT_TRUE(frame->ApplyLayoutKey(u"SILENT_PRINT", u"1"));
  EXPECT_EQ(frame->SilentPrintRequest, u"1");
  EXPECT_FALSE(frame->ApplyLayoutKey(u"openlayout", u"1"));
  EXPECT_FALSE(frame->ApplyLayoutKey(u"LOADADDIN", u"x"));
}

// A frame whose open document is a local file the test names.
class TLocalFrame : public TCommonFrame {
 public:
  void SetLocal(const WideString& f) { localFile_ = f; }
};

TEST_F(LayoutTest, AutoSaveLayoutTakesOnlyAPlainLayoutNameBesideALocalDocument) {
  const fs::path dir = fs::path(PrivateTempFolder()) / ("autosave-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "other.txt") << "x";
  fs::create_symlink(dir / "other.txt", dir / "link.obwl");
  TLocalFrame f;
  f.SetLocal(Utf8ToWide((dir / "data.dozo").string()));
  const struct {
    const char16_t* value;
    bool accepted;
  } cases[] = {{u"mine.obwl", true},      {u"MINE.OBWL", true},       {u"../mine.obwl", false},
               {u"/tmp/mine.obwl", false}, {u"sub\\mine.obwl", false}, {u"mine.txt", false},
               {u".obwl", false},          {u"", false},               {u"link.obwl", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.value));
    f.AutoSaveLayoutFile.clear();
    EXPECT_TRUE(f.ApplyLayoutKey(u"AUTOSAVELAYOUT", c.value));
    if (c.accepted)
      EXPECT_EQ(f.AutoSaveLayoutFile, Utf8ToWide((dir / "").string()) + c.value);
    else
      EXPECT_TRUE(f.AutoSaveLayoutFile.empty());
  }
  // A document that is no local file names nothing.
  f.SetLocal(u"");
  f.ApplyLayoutKey(u"AUTOSAVELAYOUT", u"mine.obwl");
  EXPECT_TRUE(f.AutoSaveLayoutFile.empty());
  fs::remove_all(dir);
}

TEST_F(LayoutTest, FilterElementTables) {
  const struct {
    int kind;
    const char16_t *filters, *parent, *user;
  } cases[] = {{1, u"VIEW-FILTERS", u"VIEW-PARENTFILTERS", u"VIEW-USERFILTERS"},
               {3, u"CROSSCHART_FILTERS", u"CROSSCHART-PARENTFILTERS", u"CROSSCHART-USERFILTERS"},
               {6, u"FREEFORM", u"FREEFORM", u"FREEFORM"},
               {9, u"CHART-FILTERS", u"FUSIONCHART-PARENTFILTERS", u"CHART-USERFILTERS"},
               {10, u"DRILLDOWNCHART-FILTERS", u"FUSIONDRILLDOWNCHART-PARENTFILTERS", u"DRILLDOWNCHART-USERFILTERS"}};
  for (const auto& c : cases) {
    EXPECT_EQ(WideString(ViewFiltersElement(c.kind)), c.filters);
    EXPECT_EQ(WideString(ViewParentFiltersElement(c.kind)), c.parent);
    EXPECT_EQ(WideString(ViewUserFiltersElement(c.kind)), c.user);
  }
}

TEST_F(LayoutTest, OpenLayoutEndsEnabledAndNotBusyAlsoWhenTheLoadFails) {
  views->onLoadLayout = [](const WideString&) -> bool { throw Exception("broken layout"); };
  EXPECT_THROW(frame->OpenLayoutDialog(u"/tmp/x.obwl"), Exception);
  EXPECT_TRUE(frame->Enabled());
  EXPECT_EQ(frame->BusyCount(), 0);
  EXPECT_EQ(views->updates, 0);
  // A successful load shows the page the layout names (counted from 1).
  views->pages.push_back({TobViewInfo::AddView(TobViewInfo::Root()), u"Second", 1});
  views->onLoadLayout = [this](const WideString&) {
    frame->SetLayoutPageIndex(2);
    return true;
  };
  EXPECT_TRUE(frame->OpenLayoutDialog(u"/tmp/x.obwl"));
  EXPECT_EQ(views->active, 1);
  EXPECT_TRUE(frame->Enabled());
}

TEST_F(LayoutTest, SaveLayoutWritesWithTheMainCaptionAndADocumentWithoutLayoutsIsNoFailure) {
  EXPECT_TRUE(frame->SaveLayout(u"/tmp/a.obwl", false));
  EXPECT_EQ(views->savedFile, u"/tmp/a.obwl");
  EXPECT_EQ(views->savedCaption, u"Main");
  EXPECT_EQ(frame->BusyCount(), 0);
  views->canSave = false;
  views->savedFile.clear();
  EXPECT_TRUE(frame->SaveLayout(u"/tmp/b.obwl", false));
  EXPECT_TRUE(views->savedFile.empty());
}

TEST_F(LayoutTest, AChartFileMakesItsChartPageTheActiveOne) {
  Load("<CHART/>");
  frame->ApplyChartElement(model.DocumentElement(), false);
  EXPECT_EQ(views->pages.size(), 1u);
  frame->ApplyChartElement(model.DocumentElement(), true);
  ASSERT_EQ(views->pages.size(), 2u);
  EXPECT_EQ(frame->LayoutPageIndex() - 1, 1);
}

TEST_F(LayoutTest, LargeGridsRestoreTheirViewsInsidePreRendering) {
  views->rows = 10000;
  frame->PreRenderLargeGrid();
  EXPECT_TRUE(views->log.empty());
  views->rows = 10001;
  frame->PreRenderLargeGrid();
  EXPECT_EQ(views->log, (std::vector<std::string>{"enter", "restore", "leave"}));
  views->log.clear();
  views->canPreRender = false;
  frame->PreRenderLargeGrid();
  EXPECT_EQ(views->log, std::vector<std::string>{"enter"});
}

TEST_F(LayoutTest, TheParserGetsTheFramesHandlers) {
  std::unique_ptr<TCustomLayoutParser> p = frame->AttachLayoutParser();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->OnStatus && p->OnColumnsApplied && p->OnLinkingInfo && p->OnPageSetup && p->OnChart &&
              p->OnSettings && p->OnBeforeLinking);
  p->OnStatus(u"hello");
  EXPECT_EQ(parts.status.back(), u"hello");
}

// ---- grouping and hidden columns on a real wrapper ----

class WrapperLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    window_ = std::make_unique<TCustomControl>();
    window_->SetBounds(0, 0, 640, 400);
    wrapper_ = CreateWrapper<TobgWrapper>(nullptr, true, window_.get());
    file_ = PrivateTempFolder() + "/layout-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file_), deUtf16LE);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* regions[] = {u"N", u"S", u"N"};
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima"};
    for (int r = 0; r < 3; ++r) {
      w->AddWideString(regions[r]);
      w->AddWideString(cities[r]);
      w->AddInteger(r);
      w->PostRecord();
    }
    w->Close();
    wrapper_->DBGrid()->SetDataFileName(Utf8ToWide(file_));
    wrapper_->BindReader();
  }
  void TearDown() override {
    delete wrapper_;
    window_.reset();
    ::unlink(file_.c_str());
    LayoutTest::TearDown();
  }
  std::unique_ptr<TCustomControl> window_;
  TobgWrapper* wrapper_ = nullptr;
  std::string file_;
};

TEST_F(WrapperLayoutTest, GroupingAndHiddenColumnsFollowTheListsAndEqualListsChangeNothing) {
  TCommonFrame::ApplyGrouping(*wrapper_, "", "Region,Missing,City");
  EXPECT_EQ(wrapper_->GroupColumnNamesText(), "Region,City");
  TCommonFrame::ApplyHiddenColumns(*wrapper_, "", "Amount");
  EXPECT_EQ(wrapper_->HiddenColumnNamesText(), "Amount");
  // Equal lists (ignoring case) leave the grid as it is, even when it no longer matches them.
  TCommonFrame::ApplyGrouping(*wrapper_, "region", "REGION");
  EXPECT_EQ(wrapper_->GroupColumnNamesText(), "Region,City");
  TCommonFrame::ApplyHiddenColumns(*wrapper_, "x", "X");
  EXPECT_EQ(wrapper_->HiddenColumnNamesText(), "Amount");
  TCommonFrame::ApplyGrouping(*wrapper_, "Region,City", "");
  EXPECT_EQ(wrapper_->GroupColumnNamesText(), "");
  TCommonFrame::ApplyHiddenColumns(*wrapper_, "Amount", "City");
  EXPECT_EQ(wrapper_->HiddenColumnNamesText(), "City");
}

// A wrapper that notes which filter element it is given and with which prefix.
class TFilterRecordingWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  std::vector<std::pair<WideString, WideString>> loaded;
  void LoadXMLFilters(TXmlNode element, const WideString& prefix) override {
    loaded.push_back({element.Name(), prefix});
  }
};
class TWrapperViews : public TStubViews {
 public:
  TobgWrapper* wrapper = nullptr;
  TobgWrapper* Wrapper(int, int) const override { return wrapper; }
};

TEST_F(LayoutTest, ViewFiltersComeFromTheReadersNameThenFromTheWritersName) {
  auto window = std::make_unique<TCustomControl>();
  auto* w = CreateWrapper<TFilterRecordingWrapper>(nullptr, true, window.get());
  TWrapperViews wv;
  wv.wrapper = w;
  frame->SetLayoutViews(&wv);
  const struct {
    int kind;
    const char* xml;
    const char16_t* element;
    const char16_t* prefix;
  } cases[] = {
      {3, "<CROSSCHART><CROSSCHART_FILTERS/><CROSSCHART-FILTERS/></CROSSCHART>", u"CROSSCHART_FILTERS",
       u"CROSSCHART_FILTERS"},
      {3, "<CROSSCHART><CROSSCHART-FILTERS/></CROSSCHART>", u"CROSSCHART-FILTERS", u"CROSSCHART-"},
      {9, "<FUSIONCHART><FUSIONCHART-FILTERS/></FUSIONCHART>", u"FUSIONCHART-FILTERS", u"FUSIONCHART-"},
      {10, "<X><FUSIONDRILLDOWNCHART-FILTERS/></X>", u"FUSIONDRILLDOWNCHART-FILTERS", u"FUSIONDRILLDOWNCHART-"},
      {2, "<CROSSTAB><CROSSTAB-FILTERS/></CROSSTAB>", u"CROSSTAB-FILTERS", u"CROSSTAB-"},
      {2, "<CROSSTAB/>", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    w->loaded.clear();
    Load(c.xml);
    frame->LoadViewFilters(0, 0, model.DocumentElement(), c.kind);
    if (!c.element) {
      EXPECT_TRUE(w->loaded.empty());
      continue;
    }
    ASSERT_EQ(w->loaded.size(), 1u);
    EXPECT_EQ(w->loaded[0].first, c.element);
    EXPECT_EQ(w->loaded[0].second, c.prefix);
  }
  frame->SetLayoutViews(views.get());
  delete w;
}

// A view page that writes its filters under the writer's names, each with a value of its own.
class TFilterContent : public frame::IobViewContent {
 public:
  explicit TFilterContent(WideString v) : value(std::move(v)) {}
  WideString value;
  WideString SheetCaption() const override { return u"Chart " + value; }
  void SaveXMLSettings(TXmlNode) override {}
  void SaveXMLBands(TXmlNode, const WideString&) override {}
  void SaveXMLColumns(TXmlNode, const WideString&) override {}
  void SaveXMLFilters(TXmlNode e, const WideString& p) override {
    e.AppendElement(p + u"FILTERS").AppendElement(p + u"FILTER").SetAttribute(u"value", value);
  }
  void SaveXMLGridState(TXmlNode) override {}
};

class TFilterValueWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  std::vector<WideString> values;
  void LoadXMLFilters(TXmlNode element, const WideString&) override {
    values.push_back(element.Name() + u"=" + element.FirstChildElement().GetAttribute(u"value"));
  }
};

class TRoundTripViews : public TWrapperViews {
 public:
  std::vector<WideString> sections;
  void LoadViewSections(int page, TXmlNode node) override {
    TStubViews::LoadViewSections(page, node);
    TXmlNode f = node.FindChildElement(u"VIEW-FILTERS");
    sections.push_back(f ? f.FirstChildElement().GetAttribute(u"value") : u"");
  }
};

TEST_F(LayoutTest, SaveAndReloadOfNestedDrillDownsAndChartsKeepsIdsParentsAndFilters) {
  TobViewInfo& root = TobViewInfo::Root();
  std::vector<std::unique_ptr<TFilterContent>> contents;
  auto content = [&](const WideString& v) {
    contents.push_back(std::make_unique<TFilterContent>(v));
    return contents.back().get();
  };
  TobViewInfo* a = TobViewInfo::AddView(root);
  TobViewInfo* b = TobViewInfo::AddView(*a);
  TobViewInfo* c = TobViewInfo::AddView(*b);
  for (auto [node, name] : {std::pair{a, u"a"}, std::pair{b, u"b"}, std::pair{c, u"c"}}) {
    node->Caption = name;
    node->Content = content(name);
  }
  struct TChart {
    uint8_t kind;
    TobViewInfo* parent;
    const char16_t* value;
  };
  for (const TChart& ch : {TChart{3, &root, u"x3"}, TChart{9, a, u"x9"}, TChart{10, c, u"x10"}}) {
    TobViewInfo* n = TobViewInfo::AddView(*ch.parent);
    n->Kind = ch.kind;
    n->Content = content(ch.value);
  }
  struct TSaved {
    int32_t id, parent;
    uint8_t kind;
  };
  std::vector<TSaved> saved;
  TXmlDocument doc;
  TXmlNode list = doc.CreateDocumentElement(u"LAYOUT").AppendElement(u"VIEWS");
  for (TobViewInfo* n = root.Next; n; n = n->Next) {
    saved.push_back({n->ViewId(), n->ParentId, n->Kind});
    TobViewInfo::WriteView(*n, list);
  }
  model.LoadFromUtf8(doc.SaveToUtf8());

  // A new document: the list starts again and the layout restores it.
  TobViewInfo::ClearViews();
  auto window = std::make_unique<TCustomControl>();
  auto* w = CreateWrapper<TFilterValueWrapper>(nullptr, true, window.get());
  TRoundTripViews rv;
  rv.wrapper = w;
  frame->SetLayoutViews(&rv);
  frame->RecreateViews(model);
  for (const TSaved& s : saved) {
    TobViewInfo* n = TobViewInfo::FindView(s.id);
    ASSERT_NE(n, nullptr) << s.id;
    EXPECT_EQ(n->ParentId, s.parent) << s.id;
    EXPECT_EQ(n->Kind, s.kind) << s.id;
  }
  EXPECT_EQ(TobViewInfo::ViewCount(), 7);
  EXPECT_EQ(rv.sections, (std::vector<WideString>{u"a", u"b", u"c"}));
  EXPECT_EQ(w->values, (std::vector<WideString>{u"CROSSCHART-FILTERS=x3", u"FUSIONCHART-FILTERS=x9",
                                                u"FUSIONDRILLDOWNCHART-FILTERS=x10"}));
  frame->SetLayoutViews(views.get());
  delete w;
}

}  // namespace
