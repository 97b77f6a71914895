#include "obViewInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace dozo;
using namespace dozo::frame;

namespace {

// Every test starts from an empty list with a fresh counter.
struct ViewInfoTest : ::testing::Test {
  void SetUp() override { TobViewInfo::ShutdownViews(); }
  void TearDown() override { TobViewInfo::ShutdownViews(); }
};

// A view page that writes a marker for each of its parts.
class TRecordingContent : public IobViewContent {
 public:
  WideString caption = u"Sheet caption";
  std::vector<std::string> calls;
  WideString SheetCaption() const override { return caption; }
  int32_t ParentGridIndex() const override { return 1; }
  void SaveXMLSettings(TXmlNode e) override {
    calls.push_back("settings");
    e.SetAttribute(u"rowheight", u"18");
    e.AppendElement(u"Selection");
  }
  void SaveXMLBands(TXmlNode e, const WideString& p) override {
    calls.push_back("bands");
    e.AppendElement(p + u"BANDS");
  }
  void SaveXMLColumns(TXmlNode e, const WideString& p) override {
    calls.push_back("columns");
    e.AppendElement(p + u"COLUMNS");
  }
  void SaveXMLFilters(TXmlNode e, const WideString& p) override {
    calls.push_back("filters");
    e.SetAttribute(u"filtered", u"0");
    e.AppendElement(p + u"FILTERS");
  }
  void SaveXMLGridState(TXmlNode options) override {
    calls.push_back("state");
    options.SetAttribute(u"option", u"3");
  }
  void SaveDesigner(TXmlNode e) override {
    calls.push_back("designer");
    e.AppendElement(u"DESIGNER");
  }
  void SaveChart(TXmlNode e) override {
    calls.push_back("chart");
    e.AppendElement(u"CHARTCONTENT");
  }
  bool flash = false;
  bool IsFlashChart() const override { return flash; }
};

std::string ViewsText(const std::function<void(TXmlNode)>& fill) {
  TXmlDocument doc;
  TXmlNode views = doc.CreateDocumentElement(u"VIEWS");
  fill(views);
  return doc.SaveToUtf8();
}

std::string ReadGolden(const std::string& name) {
  const char* dir = std::getenv("DOZO_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ViewInfoTest, RootIsAGridViewWithIdZeroAndTheCounterSkipsZero) {
  TobViewInfo& root = TobViewInfo::Root();
  EXPECT_EQ(root.ViewId(), 0);
  EXPECT_EQ(root.Kind, vkNewView);
  EXPECT_EQ(root.ParentId, -1);
  EXPECT_EQ(TobViewInfo::ViewCount(), 1);
  TobViewInfo* a = TobViewInfo::AddView(root);
  EXPECT_EQ(a->ViewId(), 1);
  EXPECT_EQ(a->ParentId, 0);
  EXPECT_TRUE(a->Alive);
  EXPECT_FALSE(a->ShadowNode);
  ASSERT_NE(a->PageSetup, nullptr);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  // The counter wraps past the largest id without ever handing out 0 again.
  a->SetViewId(INT32_MAX);
  auto next = TobViewInfo::Create(vkCrossTab);
  EXPECT_NE(next->ViewId(), 0);
}

TEST_F(ViewInfoTest, AfterClearTheNextIdIsTwoAndOnlyTheRootStays) {
  TobViewInfo& root = TobViewInfo::Root();
  TobViewInfo::AddView(root);
  TobViewInfo::AddView(root);
  TobViewInfo::ClearViews();
  EXPECT_EQ(TobViewInfo::ViewCount(), 1);
  EXPECT_EQ(root.Next, nullptr);
  EXPECT_EQ(TobViewInfo::AddView(root)->ViewId(), 2);
}

TEST_F(ViewInfoTest, AddViewTakesTheLevelsAndFindViewAnswersById) {
  TobViewInfo& root = TobViewInfo::Root();
  TobViewInfo levels(vkNewView);
  levels.StartLevel = 2;
  levels.ExpandLevel = 5;
  TobViewInfo* a = TobViewInfo::AddView(root, &levels);
  EXPECT_EQ(a->StartLevel, 2);
  EXPECT_EQ(a->ExpandLevel, 5);
  TobViewInfo* b = TobViewInfo::AddView(*a);
  EXPECT_EQ(b->ParentId, a->ViewId());
  EXPECT_EQ(TobViewInfo::FindView(b->ViewId()), b);
  EXPECT_EQ(TobViewInfo::FindView(0), &root);
  EXPECT_EQ(TobViewInfo::FindView(99), nullptr);
}

TEST_F(ViewInfoTest, RemoveViewOfTheLastNodeEndsTheListAtItsPredecessorAndTheRootNeverGoes) {
  TobViewInfo& root = TobViewInfo::Root();
  TobViewInfo* a = TobViewInfo::AddView(root);
  TobViewInfo* b = TobViewInfo::AddView(*a);
  TobViewInfo::RemoveView(b);
  EXPECT_EQ(a->Next, nullptr);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  TobViewInfo::RemoveView(&root);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  EXPECT_EQ(TobViewInfo::FindView(0), &root);
  // A node that is not in the list is not the list's to free.
  TobViewInfo loose(vkNewView);
  TobViewInfo::RemoveView(&loose);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  // A middle node keeps the rest of the list.
  TobViewInfo* c = TobViewInfo::AddView(*a);
  TobViewInfo::RemoveView(a);
  EXPECT_EQ(root.Next, c);
}

TEST_F(ViewInfoTest, CloseAndReopenAGridViewWithItsShadowNode) {
  TobViewInfo& root = TobViewInfo::Root();
  TobViewInfo* a = TobViewInfo::AddView(root);
  a->Caption = u"Drill";
  TobViewInfo::CloseView(*a);
  EXPECT_FALSE(a->Alive);
  TobViewInfo* shadow = TobViewInfo::FindShadow(&root, a->ViewId());
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->ShadowNode);
  EXPECT_EQ(shadow->Caption, u"Drill");
  EXPECT_EQ(shadow->ParentId, a->ViewId());
  EXPECT_EQ(TobViewInfo::ViewCount(), 3);
  TobViewInfo::ReopenView(*a);
  EXPECT_TRUE(a->Alive);
  EXPECT_EQ(TobViewInfo::FindShadow(&root, a->ViewId()), nullptr);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  // Other kinds close without a shadow node.
  TobViewInfo* pivot = TobViewInfo::AddView(root);
  pivot->Kind = vkCrossTab;
  TobViewInfo::CloseView(*pivot);
  EXPECT_EQ(TobViewInfo::ViewCount(), 3);
}

TEST_F(ViewInfoTest, GivingANodeAnIdRaisesTheCounter) {
  TobViewInfo& root = TobViewInfo::Root();
  TobViewInfo* restored = TobViewInfo::AddView(root);
  restored->SetViewId(7);
  EXPECT_EQ(TobViewInfo::AddView(*restored)->ViewId(), 8);
  // A lower id leaves the counter where it is.
  restored->SetViewId(3);
  EXPECT_EQ(TobViewInfo::AddView(root)->ViewId(), 9);
}

TEST_F(ViewInfoTest, NameListsJoinWithCommas) {
  TobViewInfo node(vkNewView);
  EXPECT_EQ(node.GroupNamesText(), "");
  node.SetGroupNames({"Region", "City"});
  node.SetHiddenColumns({"Id"});
  EXPECT_EQ(node.GroupNamesText(), "Region,City");
  EXPECT_EQ(node.HiddenColumnsText(), "Id");
}

TEST_F(ViewInfoTest, KindTablesAndElementNamesCompareExactly) {
  const struct {
    int kind;
    const char16_t* element;
    const char16_t* caption;
  } cases[] = {{0, u"UNKNOWN", u"UNKNOWN"},
               {1, u"NEWVIEW", u"New View"},
               {2, u"CROSSTAB", u"Pivot Table"},
               {3, u"CROSSCHART", u"Chart"},
               {4, u"CHART", u"Chart"},
               {5, u"GRIDCHART", u"Tiled View"},
               {6, u"FREEFORM", u"Freeform"},
               {7, u"DRILLDOWNCHART", u"Chart"},
               {8, u"MAPVIEW", u"Map View"},
               {9, u"FUSIONCHART", u"Chart"},
               {10, u"FUSIONDRILLDOWNCHART", u"Chart"}};
  for (const auto& c : cases) {
    EXPECT_EQ(WideString(ViewElementName(c.kind)), c.element);
    EXPECT_EQ(WideString(ViewDefaultCaption(c.kind)), c.caption);
    EXPECT_EQ(ViewKindOfElement(c.element), c.kind);
  }
  EXPECT_EQ(ViewKindOfElement(u"CrossTab"), -1);
  EXPECT_EQ(WideString(ViewElementName(42)), u"UNKNOWN");
}

// The drill-down of a grid grouped by region; the open view writes every section.
TobViewInfo* OpenDrillDown(TRecordingContent& content) {
  TobViewInfo* a = TobViewInfo::AddView(TobViewInfo::Root());
  a->Caption = u"Region & \"North\"";
  a->SetGroupNames({"Region", "City"});
  a->SetHiddenColumns({"Id"});
  a->Expansion = 1;
  a->StartLevel = 1;
  a->ExpandLevel = 2;
  a->Content = &content;
  TXmlNode parent = a->NewParentModel();
  a->ParentSummaries = parent.AppendElement(u"PARENT-SUMMARIES");
  a->ParentSummaries.AppendElement(u"COLUMN").SetAttribute(u"name", u"Amount");
  return a;
}

TEST_F(ViewInfoTest, GoldenViewsOfAnOpenDrillDown) {
  TRecordingContent content;
  TobViewInfo* a = OpenDrillDown(content);
  const std::string text = ViewsText([&](TXmlNode views) { TobViewInfo::WriteView(*a, views); });
  EXPECT_EQ(text, ReadGolden("views_open_drilldown.xml"));
  EXPECT_EQ(content.calls, (std::vector<std::string>{"settings", "bands", "columns", "filters", "state"}));
  // Saving twice keeps the parent's summaries in both.
  const std::string again = ViewsText([&](TXmlNode views) { TobViewInfo::WriteView(*a, views); });
  EXPECT_EQ(again, text);
}

TEST_F(ViewInfoTest, GoldenViewsOfAClosedDrillDownWithItsShadowAndAClosedPivot) {
  TRecordingContent content;
  TobViewInfo* a = OpenDrillDown(content);
  TobViewInfo::CloseView(*a);
  TobViewInfo* pivot = TobViewInfo::AddView(TobViewInfo::Root());
  pivot->Kind = vkCrossTab;
  pivot->Content = &content;
  TobViewInfo::CloseView(*pivot);
  content.calls.clear();
  const std::string text = ViewsText([&](TXmlNode views) {
    for (TobViewInfo* n = TobViewInfo::Root().Next; n; n = n->Next) TobViewInfo::WriteView(*n, views);
  });
  EXPECT_EQ(text, ReadGolden("views_closed_drilldown.xml"));
  EXPECT_TRUE(content.calls.empty());
}

TEST_F(ViewInfoTest, EachKindWritesItsOwnParts) {
  const struct {
    uint8_t kind;
    bool alive;
    bool flash;
    std::vector<std::string> calls;
    const char16_t* element;  // nullptr: nothing written
  } cases[] = {
      {vkUnknown, true, false, {}, nullptr},
      {vkFreeform, true, false, {}, nullptr},
      {vkMapView, true, false, {}, nullptr},
      {vkCrossTab, true, false, {"settings", "designer", "filters", "state"}, u"CROSSTAB"},
      {vkCrossTab, false, false, {}, nullptr},
      {vkGridChart, true, false, {"settings", "designer", "filters", "state", "chart"}, u"GRIDCHART"},
      {vkCrossChart, true, false, {"chart", "filters"}, u"CROSSCHART"},
      {vkDrillDownChart, true, false, {"chart", "filters"}, u"DRILLDOWNCHART"},
      {vkChart, true, false, {"chart"}, u"CHART"},
      {vkChart, false, false, {}, nullptr},
      {vkFusionChart, true, false, {"filters"}, u"FUSIONCHART"},
      {vkFusionChart, true, true, {"chart", "filters"}, u"FUSIONCHART"},
      {vkFusionDrillDownChart, true, true, {"chart", "filters"}, u"FUSIONDRILLDOWNCHART"},
  };
  for (const auto& c : cases) {
    TobViewInfo::ClearViews();
    TRecordingContent content;
    content.flash = c.flash;
    TobViewInfo* n = TobViewInfo::AddView(TobViewInfo::Root());
    n->Kind = c.kind;
    n->Alive = c.alive;
    n->Content = &content;
    TXmlDocument doc;
    TXmlNode views = doc.CreateDocumentElement(u"VIEWS");
    TobViewInfo::WriteView(*n, views);
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " alive " << c.alive);
    EXPECT_EQ(content.calls, c.calls);
    TXmlNode e = views.FirstChildElement();
    if (!c.element) {
      EXPECT_TRUE(e.IsNull());
      continue;
    }
    ASSERT_FALSE(e.IsNull());
    EXPECT_EQ(e.Name(), c.element);
    EXPECT_EQ(e.GetAttribute(u"caption"), u"Sheet caption");
    EXPECT_EQ(e.GetAttribute(u"viewid"), u"2");
    EXPECT_EQ(e.GetAttribute(u"parentid"), u"0");
    EXPECT_EQ(e.HasAttribute(u"parentgridindex"), c.kind != vkChart);
    const WideString prefix = WideString(c.element) + u"-FILTERS";
    const bool filters = std::find(c.calls.begin(), c.calls.end(), "filters") != c.calls.end();
    EXPECT_EQ(!e.FindChildElement(prefix).IsNull(), filters);
  }
}

TEST_F(ViewInfoTest, KeptPageSetupWritesBackWhatItRead) {
  TXmlDocument doc;
  TXmlNode e = doc.CreateDocumentElement(u"X");
  TXmlNode ps = e.AppendElement(u"PAGESETUP");
  ps.SetAttribute(u"orientation", u"1");
  TobKeptPageSetup kept;
  kept.LoadFromXML(ps);
  auto copy = kept.Clone();
  TXmlDocument out;
  TXmlNode root = out.CreateDocumentElement(u"Y");
  copy->SaveToXML(root);
  EXPECT_EQ(root.FindChildElement(u"PAGESETUP").GetAttribute(u"orientation"), u"1");
}

}  // namespace
