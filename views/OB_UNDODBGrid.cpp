#include "OB_UNDODBGrid.h"

#include <algorithm>

#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_GridHeaders.h"
#include "qelDictionary.h"

namespace dozo {

namespace {
WideString Tr(const char16_t* text) { return Translate(nullptr, text); }
}  // namespace

TUndoDBGridOperation::TUndoDBGridOperation(TobDBGrid& grid) : TobgUndoItem(&grid) {}

TobDBGrid& TUndoDBGridOperation::DBGrid() const {
  auto* grid = dynamic_cast<TobDBGrid*>(Grid());
  if (!grid) throw EInvalidCast(u"Invalid class typecast");
  return *grid;
}

// ---- band caption row ----

TUndoShowBands::TUndoShowBands(TobDBGrid& grid, bool value)
    : TUndoDBGridOperation(grid), OldValue(grid.AreBandsShown()), NewValue(value) {
  SetCaption("Show Bands");
}
void TUndoShowBands::Undo() { DBGrid().SetShowBands(OldValue); }
void TUndoShowBands::Redo() { DBGrid().SetShowBands(NewValue); }

// ---- summary bands ----

TUndoSummaryBandAction::TUndoSummaryBandAction(TobDBGrid& grid, const TobgCol* groupCol)
    : TUndoDBGridOperation(grid), GroupColName(groupCol ? groupCol->GetName() : WideString()) {}

bool TUndoSummaryBandAction::FindGroupCol(TobgCol*& groupCol) const {
  groupCol = nullptr;
  if (GroupColName.empty()) return true;
  groupCol = dynamic_cast<TobgCol*>(Grid()->FindColByName(GroupColName));
  return groupCol != nullptr;
}

namespace {
// Every column's definitions of the rows from..count-1 of the group column, read before a move.
std::vector<std::vector<TobTotalRequest>> ReadRows(TobDBGrid& grid, TobgCol* groupCol, int32_t from, int32_t count) {
  std::vector<std::vector<TobTotalRequest>> rows;
  for (TobgVerticalBar* b : grid.Cols) {
    rows.emplace_back();
    if (auto* c = dynamic_cast<TobgCol*>(b))
      for (int32_t i = from; i < count; ++i) rows.back().push_back(c->GetTotalInfo(i, groupCol));
  }
  return rows;
}
TobTotalRequest NodeRequest(TobTotalRequest r) {
  if (r.Kind == obtkTotalCount) r.Kind = obtkCount;  // what a definition holds
  return r;
}
}  // namespace

void TUndoSummaryBandAction::InsertBand(TobDBGrid& grid, TobgCol* groupCol, int32_t index) {
  const int32_t count = grid.GetSummaryRowCount(groupCol);
  index = std::clamp(index, 0, count);
  TGridUpdateBracket bracket(grid);
  const auto rows = ReadRows(grid, groupCol, index, count);
  grid.SetSummaryRowCount(groupCol, count + 1);
  for (int32_t k = 0; k < grid.Cols.Count(); ++k) {
    auto* c = dynamic_cast<TobgCol*>(grid.Cols.Bar(k));
    if (!c) continue;
    const auto& kept = rows[static_cast<size_t>(k)];
    c->SetTotalInfo(index, groupCol, TobTotalRequest{});
    for (size_t i = 0; i < kept.size(); ++i)
      c->SetTotalInfo(index + 1 + static_cast<int32_t>(i), groupCol, NodeRequest(kept[i]));
  }
  grid.SetModified(true);
}

void TUndoSummaryBandAction::DeleteBand(TobDBGrid& grid, TobgCol* groupCol, int32_t index) {
  const int32_t count = grid.GetSummaryRowCount(groupCol);
  if (index < 0 || index >= count) return;
  TGridUpdateBracket bracket(grid);
  const auto rows = ReadRows(grid, groupCol, index + 1, count);
  for (int32_t k = 0; k < grid.Cols.Count(); ++k) {
    auto* c = dynamic_cast<TobgCol*>(grid.Cols.Bar(k));
    if (!c) continue;
    const auto& kept = rows[static_cast<size_t>(k)];
    for (size_t i = 0; i < kept.size(); ++i) c->SetTotalInfo(index + static_cast<int32_t>(i), groupCol, NodeRequest(kept[i]));
    c->SetTotalInfo(count - 1, groupCol, TobTotalRequest{});
  }
  grid.SetSummaryRowCount(groupCol, count - 1);
  grid.SetModified(true);
}

TUndoAddSummaryBand::TUndoAddSummaryBand(TobDBGrid& grid, const TobgCol* groupCol)
    : TUndoSummaryBandAction(grid, groupCol) {
  SetCaption("New Summary Band");
}
void TUndoAddSummaryBand::Undo() {
  TobgCol* group;
  if (!FindGroupCol(group)) return;
  DeleteBand(DBGrid(), group, Grid()->GetSummaryRowCount(group) - 1);
}
void TUndoAddSummaryBand::Redo() {
  TobgCol* group;
  if (FindGroupCol(group)) InsertBand(DBGrid(), group, Grid()->GetSummaryRowCount(group));
}

TUndoDropSummaryBand::TUndoDropSummaryBand(TobDBGrid& grid, int32_t index, const TobgCol* groupCol)
    : TUndoSummaryBandAction(grid, groupCol), Index(index) {
  for (TobgVerticalBar* b : grid.Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b)) Definitions.push_back({c->GetName(), NodeRequest(c->GetTotalInfo(index, groupCol))});
  SetCaption("Drop Summary Band");
}
void TUndoDropSummaryBand::Undo() {
  TobgCol* group;
  if (!FindGroupCol(group)) return;
  TGridUpdateBracket bracket(Grid());
  InsertBand(DBGrid(), group, Index);
  for (const TKept& k : Definitions)
    if (auto* c = dynamic_cast<TobgCol*>(Grid()->FindColByName(k.ColName)); c && k.Request.Kind != obtkNone)
      c->SetTotalInfo(Index, group, k.Request);
}
void TUndoDropSummaryBand::Redo() {
  TobgCol* group;
  if (FindGroupCol(group)) DeleteBand(DBGrid(), group, Index);
}

