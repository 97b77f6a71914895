#include "OBDBGrid.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "DbMemDataSet.h"
#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::GroupKeys;
using dbgridtest::MakeSales;
using dbgridtest::TDBGridHost;

const std::vector<WideString> kSalesCaptions{u"Region", u"Product", u"Amount"};

TEST(DBGrid, TheDemoDataFileBindsWithOneRebuildAndOneRowPerRecord) {
  StartupDatafileLibrary();
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  const WideString file = Utf8ToWide(dbgridtest::DemoDataFile());
  g.SetDataFileName(file);
  ASSERT_NE(g.Reader(), nullptr);
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f));
  const int32_t before = g.RebuildCount;
  g.LoadRows();
  EXPECT_EQ(g.RebuildCount, before + 1);
  ASSERT_EQ(g.DataRows->Count(), 600);
  for (int32_t r = 0; r < 600; ++r) ASSERT_EQ(g.DataRows->Items(r)->RecordNo, r);
  // Ungrouped: every row directly under the root, in storage order.
  ASSERT_EQ(g.Root()->Children.Count(), 600);
  EXPECT_EQ(g.Root()->Children.Bar(0), g.DataRows->Bar(0));
  EXPECT_EQ(g.State, gsNormal);
  // Each row's parent is the root, and stays right after grouping and ungrouping.
  auto parentsAreRoot = [&g] {
    for (int32_t i = 0; i < g.Root()->Children.Count(); ++i)
      if (g.Root()->Children.Bar(i)->Parent != g.Root()) return false;
    return true;
  };
  EXPECT_TRUE(parentsAreRoot());
  TobgColumn* firstColumn = nullptr;
  for (TobgVerticalBar* bar : g.Cols)
    if (!firstColumn) firstColumn = dynamic_cast<TobgColumn*>(bar);
  ASSERT_NE(firstColumn, nullptr);
  g.GroupBy({firstColumn});
  for (int32_t r = 0; r < 600; ++r) ASSERT_NE(g.DataRows->Bar(r)->Parent, g.Root());
  g.GroupBy({});
  ASSERT_EQ(g.Root()->Children.Count(), 600);
  EXPECT_TRUE(parentsAreRoot());
  // The same name again keeps reader and rows.
  TobgRow* first = g.DataRows->Bar(0);
  g.SetDataFileName(file);
  EXPECT_EQ(g.Reader(), &reader);
  EXPECT_EQ(g.DataRows->Bar(0), first);
}

TEST(DBGrid, LoadingWithoutStorageFailsAndKeepsTheRows) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  try {
    g.LoadRows();
    FAIL() << "no storage: no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"No Datasource or DozoReader assigned");
  }
  BindStorage(g, MakeSales(6), kSalesCaptions);
  std::unique_ptr<TobDataStorage> kept = std::move(g.Storage);
  EXPECT_THROW(g.LoadRows(), EobGridException);
  EXPECT_EQ(g.DataRows->Count(), 6);
  g.Storage = std::move(kept);
}

TEST(DBGrid, OptionDefaultsAreTheDataGrids) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  EXPECT_EQ(g.ShowOptions.Mask(), 0x0CB7u);
  EXPECT_EQ(g.BehaviourOptions.Mask(), 0x9B7E5u);
  EXPECT_EQ(g.PrintOptions.Mask(), 0x025Au);
  EXPECT_EQ(g.GetAvailablePrintOptions().Mask(), 0x03FDu);
  EXPECT_EQ(g.SummaryClickMode, 2);
  ASSERT_NE(g.Indicator, nullptr);
  EXPECT_EQ(g.Cols.Bar(0), g.Indicator);
  EXPECT_EQ(g.Indicator->Width, 11);
  ASSERT_NE(g.SeqNoColumn, nullptr);
  EXPECT_EQ(g.SeqNoColumn->GetCaption(), u"Seq.No.");
  EXPECT_FALSE(g.SeqNoColumn->GetVisible());
}

