#include "ChartPack.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "ChartLayout.h"
#include "ChartNumbers.h"

namespace dozo::chart {

namespace {

std::mutex gLayoutMutex;
std::shared_ptr<IAxisLabelLayout>& DefaultLayoutSlot() {
  static std::shared_ptr<IAxisLabelLayout> slot;
  return slot;
}


TColor Grey(TColor c) {
  const TColor rgb = ColorToRGB(c);
  const int y = (GetRValue(rgb) * 30 + GetGValue(rgb) * 59 + GetBValue(rgb) * 11) / 100;
  return RGB(static_cast<uint8_t>(y), static_cast<uint8_t>(y), static_cast<uint8_t>(y));
}

TColor Darker(TColor c, int percent) {
  const TColor rgb = ColorToRGB(c);
  auto f = [&](int v) { return static_cast<uint8_t>(v * percent / 100); };
  return RGB(f(GetRValue(rgb)), f(GetGValue(rgb)), f(GetBValue(rgb)));
}

}  // namespace

std::shared_ptr<IAxisLabelLayout> DefaultAxisLabelLayout() {
  std::lock_guard lock(gLayoutMutex);
  return DefaultLayoutSlot();
}

void SetDefaultAxisLabelLayout(std::shared_ptr<IAxisLabelLayout> layout) {
  std::lock_guard lock(gLayoutMutex);
  DefaultLayoutSlot() = std::move(layout);
}

int ModeAngle(int mode, int axisAngle) {
  switch (mode) {
    case 0: return axisAngle;
    case 3: return 315;
    case 4: return 270;
    default: return 0;
  }
}

// ---- canvas ------------------------------------------------------------------------------------

TCanvas3D::TCanvas3D() = default;
TCanvas3D::~TCanvas3D() = default;

TPoint TCanvas3D::Calc3DPos(int32_t x, int32_t y, int32_t z) const {
  if (!view3D_) return {x, y};
  return {x + z, y - z};
}

void TCanvas3D::TextOut3D(int32_t x, int32_t y, int32_t z, std::u16string_view text) {
  const TPoint p = Calc3DPos(x, y, z);
  Canvas().TextOut(p.X, p.Y, text);
}

// ---- axes and series -----------------------------------------------------------------------------

DOZO_CLASS_IMPL(TChartAxis) {
  p.Prop("Visible", &TChartAxis::visible_).Default(true);
  p.Prop("LabelsAngle", &TChartAxis::labelsAngle_, &TChartAxis::SetLabelsAngle).Default(0);
  p.Prop("LabelsMultiLine", &TChartAxis::labelsMultiLine_).Default(false);
  p.Prop("LabelsMode", &TChartAxis::labelsMode_, &TChartAxis::SetLabelsMode).Default(0);
  p.Prop("AutoRotate", &TChartAxis::autoRotate_).Default(false);
}

int TChartAxis::ChooseMode(const std::vector<WideString>& labels, const std::vector<int>& centres) {
  IAxisLabelLayout* layout = chart_ ? chart_->LabelLayout() : nullptr;
  if (!layout || labels.size() < 2) return labelsMode_;
  constexpr int kGap = 2;
  int mode = 1;
  for (; mode <= 4; ++mode) {
    const int angle = ModeAngle(mode, labelsAngle_);
    std::vector<int> widths(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      TRect r{0, 0, 0, 0}, bounds;
      std::vector<TPoint> corners;
      layout->LayoutLabel(*chart_, r, mode, labelsMultiLine_, labels[i], angle, bounds, corners);
      widths[i] = bounds.Width();
    }
    bool collide = false;
    for (size_t i = 0; i + 1 < labels.size() && i + 1 < centres.size() && !collide; ++i)
      collide = centres[i + 1] - centres[i] < (widths[i] + widths[i + 1] + 1) / 2 + kGap;
    if (!collide) break;
  }
  return std::min(mode, 4);
}

DOZO_CLASS_IMPL(TChartSeries) {}
DOZO_CLASS_IMPL(TBarSeries) {}
DOZO_CLASS_IMPL(THorizBarSeries) {}
DOZO_CLASS_IMPL(TLineSeries) {}
DOZO_CLASS_IMPL(TAreaSeries) {}
DOZO_CLASS_IMPL(TPieSeries) {}

TColor TChartSeries::PointColor(const TChart& chart, int i) const {
  const TColor own = ValueColor(i);
  if (own != clNone) return own;
  return colorEachPoint_ ? chart.PaletteColor(i) : color_;
}

const std::vector<TColor>& DefaultChartPackPalette() {
  static const std::vector<TColor> kColors = [] {
    const uint32_t html[] = {0xAFD8F8, 0xF6BD0F, 0x8BBA00, 0xFF8E46, 0x008E8E, 0xD64646, 0x8E468E, 0x588526,
                             0xB3AA00, 0x008ED6, 0x9D080D, 0xA186BE, 0xCC6600, 0xFDC689, 0xABA000, 0xF26D7D,
                             0xFFF200, 0x0054A6, 0xF7941C, 0xCC3300, 0x006600, 0x663300, 0x6DCFF6};
    std::vector<TColor> v;
    for (uint32_t h : html)
      v.push_back(RGB(static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h)));
    return v;
  }();
  return kColors;
}

