#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorChart.h"
#include "MorChartGallery.h"
#include "RtlStrings.h"
#include "Util_XML.h"

using namespace dozo;

namespace {

class MorChartSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupMorChart(); }
  template <class T>
  T* Add() {
    return static_cast<T*>(chart.Series()->AddOfClass(T::StaticClass()));
  }
  TMorChart chart;
};

std::string SourcesText(const TMorChartSeries* s) {
  std::string out;
  for (int i = 0; i < s->Sources()->Count(); ++i) {
    const TMorChartSource* src = s->Sources()->Items(i);
    out += WideToUtf8(src->Name()) + (src->Kind() == scskGroup ? " group" : " value") +
           (src->Mandatory() ? " mandatory" : "") + (src->FixedValue() ? " fixed=" + WideToUtf8(src->SourceName()) : "") +
           (src->UseSourceOwner() ? " owner" : "") + ";";
  }
  return out;
}

TEST_F(MorChartSeriesTest, NamesCountOnFromTheHighest) {
  TMorChartSeries* a = Add<TMorLineSeries>();
  TMorChartSeries* b = Add<TMorBarSeries>();
  TMorChartSeries* c = Add<TMorPieSeries>();
  EXPECT_EQ(a->Name(), u"Series1");
  EXPECT_EQ(b->Name(), u"Series2");
  EXPECT_EQ(c->Name(), u"Series3");
  delete b;
  EXPECT_EQ(Add<TMorLineSeries>()->Name(), u"Series4");
  a->SetName(u"series10");
  c->SetName(u"SeriesX");
  EXPECT_EQ(Add<TMorLineSeries>()->Name(), u"Series11");
}

TEST_F(MorChartSeriesTest, DefaultAndMandatorySources) {
  TMorLineSeries* line = Add<TMorLineSeries>();
  EXPECT_EQ(SourcesText(line), "Label group mandatory;Value value;Series group;");
  EXPECT_EQ(line->DefaultSourceCount(), 3);
  EXPECT_TRUE(line->Modified());
  EXPECT_EQ(line->ParentSeriesIndex(), -1);
  TMorGaugeSeries* gauge = Add<TMorGaugeSeries>();
  EXPECT_EQ(SourcesText(gauge), "Min value fixed=0;Value value mandatory owner;Max value fixed=100 owner;");
  gauge->Sources()->Find(u"Max")->SetFixedValue(false);
  EXPECT_FALSE(gauge->Sources()->Find(u"Max")->Mandatory());
  gauge->UpdateMandatorySources();
  EXPECT_TRUE(gauge->Sources()->Find(u"Max")->Mandatory());
  EXPECT_FALSE(gauge->Sources()->Find(u"Min")->Mandatory());
  EXPECT_FALSE(gauge->SupportsDrillDown());

  TMorAreaSeries* area = Add<TMorAreaSeries>();
  area->SetStacked(true);
  EXPECT_TRUE(area->Sources()->Items(2)->Mandatory());
  area->UpdateMandatorySources();
  EXPECT_EQ(SourcesText(area), "Label group mandatory;Value value;Series group mandatory;");
  area->InitDefaults();
  area->UpdateMandatorySources();
  EXPECT_FALSE(area->Sources()->Items(2)->Mandatory());
}

TEST_F(MorChartSeriesTest, MultiSeriesNeedsASplittingFieldAndAKindThatSplits) {
  TMorLineSeries* line = Add<TMorLineSeries>();
  TMorPieSeries* pie = Add<TMorPieSeries>();
  EXPECT_FALSE(line->MultiSeries());
  line->Sources()->Items(2)->SetSourceName(u"Region");
  pie->Sources()->Items(2)->SetSourceName(u"Region");
  EXPECT_TRUE(line->MultiSeries());
  EXPECT_FALSE(pie->MultiSeries());
}

