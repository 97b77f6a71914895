#pragma once
// The owner-drawn grid under every tabular view: it owns a model of bars (rows, columns, bands,
// panels, the group tree), lays it out inside update brackets, paints it into a back buffer and
// keeps the option sets, states, metrics, colours and events that all grid units share.
//
// Every change runs inside BeginUpdate / EndUpdate; closing the outermost bracket runs one
// layout. Layout and painting run only in state Normal with no bracket open (or while
// pre-rendering); requests made otherwise are remembered in LayoutPending.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "AUNDO.h"
#include "GuiGraphic.h"
#include "OB_GridBars.h"
#include "OB_GridCellTrees.h"
#include "OB_GridCondFormats.h"
#include "OB_Filter.h"
#include "OB_FuncXML.h"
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
class TobgSelection;
class TobQuickFilterEdit;
class TobCustomDBGrid;
class TobFuncLoader;
class TXmlNode;
class TobExprParser;
// Header menu, mouse gestures, drag feedback.
class THeaderMenu;
class TColMenuItem;
class TPopupMenu;
class TobgListBand;

// Grids that change together (a data grid and its cross-tab views): a bracket closed in one
// member lays out nothing while another member is still inside a bracket; the last member to
// close lays out every member with a layout pending. Members are not owned.
class TobSyncCluster {
 public:
  TobSyncCluster() = default;
  // The members forget the cluster; the grids stay.
  ~TobSyncCluster();
  TobSyncCluster(const TobSyncCluster&) = delete;
  TobSyncCluster& operator=(const TobSyncCluster&) = delete;
  void Add(TobCustomDBGrid* grid);
  // The grid's former index, -1 when it was no member.
  int32_t Remove(TobCustomDBGrid* grid);
  const std::vector<TobCustomDBGrid*>& Members() const { return members_; }

  // ---- propagation of settings between members ----
  bool PropagationSuspended = false;
  bool ChangesPending = false;
  // Made by joining two grids: the last member to leave frees it.
  bool OwnedByGrids = false;
  // False while propagation is suspended (the change is remembered in ChangesPending).
  bool CanPropagate();

  // ---- member access by index ----
  int32_t Count() const { return static_cast<int32_t>(members_.size()); }
  // The member at index; EListError outside the list.
  TobCustomDBGrid* GetGrid(int32_t index) const;
  // ---- end of member access by index ----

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

// ---- print pages, page layout and width fitting (OB_GridPrint.cpp) ----
struct TobListBandPrintInfo;
// A snapshot of the horizontal layout: per column its position (its left edge within its band
// when bands are shown, else its left edge) and width; per band its left edge and width.
struct TobHorizontalInfo {
  std::vector<int32_t> ColPositions, ColWidths, BandLefts, BandWidths;
};
// ---- end of print pages ----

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
  // A load stopped the workers before it makes its rows: they need not stop them.
  bool WorkersStoppedForLoad = false;
  // The groups' visibility is as the last height pass walked it: no row was shown or hidden
  // since (each change invalidates the heights outside a layout, which drops the flag; a layout
  // invalidates its own after the walk, and a re-order of groups keeps what is shown). The next
  // height pass need not walk every group again.
  bool GroupVisibilityCurrent = false;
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
  // ---- group tree operations (OB_GridGroupOps.h) ----
  std::vector<TobgRow*> PageStartRows;  // the rows that start a printed page, from CalcVertPages
  bool TopNApplied = false;             // some rows are hidden by ApplyTopN
  // ---- end of group tree operations ----
  int32_t MinColWidth = 30;
  int32_t GroupCaptionWidth = 0;
  int32_t ProgressPosition = 0;
  int32_t ProgressReported = 0;
  int32_t ProgressMaximum = 0;
  int32_t ProgressStep = 1;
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
  // The logo shown in band captions of printed and previewed pages: a 24-bit bitmap as hex
  // lines, one per pixel row ("RRGGBB" per pixel, one blank between pixels), stretched to
  // LogoWidth x LogoHeight. No logo without a file name.
  bool LogoIsAutoSize = true;
  int32_t LogoWidth = 0, LogoHeight = 0;
  std::vector<AnsiString> LogoHexData;
  AnsiString LogoFileName;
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
  // ---- input: hit testing, hot tracking, hints ----
  TPoint MouseUpPoint;
  TPoint HitTestPoint;    // client coordinates stored by WM_NCHITTEST
  TPoint LastMousePoint;  // client coordinates of the last mouse move
  TobgRow* SizingRow = nullptr;  // the row whose edge a press took (double-click: auto height)
  TobgRow* RangeRow = nullptr;   // the moving end of a range selection
  TobgCol* RangeCol = nullptr;
  WideString CurrentHint;  // the hint shown for the last mouse position
  TThread* LoadThread = nullptr;
  TThread* SizingThread = nullptr;
  mutable TCriticalSection Lock;
  uint8_t NumberingMode = nmPerGroup;
  uint8_t NumberingStyle = nsArabic;
  std::unique_ptr<TobLocality> Locality;
  int32_t BarCounter = 0;  // the last bar Id handed out
  TobgVerticalBar* SideHead = nullptr;
  TobgRow* HeadingRow = nullptr;  // the cross-tab heading row

