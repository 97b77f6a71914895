// Transposing a pivot, showing and hiding its subtotals and its expansion strings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "OB_GridHeaderMenu.h"
#include "UiMenus.h"
#include "OB_Util.h"

namespace dozo {
namespace {

using test::TCellValue;
using test::TNull;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

const Strings kFields{"Region:text", "City:text", "Product:text", "Kind:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Oslo"), std::string("Pen"), std::string("x"), 10},
    {std::string("North"), std::string("Bergen"), std::string("Ink"), std::string("y"), 20},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("y"), 5},
    {std::string("South"), std::string("Rome"), std::string("Pen"), std::string("x"), 7},
    {std::string("South"), std::string("Bari"), std::string("Ink"), std::string("x"), 1},
};

class CrossTabCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    // Column cell references for filters, which the pivot evaluates once they are set.
    StartupEvaluatorFunctions();
    host.Open(kFields, kRows);
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Grid();

  static Names Fields(const TobVariantColumns& list) {
    Names out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(static_cast<TobgColumn*>(list.Bar(i))->FieldName);
    return out;
  }
  // Every shown cell's sum by (row caption, column caption).
  std::map<std::pair<std::string, std::string>, double> Cells() {
    std::map<std::pair<std::string, std::string>, double> out;
    const Strings rows = test::RowCaptions(grid);
    const Strings cols = test::ColumnCaptions(grid);
    const auto columns = grid.DataColumns();
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < cols.size(); ++c)
        out[{rows[r], cols[c]}] = test::TotalNumber(grid, *grid.PivotRows.Bar(static_cast<int32_t>(r)), *columns[c], 0,
                                                    obtkSum);
    return out;
  }
};

TEST_F(CrossTabCommandsTest, ADoubleTransposeWithoutColumnFieldsIsTheIdentity) {
  grid.SetDesign(Names{"Region", "City"}, Names{});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  struct Place {
    int32_t line, position;
  };
  std::vector<Place> before;
  for (int32_t i = 0; i < grid.DataDefs.Count(); ++i) before.push_back({grid.DataDefs[i]->Line, grid.DataDefs[i]->Position});
  const auto cells = Cells();
  grid.Transpose();
  EXPECT_EQ(Fields(grid.RowFields), Names{});
  EXPECT_EQ(Fields(grid.ColumnFields), (Names{"Region", "City"}));
  for (int32_t i = 0; i < grid.DataDefs.Count(); ++i) {
    EXPECT_EQ(grid.DataDefs[i]->Line, before[static_cast<size_t>(i)].position) << i;
    EXPECT_EQ(grid.DataDefs[i]->Position, before[static_cast<size_t>(i)].line) << i;
  }
  grid.Transpose();
  EXPECT_EQ(Fields(grid.RowFields), (Names{"Region", "City"}));
  EXPECT_EQ(Fields(grid.ColumnFields), Names{});
  for (int32_t i = 0; i < grid.DataDefs.Count(); ++i) {
    EXPECT_EQ(grid.DataDefs[i]->Line, before[static_cast<size_t>(i)].line) << i;
    EXPECT_EQ(grid.DataDefs[i]->Position, before[static_cast<size_t>(i)].position) << i;
  }
  EXPECT_EQ(Cells(), cells);
}

TEST_F(CrossTabCommandsTest, AFullTransposeKeepsEveryValueAtTheSwappedCoordinates) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  const auto before = Cells();
  ASSERT_FALSE(before.empty());
  grid.Transpose();
  EXPECT_EQ(Fields(grid.RowFields), Names{"Product"});
  EXPECT_EQ(Fields(grid.ColumnFields), Names{"Region"});
  const auto after = Cells();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [at, value] : before) {
    const auto it = after.find({at.second, at.first});
    ASSERT_NE(it, after.end()) << at.first << " / " << at.second;
    if (std::isnan(value)) EXPECT_TRUE(std::isnan(it->second));
    else EXPECT_EQ(it->second, value) << at.first << " / " << at.second;
  }
}