TEST(DBGrid, GroupingByTwoColumnsGivesGroupsInKeyOrderWithNullsFirst) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(30), kSalesCaptions);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  TobgColumn* amount = ColumnByCaption(g, u"Amount");
  g.GroupBy({region, amount});
  EXPECT_EQ(GroupKeys(*g.Root()), (std::vector<WideString>{u"North", u"South", u"West"}));
  int32_t rows = 0;
  for (TobgRow* r : g.Root()->Children) {
    auto& level0 = *r->AsGrouper();
    std::vector<WideString> keys = GroupKeys(level0);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), u"<null>");
    // The rest ascending as numbers.
    std::vector<int32_t> numbers;
    for (TobgRow* c : level0.Children) {
      auto* grp = static_cast<TobgGroup*>(c);
      if (!grp->GetValue().IsNull) numbers.push_back(grp->GetValue().AsInteger());
      for (TobgRow* d : grp->Children) {
        auto* row = d->AsDataRow();
        ASSERT_NE(row, nullptr);
        ++rows;
        // Every row sits under the groups of its own values.
        EXPECT_EQ(g.Storage->GetAsString(row->RecordNo, 0), WideToAnsi(static_cast<TobgGroup&>(level0).GetWideCaption()));
        EXPECT_EQ(g.Storage->IsNull(row->RecordNo, 2), grp->GetValue().IsNull);
      }
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  }
  EXPECT_EQ(rows, 30);
}

TEST(DBGrid, FlippingOneLevelsSortReversesOnlyThatLevelAndKeepsItsGroups) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(60), kSalesCaptions);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  TobgColumn* product = ColumnByCaption(g, u"Product");
  TobgColumn* amount = ColumnByCaption(g, u"Amount");
  g.GroupBy({region, product, amount});
  std::vector<TobgRow*> top(g.Root()->Children.begin(), g.Root()->Children.end());
  std::map<TobgRow*, std::vector<TobgRow*>> level1, level2;
  for (TobgRow* r : top) {
    level1[r] = r->AsGrouper()->Children.Raw();
    for (TobgRow* p : r->AsGrouper()->Children) level2[p] = p->AsGrouper()->Children.Raw();
  }
  // Collapse one level-2 group: its state must survive.
  TobgGrouper* probe = level2.begin()->second.front()->AsGrouper();
  probe->Expanded = false;
  amount->SortOrder = 1;
  g.RequestRebuild(2, obrrSortOrderChanged);
  EXPECT_EQ(std::vector<TobgRow*>(g.Root()->Children.begin(), g.Root()->Children.end()), top);
  for (auto& [group, children] : level1) EXPECT_EQ(group->AsGrouper()->Children.Raw(), children);
  for (auto& [group, children] : level2) {
    std::vector<TobgRow*> reversed(children.rbegin(), children.rend());
    EXPECT_EQ(group->AsGrouper()->Children.Raw(), reversed);
  }
  EXPECT_FALSE(probe->Expanded);
}

// What a grouped grid shows, depth first: each group with its rank, visibility, expansion and
// counts, each row with its record, number and visibility.
void Shown(TobgGrouper& grouper, std::vector<std::string>& out) {
  for (TobgRow* r : grouper.Children) {
    if (auto* row = r->AsDataRow()) {
      out.push_back("R" + std::to_string(row->RecordNo) + " #" + std::to_string(row->ShownNumber()) +
                    (row->GetVisible() ? "" : " hidden"));
    } else if (auto* g = dynamic_cast<TobgGroup*>(r)) {
      out.push_back("G" + WideToAnsi(g->GetWideCaption()) + " #" + std::to_string(g->Number) +
                    (g->GetVisible() ? "" : " hidden") + (g->HasVisibleChildren ? "" : " empty") +
                    (g->Expanded ? " open" : "") + " " + WideToAnsi(g->GetCountText()));
      Shown(*g, out);
    }
  }
}

TEST(DBGrid, AFlippedLevelShowsWhatAFullRebuildShows) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    TDBGridHost flippedHost, freshHost;
    TobDBGrid& flipped = flippedHost.Grid();
    TobDBGrid& fresh = freshHost.Grid();
    std::vector<std::string> shown[2];
    for (TobDBGrid* g : {&flipped, &fresh}) {
      BindStorage(*g, MakeSales(60), kSalesCaptions);
      TobShowOptions options = g->ShowOptions;
      options.Include(soSequenceNumber);
      g->SetShowOptions(options);
      // A filter hides every West Figs row: that group shows empty.
      for (TobgRow* r : *g->DataRows) {
        auto* row = r->AsDataRow();
        if (g->Storage->GetAsString(row->RecordNo, 0) == "West" && g->Storage->GetAsString(row->RecordNo, 1) == "Figs")
          row->RejectedBy.Add(99);
      }
    }
    auto columns = [](TobDBGrid& g) {
      return std::vector<TobgColumn*>{ColumnByCaption(g, u"Region"), ColumnByCaption(g, u"Product"),
                                      ColumnByCaption(g, u"Amount")};
    };
    const std::vector<TobgColumn*> flippedCols = columns(flipped), freshCols = columns(fresh);
    flipped.GroupBy(flippedCols);
    flipped.UpdateLayout();
    // A collapsed group stays collapsed through the flip (at the top level it moves to the end).
    TobgGrouper& collapsed = *flipped.Root()->Children.Bar(0)->AsGrouper();
    collapsed.Expanded = false;
    flippedCols[static_cast<size_t>(level)]->SetSortOrder(1);
    flipped.UpdateLayout();
    freshCols[static_cast<size_t>(level)]->SortOrder = 1;
    fresh.GroupBy(freshCols);
    const int32_t top = fresh.Root()->Children.Count();
    fresh.Root()->Children.Bar(level == 0 ? top - 1 : 0)->AsGrouper()->Expanded = false;
    fresh.UpdateLayout();
    EXPECT_FALSE(collapsed.Expanded);
    Shown(*flipped.Root(), shown[0]);
    Shown(*fresh.Root(), shown[1]);
    EXPECT_EQ(shown[0], shown[1]);
    // The comparison saw an empty group and numbered rows.
    auto any = [&](auto test) { return std::any_of(shown[0].begin(), shown[0].end(), test); };
    EXPECT_TRUE(any([](const std::string& s) { return s.find(" empty") != std::string::npos; }));
    EXPECT_TRUE(any([](const std::string& s) { return s.rfind("R", 0) == 0 && s.find(" #0") == std::string::npos; }));
  }
}

