#include <gtest/gtest.h>

#include <memory>

#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "UiSplitter.h"

using namespace dozo;

namespace {

struct Layout {
  std::unique_ptr<TForm> form = std::make_unique<TForm>();
  TCustomControl* side;
  TButtonSplitter* splitter;
  explicit Layout(TAlign align) {
    form->SetBounds(0, 0, 400, 300);
    side = new TCustomControl(form.get());
    side->SetParent(form.get());
    side->SetAlign(align);
    side->SetBounds(0, 0, 100, 100);
    splitter = new TButtonSplitter(form.get());
    splitter->SetParent(form.get());
    splitter->SetControl(side);
    form->Show();
    ProcessMessages();
  }
  void Drag(int32_t from, int32_t to) {
    auto at = [&](int32_t v) { return splitter->Vertical() ? MakeLParam(v, 2) : MakeLParam(2, v); };
    splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, at(from));
    splitter->Perform(WM_MOUSEMOVE, mk::LBUTTON, at(to));
    splitter->Perform(WM_LBUTTONUP, 0, at(to));
  }
};

}  // namespace

TEST(ButtonSplitter, DraggingResizesTheControlOnEitherSide) {
  EnsureUiApplication();
  struct Case {
    TAlign align;
    int32_t to;
    int32_t size;
  };
  // Moving the bar by +20 grows a control before it and shrinks one after it.
  for (const Case c : {Case{alLeft, 21, 120}, Case{alRight, 21, 80}, Case{alTop, 21, 120}, Case{alBottom, -19, 120}}) {
    Layout l(c.align);
    EXPECT_EQ(l.splitter->Align(), c.align);
    int moved = 0;
    l.splitter->OnMoved = [&](TObject*) { ++moved; };
    l.Drag(1, c.to);
    const int32_t size = l.splitter->Vertical() ? l.side->Width() : l.side->Height();
    EXPECT_EQ(size, c.size) << int(c.align);
    EXPECT_EQ(moved, 1);
  }
}

TEST(ButtonSplitter, TheControlNeverGoesBelowMinSize) {
  EnsureUiApplication();
  Layout l(alLeft);
  l.splitter->MinSize = 30;
  l.Drag(1, -500);
  EXPECT_EQ(l.side->Width(), 30);
}

TEST(ButtonSplitter, TheButtonCollapsesAndHighlights) {
  EnsureUiApplication();
  Layout l(alLeft);
  const TRect b = l.splitter->ButtonRect();
  EXPECT_EQ(b.Height(), 68);
  EXPECT_EQ(b.Top, (l.splitter->Height() - 68) / 2);
  int hotChanges = 0;
  l.splitter->OnHotChanged = [&](TObject*) { ++hotChanges; };
  l.splitter->Perform(WM_MOUSEMOVE, 0, MakeLParam(1, b.Top + 1));
  EXPECT_TRUE(l.splitter->ButtonHot());
  l.splitter->Perform(WM_MOUSEMOVE, 0, MakeLParam(1, b.Top - 5));
  EXPECT_FALSE(l.splitter->ButtonHot());
  EXPECT_EQ(hotChanges, 2);
  l.splitter->Perform(WM_MOUSEMOVE, 0, MakeLParam(1, b.Top + 1));
  l.splitter->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(l.splitter->ButtonHot());
  // A click on the button: collapsed, dragging does nothing, a second click restores.
  l.splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(1, b.Top + 3));
  l.splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(1, b.Top + 3));
  EXPECT_TRUE(l.splitter->Collapsed());
  EXPECT_EQ(l.side->Width(), 0);
  l.Drag(1, 40);
  EXPECT_EQ(l.side->Width(), 0);
  l.splitter->SetCollapsed(false);
  EXPECT_EQ(l.side->Width(), 100);
  // A press on the button released elsewhere is no click.
  l.splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(1, b.Top + 3));
  l.splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(1, b.Top - 20));
  EXPECT_FALSE(l.splitter->Collapsed());
}

TEST(ButtonSplitter, AFreedControlIsLetGo) {
  EnsureUiApplication();
  Layout l(alLeft);
  delete l.side;
  EXPECT_EQ(l.splitter->Control(), nullptr);
  l.splitter->SetCollapsed(true);  // nothing to collapse
  EXPECT_FALSE(l.splitter->Collapsed());
  l.Drag(1, 30);
}
