// The view pages of a data file opened on the frame's own road (the data-file document the frame
// makes): their tabs after the open, drill-down views and pivots, closing, undo, the layout and
// the report package they are saved into, and the painted drill-down grids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "AUNDOLIST.h"
#include "ControlsTestSupport.h"
#include "DatafileStartup.h"
#include "FrameLibraries.h"
#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_CrossTabSheet.h"
#include "OB_Evaluator.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "XMLToolsV3.h"
#include "XmlDom.h"
#include "ZipArchive.h"
#include "obPageControl.h"
#include "obViewInfo.h"
#include "uDate.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

using frame::TobViewInfo;

// The owner's parts as the add-in gives them: the pages are laid over the window after an open.
struct TPagesParts : IFrameParts {
  void ResetPagesAfterOpen() override {
    if (TqelCustomPageControl* pages = FramePageControl()) {
      pages->SetAlign(alClient);
      pages->Show();
    }
  }
};

class FramePages : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-pages"};
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TPagesParts parts;
  std::unique_ptr<TForm> host;
  std::unique_ptr<TCommonFrame> f;

  void SetUp() override {
    dirs.Enter();
    frametest::StartFrameLibraries();
    ResetDrillDownViewCounter();  // drill-down captions are numbered program-wide
    SetDialogs(dialogs);
    UndoEnabled = true;
    host = std::make_unique<TForm>();
    host->SetBounds(0, 0, 640, 360);
    host->Show();
    f = std::make_unique<TCommonFrame>();
    SetMainFrame(f.get());
    f->SetParts(&parts);
    f->HostControl = host.get();
    f->LayoutPause = [](int) {};
    f->ProgressSleep = [](int) {};
  }
  void TearDown() override {
    f->CloseDocument(true);
    SetMainFrame(nullptr);
    f.reset();
    host.reset();
    TobViewInfo::ShutdownViews();
    UndoList().Clear();
    UndoEnabled = false;
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string WriteSales(const std::string& name, int rows) { return test::WriteSalesFile(dirs.Doc(name), rows); }
  // The open on the load timer's road, as every caller of the frame makes it.
  void Open(const std::string& file) {
    f->OpenURL(u"FILE://" + Utf8ToWide(file));
    f->TimerTimer();
    ASSERT_TRUE(f->Loaded());
    ASSERT_NE(f->ViewPageControl(), nullptr);
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  TobPageControl& Pages() const { return *f->ViewPageControl(); }
  TCustomDoc& Doc() const { return *FrameDocumentObject(*f); }
  TobDBGrid& GridOf(int page) const {
    auto* sheet = dynamic_cast<TobTabSheet*>(Pages().Pages(page));
    return *sheet->MainWrapper->DBGrid();
  }
  // The row menu's "New view" on the first data row of the page's grid.
  void DrillDownFrom(int page) {
    TobDBGrid& g = GridOf(page);
    ASSERT_TRUE(g.DataRows && g.DataRows->Count() > 0);
    g.RequestNewView(true, g.DataRows->Items(0));
    Pump();
  }
  // A click on the page's tab (its middle, away from the close button).
  void ClickTab(int page, Qt::MouseButton button = Qt::LeftButton) {
    TqelPageTab* tab = Pages().Painter().TabForPage(Pages().Pages(page));
    ASSERT_NE(tab, nullptr) << "page " << page << " has no tab";
    ASSERT_TRUE(tab->IsVisible()) << "page " << page << "'s tab is not shown";
    const TRect r = tab->Rect;
    QTest::mouseClick(Pages().Widget(), button, Qt::NoModifier, QPoint(r.Left + 8, (r.Top + r.Bottom) / 2));
    Pump();
  }
  // The texts the grid shows in its first row, column by column.
  static std::vector<WideString> FirstRow(TobDBGrid& g) {
    std::vector<WideString> out;
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->Visible && g.DataRows && g.DataRows->Count() > 0)
        out.push_back(c->CellDisplayText(*(*g.DataRows)[0]));
    return out;
  }
  // Every shown data column of the grid sits in a band, so the grid draws it.
  static bool ColumnsInBands(TobDBGrid& g) {
    if (g.Bands.Count() == 0) return false;
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->Visible && !c->IsGrouped() && !c->Band) return false;
    return true;
  }
  QImage Shot() {
    Pump();
    return host->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(FramePages, AfterTheOpenEveryViewHasItsTabAndThePageInFrontCanChange) {
  Open(WriteSales("sales-all.dozo", 12));
  ASSERT_EQ(Pages().PageCount(), 1);
  EXPECT_TRUE(Pages().Pages(0)->TabVisible()) << "the main sheet shows its tab after the open";

  DrillDownFrom(0);
  ASSERT_EQ(Pages().PageCount(), 2);
  EXPECT_EQ(Pages().ActivePageIndex(), 1);
  ClickTab(0);
  EXPECT_EQ(Pages().ActivePageIndex(), 0) << "the main sheet comes back to front";
  DrillDownFrom(0);
  ASSERT_EQ(Pages().PageCount(), 3);
  ClickTab(0);
  f->QuickView(u"PIVOT");
  ASSERT_EQ(Pages().PageCount(), 4);
  auto* pivot = dynamic_cast<TCrossTabSheet*>(Pages().Pages(3));
  ASSERT_NE(pivot, nullptr);
  EXPECT_TRUE(pivot->TabVisible()) << "a pivot is made with its tab";
  EXPECT_EQ(Pages().ActivePage(), pivot);
  EXPECT_TRUE(pivot->Visible());

  // Each tab brings its page to front, shown.
  for (int page : {1, 2, 0, 3, 0}) {
    ClickTab(page);
    EXPECT_EQ(Pages().ActivePageIndex(), page);
    EXPECT_TRUE(Pages().Pages(page)->Visible()) << page;
  }
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1");
  EXPECT_EQ(ShownCaption(Pages().Pages(2)), u"sales-all-View2");

  // The tab menu is the right button's: a left click on the tab in front only chooses it.
  int menus = 0;
  f->Views.ShowTabMenu = [&](int, int) { ++menus; };
  ClickTab(1);
  ClickTab(1);
  EXPECT_EQ(menus, 0);
  ClickTab(1, Qt::RightButton);
  EXPECT_EQ(menus, 1);
  ClickTab(0);
  ClickTab(0, Qt::RightButton);
  EXPECT_EQ(menus, 1) << "the main sheet has no tab menu";
  f->Views.ShowTabMenu = nullptr;

  // A pivot asked for in front comes to front even from a page in the background.
  ClickTab(2);
  TqelTabSheet* made = f->CreateView(2, true, -1, u"Second pivot", false, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Pages().ActivePage(), made);
  EXPECT_TRUE(made->TabVisible());
  EXPECT_TRUE(made->Visible());
}

TEST_F(FramePages, ADrillDownIsTheChildOfThePageWhoseGridAskedForIt) {
  Open(WriteSales("sales-all.dozo", 12));
  DrillDownFrom(0);
  DrillDownFrom(1);
  ASSERT_EQ(Pages().PageCount(), 3);
  EXPECT_EQ(TobViewInfo::FindSheet(Pages().Pages(2))->ParentId, TobViewInfo::FindSheet(Pages().Pages(1))->ViewId());
  // The main grid asks while another page is in front (as a restored view does).
  ASSERT_EQ(Pages().ActivePageIndex(), 2);
  TobNewViewRequest request;
  GridOf(0).OpenNewView(request);
  ASSERT_EQ(Pages().PageCount(), 4);
  EXPECT_EQ(TobViewInfo::FindSheet(Pages().Pages(3))->ParentId, 0);

  const std::string layout = dirs.Doc("views.obwl");
  ASSERT_TRUE(f->SaveLayout(Utf8ToWide(layout), false));
  TXmlDocument xml;
  xml.LoadFromFile(layout);
  std::vector<WideString> parents;
  for (const TXmlNode& e : xml.Root().GetElementsByTagName(u"NEWVIEW")) parents.push_back(e.GetAttribute(u"parentid"));
  const WideString first = W(std::to_string(TobViewInfo::FindSheet(Pages().Pages(1))->ViewId()));
  EXPECT_EQ(parents, (std::vector<WideString>{u"0", first, u"0"}));
}

TEST_F(FramePages, ClosingAViewNumbersItsTabCaptionOnceAndUndoIsOnByDefault) {
  // The frame's start-up on empty settings: undo is on.
  UndoEnabled = false;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f->Initialize(r, {});
  }
  EXPECT_TRUE(f->Settings.EnableUNDO);
  EXPECT_TRUE(UndoEnabled);
  Open(WriteSales("sales-all.dozo", 12));
  Pages().RandomSuffix = [] { return 417; };
  DrillDownFrom(0);
  ASSERT_EQ(Pages().PageCount(), 2);
  ASSERT_EQ(Pages().ActivePageIndex(), 1);
  f->CloseActivePage();
  EXPECT_EQ(Pages().ActivePageIndex(), 0) << "page 0 comes to front";
  EXPECT_FALSE(Pages().Pages(1)->TabVisible());
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1417");
  ASSERT_TRUE(UndoList().CanUndo());
  UndoList().Undo();
  EXPECT_TRUE(Pages().Pages(1)->TabVisible());
  EXPECT_EQ(Pages().ActivePageIndex(), 1);
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1417");
  Pages().RandomSuffix = [] { return 23; };
  UndoList().Redo();
  EXPECT_FALSE(Pages().Pages(1)->TabVisible());
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1417") << "a redone close numbers nothing again";
  UndoList().Undo();
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1417");
}

