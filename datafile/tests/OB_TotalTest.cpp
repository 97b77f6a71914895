#include "OB_Total.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "DatafileTestSupport.h"
#include "SRF_Types.h"
#include "qelLocale.h"

namespace dozo {
namespace {

TDozoVariant I32(int32_t v) { return DozoInteger(v); }
TDozoVariant F64(double v) { return DozoDouble(v); }
TDozoVariant Str(const char* s) { return DozoString(s); }
TDozoVariant Null(uint8_t type) { return DozoNullOf(type); }
TDozoVariant MvI32(std::initializer_list<std::optional<int32_t>> items) {
  TDozoVariant d;
  d.DataType = dzMvInteger;
  d.IsNull = false;
  TDozoMvVarArray a;
  for (auto& i : items) {
    TDozoMvVariant it;
    it.DataType = dzInteger;
    it.IsNull = !i.has_value();
    if (i) it.SetAsInteger(*i);
    a.push_back(it);
  }
  d.SetItems(std::move(a));
  return d;
}

TDozoVariant Get(TobTotal& t, TobTotalKind k, int32_t level = -1) { return t.GetValue(MakeTotalRequest(k, level)); }

TEST(OB_Total, Int32KindsTable) {
  TobTotal t(dzInteger);
  for (int v : {5, 3, 5, 9}) t.AddValue(I32(v));
  t.AddValue(Null(dzInteger));
  t.FinishDistinctCount();
  struct Case {
    TobTotalKind kind;
    uint8_t type;
    double value;
    bool null;
  } cases[] = {
      {obtkSum, dzInt64, 22, false},         {obtkMin, dzInteger, 3, false},
      {obtkMax, dzInteger, 9, false},        {obtkCount, dzInteger, 4, false},
      {obtkDistinctCount, dzInteger, 3, false}, {obtkTotalCount, dzInteger, 5, false},
      {obtkAverage, dzFloat, 5.5, false},    {obtkNone, 0, 0, true},
      {obtkFormula, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    TDozoVariant v = Get(t, c.kind);
    EXPECT_EQ(v.IsNull, c.null);
    if (c.null) continue;
    EXPECT_EQ(v.DataType, c.type);
    double got = c.type == dzInt64 ? double(v.AsInt64()) : c.type == dzInteger ? v.AsInteger() : v.AsDouble();
    EXPECT_DOUBLE_EQ(got, c.value);
  }
}

TEST(OB_Total, Int32SumIs64Bit) {
  TobTotal t(dzInteger);
  t.AddValue(I32(2147483647));
  t.AddValue(I32(1));
  EXPECT_EQ(Get(t, obtkSum).AsInt64(), 2147483648LL);
}

TEST(OB_Total, StringColumnCountsOnly) {
  TobTotal t(dzString);
  for (const char* s : {"a", "b", "a"}) t.AddValue(Str(s));
  t.AddValue(Null(dzString));
  EXPECT_EQ(t.DistinctCount, 0);  // before closing
  t.FinishDistinctCount();
  EXPECT_EQ(Get(t, obtkCount).AsInteger(), 3);
  EXPECT_EQ(Get(t, obtkTotalCount).AsInteger(), 4);
  EXPECT_EQ(Get(t, obtkDistinctCount).AsInteger(), 2);
  EXPECT_TRUE(Get(t, obtkSum).IsNull);
  EXPECT_TRUE(Get(t, obtkMin).IsNull);
  EXPECT_TRUE(Get(t, obtkMax).IsNull);
  EXPECT_TRUE(Get(t, obtkAverage).IsNull);
}

TEST(OB_Total, OnlyNulls) {
  TobTotal parent(dzFloat), t(dzFloat);
  parent.Level = 0;
  t.Level = 1;
  for (int i = 0; i < 3; ++i) t.AddValue(Null(dzFloat));
  parent.AddTotal(t, true);
  EXPECT_EQ(t.Count, 0);
  EXPECT_EQ(t.TotalCount, 3);
  EXPECT_TRUE(t.Sum.IsNull);
  EXPECT_TRUE(Get(t, obtkAverage).IsNull);
  EXPECT_EQ(t.GetPercentOf(0), 0);
  EXPECT_TRUE(Get(t, obtkPercentOf, 0).IsNull);
  EXPECT_EQ(parent.TotalCount, 3);
  EXPECT_TRUE(parent.Sum.IsNull);
}

TEST(OB_Total, MultiValueCellAddedWhole) {
  TobTotal t(dzMvInteger);
  t.AddValue(MvI32({1, std::nullopt, 3}));
  t.FinishDistinctCount();
  EXPECT_EQ(t.TotalCount, 1);
  EXPECT_EQ(t.Count, 2);
  EXPECT_EQ(t.Sum.AsInt64(), 4);
  EXPECT_EQ(t.Min().AsInteger(), 1);
  EXPECT_EQ(t.Max().AsInteger(), 3);
  EXPECT_EQ(t.DistinctCount, 2);
}

// Three siblings with sums 10, 20, 30 under a parent of level 0.
struct Chain {
  TobTotal parent{dzInteger};
  TobTotal kids[3]{TobTotal(dzInteger), TobTotal(dzInteger), TobTotal(dzInteger)};
  Chain() {
    parent.Level = 0;
    int v = 10;
    for (auto& k : kids) {
      k.Level = 1;
      k.AddValue(I32(v));
      v += 10;
    }
    for (auto& k : kids) parent.AddTotal(k, true);
    parent.FinishDistinctCount();
    for (auto& k : kids) k.FinishDistinctCount();
  }
};

TEST(OB_Total, ChainsRunningAndPercentages) {
  Chain c;
  const int64_t running[] = {10, 30, 60};
  const int32_t runPct[] = {17, 50, 100};
  const int32_t pct[] = {17, 33, 50};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Get(c.kids[i], obtkRunningSum, 0).AsInt64(), running[i]);
    EXPECT_EQ(Get(c.kids[i], obtkRunningPercentOf, 0).AsInteger(), runPct[i]);
    EXPECT_EQ(Get(c.kids[i], obtkPercentOf, 0).AsInteger(), pct[i]);
    EXPECT_EQ(Get(c.kids[i], obtkRunningCount, 0).AsInteger(), i + 1);
    // Through its own level: its own values.
    EXPECT_EQ(c.kids[i].GetRunningCount(1), 1);
    EXPECT_EQ(Get(c.kids[i], obtkRunningSum, 1).AsInt64(), running[i] - (i ? running[i - 1] : 0));
  }
  EXPECT_EQ(c.kids[1].SumBefore().AsInt64(), 10);
  EXPECT_EQ(c.kids[2].CountBefore, 2);
  EXPECT_EQ(c.parent.Sum.AsInt64(), 60);
  EXPECT_EQ(c.parent.DistinctCount, 3);
}

TEST(OB_Total, LevelNotInChainIsNotAvailable) {
  Chain c;
  // The percentage search starts at the parent.
  EXPECT_THROW(c.kids[0].GetPercentOf(1), EIncorrectTotalParams);
  TDozoVariant v = Get(c.kids[0], obtkPercentOf, 1);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzString);
  EXPECT_EQ(v.AsString, "N/A");
  EXPECT_EQ(Get(c.kids[0], obtkRunningSum, 7).AsString, "N/A");
  EXPECT_EQ(Get(c.kids[0], obtkRunningCount, 7).AsString, "N/A");
  TobLocality loc(1033);
  WideString text;
  c.kids[0].GetDisplayText(DefaultFormatRec, MakeTotalRequest(obtkRunningPercentOf, 9), text, loc, false);
  EXPECT_EQ(text, u"N/A");
  // A total never merged with chaining knows only its own level.
  TobTotal lone(dzInteger);
  lone.Level = 4;
  lone.AddValue(I32(1));
  EXPECT_EQ(lone.GetRunningCount(4), 1);
  EXPECT_THROW(lone.GetRunningCount(3), EIncorrectTotalParams);
}

