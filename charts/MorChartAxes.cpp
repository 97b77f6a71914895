#include "MorChartAxes.h"

#include <algorithm>

#include "MorAggregator.h"
#include "MorChart.h"
#include "MorSystemUtils.h"
#include "RtlNumbers.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorChartTitle) {
  p.Prop("Text", &TMorChartTitle::Text, &TMorChartTitle::SetText);
  p.Prop("Font", &TMorChartTitle::Font, &TMorChartTitle::SetFont);
  p.Prop("DefaultFont", &TMorChartTitle::DefaultFont, &TMorChartTitle::SetDefaultFont).Default(true);
  p.Prop("Visible", &TMorChartTitle::Visible, &TMorChartTitle::SetVisible).Default(true);
}
DOZO_CLASS_IMPL(TMorCurrencyDescription) {
  p.Prop("Symbol", &TMorCurrencyDescription::Symbol, &TMorCurrencyDescription::SetSymbol);
  p.Prop("HTMLCode", &TMorCurrencyDescription::HTMLCode, &TMorCurrencyDescription::SetHTMLCode);
  p.Prop("Position", &TMorCurrencyDescription::Position, &TMorCurrencyDescription::SetPosition).Default(cpNone);
  p.Prop("CurrencyName", &TMorCurrencyDescription::CurrencyName, &TMorCurrencyDescription::SetCurrencyName);
}
DOZO_CLASS_IMPL(TMorNumberFormatting) {
  p.Prop("DecimalPalces", &TMorNumberFormatting::DecimalPalces, &TMorNumberFormatting::SetDecimalPalces).Default(0);
  p.Prop("NumberScaling", &TMorNumberFormatting::NumberScaling, &TMorNumberFormatting::SetNumberScaling)
      .Default(nsAuto);
  p.Prop("CurrencyDescription", &TMorNumberFormatting::CurrencyDescription,
         &TMorNumberFormatting::SetCurrencyDescription);
  p.Prop("FormattingKind", &TMorNumberFormatting::FormattingKind, &TMorNumberFormatting::SetFormattingKind)
      .Default(nfNone);
}
DOZO_CLASS_IMPL(TMorChartAxis) {
  p.Prop("Position", &TMorChartAxis::Position, &TMorChartAxis::SetPosition);
  p.Prop("Title", &TMorChartAxis::Title, &TMorChartAxis::SetTitle);
  p.Prop("NumberFormatting", &TMorChartAxis::NumberFormatting, &TMorChartAxis::SetNumberFormatting);
}
DOZO_CLASS_IMPL(TMorChartAxes) {}
DOZO_CLASS_IMPL(TMorChartColorsItem) {
  p.Prop("ColorMap", &TMorChartColorsItem::ColorMap, &TMorChartColorsItem::SetColorMap);
}
DOZO_CLASS_IMPL(TMorChartColors) {}
DOZO_CLASS_IMPL(TMorColorValueCondition) {
  p.Prop("Value", &TMorColorValueCondition::Value, &TMorColorValueCondition::SetValue);
  p.Prop("Operation", &TMorColorValueCondition::Operation, &TMorColorValueCondition::SetOperation);
  p.Prop("Color", &TMorColorValueCondition::Color, &TMorColorValueCondition::SetColor);
}
DOZO_CLASS_IMPL(TMorColorValueConditions) {}
DOZO_CLASS_IMPL(TMorAdvancedColoringOptions) {
  p.Prop("ColorValueConditions", &TMorAdvancedColoringOptions::ColorValueConditions,
         &TMorAdvancedColoringOptions::SetColorValueConditions);
  p.Prop("UseColorConditions", &TMorAdvancedColoringOptions::UseColorConditions,
         &TMorAdvancedColoringOptions::SetUseColorConditions);
}
DOZO_CLASS_IMPL(TMorLegendNamingOptions) {
  p.Prop("SeriesNameAsPrefix", &TMorLegendNamingOptions::SeriesNameAsPrefix,
         &TMorLegendNamingOptions::SetSeriesNameAsPrefix)
      .Default(true);
  p.Prop("IncludeAggFunc", &TMorLegendNamingOptions::IncludeAggFunc, &TMorLegendNamingOptions::SetIncludeAggFunc)
      .Default(true);
  p.Prop("IncludeFieldName", &TMorLegendNamingOptions::IncludeFieldName,
         &TMorLegendNamingOptions::SetIncludeFieldName)
      .Default(true);
}
DOZO_CLASS_IMPL(TMorChartLegend) {
  p.Prop("Font", &TMorChartLegend::Font, &TMorChartLegend::SetFont);
  p.Prop("DefaultFont", &TMorChartLegend::DefaultFont, &TMorChartLegend::SetDefaultFont).Default(true);
  p.Prop("Position", &TMorChartLegend::Position, &TMorChartLegend::SetPosition).Default(lpBottom);
  p.Prop("Visible", &TMorChartLegend::Visible, &TMorChartLegend::SetVisible).Default(true);
  p.Prop("ColorMode", &TMorChartLegend::ColorMode, &TMorChartLegend::SetColorMode);
  p.Prop("CustomColors", &TMorChartLegend::CustomColors, &TMorChartLegend::SetCustomColors);
  p.Prop("AdvancedColoringOptions", &TMorChartLegend::AdvancedColoringOptions,
         &TMorChartLegend::SetAdvancedColoringOptions);
  p.Prop("NamingOptions", &TMorChartLegend::NamingOptions, &TMorChartLegend::SetNamingOptions);
}
DOZO_CLASS_IMPL(TMorDataLabels) {
  p.Prop("XAxesAlignment", &TMorDataLabels::XAxesAlignment, &TMorDataLabels::SetXAxesAlignment).Default(xalDefault);
  p.Prop("LabelLength", &TMorDataLabels::LabelLength, &TMorDataLabels::SetLabelLength).NoDefault();
  p.Prop("LabelStep", &TMorDataLabels::LabelStep, &TMorDataLabels::SetLabelStep).Default(0);
}
DOZO_CLASS_IMPL(TMorSeriesMarks) {
  p.Prop("ShowLabel", &TMorSeriesMarks::ShowLabel, &TMorSeriesMarks::SetShowLabel).Default(true);
  p.Prop("ShowValue", &TMorSeriesMarks::ShowValue, &TMorSeriesMarks::SetShowValue).Default(false);
  p.Prop("UseSameScale", &TMorSeriesMarks::UseSameScale, &TMorSeriesMarks::SetUseSameScale).NoDefault();
  p.Prop("ShowSum", &TMorSeriesMarks::ShowSum, &TMorSeriesMarks::SetShowSum).Default(true);
}

