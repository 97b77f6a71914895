#include "FusionChartTabSheet.h"

#include "MorChartDataController.h"
#include "MorChartGallery.h"
#include "MorChartSeries.h"
#include "MorDOZODataSet.h"
#include "MorFlash.h"
#include "MorFusionChart.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_Total.h"
#include "OB_Wrapper.h"
#include "UiMenus.h"

namespace dozo {

DOZO_CLASS_IMPL(TFusionChartTabSheet) {}
DOZO_CLASS_IMPL(TFusionDrillTabSheet) {}

namespace {

TMorChartSeriesDef* GalleryDefinition(int flatIndex) {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  int at = 0;
  TMorChartSeriesDef* first = nullptr;
  for (int c = 0; c < cats->Count(); ++c) {
    TMorChartSeriesDefs* defs = cats->Items(c)->SeriesDefs();
    for (int d = 0; d < defs->Count(); ++d, ++at) {
      if (!first) first = defs->Items(d);
      if (at == flatIndex) return defs->Items(d);
    }
  }
  return first;
}

bool IsTextColumn(const TobgColumn* c) {
  const auto t = static_cast<TFieldType>(c->GetDataType());
  return t == ftString || t == ftWideString || t == ftFixedChar || t == ftMemo;
}

TMorAggFunc AggFuncOf(TobTotalKind kind) {
  switch (kind) {
    case obtkSum: return afSum;
    case obtkAverage: return afAverage;
    case obtkCount:
    case obtkTotalCount: return afCount;
    case obtkMin: return afMin;
    case obtkMax: return afMax;
    default: return afNone;
  }
}

}  // namespace

TFusionChartTabSheet::TFusionChartTabSheet(TqelCustomPageControl* pageControl)
    : TCustomGridTabSheet(pageControl) {}

TFusionChartTabSheet::~TFusionChartTabSheet() {
  if (chart_) {
    chart_->SetPreviewControl(nullptr);
    chart_->SetDataController(nullptr);
    chart_.reset();
  }
  if (data_) data_->Close();
}

void TFusionChartTabSheet::InitSheet() {
  if (ScrollBox) ScrollBox->SetVisible(false);
  flash_ = new TMorFlash(this);
  flash_->SetParent(this);
  flash_->SetAlign(alClient);
  controller_ = new TMorChartDataSetController(this);
  // The controller finds the chart's data set among its own components.
  data_ = new TMorDOZODataSet(controller_);
  data_->SetName(WideToAnsi(kDataSetName));
  chart_ = std::make_unique<TMorFusionChart>();
  chart_->SetDataController(controller_);
  chart_->DrillDownInfo()->SetEnabled(DrillsDown());
  chart_->BeforeCalcChartData = [this](TObject*) { PreparePositions(); };
  chart_->OnChangeDrillLevel = [this](TObject*) { FillLevelMenu(); };
  levelMenu_ = new TPopupMenu(this);
  flash_->SetPopupMenu(levelMenu_);
  chart_->SetPreviewControl(flash_);
  FillLevelMenu();
}

WideString TFusionChartTabSheet::ColumnCaption(const TobgColumn* column) const {
  if (!column) return {};
  const WideString caption = column->GetCaption();
  return caption.empty() ? AnsiToWide(column->FieldName) : caption;
}

void TFusionChartTabSheet::ChooseColumns(int parentIndex) {
  labelColumn_ = nullptr;
  drillColumns_.clear();
  if (!sourceGrid_) return;
  TobCustomDBGrid& g = *sourceGrid_;
  if (parentIndex >= 0 && parentIndex < g.Cols.Count())
    labelColumn_ = dynamic_cast<TobgColumn*>(g.Cols.Items(parentIndex));
  if (!labelColumn_ && g.GroupCount > 0) labelColumn_ = g.GetGroupColumns(0);
  for (int i = 0; !labelColumn_ && i < g.Cols.Count(); ++i)
    if (auto* c = dynamic_cast<TobgColumn*>(g.Cols.Items(i)); c && c->GetVisible() && IsTextColumn(c))
      labelColumn_ = c;
  if (!DrillsDown() || !labelColumn_) return;
  // The grouping below the label's level (all of it when the label is not grouped).
  int from = 0;
  for (int i = 0; i < g.GroupCount; ++i)
    if (g.GetGroupColumns(i) == labelColumn_) from = i + 1;
  for (int i = from; i < g.GroupCount; ++i)
    if (TobgColumn* c = g.GetGroupColumns(i); c && c != labelColumn_) drillColumns_.push_back(c);
}

void TFusionChartTabSheet::BuildGrid(TobgWrapper* source, bool allRows, bool, int parentIndex, bool) {
  allRows_ = allRows;
  sourceGrid_ = source ? dynamic_cast<TobDBGrid*>(source->Grid) : nullptr;
  data_->Close();
  if (sourceGrid_ && sourceGrid_->Reader()) {
    data_->DozoCursor().SetExternalReader(sourceGrid_->Reader());
    data_->Open();
  }
  ChooseColumns(parentIndex);
}

void TFusionChartTabSheet::CopyParentFilters(TobgWrapper* source) {
  if (source) TCustomGridTabSheet::CopyParentFilters(*source);
}

void TFusionChartTabSheet::PreparePositions() {
  positions_.clear();
  const bool shownOnly = !allRows_ || Filtered_();
  controller_->SetReadByPosition(shownOnly);
  if (shownOnly && sourceGrid_ && sourceGrid_->DataRows) {
    for (int32_t r = 0; r < sourceGrid_->DataRows->Count(); ++r) {
      TobgDataRow* row = sourceGrid_->DataRows->Items(r);
      if (!row->GetVisible() || row->IsFilteredOut()) continue;
      positions_.push_back(row->RecordNo + 1);
    }
    // No row shown: nothing is read rather than everything.
    if (positions_.empty()) positions_.push_back(data_->RecordCount() + 1);
  }
  lastPositions_ = positions_;
  controller_->SetRecordPositions(shownOnly ? &positions_ : nullptr);
}

void TFusionChartTabSheet::RefreshChart() {
  if (!chart_ || chart_->Series()->Count() == 0) return;
  chart_->SetOutdated(true);
  chart_->RefreshChart(false);
}

void TFusionChartTabSheet::RebuildChart() {
  if (!chart_ || chart_->Series()->Count() == 0) return;
  chart_->SetOutdated(true);
  chart_->RefreshChart(true);
  FillLevelMenu();
}

void TFusionChartTabSheet::ClearSeries() {
  chart_->Series()->Clear();
  chart_->DrillDownInfo()->GoToLevel(-1);
}

void TFusionChartTabSheet::AddSeries(int templateId) {
  TMorChartSeriesDef* def = GalleryDefinition(templateId);
  if (!def) return;
  TMorChartSeries* s = chart_->AddSeries(def);
  s->SetDataSourceName(kDataSetName);
  TMorChartSource* label = s->Sources()->Find(u"Label");
  if (!label) return;
  if (labelColumn_) label->SetSourceName(AnsiToWide(labelColumn_->FieldName));
  TMorChartSource* at = label;
  for (TobgColumn* c : drillColumns_) {
    at = at->AddChildSource();
    at->SetSourceName(AnsiToWide(c->FieldName));
  }
}

void TFusionChartTabSheet::MarkFirstDataDefinition() {
  if (chart_->Series()->Count() == 0) return;
  TMorChartSource* value = chart_->Series()->Items(0)->Sources()->Find(u"Value");
  if (!value) return;
  TobgColumn* valueColumn = nullptr;
  TMorAggFunc func = afNone;
  if (sourceGrid_) {
    for (int i = 0; i < sourceGrid_->Cols.Count() && !valueColumn; ++i) {
      auto* c = dynamic_cast<TobgColumn*>(sourceGrid_->Cols.Items(i));
      if (!c || !c->GetVisible() || c->IsGrouped() || c->FieldName.empty()) continue;
      // The total the grid shows at the label's grouping level.
      const TobgCol* level = labelColumn_ && labelColumn_->IsGrouped() ? labelColumn_ : nullptr;
      func = AggFuncOf(c->GetTotalInfo(0, level).Kind);
      if (func != afNone) valueColumn = c;
    }
  }
  if (valueColumn) {
    value->SetSourceName(AnsiToWide(valueColumn->FieldName));
    value->SetAggFunc(func);
  } else {
    // Count of records: a value naming no field counts them.
    value->SetSourceName(u"");
    value->SetAggFunc(afCount);
  }
  if (!customTitles_) {
    const WideString what = valueColumn ? ColumnCaption(valueColumn) : WideString(u"Count");
    chart_->Title()->SetText(labelColumn_ ? what + u" by " + ColumnCaption(labelColumn_) : what);
  }
}

bool TFusionChartTabSheet::HasChartModel() const { return chart_ && chart_->Series()->Count() > 0; }

void* TFusionChartTabSheet::Chart() { return chart_.get(); }

WideString TFusionChartTabSheet::ChartTitle() const { return chart_->Title()->Text(); }

void TFusionChartTabSheet::SetChartTitle(const WideString& title) { chart_->Title()->SetText(title); }

bool TFusionChartTabSheet::TitlesEmpty() const {
  return chart_->Title()->Text().empty() && chart_->SubTitle()->Text().empty();
}

void TFusionChartTabSheet::SetFiltered(bool filtered) { TCustomGridTabSheet::Filtered = filtered; }

void TFusionChartTabSheet::DropParentFilters() {
  // The flag stays: Refresh inverts it next.
  ParentFilters.clear();
  ParentFilterColumns.clear();
}

void TFusionChartTabSheet::ReloadChartData() { RebuildChart(); }

void TFusionChartTabSheet::FillLevelMenu() {
  if (!levelMenu_) return;
  TMenuItem* items = levelMenu_->Items();
  items->Clear();
  TMorDrillDownInfo* info = chart_->DrillDownInfo();
  if (!info->Enabled()) return;
  auto add = [&](const WideString& caption, int level) {
    auto* item = new TMenuItem(levelMenu_);
    item->SetCaption(caption);
    item->SetChecked(info->DrillLevel() == level);
    item->OnClick = [this, level](TObject*) {
      if (chart_->DrillDownInfo()->GoToLevel(level)) RefreshChart();
      FillLevelMenu();
    };
    items->Add(item);
  };
  add(u"Top level", -1);
  for (int i = 0; i <= info->DrillLevel(); ++i) add(info->GetLevelFilterCaption(i), i);
}

}  // namespace dozo