// ---- chart ---------------------------------------------------------------------------------------

TChart::TChart() : palette_(DefaultChartPackPalette()), canvas_(std::make_unique<TCanvas3D>()),
                   labelLayout_(DefaultAxisLabelLayout()) {
  backWall_.SetColor(clWhite);
  leftWall_.SetColor(RGB(224, 224, 224));
  bottomWall_.SetColor(RGB(224, 224, 224));
  for (TChartAxis* a : {&leftAxis_, &rightAxis_, &topAxis_, &bottomAxis_, &depthAxis_}) {
    a->Grid().SetColor(RGB(192, 192, 192));
    a->LabelsFont().SetName(u"Arial");
    a->LabelsFont().SetSize(8);
    a->LabelsFont().SetColor(clBlack);
  }
  rightAxis_.SetVisible(false);
  topAxis_.SetVisible(false);
  depthAxis_.SetVisible(false);
}

TChart::~TChart() = default;

TColor TChart::PaletteColor(int i) const {
  if (palette_.empty()) return clRed;
  return palette_[static_cast<size_t>(i) % palette_.size()];
}

void TChart::SetWidth(int w) {
  if (w == width_) return;
  width_ = w;
  Relayout();
}

void TChart::SetHeight(int h) {
  if (h == height_) return;
  height_ = h;
  Relayout();
}

void TChart::SetCanvas(std::unique_ptr<TCanvas3D> canvas) {
  canvas_ = canvas ? std::move(canvas) : std::make_unique<TCanvas3D>();
}

namespace {

// Painting state of one Paint call.
struct Painter {
  TChart& chart;
  TCanvas& dc;
  TDisplayList list;
  int depth = 0;
  TColor Col(TColor c) const { return chart.Monochrome() ? Grey(c) : ColorToRGB(c); }
  TPoint P(int x, int y, int z) const { return {x + z, y - z}; }
  void Fill(const TRect& r, TColor c) {
    TPrim p; p.kind = TPrimKind::Fill; p.rect = r; p.color = Col(c); list.prims.push_back(std::move(p));
  }
  void Poly(std::vector<TPoint> pts, TColor fill, TColor outline, bool drawOutline) {
    TPrim p; p.kind = TPrimKind::AlphaPolygon; p.points = pts; p.color = Col(fill); p.alpha = 255;
    list.prims.push_back(std::move(p));
    if (drawOutline) {
      pts.push_back(pts.front());
      TPrim l; l.kind = TPrimKind::Polyline; l.points = std::move(pts); l.color = Col(outline);
      list.prims.push_back(std::move(l));
    }
  }
  void Line(TPoint a, TPoint b, TColor c, int w = 1) {
    TPrim p; p.kind = TPrimKind::Line; p.points = {a, b}; p.color = Col(c); p.width = w; list.prims.push_back(std::move(p));
  }
  void Flush() {
    list.width = chart.Width();
    list.height = chart.Height();
    PaintDisplayList(list, dc);
    list.prims.clear();
  }
};

WideString FirstLine(const WideString& s) {
  const size_t cr = s.find(u'\r');
  return cr == WideString::npos ? s : s.substr(0, cr);
}

}  // namespace

