#include <gtest/gtest.h>

#include "DBGridTestHost.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_GridSummary.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::MakeSales;
using dbgridtest::TDBGridHost;

class DBGridNewView : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupEvaluatorFunctions();
    BindStorage(source(), MakeSales(12), {u"Region", u"Product", u"Amount"});
    source().OnNewView = [this](TobDBGrid&, TobDBGrid*& target, TobNewViewRequest& request) {
      requests.push_back(request);
      target = &targetHost.Grid();
    };
  }
  TobDBGrid& source() { return sourceHost.Grid(); }
  TobDBGrid& target() { return targetHost.Grid(); }
  std::vector<WideString> dataCaptions(TobDBGrid& g) {
    std::vector<WideString> out;
    for (TobgVerticalBar* b : g.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b); c && b != g.SeqNoColumn) out.push_back(c->Caption);
    return out;
  }
  TobgComputableColumn& addFormula(const AnsiString& name, const WideString& text) {
    TobExprParser parser;
    InstallGridReferences(parser, source());
    auto* f = new TobgComputableColumn(&source(), name, parser.Parse(text));
    source().InsertComputedColumn(f, nullptr, false);
    f->TobgColumn::SetCaption(AnsiToWide(name));
    return *f;
  }

  TDBGridHost sourceHost, targetHost, other;
  std::vector<TobNewViewRequest> requests;
};

TEST_F(DBGridNewView, FromADataRowOfAnUngroupedGridAllOrOnlyTheShownRows) {
  addFormula("Twice", u"Amount * 2");
  for (bool all : {true, false}) {
    // Two rows hidden: the "visible records only" view leaves them out.
    source().DataRows->Items(0)->Visible = false;
    source().DataRows->Items(5)->Visible = false;
    source().RequestNewView(all, source().DataRows->Items(3));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Level, 0);
    EXPECT_EQ(requests.back().Mode, 0);
    EXPECT_EQ(requests.back().AllRecords, all);
    EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Region", u"Product", u"Amount", u"Twice"}));
    ASSERT_EQ(target().DataRows->Count(), all ? 12 : 10);
    // The copied values follow the source's records in order.
    TobgColumn* amount = ColumnByCaption(target(), u"Amount");
    TobgColumn* twice = ColumnByCaption(target(), u"Twice");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(twice, nullptr);
    const int32_t firstSource = all ? 0 : 1;
    const TDozoVariant v = amount->Storage->GetValue(target().DataRows->Items(0)->RecordNo, amount->FieldIndex,
                                                     WholeValuePosition);
    EXPECT_EQ(v.AsInteger(), firstSource % 7);
    EXPECT_EQ(twice->Storage->GetValue(target().DataRows->Items(0)->RecordNo, twice->FieldIndex, WholeValuePosition)
                  .AsInteger(),
              2 * (firstSource % 7));
    EXPECT_TRUE(target().GetGroupColumns().empty());
  }
}

TEST_F(DBGridNewView, AFormulaOverAHiddenUnreferencedColumnIsLeftOut) {
  addFormula("Twice", u"Amount * 2");
  ColumnByCaption(source(), u"Amount")->SetVisible(false);
  // Amount is hidden but Twice reads it: both come along.
  source().RequestNewView(true, nullptr);
  EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Region", u"Product", u"Amount", u"Twice"}));
  EXPECT_FALSE(ColumnByCaption(target(), u"Amount")->Visible);
  // Twice hidden too: it is left out; Amount, which a column still reads, comes along hidden.
  ColumnByCaption(source(), u"Twice")->SetVisible(false);
  source().RequestNewView(true, nullptr);
  EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Region", u"Product", u"Amount"}));
  EXPECT_FALSE(ColumnByCaption(target(), u"Amount")->Visible);
  // A hidden column nothing reads stays behind.
  ColumnByCaption(source(), u"Product")->SetVisible(false);
  source().RequestNewView(true, nullptr);
  EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Region", u"Amount"}));
}

