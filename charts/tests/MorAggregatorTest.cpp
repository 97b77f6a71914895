#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MorAggregator.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

// One value source of a record: its group values by level and its value.
struct Part {
  std::vector<Variant> groups;
  Variant value;
};
using Record = std::vector<Part>;  // indexed by value source

// Feeds records through the aggregator's events.
struct Feeder {
  std::vector<Record> records;
  std::function<void(TMorDataAggregator&)> configure;
  size_t at = 0;
  int sortEvents = 0;

  void Run(TMorDataAggregator& agg, TMorDataGroupList& groups, int flatten) {
    agg.SetDataGroups(&groups);
    agg.OnInitialize = [&](TMorDataAggregator& a, bool& hasData) {
      if (configure) configure(a);
      hasData = !records.empty();
    };
    agg.OnReadGroupValues = [&](TMorDataAggregator& a, int source, int v) {
      const Part& p = records[at][static_cast<size_t>(v)];
      for (int j = 0; j < a.LevelCount(source); ++j)
        a.SetGroupValue(j, j < static_cast<int>(p.groups.size()) ? p.groups[static_cast<size_t>(j)] : Variant());
      a.SetSourceValue(v, p.value);
    };
    agg.OnNextRecord = [&](TMorDataAggregator&, bool& hasData) { hasData = ++at < records.size(); };
    agg.OnSortGroups = [&](TMorDataAggregator&) { ++sortEvents; };
    agg.Execute(flatten);
  }
};

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

void DumpInto(const TMorDataGroupList& list, std::string& out) {
  for (int i = 0; i < list.Count(); ++i) {
    const TMorDataGroup* g = list.GetItem(i);
    out += std::to_string(list.Level()) + "|" + WideToUtf8(g->Id()) + "|" + WideToUtf8(g->CompareID()) + "|" +
           std::to_string(g->SourceID()) + "|" + (g->IsNull() ? std::string("empty") : Num(g->Value())) + "\n";
    if (g->SubGroup()) DumpInto(*g->SubGroup(), out);
  }
}

std::string Dump(const TMorDataGroupList& list) {
  std::string s;
  DumpInto(list, s);
  return s;
}

Record One(const Variant& group, const Variant& value) { return {Part{{group}, value}}; }

std::function<void(TMorDataAggregator&)> Simple(TMorAggFunc func, TMorAggPeriod period = apNone,
                                                bool includeNulls = false) {
  return [=](TMorDataAggregator& a) {
    a.SetAggFunc(0, func);
    a.SetAggPeriod(0, 0, period);
    a.SetIncludeNulls(includeNulls);
  };
}

class MorAggregatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
  }
  void TearDown() override { SetDefaultFormatSettings(saved_); }
  TFormatSettings saved_;
};

struct TreeCase {
  const char* name;
  std::function<void(TMorDataAggregator&)> configure;
  std::vector<Record> records;
  int flatten;
  const char* expected;
};

Variant Date(int y, int m, int d, int h = 0, int n = 0) {
  return Variant::FromDateTime(EncodeDateTime(y, m, d, h, n, 0, 0));
}

