#include "MorFusionChart.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "ChartLayout.h"
#include "MorChartExport.h"
#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "MorFlash.h"
#include "MorSystemUtils.h"
#include "RtlFileReplace.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "qelFileTools.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorFusionChart) {}

using MorSystemUtils::EscapeSpecialChars;

namespace MorFusionChart {

WideString NumberText(double value) {
  TFormatSettings fs = EnUsFormatSettings();
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  return FloatToStrW(value, fs);
}

WideString UrlEncode(const WideString& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  WideString r;
  for (unsigned char b : WideToUtf8(text)) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_') {
      r += char16_t(b);
    } else if (b == ' ') {
      r += u"%20";
    } else {
      r += u'%';
      r += char16_t(kHex[b >> 4]);
      r += char16_t(kHex[b & 15]);
    }
  }
  return r;
}

double NiceCeiling(double x) {
  if (std::fabs(x) < 1e-6) return 0;
  const double p = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 1);
  const double f = std::floor(x / p);
  return x == p * f ? x : p * (f + 1);
}

int TickCount(double& upper, double lower) {
  double d = upper - lower;
  if (d == 0) {
    upper = lower + 1;
    return 5;
  }
  if (std::fabs(d) < 4) d = std::floor(std::fabs(d) * std::pow(10.0, std::fabs(std::floor(std::log10(std::fabs(d)))) + 1));
  auto whole = [](double q) { return std::fabs(q - std::round(q)) < 1e-7; };
  if (whole(d / 6)) return 7;
  if (whole(d / 5)) return 6;
  return 5;
}

bool ParseDrillCommand(const WideString& args, WideString& value, WideString& caption) {
  const WideString text = MorSystemUtils::UnescapeSpecialChars(args);
  value.clear();
  caption.clear();
  const size_t semi = text.find(u';');
  if (semi == WideString::npos) return true;
  const WideString head = text.substr(0, semi);
  if (head.empty() || head.size() > 9 || !std::all_of(head.begin(), head.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return false;
  const size_t n = std::min<size_t>(std::stoul(WideToUtf8(head)), text.size() - semi - 1);
  value = text.substr(semi + 1, n);
  caption = text.substr(semi + 1 + n);
  return true;
}

}  // namespace MorFusionChart

using namespace MorFusionChart;

namespace {

WideString IntText(int64_t v) { return IntToStrW(v); }
WideString Bool01(bool b) { return b ? u"1" : u"0"; }

WideString ColorHex(TColor c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const uint32_t v = uint32_t(ColorToRGB(c));
  const uint8_t rgb[3] = {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF)};
  WideString r;
  for (uint8_t b : rgb) {
    r += char16_t(kHex[b >> 4]);
    r += char16_t(kHex[b & 15]);
  }
  return r;
}

AnsiString CustomValue(const TMorImageItem* item, const char* key) {
  AnsiString v;
  if (item) item->GetCustomDataValue(key, v);
  return v;
}

bool IsLineSeries(const TMorChartSeries* s) { return dynamic_cast<const TMorLineSeries*>(s) != nullptr; }

bool PublishedStacked(const TMorChartSeries* s) {
  if (auto* b = dynamic_cast<const TMorCustomBarSeries*>(s)) return b->Stacked();
  if (auto* a = dynamic_cast<const TMorAreaSeries*>(s)) return a->Stacked();
  return false;
}

// The currency symbol and where it goes, of a number format.
bool CurrencyOf(const TMorNumberFormatting* f, bool symbolOnly, WideString& symbol, TMorCurrencyPosition& pos) {
  switch (f->FormattingKind()) {
    case nfDefault: {
      const TFormatSettings& fs = DefaultFormatSettings();
      symbol = fs.CurrencyString;
      pos = TMorCurrencyPosition(std::clamp(fs.CurrencyFormat + 1, 1, 4));
      return true;
    }
    case nfOther:
      symbol = symbolOnly || f->CurrencyDescription()->HTMLCode().empty() ? f->CurrencyDescription()->Symbol()
                                                                           : f->CurrencyDescription()->HTMLCode();
      pos = f->CurrencyDescription()->Position();
      return true;
    default: return false;
  }
}

}  // namespace

// The writers of the document, over one calculation's state.
struct TMorFusionChart::Writer {
  TMorFusionChart& chart;
  TXmlNode root;
  std::vector<TMorChartSeries*> list;
  TMorDataGroupList* groups;
  bool dashed = false;

  TMorChartSeries* SeriesAt(int source) const {
    return source >= 0 && source < int(list.size()) ? list[size_t(source)] : nullptr;
  }

  std::vector<TMorChartAxis*> ValueAxes() const {
    std::vector<TMorChartAxis*> axes;
    chart.Axes()->ListByPosition(kValueAxisPositions, axes);
    return axes;
  }

