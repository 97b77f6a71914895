// Walks over the whole group tree: printed page starts, Top-N with ties and percentages,
// ranking whole groups, and showing again what Top-N hid.
#include <gtest/gtest.h>

#include <algorithm>

#include "GroupTestSupport.h"
#include "OB_Grid.h"
#include "OB_GridGroupOps.h"
#include "OBDBData.h"

using namespace dozo;
using namespace dozo::grouptest;

namespace {

std::unique_ptr<TobRAMStorage> TextStorage(const std::vector<const char*>& texts) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  for (const char* t : texts) {
    auto rec = std::make_unique<TobDataRecord>(1);
    rec->Add(TobDozoCell::CreateFromString(t));
    s->AddRecord(std::move(rec));
  }
  return s;
}

std::unique_ptr<TobRAMStorage> NumberStorage(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r * 10);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  return s;
}

std::vector<int> VisibleRows(TGroupGrid& g) {
  std::vector<int> out;
  for (int i = 0; i < g.OwnedRows.Count(); ++i)
    if (g.Row(i)->GetVisible()) out.push_back(i);
  return out;
}

struct GroupOps : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage;
  void Open(std::unique_ptr<TobDataStorage> s, const std::vector<WideString>& captions) {
    storage = std::move(s);
    grid = &host.MakeGrid();
    grid->Open(*storage, captions);
    grid->ColCaptions->Visible = true;
    grid->Relayout();
  }
  // Every row laid out at once: no sizing thread beside the walks.
  void SetUp() override { SetGridConsoleProcess(true); }
  void TearDown() override { SetGridConsoleProcess(false); }
  int32_t RowHeight() const { return grid->Row(0)->GetHeight(); }
  int32_t CaptionHeight() const { return grid->ColCaptions->GetHeight(); }
  int32_t FooterHeight() const { return grid->Root().Summaries.Bar(0)->GetHeight(); }
};

}  // namespace