TEST(OB_Total, PercentRounding) {
  // Integer sums: halves away from zero; float sums: halves to even.
  struct Case {
    uint8_t type;
    double part, whole;
    int32_t expect;
  } cases[] = {
      {dzInteger, 1, 8, 13},    // 12.5 -> 13
      {dzInteger, -1, 8, -13},  // -12.5 -> -13
      {dzFloat, 1, 8, 12},      // 12.5 -> 12
      {dzFloat, 3, 8, 38},      // 37.5 -> 38
      {dzInteger, 5, 0, 0},     // zero level total
      {dzFloat, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    TobTotal parent(c.type), kid(c.type), rest(c.type);
    parent.Level = 0;
    kid.Level = rest.Level = 1;
    auto val = [&](double v) { return c.type == dzInteger ? I32(int32_t(v)) : F64(v); };
    kid.AddValue(val(c.part));
    rest.AddValue(val(c.whole - c.part));
    parent.AddTotal(kid, true);
    parent.AddTotal(rest, true);
    EXPECT_EQ(kid.GetPercentOf(0), c.expect);
  }
}

TEST(OB_Total, PercentOfLargeIntegerSumsIsExact) {
  // Sums beyond 32 bits: the exact percentage, not a clipped operand.
  TobTotal parent(dzInteger), kid(dzInteger), rest(dzInteger);
  parent.Level = 0;
  kid.Level = rest.Level = 1;
  for (int i = 0; i < 3; ++i) kid.AddValue(I32(2000000000));  // 6e9
  for (int i = 0; i < 9; ++i) rest.AddValue(I32(2000000000));  // 18e9
  parent.AddTotal(kid, true);
  parent.AddTotal(rest, true);
  EXPECT_EQ(kid.GetPercentOf(0), 25);
  EXPECT_EQ(rest.GetRunningPercentOf(0), 100);
}

TEST(OB_Total, DisplayTexts) {
  TobLocality loc(1033);
  TobTotal zero(dzInteger);
  zero.AddValue(I32(0));
  zero.FinishDistinctCount();
  TobTotal empty(dzInteger);
  empty.FinishDistinctCount();
  struct Case {
    TobTotal* t;
    TobTotalKind kind;
    bool hide;
    const char16_t* expect;
  } cases[] = {
      {&zero, obtkSum, true, u""},    {&zero, obtkSum, false, u"0"},     {&empty, obtkCount, true, u""},
      {&empty, obtkCount, false, u"0"}, {&zero, obtkNone, false, u""},  {&zero, obtkFormula, false, u""},
      {&empty, obtkAverage, false, u""}, {&zero, obtkAverage, true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    WideString text = u"x";
    c.t->GetDisplayText(DefaultFormatRec, MakeTotalRequest(c.kind, -1), text, loc, c.hide);
    EXPECT_EQ(text, c.expect);
  }
  TobTotal avg(dzInteger);
  avg.AddValue(I32(1));
  avg.AddValue(I32(2));
  WideString text;
  TobFormatRec rec;
  rec.Precision = 2;
  avg.GetDisplayText(rec, MakeTotalRequest(obtkAverage, -1), text, loc, false);
  EXPECT_EQ(text, u"1.50");
}

// The average shows with the format's own precision, whatever it is.
TEST(OB_Total, AverageShowsWithTheFormatsPrecision) {
  TobLocality loc(1033);
  TobTotal avg(dzInteger);
  for (int v : {1, 2, 4}) avg.AddValue(I32(v));  // 2.333...
  for (const auto& [precision, expect] : {std::pair{0, u"2"}, std::pair{1, u"2.3"}, std::pair{4, u"2.3333"}}) {
    TobFormatRec rec;
    rec.Precision = precision;
    WideString text;
    avg.GetDisplayText(rec, MakeTotalRequest(obtkAverage, -1), text, loc, false);
    EXPECT_EQ(text, expect) << precision;
  }
}

// A currency average shows as currency, not as a plain number.
TEST(OB_Total, CurrencyAverageShowsAsCurrency) {
  TobLocality loc(1033);
  TobTotal money(dzCurrency);
  for (double a : {1.0, 2.0, 4.5}) {
    TDozoVariant v;
    v.DataType = dzCurrency;
    v.IsNull = false;
    v.SetAsCurrency(a);
    money.AddValue(v);
  }
  WideString text, sum;
  money.GetDisplayText(DefaultFormatRec, MakeTotalRequest(obtkAverage, -1), text, loc, false);
  TobFormatRec rec;
  EXPECT_EQ(text, loc.FormatCurrencyDefault(0, rec, 2.5));
  EXPECT_NE(text, loc.FormatFloatFixed(DefaultFormatRec.Precision, 2.5));
}

// Hidden zeroes include float zeroes; other floats show.
TEST(OB_Total, FloatZeroesAreHidden) {
  TobLocality loc(1033);
  TobTotal zero(dzFloat), half(dzFloat);
  zero.AddValue(F64(0.0));
  half.AddValue(F64(0.5));
  for (TobTotalKind kind : {obtkSum, obtkMin, obtkMax, obtkAverage}) {
    SCOPED_TRACE(int(kind));
    WideString text = u"x";
    zero.GetDisplayText(DefaultFormatRec, MakeTotalRequest(kind, -1), text, loc, true);
    EXPECT_EQ(text, u"");
    half.GetDisplayText(DefaultFormatRec, MakeTotalRequest(kind, -1), text, loc, true);
    EXPECT_FALSE(text.empty());
  }
  EXPECT_TRUE(TobTotal::IsZeroForDisplay(F64(0.0)));
  EXPECT_TRUE(TobTotal::IsZeroForDisplay(F64(-0.0)));
  EXPECT_FALSE(TobTotal::IsZeroForDisplay(F64(1e-300)));
}

// Min and max of a parent are the smallest and largest over all its children, in any order.
TEST(OB_Total, MinAndMaxMergeOverSeveralChildren) {
  TobTotal parent(dzInteger);
  parent.Level = 0;
  std::vector<std::unique_ptr<TobTotal>> kids;
  for (auto values : {std::vector<int>{5, 8}, std::vector<int>{2, 3}, std::vector<int>{7, 11}, std::vector<int>{4}}) {
    kids.push_back(std::make_unique<TobTotal>(dzInteger));
    kids.back()->Level = 1;
    for (int v : values) kids.back()->AddValue(I32(v));
    parent.AddTotal(*kids.back(), true);
  }
  EXPECT_EQ(parent.Min().AsInteger(), 2);
  EXPECT_EQ(parent.Max().AsInteger(), 11);
  EXPECT_EQ(parent.Min().DataType, dzInteger);
}

// A NaN sits below every number: the minimum is NaN once any value is and the maximum only when all
// are, in whatever order the values come, added one by one or merged from child totals.
TEST(OB_Total, NaNMinimaAndMaximaDoNotDependOnTheOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    std::vector<double> Values;
    bool MinNaN, MaxNaN;
    double Max;
  };
  const TCase cases[] = {
      {{5, nan, 3}, true, false, 5}, {{nan, 5, 3}, true, false, 5}, {{5, 3, nan}, true, false, 5},
      {{nan, nan}, true, true, 0},   {{2, 7}, false, false, 7},
  };
  for (const TCase& c : cases) {
    std::vector<double> order = c.Values;
    std::sort(order.begin(), order.end(), [](double a, double b) { return FloatLessNaNFirst(a, b); });
    do {
      TobTotal added(dzFloat), merged(dzFloat);
      std::vector<std::unique_ptr<TobTotal>> kids;
      for (double v : order) {
        added.AddValue(F64(v));
        kids.push_back(std::make_unique<TobTotal>(dzFloat));
        kids.back()->AddValue(F64(v));
        merged.AddTotal(*kids.back(), false);
      }
      for (TobTotal* t : {&added, &merged}) {
        EXPECT_EQ(std::isnan(t->Min().AsDouble()), c.MinNaN) << t->Min().AsDouble();
        EXPECT_EQ(std::isnan(t->Max().AsDouble()), c.MaxNaN) << t->Max().AsDouble();
        if (!c.MaxNaN) {
          EXPECT_EQ(t->Max().AsDouble(), c.Max);
        }
        if (!c.MinNaN) {
          EXPECT_EQ(t->Min().AsDouble(), 2);
        }
      }
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](double a, double b) { return FloatLessNaNFirst(a, b); }));
  }
}