TEST_F(CrossTabCommandsTest, ShowAllTotalsHidesThemAllWhenAllShowAndShowsThemAllWhenOneIsHidden) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  ASSERT_EQ(grid.Headings.Count(), 2);
  TctHeading& outer = *grid.Headings[0];
  auto subtotalsShown = [&]() {
    int32_t shown = 0, hidden = 0;
    for (TctGenericColumn* c : grid.DataColumns())
      if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t != grid.GrandTotalColumn.get()) (t->Visible ? shown : hidden)++;
    return std::pair{shown, hidden};
  };
  auto subtotalRowsShown = [&]() {
    int32_t shown = 0;
    for (TobgRow* r : grid.PivotRows)
      if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t != grid.GrandTotalRow.get() && t->GetVisible()) ++shown;
    return shown;
  };
  const int32_t subtotals = subtotalsShown().first;
  const int32_t subtotalRows = subtotalRowsShown();
  ASSERT_GT(subtotals, 0);
  ASSERT_GT(subtotalRows, 0);
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  struct Step {
    const char* action;
    const char* allCaption;  // the item before the step
    bool flags;              // every level's flag after it ("all" steps)
    std::pair<int32_t, int32_t> columns;
    int32_t rows;  // subtotal rows shown after the step
  };
  const Step steps[] = {
      {"all", "Hide All Totals", false, {0, subtotals}, 0},
      {"all", "Show All Totals", true, {subtotals, 0}, subtotalRows},
      {"outer heading", "Hide All Totals", false, {0, subtotals}, subtotalRows},  // only its flag goes off
      {"all", "Show All Totals", true, {subtotals, 0}, subtotalRows},
      {"outer side head", "Hide All Totals", false, {subtotals, 0}, 0},  // only its flag goes off
      {"all", "Show All Totals", true, {subtotals, 0}, subtotalRows},
      {"menu all", "Hide All Totals", false, {0, subtotals}, 0},
      {"menu all", "Show All Totals", true, {subtotals, 0}, subtotalRows},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(grid.AllTotalsItemCaption(), AnsiToWide(s.allCaption)) << s.action;
    const std::string action = s.action;
    if (action == "all" || action == "menu all") {
      if (action == "all") {
        grid.ShowHideAllTotals();
      } else {
        grid.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, grid.SideHeads[0]});
        grid.ExecuteMenuCommand(49);
      }
      for (int32_t i = 0; i < grid.Headings.Count(); ++i) EXPECT_EQ(grid.Headings[i]->ShowTotals, s.flags);
      for (int32_t i = 0; i < grid.SideHeads.Count(); ++i) EXPECT_EQ(grid.SideHeads[i]->ShowTotals, s.flags);
    } else if (action == "outer heading") {
      grid.ToggleHeadingTotals(outer);
      EXPECT_FALSE(outer.ShowTotals);
      EXPECT_TRUE(grid.Headings[1]->ShowTotals);
    } else {
      grid.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, grid.SideHeads[0]});
      grid.ExecuteMenuCommand(48);
      EXPECT_FALSE(grid.SideHeads[0]->ShowTotals);
      EXPECT_TRUE(grid.SideHeads[1]->ShowTotals);
    }
    EXPECT_EQ(subtotalsShown(), s.columns) << s.action;
    EXPECT_EQ(subtotalRowsShown(), s.rows) << s.action;
  }
}

TEST_F(CrossTabCommandsTest, TheTotalItemNamesItsLevelAndTheLastLevelHasNone) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TctHeading* outer = grid.Headings[0];
  TctHeading* last = grid.Headings[1];
  EXPECT_EQ(grid.TotalsItemCaption(nullptr, outer), u"Hide \"Product\" Total");
  EXPECT_EQ(grid.TotalsItemCaption(nullptr, last), u"");
  EXPECT_EQ(grid.TotalsItemCaption(grid.SideHeads[0], nullptr), u"Hide \"Region\" Total");
  EXPECT_EQ(grid.TotalsItemCaption(grid.SideHeads[1], nullptr), u"");
  EXPECT_EQ(grid.TotalsItemCaption(grid.GrandTotalColumn.get(), nullptr), u"");
  grid.ToggleHeadingTotals(*outer);
  EXPECT_EQ(grid.TotalsItemCaption(nullptr, outer), u"Show \"Product\" Total");
  // A subtotal column of the outer level answers for its heading.
  for (TctGenericColumn* c : grid.DataColumns())
    if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t->Level == 0) {
      EXPECT_EQ(grid.TotalsItemCaption(t, nullptr), u"Show \"Product\" Total"); }
  grid.SideHeads[0]->ShowTotals = false;
  EXPECT_EQ(grid.TotalsItemCaption(grid.SideHeads[0], nullptr), u"Show \"Region\" Total");
}