TEST_F(MorChartSeriesTest, TopNAndSortOrderCascade) {
  TMorChartSource* s = Add<TMorLineSeries>()->Sources()->Items(1);
  struct Step {
    const char* what;
    int value;
    TSortOrder order;
    int topN;
  } steps[] = {
      {"top", 5, soAsc, 5},    {"top", 0, soNone, 0},   {"order", soDesc, soDesc, 0}, {"top", 3, soDesc, 3},
      {"top", 7, soDesc, 7},   {"order", soNone, soNone, 0}, {"top", 2, soAsc, 2},
  };
  for (const Step& st : steps) {
    if (std::string(st.what) == "top")
      s->SetTopNValues(st.value);
    else
      s->SetSortOrder(static_cast<TSortOrder>(st.value));
    EXPECT_EQ(s->SortOrder(), st.order) << st.what << " " << st.value;
    EXPECT_EQ(s->TopNValues(), st.topN) << st.what << " " << st.value;
  }
}

TEST_F(MorChartSeriesTest, SourceChangesTouchTheChartsCustomValues) {
  TMorLineSeries* line = Add<TMorLineSeries>();
  TMorChartSource* label = line->Sources()->Items(0);
  line->SetModified(false);
  chart.CustomSortValues()->Add(u"B");
  label->SetSortOrder(soCustom);
  EXPECT_TRUE(line->Modified());
  EXPECT_EQ(chart.CustomSortValues()->Count(), 1);
  label->SetSortOrder(soAsc);  // leaving the custom order
  EXPECT_EQ(chart.CustomSortValues()->Count(), 0);
  chart.CustomSortValues()->Add(u"B");
  chart.SetSerializationFlags(kChartReading);
  label->SetSourceName(u"Region");
  EXPECT_EQ(chart.CustomSortValues()->Count(), 1);
  chart.SetSerializationFlags(0);
  label->SetSourceName(u"City");
  EXPECT_EQ(chart.CustomSortValues()->Count(), 0);
  line->SetModified(false);
  label->SetAggPeriod(apYear);
  EXPECT_TRUE(line->Modified());
}

TEST_F(MorChartSeriesTest, TakeSourcesFromSplitsDataSetNames) {
  TMorGaugeSeries* from = Add<TMorGaugeSeries>();
  from->Sources()->Find(u"Value")->SetSourceName(u"Orders.Amount");
  // Copied into a gauge's owner-bound source with no data set of its own: the series takes it.
  TMorGaugeSeries* bound = Add<TMorGaugeSeries>();
  TMorChartSeries& base = *bound;
  base.TMorChartSeries::TakeSourcesFrom(from, {scskValue, scskGroup});
  EXPECT_EQ(bound->DataSourceName(), u"Orders");
  EXPECT_EQ(bound->Sources()->Find(u"Value")->SourceName(), u"Amount");
  // A source without UseSourceOwner keeps the text as it is.
  TMorLineSeries* line = Add<TMorLineSeries>();
  line->TakeSourcesFrom(from, {scskValue, scskGroup});
  EXPECT_EQ(line->Sources()->Find(u"Value")->SourceName(), u"Orders.Amount");
  EXPECT_EQ(line->DataSourceName(), u"");
}

TEST_F(MorChartSeriesTest, TakeSourcesFromAnotherDataSetClearsTheField) {
  TMorGaugeSeries* from = Add<TMorGaugeSeries>();
  from->Sources()->Find(u"Value")->SetSourceName(u"Orders.Amount");
  from->SetDataSourceName(u"Customers");
  TMorGaugeSeries* target = Add<TMorGaugeSeries>();
  TMorChartSeries& base = *target;
  base.TMorChartSeries::TakeSourcesFrom(from, {scskValue});
  EXPECT_EQ(target->DataSourceName(), u"Customers");
  EXPECT_EQ(target->Sources()->Find(u"Value")->SourceName(), u"");
}

TEST_F(MorChartSeriesTest, TakeSourcesFromCopiesChildSourcesAndSkipsOtherKinds) {
  TMorLineSeries* from = Add<TMorLineSeries>();
  from->Sources()->Items(0)->SetSourceName(u"Region");
  from->Sources()->Items(0)->AddChildSource()->SetSourceName(u"City");
  from->Sources()->Items(1)->SetSourceName(u"Amount");
  TMorBarSeries* bar = Add<TMorBarSeries>();
  bar->Sources()->Items(0)->AddChildSource()->SetSourceName(u"Old");
  bar->TakeSourcesFrom(from, {scskGroup});
  ASSERT_EQ(bar->Sources()->Count(), 4);
  EXPECT_EQ(bar->Sources()->Items(0)->SourceName(), u"Region");
  EXPECT_EQ(bar->Sources()->Items(1)->SourceName(), u"");  // a value source: not asked for
  EXPECT_EQ(bar->Sources()->Items(3)->SourceName(), u"City");
  EXPECT_EQ(bar->Sources()->Items(3)->ParentName(), u"Label");
}

