#pragma once
// What the toolbar, the status bar and the side bar ask of the Notes-side frame and of its
// grids. The frame implements these; tests answer them with recording doubles.
#include <cstdint>
#include <vector>

#include "OB_Function.h"
#include "RtlStrings.h"
#include "UiActions.h"
#include "UiImgList.h"
#include "UiMenus.h"

namespace dozo {

// A condition format (highlight rule) of a grid, as the highlight menu lists it.
struct TDSAHighlightInfo {
  WideString Name;
  // The column it names is a visible data column.
  bool ColumnIsVisibleDataColumn = false;
  WideString ColumnName;
};

// A Notes view grid.
class IDSAGrid {
 public:
  virtual ~IDSAGrid() = default;
  virtual int32_t RecordCount() const = 0;
  // Records hidden by filters.
  virtual int32_t HiddenRecordCount() const = 0;
  virtual bool IsDataGrid() const = 0;
  virtual bool IsFullTextFiltered() const = 0;
  virtual bool ShowsMatchingRecordsOnly() const = 0;
  virtual bool HasNamedFilterOrFilteredColumn() const = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ClearAllFilters() = 0;
  // 0 none, 1 auto size, 2 best fit column, 3 best fit grid, 4 Notes.
  virtual void SetSizingMode(int mode) = 0;
  virtual void SetShowIndicator(bool show) = 0;
  // ---- highlights -----------------------------------------------------------------------------
  virtual bool FocusedColumnIsDataColumn() const = 0;
  virtual WideString FocusedColumnName() const = 0;
  virtual std::vector<TDSAHighlightInfo> Highlights() const = 0;
  // A new highlight of the focused column with the comparison.
  virtual void NewHighlight(const TobFuncClass& comparison) = 0;
  // Clears the highlights of the focused column.
  virtual void ClearHighlights() = 0;
  virtual void DeleteHighlight(const WideString& name) = 0;
  virtual void ClearAllHighlights() = 0;
};

class IDSANotesFrame {
 public:
  virtual ~IDSANotesFrame() = default;
  // 0 idle, 1 synchronizing, 2 loading.
  virtual int BusyState() const = 0;
  // The grid of the open view, or nullptr.
  virtual IDSAGrid* MainGrid() const = 0;
  // The grid the grid commands act on (the active wrapper's), or nullptr.
  virtual IDSAGrid* ActiveGrid() const = 0;
  // The open document's main grid, or nullptr; whether the document is a free-form one.
  virtual IDSAGrid* DocumentMainGrid() const = 0;
  virtual bool DocumentIsFreeForm() const = 0;
  // The view node of the active tab sheet has kind 1 (a grid view).
  virtual bool ActiveSheetIsGridView() const = 0;
  // Fill a toolbar menu before it drops down.
  virtual void BuildDatabaseMenu(TPopupMenu& menu) = 0;
  virtual void BuildSmartViewMenu(TPopupMenu& menu) = 0;
  virtual void ApplySearch() = 0;
  virtual void ClearSearch() = 0;
  // The analysis frame refreshes its title and actions.
  virtual void RefreshTitleAndActions() = 0;
  virtual void ClearUndoList() = 0;
  virtual void SetAnalysisFrameColor(TColor color) = 0;
  // The analysis action list shows the toolbar's images.
  virtual void SetAnalysisActionImages(TCustomImageList* images) = 0;
  // An action of the add-in's action module or of the analysis action list, by name; nullptr
  // when there is none (its button or item then stays unbound).
  virtual TAction* FindAction(const AnsiString& name) const = 0;
};

}  // namespace dozo