TEST_F(MorAggregatorTest, TreeDumpCases) {
  auto twoSeries = [](TMorDataAggregator& a) {
    a.SetSourceCount(2);
    a.SetValueCount(2);
    for (int s = 0; s < 2; ++s) {
      a.SetLevelCount(s, 2);
      a.SetSourceValueCount(s, 1);
      a.SetAggFunc(s, afSum);
    }
  };
  auto regionYear = [](TMorDataAggregator& a) {
    a.SetLevelCount(0, 2);
    a.SetAggFunc(0, afSum);
  };
  const std::vector<TreeCase> cases = {
      {"case variants keep the first spelling", Simple(afSum),
       {One(u"East", 1), One(u"EAST", 2), One(u"east", 3), One(u"West", 4)}, 1,
       "0|East|East0|0|6\n0|West|West0|0|4\n"},
      {"numbers equal to six decimals", Simple(afSum), {One(1.0000001, 2), One(1.00000012, 3)}, 1,
       "0|1.0000001|10|0|5\n"},
      {"date-time under apNone groups by day", Simple(afSum),
       {One(Date(2006, 3, 5, 10, 30), 1), One(Date(2006, 3, 5, 18), 2), One(Date(2006, 3, 6, 9), 4)}, 1,
       "0|3/5/2006|387810|0|3\n0|3/6/2006|387820|0|4\n"},
      {"whole numbers under apYear stay", Simple(afSum, apYear), {One(int32_t{2006}, 1), One(2006.0, 2)}, 1,
       "0|2006|20060|0|3\n"},
      {"month 3 with a period", Simple(afCount, apMonth), {One(int32_t{3}, 1)}, 1, "0|Mar|030|0|1\n"},
      {"3 without a period", Simple(afCount), {One(int32_t{3}, 1)}, 1, "0|3|30|0|1\n"},
      {"an Empty first value adds nothing", Simple(afSum), {One(Variant(), 5), One(u"A", 1)}, 1, "0|A|A0|0|1\n"},
      {"an all-skipped average stays empty", Simple(afAverage),
       {One(u"A", Variant::Null()), One(u"A", Variant::Null()), One(u"B", 4), One(u"B", 2)}, 1,
       "0|A|A0|0|empty\n0|B|B0|0|3\n"},
      {"a zero total gives 0 everywhere", Simple(afPercentOf), {One(u"A", 0), One(u"B", Variant::Null())}, 1,
       "0|A|A0|0|0\n0|B|B0|0|0\n"},
      {"Booleans count true only", Simple(afCount),
       {One(u"A", true), One(u"A", false), One(u"A", true), One(u"B", Variant::Null())}, 1,
       "0|A|A0|0|2\n0|B|B0|0|empty\n"},
      {"IncludeNulls counts a Null", Simple(afCount, apNone, true), {One(u"B", Variant::Null())}, 1,
       "0|B|B0|0|1\n"},
      {"afNone makes one group per record", Simple(afNone), {One(u"A", 1), One(u"A", 2), One(u"A", u"x")}, 1,
       "0|A|A0|0|1\n0|A|A0|0|2\n0|A|A0|0|empty\n"},
      {"two series share the categories", twoSeries,
       {{Part{{u"East", u"S0"}, 1}, Part{{u"East", u"S1"}, 2}}, {Part{{u"West", u"S0"}, 3}, Part{{}, 9}}}, 1,
       "0|East|East255|255|empty\n1|S0|S00|0|1\n1|S1|S11|1|2\n"
       "0|West|West255|255|empty\n1|S0|S00|0|3\n1|S1|S11|1|empty\n"},
      {"running sum carries over an empty group", Simple(afRunTotalSum),
       {One(u"A", 5), One(u"B", Variant::Null()), One(u"C", 3)}, 1, "0|A|A0|0|5\n0|B|B0|0|empty\n0|C|C0|0|8\n"},
      {"running average", Simple(afRunTotalAverage),
       {One(u"A", 4), One(u"A", 2), One(u"B", 9), One(u"C", Variant::Null())}, 1,
       "0|A|A0|0|6\n0|B|B0|0|7.5\n0|C|C0|0|empty\n"},
      {"flattening a level", regionYear,
       {{Part{{u"East", int32_t{2006}}, 1}}, {Part{{u"East", int32_t{2007}}, 2}}, {Part{{u"West", int32_t{2006}}, 3}}},
       0, "0|East - 2006|East0|0|1\n0|East - 2007|East0|0|2\n0|West - 2006|West0|0|3\n0|West - 2007|West0|0|empty\n"},
      {"two levels kept without flattening", regionYear,
       {{Part{{u"East", int32_t{2006}}, 1}}, {Part{{u"West", int32_t{2007}}, 2}}}, 1,
       "0|East|East255|255|empty\n1|2006|20060|0|1\n1|2007|20070|0|empty\n"
       "0|West|West255|255|empty\n1|2006|20060|0|empty\n1|2007|20070|0|2\n"},
      {"percent of group", [](TMorDataAggregator& a) {
         a.SetAggFunc(0, afPercentOfGroup);
       }, {One(u"A", 1), One(u"B", 3)}, 1, "0|A|A0|0|25\n0|B|B0|0|75\n"},
      {"count distinct", Simple(afCountDistinct),
       {One(u"A", u"x"), One(u"A", u"X"), One(u"A", u"y"), One(u"B", 1.0), One(u"B", 1.0000001)}, 1,
       "0|A|A0|0|2\n0|B|B0|0|1\n"},
      {"min and max", Simple(afMin), {One(u"A", 4), One(u"A", -2), One(u"A", 7)}, 1, "0|A|A0|0|-2\n"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMorDataGroupList groups;
    TMorDataAggregator agg;
    Feeder f;
    f.records = c.records;
    f.configure = c.configure;
    f.Run(agg, groups, c.flatten);
    EXPECT_EQ(Dump(groups), c.expected);
  }
}

TEST_F(MorAggregatorTest, CustomOrderRewritesTheLabelsAndReordersEveryListOfTheLevel) {
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = Simple(afSum);
  f.records = {One(u"A", 1), One(u"B", 2), One(u"C", 3)};
  f.Run(agg, groups, 1);
  std::vector<WideString> labels{u"C", u"X", u"a"};
  groups.CustomSort(labels, 0, 0);
  EXPECT_EQ(labels, (std::vector<WideString>{u"C", u"a", u"B"}));
  EXPECT_EQ(Dump(groups), "0|C|C0|0|3\n0|A|A0|0|1\n0|B|B0|0|2\n");

  // On a lower level every list of that level moves alike.
  TMorDataGroupList tree;
  Feeder g;
  g.configure = [](TMorDataAggregator& a) {
    a.SetLevelCount(0, 2);
    a.SetAggFunc(0, afSum);
  };
  g.records = {{Part{{u"East", u"x"}, 1}}, {Part{{u"East", u"y"}, 2}}, {Part{{u"West", u"x"}, 3}}};
  g.Run(agg, tree, -1);
  std::vector<WideString> sub{u"y"};
  tree.CustomSort(sub, 1, 0);
  EXPECT_EQ(sub, (std::vector<WideString>{u"y", u"x"}));
  EXPECT_EQ(Dump(tree),
            "0|East|East255|255|empty\n1|y|y0|0|2\n1|x|x0|0|1\n0|West|West255|255|empty\n1|y|y0|0|empty\n1|x|x0|0|3\n");
}

TEST_F(MorAggregatorTest, PruneDropsTheSubGroupsOfAListWithAnEmptySubList) {
  TMorDataGroupList root;
  root.SetHasSubGroups(true);
  TMorDataGroup* a = root.AddGroup(u"A", 0, afSum, apNone, false);
  root.AddGroup(u"B", 0, afSum, apNone, false);
  a->SubGroup()->AddGroup(u"x", 0, afSum, apNone, false);
  root.Prune();  // B's list is empty: the root drops all sub-groups
  EXPECT_FALSE(root.HasSubGroups());
  EXPECT_EQ(root.GetItem(0)->SubGroup(), nullptr);
  EXPECT_EQ(root.GetItem(1)->SubGroup(), nullptr);

  TMorDataGroupList kept;
  kept.SetHasSubGroups(true);
  kept.AddGroup(u"A", 0, afSum, apNone, false)->SubGroup()->AddGroup(u"x", 0, afSum, apNone, false);
  kept.Prune();
  EXPECT_TRUE(kept.HasSubGroups());
}

TEST_F(MorAggregatorTest, EmptyResultFiresNoSortEvent) {
  for (bool anyRecord : {false, true}) {
    TMorDataGroupList groups;
    TMorDataAggregator agg;
    Feeder f;
    f.configure = Simple(afSum);
    if (anyRecord) f.records = {One(Variant(), 1)};
    f.Run(agg, groups, 1);
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_EQ(f.sortEvents, 0);
  }
  // With data, the sort event comes once for the sources without running totals.
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = Simple(afSum);
  f.records = {One(u"A", 1)};
  f.Run(agg, groups, 1);
  EXPECT_EQ(f.sortEvents, 1);
}

TEST_F(MorAggregatorTest, RunningTotalsAreSortedBeforeTheyAreComputed) {
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = Simple(afRunTotalSum);
  f.records = {One(u"B", 3), One(u"A", 5)};
  std::string atSort;
  f.Run(agg, groups, 1);
  EXPECT_EQ(f.sortEvents, 1);
  // Sorted by the event (here: by label) before the sums run along the new order.
  TMorDataGroupList sorted;
  TMorDataAggregator again;
  Feeder g;
  g.configure = Simple(afRunTotalSum);
  g.records = f.records;
  g.Run(again, sorted, 1);
  again.OnSortGroups = [&](TMorDataAggregator& a) {
    atSort = Dump(*a.DataGroups());
    a.DataGroups()->Sort(CompareGroupsByItemIDAsc);
  };
  g.at = 0;
  again.Execute(1);
  EXPECT_EQ(atSort, "0|B|B0|0|3\n0|A|A0|0|5\n");
  EXPECT_EQ(Dump(sorted), "0|A|A0|0|5\n0|B|B0|0|8\n");
}

TEST_F(MorAggregatorTest, ReadRecordFalseSkipsTheRecord) {
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = Simple(afSum);
  f.records = {One(u"A", 1), One(u"B", 2), One(u"A", 4)};
  agg.OnReadRecord = [&](TMorDataAggregator&, bool& hasData) {
    if (f.at == 1) {  // moves on by itself
      hasData = ++f.at < f.records.size();
      return false;
    }
    return true;
  };
  f.Run(agg, groups, 1);
  EXPECT_EQ(Dump(groups), "0|A|A0|0|5\n");
}

TEST_F(MorAggregatorTest, ASeriesWithoutValuesLeavesTheValuesToTheNextSeries) {
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = [](TMorDataAggregator& a) {
    a.SetSourceCount(2);
    a.SetValueCount(1);
    a.SetSourceValueCount(0, 0);
    a.SetSourceValueCount(1, 1);
    a.SetLevelCount(0, 2);
    a.SetLevelCount(1, 2);
    a.SetAggFunc(0, afSum);
  };
  f.records = {{Part{{u"A", u"S"}, 3}}, {Part{{u"B", u"S"}, 4}}};
  f.Run(agg, groups, -1);
  // The one value belongs to series 1: its groups are read for it and carry its source.
  EXPECT_EQ(Dump(groups), "0|A|A255|255|empty\n1|S|S1|1|3\n0|B|B255|255|empty\n1|S|S1|1|4\n");
}

TEST_F(MorAggregatorTest, ThreeHundredCategoriesOverTwoSeriesKeepFirstAppearanceOrder) {
  TMorDataGroupList groups;
  TMorDataAggregator agg;
  Feeder f;
  f.configure = [](TMorDataAggregator& a) {
    a.SetSourceCount(2);
    a.SetValueCount(2);
    for (int s = 0; s < 2; ++s) {
      a.SetLevelCount(s, 2);
      a.SetAggFunc(s, afSum);
    }
  };
  for (int i = 0; i < 300; ++i) {
    const WideString cat = u"c" + IntToStrW((i * 7919) % 1000);
    f.records.push_back({Part{{cat, u"S0"}, 1}, Part{{cat, u"S1"}, 2}});
  }
  f.Run(agg, groups, 1);
  ASSERT_EQ(groups.Count(), 300);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(groups.GetItem(i)->Id(), u"c" + IntToStrW((i * 7919) % 1000));
    EXPECT_EQ(groups.GetItem(i)->SourceID(), 255);
    ASSERT_EQ(groups.GetItem(i)->SubGroup()->Count(), 2);
    EXPECT_EQ(groups.GetItem(i)->SubGroup()->GetItem(1)->SourceID(), 1);
  }
}