  void RootAttributes() {
    if (!chart.Animation() || chart.Rendering()) root.SetAttribute(u"animation", u"0");
    if (chart.Series()->Count() > 0) {
      const TMorSeriesMarks* m = chart.Series()->Items(0)->Marks();
      root.SetAttribute(u"showLabels", Bool01(m->ShowLabel()));
      root.SetAttribute(u"showValues", Bool01(m->ShowValue()));
      root.SetAttribute(u"showSum", Bool01(m->ShowSum()));
    }
    if (chart.Title()->Visible()) {
      WideString caption = chart.Title()->Text();
      const TMorDrillDownInfo* dd = chart.DrillDownInfo();
      for (int k = 0; k <= dd->DrillLevel(); ++k)
        caption += u" > " + (dd->GetLevelFilter(k) == kMorBlankMarker ? WideString(u"(blank)") : dd->GetLevelFilterCaption(k));
      root.SetAttribute(u"caption", caption);
    }
    if (chart.SubTitle()->Visible()) root.SetAttribute(u"subCaption", chart.SubTitle()->Text());
    for (int i = 0; i < chart.Axes()->Count(); ++i) {
      const TMorChartAxis* a = chart.Axes()->Items(i);
      if ((a->Position() == apBottom || a->Position() == apTop) && a->Title()->Visible())
        root.SetAttribute(u"xAxisName", a->Title()->Text());
    }
    const std::vector<TMorChartAxis*> axes = ValueAxes();
    const size_t n = axes.size();
    if (n == 2 && chart.Series()->Count() > 0 && chart.Series()->Items(0)->Marks()->UseSameScale()) SharedScale();
    // Series whose value axis is on the right only: their format serves both axes.
    const TMorNumberFormatting* rightFormat = nullptr;
    bool anyLeft = false;
    for (TMorChartSeries* s : list) {
      if (!s->ValueAxis()) continue;
      if (s->ValueAxis()->Position() == apLeft) anyLeft = true;
      if (s->ValueAxis()->Position() == apRight && !rightFormat) rightFormat = s->ValueAxis()->NumberFormatting();
    }
    for (size_t i = 0; i < n; ++i) {
      const TMorChartAxis* a = axes[i];
      if (a->Title()->Visible())
        root.SetAttribute(n == 2 ? (i == 0 ? u"PYAxisName" : u"SYAxisName") : u"yAxisName", a->Title()->Text());
      const TMorNumberFormatting* f = n == 2 && !anyLeft && rightFormat ? rightFormat : a->NumberFormatting();
      NumberFormat(f, n == 2 && i == 1);
    }
    if (chart.Legend()->Visible())
      root.SetAttribute(u"legendPosition", chart.Legend()->Position() == lpBottom ? u"BOTTOM" : u"RIGHT");
    else
      root.SetAttribute(u"showLegend", u"0");
    const TFormatSettings& fs = DefaultFormatSettings();
    root.SetAttribute(u"ThousandSeparator", WideString(1, fs.ThousandSeparator));
    root.SetAttribute(u"DecimalSeparator", WideString(1, fs.DecimalSeparator));
    root.SetAttribute(u"forceDecimals", u"1");
    switch (chart.DataLabels()->XAxesAlignment()) {
      case xal45degree:
        root.SetAttribute(u"labelDisplay", u"Rotate");
        root.SetAttribute(u"slantLabels", u"1");
        break;
      case xal90degree: root.SetAttribute(u"labelDisplay", u"Rotate"); break;
      default: break;
    }
  }

  void SharedScale() {
    bool any = false;
    double lo = 0, hi = 0;
    auto take = [&](double v) {
      if (MorIsEmptyValue(v)) return;
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    };
    for (size_t p = 0; p < list.size(); ++p) {
      const uint8_t src = uint8_t(p);
      for (int c = 0; c < groups->Count(); ++c) {
        const TMorDataGroup* g = groups->GetItem(c);
        if (IsStacked(list[p])) {
          take(g->SumSubValues(src));
        } else if (groups->HasSubGroups()) {
          if (const TMorDataGroupList* sub = g->SubGroup())
            for (int k = 0; k < sub->Count(); ++k)
              if (sub->GetItem(k)->SourceID() == src) take(sub->GetItem(k)->Value());
        } else if (g->SourceID() == src) {
          take(g->Value());
        }
      }
    }
    if (!any) return;
    const int32_t maxV = MorSystemUtils::RoundAxisScale(true, hi);
    int32_t minV = MorSystemUtils::RoundAxisScale(true, lo);
    if (minV > 0) minV = 0;
    // The names end in a blank: the movies read them so.
    root.SetAttribute(u"PYAxisMaxValue ", IntText(maxV));
    root.SetAttribute(u"SYAxisMaxValue ", IntText(maxV));
    root.SetAttribute(u"PYAxisMinValue ", IntText(minV));
    root.SetAttribute(u"SYAxisMinValue ", IntText(minV));
  }

