#pragma once
// The look of a chart: axes with their titles and number formats, titles, the legend with its
// colouring rules and naming options, data labels and series marks, and the constant tables the
// chart property dialogs show. Property names and defaults are part of the stored chart format.
#include <array>
#include <cstdint>
#include <string_view>

#include "GuiPersistentFont.h"
#include "MorClasses.h"
#include "MorContainers.h"

namespace dozo {

class TMorDataGroup;

enum TAxisPosition : uint8_t { apBottom, apTop, apLeft, apRight };
DOZO_ENUM_NAMES(TAxisPosition, "apBottom", "apTop", "apLeft", "apRight")
using TAxisPositions = TSet<TAxisPosition>;
inline constexpr TAxisPositions kValueAxisPositions{apLeft, apRight};

enum TLegendPosition : uint8_t { lpBottom, lpRight };
DOZO_ENUM_NAMES(TLegendPosition, "lpBottom", "lpRight")
enum TLegendColorMode : uint8_t { lcmDefault, lcmGrayscale, lcmCustom };
DOZO_ENUM_NAMES(TLegendColorMode, "lcmDefault", "lcmGrayscale", "lcmCustom")
enum TMorColorConditionOperations : uint8_t { coLessThanOrEqual, coLessThan, coOthers };
DOZO_ENUM_NAMES(TMorColorConditionOperations, "coLessThanOrEqual", "coLessThan", "coOthers")
enum TMorNumberScaling : uint8_t { nsAuto, nsKilos, nsMillions };
DOZO_ENUM_NAMES(TMorNumberScaling, "nsAuto", "nsKilos", "nsMillions")
enum TMorNumberFormattingKind : uint8_t { nfNone, nfDefault, nfOther };
DOZO_ENUM_NAMES(TMorNumberFormattingKind, "nfNone", "nfDefault", "nfOther")
enum TMorCurrencyPosition : uint8_t { cpNone, cpPrefix, cpSuffix, cpPrefixWithSpace, cpSuffixWithSpace };
DOZO_ENUM_NAMES(TMorCurrencyPosition, "cpNone", "cpPrefix", "cpSuffix", "cpPrefixWithSpace", "cpSuffixWithSpace")
enum TMorXAxesAlignment : uint8_t { xalDefault, xal45degree, xal90degree };
DOZO_ENUM_NAMES(TMorXAxesAlignment, "xalDefault", "xal45degree", "xal90degree")

// Display texts of the property dialogs, in enumeration order.
inline constexpr std::array<std::u16string_view, 3> kNumberScalingTexts{u"Auto", u"K", u"M"};
inline constexpr std::array<std::u16string_view, 3> kXAxesAlignmentTexts{u"Default", u"45 Deg.", u"90 Deg."};
inline constexpr std::array<std::u16string_view, 3> kFormattingKindTexts{u"None", u"Default", u"Other"};
inline constexpr std::array<std::u16string_view, 5> kCurrencyPositionTexts{
    u"None", u"Prefix", u"Suffix", u"Prefix with space", u"Suffix with space"};
inline constexpr std::array<std::u16string_view, 3> kColorConditionTexts{u"<=", u"<", u""};
inline constexpr std::array<std::u16string_view, 23> kDefaultChartPalette{
    u"AFD8F8", u"F6BD0F", u"8BBA00", u"FF8E46", u"008E8E", u"D64646", u"8E468E", u"588526",
    u"B3AA00", u"008ED6", u"9D080D", u"A186BE", u"CC6600", u"FDC689", u"ABA000", u"F26D7D",
    u"FFF200", u"0054A6", u"F7941C", u"CC3300", u"006600", u"663300", u"6DCFF6"};
inline constexpr std::array<std::u16string_view, 23> kGrayChartPalette{
    u"a9a9a9", u"dddddd", u"848383", u"666666", u"5c5c5c", u"919090", u"8b8b8b", u"656565",
    u"585858", u"757575", u"a1a1a1", u"eeeeee", u"848484", u"6e6d6d", u"979595", u"a2a0a0",
    u"807e7e", u"626161", u"5d5c5c", u"919191", u"aeaeae", u"9f9c9c", u"707070"};
// The colour a condition gets when it is given none, and the Others colour without conditions.
inline constexpr std::u16string_view kDefaultConditionColor = u"AFD8F8";

// Event code a chart's notificator carries when an axis is being destroyed.
inline constexpr int32_t kChartNotifyAxisDestroyed = 2;

class TMorChartTitle : public TPersistent {
  DOZO_CLASS(TMorChartTitle, TPersistent)
 public:
  TMorChartTitle();
  ~TMorChartTitle() override;
  const WideString& Text() const { return text_; }
  void SetText(const WideString& t) { text_ = t; }
  TPersistentFont* Font() const { return font_; }
  void SetFont(TPersistentFont* f) { font_->Assign(f); }
  bool DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(bool d) { defaultFont_ = d; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  void Assign(const TPersistent* source) override;

 private:
  WideString text_;
  TPersistentFont* font_;
  bool defaultFont_ = true;
  bool visible_ = true;
};

class TMorCurrencyDescription : public TPersistent {
  DOZO_CLASS(TMorCurrencyDescription, TPersistent)
 public:
  TMorCurrencyDescription() = default;
  TMorCurrencyDescription(const WideString& symbol, const WideString& currencyName, TMorCurrencyPosition position,
                          const WideString& htmlCode)
      : symbol_(symbol), htmlCode_(htmlCode), position_(position), currencyName_(currencyName) {}
  const WideString& Symbol() const { return symbol_; }
  void SetSymbol(const WideString& s) { symbol_ = s; }
  const WideString& HTMLCode() const { return htmlCode_; }
  void SetHTMLCode(const WideString& s) { htmlCode_ = s; }
  TMorCurrencyPosition Position() const { return position_; }
  void SetPosition(TMorCurrencyPosition p) { position_ = p; }
  const WideString& CurrencyName() const { return currencyName_; }
  void SetCurrencyName(const WideString& s) { currencyName_ = s; }
  void Assign(const TPersistent* source) override;

