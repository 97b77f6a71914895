#pragma once
// The chart component the cross-tab charts are drawn with: a chart with its walls, palette,
// axes and series, and a canvas that places text at a depth. It is kept as small as the views
// and their label layout need; the label layout itself is installed from above (charts/) through
// IAxisLabelLayout, and without one the axes draw plain labels.
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiTypes.h"
#include "RtlClasses.h"
#include "RtlStrings.h"

namespace dozo::chart {

class TChart;
class TChartAxis;

// How a wide pen ends its lines.
enum class TPenEndStyle : uint8_t { esRound, esSquare, esFlat };

class TChartPen : public TPen {
 public:
  TChartPen() = default;
  TChartPen(const TChartPen& o) : TPen(o), endStyle_(o.endStyle_), visible_(o.visible_) {}
  TChartPen& operator=(const TChartPen& o) {
    TPen::operator=(o);
    endStyle_ = o.endStyle_;
    visible_ = o.visible_;
    return *this;
  }
  TPenEndStyle EndStyle() const { return endStyle_; }
  void SetEndStyle(TPenEndStyle s) { endStyle_ = s; }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }

 private:
  TPenEndStyle endStyle_ = TPenEndStyle::esRound;
  bool visible_ = true;
};

using TChartBrush = TBrush;

class TChartWall {
 public:
  TChartBrush& Brush() { return brush_; }
  const TChartBrush& Brush() const { return brush_; }
  TChartPen& Pen() { return pen_; }
  const TChartPen& Pen() const { return pen_; }
  TColor Color() const { return brush_.Color(); }
  void SetColor(TColor c) { brush_.SetColor(c); }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }

 private:
  TChartBrush brush_;
  TChartPen pen_;
  bool visible_ = true;
};

// The canvas of a chart: the device canvas while painting, its own measuring canvas otherwise.
// Points have a depth z (0 front) that a 3D chart projects up and to the right.
class TCanvas3D {
 public:
  TCanvas3D();
  virtual ~TCanvas3D();
  TCanvas3D(const TCanvas3D&) = delete;
  TCanvas3D& operator=(const TCanvas3D&) = delete;

  TCanvas& Canvas() { return target_ ? *target_ : own_; }
  const TCanvas& Canvas() const { return target_ ? *target_ : own_; }
  void Attach(TCanvas* target) { target_ = target; }
  TFont& Font() { return Canvas().Font(); }
  TPen& Pen() { return Canvas().Pen(); }
  TBrush& Brush() { return Canvas().Brush(); }
  int32_t FontPixelsPerInch() const { return Canvas().Font().PixelsPerInch(); }

  // The text alignment (ta:: values; 0 left and top, 6 centred) of TextOut3D.
  virtual void SetTextAlign(uint32_t align) { Canvas().SetTextAlign(align); }
  uint32_t TextAlign() const { return Canvas().TextAlign(); }
  // Text at a projected point, rotated by the font's escapement (tenths of a degree).
  virtual void TextOut3D(int32_t x, int32_t y, int32_t z, std::u16string_view text);
  TSize TextExtent(std::u16string_view text) const { return Canvas().TextExtent(text); }

  bool Is3D() const { return view3D_; }
  void Set3D(bool on) { view3D_ = on; }
  TPoint Calc3DPos(int32_t x, int32_t y, int32_t z) const;

 private:
  TCanvas own_;
  TCanvas* target_ = nullptr;
  bool view3D_ = false;
};

// The label layout an axis sizes and draws its labels with.
class IAxisLabelLayout {
 public:
  virtual ~IAxisLabelLayout() = default;
  // The label placed with its text origin at rect's top-left: rect gets the text's own size,
  // bounds the box around the (rotated) text, corners its four rotated corners (empty unrotated).
  virtual void LayoutLabel(TChart& chart, TRect& rect, int mode, bool multiLine, const WideString& text,
                           int angle, TRect& bounds, std::vector<TPoint>& corners) = 0;
  virtual TSize MeasureLabel(TChart& chart, int mode, bool multiLine, const WideString& text, int angle) = 0;
  // Draws at (x, y) and depth z. Two-level labels (mode 5) are drawn in two passes: the normal one
  // per label, then one per group of labels with the same first line, given the group's rectangle.
  virtual void DrawLabel(TChart& chart, int angle, const TRect* groupRect, bool groupPass, int mode,
                         bool multiLine, const WideString& text, int z, int y, int x) = 0;
};
// The layout new charts take (none until a start-up installs one).
std::shared_ptr<IAxisLabelLayout> DefaultAxisLabelLayout();
void SetDefaultAxisLabelLayout(std::shared_ptr<IAxisLabelLayout> layout);