// The number text the sequence column shows for each shown row, with its record, in order.
void ShownNumbers(TobDBGrid& g, TobgGrouper& grouper, std::vector<std::string>& out) {
  for (TobgRow* r : grouper.Children) {
    if (auto* row = r->AsDataRow()) {
      if (row->GetVisible()) {
        AnsiString text;
        g.SeqNoColumn->GetCellText(*row, text);
        out.push_back("R" + std::to_string(row->RecordNo) + " " + text + (row->IsEvenRow() ? " even" : ""));
      }
    } else if (auto* sub = r->AsGrouper()) {
      ShownNumbers(g, *sub, out);
    }
  }
}

TEST(DBGrid, NumbersShownAfterGroupFlipsEqualAFullRebuilds) {
  for (uint8_t mode : {nmThrough, nmPerGroup, nmMultiLevel})
    for (int level = 0; level < 2; ++level) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " level " << level);
      TDBGridHost flippedHost, freshHost;
      TobDBGrid& flipped = flippedHost.Grid();
      TobDBGrid& fresh = freshHost.Grid();
      for (TobDBGrid* g : {&flipped, &fresh}) {
        BindStorage(*g, MakeSales(60), kSalesCaptions);
        TobShowOptions options = g->ShowOptions;
        options.Include(soSequenceNumber);
        g->SetShowOptions(options);
        g->SetNumberingMode(mode);
        // Hidden rows are not numbered: groups of different shown sizes move past each other.
        for (TobgRow* r : *g->DataRows) {
          auto* row = r->AsDataRow();
          if (g->Storage->GetAsString(row->RecordNo, 0) == "West" && row->RecordNo % 3 == 0) row->RejectedBy.Add(99);
        }
      }
      auto columns = [](TobDBGrid& g) {
        return std::vector<TobgColumn*>{ColumnByCaption(g, u"Region"), ColumnByCaption(g, u"Product")};
      };
      const std::vector<TobgColumn*> flippedCols = columns(flipped), freshCols = columns(fresh);
      flipped.GroupBy(flippedCols);
      flipped.UpdateLayout();
      std::vector<std::string> before;
      ShownNumbers(flipped, *flipped.Root(), before);
      // Flipped twice, then once more: the numbers move with their groups each time.
      for (uint8_t order : {uint8_t(1), uint8_t(2), uint8_t(1)}) {
        flippedCols[static_cast<size_t>(level)]->SetSortOrder(order);
        flipped.UpdateLayout();
      }
      freshCols[static_cast<size_t>(level)]->SortOrder = 1;
      fresh.GroupBy(freshCols);
      fresh.UpdateLayout();
      std::vector<std::string> shown[2];
      ShownNumbers(flipped, *flipped.Root(), shown[0]);
      ShownNumbers(fresh, *fresh.Root(), shown[1]);
      EXPECT_EQ(shown[0], shown[1]);
      EXPECT_EQ(shown[0].size(), before.size());
      // Through numbering gives other rows the first numbers after a flip.
      if (mode == nmThrough) { EXPECT_NE(shown[0], before); }
      // A change of what is shown after a flip numbers the rows again and walks the groups
      // again: every row of one group is hidden, which then shows empty.
      for (TobDBGrid* g : {&flipped, &fresh}) {
        TobgGrouper* group = nullptr;
        for (TobgRow* top : g->Root()->Children)
          for (TobgRow* sub : top->AsGrouper()->Children) {
            const auto& rows = sub->AsGrouper()->Children;
            if (!group && std::any_of(rows.begin(), rows.end(), [](TobgRow* r) { return r->GetVisible(); }))
              group = sub->AsGrouper();
          }
        ASSERT_NE(group, nullptr);
        for (TobgRow* r : group->Children) r->SetVisible(false);
        g->UpdateLayout();
      }
      std::vector<std::string> after[2], groups[2];
      ShownNumbers(flipped, *flipped.Root(), after[0]);
      ShownNumbers(fresh, *fresh.Root(), after[1]);
      EXPECT_EQ(after[0], after[1]);
      EXPECT_LT(after[0].size(), shown[0].size());
      for (int i = 0; i < 2; ++i) {
        std::vector<std::string> all;
        Shown(*(i == 0 ? flipped : fresh).Root(), all);
        for (const std::string& line : all)
          if (line.rfind("G", 0) == 0) groups[i].push_back(line);
      }
      EXPECT_EQ(groups[0], groups[1]);
      EXPECT_TRUE(std::any_of(groups[0].begin(), groups[0].end(),
                              [](const std::string& s) { return s.find(" empty") != std::string::npos; }));
    }
}