  void NumberFormat(const TMorNumberFormatting* f, bool second) {
    auto name = [&](std::u16string_view base) {
      if (!second) return WideString(base);
      WideString r = u"s";
      r += char16_t(std::toupper(base[0]));
      r += base.substr(1);
      return r;
    };
    root.SetAttribute(name(u"decimals"), IntText(f->DecimalPalces()));
    switch (f->NumberScaling()) {
      case nsAuto:
        root.SetAttribute(name(u"FormatNumberScale"), u"0");
        root.SetAttribute(name(u"FormatNumber"), u"1");
        break;
      case nsKilos:
      case nsMillions: {
        const bool m = f->NumberScaling() == nsMillions;
        root.SetAttribute(name(u"FormatNumberScale"), u"1");
        root.SetAttribute(name(u"FormatNumber"), u"1");
        root.SetAttribute(name(u"NumberScaleValue"), m ? u"1000,1000" : u"1000");
        root.SetAttribute(name(u"NumberScaleUnit"), m ? u"K,M" : u"K");
        break;
      }
    }
    WideString symbol;
    TMorCurrencyPosition pos = cpNone;
    if (!CurrencyOf(f, false, symbol, pos)) return;
    switch (pos) {
      case cpPrefix: root.SetAttribute(name(u"numberPrefix"), symbol); break;
      case cpSuffix: root.SetAttribute(name(u"numberSuffix"), symbol); break;
      case cpPrefixWithSpace: root.SetAttribute(name(u"numberPrefix"), symbol + u" "); break;
      case cpSuffixWithSpace: root.SetAttribute(name(u"numberSuffix"), u" " + symbol); break;
      default: break;
    }
  }

  void LegendColor(TXmlNode el, const WideString& label, const TMorDataGroup* g, int index) {
    const TMorChartLegend* legend = chart.Legend();
    if (legend->ColorMode() == lcmDefault) return;
    AnsiString color;
    legend->GetItemColor(label, g, color, index, chart.DrillDownInfo()->DrillLevel() + 1);
    if (!color.empty()) el.SetAttribute(u"color", Utf8ToWide(color));
  }

  WideString CategoryLabel(const TMorDataGroup* g) const {
    const Variant& id = g->ItemID();
    const int dec = chart.Axes()->Count() > 0 ? chart.Axes()->Items(0)->NumberFormatting()->DecimalPalces() : -1;
    const bool numeric = VarIsNumeric(id);
    WideString label;
    if (!numeric || dec < 0) {
      label = g->Id();
    } else {
      const double scale = std::pow(10.0, dec);
      label = g->GetDisplayText(Variant(std::round(MorSystemUtils::VarToFloatOrZero(id) * scale) / scale), apNone);
    }
    const int len = chart.DataLabels()->LabelLength();
    if (len > 0 && int(label.size()) > len) {
      label.resize(size_t(len));
      if (numeric) {
        const WideChar sep = DefaultFormatSettings().DecimalSeparator;
        while (!label.empty() && label.back() == sep) label.pop_back();
      }
    }
    return label;
  }

  bool Linked(const TMorChartSeries* s) const {
    const TMorDrillDownInfo* dd = chart.DrillDownInfo();
    return (dd->CanDrillDown() && s && s->HasDrillLevel(dd->DrillLevel() + 1)) ||
           (dd->Enabled() && bool(chart.OnCalcChartData));
  }

  void Link(TXmlNode set, const TMorDataGroup* category) {
    const WideString text = category->IsBlank() ? WideString(kMorBlankMarker) : ItemText(category->ItemID());
    set.SetAttribute(u"link", u"FSCommand:label=" + EscapeSpecialChars(text));
  }

  static WideString ItemText(const Variant& v) {
    if (VarIsNumeric(v) && !VarIsOrdinal(v)) return NumberText(MorSystemUtils::VarToFloatOrZero(v));
    return VarToWideStr(v);
  }

  TMorChartSeriesDef* FirstDef() const { return list.empty() ? nullptr : list[0]->SeriesDef(); }

  void Data() {
    if (list.empty()) return;
    TMorChartSeries* first = list[0];
    if (dynamic_cast<TMorGaugeSeries*>(first)) {
      if (groups->Count() > 0) Gauge(static_cast<TMorGaugeSeries*>(first));
      return;
    }
    if (groups->HasSubGroups()) {
      Categories();
      DataSets();
    } else {
      SingleSets();
    }
    const int step = chart.DataLabels()->LabelStep();
    if (step > 0 && groups->Count() >= step &&
        (IsLineSeries(first) || dynamic_cast<TMorCustomBarSeries*>(first) || dynamic_cast<TMorWaterfallSeries*>(first)))
      root.SetAttribute(u"labelStep", IntText(step));
    if (dashed) {
      root.SetAttribute(u"connectNullData", u"1");
      root.SetAttribute(u"lineDashGap", u"10");
    }
    if (dynamic_cast<TMorWaterfallSeries*>(first)) {
      root.SetAttribute(u"showSumAtEnd", u"0");
      TXmlNode total = root.AppendElement(u"set");
      total.SetAttribute(LabelAttrName(), u"Total");
      total.SetAttribute(u"isSum", u"1");
      total.SetAttribute(u"cumulative", u"1");
      LegendColor(total, u"Total", nullptr, groups->Count());
    }
  }

