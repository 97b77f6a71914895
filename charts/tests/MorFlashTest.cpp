#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MorChartDataController.h"
#include "MorChartGallery.h"
#include "MorFlash.h"
#include "MorFusionChart.h"
#include "RtlFormatSettings.h"
#include "UiApplication.h"
#include "UiMenus.h"

#include "ChartTestGallery.h"

using namespace dozo;

namespace {

using charttest::Def;
using charttest::Start;

void ShowAt(TWinControl& c, int w, int h) {
  c.SetBounds(0, 0, w, h);
  c.Show();
  c.Widget()->activateWindow();
  (void)QTest::qWaitForWindowExposed(c.Widget());
  QCoreApplication::processEvents();
}

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string TempName(const char* base) {
  return (std::filesystem::temp_directory_path() / (std::string(base) + std::to_string(::getpid()))).string();
}

// What the player got: the flash variables behind the host's placeholders.
const WideString& PlayerVars(TMorFlash& f) { return static_cast<chart::TChartPlayer&>(f).FlashVars(); }

class MorFlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Start();
    saved_ = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
  void TearDown() override { SetDefaultFormatSettings(saved_); }
  TFormatSettings saved_;
};

TEST_F(MorFlashTest, MenuIsOffAtCreation) {
  TMorFlash flash;
  EXPECT_FALSE(flash.Menu());
  EXPECT_TRUE(flash.DataFile().empty());
  EXPECT_FALSE(flash.Playing());
  chart::TChartPlayer player;
  EXPECT_TRUE(player.Menu());
}

TEST_F(MorFlashTest, PlaceholdersFollowTheSizeInVariablesAndDataFile) {
  TMorFlash flash;
  flash.SetBounds(0, 0, 401, 300);
  EXPECT_EQ(flash.ExpandPlaceholders(u"&chartWidth=MOR_FLASH_WIDTH&chartHeight=MOR_FLASH_HEIGHT"),
            u"&chartWidth=401&chartHeight=300");
  EXPECT_EQ(flash.ExpandPlaceholders(u"MOR_FLASH_CENTER_X,MOR_FLASH_CENTER_Y;mor_flash_width"), u"200,150;mor_flash_width");
  const std::string file = TempName("flashdata");
  WriteAll(file, "<a x=\"MOR_FLASH_CENTER_X\" w=\"MOR_FLASH_WIDTH\" h=\"MOR_FLASH_HEIGHT\" y=\"MOR_FLASH_CENTER_Y\"/>");
  flash.SetDataFile(file);
  flash.SetFlashVars(u"&chartWidth=MOR_FLASH_WIDTH");
  EXPECT_EQ(flash.FlashVars(), u"&chartWidth=MOR_FLASH_WIDTH");
  EXPECT_EQ(PlayerVars(flash), u"&chartWidth=401");
  const std::string once = "<a x=\"200\" w=\"401\" h=\"300\" y=\"150\"/>";
  EXPECT_EQ(ReadAll(file), once);
  // The placeholders are gone: a second call at another size leaves the file.
  flash.SetBounds(0, 0, 600, 300);
  flash.ExpandPlaceholders(u"");
  EXPECT_EQ(ReadAll(file), once);
  std::filesystem::remove(file);
  // A data file that is not there is skipped.
  EXPECT_EQ(flash.ExpandPlaceholders(u"MOR_FLASH_WIDTH"), u"600");
}

TEST_F(MorFlashTest, LeftPressAndReleaseFireDownUpClickInOrder) {
  TMorFlash flash;
  std::vector<std::string> log;
  flash.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y) +
                  (s.Contains(ssShift) ? " shift" : ""));
  };
  flash.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  flash.OnClick = [&](TObject*) { log.push_back("click"); };
  flash.OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) {};
  ShowAt(flash, 300, 200);
  QTest::mousePress(flash.Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 50));
  QTest::mouseRelease(flash.Widget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(41, 52));
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 40,50 shift", "up 41,52", "click"}));
  // A release without a press on the control is no click.
  log.clear();
  QTest::mouseRelease(flash.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"up 10,10"}));
  // Negative coordinates (the mouse captured outside the window) keep their sign.
  TMessage m{WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(-5, -7), 0, {}};
  log.clear();
  flash.Perform(m);
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 -5,-7"}));
}

