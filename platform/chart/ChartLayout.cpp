#include "ChartLayout.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <map>

#include "ChartNumbers.h"
#include "GuiCanvas.h"
#include "GuiFont.h"

namespace dozo::chart {

namespace {

constexpr int32_t Rgb(uint32_t rrggbb) {
  return static_cast<int32_t>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}
const int32_t kPalette[] = {Rgb(0xAFD8F8), Rgb(0xF6BD0F), Rgb(0x8BBA00), Rgb(0xFF8E46), Rgb(0x008E8E),
                            Rgb(0xD64646), Rgb(0x8E468E), Rgb(0x588526), Rgb(0xB3AA00), Rgb(0x008ED6),
                            Rgb(0x9D080D), Rgb(0xA186BE)};
int32_t PaletteColor(size_t i) { return kPalette[i % std::size(kPalette)]; }

WideString Lower(std::u16string_view s) {
  WideString k(s);
  for (auto& c : k)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return k;
}

// The canvas text measuring of a style (no device: it only measures).
struct Measure {
  TCanvas canvas;
  void Use(const TChartStyle& st) {
    TFont& f = canvas.Font();
    f.SetName(st.font.empty() ? WideString(u"Arial") : st.font);
    f.SetSize(st.size > 0 ? st.size : 8);
    f.SetStyle(TFontStyles((st.bold ? fsBold : 0) | (st.italic ? fsItalic : 0) | (st.underline ? fsUnderline : 0)));
  }
  int W(const TChartStyle& st, std::u16string_view t) { Use(st); return canvas.TextWidth(t); }
  int H(const TChartStyle& st) { Use(st); return canvas.TextHeight(u"Ag"); }
  // The text cut to fit the width, ending in "..." when cut.
  WideString Fit(const TChartStyle& st, const WideString& t, int width) {
    if (W(st, t) <= width) return t;
    WideString s = t;
    size_t lo = 0, hi = s.size();
    while (lo < hi) {  // longest prefix that fits with the ellipsis
      size_t mid = (lo + hi + 1) / 2;
      if (W(st, s.substr(0, mid) + u"...") <= width) lo = mid; else hi = mid - 1;
    }
    return s.substr(0, lo) + u"...";
  }
};

TChartStyle StyleOf(const TChartDoc& doc, std::u16string_view part, int size, bool bold) {
  TChartStyle st;
  st.size = size;
  st.bold = bold;
  st.color = Rgb(0x333333);
  auto it = doc.styles.find(Lower(part));
  if (it != doc.styles.end()) {
    if (!it->second.font.empty()) st.font = it->second.font;
    if (it->second.size > 0) st.size = it->second.size;
    if (it->second.color >= 0) st.color = it->second.color;
    st.bold = st.bold || it->second.bold;
    st.italic = it->second.italic;
    st.underline = it->second.underline;
  }
  return st;
}

struct Builder {
  const TChartDoc& doc;
  TChartKind kind;
  TDisplayList out;
  Measure m;

  void Fill(TRect r, int32_t c) { TPrim p; p.kind = TPrimKind::Fill; p.rect = r; p.color = c; out.prims.push_back(std::move(p)); }
  void Line(TPoint a, TPoint b, int32_t c, int w = 1, int dash = 0) {
    TPrim p; p.kind = TPrimKind::Line; p.points = {a, b}; p.color = c; p.width = w; p.dash = dash;
    out.prims.push_back(std::move(p));
  }
  void Text(int x, int y, const WideString& t, const TChartStyle& st, int rotation = 0) {
    if (t.empty()) return;
    TPrim p; p.kind = TPrimKind::Text; p.rect = {x, y, x, y}; p.text = t; p.font = st; p.color = st.color;
    p.rotation = rotation;
    out.prims.push_back(std::move(p));
  }
  void TextCentred(int cx, int y, const WideString& t, const TChartStyle& st) { Text(cx - m.W(st, t) / 2, y, t, st); }
};

bool IsBarKind(TChartKind k) { return k == TChartKind::Bar || k == TChartKind::StackedBar || k == TChartKind::StackedBar3D; }
bool IsStackedKind(TChartKind k) {
  return k == TChartKind::StackedColumn || k == TChartKind::StackedBar || k == TChartKind::StackedArea ||
         k == TChartKind::StackedColumnLineDualY || k == TChartKind::StackedColumn3D || k == TChartKind::StackedBar3D ||
         k == TChartKind::StackedColumn3DLineDualY;
}

enum class Draw { Column, Line, Spline, Area, SplineArea };

Draw DrawOf(TChartKind kind, const TChartDataSet& ds) {
  switch (kind) {
    case TChartKind::Line: case TChartKind::MultiAxisLine: return Draw::Line;
    case TChartKind::Spline: return Draw::Spline;
    case TChartKind::Area: case TChartKind::StackedArea: return Draw::Area;
    case TChartKind::SplineArea: return Draw::SplineArea;
    case TChartKind::Combi: case TChartKind::CombiDualY: case TChartKind::StackedColumnLineDualY:
    case TChartKind::Combi3D: case TChartKind::Combi3DDualY: case TChartKind::StackedColumn3DLineDualY:
      if (ds.renderAs == u"line") return Draw::Line;
      if (ds.renderAs == u"area") return Draw::Area;
      if (ds.renderAs == u"column") return Draw::Column;
      return ds.secondary ? Draw::Line : Draw::Column;
    default: return Draw::Column;
  }
}

// Clamped Catmull-Rom: the curve through the points, each piece kept within its two end values
// so it never overshoots the data.
std::vector<TPoint> Spline(const std::vector<TPoint>& p) {
  if (p.size() < 3) return p;
  std::vector<TPoint> out;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const TPoint& p0 = p[i == 0 ? 0 : i - 1];
    const TPoint& p1 = p[i];
    const TPoint& p2 = p[i + 1];
    const TPoint& p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
    const int steps = std::clamp(std::abs(p2.X - p1.X) / 3, 1, 16);
    for (int s = 0; s < steps; ++s) {
      const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
      auto cr = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      double x = cr(p0.X, p1.X, p2.X, p3.X), y = cr(p0.Y, p1.Y, p2.Y, p3.Y);
      y = std::clamp(y, double(std::min(p1.Y, p2.Y)), double(std::max(p1.Y, p2.Y)));
      out.push_back({int(std::lround(x)), int(std::lround(y))});
    }
  }
  out.push_back(p.back());
  return out;
}

// Many points: the line keeps, per pixel column, its first, lowest, highest and last point.
std::vector<TPoint> ReduceByColumn(const std::vector<TPoint>& pts) {
  if (pts.size() < 4) return pts;
  std::vector<TPoint> out;
  size_t i = 0;
  while (i < pts.size()) {
    size_t j = i;
    int lo = pts[i].Y, hi = pts[i].Y;
    TPoint plo = pts[i], phi = pts[i];
    while (j < pts.size() && pts[j].X == pts[i].X) {
      if (pts[j].Y < lo) { lo = pts[j].Y; plo = pts[j]; }
      if (pts[j].Y > hi) { hi = pts[j].Y; phi = pts[j]; }
      ++j;
    }
    out.push_back(pts[i]);
    if (j - i > 1) {
      if (plo != pts[i] && plo != pts[j - 1]) out.push_back(plo);
      if (phi != pts[i] && phi != pts[j - 1] && phi != plo) out.push_back(phi);
      out.push_back(pts[j - 1]);
    }
    i = j;
  }
  return out;
}

struct Axis {
  TAxisScale scale;
  TNumberFormat fmt;
  bool used = false;
  double Lo() const { return scale.lower; }
  double Hi() const { return scale.upper; }
};

// ---- pies, doughnuts, funnels and gauges --------------------------------------------------------


// The colour moved towards white (f > 0) or black (f < 0) by the share |f|.
int32_t Shade(int32_t c, double f) {
  auto mix = [&](int v) { return std::clamp(int(std::lround(f >= 0 ? v + (255 - v) * f : v * (1 + f))), 0, 255); };
  return mix(GetRValue(c)) | (mix(GetGValue(c)) << 8) | (mix(GetBValue(c)) << 16);
}

TRect BoundsOf(const std::vector<TPoint>& pts) {
  TRect r{pts.empty() ? 0 : pts[0].X, pts.empty() ? 0 : pts[0].Y, 0, 0};
  r.Right = r.Left;
  r.Bottom = r.Top;
  for (const TPoint& p : pts) {
    r.Left = std::min(r.Left, p.X); r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X + 1); r.Bottom = std::max(r.Bottom, p.Y + 1);
  }
  return r;
}

bool InPolygon(const std::vector<TPoint>& poly, TPoint p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const TPoint& a = poly[i];
    const TPoint& c = poly[j];
    if ((a.Y > p.Y) != (c.Y > p.Y) && p.X < double(c.X - a.X) * (p.Y - a.Y) / double(c.Y - a.Y) + a.X) in = !in;
  }
  return in;
}

void AddPolygon(Builder& b, std::vector<TPoint> pts, int32_t color, int32_t outline = -1, int width = 0) {
  TPrim p; p.kind = TPrimKind::Polygon; p.points = std::move(pts); p.color = color;
  p.color2 = outline; p.width = outline >= 0 ? width : 0;
  b.out.prims.push_back(std::move(p));
}

void AddDisc(Builder& b, TRect r, int32_t color, int32_t outline = -1, int width = 0) {
  TPrim p; p.kind = TPrimKind::Disc; p.rect = r; p.color = color; p.color2 = outline; p.width = outline >= 0 ? width : 0;
  b.out.prims.push_back(std::move(p));
}

// A point of an ellipse at an angle measured clockwise from 12 o'clock.
TPoint OnEllipse(double cx, double cy, double rx, double ry, double deg) {
  const double a = deg * std::numbers::pi / 180;
  return {int(std::lround(cx + rx * std::sin(a))), int(std::lround(cy - ry * std::cos(a)))};
}

// The arc's points from a0 to a1 (clockwise degrees), about three degrees apart.
std::vector<TPoint> ArcPoints(double cx, double cy, double rx, double ry, double a0, double a1) {
  const int steps = std::max(1, int(std::ceil(std::abs(a1 - a0) / 3)));
  std::vector<TPoint> pts;
  pts.reserve(size_t(steps) + 1);
  for (int k = 0; k <= steps; ++k) {
    TPoint p = OnEllipse(cx, cy, rx, ry, a0 + (a1 - a0) * k / steps);
    if (pts.empty() || pts.back() != p) pts.push_back(p);
  }
  return pts;
}

// Labels beside a shape: each wants its vertical place; moved apart down the side so none
// overlaps, and up again from the bottom. Returns the tops, in the order given.
std::vector<int> SpreadLabels(const std::vector<int>& wanted, int rowH, int top, int bottom) {
  std::vector<size_t> order(wanted.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return wanted[a] < wanted[c]; });
  std::vector<int> y(wanted.size());
  int next = top;
  for (size_t i : order) { y[i] = std::max(wanted[i], next); next = y[i] + rowH; }
  int limit = bottom;
  for (size_t k = order.size(); k-- > 0;) {
    const size_t i = order[k];
    y[i] = std::min(y[i], limit - rowH);
    limit = y[i];
  }
  return y;
}

