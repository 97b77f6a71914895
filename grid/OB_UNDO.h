#pragma once
// Undoable commands of the grid and its bars. Each command is made by the operation that changes
// something, before the change: it reads the old state, keeps the new one and a caption. Items
// find their object again by name (bars may be destroyed and recreated in between); when it is
// gone the item does nothing. Undo and Redo run inside an update bracket with recording locked,
// so the setters they call record nothing.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AUNDO.h"
#include "GuiFont.h"
#include "GuiTypes.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomDBGrid;
class TobConditionFormats;
class TobgConditionFormat;
class TobgObject;
class TobObjectProperties;
class TobgBar;
class TobgRow;
class TobgVerticalBar;

// Locks undo recording of a grid for a scope: an operation that has recorded its one step makes
// its change under it, so that the setters it calls on the way record nothing of their own.
class TGridUndoLock {
 public:
  explicit TGridUndoLock(TobCustomDBGrid& grid);
  ~TGridUndoLock();
  TGridUndoLock(const TGridUndoLock&) = delete;
  TGridUndoLock& operator=(const TGridUndoLock&) = delete;

 private:
  TobCustomDBGrid& grid_;
};

// An undo item of one grid: Before-hooks open a bracket and lock recording, After-hooks undo that.
class TobgUndoItem : public TUndoItem {
 public:
  explicit TobgUndoItem(TobCustomDBGrid* grid) : grid_(grid) {}
  TobCustomDBGrid* Grid() const { return grid_; }
  void BeforeUndo() override;
  void AfterUndo() override;
  void BeforeRedo() override;
  void AfterRedo() override;

 private:
  TobCustomDBGrid* grid_;
};

class TobgCompoundUndoItem : public TCompoundUndoItem {
 public:
  explicit TobgCompoundUndoItem(TobCustomDBGrid* grid) : grid_(grid) {}
  TobCustomDBGrid* Grid() const { return grid_; }
  void BeforeUndo() override;
  void AfterUndo() override;
  void BeforeRedo() override;
  void AfterRedo() override;

 private:
  TobCustomDBGrid* grid_;
};

class TUndoGridShowOptions : public TobgUndoItem {
 public:
  TUndoGridShowOptions(TobCustomDBGrid* grid, TobShowOptions newOptions);
  void Undo() override;
  void Redo() override;
  TobShowOptions OldOptions, NewOptions;
};

class TUndoGridBehaviourOptions : public TobgUndoItem {
 public:
  TUndoGridBehaviourOptions(TobCustomDBGrid* grid, TobBehaviourOptions newOptions);
  void Undo() override;
  void Redo() override;
  TobBehaviourOptions OldOptions, NewOptions;
};

// Keeps every column's width by position; Undo gives them back, Redo applies the command again.
class TUndoGridSizeCommand : public TobgUndoItem {
 public:
  TUndoGridSizeCommand(TobCustomDBGrid* grid, uint8_t command);
  void Undo() override;
  void Redo() override;
  uint8_t Command;
  std::vector<int32_t> Widths;
};

class TUndoSearchColor : public TobgUndoItem {
 public:
  TUndoSearchColor(TobCustomDBGrid* grid, TColor color);
  void Undo() override;
  void Redo() override;
  TColor OldColor, NewColor;
};

// Bar items keep the bar's name.
class TUndoBarOperation : public TobgUndoItem {
 public:
  TUndoBarOperation(TobgBar& bar);
  // The bar found again: a band, a column, then a row of that name.
  TobgBar* FindBar() const;
  WideString BarName;
  // "Row", "Column", "Band" or the vertical bar's caption.
  static WideString BarCaption(const TobgBar& bar);
};

// The width of a column and, in a shown band, the band's width and its columns' widths (by
// name) before a step that sizes them again (hiding gives the room to the line's other columns,
// a new caption or sort arrow measures the column): undoing the step puts them back.
struct TColumnWidths {
  WideString ColName, BandName;
  int32_t ColWidth = 0, BandWidth = 0;
  std::vector<std::pair<WideString, int32_t>> Widths;
  void Take(const TobgVerticalBar& bar);
  void Restore(TobCustomDBGrid& grid) const;
};

// Every column's and band's width (by name) before a step that moves room between them (a new
// width, a move, a grouping: the band gives what is left to its last column): undoing the step
// puts them all back.
struct TGridWidths {
  std::vector<std::pair<WideString, int32_t>> Cols, Bands;
  void Take(const TobCustomDBGrid& grid);
  void Restore(TobCustomDBGrid& grid) const;
};

class TUndoBarVisible : public TUndoBarOperation {
 public:
  TUndoBarVisible(TobgBar& bar, bool newValue);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
  TColumnWidths OldWidths;
};

class TUndoBarColor : public TUndoBarOperation {
 public:
  TUndoBarColor(TobgBar& bar, TColor newColor);
  void Undo() override;
  void Redo() override;
  TColor OldColor, NewColor;
  bool OldDefault;
};

class TUndoBarDefaultColor : public TUndoBarColor {
 public:
  TUndoBarDefaultColor(TobgBar& bar, TColor gridColor);
};

class TUndoBarFont : public TUndoBarOperation {
 public:
  TUndoBarFont(TobgBar& bar, const TFont& newFont);
  void Undo() override;
  void Redo() override;
  TFont OldFont, NewFont;
  bool OldDefault;
};

class TUndoBarDefaultFont : public TUndoBarFont {
 public:
  TUndoBarDefaultFont(TobgBar& bar, const TFont& gridFont);
};

class TUndoRowHeight : public TUndoBarOperation {
 public:
  TUndoRowHeight(TobgRow& row, int32_t newHeight);
  void Undo() override;
  void Redo() override;
  int32_t OldHeight, NewHeight;
};

