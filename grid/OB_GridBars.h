#pragma once
// The bar model: everything the grid draws, measures, prints and exports is a bar. Rows are
// horizontal bars (panels, caption rows, groups, data rows, summaries); columns and bands are
// vertical bars. This unit holds the roots of that tree, the generic mechanics they share
// (visibility, colour and font with their default states, heights and zoom scaling, undo
// recording, snapshots) and the typed lists of bars.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiTypes.h"
#include "OB_GridTypes.h"
#include "OB_Util.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomDBGrid;
class TobgObject;
class TobgBar;
class TobgRow;
class TobgVerticalBar;
// Classes of the other grid units, named here for the slots that take them.
class TobgCol;
class TobgColumn;
class TobgListBand;
struct TobListBandPrintInfo;
class TobgGrouper;
class TobgDataRow;
class TobgSummary;
class TobSearchCriteria;
class TobCellVisitor;
class TobDBGridExport;
struct TobDistinctState;

// ---- snapshots --------------------------------------------------------------------------------

// Creates an object of a recorded class for a grid (the "virtual constructor").
using TobgObjectFactory = std::function<std::unique_ptr<TobgObject>(TobCustomDBGrid* grid)>;

// A snapshot of a grid object's settings. It never refers to the object itself, so it outlives
// it: undo of a deletion recreates the object from its snapshot.
class TobObjectProperties {
 public:
  virtual ~TobObjectProperties() = default;
  // The class of the object described, as a name and a factory (empty for abstract classes).
  const char* ClassName = "";
  TobgObjectFactory Factory;
};

class TobBarProperties : public TobObjectProperties {
 public:
  TColor Color = static_cast<TColor>(kDefaultColorMarker);  // the marker: on the default colour
  std::unique_ptr<TFont> Font;                              // nullptr: on the default font
  bool Visible = true;
};

class TobRowProperties : public TobBarProperties {
 public:
  int32_t Height = 0;
};

class TobVBarProperties : public TobBarProperties {
 public:
  int32_t Id = 0;
  int32_t Width = 0;  // at the zoom of the moment it was taken
  uint8_t Alignment = 0;
  WideString Caption;
};

// What an output (printing, an export) asks of the bars.
class TobOutputTarget {
 public:
  virtual ~TobOutputTarget() = default;
  bool OutputAllBars = true;  // every bar, not only the selected ones
  TobRowKinds RowKinds = kAllRowKinds;
  // Columns the user grouped go out as ordinary columns too (exporters answer for themselves).
  virtual bool IncludesGroupedCols() const { return true; }
};

// ---- typed lists --------------------------------------------------------------------------------

[[noreturn]] void RaiseInvalidBarCast();

// A list of bars whose item access casts to the item class; an item of another class raises
// EInvalidCast. An owning list frees its items.
template <class T, class Base>
class TobTypedList {
 public:
  explicit TobTypedList(bool owning = false) : owning_(owning) {}
  ~TobTypedList() { Clear(); }
  TobTypedList(const TobTypedList&) = delete;
  TobTypedList& operator=(const TobTypedList&) = delete;

