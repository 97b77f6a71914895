#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "GoldenImage.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obDSAImages.h"
#include "obTitlePane.h"

using namespace dozo;

TEST(TitlePane, DefaultsAndTheBottomLine) {
  EnsureUiApplication();
  TobTitlePane plain;
  EXPECT_EQ(plain.Height(), 56);
  EXPECT_EQ(plain.Color(), TColor(0xF3EEEB));
  EXPECT_EQ(plain.Align(), alTop);
  EXPECT_EQ(plain.ImageIndex(), -1);
  EXPECT_EQ(plain.TextOffset.X, 3);
  EXPECT_EQ(plain.TextOffset.Y, -1);
  EXPECT_EQ(plain.ImageOffset.X, 3);
  EXPECT_EQ(plain.ImageOffset.Y, 2);
  EXPECT_FALSE(plain.WordWrap);
  EXPECT_EQ(plain.BottomLine(), nullptr);
  EXPECT_EQ(plain.Font().Size(), 9);
  TobTitlePane lined(nullptr, true);
  ASSERT_NE(lined.BottomLine(), nullptr);
  EXPECT_EQ(lined.BottomLine()->Height(), 4);
  EXPECT_EQ(lined.BottomLine()->Align(), alBottom);
}

TEST(TitlePane, ChangesRepaintOnlyWhenTheValueDiffers) {
  EnsureUiApplication();
  TForm form;
  form.SetBounds(0, 0, 200, 80);
  TobTitlePane pane(&form);
  pane.SetParent(&form);
  form.Show();
  ProcessMessages();
  pane.SetCaption(u"View Name");
  ProcessMessages();
  EXPECT_TRUE(pane.InvalidRegion().IsEmpty());
  pane.SetCaption(u"View Name");
  pane.SetImageIndex(-1);
  EXPECT_TRUE(pane.InvalidRegion().IsEmpty());
  pane.SetImageIndex(1);
  EXPECT_FALSE(pane.InvalidRegion().IsEmpty());
}

TEST(TitlePane, Golden) {
  EnsureUiApplication();
  TForm form;
  form.SetBounds(0, 0, 240, 120);
  TobTitlePane pane(&form, true);
  pane.SetParent(&form);
  pane.SetHeight(30);
  pane.SetImages(&DSAImages().Icons);
  pane.SetImageIndex(2);
  pane.SetCaption(u"Sales by Region \u2013 \u00DCbersicht");
  TobTitlePane plain(&form);
  plain.SetParent(&form);
  plain.SetHeight(28);
  plain.SetCaption(u"No image, default offset");
  form.Show();
  ProcessMessages();
  form.Repaint();
  ProcessMessages();
  const QImage shot = form.Widget()->grab(QRect(0, 0, 240, 58)).toImage();
  EXPECT_EQ(addintest::CompareGolden(shot, "title_pane.png"), "");
}