// The count text of every group below the grouper, depth first.
void CountTexts(TobgGrouper& grouper, std::vector<WideString>& out) {
  for (TobgRow* r : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(r)) {
      out.push_back(g->GetWideCaption() + g->GetCountText());
      CountTexts(*g, out);
    }
}
void ComputeGroupTotals(TobgGrouper& grouper) {
  for (TobgRow* r : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(r)) {
      g->GetTotal(*g->GroupColumn);
      ComputeGroupTotals(*g);
    }
}

TEST(DBGrid, CaptionCountsEqualTheGroupColumnsTotals) {
  for (bool countNulls : {false, true}) {
    SCOPED_TRACE(countNulls);
    TDBGridHost host;
    TobDBGrid& g = host.Grid();
    BindStorage(g, MakeSales(60), kSalesCaptions);
    if (countNulls) g.BehaviourOptions.Include(boCountNullValues);
    // Filtered rows, and a group (West Figs) with no row left.
    for (TobgRow* r : *g.DataRows) {
      auto* row = r->AsDataRow();
      const bool westFigs =
          g.Storage->GetAsString(row->RecordNo, 0) == "West" && g.Storage->GetAsString(row->RecordNo, 1) == "Figs";
      if (westFigs || row->RecordNo % 4 == 1) row->RejectedBy.Add(99);
    }
    g.GroupBy({ColumnByCaption(g, u"Region"), ColumnByCaption(g, u"Product"), ColumnByCaption(g, u"Amount")});
    g.UpdateLayout();
    std::vector<WideString> counted, fromTotals;
    CountTexts(*g.Root(), counted);
    ComputeGroupTotals(*g.Root());
    CountTexts(*g.Root(), fromTotals);
    EXPECT_EQ(counted, fromTotals);
    EXPECT_EQ(counted.size(), fromTotals.size());
    EXPECT_GT(counted.size(), 20u);
  }
}

TEST(DBGrid, ChangingAGroupedColumnsSortOrderReversesItsLevel) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(30), kSalesCaptions);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  TobgColumn* product = ColumnByCaption(g, u"Product");
  g.GroupBy({region, product});
  const std::vector<WideString> ascending{u"Apples", u"Figs", u"Pears", u"Plums"};
  product->SetSortOrder(2);  // unsorted already shows ascending: nothing turns round
  EXPECT_EQ(GroupKeys(*g.Root()->Children.Bar(0)->AsGrouper()), ascending);
  product->SetSortOrder(1);
  EXPECT_EQ(GroupKeys(*g.Root()), (std::vector<WideString>{u"North", u"South", u"West"}));
  for (TobgRow* r : g.Root()->Children)
    EXPECT_EQ(GroupKeys(*r->AsGrouper()), (std::vector<WideString>{u"Plums", u"Pears", u"Figs", u"Apples"}));
  region->SetSortOrder(1);
  EXPECT_EQ(GroupKeys(*g.Root()), (std::vector<WideString>{u"West", u"South", u"North"}));
  product->SetSortOrder(2);
  for (TobgRow* r : g.Root()->Children) EXPECT_EQ(GroupKeys(*r->AsGrouper()), ascending);
}