TEST_F(MorChartSeriesTest, GaugeTakesSourcesWithTheOtherSeriesDataSet) {
  TMorLineSeries* line = Add<TMorLineSeries>();
  line->SetDataSourceName(u"Orders");
  line->Sources()->Find(u"Value")->SetSourceName(u"Amount");
  TMorGaugeSeries* gauge = Add<TMorGaugeSeries>();
  gauge->TakeSourcesFrom(line, {scskValue, scskGroup});
  EXPECT_EQ(gauge->Sources()->Find(u"Value")->SourceName(), u"Orders.Amount");
  WideString field, dataSet;
  SplitSourceName(gauge->Sources()->Find(u"Value"), field, dataSet);
  EXPECT_EQ(field, u"Amount");
  EXPECT_EQ(dataSet, u"Orders");
  EXPECT_EQ(SeriesDataSetName(gauge), u"Orders");
}

TEST_F(MorChartSeriesTest, DrillSourcesAndChildSeries) {
  TMorBarSeries* s = Add<TMorBarSeries>();
  TMorChartSource* label = s->Sources()->Find(u"Label");
  EXPECT_EQ(s->DrillSourceAt(-1), label);
  EXPECT_EQ(s->DrillDepth(), 0);
  TMorChartSource* c1 = label->AddChildSource();
  TMorChartSource* c2 = label->AddChildSource();
  EXPECT_EQ(c1->Kind(), scskGroup);
  EXPECT_EQ(s->DrillDepth(), 2);
  EXPECT_EQ(s->DrillSourceAt(0), c1);
  EXPECT_EQ(s->DrillSourceAt(1), c2);
  EXPECT_EQ(s->DrillSourceAt(2), nullptr);
  EXPECT_EQ(s->DrillSourceAt(-2), nullptr);
  EXPECT_TRUE(s->HasDrillLevel(1));
  EXPECT_FALSE(s->HasDrillLevel(2));
  std::vector<TMorChartSource*> group;
  label->GetSourceGroup(group, kSourceGroupChildren);
  EXPECT_EQ(group, (std::vector<TMorChartSource*>{label, c1, c2}));

  TMorChartSeries* child = s->CloneAsChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ParentSeriesIndex(), 0);
  EXPECT_EQ(child->ClassType(), TMorBarSeries::StaticClass());
  TMorChartSeries* grandchild = child->CloneAsChild();  // attached to the same parent
  EXPECT_EQ(grandchild->ParentSeriesIndex(), 0);
  EXPECT_EQ(s->ChildCount(), 2);
  EXPECT_EQ(grandchild->RootSeriesName(), s->Name());
  label->GetSourceGroup(group, kSourceGroupChildSeries);
  ASSERT_EQ(group.size(), 3u);
  EXPECT_EQ(group[1], child->Sources()->Items(0));
  std::vector<TMorChartSeries*> all;
  chart.CollectSeries(all, false);
  EXPECT_EQ(all, (std::vector<TMorChartSeries*>{s, child, grandchild}));
  // A top-level series takes its children with it.
  delete s;
  EXPECT_EQ(chart.Series()->Count(), 0);
}

TEST_F(MorChartSeriesTest, StoredParentCyclesEnd) {
  TMorLineSeries* a = Add<TMorLineSeries>();
  TMorLineSeries* b = Add<TMorLineSeries>();
  TMorLineSeries* c = Add<TMorLineSeries>();
  TMorLineSeries* d = Add<TMorLineSeries>();
  a->SetParentSeriesIndex(1);
  b->SetParentSeriesIndex(0);  // a and b form a cycle
  c->SetParentSeriesIndex(2);  // itself
  d->SetParentSeriesIndex(9);  // out of range
  EXPECT_EQ(a->RootSeriesName(), a->Name());
  EXPECT_EQ(b->RootSeriesName(), b->Name());
  EXPECT_EQ(c->RootSeriesName(), c->Name());
  EXPECT_EQ(d->RootSeriesName(), d->Name());
  chart.RebuildChildLists();
  EXPECT_EQ(c->ChildCount(), 0);
  std::vector<TMorChartSeries*> all;
  chart.CollectSeries(all, false);
  EXPECT_EQ(all.size(), 4u);
}