class TUndoVBarWidth : public TUndoBarOperation {
 public:
  TUndoVBarWidth(TobgVerticalBar& bar, int32_t newWidth);
  void Undo() override;
  void Redo() override;
  int32_t OldWidth, NewWidth;
  TGridWidths OldWidths;
};

class TUndoVBarCaption : public TUndoBarOperation {
 public:
  TUndoVBarCaption(TobgVerticalBar& bar, const WideString& newCaption);
  void Undo() override;
  void Redo() override;
  WideString OldCaption, NewCaption;
  TColumnWidths OldWidths;
};

class TUndoVBarAlignment : public TUndoBarOperation {
 public:
  TUndoVBarAlignment(TobgVerticalBar& bar, uint8_t newValue);
  void Undo() override;
  void Redo() override;
  uint8_t OldValue, NewValue;
};

// A band's move to another position; it remembers where the band stood.
class TUndoBandPosition : public TUndoBarOperation {
 public:
  TUndoBandPosition(TobgVerticalBar& band, int32_t newIndex);
  void Undo() override;
  void Redo() override;
  int32_t OldIndex, NewIndex;

 private:
  void MoveTo(int32_t index);
};

// A bulk show or hide of rows: it keeps the names of the rows whose visibility changed and finds
// them again by name.
class TobgUndoRowsVisible : public TobgUndoItem {
 public:
  TobgUndoRowsVisible(TobCustomDBGrid* grid, const WideString& caption, bool visible);
  void AddRow(TobgRow& row);
  void Reserve(size_t rows) { order_.reserve(rows); }
  void Undo() override;
  void Redo() override;
  // The names kept, in the order added.
  const std::vector<WideString>& RowNames() const { return order_; }

 private:
  // One walk of the row tree. The rows come in the order they were added as a rule, so each is
  // matched against the next kept name; a row out of that order is looked up in a hash index
  // (made on first need), which also puts the walk back in step. Linear in the rows either way.
  void Apply(bool visible);
  bool Lookup(const WideString& name, size_t& next);
  std::vector<WideString> order_;
  std::unordered_map<WideString, size_t> index_;
  bool visible_;
};

// The grid's condition formats before and after a change, kept as detached copies.
class TUndoGridConditionFormats : public TobgUndoItem {
 public:
  // newFormats nullptr: the list becomes empty.
  TUndoGridConditionFormats(TobCustomDBGrid* grid, const TobConditionFormats* newFormats);
  ~TUndoGridConditionFormats() override;
  void Undo() override;
  void Redo() override;
  std::vector<std::unique_ptr<TobgConditionFormat>> OldFormats, NewFormats;

 private:
  void Apply(const std::vector<std::unique_ptr<TobgConditionFormat>>& formats);
};

// An object made or destroyed. It keeps the object's name and, while the object is gone, its
// snapshot, from which Restore builds it anew.
class TUndoObjInstance : public TobgUndoItem {
 public:
  explicit TUndoObjInstance(TobCustomDBGrid* grid);
  ~TUndoObjInstance() override;
  // The object the item is about (its name is what finds it again).
  void SetObject(const TobgObject& object);
  virtual TobgObject* FindObject() const = 0;
  // Snapshots the object and destroys it; nothing when it cannot be found.
  void Remove();
  // Builds the object anew from the snapshot; the snapshot is then freed.
  void Restore();
  WideString ObjectName;
  std::unique_ptr<TobObjectProperties> Props;

 protected:
  // Where the object stood in its grid's list, and putting a made object back there.
  virtual int32_t PlaceOf(const TobgObject& object) const { return -1; }
  virtual void PutBack(TobgObject& object, int32_t place) {}
  int32_t Place = -1;
};

// Columns come back at their place in the grid's column list too: outside bands that is where
// they show.
class TUndoColInstance : public TUndoObjInstance {
 public:
  using TUndoObjInstance::TUndoObjInstance;
  TobgObject* FindObject() const override;

 protected:
  int32_t PlaceOf(const TobgObject& object) const override;
  void PutBack(TobgObject& object, int32_t place) override;
};

// Bands come back at their place in the band list, which is the order they show in.
class TUndoBandInstance : public TUndoObjInstance {
 public:
  using TUndoObjInstance::TUndoObjInstance;
  TobgObject* FindObject() const override;

 protected:
  int32_t PlaceOf(const TobgObject& object) const override;
  void PutBack(TobgObject& object, int32_t place) override;
};

class TUndoNewColumn : public TUndoColInstance {
 public:
  explicit TUndoNewColumn(TobCustomDBGrid* grid);
  void Undo() override { Remove(); }
  void Redo() override { Restore(); }
};

class TUndoDropColumn : public TUndoColInstance {
 public:
  // Name and snapshot are taken at once.
  explicit TUndoDropColumn(TobgVerticalBar& column);
  void Undo() override { Restore(); }
  void Redo() override { Remove(); }
};

class TUndoNewBand : public TUndoBandInstance {
 public:
  explicit TUndoNewBand(TobCustomDBGrid* grid);
  void Undo() override { Remove(); }
  void Redo() override { Restore(); }
};

class TUndoDropBand : public TUndoBandInstance {
 public:
  explicit TUndoDropBand(TobgVerticalBar& band);
  void Undo() override { Restore(); }
  void Redo() override { Remove(); }
};
// ---- search ----
// "Show Only Matching Records" / "Show All Records"; made before the change.
class TUndoShowMatchingRecordsOnly : public TobgUndoItem {
 public:
  TUndoShowMatchingRecordsOnly(TobCustomDBGrid* grid, bool value);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
};
// ---- end of search ----

}  // namespace dozo