  bool Owning() const { return owning_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // The item as the base class; nullptr outside the list.
  Base* Bar(int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
  }
  // The item as the item class (EInvalidCast for an item of another class).
  T* Items(int32_t index) const {
    Base* b = Bar(index);
    if (!b) return nullptr;
    T* t = dynamic_cast<T*>(b);
    if (!t) RaiseInvalidBarCast();
    return t;
  }
  T* operator[](int32_t index) const { return Items(index); }
  int32_t IndexOf(const Base* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == item) return static_cast<int32_t>(i);
    return -1;
  }
  bool Contains(const Base* item) const { return IndexOf(item) >= 0; }
  int32_t Add(Base* item) {
    items_.push_back(item);
    return Count() - 1;
  }
  void Insert(int32_t index, Base* item) { items_.insert(items_.begin() + index, item); }
  // Takes the item out without freeing it; -1 when absent.
  int32_t Remove(const Base* item) {
    const int32_t i = IndexOf(item);
    if (i >= 0) items_.erase(items_.begin() + i);
    return i;
  }
  // Removes (and, when owning, frees) the item at index.
  void Delete(int32_t index) {
    Base* b = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    if (owning_) delete b;
  }
  void Move(int32_t from, int32_t to) {
    Base* b = items_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, b);
  }
  void SetCapacity(int32_t n) { items_.reserve(static_cast<size_t>(n)); }
  void Clear() {
    std::vector<Base*> old;
    old.swap(items_);
    if (owning_)
      for (auto it = old.rbegin(); it != old.rend(); ++it) delete *it;
  }
  const std::vector<Base*>& Raw() const { return items_; }
  std::vector<Base*>& Raw() { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Base*> items_;
  bool owning_;
};

using TobVertBars = TobTypedList<TobgVerticalBar, TobgVerticalBar>;
using TobCols = TobTypedList<TobgCol, TobgVerticalBar>;
using TobColumns = TobTypedList<TobgColumn, TobgVerticalBar>;
using TobListBands = TobTypedList<TobgListBand, TobgVerticalBar>;
using TobRows = TobTypedList<TobgRow, TobgRow>;
// A group's child rows in display order. A move that changes the order is a change of the
// grid's view: the grid of the first row is marked modified.
class TobSubRows : public TobTypedList<TobgRow, TobgRow> {
 public:
  using TobTypedList::TobTypedList;
  void Move(int32_t from, int32_t to);
};
using TobDataRows = TobTypedList<TobgDataRow, TobgRow>;
using TobSummaries = TobTypedList<TobgSummary, TobgRow>;

// ---- the print walk -------------------------------------------------------------------------------

// What the print walk hands to every row of a page.
struct TobPrintWalk {
  TobgRow* StartRow = nullptr;  // printing starts at this row
  TobgRow* EndRow = nullptr;    // reaching this row ends the page (EobgPrintingComplete)
  bool Printing = false;        // set once the start row was reached
  TPoint Pos;                   // where the next row goes on the page
  int32_t FirstCol = 0;         // range of scrolling columns (or bands) of the page
  int32_t LastCol = -1;
  bool FirstPageColumn = false;  // the page holds the first page column (grouped columns print)
  const TobListBandPrintInfo* BandInfo = nullptr;  // the page's slice of bands (bands shown)
};

// ---- the roots ------------------------------------------------------------------------------------

class TobgObject {
 public:
  explicit TobgObject(TobCustomDBGrid* grid);
  virtual ~TobgObject() = default;
  TobgObject(const TobgObject&) = delete;
  TobgObject& operator=(const TobgObject&) = delete;

  TobCustomDBGrid* Grid() const { return grid_; }

  // Name for the grid's find-by-name functions; empty for most objects.
  virtual WideString GetName() const { return {}; }
  // A new snapshot of the object's settings (nullptr in the root).
  virtual std::unique_ptr<TobObjectProperties> CreateProperties() const { return nullptr; }
  virtual void ApplyProperties(const TobObjectProperties& props) {}
  // The factory that makes objects of this object's class; empty for abstract classes.
  virtual TobgObjectFactory Factory() const { return {}; }
  // A new object of the class recorded in the snapshot, for the grid, with the snapshot applied.
  // EobGridException when the snapshot records no creatable class.
  static std::unique_ptr<TobgObject> CreateFromProperties(const TobObjectProperties& props, TobCustomDBGrid* grid);

 protected:
  // Fills the class part of a snapshot.
  void FillClass(TobObjectProperties& props, const char* className) const;

 private:
  TobCustomDBGrid* grid_;
};

class TobgBar : public TobgObject {
 public:
  explicit TobgBar(TobCustomDBGrid* grid);
  ~TobgBar() override;