TEST_F(CrossTabCommandsTest, ExpansionStatesAndStringsRoundTripAndAStringOfAnotherShapeIsIgnored) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  EXPECT_EQ(grid.GetExpansionState(), 0);
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  EXPECT_EQ(grid.GetExpansionState(), 0);
  grid.CollapseAll();
  EXPECT_EQ(grid.GetExpansionState(), 1);  // rows and columns but the grand totals
  grid.ExpandAll();
  grid.CollapseAll();
  const TobExpansionInfo rows = grid.GetRowExpansion();
  EXPECT_EQ(rows.BitCount(), grid.TotalRowCount());
  grid.ExpandAll();
  EXPECT_EQ(grid.GetExpansionState(), 0);
  grid.SetRowExpansion(rows);
  EXPECT_EQ(grid.GetRowExpansion().ToHex(), rows.ToHex());
  EXPECT_EQ(grid.GetExpansionState(), 2);  // rows collapsed, columns expanded
  for (TctGenericColumn* c : grid.DataColumns())
    if (auto* t = dynamic_cast<TctTotalColumn*>(c)) { EXPECT_EQ(t->Expanded, 1); }
  TobExpansionInfo wrong;
  wrong.SetBitCount(grid.TotalRowCount() + 3);
  const WideString kept = grid.GetRowExpansion().ToHex();
  grid.SetRowExpansion(wrong);  // never raises
  EXPECT_EQ(grid.GetRowExpansion().ToHex(), kept);
  TobExpansionInfo columns = grid.GetColumnExpansion();
  ASSERT_GT(columns.BitCount(), 1);
  columns.SetBit(1, false);
  grid.SetColumnExpansion(columns);
  EXPECT_EQ(grid.GetColumnExpansion().ToHex(), columns.ToHex());
  TobExpansionInfo empty;
  grid.SetColumnExpansion(empty);
  EXPECT_EQ(grid.GetColumnExpansion().ToHex(), columns.ToHex());
}

TEST_F(CrossTabCommandsTest, ReversingARowLevelRecalculatesPercentsButAColumnLevelDoesNot) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  const int32_t percent = grid.DefineData("Amount", obtkPercentOf, 0, 0, 0);
  ASSERT_EQ(grid.DataDefs[percent]->GetTotalKind(), obtkPercentOf);
  const auto runs = [&]() { return grid.PerRecordRuns + grid.BottomUpRuns; };
  const Strings columns = test::ColumnCaptions(grid);
  int32_t before = runs();
  grid.ReorderColumns(0);
  EXPECT_EQ(runs(), before);
  EXPECT_NE(test::ColumnCaptions(grid), columns);
  before = runs();
  grid.ReorderRows(0);
  EXPECT_GT(runs(), before);
  // A running sum follows the column order.
  grid.DefineData("Amount", obtkRunningSum, 0, 0, 1);
  before = runs();
  grid.ReorderColumns(0);
  EXPECT_GT(runs(), before);
}

TEST_F(CrossTabCommandsTest, CellDataTypesFollowTheRowAndColumnKinds) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TctSideHead* side = grid.SideHeads[0];
  TctHeading* heading = grid.Headings[0];
  TctGenericColumn* body = nullptr;
  for (TctGenericColumn* c : grid.DataColumns())
    if (c->IsBody()) body = c;
  ASSERT_TRUE(body);
  TobgRow* bodyRow = nullptr;
  for (TobgRow* r : grid.PivotRows)
    if (auto* g = dynamic_cast<TctGenericRow*>(r); g && g->IsBody()) bodyRow = g;
  ASSERT_TRUE(bodyRow);
  const TFieldType sumType = grid.DataDefs[0]->ValueType;
  struct Case {
    TobgRow* row;
    TobgCol* col;
    TFieldType type;
  };
  for (const Case c : {Case{grid.SubHead.get(), body, ftWideString}, Case{heading, side, ftWideString},
                       Case{grid.GrandTotalRow.get(), side, ftString}, Case{bodyRow, side, ftString},
                       Case{heading, grid.GrandTotalColumn.get(), ftString}, Case{heading, body, ftString},
                       Case{bodyRow, body, sumType}})
    EXPECT_EQ(grid.GetCellDataType(c.row, c.col), c.type);
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  EXPECT_EQ(grid.GetCellDataType(bodyRow, body), ftUnknown);
}

TEST_F(CrossTabCommandsTest, ADefinitionsAlignmentIsSetByIndex) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  for (uint8_t a : {uint8_t{2}, uint8_t{1}, uint8_t{1}, uint8_t{0}}) {
    grid.SetDataDefAlignment(0, a);
    EXPECT_EQ(grid.DataDefs[0]->Alignment, a);
  }
  EXPECT_THROW(grid.SetDataDefAlignment(5, 1), EListError);
}

