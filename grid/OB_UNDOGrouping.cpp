#include "OB_UNDOGrouping.h"

#include <memory>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"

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
    : TobgUndoItem(col.Grid()), ColName(col.GetName()), Level(level), Grouping(!col.Grouped) {
  SetCaption((Grouping ? "Group by " : "Ungroup ") + WideToAnsi(col.GetCaption()));
  if (col.Grid()) OldExpansion = SaveGroupExpansion(*col.Grid());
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
  RestoreGroupExpansion(*Grid(), expansion);
}

void TUndoGroupColumn::Undo() { Apply(!Grouping, OldExpansion); }
void TUndoGroupColumn::Redo() { Apply(Grouping, NewExpansion); }

void TUndoGroupColumn::StoreNewExpansion() {
  if (Grid()) NewExpansion = SaveGroupExpansion(*Grid());
}

TUndoComplexGrouping::TUndoComplexGrouping(TobCustomDBGrid* grid, const AnsiString& caption)
    : TobgCompoundUndoItem(grid) {
  SetCaption(caption);
  if (grid) OldExpansion = SaveGroupExpansion(*grid);
}

void TUndoComplexGrouping::AddStep(TobgColumn& col, int32_t level) {
  Add(std::make_unique<TUndoGroupColumn>(col, level));
}

void TUndoComplexGrouping::Undo() {
  TobgCompoundUndoItem::Undo();
  if (Grid()) RestoreGroupExpansion(*Grid(), OldExpansion);
}

void TUndoComplexGrouping::Redo() {
  TobgCompoundUndoItem::Redo();
  if (Grid()) RestoreGroupExpansion(*Grid(), NewExpansion);
}

void TUndoComplexGrouping::StoreNewExpansion() {
  if (Grid()) NewExpansion = SaveGroupExpansion(*Grid());
}

}  // namespace dozo
