#include "UiDfsStatusBar.h"

#include <gtest/gtest.h>

#include <QImage>

#include "UiApplication.h"
#include "UiRichLabel.h"
#include "UiTypes.h"

namespace dozo {
namespace {

TEST(DfsStatusBar, PanelsLieSideBySideAndTheLastTakesTheRest) {
  EnsureUiApplication();
  TdfsStatusBar bar;
  bar.SetBounds(0, 0, 300, 20);
  for (int w : {50, 70, 40}) bar.AddPanel()->SetWidth(w);
  EXPECT_EQ(bar.PanelRect(0), Rect(0, 0, 50, 20));
  EXPECT_EQ(bar.PanelRect(1), Rect(50, 0, 120, 20));
  EXPECT_EQ(bar.PanelRect(2), Rect(120, 0, 300, 20));
  EXPECT_EQ(bar.PanelAt(60, 5), bar.Panels(1));
  EXPECT_EQ(bar.PanelAt(60, 25), nullptr);
  EXPECT_THROW(bar.Panels(3), EListError);
}

TEST(DfsStatusBar, OnlyAnEnabledPanelTakesAClick) {
  EnsureUiApplication();
  TdfsStatusBar bar;
  bar.SetBounds(0, 0, 200, 20);
  TdfsStatusPanel* p = bar.AddPanel();
  p->SetWidth(100);
  int clicks = 0;
  p->OnClick = [&](TdfsStatusPanel*) { ++clicks; };
  auto click = [&] {
    bar.Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(10, 10));
    bar.Perform(WM_LBUTTONUP, 0, MakeLParam(10, 10));
  };
  click();
  p->SetEnabled(false);
  click();
  EXPECT_EQ(clicks, 1);
}

TEST(DfsStatusBar, GaugeAndAutoFit) {
  EnsureUiApplication();
  TdfsStatusBar bar;
  bar.SetBounds(0, 0, 200, 20);
  TdfsStatusPanel* g = bar.AddPanel();
  g->SetPanelType(sptGauge);
  g->SetWidth(102);  // the last panel: it takes the bar's 200 pixels
  for (auto [in, out] : {std::pair{-5, 0}, {50, 50}, {130, 100}}) {
    g->SetGaugePosition(in);
    EXPECT_EQ(g->GaugeAttrs().Position, out);
  }
  g->SetGaugePosition(50);
  QImage image(200, 20, QImage::Format_RGB32);
  TCanvas c(&image);
  bar.DrawBar(c);
  // Half of the inside (the frame and a pixel of room left out) is filled.
  EXPECT_EQ(QColor(image.pixel(10, 10)).rgb() & 0xFFFFFF, 0x0080C0u);
  EXPECT_NE(QColor(image.pixel(150, 10)).rgb() & 0xFFFFFF, 0x0080C0u);
  TdfsStatusPanel* fit = bar.AddPanel();
  fit->SetAutoFit(true);
  fit->SetText(u"abc");
  EXPECT_EQ(fit->Width(), fit->FittedWidth(bar.MeasureCanvas(), u"abc"));
  EXPECT_EQ(fit->Width(), bar.MeasureCanvas().TextWidth(u"abc") + 2 * 2 + 1 + 4);
}

TEST(RichTextLabel, ShowsMarkupAndReportsLinksWithoutOpeningThem) {
  EnsureUiApplication();
  TRichTextLabel l;
  l.SetBounds(0, 0, 300, 10);
  l.SetHTMLText(u"<B>Links:</B> <A HREF=\"http://h/x\">one</A> &lt;b&gt;");
  EXPECT_EQ(l.PlainText(), u"Links: one <b>");
  l.SetAutoSizing(true);
  EXPECT_EQ(l.Height(), l.TextHeightNeeded());
  EXPECT_GT(l.Height(), 10);
}

}  // namespace
}  // namespace dozo