TEST_F(DBGridNewView, FromAnExpandedGroupTheViewKeepsTheDeeperGrouping) {
  TobgColumn* region = ColumnByCaption(source(), u"Region");
  TobgColumn* product = ColumnByCaption(source(), u"Product");
  source().GroupBy({region, product});
  source().ExpandAll();
  auto* west = dynamic_cast<TobgGrouper*>(source().Root()->Children.Bar(0));
  ASSERT_NE(west, nullptr);
  auto* sub = dynamic_cast<TobgGrouper*>(west->Children.Bar(0));
  ASSERT_NE(sub, nullptr);
  // From a second-level group: the view is grouped by Product only.
  source().RequestNewView(true, sub);
  EXPECT_EQ(requests.back().Level, 1);
  std::vector<WideString> groups;
  for (TobgColumn* c : target().GetGroupColumns()) groups.push_back(c->Caption);
  EXPECT_EQ(groups, (std::vector<WideString>{u"Product"}));
  EXPECT_EQ(target().DataRows->Count(), 12);
  EXPECT_EQ(target().Root()->Children.Count(), 4);
  // From a data row: no grouping, the grouped columns stay behind.
  source().RequestNewView(true, source().DataRows->Items(0));
  EXPECT_EQ(requests.back().Level, 2);
  EXPECT_TRUE(target().GetGroupColumns().empty());
  EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Amount"}));
}

TEST_F(DBGridNewView, CollapsedLevelsOrNoTargetMakeNoDataView) {
  source().GroupBy({ColumnByCaption(source(), u"Region")});
  source().CollapseAll();
  EXPECT_TRUE(source().FillView(&target(), 0, true));  // a table of the group totals
  EXPECT_FALSE(source().FillView(nullptr, 0, true));
  source().OnNewView = [](TobDBGrid&, TobDBGrid*&, TobNewViewRequest&) {};
  source().ExpandAll();
  const std::vector<WideString> before = dataCaptions(target());
  const int32_t rows = target().DataRows->Count();
  source().RequestNewView(true, nullptr);  // no target: nothing happens
  EXPECT_EQ(dataCaptions(target()), before);
  EXPECT_EQ(target().DataRows->Count(), rows);
}

TEST_F(DBGridNewView, AnInMemoryCopyKeepsRowColoursAndTheTextsBesideTheValues) {
  // A field shown as text beside its value (display kind 2).
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  for (int32_t r = 0; r < 4; ++r) {
    auto rec = std::make_unique<TobDataRecord>(1);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r);
    rec->Add(std::make_unique<TobBiValueCell>(v, u"code " + IntToStrW(r * 10)));
    s->AddRecord(std::move(rec));
  }
  BindStorage(other.Grid(), std::move(s), {u"Code"});
  other.Grid().OnNewView = [this](TobDBGrid&, TobDBGrid*& t, TobNewViewRequest&) { t = &target(); };
  TobgDataRow* red = other.Grid().DataRows->Items(2);
  red->Color = 0x0000FF;
  red->DefaultColor = false;
  other.Grid().RequestNewView(true, other.Grid().DataRows->Items(0));
  ASSERT_EQ(target().DataRows->Count(), 4);
  EXPECT_EQ(target().Storage->GetFieldDisplayKind(0), 2);
  TobgColumn* code = ColumnByCaption(target(), u"Code");
  ASSERT_NE(code, nullptr);
  for (int32_t i = 0; i < 4; ++i) {
    TobgDataRow* row = target().DataRows->Items(i);
    WideString text;
    code->GetCellWideText(*row, text);
    EXPECT_EQ(text, u"code " + IntToStrW(row->RecordNo * 10)) << i;
    EXPECT_EQ(target().Storage->GetValue(row->RecordNo, 0, WholeValuePosition).AsInteger(), row->RecordNo);
    EXPECT_EQ(row->DefaultColor, row->RecordNo != 2) << i;
  }
}

TEST_F(DBGridNewView, EachSourceBandUsedIsPairedWithATargetBand) {
  source().SetShowBands(true);
  TobgListBand* extra = source().InsertBand(source().Bands.Count());
  extra->SetCaption(u"Figures");
  extra->SetAlignment(1);
  extra->AddColumn(ColumnByCaption(source(), u"Amount"));
  source().RequestNewView(true, source().DataRows->Items(0));
  TobgColumn* amount = ColumnByCaption(target(), u"Amount");
  TobgColumn* region = ColumnByCaption(target(), u"Region");
  ASSERT_NE(amount, nullptr);
  ASSERT_NE(region, nullptr);
  ASSERT_NE(amount->Band, nullptr);
  EXPECT_EQ(amount->Band->GetCaption(), u"Figures");
  EXPECT_EQ(amount->Band->Alignment, 1);
  EXPECT_EQ(amount->Band->Id, extra->Id);
  ASSERT_NE(region->Band, nullptr);
  EXPECT_NE(region->Band, amount->Band);
  EXPECT_EQ(region->Band->GetCaption(), ColumnByCaption(source(), u"Region")->Band->GetCaption());
  EXPECT_TRUE(target().AreBandsShown());
}