TEST_F(MorFlashTest, RightClickShowsThePopupMenuOnlyWhenThereIsOne) {
  TMorFlash flash;
  ShowAt(flash, 300, 200);
  // None assigned: nothing shows, and no click fires.
  bool clicked = false;
  flash.OnClick = [&](TObject*) { clicked = true; };
  QTest::mouseClick(flash.Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
  EXPECT_FALSE(clicked);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  TPopupMenu menu;
  auto* item = new TMenuItem(&menu);
  item->SetCaption(u"Copy");
  menu.Items()->Add(item);
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  flash.SetPopupMenu(&menu);
  QTest::mouseClick(flash.Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
  ASSERT_NE(menu.ShownMenu(), nullptr);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu.PopupComponent(), &flash);
  const QPoint at = flash.Widget()->mapToGlobal(QPoint(30, 40));
  EXPECT_LE((menu.ShownMenu()->pos() - at).manhattanLength(), 2);
  menu.CloseMenu();
  EXPECT_FALSE(clicked);
}

TEST_F(MorFlashTest, ContextMenuKeyDoesNothing) {
  TMorFlash flash;
  TPopupMenu menu;
  auto* item = new TMenuItem(&menu);
  item->SetCaption(u"Copy");
  menu.Items()->Add(item);
  flash.SetPopupMenu(&menu);
  int keys = 0;
  flash.OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keys; };
  ShowAt(flash, 300, 200);
  flash.SetFocus();
  QTest::keyClick(flash.Widget(), Qt::Key_Menu);
  EXPECT_EQ(menu.ShownMenu(), nullptr);
  EXPECT_EQ(keys, 0);
  QTest::keyClick(flash.Widget(), Qt::Key_A);
  EXPECT_EQ(keys, 1);
}

TEST_F(MorFlashTest, ResizeReloadsThenFiresOnResize) {
  TMorFlash flash;
  ShowAt(flash, 300, 200);
  flash.LoadMovie(u"FC_COLUMN_2D.swf", u"&chartWidth=MOR_FLASH_WIDTH&chartHeight=MOR_FLASH_HEIGHT");
  EXPECT_EQ(flash.Movie(), u"FC_COLUMN_2D.swf");
  EXPECT_EQ(PlayerVars(flash), u"&chartWidth=300&chartHeight=200");
  std::vector<WideString> seen;
  flash.OnResize = [&](TObject*) { seen.push_back(PlayerVars(flash)); };
  flash.SetBounds(0, 0, 420, 250);
  QCoreApplication::processEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), u"&chartWidth=420&chartHeight=250");
  EXPECT_EQ(flash.Movie(), u"FC_COLUMN_2D.swf");
}

TEST_F(MorFlashTest, AGaugesResizeRewritesItsDataFile) {
  TMorFlash flash;
  ShowAt(flash, 300, 200);
  TMorFusionChart gauge;
  TMorChartSeries* s = gauge.AddSeries(Def("FC_FI2_ANGULAR_5"));
  s->Marks()->SetShowValue(true);
  gauge.OnCalcChartData = [&](TObject*) {
    gauge.GetDataGroups()->AddGroupWithValues(Variant(u"Now"), u"", u"", 40, 0, 0, afSum, apNone, false);
  };
  gauge.SetPreviewControl(&flash);
  gauge.RefreshChart(true);
  gauge.BuildDocument();
  gauge.LoadIntoFlash(&flash, u"FC_FI2_ANGULAR_5.swf", true);
  const std::string file = gauge.GetDataFileName();
  std::string bytes = ReadAll(file);
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("<objectGroup xPos=\"150\" yPos=\"200\">"), std::string::npos);
  EXPECT_NE(bytes.find("toxpos=\"300\""), std::string::npos);
  EXPECT_EQ(bytes.find("MOR_FLASH"), std::string::npos);
  EXPECT_NE(PlayerVars(flash).find(u"&dataURL="), WideString::npos);
  flash.SetBounds(0, 0, 500, 260);
  QCoreApplication::processEvents();
  bytes = ReadAll(file);
  EXPECT_NE(bytes.find("<objectGroup xPos=\"250\" yPos=\"260\">"), std::string::npos);
  EXPECT_NE(bytes.find("toxpos=\"500\""), std::string::npos);
}