TEST_F(CrossTabCommandsTest, TheOptionsStartAtTheirDefaultsAndKeepOnlyWhatAPivotAllows) {
  EXPECT_EQ(grid.ShowOptions.Mask(), 0x403u);
  EXPECT_EQ(grid.BehaviourOptions.Mask(), 0x2881A5u);
  EXPECT_EQ(grid.DefaultPrintOptions().Mask(), 0x58u);
  EXPECT_EQ(grid.GetAvailablePrintOptions().Mask(), 0x302u);
  grid.SetShowOptions(TobShowOptions::FromMask(0xFFF));
  EXPECT_EQ(grid.ShowOptions.Mask(), 0x40Bu);  // the defaults and the title panel
  grid.SetBehaviourOptions(TobBehaviourOptions::FromMask(0xFFFFFF));
  EXPECT_EQ(grid.BehaviourOptions.Mask(), 0x2881A5u | 0x800u | 0x20000u);
}

TEST_F(CrossTabCommandsTest, TheHeaderMenuShowsTheItemsOfItsTarget) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TctGenericColumn* body = nullptr;
  for (TctGenericColumn* c : grid.DataColumns())
    if (c->IsBody() && !body) body = c;
  ASSERT_TRUE(body);
  grid.SetDataDefAlignment(0, 2);  // centred: item 29
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  struct Case {
    const char* name;
    T target;
    const char16_t* caption;
    std::vector<int32_t> shown, hidden, checked, disabled;
    std::map<int32_t, std::u16string> captions;
  };
  const std::vector<Case> cases{
      {"definition", {T::mtDataDef, grid.DataDefs[0], nullptr, nullptr, body}, u"", {23, 24, 25, 26, 27, 28, 29, 30},
       {33, 48, 49, 40}, {24, 26, 29}, {24, 26}, {}},
      {"outer heading", {T::mtHeading, nullptr, grid.Headings[0], nullptr, grid.SideHeads[0]}, u"Product",
       {16, 17, 18, 23, 28, 48, 49}, {33}, {24, 26}, {16, 18, 24, 26},
       {{48, u"Hide \"Product\" Total"}, {49, u"Hide All Totals"}}},
      {"last heading", {T::mtHeading, nullptr, grid.Headings[1], nullptr, grid.SideHeads[0]}, u"Kind", {18, 23},
       {48, 49}, {}, {}, {}},
      {"row", {T::mtRow, nullptr, nullptr, grid.GrandTotalRow.get(), body}, u" Row ", {23, 24, 25, 26, 40, 41, 48, 49},
       {27}, {24}, {41}, {{41, u"Unhide all rows"}}},
      {"outer side head", {T::mtColumn, nullptr, nullptr, nullptr, grid.SideHeads[0]}, u"Region", {27, 40, 41, 48, 49},
       {31, 33, 4, 5, 6}, {}, {41}, {{48, u"Hide \"Region\" Total"}, {41, u"Unhide all columns"}}},
      {"last side head", {T::mtColumn, nullptr, nullptr, nullptr, grid.SideHeads[1]}, u"City", {27, 40}, {48, 49},
       {}, {}, {}},
      {"body column", {T::mtColumn, nullptr, nullptr, nullptr, body}, u" Column ", {23, 41, 49}, {27, 40, 48}, {}, {},
       {}},
      {"grand total", {T::mtColumn, nullptr, nullptr, nullptr, grid.GrandTotalColumn.get()}, u" Column ", {23},
       {48, 49}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    grid.SetMenuTarget(c.target);
    const auto states = grid.GetHeaderMenuStates();
    if (*c.caption) { EXPECT_EQ(grid.MenuCaption, WideString(c.caption)) << c.name; }
    for (int32_t i : c.shown) EXPECT_TRUE(states.IsVisible(i)) << c.name << " shows " << i;
    for (int32_t i : c.hidden) EXPECT_FALSE(states.IsVisible(i)) << c.name << " hides " << i;
    for (int32_t i : c.checked) EXPECT_TRUE(states.IsChecked(i)) << c.name << " checks " << i;
    for (int32_t i : c.disabled) EXPECT_FALSE(states.IsEnabled(i)) << c.name << " disables " << i;
    for (const auto& [item, text] : c.captions) {
      ASSERT_TRUE(states.Captions.count(item)) << c.name << " captions " << item;
      EXPECT_EQ(states.Captions.at(item), WideString(text)) << c.name;
    }
  }
  // A filter on a heading enables "Clear All Filters"; a collapsed table enables "Expand All".
  grid.SetColumnFilter("Product", grid.FindDataColumn("Product")->CreateCondition(0, false, u"Pen"));
  grid.CollapseAll();
  grid.SetMenuTarget({T::mtHeading, nullptr, grid.Headings[0], nullptr, grid.SideHeads[0]});
  const auto states = grid.GetHeaderMenuStates();
  EXPECT_TRUE(states.IsEnabled(18));
  EXPECT_TRUE(states.IsEnabled(16));
  EXPECT_FALSE(states.IsEnabled(17));
}