void TChart::Paint(TCanvas& target) {
  canvas_->Attach(&target);
  struct Detach {
    TCanvas3D& c;
    ~Detach() { c.Attach(nullptr); }
  } detach{*canvas_};
  target.SaveDC();
  Painter pt{*this, target, {}, 0};
  const TRect all{0, 0, width_, height_};
  pt.Fill(all, clWhite);
  const int margin = 10;
  TRect area{margin, margin, width_ - margin, height_ - margin};
  IAxisLabelLayout* layout = labelLayout_.get();
  TCanvas3D& c3 = *canvas_;
  auto useFont = [&](const TFont& f) {
    TFont font(f);
    if (monochrome_) font.SetColor(clBlack);
    c3.Canvas().SetFont(font);
  };

  const bool anyPie = std::any_of(series_.begin(), series_.end(), [](auto& s) { return s->ClassType() == TPieSeries::StaticClass(); });
  if (series_.empty() || anyPie) {
    pt.Flush();
    if (anyPie) {
      const TChartSeries* s = nullptr;
      for (auto& x : series_) if (x->ClassType() == TPieSeries::StaticClass()) { s = x.get(); break; }
      double total = 0;
      for (int i = 0; i < s->Count(); ++i) total += std::abs(s->Value(i).value);
      const int r = std::max(1, std::min(area.Width(), area.Height()) / 2);
      const int cx = (area.Left + area.Right) / 2, cy = (area.Top + area.Bottom) / 2;
      double a0 = 0;
      target.SetAntialiasing(true);
      target.Pen().SetColor(clBlack);
      target.Pen().SetWidth(1);
      for (int i = 0; i < s->Count() && total > 0; ++i) {
        const double a1 = a0 + 2 * std::numbers::pi * std::abs(s->Value(i).value) / total;
        if (a1 - a0 > 1e-9) {
          target.Brush().SetColor(pt.Col(s->PointColor(*this, i)));
          auto ray = [&](double a) { return TPoint{cx + int(std::lround(r * std::cos(a) * 2)), cy - int(std::lround(r * std::sin(a) * 2))}; };
          const TPoint p0 = ray(a0), p1 = ray(a1);
          if (s->Count() == 1) target.Ellipse(cx - r, cy - r, cx + r, cy + r);
          else target.Pie(cx - r, cy - r, cx + r, cy + r, p0.X, p0.Y, p1.X, p1.Y);
        }
        a0 = a1;
      }
      target.SetAntialiasing(false);
    }
    target.RestoreDC();
    return;
  }

  const bool horiz = series_.front()->ClassType() == THorizBarSeries::StaticClass();
  TChartAxis& catAxis = horiz ? leftAxis_ : bottomAxis_;
  TChartAxis& valAxis = horiz ? bottomAxis_ : leftAxis_;
  int n = 0;
  for (auto& s : series_) n = std::max(n, s->Count());
  std::vector<WideString> labels(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (auto& s : series_)
      if (i < s->Count() && !s->Value(i).label.empty()) { labels[static_cast<size_t>(i)] = s->Value(i).label; break; }
  double lo = 0, hi = 0;
  for (auto& s : series_)
    for (int i = 0; i < s->Count(); ++i) { lo = std::min(lo, s->Value(i).value); hi = std::max(hi, s->Value(i).value); }
  const TAxisScale scale = NiceScale(lo, hi);
  const TNumberFormat fmt;
  pt.depth = view3D_ ? std::min(width_, height_) * chart3DPercent_ / 100 : 0;
  const int d = pt.depth;
  c3.Set3D(view3D_);

  useFont(valAxis.LabelsFont());
  const int th = target.TextHeight(u"0");
  int tickW = 0;
  for (double t : scale.Ticks()) tickW = std::max(tickW, target.TextWidth(FormatChartNumber(t, fmt)));

  auto measure = [&](TChartAxis& ax, int mode, const WideString& text) -> TSize {
    useFont(ax.LabelsFont());
    if (layout) return layout->MeasureLabel(*this, mode, ax.LabelsMultiLine(), text, ModeAngle(mode, ax.LabelsAngle()));
    return target.TextExtent(text);
  };

  TRect plot;
  int mode = catAxis.LabelsMode();
  int labelRoom = 0;
  auto slotStart = [&](int i) {
    const int len = horiz ? plot.Height() : plot.Width();
    return (horiz ? plot.Top : plot.Left) + int(std::lround(double(len) * i / std::max(1, n)));
  };
  auto slotCentre = [&](int i) { return (slotStart(i) + slotStart(i + 1)) / 2; };
  if (!horiz) {
    plot.Left = area.Left + (valAxis.Visible() ? tickW + 6 : 0);
    plot.Right = area.Right - d - 4;
    plot.Top = area.Top + d + th / 2;
    plot.Bottom = area.Bottom;  // for the centres AutoRotate needs
    if (catAxis.Visible()) {
      if (catAxis.AutoRotate() && !catAxis.OtherSide()) {
        std::vector<int> centres;
        for (int i = 0; i < n; ++i) centres.push_back(slotCentre(i));
        useFont(catAxis.LabelsFont());
        mode = catAxis.ChooseMode(labels, centres);
      }
      for (const WideString& l : labels) labelRoom = std::max(labelRoom, int(measure(catAxis, mode, l).cy));
    }
    plot.Bottom = area.Bottom - labelRoom - 4;
  } else {
    if (mode == 5) mode = 1;  // two-level labels only under a horizontal axis
    if (catAxis.Visible())
      for (const WideString& l : labels) labelRoom = std::max(labelRoom, int(measure(catAxis, mode, l).cx));
    plot.Left = area.Left + labelRoom + 6;
    plot.Right = area.Right - d - tickW / 2;
    plot.Top = area.Top + d;
    plot.Bottom = area.Bottom - (valAxis.Visible() ? th + 4 : 0);
  }
  catAxis.usedMode_ = mode;
  if (plot.Width() < 4 || plot.Height() < 4) {
    pt.Flush();
    target.RestoreDC();
    return;
  }
  const int valLen = horiz ? plot.Width() : plot.Height();
  auto toPix = [&](double v) {
    const double f = (v - scale.lower) / (scale.upper - scale.lower);
    const int px = int(std::lround(std::clamp(f, 0.0, 1.0) * valLen));
    return horiz ? plot.Left + px : plot.Bottom - px;
  };

  // Walls: the back wall behind the plot, left and bottom walls joining it to the front in 3D.
  if (backWall_.Visible()) {
    TRect bw = plot;
    OffsetRect(bw, d, -d);
    pt.Fill(bw, backWall_.Color());
    if (backWall_.Pen().Visible())
      pt.Poly({{bw.Left, bw.Top}, {bw.Right, bw.Top}, {bw.Right, bw.Bottom}, {bw.Left, bw.Bottom}}, backWall_.Color(),
              backWall_.Pen().Color(), true);
  }
  if (d > 0) {
    if (leftWall_.Visible())
      pt.Poly({{plot.Left, plot.Top}, pt.P(plot.Left, plot.Top, d), pt.P(plot.Left, plot.Bottom, d), {plot.Left, plot.Bottom}},
              leftWall_.Color(), leftWall_.Pen().Color(), leftWall_.Pen().Visible());
    if (bottomWall_.Visible())
      pt.Poly({{plot.Left, plot.Bottom}, {plot.Right, plot.Bottom}, pt.P(plot.Right, plot.Bottom, d), pt.P(plot.Left, plot.Bottom, d)},
              bottomWall_.Color(), bottomWall_.Pen().Color(), bottomWall_.Pen().Visible());
  }
  // Grids: value lines on the back wall (and across the left or bottom wall), category lines at
  // the slots' centres.
  if (valAxis.Visible() && valAxis.Grid().Visible())
    for (double t : scale.Ticks()) {
      const int p = toPix(t);
      if (!horiz) {
        pt.Line(pt.P(plot.Left, p, d), pt.P(plot.Right, p, d), valAxis.Grid().Color());
        if (d > 0) pt.Line({plot.Left, p}, pt.P(plot.Left, p, d), valAxis.Grid().Color());
      } else {
        pt.Line(pt.P(p, plot.Top, d), pt.P(p, plot.Bottom, d), valAxis.Grid().Color());
        if (d > 0) pt.Line({p, plot.Bottom}, pt.P(p, plot.Bottom, d), valAxis.Grid().Color());
      }
    }
  if (catAxis.Visible() && catAxis.Grid().Visible())
    for (int i = 0; i < n; ++i) {
      const int p = slotCentre(i);
      if (!horiz) pt.Line(pt.P(p, plot.Top, d), pt.P(p, plot.Bottom, d), catAxis.Grid().Color());
      else pt.Line(pt.P(plot.Left, p, d), pt.P(plot.Right, p, d), catAxis.Grid().Color());
    }

  // Series: areas, then bars side by side in each slot, then lines.
  const int zero = toPix(std::clamp(0.0, scale.lower, scale.upper));
  const int zMid = d / 2;
  auto isBar = [](const TChartSeries& s) {
    return s.ClassType() == TBarSeries::StaticClass() || s.ClassType() == THorizBarSeries::StaticClass();
  };
  auto pointsOf = [&](const TChartSeries& s) {
    std::vector<TPoint> pts;
    for (int i = 0; i < s.Count(); ++i) {
      const int v = toPix(s.Value(i).value), c = slotCentre(i);
      pts.push_back(pt.P(horiz ? v : c, horiz ? c : v, zMid));
    }
    return pts;
  };
  for (auto& s : series_) {
    if (s->ClassType() != TAreaSeries::StaticClass() || s->Count() == 0) continue;
    std::vector<TPoint> pts = pointsOf(*s);
    std::vector<TPoint> poly = pts;
    poly.push_back(pt.P(horiz ? zero : pts.back().X - zMid, horiz ? pts.back().Y + zMid : zero, zMid));
    poly.push_back(pt.P(horiz ? zero : pts.front().X - zMid, horiz ? pts.front().Y + zMid : zero, zMid));
    pt.Poly(poly, s->SeriesColor(), clBlack, true);
  }
  int bars = 0;
  for (auto& s : series_) bars += isBar(*s);
  int k = 0;
  for (auto& s : series_) {
    if (!isBar(*s)) continue;
    const double slot = double(horiz ? plot.Height() : plot.Width()) / std::max(1, n);
    const double used = slot * 0.7, bw = used / bars;
    for (int i = 0; i < s->Count(); ++i) {
      const int a0 = slotStart(i) + int(std::lround((slot - used) / 2 + bw * k));
      const int a1 = std::max(a0 + 1, slotStart(i) + int(std::lround((slot - used) / 2 + bw * (k + 1))));
      int v0 = zero, v1 = toPix(s->Value(i).value);
      if (v0 > v1) std::swap(v0, v1);
      const TColor col = s->PointColor(*this, i);
      const TRect front = horiz ? TRect{v0, a0, std::max(v1, v0 + 1), a1} : TRect{a0, v0, a1, std::max(v1, v0 + 1)};
      const int z0 = d / 4, dz = d / 2;
      TRect f = front;
      OffsetRect(f, z0, -z0);
      if (dz > 0) {
        // The top (or right end) and the side of a bar block.
        pt.Poly({{f.Left, f.Top}, {f.Right, f.Top}, {f.Right + dz, f.Top - dz}, {f.Left + dz, f.Top - dz}}, Darker(col, 90), clBlack, true);
        pt.Poly({{f.Right, f.Top}, {f.Right + dz, f.Top - dz}, {f.Right + dz, f.Bottom - dz}, {f.Right, f.Bottom}}, Darker(col, 70), clBlack, true);
      }
      pt.Poly({{f.Left, f.Top}, {f.Right, f.Top}, {f.Right, f.Bottom}, {f.Left, f.Bottom}}, col, clBlack, true);
    }
    ++k;
  }
  for (auto& s : series_) {
    if (s->ClassType() != TLineSeries::StaticClass() || s->Count() == 0) continue;
    TPrim p; p.kind = TPrimKind::Polyline; p.points = pointsOf(*s); p.color = pt.Col(s->SeriesColor()); p.width = 2;
    if (p.points.size() == 1) p.points.push_back({p.points[0].X + 1, p.points[0].Y});
    pt.list.prims.push_back(std::move(p));
  }
  // Axis lines at the front.
  if (leftAxis_.Visible()) pt.Line({plot.Left, plot.Top}, {plot.Left, plot.Bottom}, clBlack);
  if (bottomAxis_.Visible()) pt.Line({plot.Left, plot.Bottom}, {plot.Right, plot.Bottom}, clBlack);
  pt.Flush();

  // Value labels.
  target.Brush().SetStyle(TBrushStyle::bsClear);
  if (valAxis.Visible()) {
    useFont(valAxis.LabelsFont());
    for (double t : scale.Ticks()) {
      const WideString txt = FormatChartNumber(t, fmt);
      const int p = toPix(t);
      if (!horiz) {
        c3.SetTextAlign(ta::RIGHT | ta::TOP);
        c3.TextOut3D(plot.Left - 4, p - th / 2, 0, txt);
      } else {
        c3.SetTextAlign(ta::CENTER | ta::TOP);
        c3.TextOut3D(p, plot.Bottom + 4, 0, txt);
      }
    }
  }
  // Category labels through the label layout.
  if (catAxis.Visible()) {
    const int angle = ModeAngle(mode, catAxis.LabelsAngle());
    const bool ml = catAxis.LabelsMultiLine();
    for (int i = 0; i < n; ++i) {
      const WideString& text = labels[static_cast<size_t>(i)];
      if (text.empty()) continue;
      useFont(catAxis.LabelsFont());
      const int c = slotCentre(i);
      if (!layout) {
        c3.SetTextAlign(horiz ? ta::RIGHT | ta::TOP : ta::CENTER | ta::TOP);
        if (horiz) c3.TextOut3D(plot.Left - 4, c - th / 2, 0, text);
        else c3.TextOut3D(c, plot.Bottom + 4, 0, text);
        continue;
      }
      if (mode == 5) {
        layout->DrawLabel(*this, angle, nullptr, false, 5, ml, text, 0, plot.Bottom + 4, c);
        continue;
      }
      if (angle == 0) {
        if (!horiz) {
          c3.SetTextAlign(ta::CENTER | ta::TOP);
          layout->DrawLabel(*this, angle, nullptr, false, mode, ml, text, 0, plot.Bottom + 4, c);
        } else {
          const TSize sz = layout->MeasureLabel(*this, mode, ml, text, angle);
          c3.SetTextAlign(ta::RIGHT | ta::TOP);
          layout->DrawLabel(*this, angle, nullptr, false, mode, ml, text, 0, c - sz.cy / 2, plot.Left - 4);
        }
        continue;
      }
      // Rotated: the text origin placed so that the box around the label sits centred under its
      // slot (or right-aligned beside it).
      TRect r{0, 0, 0, 0}, b;
      std::vector<TPoint> corners;
      layout->LayoutLabel(*this, r, mode, ml, text, angle, b, corners);
      c3.SetTextAlign(ta::LEFT | ta::TOP);
      useFont(catAxis.LabelsFont());
      if (!horiz) layout->DrawLabel(*this, angle, nullptr, false, mode, ml, text, 0, plot.Bottom + 4 - b.Top, c - (b.Left + b.Right) / 2);
      else layout->DrawLabel(*this, angle, nullptr, false, mode, ml, text, 0, c - (b.Top + b.Bottom) / 2, plot.Left - 4 - b.Right);
    }
    if (layout && mode == 5) {
      // The first lines, once per run of labels that share them.
      int i = 0;
      while (i < n) {
        const WideString group = FirstLine(labels[static_cast<size_t>(i)]);
        int j = i + 1;
        while (j < n && FirstLine(labels[static_cast<size_t>(j)]) == group) ++j;
        if (!group.empty()) {
          useFont(catAxis.LabelsFont());
          const TRect gr{slotStart(i), plot.Bottom + 4, slotStart(j), plot.Bottom + 4 + labelRoom};
          layout->DrawLabel(*this, angle, &gr, true, 5, ml, labels[static_cast<size_t>(i)], 0, gr.Top, (gr.Left + gr.Right) / 2);
        }
        i = j;
      }
    }
  }
  target.RestoreDC();
}

void StartupChartPack() {
  RegisterClasses({TChartAxis::StaticClass(), TBarSeries::StaticClass(), THorizBarSeries::StaticClass(),
                   TLineSeries::StaticClass(), TAreaSeries::StaticClass(), TPieSeries::StaticClass()});
}

}  // namespace dozo::chart
