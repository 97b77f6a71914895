#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "UiApplication.h"
#include "UiExtCtrls.h"
#include "UiTestSupport.h"

using namespace dozo;

namespace {
class UiExtCtrls : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};
std::string U8(const WideString& w) { return WideToUtf8(w); }
}  // namespace

TEST_F(UiExtCtrls, MemoLinesAndListBoxSelection) {
  TMemo memo;
  memo.SetText(u"one\r\ntwo\rthree");
  EXPECT_EQ(memo.Lines().size(), 3u);
  EXPECT_EQ(U8(memo.Lines()[2]), "three");
  memo.SetLines({u"a", u"", u"b"});
  EXPECT_EQ(U8(memo.MemoText()), "a\n\nb");
  memo.SetReadOnly(true);
  EXPECT_TRUE(memo.ReadOnly());
  EXPECT_EQ(U8(memo.SelText()), "");
  memo.SelectAll();
  EXPECT_EQ(U8(memo.SelText()), "a\n\nb");

  TListBox list;
  for (const char16_t* s : {u"Server", u"Local", u"Recent"}) list.AddItem(s);
  EXPECT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetItemIndex(1);
  EXPECT_EQ(U8(list.Items(list.ItemIndex())), "Local");
  list.SetMultiSelect(true);
  list.SetSelected(2, true);
  EXPECT_TRUE(list.Selected(2));
  EXPECT_THROW(list.Selected(3), EListError);
  list.SetItemIndex(-1);
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(UiExtCtrls, SpinButtonClicksUpAndDownAndRepeatsWhileHeld) {
  TSpinButton spin;
  int up = 0, down = 0;
  spin.OnUpClick = [&](TObject*) { ++up; };
  spin.OnDownClick = [&](TObject*) { ++down; };
  spin.RepeatDelay = 5;
  spin.RepeatInterval = 5;
  uitest::ShowWindow(spin, 15, 20);
  QTest::mouseClick(spin.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
  EXPECT_EQ(up, 1);
  QTest::mouseClick(spin.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 16));
  EXPECT_EQ(down, 1);
  QTest::mousePress(spin.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
  EXPECT_TRUE(uitest::WaitFor([&] { return up >= 4; }));
  QTest::mouseRelease(spin.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
  const int after = up;
  QTest::qWait(30);
  EXPECT_EQ(up, after);  // released: no more repeats
}

TEST_F(UiExtCtrls, SplitterResizesTheControlBeforeIt) {
  TCustomControl host;
  host.SetBounds(0, 0, 300, 100);
  auto* left = new TCustomControl(&host);
  left->SetParent(&host);
  left->SetBounds(0, 0, 100, 100);
  auto* split = new TSplitter(&host);
  split->SetParent(&host);
  split->SetBounds(100, 0, 3, 100);
  split->Control = left;
  split->MinSize = 40;
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };
  uitest::ShowWindow(host, 300, 100);
  QTest::mousePress(split->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
  QTest::mouseMove(split->Widget(), QPoint(51, 50));
  QTest::mouseRelease(split->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(51, 50));
  EXPECT_EQ(left->Width(), 150);
  EXPECT_EQ(split->Left(), 150);
  EXPECT_EQ(moved, 1);
}

TEST_F(UiExtCtrls, ImageShowsItsPictureAndScrollBoxScrollsItsContent) {
  TImage image;
  auto bmp = std::make_unique<TBitmap>(4, 3);
  bmp->Canvas().Brush().SetColor(clRed);
  bmp->Canvas().FillRect(Rect(0, 0, 4, 3));
  image.Picture().SetGraphic(std::move(bmp));
  image.AutoSize = true;
  image.PictureChanged();
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  uitest::ShowWindow(image, 4, 3);
  image.Repaint();
  EXPECT_EQ(image.ScreenImage().pixel(2, 1), qRgb(255, 0, 0));

  TScrollBox box;
  box.SetBounds(0, 0, 100, 80);
  box.SetContentSize(100, 400);
  auto* deep = new TCustomControl(&box);
  deep->SetParent(box.Content());
  deep->SetBounds(0, 350, 50, 20);
  uitest::ShowWindow(box, 100, 80);
  box.ScrollInView(deep);
  EXPECT_GT(box.ScrollPos().Y, 0);
}

TEST_F(UiExtCtrls, AScrollBoxWithoutAutomaticScrollingFillsItselfWithItsContent) {
  TScrollBox box;
  box.SetAutoScroll(false);
  box.SetBorderVisible(false);
  auto* filler = new TCustomControl(&box);
  filler->SetParent(box.Content());
  filler->SetAlign(alClient);
  uitest::ShowWindow(box, 120, 90);
  auto* area = qobject_cast<QScrollArea*>(box.Widget());
  ASSERT_NE(area, nullptr);
  for (const QSize size : {QSize(120, 90), QSize(300, 200), QSize(80, 40)}) {
    box.SetBounds(0, 0, size.width(), size.height());
    QApplication::processEvents();
    // The content and what fills it take the whole box: no frame, no bars, nothing cut off.
    EXPECT_EQ(box.Content()->Widget()->size(), size);
    EXPECT_EQ(filler->Width(), size.width());
    EXPECT_EQ(filler->Height(), size.height());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_EQ(box.ScrollPos().Y, 0);
  }
  EXPECT_FALSE(box.BorderVisible());
}

TEST_F(UiExtCtrls, FrameTakesItsOwnerAsParent) {
  TForm form;
  auto* frame = new TFrame(&form);
  EXPECT_EQ(frame->Parent(), &form);
}
