#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <memory>

#include "ControlsTestSupport.h"
#include "UiApplication.h"
#include "qelSideBar.h"

namespace dozo {
namespace {

class SideBar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    bar = std::make_unique<TqelSideBar>();
    bar->SetBounds(0, 0, 255, 400);
  }
  // A header showing an outside panel of the given height.
  TqelSideBarControlHeader* AddPanel(const char16_t* caption, int32_t height) {
    auto* h = new TqelSideBarControlHeader(bar.get());
    h->SetCaption(caption);
    auto* p = new TPanel(bar.get());
    p->SetHeight(height);
    h->SetControl(p);
    bar->AddHeader(h);
    return h;
  }
  std::unique_ptr<TqelSideBar> bar;
};

TEST_F(SideBar, Defaults) {
  TqelSideBar b;
  EXPECT_EQ(b.Width(), 255);
  EXPECT_EQ(b.Height(), 100);
  EXPECT_EQ(b.Color(), TColor(0x00FFCAA6));
  EXPECT_TRUE(b.OnlyOneExpanded());
  EXPECT_EQ(b.MarginLeft + b.MarginTop + b.MarginRight + b.MarginBottom, 20);
  TqelSideBarHeader h;
  EXPECT_TRUE(h.Expanded());
  EXPECT_EQ(h.Control(), nullptr);
  EXPECT_FALSE(h.OwnsControl());
}

// Headers stack from the top margin; an expanded header's content follows it after the top
// margin, and each group ends with the bottom margin.
TEST_F(SideBar, StackingAndCollapsing) {
  bar->SetOnlyOneExpanded(false);
  TqelSideBarControlHeader* a = AddPanel(u"A", 40);
  TqelSideBarControlHeader* b = AddPanel(u"B", 50);
  TqelSideBarControlHeader* c = AddPanel(u"C", 30);
  const int32_t hh = a->Height();
  TCanvas m;
  m.SetFont(a->Font());
  EXPECT_EQ(hh, std::max(m.TextWidth(u"W") + 6, 17));
  EXPECT_EQ(a->Left(), 5);
  EXPECT_EQ(a->Width(), 255 - 10);
  EXPECT_EQ(a->Top(), 5);
  EXPECT_EQ(a->Control()->Top(), 5 + hh + 5);
  EXPECT_EQ(a->Control()->Left(), 5 + 5);
  EXPECT_EQ(a->Control()->Width(), a->Width() - 10);
  EXPECT_EQ(b->Top(), 5 + hh + 40 + 5 + 5);
  EXPECT_EQ(c->Top(), b->Top() + hh + 50 + 5 + 5);
  // The middle one collapsed: its content hides and the third follows the second directly.
  b->SetExpanded(false);
  EXPECT_FALSE(b->Control()->Visible());
  EXPECT_EQ(c->Top(), b->Top() + hh + 5);
  EXPECT_TRUE(a->Expanded());  // the others stay open when more may be
  // A mouse release on a header toggles it.
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(10, 5));
  EXPECT_TRUE(b->Expanded());
  EXPECT_TRUE(b->Control()->Visible());
  bar->CollapseAll();
  EXPECT_EQ(b->Top(), a->Top() + hh + 5);
  EXPECT_EQ(c->Top(), b->Top() + hh + 5);
}

TEST_F(SideBar, OnlyOneExpanded) {
  TqelSideBarControlHeader* a = AddPanel(u"A", 40);
  TqelSideBarControlHeader* b = AddPanel(u"B", 40);  // added collapsed: A is open
  EXPECT_TRUE(a->Expanded());
  EXPECT_FALSE(b->Expanded());
  EXPECT_FALSE(b->Control()->Visible());
  std::vector<TqelSideBarHeader*> changed;
  bar->OnHeaderStateChanged = [&](TObject* s, TqelSideBarHeader* h) {
    EXPECT_EQ(s, bar.get());
    changed.push_back(h);
  };
  b->SetExpanded(true);
  EXPECT_FALSE(a->Expanded());
  EXPECT_FALSE(a->Control()->Visible());
  EXPECT_EQ(changed, (std::vector<TqelSideBarHeader*>{b}));
  // Switching the option keeps only the first open header.
  bar->SetOnlyOneExpanded(false);
  a->SetExpanded(true);
  EXPECT_TRUE(b->Expanded());
  bar->SetOnlyOneExpanded(true);
  EXPECT_TRUE(a->Expanded());
  EXPECT_FALSE(b->Expanded());
}

