#pragma once
// The owner-drawn grid under every tabular view: it owns a model of bars (rows, columns, bands,
// panels, the group tree), lays it out inside update brackets, paints it into a back buffer and
// keeps the option sets, states, metrics, colours and events that all grid units share.
//
// Every change runs inside BeginUpdate / EndUpdate; closing the outermost bracket runs one
// layout. Layout and painting run only in state Normal with no bracket open (or while
// pre-rendering); requests made otherwise are remembered in LayoutPending.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "AUNDO.h"
#include "GuiGraphic.h"
#include "OB_GridBars.h"
#include "OB_GridTypes.h"
#include "OB_ThreadSwitcher.h"
#include "OB_Util.h"
#include "Synchro.h"
#include "UiControls.h"

namespace dozo {

class TobDataStorage;
class TDozoFieldDef;
class TobLocality;
class TOBMenu;
class TMenuItem;
class TobgGroupRoot;
class TobCustomDBGrid;

// Grids that change together (a data grid and its cross-tab views): a bracket closed in one
// member lays out nothing while another member is still inside a bracket; the last member to
// close lays out every member with a layout pending. Members are not owned.
class TobSyncCluster {
 public:
  void Add(TobCustomDBGrid* grid);
  void Remove(TobCustomDBGrid* grid);
  const std::vector<TobCustomDBGrid*>& Members() const { return members_; }

 private:
  std::vector<TobCustomDBGrid*> members_;
};

// The glyph bitmaps of the grid, in the order of their resource names.
enum TobGridGlyph : uint8_t {
  ggPlus,
  ggMinus,
  ggButtonArrow,
  ggButtonArrowFiltered,
  ggAscending,
  ggDescending,
  ggAscendingBack,
  ggDescendingBack,
};
constexpr int kGridGlyphCount = 8;

// Makers of the rows the grid creates itself. The group-tree and header units install theirs
// at start-up (before the first grid is made); a grid made without them has no title panel and
// no group root.
struct TobGridRowClasses {
  std::function<std::unique_ptr<TobgRow>(TobCustomDBGrid& grid)> TitlePanel;
  std::function<std::unique_ptr<TobgRow>(TobCustomDBGrid& grid)> GroupRoot;
};
void SetGridRowClasses(TobGridRowClasses classes);
const TobGridRowClasses& GridRowClasses();

class TobCustomDBGrid : public TCustomControl, public IobThreadSwitcher {
 public:
  // Events (parameters after the sender, in call order).
  using TGridNotify = std::function<void(TobCustomDBGrid& sender)>;
  using TRowEvent = std::function<void(TobCustomDBGrid& sender, TobgRow* row)>;
  using TMeasureRowEvent = std::function<void(TobCustomDBGrid& sender, TobgRow& row, int32_t& height)>;
  using TAddUndoItemEvent = std::function<TCompoundUndoItem*(TobCustomDBGrid& sender, std::unique_ptr<TUndoItem> item)>;
  using TColEvent = std::function<void(TobCustomDBGrid& sender, TobgCol* col)>;
  using TCustomDrawCellEvent = std::function<void(TobCustomDBGrid& sender, TobgCol* col, bool& defaultDraw,
                                                  const TRect& rect, TCanvas& canvas, TobgRow* row)>;
  using TGetCellTextEvent = std::function<void(TobCustomDBGrid& sender, TobgCol* col, TobgRow* row, WideString& text)>;
  using TMeasureCellEvent =
      std::function<void(TobCustomDBGrid& sender, TobgCol* col, int32_t& width, const WideString& text, TobgRow* row)>;

  explicit TobCustomDBGrid(TComponent* owner = nullptr);
  ~TobCustomDBGrid() override;