// Legend rows under the shapes: one entry per item (a colour box and its text), "+ N more" when
// they do not fit in a third of the height. Returns the room left above it.
TRect ItemLegend(Builder& b, TRect area, const std::vector<std::pair<WideString, int32_t>>& items) {
  if (items.empty()) return area;
  const TChartStyle st = StyleOf(b.doc, u"Legend", 8, false);
  const int th = b.m.H(st), sw = 10, gap = 4, rowH = std::max(th, sw) + 4;
  if (Lower(b.doc.Attr(u"legendPosition", u"BOTTOM")) == u"right") {
    // One column on the right, its last row "+ N more" when the height is short.
    const int maxW = std::max(40, area.Width() / 3);
    const int rows = std::max(1, area.Height() / rowH);
    std::vector<std::pair<WideString, int32_t>> shown;
    bool more = false;
    for (size_t k = 0; k < items.size(); ++k) {
      if (int(k) == rows - 1 && items.size() > size_t(rows)) {
        shown.push_back({u"+ " + Utf8ToWide(std::to_string(items.size() - k)) + u" more", -1});
        more = true;
        break;
      }
      shown.push_back({b.m.Fit(st, items[k].first, maxW - sw - gap - 12), items[k].second});
    }
    int colW = 0;
    for (const auto& e : shown) colW = std::max(colW, sw + gap + b.m.W(st, e.first) + 12);
    const int x = area.Right - colW;
    int y = area.Top + std::max(0, (area.Height() - int(shown.size()) * rowH) / 2);
    for (size_t k = 0; k < shown.size(); ++k, y += rowH) {
      const bool last = more && k + 1 == shown.size();
      const int cy = y + rowH / 2;
      if (!last) b.Fill({x, cy - sw / 2, x + sw, cy - sw / 2 + sw}, shown[k].second);
      b.Text(x + (last ? 0 : sw + gap), cy - th / 2, shown[k].first, st);
    }
    area.Right = x - 6;
    return area;
  }
  const int avail = area.Width();
  const int maxRows = std::max(1, area.Height() / 3 / rowH);
  auto entryWidth = [&](const WideString& t) { return sw + gap + b.m.W(st, t) + 12; };
  struct Entry { WideString text; int32_t color; bool more; int w; };
  std::vector<std::vector<Entry>> rows(1);
  std::vector<int> rowW(1, 0);
  size_t shown = 0;
  for (const auto& [name, color] : items) {
    WideString t = b.m.Fit(st, name, avail - sw - gap - 12);
    const int w = entryWidth(t);
    if (rowW.back() + w > avail && !rows.back().empty()) {
      if (int(rows.size()) == maxRows) break;
      rows.emplace_back();
      rowW.push_back(0);
    }
    rows.back().push_back({t, color, false, w});
    rowW.back() += w;
    ++shown;
  }
  if (shown < items.size()) {
    size_t hidden = items.size() - shown;
    auto more = [&](size_t n) { return u"+ " + Utf8ToWide(std::to_string(n)) + u" more"; };
    while (!rows.back().empty() && rowW.back() + entryWidth(more(hidden)) > avail) {
      rowW.back() -= rows.back().back().w;
      rows.back().pop_back();
      ++hidden;
    }
    rows.back().push_back({more(hidden), 0, true, entryWidth(more(hidden))});
    rowW.back() += rows.back().back().w;
  }
  const int y0 = area.Bottom - int(rows.size()) * rowH;
  for (size_t r = 0; r < rows.size(); ++r) {
    int x = area.Left + (avail - rowW[r]) / 2;
    const int cy = y0 + int(r) * rowH + rowH / 2;
    for (const Entry& e : rows[r]) {
      if (!e.more) b.Fill({x, cy - sw / 2, x + sw, cy - sw / 2 + sw}, e.color);
      b.Text(x + (e.more ? 0 : sw + gap), cy - th / 2, e.text, st);
      x += e.w;
    }
  }
  area.Bottom = y0 - 6;
  return area;
}

void NoData(Builder& b, TRect area) {
  const TChartStyle st = StyleOf(b.doc, u"DataLabels", 8, false);
  b.TextCentred((area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2 - b.m.H(st) / 2, u"No data to display.", st);
}

// The items of a flat chart shown as slices: positive values only, in document order.
struct Slice {
  size_t set;
  double value;
  int32_t color;
};

int32_t SetColor(const TChartDoc& doc, size_t k) {
  const int32_t c = ParseChartColor(doc.dataSets[0].sets[k].color);
  return c >= 0 ? c : PaletteColor(k);
}

std::vector<Slice> PositiveSlices(const TChartDoc& doc) {
  std::vector<Slice> out;
  if (doc.dataSets.empty()) return out;
  const auto& sets = doc.dataSets[0].sets;
  for (size_t k = 0; k < sets.size(); ++k)
    if (sets[k].hasValue && sets[k].value > 0 && std::isfinite(sets[k].value)) out.push_back({k, sets[k].value, SetColor(doc, k)});
  return out;
}

// The text beside a slice: its label and value as the flags ask.
WideString SliceText(const TChartDoc& doc, const TChartSet& s, const TNumberFormat& fmt) {
  const bool labels = doc.Flag(u"showLabels", true), values = doc.Flag(u"showValues", true);
  WideString t = labels ? s.label : WideString();
  if (values) t += (t.empty() ? u"" : u", ") + FormatChartNumber(s.value, fmt);
  return t;
}

void AddSliceHit(Builder& b, const TChartSet& s, const TNumberFormat& fmt, std::vector<TPoint> poly) {
  THitRegion h;
  h.rect = BoundsOf(poly);
  h.polygon = std::move(poly);
  h.series = b.doc.dataSets[0].seriesName;
  h.label = s.label;
  h.valueText = FormatChartNumber(s.value, fmt);
  h.link = s.link;
  b.out.hits.push_back(std::move(h));
}

void LayoutPie(Builder& b, TRect area, bool doughnut, bool threeD) {
  const TChartDoc& doc = b.doc;
  const std::vector<Slice> slices = PositiveSlices(doc);
  if (slices.empty()) { NoData(b, area); return; }
  const TNumberFormat fmt = NumberFormatOf(doc, false);
  // Every item keeps its legend entry, also those left out of the pie.
  if (doc.Flag(u"showLegend", true)) {
    std::vector<std::pair<WideString, int32_t>> items;
    const auto& sets = doc.dataSets[0].sets;
    for (size_t k = 0; k < sets.size(); ++k) items.push_back({sets[k].label, SetColor(doc, k)});
    area = ItemLegend(b, area, items);
  }
  // Shares of the largest value, so that no sum of huge values overflows.
  double maxV = 0, total = 0;
  for (const Slice& s : slices) maxV = std::max(maxV, s.value);
  for (const Slice& s : slices) total += s.value / maxV;
  const TChartStyle st = StyleOf(doc, u"DataLabels", 8, false);
  const int th = b.m.H(st), rowH = th + 1;
  std::vector<WideString> texts;
  int maxW = 0;
  for (const Slice& s : slices) {
    texts.push_back(SliceText(doc, doc.dataSets[0].sets[s.set], fmt));
    maxW = std::max(maxW, b.m.W(st, texts.back()));
  }
  const bool anyText = maxW > 0;
  const int textRoom = anyText ? std::min(maxW, area.Width() / 4) + 24 : 4;
  const double tilt = threeD ? 0.55 : 1.0;
  const double rimShare = threeD ? 0.12 : 0.0;
  const int vRoom = anyText ? th + 8 : 4;
  double rx = std::min((area.Width() - 2.0 * textRoom) / 2, (area.Height() - 2.0 * vRoom) / (2 * tilt + rimShare));
  if (rx < 8) { NoData(b, area); return; }
  const double ry = rx * tilt, rim = rx * rimShare;
  const double cx = (area.Left + area.Right) / 2.0, cy = (area.Top + area.Bottom) / 2.0 - rim / 2;
  const double hole = doughnut ? 0.5 : 0;
  struct Arc { double a0, a1; };
  std::vector<Arc> arcs;
  double at = 0;
  for (const Slice& s : slices) {
    const double sweep = 360 * (s.value / maxV) / total;
    arcs.push_back({at, slices.size() == 1 ? 360.0 : at + sweep});
    at += sweep;
  }
  // The walls of a 3D pie: the outer rim on the front half, a doughnut's inner wall on the back.
  auto wall = [&](const Arc& a, double r, bool front, int32_t color) {
    const std::vector<TPoint> pts = ArcPoints(cx, cy, r, r * tilt, a.a0, a.a1);
    std::vector<TPoint> run;
    auto flush = [&]() {
      if (run.size() >= 2) {
        std::vector<TPoint> poly = run;
        for (size_t k = run.size(); k-- > 0;) poly.push_back({run[k].X, run[k].Y + int(std::lround(rim))});
        AddPolygon(b, std::move(poly), color);
      }
      run.clear();
    };
    for (const TPoint& p : pts) {
      if ((p.Y >= cy) == front) run.push_back(p);
      else flush();
    }
    flush();
  };
  if (threeD) {
    for (size_t k = 0; k < slices.size(); ++k)
      if (doughnut) wall(arcs[k], rx * hole, false, Shade(slices[k].color, -0.45));
    for (size_t k = 0; k < slices.size(); ++k) wall(arcs[k], rx, true, Shade(slices[k].color, -0.3));
  }
  for (size_t k = 0; k < slices.size(); ++k) {
    std::vector<TPoint> poly = ArcPoints(cx, cy, rx, ry, arcs[k].a0, arcs[k].a1);
    const bool full = slices.size() == 1;
    if (doughnut) {
      std::vector<TPoint> inner = ArcPoints(cx, cy, rx * hole, ry * hole, arcs[k].a0, arcs[k].a1);
      poly.insert(poly.end(), inner.rbegin(), inner.rend());
    } else if (!full) {
      poly.push_back({int(std::lround(cx)), int(std::lround(cy))});
    }
    // A whole ring has no edge to outline: its seam would show.
    if (full && doughnut) AddPolygon(b, poly, slices[k].color);
    else AddPolygon(b, poly, slices[k].color, Rgb(0xFFFFFF), 1);
    AddSliceHit(b, doc.dataSets[0].sets[slices[k].set], fmt, std::move(poly));
  }
  if (!anyText) return;
  // Labels outside, each side spread so that none overlaps; the smallest slices lose theirs
  // when a side has no room for all.
  const int capacity = std::max(1, (area.Height()) / rowH);
  for (int side = 0; side < 2; ++side) {
    std::vector<size_t> items;
    for (size_t k = 0; k < slices.size(); ++k) {
      const double mid = slices.size() == 1 ? 90 : (arcs[k].a0 + arcs[k].a1) / 2;
      if (!texts[k].empty() && (mid < 180) == (side == 0)) items.push_back(k);
    }
    if (int(items.size()) > capacity) {
      std::vector<size_t> bySize = items;
      std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t c) { return slices[a].value > slices[c].value; });
      bySize.resize(size_t(capacity));
      std::sort(bySize.begin(), bySize.end());
      items = bySize;
    }
    std::vector<int> wanted;
    std::vector<TPoint> edges, elbows;
    for (size_t k : items) {
      const double mid = slices.size() == 1 ? 90 : (arcs[k].a0 + arcs[k].a1) / 2;
      TPoint e = OnEllipse(cx, cy, rx, ry, mid);
      if (threeD && e.Y > cy) e.Y += int(std::lround(rim / 2));
      const TPoint q = OnEllipse(cx, cy + (e.Y > cy ? rim / 2 : 0), rx + 12, ry + 12 * tilt, mid);
      edges.push_back(e);
      elbows.push_back(q);
      wanted.push_back(q.Y - th / 2);
    }
    const std::vector<int> tops = SpreadLabels(wanted, rowH, area.Top, area.Bottom);
    const int textX = side == 0 ? int(std::lround(cx + rx + 20)) : int(std::lround(cx - rx - 20));
    const int avail = side == 0 ? area.Right - textX : textX - area.Left;
    for (size_t n = 0; n < items.size(); ++n) {
      const WideString t = b.m.Fit(st, texts[items[n]], std::max(8, avail));
      const int w = b.m.W(st, t);
      const int ly = tops[n] + th / 2;
      TPrim c; c.kind = TPrimKind::Polyline; c.color = Rgb(0x999999);
      c.points = {edges[n], elbows[n], {textX + (side == 0 ? -3 : 3), ly}};
      b.out.prims.push_back(std::move(c));
      b.Text(side == 0 ? textX : textX - w, tops[n], t, st);
    }
  }
}

