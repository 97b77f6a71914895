// The undo commands of the grid and the data grid: their captions, and undo -> redo -> undo
// round trips compared by a fingerprint of everything the user sees of the grid.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AUNDO.h"
#include "DBGridTestHost.h"
#include "OBDBGrid.h"
#include "OB_GridBands.h"
#include "OB_GridCondFormats.h"
#include "OB_GridGroups.h"
#include "OB_Total.h"
#include "OB_UNDO.h"
#include "OB_UNDOColumns.h"
#include "OB_UNDODBGrid.h"
#include "OB_UNDOGrouping.h"
#include "RtlStrings.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::TDBGridHost;

std::string U8(const WideString& s) { return WideToUtf8(s); }

// Keeps every item, as the history does; compounds open none.
struct TSink {
  explicit TSink(TobCustomDBGrid& grid) {
    grid.OnAddUndoItem = [this](TobCustomDBGrid&, std::unique_ptr<TUndoItem> item) -> TCompoundUndoItem* {
      Items.push_back(std::move(item));
      return nullptr;
    };
  }
  std::vector<std::unique_ptr<TUndoItem>> Items;
};

// What the user sees of the columns, bands, grouping, expansion and summaries (the bands and
// the columns' places in them only while the bands show).
// widths false: without the column widths (a band fits them to its width after every move).
std::string Fingerprint(TobDBGrid& g, bool widths = true) {
  std::ostringstream o;
  // The data grid lays its columns out in bands: there the order a user sees is the bands' order,
  // not the column list's (an ungrouped column goes to the end of the list, back into its band).
  const bool bands = g.ShowBands;
  std::vector<TobgCol*> groupCols{nullptr};
  for (int32_t i = 0; i < g.GroupCount; ++i) groupCols.push_back(g.TobCustomDBGrid::GetGroupColumns(i));
  std::vector<TobgCol*> order;
  if (bands)
    for (TobgVerticalBar* band : g.Bands)
      if (auto* lb = dynamic_cast<TobgListBand*>(band))
        for (TobgVerticalBar* b : lb->Cols)
          if (auto* c = dynamic_cast<TobgCol*>(b)) order.push_back(c);
  for (TobgVerticalBar* b : g.Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b); c && std::find(order.begin(), order.end(), c) == order.end())
      order.push_back(c);
  for (TobgCol* c : order) {
    o << U8(c->GetName()) << '|' << U8(c->GetCaption()) << '|' << (widths ? c->Width : 0) << '|' << c->Visible << '|'
      << (c->DefaultColor ? -1 : static_cast<int64_t>(c->GetColor())) << '|';
    if (c->HasDefaultFont())
      o << "-";
    else
      o << U8(c->GetFont().Name()) << c->GetFont().Size() << static_cast<int>(c->GetFont().Style());
    o << '|' << U8(c->Format.Format) << '.' << c->Format.Precision << '|';
    if (bands) o << (c->Band ? U8(c->Band->GetName()) : "") << '@' << c->RowIndex << ',' << c->ColIndex;
    o << '|' << static_cast<int>(c->Alignment);
    for (TobgCol* group : groupCols)
      for (int32_t i = 0; i < g.GetSummaryRowCount(group); ++i) o << '|' << static_cast<int>(c->GetTotalInfo(i, group).Kind);
    if (auto* column = dynamic_cast<TobgColumn*>(c)) o << "|s" << static_cast<int>(column->SortOrder);
    o << '\n';
  }
  if (bands)
    for (TobgVerticalBar* b : g.Bands) o << "band " << U8(b->GetName()) << ' ' << U8(b->GetCaption()) << '\n';
  o << "groups";
  for (int32_t i = 1; i < static_cast<int32_t>(groupCols.size()); ++i) o << ' ' << U8(groupCols[i]->GetName());
  o << "\nexpansion ";
  for (bool e : SaveGroupExpansion(g)) o << e;
  o << "\nsummaries";
  for (TobgCol* group : groupCols) o << ' ' << g.GetSummaryRowCount(group);
  o << "\nbands shown " << g.AreBandsShown() << " formats " << g.ConditionFormats.Count() << '\n';
  return o.str();
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindStorage(grid, dbgridtest::MakeSales(24), {u"Region", u"Product", u"Amount"});
    grid.UpdateLayout();
    sink.Items.clear();  // the captions given while binding
  }
  TobgColumn& Col(const char16_t* caption) {
    TobgColumn* c = ColumnByCaption(grid, caption);
    EXPECT_TRUE(c) << U8(caption);
    return *c;
  }
  // The item the operation recorded last, run back and forth: undo gives the state before,
  // redo the state after, and undo again the state before.
  void RoundTrip(const std::function<void()>& operation, bool widths = true) {
    const std::string before = Fingerprint(grid, widths);
    const size_t count = sink.Items.size();
    operation();
    const std::string after = Fingerprint(grid, widths);
    ASSERT_NE(before, after) << "the operation changed nothing";
    ASSERT_EQ(sink.Items.size(), count + 1) << "one item per operation: " << Captions(count);
    TUndoItem& item = *sink.Items.back();
    item.DoUndo();
    EXPECT_EQ(Fingerprint(grid, widths), before);
    item.DoRedo();
    EXPECT_EQ(Fingerprint(grid, widths), after);
    item.DoUndo();
    EXPECT_EQ(Fingerprint(grid, widths), before);
    EXPECT_EQ(sink.Items.size(), count + 1) << "undo and redo record nothing";
  }

  std::string Captions(size_t from) const {
    std::string out;
    for (size_t i = from; i < sink.Items.size(); ++i) out += "[" + U8(sink.Items[i]->Caption()) + "]";
    return out;
  }

  TDBGridHost host;
  TobDBGrid& grid = host.Grid();
  TSink sink{grid};
};