// ---- expansion ----

TUndoExpansion::TUndoExpansion(TobDBGrid& grid) : TUndoDBGridOperation(grid) { grid.SaveExpansion(Flags); }
void TUndoExpansion::Undo() {
  TobExpansionInfo flags = Flags;
  DBGrid().RestoreExpansion(flags);
}

TUndoExpandAll::TUndoExpandAll(TobDBGrid& grid) : TUndoExpansion(grid) { SetCaption("Expand All"); }
void TUndoExpandAll::Redo() { DBGrid().ExpandAll(); }

TUndoCollapseAll::TUndoCollapseAll(TobDBGrid& grid) : TUndoExpansion(grid) { SetCaption("Collapse All"); }
void TUndoCollapseAll::Redo() { DBGrid().CollapseAll(); }

TUndoSetExpandLevel::TUndoSetExpandLevel(TobDBGrid& grid, int32_t level) : TUndoExpansion(grid), Level(level) {
  TobgColumn* column = level >= 0 && level < grid.GroupCount ? grid.TobCustomDBGrid::GetGroupColumns(level) : nullptr;
  if (column)
    SetCaption(Tr(u"View Data At Level ") + column->GetCaption());
  else
    SetCaption(Tr(u"View Data At Base Level"));
}
void TUndoSetExpandLevel::Redo() { DBGrid().SetExpandLevel(Level); }

// ---- formula column edit ----

TUndoEditColumn::TUndoEditColumn(TobgComputableColumn& column, const WideString& newCaption,
                                 const TobFunction& newFormula)
    : TobgUndoItem(column.Grid()),
      ColName(column.GetName()),
      OldCaption(column.GetCaption()),
      NewCaption(newCaption),
      OldFormula(column.GetFormula().Clone()),
      NewFormula(newFormula.Clone()) {
  SetCaption(u"Edit " + column.GetCaption());
}

void TUndoEditColumn::Apply(const TobFunction& formula, const WideString& caption) {
  // A formula column is named after its caption: the edit may have renamed it. The column is
  // the one of the kept name, else the formula column that shows the other caption.
  const WideString& other = &caption == &OldCaption ? NewCaption : OldCaption;
  auto* column = dynamic_cast<TobgComputableColumn*>(Grid()->FindColByName(ColName));
  if (!column)
    for (TobgVerticalBar* b : Grid()->Cols)
      if (auto* c = dynamic_cast<TobgComputableColumn*>(b); c && c->GetCaption() == other) column = c;
  if (!column) return;
  TGridUpdateBracket bracket(Grid());
  column->SetFormula(formula.Clone());
  // As the edit commands do: the field name, which formulas and groups bind to, stays.
  column->TobgColumn::SetCaption(caption);
  ColName = column->GetName();
  // The groups and the sort show the formula's values; inside a column command the rebuild is
  // deferred to its end.
  if (auto* grid = dynamic_cast<TobDBGrid*>(Grid())) grid->RebuildAfterColumnChange(0);
}

// ---- column commands ----

namespace {
std::vector<WideString> NamesOf(const std::vector<TobgColumn*>& columns) {
  std::vector<WideString> names;
  names.reserve(columns.size());
  for (TobgColumn* c : columns) names.push_back(c->GetName());
  return names;
}
std::vector<WideString> ColumnOrder(TobDBGrid& grid) {
  std::vector<WideString> names;
  for (TobgVerticalBar* b : grid.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(b)) names.push_back(c->GetName());
  return names;
}
}  // namespace