// Running sums and counts through a chain of three levels add the totals before each ancestor.
TEST(OB_Total, RunningSumsThroughThreeLevels) {
  // root (level 0) -> two groups (level 1) -> two leaves each (level 2); leaves 1, 2 | 4, 8.
  TobTotal root(dzInteger);
  root.Level = 0;
  TobTotal groups[2]{TobTotal(dzInteger), TobTotal(dzInteger)};
  TobTotal leaves[4]{TobTotal(dzInteger), TobTotal(dzInteger), TobTotal(dzInteger), TobTotal(dzInteger)};
  const int values[4] = {1, 2, 4, 8};
  for (int g = 0; g < 2; ++g) {
    groups[g].Level = 1;
    for (int l = 0; l < 2; ++l) {
      TobTotal& leaf = leaves[g * 2 + l];
      leaf.Level = 2;
      leaf.AddValue(I32(values[g * 2 + l]));
      groups[g].AddTotal(leaf, true);
    }
    root.AddTotal(groups[g], true);
  }
  const int64_t throughRoot[4] = {1, 3, 7, 15};
  const int64_t throughGroup[4] = {1, 3, 4, 12};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Get(leaves[i], obtkRunningSum, 0).AsInt64(), throughRoot[i]);
    EXPECT_EQ(Get(leaves[i], obtkRunningSum, 1).AsInt64(), throughGroup[i]);
    EXPECT_EQ(leaves[i].GetRunningCount(0), i + 1);
    EXPECT_EQ(leaves[i].GetRunningPercentOf(0), static_cast<int32_t>(throughRoot[i] * 100 / 15.0 + 0.5));
  }
}

