#include "OB_GridQuickFilter.h"

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_Function.h"
#include "OB_GridSelection.h"
#include "UiKeys.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// A data column that shows its filter button.
class TFilterColumn : public TobgColumn {
 public:
  using TobgColumn::TobgColumn;
  bool ShowsFilterButton() const override { return true; }
};

struct QuickFilterFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(6);
  TobgColumn* region = nullptr;
  TobgColumn* product = nullptr;
  std::unique_ptr<TobQuickFilterEdit> edit;
  void SetUp() override {
    SetColumnCellFunctionMaker([](TobgColumn&, bool) -> TobFunctionPtr {
      return std::make_unique<TobWideStringConst>(u"text");
    });
    grid = &host.MakeGrid();
    grid->BeginUpdate();
    grid->Open(*storage, {});
    // The storage's own columns show no filter button; two that do go after them.
    region = new TFilterColumn(grid, ftString, 0, storage.get());
    region->FieldName = "Region";
    product = new TFilterColumn(grid, ftString, 1, storage.get());
    product->FieldName = "Product";
    for (TobgColumn* c : {region, product}) {
      c->Width = 80;
      grid->Cols.Add(c);
    }
    grid->EndUpdate();
    edit = std::make_unique<TobQuickFilterEdit>(grid);
    edit->SetParent(grid);
  }
  void TearDown() override {
    edit.reset();
    SetColumnCellFunctionMaker({});
  }
  void Key(uint16_t key, TShiftState shift = {}) {
    uint16_t k = key;
    edit->KeyDown(k, shift);
    k = key;
    edit->KeyUp(k, shift);
  }
  void Press(char16_t c) { edit->KeyPress(c); }
};

TEST_F(QuickFilterFixture, ShowsTheColumnsFilterTextAndEnterCommits) {
  region->SetFilterFromText(u"old");
  edit->ShowFor(region);
  EXPECT_EQ(edit->Column, region);
  EXPECT_EQ(edit->Text(), u"old");
  EXPECT_TRUE(edit->Visible());
  edit->SetText(u"nor");
  char16_t enter = u'\r';
  edit->KeyPress(enter);
  EXPECT_EQ(enter, 0);  // swallowed
  EXPECT_FALSE(edit->Visible());
  EXPECT_EQ(region->GetFilterText(), u"nor");
  edit->HideAndDetach();
  EXPECT_EQ(edit->Column, nullptr);
  EXPECT_EQ(edit->Text(), u"");
}

TEST_F(QuickFilterFixture, EscapeKeepsTheOldFilter) {
  region->SetFilterFromText(u"old");
  edit->ShowFor(region);
  edit->SetText(u"new");
  char16_t esc = 0x1B;
  edit->KeyPress(esc);
  EXPECT_EQ(esc, 0);
  edit->DoExit();
  EXPECT_FALSE(edit->Visible());
  EXPECT_EQ(region->GetFilterText(), u"old");
}

TEST_F(QuickFilterFixture, DeleteOnAnEmptyTextClearsTheFilterWhenLeft) {
  region->SetFilterFromText(u"old");
  edit->ShowFor(region);
  edit->SetText(u"");
  Key(vk::DELETE_);
  EXPECT_TRUE(edit->ClearedByDelete);
  edit->DoExit();
  EXPECT_FALSE(region->IsFiltered());

  // Any other key after it forgets it.
  region->SetFilterFromText(u"old");
  edit->ShowFor(region);
  edit->SetText(u"");
  Key(vk::DELETE_);
  Key(vk::LEFT);
  EXPECT_FALSE(edit->ClearedByDelete);
  edit->DoExit();
  EXPECT_EQ(region->GetFilterText(), u"old");
}

TEST_F(QuickFilterFixture, TabCommitsAndMovesToTheNextFilterableColumnButNotPastTheLast) {
  edit->ShowFor(region);
  edit->SetText(u"wes");
  Key(vk::TAB);
  EXPECT_EQ(region->GetFilterText(), u"wes");
  EXPECT_EQ(edit->Column, product);
  edit->SetText(u"fig");
  Key(vk::TAB);  // the last one with a filter button: nothing happens
  EXPECT_EQ(edit->Column, product);
  EXPECT_FALSE(product->IsFiltered());
  Key(vk::TAB, TShiftState{TShiftStateItem::ssShift});  // back to the first
  EXPECT_EQ(product->GetFilterText(), u"fig");
  EXPECT_EQ(edit->Column, region);
  char16_t tab = u'\t';
  edit->KeyPress(tab);
  EXPECT_EQ(tab, 0);
}

TEST_F(QuickFilterFixture, AsksForArrowsTabAndAllKeys) {
  TMessage m;
  m.Msg = WM_GETDLGCODE;
  edit->WndProc(m);
  EXPECT_EQ(m.Result, 131);
}

TEST(GridQuickFilterEdit, TheGridsEditLetsGoOfAColumnThatGoesAwayAndGoesWithTheGrid) {
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  auto storage = grouptest::MakeSalesStorage(3);
  grid.Open(*storage, {u"Region", u"Product", u"Amount"});
  TobQuickFilterEdit& edit = grid.GetQuickFilterEdit();
  EXPECT_EQ(&grid.GetQuickFilterEdit(), &edit);  // one per grid
  edit.ShowFor(grid.Column(1));
  grid.Cols.Delete(1);  // the list owns its columns
  EXPECT_EQ(edit.Column, nullptr);
  EXPECT_FALSE(edit.Visible());
  ASSERT_NE(grid.Selection, nullptr);
  EXPECT_EQ(grid.Selection->SelectionColor, grid.HighlightColor);
}

}  // namespace
}  // namespace dozo