  // ---- cell styles, zoomed metrics and header glyphs --------------------------------------------
  TobColorCellTree CellColors;  // per-cell background colours
  TobFontCellTree CellFonts;    // per-cell fonts
  TobConditionFormats ConditionFormats;  // in priority order: the first match wins
  // The base font of a cell; GetCellBaseFont unless a subclass installs another.
  std::function<const TFont&(TobgRow* row, TobgCol* col)> CellFontFunc;
  std::unique_ptr<TobBitmaps> CellFontMeasurer;  // measures texts in per-cell fonts
  int32_t ZoomedMarginLeft = 2, ZoomedMarginTop = 2, ZoomedMarginRight = 2, ZoomedMarginBottom = 2;
  int32_t ZoomedButtonWidth = 13;  // header and summary buttons
  TSize ZoomedFilterArrowSize, ZoomedSortArrowSize;
  int32_t ZoomedTextHeight = 0;
  std::array<TBitmap, 13> SummaryImages;  // one per total kind
  TobgRow* HotRow = nullptr;               // the hot-tracked row
  TobgVerticalBar* HotSideHead = nullptr;  // the hot-tracked column of that row
  bool HasGroupValueFilter = false;        // a group-level value filter is active
  // Summary cells drawn by the owner; DefaultDraw preset False.
  TCustomDrawCellEvent OnCustomDrawSummary;
  // Header buttons drawn by the owner: (col, var handled, rect, canvas).
  std::function<void(TobCustomDBGrid& sender, TobgCol* col, bool& handled, const TRect& rect, TCanvas& canvas)>
      OnCustomDrawButton;
  std::function<void(TobCustomDBGrid& sender, TobgCol* col, int32_t& width)> OnGetWidestText;
  std::function<void(TobCustomDBGrid& sender, TobgCol* col, int32_t& width, const AnsiString& caption, TobgRow* row)>
      OnGetColumnCaption;

  // Events.
  TGridNotify OnSelectionChanged, OnLinkSelectionChanged, OnModified, OnNumberingChanged, OnContentSizeChanged,
      OnClusterBeginUpdate, OnClusterEndUpdate, OnSearchModeChanged, OnThreadSwitch, OnBeforeProgress,
      OnAfterProgress, OnOpenHtml;
  // The three parts a group row draws (column caption + ": ", value text, count text); the
  // owner may change them. The group is a TobgGroup.
  std::function<void(TobCustomDBGrid& sender, TobgRow& group, WideString (&parts)[3])> OnGetGroupCaptionParts;
  TRowEvent OnCurrentRowChanged;
  TGetCellTextEvent OnGetCellText;
  TCustomDrawCellEvent OnCustomDrawCell, OnCustomDrawDataCell, OnCustomDrawCellText;
  TMeasureCellEvent OnMeasureCell;
  TMeasureRowEvent OnMeasureRow;
  TGridNotify OnMeasureCaption;
  TAddUndoItemEvent OnAddUndoItem;
  // ---- progress and hyperlink events ----
  using TProgressStartEvent =
      std::function<void(TobCustomDBGrid& sender, const WideString& message, int32_t maximum, int32_t minimum)>;
  using TProgressEvent = std::function<void(TobCustomDBGrid& sender, int32_t position)>;
  using TProgressEndEvent = std::function<void(TobCustomDBGrid& sender, bool continuing)>;
  using TIsHyperlinkEvent =
      std::function<void(TobCustomDBGrid& sender, TobgRow* row, TobgCol* col, const WideString& text, bool& answer)>;
  using THyperlinkClickEvent = std::function<void(TobCustomDBGrid& sender, TobgCol* col, bool& open, WideString& text,
                                                  TShiftState shift, TobgRow* row)>;
  TProgressStartEvent OnProgressStart;
  TProgressEvent OnProgress;
  TProgressEndEvent OnProgressEnd;
  TIsHyperlinkEvent OnIsHyperlink;
  THyperlinkClickEvent OnHyperlinkClick;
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
  // The group root's row at y (top < y <= bottom), passed on unchanged; nullptr without a tree.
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
  // True when, for a data row of default colour and font in a grid without condition formats,
  // cell colours, cell fonts or a font function, GetCellBackColor and GetCellFont depend only on
  // the column, whether the row takes the alternate colour and settings of the grid (not on the
  // row's place among groups): a walk may then take one answer for all such rows. Base: false.
  virtual bool CellStylesFollowColumns() const { return false; }
  // The hot header cell and the hint follow the mouse.
  virtual void UpdateHotTracking(int32_t x, int32_t y);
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
  // The grid's own popup menu, chosen before its built-in menus (not owned; forgotten when it is
  // freed); the control's PopupMenu stays the menu of the places that have none.
  void SetPopupMenu(TPopupMenu* menu);
  TPopupMenu* GridPopupMenu() const { return ownPopupMenu_; }
  virtual void SelectionChanged();
  virtual void ClearCellStyles();
  virtual void ClearColumns();
  virtual void Clear();
  virtual void ApplySizeCommand(uint8_t mode);
  virtual void ExpandAll() = 0;
  virtual void CollapseAll() = 0;
  virtual void ClearAllFilters();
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