TEST(OB_Total, MultiValueTotalsDeduplicateByRowAndItem) {
  TobMvTotal t(dzMvInteger);
  t.AddItem(I32(4), 0, 0);
  t.AddItem(I32(4), 0, 0);  // same key again
  t.AddItem(I32(6), 0, 1);
  t.AddItem(I32(4), 1, MvSingleValueItem);
  t.AddItemState(true, 2, 0);
  t.AddItemState(true, 2, 0);
  t.FinishDistinctCount();
  EXPECT_EQ(t.TotalCount, 4);
  EXPECT_EQ(t.Count, 3);
  EXPECT_EQ(t.Sum.AsInt64(), 14);
  EXPECT_EQ(t.DistinctCount, 2);
}

TEST(OB_Total, MultiValueRunningTotalsCountSharedRowsOnce) {
  // Row 0 has items {a=1 under g1, b=2 under g2}; row 1 value 5 is in g1; g1 and g2 under root.
  TobMvTotal root(dzMvInteger), g1(dzMvInteger), g2(dzMvInteger);
  root.Level = 0;
  g1.Level = g2.Level = 1;
  root.AddChild(g1);
  root.AddChild(g2);
  auto add = [](std::initializer_list<TobMvTotal*> path, int32_t v, int32_t row, int32_t item) {
    for (TobMvTotal* t : path) t->AddItem(I32(v), row, item);
  };
  add({&root, &g1}, 1, 0, 0);
  add({&root, &g2}, 2, 0, 1);
  add({&root, &g1}, 5, 1, 0);
  add({&root, &g2}, 1, 0, 0);  // the same (row, item) also shows under g2
  TDozoVariant rs;
  g2.GetRunningSum(0, rs);
  EXPECT_EQ(rs.AsInt64(), 8);  // 2 + 1 of g2, then 5 of g1; (0,0) once
  EXPECT_EQ(g2.GetRunningCount(0), 3);
  g1.GetRunningSum(0, rs);
  EXPECT_EQ(rs.AsInt64(), 6);
  EXPECT_EQ(root.Sum.AsInt64(), 8);
  EXPECT_EQ(g2.GetRunningPercentOf(0), 100);
  EXPECT_EQ(g1.GetRunningPercentOf(0), 75);
  EXPECT_THROW(g1.GetRunningCount(5), EIncorrectTotalParams);
  root.ReverseChildren();
  EXPECT_EQ(root.Children.front(), &g2);
}

