#pragma once
// Undoable commands of the grid and its bars. Each command is made by the operation that changes
// something, before the change: it reads the old state, keeps the new one and a caption. Items
// find their object again by name (bars may be destroyed and recreated in between); when it is
// gone the item does nothing. Undo and Redo run inside an update bracket with recording locked,
// so the setters they call record nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "AUNDO.h"
#include "GuiFont.h"
#include "GuiTypes.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TobCustomDBGrid;
class TobgBar;
class TobgRow;
class TobgVerticalBar;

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

class TUndoBarVisible : public TUndoBarOperation {
 public:
  TUndoBarVisible(TobgBar& bar, bool newValue);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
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
};

class TUndoVBarCaption : public TUndoBarOperation {
 public:
  TUndoVBarCaption(TobgVerticalBar& bar, const WideString& newCaption);
  void Undo() override;
  void Redo() override;
  WideString OldCaption, NewCaption;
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
  TobgUndoRowsVisible(TobCustomDBGrid* grid, const AnsiString& caption, bool visible);
  void AddRow(TobgRow& row);
  void Undo() override;
  void Redo() override;
  const std::vector<WideString>& RowNames() const { return rows_; }

 private:
  void Apply(bool visible);
  std::vector<WideString> rows_;
  bool visible_;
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