namespace {
WideString LooksText(const WideString& text) { return TranslateText("TMorChart", text); }
}  // namespace

// ---- titles, number formats ------------------------------------------------------------------

TMorChartTitle::TMorChartTitle() : font_(new TPersistentFont) {}
TMorChartTitle::~TMorChartTitle() { delete font_; }

void TMorChartTitle::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChartTitle*>(source)) {
    text_ = src->text_;
    font_->Assign(src->font_);
    defaultFont_ = src->defaultFont_;
    visible_ = src->visible_;
    return;
  }
  TPersistent::Assign(source);
}

void TMorCurrencyDescription::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorCurrencyDescription*>(source)) {
    symbol_ = src->symbol_;
    htmlCode_ = src->htmlCode_;
    position_ = src->position_;
    currencyName_ = src->currencyName_;
    return;
  }
  TPersistent::Assign(source);
}

TMorNumberFormatting::TMorNumberFormatting() : currency_(new TMorCurrencyDescription) {}
TMorNumberFormatting::~TMorNumberFormatting() { delete currency_; }

void TMorNumberFormatting::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorNumberFormatting*>(source)) {
    decimalPalces_ = src->decimalPalces_;
    numberScaling_ = src->numberScaling_;
    currency_->Assign(src->currency_);
    kind_ = src->kind_;
    return;
  }
  TPersistent::Assign(source);
}

// ---- axes --------------------------------------------------------------------------------------

TMorChartAxis::TMorChartAxis() : title_(new TMorChartTitle), numberFormatting_(new TMorNumberFormatting) {}

TMorChartAxis::~TMorChartAxis() {
  if (TCollection* c = Collection())
    if (auto* chart = dynamic_cast<TMorChart*>(c->GetOwner()))
      chart->Notificator().Notify(this, kChartNotifyAxisDestroyed);
  delete numberFormatting_;
  delete title_;
}

void TMorChartAxis::SetCollection(TCollection* collection) {
  TMorNamedItem::SetCollection(collection);
  if (!placed_ && collection) {
    placed_ = true;
    if (Index() == 0) numberFormatting_->SetDecimalPalces(-1);
  }
}

HResult TMorChartAxis::GetObjectID(WideString& id) {
  id = Name();
  return S_OK;
}

HResult TMorChartAxis::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                     bool& writeLink) {
  idAttrName = u"Name";
  linkAttrName = u"Name";
  writeId = false;  // Name is written as a property already
  writeLink = true;
  return S_OK;
}

