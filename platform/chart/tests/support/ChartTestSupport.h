#pragma once
#include <QImage>
#include <string>

#include "ChartLayout.h"

namespace dozo::chart::charttest {

// The display list painted on a white RGB32 image of its size.
QImage Render(const TDisplayList& list);
int DifferentPixels(const QImage& a, const QImage& b);  // every pixel when the sizes differ
// A line of n values, a column chart of n series with a legend, n categories with long labels.
std::string ManyPointsXml(int n);
std::string ManySeriesXml(int n, const std::string& legendPosition);
std::string ManyLabelsXml(int n, const std::string& rootAttrs);
// A flat chart of n items of very different sizes (a crowded pie).
std::string ManySlicesXml(int n);

}  // namespace dozo::chart::charttest