TEST_F(MorChartSeriesTest, ValueAxisFollowsTheAxisLife) {
  TMorLineSeries* s = Add<TMorLineSeries>();
  TMorChartAxis* extra = chart.Axes()->Add();
  extra->SetPosition(apRight);
  s->SetModified(false);
  s->SetValueAxis(extra);
  EXPECT_TRUE(s->Modified());
  delete extra;
  EXPECT_EQ(s->ValueAxis(), nullptr);
  s->SetValueAxis(chart.Axes()->Items(1));
  delete s;  // its subscription goes with it
  delete chart.Axes()->Items(1);
}

TEST_F(MorChartSeriesTest, KindQueries) {
  Add<TMorLineSeries>();
  TMorBarSeries* bar = Add<TMorBarSeries>();
  EXPECT_FALSE(AnyStacked(chart.Series()));
  bar->SetStacked(true);
  EXPECT_TRUE(AnyStacked(chart.Series()));
  EXPECT_TRUE(ChartHasSeriesOfClass(&chart, {TMorPieSeries::StaticClass(), TMorBarSeries::StaticClass()}));
  // Exactly the class: a spline is no line, a custom bar base matches no column.
  EXPECT_FALSE(ChartHasSeriesOfClass(&chart, {TMorSplineSeries::StaticClass(), TMorCustomBarSeries::StaticClass()}));
  EXPECT_EQ(OwnerSeriesOf(bar->Sources()->Items(1)), bar);
  EXPECT_EQ(chart.Series()->FindSource(u"series"), chart.Series()->Items(0)->Sources()->Items(2));
  bar->Sources()->Items(1)->SetTopNValues(4);
  EXPECT_EQ(bar->FirstValueTopN(), 4);
  EXPECT_EQ(bar->SortOrderOfKind(scskValue), soAsc);
  EXPECT_EQ(bar->SortOrderOfKind(scskGroup), soNone);
  EXPECT_FALSE(bar->HasSeveralValueSources());
  bar->Sources()->Items(1)->AddChildSource();
  EXPECT_TRUE(bar->HasSeveralValueSources());
}

TEST_F(MorChartSeriesTest, FiltersFollowTheDataSet) {
  TMorLineSeries* s = Add<TMorLineSeries>();
  s->SetDataSourceName(u"Orders");
  EXPECT_EQ(s->FindFilter(false, u""), nullptr);
  TMorFilter* f = s->FindFilter(true, u"");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DataSourceName(), u"Orders");
  EXPECT_EQ(s->FindFilter(false, u"orders"), f);
  EXPECT_EQ(s->FindFilter(false, u"Customers"), nullptr);
  s->SetDataSourceName(u"Customers");
  EXPECT_EQ(s->Filters()->Count(), 0);
}

TEST(MorGaugeRange, BandsAndDefaultColours) {
  TMorGaugeRange r;
  EXPECT_EQ(r.Ranges(), 3);
  EXPECT_EQ(r.Color(0), 0x1FFFFFFF);
  EXPECT_EQ(r.Color(3), 0);
  r.SetValue(3, 5);  // beyond the count: ignored
  EXPECT_EQ(r.Value(3), 0);
  r.SetRanges(5);
  r.SetDefaultColors(false);
  EXPECT_EQ(r.Color(0), StrToColor(u"#E55D4B"));
  EXPECT_EQ(r.Color(4), StrToColor(u"#8AB608"));
  r.SetDefaultColors(true);
  EXPECT_EQ(r.Color(1), StrToColor(u"#BECA80"));
  EXPECT_FALSE(r.HasBoundaries());
  r.SetValue(2, 50);
  EXPECT_TRUE(r.HasBoundaries());
  r.SetRanges(4);
  r.SetDefaultColors(true);  // no table for 4
  EXPECT_EQ(r.Color(0), 0x1FFFFFFF);
  r.SetRanges(0);
  EXPECT_EQ(r.Ranges(), 1);
  r.SetRanges(-3);
  EXPECT_EQ(r.Ranges(), 1);
  EXPECT_FALSE(r.HasBoundaries());
}

}  // namespace