void TMorChartAxis::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChartAxis*>(source)) {
    position_ = src->position_;
    title_->Assign(src->title_);
    numberFormatting_->Assign(src->numberFormatting_);
  }
  TMorNamedItem::Assign(source);
}

int TMorChartAxes::CountByPosition(TAxisPositions positions) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (positions.Contains(Items(i)->Position())) ++n;
  return n;
}

void TMorChartAxes::ListByPosition(TAxisPositions positions, std::vector<TMorChartAxis*>& list) const {
  list.clear();
  for (int i = 0; i < Count(); ++i)
    if (positions.Contains(Items(i)->Position())) list.push_back(Items(i));
}

// ---- colours ---------------------------------------------------------------------------------

TMorChartColorsItem::TMorChartColorsItem() : colorMap_(new TWideStringList) {}
TMorChartColorsItem::~TMorChartColorsItem() { delete colorMap_; }

WideString TMorChartColorsItem::ColorOf(const WideString& label) const {
  for (int i = 0; i < colorMap_->Count(); ++i) {
    const WideString line = colorMap_->Get(i);
    const size_t eq = line.rfind(u'=');
    if (eq == WideString::npos) continue;
    if (MorSystemUtils::WideSameText(line.substr(0, eq), label)) return line.substr(eq + 1);
  }
  return {};
}

void TMorChartColorsItem::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChartColorsItem*>(source)) {
    colorMap_->Assign(src->colorMap_);
    return;
  }
  TMorCollectionItem::Assign(source);
}

WideString TMorColorValueCondition::GetDisplayNameW() const {
  if (operation_ == coOthers) return LooksText(u"Others");
  return LooksText(u"Value") + u" " + WideString(kColorConditionTexts[operation_]) + u" " + FloatToStrW(value_);
}

void TMorColorValueCondition::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorColorValueCondition*>(source)) {
    value_ = src->value_;
    operation_ = src->operation_;
    color_ = src->color_;
    return;
  }
  TMorCollectionItem::Assign(source);
}

TMorAdvancedColoringOptions::TMorAdvancedColoringOptions() : conditions_(new TMorColorValueConditions(this)) {
  AddCondition(coOthers, {}, 0);
}

TMorAdvancedColoringOptions::~TMorAdvancedColoringOptions() { delete conditions_; }

TMorColorValueCondition* TMorAdvancedColoringOptions::AddCondition(TMorColorConditionOperations operation,
                                                                   const AnsiString& color, double value) {
  TMorColorValueCondition* c = conditions_->Add();
  c->SetOperation(operation);
  c->SetValue(value);
  if (c->Index() > 0 && operation != coOthers) c->SetIndex(c->Index() - 1);
  c->SetColor(color.empty() ? WideToAnsi(WideString(kDefaultConditionColor)) : color);
  SortConditions();
  return c;
}

void TMorAdvancedColoringOptions::SortConditions() {
  std::vector<TMorColorValueCondition*> items;
  for (int i = 0; i < conditions_->Count(); ++i) items.push_back(conditions_->Items(i));
  std::stable_sort(items.begin(), items.end(), [](const TMorColorValueCondition* a, const TMorColorValueCondition* b) {
    const bool ao = a->Operation() == coOthers, bo = b->Operation() == coOthers;
    if (ao != bo) return bo;
    if (ao) return false;
    return a->Value() < b->Value();
  });
  for (int i = 0; i < static_cast<int>(items.size()); ++i) items[static_cast<size_t>(i)]->SetIndex(i);
}

bool TMorAdvancedColoringOptions::ColorForValue(AnsiString& color, double x) const {
  for (int i = 0; i < conditions_->Count(); ++i) {
    const TMorColorValueCondition* c = conditions_->Items(i);
    if ((c->Operation() == coLessThanOrEqual && x <= c->Value()) || (c->Operation() == coLessThan && x < c->Value())) {
      color = c->Color();
      return true;
    }
  }
  color = OthersColor();
  return true;
}

AnsiString TMorAdvancedColoringOptions::OthersColor() const {
  for (int i = conditions_->Count() - 1; i >= 0; --i)
    if (conditions_->Items(i)->Operation() == coOthers) return conditions_->Items(i)->Color();
  return WideToAnsi(WideString(kDefaultConditionColor));
}

void TMorAdvancedColoringOptions::EnsureOthers() {
  for (int i = 0; i < conditions_->Count(); ++i)
    if (conditions_->Items(i)->Operation() == coOthers) return;
  AddCondition(coOthers, {}, 0);
}