  WideString LabelAttrName() const {
    if (list.size() == 1) {
      const AnsiString v = CustomValue(FirstDef(), "LabelAttrName");
      if (!v.empty()) return Utf8ToWide(v);
    }
    return u"label";
  }

  void Categories() {
    TXmlNode cats = root.AppendElement(u"categories");
    for (int i = 0; i < groups->Count(); ++i)
      cats.AppendElement(u"category").SetAttribute(u"label", CategoryLabel(groups->GetItem(i)));
  }

  void DataSets() {
    const TMorDataGroupList* firstSubs = groups->Count() > 0 ? groups->GetItem(0)->SubGroup() : nullptr;
    if (!firstSubs) return;
    TMorSeriesCombiDef* combi = chart.Combination();
    TMorChartSeries* previous = nullptr;
    TXmlNode parent = root;
    for (int p = 0; p < firstSubs->Count(); ++p) {
      const TMorDataGroup* head = firstSubs->GetItem(p);
      TMorChartSeries* s = SeriesAt(head->SourceID());
      const bool line = IsLineSeries(s);
      TMorSeriesCombiItem* slot = combi && s ? combi->FindSlot(s->SeriesDef()) : nullptr;
      if (combi && s != previous) {
        previous = s;
        parent = root;
        if (PublishedStacked(s) && slot && slot->YAxisNo() != 1) parent = root.AppendElement(SetName(slot));
      }
      TXmlNode ds = parent.AppendElement(SetName(slot));
      ds.SetAttribute(u"seriesName", head->Id());
      if (!chart.Legend()->AdvancedColoringOptions()->UseColorConditions()) LegendColor(ds, head->Id(), head, p);
      const AnsiString renderAs = CustomValue(slot, "renderAs");
      if (!renderAs.empty()) ds.SetAttribute(u"renderAs", Utf8ToWide(renderAs));
      if (combi && combi->CountYAxes() == 2) {
        const bool primary = !s || !s->ValueAxis() || (chart.Axes()->Count() > 1 && s->ValueAxis() == chart.Axes()->Items(1));
        ds.SetAttribute(u"parentYAxis", primary ? u"P" : u"S");
      }
      const bool linked = Linked(s);
      for (int i = 0; i < groups->Count(); ++i) {
        TXmlNode set = ds.AppendElement(u"set");
        const TMorDataGroup* g = SubAt(i, p);
        if (!g || g->IsNull()) continue;
        set.SetAttribute(u"value", NumberText(g->Value()));
        if (linked) Link(set, groups->GetItem(i));
        if (chart.Legend()->AdvancedColoringOptions()->UseColorConditions()) LegendColor(set, g->Id(), g, p);
        if (line && i + 1 < groups->Count()) {
          const TMorDataGroup* next = SubAt(i + 1, p);
          if (next && next->IsNull()) {
            set.SetAttribute(u"dashed", u"1");
            dashed = true;
          }
        }
      }
    }
  }

  const TMorDataGroup* SubAt(int category, int column) const {
    const TMorDataGroupList* sub = groups->GetItem(category)->SubGroup();
    return sub && column < sub->Count() ? sub->GetItem(column) : nullptr;
  }

  static WideString SetName(const TMorSeriesCombiItem* slot) {
    const AnsiString v = CustomValue(slot, "SetName");
    return v.empty() ? WideString(u"dataset") : Utf8ToWide(v);
  }

  void SingleSets() {
    const WideString labelAttr = LabelAttrName();
    const bool line = IsLineSeries(list[0]);
    for (int k = 1; k <= groups->Count(); ++k) {
      const TMorDataGroup* g = groups->GetItem(k - 1);
      TXmlNode set = root.AppendElement(u"set");
      set.SetAttribute(labelAttr, CategoryLabel(g));
      LegendColor(set, g->Id(), g, k - 1);
      if (g->IsNull()) continue;
      set.SetAttribute(u"value", NumberText(g->Value()));
      if (Linked(SeriesAt(g->SourceID()))) Link(set, g);
      if (line && k < groups->Count() && groups->GetItem(k)->IsNull()) {
        set.SetAttribute(u"dashed", u"1");
        dashed = true;
      }
    }
  }

  // ---- gauge ----------------------------------------------------------------------------------
  WideString TargetText(double target) const {
    const TMorNumberFormatting* f = chart.Axes()->Count() > 1 ? chart.Axes()->Items(1)->NumberFormatting() : nullptr;
    double v = target;
    WideString unit;
    if (f && f->NumberScaling() == nsKilos && std::fabs(v) >= 1000) {
      v /= 1000;
      unit = u"K";
    } else if (f && f->NumberScaling() == nsMillions) {
      if (std::fabs(v) >= 1000000) {
        v /= 1000000;
        unit = u"M";
      } else if (std::fabs(v) >= 1000) {
        v /= 1000;
        unit = u"K";
      }
    }
    const int dec = f ? std::clamp(f->DecimalPalces(), 0, 18) : 0;
    WideString text = FloatToStrFW(v, ffNumber, 15, dec, DefaultFormatSettings()) + unit;
    WideString symbol;
    TMorCurrencyPosition pos = cpNone;
    if (f && CurrencyOf(f, true, symbol, pos)) {
      switch (pos) {
        case cpPrefix: text = symbol + text; break;
        case cpSuffix: text += symbol; break;
        case cpPrefixWithSpace: text = symbol + u" " + text; break;
        case cpSuffixWithSpace: text += u" " + symbol; break;
        default: break;
      }
    }
    return text;
  }