TEST_F(MorAggregatorTest, FindByValueStaysRightAfterSortExchangeAndFlatten) {
  TMorDataGroupList list;
  for (const char16_t* s : {u"b", u"c", u"a"}) list.AddGroup(Variant(WideString(s)), 0, afSum, apNone, false);
  list.Sort(CompareGroupsByItemIDAsc);
  EXPECT_EQ(list.GetItem(0)->Id(), u"a");
  EXPECT_EQ(list.FindByValue(u"B", apNone, 0), list.GetItem(1));
  list.ExchangeAtLevel(0, 2);
  EXPECT_EQ(list.FindByValue(u"a", apNone, 0), list.GetItem(2));
  EXPECT_EQ(list.FindByCompareID(u"c0", true), list.GetItem(0));
  EXPECT_EQ(list.FindByCompareID(u"C0", true), nullptr);
  EXPECT_EQ(list.FindByCompareID(u"C0", false), list.GetItem(0));

  TMorDataGroupList tree;
  tree.SetHasSubGroups(true);
  TMorDataGroup* east = tree.AddGroup(u"East", 0, afSum, apNone, false);
  east->SubGroup()->AddGroup(int32_t{2006}, 0, afSum, apNone, false);
  tree.AddGroup(u"West", 0, afSum, apNone, false)->SubGroup()->AddGroup(int32_t{2007}, 0, afSum, apNone, false);
  tree.FlattenLevel(0);
  ASSERT_EQ(tree.Count(), 2);
  EXPECT_EQ(tree.FindByValue(u"west", apNone, 0), tree.GetItem(1));
  EXPECT_EQ(tree.GetItem(1)->Id(), u"West - 2007");
}

