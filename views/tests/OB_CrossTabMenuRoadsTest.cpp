// The pivot worked as a user works it, inside its wrapper and with the window's undo history:
// totals after a transposition, the filter a side head's drop-down sets, condition formats of
// definitions set through the formats list and read from a saved state, formats and totals
// commands undone and redone.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "AUNDOLIST.h"
#include "CrossTabGridTestSupport.h"
#include "DemoWrapperTest.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_CrossTabSheet.h"
#include "OB_Evaluator.h"
#include "OB_GridHeaderMenu.h"
#include "OB_Util.h"
#include "OB_WrapperCrossTab.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "UiMenus.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

using test::TCellValue;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

const Strings kFields{"Region:text", "City:text", "Product:text", "Amount:int"};
const std::vector<std::vector<TCellValue>> kRows{
    {std::string("North"), std::string("Oslo"), std::string("Pen"), 10},
    {std::string("North"), std::string("Bergen"), std::string("Ink"), 20},
    {std::string("North"), std::string("Oslo"), std::string("Ink"), 3},
    {std::string("South"), std::string("Rome"), std::string("Pen"), 5},
    {std::string("South"), std::string("Rome"), std::string("Pad"), 7},
    {std::string("South"), std::string("Bari"), std::string("Ink"), 1},
    {std::string("East"), std::string("Kyiv"), std::string("Pad"), 4},
};

// (row caption, column caption) -> the sum of the first definition.
using TCells = std::map<std::pair<std::string, std::string>, double>;

TCells CellsOf(TobCustomCrossTabGrid& grid) {
  TCells out;
  const Strings rows = test::RowCaptions(grid);
  const Strings cols = test::ColumnCaptions(grid);
  const auto columns = grid.DataColumns();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c)
      out[{rows[r], cols[c]}] =
          test::TotalNumber(grid, *grid.PivotRows.Bar(static_cast<int32_t>(r)), *columns[c], 0, obtkSum);
  return out;
}

// Equal cells, an empty cell (NaN) matching an empty one.
::testing::AssertionResult SameCells(const TCells& a, const TCells& b) {
  if (a.size() != b.size())
    return ::testing::AssertionFailure() << a.size() << " cells against " << b.size();
  for (const auto& [at, v] : a) {
    const auto it = b.find(at);
    if (it == b.end()) return ::testing::AssertionFailure() << "no cell " << at.first << " / " << at.second;
    const bool same = std::isnan(v) ? std::isnan(it->second) : v == it->second;
    if (!same)
      return ::testing::AssertionFailure() << at.first << " / " << at.second << ": " << v << " against " << it->second;
  }
  return ::testing::AssertionSuccess();
}

TobFunctionPtr Above(TobCrossDataDef& def, double limit) {
  auto f = std::make_unique<TobGreater>();
  f->Args.Add(TobCrossTabCellAsFloat::Create(def));
  f->Args.Add(std::make_unique<TobFloatConst>(limit));
  return f;
}

// The cells of the definition whose sum is above the limit, counted from the totals.
int32_t CellsAbove(TobCustomCrossTabGrid& grid, int32_t def, double limit) {
  int32_t n = 0;
  for (TobgRow* r : grid.PivotRows)
    for (TctGenericColumn* c : grid.DataColumns()) {
      const double v = test::TotalNumber(grid, *r, *c, def, obtkSum);
      if (!std::isnan(v) && v > limit) ++n;
    }
  return n;
}

int32_t Marked(const TobgConditionFormat& f, TobCustomCrossTabGrid& grid) {
  int32_t n = 0;
  for (TobgRow* r : grid.PivotRows)
    for (TctGenericColumn* c : grid.DataColumns()) n += f.Matches(r, c) ? 1 : 0;
  return n;
}

class CrossTabMenuRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewtest::StartPivotWrapperTests();
    window_ = viewtest::ShownWindow(800, 500);
  }
  void TearDown() override {
    wrappers_.clear();
    viewtest::EndPivotWrapperTests();
  }
  // A pivot wrapper over the table; the design is made without recording.
  TobCustomCrossTabGrid& Make(const Names& rows, const Names& cols) {
    wrappers_.emplace_back(CreateWrapper<TobgWrapperCrossTab>(nullptr, true, window_.get()));
    TobCustomCrossTabGrid& p = *wrappers_.back()->CrossTab();
    UndoList().SuspendRecording(true);
    p.SetSourceData(test::MakeSource(kFields, kRows), test::FieldNamesOf(kFields));
    p.SetDesign(rows, cols);
    p.DefineData("Amount", obtkSum, 0, 0, 0);
    UndoList().SuspendRecording(false);
    UndoList().Clear();
    return p;
  }

  std::unique_ptr<TCustomControl> window_;
  std::vector<std::unique_ptr<TobgWrapperCrossTab>> wrappers_;
};

// Transposing and then choosing other row fields gives the table the new design builds, with
// its grand total column apart from every body column and headed "Total"; so does its undo.
TEST_F(CrossTabMenuRoadsTest, NewRowFieldsAfterATranspositionGiveTheTableTheirDesignBuilds) {
  const Names two{"City", "Product"};
  // What the designs build (made first: making a pivot starts the history afresh).
  TobCustomCrossTabGrid& b = Make(Names{"City"}, Names{"Region"});
  TobCustomCrossTabGrid& c = Make(two, Names{"Region"});
  TobCustomCrossTabGrid& d = Make(Names{"Region"}, Names{"Product"});
  TobCustomCrossTabGrid& e = Make(Names{"Product"}, Names{"Region"});
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product"});
  a.Transpose();  // rows Product, columns Region
  const Names cities{"City"};
  a.SetRowFields(&cities);
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(b));
  EXPECT_EQ(test::ColumnCaptions(a).back(), "Total");
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(b)));
  for (TctGenericColumn* col : a.DataColumns())
    if (col != a.GrandTotalColumn.get()) {
      EXPECT_NE(col->FieldIndex, a.GrandTotalColumn->FieldIndex);
    }
  // Two row fields, and the way back through the undo history.
  a.SetRowFields(&two);
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(c)));
  ASSERT_EQ(UndoList().Count(), 3);
  UndoList().Undo();
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(b)));
  UndoList().Undo();
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(e));
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(e)));
  UndoList().Undo();  // the transposition
  EXPECT_EQ(test::ColumnCaptions(a), test::ColumnCaptions(d));
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(d)));
  UndoList().Redo();
  UndoList().Redo();
  UndoList().Redo();
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(c)));
}

// A side head's filter drop-down sets the filter of the field's source column: the pivot leaves
// the rejected records out of every cell and hides the rows left without records.
TEST_F(CrossTabMenuRoadsTest, TheSideHeadsFilterFiltersThePivot) {
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product"});
  TctSideHead& region = *a.SideHeads[0];
  ASSERT_TRUE(region.Filter);
  TobgColumn* source = a.FindDataColumn("Region");
  region.Filter->SetFunction(source->CreateCondition(0, false, u"North"));
  EXPECT_TRUE(region.IsFiltered());
  // What a pivot over North's records alone shows.
  auto* w = CreateWrapper<TobgWrapperCrossTab>(nullptr, true, window_.get());
  wrappers_.emplace_back(w);
  std::vector<std::vector<TCellValue>> north;
  for (const auto& r : kRows)
    if (std::get<std::string>(r[0]) == "North") north.push_back(r);
  TobCustomCrossTabGrid& b = *w->CrossTab();
  b.SetSourceData(test::MakeSource(kFields, north), test::FieldNamesOf(kFields));
  b.SetDesign(Names{"Region"}, Names{"Product"});
  b.DefineData("Amount", obtkSum, 0, 0, 0);
  TCells shown;
  const Strings rows = test::RowCaptions(a);
  for (const auto& [at, v] : CellsOf(a)) {
    const auto row = std::find(rows.begin(), rows.end(), at.first) - rows.begin();
    if (a.PivotRows.Bar(static_cast<int32_t>(row))->GetVisible()) shown[at] = v;
  }
  TCells expected = CellsOf(b);
  // The pivot over all records keeps the Pad column (empty for North).
  for (auto it = shown.begin(); it != shown.end();)
    it = std::isnan(it->second) && !expected.count(it->first) ? shown.erase(it) : std::next(it);
  EXPECT_TRUE(SameCells(shown, expected));
  // Clearing the filter brings every record back.
  region.Filter->Clear();
  TobCustomCrossTabGrid& all = Make(Names{"Region"}, Names{"Product"});
  EXPECT_TRUE(SameCells(CellsOf(a), CellsOf(all)));
  // A heading's filter filters the records too: only Ink is left in the totals.
  a.SetColumnFilter("Product", a.FindDataColumn("Product")->CreateCondition(0, true, u"Ink"));
  ASSERT_TRUE(a.Headings[0]->Filter && !a.Headings[0]->Filter->IsEmpty());
  TctTotal* grand = a.GetTotal(*a.GrandTotalRow, *a.GrandTotalColumn, 0);
  ASSERT_TRUE(grand);
  EXPECT_EQ(test::TotalNumber(a, *a.GrandTotalRow, *a.GrandTotalColumn, 0, obtkSum), 24.0);  // 20 + 3 + 1
}

