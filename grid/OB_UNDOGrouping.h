#pragma once
// Undo of grouping changes: one column grouped or ungrouped at a level, and the compound step of
// an operation that groups or ungroups several columns. The items find their column again by
// name and keep the groups' expansion after the change, so that redo shows the tree as it was.
#include <cstdint>
#include <vector>

#include "OB_UNDO.h"
#include "RtlStrings.h"

namespace dozo {

class TobgColumn;
class TobCustomDBGrid;

// The expanded flags of every group, depth first; applied again only to a tree of the same shape.
std::vector<bool> SaveGroupExpansion(TobCustomDBGrid& grid);
void RestoreGroupExpansion(TobCustomDBGrid& grid, const std::vector<bool>& flags);

class TUndoGroupColumn : public TobgUndoItem {
 public:
  // Made before the change: a column not grouped yet is being grouped at level, a grouped one
  // is being ungrouped from it.
  TUndoGroupColumn(TobgColumn& col, int32_t level);
  void Undo() override;
  void Redo() override;
  void StoreNewExpansion();
  // The flags of a step inside a compound grouping are the compound's to restore.
  void DropExpansion() { OldExpansion.clear(), NewExpansion.clear(); }
  WideString ColName;
  int32_t Level;
  bool Grouping;  // the change groups the column
  uint8_t OldSortOrder = 0;
  // The grid's sort column before the change (empty: none) and its order: grouping and
  // ungrouping hand the sort column over, so undoing gives it back.
  WideString OldSortColumn;
  uint8_t OldSortColumnOrder = 0;
  TGridWidths OldWidths;
  std::vector<bool> OldExpansion, NewExpansion;

 private:
  TobgColumn* FindColumn() const;
  void Apply(bool group, const std::vector<bool>& expansion);
  void RestoreSort(TobgColumn& col);
};

// A grouped column moved to another grouping level.
class TUndoMoveGroupColumn : public TobgUndoItem {
 public:
  TUndoMoveGroupColumn(TobgColumn& col, int32_t newLevel);
  void Undo() override;
  void Redo() override;
  void StoreNewExpansion();
  void DropExpansion() { OldExpansion.clear(), NewExpansion.clear(); }
  WideString ColName;
  int32_t OldPosition, NewLevel;
  std::vector<bool> OldExpansion, NewExpansion;

 private:
  TobgColumn* FindColumn() const;
};

class TUndoComplexGrouping : public TobgCompoundUndoItem {
 public:
  TUndoComplexGrouping(TobCustomDBGrid* grid, const WideString& caption);
  TUndoComplexGrouping(TobCustomDBGrid* grid, const AnsiString& caption) : TUndoComplexGrouping(grid, AnsiToWide(caption)) {}
  // One step of the operation (the column before its change).
  void AddStep(TobgColumn& col, int32_t level);
  void AddGroupColumn(TobgColumn& col, int32_t level) { AddStep(col, level); }
  void AddMoveGroupColumn(TobgColumn& col, int32_t level);
  // A column the operation makes and then groups at the level after the grouped ones.
  void AddNewGroupColumn(TobgColumn& col);
  void Undo() override;
  void Redo() override;
  void StoreNewExpansion();
  std::vector<bool> OldExpansion, NewExpansion;

 protected:
  // Around the steps, before the panel and the expansion are put back: a grid that rebuilds its
  // groups once per command defers the rebuild here.
  virtual void BeforeSteps() {}
  virtual void AfterSteps() {}
};

}  // namespace dozo