TEST_F(MorAggregatorTest, TheIndexFindsEveryGroupIgnoringCaseAsItGrowsAndAfterACut) {
  TMorDataGroupList list;
  constexpr int kGroups = 5000;  // the table grows many times over
  for (int i = 0; i < kGroups; ++i) list.AddGroup(Variant(u"Customer " + IntToStrW(i)), 0, afSum, apNone, false);
  // Another spelling finds the first group; a second spelling of a key adds nothing to the index.
  list.AddGroup(Variant(WideString(u"CUSTOMER 7")), 0, afNone, apNone, false);
  for (int i = 0; i < kGroups; i += 97)
    EXPECT_EQ(list.FindByValue(u"cUSTOMER " + IntToStrW(i), apNone, 0), list.GetItem(i)) << i;
  EXPECT_EQ(list.FindByValue(u"customer 7", apNone, 0), list.GetItem(7));
  EXPECT_EQ(list.FindByValue(u"Customer 5000", apNone, 0), nullptr);
  EXPECT_EQ(list.FindByValue(u"Customer 1", apNone, 1), nullptr);  // another source's key

  // Letters beyond ASCII fold as well; texts of other lengths never match.
  TMorDataGroup* umlaut = list.AddGroup(Variant(WideString(u"\u00c4rger")), 0, afSum, apNone, false);
  EXPECT_EQ(list.FindByValue(u"\u00e4RGER", apNone, 0), umlaut);
  EXPECT_EQ(list.FindByValue(u"\u00e4RGERN", apNone, 0), nullptr);

  // After a cut the first remaining group of each key is found.
  list.DeleteRange(0, 10);
  EXPECT_EQ(list.FindByValue(u"Customer 3", apNone, 0), nullptr);
  EXPECT_EQ(list.FindByValue(u"customer 7", apNone, 0), list.GetItem(list.Count() - 2));
  EXPECT_EQ(list.FindByValue(u"Customer 10", apNone, 0), list.GetItem(0));
}