TEST_F(CrossTabCommandsTest, MenuCommandsActOnTheirTarget) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  TobCrossDataDef& def = *grid.DataDefs[0];
  grid.SetMenuTarget({T::mtDataDef, &def, nullptr, nullptr, grid.GrandTotalColumn.get()});
  for (const auto& [command, alignment] : std::vector<std::pair<int32_t, uint8_t>>{{29, 2}, {30, 1}, {28, 0}}) {
    grid.ExecuteMenuCommand(command);
    EXPECT_EQ(def.Alignment, alignment) << command;
  }
  grid.ExecuteMenuCommand(25);  // the headless colour dialog is cancelled: nothing changes
  EXPECT_TRUE(def.DefaultColor);
  TctHeading& outer = *grid.Headings[0];
  grid.SetMenuTarget({T::mtHeading, nullptr, &outer, nullptr, grid.SideHeads[0]});
  grid.ExecuteMenuCommand(48);
  EXPECT_FALSE(outer.ShowTotals);
  grid.ExecuteMenuCommand(49);  // something is hidden: show them all
  EXPECT_TRUE(outer.ShowTotals);
  grid.ExecuteMenuCommand(30);
  EXPECT_EQ(outer.Column->Alignment, 1);
  TctSideHead& side = *grid.SideHeads[0];
  grid.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, &side});
  grid.ExecuteMenuCommand(48);
  EXPECT_FALSE(side.ShowTotals);
  grid.ExecuteMenuCommand(41);  // unhiding turns every level's totals on first
  EXPECT_TRUE(side.ShowTotals);
  grid.ExecuteMenuCommand(49);
  for (int32_t i = 0; i < grid.SideHeads.Count(); ++i) EXPECT_FALSE(grid.SideHeads[i]->ShowTotals);
}

TEST_F(CrossTabCommandsTest, CellColoursFollowTheKindOfRowAndColumn) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TctSideHead& outer = *grid.SideHeads[0];
  TctSideHead& inner = *grid.SideHeads[1];
  outer.Color = 0x0000AA;
  outer.DefaultColor = false;
  inner.Color = 0x00BB00;
  inner.DefaultColor = false;
  grid.Headings[0]->Color = 0xCC0000;
  TctTotalRow* regionTotal = nullptr;
  TctGenericRow* body = nullptr;
  for (TobgRow* r : grid.PivotRows) {
    if (auto* t = dynamic_cast<TctTotalRow*>(r); t && t->Level == 0 && !regionTotal) regionTotal = t;
    if (auto* g = dynamic_cast<TctGenericRow*>(r); g && g->IsBody() && !body) body = g;
  }
  TctTotalColumn* productTotal = nullptr;
  TctGenericColumn* bodyColumn = nullptr;
  for (TctGenericColumn* c : grid.DataColumns()) {
    if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t->Level == 0 && !productTotal) productTotal = t;
    if (c->IsBody() && !bodyColumn) bodyColumn = c;
  }
  ASSERT_TRUE(regionTotal && body && productTotal && bodyColumn);
  struct Case {
    const char* name;
    TobgRow* row;
    TobgCol* col;
    TColor color;
  };
  const Case cases[] = {
      {"heading in a side head", grid.Headings[0], &inner, grid.FixedColor},
      {"level total in a deeper side head", regionTotal, &inner, 0x0000AA},
      {"body row in a side head", body, &inner, 0x00BB00},
      {"subtotal column on a body row", body, productTotal, 0xCC0000},
      {"total row in a data column", regionTotal, bodyColumn, 0x0000AA},
      // The first body row is an even row: the alternate colour of the default options.
      {"body cell", body, bodyColumn, body->AsDataRow()->IsEvenRow() ? grid.AlternateColor : grid.Color()},
  };
  for (const Case& c : cases) EXPECT_EQ(grid.GetCellBackColor(c.row, c.col), c.color) << c.name;
}

