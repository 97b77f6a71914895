#include "ChartLayout.h"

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

bool IsBarKind(TChartKind k) { return k == TChartKind::Bar || k == TChartKind::StackedBar; }
bool IsStackedKind(TChartKind k) {
  return k == TChartKind::StackedColumn || k == TChartKind::StackedBar || k == TChartKind::StackedArea ||
         k == TChartKind::StackedColumnLineDualY;
}

enum class Draw { Column, Line, Spline, Area, SplineArea };

Draw DrawOf(TChartKind kind, const TChartDataSet& ds) {
  switch (kind) {
    case TChartKind::Line: case TChartKind::MultiAxisLine: return Draw::Line;
    case TChartKind::Spline: return Draw::Spline;
    case TChartKind::Area: case TChartKind::StackedArea: return Draw::Area;
    case TChartKind::SplineArea: return Draw::SplineArea;
    case TChartKind::Combi: case TChartKind::CombiDualY: case TChartKind::StackedColumnLineDualY:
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
  };
  for (const auto& [name, k] : kNames)
    if (n == name) return k;
  return TChartKind::Unknown;
}

TDisplayList LayoutChart(const TChartDoc& doc, TChartKind kind, int width, int height) {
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
  const bool dual = kind == TChartKind::CombiDualY || kind == TChartKind::StackedColumnLineDualY || kind == TChartKind::MultiAxisLine;
  auto axisOf = [&](size_t i) { return dual && doc.dataSets[i].secondary ? 1 : 0; };
  // Whether data set i is stacked, and its stack key.
  auto stackKey = [&](size_t i) -> int {
    if (!stacked) return -2;
    if (kind == TChartKind::StackedColumnLineDualY && draws[i] != Draw::Column) return -2;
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
      b.Line({p, plot.Top}, {p, plot.Bottom}, gridColor);
      b.Text(p - b.m.W(tickStyle, txt) / 2, plot.Bottom + 3, txt, tickStyle);
    } else {
      b.Line({plot.Left, p}, {plot.Right, p}, gridColor);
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
        if (key != -2) {
          stackTop[{key * 2 + a, c}] += s.value;
        }
        if (showValues && !thinValues && key == -2) {
          WideString t = valueText(i, s.value);
          if (bars) b.Text((s.value >= 0 ? r.Right : r.Left - b.m.W(valueStyle, t) - 6) + 3, (r.Top + r.Bottom) / 2 - th / 2, t, valueStyle);
          else b.Text((r.Left + r.Right) / 2 - b.m.W(valueStyle, t) / 2, s.value >= 0 ? r.Top - th - 2 : r.Bottom + 2, t, valueStyle);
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
        if (bars) b.Text(p + 3, mid - th / 2, t, valueStyle);
        else b.Text(mid - b.m.W(valueStyle, t) / 2, p - th - 2, t, valueStyle);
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
  static const char* kNames[] = {"fill", "gradient", "frame", "line", "polyline", "area", "text", "anchor"};
  for (const TPrim& p : list.prims) {
    s += kNames[int(p.kind)];
    switch (p.kind) {
      case TPrimKind::Fill: case TPrimKind::Frame: case TPrimKind::Anchor:
        s += " " + R(p.rect) + " #" + Hex(p.color); break;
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
    s += "hit " + (h.point ? "point " + std::to_string(h.at.X) + "," + std::to_string(h.at.Y) : R(h.rect)) + " \"" +
         WideToUtf8(h.series) + "\" \"" + WideToUtf8(h.label) + "\" \"" + WideToUtf8(h.valueText) + "\"" +
         (h.link.empty() ? "" : " link \"" + WideToUtf8(h.link) + "\"") + "\n";
  }
  return s;
}

const THitRegion* HitTest(const TDisplayList& list, TPoint p) {
  const THitRegion* best = nullptr;
  int bestDist = 26;
  // Anchors within 5 px win over the columns and areas under them; the nearest anchor wins.
  for (const THitRegion& h : list.hits) {
    if (!h.point) continue;
    const int dx = h.at.X - p.X, dy = h.at.Y - p.Y, d = dx * dx + dy * dy;
    if (d < bestDist) { bestDist = d; best = &h; }
  }
  if (best) return best;
  for (auto it = list.hits.rbegin(); it != list.hits.rend(); ++it)
    if (!it->point && PtInRect(it->rect, p)) return &*it;
  return nullptr;
}

}  // namespace dozo::chart
