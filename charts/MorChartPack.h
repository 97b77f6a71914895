#pragma once
// What the system adds to the chart component of the cross-tab charts: the delimiter tokenizer,
// the axis-label layout in six modes, named colour themes, a chart pen or brush as XML
// attributes, the streamed axis layout and the series class check.
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "ChartPack.h"
#include "RtlClasses.h"
#include "XmlDom.h"

namespace dozo {

// ---- tokenizer -------------------------------------------------------------------------------

// A list of tokens cut from a text at a delimiter, each with an optional object it may own.
class TStrToken : public TStringList {
  DOZO_CLASS(TStrToken, TStringList)
 public:
  TStrToken();
  ~TStrToken() override;

  const AnsiString& Delimiter() const { return delimiter_; }
  void SetDelimiter(const AnsiString& d) { delimiter_ = d; }
  bool FreeObjects() const { return freeObjects_; }
  void SetFreeObjects(bool on) { freeObjects_ = on; }
  // Switching either on trims (upper-cases) the tokens already there.
  bool AutoTrim() const { return autoTrim_; }
  void SetAutoTrim(bool on);
  bool AutoUpper() const { return autoUpper_; }
  void SetAutoUpper(bool on);

  // Clears the list and cuts the text at every delimiter; a trailing delimiter adds one empty
  // token. AutoTrim trims each token (AutoUpper does not apply here).
  void Tokenize(const AnsiString& text);
  // Frees the token's object when FreeObjects.
  void Delete(int index) override;
  // Frees every token's object (whatever FreeObjects says) and empties the list.
  void Clear() override;
  // From a tokenizer: its delimiter, AutoTrim and FreeObjects, and its tokens with copies of
  // their persistent objects (others left out). From another string list: its texts, with
  // copies of persistent objects in the same way, since this list may free what it holds.
  void Assign(const TPersistent* source) override;
  void AddStrings(const TStrings& other);
  // Empties every token's text, also in objects that are tokenizers themselves.
  virtual void ClearTexts();

  // The zero-based index-th piece of text cut at the delimiter (no trimming; a trailing
  // delimiter adds no empty piece); empty when there are fewer pieces.
  static AnsiString GetToken(const AnsiString& text, const AnsiString& delimiter, int index);

 private:
  void FreeObjectAt(int index);
  AnsiString delimiter_;
  bool freeObjects_ = true;
  bool autoTrim_ = true;
  bool autoUpper_ = false;
};

// The tokenizer's cutting on wide text (the label texts), with its trimming.
std::vector<WideString> TokenizeText(std::u16string_view text, std::u16string_view delimiter, bool autoTrim);

// ---- label layout ------------------------------------------------------------------------------

// The chart component's line separator in label texts.
inline constexpr char16_t kLabelLineSeparator = u'\r';

// The six label layout modes on the chart's canvas (see ModeAngle for their angles). The font of
// every measure comes from the canvas font, rotated and zoomed, and is kept per font and angle.
class TAxisLabelLayout : public chart::IAxisLabelLayout {
 public:
  TSize MeasureLabelText(chart::TChart& chart, int angle, bool splitWords, bool multiLine, const WideString& text);
  void LabelBounds(chart::TChart& chart, TRect& rect, bool splitWords, bool multiLine, const WideString& text, int angle,
                   TRect& bounds, std::vector<TPoint>& corners);
  void LayoutLabel(chart::TChart& chart, TRect& rect, int mode, bool multiLine, const WideString& text, int angle,
                   TRect& bounds, std::vector<TPoint>& corners) override;
  TSize MeasureLabel(chart::TChart& chart, int mode, bool multiLine, const WideString& text, int angle) override;
  void DrawLabel(chart::TChart& chart, int angle, const TRect* groupRect, bool groupPass, int mode, bool multiLine,
                 const WideString& text, int z, int y, int x) override;

  // The font a measure or a drawing at this angle uses.
  const TFont& LabelFont(chart::TChart& chart, int angle);
  size_t CachedFonts() const { return fonts_.size(); }

 private:
  using FontKey = std::tuple<WideString, int32_t, int32_t, uint8_t, uint8_t, uint8_t, int32_t, int, int>;
  std::map<FontKey, TFont> fonts_;
};

// ---- themes ----------------------------------------------------------------------------------

// Count colours from start toward end (start first, end never reached).
std::vector<TColor> ColorRamp(TColor startColor, TColor endColor, int count);
// The theme's colours given to the chart's series.
void ApplyPalette(chart::TChart& chart, const WideString& themeName, TColor startColor, int count, TColor endColor);
// Walls and series colours of a named theme; "FF" charts also lose the left axis grid.
void ApplyChartTheme(chart::TChart& chart, const WideString& themeName, const WideString& chartKind);
// The 12 fixed colours of "CORPORATE".
const std::vector<TColor>& CorporateThemeColors();

// ---- pen and brush XML -----------------------------------------------------------------------

void WritePenToXML(TXmlNode node, const WideString& prefix, const chart::TChartPen& pen);
// Colour, style, end style and width; a missing or unreadable attribute keeps the pen's value.
void ReadPenFromXML(const TXmlNode& node, const WideString& prefix, chart::TChartPen& pen);
void WriteBrushToXML(TXmlNode node, const WideString& prefix, const chart::TChartBrush& brush);
// Colour, then style, each keeping the brush's value when missing or unreadable.
void ReadBrushFromXML(const TXmlNode& node, const WideString& prefix, chart::TChartBrush& brush);

// ---- axis layout and series ----------------------------------------------------------------------

// Carries a chart's axis layout for streaming.
class TUserAxisLayout : public TComponent {
  DOZO_CLASS(TUserAxisLayout, TComponent)
 public:
  explicit TUserAxisLayout(TComponent* owner = nullptr) : TComponent(owner) {}
  bool AxisBehind() const { return axisBehind_; }
  void SetAxisBehind(bool on) { axisBehind_ = on; }
  bool AxisVisible() const { return axisVisible_; }
  void SetAxisVisible(bool on) { axisVisible_ = on; }
  chart::TChartAxis* DepthAxis = nullptr;
  chart::TChartAxis* TopAxis = nullptr;
  chart::TChartAxis* BottomAxis = nullptr;
  chart::TChartAxis* LeftAxis = nullptr;
  chart::TChartAxis* RightAxis = nullptr;

 private:
  bool axisBehind_ = true;
  bool axisVisible_ = true;
};

// Both given and of exactly the same class.
bool SameSeriesClass(const chart::TChartSeries* a, const chart::TChartSeries* b);

// Registers the classes of this unit and installs the label layout as the charts' default.
void StartupMorChartPack();

}  // namespace dozo