TEST_F(CrossTabCommandsTest, ResetToDefaultsAndTheColumnCommandOfALevelTotal) {
  grid.SetDesign(Names{"Region"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TobShowOptions show = grid.ShowOptions;
  show.Include(soTitlePanel);
  grid.SetShowOptions(show);
  TctGenericColumn* body = nullptr;
  TctTotalColumn* outer = nullptr;
  for (TctGenericColumn* c : grid.DataColumns()) {
    if (c->IsBody() && !body) body = c;
    if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t->Level == 0 && !outer) outer = t;
  }
  ASSERT_TRUE(body && outer);
  body->SetColor(0x123456);
  ASSERT_FALSE(body->DefaultColor);
  grid.ResetToDefaults();
  EXPECT_FALSE(grid.ShowOptions.Contains(soTitlePanel));
  EXPECT_TRUE(body->DefaultColor);
  EXPECT_EQ(grid.StyleOrientation, 0);
  grid.ExecuteColumnCommand(48, outer);  // a total of the outer level goes
  EXPECT_FALSE(outer->Visible);
}

// The grid's own header menu shows what the target offers, under a title item that names it.
TEST_F(CrossTabCommandsTest, TheGridsHeaderMenuTakesItsTargetsItemsUnderATitleNamingIt) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product", "Kind"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.AfterConstruction();
  ASSERT_TRUE(grid.HeaderMenu);
  TctGenericColumn* body = nullptr;
  for (TctGenericColumn* c : grid.DataColumns())
    if (c->IsBody() && !body) body = c;
  ASSERT_TRUE(body);
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  auto item = [&](int32_t command) {
    TColMenuItem* i = grid.FindHeaderMenuItem(command);
    EXPECT_TRUE(i) << command;
    return i;
  };
  // A heading: its items only, the title just ahead of "Font...".
  grid.SetMenuTarget({T::mtHeading, nullptr, grid.Headings[0], nullptr, grid.SideHeads[0]});
  grid.UpdateHeaderMenu();
  ASSERT_TRUE(grid.MenuTitleItem);
  TMenuItem* root = grid.HeaderMenu->Items();
  EXPECT_EQ(root->IndexOf(grid.MenuTitleItem) + 1, root->IndexOf(item(23)));
  EXPECT_TRUE(grid.MenuTitleItem->Visible());
  EXPECT_EQ(grid.MenuTitleItem->Caption(), u"Product");
  for (int32_t c : {18, 23, 27, 48, 49}) EXPECT_TRUE(item(c)->Visible()) << c;
  for (int32_t c : {0, 1, 37, 40, 41}) EXPECT_FALSE(item(c)->Visible()) << c;
  EXPECT_EQ(item(48)->Caption(), u"Hide \"Product\" Total");
  item(48)->Click();
  EXPECT_FALSE(grid.Headings[0]->ShowTotals);
  grid.UpdateHeaderMenu();
  EXPECT_EQ(item(48)->Caption(), u"Show \"Product\" Total");
  EXPECT_EQ(item(49)->Caption(), u"Show All Totals");
  // A row: "Unhide all rows".
  grid.SetMenuTarget({T::mtRow, nullptr, nullptr, grid.GrandTotalRow.get(), body});
  grid.UpdateHeaderMenu();
  EXPECT_EQ(grid.MenuTitleItem->Caption(), u" Row ");
  EXPECT_EQ(item(41)->Caption(), u"Unhide all rows");
  EXPECT_TRUE(item(40)->Visible());
  // A body column: the grid's own items beside the pivot's, and the column caption again.
  grid.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, body});
  TobHeaderCommands own = 0, ownEnabled = 0, ownChecked = 0;
  grid.TobCustomDBGrid::GetHeaderMenuStates(own, ownEnabled, ownChecked);
  grid.UpdateHeaderMenu();
  EXPECT_EQ(grid.MenuTitleItem->Caption(), u" Column ");
  EXPECT_EQ(item(41)->Caption(), u"Unhide all columns");
  for (int32_t c : {27, 40, 48}) EXPECT_FALSE(item(c)->Visible()) << c;
  EXPECT_TRUE(item(49)->Visible());
  for (int32_t c : {37, 38, 50}) EXPECT_EQ(item(c)->Visible(), HasHeaderCommand(own, c)) << c;
  item(49)->Click();  // something is hidden: show them all
  EXPECT_TRUE(grid.Headings[0]->ShowTotals);
  // A side head's "Hide" hides it through the grid's own handling.
  grid.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, grid.SideHeads[0]});
  grid.UpdateHeaderMenu();
  EXPECT_EQ(grid.MenuTitleItem->Caption(), u"Region");
  ASSERT_TRUE(item(40)->Visible());
  item(48)->Click();
  EXPECT_FALSE(grid.SideHeads[0]->ShowTotals);
  // No target: no title.
  grid.SetMenuTarget({});
  grid.UpdateHeaderMenu();
  EXPECT_FALSE(grid.MenuTitleItem->Visible());

  // The title is as wide as its caption and painted in the caption colours.
  TBitmap bitmap(300, 40);
  bitmap.Canvas().FillRectWith(TRect{0, 0, 300, 40}, clWhite);
  int32_t shortWidth = 0, longWidth = 0, height = 0;
  grid.MenuCaption = u"Product";
  grid.MenuTitleItem->OnMeasureItem(grid.MenuTitleItem, bitmap.Canvas(), shortWidth, height);
  grid.MenuCaption = u"Product and Kind";
  grid.MenuTitleItem->OnMeasureItem(grid.MenuTitleItem, bitmap.Canvas(), longWidth, height);
  EXPECT_GT(longWidth, shortWidth);
  ASSERT_GT(height, 0);
  grid.MenuTitleItem->OnDrawItem(grid.MenuTitleItem, bitmap.Canvas(), TRect{0, 0, longWidth, height}, false);
  EXPECT_EQ(ColorToRGB(bitmap.Canvas().Pixel(1, 1)), ColorToRGB(clActiveCaption));
  EXPECT_EQ(ColorToRGB(bitmap.Canvas().Pixel(longWidth + 2, 1)), ColorToRGB(clWhite));
  int32_t text = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < longWidth; ++x)
      if (ColorToRGB(bitmap.Canvas().Pixel(x, y)) != ColorToRGB(clActiveCaption)) ++text;
  EXPECT_GT(text, 10);
}