TEST_F(GroupOps, TopNKeepsRowsThatTieWithTheLastOne) {
  Open(TextStorage({"A", "B", "C", "C", "D"}), {u"Name"});
  int32_t n = 3, mode = 0;
  const TobFormatRec format = grid->Column(0)->Format;
  ApplyTopN(grid->Root(), n, mode, *grid->Column(0));
  EXPECT_EQ(VisibleRows(*grid), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(grid->Row(4)->HiddenByTopN);
  EXPECT_FALSE(grid->Row(3)->HiddenByTopN);
  EXPECT_TRUE(grid->TopNApplied);
  EXPECT_TRUE(grid->BehaviourOptions.Contains(boShowAllFilterValues));
  EXPECT_EQ(grid->Column(0)->Format.Precision, format.Precision);
}

TEST_F(GroupOps, TopNClampsItsArguments) {
  Open(TextStorage({"A", "B", "C"}), {u"Name"});
  struct Case {
    int32_t n, mode, n2, mode2;
    std::vector<int> visible;
  } cases[] = {{0, 0, 1, 0, {0}}, {-5, 7, 1, 0, {0}}, {20000000, 0, 9999999, 0, {0, 1, 2}}};
  for (const Case& c : cases) {
    grid->TopNApplied = true;
    UnhideRows(grid->Root());
    int32_t n = c.n, mode = c.mode;
    ApplyTopN(grid->Root(), n, mode, *grid->Column(0));
    EXPECT_EQ(n, c.n2);
    EXPECT_EQ(mode, c.mode2);
    EXPECT_EQ(VisibleRows(*grid), c.visible) << c.n;
  }
}

TEST_F(GroupOps, TopNPercentCountsOnlyRowsVisibleBefore) {
  Open(NumberStorage(25), {u"Amount"});
  int32_t n = 20, mode = 1;
  ApplyTopN(grid->Root(), n, mode, *grid->Column(0));
  EXPECT_EQ(VisibleRows(*grid), (std::vector<int>{0, 1, 2, 3, 4}));  // 20 % of 25

  // Two rows hidden beforehand: 20 % of 23 rounds to 5, and the hidden rows are not counted.
  grid->TopNApplied = true;
  UnhideRows(grid->Root());
  grid->Row(0)->SetVisible(false);
  grid->Row(2)->SetVisible(false);
  n = 20;
  ApplyTopN(grid->Root(), n, mode, *grid->Column(0));
  EXPECT_EQ(VisibleRows(*grid), (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_FALSE(grid->Row(0)->HiddenByTopN);  // hidden by the user, not by Top-N
  UnhideRows(grid->Root());
  EXPECT_FALSE(grid->Row(0)->GetVisible());
  EXPECT_EQ(VisibleRows(*grid).size(), 23u);
}

TEST_F(GroupOps, TopNOverAnotherColumnsGroupsKeepsNInEach) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  grid->GroupBy({grid->Column(0)});
  int32_t n = 1, mode = 0;
  ApplyTopN(grid->Root(), n, mode, *grid->Column(1));
  for (int gi = 0; gi < 3; ++gi) {
    TobgGroup* g = grid->Group(gi);
    int visible = 0;
    for (TobgRow* r : g->Children) visible += r->GetVisible();
    EXPECT_EQ(visible, 1) << gi;  // the products of a region are all different
    EXPECT_TRUE(g->Children.Bar(0)->GetVisible());
  }
}

TEST_F(GroupOps, TopNOverAGroupedColumnRanksWholeGroups) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  grid->GroupBy({grid->Column(0)});  // three groups of four rows
  struct Case {
    int32_t n;
    std::vector<bool> groups;
  } cases[] = {
      {6, {true, true, false}},  // the second crosses 6 but there was room before it
      {3, {true, false, false}},  // the first crosses 3 at once and stays
      {8, {true, true, false}},
      {9, {true, true, true}},
  };
  for (const Case& c : cases) {
    grid->TopNApplied = true;
    UnhideRows(grid->Root());
    int32_t n = c.n, mode = 0;
    ApplyTopN(grid->Root(), n, mode, *grid->Column(0));
    for (int gi = 0; gi < 3; ++gi) {
      TobgGroup* g = grid->Group(gi);
      EXPECT_EQ(g->GetVisible(), c.groups[gi]) << c.n << " group " << gi;
      for (TobgRow* r : g->Children) {
        EXPECT_EQ(r->GetVisible(), c.groups[gi]) << c.n;  // kept groups stay whole
        EXPECT_EQ(r->AsDataRow()->HiddenByTopN, !c.groups[gi]);
      }
    }
  }
  UnhideRows(grid->Root());
  EXPECT_EQ(VisibleRows(*grid).size(), 12u);
  for (int gi = 0; gi < 3; ++gi) EXPECT_TRUE(grid->Group(gi)->GetVisible());
}

TEST_F(GroupOps, UnhideRowsWithoutTopNDoesNothing) {
  Open(TextStorage({"A", "B"}), {u"Name"});
  grid->Row(1)->SetVisible(false);
  grid->Row(1)->HiddenByTopN = true;
  UnhideRows(grid->Root());
  EXPECT_FALSE(grid->Row(1)->GetVisible());
  grid->TopNApplied = true;
  UnhideRows(grid->Root());
  EXPECT_TRUE(grid->Row(1)->GetVisible());
  EXPECT_FALSE(grid->Row(1)->HiddenByTopN);
}

TEST_F(GroupOps, PagesStartWhereTheNextRowNoLongerFits) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  const int32_t h = RowHeight(), c = CaptionHeight(), f = FooterHeight();
  ASSERT_GT(h, 0);
  // The first page holds the header and three rows, every other page four rows.
  const int32_t heights[2] = {4 * h, c + 3 * h};
  EXPECT_EQ(CalcVertPages(grid->Root(), heights), h + f);
  ASSERT_EQ(grid->PageStartRows.size(), 4u);
  EXPECT_EQ(grid->PageStartRows[0], grid->Row(0));
  EXPECT_EQ(grid->PageStartRows[1], grid->Row(3));
  EXPECT_EQ(grid->PageStartRows[2], grid->Row(7));
  EXPECT_EQ(grid->PageStartRows[3], grid->Row(11));

  // Footers that no longer fit on the last page start a page of their own.
  const int32_t tight[2] = {3 * h + f - 1, c + 3 * h};
  EXPECT_EQ(CalcVertPages(grid->Root(), tight), f);
  EXPECT_EQ(grid->PageStartRows.back(), grid->Root().Summaries.Bar(0));
}

TEST_F(GroupOps, HeaderOnEveryPageLeavesRoomForFewerRows) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  const int32_t h = RowHeight(), c = CaptionHeight();
  ASSERT_GT(c, 0);
  ASSERT_LT(c, 2 * h);
  // A page holds four rows, or three beside a header; the first page has room for the header.
  const int32_t p = std::max(4 * h, 3 * h + c);
  const int32_t heights[2] = {p, p + c};
  auto starts = [&] {
    std::vector<int> out;  // the data rows starting pages, by index
    for (TobgRow* r : grid->PageStartRows)
      for (int i = 0; i < grid->OwnedRows.Count(); ++i)
        if (grid->Row(i) == r) out.push_back(i);
    return out;
  };
  CalcVertPages(grid->Root(), heights);
  EXPECT_EQ(starts(), (std::vector<int>{0, 4, 8}));
  grid->PrintOptions.Include(poHeaderEveryPage);
  const int32_t last = CalcVertPages(grid->Root(), heights);
  EXPECT_EQ(starts(), (std::vector<int>{0, 4, 7, 10}));
  // The last page: two rows, the reserved header, and the footer beside them or on a page of its own.
  const int32_t f = FooterHeight();
  EXPECT_EQ(last, 2 * h + c + f <= p ? 2 * h + c + f : f);
}