TEST_F(MorAggregatorTest, EmptyValueIsOneBitPattern) {
  const double empty = MorEmptyValue();
  uint64_t bits;
  std::memcpy(&bits, &empty, sizeof bits);
  EXPECT_EQ(bits, 0xFFFFFFFFFFFFF7FFull);
  EXPECT_TRUE(MorIsEmptyValue(empty));
  EXPECT_FALSE(MorIsEmptyValue(std::nan("")));
  EXPECT_FALSE(MorIsEmptyValue(-std::nan("")));
  TMorDataGroupList list;
  TMorDataGroup* g = list.AddGroup(u"A", 0, afSum, apNone, false);
  EXPECT_TRUE(g->IsNull());
  EXPECT_EQ(g->ValueOrZero(), 0.0);
  g->SetValue(std::nan(""));
  EXPECT_FALSE(g->IsNull());
}

TEST_F(MorAggregatorTest, MoreThan255SeriesAreRefused) {
  TMorDataAggregator agg;
  agg.SetSourceCount(255);
  EXPECT_EQ(agg.SourceCount(), 255);
  try {
    agg.SetSourceCount(256);
    FAIL() << "no error";
  } catch (const EMorAggregatorError& e) {
    EXPECT_EQ(e.Message(), u"At most 255 chart series can be aggregated.");
  }
  EXPECT_EQ(agg.SourceCount(), 255);
}