// Two levels: years, then quarters of the chosen year.
class TYearsController : public TMorChartDataController {
 public:
  using TMorChartDataController::TMorChartDataController;
  TMorChart* Chart = nullptr;
  bool Calculate() override {
    TMorDataGroupList* g = Chart->GetDataGroups();
    if (Chart->DrillDownInfo()->DrillLevel() < 0) {
      g->AddGroupWithValues(Variant(int32_t(2006)), u"", u"", 30, 0, 0, afSum, apNone, false);
      g->AddGroupWithValues(Variant(int32_t(2007)), u"", u"", 50, 0, 0, afSum, apNone, false);
    } else {
      for (const char16_t* q : {u"Q1", u"Q2", u"Q3", u"Q4"})
        g->AddGroupWithValues(Variant(WideString(q)), u"", u"", 12, 0, 0, afSum, apNone, false);
    }
    return true;
  }
};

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

TEST_F(MorFlashTest, ClickOnTheSecondColumnDrillsIntoIt) {
  TMorFlash flash;
  ShowAt(flash, 400, 300);
  TMorFusionChart chart;
  TYearsController controller;
  controller.Chart = &chart;
  chart.Title()->SetText(u"Sales");
  TMorChartSeries* s = chart.AddSeries(Def("FC_COLUMN_2D"));
  s->Sources()->Find(u"Label")->AddChildSource();
  chart.DrillDownInfo()->SetEnabled(true);
  chart.SetDataController(&controller);
  chart.SetPreviewControl(&flash);
  std::vector<std::string> log;
  auto drill = flash.OnFSCommand;
  ASSERT_TRUE(drill);
  flash.OnFSCommand = [&](const WideString& c, const WideString& a) {
    log.push_back(WideToUtf8(c + u" " + a));
    drill(c, a);
  };
  flash.OnClick = [&](TObject*) { log.push_back("click"); };
  chart.RefreshChart(true);
  QCoreApplication::processEvents();
  ASSERT_TRUE(Shows(flash.Renderer(), u"Sales"));
  const chart::THitRegion* second = HitLabelled(flash.Renderer(), u"2007");
  ASSERT_NE(second, nullptr);
  const QPoint at((second->rect.Left + second->rect.Right) / 2, (second->rect.Top + second->rect.Bottom) / 2);
  QTest::mouseClick(flash.Widget(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"click", "label 4;20072007"}));
  EXPECT_EQ(chart.DrillDownInfo()->DrillLevel(), 0);
  EXPECT_EQ(chart.Document().DocumentElement().GetAttribute(u"caption"), u"Sales > 2007");
  EXPECT_TRUE(Shows(flash.Renderer(), u"Sales > 2007"));
  EXPECT_NE(HitLabelled(flash.Renderer(), u"Q3"), nullptr);
}

TEST_F(MorFlashTest, AHostThatOutlivesItsChartKeepsWorking) {
  TMorFlash flash;
  ShowAt(flash, 300, 200);
  int resizes = 0;
  flash.OnResize = [&](TObject*) { ++resizes; };
  {
    TMorFusionChart chart;
    chart.AddSeries(Def("FC_FI2_ANGULAR_5"));
    chart.DrillDownInfo()->SetEnabled(true);
    chart.SetPreviewControl(&flash);
    ASSERT_TRUE(flash.OnFSCommand);
    // Let go of the host without telling it: its handlers stay, the chart goes.
    chart.SetPreviewControl(nullptr);
  }
  flash.SetBounds(0, 0, 320, 210);
  QCoreApplication::processEvents();
  EXPECT_GE(resizes, 1);  // the handler it had before is still chained
  flash.OnFSCommand(u"label", u"4;20072007");  // and the chart's click handler does nothing
  {
    TMorFusionChart chart;
    chart.SetPreviewControl(&flash);
  }
  // A chart freed while it still shows in the host hands back the host's own handler.
  resizes = 0;
  flash.SetBounds(0, 0, 330, 220);
  QCoreApplication::processEvents();
  EXPECT_GE(resizes, 1);
}

}  // namespace