  void Gauge(TMorGaugeSeries* s) {
    // The title object of the template.
    for (TXmlNode o : root.SelectNodes(u"//customObjects/objectGroup/object")) {
      if (o.GetAttribute(u"label") != u"MOR_FUSION_GAUGE_TITLE") continue;
      const TPersistentFont* font = chart.Title()->Font();
      o.SetAttribute(u"label", chart.Title()->Text());
      o.SetAttribute(u"fontFace", font->Name());
      o.SetAttribute(u"size", IntText(font->Size()));
      o.SetAttribute(u"Color", ColorHex(font->Color()));
      o.SetAttribute(u"isBold", Bool01(font->Style().Contains(TFontStyleBit::Bold)));
      if (font->Style().Contains(TFontStyleBit::Italic)) o.SetAttribute(u"Italic", u"1");
      if (font->Style().Contains(TFontStyleBit::Underline)) o.SetAttribute(u"Underline", u"1");
      break;
    }
    const double value = groups->GetItem(0)->ValueOrZero();
    const bool showValue = s->Marks()->ShowValue();
    TXmlNode dial = root.AppendElement(u"dials").AppendElement(u"dial");
    dial.SetAttribute(u"value", NumberText(value));
    dial.SetAttribute(u"bgColor", u"DD9B02,FFFFFF,DD9B02");
    dial.SetAttribute(u"borderAlpha", u"0");
    dial.SetAttribute(u"baseWidth", u"6");
    dial.SetAttribute(u"topWidth", u"1");
    dial.SetAttribute(u"editMode", u"0");
    dial.SetAttribute(u"rearExtension", u"10");
    dial.SetAttribute(u"showValue", Bool01(showValue));
    double target = 0;
    if (s->Sources()->Count() > 2 && s->Sources()->Items(2)->FixedValue())
      target = StrToIntDef(std::u16string_view(s->Sources()->Items(2)->SourceName()), 0);
    else if (groups->Count() == 2)
      target = groups->GetItem(1)->ValueOrZero();
    const WideString targetText = TargetText(target);
    TXmlNode point = root.AppendElement(u"trendpoints").AppendElement(u"point");
    point.SetAttribute(u"value", NumberText(target));
    point.SetAttribute(u"displayValue", u" ");
    point.SetAttribute(u"markerToolText", targetText);
    point.SetAttribute(u"fontcolor", u"FF4400");
    point.SetAttribute(u"useMarker", u"1");
    point.SetAttribute(u"valueInside", u"0");
    point.SetAttribute(u"color", u"556B2F");
    point.SetAttribute(u"markerRadius", u"9");
    point.SetAttribute(u"thickness", u"2");
    point.SetAttribute(u"markerColor", u"ADFF2F");
    if (showValue) {
      TXmlNode objects = root.FindChildElement(u"customObjects");
      if (!objects) objects = root.AppendElement(u"customObjects");
      TXmlNode group = objects.AppendElement(u"objectGroup");
      group.SetAttribute(u"xPos", u"MOR_FLASH_CENTER_X");
      group.SetAttribute(u"yPos", u"MOR_FLASH_HEIGHT");
      TXmlNode o = group.AppendElement(u"object");
      o.SetAttribute(u"type", u"text");
      o.SetAttribute(u"xPos", u"0");
      o.SetAttribute(u"yPos", u"-20");
      o.SetAttribute(u"Bold", u"1");
      o.SetAttribute(u"Color", u"025B6A");
      o.SetAttribute(u"showBelowChart", u"0");
      o.SetAttribute(u"label", targetText);
    }
    const TMorNumberFormatting* f = chart.Axes()->Count() > 1 ? chart.Axes()->Items(1)->NumberFormatting() : nullptr;
    root.SetAttribute(u"tickMarkDecimalPrecision", IntText(f ? f->DecimalPalces() : 0));
    const WideString lowerText = s->Sources()->Count() > 0 ? s->Sources()->Items(0)->SourceName() : WideString();
    root.SetAttribute(u"lowerLimit", lowerText);
    double lower = 0;
    TFormatSettings dot = EnUsFormatSettings();
    if (!TryStrToFloat(WideToUtf8(lowerText), lower, dot)) lower = 0;
    double upper = NiceCeiling(std::max(target, value));
    const int ticks = TickCount(upper, lower);
    root.SetAttribute(u"majorTMNumber", IntText(ticks));
    root.SetAttribute(u"adjustTM", u"0");
    root.SetAttribute(u"upperLimit", NumberText(upper));
    ColorRanges(s, value, target, upper, lower);
  }

