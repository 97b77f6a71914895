#pragma once
// Undoable commands that only the data grid has: the band caption row, summary bands, the
// expansion of the whole grouping tree, editing a formula column and the grid's colours.
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiTypes.h"
#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_Total.h"
#include "OB_UNDO.h"
#include "OB_UNDOGrouping.h"
#include "OB_Util.h"
#include "RtlStrings.h"

namespace dozo {

class TobDBGrid;
class TobgCol;
class TobgColumn;
class TobgComputableColumn;

class TUndoDBGridOperation : public TobgUndoItem {
 public:
  explicit TUndoDBGridOperation(TobDBGrid& grid);
  TobDBGrid& DBGrid() const;
};

class TUndoShowBands : public TUndoDBGridOperation {
 public:
  TUndoShowBands(TobDBGrid& grid, bool value);
  void Undo() override;
  void Redo() override;
  bool OldValue, NewValue;
};

// Summary bands of one grouped column (its name; empty: the grid's totals), found again by name.
class TUndoSummaryBandAction : public TUndoDBGridOperation {
 public:
  TUndoSummaryBandAction(TobDBGrid& grid, const TobgCol* groupCol);
  // False when the grouped column named is gone; *groupCol is nullptr for the grid's totals.
  bool FindGroupCol(TobgCol*& groupCol) const;
  WideString GroupColName;

  // A new summary row at index (the rows after it, with their definitions, move one on) and the
  // removal of one (the rows after it move back).
  static void InsertBand(TobDBGrid& grid, TobgCol* groupCol, int32_t index);
  static void DeleteBand(TobDBGrid& grid, TobgCol* groupCol, int32_t index);
};

class TUndoAddSummaryBand : public TUndoSummaryBandAction {
 public:
  TUndoAddSummaryBand(TobDBGrid& grid, const TobgCol* groupCol);
  void Undo() override;
  void Redo() override;
};

class TUndoDropSummaryBand : public TUndoSummaryBandAction {
 public:
  TUndoDropSummaryBand(TobDBGrid& grid, int32_t index, const TobgCol* groupCol);
  void Undo() override;
  void Redo() override;
  int32_t Index;
  struct TKept {
    WideString ColName;
    TobTotalRequest Request;
  };
  std::vector<TKept> Definitions;  // every column's definition for the dropped row
};

// The expansion flags of every group at creation; Undo puts them back.
class TUndoExpansion : public TUndoDBGridOperation {
 public:
  explicit TUndoExpansion(TobDBGrid& grid);
  void Undo() override;
  TobExpansionInfo Flags;
};

class TUndoExpandAll : public TUndoExpansion {
 public:
  explicit TUndoExpandAll(TobDBGrid& grid);
  void Redo() override;
};

class TUndoCollapseAll : public TUndoExpansion {
 public:
  explicit TUndoCollapseAll(TobDBGrid& grid);
  void Redo() override;
};

class TUndoSetExpandLevel : public TUndoExpansion {
 public:
  TUndoSetExpandLevel(TobDBGrid& grid, int32_t level);
  void Redo() override;
  int32_t Level;
};

// A formula column's formula and caption before and after an edit. The formulas are detached
// copies, never evaluated; the column binds them again when they are given back.
class TUndoEditColumn : public TobgUndoItem {
 public:
  TUndoEditColumn(TobgComputableColumn& column, const WideString& newCaption, const TobFunction& newFormula);
  void Undo() override;
  void Redo() override;
  WideString ColName;
  WideString OldCaption, NewCaption;
  std::shared_ptr<const TobFunction> OldFormula, NewFormula;

 private:
  void Apply(const TobFunction& formula, const WideString& caption);
};

// One regrouping of the data grid inside a column command: the grouped columns before and
// after it and the order of the columns (grouping moves columns to the front, ungrouping does
// not move them back), by name. Columns that are gone are left out when they are given back.
class TUndoDBGridGroups : public TUndoDBGridOperation {
 public:
  TUndoDBGridGroups(TobDBGrid& grid, const std::vector<TobgColumn*>& newGroups);
  void Undo() override;
  void Redo() override;
  // The column order after the regrouping, once it is made.
  void StoreNewOrder();
  std::vector<WideString> OldGroups, NewGroups, OldOrder, NewOrder;

 private:
  void Apply(const std::vector<WideString>& groups, const std::vector<WideString>& order);
};

// A data-grid command that makes, drops or regroups formula columns (the derived groupings,
// deleting a formula column). Its steps are replayed with the rebuild deferred, and the groups
// are rebuilt once after them, as the command itself does.
class TUndoDBGridColumnCommand : public TUndoComplexGrouping {
 public:
  TUndoDBGridColumnCommand(TobDBGrid& grid, const WideString& caption);

 protected:
  void BeforeSteps() override;
  void AfterSteps() override;

 private:
  bool deferred_ = false;
};

// The grid's five colours as one step. The colours are put back around the compound's own
// steps: the old ones before its steps are undone, the new ones after they are redone.
class TUndoGridSettings : public TobgCompoundUndoItem {
 public:
  struct TColors {
    TColor GridLine = 0, BandLine = 0, Alternate = 0, Background = 0, GroupingPanel = 0;
  };
  TUndoGridSettings(TobCustomDBGrid& grid, const TColors& newColors);
  static TColors Current(TobCustomDBGrid& grid);
  static void Apply(TobCustomDBGrid& grid, const TColors& colors);
  void BeforeUndo() override;
  void AfterRedo() override;
  TColors OldColors, NewColors;
};

}  // namespace dozo