// ---- captions ----

struct TCaptionCase {
  const char* name;
  std::function<std::unique_ptr<TUndoItem>(TobDBGrid&)> make;
  std::u16string caption;
};

TEST_F(UndoTest, EveryCommandHasItsCaption) {
  TobgColumn& region = Col(u"Region");
  TobgColumn& amount = Col(u"Amount");
  grid.SetShowBands(true);
  TobgListBand* band = grid.AddBand();
  band->SetCaption(u"Money");
  TobgRow* row = grid.DataRows->Bar(0);
  TobFormatRec format;
  TobTotalRequest sum;
  sum.Kind = obtkSum;
  TFont font;
  const std::vector<TCaptionCase> cases{
      {"size best fit", [](TobDBGrid& g) { return std::make_unique<TUndoGridSizeCommand>(&g, 2); }, u"Best Fit Columns"},
      {"size auto", [](TobDBGrid& g) { return std::make_unique<TUndoGridSizeCommand>(&g, 1); }, u"Auto Size"},
      {"show options",
       [](TobDBGrid& g) {
         TobShowOptions o = g.ShowOptions;
         o.Exclude(soVertLines);
         o.Exclude(soHorzLines);
         return std::make_unique<TUndoGridShowOptions>(&g, o);
       },
       u"Hide vert lines, Hide horiz lines"},
      {"behaviour options",
       [](TobDBGrid& g) {
         TobBehaviourOptions o = g.BehaviourOptions;
         if (o.Contains(boColSizing)) o.Exclude(boColSizing); else o.Include(boColSizing);
         return std::make_unique<TUndoGridBehaviourOptions>(&g, o);
       },
       grid.BehaviourOptions.Contains(boColSizing) ? u"Disallow col sizing" : u"Allow col sizing"},
      {"search colour", [](TobDBGrid& g) { return std::make_unique<TUndoSearchColor>(&g, 0xFF); }, u"Set Highlight Color"},
      {"condition formats", [](TobDBGrid& g) { return std::make_unique<TUndoGridConditionFormats>(&g, nullptr); },
       u"Conditional Formatting"},
      {"show bands", [](TobDBGrid& g) { return std::make_unique<TUndoShowBands>(g, false); }, u"Show Bands"},
      {"add summary band", [&](TobDBGrid& g) { return std::make_unique<TUndoAddSummaryBand>(g, &region); },
       u"New Summary Band"},
      {"drop summary band", [&](TobDBGrid& g) { return std::make_unique<TUndoDropSummaryBand>(g, 0, &region); },
       u"Drop Summary Band"},
      {"grid settings", [](TobDBGrid& g) { return std::make_unique<TUndoGridSettings>(g, TUndoGridSettings::Current(g)); },
       u"Grid Settings"},
      {"expand all", [](TobDBGrid& g) { return std::make_unique<TUndoExpandAll>(g); }, u"Expand All"},
      {"collapse all", [](TobDBGrid& g) { return std::make_unique<TUndoCollapseAll>(g); }, u"Collapse All"},
      {"expand level base", [](TobDBGrid& g) { return std::make_unique<TUndoSetExpandLevel>(g, -1); },
       u"View Data At Base Level"},
      {"bar font", [&](TobDBGrid&) { return std::make_unique<TUndoBarFont>(amount, font); }, u"Amount Font"},
      {"bar default font", [&](TobDBGrid&) { return std::make_unique<TUndoBarDefaultFont>(amount, font); },
       u"Amount Default Font"},
      {"bar colour", [&](TobDBGrid&) { return std::make_unique<TUndoBarColor>(amount, 0xFF); }, u"Amount Color"},
      {"bar default colour", [&](TobDBGrid&) { return std::make_unique<TUndoBarDefaultColor>(amount, 0xFF); },
       u"Amount Default Color"},
      {"bar hide", [&](TobDBGrid&) { return std::make_unique<TUndoBarVisible>(amount, false); }, u"Hide Amount"},
      {"row show", [&](TobDBGrid&) { return std::make_unique<TUndoBarVisible>(*row, true); }, u"Show Row"},
      {"row height", [&](TobDBGrid&) { return std::make_unique<TUndoRowHeight>(*row, 30); }, u"Row Height"},
      {"width", [&](TobDBGrid&) { return std::make_unique<TUndoVBarWidth>(amount, 50); }, u"Amount Width"},
      {"band width", [&](TobDBGrid&) { return std::make_unique<TUndoVBarWidth>(*band, 50); }, u"Money Width"},
      {"rename", [&](TobDBGrid&) { return std::make_unique<TUndoVBarCaption>(amount, u"Total"); }, u"Rename Amount"},
      {"alignment", [&](TobDBGrid&) { return std::make_unique<TUndoVBarAlignment>(amount, 1); }, u"Amount Alignment"},
      {"rows visible", [](TobDBGrid& g) { return std::make_unique<TobgUndoRowsVisible>(&g, u"Hide rows", false); },
       u"Hide rows"},
      {"format", [&](TobDBGrid&) { return std::make_unique<TUndoColFormat>(amount, format); }, u"Amount Format"},
      {"summary format", [&](TobDBGrid&) { return std::make_unique<TUndoColSummaryFormat>(amount, format, obtkSum); },
       u"Format Sum(Amount)"},
      {"summary format none",
       [&](TobDBGrid&) { return std::make_unique<TUndoColSummaryFormat>(amount, format, obtkNone); },
       u"Format Summary Of Amount"},
      {"total info", [&](TobDBGrid&) { return std::make_unique<TUndoColTotalInfo>(amount, sum, nullptr, 0); },
       u"Sum(Amount)"},
      {"total info clear", [&](TobDBGrid&) { return std::make_unique<TUndoColTotalInfo>(amount, TobTotalRequest{}, nullptr, 0); },
       u"Clear Summary Of Amount"},
      {"hide zeroes", [&](TobDBGrid&) { return std::make_unique<TUndoColHideSummaryZeroes>(amount, true); },
       u"Amount Hide Summary Zeroes"},
      {"show zeroes", [&](TobDBGrid&) { return std::make_unique<TUndoColHideSummaryZeroes>(amount, false); },
       u"Amount Show Summary Zeroes"},
      {"word wrap", [&](TobDBGrid&) { return std::make_unique<TUndoColWordWrap>(amount, true); }, u"AmountWrap Text"},
      {"separator", [&](TobDBGrid&) { return std::make_unique<TUndoColMvSeparator>(amount, "; "); },
       u"Amount Separator"},
      {"position", [&](TobDBGrid&) { return std::make_unique<TUndoColPosition>(amount, 0, 0, band); },
       u"Amount Position"},
      {"sort order", [&](TobDBGrid&) { return std::make_unique<TUndoColumnSortOrder>(amount, 2); },
       u"Amount Sort Order Ascending"},
      {"sort order descending", [&](TobDBGrid&) { return std::make_unique<TUndoColumnSortOrder>(amount, 1); },
       u"Amount Sort Order Descending"},
      {"sort order none", [&](TobDBGrid&) { return std::make_unique<TUndoColumnSortOrder>(amount, 0); },
       u"Amount Sort Order"},
      {"sort by", [&](TobDBGrid&) { return std::make_unique<TUndoSortByColumn>(region, obtkSum, &amount); },
       u"Region Sort By Sum(Amount)"},
      {"group by", [&](TobDBGrid&) { return std::make_unique<TUndoGroupColumn>(region, 0); }, u"Group by Region"},
      {"new column", [](TobDBGrid& g) { return std::make_unique<TUndoNewColumn>(&g); }, u"New Column"},
      {"drop column", [&](TobDBGrid&) { return std::make_unique<TUndoDropColumn>(amount); }, u"Delete Amount"},
      {"new band", [](TobDBGrid& g) { return std::make_unique<TUndoNewBand>(&g); }, u"New Band"},
      {"drop band", [&](TobDBGrid&) { return std::make_unique<TUndoDropBand>(*band); }, u"Delete Money"},
      {"band position", [&](TobDBGrid&) { return std::make_unique<TUndoBandPosition>(*band, 0); }, u"Move Money"},
      {"complex grouping", [](TobDBGrid& g) { return std::make_unique<TUndoComplexGrouping>(&g, AnsiString("Group by range")); },
       u"Group by range"},
  };
  for (const TCaptionCase& c : cases) EXPECT_EQ(U8(c.make(grid)->Caption()), U8(c.caption)) << c.name;

  // With the region grouped: the level captions, ungrouping and moving a grouped column.
  grid.GroupBy({&region});
  EXPECT_EQ(U8(TUndoSetExpandLevel(grid, 0).Caption()), "View Data At Level Region");
  EXPECT_EQ(U8(TUndoSetExpandLevel(grid, 1).Caption()), "View Data At Base Level");
  EXPECT_EQ(U8(TUndoGroupColumn(region, 0).Caption()), "Ungroup by Region");
  EXPECT_EQ(U8(TUndoMoveGroupColumn(region, 0).Caption()), "Move Region");
  auto* group = dynamic_cast<TobgGroup*>(grid.Root()->Children.Bar(0));
  ASSERT_TRUE(group);
  EXPECT_EQ(U8(TUndoExpandGroup(*group, false).Caption()), "Collapse 'Region: " + U8(group->GetWideCaption()) + "'");
}