  void ColorRanges(TMorGaugeSeries* s, double /*value*/, double target, double upper, double lower) {
    const TMorChartSeriesDef* def = s->SeriesDef();
    const bool normal = CustomValue(def, "normalColorsOrder") == "1";
    AnsiString rangesText = CustomValue(def, "Ranges");
    const int n = std::max(1, StrToIntDef(std::string_view(rangesText.empty() ? AnsiString("3") : rangesText), 3));
    TMorGaugeRange* range = s->Range();
    if (range->Ranges() != n) range->SetRanges(n);
    // Colours the user chose stay.
    if (!range->UseColors()) range->SetDefaultColors(normal);
    const double r = range->UseRanges() ? target : upper;
    std::vector<double> b(size_t(std::max(0, n - 1)));
    bool given = false;
    for (int i = 0; i + 1 < n; ++i) given = given || range->Value(i) != 0;
    if (range->UseRanges() && given) {
      for (int i = n - 2; i >= 0; --i) {
        const double v = range->Value(i);
        if (range->ValueIsPercent(i))
          b[size_t(i)] = std::clamp(v, 0.0, 100.0) * (i == n - 2 ? r : b[size_t(i) + 1]) / 100;
        else
          b[size_t(i)] = std::clamp(v, std::min(lower, r), std::max(lower, r));
      }
      std::sort(b.begin(), b.end());
    } else {
      for (int k = 0; k + 1 < n; ++k) b[size_t(k)] = lower + (k + 1) * std::fabs(r - lower) / n;
    }
    const AnsiString start = CustomValue(def, "colorStart"), end = CustomValue(def, "colorEnd");
    TXmlNode cr = root.AppendElement(u"colorRange");
    for (int i = 0; i < n; ++i) {
      TXmlNode c = cr.AppendElement(u"color");
      c.SetAttribute(u"minValue", NumberText(i == 0 ? lower : b[size_t(i) - 1]));
      c.SetAttribute(u"maxValue", NumberText(i == n - 1 ? upper : b[size_t(i)]));
      WideString code = u"#" + ColorHex(range->Color(i));
      if (!range->UseColors()) {
        if (i == 0 && !start.empty()) code = Utf8ToWide(start);
        else if (i == n - 1 && !end.empty()) code = Utf8ToWide(end);
      }
      c.SetAttribute(u"code", code);
    }
  }

  // ---- styles ---------------------------------------------------------------------------------
  void Style(const WideString& name, const WideString& toObject, const TPersistentFont* font) {
    TXmlNode styles = root.FindChildElement(u"styles");
    if (!styles) styles = root.AppendElement(u"styles");
    TXmlNode def = styles.FindChildElement(u"definition");
    if (!def) def = styles.AppendElement(u"definition");
    TXmlNode app = styles.FindChildElement(u"application");
    if (!app) app = styles.AppendElement(u"application");
    TXmlNode st = def.AppendElement(u"style");
    st.SetAttribute(u"name", name);
    st.SetAttribute(u"type", u"font");
    st.SetAttribute(u"font", font->Name());
    st.SetAttribute(u"size", IntText(font->Size()));
    st.SetAttribute(u"Color", ColorHex(font->Color()));
    if (font->Style().Contains(TFontStyleBit::Bold)) st.SetAttribute(u"Bold", u"1");
    if (font->Style().Contains(TFontStyleBit::Italic)) st.SetAttribute(u"Italic", u"1");
    if (font->Style().Contains(TFontStyleBit::Underline)) st.SetAttribute(u"Underline", u"1");
    TXmlNode ap = app.AppendElement(u"apply");
    ap.SetAttribute(u"toObject", toObject);
    ap.SetAttribute(u"styles", name);
  }

  void Styles() {
    if (chart.Title()->Visible() && !chart.Title()->DefaultFont()) Style(u"MorChartTitle", u"Caption", chart.Title()->Font());
    if (chart.Axes()->Count() > 0 && !chart.Axes()->Items(0)->Title()->DefaultFont())
      Style(u"MorXAxisTitle", u"XAxisName", chart.Axes()->Items(0)->Title()->Font());
    if (chart.Axes()->Count() > 1 && !chart.Axes()->Items(1)->Title()->DefaultFont())
      Style(u"MorYAxisTitle", u"YAxisName", chart.Axes()->Items(1)->Title()->Font());
    if (chart.Legend()->Visible() && !chart.Legend()->DefaultFont())
      Style(u"ChartLegend", u"Legend", chart.Legend()->Font());
  }
};

TMorFusionChart::TMorFusionChart(TComponent* owner) : TMorChart(owner) {
  try {
    dataFolder_ = GetTempFolder() + "Charts/";
  } catch (const Exception&) {
    dataFolder_.clear();
  }
}