TEST_F(GroupOps, EmptyTreeReturnsTheReservedHeight) {
  Open(MakeSalesStorage(0), {u"Region"});
  grid->PrintOptions = TobPrintOptions{poHeader, poHeaderEveryPage};
  const int32_t heights[2] = {500, 500};
  grid->PageStartRows.push_back(grid->ColCaptions);  // a stale result is replaced
  EXPECT_EQ(CalcVertPages(grid->Root(), heights), CaptionHeight());
  EXPECT_TRUE(grid->PageStartRows.empty());
}

TEST_F(GroupOps, CollapsedGroupsStartPagesOnlyWithTheirOwnRows) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  grid->GroupBy({grid->Column(0)});
  grid->CollapseAll();
  grid->Relayout();
  const int32_t one[2] = {1, 1};  // every row starts a page
  CalcVertPages(grid->Root(), one);
  ASSERT_FALSE(grid->PageStartRows.empty());
  for (TobgRow* r : grid->PageStartRows) EXPECT_EQ(r->AsDataRow(), nullptr);
  EXPECT_EQ(grid->PageStartRows[0], grid->Group(0));
}

namespace {

// Cells of a target storage record as texts.
std::vector<std::string> RecordTexts(TobRAMStorage& s, int32_t record) {
  std::vector<std::string> out;
  TobDataRecord* rec = s.Records.GetItem(record);
  for (int32_t i = 0; i < rec->Count(); ++i) out.push_back(WideToUtf8(rec->GetItem(i)->AsWideString()));
  return out;
}

}  // namespace

TEST_F(GroupOps, SummarizeIntoMakesOneRowPerGroupWithKeysAndTotals) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  grid->GroupBy({grid->Column(0), grid->Column(1)});
  grid->UniformRowFormat = false;  // one group coloured, its neighbours on the default
  grid->Group(0)->Children.Bar(0)->SetColor(0x00FF00);
  TGroupHost other;
  TGroupGrid& target = other.MakeGrid();
  target.DataRows = &target.OwnedRows;
  TobRAMStorage out;
  std::vector<std::unique_ptr<TobDataCell>> keys;
  // Several totals in one pass, in the list's order.
  const TobColListToSummarize cols{{grid->Column(2), MakeTotalRequest(obtkCount, -1)},
                                   {grid->Column(2), MakeTotalRequest(obtkSum, -1)}};
  SummarizeInto(grid->Root(), target, out, false, {}, cols, grid->Column(1), keys, {grid->Column(0)});
  EXPECT_TRUE(keys.empty());
  // Every (region, product) pair of the twelve rows: 3 x 4, each once.
  ASSERT_EQ(out.Records.Count(), 12);
  ASSERT_EQ(target.OwnedRows.Count(), 12);
  int32_t record = 0;
  for (int gi = 0; gi < 3; ++gi) {
    TobgGroup* region = grid->Group(gi);
    for (TobgRow* c : region->Children) {
      auto* product = dynamic_cast<TobgGroup*>(c);
      ASSERT_NE(product, nullptr);
      Variant count, sum;
      product->GetTotalValue(*grid->Column(2), cols[0].Definition, count, nullptr);
      product->GetTotalValue(*grid->Column(2), cols[1].Definition, sum, nullptr);
      const std::vector<std::string> texts = RecordTexts(out, record);
      ASSERT_EQ(texts.size(), 4u);
      EXPECT_EQ(texts[3], sum.IsNull() ? std::string() : WideToUtf8(sum.AsWideString()));
      EXPECT_EQ(texts[0], WideToUtf8(region->GetWideCaption()));
      EXPECT_EQ(texts[1], WideToUtf8(product->GetWideCaption()));
      EXPECT_EQ(texts[2], std::to_string(count.AsInteger()));
      EXPECT_EQ(target.Row(record)->RecordNo, record);
      ++record;
    }
  }
  // A row takes its group's colour, or the grid's for a group at its default.
  EXPECT_EQ(target.Row(0)->GetColor(), TColor(0x00FF00));
  EXPECT_EQ(target.Row(1)->GetColor(), grid->Color());
}

TEST_F(GroupOps, SummarizeIntoSkipsHiddenGroupsUnlessAsked) {
  Open(MakeSalesStorage(12), {u"Region", u"Product", u"Amount"});
  grid->GroupBy({grid->Column(0)});
  grid->Group(1)->SetVisible(false);
  TGroupHost other;
  TGroupGrid& target = other.MakeGrid();
  target.DataRows = &target.OwnedRows;
  TobRAMStorage out;
  std::vector<std::unique_ptr<TobDataCell>> keys;
  SummarizeInto(grid->Root(), target, out, false, {}, {}, grid->Column(0), keys, {});
  EXPECT_EQ(out.Records.Count(), 2);
  SummarizeInto(grid->Root(), target, out, true, {}, {}, grid->Column(0), keys, {});
  EXPECT_EQ(out.Records.Count(), 5);
  EXPECT_EQ(target.OwnedRows.Count(), 5);
  target.DataRows = nullptr;
  EXPECT_THROW(SummarizeInto(grid->Root(), target, out, true, {}, {}, grid->Column(0), keys, {}), EobGridException);
  EXPECT_EQ(out.Records.Count(), 5);  // nothing added by the refused call
}
