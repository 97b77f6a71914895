#include <gtest/gtest.h>

#include "MorConst.h"

using namespace dozo;

// Stored models spell the values by these names.
TEST(MorConst, EnumerationValueNames) {
  const TEnumNames& funcs = DozoEnumNames(static_cast<const TMorAggFunc*>(nullptr));
  ASSERT_EQ(funcs.Names.size(), MorAggFuncCaptions.size());
  EXPECT_EQ(funcs.Names[afSum], "afSum");
  EXPECT_EQ(funcs.Names[afPercentOfGroup], "afPercentOfGroup");
  EXPECT_EQ(funcs.Names[afDistinct], "afDistinct");
  const TEnumNames& periods = DozoEnumNames(static_cast<const TMorAggPeriod*>(nullptr));
  ASSERT_EQ(periods.Names.size(), MorAggPeriodCaptions.size());
  EXPECT_EQ(periods.Names[apMonth], "apMonth");
  EXPECT_EQ(periods.IndexOf("apyear"), apYear);
  const TEnumNames& orders = DozoEnumNames(static_cast<const TSortOrder*>(nullptr));
  EXPECT_EQ(orders.Names, (std::vector<std::string>{"soNone", "soAsc", "soDesc", "soCustom"}));
}