void LayoutFunnel(Builder& b, TRect area, bool sliced) {
  const TChartDoc& doc = b.doc;
  const std::vector<Slice> slices = PositiveSlices(doc);
  if (slices.empty()) { NoData(b, area); return; }
  const TNumberFormat fmt = NumberFormatOf(doc, false);
  const TChartStyle st = StyleOf(doc, u"DataLabels", 8, false);
  const int th = b.m.H(st);
  std::vector<WideString> texts;
  int maxW = 0;
  double maxV = 0, total = 0;
  for (const Slice& s : slices) {
    texts.push_back(SliceText(doc, doc.dataSets[0].sets[s.set], fmt));
    maxW = std::max(maxW, b.m.W(st, texts.back()));
    maxV = std::max(maxV, s.value);
  }
  for (const Slice& s : slices) total += s.value / maxV;
  const int textRoom = maxW > 0 ? std::min(maxW, area.Width() / 3) + 16 : 0;
  const int fw = area.Width() - textRoom;
  const int n = int(slices.size());
  const int gap = sliced ? std::min(6, area.Height() / (4 * n)) : 0;
  const double h = area.Height() - double(gap) * (n - 1);
  if (fw < 10 || h < n) { NoData(b, area); return; }
  const double cx = area.Left + fw / 2.0;
  // Heights by value unless streamlined (equal heights, widths by value); the funnel narrows to
  // a neck of a quarter of its width.
  const bool streamlined = doc.Flag(u"streamlinedData", true);
  const bool sameSlant = doc.Flag(u"useSameSlantAngle", false);
  const double neck = fw * 0.25;
  std::vector<double> y(size_t(n) + 1), wTop(static_cast<size_t>(n)), wBottom(static_cast<size_t>(n));
  y[0] = area.Top;
  for (int k = 0; k < n; ++k) {
    const double hk = streamlined ? h / n : h * (slices[size_t(k)].value / maxV) / total;
    y[size_t(k) + 1] = y[size_t(k)] + hk + (k + 1 < n ? gap : 0);
  }
  for (int k = 0; k < n; ++k) {
    const size_t i = size_t(k);
    if (streamlined) {
      wTop[i] = std::max(neck, fw * slices[i].value / maxV);
      wBottom[i] = k + 1 < n ? std::max(neck, fw * slices[i + 1].value / maxV) : neck;
    } else if (sameSlant) {
      // One slant for the whole funnel: widths fall with the height drawn so far.
      auto at = [&](double yy) { return fw - (fw - neck) * (yy - area.Top) / (area.Bottom - area.Top); };
      wTop[i] = at(y[i]);
      wBottom[i] = at(y[i + 1] - (k + 1 < n ? gap : 0));
    } else {
      // Each slice narrows by the same width, whatever its height.
      wTop[i] = fw - (fw - neck) * k / n;
      wBottom[i] = fw - (fw - neck) * (k + 1) / n;
    }
  }
  std::vector<int> wanted;
  for (int k = 0; k < n; ++k) {
    const size_t i = size_t(k);
    const int y0 = int(std::lround(y[i])), y1 = std::max(y0 + 1, int(std::lround(y[i + 1] - (k + 1 < n ? gap : 0))));
    std::vector<TPoint> poly = {{int(std::lround(cx - wTop[i] / 2)), y0}, {int(std::lround(cx + wTop[i] / 2)), y0},
                                {int(std::lround(cx + wBottom[i] / 2)), y1}, {int(std::lround(cx - wBottom[i] / 2)), y1}};
    AddPolygon(b, poly, slices[i].color, Shade(slices[i].color, -0.25), 1);
    AddSliceHit(b, doc.dataSets[0].sets[slices[i].set], fmt, std::move(poly));
    wanted.push_back((y0 + y1) / 2 - th / 2);
  }
  if (maxW == 0) return;
  const int textX = area.Left + fw + 12;
  // Thin slices push their labels apart; the smallest lose theirs when the side is full.
  std::vector<size_t> items;
  for (size_t i = 0; i < slices.size(); ++i) items.push_back(i);
  const int capacity = std::max(1, area.Height() / (th + 1));
  if (int(items.size()) > capacity) {
    std::stable_sort(items.begin(), items.end(), [&](size_t a, size_t c) { return slices[a].value > slices[c].value; });
    items.resize(size_t(capacity));
    std::sort(items.begin(), items.end());
  }
  std::vector<int> want;
  for (size_t i : items) want.push_back(wanted[i]);
  const std::vector<int> tops = SpreadLabels(want, th + 1, area.Top, area.Bottom);
  for (size_t k = 0; k < items.size(); ++k) {
    const size_t i = items[k];
    const int edge = int(std::lround(cx + (wTop[i] + wBottom[i]) / 4));
    b.Line({edge + 2, wanted[i] + th / 2}, {textX - 3, tops[k] + th / 2}, Rgb(0xBBBBBB));
    b.Text(textX, tops[k], b.m.Fit(st, texts[i], std::max(8, area.Right - textX)), st);
  }
}

// A custom object's place: a number, or the size words the host fills in.
double PlaceOf(const WideString& text, int width, int height, double def) {
  const WideString k = Lower(text);
  if (k == u"mor_flash_width") return width;
  if (k == u"mor_flash_height") return height;
  if (k == u"mor_flash_center_x") return width / 2.0;
  if (k == u"mor_flash_center_y") return height / 2.0;
  double v = 0;
  // Places far outside any picture are kept within reach of the pixel grid.
  return std::clamp(ParseChartNumber(text, v) ? v : def, -1e6, 1e6);
}

// A whole number from an attribute, kept within lo and hi.
int IntOf(const TChartAttrs& a, std::u16string_view name, double def, int lo, int hi) {
  return int(std::clamp(NumberOf(a, name, def), double(lo), double(hi)));
}
int IntOf(const TChartDoc& doc, std::u16string_view name, double def, int lo, int hi) {
  return int(std::clamp(doc.Number(name, def), double(lo), double(hi)));
}

bool TruthAttr(const TChartAttrs& a, std::u16string_view name, bool def) {
  const WideString v = Lower(AttrOf(a, name));
  if (v == u"1" || v == u"true") return true;
  if (v == u"0" || v == u"false") return false;
  return def;
}

void CustomObjects(Builder& b, bool below) {
  const int W = b.out.width, H = b.out.height;
  for (const TChartObjectGroup& g : b.doc.objectGroups) {
    const double gx = PlaceOf(AttrOf(g.attrs, u"xpos"), W, H, 0), gy = PlaceOf(AttrOf(g.attrs, u"ypos"), W, H, 0);
    for (const TChartAttrs& o : g.objects) {
      // An object's own flag wins over its group's; texts go above the gauge unless told.
      const bool objBelow = TruthAttr(o, u"showbelowchart", TruthAttr(g.attrs, u"showbelowchart", false));
      if (objBelow != below) continue;
      const WideString type = Lower(AttrOf(o, u"type"));
      const double x = gx + PlaceOf(AttrOf(o, u"xpos"), W, H, 0), y = gy + PlaceOf(AttrOf(o, u"ypos"), W, H, 0);
      if (type == u"rectangle") {
        const double x2 = gx + PlaceOf(AttrOf(o, u"toxpos"), W, H, x - gx), y2 = gy + PlaceOf(AttrOf(o, u"toypos"), W, H, y - gy);
        TRect r{int(std::lround(std::min(x, x2))), int(std::lround(std::min(y, y2))), int(std::lround(std::max(x, x2))),
                int(std::lround(std::max(y, y2)))};
        if (IsRectEmpty(r)) continue;
        const std::vector<int32_t> fill = ParseChartColors(AttrOf(o, u"fillcolor"));
        const int radius = std::min(IntOf(o, u"radius", 0, 0, 1 << 20), std::min(r.Width(), r.Height()) / 2);
        const bool border = TruthAttr(o, u"showborder", false);
        const int32_t bc = ParseChartColor(AttrOf(o, u"bordercolor"));
        const int thick = IntOf(o, u"borderthickness", 1, 1, 20);
        if (radius > 0) {
          // Rounded corners: the outline of quarter arcs, filled with the first colour.
          std::vector<TPoint> poly;
          const double cxs[4] = {double(r.Right - radius), double(r.Right - radius), double(r.Left + radius), double(r.Left + radius)};
          const double cys[4] = {double(r.Top + radius), double(r.Bottom - radius), double(r.Bottom - radius), double(r.Top + radius)};
          for (int q = 0; q < 4; ++q) {
            std::vector<TPoint> a = ArcPoints(cxs[q], cys[q], radius, radius, 90.0 * q, 90.0 * (q + 1));
            poly.insert(poly.end(), a.begin(), a.end());
          }
          AddPolygon(b, std::move(poly), fill.empty() ? Rgb(0xFFFFFF) : fill[0], border ? (bc >= 0 ? bc : Rgb(0x666666)) : -1, thick);
          continue;
        }
        if (fill.size() >= 2 && TruthAttr(o, u"fillasgradient", false)) {
          TPrim p; p.kind = TPrimKind::Gradient; p.rect = r; p.color = fill[0]; p.color2 = fill.back();
          p.angle = NumberOf(o, u"filldegree", 0);
          b.out.prims.push_back(std::move(p));
        } else if (!fill.empty()) {
          b.Fill(r, fill[0]);
        }
        if (border)
          for (int k = 0; k < thick && r.Width() > 2 * k && r.Height() > 2 * k; ++k) {
            TPrim p; p.kind = TPrimKind::Frame; p.rect = {r.Left + k, r.Top + k, r.Right - k, r.Bottom - k};
            p.color = bc >= 0 ? bc : Rgb(0x666666);
            b.out.prims.push_back(std::move(p));
          }
      } else if (type == u"text") {
        const WideString label = AttrOf(o, u"label");
        if (label.empty()) continue;
        TChartStyle st;
        st.font = AttrOf(o, u"fontface");
        if (st.font.empty()) st.font = AttrOf(o, u"font");
        st.size = IntOf(o, u"size", NumberOf(o, u"fontsize", 10), 4, 72);
        int32_t c = ParseChartColor(AttrOf(o, u"fontcolor"));
        if (c < 0) c = ParseChartColor(AttrOf(o, u"color"));
        st.color = c >= 0 ? c : Rgb(0x333333);
        st.bold = TruthAttr(o, u"isbold", TruthAttr(o, u"bold", false));
        st.italic = TruthAttr(o, u"isitalic", TruthAttr(o, u"italic", false));
        st.underline = TruthAttr(o, u"isunderline", TruthAttr(o, u"underline", false));
        const WideString t = b.m.Fit(st, label, W);
        const int w = b.m.W(st, t);
        const WideString align = Lower(AttrOf(o, u"align"));
        const int left = align == u"left" ? int(std::lround(x)) : align == u"right" ? int(std::lround(x)) - w : int(std::lround(x)) - w / 2;
        // The place is the text's vertical middle.
        b.Text(left, int(std::lround(y)) - b.m.H(st) / 2, t, st);
      }
    }
  }
}