// The angle of a label layout mode: the axis angle in mode 0, 315 in mode 3, 270 in mode 4,
// else 0.
int ModeAngle(int mode, int axisAngle);
constexpr int kLabelModeCount = 6;

enum class TAxisPlace : uint8_t { Left, Right, Top, Bottom, Depth };

class TChartAxis : public TPersistent {
  DOZO_CLASS(TChartAxis, TPersistent)
 public:
  TChartAxis() = default;
  TChartAxis(TChart* chart, TAxisPlace place) : chart_(chart), place_(place) {}

  TChart* Chart() const { return chart_; }
  TAxisPlace Place() const { return place_; }
  bool Horizontal() const { return place_ == TAxisPlace::Top || place_ == TAxisPlace::Bottom; }
  bool OtherSide() const { return place_ == TAxisPlace::Top || place_ == TAxisPlace::Right; }

  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  int LabelsAngle() const { return labelsAngle_; }
  void SetLabelsAngle(int a) { labelsAngle_ = ((a % 360) + 360) % 360; }
  bool LabelsMultiLine() const { return labelsMultiLine_; }
  void SetLabelsMultiLine(bool on) { labelsMultiLine_ = on; }
  // The label layout mode (0 to 5), and whether the axis picks it itself while labels collide.
  int LabelsMode() const { return labelsMode_; }
  void SetLabelsMode(int m) { labelsMode_ = m < 0 || m >= kLabelModeCount ? 0 : m; }
  bool AutoRotate() const { return autoRotate_; }
  void SetAutoRotate(bool on) { autoRotate_ = on; }
  TChartPen& Grid() { return grid_; }
  const TChartPen& Grid() const { return grid_; }
  TFont& LabelsFont() { return labelsFont_; }
  const TFont& LabelsFont() const { return labelsFont_; }

  // The mode the last layout used (AutoRotate's choice, or LabelsMode).
  int UsedMode() const { return usedMode_; }
  // AutoRotate's choice for labels centred at the given positions: from mode 1 upward, the first
  // mode whose neighbouring labels do not overlap (the highest tried when all do).
  int ChooseMode(const std::vector<WideString>& labels, const std::vector<int>& centres);

 private:
  friend class TChart;
  TChart* chart_ = nullptr;
  TAxisPlace place_ = TAxisPlace::Left;
  bool visible_ = true;
  int labelsAngle_ = 0;
  bool labelsMultiLine_ = false;
  int labelsMode_ = 0;
  bool autoRotate_ = false;
  int usedMode_ = 0;
  TChartPen grid_;
  TFont labelsFont_;
};

struct TChartValue {
  double value = 0;
  WideString label;
  TColor color = clNone;  // clNone: the series' colour
};

class TChartSeries : public TObject {
  DOZO_CLASS(TChartSeries, TObject)
 public:
  ~TChartSeries() override = default;
  const WideString& Title() const { return title_; }
  void SetTitle(const WideString& t) { title_ = t; }
  TColor SeriesColor() const { return color_; }
  void SetSeriesColor(TColor c) { color_ = c; }
  // Each point in a colour of its own (the chart's palette unless the point has one).
  bool ColorEachPoint() const { return colorEachPoint_; }
  void SetColorEachPoint(bool on) { colorEachPoint_ = on; }
  int Count() const { return static_cast<int>(values_.size()); }
  void Add(double value, const WideString& label = {}, TColor color = clNone) { values_.push_back({value, label, color}); }
  void Clear() { values_.clear(); }
  const TChartValue& Value(int i) const { return values_.at(static_cast<size_t>(i)); }
  TColor ValueColor(int i) const { return values_.at(static_cast<size_t>(i)).color; }
  void SetValueColor(int i, TColor c) { values_.at(static_cast<size_t>(i)).color = c; }
  // The colour a point is drawn in.
  TColor PointColor(const TChart& chart, int i) const;

 protected:
  TChartSeries() = default;

 private:
  WideString title_;
  TColor color_ = clRed;
  bool colorEachPoint_ = false;
  std::vector<TChartValue> values_;
};

class TBarSeries : public TChartSeries {
  DOZO_CLASS(TBarSeries, TChartSeries)
};
class THorizBarSeries : public TChartSeries {
  DOZO_CLASS(THorizBarSeries, TChartSeries)
};
class TLineSeries : public TChartSeries {
  DOZO_CLASS(TLineSeries, TChartSeries)
};
class TAreaSeries : public TChartSeries {
  DOZO_CLASS(TAreaSeries, TChartSeries)
};
class TPieSeries : public TChartSeries {
  DOZO_CLASS(TPieSeries, TChartSeries)
 public:
  TPieSeries() { SetColorEachPoint(true); }
};

