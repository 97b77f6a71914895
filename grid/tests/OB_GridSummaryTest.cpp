#include "OB_GridSummary.h"

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "OB_GridGroups.h"
#include "OB_Locale.h"
#include "SRF_Types.h"

namespace dozo {
namespace {

// Resolves every macro to a marker naming it, except Base, which it refuses.
bool MarkMacro(TobTotalMacro macro, WideString& text) {
  switch (macro) {
    case TobTotalMacro::Group: text = u"[G]"; return true;
    case TobTotalMacro::Column: text = u"[C]"; return true;
    case TobTotalMacro::Date: text = u"[D]"; return true;
    case TobTotalMacro::Time: text = u"[T]"; return true;
    case TobTotalMacro::DateTime: text = u"[DT]"; return true;
    case TobTotalMacro::Base: return false;
    case TobTotalMacro::Total: text = u"<total>"; return true;  // inserted text is not scanned
  }
  return false;
}

TEST(TotalMacros, RecogniserTable) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"Sum of <column>:", u"Sum of [C]:"},
      {u"<group> <date> <time> <datetime>", u"[G] [D] [T] [DT]"},
      {u"<COLUMN>", u"<COLUMN>"},           // upper case stays
      {u"<Column>", u"<Column>"},           // so does mixed case
      {u"< column>", u"< column>"},         // a blank inside ends the macro
      {u"<colu mn>", u"<colu mn>"},
      {u"<base>", u"<base>"},               // refused by the resolver: left as written
      {u"<total>!", u"<total>!"},           // replaced by itself, not scanned again
      {u"<<column>>", u"<[C]>"},            // a second "<" restarts the macro
      {u"a<colum", u"a<colum"},             // unfinished at the end
      {u"<columns>", u"<columns>"},         // letters of the set, but no macro of that name
      {u"<>", u"<>"},
      {u"x > y < z", u"x > y < z"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTotalMacros(c.In, MarkMacro), WideString(c.Out)) << WideToUtf8(c.In);
}

TDozoVariant I32(int32_t v) {
  TDozoVariant d;
  d.DataType = dzInteger;
  d.IsNull = false;
  d.SetAsInteger(v);
  return d;
}

TEST(TotalValueAsVariant, KindsTable) {
  TobTotal t(dzInteger);
  t.AddValue(I32(4));
  t.AddValue(I32(10));
  TDozoVariant null;
  null.DataType = dzInteger;
  t.AddValue(null);
  t.FinishDistinctCount();
  struct Case {
    TobTotalKind Kind;
    double Expect;
  } cases[] = {{obtkSum, 14}, {obtkMin, 4}, {obtkMax, 10}, {obtkCount, 2}, {obtkDistinctCount, 2},
               {obtkTotalCount, 3}, {obtkAverage, 7}};
  for (const Case& c : cases) {
    Variant v = TotalValueAsVariant(t, MakeTotalRequest(c.Kind, -1));
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.Expect) << int(c.Kind);
  }
  EXPECT_TRUE(TotalValueAsVariant(t, MakeTotalRequest(obtkNone, -1)).IsEmpty());
  EXPECT_TRUE(TotalValueAsVariant(t, MakeTotalRequest(obtkFormula, -1)).IsEmpty());
  // A level outside the chain answers the total's message instead of raising.
  Variant na = TotalValueAsVariant(t, MakeTotalRequest(obtkRunningCount, 5));
  EXPECT_EQ(na.AsWideString(), u"N/A");
}

struct SummaryFixture : ::testing::Test {
  grouptest::TGroupHost host;
  grouptest::TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->GroupBy({grid->Column(0)});
  }
  TobgColumn& Amount() const { return *grid->Column(2); }
  TobgColumn& Region() const { return *grid->Column(0); }
  TobgSummary& ReportFooter() const { return *grid->Root().Summaries.Items(0); }
  TobgSummary& FooterOf(int group) const { return *grid->Group(group)->Summaries.Items(0); }
  void Define(TobgCol& col, TobgCol* groupCol, TobTotalKind kind, int32_t level = -1) {
    col.TotalInfos.Add(MakeTotalInfoKey(groupCol ? groupCol->Id : -1, 0))->Request = MakeTotalRequest(kind, level);
    grid->Root().ResetTotals();
  }
};

TEST_F(SummaryFixture, GroupAndReportTotalsOverTheRows) {
  Define(Amount(), &Region(), obtkSum);
  Define(Amount(), nullptr, obtkSum);
  // Amount of row r is 10 r, null for r % 5 == 4; North holds rows 0, 3, 6, 9.
  int64_t north = 0, all = 0;
  for (int r = 0; r < 12; ++r) {
    if (r % 5 == 4) continue;
    all += r * 10;
    if (r % 3 == 0) north += r * 10;
  }
  EXPECT_EQ(FooterOf(0).GetColTotalValue(Amount()).AsInt64(), north);
  EXPECT_EQ(ReportFooter().GetColTotalValue(Amount()).AsInt64(), all);
  EXPECT_EQ(ReportFooter().GetColTotalText(Amount()), TobLocale(*grid->Locality).FormatDozoValue(
                                                        ReportFooter().GetColTotalValue(Amount()), Amount().GetTotalFormat(obtkSum)));
}