  // ---- fields (in their order of declaration) -------------------------------------------------
  TobSubRows* Rows = nullptr;  // the group root's children
  TobListBands Bands{true};
  TobCols Cols{true};
  TobCols AutoSizeQueue{false};
  TobCols UnmeasuredCols{false};
  TobgVerticalBar* Indicator = nullptr;  // the indicator column (set by the subclass)
  TobgVerticalBar* SizingBar = nullptr;
  std::unique_ptr<TobgRow> TitlePanel;
  std::unique_ptr<TobgRow> GroupRoot;
  TobGridState State = gsNormal;
  std::vector<TobGridState> StateStack;
  bool InMouseMove = false;
  bool InTimer = false;
  bool FontPropagating = false;
  bool ApplyingKindFormat = false;
  bool LayoutPending = false;
  bool RecalcPending = false;
  bool InHorzSizing = false;
  bool UseColors = true;
  bool Modified = false;
  bool RecordCellRects = false;
  bool RowHeightsInvalid = false;
  bool PartialHeightsInvalid = false;
  bool ResizePending = false;
  bool ShowMatchingOnly = false;
  bool RebuildNeeded = false;
  bool SelectionChangePending = false;
  bool PreRendering = false;
  bool Suspended = false;
  bool HasMvTotals = false;
  TobRowKinds InvalidKinds = 0;
  int32_t VertScrollUnit = 1;
  int32_t HorzScrollUnit = 1;
  int32_t NumberingCounters[2] = {0, 0};
  int32_t ContentHeight = 0;
  int32_t ScrollWidth = 0;
  int32_t ContentWidth = 0;
  int32_t ContentExtent = 0;
  int32_t HorzScrollPos = 0;
  int32_t LastHorzScrollPos = 0;
  int32_t LastVertScrollPos = 0;
  int32_t CaptionTextHeight = 0;
  int32_t SummaryTextHeight = 0;
  int32_t GroupTextHeight = 0;
  int32_t CaptionLineHeight = 0;
  int32_t UpdateCount = 0;
  int32_t SavedUpdateCount = 0;
  int32_t RecalcLockCount = 0;
  int32_t SelectionUpdateCount = 0;
  int32_t UndoLockCount = 0;
  int32_t SyncUpdateCount = 0;
  int32_t ScreenZoom = 100;
  int32_t PrintZoom = 100;
  int32_t MinColWidth = 30;
  int32_t GroupCaptionWidth = 0;
  int32_t ProgressPosition = 0;
  int32_t ProgressReported = 0;
  int32_t ProgressMaximum = 0;
  std::array<int32_t, kRowKindCount> KindHeights{};
  std::array<int32_t, kRowKindCount> MinKindHeights{};
  std::array<TBitmap, kGridGlyphCount> Glyphs;
  // Metrics.
  int32_t TextHeight = 0;
  int32_t DefaultRowHeight = 17;
  int32_t VertMargins = 4;  // top + bottom cell margins
  int32_t HorzMargins = 4;  // left + right cell margins
  int32_t MarginLeft = 2, MarginTop = 2, MarginRight = 2, MarginBottom = 2;
  int32_t ZoomedDefaultRowHeight = 17;
  int32_t ZoomedVertPadding = 4;  // top + bottom text padding at the screen zoom
  int32_t ZoomedHorzPadding = 4;
  // Colours.
  TColor FixedColor = clBtnFace;
  TColor AlternateColor = 0xF9F0DD;
  TColor GridLineColor = 0xC0C0C0;
  TColor BandLineColor = 0xC0C0C0;
  TColor ShadowColor = 0x808080;
  TColor ButtonGlyphColor = 0;
  TColor GroupCaptionColor = 0;
  TColor HotColor = clNone;
  TColor ButtonColor = 0x808080;
  TColor StartGroupColor = 0xB0B0B0;
  TColor EndGroupColor = 0xE0E0E0;
  TColor SearchColor = 0x2DDFFF;
  TColor HighlightColor = 0x88FFFF;
  TColor LightHighlightColor = 0;
  TColor HighlightFontColor = 0;
  TobShowOptions ShowOptions;
  TobBehaviourOptions BehaviourOptions;
  TobPrintOptions PrintOptions;
  uint8_t StyleOrientation = 1;  // 1: row colours win over band colours
  TRect ContentRect0;            // Left: horizontal offset of the table; Right: client right
  uint8_t ScrollBarsKind = sbkBoth;
  bool OutputAllBars = true;
  TComponent* LinkedComponent = nullptr;
  int32_t GroupCount = 0;
  int32_t NextFilterId = 0;
  int32_t MaxExpandLevel = INT32_MAX;
  TobgRow* CurrentRow = nullptr;
  TobgCol* CurrentCol = nullptr;
  uint8_t SelectionKind = skCells;
  std::vector<TobgRow*> SelectedRows;  // the selected rows (a row set of the selection unit)
  TobgRow* AnchorRow = nullptr;
  TobgCol* AnchorCol = nullptr;
  TobgListBand* AnchorBand = nullptr;
  TobgListBand* RangeBand = nullptr;
  uint8_t WidthUnit = wuPixels;
  TobProgressKinds RunningProgress = 0;
  std::unique_ptr<TobBitmaps> CaptionFont;
  std::unique_ptr<TobBitmaps> SummaryFont;
  std::unique_ptr<TobBitmaps> GroupFont;
  std::vector<TColor> GroupColors;
  TobSyncCluster* SyncCluster = nullptr;
  TCompoundUndoItem* CompoundUndo = nullptr;
  std::unique_ptr<TOBMenu> Menu;
  std::array<TBitmap, 2> ClearFiltersImages;  // normal, hot
  bool ThreadIdle = true;
  uint8_t SizingMode = smNone;
  uint8_t HorzPlacement = hpLeft;
  uint8_t VertPlacement = vpTop;
  TobgColumn* SortColumn = nullptr;
  TobDataRows* DataRows = nullptr;  // set by the subclass
  bool VertScrolling = false;
  bool HorzScrolling = false;
  bool InLayout = false;
  bool Printing = false;
  bool Previewing = false;
  bool Measuring = false;
  bool Exporting = false;
  bool NumberingDirty = false;
  bool WidthsDirty = false;
  bool FullRepaint = false;
  bool PositionsDirty = false;
  bool HorzLayoutDirty = false;
  bool UniformRowFormat = true;
  bool GroupingChanging = false;
  bool SuppressGroupEvents = false;
  bool ShowBands = false;
  bool Destroying = false;
  TRect DataRect;
  TRect ScrollRect;
  TRect PaintRect;
  TRect ChangedRect;
  TBitmap BackBuffer;
  std::unique_ptr<TobBitmaps> FontMetrics;
  TobgVerticalBar* HotHead = nullptr;
  int32_t VertOffset = 0;
  int32_t VertScrollPos = 0;
  int32_t VertScrollOrigin = 0;
  int32_t UniformExpandDepth = -1;
  TobgRow* ColCaptions = nullptr;   // set by the subclass
  TobgRow* BandCaptions = nullptr;  // set by the subclass
  TobgRow* GroupingPanel = nullptr;  // set by the subclass
  TPoint MouseDownPoint;
  TThread* LoadThread = nullptr;
  TThread* SizingThread = nullptr;
  mutable TCriticalSection Lock;
  uint8_t NumberingMode = nmPerGroup;
  uint8_t NumberingStyle = nsArabic;
  std::unique_ptr<TobLocality> Locality;
  int32_t BarCounter = 0;  // the last bar Id handed out
  TobgVerticalBar* SideHead = nullptr;
  TobgRow* HeadingRow = nullptr;  // the cross-tab heading row