TEST(DBGrid, AResetPutsEveryRowUnderTheRootInStorageOrder) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(12), kSalesCaptions);
  g.GroupBy({ColumnByCaption(g, u"Product")});
  ASSERT_EQ(g.Root()->Children.Count(), 4);
  g.GroupBy({});
  ASSERT_EQ(g.Root()->Children.Count(), 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(g.Root()->Children.Bar(i), g.DataRows->Bar(i));
}

// A storage whose second field holds multi-value texts (value type 18).
class TMvStorage : public TobRAMStorage {
 public:
  uint8_t GetDozoType(int32_t field) override { return field == 1 ? uint8_t(dzMvString) : TobRAMStorage::GetDozoType(field); }
  int32_t GetValueCount(int32_t row, int32_t field) override {
    return field == 1 ? static_cast<int32_t>(GetValue(row, field, WholeValuePosition).ItemCount()) : 0;
  }
};

TEST(DBGrid, ResetToDefaultsUngroupsAndRestoresTheFieldOrder) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(12), kSalesCaptions);
  g.GroupBy({ColumnByCaption(g, u"Amount")});
  ASSERT_NE(g.Cols.Bar(1), ColumnByCaption(g, u"Region"));
  g.SummaryClickMode = 1;
  g.ResetToDefaults();
  EXPECT_EQ(g.GroupCount, 0);
  EXPECT_EQ(g.SummaryClickMode, 2);
  EXPECT_EQ(g.Cols.Bar(0), g.Indicator);
  EXPECT_EQ(g.Cols.Bar(1), g.SeqNoColumn);
  EXPECT_EQ(g.Cols.Bar(2), ColumnByCaption(g, u"Region"));
  EXPECT_EQ(g.Cols.Bar(4), ColumnByCaption(g, u"Amount"));
  ASSERT_EQ(g.Root()->Children.Count(), 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(g.Root()->Children.Bar(i), g.DataRows->Bar(i));
}

// One multi-value text cell with three items, one single value.
std::unique_ptr<TobDataStorage> MakeMultiValues() {
  auto s = std::make_unique<TMvStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftString);
  auto add = [&](int32_t id, std::vector<const char*> items) {
    auto rec = std::make_unique<TobDataRecord>(2);
    TDozoVariant idv;
    idv.DataType = dzInteger;
    idv.IsNull = false;
    idv.SetAsInteger(id);
    rec->Add(std::make_unique<TobDozoCell>(idv));
    TDozoVariant mv;
    mv.DataType = dzMvString;
    mv.IsNull = false;
    TDozoMvVarArray arr;
    for (const char* t : items) {
      TDozoMvVariant it;
      it.DataType = dzString;
      it.IsNull = false;
      it.AsString = t;
      arr.push_back(it);
    }
    mv.SetItems(arr);
    rec->Add(std::make_unique<TobDozoCell>(mv));
    s->AddRecord(std::move(rec));
  };
  add(1, {"red", "green", "blue"});
  add(2, {"green"});
  return s;
}

TEST(DBGrid, AThreeItemCellFallsIntoThreeGroupsInTheItemModes) {
  struct TCase {
    uint8_t mode;
    size_t groups;
  };
  for (const TCase& c : {TCase{0, 3}, TCase{2, 3}, TCase{3, 3}, TCase{1, 2}, TCase{255, 2}}) {
    SCOPED_TRACE(c.mode);
    TDBGridHost host;
    TobDBGrid& g = host.Grid();
    BindStorage(g, MakeMultiValues(), {u"Id", u"Colour"});
    TobgColumn* colour = ColumnByCaption(g, u"Colour");
    colour->MvDisplay.Mode = c.mode;
    g.GroupBy({colour});
    std::vector<WideString> keys;
    for (TobgRow* r : g.Root()->Children) {
      auto* grp = static_cast<TobgGroup*>(r);
      const TDozoVariant v = g.Storage->GetValue(grp->ValueRecord, 1, WholeValuePosition);
      keys.push_back(c.groups == 3 ? AnsiToWide((*v.Items)[static_cast<size_t>(grp->ItemIndex)].AsString)
                                   : grp->GetWideCaption());
    }
    EXPECT_EQ(keys.size(), c.groups);
    if (c.groups == 3) {
      EXPECT_EQ(keys, (std::vector<WideString>{u"blue", u"green", u"red"}));
      // Record 0 is under all three, record 1 under "green" only.
      std::multiset<int32_t> records;
      for (TobgRow* grp : g.Root()->Children)
        for (TobgRow* r : grp->AsGrouper()->Children) records.insert(r->AsDataRow()->RecordNo);
      EXPECT_EQ(records.count(0), 3u);
      EXPECT_EQ(records.count(1), 1u);
    }
  }
}