TEST_F(UndoTest, TranslatedWordsGoThroughTheDictionary) {
  auto dict = std::make_unique<TDictionary>();
  dict->Add(u"Width", u"Breite");
  dict->Add(u"Ascending", u"Aufsteigend");
  SetDictionary(std::move(dict));
  EXPECT_EQ(U8(TUndoVBarWidth(Col(u"Amount"), 10).Caption()), "Amount Breite");
  EXPECT_EQ(U8(TUndoColumnSortOrder(Col(u"Amount"), 2).Caption()), "Amount Sort Order Aufsteigend");
  SetDictionary(nullptr);
}

// ---- round trips ----

TEST_F(UndoTest, DeletingAColumnComesBackWithItsLooksAndPlace) {
  TobgColumn& product = Col(u"Product");
  TFont font;
  font.SetName(u"Serif");
  font.SetSize(14);
  product.SetFont(font);
  product.SetColor(0x00FF00);
  TobFormatRec format;
  format.Format = u"0.00";
  format.Precision = 2;
  product.SetFormat(format);
  product.SetWidth(123);
  const int32_t place = grid.Cols.IndexOf(&product);
  sink.Items.clear();
  RoundTrip([&] {
    grid.AddUndoItem(std::make_unique<TUndoDropColumn>(product));
    delete &product;
  });
  TobgColumn* back = ColumnByCaption(grid, u"Product");
  ASSERT_TRUE(back);
  EXPECT_EQ(grid.Cols.IndexOf(back), place);
  EXPECT_EQ(U8(back->GetFont().Name()), "Serif");
  EXPECT_EQ(back->GetColor(), TColor(0x00FF00));
}