TUndoDBGridGroups::TUndoDBGridGroups(TobDBGrid& grid, const std::vector<TobgColumn*>& newGroups)
    : TUndoDBGridOperation(grid),
      OldGroups(NamesOf(grid.GetGroupColumns())),
      NewGroups(NamesOf(newGroups)),
      OldOrder(ColumnOrder(grid)) {}

void TUndoDBGridGroups::StoreNewOrder() { NewOrder = ColumnOrder(DBGrid()); }

void TUndoDBGridGroups::Apply(const std::vector<WideString>& groups, const std::vector<WideString>& order) {
  TobDBGrid& grid = DBGrid();
  std::vector<TobgColumn*> columns;
  for (const WideString& name : groups)
    if (auto* c = dynamic_cast<TobgColumn*>(grid.FindColByName(name))) columns.push_back(c);
  grid.GroupBy(columns);
  // The data columns that are found take the places data columns hold now, in the kept order;
  // the other bars stay where they are.
  std::vector<TobgVerticalBar*> kept;
  for (const WideString& name : order)
    if (auto* c = dynamic_cast<TobgColumn*>(grid.FindColByName(name))) kept.push_back(c);
  std::vector<TobgVerticalBar*> wanted;
  size_t next = 0;
  for (TobgVerticalBar* b : grid.Cols) {
    auto* c = dynamic_cast<TobgColumn*>(b);
    const bool keptOne = c && std::find(kept.begin(), kept.end(), b) != kept.end();
    wanted.push_back(keptOne && next < kept.size() ? kept[next++] : b);
  }
  for (int32_t i = 0; i < static_cast<int32_t>(wanted.size()); ++i) {
    const int32_t at = grid.Cols.IndexOf(wanted[static_cast<size_t>(i)]);
    if (at != i) grid.Cols.Move(at, i);
  }
  grid.WidthsDirty = grid.PositionsDirty = grid.HorzLayoutDirty = true;
}

void TUndoDBGridGroups::Undo() { Apply(OldGroups, OldOrder); }
void TUndoDBGridGroups::Redo() { Apply(NewGroups, NewOrder); }

TUndoDBGridColumnCommand::TUndoDBGridColumnCommand(TobDBGrid& grid, const WideString& caption)
    : TUndoComplexGrouping(&grid, caption) {}

void TUndoDBGridColumnCommand::BeforeSteps() {
  auto& grid = static_cast<TobDBGrid&>(*Grid());
  deferred_ = grid.RebuildDeferred;
  grid.RebuildDeferred = true;
}

void TUndoDBGridColumnCommand::AfterSteps() {
  auto& grid = static_cast<TobDBGrid&>(*Grid());
  grid.RebuildDeferred = deferred_;
  grid.RebuildAfterColumnChange(0);
}

void TUndoEditColumn::Undo() { Apply(*OldFormula, OldCaption); }
void TUndoEditColumn::Redo() { Apply(*NewFormula, NewCaption); }

// ---- grid colours ----

TUndoGridSettings::TColors TUndoGridSettings::Current(TobCustomDBGrid& grid) {
  TColors c;
  c.GridLine = grid.GridLineColor;
  c.BandLine = grid.BandLineColor;
  c.Alternate = grid.AlternateColor;
  c.Background = grid.Color();
  if (auto* db = dynamic_cast<TobDBGrid*>(&grid); db && db->Panel) c.GroupingPanel = db->Panel->GetColor();
  return c;
}

void TUndoGridSettings::Apply(TobCustomDBGrid& grid, const TColors& colors) {
  if (auto* db = dynamic_cast<TobDBGrid*>(&grid); db && db->Panel) db->Panel->SetColor(colors.GroupingPanel);
  grid.SetColor(colors.Background);
  grid.SetAlternateColor(colors.Alternate);
  grid.SetBandLineColor(colors.BandLine);
  grid.SetGridLineColor(colors.GridLine);
}

TUndoGridSettings::TUndoGridSettings(TobCustomDBGrid& grid, const TColors& newColors)
    : TobgCompoundUndoItem(&grid), OldColors(Current(grid)), NewColors(newColors) {
  SetCaption("Grid Settings");
}

void TUndoGridSettings::BeforeUndo() {
  TobgCompoundUndoItem::BeforeUndo();
  Apply(*Grid(), OldColors);
}

void TUndoGridSettings::AfterRedo() {
  // The reverse order of the undo.
  TobCustomDBGrid& g = *Grid();
  g.SetGridLineColor(NewColors.GridLine);
  g.SetBandLineColor(NewColors.BandLine);
  g.SetAlternateColor(NewColors.Alternate);
  g.SetColor(NewColors.Background);
  if (auto* db = dynamic_cast<TobDBGrid*>(&g); db && db->Panel) db->Panel->SetColor(NewColors.GroupingPanel);
  TobgCompoundUndoItem::AfterRedo();
}

}  // namespace dozo