TMorFusionChart::~TMorFusionChart() {
  alive_.reset();
  if (hookedFlash_ && hookedFlash_ == PreviewControl()) {
    hookedFlash_->OnResize = previousResize_;
    hookedFlash_->OnFSCommand = nullptr;
  }
  if (!generatedFile_.empty()) {
    std::error_code ec;
    std::filesystem::remove(generatedFile_, ec);
  }
}

AnsiString TMorFusionChart::GetDataFileName() {
  if (!dataFileName_.empty()) return dataFileName_;
  if (generatedFile_.empty()) generatedFile_ = GetTempFileNameIn("fcD", "");
  return generatedFile_;
}

WideString TMorFusionChart::GetDataFileNameW() { return Utf8ToWide(GetDataFileName()); }

WideString TMorFusionChart::MovieName() {
  std::vector<TMorChartSeries*> list;
  CollectSeries(list, true);
  if (list.empty()) return {};
  TMorDataGroupList* groups = GetDataGroups();
  const bool sub = groups->HasSubGroups();
  if (sub && groups->Count() > 0 && groups->GetItem(0)->SubGroup()) {
    std::set<int> sources;
    const TMorDataGroupList* s = groups->GetItem(0)->SubGroup();
    for (int k = 0; k < s->Count(); ++k) sources.insert(s->GetItem(k)->SourceID());
    for (int i = int(list.size()) - 1; i >= 0; --i) {
      if (sources.count(i)) continue;
      list.erase(list.begin() + i);
      SetCombination(nullptr);
    }
  }
  if (list.empty()) return {};
  if (list.size() == 1) {
    TMorChartSeries* s = list[0];
    if (!s->SeriesDef()) s->SetSeriesDef(GetChartGallery()->FindSeriesDef(s));
    const TMorChartSeriesDef* def = s->SeriesDef();
    if (!def) return {};
    WideString name;
    if (s->MultiSeries() || s->HasSeveralValueSources()) {
      // Stacked definitions have no multi-series movie of their own.
      const AnsiString ms = CustomValue(def, "MSId");
      name = Utf8ToWide(ms.empty() ? def->Id() : ms) + u".swf";
    } else {
      name = Utf8ToWide(def->Id()) + u".swf";
      if (sub) {
        static constexpr std::pair<const char16_t*, const char16_t*> kMulti[] = {
            {u"FC_AREA_2D.swf", u"FC_MS_AREA.swf"},     {u"FC_BAR_2D.swf", u"FC_MS_BAR_2D.swf"},
            {u"FC_COLUMN_2D.swf", u"FC_MS_COLUMN_2D.swf"}, {u"FC_COLUMN_3D.swf", u"FC_MS_COLUMN_3D.swf"},
            {u"FC_LINE.swf", u"FC_MS_LINE_2D.swf"},     {u"FC_SPLINE.swf", u"FC_MS_SPLINE.swf"}};
        for (const auto& [single, multi] : kMulti)
          if (MorSystemUtils::WideSameText(name, single)) {
            name = multi;
            break;
          }
      }
    }
    return name;
  }
  TMorSeriesCombiDef* combi = Combination();
  if (!combi) {
    combi = GetChartGallery()->FindCombinationForSeries(list);
    SetCombination(combi);
  }
  return combi ? Utf8ToWide(combi->Id()) + u".swf" : WideString();
}