TEST_F(UndoTest, GroupingThenAnExpansionChangeUndoesInTurn) {
  TobgColumn& region = Col(u"Region");
  const std::string plain = Fingerprint(grid);
  grid.GroupByColumn(&region);
  grid.UpdateLayout();
  const std::string grouped = Fingerprint(grid);
  ASSERT_NE(plain, grouped);
  ASSERT_EQ(sink.Items.size(), 1u) << Captions(0);
  const size_t groupItem = sink.Items.size() - 1;
  RoundTrip([&] { dynamic_cast<TobgGroup*>(grid.Root()->Children.Bar(1))->SetExpanded(false); });
  sink.Items.back()->DoUndo();
  EXPECT_EQ(Fingerprint(grid), grouped);
  sink.Items[groupItem]->DoUndo();
  EXPECT_EQ(Fingerprint(grid), plain);
  sink.Items[groupItem]->DoRedo();
  EXPECT_EQ(Fingerprint(grid), grouped);
}

// The expansion item finds its node by its pre-order position among the grouping nodes (the
// root is 0): a nested group's collapse is redone on the node at that position.
TEST_F(UndoTest, AGroupExpansionIsFoundAgainByItsPosition) {
  grid.GroupBy({&Col(u"Region"), &Col(u"Product")});
  grid.ExpandAll();
  grid.UpdateLayout();
  sink.Items.clear();
  auto* first = dynamic_cast<TobgGroup*>(grid.Root()->Children.Bar(0));
  ASSERT_NE(first, nullptr);
  auto* nested = dynamic_cast<TobgGroup*>(first->Children.Bar(1));
  ASSERT_NE(nested, nullptr);
  RoundTrip([&] { nested->SetExpanded(false); });
  auto* item = dynamic_cast<TUndoExpandGroup*>(sink.Items.back().get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Position(), 3);  // root, the first region, its first product, its second
  EXPECT_EQ(item->Flags().size(), SaveGroupExpansion(grid).size() + 1);

  // A change that left every node as it was keeps no position; its redo does nothing.
  const std::string before = Fingerprint(grid);
  TUndoExpandGroup unchanged(*nested, false);
  unchanged.StoreChange();
  EXPECT_EQ(unchanged.Position(), -1);
  unchanged.DoRedo();
  EXPECT_EQ(Fingerprint(grid), before);
}