  // Events.
  TGridNotify OnSelectionChanged, OnLinkSelectionChanged, OnModified, OnNumberingChanged, OnContentSizeChanged,
      OnClusterBeginUpdate, OnClusterEndUpdate, OnSearchModeChanged, OnThreadSwitch, OnBeforeProgress,
      OnAfterProgress, OnOpenHtml;
  TRowEvent OnCurrentRowChanged;
  TGetCellTextEvent OnGetCellText;
  TCustomDrawCellEvent OnCustomDrawCell, OnCustomDrawDataCell, OnCustomDrawCellText;
  TMeasureCellEvent OnMeasureCell;
  TMeasureRowEvent OnMeasureRow;
  TGridNotify OnMeasureCaption;
  TAddUndoItemEvent OnAddUndoItem;
  TColEvent OnColumnAdded, OnTopN, OnFormatColumn, OnGroupingChanged;
  TRowEvent OnGroupExpanded;

  // ---- IobThreadSwitcher -------------------------------------------------------------------------
  // Stores ThreadIdle and fires OnThreadSwitch when it changes.
  void SetInputEnabled(bool value) override;

  // ---- virtual operations (in slot order) --------------------------------------------------------
  virtual void BeforeHorzSizing() {}
  virtual void AfterHorzSizing() {}
  virtual void UpdateRowHeights();
  virtual void SetGridLineColor(TColor color);
  virtual TobgRow* RowAtY(int32_t y, bool down);
  void Resize() override;
  // Records the request (the data grid rebuilds its tree); VertScrollPos = 0.
  virtual void RequestRebuild(int32_t groupLevel, TobRebuildReason reason);
  virtual TobShowOptions DefaultShowOptions() const = 0;
  virtual TobBehaviourOptions DefaultBehaviourOptions() const = 0;
  virtual TobPrintOptions DefaultPrintOptions() const = 0;
  virtual TobPrintOptions GetAvailablePrintOptions() const = 0;
  virtual void SetShowOptions(TobShowOptions options);
  virtual void SetBehaviourOptions(TobBehaviourOptions options);
  virtual TColor GetCellBackColor(TobgRow* row, TobgCol* col);
  virtual void UpdateHotTracking(int32_t x, int32_t y) {}
  virtual void CellClick(TobgRow* row, TobgCol* col, int32_t y, int32_t x, TShiftState shift) {}
  virtual void PaintContent() = 0;
  // The data grid opens its highlight dialog for the menu item; empty here.
  virtual void HighlightValue(TMenuItem* item) {}
  // The data grid's menu of a summary cell; empty here.
  virtual void PopupSummaryMenu(TobgGrouper* group, TobgCol* col, TPoint screenPoint) {}
  virtual void StopThreads();
  virtual void UpdateNumbering() { NumberingDirty = false; }
  virtual void SetNumberingMode(uint8_t mode) {}
  virtual void NumberingStyleChanged() {}
  virtual void Recalculate() { RecalcPending = false; }
  virtual void CloseOwnedForms() {}
  // The special filter entries a column's filter dialog may offer.
  static constexpr uint8_t AllowedFilterEntries() { return 0x1F; }
  virtual void BeforeProgress();
  virtual void AfterProgress();
  virtual void SetExpandLevel(int32_t level) {}
  virtual void SetFixedColor(TColor color);
  virtual void SetSuspended(bool value);
  virtual bool IsOnBandButton(TobgListBand* band) { return false; }
  virtual void SelectionChanged();
  virtual void ClearCellStyles();
  virtual void ClearColumns();
  virtual void Clear();
  virtual void ApplySizeCommand(uint8_t mode);
  virtual void ExpandAll() = 0;
  virtual void CollapseAll() = 0;
  virtual void ClearAllFilters() {}
  virtual void ResetToDefaults();
  // The data column for one field definition of a data file (not yet in Cols): named after the
  // field, of its type, over the storage; the caption is the field's display name (else its
  // name) translated; hyperlinks follow the field's links, wide text its display kind 2.
  virtual TobgColumn* CreateColumnForField(TobDataStorage& storage, const TDozoFieldDef& def);