TEST_F(MorAggregatorTest, ApplyPeriodTable) {
  const Variant dt = Date(2021, 1, 1, 13, 45);  // a Friday in ISO week 53 of 2020
  struct Row {
    Variant in;
    TMorAggPeriod period;
    Variant out;
  } rows[] = {
      {true, apMonth, Variant(u"True")},
      {false, apNone, Variant(u"False")},
      {Variant::Null(), apYear, Variant::Null()},
      {Variant(), apYear, Variant::Null()},
      {dt, apNone, Date(2021, 1, 1)},
      {dt, apHour, int32_t{13}},
      {dt, apWeekDay, int32_t{6}},
      {dt, apDay, int32_t{1}},
      {dt, apWeek, int32_t{53}},
      {dt, apMonth, int32_t{1}},
      {dt, apQuarter, int32_t{1}},
      {Date(2021, 8, 9), apQuarter, int32_t{3}},
      {dt, apYear, int32_t{2021}},
      {2.5, apNone, 2.5},
      {44197.5, apDay, int32_t{1}},
      {int32_t{44197}, apYear, int32_t{44197}},
      {3.0, apMonth, 3.0},
      {Variant(u"text"), apYear, Variant(u"text")},
      {1e300, apYear, 1e300},  // beyond the calendar: kept
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(VarToWideStr(r.in)) + " period " + std::to_string(r.period));
    const Variant got = MorAggregator::ApplyPeriod(r.in, r.period);
    EXPECT_EQ(got.VarType(), r.out.VarType());
    if (!r.out.IsNull()) {
      EXPECT_EQ(VarToWideStr(got), VarToWideStr(r.out));
    }
  }
}

TEST_F(MorAggregatorTest, GroupKeyTextTable) {
  struct Row {
    Variant in;
    TMorAggPeriod period;
    uint8_t source;
    const char16_t* key;
  } rows[] = {
      {int32_t{3}, apMonth, 255, u"03255"}, {int32_t{3}, apMonth, 0, u"030"}, {int32_t{3}, apNone, 0, u"30"},
      {int32_t{12}, apMonth, 1, u"121"},    {2.5, apNone, 0, u"2.50"},        {0.1234567, apNone, 2, u"0.1234572"},
      {0.12345649, apNone, 0, u"0.1234560"}, {Variant(u"Ab"), apYear, 7, u"Ab7"}, {Variant::Null(), apNone, 0, u"0"},
      {Variant("Ab"), apNone, 10, u"Ab10"},  {Variant(WideString()), apNone, 99, u"99"},
      {Variant(u"Customer 123456 of the north-east region"), apNone, 100, u"Customer 123456 of the north-east region100"},
      {Variant(u"\u00e9t\u00e9"), apNone, 9, u"\u00e9t\u00e99"}, {Variant(), apNone, 1, u"1"},
  };
  // The lookup's buffer keeps whatever it held before; the key replaces it.
  WideString buffer = u"an earlier, longer key text held by the buffer 255";
  for (const Row& r : rows) {
    EXPECT_EQ(MorAggregator::GroupKeyText(r.in, r.period, r.source), r.key);
    MorAggregator::AssignGroupKeyText(buffer, r.in, r.period, r.source);
    EXPECT_EQ(buffer, r.key);
  }
  // The user's decimal separator does not change keys.
  SetDefaultFormatSettings(DeDeFormatSettings());
  EXPECT_EQ(MorAggregator::GroupKeyText(2.5, apNone, 0), u"2.50");
}