// Inside an update bracket headers move at once; their content is placed at the end.
TEST_F(SideBar, UpdateBracketDefersContentPlacement) {
  bar->SetOnlyOneExpanded(false);
  auto* s = new TqelSideBarScrollingHeader(bar.get());
  bar->AddHeader(s);
  TqelSideBarControlHeader* b = AddPanel(u"B", 40);
  const int32_t before = s->Pane()->Height();
  bar->BeginUpdate();
  b->SetExpanded(false);
  EXPECT_EQ(b->Top(), s->Top() + s->Height() + s->Pane()->Height() + 5 + 5);
  bar->SetHeight(300);
  EXPECT_EQ(s->Pane()->Height(), before);
  EXPECT_TRUE(bar->RealignPending());
  bar->BeginUpdate();
  bar->EndUpdate();
  EXPECT_EQ(s->Pane()->Height(), before);  // still one bracket open
  bar->EndUpdate();
  EXPECT_FALSE(bar->RealignPending());
  EXPECT_EQ(s->Pane()->Height(), bar->AvailableHeight());
  bar->EndUpdate();  // not below zero
  EXPECT_EQ(bar->UpdateCount(), 0);
}

// A scrolling header's pane takes what the visible headers leave, at least 24 pixels.
TEST_F(SideBar, ScrollingPaneHeight) {
  bar->SetOnlyOneExpanded(false);
  auto* s = new TqelSideBarScrollingHeader(bar.get());
  bar->AddHeader(s);
  AddPanel(u"B", 40);
  const int32_t hh = s->Height();
  EXPECT_EQ(bar->AvailableHeight(), 400 - 5 - 2 * (hh + 5) - 5);
  EXPECT_EQ(s->Pane()->Height(), bar->AvailableHeight());
  EXPECT_EQ(s->Pane()->Width(), s->Width() - s->Pane()->Left());
  auto* child = new TPanel(bar.get());
  s->AddControl(child);
  EXPECT_EQ(child->Parent(), s->Pane()->Content());
  bar->SetHeight(50);
  EXPECT_EQ(bar->AvailableHeight(), 24);
  EXPECT_EQ(s->Pane()->Height(), 24);
  s->SetExpanded(false);
  EXPECT_EQ(s->Pane()->Height(), 0);
}

TEST_F(SideBar, HeaderKindsAndTheirContent) {
  auto* nested = new TqelNestedSideBar(bar.get());
  auto* container = new TqelSideBarContainer(bar.get());
  auto* button = new TqelSideBarButton(bar.get());
  bar->SetOnlyOneExpanded(false);
  bar->AddHeader(nested);
  bar->AddHeader(container);
  bar->AddHeader(button);
  EXPECT_TRUE(nested->OwnsControl());
  EXPECT_EQ(nested->GetSideBar()->Parent(), bar.get());
  EXPECT_EQ(nested->GetSideBar()->Width(), nested->Width());
  EXPECT_EQ(container->GetContainer()->Parent(), bar.get());
  EXPECT_EQ(button->Control(), nullptr);
  EXPECT_EQ(button->Height(), button->Button()->Height() + 2);
  button->SetExpanded(false);
  EXPECT_TRUE(button->Expanded());  // a button never changes
  button->SetCaption(u"Apply");
  EXPECT_EQ(button->Button()->Caption(), u"Apply");
  EXPECT_EQ(button->Button()->Left(), std::max(1, (button->ClientWidth() - button->Button()->Width()) / 2));
  TObject* clicked = nullptr;
  button->OnButtonClick = [&](TObject* s) { clicked = s; };
  button->Button()->Click();
  EXPECT_EQ(clicked, button);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Button()->Enabled());
  // Removing frees the header and, for owning kinds, its content.
  bar->RemoveHeader(container);
  EXPECT_EQ(bar->GetHeaderCount(), 2);
  // A header freed elsewhere leaves the list.
  delete button;
  EXPECT_EQ(bar->GetHeaderCount(), 1);
  // An outside control survives its header.
  TPanel outside;
  auto* h = new TqelSideBarControlHeader(bar.get());
  h->SetControl(&outside);
  bar->AddHeader(h);
  bar->ClearHeaders();
  EXPECT_EQ(bar->GetHeaderCount(), 0);
  EXPECT_EQ(outside.Parent(), nullptr);
}