// Reversing a level and filtering report their steps and bring the first column into place.
TEST_F(CrossTabCommandsTest, ReorderingAndFilteringReportTheirStepsAndStartAgainAtTheFirstColumn) {
  StartupEvaluatorFunctions();
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  std::vector<std::string> started;
  grid.OnProgressStart = [&](TobCustomDBGrid&, const WideString& message, int32_t, int32_t) {
    started.push_back(WideToUtf8(message));
  };
  auto has = [&](const char* message) { return std::find(started.begin(), started.end(), message) != started.end(); };
  const auto columns = grid.DataColumns();
  grid.SetCurrentCol(columns.back());
  grid.ReorderColumns(0);
  EXPECT_TRUE(has("Column reordering"));
  EXPECT_EQ(grid.CurrentCol, grid.DataColumns().front());
  grid.ReorderRows(0);
  EXPECT_TRUE(has("Rows reordering"));
  EXPECT_EQ(grid.VertScrollPos, 0);
  started.clear();
  grid.SetCurrentCol(grid.DataColumns().back());
  TobgColumn* product = grid.FindDataColumn("Product");
  grid.SetColumnFilter("Product", product->CreateCondition(0, false, u"Pen"));
  grid.ApplyFilter(*product, *grid.GetColumnFilter(*product));
  EXPECT_TRUE(has("Column filtering"));
  EXPECT_TRUE(has("Filtering"));
  TctGenericColumn* first = nullptr;
  for (TctGenericColumn* c : grid.DataColumns())
    if (c->GetVisible() && !first) first = c;
  EXPECT_EQ(grid.CurrentCol, first);
}