  // ---- update brackets -------------------------------------------------------------------------
  void BeginUpdate();
  void EndUpdate();
  void BeginSelectionUpdate() { ++SelectionUpdateCount; }
  void EndSelectionUpdate();
  // Runs one layout pass when allowed (see the class comment); sender a bar that is not on screen
  // does nothing.
  void UpdateLayout(TobgBar* sender = nullptr);
  void UpdateScrollBars();
  void ScrollBackBuffer();
  bool BeginPreRender();
  void EndPreRender(TobGridState state);
  // Number of layout passes run (the layout steps), for diagnostics and tests.
  int32_t LayoutPassCount() const { return layoutPasses_; }
  int32_t HorzPassCount() const { return horzPasses_; }

  // ---- setters ---------------------------------------------------------------------------------
  void SetPrintOptions(TobPrintOptions options);
  void SetSizingMode(uint8_t mode);
  void SetMinColWidth(int32_t value);
  void SetStyleOrientation(uint8_t value);
  void SetAlternateColor(TColor color);
  void SetStartGroupColor(TColor color);
  void SetEndGroupColor(TColor color);
  void SetBandLineColor(TColor color);
  void SetGroupCaptionColor(TColor color);
  void SetHotColor(TColor color);
  void SetButtonColor(TColor color);
  void SetButtonGlyphColor(TColor color);
  void SetSearchColor(TColor color);
  void SetHighlightColor(TColor color);
  void SetHighlightFontColor(TColor color);
  void SetVertPlacement(uint8_t value);
  void SetHorzPlacement(uint8_t value);
  void SetDefaultRowHeight(int32_t value);
  void SetCellMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The screen zoom in percent: text heights and paddings follow; every row height is renewed.
  void SetScreenZoom(int32_t percent);
  void SetScrollBarsKind(uint8_t kind);
  void SetVertScrollPos(int32_t pos);
  void SetHorzScrollPos(int32_t pos);
  void SetLinkedComponent(TComponent* component) { LinkedComponent = component; }
  // Scrolls the data area by delta pixels (a line, a page): the back buffer's pixels move and only
  // the uncovered strip is painted again, then the window is updated.
  void ScrollVertBy(int32_t delta);