  // ---- cell text, values, formats and styles ---------------------------------------------------
  // Value type of a cell by the row's kind (ftWideString for a group's own column, ftInteger for
  // counts in summary rows, ...).
  virtual TFieldType GetCellDataType(TobgRow* row, TobgCol* col);
  bool IsCellEmpty(TobgRow* row, TobgCol* col);
  void GetCellBaseText(TobgRow* row, TobgCol* col, AnsiString& text);
  // GetCellBaseText, then ApplyCellTextEvents.
  void GetCellText(TobgRow* row, TobgCol* col, AnsiString& text);
  // OnGetCellAnsiText, else OnGetCellText, on a cell's base text.
  void ApplyCellTextEvents(TobgRow* row, TobgCol* col, AnsiString& text);
  void GetCellWideText(TobgRow* row, TobgCol* col, WideString& text);
  // The first matching "Format" condition format's, else the row kind's number format.
  TobFormatRec GetCellFormat(TobgRow* row, TobgCol* col);
  // Condition or per-cell colour; kDefaultColorMarker when none.
  TColor GetCellOwnColor(TobgRow* row, TobgCol* col);
  TColor GetRowBandColor(TobgRow* row, TobgVerticalBar* band);
  bool IsDefaultCellColor(TobgRow* row, TobgCol* col);
  bool IsDefaultCellFont(TobgRow* row, TobgCol* col);
  void SetCellColor(TobgRow* row, TobgCol* col, TColor color);
  void ResetCellColor(TobgRow* row, TobgCol* col);
  const TFont& GetCellBaseFont(TobgRow* row, TobgCol* col);
  // The base font changed by the first matching font condition format.
  const TFont& GetCellFont(TobgRow* row, TobgCol* col);
  void SetCellFont(TobgRow* row, TobgCol* col, const TFont& font);
  void CellFontChanged(TobgRow* row, TobgCol* col, bool sizeChanged);
  // Caps the font at 200 points (asking in state Normal); True when the user cancelled.
  bool CheckFontSize(TFont& font);
  // The font of the selected cells, rows or columns (after the 200-point guard); reset.
  void SetSelectionFont(const TFont& font);
  void ResetSelectionFont();
  // Number formats (and, for ResetColumnFormats, the total definitions) back to default;
  // ResetAllFormats also drops the condition formats.
  void ResetAllFormats();
  void ResetColumnFormats();
  // Text height in the cell's font ("W" in the grid font without row-height auto adjust).
  int32_t GetCellTextHeight(TobgRow* row, TobgCol* col, int32_t slot);
  // Replaces the formats with copies of formats (equal leading formats stay attached).
  void SetConditionFormats(const TobConditionFormats& formats);
  void ConditionFormatChanged(TobgConditionFormat& format, bool attached);
  // Evaluates the format over every data row (a grid whose formats mark other cells overrides it).
  virtual void RecheckConditionFormat(TobgConditionFormat& format);
  int32_t MeasureCellTextWidth(TobgRow* row, TobgCol* col, int32_t slot, const WideString& text);
  int32_t MeasureCellWidth(TobgRow* row, TobgCol* col);
  // Height of a cell's area in its row: its band line's with bands, else the row's (Full: the
  // height the cell needs).
  int32_t GetCellAreaHeight(TobgRow* row, TobgCol* col, bool full);
  // content: the height the cell's content needs as measured for output (its text, wrapped when
  // multi-line, plus margins); otherwise the room its area leaves below that content (0 or more).
  int32_t GetCellBottomSpace(TobgRow* row, TobgCol* col, bool content);
  void ApplyTextPadding(const TRect& rect, TRect& inner) const;
  int32_t GetHorzCellPadding() const;
  int32_t GetVertCellPadding() const;
  // The formats that have the flag, in list order; the first format of the mask matching the cell.
  std::vector<TobgConditionFormat*> ConditionFormatsIn(TobCondFormatFlag flag) const;
  TobgConditionFormat* MatchingFormat(TobgRow* row, TobgCol* col, TobCondFormatFlags mask) const;
  // Printing without colours, or printing or previewing black and white: every cell is white.
  bool OutputsWhite() const;
  // The undo item of a change of the condition formats (nullptr when nothing is recorded).
  virtual std::unique_ptr<TUndoItem> MakeConditionFormatsUndo(const TobConditionFormats& formats);
  // A filter format attached: the column's filter becomes its condition (the data grid's).
  virtual void ApplyConditionFilter(TobgColumn& column, TobgConditionFormat& format);

  // ---- painting, zoom and header buttons ---------------------------------------------------------
  // 100 while measuring, the print zoom while printing or previewing, else the screen zoom.
  int32_t GetZoom() const;
  void RecalcZoomedMetrics();
  // The zoom a font's height takes at zoom: none while printing, where the page canvas's device
  // resolution already turns the font's points into the page's pixels.
  int32_t FontZoom(int32_t zoom) const { return Printing ? 100 : zoom; }
  // A copy of source scaled for the zoom (black under poWhiteBackground output).
  void AssignZoomedFont(TFont& font, const TFont& source) const;
  int32_t GetFramePenWidth() const { return GetZoom() < 300 ? 1 : 3; }
  int32_t GetLineWidth() const { return GetZoom() < 300 ? 1 : 2; }
  void DrawVertLine(TCanvas& canvas, int32_t x, int32_t yBottom, int32_t yTop);
  void DrawGridFrame(TCanvas& canvas, const TRect& rect);
  // Unscaled at 100 %, else stretched into rect; through the copy mode.
  void DrawZoomedImage(TCanvas& canvas, const TRect& rect, const TBitmap& image, TCopyMode mode);
  // Frame and face of a header button (flags 1 pressed, 2 filtered, 4 linked filter, 8 hot).
  void DrawButtonFrame(TCanvas& canvas, int32_t x, TRect& rect, TColor color, uint8_t flags, int32_t size, int32_t y);
  // At the right edge of rect, vertically centred; returns its width.
  int32_t DrawFilterButton(TCanvas& canvas, const TRect& rect, TColor color, uint8_t flags);
  // Order 1 descending, 2 ascending; rect's right edge moves left by the button width.
  void DrawSortArrow(TCanvas& canvas, TRect& rect, uint8_t order);
  void DrawExpandButton(TCanvas& canvas, const TRect& rect, TColor color, bool expanded, TobgCol* col, TobgRow* row);
  // The caption of a column in a caption row or the grouping panel, with its buttons.
  void PaintColumnCaption(TCanvas& canvas, TobgCol& col, uint8_t flags, TRect rect, TobgRow& row);
  int32_t GetQuickFilterRowHeight() const { return 0; }
  void PaintRows(TCanvas& canvas, const TRect& clip);
  // Paints a header row when it is visible; its visibility.
  bool PaintHeadRow(TobgRow* head, TCanvas& canvas, const TRect& clip);
  // Paints a header row on screen into the back buffer and copies its strip to the window.
  void RepaintHead(TobgRow* head);
  // Every column drops its measured widths (or its total widths); captions are measured again.
  void InvalidateCaptionWidths();
  void InvalidateTotalWidths();
  void RemeasureCaptions();
  void FillCellBackground(TCanvas& canvas, const TRect& rect);
  bool PrintsWhite(const TobgRow& row) const;

  // ---- other operations ------------------------------------------------------------------------
  void ToggleMvExpansion(TobgColumn* column);