TEST(OB_Total, MultiValueTotalLeavesItsParentOnDestruction) {
  TobMvTotal root(dzMvInteger);
  {
    TobMvTotal child(dzMvInteger);
    root.AddChild(child);
    EXPECT_EQ(root.Children.size(), 1u);
  }
  EXPECT_TRUE(root.Children.empty());
  auto child = std::make_unique<TobMvTotal>(dzMvInteger);
  {
    TobMvTotal parent(dzMvInteger);
    parent.AddChild(*child);
  }
  EXPECT_EQ(child->Parent, nullptr);
}

TEST(OB_Total, DatesAndCurrencies) {
  TobTotal dates(dzDate), kid(dzDate);
  for (double d : {45000.0, 44000.0, 46000.0}) {
    TDozoVariant v;
    v.DataType = dzDate;
    v.IsNull = false;
    v.SetAsDateTime(d);
    kid.AddValue(v);
  }
  dates.AddTotal(kid, true);
  EXPECT_EQ(dates.Min().AsDateTime(), 44000.0);
  EXPECT_EQ(dates.Max().AsDateTime(), 46000.0);
  EXPECT_EQ(dates.Min().DataType, dzDate);
  EXPECT_TRUE(dates.Sum.IsNull);
  EXPECT_TRUE(Get(dates, obtkAverage).IsNull);
  EXPECT_EQ(Get(dates, obtkCount).AsInteger(), 3);

  TobTotal money(dzCurrency);
  for (double a : {1.0, 2.0, 4.5}) {
    TDozoVariant v;
    v.DataType = dzCurrency;
    v.IsNull = false;
    v.SetCurrencyCode("EUR ");
    v.SetAsCurrency(a);
    money.AddValue(v);
  }
  EXPECT_EQ(money.Sum.DataType, dzCurrency);
  EXPECT_DOUBLE_EQ(money.Sum.AsCurrency(), 7.5);
  const TDozoVariant avg = Get(money, obtkAverage);
  EXPECT_EQ(avg.DataType, dzCurrency);
  EXPECT_DOUBLE_EQ(avg.AsCurrency(), 2.5);
  EXPECT_DOUBLE_EQ(money.Max().AsCurrency(), 4.5);
  // int64 values sum as doubles.
  TobTotal big(dzInt64);
  TDozoVariant v;
  v.DataType = dzInt64;
  v.IsNull = false;
  v.SetAsInt64(int64_t{1} << 40);
  big.AddValue(v);
  big.AddValue(v);
  EXPECT_EQ(big.Sum.DataType, dzFloat);
  EXPECT_DOUBLE_EQ(big.Sum.AsDouble(), 2.0 * (int64_t{1} << 40));
  EXPECT_EQ(big.Max().AsInt64(), int64_t{1} << 40);
}

