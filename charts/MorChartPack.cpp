#include "MorChartPack.h"

#include <algorithm>
#include <cmath>

#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"

namespace dozo {

using chart::TChart;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

template <class S, class V>
std::vector<S> Cut(V text, V delimiter, bool autoTrim) {
  std::vector<S> out;
  if (text.empty()) return out;
  auto add = [&](V piece) { out.push_back(autoTrim ? S(Trim(piece)) : S(piece)); };
  if (delimiter.empty()) {
    add(text);
    return out;
  }
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(delimiter, from);
    if (at == V::npos) break;
    add(text.substr(from, at - from));
    from = at + delimiter.size();
  }
  // The last cut reached the end: the text ended with the delimiter.
  if (from < text.size()) add(text.substr(from));
  else out.emplace_back();
  return out;
}

// Runs of two blanks become one, again and again until none is left: every run of blanks ends as
// one blank (in one pass, so a long run costs no more than its length).
WideString CollapseBlanks(const WideString& s) {
  WideString out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (c != u' ' || out.empty() || out.back() != u' ') out.push_back(c);
  return out;
}

}  // namespace

// ---- tokenizer -------------------------------------------------------------------------------

DOZO_CLASS_IMPL(TStrToken) {
  p.Prop("Delimiter", &TStrToken::delimiter_).NoDefault();
  p.Prop("FreeObjects", &TStrToken::freeObjects_).NoDefault();
  p.Prop("AutoTrim", &TStrToken::autoTrim_, &TStrToken::SetAutoTrim).Default(false);
  p.Prop("AutoUpper", &TStrToken::autoUpper_, &TStrToken::SetAutoUpper).Default(false);
}

TStrToken::TStrToken() : delimiter_("\r") {}

TStrToken::~TStrToken() {
  if (freeObjects_)
    for (int i = 0; i < Count(); ++i) FreeObjectAt(i);
}

void TStrToken::FreeObjectAt(int index) {
  TObject* obj = GetObject(index);
  if (!obj) return;
  PutObject(index, nullptr);
  delete obj;
}

void TStrToken::SetAutoTrim(bool on) {
  if (on && !autoTrim_)
    for (int i = 0; i < Count(); ++i) Put(i, Trim(Get(i)));
  autoTrim_ = on;
}

void TStrToken::SetAutoUpper(bool on) {
  if (on && !autoUpper_)
    for (int i = 0; i < Count(); ++i) Put(i, UpperCase(Get(i)));
  autoUpper_ = on;
}

void TStrToken::Tokenize(const AnsiString& text) {
  Clear();
  for (AnsiString& t : Cut<AnsiString, std::string_view>(text, delimiter_, autoTrim_)) Add(t);
}

void TStrToken::Delete(int index) {
  if (freeObjects_ && index >= 0 && index < Count()) FreeObjectAt(index);
  TStringList::Delete(index);
}

void TStrToken::Clear() {
  for (int i = 0; i < Count(); ++i) FreeObjectAt(i);
  TStringList::Clear();
}