 private:
  WideString symbol_, htmlCode_;
  TMorCurrencyPosition position_ = cpNone;
  WideString currencyName_;
};

class TMorNumberFormatting : public TPersistent {
  DOZO_CLASS(TMorNumberFormatting, TPersistent)
 public:
  TMorNumberFormatting();
  ~TMorNumberFormatting() override;
  int32_t DecimalPalces() const { return decimalPalces_; }
  void SetDecimalPalces(int32_t d) { decimalPalces_ = d; }
  TMorNumberScaling NumberScaling() const { return numberScaling_; }
  void SetNumberScaling(TMorNumberScaling s) { numberScaling_ = s; }
  TMorCurrencyDescription* CurrencyDescription() const { return currency_; }
  void SetCurrencyDescription(TMorCurrencyDescription* c) { currency_->Assign(c); }
  TMorNumberFormattingKind FormattingKind() const { return kind_; }
  void SetFormattingKind(TMorNumberFormattingKind k) { kind_ = k; }
  void Assign(const TPersistent* source) override;

 private:
  int32_t decimalPalces_ = 0;
  TMorNumberScaling numberScaling_ = nsAuto;
  TMorCurrencyDescription* currency_;
  TMorNumberFormattingKind kind_ = nfNone;
};

class TMorChartAxis : public TMorNamedItem {
  DOZO_CLASS(TMorChartAxis, TMorNamedItem)
 public:
  TMorChartAxis();
  // Tells the owning chart's subscribers (code 2) before the axis goes.
  ~TMorChartAxis() override;
  void SetCollection(TCollection* collection) override;
  TAxisPosition Position() const { return position_; }
  void SetPosition(TAxisPosition p) { position_ = p; }
  TMorChartTitle* Title() const { return title_; }
  void SetTitle(TMorChartTitle* t) { title_->Assign(t); }
  TMorNumberFormatting* NumberFormatting() const { return numberFormatting_; }
  void SetNumberFormatting(TMorNumberFormatting* n) { numberFormatting_->Assign(n); }
  bool IsValueAxis() const { return kValueAxisPositions.Contains(position_); }

  // Identified by Name in stored charts.
  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  void Assign(const TPersistent* source) override;