TEST_F(SummaryFixture, CountDiffersFromTotalCountWithNulls) {
  Define(Amount(), nullptr, obtkCount);
  // Rows 4 and 9 are null.
  EXPECT_EQ(ReportFooter().GetColTotalVariant(Amount()).AsInteger(), 10);
  grid->BehaviourOptions.Include(boCountNullValues);
  EXPECT_EQ(ReportFooter().GetColTotalInfo(Amount()).Kind, obtkTotalCount);
  EXPECT_EQ(ReportFooter().GetColTotalVariant(Amount()).AsInteger(), 12);
}

TEST_F(SummaryFixture, MacrosInTheFormatExpand) {
  Define(Amount(), nullptr, obtkRunningSum, -1);
  TobFormatRec fmt = Amount().GetTotalFormat(obtkRunningSum);
  fmt.Prefix = u"<base> of <column> (<COLUMN>, < column>): ";
  Amount().TotalFormats[obtkRunningSum] = fmt;
  const WideString text = ReportFooter().GetColTotalText(Amount());
  EXPECT_EQ(text.rfind(u"entire data of Amount (<COLUMN>, < column>): ", 0), 0u) << WideToUtf8(text);
  // <base> of a plain sum is empty; <group> of a group footer is the group's value.
  Define(Region(), &Region(), obtkCount);
  TobFormatRec count = Region().GetTotalFormat(obtkCount);
  count.Prefix = u"<group>/<base>:";
  Region().TotalFormats[obtkCount] = count;
  EXPECT_EQ(FooterOf(1).GetColTotalText(Region()), u"South/:4");
}

TEST_F(SummaryFixture, FooterVisibilityFollowsTheOptions) {
  TobgSummary& footer = FooterOf(0);
  EXPECT_TRUE(footer.GetVisible());
  grid->BehaviourOptions.Include(boNoSummariesForGroups);
  EXPECT_FALSE(footer.GetVisible());
  grid->BehaviourOptions.Exclude(boNoSummariesForGroups);
  EXPECT_EQ(&FooterOf(0), &footer);  // the same row, not a new one
  EXPECT_TRUE(footer.GetVisible());
  // A collapsed group still shows its footer.
  grid->Group(0)->SetExpanded(false);
  EXPECT_TRUE(footer.GetVisible());
  // Report footers need "col calculations"; with "Column Footer" they stop scrolling.
  TobgSummary& report = ReportFooter();
  grid->VertScrollOrigin = 40;
  report.Top = 100;
  EXPECT_EQ(report.GetTop(), 60);
  grid->ShowOptions.Include(soColumnFooter);
  EXPECT_FALSE(report.IsScrollable());
  EXPECT_EQ(report.GetTop(), 100);
  grid->BehaviourOptions.Exclude(boColCalculations);
  EXPECT_FALSE(report.GetVisible());
}

TEST_F(SummaryFixture, InsertingAndDeletingReportFootersMovesTheDefinitions) {
  Define(Amount(), nullptr, obtkSum);  // report footer 0
  grid->Root().InsertSummaryRow(nullptr, 0);
  ASSERT_EQ(grid->Root().Summaries.Count(), 2);
  // The definition moved to the second footer; the new first one has none.
  EXPECT_EQ(Amount().GetTotalInfo(0, nullptr).Kind, obtkNone);
  EXPECT_EQ(Amount().GetTotalInfo(1, nullptr).Kind, obtkSum);
  grid->Root().DeleteSummaryRow(nullptr, 0);
  EXPECT_EQ(grid->Root().Summaries.Count(), 1);
  EXPECT_EQ(Amount().GetTotalInfo(0, nullptr).Kind, obtkSum);
}

TEST_F(SummaryFixture, FormulaTotalWithoutEvaluatorIsNullAndWithOneAsked) {
  Define(Amount(), nullptr, obtkFormula);
  EXPECT_TRUE(ReportFooter().GetColTotalValue(Amount()).IsNull);
  SetFormulaTotalEvaluator([](TobgCol&, TobgSummary&, TDozoVariant& v) { v = I32(42); });
  EXPECT_EQ(ReportFooter().GetColTotalValue(Amount()).AsInteger(), 42);
  SetFormulaTotalEvaluator(nullptr);
}

}  // namespace
}  // namespace dozo