void TStrToken::AddStrings(const TStrings& other) {
  BeginUpdate();
  try {
    for (int i = 0; i < other.Count(); ++i) {
      TObject* copy = nullptr;
      if (auto* src = dynamic_cast<TPersistent*>(other.GetObject(i)); src && src->ClassType()->CanCreate()) {
        TObject* made = src->ClassType()->Create();
        copy = made;
        try {
          static_cast<TPersistent*>(made)->Assign(src);
        } catch (...) {
          delete made;
          throw;
        }
      }
      try {
        AddObject(other.Get(i), copy);
      } catch (...) {
        delete copy;
        throw;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrToken::Assign(const TPersistent* source) {
  if (source == this) return;
  if (auto* tok = dynamic_cast<const TStrToken*>(source)) {
    Clear();
    delimiter_ = tok->delimiter_;
    autoTrim_ = tok->autoTrim_;
    freeObjects_ = tok->freeObjects_;
    AddStrings(*tok);
    return;
  }
  if (auto* list = dynamic_cast<const TStrings*>(source)) {
    Clear();
    AddStrings(*list);
    return;
  }
  TStringList::Assign(source);
}

void TStrToken::ClearTexts() {
  for (int i = 0; i < Count(); ++i) {
    Put(i, {});
    if (auto* nested = dynamic_cast<TStrToken*>(GetObject(i)); nested && nested != this) nested->ClearTexts();
  }
}

AnsiString TStrToken::GetToken(const AnsiString& text, const AnsiString& delimiter, int index) {
  if (text.empty() || index < 0) return {};
  if (delimiter.empty()) return index == 0 ? text : AnsiString();
  size_t from = 0;
  for (int i = 0;; ++i) {
    if (from >= text.size()) return {};  // past a trailing delimiter: no piece
    const size_t at = text.find(delimiter, from);
    if (i == index) return text.substr(from, at == AnsiString::npos ? AnsiString::npos : at - from);
    if (at == AnsiString::npos) return {};
    from = at + delimiter.size();
  }
}

std::vector<WideString> TokenizeText(std::u16string_view text, std::u16string_view delimiter, bool autoTrim) {
  return Cut<WideString, std::u16string_view>(text, delimiter, autoTrim);
}

// ---- label layout ------------------------------------------------------------------------------

namespace {

std::vector<WideString> LinesOf(const WideString& text, bool split) {
  return TokenizeText(text, split ? std::u16string_view(u"\r", 1) : std::u16string_view(), true);
}

std::vector<WideString> WordsOf(const WideString& line, bool split) {
  return TokenizeText(split ? CollapseBlanks(line) : line, split ? u" " : u"", true);
}

}  // namespace

const TFont& TAxisLabelLayout::LabelFont(TChart& chart, int angle) {
  const TFont& base = chart.Canvas().Font();
  const int zoom = chart.ZoomText() ? chart.Zoom() : 100;
  FontKey key{base.Name(), base.Height(), base.PixelsPerInch(), base.Style(), base.Charset(),
              static_cast<uint8_t>(base.Pitch()), base.Color(), angle, zoom};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  if (fonts_.size() >= 256) fonts_.clear();  // a bound: charts use a handful of fonts
  TFont f(base);
  f.SetEscapement(angle * 10);
  f.SetOrientation(angle * 10);
  if (zoom != 100) {
    const int size = std::max<int>(static_cast<int>(Round(base.Size() * zoom / 100.0)), 1);
    f.SetHeight(-MulDiv(size, base.PixelsPerInch(), 72));
  }
  return fonts_.emplace(key, f).first->second;
}

TSize TAxisLabelLayout::MeasureLabelText(TChart& chart, int angle, bool splitWords, bool multiLine, const WideString& text) {
  chart.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  const TFont& font = LabelFont(chart, angle);
  const TTextMeasurer& m = chart.Canvas().Canvas().Measurer();
  const int lineHeight = m.Metrics(font).Height;
  TSize size{0, 0};
  for (const WideString& line : LinesOf(text, multiLine))
    for (const WideString& word : WordsOf(line, multiLine && splitWords)) {
      size.cx = std::max(size.cx, m.TextWidth(font, word));
      size.cy += lineHeight;
    }
  return size;
}

void TAxisLabelLayout::LabelBounds(TChart& chart, TRect& rect, bool splitWords, bool multiLine, const WideString& text,
                                   int angle, TRect& bounds, std::vector<TPoint>& corners) {
  corners.clear();
  const TSize sz = MeasureLabelText(chart, angle, splitWords, multiLine, text);
  rect.Right = rect.Left + sz.cx;
  rect.Bottom = rect.Top + sz.cy;
  bounds = rect;
  if (angle == 0) return;
  const double t = -angle * kDegree, c = std::cos(t), s = std::sin(t);
  const TPoint from[4] = {{rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
  for (const TPoint& p : from) {
    const double dx = p.X - rect.Left, dy = p.Y - rect.Top;
    corners.push_back({rect.Left + static_cast<int32_t>(Round(dx * c - dy * s)),
                       rect.Top + static_cast<int32_t>(Round(dx * s + dy * c))});
  }
  bounds = {corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TPoint& p : corners) {
    bounds.Left = std::min(bounds.Left, p.X);
    bounds.Top = std::min(bounds.Top, p.Y);
    bounds.Right = std::max(bounds.Right, p.X);
    bounds.Bottom = std::max(bounds.Bottom, p.Y);
  }
}

void TAxisLabelLayout::LayoutLabel(TChart& chart, TRect& rect, int mode, bool multiLine, const WideString& text, int angle,
                                   TRect& bounds, std::vector<TPoint>& corners) {
  switch (mode) {
    case 1: LabelBounds(chart, rect, false, true, text, 0, bounds, corners); return;
    case 2: LabelBounds(chart, rect, true, true, text, 0, bounds, corners); return;
    case 3: LabelBounds(chart, rect, false, true, text, 315, bounds, corners); return;
    case 4: LabelBounds(chart, rect, false, true, text, 270, bounds, corners); return;
    case 5: break;
    default: LabelBounds(chart, rect, false, multiLine, text, angle, bounds, corners); return;
  }
  // Two-level: the lines after the first stand side by side at 90 degrees above the first,
  // whose words are stacked 16 pixels below them.
  const std::vector<WideString> lines = LinesOf(text, true);
  int w = 0, h = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    TRect r = rect, b;
    std::vector<TPoint> c;
    LabelBounds(chart, r, false, false, lines[i], 90, b, c);
    w = std::max(w, r.Height());
    h += r.Width();
  }
  if (lines.size() > 1) {
    TRect r = rect, b;
    std::vector<TPoint> c;
    LabelBounds(chart, r, true, true, lines[0], 0, b, c);
    w = std::max(w, r.Width());
    h += r.Height() + 16;
  }
  rect.Right = rect.Left + w;
  rect.Bottom = rect.Top + h;
  bounds = rect;
  corners = {{rect.Left, rect.Top}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}};
}

TSize TAxisLabelLayout::MeasureLabel(TChart& chart, int mode, bool multiLine, const WideString& text, int angle) {
  TRect r{0, 0, 0, 0}, b;
  std::vector<TPoint> c;
  LayoutLabel(chart, r, mode, multiLine, text, angle, b, c);
  return {b.Width(), b.Height()};
}

void TAxisLabelLayout::DrawLabel(TChart& chart, int angle, const TRect* groupRect, bool groupPass, int mode, bool multiLine,
                                 const WideString& text, int z, int y, int x) {
  chart::TCanvas3D& c3 = chart.Canvas();
  TCanvas& dc = c3.Canvas();
  const TFont saved(dc.Font());
  struct Restore {
    TCanvas& dc;
    const TFont& f;
    ~Restore() { dc.SetFont(f); }
  } restore{dc, saved};
  const TTextMeasurer& m = dc.Measurer();
  if (mode == 5) {
    const std::vector<WideString> lines = LinesOf(text, true);
    if (!groupPass) {
      c3.SetTextAlign(ta::LEFT | ta::TOP);
      dc.SetFont(LabelFont(chart, 90));
      const TFont& f = dc.Font();
      int sumH = 0, maxW = 0;
      for (size_t i = 1; i < lines.size(); ++i) {
        sumH += m.Metrics(f).Height;
        maxW = std::max(maxW, m.TextWidth(f, lines[i]));
      }
      x -= sumH / 2;
      for (size_t i = 1; i < lines.size(); ++i) {
        c3.TextOut3D(x, y + maxW, z, lines[i]);
        x += m.Metrics(f).Height;
      }
      return;
    }
    if (!groupRect || lines.empty()) return;
    TRect r{0, 0, 0, 0}, b;
    std::vector<TPoint> c;
    LabelBounds(chart, r, true, true, lines[0], 0, b, c);
    c3.SetTextAlign(ta::CENTER);
    dc.SetFont(LabelFont(chart, 0));
    const int cx = (groupRect->Left + groupRect->Right) / 2;
    int wy = groupRect->Bottom - r.Height();
    for (const WideString& word : WordsOf(lines[0], true)) {
      c3.TextOut3D(cx, wy, z, word);
      wy += m.Metrics(dc.Font()).Height;
    }
    return;
  }
  const int a = chart::ModeAngle(mode, angle);
  if (mode >= 3) c3.SetTextAlign(ta::LEFT | ta::TOP);
  dc.SetFont(LabelFont(chart, a));
  const TFont& f = dc.Font();
  const double across = (a - 90) * kDegree;
  const double ca = std::cos(across), sa = std::sin(across);
  for (const WideString& line : LinesOf(text, mode != 0 || multiLine))
    for (const WideString& row : WordsOf(line, mode == 2)) {
      c3.TextOut3D(x, y, z, row);
      const int h = m.Metrics(f).Height;
      x += static_cast<int>(Round(ca * h));
      y -= static_cast<int>(Round(sa * h));
    }
}

// ---- themes ----------------------------------------------------------------------------------

std::vector<TColor> ColorRamp(TColor startColor, TColor endColor, int count) {
  std::vector<TColor> out;
  const TColor s = ColorToRGB(startColor), e = ColorToRGB(endColor);
  for (int i = 0; i < count; ++i) {
    const int step = i * 100 / count;
    auto mix = [&](int a, int b) { return static_cast<uint8_t>(a + step * (b - a) / 100); };
    out.push_back(RGB(mix(GetRValue(s), GetRValue(e)), mix(GetGValue(s), GetGValue(e)), mix(GetBValue(s), GetBValue(e))));
  }
  return out;
}

const std::vector<TColor>& CorporateThemeColors() {
  static const std::vector<TColor> kColors{
      RGB(130, 155, 254), RGB(252, 209, 36), RGB(124, 188, 13), RGB(253, 133, 47), RGB(253, 254, 252), RGB(226, 78, 33),
      RGB(41, 56, 214),   RGB(183, 148, 0),  RGB(90, 134, 0),   RGB(210, 70, 0),   RGB(211, 229, 250), RGB(216, 216, 216)};
  return kColors;
}

void ApplyPalette(TChart& chart, const WideString& themeName, TColor startColor, int count, TColor endColor) {
  const WideString name = UpperCase(themeName);
  std::vector<TColor> colors;
  int step = 3;
  if (name == u"CORPORATE") {
    colors = CorporateThemeColors();
    step = 1;
  } else if (name == u"DEFAULT") {
    colors = chart::DefaultChartPackPalette();
    step = 1;
  } else {
    colors = ColorRamp(startColor, endColor, count);
  }
  if (chart.SeriesCount() == 0) return;
  chart.SetMonochrome(false);
  if (colors.empty()) return;
  const int n = static_cast<int>(colors.size());
  if (chart.SeriesCount() == 1) {
    chart::TChartSeries* s = chart.Series(0);
    for (int i = 0; i < s->Count(); ++i) s->SetValueColor(i, colors[static_cast<size_t>(i % n)]);
    return;
  }
  int index = 0;
  for (int k = 0; k < chart.SeriesCount(); ++k) {
    if (index >= n) index = 0;
    chart::TChartSeries* s = chart.Series(k);
    s->SetColorEachPoint(false);
    s->SetSeriesColor(colors[static_cast<size_t>(index)]);
    index += step;
  }
}

void ApplyChartTheme(TChart& chart, const WideString& themeName, const WideString& chartKind) {
  if (chart.Monochrome()) return;
  const WideString name = UpperCase(themeName.empty() ? WideString(u"DEFAULT") : themeName);
  chart.SetThemeName(name);
  chart.BackWall().SetColor(clWhite);
  if (name == u"STANDARD") {
    chart.LeftWall().SetColor(RGB(249, 246, 244));
    chart.BottomWall().SetColor(RGB(249, 233, 229));
    ApplyPalette(chart, name, RGB(75, 106, 148), 12, RGB(207, 228, 255));
  } else if (name == u"CLASSIC") {
    chart.LeftWall().SetColor(RGB(252, 238, 255));
    chart.BottomWall().SetColor(RGB(198, 198, 255));
    ApplyPalette(chart, name, RGB(162, 14, 0), 12, RGB(253, 133, 47));
  } else if (name == u"CORPORATE") {
    chart.LeftWall().SetColor(RGB(216, 231, 250));
    chart.BottomWall().SetColor(RGB(123, 175, 238));
    ApplyPalette(chart, name, clWhite, 12, clWhite);
  } else if (name == u"DEFAULT") {
    chart.BackWall().SetColor(RGB(172, 203, 244));
    chart.LeftWall().SetColor(RGB(216, 231, 250));
    chart.BottomWall().SetColor(RGB(123, 175, 238));
    ApplyPalette(chart, name, clWhite, static_cast<int>(chart::DefaultChartPackPalette().size()), clWhite);
  }
  if (chartKind == u"FF") chart.LeftAxis().Grid().SetVisible(false);
  chart.SetHeight(chart.Height() - 1);
  chart.SetHeight(chart.Height() + 1);
}

// ---- pen and brush XML -----------------------------------------------------------------------

namespace {

WideString ColorText(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return u"#" + AnsiToWide(IntToHex(GetRValue(rgb), 2) + IntToHex(GetGValue(rgb), 2) + IntToHex(GetBValue(rgb), 2));
}

// A colour attribute that is there and reads: "#" and hexadecimal pairs, or a colour name.
bool ReadColor(const TXmlNode& node, const WideString& name, TColor& color) {
  WideString text;
  if (!node.TryGetAttribute(name, text)) return false;
  text = Trim(text);
  if (text.empty()) return false;
  if (text[0] == u'#') {
    if (text.size() < 2) return false;
    for (size_t i = 1; i < text.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(text[i] < 128 ? text[i] : 0))) return false;
    color = static_cast<TColor>(static_cast<uint32_t>(StrToColor(text)) & 0xFFFFFF);
    return true;
  }
  TColor named;
  if (!FindNamedColor(LowerCase(text), named)) return false;
  color = named;
  return true;
}

bool ReadOrdinal(const TXmlNode& node, const WideString& name, int lo, int hi, int& value) {
  WideString text;
  int32_t v = 0;
  if (!node.TryGetAttribute(name, text) || !TryStrToInt(Trim(text), v) || v < lo || v > hi) return false;
  value = v;
  return true;
}

constexpr int kMaxPenWidth = 1000;

}  // namespace

void WritePenToXML(TXmlNode node, const WideString& prefix, const chart::TChartPen& pen) {
  node.SetAttribute(prefix + u"penstyle", IntToStrW(static_cast<int>(pen.Style())));
  node.SetAttribute(prefix + u"penendstyle", IntToStrW(static_cast<int>(pen.EndStyle())));
  node.SetAttribute(prefix + u"penwidth", IntToStrW(pen.Width()));
  node.SetAttribute(prefix + u"pencolor", ColorText(pen.Color()));
}

void ReadPenFromXML(const TXmlNode& node, const WideString& prefix, chart::TChartPen& pen) {
  TColor color;
  if (ReadColor(node, prefix + u"pencolor", color)) pen.SetColor(color);
  int v;
  if (ReadOrdinal(node, prefix + u"penstyle", 0, static_cast<int>(TPenStyle::psInsideFrame), v))
    pen.SetStyle(static_cast<TPenStyle>(v));
  if (ReadOrdinal(node, prefix + u"penendstyle", 0, static_cast<int>(chart::TPenEndStyle::esFlat), v))
    pen.SetEndStyle(static_cast<chart::TPenEndStyle>(v));
  if (ReadOrdinal(node, prefix + u"penwidth", 0, kMaxPenWidth, v)) pen.SetWidth(v);
}

void WriteBrushToXML(TXmlNode node, const WideString& prefix, const chart::TChartBrush& brush) {
  node.SetAttribute(prefix + u"brushstyle", IntToStrW(static_cast<int>(brush.Style())));
  node.SetAttribute(prefix + u"brushcolor", ColorText(brush.Color()));
}

void ReadBrushFromXML(const TXmlNode& node, const WideString& prefix, chart::TChartBrush& brush) {
  TColor color;
  const TBrushStyle before = brush.Style();
  if (ReadColor(node, prefix + u"brushcolor", color)) {
    brush.SetColor(color);
    brush.SetStyle(before);  // a colour alone leaves the style as it was
  }
  int v;
  if (ReadOrdinal(node, prefix + u"brushstyle", 0, static_cast<int>(TBrushStyle::bsDiagCross), v))
    brush.SetStyle(static_cast<TBrushStyle>(v));
}

// ---- axis layout and series ----------------------------------------------------------------------

DOZO_CLASS_IMPL(TUserAxisLayout) {
  p.Prop("AxisBehind", &TUserAxisLayout::axisBehind_).Default(true);
  p.Prop("AxisVisible", &TUserAxisLayout::axisVisible_).Default(true);
  p.Prop("DepthAxis", &TUserAxisLayout::DepthAxis);
  p.Prop("TopAxis", &TUserAxisLayout::TopAxis);
  p.Prop("BottomAxis", &TUserAxisLayout::BottomAxis);
  p.Prop("LeftAxis", &TUserAxisLayout::LeftAxis);
  p.Prop("RightAxis", &TUserAxisLayout::RightAxis);
}

bool SameSeriesClass(const chart::TChartSeries* a, const chart::TChartSeries* b) {
  return a && b && a->ClassType() == b->ClassType();
}

void StartupMorChartPack() {
  chart::StartupChartPack();
  RegisterClasses({TStrToken::StaticClass(), TUserAxisLayout::StaticClass()});
  if (!chart::DefaultAxisLabelLayout()) chart::SetDefaultAxisLabelLayout(std::make_shared<TAxisLabelLayout>());
}

}  // namespace dozo
