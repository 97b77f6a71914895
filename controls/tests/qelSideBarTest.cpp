#include "qelSideBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>
#include <vector>

#include "UiApplication.h"

namespace dozo {
namespace {

class TaskPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    pane = std::make_unique<TqelTaskPane>();
    pane->OnPageChange = [this](TObject* s) {
      EXPECT_EQ(s, pane.get());
      ++changes;
    };
  }
  TqelTaskPanePage* Add(const std::u16string& caption, bool visible = true) {
    auto* c = new TWinControl(pane.get());
    c->SetVisible(visible);
    TqelTaskPanePage* p = pane->AddPage(c);
    p->SetCaption(caption);
    return p;
  }
  std::vector<std::u16string> MenuCaptions() {
    std::vector<std::u16string> out;
    for (auto& i : pane->BuildPageMenu()) out.push_back(i->Page()->Caption() + (i->Checked() ? u"*" : u""));
    return out;
  }

  std::unique_ptr<TqelTaskPane> pane;
  int changes = 0;
};

TEST_F(TaskPaneTest, NewPaneShowsThePlaceholder) {
  EXPECT_EQ(pane->Width(), 255);
  EXPECT_EQ(pane->Height(), 100);
  EXPECT_EQ(pane->Color(), TColor(0x00FFCAA6));
  EXPECT_EQ(pane->ActivePage(), nullptr);
  EXPECT_EQ(pane->Header()->Align(), alTop);
  TCanvas m;
  m.SetFont(pane->Header()->Font());
  EXPECT_EQ(pane->Header()->Height(), m.TextWidth(u"W") + 9);
}

TEST_F(TaskPaneTest, VisibleControlsBecomeActiveAndDeletingWrapsToTheNextVisible) {
  TqelTaskPanePage* a = Add(u"A");
  TqelTaskPanePage* b = Add(u"B", false);
  TqelTaskPanePage* c = Add(u"C");
  EXPECT_EQ(pane->ActivePage(), c);  // the last visible one added
  EXPECT_EQ(c->Control()->Align(), alClient);
  EXPECT_EQ(c->Control()->Parent(), pane.get());
  // Deleting the active last page wraps to the first visible one, skipping hidden pages.
  pane->DeletePage(2);
  EXPECT_EQ(pane->ActivePage(), a);
  (void)b;
  changes = 0;
  pane->DeletePage(0);  // b is hidden: nothing visible is left
  EXPECT_EQ(pane->ActivePage(), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pane->PageCount(), 1);
}

TEST_F(TaskPaneTest, HeaderMenuListsVisiblePagesAndSwitches) {
  TqelTaskPanePage* a = Add(u"Fields");
  Add(u"Hidden", false);
  // Captions outside the ANSI code page stay whole in the menu.
  TqelTaskPanePage* c = Add(u"Φίλτρα フィルター");
  EXPECT_EQ(MenuCaptions(), (std::vector<std::u16string>{u"Fields", u"Φίλτρα フィルター*"}));
  std::vector<WideString> shown;
  pane->ShowPageMenu = [&](std::vector<std::unique_ptr<TqelTaskPanePageMI>>& items, TPoint) -> TqelTaskPanePageMI* {
    for (auto& i : items) {
      shown.push_back(i->Caption());
      EXPECT_TRUE(i->RadioItem());
      EXPECT_EQ(i->GroupIndex(), 1);
    }
    return items[0].get();
  };
  pane->SetBounds(0, 0, 255, 100);
  pane->Show();
  QApplication::processEvents();
  pane->Header()->Perform(WM_LBUTTONUP, 0, MakeLParam(10, 5));
  EXPECT_EQ(shown, (std::vector<WideString>{u"Fields", u"Φίλτρα フィルター"}));
  EXPECT_EQ(pane->ActivePage(), a);
  (void)c;
}

TEST_F(TaskPaneTest, TriangleIsGreyWithoutVisiblePagesAndBlueWithOne) {
  pane->SetBounds(0, 0, 255, 100);
  pane->Show();
  QApplication::processEvents();
  TqelTaskPaneHeader* h = pane->Header();
  auto triangle = [&] {
    h->Repaint();
    const int32_t x1 = h->ClientWidth() - h->ClientHeight() - 7;
    const int32_t y1 = std::max(1, (h->ClientHeight() - 5) / 2);
    return TColor(h->ScreenImage().pixel(x1 + 4, y1 + 2) & 0xFFFFFF);
  };
  // The image holds RGB; the pane's colours are written blue, green, red.
  EXPECT_EQ(triangle(), TColor(0x808080));
  Add(u"A");
  EXPECT_EQ(triangle(), TColor(0x0000FF));  // RGB 0000FF is the colour $FF0000
}

TEST_F(TaskPaneTest, FreeingTheActiveControlShowsTheNextVisiblePage) {
  TqelTaskPanePage* a = Add(u"A");
  TqelTaskPanePage* b = Add(u"B");
  pane->SetActivePage(a);
  delete a->Control();
  EXPECT_EQ(pane->PageCount(), 1);
  EXPECT_EQ(pane->ActivePage(), b);
  delete b->Control();
  EXPECT_EQ(pane->PageCount(), 0);
  EXPECT_EQ(pane->ActivePage(), nullptr);
}

}  // namespace
}  // namespace dozo