void TMorFusionChart::ExtractMovies() {
  // Our player draws every kind itself: there are no movie files to write.
  if (dataFolder_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(dataFolder_, ec);
}

void TMorFusionChart::BuildDocument() {
  doc_.Clear();
  doc_.SetFormattedOutput(true);
  doc_.AppendProcessingInstruction(u"xml", u"version=\"1.0\" encoding=\"UTF-8\"");
  Writer w{*this, {}, {}, GetDataGroups()};
  CollectSeries(w.list, true);
  const TMorChartSeriesDef* def = Series()->Count() > 0 ? Series()->Items(0)->SeriesDef() : nullptr;
  if (def && def->ChartNode())
    w.root = doc_.Root().AppendCopy(def->ChartNode());
  else
    w.root = doc_.CreateDocumentElement(u"chart");
  if (!w.root) return;
  w.RootAttributes();
  w.Data();
  w.Styles();
}

std::string TMorFusionChart::DocumentBytes(const TMorFlash* control) const {
  if (!doc_.DocumentElement()) return {};
  std::string text = doc_.SaveToUtf8();
  if (!control) return text;
  return WideToUtf8(ReplaceFlashPlaceholders(Utf8ToWide(text), control->Width(), control->Height()));
}

void TMorFusionChart::WriteDataFile(const TMorFlash* control) {
  const std::string text = DocumentBytes(control);
  if (text.empty()) return;
  ReplaceFileContents(GetDataFileName(), "\xEF\xBB\xBF" + text);
}

void TMorFusionChart::LoadIntoFlash(TComponent* component, const WideString& movieFile, bool /*wait*/) {
  auto* flash = dynamic_cast<TMorFlash*>(component);
  if (!flash) return;
  if (dataFileName_.empty()) WriteDataFile(flash);
  if (rendering_) {
    const TMorChartMngr* mngr = GetChartManager();
    if (mngr && (mngr->ExportMethod() == emPopupImage || mngr->ExportMethod() == emBrowser)) return;
  }
  flash->LoadMovie(movieFile, u"&dataURL=" + UrlEncode(GetDataFileNameW()) +
                                  u"&chartWidth=MOR_FLASH_WIDTH&chartHeight=MOR_FLASH_HEIGHT");
  flash->Reload();
  // Our player draws at once (Playing is False), so there is nothing to wait for.
}

void TMorFusionChart::CalculateChartData() {
  TMorChart::CalculateChartData();
  auto* flash = dynamic_cast<TMorFlash*>(PreviewControl());
  if (!flash || (Series()->Count() == 0 && dataFileName_.empty())) return;
  ExtractMovies();
  const WideString movie = MovieName();
  if (chart::KindOfMovie(movie) == chart::TChartKind::Unknown) return;
  if (dataFileName_.empty()) BuildDocument();
  LoadIntoFlash(flash, Utf8ToWide(dataFolder_) + movie, true);
}

void TMorFusionChart::PreviewControlChanged(TComponent* control) {
  auto* flash = dynamic_cast<TMorFlash*>(control);
  if (!flash) return;
  if (flash != hookedFlash_) {
    previousResize_ = flash->OnResize;
    hookedFlash_ = flash;
  }
  std::weak_ptr<TMorFusionChart*> self = alive_;
  flash->OnResize = [self, previous = previousResize_, flash](TObject* sender) {
    if (previous) previous(sender);
    auto chart = self.lock();
    if (!chart) return;
    TMorFusionChart* c = *chart;
    // A gauge's document holds size placeholders: its file follows the size.
    if (c->Series()->Count() > 0 && dynamic_cast<TMorGaugeSeries*>(c->Series()->Items(0))) c->WriteDataFile(flash);
  };
  if (DrillDownInfo()->Enabled() && !OnCalcChartData)
    flash->OnFSCommand = [self](const WideString&, const WideString& args) {
      if (auto chart = self.lock()) (*chart)->FSCommandClick(args);
    };
}

void TMorFusionChart::FSCommandClick(const WideString& args) {
  WideString value, caption;
  if (!ParseDrillCommand(args, value, caption)) return;
  DrillDown(value, caption);
}

void TMorFusionChart::RenderToBitmap(TBitmap* bitmap) {
  auto* control = dynamic_cast<TWinControl*>(PreviewControl());
  if (!bitmap || !control) return;
  struct Scope {
    bool& flag;
    ~Scope() { flag = false; }
  } scope{rendering_};
  rendering_ = true;
  const TMorChartMngr* mngr = GetChartManager();
  const TMorExportMethod method = mngr ? mngr->ExportMethod() : emBackgroundRendering;
  // Every road draws the chart straight into the bitmap: nothing plays, so nothing is waited for.
  if (method == emBackgroundRendering) {
    auto* flash = dynamic_cast<TMorFlash*>(control);
    if (flash) flash->SetWMode(u"Transparent");
    RefreshChart(true);
    bitmap->SetSize(control->Width(), control->Height());
    if (flash) flash->PaintTo(bitmap->Canvas(), 0, 0);
    return;
  }
  RefreshChart(true);
  if (method == emPopupImage) ExportWithPopup(control->Width(), control->Height(), bitmap);
  else ExportWithBrowser(control->Width(), control->Height(), bitmap);
}

void TMorFusionChart::ExportWithPopup(int32_t width, int32_t height, TBitmap* bitmap) {
  if (!bitmap) return;
  TBMPExporter exporter;
  exporter.Render(*this, width, height, *bitmap);
}

void TMorFusionChart::ExportWithBrowser(int32_t width, int32_t height, TBitmap* bitmap) {
  if (!bitmap) return;
  TIEBMPExporter exporter;
  exporter.Render(*this, width, height, *bitmap);
}

void TMorFusionChart::DrawToCanvas(TCanvas* canvas, const TRect& rect, TBitmap* bitmap) {
  auto* preview = dynamic_cast<TMorFlash*>(PreviewControl());
  if (!canvas || !bitmap || !preview) return;
  TMorFlash hidden;
  hidden.SetVisible(false);
  hidden.SetParent(preview->Parent());
  hidden.SetBounds(0, 0, bitmap->Width(), bitmap->Height());
  TXmlNode root = doc_.DocumentElement();
  if (root) root.SetAttribute(u"animation", u"0");
  LoadIntoFlash(&hidden, preview->Movie(), false);
  hidden.PaintTo(bitmap->Canvas(), 0, 0);
  hidden.SetParent(nullptr);
  // Our bitmaps are never monochrome: the stretch is always the smooth one.
  const TStretchMode saved = canvas->StretchMode();
  canvas->SetStretchMode(TStretchMode::smHalftone);
  canvas->StretchDraw(rect, *bitmap);
  canvas->SetStretchMode(saved);
}

}  // namespace dozo
