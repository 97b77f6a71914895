// The Flash chart views in the analysis window: a data file opened in the shown frame, grouped
// and totalled, charted by the quick charts and drilled with real clicks on the shown chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <map>

#include "../../frame/tests/FrameTestRoot.h"
#include "ChartPlayer.h"
#include "ChartsStartup.h"
#include "DesignersStartup.h"
#include "FusionChartTabSheet.h"
#include "KelvraImplActions.h"
#include "MorAggregator.h"
#include "MorChartGallery.h"
#include "MorChartSeries.h"
#include "MorFlash.h"
#include "MorFusionChart.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_Total.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "GuiGraphic.h"
#include "UiMenus.h"
#include "obData.h"
#include "obPageControl.h"

using namespace dozo;

namespace {

struct TSale {
  const char16_t* region;
  const char16_t* product;
  int amount;
};
const TSale kSales[] = {
    {u"East", u"Apples", 10}, {u"West", u"Pears", 20},  {u"East", u"Pears", 5},  {u"North", u"Apples", 7},
    {u"West", u"Apples", 3},  {u"East", u"Apples", 11}, {u"North", u"Plums", 9}, {u"West", u"Plums", 4},
};

std::string WriteDemo(const std::string& path) {
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
  w->AddFieldDef("Region", dzWideString);
  w->AddFieldDef("Product", dzWideString);
  w->AddFieldDef("Amount", dzInteger);
  w->WriteHeader();
  for (const TSale& s : kSales) {
    w->AddWideString(s.region);
    w->AddWideString(s.product);
    w->AddInteger(s.amount);
    w->PostRecord();
  }
  w->Close();
  return path;
}

TobgColumn* Column(TobDBGrid& g, const char* name) {
  for (int i = 0; i < g.Cols.Count(); ++i)
    if (auto* c = dynamic_cast<TobgColumn*>(g.Cols.Items(i)); c && c->FieldName == name) return c;
  ADD_FAILURE() << "no column " << name;
  return nullptr;
}

// Category label -> value of the chart's top groups.
std::map<WideString, double> ChartValues(TMorFusionChart& chart) {
  std::map<WideString, double> out;
  TMorDataGroupList* list = chart.GetDataGroups();
  for (int i = 0; i < list->Count(); ++i) out[list->GetItem(i)->Id()] = list->GetItem(i)->Value();
  return out;
}

const chart::THitRegion* HitLabelled(const chart::TChartRenderer& r, const WideString& label) {
  for (const chart::THitRegion& h : r.DisplayList().hits)
    if (h.label == label) return &h;
  return nullptr;
}

bool Shows(const chart::TChartRenderer& r, const WideString& text) {
  for (const chart::TPrim& p : r.DisplayList().prims)
    if (p.kind == chart::TPrimKind::Text && p.text == text) return true;
  return false;
}

class FusionChartSheets : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-fusion-sheets"};
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<frametest::TShownFrameWindow> w;
  TFormatSettings saved;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    saved = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
    SetDialogs(dialogs);
    StartupKelvraImpl();
    StartupCharts();
    StartupDesigners();
    w = std::make_unique<frametest::TShownFrameWindow>();
    ASSERT_TRUE(w->Open(WriteDemo(dirs.Doc("demo.dozo"))));
    TobDBGrid& g = *w->Grid();
    TobgColumn* region = Column(g, "Region");
    TobgColumn* product = Column(g, "Product");
    g.GroupBy({region, product});
    TobgColumn* amount = Column(g, "Amount");
    amount->SetTotalInfo(0, region, MakeTotalRequest(obtkSum, -1));
    amount->SetTotalInfo(0, product, MakeTotalRequest(obtkSum, -1));
    w->Pump();
  }
  void TearDown() override {
    // The views made are not kept.
    dialogs->answers.assign(4, id::No);
    w.reset();
    SetDialogs(nullptr);
    SetDefaultFormatSettings(saved);
    dirs.Leave();
  }
  TFusionChartTabSheet* Front() {
    TobPageControl* pc = w->Frame().ViewPageControl();
    return pc ? dynamic_cast<TFusionChartTabSheet*>(pc->ActivePage()) : nullptr;
  }
  // The grid's own totals of Amount per group of the first level.
  std::map<WideString, double> GridTotals() {
    TobDBGrid& g = *w->Grid();
    std::map<WideString, double> out;
    TobgColumn* amount = Column(g, "Amount");
    for (int i = 0; i < g.Root()->Children.Count(); ++i) {
      auto* group = dynamic_cast<TobgGroup*>(g.Root()->Children.Bar(i));
      if (!group) continue;
      Variant v;
      group->GetTotalValue(*amount, MakeTotalRequest(obtkSum, -1), v, nullptr);
      out[group->GetWideCaption()] = v.AsDouble();
    }
    return out;
  }
  void ClickLabel(TFusionChartTabSheet& sheet, const WideString& label) {
    const chart::THitRegion* hit = HitLabelled(sheet.Flash().Renderer(), label);
    ASSERT_NE(hit, nullptr) << WideToUtf8(label);
    const QPoint at((hit->rect.Left + hit->rect.Right) / 2, (hit->rect.Top + hit->rect.Bottom) / 2);
    QTest::mouseClick(sheet.Flash().Widget(), Qt::LeftButton, Qt::NoModifier, at);
    w->Pump();
  }
};