void LayoutGauge(Builder& b) {
  const TChartDoc& doc = b.doc;
  const int W = b.out.width, H = b.out.height;
  CustomObjects(b, true);
  // The gauge is designed at origW x origH and scaled, centred, to the size drawn.
  const double ow = std::clamp(doc.Number(u"origW", W), 10.0, 1e5), oh = std::clamp(doc.Number(u"origH", H), 10.0, 1e5);
  const double s = std::min(W / ow, H / oh);
  const double ox = (W - ow * s) / 2, oy = (H - oh * s) / 2;
  const double topMargin = std::clamp(doc.Number(u"chartTopMargin", 10), 0.0, oh / 2);
  double lower = doc.Number(u"lowerLimit", 0), upper = doc.Number(u"upperLimit", 100);
  if (!(upper > lower) || !std::isfinite(upper - lower)) upper = lower + 1;
  double start = std::clamp(doc.Number(u"gaugeStartAngle", 225), -720.0, 720.0);
  double end = std::clamp(doc.Number(u"gaugeEndAngle", -45), -720.0, 720.0);
  if (start == end) end = start - 270;
  // How far the arc reaches above and below its centre and to the sides (angles counter-
  // clockwise from 3 o'clock, as the attributes give them).
  double above = 0, below = 0, side = 0;
  const int nSample = 180;
  for (int k = 0; k <= nSample; ++k) {
    const double a = (start + (end - start) * k / nSample) * std::numbers::pi / 180;
    above = std::max(above, std::sin(a));
    below = std::max(below, -std::sin(a));
    side = std::max(side, std::abs(std::cos(a)));
  }
  const double margin = 15;
  const double R0 = std::max(10.0, std::min((ow / 2 - margin) / std::max(0.1, side), (oh - topMargin - margin) / std::max(0.5, above + below)));
  const double cx = ox + s * ow / 2, cy = oy + s * (topMargin + above * R0), R = R0 * s;
  auto angleOf = [&](double v) { return (start + (std::clamp(v, lower, upper) - lower) / (upper - lower) * (end - start)) * std::numbers::pi / 180; };
  auto at = [&](double v, double r) {
    const double a = angleOf(v);
    return TPoint{int(std::lround(cx + r * std::cos(a))), int(std::lround(cy - r * std::sin(a)))};
  };
  // The band between two values at radii r0 (outer) and r1 (inner).
  auto band = [&](double v0, double v1, double r0, double r1) {
    std::vector<TPoint> outer, inner;
    const int steps = std::max(2, int(std::ceil(std::abs(angleOf(v1) - angleOf(v0)) * 180 / std::numbers::pi / 3)));
    for (int k = 0; k <= steps; ++k) {
      const double v = v0 + (v1 - v0) * k / steps;
      outer.push_back(at(v, r0));
      inner.push_back(at(v, r1));
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
  };
  const double bandIn = R * 0.86;
  if (doc.colorRanges.empty()) {
    AddPolygon(b, band(lower, upper, R, bandIn), Rgb(0xCCCCCC));
  } else {
    for (size_t k = 0; k < doc.colorRanges.size(); ++k) {
      const TChartAttrs& c = doc.colorRanges[k];
      const double v0 = std::clamp(NumberOf(c, u"minvalue", lower), lower, upper), v1 = std::clamp(NumberOf(c, u"maxvalue", upper), lower, upper);
      if (!(v1 > v0)) continue;
      const int32_t col = ParseChartColor(AttrOf(c, u"code"));
      AddPolygon(b, band(v0, v1, R, bandIn), col >= 0 ? col : PaletteColor(k));
    }
  }
  {
    TPrim rim; rim.kind = TPrimKind::Polyline; rim.color = Rgb(0x999999);
    std::vector<TPoint> pts = band(lower, upper, R, R);
    pts.resize(pts.size() / 2);
    rim.points = std::move(pts);
    b.out.prims.push_back(std::move(rim));
  }
  // Major tick marks with their values, inside the arc unless told otherwise.
  TNumberFormat tickFmt = NumberFormatOf(doc, false);
  tickFmt.decimals = IntOf(doc, u"tickMarkDecimalPrecision", 0, 0, 10);
  tickFmt.forceDecimals = true;
  TNumberFormat valueFmt = NumberFormatOf(doc, false);
  if (doc.HasAttr(u"decimalPrecision")) valueFmt.decimals = IntOf(doc, u"decimalPrecision", 0, 0, 10);
  TChartStyle tickStyle = StyleOf(doc, u"TickValues", 8, false);
  tickStyle.size = std::clamp(int(std::lround(tickStyle.size * std::max(1.0, s))), 6, 40);
  const int th = b.m.H(tickStyle);
  const int ticks = IntOf(doc, u"majorTMNumber", 5, 2, 100);
  const bool inside = doc.Flag(u"placeValuesInside", false);
  const int tickW = std::max(1, int(std::lround(2 * s)));
  for (int k = 0; k < ticks; ++k) {
    const double v = lower + (upper - lower) * k / (ticks - 1);
    b.Line(at(v, bandIn), at(v, bandIn - 8 * s), Rgb(0x555555), tickW);
    const WideString t = FormatChartNumber(v, tickFmt);
    const int w = b.m.W(tickStyle, t);
    // The text's centre sits off the tick by half its diagonal, so its nearest corner clears it.
    const double off = std::hypot(w / 2.0, th / 2.0) + 3;
    const TPoint p = inside ? at(v, bandIn - 8 * s - off) : at(v, R + off);
    b.Text(p.X - w / 2, p.Y - th / 2, t, tickStyle);
  }
  // Trend points: a marker on the rim with its tool text.
  for (const TChartAttrs& pt : doc.points) {
    const double v = NumberOf(pt, u"value", NAN);
    if (std::isnan(v) || !TruthAttr(pt, u"usemarker", true)) continue;
    const int mr = std::clamp(int(std::lround(std::clamp(NumberOf(pt, u"markerradius", 5), 0.0, 100.0) * s)), 1, 100);
    const TPoint p = at(v, R);
    const int32_t fill = ParseChartColor(AttrOf(pt, u"markercolor")), line = ParseChartColor(AttrOf(pt, u"color"));
    const int thick = IntOf(pt, u"thickness", 1, 1, 20);
    AddDisc(b, {p.X - mr, p.Y - mr, p.X + mr + 1, p.Y + mr + 1}, fill >= 0 ? fill : Rgb(0xFF5904), line >= 0 ? line : Rgb(0x333333), thick);
    THitRegion h;
    h.point = true; h.at = p; h.radius = mr; h.rect = {p.X - mr, p.Y - mr, p.X + mr + 1, p.Y + mr + 1};
    h.valueText = FormatChartNumber(v, valueFmt);
    h.toolText = AttrOf(pt, u"markertooltext");
    if (h.toolText.empty()) h.toolText = h.valueText;
    b.out.hits.push_back(std::move(h));
  }
  // The needles, then the pivot over their bases.
  const double pivotR = std::clamp(doc.Number(u"pivotRadius", 5), 1.0, 100.0) * s;
  const TChartStyle valueStyle = [&] {
    TChartStyle v = StyleOf(doc, u"Value", 10, true);
    v.size = std::clamp(int(std::lround(v.size * std::max(1.0, s))), 6, 48);
    return v;
  }();
  const bool belowPivot = doc.Flag(u"valueBelowPivot", true);
  int valueRow = 0;
  for (const TChartAttrs& d : doc.dials) {
    const double v = NumberOf(d, u"value", lower);
    const double a = angleOf(v);
    const double ux = std::cos(a), uy = -std::sin(a), nx = -uy, ny = ux;
    const double base = std::clamp(NumberOf(d, u"basewidth", 6), 1.0, 100.0) * s / 2;
    const double top = std::clamp(NumberOf(d, u"topwidth", 1), 0.0, 100.0) * s / 2;
    const double rear = std::clamp(NumberOf(d, u"rearextension", 0), 0.0, 200.0) * s;
    const double len = std::clamp(NumberOf(d, u"radius", R0 * 0.8), 1.0, R0 * 1.2) * s;
    const double bx = cx - ux * rear, by = cy - uy * rear, tx = cx + ux * len, ty = cy + uy * len;
    std::vector<TPoint> poly = {
        {int(std::lround(bx + nx * base)), int(std::lround(by + ny * base))},
        {int(std::lround(tx + nx * top)), int(std::lround(ty + ny * top))},
        {int(std::lround(tx - nx * top)), int(std::lround(ty - ny * top))},
        {int(std::lround(bx - nx * base)), int(std::lround(by - ny * base))}};
    const std::vector<int32_t> colors = ParseChartColors(AttrOf(d, u"bgcolor"));
    const int32_t fill = colors.empty() ? Rgb(0x999999) : colors[0];
    AddPolygon(b, poly, fill, Shade(fill, -0.3), 1);
    if (colors.size() >= 2) b.Line({int(std::lround(bx)), int(std::lround(by))}, {int(std::lround(tx)), int(std::lround(ty))}, colors[1]);
    THitRegion h;
    h.rect = BoundsOf(poly);
    h.polygon = std::move(poly);
    h.valueText = FormatChartNumber(v, valueFmt);
    h.toolText = AttrOf(d, u"tooltext");
    if (h.toolText.empty()) h.toolText = h.valueText;
    h.link = AttrOf(d, u"link");
    b.out.hits.push_back(std::move(h));
    if (TruthAttr(d, u"showvalue", doc.Flag(u"showValue", false))) {
      const WideString t = FormatChartNumber(v, valueFmt);
      const int vh = b.m.H(valueStyle);
      const int y = belowPivot ? int(std::lround(cy + pivotR + 6)) + valueRow * vh : int(std::lround(cy - pivotR - 6)) - (valueRow + 1) * vh;
      b.TextCentred(int(std::lround(cx)), y, t, valueStyle);
      ++valueRow;
    }
  }
  const int32_t pf = ParseChartColor(doc.Attr(u"pivotFillColor"));
  const int pr = int(std::lround(pivotR));
  const int pcx = int(std::lround(cx)), pcy = int(std::lround(cy));
  AddDisc(b, {pcx - pr, pcy - pr, pcx + pr + 1, pcy + pr + 1}, pf >= 0 ? pf : Rgb(0xF1F1F1), Rgb(0x999999), 1);
  CustomObjects(b, false);
}

// ---- 3D columns ---------------------------------------------------------------------------------

// The lit top and the shaded side of a column seen from above and right, and the outline of the
// three faces for its hit region.
std::vector<TPoint> Faces3D(Builder& b, const TRect& r, int depth, int32_t color) {
  const int d = depth;
  AddPolygon(b, {{r.Left, r.Top}, {r.Left + d, r.Top - d}, {r.Right + d, r.Top - d}, {r.Right, r.Top}}, Shade(color, 0.35));
  AddPolygon(b, {{r.Right, r.Top}, {r.Right + d, r.Top - d}, {r.Right + d, r.Bottom - d}, {r.Right, r.Bottom}}, Shade(color, -0.3));
  return {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Left + d, r.Top - d}, {r.Right + d, r.Top - d}, {r.Right + d, r.Bottom - d}, {r.Right, r.Bottom}};
}

