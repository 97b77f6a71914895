// The four tab styles drawn by the control, compared pixel for pixel with the golden images
// beside this test. Set DOZO_UPDATE_GOLDEN=1 to rewrite them after an intended change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GuiGraphic.h"
#include "UiApplication.h"
#include "qelPageControl.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

TImageList MakeImages(int32_t size) {
  TImageList list(size, size);
  const TColor colors[] = {clRed, clGreen, clBlue};
  for (TColor c : colors) {
    TBitmap b(size, size);
    b.Canvas().FillRectWith(Rect(0, 0, size, size), clWhite);
    b.Canvas().FillRectWith(Rect(size / 4, size / 4, size - size / 4, size - size / 4), c);
    list.Add(b);
  }
  // Image 3: the close glyph.
  TBitmap x(size, size);
  x.Canvas().FillRectWith(Rect(0, 0, size, size), clWhite);
  x.Canvas().Pen().SetColor(clBlack);
  x.Canvas().Pen().SetWidth(std::max(1, size / 8));
  x.Canvas().MoveTo(size / 4, size / 4);
  x.Canvas().LineTo(size - size / 4, size - size / 4);
  x.Canvas().MoveTo(size - size / 4, size / 4);
  x.Canvas().LineTo(size / 4, size - size / 4);
  list.Add(x);
  return list;
}

struct Scene {
  TqelTabStyle style;
  TqelTabPosition position;
  int32_t percent;
  bool multiLine;
  const char* name;
};

QImage Render(const Scene& s, TImageList& images) {
  TqelPageControl pc;
  TFont f = pc.Font();
  f.SetPixelsPerInch(96 * s.percent / 100);
  f.SetSize(8);
  pc.SetParentFont(false);
  pc.SetFont(f);
  pc.SetStyle(s.style);
  pc.SetTabPosition(s.position);
  pc.SetMultiLine(s.multiLine);
  pc.SetHotTrack(true);
  pc.SetImages(&images);
  const char16_t* captions[] = {u"Summary", u"Details", u"Chart", u"Cross-tab", u"Notes", u"Export"};
  int i = 0;
  for (const char16_t* c : captions) {
    auto* sheet = new TqelTabSheet(&pc);
    sheet->SetText(c);
    sheet->SetImageIndex(i % 4 == 3 ? -1 : i % 4);
    if (i == 4) sheet->SetEnabled(false);  // a disabled page's tab
    ++i;
  }
  const bool side = s.position == qeltpLeft || s.position == qeltpRight;
  pc.SetBounds(0, 0, (side ? 200 : 300) * s.percent / 100, (side ? 300 : 110) * s.percent / 100);
  pc.Show();
  QApplication::processEvents();
  pc.SetActivePageIndex(1);
  pc.Widget()->clearFocus();  // the focus rectangle would depend on the window manager
  QApplication::processEvents();
  // The hot tab: the mouse over the first tab.
  const TRect hot = pc.Painter().Tab(0)->Rect;
  pc.Perform(WM_MOUSEMOVE, 0, MakeLParam((hot.Left + hot.Right) / 2, (hot.Top + hot.Bottom) / 2));
  pc.Repaint();
  return pc.ScreenImage().copy();
}

class PageControlPaint : public ::testing::TestWithParam<Scene> {};

TEST_P(PageControlPaint, MatchesTheGoldenImage) {
  EnsureUiApplication();
  const Scene& s = GetParam();
  TImageList images = MakeImages(16 * s.percent / 100);
  const QImage actual = Render(s, images).convertToFormat(QImage::Format_RGB32);
  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path golden = fs::path(data) / (std::string("tabs_") + s.name + ".png");
  if (std::getenv("DOZO_UPDATE_GOLDEN")) { ASSERT_TRUE(actual.save(QString::fromStdString(golden.string()), "PNG")); }
  QImage expect(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expect.isNull()) << golden;
  EXPECT_EQ(actual, expect.convertToFormat(QImage::Format_RGB32)) << golden;
}

// Top and bottom strips in several rows, and one strip of a single row with scroll buttons.
INSTANTIATE_TEST_SUITE_P(
    Styles, PageControlPaint,
    ::testing::Values(Scene{dxtsTabs, qeltpTop, 100, true, "tabs_top_100"},
                      Scene{dxtsTabs, qeltpBottom, 100, true, "tabs_bottom_100"},
                      Scene{dxtsTabs, qeltpTop, 200, true, "tabs_top_200"},
                      Scene{dxtsTabs, qeltpBottom, 200, true, "tabs_bottom_200"},
                      Scene{dxtsTabs, qeltpTop, 100, false, "tabs_scroll_100"},
                      Scene{dxtsButtons, qeltpTop, 100, true, "buttons_top_100"},
                      Scene{dxtsButtons, qeltpBottom, 100, true, "buttons_bottom_100"},
                      Scene{dxtsButtons, qeltpTop, 200, true, "buttons_top_200"},
                      Scene{dxtsButtons, qeltpBottom, 200, true, "buttons_bottom_200"},
                      Scene{dxtsButtons, qeltpTop, 100, false, "buttons_scroll_100"},
                      Scene{dxtsFlatButtons, qeltpTop, 100, true, "flatbuttons_top_100"},
                      Scene{dxtsFlatButtons, qeltpBottom, 100, true, "flatbuttons_bottom_100"},
                      Scene{dxtsFlatButtons, qeltpTop, 200, true, "flatbuttons_top_200"},
                      Scene{dxtsFlatButtons, qeltpBottom, 200, true, "flatbuttons_bottom_200"},
                      Scene{dxtsFlatButtons, qeltpTop, 100, false, "flatbuttons_scroll_100"},
                      Scene{dxtsFlat, qeltpTop, 100, true, "flat_top_100"},
                      Scene{dxtsFlat, qeltpBottom, 100, true, "flat_bottom_100"},
                      Scene{dxtsFlat, qeltpTop, 200, true, "flat_top_200"},
                      Scene{dxtsFlat, qeltpBottom, 200, true, "flat_bottom_200"},
                      Scene{dxtsFlat, qeltpTop, 100, false, "flat_scroll_100"},
                      // Side strips draw rotated captions.
                      Scene{dxtsTabs, qeltpLeft, 100, true, "tabs_left_100"},
                      Scene{dxtsTabs, qeltpRight, 100, true, "tabs_right_100"},
                      Scene{dxtsFlat, qeltpLeft, 200, true, "flat_left_200"},
                      Scene{dxtsFlatButtons, qeltpRight, 100, true, "flatbuttons_right_100"}),
    [](const ::testing::TestParamInfo<Scene>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace dozo
