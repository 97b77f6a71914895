#pragma once
// Aggregation enumerations of the chart and data-model code, with their captions and the value
// names stored models use.
#include <array>
#include <cstdint>
#include <string_view>

#include "RtlTypInfo.h"

namespace dozo {

enum TMorAggFunc : uint8_t {
  afNone = 0,
  afSum = 1,
  afAverage = 2,
  afCount = 3,
  afMin = 4,
  afMax = 5,
  afCountDistinct = 6,
  afPercentOf = 7,
  afPercentOfGroup = 8,
  afRunTotalSum = 9,
  afRunTotalAverage = 10,
  afDistinct = 11,
};

DOZO_ENUM_NAMES(TMorAggFunc, "afNone", "afSum", "afAverage", "afCount", "afMin", "afMax", "afCountDistinct",
                "afPercentOf", "afPercentOfGroup", "afRunTotalSum", "afRunTotalAverage", "afDistinct")

inline constexpr std::array<std::string_view, 12> MorAggFuncCaptions{
    "None",       "Sum",
    "Average",    "Count",
    "Min",        "Max",
    "Count Distinct", "Percentage",
    "Percentage of Series", "Running Total Sum",
    "Running Total Average", "Distinct Values"};

enum TMorAggPeriod : uint8_t {
  apNone = 0,
  apHour = 1,
  apWeekDay = 2,
  apDay = 3,
  apWeek = 4,
  apMonth = 5,
  apQuarter = 6,
  apYear = 7,
};

DOZO_ENUM_NAMES(TMorAggPeriod, "apNone", "apHour", "apWeekDay", "apDay", "apWeek", "apMonth", "apQuarter",
                "apYear")

inline constexpr std::array<std::string_view, 8> MorAggPeriodCaptions{
    "None", "Hour", "Day of the Week", "Day", "Week", "Month", "Quarter", "Year"};

enum TSortOrder : uint8_t {
  soNone = 0,
  soAsc = 1,
  soDesc = 2,
  soCustom = 3,
};
DOZO_ENUM_NAMES(TSortOrder, "soNone", "soAsc", "soDesc", "soCustom")

}  // namespace dozo