 private:
  TAxisPosition position_ = apBottom;
  TMorChartTitle* title_;
  TMorNumberFormatting* numberFormatting_;
  bool placed_ = false;
};

class TMorChartAxes : public TMorCollection {
  DOZO_CLASS(TMorChartAxes, TMorCollection)
 public:
  explicit TMorChartAxes(TPersistent* owner = nullptr) : TMorCollection(owner, TMorChartAxis::StaticClass()) {}
  TMorChartAxis* Add() { return static_cast<TMorChartAxis*>(TCollection::Add()); }
  TMorChartAxis* Items(int i) const { return static_cast<TMorChartAxis*>(TCollection::Items(i)); }
  int CountByPosition(TAxisPositions positions) const;
  void ListByPosition(TAxisPositions positions, std::vector<TMorChartAxis*>& list) const;
};

class TMorChartColorsItem : public TMorCollectionItem {
  DOZO_CLASS(TMorChartColorsItem, TMorCollectionItem)
 public:
  TMorChartColorsItem();
  ~TMorChartColorsItem() override;
  // Lines "label=RRGGBB".
  TWideStringList* ColorMap() const { return colorMap_; }
  void SetColorMap(TWideStrings* m) { colorMap_->Assign(m); }
  // The colour stored for a label (letter case ignored); the label is what precedes the last "=",
  // so labels holding "=" keep their colour. Empty when the label has none.
  WideString ColorOf(const WideString& label) const;
  void Assign(const TPersistent* source) override;

 private:
  TWideStringList* colorMap_;
};

class TMorChartColors : public TMorCollection {
  DOZO_CLASS(TMorChartColors, TMorCollection)
 public:
  explicit TMorChartColors(TPersistent* owner = nullptr) : TMorCollection(owner, TMorChartColorsItem::StaticClass()) {}
  TMorChartColorsItem* Add() { return static_cast<TMorChartColorsItem*>(TCollection::Add()); }
  TMorChartColorsItem* Items(int i) const { return static_cast<TMorChartColorsItem*>(TCollection::Items(i)); }
};

class TMorColorValueCondition : public TMorCollectionItem {
  DOZO_CLASS(TMorColorValueCondition, TMorCollectionItem)
 public:
  double Value() const { return value_; }
  void SetValue(double v) { value_ = v; }
  TMorColorConditionOperations Operation() const { return operation_; }
  void SetOperation(TMorColorConditionOperations o) { operation_ = o; }
  const AnsiString& Color() const { return color_; }
  void SetColor(const AnsiString& c) { color_ = c; }
  // "Others", or "Value <= 100".
  WideString GetDisplayNameW() const override;
  WideString GetDisplayName() const override { return GetDisplayNameW(); }
  void Assign(const TPersistent* source) override;

 private:
  double value_ = 0;
  TMorColorConditionOperations operation_ = coLessThanOrEqual;
  AnsiString color_;
};

class TMorColorValueConditions : public TMorCollection {
  DOZO_CLASS(TMorColorValueConditions, TMorCollection)
 public:
  explicit TMorColorValueConditions(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorColorValueCondition::StaticClass()) {}
  TMorColorValueCondition* Add() { return static_cast<TMorColorValueCondition*>(TCollection::Add()); }
  TMorColorValueCondition* Items(int i) const { return static_cast<TMorColorValueCondition*>(TCollection::Items(i)); }
};

class TMorAdvancedColoringOptions : public TPersistent {
  DOZO_CLASS(TMorAdvancedColoringOptions, TPersistent)
 public:
  // One Others condition with the default colour.
  TMorAdvancedColoringOptions();
  ~TMorAdvancedColoringOptions() override;
  TMorColorValueConditions* ColorValueConditions() const { return conditions_; }
  void SetColorValueConditions(TMorColorValueConditions* c) { conditions_->Assign(c); }
  bool UseColorConditions() const { return useColorConditions_; }
  void SetUseColorConditions(bool u) { useColorConditions_ = u; }

  TMorColorValueCondition* AddCondition(TMorColorConditionOperations operation, const AnsiString& color, double value);
  // Others after all the rest; the rest by ascending value.
  void SortConditions();
  bool ColorForValue(AnsiString& color, double x) const;
  AnsiString OthersColor() const;
  void EnsureOthers();
  int IndexOfValue(double x) const;
  bool IsValueFree(double x, const TMorColorValueCondition* condition) const;
  void Assign(const TPersistent* source) override;