// What the package holds, by entry name.
std::map<std::string, std::string> Entries(const std::string& package) {
  std::map<std::string, std::string> out;
  TZipArchive z;
  z.Open(package);
  for (int i = 0; i < z.Count(); ++i) out[z.Entry(i).Name] = z.Read(i);
  return out;
}

TEST_F(FramePages, APackageCarriesItsManifestAndComesBackWithItsViewsPainted) {
  Open(WriteSales("sales-all.dozo", 6));
  DrillDownFrom(0);
  ASSERT_EQ(Pages().PageCount(), 2);
  TobDBGrid& drill = GridOf(1);
  EXPECT_TRUE(ColumnsInBands(drill)) << "a drill-down grid has its band as the main grid has";
  EXPECT_EQ(FirstRow(drill), FirstRow(GridOf(0)));
  const std::string diff = ctltest::CompareGolden(Shot(), "pages_new_drilldown.png");
  EXPECT_TRUE(diff.empty()) << diff;

  const std::string package = dirs.Doc("sales.obwr");
  f->WritePackage(Utf8ToWide(package));
  const auto entries = Entries(package);
  ASSERT_EQ(entries.count("manifest.mf"), 1u);
  TXmlDocument manifest;
  const std::string& bytes = entries.at("manifest.mf");
  EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with its byte-order mark";
  manifest.LoadFromMemory(bytes.data(), bytes.size());
  ASSERT_EQ(manifest.DocumentElement().Name(), u"MANIFEST");
  std::vector<std::pair<WideString, WideString>> elems;
  for (const TXmlNode& e : manifest.Root().GetElementsByTagName(u"ELEM"))
    elems.emplace_back(e.GetAttribute(u"NAME"), e.GetAttribute(u"VALUE"));
  const std::vector<std::pair<WideString, WideString>> expected = {
      {u"Author", u""},          {u"AuthorWorkgroup", u""}, {u"AuthorOrg", u""},
      {u"Generator", u"Pirrith"}, {u"Transformer", u"Yorvale"}, {u"PublishDate", u""},
      {u"YorvaleURN", u"A74947C8-F684-9099-F4FE-45F864653E52"}, {u"YorvaleProxyURL", u""},
      {u"ReportType", u"grid"},  {u"X-Mor-User", u""},       {u"X-Mor-Pass", u""},
      {u"X-Mor-Cat", u""},       {u"X-Mor-Virtual", u""},  {u"X-Mor-Abstract", u"false"}};
  EXPECT_EQ(elems, expected);
  TXmlDocument layout;
  const std::string& text = entries.at("__report__/layout.obwl");
  layout.LoadFromMemory(text.data(), text.size());
  const std::vector<TXmlNode> views = layout.Root().GetElementsByTagName(u"NEWVIEW");
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(views.front().HasAttribute(u"mainbandwidth")) << "the drill-down's band is saved";

  // Opened again: the manifest is read (its report type is the grid's), the views come back with
  // their tabs and the restored drill-down shows its rows.
  f->CloseDocument(true);
  Open(package);
  EXPECT_EQ(f->TypeCode(), 4);
  ASSERT_EQ(Pages().PageCount(), 2);
  EXPECT_TRUE(Pages().Pages(0)->TabVisible());
  EXPECT_TRUE(Pages().Pages(1)->TabVisible());
  EXPECT_EQ(ShownCaption(Pages().Pages(1)), u"sales-all-View1");
  EXPECT_EQ(Pages().ActivePageIndex(), 0) << "the layout's page comes to front";
  for (int page = 0; page < Pages().PageCount(); ++page)
    EXPECT_TRUE(Pages().Painter().TabForPage(Pages().Pages(page))->IsVisible()) << "tab " << page << " shows";
  ClickTab(1);
  EXPECT_TRUE(ColumnsInBands(GridOf(1)));
  EXPECT_EQ(FirstRow(GridOf(1)), FirstRow(GridOf(0)));
  const std::string again = ctltest::CompareGolden(Shot(), "pages_restored_drilldown.png");
  EXPECT_TRUE(again.empty()) << again;
}

TEST_F(FramePages, APackageLayoutIsItsFirstLayoutEntryWhateverItsName) {
  const std::string data = WriteSales("sales-all.dozo", 6);
  Open(data);
  DrillDownFrom(0);
  const std::string saved = dirs.Doc("saved.obwr");
  f->WritePackage(Utf8ToWide(saved));
  f->CloseDocument(true);
  // The same entries, the layout under another name.
  const auto entries = Entries(saved);
  const std::string renamed = dirs.Doc("renamed.obwr");
  {
    TZipArchive z;
    z.Open(renamed, true);
    for (const auto& [name, bytes] : entries)
      z.AddBuffer(name == "__report__/layout.obwl" ? "__report__/Quarter sales.OBWL" : name, bytes);
    z.Commit();
  }
  Open(renamed);
  EXPECT_EQ(Pages().PageCount(), 2) << "the layout's drill-down came back";
  EXPECT_FALSE(Doc().LayoutFailed);
}

}  // namespace
