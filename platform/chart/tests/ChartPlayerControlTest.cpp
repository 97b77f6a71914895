#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "ChartPlayerControl.h"
#include "ChartTestSupport.h"
#include "GuiGraphic.h"
#include "UiApplication.h"

using namespace dozo;
using namespace dozo::chart;
namespace fs = std::filesystem;

namespace {

fs::path Data() { return fs::path(std::getenv("DOZO_TEST_DATA")); }

WideString VarsFor(const fs::path& file) {
  std::string enc;
  for (unsigned char c : file.string()) {
    char buf[4];
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      enc.push_back(char(c));
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      enc += buf;
    }
  }
  return Utf8ToWide("&dataURL=" + enc + "&chartWidth=400&chartHeight=300");
}

void ShowAt(TWinControl& c, int w, int h) {
  c.SetBounds(0, 0, w, h);
  c.Show();
  c.Widget()->activateWindow();
  (void)QTest::qWaitForWindowExposed(c.Widget());
  QCoreApplication::processEvents();
}

class ChartPlayerControl : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

}  // namespace

TEST_F(ChartPlayerControl, ShownPlayerDrawsWhatTheRendererDraws) {
  TChartPlayer player;
  player.SetMovie(u"FC_COLUMN_2D.swf");
  player.SetFlashVars(VarsFor(Data() / "fixtures" / "column1.xml"));
  ShowAt(player, 400, 300);
  player.Repaint();
  const QImage golden(QString::fromStdString((Data() / "golden" / "column1_400x300.png").string()));
  ASSERT_FALSE(golden.isNull());
  EXPECT_EQ(charttest::DifferentPixels(player.ScreenImage().convertToFormat(QImage::Format_RGB32),
                                       golden.convertToFormat(QImage::Format_RGB32)),
            0);
  // PaintTo draws the same picture onto another canvas at an offset.
  TBitmap bmp;
  bmp.SetSize(420, 320);
  player.PaintTo(bmp.Canvas(), 20, 20);
  EXPECT_EQ(charttest::DifferentPixels(bmp.Image().copy(20, 20, 400, 300).convertToFormat(QImage::Format_RGB32),
                                       golden.convertToFormat(QImage::Format_RGB32)),
            0);
  EXPECT_EQ(bmp.Image().pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ChartPlayerControl, MovieAndSizeChangesLayTheChartOutAgain) {
  TChartPlayer player;
  player.SetMovie(u"FC_COLUMN_2D.swf");
  player.SetFlashVars(VarsFor(Data() / "fixtures" / "column1.xml"));
  ShowAt(player, 400, 300);
  ASSERT_FALSE(player.Renderer().DisplayList().hits.empty());
  const TRect column = player.Renderer().DisplayList().hits[0].rect;
  EXPECT_GT(column.Bottom - column.Top, 0);
  player.SetMovie(u"FC_BAR_2D.swf");
  const TRect bar = player.Renderer().DisplayList().hits[0].rect;
  EXPECT_NE(bar, column);
  player.SetBounds(0, 0, 800, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(player.Renderer().DisplayList().width, 800);
  EXPECT_EQ(player.Renderer().DisplayList().height, 600);
  EXPECT_FALSE(player.Playing());
}

TEST_F(ChartPlayerControl, ClickOnALinkedColumnRaisesTheCommandAndNoControlEvents) {
  const fs::path file = fs::temp_directory_path() / ("dozo_player_" + std::to_string(::getpid()) + ".xml");
  std::ofstream(file, std::ios::binary)
      << "<chart caption=\"Sales\"><set label=\"2006\" value=\"30\" link=\"FSCommand:label=2006\"/>"
         "<set label=\"2007.5\" value=\"50\" link=\"FSCommand:label=2007&amp;dot;5\"/>"
         "<set label=\"2008\" value=\"40\"/></chart>";
  TChartPlayer player;
  std::vector<std::string> log;
  player.OnFSCommand = [&](const WideString& c, const WideString& a) { log.push_back(WideToUtf8(c + u" " + a)); };
  player.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("down"); };
  player.OnClick = [&](TObject*) { log.push_back("click"); };
  player.SetMovie(u"FC_COLUMN_2D.swf");
  player.SetFlashVars(VarsFor(file));
  ShowAt(player, 400, 300);
  const auto& hits = player.Renderer().DisplayList().hits;
  ASSERT_EQ(hits.size(), 3u);
  auto centre = [](const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
  QTest::mouseClick(player.Widget(), Qt::LeftButton, Qt::NoModifier, centre(hits[1].rect));
  EXPECT_EQ(log, (std::vector<std::string>{"label 6;2007&dot;52007&dot;5"}));
  // The unlinked column, and a press on one column released on another, raise nothing.
  log.clear();
  QTest::mouseClick(player.Widget(), Qt::LeftButton, Qt::NoModifier, centre(player.Renderer().DisplayList().hits[2].rect));
  QTest::mousePress(player.Widget(), Qt::LeftButton, Qt::NoModifier, centre(player.Renderer().DisplayList().hits[0].rect));
  QTest::mouseRelease(player.Widget(), Qt::LeftButton, Qt::NoModifier, centre(player.Renderer().DisplayList().hits[1].rect));
  EXPECT_TRUE(log.empty());
  fs::remove(file);
}

TEST_F(ChartPlayerControl, ShowVerbShowsAHiddenPlayer) {
  TChartPlayer player;
  player.SetBounds(0, 0, 100, 80);
  player.Hide();
  player.DoObjectVerb(7);
  EXPECT_FALSE(player.Visible());
  player.DoObjectVerb(kShowVerb);
  EXPECT_TRUE(player.Visible());
  player.SetWMode(u"Transparent");
  EXPECT_EQ(player.WMode(), u"Transparent");
}

TEST_F(ChartPlayerControl, HoveringAColumnShowsItsToolText) {
  const fs::path file = fs::temp_directory_path() / ("dozo_hover_" + std::to_string(::getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << "<chart><set label=\"2006\" value=\"30\"/><set label=\"2007\" value=\"50\"/></chart>";
  TChartPlayer player;
  player.SetMovie(u"FC_COLUMN_2D.swf");
  player.SetFlashVars(VarsFor(file));
  ShowAt(player, 400, 300);
  const TRect r = player.Renderer().DisplayList().hits.at(1).rect;
  QTest::mouseMove(player.Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  QCoreApplication::processEvents();
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), "2007, 50");
  // Off the columns the tip goes (the toolkit hides it after a short delay).
  QTest::mouseMove(player.Widget(), QPoint(2, 2));
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
  fs::remove(file);
}
