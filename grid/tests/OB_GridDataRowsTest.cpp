#include "OB_GridDataRows.h"

#include <gtest/gtest.h>

#include <vector>

#include "SRF_Types.h"

namespace dozo {
namespace {

TDozoVariant I32(int32_t v) {
  TDozoVariant d;
  d.DataType = dzInteger;
  d.IsNull = false;
  d.SetAsInteger(v);
  return d;
}
TDozoVariant Str(const char* s) {
  TDozoVariant d;
  d.DataType = dzString;
  d.IsNull = false;
  d.AsString = s;
  return d;
}

TEST(DistinctTree, CombinationsOfTwoColumns) {
  const uint8_t types[] = {dzString, dzInteger};
  TTreeVarTree seen(dzString);
  struct Case {
    const char* Text;
    int32_t Number;
    bool New;
  } rows[] = {{"A", 1, true}, {"A", 2, true}, {"A", 1, false}, {"B", 1, true}, {"B", 1, false}, {"B", 2, true}};
  for (const Case& r : rows) {
    const TDozoVariant values[] = {Str(r.Text), I32(r.Number)};
    EXPECT_EQ(seen.AddCombination(values, types), r.New) << r.Text << r.Number;
  }
  EXPECT_EQ(seen.Count(), 2);
  // Nulls are one value of their own.
  TDozoVariant null;
  null.DataType = dzString;
  const TDozoVariant nulls[] = {null, I32(1)};
  EXPECT_TRUE(seen.AddCombination(nulls, types));
  EXPECT_FALSE(seen.AddCombination(nulls, types));
}

TEST(DistinctTree, ClearingFreesTheLevelsBelow) {
  const uint8_t types[] = {dzInteger, dzInteger, dzInteger};
  TTreeVarTree seen(dzInteger);
  for (int i = 0; i < 50; ++i) {
    const TDozoVariant values[] = {I32(i % 5), I32(i % 7), I32(i)};
    EXPECT_TRUE(seen.AddCombination(values, types));
  }
  seen.Clear();
  const TDozoVariant again[] = {I32(0), I32(0), I32(0)};
  EXPECT_TRUE(seen.AddCombination(again, types));
}

}  // namespace
}  // namespace dozo