// The chart pack's default palette: the 23 colours of the data charts, so both kinds agree.
const std::vector<TColor>& DefaultChartPackPalette();

class TChart {
 public:
  TChart();
  ~TChart();
  TChart(const TChart&) = delete;
  TChart& operator=(const TChart&) = delete;

  TChartWall& BackWall() { return backWall_; }
  TChartWall& LeftWall() { return leftWall_; }
  TChartWall& BottomWall() { return bottomWall_; }
  const TChartWall& BackWall() const { return backWall_; }
  const TChartWall& LeftWall() const { return leftWall_; }
  const TChartWall& BottomWall() const { return bottomWall_; }
  TChartAxis& LeftAxis() { return leftAxis_; }
  TChartAxis& RightAxis() { return rightAxis_; }
  TChartAxis& TopAxis() { return topAxis_; }
  TChartAxis& BottomAxis() { return bottomAxis_; }
  TChartAxis& DepthAxis() { return depthAxis_; }

  const std::vector<TColor>& Palette() const { return palette_; }
  void SetPalette(std::vector<TColor> p) { palette_ = std::move(p); }
  TColor PaletteColor(int i) const;
  bool Monochrome() const { return monochrome_; }
  void SetMonochrome(bool on) { monochrome_ = on; }
  const WideString& ThemeName() const { return themeName_; }
  void SetThemeName(const WideString& n) { themeName_ = n; }
  // Texts follow the zoom (percent) while ZoomText is set.
  int Zoom() const { return zoom_; }
  void SetZoom(int percent) { zoom_ = percent < 1 ? 1 : percent; }
  bool ZoomText() const { return zoomText_; }
  void SetZoomText(bool on) { zoomText_ = on; }
  bool View3D() const { return view3D_; }
  void SetView3D(bool on) { view3D_ = on; }
  int Chart3DPercent() const { return chart3DPercent_; }
  void SetChart3DPercent(int p) { chart3DPercent_ = p < 1 ? 1 : p > 100 ? 100 : p; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int w);
  // A change of size lays the chart out again.
  void SetHeight(int h);
  int LayoutCount() const { return layoutCount_; }

  int SeriesCount() const { return static_cast<int>(series_.size()); }
  TChartSeries* Series(int i) const { return series_.at(static_cast<size_t>(i)).get(); }
  template <class S>
  S* AddSeries() {
    auto s = std::make_unique<S>();
    S* raw = s.get();
    raw->SetSeriesColor(PaletteColor(SeriesCount()));  // a new series takes the next palette colour
    series_.push_back(std::move(s));
    return raw;
  }
  void ClearSeries() { series_.clear(); }

  TCanvas3D& Canvas() { return *canvas_; }
  // Replaces the chart's canvas (a recording one in tests); nullptr brings back its own.
  void SetCanvas(std::unique_ptr<TCanvas3D> canvas);
  IAxisLabelLayout* LabelLayout() const { return labelLayout_.get(); }
  void SetLabelLayout(std::shared_ptr<IAxisLabelLayout> layout) { labelLayout_ = std::move(layout); }

  // Draws the whole chart at its size with its top-left corner at the origin of the canvas.
  void Paint(TCanvas& canvas);

 private:
  void Relayout() { ++layoutCount_; }
  TChartWall backWall_, leftWall_, bottomWall_;
  TChartAxis leftAxis_{this, TAxisPlace::Left}, rightAxis_{this, TAxisPlace::Right}, topAxis_{this, TAxisPlace::Top},
      bottomAxis_{this, TAxisPlace::Bottom}, depthAxis_{this, TAxisPlace::Depth};
  std::vector<TColor> palette_;
  bool monochrome_ = false;
  WideString themeName_;
  int zoom_ = 100;
  bool zoomText_ = true;
  bool view3D_ = false;
  int chart3DPercent_ = 15;
  int width_ = 400, height_ = 250;
  int layoutCount_ = 0;
  std::vector<std::unique_ptr<TChartSeries>> series_;
  std::unique_ptr<TCanvas3D> canvas_;
  std::shared_ptr<IAxisLabelLayout> labelLayout_;
};

// Registers the series and axis classes for streaming. Idempotent.
void StartupChartPack();

}  // namespace dozo::chart