TEST_F(FusionChartSheets, AQuickColumnChartShowsTheGridsGroupTotalsAndDrillsOnAClick) {
  w->Frame().QuickView(u"COLUMN", u"Region");
  TFusionChartTabSheet* sheet = Front();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->ViewKind(), 10);
  EXPECT_EQ(PageViewKind(sheet), 10);
  w->Pump(20);
  const std::map<WideString, double> grid = GridTotals();
  ASSERT_EQ(grid.size(), 3u);
  EXPECT_EQ(ChartValues(sheet->FusionChart()), grid);
  EXPECT_EQ(grid.at(u"East"), 26);
  TMorChartSeries* s = sheet->FusionChart().Series()->Items(0);
  EXPECT_EQ(s->SeriesDef()->Id(), "FC_COLUMN_2D");
  EXPECT_EQ(s->Sources()->Find(u"Value")->SourceName(), u"Amount");
  EXPECT_EQ(s->Sources()->Find(u"Value")->AggFunc(), afSum);
  EXPECT_TRUE(Shows(sheet->Flash().Renderer(), u"Amount by Region"));

  ClickLabel(*sheet, u"East");
  EXPECT_EQ(sheet->FusionChart().DrillDownInfo()->DrillLevel(), 0);
  EXPECT_EQ(ChartValues(sheet->FusionChart()), (std::map<WideString, double>{{u"Apples", 21}, {u"Pears", 5}}));
  EXPECT_TRUE(Shows(sheet->Flash().Renderer(), u"Amount by Region > East"));

  // The chart's menu goes back to the top.
  TMenuItem* items = sheet->LevelMenu()->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Items(0)->Caption(), u"Top level");
  EXPECT_EQ(items->Items(1)->Caption(), u"East");
  items->Items(0)->Click();
  w->Pump();
  EXPECT_EQ(sheet->FusionChart().DrillDownInfo()->DrillLevel(), -1);
  EXPECT_EQ(ChartValues(sheet->FusionChart()), grid);
}

TEST_F(FusionChartSheets, EachQuickChartActionMakesItsGalleryCategorysChart) {
  struct Case {
    TAction* TobaDataModule::*action;
    const char* id;
  };
  const Case cases[] = {
      {&TobaDataModule::actColumnChart, "FC_COLUMN_2D"}, {&TobaDataModule::actBarChart, "FC_BAR_2D"},
      {&TobaDataModule::actPieChart, "FC_PIE_2D"},       {&TobaDataModule::actDoughnut, "FC_DOUGHNUT_2D"},
      {&TobaDataModule::actAreaChart, "FC_AREA_2D"},     {&TobaDataModule::actLineChart, "FC_LINE"},
  };
  TobaDataModule* module = &w->Frame().InstallActions().Module();
  ASSERT_NE(module, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TobPageControl* pc = w->Frame().ViewPageControl();
    pc->SetActivePageIndex(0);
    w->Grid()->SetCurrentCol(Column(*w->Grid(), "Region"));
    (module->*c.action)->Execute();
    w->Pump();
    TFusionChartTabSheet* sheet = Front();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->FusionChart().Series()->Count(), 1);
    EXPECT_EQ(sheet->FusionChart().Series()->Items(0)->SeriesDef()->Id(), c.id);
    EXPECT_EQ(ChartValues(sheet->FusionChart()), GridTotals());
  }
}