// A total emptied and refilled (as a grid regroups) starts afresh each round: extremes, carry and
// distinct values of the round before never show through, whichever of them the round kept.
TEST(OB_Total, ResetTotalsStartAfreshEveryRound) {
  struct Round {
    std::vector<int32_t> values;
    int64_t carry;  // -1: no carry set
  } rounds[] = {{{7, 3, 7}, 10}, {{}, -1}, {{-4}, -1}, {{2, 9, 9, 2, 5}, 0}, {{}, 6}};
  TobTotal t(dzInteger);
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.values.size());
    t.Reset();
    for (int32_t v : r.values) t.AddValue(I32(v));
    if (r.carry >= 0) {
      TDozoVariant c;
      c.DataType = dzInt64;
      c.IsNull = false;
      c.SetAsInt64(r.carry);
      t.SetSumBefore(TobTotalNumber::Of(c));
    }
    t.FinishDistinctCount();
    std::vector<int32_t> sorted = r.values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Get(t, obtkCount).AsInteger(), int32_t(sorted.size()));
    EXPECT_EQ(Get(t, obtkDistinctCount).AsInteger(),
              int32_t(std::unique(sorted.begin(), sorted.end()) - sorted.begin()));
    EXPECT_EQ(t.Min().IsNull, r.values.empty());
    EXPECT_EQ(t.Max().IsNull, r.values.empty());
    if (!r.values.empty()) {
      EXPECT_EQ(t.Min().AsInteger(), *std::min_element(r.values.begin(), r.values.end()));
      EXPECT_EQ(t.Max().AsInteger(), *std::max_element(r.values.begin(), r.values.end()));
    }
    EXPECT_EQ(t.SumBefore().IsNull, r.carry < 0);
    if (r.carry >= 0) {
      EXPECT_EQ(t.SumBefore().AsInt64(), r.carry);
    }
    EXPECT_EQ(t.SumBefore().DataType, dzInt64);
  }
}