bool Is3DKind(TChartKind k) {
  return k == TChartKind::Column3D || k == TChartKind::StackedColumn3D || k == TChartKind::StackedBar3D ||
         k == TChartKind::Combi3D || k == TChartKind::Combi3DDualY || k == TChartKind::StackedColumn3DLineDualY;
}

// A waterfall as a flat column chart: the totals get their values, the steps their colours by
// direction, and each item its floating range from the running total before it to the one after.
TChartDoc WaterfallDoc(const TChartDoc& source, std::vector<std::pair<double, double>>& ranges) {
  TChartDoc doc = source;
  // A waterfall is one series; several are drawn as plain columns.
  if (doc.dataSets.empty() || doc.multiSeries) return doc;
  auto& sets = doc.dataSets[0].sets;
  double running = 0, sinceTotal = 0;
  for (TChartSet& s : sets) {
    if (s.isSum) {
      const double v = s.cumulative ? running : sinceTotal;
      ranges.push_back({s.cumulative ? 0 : running - sinceTotal, running});
      s.value = v;
      s.hasValue = true;
      sinceTotal = 0;
      if (s.color.empty()) s.color = u"008ED6";
      continue;
    }
    if (!s.hasValue || !std::isfinite(s.value)) { ranges.push_back({running, running}); continue; }
    const double next = std::clamp(running + s.value, -1e300, 1e300);
    ranges.push_back({running, next});
    sinceTotal += next - running;
    running = next;
    if (s.color.empty()) s.color = s.value >= 0 ? u"8BBA00" : u"D64646";
  }
  if (doc.Flag(u"showSumAtEnd", true) && !sets.empty() && !sets.back().isSum && sets.size() < kMaxSets) {
    TChartSet t;
    t.label = u"Total";
    t.isSum = true;
    t.hasValue = true;
    t.value = running;
    t.color = u"008ED6";
    sets.push_back(t);
    ranges.push_back({0, running});
  }
  return doc;
}

}  // namespace

TChartKind KindOfMovie(std::u16string_view movie) {
  size_t slash = movie.find_last_of(u"/\\");
  if (slash != std::u16string_view::npos) movie.remove_prefix(slash + 1);
  size_t dot = movie.rfind(u'.');
  if (dot != std::u16string_view::npos) movie = movie.substr(0, dot);
  WideString n = Lower(movie);
  static const std::pair<std::u16string_view, TChartKind> kNames[] = {
      {u"fc_column_2d", TChartKind::Column}, {u"fc_ms_column_2d", TChartKind::Column},
      {u"fc_stacked_column_2d", TChartKind::StackedColumn}, {u"fc_ms_stacked_column_2d", TChartKind::StackedColumn},
      {u"fc_bar_2d", TChartKind::Bar}, {u"fc_ms_bar_2d", TChartKind::Bar},
      {u"fc_stacked_bar_2d", TChartKind::StackedBar},
      {u"fc_line", TChartKind::Line}, {u"fc_ms_line_2d", TChartKind::Line},
      {u"fc_multi_axis_line", TChartKind::MultiAxisLine},
      {u"fc_spline", TChartKind::Spline}, {u"fc_ms_spline", TChartKind::Spline},
      {u"fc_area_2d", TChartKind::Area}, {u"fc_ms_area", TChartKind::Area},
      {u"fc_stacked_area_2d", TChartKind::StackedArea},
      {u"fc_spline_area", TChartKind::SplineArea}, {u"fc_ms_spline_area", TChartKind::SplineArea},
      {u"fc_ms_combi_2d", TChartKind::Combi}, {u"fc_ms_combi_dy_2d", TChartKind::CombiDualY},
      {u"fc_ms_stacked_column_2d_line_dy", TChartKind::StackedColumnLineDualY},
      {u"fc_pie_2d", TChartKind::Pie}, {u"fc_pie_3d", TChartKind::Pie3D},
      {u"fc_doughnut_2d", TChartKind::Doughnut}, {u"fc_doughnut_3d", TChartKind::Doughnut3D},
      {u"fc_funnel", TChartKind::Funnel}, {u"fc_funnel_2", TChartKind::Funnel2},
      {u"fc_waterfall", TChartKind::Waterfall},
      {u"fc_fi2_angular_5", TChartKind::Gauge}, {u"fc_fi2_angular_6", TChartKind::Gauge},
      {u"fc_fi2_angular_51", TChartKind::Gauge}, {u"fc_fi2_angular_52", TChartKind::Gauge},
      {u"fc_column_3d", TChartKind::Column3D}, {u"fc_ms_column_3d", TChartKind::Column3D},
      {u"fc_stacked_column_3d", TChartKind::StackedColumn3D}, {u"fc_ms_stacked_column_3d", TChartKind::StackedColumn3D},
      {u"fc_stacked_bar_3d", TChartKind::StackedBar3D},
      {u"fc_ms_column_line_3d", TChartKind::Combi3D}, {u"fc_ms_column_3d_line_dy", TChartKind::Combi3DDualY},
      {u"fc_stacked_column_3d_line_dy", TChartKind::StackedColumn3DLineDualY},
  };
  for (const auto& [name, k] : kNames)
    if (n == name) return k;
  return TChartKind::Unknown;
}