  // ---- synchronised cluster ----
  // Kinds: 0 ShowOptions / column visibility, 1 BehaviourOptions / width, 2 HorzPlacement /
  // font, 3 SizingMode / colour, 4 PrintOptions / a cross-tab total column's expansion.
  // The brackets of the outermost synchronised change of the whole cluster fire the events.
  void ClusterBeginUpdate();
  void ClusterEndUpdate();
  void ApplySyncSetting(TobCustomDBGrid& source, int kind);
  // The setters hand their change to every other member (never back, never recorded there).
  void PropagateSetting(int kind);
  void CopyColumnProperty(TobgVerticalBar& col, TobgVerticalBar& source, int kind);
  // A column's change reaches the namesake columns of the other members.
  void PropagateColumnProperty(TobgVerticalBar& col, int kind);
  void PropagateAllColumns(int kind);
  bool CanJoin(const TobCustomDBGrid& grid) const;
  // Joins grid's cluster (or makes one) and takes grid's settings and column properties.
  bool JoinSyncCluster(TobCustomDBGrid& grid);
  void LeaveSyncCluster();
  // The cross-tab grid copies a total column's expansion (kind 4); nothing here.
  virtual void CopyColumnExpansion(TobgVerticalBar& col, TobgVerticalBar& source) {}

  // ---- bulk visibility, bands, recalculation ----
  void UnhideAllBands();
  // The sequence-number column follows ShowOptions instead.
  void ShowAllColumns();
  void UnhideAllRows();
  // One undo item for all rows whose visibility changes; nothing for rows already so.
  void SetRowsVisible(const std::vector<TobgRow*>& rows, bool visible);
  TobgListBand* AddBand();
  TobgListBand* InsertBand(int32_t index);
  // The index is kept within the bands.
  void MoveBand(TobgListBand* band, int32_t newIndex);
  void BeginRecalc();
  void EndRecalc();
  void RequestRecalc() { RecalcPending = true; }
  // The formula columns of the views reset their results; none in the grid itself.
  virtual void RecomputeFormulaColumns() {}
  void ResetOptions();
  void SetHorzAlignment(uint8_t value) { SetHorzPlacement(value); }
  void SetVertAlignment(uint8_t value) { SetVertPlacement(value); }
  int32_t GetDefaultRowHeight() const { return DefaultRowHeight; }
  void InvalidateWidths();
  void SetNumberingStyle(uint8_t style);
  void DoTopN(TobgCol* column);
  void DoOpenHtml();
  bool CanMoveColumn(TobgVerticalBar* col) const { return col && col->CanMove(); }
  // States 1 to 3 current or saved on the stack.
  bool IsBusy() const;
  void PushState(TobGridState state);
  // The saved state, or Normal when none is saved.
  void PopState();
  // Traces "Grid State = <name>"; leaving a working state for Normal announces the current row
  // again; entering or leaving the selecting states is a selection change; Normal empties the stack.
  void SetState(TobGridState state);
  // A state saved on the stack (not the current one) is in the 32-bit set of states.
  bool IsInStates(uint32_t states) const;
  void SetModified(bool value = true);

  // ---- undo entry ----
  // Undo is recorded only when the owner takes items, outside construction, destruction, layout
  // and cluster changes, while undo is enabled and no compound step is open.
  bool CanRecordUndo() const;
  // Hands the item to the owner (OnAddUndoItem), which may answer an open compound step; else
  // the item is freed. True when a compound step is open afterwards.
  bool AddUndoItem(std::unique_ptr<TUndoItem> item);
  // The compound step a compound operation adds its sub-items to: the open one (a nested
  // operation joins it), else a new grid compound item with the caption handed to the owner.
  // nullptr when nothing may be recorded.
  TCompoundUndoItem* GetCompoundUndoItem(const AnsiString& caption);
  void ClearCompoundUndo() { CompoundUndo = nullptr; }
  void LockUndo() { ++UndoLockCount; }
  void UnlockUndo() { --UndoLockCount; }
  void DisableUndo() { ++UndoLockCount; }
  void EnableUndo() { UndoLockCount = std::max(UndoLockCount - 1, 0); }
  // Constructed, not being destroyed, and not loading or designing.
  bool IsInteractive() const;

  void InvalidateRowHeights();
  void InvalidateKinds(TobRowKinds kinds);
  void InvalidateRowKindHeights(TobRowKinds kinds) { InvalidateKinds(kinds); }
  void MarkPartialHeightsInvalid();
  void ClearRowSizing();
  bool NeedsRowSizing() const { return PartialHeightsInvalid || InvalidKinds != 0; }
  void ResetCalculations();
  void SetCurrentRow(TobgRow* row);
  void ClearSelection();
  void ClearSearch();

  // ---- progress ----
  // Kind joins RunningProgress, then StartProgress.
  void BeginProgress(int kind, const WideString& message, int32_t maximum, int32_t minimum = 0);
  void BeginProgress(int kind, int32_t maximum) { BeginProgress(kind, WideString(), maximum, 0); }
  // Position = minimum, a step of 1 % (at least 1), OnProgressStart.
  void StartProgress(const WideString& message, int32_t maximum, int32_t minimum);
  // One more unit; reported (OnProgress, about once per percent) only when report is set.
  void StepProgress(bool report);
  void StepProgress(int kind, int32_t step = 1);
  void ReportProgressPos(int32_t position);
  // Nothing for a kind that does not run; a continuing kind (finished later by a background
  // thread) stays running. OnProgressEnd, then AfterProgress.
  void EndProgress(int kind, bool continuing);
  void EndProgress(int kind) { EndProgress(kind, false); }
  void FinishProgress(bool continuing);