  // Fields (in their order of declaration).
  std::unique_ptr<TobBitmaps> OwnFont;  // the bar's own font; nullptr while on a default font
  int32_t OwnTextHeight = 0;            // text height of the own font, unscaled
  bool DefaultColor = true;
  bool Visible = true;
  bool Movable = false;
  bool Stretchable = false;  // takes part in fitting columns to the client width
  bool Scrollable = false;   // moves when the grid scrolls
  bool Focusable = true;
  bool PrintWhite = false;   // printed white with black text under poWhiteBackground

  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  // In an update bracket: colour (the marker resets it), font (nullptr resets it), visibility.
  void ApplyProperties(const TobObjectProperties& props) override;

  virtual bool GetVisible() const { return Visible; }
  virtual void SetVisible(bool value) = 0;
  virtual const TFont& GetFont() const;
  virtual void SetFont(const TFont& font) {}
  virtual bool HasDefaultFont() const { return true; }
  virtual TColor GetColor() const;
  // Records a TUndoBarColor item when undo may be recorded; stores nothing (descendants store).
  virtual void SetColor(TColor color);
  virtual bool IsSelected() const = 0;
  virtual bool HasSelectedCells() const = 0;
  virtual bool CanMove() const { return Movable; }
  virtual bool CanFocus() const { return Focusable; }
  virtual bool IsScrollable() const { return Scrollable; }
  virtual bool IsStretchable() const { return Stretchable; }
  virtual bool IsActive() const { return GetVisible(); }
  virtual bool PrintsOnWhite() const { return PrintWhite; }
  virtual void LocaleChanged() {}
  virtual void ResetFont(bool recordUndo) {}
  // When not on the default colour: back on it, grid modified.
  virtual void ResetColor(bool recordUndo);
  // Visible and (the target takes all bars, or the bar is selected or has selected cells).
  virtual bool IsIncludedIn(const TobOutputTarget& target) const;
  // The same with the grid's OutputAllBars.
  virtual bool IsIncluded() const;
  // The text height at the current zoom: the grid's without an own font, else OwnTextHeight
  // scaled (rounded to nearest).
  virtual int32_t GetTextHeight() const;
  virtual bool IsOnScreen() const = 0;

  // Measuring in the bar's font (slot 1 is the background sizing thread's).
  int32_t TextWidth(const AnsiString& text, int32_t slot = 0) const;
  int32_t WideTextWidth(const WideString& text, int32_t slot = 0) const;
  // The grid's lock, for code that touches the model from a worker.
  void EnterLock() const;
  void LeaveLock() const;
  void BeginProgress(int kind, int32_t maximum) const;
  void StepProgress(int kind, int32_t step = 1) const;
  void EndProgress(int kind) const;
  void UpdateLayout();
  void StopThread() const;

 protected:
  // The measuring object of the bar's font (own, else the grid's).
  TobBitmaps& Metrics() const;
};

class TobgRow : public TobgBar {
 public:
  explicit TobgRow(TobCustomDBGrid* grid);
  // Makes the grid forget the row (current row, selected rows, selected cells).
  ~TobgRow() override;

  bool HeightInvalid = true;
  TColor Color = 0;
  int32_t Top = 0;         // content coordinates, set by the parent's layout
  int32_t Height = 0;      // pixels at 100 % zoom
  int32_t AutoHeight = 0;  // last computed height while rows size themselves
  TobgGrouper* Parent = nullptr;

  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  void ApplyProperties(const TobObjectProperties& props) override;
  void SetVisible(bool value) override;
  // Records undo; when different from GetColor the grid is modified; then, with uniform row
  // formats, all rows of the kind take it, else the row is repainted.
  void SetColor(TColor color) override;
  bool IsSelected() const override;
  bool HasSelectedCells() const override;
  bool IsOnScreen() const override;