TDisplayList LayoutChart(const TChartDoc& source, TChartKind kind, int width, int height) {
  const bool waterfall = kind == TChartKind::Waterfall;
  std::vector<std::pair<double, double>> flow;  // a waterfall item's range
  const TChartDoc flowDoc = waterfall ? WaterfallDoc(source, flow) : TChartDoc();
  const TChartDoc& doc = waterfall ? flowDoc : source;
  Builder b{doc, kind, {}, {}};
  b.out.width = width;
  b.out.height = height;
  if (width <= 0 || height <= 0) return std::move(b.out);
  const TRect all{0, 0, width, height};
  // Background and border.
  std::vector<int32_t> bg = ParseChartColors(doc.Attr(u"bgColor"));
  if (bg.size() >= 2) {
    TPrim p; p.kind = TPrimKind::Gradient; p.rect = all; p.color = bg[0]; p.color2 = bg.back();
    p.angle = doc.Number(u"bgAngle", 270);
    b.out.prims.push_back(std::move(p));
  } else {
    b.Fill(all, bg.empty() ? Rgb(0xFFFFFF) : bg[0]);
  }
  if (doc.Flag(u"showBorder", false)) {
    int32_t bc = ParseChartColor(doc.Attr(u"borderColor"));
    TPrim p; p.kind = TPrimKind::Frame; p.rect = all; p.color = bc >= 0 ? bc : Rgb(0x767575);
    b.out.prims.push_back(std::move(p));
  }
  if (kind == TChartKind::Gauge) {
    LayoutGauge(b);
    return std::move(b.out);
  }
  const int margin = 8;
  TRect area{margin, margin, width - margin, height - margin};
  // Caption and sub-caption centred on top.
  const TChartStyle capStyle = StyleOf(doc, u"Caption", 11, true);
  const TChartStyle subStyle = StyleOf(doc, u"SubCaption", 9, true);
  for (auto [text, st] : {std::pair{doc.Attr(u"caption"), capStyle}, std::pair{doc.Attr(u"subCaption"), subStyle}}) {
    if (text.empty()) continue;
    WideString t = b.m.Fit(st, text, area.Width());
    b.TextCentred(width / 2, area.Top, t, st);
    area.Top += b.m.H(st) + 2;
  }
  if (area.Top > margin) area.Top += 4;

  switch (kind) {
    case TChartKind::Pie: case TChartKind::Pie3D: case TChartKind::Doughnut: case TChartKind::Doughnut3D:
      LayoutPie(b, area, kind == TChartKind::Doughnut || kind == TChartKind::Doughnut3D,
                kind == TChartKind::Pie3D || kind == TChartKind::Doughnut3D);
      return std::move(b.out);
    case TChartKind::Funnel: case TChartKind::Funnel2:
      LayoutFunnel(b, area, kind == TChartKind::Funnel2 || doc.Flag(u"isSliced", false));
      return std::move(b.out);
    default: break;
  }
  // What there is to draw.
  const bool multi = doc.multiSeries;
  size_t nCats = multi ? doc.categories.size() : (doc.dataSets.empty() ? 0 : doc.dataSets[0].sets.size());
  for (const auto& ds : doc.dataSets) nCats = std::max(nCats, multi ? std::min(ds.sets.size(), std::max<size_t>(doc.categories.size(), ds.sets.size())) : ds.sets.size());
  bool anyValue = false;
  for (const auto& ds : doc.dataSets)
    for (const auto& s : ds.sets) anyValue = anyValue || s.hasValue;
  const TChartStyle baseStyle = StyleOf(doc, u"DataLabels", 8, false);
  if (!anyValue || nCats == 0 || kind == TChartKind::Unknown) {
    TChartStyle st = baseStyle;
    WideString t = u"No data to display.";
    b.TextCentred(width / 2, (area.Top + area.Bottom) / 2 - b.m.H(st) / 2, t, st);
    return std::move(b.out);
  }
  const bool bars = IsBarKind(kind);
  const bool stacked = IsStackedKind(kind);

  // Legend: its room is taken before the plot so nothing overlaps.
  const TChartStyle legStyle = StyleOf(doc, u"Legend", 8, false);
  std::vector<size_t> legendItems;
  if (multi && doc.Flag(u"showLegend", true))
    for (size_t i = 0; i < doc.dataSets.size(); ++i)
      if (!doc.dataSets[i].seriesName.empty()) legendItems.push_back(i);
  auto seriesColor = [&](size_t i) {
    int32_t c = ParseChartColor(doc.dataSets[i].color);
    return c >= 0 ? c : PaletteColor(i);
  };
  if (!legendItems.empty()) {
    const bool right = Lower(doc.Attr(u"legendPosition", u"BOTTOM")) == u"right";
    const int th = b.m.H(legStyle), sw = 10, gap = 4, rowH = std::max(th, sw) + 4;
    struct Entry { WideString text; size_t ds; bool more; };
    std::vector<Entry> entries;
    std::vector<TRect> boxes;
    auto entryWidth = [&](const WideString& t) { return sw + gap + b.m.W(legStyle, t) + 12; };
    if (right) {
      const int maxW = std::max(40, width / 3);
      const int rows = std::max(1, (area.Height()) / rowH);
      int colW = 0;
      for (size_t k = 0; k < legendItems.size(); ++k) {
        if (static_cast<int>(k) == rows - 1 && legendItems.size() > static_cast<size_t>(rows)) {
          entries.push_back({u"+ " + Utf8ToWide(std::to_string(legendItems.size() - k)) + u" more", 0, true});
          break;
        }
        entries.push_back({b.m.Fit(legStyle, doc.dataSets[legendItems[k]].seriesName, maxW - sw - gap - 12), legendItems[k], false});
      }
      for (auto& e : entries) colW = std::max(colW, entryWidth(e.text));
      const int x = area.Right - colW;
      int y = area.Top + std::max(0, (area.Height() - int(entries.size()) * rowH) / 2);
      for (size_t k = 0; k < entries.size(); ++k) { boxes.push_back({x, y, x + colW, y + rowH}); y += rowH; }
      area.Right = x - 6;
    } else {
      const int maxRows = std::max(1, area.Height() / 3 / rowH);
      std::vector<std::vector<size_t>> rows(1);
      std::vector<int> rowW(1, 0);
      const int avail = area.Width();
      size_t shown = 0;
      for (size_t k = 0; k < legendItems.size(); ++k) {
        WideString t = b.m.Fit(legStyle, doc.dataSets[legendItems[k]].seriesName, avail - sw - gap - 12);
        int w = entryWidth(t);
        if (rowW.back() + w > avail && !rows.back().empty()) {
          if (static_cast<int>(rows.size()) == maxRows) break;
          rows.emplace_back();
          rowW.push_back(0);
        }
        rows.back().push_back(entries.size());
        rowW.back() += w;
        entries.push_back({t, legendItems[k], false});
        ++shown;
      }
      if (shown < legendItems.size()) {
        // The last row ends in "+ N more", dropping entries until it fits.
        auto more = [&](size_t n) { return u"+ " + Utf8ToWide(std::to_string(n)) + u" more"; };
        size_t hidden = legendItems.size() - shown;
        while (!rows.back().empty() && rowW.back() + entryWidth(more(hidden)) > avail) {
          rowW.back() -= entryWidth(entries[rows.back().back()].text);
          rows.back().pop_back();
          entries.pop_back();
          ++hidden;
        }
        rows.back().push_back(entries.size());
        rowW.back() += entryWidth(more(hidden));
        entries.push_back({more(hidden), 0, true});
      }
      int y = area.Bottom - int(rows.size()) * rowH;
      boxes.resize(entries.size());
      for (size_t r = 0; r < rows.size(); ++r) {
        int x = area.Left + (avail - rowW[r]) / 2;
        for (size_t idx : rows[r]) {
          int w = entryWidth(entries[idx].text);
          boxes[idx] = {x, y + int(r) * rowH, x + w, y + int(r + 1) * rowH};
          x += w;
        }
      }
      area.Bottom = y - 6;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const TRect& bx = boxes[i];
      const int cy = (bx.Top + bx.Bottom) / 2;
      if (!entries[i].more) b.Fill({bx.Left, cy - sw / 2, bx.Left + sw, cy - sw / 2 + sw}, seriesColor(entries[i].ds));
      b.Text(bx.Left + (entries[i].more ? 0 : sw + gap), cy - th / 2, entries[i].text, legStyle);
    }
  }

  // Axis names.
  const TChartStyle xNameStyle = StyleOf(doc, u"XAxisName", 9, true);
  const TChartStyle yNameStyle = StyleOf(doc, u"YAxisName", 9, true);
  // On bars the categories run down the left: their name goes there and the values' name below.
  WideString xName = doc.Attr(u"xAxisName");
  WideString yName = doc.Attr(u"PYAxisName");
  if (yName.empty()) yName = doc.Attr(u"yAxisName");
  if (bars) std::swap(xName, yName);
  if (!xName.empty()) {
    b.TextCentred((area.Left + area.Right) / 2, area.Bottom - b.m.H(xNameStyle), b.m.Fit(xNameStyle, xName, area.Width()), xNameStyle);
    area.Bottom -= b.m.H(xNameStyle) + 4;
  }
  WideString syName = doc.Attr(u"SYAxisName");
  const int yNameH = b.m.H(yNameStyle);
  if (!yName.empty()) {
    WideString t = b.m.Fit(yNameStyle, yName, area.Height());
    b.Text(area.Left, (area.Top + area.Bottom) / 2 + b.m.W(yNameStyle, t) / 2, t, yNameStyle, 90);
    area.Left += yNameH + 4;
  }

  // Value axes: explicit limits when given, else nice ones around the data.
  Axis axes[2];
  std::vector<Draw> draws(doc.dataSets.size());
  for (size_t i = 0; i < doc.dataSets.size(); ++i) draws[i] = DrawOf(kind, doc.dataSets[i]);
  const bool dual = kind == TChartKind::CombiDualY || kind == TChartKind::StackedColumnLineDualY || kind == TChartKind::MultiAxisLine ||
                    kind == TChartKind::Combi3DDualY || kind == TChartKind::StackedColumn3DLineDualY;
  auto axisOf = [&](size_t i) { return dual && doc.dataSets[i].secondary ? 1 : 0; };
  // Whether data set i is stacked, and its stack key.
  auto stackKey = [&](size_t i) -> int {
    if (!stacked) return -2;
    if ((kind == TChartKind::StackedColumnLineDualY || kind == TChartKind::StackedColumn3DLineDualY) && draws[i] != Draw::Column) return -2;
    return doc.dataSets[i].stack;  // -1: every data set of the chart in one stack
  };
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  bool have[2] = {false, false};
  {
    std::map<std::pair<int, size_t>, std::pair<double, double>> sums;
    for (size_t i = 0; i < doc.dataSets.size(); ++i) {
      const int a = axisOf(i);
      const int key = stackKey(i);
      for (size_t c = 0; c < doc.dataSets[i].sets.size() && c < nCats; ++c) {
        const TChartSet& s = doc.dataSets[i].sets[c];
        if (!s.hasValue) continue;
        double v = s.value;
        if (key != -2) {
          auto& sm = sums[{key * 2 + a, c}];
          (v >= 0 ? sm.second : sm.first) += v;
          v = v >= 0 ? sm.second : sm.first;
        }
        if (waterfall && c < flow.size()) {
          // A step floats from the running total before it: both ends count.
          const double f = flow[c].first;
          if (!have[a]) { lo[a] = hi[a] = f; have[a] = true; }
          lo[a] = std::min(lo[a], f);
          hi[a] = std::max(hi[a], f);
          v = flow[c].second;
        }
        if (!have[a]) { lo[a] = hi[a] = v; have[a] = true; }
        lo[a] = std::min(lo[a], v);
        hi[a] = std::max(hi[a], v);
      }
    }
  }
  for (int a = 0; a < 2; ++a) {
    axes[a].used = have[a] || a == 0;
    axes[a].fmt = NumberFormatOf(doc, a == 1);
    axes[a].scale = NiceScale(lo[a], hi[a]);
    const std::u16string_view maxNames[2][2] = {{u"PYAxisMaxValue", u"yAxisMaxValue"}, {u"SYAxisMaxValue", u"SYAxisMaxValue"}};
    const std::u16string_view minNames[2][2] = {{u"PYAxisMinValue", u"yAxisMinValue"}, {u"SYAxisMinValue", u"SYAxisMinValue"}};
    double mx = NAN, mn = NAN, v;
    for (auto n : maxNames[a]) if (doc.HasAttr(n) && ParseChartNumber(doc.Attr(n), v)) { mx = v; break; }
    for (auto n : minNames[a]) if (doc.HasAttr(n) && ParseChartNumber(doc.Attr(n), v)) { mn = v; break; }
    if (!std::isnan(mx) || !std::isnan(mn)) {
      double u = std::isnan(mx) ? axes[a].scale.upper : mx, l = std::isnan(mn) ? axes[a].scale.lower : mn;
      if (u > l && std::isfinite(u - l)) {
        TAxisScale ns = NiceScale(l, u);
        double step = ns.step;
        double div = (u - l) / step;
        if (std::abs(div - std::round(div)) > 1e-6 || div < 2 || div > 20) step = (u - l) / 5;
        axes[a].scale = {l, u, step};
      }
    }
  }
  const bool hasSecondary = dual && have[1];
  const TChartStyle tickStyle = baseStyle;
  const int th = b.m.H(tickStyle);
  auto tickWidth = [&](int a) {
    int w = 0;
    for (double t : axes[a].scale.Ticks()) w = std::max(w, b.m.W(tickStyle, FormatChartNumber(t, axes[a].fmt)));
    return w;
  };
  if (hasSecondary) {
    if (!syName.empty()) {
      WideString t = b.m.Fit(yNameStyle, syName, area.Height());
      b.Text(area.Right - yNameH, (area.Top + area.Bottom) / 2 - b.m.W(yNameStyle, t) / 2, t, yNameStyle, -90);
      // Rotated clockwise the text's top lies to the right of its anchor.
      b.out.prims.back().rect.Left = area.Right;
      area.Right -= yNameH + 4;
    }
  }

  // Category labels.
  std::vector<WideString> labels(nCats);
  for (size_t c = 0; c < nCats; ++c) {
    if (multi) { if (c < doc.categories.size()) labels[c] = doc.categories[c]; }
    else labels[c] = doc.dataSets[0].sets[c].label;
  }
  const bool showLabels = doc.Flag(u"showLabels", true);
  const WideString labelDisplay = Lower(doc.Attr(u"labelDisplay"));
  int labelStep = static_cast<int>(std::clamp(doc.Number(u"labelStep", 1), 1.0, 1e6));
  int rotation = 0;
  if (labelDisplay == u"rotate") rotation = doc.Flag(u"slantLabels", false) ? 45 : 90;

  // The plot: left and right room for tick texts, bottom room for labels.
  const int leftRoom = bars ? 0 : tickWidth(0) + 6;
  const int rightRoom = hasSecondary ? tickWidth(1) + 6 : 0;
  TRect plot{area.Left + leftRoom, area.Top + th / 2, area.Right - rightRoom - (hasSecondary ? 0 : 6), area.Bottom};
  int maxLabelW = 0;
  if (showLabels)
    for (size_t c = 0; c < nCats; c += 1) maxLabelW = std::max(maxLabelW, b.m.W(tickStyle, labels[c]));
  const double slotExact = double(bars ? plot.Height() : plot.Width()) / double(std::max<size_t>(1, nCats));
  const int slotAlong = std::max(1, int(slotExact));
  int labelRoom = 0, maxLabelLen = 0;
  if (bars) {
    // Category labels on the left of a bar chart, values under it.
    maxLabelLen = std::min(maxLabelW, area.Width() / 3);
    labelRoom = showLabels ? maxLabelLen + 6 : 0;
    plot.Left = area.Left + labelRoom;
    plot.Bottom = area.Bottom - th - 4;
    if (!doc.HasAttr(u"labelStep")) labelStep = std::max(1, int(std::ceil((th + 2) / slotExact)));
  } else if (showLabels) {
    if (rotation == 0 && !doc.HasAttr(u"labelDisplay") && maxLabelW + 4 > slotExact * labelStep) rotation = 45;
    if (rotation == 0) {
      maxLabelLen = int(slotExact * labelStep) - 4;
      labelRoom = th + 4;
    } else {
      maxLabelLen = std::min(maxLabelW, std::max(20, plot.Height() / 3));
      const double s = std::sin(rotation * 3.14159265358979323846 / 180);
      labelRoom = int(std::lround(maxLabelLen * s + th * std::cos(rotation * 3.14159265358979323846 / 180))) + 6;
      // Thin labels that would still collide at the slant.
      const int across = int(std::ceil(th / std::max(0.5, s))) + 2;
      if (!doc.HasAttr(u"labelStep") && across > slotExact) labelStep = int(std::ceil(across / slotExact));
    }
    plot.Bottom = area.Bottom - labelRoom;
  }
  if (plot.Width() < 10 || plot.Height() < 10) return std::move(b.out);
  // 3D: the columns stand on a floor and go back by the depth, up and to the right.
  const int depth = Is3DKind(kind) ? std::clamp(std::min(plot.Width(), plot.Height()) / 25, 4, 16) : 0;
  plot.Right -= depth;
  plot.Top += depth;
  if (depth > 0) {
    const int d = depth;
    if (bars) AddPolygon(b, {{plot.Left, plot.Bottom}, {plot.Left, plot.Top}, {plot.Left + d, plot.Top - d}, {plot.Left + d, plot.Bottom - d}}, Rgb(0xDDDDDD));
    else AddPolygon(b, {{plot.Left, plot.Bottom}, {plot.Right, plot.Bottom}, {plot.Right + d, plot.Bottom - d}, {plot.Left + d, plot.Bottom - d}}, Rgb(0xDDDDDD));
  }

  const int32_t gridColor = Rgb(0xDDDDDD), axisColor = Rgb(0x999999);
  const int plotLen = bars ? plot.Width() : plot.Height();
  auto toPix = [&](int a, double v) {
    const TAxisScale& s = axes[a].scale;
    const double f = (v - s.lower) / (s.upper - s.lower);
    const double px = std::clamp(f, -0.05, 1.05) * plotLen;
    return bars ? plot.Left + int(std::lround(px)) : plot.Bottom - int(std::lround(px));
  };
  // Grid line per tick with its text.
  for (double t : axes[0].scale.Ticks()) {
    const int p = toPix(0, t);
    WideString txt = FormatChartNumber(t, axes[0].fmt);
    if (bars) {
      b.Line({p + depth, plot.Top - depth}, {p + depth, plot.Bottom - depth}, gridColor);
      b.Text(p - b.m.W(tickStyle, txt) / 2, plot.Bottom + 3, txt, tickStyle);
    } else {
      b.Line({plot.Left + depth, p - depth}, {plot.Right + depth, p - depth}, gridColor);
      b.Text(plot.Left - 4 - b.m.W(tickStyle, txt), p - th / 2, txt, tickStyle);
    }
  }
  if (hasSecondary)
    for (double t : axes[1].scale.Ticks()) {
      const int p = toPix(1, t);
      b.Text(plot.Right + 4, p - th / 2, FormatChartNumber(t, axes[1].fmt), tickStyle);
    }
  // The axis lines and the zero line.
  if (bars) b.Line({plot.Left, plot.Top}, {plot.Left, plot.Bottom}, axisColor);
  else b.Line({plot.Left, plot.Bottom}, {plot.Right, plot.Bottom}, axisColor);
  const double zeroV = std::clamp(0.0, axes[0].Lo(), axes[0].Hi());
  const int zero = toPix(0, zeroV);
  if (axes[0].Lo() < 0) {
    if (bars) b.Line({zero, plot.Top}, {zero, plot.Bottom}, Rgb(0x666666));
    else b.Line({plot.Left, zero}, {plot.Right, zero}, Rgb(0x666666));
  }

  // Slots of the categories.
  auto slotStart = [&](size_t c) {
    const double len = bars ? plot.Height() : plot.Width();
    return (bars ? plot.Top : plot.Left) + int(std::lround(len * c / nCats));
  };
  auto slotCentre = [&](size_t c) {
    const double len = bars ? plot.Height() : plot.Width();
    return (bars ? plot.Top : plot.Left) + int(std::lround(len * (c + 0.5) / nCats));
  };
  if (showLabels) {
    for (size_t c = 0; c < nCats; c += size_t(labelStep)) {
      WideString t = b.m.Fit(tickStyle, labels[c], std::max(8, maxLabelLen));
      const int w = b.m.W(tickStyle, t);
      if (bars) {
        b.Text(plot.Left - 4 - w, slotCentre(c) - th / 2, t, tickStyle);
      } else if (rotation == 0) {
        b.Text(slotCentre(c) - w / 2, plot.Bottom + 3, t, tickStyle);
      } else if (rotation == 90) {
        b.Text(slotCentre(c) - th / 2, plot.Bottom + 4 + w, t, tickStyle, 90);
      } else {
        const double r = rotation * 3.14159265358979323846 / 180;
        b.Text(slotCentre(c) - int(std::lround(w * std::cos(r))), plot.Bottom + 4 + int(std::lround(w * std::sin(r))), t, tickStyle, rotation);
      }
    }
  }

  const bool showValues = doc.Flag(u"showValues", true);
  const TChartStyle valueStyle = StyleOf(doc, u"DataValues", 8, false);
  const bool connectNull = doc.Flag(u"connectNullData", false);
  const int dashGap = static_cast<int>(std::clamp(doc.Number(u"lineDashGap", 5), 1.0, 50.0));
  auto itemColor = [&](size_t i, size_t c) {
    int32_t col = ParseChartColor(doc.dataSets[i].sets[c].color);
    if (col >= 0) return col;
    col = ParseChartColor(doc.dataSets[i].color);
    if (col >= 0) return col;
    // A flat chart of columns or bars colours each item; lines and areas keep one colour.
    if (!multi && (draws[i] == Draw::Column)) return PaletteColor(c);
    return PaletteColor(i);
  };
  auto valueText = [&](size_t i, double v) { return FormatChartNumber(v, axes[axisOf(i)].fmt); };
  auto addHit = [&](size_t i, size_t c, TRect r, bool point, TPoint at) {
    THitRegion h;
    h.rect = r; h.point = point; h.at = at;
    h.series = doc.dataSets[i].seriesName;
    h.label = c < labels.size() ? labels[c] : WideString();
    h.valueText = valueText(i, doc.dataSets[i].sets[c].value);
    h.link = doc.dataSets[i].sets[c].link;
    b.out.hits.push_back(std::move(h));
  };
  const bool thinValues = slotAlong < 14;

  // Areas first, then columns, then lines.
  std::map<std::pair<int, size_t>, std::pair<double, double>> areaBase, colBase;
  auto drawAreaOrLine = [&](size_t i, bool area) {
    const TChartDataSet& ds = doc.dataSets[i];
    const int a = axisOf(i);
    const int32_t col = ParseChartColor(ds.color) >= 0 ? ParseChartColor(ds.color) : PaletteColor(i);
    const bool spline = draws[i] == Draw::Spline || draws[i] == Draw::SplineArea;
    std::vector<std::vector<TPoint>> runs(1);
    std::vector<std::vector<TPoint>> bases(1);
    std::vector<std::pair<TPoint, TPoint>> dashedSegs;
    std::vector<std::pair<size_t, TPoint>> anchors;
    int lastIndex = -1;
    TPoint lastPt{};
    bool lastDashed = false;
    const int key = area && stacked ? 0 : -2;
    for (size_t c = 0; c < ds.sets.size() && c < nCats; ++c) {
      const TChartSet& s = ds.sets[c];
      if (!s.hasValue) {
        if (!connectNull && !runs.back().empty()) { runs.emplace_back(); bases.emplace_back(); }
        continue;
      }
      double v = s.value, base = zeroV;
      if (key != -2) {
        auto& bs = areaBase[{key, c}];
        base = bs.second;
        bs.second += v;
        v = bs.second;
      }
      TPoint p{slotCentre(c), toPix(a, v)};
      if (lastIndex >= 0 && lastDashed && connectNull && !runs.back().empty()) {
        dashedSegs.push_back({lastPt, p});
        runs.emplace_back();
        bases.emplace_back();
      }
      runs.back().push_back(p);
      bases.back().push_back({p.X, toPix(a, base)});
      anchors.push_back({c, p});
      lastIndex = int(c);
      lastPt = p;
      lastDashed = s.dashed;
    }
    for (size_t r = 0; r < runs.size(); ++r) {
      std::vector<TPoint> pts = spline ? Spline(runs[r]) : runs[r];
      if (pts.size() > size_t(plot.Width()) * 2) pts = ReduceByColumn(pts);
      if (area && pts.size() >= 2) {
        std::vector<TPoint> base = spline ? Spline(bases[r]) : bases[r];
        if (base.size() > size_t(plot.Width()) * 2) base = ReduceByColumn(base);
        TPrim poly; poly.kind = TPrimKind::AlphaPolygon; poly.color = col; poly.alpha = 0x99;
        poly.points = pts;
        poly.points.insert(poly.points.end(), base.rbegin(), base.rend());
        b.out.prims.push_back(std::move(poly));
      }
      if (pts.size() >= 2) {
        TPrim pl; pl.kind = TPrimKind::Polyline; pl.color = col; pl.width = area ? 1 : 2; pl.points = std::move(pts);
        b.out.prims.push_back(std::move(pl));
      }
    }
    for (auto& [p, q] : dashedSegs) b.Line(p, q, col, area ? 1 : 2, dashGap);
    // Anchors only where they do not crowd; points stay clickable through the hit regions.
    const bool drawAnchors = !area && slotAlong >= 6;
    for (auto& [c, p] : anchors) {
      if (drawAnchors) {
        TPrim an; an.kind = TPrimKind::Anchor; an.rect = {p.X - 3, p.Y - 3, p.X + 4, p.Y + 4}; an.color = col;
        b.out.prims.push_back(std::move(an));
      }
      if (area) addHit(i, c, {slotStart(c), plot.Top, slotStart(c + 1), plot.Bottom}, false, p);
      else addHit(i, c, {}, true, p);
      if (showValues && !thinValues && (!stacked || !area)) {
        WideString t = valueText(i, ds.sets[c].value);
        b.Text(p.X - b.m.W(valueStyle, t) / 2, p.Y - th - 4, t, valueStyle);
      }
    }
  };
  for (size_t i = 0; i < doc.dataSets.size(); ++i)
    if (draws[i] == Draw::Area || draws[i] == Draw::SplineArea) drawAreaOrLine(i, true);

  // Columns (bars): side by side per stack, each stack's items on top of one another.
  std::vector<int> groupOf(doc.dataSets.size(), -1);
  int groups = 0;
  {
    std::map<int, int> stackGroup;
    for (size_t i = 0; i < doc.dataSets.size(); ++i) {
      if (draws[i] != Draw::Column) continue;
      const int key = stackKey(i);
      if (key == -2) { groupOf[i] = groups++; continue; }
      auto it = stackGroup.find(key);
      if (it == stackGroup.end()) it = stackGroup.emplace(key, groups++).first;
      groupOf[i] = it->second;
    }
  }
  std::map<std::pair<int, size_t>, double> stackTop;  // per stack and category: the total
  if (groups > 0) {
    const double slot = double(bars ? plot.Height() : plot.Width()) / nCats;
    const double used = slot * 0.7;
    const double gw = used / groups;
    for (size_t i = 0; i < doc.dataSets.size(); ++i) {
      if (groupOf[i] < 0) continue;
      const TChartDataSet& ds = doc.dataSets[i];
      const int a = axisOf(i);
      const int key = stackKey(i);
      for (size_t c = 0; c < ds.sets.size() && c < nCats; ++c) {
        const TChartSet& s = ds.sets[c];
        if (!s.hasValue) continue;
        double from = 0, to = s.value;
        if (waterfall && c < flow.size()) { from = flow[c].first; to = flow[c].second; }
        if (key != -2) {
          auto& bs = colBase[{key * 2 + a, c}];
          double& side = s.value >= 0 ? bs.second : bs.first;
          from = side;
          side += s.value;
          to = side;
        }
        const int s0 = slotStart(c) + int(std::lround((slot - used) / 2 + gw * groupOf[i]));
        const int s1 = std::max(s0 + 1, slotStart(c) + int(std::lround((slot - used) / 2 + gw * (groupOf[i] + 1))));
        int v0 = toPix(a, std::clamp(from, axes[a].Lo(), axes[a].Hi())), v1 = toPix(a, std::clamp(to, axes[a].Lo(), axes[a].Hi()));
        if (v0 > v1) std::swap(v0, v1);
        TRect r = bars ? TRect{v0, s0, std::max(v1, v0 + 1), s1} : TRect{s0, v0, s1, std::max(v1, v0 + 1)};
        b.Fill(r, itemColor(i, c));
        addHit(i, c, r, false, {});
        if (depth > 0) {
          b.out.hits.back().polygon = Faces3D(b, r, depth, itemColor(i, c));
          b.out.hits.back().rect = BoundsOf(b.out.hits.back().polygon);
        }
        if (waterfall && c + 1 < flow.size()) {
          // The step's end level carried on to the next item.
          const int y = toPix(a, to);
          b.Line({r.Right, y}, {slotStart(c + 1) + int(std::lround((slot - used) / 2)), y}, Rgb(0x666666), 1, 2);
        }
        if (key != -2) {
          stackTop[{key * 2 + a, c}] += s.value;
        }
        if (showValues && !thinValues && key == -2) {
          WideString t = valueText(i, s.value);
          if (bars) b.Text((s.value >= 0 ? r.Right + depth : r.Left - b.m.W(valueStyle, t) - 6) + 3, (r.Top + r.Bottom) / 2 - th / 2, t, valueStyle);
          else b.Text((r.Left + r.Right) / 2 - b.m.W(valueStyle, t) / 2, s.value >= 0 ? r.Top - th - 2 - depth : r.Bottom + 2, t, valueStyle);
        }
      }
    }
    if (doc.Flag(u"showSum", false) && stacked) {
      for (auto& [k, total] : stackTop) {
        const size_t c = k.second;
        const double top = colBase[k].second;
        const int a = k.first & 1;
        // The group of the stack gives its column's place in the slot.
        int g = 0;
        for (size_t i = 0; i < doc.dataSets.size(); ++i)
          if (groupOf[i] >= 0 && stackKey(i) * 2 + axisOf(i) == k.first) { g = groupOf[i]; break; }
        const int mid = slotStart(c) + int(std::lround((slot - used) / 2 + gw * (g + 0.5)));
        WideString t = FormatChartNumber(total, axes[a].fmt);
        const int p = toPix(a, std::min(top, axes[a].Hi()));
        if (bars) b.Text(p + 3 + depth, mid - th / 2, t, valueStyle);
        else b.Text(mid - b.m.W(valueStyle, t) / 2, p - th - 2 - depth, t, valueStyle);
      }
    }
  }
  for (size_t i = 0; i < doc.dataSets.size(); ++i)
    if (draws[i] == Draw::Line || draws[i] == Draw::Spline) drawAreaOrLine(i, false);
  return std::move(b.out);
}

