#pragma once
// The Flash chart views of the analysis window: a sheet whose chart reads the open data file
// (through the grid's own reader) for the records the source grid holds, drawn by the chart host
// control filling the sheet. Kind 9 is a plain chart; kind 10 drills down the grid's further
// grouping columns on a click.
#include <memory>
#include <vector>

#include "OB_TabSheet.h"
#include "QELDoc.h"
#include "obPageControl.h"

namespace dozo {

class TMorFusionChart;
class TMorFlash;
class TMorChartDataSetController;
class TMorChartSeries;
class TMorDOZODataSet;
class TPopupMenu;
class TobDBGrid;
class TobgColumn;

class TFusionChartTabSheet : public TCustomGridTabSheet,
                             public IobViewSheet,
                             public IobQuickChart,
                             public IChartSheet {
  DOZO_CLASS(TFusionChartTabSheet, TCustomGridTabSheet)
 public:
  explicit TFusionChartTabSheet(TqelCustomPageControl* pageControl = nullptr);
  ~TFusionChartTabSheet() override;

  // The data set name the chart's series read.
  static constexpr const char16_t* kDataSetName = u"DATA";

  TMorFusionChart& FusionChart() const { return *chart_; }
  TMorFlash& Flash() const { return *flash_; }
  TMorChartDataSetController& Controller() const { return *controller_; }
  // The grid the chart's records come from (nullptr before BuildGrid).
  TobDBGrid* SourceGrid() const { return sourceGrid_; }
  bool AllRows() const { return allRows_; }

  // ---- the sheet -----------------------------------------------------------------------------
  bool CreatesMainWrapper() override { return false; }
  void InitSheet() override;

  // ---- IobViewSheet ----------------------------------------------------------------------------
  int ViewKind() const override { return 9; }
  void SetViewName(const WideString& name) override { viewName_ = name; }
  void BuildGrid(TobgWrapper* source, bool allRows, bool crossTab, int parentIndex, bool initDesigner) override;
  void CopyParentFilters(TobgWrapper* source) override;
  void SetParentGridIndex(int index) override { parentGridIndex_ = index; }
  int ParentGridIndex() const { return parentGridIndex_; }
  void RefreshChart() override;
  IobQuickChart* QuickChart() override { return this; }
  void RebuildChart() override;

  // ---- IobQuickChart ---------------------------------------------------------------------------
  void ClearSeries() override;
  void SetBuiltAutomatically() override { builtAutomatically_ = true; }
  bool BuiltAutomatically() const { return builtAutomatically_; }
  // The gallery's definition at the flat index (see TMorChartGalleryService), else its first;
  // "Label" on the label column, the drill chain below it on a drill-down sheet.
  void AddSeries(int templateId) override;
  void MarkFirstDataDefinition() override;

  // ---- IChartSheet -----------------------------------------------------------------------------
  bool IsChartSheet() const override { return true; }
  bool IsFlashChartSheet() const override { return true; }
  bool HasChartModel() const override;
  void* Chart() override;
  WideString ChartTitle() const override;
  void SetChartTitle(const WideString& title) override;
  bool TitleFixed() const override { return customTitles_; }
  bool TitlesEmpty() const override;
  void SetCustomTitles(bool custom) override { customTitles_ = custom; }
  bool CustomTitles() const { return customTitles_; }
  bool Filtered() const override { return Filtered_(); }
  void SetFiltered(bool filtered) override;
  void DropParentFilters() override;
  void ReloadChartData() override;
  void RedrawChart() override { RebuildChart(); }

  // The column the chart's categories come from, and the drill chain under it.
  TobgColumn* LabelColumn() const { return labelColumn_; }
  const std::vector<TobgColumn*>& DrillColumns() const { return drillColumns_; }
  // The record positions of the last calculation (empty: every record).
  const std::vector<int32_t>& LastPositions() const { return lastPositions_; }
  // The chart's menu: "Top level" and one entry per level drilled into.
  TPopupMenu* LevelMenu() const { return levelMenu_; }

 protected:
  virtual bool DrillsDown() const { return false; }

 private:
  bool Filtered_() const { return TCustomGridTabSheet::Filtered; }
  // The record positions of the rows the source grid shows, into positions_, before every
  // calculation (the controller consumes them as it reads).
  void PreparePositions();
  void FillLevelMenu();
  void ChooseColumns(int parentIndex);
  WideString ColumnCaption(const TobgColumn* column) const;

  std::unique_ptr<TMorFusionChart> chart_;
  TMorFlash* flash_ = nullptr;
  TMorChartDataSetController* controller_ = nullptr;
  TMorDOZODataSet* data_ = nullptr;
  TPopupMenu* levelMenu_ = nullptr;
  TobDBGrid* sourceGrid_ = nullptr;
  TobgColumn* labelColumn_ = nullptr;
  std::vector<TobgColumn*> drillColumns_;
  std::vector<int32_t> positions_, lastPositions_;
  WideString viewName_;
  int parentGridIndex_ = -1;
  bool allRows_ = true;
  bool builtAutomatically_ = false;
  bool customTitles_ = false;
};

class TFusionDrillTabSheet : public TFusionChartTabSheet {
  DOZO_CLASS(TFusionDrillTabSheet, TFusionChartTabSheet)
 public:
  using TFusionChartTabSheet::TFusionChartTabSheet;
  int ViewKind() const override { return 10; }

 protected:
  bool DrillsDown() const override { return true; }
};

}  // namespace dozo