  virtual int32_t GetTop() const { return Top; }
  // At least 1; records TUndoRowHeight; when different: store, row heights invalid, layout.
  virtual void SetHeight(int32_t value);
  // Height, scaled while printing or exporting at a print zoom other than 100.
  virtual int32_t GetHeight() const;
  virtual void CalcHeight(bool useKindHeight, bool inThread);
  virtual void Paint(TCanvas& canvas, const TRect& clip) = 0;
  // The print walk's start/stop protocol; descendants call it first and print only while
  // walk.Printing is set.
  virtual void Print(TCanvas& canvas, TobPrintWalk& walk);
  virtual void Export(TobDBGridExport& exporter) {}
  virtual void SetColorForKinds(TobRowKinds kinds, TColor color);
  virtual void ResetColorForKinds(TobRowKinds kinds, bool recordUndo);
  virtual void SetFontForKinds(TobRowKinds kinds, const TFont& font);
  virtual void ResetFontForKinds(TobRowKinds kinds, bool recordUndo);
  virtual void DrawHorzGridLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2);
  virtual bool Search(const TobSearchCriteria& criteria, TobgCol* col) { return false; }
  virtual void VisitCells(TobCellVisitor& visitor, TobgCol* col) {}
  virtual void UpdateDefaultColor() {}
  virtual void ApplyDistinct(TobgCol* col, bool flag, TobDistinctState& seen) {}
  virtual void InvertSelection();
  // The height the row takes in the layout: recomputed first when invalid. Groupers answer the
  // height of their laid-out subtree (and lay it out).
  virtual int32_t GetCalcHeight(bool useKindHeight, bool inThread);
  virtual int GetRowKind() const = 0;
  // The row as a grouper or as a data row, nullptr otherwise (the tree walks' cheap casts).
  virtual TobgGrouper* AsGrouper() { return nullptr; }
  virtual TobgDataRow* AsDataRow() { return nullptr; }
  virtual TobgSummary* AsSummaryRow() { return nullptr; }
  // Called on the group root before the vertical pass: groupers bring the visibility of their
  // groups up to date. Empty for other rows.
  virtual void UpdateVisibility() {}

  int32_t GetBottom() const { return GetTop() + Height; }
  void MarkHeightInvalid(bool value);
  bool IsHeightInvalid() const;
  // Paints the row into the back buffer and copies its strip to the screen (only a pending
  // layout inside a bracket).
  void RepaintRow();
  bool PassesSearchFilter() const;

  // Painting helpers of the row kinds.
  void PaintFixedCells(TCanvas& canvas, const TRect& clip);
  // Fixed cells, then every visible band; the rest of the row is filled with the grid colour.
  void PaintBandRow(TCanvas& canvas, const TRect& clip);
  // Every plain (unbanded) visible column on screen from the first scrolling one.
  void PaintScrollingCells(TCanvas& canvas, const TRect& clip);
  // The grouped columns' cells from the walk's position; the x after them.
  int32_t PrintGroupedCols(TCanvas& canvas, const TobPrintWalk& walk);
  // The page's range of scrolling columns (or bands) from x.
  void PrintScrollingCols(TCanvas& canvas, const TobPrintWalk& walk, int32_t x);
  void PrintBands(TCanvas& canvas, const TobPrintWalk& walk, int32_t x);
  // A printed row's cells: grouped columns, then the bands or the plain columns; the walk moves
  // below the row.
  void PrintCells(TCanvas& canvas, TobPrintWalk& walk);
};

class TobgVerticalBar : public TobgBar {
 public:
  // Takes a new Id from the grid's counter; raises PositionsDirty and HorzLayoutDirty.
  explicit TobgVerticalBar(TobCustomDBGrid* grid);
  ~TobgVerticalBar() override;