// ---- painting ----------------------------------------------------------------------------------

void PaintDisplayList(const TDisplayList& list, TCanvas& canvas, TPoint o) {
  canvas.SaveDC();
  auto at = [&](TPoint p) { return TPoint{p.X + o.X, p.Y + o.Y}; };
  auto rect = [&](TRect r) { OffsetRect(r, o.X, o.Y); return r; };
  for (const TPrim& p : list.prims) {
    switch (p.kind) {
      case TPrimKind::Fill:
        canvas.SetAntialiasing(false);
        canvas.FillRectWith(rect(p.rect), p.color);
        break;
      case TPrimKind::Gradient:
        canvas.SetAntialiasing(false);
        canvas.GradientFill(rect(p.rect), p.color, p.color2, p.angle);
        break;
      case TPrimKind::Frame: {
        canvas.SetAntialiasing(false);
        canvas.Brush().SetColor(p.color);
        canvas.FrameRect(rect(p.rect));
        break;
      }
      case TPrimKind::Line:
      case TPrimKind::Polyline: {
        canvas.SetAntialiasing(p.points.size() > 2 || (p.points[0].X != p.points[1].X && p.points[0].Y != p.points[1].Y));
        canvas.Pen().SetColor(p.color);
        canvas.Pen().SetWidth(p.width);
        canvas.Pen().SetStyle(TPenStyle::psSolid);
        if (p.dash > 0 && p.points.size() == 2) {
          // A dash, a gap, a dash ... along the segment.
          const TPoint a = at(p.points[0]), c = at(p.points[1]);
          const double len = std::hypot(c.X - a.X, c.Y - a.Y);
          for (double d = 0; d < len; d += 2.0 * p.dash) {
            const double e = std::min(len, d + p.dash);
            canvas.MoveTo(int(std::lround(a.X + (c.X - a.X) * d / len)), int(std::lround(a.Y + (c.Y - a.Y) * d / len)));
            canvas.LineTo(int(std::lround(a.X + (c.X - a.X) * e / len)), int(std::lround(a.Y + (c.Y - a.Y) * e / len)));
          }
        } else {
          std::vector<TPoint> pts;
          pts.reserve(p.points.size());
          for (const TPoint& q : p.points) pts.push_back(at(q));
          if (pts.size() == 2 && (pts[0].X == pts[1].X || pts[0].Y == pts[1].Y)) {
            // Straight grid lines keep their end pixel.
            canvas.MoveTo(pts[0].X, pts[0].Y);
            canvas.LineTo(pts[1].X + (pts[1].X > pts[0].X), pts[1].Y + (pts[1].Y > pts[0].Y));
          } else {
            canvas.Polyline(pts);
          }
        }
        break;
      }
      case TPrimKind::AlphaPolygon: {
        canvas.SetAntialiasing(true);
        std::vector<TPoint> pts;
        for (const TPoint& q : p.points) pts.push_back(at(q));
        canvas.FillPolygonAlpha(pts, p.color, p.alpha);
        break;
      }
      case TPrimKind::Anchor: {
        canvas.SetAntialiasing(true);
        canvas.Pen().SetColor(p.color);
        canvas.Pen().SetWidth(1);
        canvas.Brush().SetColor(clWhite);
        TRect r = rect(p.rect);
        canvas.Ellipse(r);
        break;
      }
      case TPrimKind::Polygon: {
        canvas.SetAntialiasing(true);
        std::vector<TPoint> pts;
        pts.reserve(p.points.size());
        for (const TPoint& q : p.points) pts.push_back(at(q));
        if (p.width <= 0) {
          canvas.FillPolygonAlpha(pts, p.color, 255);
        } else {
          canvas.Pen().SetColor(p.color2);
          canvas.Pen().SetWidth(p.width);
          canvas.Pen().SetStyle(TPenStyle::psSolid);
          canvas.Brush().SetColor(p.color);
          canvas.Polygon(pts);
        }
        break;
      }
      case TPrimKind::Disc: {
        canvas.SetAntialiasing(true);
        canvas.Pen().SetColor(p.width > 0 ? p.color2 : p.color);
        canvas.Pen().SetWidth(std::max(1, p.width));
        canvas.Pen().SetStyle(TPenStyle::psSolid);
        canvas.Brush().SetColor(p.color);
        canvas.Ellipse(rect(p.rect));
        break;
      }
      case TPrimKind::Text: {
        canvas.SetAntialiasing(false);
        TFont& f = canvas.Font();
        f.SetName(p.font.font.empty() ? WideString(u"Arial") : p.font.font);
        f.SetSize(p.font.size > 0 ? p.font.size : 8);
        f.SetStyle(TFontStyles((p.font.bold ? fsBold : 0) | (p.font.italic ? fsItalic : 0) | (p.font.underline ? fsUnderline : 0)));
        f.SetColor(p.color);
        f.SetEscapement(p.rotation * 10);
        f.SetOrientation(p.rotation * 10);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.SetTextAlign(ta::LEFT | ta::TOP);
        canvas.TextOut(p.rect.Left + o.X, p.rect.Top + o.Y, p.text);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        break;
      }
    }
  }
  canvas.SetAntialiasing(false);
  canvas.RestoreDC();
}

