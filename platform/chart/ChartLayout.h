#pragma once
// Layout of a chart data file into a display list: primitives with device coordinates, painted
// on any canvas, and the hit regions of the data items. Redone for every reload and size.
#include <string>
#include <vector>

#include "ChartData.h"
#include "GuiTypes.h"

namespace dozo {
class TCanvas;
}

namespace dozo::chart {

enum class TChartKind {
  Unknown, Column, StackedColumn, Bar, StackedBar, Line, Spline, Area, StackedArea, SplineArea,
  Combi, CombiDualY, StackedColumnLineDualY, MultiAxisLine,
  Pie, Pie3D, Doughnut, Doughnut3D, Funnel, Funnel2, Waterfall, Gauge,
  Column3D, StackedColumn3D, StackedBar3D, Combi3D, Combi3DDualY, StackedColumn3DLineDualY
};

// The kind drawn for a movie name ("FC_MS_LINE_2D", "Charts/FC_Column_2D.swf", ...): its base
// name without folder and extension, ignoring case.
TChartKind KindOfMovie(std::u16string_view movieName);

// Polygon: filled with color, outlined with color2 when width > 0; Disc: an ellipse in rect,
// filled and outlined alike.
enum class TPrimKind { Fill, Gradient, Frame, Line, Polyline, AlphaPolygon, Text, Anchor, Polygon, Disc };

struct TPrim {
  TPrimKind kind = TPrimKind::Fill;
  TRect rect{};               // Fill, Gradient, Frame, Anchor
  std::vector<TPoint> points; // Line (two), Polyline, AlphaPolygon
  int32_t color = 0, color2 = 0;
  uint8_t alpha = 255;
  double angle = 0;           // gradient direction
  int width = 1;              // line width
  int dash = 0;               // dash length and gap of a dashed line; 0 solid
  WideString text;            // Text: drawn with its top-left corner (rotated about it) at rect.TopLeft
  TChartStyle font;
  int rotation = 0;           // degrees counter-clockwise
};

struct THitRegion {
  TRect rect{};        // a column, bar or area column
  bool point = false;  // an anchor: hit within 5 px of at (or within radius when set)
  TPoint at{};
  int radius = 0;
  std::vector<TPoint> polygon;  // a slice or face: hit inside the polygon (rect is its bounds)
  WideString series, label, valueText, link;
  WideString toolText;  // shown on hover instead of series, label and value when set
};

struct TDisplayList {
  int width = 0, height = 0;
  std::vector<TPrim> prims;
  std::vector<THitRegion> hits;
};

TDisplayList LayoutChart(const TChartDoc& doc, TChartKind kind, int width, int height);
void PaintDisplayList(const TDisplayList& list, TCanvas& canvas, TPoint origin = {});
// One line per primitive and hit region, for comparing layouts as text.
std::string DumpDisplayList(const TDisplayList& list);
// The data item under a point: the last region drawn that holds it, nullptr when none.
const THitRegion* HitTest(const TDisplayList& list, TPoint p);

}  // namespace dozo::chart
