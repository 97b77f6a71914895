#include "OB_UNDOGrouping.h"

#include <memory>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"

namespace dozo {

namespace {

void CollectExpansion(TobgGrouper& grouper, std::vector<bool>& out) {
  for (TobgRow* c : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(c)) {
      out.push_back(g->Expanded);
      CollectExpansion(*g, out);
    }
}

void ApplyExpansion(TobgGrouper& grouper, const std::vector<bool>& flags, size_t& at) {
  for (TobgRow* c : grouper.Children)
    if (auto* g = dynamic_cast<TobgGroup*>(c)) {
      if (at < flags.size() && g->Expanded != flags[at]) g->SetExpanded(flags[at]);
      ++at;
      ApplyExpansion(*g, flags, at);
    }
}

}  // namespace

std::vector<bool> SaveGroupExpansion(TobCustomDBGrid& grid) {
  std::vector<bool> out;
  if (auto* root = dynamic_cast<TobgGrouper*>(grid.GroupRoot.get())) CollectExpansion(*root, out);
  return out;
}

void RestoreGroupExpansion(TobCustomDBGrid& grid, const std::vector<bool>& flags) {
  auto* root = dynamic_cast<TobgGrouper*>(grid.GroupRoot.get());
  if (!root || flags.empty() || SaveGroupExpansion(grid).size() != flags.size()) return;
  TGridUpdateBracket bracket(grid);
  size_t at = 0;
  ApplyExpansion(*root, flags, at);
}

TUndoGroupColumn::TUndoGroupColumn(TobgColumn& col, int32_t level)
    : TobgUndoItem(col.Grid()), ColName(col.GetName()), Level(level), Grouping(!col.Grouped), OldSortOrder(col.SortOrder) {
  SetCaption((Grouping ? u"Group by " : u"Ungroup by ") + col.GetCaption());
  if (col.Grid()) OldExpansion = SaveGroupExpansion(*col.Grid());
  if (col.Grid()) OldWidths.Take(*col.Grid());
  if (col.Grid() && col.Grid()->SortColumn) {
    OldSortColumn = col.Grid()->SortColumn->GetName();
    OldSortColumnOrder = col.Grid()->SortColumn->SortOrder;
  }
}

TobgColumn* TUndoGroupColumn::FindColumn() const {
  if (!Grid() || ColName.empty()) return nullptr;
  for (TobgVerticalBar* b : Grid()->Cols)
    if (b && b->GetName() == ColName) return dynamic_cast<TobgColumn*>(b);
  return nullptr;
}

void TUndoGroupColumn::Apply(bool group, const std::vector<bool>& expansion) {
  TobgColumn* c = FindColumn();
  if (!c) return;
  if (group && !c->Grouped)
    Grid()->InsertGroupColumn(std::min(Level, Grid()->GroupCount), c);
  else if (!group && c->Grouped)
    Grid()->UngroupColumn(c);
  if (&expansion == &OldExpansion) {
    RestoreSort(*c);
    OldWidths.Restore(*Grid());
  }
  RestoreGroupExpansion(*Grid(), expansion);
}

// Undoing puts back the column's own sort order and the grid's sort column of before the change:
// ungrouping makes the column the sort column, grouping takes that role from it.
void TUndoGroupColumn::RestoreSort(TobgColumn& col) {
  TobCustomDBGrid& g = *Grid();
  auto* prev = OldSortColumn.empty() ? nullptr : dynamic_cast<TobgColumn*>(g.FindColByName(OldSortColumn));
  if (prev && prev->Grouped) prev = nullptr;
  if (col.Grouped) {
    if (col.SortOrder != OldSortOrder && OldSortOrder != 0) col.SetSortOrder(OldSortOrder);
  } else if (g.SortColumn == &col && &col != prev) {
    col.SetSortOrder(0);  // hands the rows back to storage order (or the groups' own)
  }
  if (!col.Grouped && &col != prev) col.SortOrder = OldSortOrder;  // not sorting: only its remembered order
  if (prev && (g.SortColumn != prev || prev->SortOrder != OldSortColumnOrder)) prev->SetSortOrder(OldSortColumnOrder);
}

void TUndoGroupColumn::Undo() { Apply(!Grouping, OldExpansion); }
void TUndoGroupColumn::Redo() { Apply(Grouping, NewExpansion); }

void TUndoGroupColumn::StoreNewExpansion() {
  if (Grid()) NewExpansion = SaveGroupExpansion(*Grid());
}

TUndoMoveGroupColumn::TUndoMoveGroupColumn(TobgColumn& col, int32_t newLevel)
    : TobgUndoItem(col.Grid()), ColName(col.GetName()), OldPosition(col.Grid()->Cols.IndexOf(&col)), NewLevel(newLevel) {
  SetCaption(u"Move " + col.GetCaption());
  OldExpansion = SaveGroupExpansion(*col.Grid());
}

TobgColumn* TUndoMoveGroupColumn::FindColumn() const { return dynamic_cast<TobgColumn*>(Grid()->FindColByName(ColName)); }

void TUndoMoveGroupColumn::Undo() {
  TobgColumn* c = FindColumn();
  if (!c || !c->Grouped) return;
  TGridUpdateBracket bracket(Grid());
  Grid()->MoveGroupColumn(c, OldPosition);
  RestoreGroupExpansion(*Grid(), OldExpansion);
}

void TUndoMoveGroupColumn::Redo() {
  TobgColumn* c = FindColumn();
  if (c && c->Grouped) Grid()->MoveGroupColumn(c, NewLevel);
}

void TUndoMoveGroupColumn::StoreNewExpansion() { NewExpansion = SaveGroupExpansion(*Grid()); }

TUndoComplexGrouping::TUndoComplexGrouping(TobCustomDBGrid* grid, const WideString& caption)
    : TobgCompoundUndoItem(grid) {
  SetCaption(caption);
  if (grid) OldExpansion = SaveGroupExpansion(*grid);
}

void TUndoComplexGrouping::AddStep(TobgColumn& col, int32_t level) {
  auto step = std::make_unique<TUndoGroupColumn>(col, level);
  step->DropExpansion();
  Add(std::move(step));
}

void TUndoComplexGrouping::AddMoveGroupColumn(TobgColumn& col, int32_t level) {
  auto step = std::make_unique<TUndoMoveGroupColumn>(col, level);
  step->DropExpansion();
  Add(std::move(step));
}

void TUndoComplexGrouping::AddNewGroupColumn(TobgColumn& col) {
  auto made = std::make_unique<TUndoNewColumn>(Grid());
  made->SetObject(col);
  Add(std::move(made));
  AddStep(col, Grid()->GroupCount);
}

namespace {
// After the steps the grouping panel shows the grouped columns again.
void DefaultPanelMode(TobCustomDBGrid* grid) {
  if (auto* panel = dynamic_cast<TobgGroupingPanel*>(grid->GroupingPanel); panel && panel->ItemsMode != 0)
    panel->SetItemsMode(0);
}
}  // namespace

void TUndoComplexGrouping::Undo() {
  BeforeSteps();
  try {
    TobgCompoundUndoItem::Undo();
  } catch (...) {
    AfterSteps();
    throw;
  }
  AfterSteps();
  if (!Grid()) return;
  DefaultPanelMode(Grid());
  RestoreGroupExpansion(*Grid(), OldExpansion);
}

void TUndoComplexGrouping::Redo() {
  BeforeSteps();
  try {
    TobgCompoundUndoItem::Redo();
  } catch (...) {
    AfterSteps();
    throw;
  }
  AfterSteps();
  if (!Grid()) return;
  DefaultPanelMode(Grid());
  RestoreGroupExpansion(*Grid(), NewExpansion);
}

void TUndoComplexGrouping::StoreNewExpansion() {
  if (Grid()) NewExpansion = SaveGroupExpansion(*Grid());
}

}  // namespace dozo