  // ---- other operations ------------------------------------------------------------------------
  void ToggleMvExpansion(TobgColumn* column);
  bool IsBusy() const;
  void PushState(TobGridState state);
  void PopState();
  void SetState(TobGridState state);
  void SetModified(bool value = true);
  // Undo is recorded only outside construction, destruction and cluster changes, and only when
  // the owner takes items.
  bool CanRecordUndo() const;
  // Hands the item to the owner (OnAddUndoItem) or frees it.
  void AddUndoItem(std::unique_ptr<TUndoItem> item);
  void ClearCompoundUndo() { CompoundUndo = nullptr; }
  void LockUndo() { ++UndoLockCount; }
  void UnlockUndo() { --UndoLockCount; }
  void InvalidateRowHeights();
  void InvalidateKinds(TobRowKinds kinds);
  void ResetCalculations();
  void SetCurrentRow(TobgRow* row);
  void ClearSelection();
  void ClearSearch() {}
  void BeginProgress(int kind, int32_t maximum);
  void StepProgress(int kind, int32_t step = 1);
  void EndProgress(int kind);
  void StopThread() { StopThreads(); }
  void DrawHorzLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2);
  // Height a column's cell needs in a row.
  int32_t GetCellHeight(TobgVerticalBar& col, TobgRow& row, bool inThread);
  // Best width for a column (its best width, not below MinColWidth).
  void AutoSizeCol(TobgVerticalBar& col);
  // Gives a colour or font to every row of the kinds (under ApplyingKindFormat).
  void SetColorForKinds(TobRowKinds kinds, TColor color);
  void SetFontForKinds(TobRowKinds kinds, const TFont& font);
  void ResetFontForKinds(TobRowKinds kinds, bool recordUndo);
  void RecomputeMinKindHeights();
  void RecomputeGroupColors();
  int32_t NextBarId() { return ++BarCounter; }
  // True when every data row can take the standard height of its kind.
  bool CanUseStandardHeights() const;
  int32_t GridLinePenWidth() const { return PrintZoom >= 300 ? 3 : 1; }
  // Printing or exporting (heights and widths scale by the print zoom).
  bool IsOutputting() const { return Printing || Exporting; }
  // The grid's own font changed: text heights and the back buffer's font follow.
  void GridFontChanged();
  // The bar is going away: the grid forgets it.
  void ForgetRow(TobgRow* row);
  void ForgetVerticalBar(TobgVerticalBar* bar);
  // The header rows stacked above the data area, top to bottom: title panel, grouping panel,
  // band caption row, column caption row (those that exist).
  virtual std::vector<TobgRow*> HeaderRows() const;
  // Look-ups by name (GetName), exact.
  TobgVerticalBar* FindColByName(const WideString& name) const;
  TobgVerticalBar* FindBandByName(const WideString& name) const;
  virtual TobgRow* FindRowByName(const WideString& name) const;
  // Completes construction with what needs the subclass: its option defaults and the rows made
  // through the installed makers. Idempotent; the update brackets, the layout and the option
  // setters call it, so a grid is complete before anything reads its options.
  void AfterConstruction();

