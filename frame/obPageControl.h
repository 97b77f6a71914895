#pragma once
// The page control of a document's views: page 0 is the main sheet, which never closes; the
// other pages are drill-down grids, cross-tabs, charts and tiled views. Page changes, closes and
// reopens are undoable.
#include <cstdint>
#include <functional>

#include "OB_TabSheet.h"
#include "qelPageControl.h"

namespace dozo {

class TobPageControl;

// The view nodes of the layout's view tree as the pages use them. The view-info list implements
// it; while none is installed the pages go without nodes.
class IobViewNodes {
 public:
  virtual ~IobViewNodes() = default;
  // The id of the sheet's node; 0 when it has none.
  virtual int NodeId(const TqelTabSheet* sheet) const = 0;
  virtual WideString Caption(const TqelTabSheet* sheet) const = 0;
  virtual void SetCaption(const TqelTabSheet* sheet, const WideString& caption) = 0;
  // A closed drill-down view leaves a shadow node; opening it again removes the shadow.
  virtual void SetClosed(const TqelTabSheet* sheet, bool closed) = 0;
  virtual void Remove(const TqelTabSheet* sheet) = 0;
  // A node of the kind after the node of `after`, linked with sheet both ways.
  virtual void Append(int kind, const TqelTabSheet* after, TqelTabSheet* sheet) = 0;
  // The process-wide id counter: the last id given, and one step back.
  virtual int CounterValue() const = 0;
  virtual void StepCounterBack() = 0;
};

// What the page control and the frame ask of a view sheet of the chart and cross-tab designers
// (cross-tab, chart, chart-library and tiled sheets implement it; plain grid sheets need not).
class IobQuickChart {
 public:
  virtual ~IobQuickChart() = default;
  virtual void ClearSeries() = 0;
  virtual void SetBuiltAutomatically() = 0;
  // templateId -1: a series without template.
  virtual void AddSeries(int templateId) = 0;
  virtual void MarkFirstDataDefinition() = 0;
};

class IobViewSheet {
 public:
  virtual ~IobViewSheet() = default;
  // The view kind the sheet shows (2 cross-tab, 3/7/9/10 charts, 4 chart library, 5 tiled).
  virtual int ViewKind() const = 0;
  virtual void SetViewName(const WideString&) {}
  // The sheet's grid from the source wrapper's grid.
  virtual void BuildGrid(TobgWrapper* /*source*/, bool /*allRows*/, bool /*crossTab*/, int /*parentIndex*/,
                         bool /*initDesigner*/) {}
  virtual void InitDesigner() {}
  // Takes over the filtered columns of the wrapper as the sheet's parent filters.
  virtual void CopyParentFilters(TobgWrapper* /*source*/) {}
  virtual void SetParentGridIndex(int) {}
  // A tiled sheet's own grid, when it holds one.
  virtual TobCustomDBGrid* OwnGrid() const { return nullptr; }
  // Charts re-lay out their chart.
  virtual void RefreshChart() {}
  // A chart-library sheet's chart frame loads the data file.
  virtual void LoadChartData(const WideString& /*file*/) {}
  // A cross-tab sheet's drill-down hint balloon.
  virtual void ShowDrillDownHint(bool /*show*/) {}
  // The cross-tab designer panel grows by one pixel, which lays it out.
  virtual void GrowDesignerPanel() {}
  virtual IobQuickChart* QuickChart() { return nullptr; }
  virtual void RebuildChart() {}
  virtual void SetHelpContext(int) {}
  // A tiled sheet reports its changes.
  virtual void SetChangeHandler(std::function<void()>) {}
};

IobViewSheet* ViewSheetOf(TqelTabSheet* sheet);
// The caption a page's tab shows: its tab caption, or its text when that is empty.
WideString ShownCaption(const TqelTabSheet* sheet);
// The kind of a page: the view sheet's own, 1 for a plain grid sheet, 0 otherwise.
int PageViewKind(TqelTabSheet* sheet);
// Tab images: 1 a Flash chart sheet (kinds 9 and 10), 2 a cross-tab sheet, -1 any other page.
int PageImageIndex(TqelTabSheet* sheet);

class TobPageControl : public TqelPageControl {
  DOZO_CLASS(TobPageControl, TqelPageControl)
 public:
  explicit TobPageControl(TComponent* owner = nullptr);
  ~TobPageControl() override;

  TqelTabSheet* GetActiveSheet() const { return ActivePage(); }
  TqelTabSheet* GetMainSheet() const { return PageCount() > 0 ? Pages(0) : nullptr; }
  TqelTabSheet* GetLastSheet() const { return PageCount() > 0 ? Pages(PageCount() - 1) : nullptr; }
  // A tiled sheet's own grid or its first wrapper's; a grid sheet's main grid; else nullptr.
  TobCustomDBGrid* GetActiveGrid() const;
  static TobCustomDBGrid* GridOfPage(TqelTabSheet* sheet);
  // Frees the pages from the last down to index.
  void FreePagesFrom(int index);
  void SetGridsModified(bool value);
  void RefreshViews();
  // Every page may close but the main sheet.
  bool CanClosePage(const TqelTabSheet* sheet) const { return sheet && sheet->PageIndex() > 0; }
  // appendNumber: the caption takes a number from 1 to 999 (a redone close keeps the one it
  // took the first time).
  void CloseFrontView(bool appendNumber = true);
  void ReopenView(int index);
  void RemoveFrontView(int indexToActivate);
  void RenameFrontView();
  void SetMainCaption(const WideString& caption);
  TqelTabSheet* CreateChartSheet(bool allRows, bool activate, const WideString& dataFile);
  // The index of the page that was in front before the running change; -1 when none.
  int PreviousIndex() const { return previousIndex_; }
  // The sheet's caption (its node's when it has one, else the one its tab shows).
  WideString ViewCaption(TqelTabSheet* sheet) const;
  // The sheet's text, view name, node caption and, when it has one, tab caption.
  void SetPageCaption(TqelTabSheet* sheet, const WideString& caption);

  // ---- what the page control asks of its surroundings --------------------------------------
  IobViewNodes* ViewNodes = nullptr;
  // 1..999, appended to a closed page's caption; rand() unless replaced.
  std::function<int()> RandomSuffix;
  // The document's URL (for chart-library captions).
  std::function<WideString()> DocumentURL;
  // The frame's UpdateTitle after a change; the task pane's entry of a page; the tab menu.
  std::function<void()> OnUpdateTitle;
  std::function<void(TqelTabSheet*)> OnTaskPaneEntry;
  std::function<void(TPoint screenPoint)> OnTabMenu;
  int ChartLibraryCounter = 0;

 protected:
  // A sheet made or hidden while the control was hidden would stay hidden otherwise, and the
  // grid on it would never draw.
  void WndProc(TMessage& message) override;
  bool CanChange(TqelTabSheet* newPage) override;
  void Change() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  int previousIndex_ = -1;
};

}  // namespace dozo