TEST(DBGrid, ExpansionSnapshotsRoundTrip) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(24), kSalesCaptions);
  g.GroupBy({ColumnByCaption(g, u"Region"), ColumnByCaption(g, u"Product")});
  g.CollapseAll();
  TobExpansionInfo collapsed;
  g.SaveExpansion(collapsed);
  EXPECT_EQ(collapsed.BitCount(), 1 + 3 + 12);  // root, regions, products
  EXPECT_TRUE(collapsed.GetBit(0));             // the root stays expanded
  EXPECT_EQ(g.FindExpansionChange(collapsed), -1);
  g.Root()->Children.Bar(1)->AsGrouper()->Expanded = true;
  const int32_t changed = g.FindExpansionChange(collapsed);
  EXPECT_GT(changed, 0);
  g.RestoreExpansion(collapsed);
  EXPECT_FALSE(g.Root()->Children.Bar(1)->AsGrouper()->Expanded);
  g.ToggleExpansionAt(collapsed, changed);
  EXPECT_TRUE(g.Root()->Children.Bar(1)->AsGrouper()->Expanded);
  g.ToggleExpansionAt(collapsed, 0);  // the root is never toggled
  EXPECT_TRUE(g.Root()->Expanded);
  // A short snapshot restores what it covers.
  TobExpansionInfo shortInfo;
  shortInfo.SetBitCount(2);
  shortInfo.SetBit(0, true);
  shortInfo.SetBit(1, true);
  g.RestoreExpansion(shortInfo);
  EXPECT_TRUE(g.Root()->Children.Bar(0)->AsGrouper()->Expanded);
}

TEST(DBGrid, ExpandLevelOpensTheLevelsAboveIt) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  BindStorage(g, MakeSales(24), kSalesCaptions);
  g.GroupBy({ColumnByCaption(g, u"Region"), ColumnByCaption(g, u"Product")});
  g.SetExpandLevel(1);
  for (TobgRow* r : g.Root()->Children) {
    EXPECT_TRUE(r->AsGrouper()->Expanded);
    for (TobgRow* p : r->AsGrouper()->Children) EXPECT_FALSE(p->AsGrouper()->Expanded);
  }
  g.SetExpandLevel(0);
  for (TobgRow* r : g.Root()->Children) EXPECT_FALSE(r->AsGrouper()->Expanded);
}

TEST(DBGrid, GroupsSortedByCountUseTheCounts) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftFloat);
  // "b" three times, "a" once, "c" twice.
  for (const char* k : {"b", "a", "b", "c", "b", "c"}) {
    auto rec = std::make_unique<TobDataRecord>(2);
    rec->Add(TobDozoCell::CreateFromString(k));
    TDozoVariant v;
    v.DataType = dzFloat;
    v.IsNull = false;
    v.SetAsDouble(0.5);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  BindStorage(g, std::move(s), {u"Key", u"Value"});
  TobgColumn* key = ColumnByCaption(g, u"Key");
  g.GroupBy({key});
  EXPECT_EQ(GroupKeys(*g.Root()), (std::vector<WideString>{u"a", u"b", u"c"}));
  std::vector<TobgRow*> groups = g.Root()->Children.Raw();
  key->SortByKind = obtkCount;
  key->SortByCol = ColumnByCaption(g, u"Value");
  key->SortOrder = 1;
  g.RequestRebuild(0, obrrSortByChanged);
  EXPECT_EQ(GroupKeys(*g.Root()), (std::vector<WideString>{u"b", u"c", u"a"}));
  // The same group objects, re-ordered.
  std::vector<TobgRow*> after = g.Root()->Children.Raw();
  std::sort(groups.begin(), groups.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(groups, after);
}

TEST(DBGrid, ADatasetWithAFieldGapKeepsTheLaterFields) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Id", ftInteger);
  ds->FieldDefs().Add("Name", ftString, 20);
  ds->FieldDefs().Add("Amount", ftFloat);
  ds->Open();
  for (int i = 0; i < 4; ++i) ds->AppendRecord({Variant(i + 1), Variant("n"), Variant(i * 1.5)});
  auto* source = new TDataSource(&owner);
  source->SetDataSet(ds);
  g.SetDataSource(source);
  EXPECT_FALSE(g.FromReader);
  std::vector<TobgColumn*> cols;
  for (int f = 0; f < ds->Fields().Count(); ++f) cols.push_back(g.AddColumnForField(ds->Fields()[f]));
  EXPECT_EQ(cols[0]->FieldIndex, 0);
  EXPECT_EQ(cols[2]->FieldIndex, 2);
  EXPECT_NE(dynamic_cast<TobgNumericColumn*>(cols[0]), nullptr);
  EXPECT_NE(dynamic_cast<TobgStringColumn*>(cols[1]), nullptr);
  cols[1]->Field = nullptr;  // the middle field went away
  g.LoadRows();
  ASSERT_EQ(g.DataRows->Count(), 4);
  EXPECT_EQ(g.LoadThread, nullptr);
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_TRUE(g.Storage->IsNull(r, 1));
    EXPECT_DOUBLE_EQ(g.Storage->GetValue(r, 2, WholeValuePosition).AsDouble(), r * 1.5);
    EXPECT_EQ(g.Storage->GetValue(r, 0, WholeValuePosition).AsInteger(), r + 1);
  }
  g.SetDataSource(nullptr);
  EXPECT_EQ(g.DataLink, nullptr);
}