TEST(QelBackGround, GradientColumns) {
  TqelBackGround g;
  g.SetStartColor(0x0000FF);  // red
  g.SetEndColor(0xFF0000);    // blue
  EXPECT_EQ(g.ColorAt(0), TColor(0x0000FF));
  EXPECT_EQ(g.ColorAt(100), TColor(0xFF0000));
  EXPECT_EQ(g.ColorAt(50), TColor(0x80007F));  // halves round away from zero
  EnsureUiApplication();
  QImage image(101, 4, QImage::Format_RGB32);
  TCanvas c(&image);
  g.Paint(c, 0, 0, true, Rect(0, 0, 100, 4), Rect(0, 0, 100, 4));
  EXPECT_EQ(image.pixel(0, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(100, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image.pixel(50, 2) & 0xFFFFFF, 0x7F0080u);
  TqelBackGround copy;
  copy.Assign(g);
  EXPECT_EQ(copy.ColorAt(25), g.ColorAt(25));
}

TEST(QelContainer, InitialisesOnceAndPaintsItsGradient) {
  EnsureUiApplication();
  struct TCounting : TqelContainer {
    int inits = 0;
    void InitControls() override {
      ++inits;
      TqelContainer::InitControls();
    }
  } c;
  c.SetBounds(0, 0, 50, 20);
  TqelBackGround g;
  g.SetStartColor(clWhite);
  g.SetEndColor(clBlack);
  c.SetBackGround(&g);
  c.Show();
  QApplication::processEvents();
  c.Hide();
  c.Show();
  QApplication::processEvents();
  EXPECT_EQ(c.inits, 1);
  c.Repaint();
  EXPECT_EQ(c.ScreenImage().pixel(0, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_LT(c.ScreenImage().pixel(48, 10) & 0xFF, 0x10u);
  c.SetBackGround(nullptr);
  EXPECT_EQ(c.BackGround(), nullptr);
}

// One side bar with every header kind, open and closed.
TEST_F(SideBar, GoldenImage) {
  bar->SetOnlyOneExpanded(false);
  bar->SetBounds(0, 0, 220, 330);
  AddPanel(u"Fields", 40);
  auto* closed = AddPanel(u"Closed", 40);
  closed->SetExpanded(false);
  auto* container = new TqelSideBarContainer(bar.get());
  container->SetCaption(u"Container");
  bar->AddHeader(container);
  TqelBackGround g;
  g.SetStartColor(clWhite);
  g.SetEndColor(TColor(0xC08040));
  container->GetContainer()->SetBackGround(&g);
  container->GetContainer()->SetHeight(30);
  auto* nested = new TqelNestedSideBar(bar.get());
  nested->SetCaption(u"Nested");
  bar->AddHeader(nested);
  nested->SetExpanded(false);
  auto* scrolling = new TqelSideBarScrollingHeader(bar.get());
  scrolling->SetCaption(u"Scrolling");
  bar->AddHeader(scrolling);
  scrolling->SetExpanded(false);
  auto* button = new TqelSideBarButton(bar.get());
  button->SetCaption(u"Apply");
  bar->AddHeader(button);
  bar->Show();
  QApplication::processEvents();
  bar->Realign();
  QApplication::processEvents();
  const QImage image = bar->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::string diff = ctltest::CompareGolden(image, "sidebar_kinds.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
}  // namespace dozo