// A sum keeps every byte its type uses: a currency's code and amount, an int64's high bits and a
// double's sign and exponent come back whole.
TEST(OB_Total, SumsComeBackWhole) {
  TDozoVariant money;
  money.DataType = dzCurrency;
  money.IsNull = false;
  money.SetCurrencyCode("CHF ");
  money.SetAsCurrency(-1.0e300);
  TDozoVariant wide;
  wide.DataType = dzInt64;
  wide.IsNull = false;
  wide.SetAsInt64(std::numeric_limits<int64_t>::min() + 5);
  for (const TDozoVariant& v : {money, wide, F64(-3.5e-300), I32(-2147483647)}) {
    SCOPED_TRACE(int(v.DataType));
    const TDozoVariant back = TobTotalNumber::Of(v).ToVariant();
    EXPECT_EQ(back.DataType, v.DataType);
    EXPECT_EQ(back.IsNull, v.IsNull);
    EXPECT_EQ(std::memcmp(back.Value, v.Value, sizeof back.Value), 0);
  }
  TobTotal sum(dzCurrency);
  sum.AddValue(money);
  sum.AddValue(money);
  EXPECT_DOUBLE_EQ(sum.Sum.AsCurrency(), -2.0e300);
  EXPECT_EQ(Get(sum, obtkSum).AsCurrency(), -2.0e300);
}

TEST(OB_Total, CaptionsAndPrefixes) {
  EXPECT_EQ(TotalKindCaption(obtkMin, ftDate), u"First");
  EXPECT_EQ(TotalKindCaption(obtkMax, ftDateTime), u"Last");
  EXPECT_EQ(TotalKindCaption(obtkMin, ftTime), u"First");  // times take the date captions too
  EXPECT_EQ(TotalKindCaption(obtkMin, ftInteger), u"Min");
  EXPECT_EQ(TotalKindCaption(obtkTotalCount, ftInteger), u"Count");
  EXPECT_EQ(TotalKindCaption(static_cast<TobTotalKind>(13), ftInteger), u"");
  EXPECT_EQ(TotalNamePrefix(obtkSum, ftFloat), u"Sum_of_");
  EXPECT_EQ(TotalNamePrefix(obtkRunningSum, ftFloat), u"Sum running through_");
  EXPECT_EQ(TotalNamePrefix(obtkPercentOf, ftFloat), u"Percent of_");
  EXPECT_EQ(TotalKindNames[obtkDistinctCount], "DISTINCT");
  EXPECT_EQ(MakeTotalType(obtkAverage, 3), 0x0306);
}

TEST(OB_Total, TotalTreeMakesTotalsOfItsClass) {
  TobTotalTree tree;
  TobTotalNode* n = tree.GetTotalNode(7, 2, dzFloat);
  ASSERT_TRUE(n->Total);
  EXPECT_EQ(n->Total->Level, 2);
  EXPECT_EQ(tree.GetTotalNode(7, 3, dzFloat), n);
  EXPECT_EQ(n->Total->Level, 3);
  EXPECT_EQ(dynamic_cast<TobMvTotal*>(n->Total.get()), nullptr);
  tree.SetMultiValue(true);
  EXPECT_NE(dynamic_cast<TobMvTotal*>(tree.GetTotalNode(8, 0, dzMvFloat)->Total.get()), nullptr);
  EXPECT_EQ(tree.FindTotalNode(9), nullptr);
}

TEST(OB_Total, TotalInfoTreeLevels) {
  TobTotalInfoTree tree;
  for (int l = 0; l < 4; ++l) tree.Add(MakeTotalInfoKey(1, l))->Request = MakeTotalRequest(obtkSum, l);
  tree.Add(MakeTotalInfoKey(2, 1))->Request = MakeTotalRequest(obtkMax, -1);
  EXPECT_EQ(tree.Add(MakeTotalInfoKey(5, 5))->Request.Kind, obtkNone);
  tree.Remove(MakeTotalInfoKey(5, 5));
  // Level 1 of column 1 deleted.
  tree.Remove(MakeTotalInfoKey(1, 1));
  tree.LevelRemoved(1, 1);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(1, 1))->Request.Level, 2);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(1, 2))->Request.Level, 3);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(1, 3)), nullptr);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(2, 1))->Request.Kind, obtkMax);
  tree.LevelInserted(1, 0);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(1, 0)), nullptr);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(1, 1))->Request.Level, 0);
  EXPECT_EQ(tree.Find(MakeTotalInfoKey(2, 1))->Request.Kind, obtkMax);
  EXPECT_EQ(tree.Count(), 4);
}