 protected:
  void WndProc(TMessage& message) override;
  void Paint() override;
  void ShowingChanged() override;
  void FontChanged() override;

  // The layout steps of one pass.
  virtual void LayoutSteps();
  void VerticalGeometry();
  void HorizontalPass();
  void HorizontalGeometry();
  void HorizontalPositions();
  // Widths over the client width (modes 1 to 4).
  void FitToClientWidth(bool distribute);
  void ShareWidth(const std::vector<TobgVerticalBar*>& bars, int32_t width);

 private:
  void UpdateZoomedMetrics();
  void LoadGlyphs();
  int32_t layoutPasses_ = 0;
  int32_t horzPasses_ = 0;
  int32_t lastClientWidth_ = -1;
  int32_t lastClientHeight_ = -1;
  bool constructed_ = false;
  bool inConstructor_ = true;
  bool inAfterConstruction_ = false;
};

// Ends an update bracket also when the body raises; a null grid brackets nothing. Closing the
// outermost bracket lays the grid out, and a layout's error reaches the caller.
class TGridUpdateBracket {
 public:
  explicit TGridUpdateBracket(TobCustomDBGrid* grid) : grid_(grid), unwinding_(std::uncaught_exceptions()) {
    if (grid_) grid_->BeginUpdate();
  }
  explicit TGridUpdateBracket(TobCustomDBGrid& grid) : TGridUpdateBracket(&grid) {}
  ~TGridUpdateBracket() noexcept(false) {
    if (!grid_) return;
    if (std::uncaught_exceptions() <= unwinding_) {
      grid_->EndUpdate();
      return;
    }
    // The body's error is the one the caller hears of; the bracket still closes.
    try {
      grid_->EndUpdate();
    } catch (...) {
    }
  }
  TGridUpdateBracket(const TGridUpdateBracket&) = delete;
  TGridUpdateBracket& operator=(const TGridUpdateBracket&) = delete;

 private:
  TobCustomDBGrid* grid_;
  int unwinding_;
};

// Makes a grid of a concrete class, completed (AfterConstruction).
template <class T, class... Args>
T* CreateGrid(Args&&... args) {
  T* grid = new T(std::forward<Args>(args)...);
  grid->AfterConstruction();
  return grid;
}

// The smallest power of two u with extent div u <= 32768.
int32_t ScrollUnitFor(int32_t extent);

}  // namespace dozo