// The formats list (the conditional-formatting dialog's road) and a saved state both mark the
// cells whose total satisfies a definition's format.
TEST_F(CrossTabMenuRoadsTest, DefinitionFormatsSetThroughTheListOrReadFromAStateMarkTheirCells) {
  TobCustomCrossTabGrid& a = Make(Names{"Region", "City"}, Names{"Product"});
  TobCrossDataDef& sum = *a.DataDefs[0];
  const int32_t expected = CellsAbove(a, 0, 6);
  ASSERT_GT(expected, 3);
  TobConditionFormats list;
  list.Add(std::make_unique<TobgDataDefCondFormat>(&a, "", nullptr, clRed, CondFlag(cfBackground), Above(sum, 6), &sum));
  a.SetConditionFormats(list);
  ASSERT_EQ(a.ConditionFormats.Count(), 1);
  EXPECT_EQ(Marked(*a.ConditionFormats.GetItem(0), a), expected);

  TXmlDocument doc;
  TXmlNode state = doc.CreateDocumentElement(u"V3-OPTIONS");
  a.SaveToXML(state, 3);
  TobCustomCrossTabGrid& b = Make(Names{"Region", "City"}, Names{"Product"});
  b.LoadFromXML(state);
  ASSERT_EQ(b.ConditionFormats.Count(), 1);
  EXPECT_EQ(Marked(*b.ConditionFormats.GetItem(0), b), expected);
}

// Define a definition, give it a format, undo both and redo both: the format finds the
// definition made again (the one it was made for is gone) and marks its cells.
TEST_F(CrossTabMenuRoadsTest, ADefinitionsFormatRedoneFindsTheDefinitionMadeAgain) {
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product"});
  const int32_t index = a.DefineData("Amount", obtkMax, 0, 0, 1);
  ASSERT_EQ(UndoList().Count(), 1);
  TobCrossDataDef* max = a.DataDefs[index];
  TobConditionFormats list;
  list.Add(std::make_unique<TobgDataDefCondFormat>(&a, "", nullptr, clRed, CondFlag(cfBackground), Above(*max, 6), max));
  a.SetConditionFormats(list);
  ASSERT_EQ(UndoList().Count(), 2);
  UndoList().Undo();
  UndoList().Undo();
  EXPECT_EQ(a.DataDefs.Count(), 1);
  EXPECT_EQ(a.ConditionFormats.Count(), 0);
  // Another definition takes the freed one's place in memory, most likely at the same address.
  UndoList().Redo();
  UndoList().Redo();
  ASSERT_EQ(a.DataDefs.Count(), 2);
  ASSERT_EQ(a.ConditionFormats.Count(), 1);
  auto* f = dynamic_cast<TobgDataDefCondFormat*>(a.ConditionFormats.GetItem(0));
  ASSERT_TRUE(f);
  TobCrossDataDef* again = a.DataDefs[a.DataDefs.Count() - 1];
  EXPECT_EQ(f->Definition(), again);
  EXPECT_EQ(f->GetCaption(), again->Name);
  EXPECT_EQ(f->GetColumnName(), u"Amount");
  int32_t above = 0;
  for (TobgRow* r : a.PivotRows)
    for (TctGenericColumn* c : a.DataColumns())
      if (TctTotal* t = a.GetTotal(*r, *c, a.DataDefs.IndexOf(again))) {
        Variant v;
        t->GetVariant(v);
        if (!v.IsNull() && v.AsDouble() > 6) ++above;
      }
  EXPECT_GT(above, 0);
  EXPECT_EQ(Marked(*f, a), above);
  // Undone once more, the copies left in the history are harmless.
  UndoList().Undo();
  UndoList().Undo();
  UndoList().Redo();
  UndoList().Redo();
  EXPECT_EQ(a.ConditionFormats.Count(), 1);
}