int TMorAdvancedColoringOptions::IndexOfValue(double x) const {
  if (conditions_->Count() < 2) return -1;
  for (int i = 0; i < conditions_->Count() - 1; ++i)
    if (conditions_->Items(i)->Value() == x) return i;
  return -1;
}

bool TMorAdvancedColoringOptions::IsValueFree(double x, const TMorColorValueCondition* condition) const {
  const int i = IndexOfValue(x);
  return i < 0 || conditions_->Items(i) == condition;
}

void TMorAdvancedColoringOptions::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorAdvancedColoringOptions*>(source)) {
    useColorConditions_ = src->useColorConditions_;
    conditions_->Assign(src->conditions_);
    return;
  }
  TPersistent::Assign(source);
}

void TMorLegendNamingOptions::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorLegendNamingOptions*>(source)) {
    seriesNameAsPrefix_ = src->seriesNameAsPrefix_;
    includeAggFunc_ = src->includeAggFunc_;
    includeFieldName_ = src->includeFieldName_;
    return;
  }
  TPersistent::Assign(source);
}

// ---- legend ------------------------------------------------------------------------------------

TMorChartLegend::TMorChartLegend()
    : font_(new TPersistentFont),
      customColors_(new TMorChartColors(this)),
      advanced_(new TMorAdvancedColoringOptions),
      naming_(new TMorLegendNamingOptions) {}

TMorChartLegend::~TMorChartLegend() {
  delete naming_;
  delete advanced_;
  delete customColors_;
  delete font_;
}

void TMorChartLegend::SetColorMode(TLegendColorMode m) {
  if (m == colorMode_) return;
  if (colorMode_ == lcmCustom) customColors_->Clear();
  colorMode_ = m;
}

void TMorChartLegend::GetItemColor(const WideString& label, const TMorDataGroup* group, AnsiString& color,
                                   int paletteIndex, int mapIndex) const {
  if (colorMode_ == lcmCustom && advanced_->UseColorConditions() && group && !group->IsNull()) {
    advanced_->ColorForValue(color, group->Value());
    return;
  }
  color.clear();
  switch (colorMode_) {
    case lcmGrayscale: {
      // The running index counts from 1: index 1 is the first grey.
      const int n = static_cast<int>(kGrayChartPalette.size());
      const int i = (((paletteIndex - 1) % n) + n) % n;
      color = WideToAnsi(WideString(kGrayChartPalette[static_cast<size_t>(i)]));
      break;
    }
    case lcmCustom:
      if (mapIndex >= 0 && mapIndex < customColors_->Count())
        color = WideToAnsi(customColors_->Items(mapIndex)->ColorOf(label));
      break;
    default:
      break;
  }
}

void TMorChartLegend::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorChartLegend*>(source)) {
    position_ = src->position_;
    visible_ = src->visible_;
    font_->Assign(src->font_);
    defaultFont_ = src->defaultFont_;
    colorMode_ = src->colorMode_;
    customColors_->Assign(src->customColors_);
    advanced_->Assign(src->advanced_);
    naming_->Assign(src->naming_);
    return;
  }
  TPersistent::Assign(source);
}

void TMorDataLabels::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorDataLabels*>(source)) {
    alignment_ = src->alignment_;
    labelLength_ = src->labelLength_;
    labelStep_ = src->labelStep_;
    return;
  }
  TPersistent::Assign(source);
}

void TMorSeriesMarks::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorSeriesMarks*>(source)) {
    showLabel_ = src->showLabel_;
    showValue_ = src->showValue_;
    useSameScale_ = src->useSameScale_;
    showSum_ = src->showSum_;
    return;
  }
  TPersistent::Assign(source);
}

void StartupMorChartAxes() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorContainers();
  RegisterClasses({TPersistentFont::StaticClass(), TMorChartTitle::StaticClass(),
                   TMorCurrencyDescription::StaticClass(), TMorNumberFormatting::StaticClass(),
                   TMorChartAxis::StaticClass(), TMorChartAxes::StaticClass(), TMorChartColorsItem::StaticClass(),
                   TMorChartColors::StaticClass(), TMorColorValueCondition::StaticClass(),
                   TMorColorValueConditions::StaticClass(), TMorAdvancedColoringOptions::StaticClass(),
                   TMorLegendNamingOptions::StaticClass(), TMorChartLegend::StaticClass(),
                   TMorDataLabels::StaticClass(), TMorSeriesMarks::StaticClass()});
}

}  // namespace dozo