namespace {
std::string Hex(int32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}
std::string R(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom);
}
}  // namespace

std::string DumpDisplayList(const TDisplayList& list) {
  std::string s = "size " + std::to_string(list.width) + "x" + std::to_string(list.height) + "\n";
  static const char* kNames[] = {"fill", "gradient", "frame", "line", "polyline", "area", "text", "anchor", "polygon", "disc"};
  for (const TPrim& p : list.prims) {
    s += kNames[int(p.kind)];
    switch (p.kind) {
      case TPrimKind::Fill: case TPrimKind::Frame: case TPrimKind::Anchor:
        s += " " + R(p.rect) + " #" + Hex(p.color); break;
      case TPrimKind::Disc:
        s += " " + R(p.rect) + " #" + Hex(p.color) + (p.width > 0 ? " border #" + Hex(p.color2) + " w" + std::to_string(p.width) : "");
        break;
      case TPrimKind::Polygon: {
        s += " #" + Hex(p.color) + (p.width > 0 ? " border #" + Hex(p.color2) + " w" + std::to_string(p.width) : "");
        s += " n=" + std::to_string(p.points.size());
        size_t shown = std::min<size_t>(p.points.size(), 12);
        for (size_t i = 0; i < shown; ++i) s += " " + std::to_string(p.points[i].X) + "," + std::to_string(p.points[i].Y);
        if (shown < p.points.size()) s += " ...";
        break;
      }
      case TPrimKind::Gradient:
        s += " " + R(p.rect) + " #" + Hex(p.color) + "->#" + Hex(p.color2) + " at " + std::to_string(int(p.angle)); break;
      case TPrimKind::Line: case TPrimKind::Polyline: case TPrimKind::AlphaPolygon: {
        s += " #" + Hex(p.color);
        if (p.kind == TPrimKind::AlphaPolygon) s += " alpha " + std::to_string(p.alpha);
        if (p.width != 1) s += " w" + std::to_string(p.width);
        if (p.dash) s += " dash " + std::to_string(p.dash);
        s += " n=" + std::to_string(p.points.size());
        size_t shown = std::min<size_t>(p.points.size(), 12);
        for (size_t i = 0; i < shown; ++i) s += " " + std::to_string(p.points[i].X) + "," + std::to_string(p.points[i].Y);
        if (shown < p.points.size()) s += " ...";
        break;
      }
      case TPrimKind::Text:
        s += " " + std::to_string(p.rect.Left) + "," + std::to_string(p.rect.Top) + " #" + Hex(p.color) + " " +
             std::to_string(p.font.size) + (p.font.bold ? "b" : "") + (p.font.italic ? "i" : "") +
             (p.rotation ? " rot " + std::to_string(p.rotation) : "") + " \"" + WideToUtf8(p.text) + "\"";
        break;
    }
    s += "\n";
  }
  for (const THitRegion& h : list.hits) {
    s += "hit " + (h.point ? "point " + std::to_string(h.at.X) + "," + std::to_string(h.at.Y) + (h.radius ? " r" + std::to_string(h.radius) : "")
                           : (h.polygon.empty() ? "" : "poly n=" + std::to_string(h.polygon.size()) + " in ") + R(h.rect)) + " \"" +
         WideToUtf8(h.series) + "\" \"" + WideToUtf8(h.label) + "\" \"" + WideToUtf8(h.valueText) + "\"" +
         (h.link.empty() ? "" : " link \"" + WideToUtf8(h.link) + "\"") +
         (h.toolText.empty() ? "" : " tip \"" + WideToUtf8(h.toolText) + "\"") + "\n";
  }
  return s;
}

const THitRegion* HitTest(const TDisplayList& list, TPoint p) {
  const THitRegion* best = nullptr;
  int bestDist = 26;
  // Anchors within 5 px (or their marker's radius) win over the columns and areas under them;
  // the nearest anchor wins.
  for (const THitRegion& h : list.hits) {
    if (!h.point) continue;
    const int dx = h.at.X - p.X, dy = h.at.Y - p.Y, d = dx * dx + dy * dy;
    if (d < std::max(bestDist, (h.radius + 1) * (h.radius + 1)) && (!best || d < bestDist)) { bestDist = d; best = &h; }
  }
  if (best) return best;
  for (auto it = list.hits.rbegin(); it != list.hits.rend(); ++it)
    if (!it->point && PtInRect(it->rect, p) && (it->polygon.empty() || InPolygon(it->polygon, p))) return &*it;
  return nullptr;
}

}  // namespace dozo::chart