 private:
  TMorColorValueConditions* conditions_;
  bool useColorConditions_ = false;
};

class TMorLegendNamingOptions : public TPersistent {
  DOZO_CLASS(TMorLegendNamingOptions, TPersistent)
 public:
  bool SeriesNameAsPrefix() const { return seriesNameAsPrefix_; }
  void SetSeriesNameAsPrefix(bool b) { seriesNameAsPrefix_ = b; }
  bool IncludeAggFunc() const { return includeAggFunc_; }
  void SetIncludeAggFunc(bool b) { includeAggFunc_ = b; }
  bool IncludeFieldName() const { return includeFieldName_; }
  void SetIncludeFieldName(bool b) { includeFieldName_ = b; }
  void Assign(const TPersistent* source) override;

 private:
  bool seriesNameAsPrefix_ = true, includeAggFunc_ = true, includeFieldName_ = true;
};

class TMorChartLegend : public TPersistent {
  DOZO_CLASS(TMorChartLegend, TPersistent)
 public:
  TMorChartLegend();
  ~TMorChartLegend() override;
  TPersistentFont* Font() const { return font_; }
  void SetFont(TPersistentFont* f) { font_->Assign(f); }
  bool DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(bool d) { defaultFont_ = d; }
  TLegendPosition Position() const { return position_; }
  void SetPosition(TLegendPosition p) { position_ = p; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  TLegendColorMode ColorMode() const { return colorMode_; }
  // Leaving lcmCustom clears the colour maps.
  void SetColorMode(TLegendColorMode m);
  TMorChartColors* CustomColors() const { return customColors_; }
  void SetCustomColors(TMorChartColors* c) { customColors_->Assign(c); }
  TMorAdvancedColoringOptions* AdvancedColoringOptions() const { return advanced_; }
  void SetAdvancedColoringOptions(TMorAdvancedColoringOptions* a) { advanced_->Assign(a); }
  TMorLegendNamingOptions* NamingOptions() const { return naming_; }
  void SetNamingOptions(TMorLegendNamingOptions* n) { naming_->Assign(n); }

  // The colour of a chart item: by value condition, grey palette, colour map, or empty (the
  // writer's own colours).
  void GetItemColor(const WideString& label, const TMorDataGroup* group, AnsiString& color, int paletteIndex,
                    int mapIndex) const;
  // Copies the colouring and naming options too, so a copied chart keeps its colours and names.
  void Assign(const TPersistent* source) override;

 private:
  TPersistentFont* font_;
  bool defaultFont_ = true;
  TLegendPosition position_ = lpBottom;
  bool visible_ = true;
  TLegendColorMode colorMode_ = lcmDefault;
  TMorChartColors* customColors_;
  TMorAdvancedColoringOptions* advanced_;
  TMorLegendNamingOptions* naming_;
};

class TMorDataLabels : public TPersistent {
  DOZO_CLASS(TMorDataLabels, TPersistent)
 public:
  TMorXAxesAlignment XAxesAlignment() const { return alignment_; }
  void SetXAxesAlignment(TMorXAxesAlignment a) { alignment_ = a; }
  uint16_t LabelLength() const { return labelLength_; }
  void SetLabelLength(uint16_t l) { labelLength_ = l; }
  int32_t LabelStep() const { return labelStep_; }
  void SetLabelStep(int32_t s) { labelStep_ = s; }
  void Assign(const TPersistent* source) override;

 private:
  TMorXAxesAlignment alignment_ = xalDefault;
  uint16_t labelLength_ = 0;
  int32_t labelStep_ = 0;
};

class TMorSeriesMarks : public TPersistent {
  DOZO_CLASS(TMorSeriesMarks, TPersistent)
 public:
  bool ShowLabel() const { return showLabel_; }
  void SetShowLabel(bool b) { showLabel_ = b; }
  bool ShowValue() const { return showValue_; }
  void SetShowValue(bool b) { showValue_ = b; }
  bool UseSameScale() const { return useSameScale_; }
  void SetUseSameScale(bool b) { useSameScale_ = b; }
  bool ShowSum() const { return showSum_; }
  void SetShowSum(bool b) { showSum_ = b; }
  void Assign(const TPersistent* source) override;

 private:
  bool showLabel_ = true, showValue_ = false, useSameScale_ = false, showSum_ = true;
};

// Registers the classes of this unit for streaming. Idempotent.
void StartupMorChartAxes();

}  // namespace dozo