TEST(DBGrid, ADatasetGoingAwayLeavesNoDanglingField) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  auto owner = std::make_unique<TComponent>();
  auto* ds = new TMemoryDataSet(owner.get());
  ds->FieldDefs().Add("Id", ftInteger);
  ds->Open();
  ds->AppendRecord({Variant(7)});
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(ds);
  g.SetDataSource(source);
  TobgColumn* c = g.AddColumnForField(ds->Fields()[0]);
  g.LoadRows();
  owner.reset();  // dataset, fields and source go
  EXPECT_EQ(c->Field, nullptr);
  EXPECT_EQ(g.DataLink, nullptr);
  EXPECT_THROW(g.LoadRows(), EobGridException);
  // The rows read so far stay readable.
  ASSERT_EQ(g.DataRows->Count(), 1);
  EXPECT_EQ(g.Storage->GetValue(0, 0, WholeValuePosition).AsInteger(), 7);
}

TEST(DBGrid, AnInactiveDatasetIsRefused) {
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->FieldDefs().Add("Id", ftInteger);
  auto* source = new TDataSource(&owner);
  source->SetDataSet(ds);
  g.SetDataSource(source);
  try {
    g.LoadRows();
    FAIL();
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"No active data set for TobCustomDBGrid");
  }
  g.SetDataSource(nullptr);
}

TEST(DBGrid, AGroupedColumnLeavesItsBandAndComesBackWhenUngrouped) {
  StartupDatafileLibrary();
  TDBGridHost host(640, 400);
  TobDBGrid& g = host.Grid();
  dbgridtest::OpenWithColumns(g, dbgridtest::DemoDataFile());
  TobgColumn* region = g.FindColumnByFieldName("Region");
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->Band, nullptr);
  TobgListBand* band = region->Band;
  // The band's columns sit side by side from its left edge, with no room kept for one gone.
  auto packed = [&] {
    int32_t x = 0;
    for (int32_t i = 0; i < band->Cols.Count(); ++i) {
      TobgCol* c = band->Cols.Items(i);
      if (!c->Visible) continue;
      if (c->BandLeft != x) return false;
      x += c->Width;
    }
    return true;
  };
  g.GroupBy({region});
  g.UpdateLayout();
  EXPECT_EQ(region->Band, nullptr);
  EXPECT_EQ(band->Cols.IndexOf(region), -1);
  EXPECT_TRUE(packed());
  g.GroupBy({});
  g.UpdateLayout();
  EXPECT_EQ(region->Band, band);
  EXPECT_GE(band->Cols.IndexOf(region), 0);
  EXPECT_TRUE(packed());
}