TEST_F(UndoTest, ExpansionCommandsOfTheDataGrid) {
  grid.GroupBy({&Col(u"Region"), &Col(u"Product")});
  sink.Items.clear();
  RoundTrip([&] { grid.CollapseAll(); });
  grid.CollapseAll();
  RoundTrip([&] { grid.ExpandAll(); });
  RoundTrip([&] { grid.SetExpandLevel(1); });
}

TEST_F(UndoTest, ColumnMovesLeftAndRightInTheirBand) {
  grid.SetShowBands(true);
  grid.UpdateLayout();
  TobgColumn& amount = Col(u"Amount");
  TobgListBand* band = amount.Band;
  ASSERT_TRUE(band);
  ASSERT_EQ(band->Cols.Count(), 3);
  auto x = [&](int32_t i, bool right) {
    const TRect r = band->CellRect(*band->GetCol(i), *grid.ColumnCaptions);
    return std::pair{right ? r.Right - 2 : r.Left + 2, r.Top + 2};
  };
  sink.Items.clear();
  RoundTrip([&] {  // the last column to the front
    auto [px, py] = x(0, false);
    band->MoveColumnTo(&amount, px, nullptr, py);
  }, false);
  RoundTrip([&] {  // the first column to the end
    TobgCol* first = band->GetCol(0);
    auto [px, py] = x(2, true);
    band->MoveColumnTo(first, px, nullptr, py);
  }, false);
}