// The grid slots the pivot refines: column rectangles in the head rows, the light line colour,
// the caption row's fixed colour and the sizing mode kept over a size command.
TEST_F(CrossTabCommandsTest, GridSlotsPlaceHeadColumnsAndKeepTheirColours) {
  grid.SetDesign(Names{"Region", "City"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  TctSideHead& city = *grid.SideHeads[1];
  TctHeading& product = *grid.Headings[0];
  const TRect none{-1, -1, -1, -1};
  struct Case {
    const char* name;
    TobgCol* col;
    TRect rect;
  };
  const Case cases[] = {
      {"side head: its caption-row cell", &city,
       TRect{city.GetLeft(), grid.SubHead->GetTop(), city.GetRight(), grid.SubHead->GetBottom()}},
      {"a heading's field: the first side head in that row", grid.FindSourceColumn("Product"),
       TRect{grid.SideHeads[0]->GetLeft(), product.GetTop(), grid.SideHeads[0]->GetRight(), product.GetBottom()}},
      {"a data column", grid.DataColumns().front(), none},
      {"a field that is no heading", grid.FindSourceColumn("Amount"), none},
  };
  for (const Case& c : cases) {
    const TRect r = grid.GetColRect(c.col);
    EXPECT_EQ(std::tie(r.Left, r.Top, r.Right, r.Bottom), std::tie(c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom))
        << c.name;
  }
  grid.SetGridLineColor(RGB(0, 100, 200));
  EXPECT_EQ(grid.LightLineColor, RGB(127, 177, 227));  // halfway to white
  grid.SetFixedColor(RGB(10, 20, 30));
  EXPECT_EQ(grid.SubHead->Color, RGB(10, 20, 30));
  grid.SetSizingMode(smNone);
  grid.ApplySizeCommand(smBestFitColumn);
  EXPECT_EQ(grid.SizingMode, smNone);
}

// The popup target under the mouse: heading rows and side heads, definitions inside data cells.
TEST_F(CrossTabCommandsTest, ThePopupTargetIsWhatLiesUnderTheMouse) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  TctSideHead& region = *grid.SideHeads[0];
  TctHeading& product = *grid.Headings[0];
  TctGenericColumn* first = grid.DataColumns().front();
  TobgRow* north = grid.PivotRows.Bar(0);
  struct Case {
    const char* where;
    int32_t x, y;
    T::TKind kind;
    TobgCol* column;
  };
  const Case cases[] = {
      {"a heading row in the side head", region.GetLeft() + 3, product.GetTop() + 3, T::mtHeading, &region},
      {"a side head on a data row", region.GetLeft() + 3, north->GetTop() + 3, T::mtColumn, &region},
      {"a heading row over a data column", first->GetLeft() + 3, product.GetTop() + 3, T::mtColumn, first},
      {"the caption row over a data column", first->GetLeft() + 3, grid.SubHead->GetTop() + 3, T::mtColumn, first},
      {"a data cell", first->GetLeft() + 3, north->GetTop() + 3, T::mtDataDef, first},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(grid.GetPopupMenu(c.x, c.y)) << c.where;
    EXPECT_EQ(grid.MenuTarget.Kind, c.kind) << c.where;
    EXPECT_EQ(grid.MenuTarget.Column, c.column) << c.where;
  }
  EXPECT_EQ(grid.MenuTarget.DataDef, grid.DataDefs[0]);
  EXPECT_EQ(grid.MenuTarget.Heading, nullptr);
  ASSERT_TRUE(grid.GetPopupMenu(region.GetLeft() + 3, product.GetTop() + 3));
  EXPECT_EQ(grid.MenuTarget.Heading, &product);
  // Below the last row there is nothing to act on.
  EXPECT_FALSE(grid.GetPopupMenu(first->GetLeft() + 3, grid.ClientHeight() - 2));
}

// A right click on the shown pivot opens the header menu at what lies under the mouse.
TEST_F(CrossTabCommandsTest, ARightClickOpensTheHeaderMenuAtWhatLiesUnderTheMouse) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  TctHeading& product = *grid.Headings[0];
  TctGenericColumn* first = grid.DataColumns().front();
  TobgRow* north = grid.PivotRows.Bar(0);
  struct Case {
    const char* where;
    int32_t x, y;
    T::TKind kind;
  };
  const Case cases[] = {
      {"a heading row over a data column", first->GetLeft() + 3, product.GetTop() + 3, T::mtColumn},
      {"a data cell", first->GetLeft() + 3, north->GetTop() + 3, T::mtDataDef},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(grid.Widget(), Qt::RightButton, Qt::NoModifier, QPoint(c.x, c.y));
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << c.where;
    EXPECT_EQ(grid.MenuTarget.Kind, c.kind) << c.where;
    EXPECT_FALSE(menu->actions().isEmpty()) << c.where;
    menu->close();
  }
  // Below the last row: no menu.
  QTest::mouseClick(grid.Widget(), Qt::RightButton, Qt::NoModifier, QPoint(first->GetLeft() + 3, grid.ClientHeight() - 2));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A transposed pivot leaves the grids it changed together with.
TEST_F(CrossTabCommandsTest, TransposingLeavesTheSyncCluster) {
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  test::TPivotHost otherHost;
  TobCrossTabGrid& other = otherHost.Open(kFields, kRows);
  other.SetDesign(Names{"Region"}, Names{"Product"});
  other.DefineData("Amount", obtkSum, 0, 0, 0);
  ASSERT_TRUE(grid.JoinSyncCluster(other));
  ASSERT_NE(grid.SyncCluster, nullptr);
  ASSERT_EQ(grid.SyncCluster, other.SyncCluster);
  grid.Transpose();
  EXPECT_EQ(grid.SyncCluster, nullptr);
  other.LeaveSyncCluster();
}

}  // namespace
}  // namespace dozo