TEST(DBGrid, TheDemoFilesFirstScreenGroupedByRegionMatchesItsImage) {
  StartupDatafileLibrary();
  TDBGridHost host(640, 400);
  TobDBGrid& g = host.Grid();
  // Each field's column takes its place on the band line, as the wrapper sets it up.
  dbgridtest::OpenWithColumns(g, dbgridtest::DemoDataFile());
  TobgColumn* region = g.FindColumnByFieldName("Region");
  ASSERT_NE(region, nullptr);
  // The wrapper fits the columns to their contents.
  g.SetSizingMode(smBestFitColumn);
  g.GroupBy({region});
  g.SetExpandLevel(0);
  g.Root()->Children.Bar(0)->AsGrouper()->Expanded = true;
  g.SetCurrentRow(g.Root()->Children.Bar(0)->AsGrouper()->Children.Bar(0));
  g.InvalidateRowHeights();
  g.WidthsDirty = true;
  g.UpdateLayout();
  const std::string diff = grouptest::CompareGolden(grouptest::GridImage(g), "dbgrid_demo_by_region.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

// The shown tree as lines: each group by its path of captions, each row by its record.
void Tree(TobgGrouper& grouper, const std::string& path, std::vector<std::string>& out) {
  for (TobgRow* r : grouper.Children) {
    if (auto* row = r->AsDataRow()) {
      out.push_back(path + " R" + std::to_string(row->RecordNo));
    } else if (auto* group = dynamic_cast<TobgGroup*>(r)) {
      const std::string sub = path + "/" + WideToAnsi(group->GetWideCaption());
      out.push_back(sub);
      Tree(*group, sub, out);
    }
  }
}

// Grouping by several levels at once gives the tree that grouping by each column alone orders:
// the records stably sorted by their group's rank of every level, cut into groups. Checked on
// the demo file for orders of its first four fields, with a sort column under the groups, and
// for a rebuild that keeps the top level.
TEST(DBGrid, SeveralLevelsGroupAsTheSingleLevelsOrderTheirKeys) {
  StartupDatafileLibrary();
  TDBGridHost host;
  TobDBGrid& g = host.Grid();
  g.SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  ASSERT_NE(g.Reader(), nullptr);
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f));
  g.LoadRows();
  std::vector<TobgColumn*> fields;
  for (TobgVerticalBar* bar : g.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar); c && fields.size() < 4) fields.push_back(c);
  ASSERT_EQ(fields.size(), 4u);
  const int32_t n = g.DataRows->Count();
  // Per column: each record's rank among the column's groups, and the groups' captions.
  std::map<TobgColumn*, std::vector<int32_t>> rankOf;
  std::map<TobgColumn*, std::vector<std::string>> captionOf;
  for (TobgColumn* c : fields) {
    g.GroupBy({c});
    std::vector<int32_t>& rank = rankOf[c];
    rank.assign(static_cast<size_t>(n), -1);
    int32_t i = 0;
    for (TobgRow* r : g.Root()->Children) {
      auto* group = dynamic_cast<TobgGroup*>(r);
      ASSERT_NE(group, nullptr);
      captionOf[c].push_back(WideToAnsi(group->GetWideCaption()));
      for (TobgRow* d : group->Children) rank[static_cast<size_t>(d->AsDataRow()->RecordNo)] = i;
      ++i;
    }
    ASSERT_EQ(std::count(rank.begin(), rank.end(), -1), 0);
  }
  // The levels order the records; the first `grouped` of them make groups.
  auto expected = [&](const std::vector<TobgColumn*>& levels, size_t grouped = SIZE_MAX) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      for (TobgColumn* c : levels) {
        const std::vector<int32_t>& rank = rankOf[c];
        if (rank[static_cast<size_t>(a)] != rank[static_cast<size_t>(b)])
          return rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(b)];
      }
      return false;
    });
    std::vector<std::string> out;
    std::vector<int32_t> open;  // the ranks of the groups the last record was in
    for (int32_t r : order) {
      std::string path;
      for (size_t l = 0; l < std::min(grouped, levels.size()); ++l) {
        const int32_t rank = rankOf[levels[l]][static_cast<size_t>(r)];
        path += "/" + captionOf[levels[l]][static_cast<size_t>(rank)];
        if (open.size() <= l || open[l] != rank) {
          open.resize(l);
          open.push_back(rank);
          out.push_back(path);
        }
      }
      out.push_back(path + " R" + std::to_string(r));
    }
    return out;
  };
  const std::vector<std::vector<int>> orders{{0, 1, 2}, {2, 1, 0}, {1, 3, 0}, {3, 0, 2, 1}};
  for (const std::vector<int>& picks : orders) {
    std::vector<TobgColumn*> levels;
    for (int p : picks) levels.push_back(fields[static_cast<size_t>(p)]);
    SCOPED_TRACE(testing::PrintToString(picks));
    g.GroupBy(levels);
    std::vector<std::string> shown;
    Tree(*g.Root(), "", shown);
    EXPECT_EQ(shown, expected(levels));
    // Keyed again from the second level down: the same tree.
    g.RequestRebuild(1, obrrColOrderChanged);
    shown.clear();
    Tree(*g.Root(), "", shown);
    EXPECT_EQ(shown, expected(levels));
  }
  // A sort column under two group levels orders the rows inside the deepest groups.
  g.GroupBy({fields[0], fields[1]});
  fields[2]->SetSortOrder(2);
  ASSERT_EQ(g.SortColumn, fields[2]);
  std::vector<std::string> shown;
  Tree(*g.Root(), "", shown);
  EXPECT_EQ(shown, expected({fields[0], fields[1], fields[2]}, 2));
}

}  // namespace
}  // namespace dozo
