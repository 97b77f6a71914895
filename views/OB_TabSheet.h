#pragma once
// A view page of the analysis window: a tab sheet that holds grid wrappers, each on its own
// panel inside a white scroll box, and marks the panel of the grid that has the focus (the
// highlight colour, and a drop shadow while the sheet holds more than one panel).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OB_Filter.h"
#include "OB_Wrapper.h"
#include "UiExtCtrls.h"
#include "qelPageControl.h"
#include "qelShdwPanel.h"

namespace dozo {

// The colour of the active grid's panel.
constexpr TColor kActivePanelColor = 0x437302;

class TobTabSheet : public TqelTabSheet {
  DOZO_CLASS(TobTabSheet, TqelTabSheet)
 public:
  // Use CreateTabSheet: the main wrapper comes from the subclass's WrapperClass.
  explicit TobTabSheet(TqelCustomPageControl* pageControl = nullptr);
  ~TobTabSheet() override;
  // The scroll box, the visibility of the first sheet, InitSheet, the main wrapper.
  void Construct();

  TobCustomDBGrid* ActiveGrid = nullptr;
  TobgWrapper* MainWrapper = nullptr;
  TNotifyEvent OnActiveGridChange;
  bool Shadowed = true;
  int32_t ArrangeCount = 0;
  bool ArrangePending = false;
  TobWrappers Wrappers;
  TScrollBox* ScrollBox = nullptr;

  // ---- virtual operations (in slot order) ----
  virtual void InitSheet() {}
  virtual bool CreatesMainWrapper() { return true; }
  // The process-wide grid-wrapper class, so an add-in's documents get its grids.
  virtual TobgWrapperClass WrapperClass() { return GridWrapperClass(); }
  virtual void WrappersChanged() {}
  // A panel (shadowed on a shadowed sheet) in the scroll box with a new wrapper of the class.
  virtual TobgWrapper* AddWrapper(const TobgWrapperClass& wrapperClass);
  virtual void BeginArrange() { ++ArrangeCount; }
  virtual void EndArrange();
  // Subclasses lay out their wrappers; the base only notes a request made inside a bracket.
  virtual void Arrange() { ArrangePending = ArrangeCount > 0; }

  // Nothing when the grid is active already; the panels' colours and shadows follow.
  void SetActiveGrid(TobCustomDBGrid* grid);
  // The main wrapper's grid asks the handler for the grid of a new view.
  void SetDrillDownHandler(TobNewViewEvent handler);
  // The panel that holds a wrapper's grid.
  static TPanel* PanelOf(const TobCustomDBGrid* grid);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool InScrollBox(const TPanel* panel) const;
};

// A grid view's sheet: the filters a drill-down view inherited from its parent grid.
class TCustomGridTabSheet : public TobTabSheet {
  DOZO_CLASS(TCustomGridTabSheet, TobTabSheet)
 public:
  explicit TCustomGridTabSheet(TqelCustomPageControl* pageControl = nullptr) : TobTabSheet(pageControl) {}
  ~TCustomGridTabSheet() override;
  bool Filtered = false;
  std::vector<std::unique_ptr<TobFilter>> ParentFilters;
  std::vector<AnsiString> ParentFilterColumns;
  void ClearParentFilters();
  // Filtered; a copy of the filter of every filtered data column of the wrapper's grid, in
  // column order, with the column's field name.
  void CopyParentFilters(TobgWrapper& wrapper);
};

// Drill-down grids and the main grid view.
class TGridTabSheet : public TCustomGridTabSheet {
  DOZO_CLASS(TGridTabSheet, TCustomGridTabSheet)
 public:
  explicit TGridTabSheet(TqelCustomPageControl* pageControl = nullptr) : TCustomGridTabSheet(pageControl) {}
  // Left to the chart and pivot sheets that derive from it.
  int32_t SubclassTag = 0;
};

template <class T>
T* CreateTabSheet(TqelCustomPageControl* pageControl) {
  T* sheet = new T(pageControl);
  sheet->Construct();
  return sheet;
}

}  // namespace dozo
