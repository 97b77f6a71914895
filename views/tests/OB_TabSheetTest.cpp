#include "OB_TabSheet.h"

#include <gtest/gtest.h>

#include "UiApplication.h"

namespace dozo {
namespace {

// Counts the hooks the base class calls.
class TCountingSheet : public TobTabSheet {
 public:
  using TobTabSheet::TobTabSheet;
  void InitSheet() override {
    ++inits;
    Shadowed = shadowed;
  }
  void WrappersChanged() override { ++changes; }
  void Arrange() override {
    ++arranged;
    TobTabSheet::Arrange();
  }
  static inline bool shadowed = true;
  int inits = 0, changes = 0, arranged = 0;
};

class TabSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    TCountingSheet::shadowed = true;
    pages_ = std::make_unique<TqelPageControl>();
    pages_->SetBounds(0, 0, 800, 600);
    pages_->Show();
  }
  void TearDown() override { pages_.reset(); }
  // A first page whose tab shows, so that later sheets show theirs.
  void AddVisibleFirstPage() {
    auto* first = new TqelTabSheet(pages_.get());
    first->SetTabVisible(true);
  }
  static TShadowedPanel* Panel(TobgWrapper* w) { return dynamic_cast<TShadowedPanel*>(TobTabSheet::PanelOf(w->Grid)); }
  std::unique_ptr<TqelPageControl> pages_;
};

TEST_F(TabSheetTest, TheOnlySheetOfAPageControlHidesItsTab) {
  auto* sheet = CreateTabSheet<TCountingSheet>(pages_.get());
  EXPECT_FALSE(sheet->TabVisible());
  EXPECT_FALSE(sheet->Visible());
  EXPECT_EQ(sheet->inits, 1);
  ASSERT_NE(sheet->MainWrapper, nullptr);
  EXPECT_EQ(sheet->Wrappers.Count(), 1);
  EXPECT_EQ(sheet->changes, 1);
  EXPECT_EQ(sheet->MainWrapper->Owner(), sheet);
  // The wrapper's panel lies in the white scroll box, the grid fills it.
  TShadowedPanel* panel = Panel(sheet->MainWrapper);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Parent(), sheet->ScrollBox->Content());
  EXPECT_EQ(sheet->ScrollBox->Color(), clWhite);
  EXPECT_EQ(sheet->MainWrapper->Grid->Align(), alClient);
}

TEST_F(TabSheetTest, ASheetAfterAVisibleFirstPageShowsItsTab) {
  AddVisibleFirstPage();
  auto* sheet = CreateTabSheet<TobTabSheet>(pages_.get());
  EXPECT_TRUE(sheet->TabVisible());
  EXPECT_EQ(sheet->PageIndex(), 1);
}

TEST_F(TabSheetTest, TheActivePanelIsHighlightedAndShadowedOnlyBesideAnother) {
  auto* sheet = CreateTabSheet<TCountingSheet>(pages_.get());
  int fired = 0;
  sheet->OnActiveGridChange = [&](TObject* sender) {
    EXPECT_EQ(sender, sheet);
    ++fired;
  };
  TobgWrapper* first = sheet->MainWrapper;
  // Alone: the highlight colour, no shadow.
  first->Grid->OnEnter(first->Grid);
  EXPECT_EQ(sheet->ActiveGrid, first->Grid);
  EXPECT_EQ(Panel(first)->Color(), kActivePanelColor);
  EXPECT_FALSE(Panel(first)->Shadow());
  EXPECT_EQ(fired, 1);
  // The same grid again changes nothing.
  sheet->SetActiveGrid(first->Grid);
  EXPECT_EQ(fired, 1);
  // Two wrappers: the active one is shadowed, the other one plain.
  TobgWrapper* second = sheet->AddWrapper(WrapperClassOf<TobgWrapper>());
  EXPECT_EQ(sheet->Wrappers.Count(), 2);
  EXPECT_EQ(sheet->changes, 2);
  second->Grid->OnEnter(second->Grid);
  EXPECT_EQ(sheet->ActiveGrid, second->Grid);
  EXPECT_EQ(Panel(second)->Color(), kActivePanelColor);
  EXPECT_TRUE(Panel(second)->Shadow());
  EXPECT_EQ(Panel(first)->Color(), clBtnFace);
  EXPECT_FALSE(Panel(first)->Shadow());
  first->Grid->OnEnter(first->Grid);
  EXPECT_TRUE(Panel(first)->Shadow());
  EXPECT_FALSE(Panel(second)->Shadow());
  EXPECT_EQ(fired, 3);
  // A wrapper going away leaves the list; its grid stops being the active one.
  delete first;
  EXPECT_EQ(sheet->Wrappers.Count(), 1);
  EXPECT_EQ(sheet->MainWrapper, nullptr);
  EXPECT_EQ(sheet->ActiveGrid, nullptr);
  EXPECT_EQ(sheet->changes, 3);
  EXPECT_EQ(fired, 4);
}

TEST_F(TabSheetTest, ASheetWithoutShadowsUsesPlainPanels) {
  TCountingSheet::shadowed = false;
  auto* sheet = CreateTabSheet<TCountingSheet>(pages_.get());
  TobgWrapper* second = sheet->AddWrapper(WrapperClassOf<TobgWrapper>());
  TPanel* panel = TobTabSheet::PanelOf(second->Grid);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(dynamic_cast<TShadowedPanel*>(panel), nullptr);
  sheet->SetActiveGrid(second->Grid);
  EXPECT_EQ(panel->Color(), kActivePanelColor);
  sheet->SetActiveGrid(nullptr);
  EXPECT_EQ(panel->Color(), clBtnFace);
}

TEST_F(TabSheetTest, ArrangementWaitsForTheOutermostBracket) {
  auto* sheet = CreateTabSheet<TCountingSheet>(pages_.get());
  // Outside a bracket the base arranges nothing and notes nothing.
  sheet->Arrange();
  EXPECT_FALSE(sheet->ArrangePending);
  sheet->arranged = 0;
  // A bracket closed without a request arranges nothing.
  sheet->BeginArrange();
  sheet->EndArrange();
  EXPECT_EQ(sheet->arranged, 0);
  sheet->BeginArrange();
  sheet->BeginArrange();
  sheet->Arrange();
  EXPECT_TRUE(sheet->ArrangePending);
  sheet->EndArrange();
  EXPECT_EQ(sheet->arranged, 1);
  sheet->EndArrange();
  EXPECT_EQ(sheet->arranged, 2);
  EXPECT_FALSE(sheet->ArrangePending);
  EXPECT_EQ(sheet->ArrangeCount, 0);
}

TEST_F(TabSheetTest, TheDrillDownHandlerIsTheMainGridsNewViewEvent) {
  auto* sheet = CreateTabSheet<TobTabSheet>(pages_.get());
  int asked = 0;
  sheet->SetDrillDownHandler([&](TobDBGrid&, TobDBGrid*& target, TobNewViewRequest&) {
    ++asked;
    target = nullptr;
  });
  TobDBGrid* grid = sheet->MainWrapper->DBGrid();
  ASSERT_TRUE(grid->OnNewView);
  TobDBGrid* target = nullptr;
  TobNewViewRequest request;
  grid->OnNewView(*grid, target, request);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace dozo