// Hide/Show Total and Show/Hide All Totals from the header menu are one step each; undoing one
// gives back the level's flag with the columns, so the menu offers what the table shows.
TEST_F(CrossTabMenuRoadsTest, TheTotalsCommandsAreOneUndoStepThatRestoresTheFlags) {
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product", "City"});
  using T = TobCustomCrossTabGrid::TctMenuTarget;
  const std::vector<uint8_t> start = a.GetTotalsState();
  auto subtotalsShown = [&] {
    int32_t n = 0;
    for (TctGenericColumn* c : a.DataColumns())
      if (auto* t = dynamic_cast<TctTotalColumn*>(c); t && t != a.GrandTotalColumn.get() && t->GetVisible()) ++n;
    return n;
  };
  const int32_t shown = subtotalsShown();
  ASSERT_GT(shown, 1);
  TctHeading& product = *a.Headings[0];
  struct Case {
    const char* how;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"heading, 48", [&] {
         a.SetMenuTarget({T::mtHeading, nullptr, &product, nullptr, a.SideHeads[0]});
         a.ExecuteMenuCommand(48);
       }},
      {"subtotal column, 48 through the menu item", [&] {
         TctTotalColumn* sub = nullptr;
         for (TctGenericColumn* c : a.DataColumns())
           if (auto* t = dynamic_cast<TctTotalColumn*>(c); !sub && t && t != a.GrandTotalColumn.get()) sub = t;
         ASSERT_TRUE(sub);
         a.SetMenuTarget({T::mtColumn, nullptr, nullptr, nullptr, sub});
         TColMenuItem* item = a.FindHeaderMenuItem(48);
         ASSERT_TRUE(item);
         a.ExecuteMenuCommand(item);
       }},
      {"heading, 49", [&] {
         a.SetMenuTarget({T::mtHeading, nullptr, &product, nullptr, a.SideHeads[0]});
         a.ExecuteMenuCommand(49);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    UndoList().Clear();
    c.run();
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_FALSE(product.ShowTotals);
    EXPECT_EQ(subtotalsShown(), 0);
    EXPECT_EQ(a.TotalsItemCaption(nullptr, &product), u"Show \"Product\" Total");
    UndoList().Undo();
    EXPECT_TRUE(product.ShowTotals);
    EXPECT_EQ(subtotalsShown(), shown);
    EXPECT_EQ(a.GetTotalsState(), start);
    EXPECT_EQ(a.TotalsItemCaption(nullptr, &product), u"Hide \"Product\" Total");
    UndoList().Redo();
    EXPECT_FALSE(product.ShowTotals);
    EXPECT_EQ(subtotalsShown(), 0);
    UndoList().Undo();
    EXPECT_EQ(a.GetTotalsState(), start);
  }
}

// The places of the definitions: a transposition exchanges every line with its position (twice
// gives the layout back, each cell keeping its definition's value), and undoing a definition
// gives the others the places they had before it came.
TEST_F(CrossTabMenuRoadsTest, DefinitionsKeepTheirPlacesThroughTranspositionsAndUndo) {
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product"});
  a.DefineData("Amount", obtkMax, 0, 0, 1);
  a.DefineData("Amount", obtkMin, 0, 1, 0);
  a.DefineData("Amount", obtkCount, 0, 1, 1);
  using TPlaces = std::vector<std::tuple<std::string, int32_t, int32_t>>;
  auto places = [&] {
    TPlaces out;
    for (int32_t i = 0; i < a.DataDefs.Count(); ++i)
      out.emplace_back(WideToUtf8(a.DataDefs[i]->Name), a.DataDefs[i]->Line, a.DataDefs[i]->Position);
    return out;
  };
  auto values = [&] {
    std::map<std::pair<std::string, std::string>, double> out;
    for (int32_t d = 0; d < a.DataDefs.Count(); ++d)
      out[{WideToUtf8(a.DataDefs[d]->Name), "grand"}] =
          test::TotalNumber(a, *a.GrandTotalRow, *a.GrandTotalColumn, d, a.DataDefs[d]->GetTotalKind());
    return out;
  };
  const TPlaces start = places();
  ASSERT_EQ(start, (TPlaces{{"Sum_of_Amount", 0, 0}, {"Max_of_Amount", 0, 1}, {"Min_of_Amount", 1, 0},
                            {"Count_of_Amount", 1, 1}}));
  const auto startValues = values();
  a.Transpose();
  EXPECT_EQ(places(), (TPlaces{{"Sum_of_Amount", 0, 0}, {"Min_of_Amount", 0, 1}, {"Max_of_Amount", 1, 0},
                               {"Count_of_Amount", 1, 1}}));
  EXPECT_EQ(values(), startValues);
  a.Transpose();
  EXPECT_EQ(places(), start);
  EXPECT_EQ(values(), startValues);
  // A definition put first on the first line pushes that line right; undone, the line closes up.
  UndoList().Clear();
  a.DefineData("Amount", obtkAverage, 0, 0, 0);
  EXPECT_EQ(std::get<0>(places()[0]), "Average_of_Amount");
  UndoList().Undo();
  EXPECT_EQ(places(), start);
  UndoList().Redo();
  EXPECT_EQ(std::get<0>(places()[0]), "Average_of_Amount");
  EXPECT_EQ(std::get<2>(places()[1]), 1);
}

// A transposition, a change of the row fields and their undo leave the headings' alignment (their
// source columns') as it was.
TEST_F(CrossTabMenuRoadsTest, UndoneDesignChangesLeaveTheHeadingsAlignment) {
  TobCustomCrossTabGrid& a = Make(Names{"Region"}, Names{"Product"});
  TobgColumn* product = a.FindDataColumn("Product");
  TobgColumn* region = a.FindDataColumn("Region");
  const uint8_t productAlignment = product->Alignment, regionAlignment = region->Alignment;
  a.Transpose();
  const Names cities{"City"};
  a.SetRowFields(&cities);
  while (UndoList().CanUndo()) UndoList().Undo();
  EXPECT_EQ(product->Alignment, productAlignment);
  EXPECT_EQ(region->Alignment, regionAlignment);
  EXPECT_EQ(a.Headings[0]->Column, product);
}

// A pivot view's sheet hosts the pivot wrapper, whose layout keeps the definitions' formats
// and the column list.
TEST_F(CrossTabMenuRoadsTest, APivotSheetsWrapperIsThePivotWrapper) {
  std::unique_ptr<TCrossTabSheet> sheet(CreateTabSheet<TCrossTabSheet>(nullptr));
  ASSERT_TRUE(sheet->MainWrapper);
  EXPECT_TRUE(dynamic_cast<TobgWrapperCrossTab*>(sheet->MainWrapper));
  TobCustomCrossTabGrid* p = sheet->CrossTab();
  ASSERT_TRUE(p);
  p->SetSourceData(test::MakeSource(kFields, kRows), test::FieldNamesOf(kFields));
  p->SetDesign(Names{"Region"}, Names{"Product"});
  p->DefineData("Amount", obtkSum, 0, 0, 0);
  TXmlDocument doc;
  TXmlNode l = doc.CreateDocumentElement(u"VIEW");
  sheet->MainWrapper->SaveXMLSettings(l);
  EXPECT_TRUE(l.FindChildElement(u"OPT-DATADEFS"));
  EXPECT_TRUE(l.FindChildElement(u"OPT-COLUMNS"));
}

}  // namespace
}  // namespace dozo