TEST_F(UndoTest, AMoveRedoneAfterOtherChangesInTheBandLandsAtTheSamePlace) {
  grid.SetShowBands(true);
  grid.UpdateLayout();
  TobgColumn& region = Col(u"Region");
  TobgListBand* band = region.Band;
  ASSERT_TRUE(band);
  const TRect last = band->CellRect(*band->GetCol(2), *grid.ColumnCaptions);
  sink.Items.clear();
  band->MoveColumnTo(&region, last.Right - 2, nullptr, last.Top + 2);  // the first column to the end
  ASSERT_EQ(sink.Items.size(), 1u);
  sink.Items[0]->DoUndo();
  // Grouping by a column of the band and ungrouping it, and another column gone, between undo
  // and redo.
  grid.GroupBy({&Col(u"Product")});
  grid.GroupBy({});
  delete &Col(u"Amount");
  grid.UpdateLayout();
  sink.Items.resize(1);
  sink.Items[0]->DoRedo();
  // Region after the Product, at the end of the band.
  ASSERT_EQ(band->Cols.Count(), 2);
  EXPECT_EQ(band->GetCol(0), &Col(u"Product"));
  EXPECT_EQ(band->GetCol(1), &region);
}

TEST_F(UndoTest, HidingABandColumnAndUndoingItPutsEveryWidthBack) {
  grid.SetShowBands(true);
  grid.UpdateLayout();
  TobgColumn& product = Col(u"Product");
  TobgListBand* band = product.Band;
  ASSERT_TRUE(band);
  Col(u"Amount").SetWidth(33);
  band->SetWidth(band->Width + 40);  // the band wider than its columns
  grid.UpdateLayout();
  const std::string start = Fingerprint(grid);
  const int32_t width = band->Width;
  sink.Items.clear();
  product.SetVisible(false);
  grid.UpdateLayout();
  ASSERT_EQ(sink.Items.size(), 1u);
  sink.Items[0]->DoUndo();
  grid.UpdateLayout();
  EXPECT_EQ(Fingerprint(grid), start);
  EXPECT_EQ(band->Width, width);
}

TEST_F(UndoTest, UndoingTwoSortStepsLeavesNoSortOrder) {
  const std::string start = Fingerprint(grid);
  sink.Items.clear();
  Col(u"Region").SetSortOrder(1);
  Col(u"Amount").SetSortOrder(2);
  ASSERT_EQ(sink.Items.size(), 2u);
  sink.Items[1]->DoUndo();
  EXPECT_EQ(Col(u"Amount").SortOrder, 0);
  EXPECT_EQ(grid.SortColumn, &Col(u"Region"));
  sink.Items[0]->DoUndo();
  EXPECT_EQ(grid.SortColumn, nullptr);
  EXPECT_EQ(Fingerprint(grid), start);
  sink.Items[0]->DoRedo();
  sink.Items[1]->DoRedo();
  EXPECT_EQ(Col(u"Amount").SortOrder, 2);
  EXPECT_EQ(grid.SortColumn, &Col(u"Amount"));
}

