#include <gtest/gtest.h>

#include "DBGridTestHost.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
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

  TDBGridHost sourceHost, targetHost;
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
  EXPECT_FALSE(source().FillView(&target(), 0, true));
  EXPECT_FALSE(source().FillView(nullptr, 0, true));
  source().OnNewView = [](TobDBGrid&, TobDBGrid*&, TobNewViewRequest&) {};
  source().ExpandAll();
  source().RequestNewView(true, nullptr);  // no target: nothing happens
  EXPECT_TRUE(dataCaptions(target()).empty());
}

}  // namespace
}  // namespace dozo