// Each quick chart over Region, drawn at the window's size, against its golden picture
// (DOZO_UPDATE_GOLDEN=1 writes them). Pies and doughnuts are not drawn by the renderer yet.
TEST_F(FusionChartSheets, EachQuickChartDrawsItsGoldenPicture) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(std::getenv("DOZO_TEST_DATA")) / "golden";
  for (const char* kind : {"COLUMN", "BAR", "AREA", "LINE"}) {
    SCOPED_TRACE(kind);
    w->Frame().ViewPageControl()->SetActivePageIndex(0);
    w->Frame().QuickView(Utf8ToWide(kind), u"Region");
    w->Pump();
    TFusionChartTabSheet* sheet = Front();
    ASSERT_NE(sheet, nullptr);
    TMorFlash& flash = sheet->Flash();
    TBitmap bmp;
    bmp.SetSize(flash.Width(), flash.Height());
    flash.PaintTo(bmp.Canvas(), 0, 0);
    const QImage shot = bmp.Image().convertToFormat(QImage::Format_RGB32);
    const fs::path file = golden / ("quick_" + std::string(kind) + ".png");
    if (std::getenv("DOZO_UPDATE_GOLDEN")) {
      fs::create_directories(golden);
      ASSERT_TRUE(shot.save(QString::fromStdString(file.string())));
      continue;
    }
    const QImage want(QString::fromStdString(file.string()));
    ASSERT_FALSE(want.isNull()) << file;
    EXPECT_EQ(shot, want.convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(FusionChartSheets, AGridFilteredToTwoRegionsChartsTwo) {
  TobDBGrid& g = *w->Grid();
  TobgColumn* region = Column(g, "Region");
  // Region <> North: East and West stay shown.
  g.SetColumnFilter("Region", region->CreateCondition(1, false, u"North"));
  g.ApplyFilter(region, *g.GetColumnFilter(region));
  w->Pump();
  w->Frame().QuickView(u"COLUMN", u"Region");
  TFusionChartTabSheet* sheet = Front();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->AllRows());
  EXPECT_EQ(ChartValues(sheet->FusionChart()), (std::map<WideString, double>{{u"East", 26}, {u"West", 27}}));
  // The drilled level reads the shown records of its group only.
  ClickLabel(*sheet, u"West");
  EXPECT_EQ(ChartValues(sheet->FusionChart()),
            (std::map<WideString, double>{{u"Pears", 20}, {u"Apples", 3}, {u"Plums", 4}}));
  // A second calculation reads the records again.
  sheet->RebuildChart();
  EXPECT_EQ(ChartValues(sheet->FusionChart()),
            (std::map<WideString, double>{{u"Pears", 20}, {u"Apples", 3}, {u"Plums", 4}}));
}

TEST_F(FusionChartSheets, WithoutTotalsTheChartCountsRecords) {
  Column(*w->Grid(), "Amount")->SetTotalInfo(0, Column(*w->Grid(), "Region"), MakeTotalRequest(obtkNone, -1));
  w->Frame().QuickView(u"BAR", u"Region");
  TFusionChartTabSheet* sheet = Front();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->FusionChart().Series()->Items(0)->Sources()->Find(u"Value")->AggFunc(), afCount);
  EXPECT_EQ(ChartValues(sheet->FusionChart()),
            (std::map<WideString, double>{{u"East", 3}, {u"North", 2}, {u"West", 3}}));
}

TEST(ChartGalleryService, FirstTemplatesNumberTheDefinitionsAcrossCategories) {
  EnsureUiApplication();
  StartupCharts();
  StartupDesigners();
  TMorChartGalleryService gallery;
  // Column 2D, 3D, stacked 2D, stacked 3D; then bars.
  EXPECT_EQ(gallery.FirstTemplate(0), 0);
  EXPECT_EQ(gallery.FirstTemplate(1), 4);
  EXPECT_EQ(gallery.FirstTemplate(-1), -1);
  EXPECT_EQ(gallery.FirstTemplate(99), -1);
}

}  // namespace