TEST_F(UndoTest, DroppingASummaryBandBringsItsDefinitionsBack) {
  TobgColumn& region = Col(u"Region");
  grid.GroupBy({&region});
  grid.SetSummaryRowCount(&region, 2);
  TobTotalRequest sum, count;
  sum.Kind = obtkSum;
  count.Kind = obtkCount;
  Col(u"Amount").SetTotalInfo(0, &region, sum);
  Col(u"Amount").SetTotalInfo(1, &region, count);
  Col(u"Product").SetTotalInfo(0, &region, count);
  sink.Items.clear();
  RoundTrip([&] {
    grid.AddUndoItem(std::make_unique<TUndoDropSummaryBand>(grid, 0, &region));
    grid.LockUndo();
    TUndoSummaryBandAction::DeleteBand(grid, &region, 0);
    grid.UnlockUndo();
  });
  EXPECT_EQ(Col(u"Amount").GetTotalInfo(0, &region).Kind, obtkSum);
  EXPECT_EQ(Col(u"Amount").GetTotalInfo(1, &region).Kind, obtkCount);
  RoundTrip([&] {
    grid.AddUndoItem(std::make_unique<TUndoAddSummaryBand>(grid, &region));
    grid.LockUndo();
    TUndoSummaryBandAction::InsertBand(grid, &region, grid.GetSummaryRowCount(&region));
    grid.UnlockUndo();
  });
}

// The summary menu's commands and the band menu's new and delete commands record their items.
TEST_F(UndoTest, SummaryAndBandMenuCommandsRoundTrip) {
  TobgColumn& region = Col(u"Region");
  grid.GroupBy({&region});
  grid.SetSummaryRowCount(&region, 2);
  TobTotalRequest sum, count;
  sum.Kind = obtkSum;
  count.Kind = obtkCount;
  Col(u"Amount").SetTotalInfo(0, &region, sum);
  Col(u"Amount").SetTotalInfo(1, &region, count);
  sink.Items.clear();
  RoundTrip([&] { grid.DropSummaryBand(&region, 0); });
  EXPECT_EQ(sink.Items.back()->Caption(), u"Drop Summary Band");
  RoundTrip([&] { grid.AddSummaryBand(&region); });
  EXPECT_EQ(sink.Items.back()->Caption(), u"New Summary Band");
  // An index that is not there changes and records nothing.
  const size_t items = sink.Items.size();
  grid.DropSummaryBand(&region, 5);
  EXPECT_EQ(sink.Items.size(), items);

  grid.SetShowBands(true);
  grid.BuildPopupMenus();
  TobgListBand* first = dynamic_cast<TobgListBand*>(grid.Bands.Bar(0));
  ASSERT_NE(first, nullptr);
  first->SetCaption(u"First");
  sink.Items.clear();
  RoundTrip([&] { grid.ApplyBandMenuItem(grid.BandMenu->NewBand, *first); }, false);
  EXPECT_EQ(sink.Items.back()->Caption(), u"New Band");
  // Two empty bands, one at the front: both come back at their places.
  TobgListBand* a = grid.InsertBand(0);
  TobgListBand* b = grid.AddBand();
  a->SetCaption(u"A");
  b->SetCaption(u"B");
  sink.Items.clear();
  RoundTrip(
      [&] {
        grid.BandMenu->SetColumn(a);
        grid.BandMenu->Bands.push_back(b);
        grid.BandMenuClick(grid.BandMenu->Delete);
      },
      false);
  EXPECT_EQ(sink.Items.back()->Caption(), u"Delete A");
}

TEST_F(UndoTest, BarAndColumnSettersRoundTrip) {
  TobgColumn& amount = Col(u"Amount");
  sink.Items.clear();
  RoundTrip([&] { amount.SetWidth(44); });
  RoundTrip([&] { amount.SetColor(0x0000FF); });
  RoundTrip([&] { amount.SetAlignment(2); });
  RoundTrip([&] { amount.SetVisible(false); });
  RoundTrip([&] {
    TobFormatRec f;
    f.Format = u"#,##0";
    amount.SetFormat(f);
  });
  RoundTrip([&] {
    TobTotalRequest r;
    r.Kind = obtkMax;
    amount.SetTotalInfo(0, nullptr, r);
  });
  // The first showing puts the columns into a band; from then on only the caption row toggles.
  grid.SetShowBands(true);
  grid.SetShowBands(false);
  RoundTrip([&] { grid.SetShowBands(true); });
}

