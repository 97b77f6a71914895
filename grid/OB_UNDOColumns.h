#pragma once
// Undoable commands on columns and bands. Each keeps the column's name and finds it again when
// undone or redone; a column that is gone makes the command do nothing.
#include <cstdint>

#include "OB_CONSTS.h"
#include "OB_GridColumns.h"
#include "OB_UNDO.h"

namespace dozo {

class TobgListBand;

class TUndoColOperation : public TobgUndoItem {
 public:
  explicit TUndoColOperation(TobgCol& col);
  TobgCol* FindCol() const;
  TobgColumn* FindColumn() const;
  WideString ColName;
};

class TUndoColFormat : public TUndoColOperation {
 public:
  TUndoColFormat(TobgCol& col, const TobFormatRec& format);
  void Undo() override;
  void Redo() override;
  TobFormatRec OldFormat, NewFormat;
};

class TUndoColSummaryFormat : public TUndoColOperation {
 public:
  TUndoColSummaryFormat(TobgCol& col, const TobFormatRec& format, uint8_t kind);
  void Undo() override;
  void Redo() override;
  uint8_t Kind;
  TobFormatRec OldFormat, NewFormat;
};

class TUndoColTotalInfo : public TUndoColOperation {
 public:
  TUndoColTotalInfo(TobgCol& col, const TobTotalRequest& request, const TobgCol* groupCol, int32_t summaryIndex);
  void Undo() override;
  void Redo() override;
  int32_t SummaryIndex;
  WideString GroupColName;
  TobTotalRequest OldRequest, NewRequest;

 private:
  void Apply(const TobTotalRequest& request);
};

class TUndoColHideSummaryZeroes : public TUndoColOperation {
 public:
  TUndoColHideSummaryZeroes(TobgCol& col, bool value);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
};

class TUndoColWordWrap : public TUndoColOperation {
 public:
  TUndoColWordWrap(TobgCol& col, bool value);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
};

class TUndoColMvSeparator : public TUndoColOperation {
 public:
  TUndoColMvSeparator(TobgCol& col, const AnsiString& s);
  void Undo() override;
  void Redo() override;
  AnsiString OldValue, NewValue;
};

// Band, line and position of a column, the band found again by name.
class TUndoColPosition : public TUndoColOperation {
 public:
  TUndoColPosition(TobgCol& col, int32_t rowIndex, int32_t colIndex, TobgListBand* band);
  void Undo() override;
  void Redo() override;
  WideString OldBand, NewBand;
  int32_t OldRow, OldCol, NewRow, NewCol;
  TGridWidths OldWidths;

 private:
  void Apply(const WideString& band, int32_t row, int32_t col, bool redo);
};

class TUndoColumnSortOrder : public TUndoColOperation {
 public:
  TUndoColumnSortOrder(TobgColumn& column, uint8_t order);
  void Undo() override;
  void Redo() override;
  uint8_t NewOrder;
  WideString PrevName;  // the previous sort column (or the grouped column itself); empty: none
  uint8_t PrevOrder = 0;
  uint8_t OwnOrder = 0;  // the column's own order before the step
  TColumnWidths OldWidths;  // the arrow widens the column
};

class TUndoSortByColumn : public TUndoColOperation {
 public:
  TUndoSortByColumn(TobgColumn& column, uint8_t kind, const TobgCol* sortByCol);
  void Undo() override;
  void Redo() override;
  uint8_t OldKind, NewKind;
  WideString OldCol, NewCol;

 private:
  void Apply(uint8_t kind, const WideString& col);
};

}  // namespace dozo
