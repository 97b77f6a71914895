#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_GridCommandDialogs.h"
#include "OB_GridColumns.h"
#include "OB_GridThreads.h"
#include "OB_GridTypes.h"
#include "OB_Total.h"
#include "UiStdCtrls.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct CommandDialogsFixture : ::testing::Test {
  TGroupHost host{600, 300};
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  void SetUp() override {
    SetGridConsoleProcess(true);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->Relayout();
  }
  void TearDown() override {
    SetHeaderDialogRunner(nullptr);
    SetGridConsoleProcess(false);
  }
};

TEST(WidthUnits, PixelsMillimetresAndInchesAtTheScreenResolution) {
  EXPECT_DOUBLE_EQ(PixelsToUnit(96, wuInches), 1.0);
  EXPECT_DOUBLE_EQ(PixelsToUnit(96, wuMillimetres), 25.4);
  EXPECT_EQ(UnitToPixels(10, wuMillimetres), 38);
  EXPECT_EQ(UnitToPixels(0.5, wuInches), 48);
  EXPECT_EQ(UnitToPixels(70, wuPixels), 70);
  // Both ways for widths that convert exactly.
  struct Case {
    int32_t pixels;
    uint8_t unit;
    double value;
  };
  for (const Case& k : {Case{96, wuPixels, 96}, Case{96, wuInches, 1}, Case{96, wuMillimetres, 25.4},
                        Case{48, wuInches, 0.5}}) {
    EXPECT_DOUBLE_EQ(PixelsToUnit(k.pixels, k.unit), k.value);
    EXPECT_EQ(UnitToPixels(k.value, k.unit), k.pixels);
  }
}

TEST_F(CommandDialogsFixture, TheWidthDialogShowsAndAppliesTheWidthInItsUnit) {
  grid->Column(0)->SetWidth(96);
  TobWidthRequest request;
  request.Unit = wuInches;
  request.Bars = {grid->Column(0), grid->Column(1)};
  WideString shown;
  SetHeaderDialogRunner([&](TobDialog& d) {
    auto& w = static_cast<TWidthDlg&>(d);
    shown = w.edWidth->Text();
    w.cbUnit->SetItemIndex(wuMillimetres);
    w.cbUnit->OnChange(w.cbUnit);  // the user's choice: the number follows
    EXPECT_EQ(w.edWidth->Text(), u"25.4");
    w.edWidth->SetText(u"20");
    return true;
  });
  TobFormHeaderMenuDialogs dialogs;
  ASSERT_TRUE(dialogs.Width(*grid, request));
  EXPECT_EQ(shown, u"1");
  EXPECT_EQ(request.Unit, wuMillimetres);
  EXPECT_EQ(grid->Column(0)->GetWidth(), 76);
  EXPECT_EQ(grid->Column(1)->GetWidth(), 76);
}

TEST_F(CommandDialogsFixture, AWidthThatIsNoPositiveNumberChangesNothing) {
  const int32_t width = grid->Column(0)->GetWidth();
  for (const char16_t* text : {u"", u"abc", u"-5", u"0", u"1e9"}) {
    SetHeaderDialogRunner([&](TobDialog& d) {
      static_cast<TWidthDlg&>(d).edWidth->SetText(text);
      return true;
    });
    TobWidthRequest request;
    request.Bars = {grid->Column(0)};
    TobFormHeaderMenuDialogs dialogs;
    EXPECT_FALSE(dialogs.Width(*grid, request)) << std::string(text, text + std::char_traits<char16_t>::length(text));
    EXPECT_EQ(grid->Column(0)->GetWidth(), width);
  }
  // Cancel.
  SetHeaderDialogRunner([](TobDialog&) { return false; });
  TobWidthRequest request;
  request.Bars = {grid->Column(0)};
  TobFormHeaderMenuDialogs dialogs;
  EXPECT_FALSE(dialogs.Width(*grid, request));
}

TEST_F(CommandDialogsFixture, TheSortByDialogOffersTheColumnsAndTheirTotalKinds) {
  TobgColumn* region = grid->Column(0);
  TobgColumn* amount = grid->Column(2);
  TobSortByRequest request;
  request.Caption = u" Sort Region by ";
  request.Columns = {region, grid->Column(1), amount};
  request.SortBy = region;
  request.Direction = 0;
  SetHeaderDialogRunner([&](TobDialog& d) {
    auto& s = static_cast<TobSortByDlg&>(d);
    EXPECT_EQ(s.Title(), u" Sort Region by ");
    EXPECT_EQ(s.cbColumns->ItemCount(), 3);
    EXPECT_EQ(s.cbColumns->ItemIndex(), 0);
    EXPECT_EQ(s.cbKind->Items(0), u"Value");
    s.SetSortByColumn(amount);
    s.SetDirection(obtkSum);
    return true;
  });
  TobFormHeaderMenuDialogs dialogs;
  ASSERT_TRUE(dialogs.SortBy(*grid, request));
  EXPECT_EQ(request.SortBy, amount);
  EXPECT_EQ(request.Direction, obtkSum);
}

}  // namespace
}  // namespace dozo