  TColor Color = 0;
  TFont LastFont;  // a copy of the font last applied
  bool UsesDefaultFont = true;
  bool Selected = false;
  int32_t CaptionWidth = 0;
  int32_t CaptionMinWidth = 0;
  int32_t Tag = 0;  // for the grid's users; never read by the grid
  int32_t Id = 0;
  int32_t Left = 0;   // 100 % zoom
  int32_t Width = 0;  // 100 % zoom
  WideString Caption;
  uint8_t Alignment = 0;

  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  void ApplyProperties(const TobObjectProperties& props) override;
  void SetVisible(bool value) override;
  const TFont& GetFont() const override;
  // The 200-point guard, undo, and the own measuring object.
  void SetFont(const TFont& font) override;
  bool HasDefaultFont() const override { return UsesDefaultFont; }
  TColor GetColor() const override { return Color; }
  void SetColor(TColor color) override;
  void ResetColor(bool recordUndo) override;
  void ResetFont(bool recordUndo) override;
  bool IsSelected() const override { return Selected; }
  bool HasSelectedCells() const override { return false; }
  bool IsOnScreen() const override;

  virtual void SetCaption(const WideString& text);
  // Background work of the bar (a column's filter values); called for every new row, so no cast.
  virtual void StopWork() {}
  virtual int32_t GetLeft() const { return Left; }
  virtual void SetWidth(int32_t value) = 0;
  virtual int32_t GetMinWidth() const = 0;
  virtual int32_t GetMaxWidth() const = 0;
  virtual void SetAlignment(uint8_t value);
  // A column paints its cell in the row, a band the cells of its columns; False stops the row.
  virtual bool PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) = 0;
  virtual int GetScrollKind() const { return skScrolling; }
  virtual WideString GetCaption() const { return Caption; }
  virtual void InvalidateCaptionWidth();
  virtual void MeasureCaption();
  virtual void FontChanged() = 0;
  virtual void SetId(int32_t value) = 0;
  virtual int HitTest(TobgRow* row, TPoint point) = 0;
  virtual int32_t CalcBestWidth(bool forPrint) = 0;

  // Slots of the layout passes, overridden by columns and bands.
  virtual bool IsSideHead() const { return false; }
  virtual bool IsGrouped() const { return GetScrollKind() == skGrouped; }
  virtual bool IsDataColumn() const { return false; }
  virtual bool IsBand() const { return false; }
  // The band a column lies in (nullptr outside band mode).
  virtual TobgVerticalBar* GetBand() const { return nullptr; }
  // Top of the column's band line within a row (the heights of the lines above; 0 without bands).
  virtual int32_t GetBandLineTop(const TobgRow& row) const { return 0; }
  // Height the bar's cell needs in the row (columns measure their cell text).
  virtual int32_t MeasureCellHeight(TobgRow& row, bool inThread) { return 0; }
  // The column's data widths are not measured yet; the layout clears the mark.
  virtual bool IsUnmeasured() const { return false; }
  virtual void ClearUnmeasured() {}
  // Rules of the standard-height shortcut.
  virtual bool WrapsText() const { return false; }
  virtual bool IsBinary() const { return false; }
  virtual int32_t LineCount() const { return 1; }  // band lines of a band
  // A band places its columns again (after its width changed).
  virtual void ArrangeColumns() {}
  // The desired width that fitting starts from (columns queued for a best fit take it).
  virtual void SetDesiredWidth(int32_t value) { SetWidth(value); }
  // The column's data (or the band's columns') changed.
  virtual void DataChanged() {}

  int32_t GetRight() const { return GetLeft() + GetWidth(); }
  // Width, or while printing or exporting Width x print zoom / screen zoom.
  int32_t GetWidth() const;

 protected:
  // Records a TUndoVBarWidth item for a width change (descendants' SetWidth).
  void RecordWidthUndo(int32_t newWidth);
  // The own measuring object's font changed: re-measure OwnTextHeight from "W", then FontChanged.
  void OwnFontChanged();
  // Stores the width (at least 0), raising the grid's horizontal dirty flags when it changes.
  void StoreWidth(int32_t value);
};

// Gives the bar the font through the 200-point guard: the font to use, or nullptr when the user
// cancelled.
std::unique_ptr<TFont> CheckFontSize(TobCustomDBGrid& grid, const TFont& font);

}  // namespace dozo
