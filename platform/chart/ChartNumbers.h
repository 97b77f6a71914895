#pragma once
// Value axes and value texts of the charts.
#include <vector>

#include "ChartData.h"

namespace dozo::chart {

struct TAxisScale {
  double lower = 0, upper = 1, step = 0.2;
  std::vector<double> Ticks() const;
};

// Nice limits around the data range: a step of 1, 2, 2.5 or 5 times a power of ten giving 4 to
// 10 divisions, zero always inside.
TAxisScale NiceScale(double minValue, double maxValue);

struct TNumberFormat {
  int decimals = 2;
  bool forceDecimals = false;
  bool formatNumber = true;
  bool formatNumberScale = true;
  WideString thousandSeparator = u",";
  WideString decimalSeparator = u".";
  std::vector<double> scaleValues{1000, 1000};
  std::vector<WideString> scaleUnits{u"K", u"M"};
  WideString prefix, suffix;
};

// The format of the primary (secondary = false) or secondary axis from the root attributes.
TNumberFormat NumberFormatOf(const TChartDoc& doc, bool secondary);
WideString FormatChartNumber(double value, const TNumberFormat& fmt);

}  // namespace dozo::chart