  // ---- threads ----
  // Stops the sizing thread (the bars' height changes call it).
  void StopThread() { StopThreads(); }
  // The stop request goes out under the grid lock: a thread inside one of its main-thread steps
  // is only told to stop, another one is freed (after the lock is released: freeing waits for
  // it). Nothing for nullptr or a thread that never started.
  void StopThread(TThread* thread);
  void DrawHorzLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2);
  // Height a column's cell needs in a row.
  int32_t GetCellHeight(TobgVerticalBar& col, TobgRow& row, bool inThread);
  // Best width for a column (its best width, not below MinColWidth): at once outside update
  // brackets, else queued for the layout's horizontal pass.
  void AutoSizeCol(TobgVerticalBar& col);
  // The column takes its best width (not below MinColWidth) now, bracket or not.
  void SizeToBestWidth(TobgVerticalBar& col);
  // Leaves the queue, unless the horizontal pass is sizing the queue now.
  void RemoveFromAutoSizeQueue(TobgVerticalBar& col);
  // Gives a colour or font to every row of the kinds (under ApplyingKindFormat).
  void SetColorForKinds(TobRowKinds kinds, TColor color);
  void SetFontForKinds(TobRowKinds kinds, const TFont& font);
  void ResetFontForKinds(TobRowKinds kinds, bool recordUndo);
  void RecomputeMinKindHeights();
  // The minimum height of each row kind: room for buttons and borders, plus margins and line.
  void CalcMinRowHeights();
  void RecomputeGroupColors();
  int32_t NextBarId() { return ++BarCounter; }
  // True when every data row can take the standard height of its kind.
  bool CanUseStandardHeights() const;
  int32_t GridLinePenWidth() const { return PrintZoom >= 300 ? 3 : 1; }
  // Printing or exporting (heights and widths scale by the print zoom).
  bool IsOutputting() const { return Printing || Exporting; }
  // Drawn at PrintZoom: printed, exported, or a preview page (whose fonts follow PrintZoom too).
  bool IsZoomedOutput() const { return Printing || Exporting || Previewing; }
  // The grid's own font changed: text heights and the back buffer's font follow.
  void GridFontChanged();
  // The bar is going away: the grid forgets it.
  void ForgetRow(TobgRow* row);
  void ForgetVerticalBar(TobgVerticalBar* bar);
  // A column is going away: its cell styles and matches go, and the formats named after it.
  void ForgetCellStyles(TobgCol* col);
  void RemoveConditionFormatsOf(const WideString& columnName);
  // The header rows stacked above the data area, top to bottom: title panel, grouping panel,
  // band caption row, column caption row (those that exist).
  virtual std::vector<TobgRow*> HeaderRows() const;
  // Look-ups by name (GetName), exact; an empty band name finds no band.
  TobgVerticalBar* FindColByName(const WideString& name) const;
  TobgVerticalBar* FindBandByName(const WideString& name) const;
  virtual TobgRow* FindRowByName(const WideString& name) const;
  // A column of the grid's source data (a cross-tab's source columns) by name, exact; none here.
  virtual TobgVerticalBar* FindSourceColumnByName(const WideString& name) const { return nullptr; }
  // The caption undo items give a bar that stands for a source column (a cross-tab's side heads
  // and headings); false for every other bar.
  virtual bool SourceCaptionOf(const TobgBar& bar, WideString& caption) const { return false; }
  // True for a data-bound grid whose data comes from a data-file reader.
  virtual bool ReadsDataFile() const { return false; }
  // Whether the column lists the filter values of its storage's records rather than of the
  // grid's rows (a cross-tab's source columns), and whether a record passes the grid's own filter
  // for that; every record passes here.
  virtual bool FilterValuesFromStorage(const TobgColumn& column) const { return false; }
  virtual bool RecordPassesFilter(int32_t record) const { return true; }

  // ---- grouping, ungrouping and sort state ----
  // Grouping gives every other column a default summary (Sum, else Count) for the new level.
  bool AutoSummary = false;
  // Set by every grouping change; the data grid reads and clears it after a rebuild.
  bool GroupingChangedFlag = false;
  // The grouped column at grouping level index (grouped bars counted in list order).
  TobgColumn* GetGroupColumns(int32_t index) const;
  // -1 when col is not grouped.
  int32_t GroupIndexOf(const TobgCol* col) const;
  bool CanGroupColumn(const TobgColumn* col) const;
  virtual void GroupByColumn(TobgColumn* col) { InsertGroupColumn(GroupCount, col); }
  // The column moves to list position 1 + level with the width of one indent (14); False when
  // it cannot be grouped.
  virtual bool InsertGroupColumn(int32_t level, TobgColumn* col);
  virtual void UngroupColumn(TobgColumn* col);
  // Several columns as one undo step and one rebuild; columns that cannot be grouped are skipped.
  void GroupColumns(int32_t level, const std::vector<TobgColumn*>& cols);
  // From the last to the first; into band at (bandLine, bandPos) when a band is given.
  void UngroupColumns(const std::vector<TobgColumn*>& cols, TobgListBand* band, int32_t bandLine, int32_t bandPos);
  void SetGroupColCount(int32_t count);
  // newPos: a list position among the grouped columns (clamped to theirs).
  void MoveGroupColumn(TobgColumn* col, int32_t newPos);
  // The grouped column (level order, visible) whose grouping-panel box holds the point: x only,
  // y as well in the staircase layout (2); nullptr when none.
  TobgColumn* GroupedColAt(int32_t x, int32_t y);
  // The level a column dropped at x takes: the first whose box's centre is right of x.
  int32_t GroupPosAtX(int32_t x);
  // The order shown in the header: a grouped column's or the sort column's, else 0.
  virtual uint8_t GetColumnSortOrder(const TobgCol* col) const;
  void GroupingChanged(TobgCol* col);
  // Colours of the levels 0 .. high, from StartGroupColor towards EndGroupColor.
  void CalcGroupColors(std::vector<TColor>& colors, int32_t high) const;
  TColor GetGroupColor(const TobgCol* col) const;
  // Collapses every group at that depth (0: the top-level groups); negative: no limit.
  void SetMaxExpandLevel(int32_t level);
  // 0 all expanded, 1 all collapsed, 2 mixed, 3 not grouped.
  virtual uint8_t GetExpansionState();
  // True when every group is expanded to one depth; that depth goes to UniformExpandDepth.
  bool GetUniformExpandDepth(bool expandedOnly);
  int32_t GetSummaryRowCount(TobgCol* col);
  // At most 12.
  void SetSummaryRowCount(TobgCol* col, int32_t count);
  // Col's totals for every grouper of the tree in one pass, its data loaded for the time.
  void CalcColumnTotals(TobgCol* col);
  // Loads (or releases) the columns' data of the storages that read by column: on the waited
  // worker with "Allow primary thread change" (unless one runs already), else at once.
  virtual void LoadColumnSlices(const std::vector<TobgColumn*>& cols, bool load);
  void UpdateMvTotalsFlag();

  // ---- selection object and quick-filter edit ----
  std::unique_ptr<TobgSelection> Selection;  // made with the grid
  // The in-place filter editor, made on first use as a child of the grid.
  TobQuickFilterEdit& GetQuickFilterEdit();
  std::unique_ptr<TobQuickFilterEdit> QuickFilterEdit;

  // ---- column filters, named filters and the FILTERS element ----
  // Filters that belong to no column, keyed by an integer from NewId (read from saved state).
  TobFilters NamedFilters;
  // Fired at the end of ApplyFilter: column nullptr for a named filter.
  std::function<void(TobCustomDBGrid& sender, TobgColumn* column, TobFilter& filter)> OnApplyFilter;
  // Replaces the built-in custom filter dialog a column's drop-down asks for.
  TColEvent OnCustomFilterRequest;
  // The message a filter drop-down posts (WParam: the column) to ask for the custom filter dialog.
  static constexpr uint32_t kCustomFilterMessage = 0x0402;
  // Keys come from the bar id counter, so a row's rejection set never confuses a named filter
  // with a column's.
  int32_t NewId();
  // The key a filter's verdicts carry in the data rows: the column's Id, else the named key.
  static int32_t FilterKeyOf(const TobgColumn* column, const TobFilter& filter);
  static const void* NamedFilterKey(int32_t key) { return reinterpret_cast<const void*>(static_cast<intptr_t>(key)); }
  // Re-evaluates the filter for every data row (column: the column whose filter it is, nullptr
  // for a named filter) and lays the rows out again.
  virtual void ApplyFilter(TobgColumn* column, TobFilter& filter);
  // Evaluates the filter for every data row in storage order (also the worker's pass).
  void EvaluateFilterRows(TobgColumn* column, TobFilter& filter, bool stepProgress);
  // The column bound to the field name (ASCII case ignored) takes the function (and applies
  // it); without such a column nothing happens and the function is freed.
  virtual void SetColumnFilter(const AnsiString& fieldName, TobFunctionPtr func);
  virtual TobFilter* GetColumnFilter(TobgCol* col);
  void ReapplyAllFilters();
  bool HasActiveFilters() const;
  void RemoveFilterMarks(int32_t key);
  void InvalidateFilterValues();
  void InvalidateColumnFilterValues(TobgCol* col);
  // The data columns a filter reads (through the installed column dependency test).
  std::vector<TobgColumn*> FilterColumnsOf(TobFunction& func) const;
  virtual void LoadColumnSlicesNow(const std::vector<TobgColumn*>& cols, bool load);
  void LoadColumnSlicesOf(TobgColumn* col, bool load);
  bool IsFilterDropDownShown() const { return FilterDropDownShown(); }
  // The custom filter dialog of a column (OnCustomFilterRequest when assigned).
  virtual void CustomFilterRequested(TobgColumn* column);
  // Writes the named filters into a FILTERS child of node (removed when there are none).
  void SaveFiltersToXML(const TXmlNode& node);
  // Reads the named filters of node's FILTERS child; an unreadable filter is dropped, a missing
  // or repeated key replaced by NewId.
  void LoadFiltersFromXML(const TXmlNode& node);
  // The writer and reader of filter functions (the views' handle column references).
  virtual std::unique_ptr<TobFuncSaver> CreateFuncSaver();
  virtual std::unique_ptr<TobFuncLoader> CreateFuncLoader();
  // A formula's column reference: the first data column captioned exactly name gives a typed
  // cell function; anything else leaves func as it was.
  void ResolveColumnName(TobExprParser* parser, const WideString& name, TobFunctionPtr& func);
  void GetColumnCaptions(std::vector<WideString>& captions) const;

  // ---- selection, current cell and search ----
  TobCellTree SearchHits;  // cells that matched the last search, stepped in the order found
  void ClearSelectionMarks();
  void SetSelectionKindFromState();
  void AddSelection(TobgRow* row, TobgCol* col, bool repaint);
  bool RemoveSelection(TobgRow* row, TobgCol* col, bool repaint);
  void ToggleGroupSelection(TobgRow* group);
  void SelectRange(TobgRow* row, TobgCol* col);
  void SelectBandRange(TobgListBand* band);
  void SelectGroup(TobgRow* group);
  bool IsSelected(TobgRow* row, TobgCol* col) const;
  bool IsBandCellSelected(TobgRow* row, TobgListBand* band) const;
  bool IsSearchHit(TobgRow* row, TobgCol* col) const { return SearchHits.Contains(row, col); }
  // Paints a cell (or the whole row) into the back buffer; immediate: onto the screen too.
  void RepaintCell(TobgRow* row, TobgCol* col, bool immediate);
  void ScrollToCurrent();
  // The selected cells (the whole grid when wholeGrid) to the clipboard as text.
  void CopyToClipboard(bool wholeGrid);
  TobgDataRow* FindDataRow(int32_t recNo) const;
  virtual bool Search(TobSearchCriteria& criteria, TobgCol* col);
  // "*" and "?" in text are wildcards; False for an empty text (the hits stay).
  bool SearchText(const WideString& text, bool caseSensitive, TobgCol* col);
  bool SearchByCriteria(TobSearchCriteria& criteria, TobgCol* col);
  // The next hit becomes the current cell; False at the last one (no wrap).
  bool FindNextHit();
  void SetShowMatchingRecordsOnly(bool value);
  void UpdateFocusColors();
  // The data row's search slot and the group's record their matches here.
  void AddSearchHit(TobgRow* row, TobgCol* col) { SearchHits.Add(row, col); }
  // The application is active (tests answer it).
  std::function<bool()> ApplicationActive;

  // ---- scroll messages, bar lookup and cell geometry ----
  // Intervals are open at the left (top) and closed at the right (bottom).
  TobgVerticalBar* BandAtX(int32_t x) const;
  // Columns outside bands (with bands hidden, every column).
  TobgVerticalBar* ColAtX(int32_t x) const;
  // A pinned grand total at y (only with the column footer shown).
  TobgRow* FooterRowAtY(int32_t y) const;
  // The row a point of the window lies on: a pinned footer, a header row above the data area,
  // else RowAtY.
  TobgRow* HitRowAtY(int32_t y);
  // A grouped data column's box in the grouping panel, else the column's caption rectangle.
  void GetColRect(TobgVerticalBar* col, bool full, TRect& rect);
  // Head rows of a cross-tab count as caption rows.
  virtual int32_t GetCaptionRowsHeight() const;
  // The height of the top area of the vertical layout (the rows above the data); the printing
  // engine stacks a cluster's grids by it.
  int32_t TopAreaHeight() const { return GetCaptionRowsHeight(); }
  bool IsCaptionRow(const TobgRow* row) const;
  // Captions compared as 8-bit texts upper-cased by ASCII rules.
  TobgVerticalBar* FindColByCaption(const WideString& caption) const;
  // Data columns only; the field name ignoring ASCII case.
  TobgColumn* FindColumnByFieldName(const AnsiString& fieldName) const;
  TobgVerticalBar* FindBandById(int32_t id) const;
  // Both the press and the release lie in rect, edges included.
  bool IsClickInRect(const TRect& rect) const;
  // The cell rectangle clipped to the data area (a scrolling row) and the scroll area (a
  // scrolling bar); unclipped while cell rectangles are recorded.
  void ClipCellRect(const TRect& rect, const TobgRow* row, const TobgVerticalBar* bar, TRect& clipped) const;
  // Thumb positions from the content.
  void UpdateHorzScrollPos();
  void UpdateVertScrollPos();
  // The scroll-bar messages by scroll code (result 0); the wheel at one line per message.
  void HandleHorzScroll(uint32_t code, int32_t pos);
  void HandleVertScroll(uint32_t code, int32_t pos);
  void HandleMouseWheel(int32_t delta);
  // A column's filter drop-down is open.
  bool FilterDropDownShown() const;

  // ---- current cell, keyboard, hit testing, hot tracking ----
  void SetCurrentCol(TobgCol* col);
  void FocusFirstCol();
  void FocusLastCol();
  void ScrollRowIntoView(TobgRow* row);
  void ScrollColIntoView(TobgVerticalBar* col);
  // Positive moves the content right (towards the start).
  void ScrollHorz(int32_t delta);
  // Index in Cols of the first scrolling column, -1 when none.
  int32_t FirstScrollingColIndex() const;
  // The neighbour that can take the focus; the column itself when there is none.
  TobgCol* NextFocusableCol(TobgCol* col);
  TobgCol* PrevFocusableCol(TobgCol* col);
  // From the current row downwards / upwards; nullptr when there is none.
  TobgRow* NextSelectableRow();
  TobgRow* PrevSelectableRow();
  // The row one page away, scrolled into view; nullptr when there is none.
  TobgRow* PageUp();
  TobgRow* PageDown();
  void LineUp();
  void LineDown();
  void ScrollTenthToStart();
  void ScrollTenthToEnd();
  // Follows the rows below the current one to the last and scrolls it into view.
  void GoToEnd();
  // The range selection reaches the cell: it becomes the moving end and the current cell.
  virtual void ExtendRange(TobgRow* row, TobgCol* col);
  // Zone: 0 none, 4 row edge, 6 column edge, 11 band edge, 14 hyperlink.
  void GetHitInfo(int32_t x, int32_t y, TobgVerticalBar*& band, TobgRow*& row, TobgCol*& col, int& zone);
  // The cursor WM_SETCURSOR shows at the stored hit-test point.
  TCursor CursorAt(TPoint point);
  // Selection by a click (the columns' press handler and the mouse press call it).
  void ClickCell(TobgRow* row, TobgCol* col, TShiftState shift);
  bool TryDropDownFilter(TobgCol* col);
  bool IsCellHyperlink(TobgRow* row, TobgCol* col);
  // Opens a link cell's text with the shell, only for the schemes that are links.
  void HyperlinkClick(TobgRow* row, TobgCol* col, TShiftState shift);
  void GetCellAsString(TobgRow* row, TobgCol* col, WideString& s);
  // The double-click action of the zone in State.
  void DoDblClickAction();
  // Completes construction with what needs the subclass: its option defaults and the rows made
  // through the installed makers. Idempotent; the update brackets, the layout and the option
  // setters call it, so a grid is complete before anything reads its options.
  void AfterConstruction();

  // ---- print pages, page layout and width fitting (OB_GridPrint.cpp) ----
  // One horizontal page per band print info (bands shown) or per page-start column.
  std::vector<std::unique_ptr<TobListBandPrintInfo>> BandPrintInfos;
  std::vector<TobgVerticalBar*> PageStartCols;
  std::unique_ptr<TobHorizontalInfo> ScreenLayout;  // the layout before fitting to the page
  std::unique_ptr<TobHorizontalInfo> FittedLayout;  // the layout fitted to the page width
  // Cuts the grid into horizontal and vertical pages; pageHeights[1] is the height of the first
  // page, pageHeights[0] that of the others. The height used on the last page.
  int32_t PreparePages(const int32_t pageHeights[2], int32_t pageWidth, bool printAll);
  // Draws page index (row-major: vertical page * horizontal count + horizontal page) into rect.
  void PrintPage(int32_t index, TCanvas& canvas, bool preview, const TRect& rect, int32_t zoom);
  int32_t GetHorzPageCount() const;
  int32_t GetVertPageCount() const;
  int32_t GetPageCount() const { return GetHorzPageCount() * GetVertPageCount(); }
  void ClearPageLayout();
  // Prints the title panel on the first vertical page (flag 1) when poTitlePanel is set.
  virtual void PrintTitlePanel(TCanvas& canvas, TobPrintWalk& walk, uint8_t flags);
  // The width repeated at the left of the page being built.
  int32_t FixedColsWidth() const;
  std::unique_ptr<TobHorizontalInfo> SaveHorizontalLayout() const;
  void RestoreHorizontalLayout(const TobHorizontalInfo* info);
  // Stretches or shrinks the visible bars first..last to target; total - target.
  int32_t FitWidths(int32_t first, int32_t last, const std::vector<TobgVerticalBar*>& bars, int32_t target);
  // Fits the visible bars first..last to target, date-time columns last when shrinking.
  void DistributeWidth(int32_t rechainFrom, int32_t first, const std::vector<TobgVerticalBar*>& bars, int32_t target,
                       int32_t last);
  // Left edges (band positions inside a band) from the widths, after the bar at from.
  void RechainLefts(int32_t from, const std::vector<TobgVerticalBar*>& bars);
  void SetClientWidthToContent();
  // The columns an export (or any output target) includes.
  int32_t CountExportedCols(const TobOutputTarget& exporter) const;
  // ---- end of print pages ----
  // ---- 8-bit cell texts ----
  using TGetCellAnsiTextEvent = std::function<void(TobCustomDBGrid& sender, TobgCol* col, TobgRow* row, AnsiString& text)>;
  // Answers GetCellText in place of OnGetCellText, without its wide round trip per cell.
  TGetCellAnsiTextEvent OnGetCellAnsiText;
  // ---- view state XML (the function loader is CreateFuncLoader above) ----
  // The view state into node ("V3-OPTIONS"; options bit 0 control rows, bit 1 per-cell styles)
  // and back, through the hooks the views install (OB_GridState.h); loading runs in an update
  // bracket.
  void SaveToXML(const TXmlNode& node, int32_t options);
  void LoadFromXML(const TXmlNode& node);
  // ---- end of view state XML ----

  // The column-header menu (OB_GridHeaderMenu.cpp), made by AfterConstruction.
  std::unique_ptr<THeaderMenu> HeaderMenu;
  // Before any of the grid's menus shows (the menu as argument).
  std::function<void(TobCustomDBGrid& sender, TPopupMenu* menu)> OnMenuPopup;
  // May change the three command sets the header menu is about to apply (bit n: command n).
  std::function<void(TobCustomDBGrid& sender, uint64_t& visible, uint64_t& checked, uint64_t& enabled)>
      OnHeaderMenuStates;
  void CreateHeaderMenu();
  // The menu's OnPopup: states, then captions of items 3, 6 and 38.
  void UpdateHeaderMenu();
  virtual void GetHeaderMenuStates(uint64_t& visible, uint64_t& enabled, uint64_t& checked);
  // The click of every command item without a submenu ("User action <caption>" is reported).
  virtual void ExecuteMenuCommand(TMenuItem* item);
  virtual void ExecuteColumnCommand(TColMenuItem* item, TobgCol* col);
  // The top-level item of the command, nullptr when none.
  TColMenuItem* FindHeaderMenuItem(int32_t command) const;
  // The data grid's "Columns" dialog; nothing here.
  virtual void ShowColumnsDialog(TobgCol* col) {}
  // One "New" highlight entry of the header menu (index 0 .. 5 of the six comparisons); the data
  // grid makes its own entry class.
  virtual TMenuItem* CreateHighlightEntry(int32_t index);

  // Mouse gestures (OB_GridMouse.cpp) and their feedback on the window (OB_GridDragFeedback.cpp).
  // SizingBar (above) is the column or band whose right edge is dragged, SizingRow the row.
  int32_t SizingPos = 0;                 // x of a vertical sizing line, y of a horizontal one
  int32_t SizingPos2 = 0;                // the rubber band's moving y
  TobgVerticalBar* DraggedCol = nullptr;
  TobgRow* DraggedRow = nullptr;
  TobgListBand* DraggedBand = nullptr;
  TobgRow* DraggedRowParent = nullptr;
  TobgRow* FirstDragSibling = nullptr;
  TobgRow* LastDragSibling = nullptr;
  TPoint DragStartPoint;
  TPoint DragImagePos;
  TPoint MarkerPos;
  std::unique_ptr<TBitmap> DragImage;       // the dragged caption, row or band
  std::unique_ptr<TBitmap> DragBackground;  // the screen under the drag image
  std::unique_ptr<TBitmap> MarkerBitmap;    // the screen under the insertion marker
  // The control drag of cell selecting beyond the grid (the drop target receives it).
  std::function<void(TobCustomDBGrid& sender)> OnStartControlDrag;
  // The timer of the gestures (id 1): scroll buttons, then auto-scroll by the state.
  void GestureTimer();
  // Draws (and, drawn again, erases) the sizing line of zone 4, 6 or 11.
  void DrawSizingLine(int zone);
  void DrawRubberBand();
  void ShowRowDragFeedback(int32_t x, int32_t y);
  void ShowColDragFeedback(int32_t x, int32_t y);
  // The band drag feedback.
  void ShowDragImages(int32_t x, int32_t y);
  // Puts the saved screen back under the drag image and the marker.
  void HideDragImages();
  void FreeDragImage();
  bool HoldsFocus() const;
  // The band whose caption spans x (left < x <= right), visible; nullptr when none.
  TobgListBand* ListBandAtX(int32_t x) const;

  // ---- predefined filters ----
  // One self-contained "<FILTER .../>" element text per predefined filter, in the user's order.
  std::vector<WideString> PredefinedFilters;

 protected:
  // Mouse handlers.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The drops and the caption click of a release (True when the release was a caption click).
  void RowDrop(int32_t x, int32_t y);
  void ColumnDrop(TShiftState shift, int32_t x, int32_t y);
  void BandDrop(int32_t x, int32_t y);
  bool CaptionReleaseClick(TobgRow* row, TobgCol* col, int32_t x, int32_t y);
  void CaptionPress(TobgCol* col, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void WndProc(TMessage& message) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  // A right click's menu: the grid's own popup menu, else the control's.
  TPopupMenu* ContextMenuAt(TPoint client) override;
  // The menu key opens the menu of the current cell.
  TPoint KeyboardContextPoint() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Click() override;
  void DblClick() override;
  void Paint() override;
  void ShowingChanged() override;
  void FontChanged() override;
  void ColorChanged() override;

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
  TPopupMenu* ownPopupMenu_ = nullptr;
  std::vector<TobGridState> savedStateStack_;  // the stack while a screen is pre-rendered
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