TEST_F(MorAggregatorTest, DisplayTextTable) {
  TMorDataGroupList list;
  TMorDataGroup* g = list.AddGroup(u"x", 0, afSum, apNone, false);
  TFormatSettings fs = EnUsFormatSettings();
  fs.ShortMonthNames[2] = u"Mrz";
  fs.ShortDayNames[0] = u"So";
  fs.ShortDateFormat = u"dd.MM.yyyy";
  struct Row {
    Variant in;
    TMorAggPeriod period;
    const char16_t* text;
  } rows[] = {
      {Variant::Null(), apMonth, u"(blank)"}, {Variant(), apNone, u"(blank)"},
      {Variant(u""), apNone, u"(blank)"},     {int32_t{13}, apHour, u"13:00"},
      {int32_t{1}, apWeekDay, u"So"},         {int32_t{3}, apMonth, u"Mrz"},
      {int32_t{13}, apMonth, u"13"},          {int32_t{0}, apWeekDay, u"0"},
      {Variant(u"abc"), apMonth, u"abc"},     {Date(2006, 3, 5), apNone, u"05.03.2006"},
      {int32_t{2006}, apYear, u"2006"},
  };
  for (const Row& r : rows) EXPECT_EQ(g->GetDisplayText(r.in, r.period, fs), r.text);
  g->SetPrefix(u"<");
  g->SetSuffix(u">");
  EXPECT_EQ(g->GetDisplayText(int32_t{3}, apMonth, fs), u"<Mrz>");
}

TEST_F(MorAggregatorTest, CompareFunctionsPutEmptyValuesFirstAscendingAndLastDescending) {
  TMorDataGroupList list;
  TMorDataGroup* a = list.AddGroup(u"a", 0, afSum, apNone, false);
  TMorDataGroup* b = list.AddGroup(u"b", 1, afSum, apNone, false);
  TMorDataGroup* e = list.AddGroup(Variant::Null(), 0, afSum, apNone, false);
  a->SetValue(2);
  b->SetValue(1);
  list.Sort(CompareGroupsByValueAsc);
  EXPECT_EQ(list.GetItem(0), e);
  EXPECT_EQ(list.GetItem(1), b);
  list.Sort(CompareGroupsByValueDesc);
  EXPECT_EQ(list.GetItem(0), a);
  EXPECT_EQ(list.GetItem(2), e);
  list.Sort(CompareGroupsByItemIDDesc);
  EXPECT_EQ(list.GetItem(0), b);
  EXPECT_EQ(list.GetItem(2), e);
  EXPECT_TRUE(e->IsBlank());
  list.Sort(CompareGroupsBySourceID);  // stable: a before e
  EXPECT_EQ(list.GetItem(0), a);
  EXPECT_EQ(list.GetItem(1), e);
  EXPECT_EQ(list.CountForSource(1), 1);
  EXPECT_EQ(list.FindById(u"A", 0, true), nullptr);
  EXPECT_EQ(list.FindById(u"A", 0, false), a);
  EXPECT_EQ(list.FindById(u"b", 0, false), nullptr);
}

TEST_F(MorAggregatorTest, CloneAndSubGroupAssignmentCopyTheWholeTree) {
  TMorDataGroupList root;
  root.SetHasSubGroups(true);
  TMorDataGroup* g = root.AddGroupWithValues(u"East", u"", u"", 4, 2, 0, afAverage, apNone, false);
  g->SubGroup()->AddGroupWithValues(int32_t{2006}, u"[", u"]", 7, 1, 0, afSum, apYear, false);
  std::unique_ptr<TMorDataGroupList> copy(root.Clone());
  EXPECT_EQ(Dump(*copy), Dump(root));
  EXPECT_EQ(Dump(root), "0|East|East255|255|4\n1|[2006]|[20060]|0|7\n");
  EXPECT_EQ(copy->GetItem(0)->SubGroup()->ParentList(), copy.get());
  EXPECT_EQ(copy->GetItem(0)->SumSubValues(0), 7);
  TMorDataGroup* h = root.AddGroup(u"West", 0, afSum, apNone, false);
  h->SetSubGroup(g->SubGroup());
  EXPECT_NE(h->SubGroup(), g->SubGroup());
  EXPECT_EQ(h->SubGroup()->GetItem(0)->Value(), 7);
  h->SetSubGroup(nullptr);
  EXPECT_EQ(h->SubGroup(), nullptr);
}

}  // namespace