TEST(OB_Total, MenuModel) {
  EXPECT_EQ(LightenColor(0x000000, 80), 0xCCCCCC);
  EXPECT_EQ(LightenColor(0x0000FF, 200), 0xFFFFFF);
  EXPECT_EQ(LightenColor(0x123456, 0), 0x123456);
  TInterLevelTotalMenuItem item(nullptr, 2, obtkRunningSum);
  item.SetWideCaption(u"Through group");
  EXPECT_EQ(item.Level, 2);
  EXPECT_EQ(item.Kind, obtkRunningSum);
  EXPECT_EQ(item.WideCaption(), u"Through group");
  EXPECT_EQ(TInterLevelTotalMenuItem::MeasureWidth(40), 66);
  EXPECT_EQ(TInterLevelTotalMenuItem::BackgroundColor(false, true, 0, 0xFFFFFF, 1), 0xCCCCCC);
  EXPECT_EQ(TInterLevelTotalMenuItem::BackgroundColor(false, false, 0, 0xFFFFFF, 1), 0xFFFFFF);
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

TDozoVariant Typed(uint8_t type, double x) {
  const bool number = type == dzFloat || type == dzDate || type == dzTime || type == dzDateTime || type == dzCurrency;
  if (!number && x != x) x = 3;  // a NaN only where the type holds one
  TDozoVariant v;
  v.DataType = type;
  v.IsNull = false;
  switch (type) {
    case dzInteger: v.SetAsInteger(static_cast<int32_t>(static_cast<int64_t>(x))); break;
    case dzInt64: v.SetAsInt64(static_cast<int64_t>(x)); break;
    case dzCurrency:
      v.SetCurrencyCode(x > 1 ? "EUR " : "USD ");  // the code does not count
      v.SetAsCurrency(x);
      break;
    case dzBoolean: v.SetAsBoolean(x != 0); break;
    case dzBinary: break;
    default: v.SetAsDouble(x); break;
  }
  return v;
}

// Distinct counts of numbers, dates, booleans and binaries, alone and merged from children,
// against the value tree fed the same values: the two must agree on which values are equal.
TEST(OB_Total, DistinctCountsOfNumbersAgreeWithTheValueTree) {
  const std::vector<double> values = {0.0, -0.0, 1, -1, 1, 2.5, 2.5, -1, 4294967295.0, -4294967296.0, 7};
  for (uint8_t type : {dzInteger, dzInt64, dzFloat, dzDate, dzTime, dzDateTime, dzCurrency, dzBoolean, dzBinary}) {
    SCOPED_TRACE(int(type));
    TobTotal whole(type), left(type), right(type);
    TDozoTree reference(type);
    for (size_t i = 0; i < values.size(); ++i) {
      const TDozoVariant v = Typed(type, values[i]);
      whole.AddValue(v);
      (i % 2 ? left : right).AddValue(v);
      reference.Add(v);
    }
    whole.AddValue(Null(type));
    TobTotal parent(type);
    parent.AddTotal(left, true);
    parent.AddTotal(right, true);
    whole.FinishDistinctCount();
    parent.FinishDistinctCount();
    EXPECT_EQ(whole.DistinctCount, reference.Count());
    EXPECT_EQ(parent.DistinctCount, reference.Count());
    EXPECT_EQ(Get(whole, obtkDistinctCount).AsInteger(), reference.Count());
  }
  // A NaN equals nothing, itself included: each one counts, in a merge too.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TobTotal withNaN(dzFloat), child(dzFloat);
  for (double x : {1.0, nan, 1.0, nan}) withNaN.AddValue(Typed(dzFloat, x));
  child.AddValue(Typed(dzFloat, nan));
  child.AddValue(Typed(dzFloat, 1.0));
  withNaN.AddTotal(child, false);
  withNaN.FinishDistinctCount();
  EXPECT_EQ(withNaN.DistinctCount, 4);
  // Items of a multi-value go in one by one; a reset starts from nothing.
  TobTotal mv(dzMvInteger);
  mv.AddValue(MvI32({1, 2, std::nullopt, 2, -1}));
  mv.AddValue(MvI32({-1, 3}));
  mv.FinishDistinctCount();
  EXPECT_EQ(mv.DistinctCount, 4);
  mv.Reset();
  mv.AddValue(MvI32({5}));
  mv.FinishDistinctCount();
  EXPECT_EQ(mv.DistinctCount, 1);
}

}  // namespace
}  // namespace dozo