TEST_F(UndoTest, GridColoursComeBackAsOneStep) {
  TUndoGridSettings::TColors after;
  after.GridLine = 0x010101;
  after.BandLine = 0x020202;
  after.Alternate = 0x030303;
  after.Background = 0x040404;
  after.GroupingPanel = 0x050505;
  auto colours = [&] {
    const auto c = TUndoGridSettings::Current(grid);
    return std::vector<TColor>{c.GridLine, c.BandLine, c.Alternate, c.Background, c.GroupingPanel};
  };
  const std::vector<TColor> old = colours();
  sink.Items.clear();
  grid.AddUndoItem(std::make_unique<TUndoGridSettings>(grid, after));
  {
    TGridUndoLock lock(grid);
    TUndoGridSettings::Apply(grid, after);
  }
  const std::vector<TColor> now = colours();
  ASSERT_EQ(now[0], TColor(0x010101));
  ASSERT_EQ(sink.Items.size(), 1u);
  sink.Items[0]->DoUndo();
  EXPECT_EQ(colours(), old);
  sink.Items[0]->DoRedo();
  EXPECT_EQ(colours(), now);
}

TEST_F(UndoTest, WideCaptionsSurviveARenameAndItsUndo) {
  TobgColumn& amount = Col(u"Amount");
  const WideString greek = u"\u03a3\u03cd\u03bd\u03bf\u03bb\u03bf \u5408\u8a08";
  amount.SetCaption(greek);
  ASSERT_FALSE(sink.Items.empty());
  EXPECT_EQ(sink.Items.back()->Caption(), u"Rename Amount");
  const WideString other = u"\u0417\u0430\u043a\u0430\u0437";
  amount.SetCaption(other);
  EXPECT_EQ(sink.Items.back()->Caption(), u"Rename " + greek);
  sink.Items.back()->DoUndo();
  EXPECT_EQ(amount.GetCaption(), greek);
  sink.Items.back()->DoRedo();
  EXPECT_EQ(amount.GetCaption(), other);
}

TEST_F(UndoTest, AnItemWhoseObjectIsGoneDoesNothing) {
  TobgColumn& amount = Col(u"Amount");
  sink.Items.clear();
  amount.SetWidth(40);
  ASSERT_EQ(sink.Items.size(), 1u);
  // The column found again by name is another one now: the item leaves the grid alone.
  amount.FieldName = "Renamed";
  const std::string before = Fingerprint(grid);
  sink.Items[0]->DoUndo();
  sink.Items[0]->DoRedo();
  EXPECT_EQ(Fingerprint(grid), before);
  EXPECT_EQ(amount.Width, 40);
  // A deleted column: its items (and a second drop of it) do nothing either.
  auto drop = std::make_unique<TUndoDropColumn>(amount);
  delete &amount;
  const std::string without = Fingerprint(grid);
  sink.Items[0]->DoUndo();
  drop->DoRedo();
  EXPECT_EQ(Fingerprint(grid), without);
}

TEST_F(UndoTest, BulkRowVisibilityRoundTripsByName) {
  std::vector<TobgRow*> rows;
  for (int32_t i = 0; i < grid.DataRows->Count(); i += 2) rows.push_back(grid.DataRows->Bar(i));
  sink.Items.clear();
  auto visible = [&] {
    std::string s;
    for (TobgRow* r : *grid.DataRows) s += r->Visible ? '1' : '0';
    return s;
  };
  const std::string before = visible();
  grid.SetRowsVisible(rows, false);
  const std::string after = visible();
  ASSERT_EQ(sink.Items.size(), 1u);
  EXPECT_EQ(sink.Items[0]->Caption(), u"Hide rows");
  sink.Items[0]->DoUndo();
  EXPECT_EQ(visible(), before);
  sink.Items[0]->DoRedo();
  EXPECT_EQ(visible(), after);
  EXPECT_EQ(sink.Items.size(), 1u);
}

}  // namespace
}  // namespace dozo