TEST_F(DBGridNewView, FromACollapsedLevelOneRowPerGroupAndOneColumnPerTotal) {
  TobgColumn* region = ColumnByCaption(source(), u"Region");
  TobgColumn* amount = ColumnByCaption(source(), u"Amount");
  source().GroupBy({region});
  auto* first = dynamic_cast<TobgGrouper*>(source().Root()->Children.Bar(0));
  ASSERT_NE(first, nullptr);
  while (first->Summaries.Count() < 2) source().AddSummaryBand(region);
  // Two sums of one column (different summary rows) and a count.
  amount->SetTotalInfo(0, region, MakeTotalRequest(obtkSum, -1));
  amount->SetTotalInfo(1, region, MakeTotalRequest(obtkSum, -1));
  ColumnByCaption(source(), u"Product")->SetTotalInfo(0, region, MakeTotalRequest(obtkCount, -1));
  source().CollapseAll();
  ASSERT_TRUE(source().FillView(&target(), 0, true));
  EXPECT_EQ(dataCaptions(target()),
            (std::vector<WideString>{u"Region", u"Count_of_Product", u"Sum_of_Amount", u"Sum_of_Amount"}));
  std::vector<AnsiString> names;
  for (TobgVerticalBar* b : target().Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(b); c && b != target().SeqNoColumn) names.push_back(c->FieldName);
  EXPECT_EQ(names, (std::vector<AnsiString>{"Region", "Count_of_Product", "Sum_of_Amount", "_Sum_of_Amount"}));
  ASSERT_EQ(target().DataRows->Count(), 3);
  EXPECT_TRUE(target().GetGroupColumns().empty());
  // Sums of Amount (nulls in rows 4 and 9): North 4, South 12, West 9; counts of Product 4 each.
  std::vector<std::pair<WideString, int32_t>> rows;
  TobDataStorage& st = *target().Storage;
  for (TobgRow* r : *target().DataRows) {
    const int32_t rec = static_cast<TobgDataRow*>(r)->RecordNo;
    rows.emplace_back(AnsiToWide(st.GetAsString(rec, 0)), st.GetValue(rec, 2, WholeValuePosition).AsInteger());
    EXPECT_EQ(st.GetValue(rec, 1, WholeValuePosition).AsInteger(), 4);
    EXPECT_EQ(st.GetValue(rec, 3, WholeValuePosition).AsInteger(), rows.back().second);
  }
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::pair<WideString, int32_t>>{{u"North", 4}, {u"South", 12}, {u"West", 9}}));
}

TEST_F(DBGridNewView, FromACollapsedSecondLevelTheTotalsAreGroupedByTheLevelAbove) {
  TobgColumn* region = ColumnByCaption(source(), u"Region");
  TobgColumn* product = ColumnByCaption(source(), u"Product");
  source().GroupBy({region, product});
  auto* west = dynamic_cast<TobgGrouper*>(source().Root()->Children.Bar(0));
  ASSERT_NE(west, nullptr);
  auto* sub = dynamic_cast<TobgGrouper*>(west->Children.Bar(0));
  ASSERT_NE(sub, nullptr);
  if (sub->Summaries.Empty()) source().AddSummaryBand(product);
  ColumnByCaption(source(), u"Amount")->SetTotalInfo(0, product, MakeTotalRequest(obtkMax, -1));
  source().SetExpandLevel(1);  // regions open, products closed
  ASSERT_TRUE(source().FillView(&target(), 0, true));
  EXPECT_EQ(dataCaptions(target()), (std::vector<WideString>{u"Region", u"Product", u"Max_of_Amount"}));
  std::vector<WideString> groups;
  for (TobgColumn* c : target().GetGroupColumns()) groups.push_back(c->Caption);
  EXPECT_EQ(groups, (std::vector<WideString>{u"Region"}));
  EXPECT_EQ(target().DataRows->Count(), 12);  // 3 regions x 4 products (one row each here)
}

}  // namespace
}  // namespace dozo
