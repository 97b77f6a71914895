#include "OB_GridGroups.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "OB_Grid.h"
#include "RtlMath.h"
#include "OB_GridDataRows.h"
#include "OB_GridThreads.h"
#include "OB_Filter.h"
#include "OB_Function.h"
#include "OB_Locale.h"
#include "OB_Storage.h"
#include "OB_Util.h"
#include "OB_UtilPaint.h"
#include "SRF_Funcs.h"
#include "SRF_Reader.h"
#include "SRF_Utils.h"
#include "qelLocale.h"
#include "OB_GridExport.h"

namespace dozo {

namespace {

std::atomic<bool> gConsoleProcess{false};

int32_t Zoom(const TobCustomDBGrid& g) { return g.IsZoomedOutput() ? g.PrintZoom : g.ScreenZoom; }

// The grouping level of a column: its position among the grid's grouped columns, -1 when not
// grouped.
int32_t GroupLevelOf(const TobCustomDBGrid& g, const TobgVerticalBar* col) {
  int32_t level = 0;
  for (TobgVerticalBar* c : g.Cols) {
    if (!c->IsGrouped()) continue;
    if (c == col) return level;
    ++level;
  }
  return -1;
}

// Runs f in an update bracket of the grid (closed also when f raises).
template <class F>
void InUpdate(TobCustomDBGrid& g, F&& f) {
  TGridUpdateBracket bracket(g);
  f();
}

bool Contains(const TobgRow& row, int32_t y) { return row.GetTop() < y && y <= row.GetBottom(); }

}  // namespace

void StartupGridRows() {
  TobGridRowClasses classes;
  classes.TitlePanel = [](TobCustomDBGrid& g) -> std::unique_ptr<TobgRow> { return std::make_unique<TobgTitlePanel>(&g); };
  classes.GroupRoot = [](TobCustomDBGrid& g) -> std::unique_ptr<TobgRow> { return std::make_unique<TobgGroupRoot>(&g); };
  SetGridRowClasses(std::move(classes));
}

void SetGridConsoleProcess(bool value) { gConsoleProcess.store(value); }
bool GridConsoleProcess() { return gConsoleProcess.load(); }

WideString GroupCountText(int32_t count, const TobLocality& locality) {
  const WideString n = TobLocale(locality).FormatIntegerValue(count, DefaultFormatRec);
  return u" (" + n + (count < 2 ? u" item)" : u" items)");
}

// ---- TobgGrouper -----------------------------------------------------------------------------------------

TobgGrouper::TobgGrouper(TobCustomDBGrid* grid, TobgCol* groupColumn)
    : TobgControlRow(grid), GroupColumn(groupColumn) {
  Expanded = grid->BehaviourOptions.Contains(boExpandGroupsWhenGrouping);
  Totals.SetMultiValue(grid->HasMvTotals);
}

TobgGrouper::~TobgGrouper() {
  // A freed group frees the groups below it (the builder frees a level with ClearChildren);
  // data rows stay with the grid.
  ClearChildren();
  Summaries.Clear();
}

int32_t TobgGrouper::Level() const { return GroupColumn ? GroupLevelOf(*Grid(), GroupColumn) : -1; }

bool TobgGrouper::CanExpand() const { return !GroupColumn || Level() < Grid()->MaxExpandLevel; }

void TobgGrouper::AddChild(TobgRow* row) {
  Children.Add(row);
  row->Parent = this;
  // Rows added while a worker owns the grid advance the position without reporting it.
  Grid()->StepProgress(Grid()->ThreadIdle);
}

void TobgGrouper::AddChildrenFrom(const std::vector<TobgRow*>& rows) {
  Children.SetCapacity(Children.Count() + static_cast<int32_t>(rows.size()));
  for (TobgRow* r : rows) AddChild(r);
}

void TobgGrouper::ClearChildren() {
  if (Children.Empty()) return;
  // The background sizing walks these rows: it stops before they go.
  if (Grid()) StopSizingThread(*Grid());
  // Taken over, not copied: a rebuild frees one grouper per group.
  std::vector<TobgRow*> old;
  old.swap(Children.Raw());
  Children.Clear();
  for (TobgRow* r : old)
    if (!r->AsDataRow()) delete r;
}

void TobgGrouper::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  TobgBar::SetColor(color);
  Color = color;
  DefaultColor = color == g.Color();
  if (g.UniformRowFormat && !g.ApplyingKindFormat)
    g.SetColorForKinds(RowKindBit(GetRowKind()), color);
  else if (GetVisible())
    UpdateLayout();
  g.SetModified(true);
}

void TobgGrouper::ResetColor(bool recordUndo) {
  TobCustomDBGrid& g = *Grid();
  if (DefaultColor) return;
  DefaultColor = true;
  Color = g.FixedColor;
  if (g.UniformRowFormat && !g.ApplyingKindFormat) {
    const bool old = g.ApplyingKindFormat;
    g.ApplyingKindFormat = true;
    if (g.GroupRoot) g.GroupRoot->ResetColorForKinds(RowKindBit(GetRowKind()), recordUndo);
    g.ApplyingKindFormat = old;
    g.UpdateLayout();
  } else if (GetVisible()) {
    UpdateLayout();
  }
  g.SetModified(true);
}

bool TobgGrouper::IsIncludedIn(const TobOutputTarget& target) const {
  if (TobgBar::IsIncludedIn(target)) return true;
  if (!(GetVisible() || !Parent) || !RowKindIn(GetRowKind(), target.RowKinds)) return false;
  for (TobgRow* c : Children)
    if (c->IsIncludedIn(target)) return true;
  return false;
}

void TobgGrouper::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  for (TobgRow* c : Children)
    if (c->IsIncluded()) c->Print(canvas, walk);
}

void TobgGrouper::Export(TobDBGridExport& exporter) {
  if (auto* group = dynamic_cast<TobgGroup*>(this); group && IsIncludedIn(exporter)) exporter.WriteGroupRow(group);
  if (Expanded)
    for (TobgRow* c : Children) c->Export(exporter);
  for (TobgRow* s : Summaries) s->Export(exporter);
}

// The kind walks: the row's own test, then every child and every summary row.
template <class F>
void TobgGrouper::ForChildrenAndSummaries(F&& f) {
  for (TobgRow* c : Children) f(*c);
  for (TobgRow* s : Summaries) f(*s);
}
void TobgGrouper::SetColorForKinds(TobRowKinds kinds, TColor color) {
  TobgRow::SetColorForKinds(kinds, color);
  ForChildrenAndSummaries([&](TobgRow& r) { r.SetColorForKinds(kinds, color); });
}
void TobgGrouper::ResetColorForKinds(TobRowKinds kinds, bool recordUndo) {
  TobgRow::ResetColorForKinds(kinds, recordUndo);
  ForChildrenAndSummaries([&](TobgRow& r) { r.ResetColorForKinds(kinds, recordUndo); });
}
void TobgGrouper::SetFontForKinds(TobRowKinds kinds, const TFont& font) {
  TobgRow::SetFontForKinds(kinds, font);
  ForChildrenAndSummaries([&](TobgRow& r) { r.SetFontForKinds(kinds, font); });
}
void TobgGrouper::ResetFontForKinds(TobRowKinds kinds, bool recordUndo) {
  TobgRow::ResetFontForKinds(kinds, recordUndo);
  ForChildrenAndSummaries([&](TobgRow& r) { r.ResetFontForKinds(kinds, recordUndo); });
}

bool TobgGrouper::Search(const TobSearchCriteria& criteria, TobgCol* col) {
  bool found = false;
  for (TobgRow* c : Children)
    if (c->GetVisible() && c->Search(criteria, col)) found = true;
  if (found && !Expanded) SetExpanded(true);
  return found;
}

void TobgGrouper::VisitCells(TobCellVisitor& visitor, TobgCol* col) {
  for (TobgRow* c : Children) c->VisitCells(visitor, col);
}

void TobgGrouper::UpdateDefaultColor() {
  for (TobgRow* s : Summaries) s->UpdateDefaultColor();
  for (TobgRow* c : Children) c->UpdateDefaultColor();
}

void TobgGrouper::ApplyDistinct(TobgCol* col, bool flag, TobDistinctState& seen) {
  // Distinctness is judged within the groups of the given column.
  if (GroupColumn && col == GroupColumn) seen.Reset();
  for (TobgRow* c : Children) c->ApplyDistinct(col, flag, seen);
}

void TobgGrouper::InvertSelection() {
  for (TobgRow* c : Children)
    if (c->GetVisible()) c->InvertSelection();
}

void TobgGrouper::AddSummaryRow(TobgCol* groupCol) { InsertSummaryRow(groupCol, Summaries.Count()); }

void TobgGrouper::InsertSummaryRow(TobgCol* groupCol, int32_t index) {
  if (groupCol && GroupColumn == groupCol) {
    Summaries.Add(new TobgGroupFooter(this));
    return;
  }
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) g->InsertSummaryRow(groupCol, index);
}

void TobgGrouper::DeleteSummaryRow(TobgCol* groupCol, int32_t index) {
  if (GroupColumn == groupCol) {
    if (index < 0)
      Summaries.Clear();
    else if (index < Summaries.Count())
      Summaries.Delete(index);
    return;
  }
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) g->DeleteSummaryRow(groupCol, index);
}

TobgRow* TobgGrouper::RowAtY(int32_t y, bool deep) { return RowAtYUpTo(y, deep, Children.Count() - 1); }

TobgRow* TobgGrouper::RowAtYUpTo(int32_t y, bool deep, int32_t last) {
  int32_t lo = 0, hi = std::min(last, Children.Count() - 1);
  const int32_t end = hi;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    TobgRow* child = Children.Bar(mid);
    if (child->GetTop() >= y) {
      hi = mid - 1;
      continue;
    }
    lo = mid + 1;
    if (child->GetBottom() >= y && child->GetVisible()) return child;
    if (auto* g = child->AsGrouper()) {
      TobgRow* next = mid < end ? Children.Bar(mid + 1) : nullptr;
      if (hi == mid || !next || next->GetTop() >= y) {
        if (TobgRow* r = g->RowAtY(y, deep)) return r;
      }
    }
  }
  if (TobgRow* child = lo <= end ? Children.Bar(lo) : nullptr) {
    if (child->GetVisible()) {
      if (Contains(*child, y)) return child;
      if (auto* g = child->AsGrouper()) return g->RowAtY(y, deep);
    }
  }
  return nullptr;
}

void TobgGrouper::GetExpansionFlags(bool& allExpanded, bool& allCollapsed, bool& uniform) {
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) g->GetExpansionFlags(allExpanded, allCollapsed, uniform);
}

void TobgGrouper::GetExpandDepth(int32_t& collapsedDepth, int32_t& expandedDepth, bool& uniform, bool includeHidden,
                                 int32_t depth) {
  if (Expanded && depth < collapsedDepth) {
    expandedDepth = std::max(expandedDepth, depth);
    for (TobgRow* c : Children) {
      auto* g = c->AsGrouper();
      if (g && (includeHidden || g->GetVisible()))
        g->GetExpandDepth(collapsedDepth, expandedDepth, uniform, includeHidden, depth + 1);
    }
  } else if (!Expanded && expandedDepth < depth) {
    if (collapsedDepth == INT32_MAX)
      collapsedDepth = depth;
    else if (depth != collapsedDepth)
      uniform = false;
  } else {
    uniform = false;
  }
}

void TobgGrouper::Renumber(int32_t& count) {
  TobCustomDBGrid& g = *Grid();
  if (g.NumberingMode != nmThrough) count = 0;
  numberBase_ = count;
  RowNumberShift = 0;
  int32_t rank = 0, rows = 0;
  bool groups = false;
  // Without a "matching only" search every row passes the search filter.
  const bool allPassSearch = !g.ShowMatchingOnly || g.SearchHits.Empty();
  // Data rows first: most children are rows of the deepest groups. Rows of the plain class
  // (nearly all) are tested without virtual calls: their visibility and kind are known here.
  for (TobgRow* c : Children) {
    if (typeid(*c) == typeid(TobgTrueDataRow)) {
      auto* row = static_cast<TobgTrueDataRow*>(c);
      if (!row->Visible || !row->RejectedBy.IsEmpty() || (!allPassSearch && !row->PassesSearchFilter())) continue;
      row->SeqNumber = ++count;
      ++rows;
      ++g.NumberingCounters[0];
    } else if (auto* row = c->AsDataRow()) {
      if (!row->GetVisible()) continue;
      row->SeqNumber = ++count;
      ++rows;
      ++g.NumberingCounters[row->IsMvClone() ? 1 : 0];
    } else if (auto* grouper = c->AsGrouper()) {
      groups = true;
      if (grouper->GetVisible()) grouper->Number = ++rank;
      grouper->Renumber(count);
    }
  }
  shownRows_ = rows;
  rowsOnly_ = !groups;
  mixedChildren_ = groups && rows > 0;
}

bool TobgGrouper::RenumberGroups(int32_t& count) {
  if (mixedChildren_) return false;
  if (Grid()->NumberingMode != nmThrough) count = 0;
  RowNumberShift = count - numberBase_;
  if (rowsOnly_) {
    count += shownRows_;
    return true;
  }
  int32_t rank = 0;
  for (TobgRow* c : Children)
    if (auto* grouper = c->AsGrouper()) {
      if (grouper->GetVisible()) grouper->Number = ++rank;
      if (!grouper->RenumberGroups(count)) return false;
    }
  return true;
}

void TobgGrouper::ExpandAll(TobgGrouper& grouper) {
  grouper.SetExpanded(true);
  for (TobgRow* c : grouper.Children)
    if (auto* g = c->AsGrouper()) ExpandAll(*g);
}

void TobgGrouper::CollapseAll(TobgGrouper& grouper) {
  grouper.SetExpanded(false);
  for (TobgRow* c : grouper.Children)
    if (auto* g = c->AsGrouper()) CollapseAll(*g);
}

void TobgGrouper::ExpandToLevel(TobgGrouper& grouper, int32_t level, int32_t depth, bool keepCollapsed) {
  if (depth == level) {
    CollapseAll(grouper);
    return;
  }
  if (!keepCollapsed) grouper.SetExpanded(true);
  for (TobgRow* c : grouper.Children)
    if (auto* g = c->AsGrouper()) ExpandToLevel(*g, level, depth + 1, keepCollapsed);
}

bool TobgGrouper::FocusFirstOfKinds(TobRowKinds kinds) {
  TobCustomDBGrid& g = *Grid();
  if (GetVisible() && CanFocus() && RowKindIn(GetRowKind(), kinds)) {
    g.SetCurrentRow(this);
    return true;
  }
  if (!Expanded) return false;
  for (TobgRow* c : Children) {
    if (auto* grouper = c->AsGrouper()) {
      if (grouper->FocusFirstOfKinds(kinds)) return true;
    } else if (c->GetVisible() && c->CanFocus() && RowKindIn(c->GetRowKind(), kinds)) {
      g.SetCurrentRow(c);
      return true;
    }
  }
  return false;
}

bool TobgGrouper::FocusLast() {
  TobCustomDBGrid& g = *Grid();
  if (Expanded) {
    for (int32_t i = Children.Count() - 1; i >= 0; --i) {
      TobgRow* c = Children.Bar(i);
      if (auto* grouper = c->AsGrouper()) {
        if (grouper->FocusLast()) return true;
      } else if (c->GetVisible() && c->CanFocus()) {
        g.SetCurrentRow(c);
        return true;
      }
    }
  }
  if (GetVisible() && CanFocus()) {
    g.SetCurrentRow(this);
    return true;
  }
  return false;
}

void TobgGrouper::ResetDefaultColors() {
  TobCustomDBGrid& g = *Grid();
  if (DefaultColor) Color = g.FixedColor;
  for (TobgRow* s : Summaries)
    if (s->DefaultColor) s->Color = g.FixedColor;
  for (TobgRow* c : Children)
    if (auto* grouper = c->AsGrouper()) grouper->ResetDefaultColors();
}

WideString TobgGrouper::GetNumberText() const {
  const int32_t style = GroupColumn && GroupColumn->NumberingStyle != 0 ? GroupColumn->NumberingStyle
                                                                        : Grid()->NumberingStyle;
  return AnsiToWide(NumberText(Number, style));
}

int32_t TobgGrouper::GetSummaryRowCount(TobgCol* col) {
  if (GroupColumn == col) return Summaries.Count();
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) return g->GetSummaryRowCount(col);
  return 0;
}

void TobgGrouper::SetSummaryRowCount(TobgCol* col, int32_t n) {
  TobCustomDBGrid& g = *Grid();
  TobgGrouper& root = g.GroupRoot ? static_cast<TobgGrouper&>(*g.GroupRoot) : *this;
  InUpdate(g, [&] {
    for (int32_t guard = 0; guard < 64; ++guard) {
      const int32_t have = root.GetSummaryRowCount(col);
      if (have == n) break;
      if (have < n)
        root.AddSummaryRow(col);
      else
        root.DeleteSummaryRow(col, have - 1);
      if (root.GetSummaryRowCount(col) == have) break;  // no grouper of that column
    }
  });
}

bool TobgGrouper::SizingStopRequested(bool inThread) const {
  if (!inThread) return false;
  TThread* t = Grid()->SizingThread;
  return !t || t->Terminated();
}

int32_t TobgGrouper::LayoutChildren(int32_t pos, bool addChildren, bool useKindHeight, bool inThread) {
  int32_t height = 0;
  for (TobgRow* c : Children) {
    if (SizingStopRequested(inThread)) return height;
    c->Top = pos;
    if (c->GetVisible()) {
      const int32_t h = c->GetCalcHeight(useKindHeight, inThread);
      if (addChildren) {
        height += h;
        pos += h;
      }
    } else {
      c->HeightInvalid = c->IsHeightInvalid();
    }
  }
  for (TobgRow* s : Summaries) {
    if (SizingStopRequested(inThread)) return height;
    s->Top = pos;
    if (s->GetVisible()) {
      const int32_t h = s->GetCalcHeight(useKindHeight, inThread);
      height += h;
      pos += h;
    }
  }
  return height;
}

// ---- totals ----------------------------------------------------------------------------------------------

namespace {

uint8_t TotalValueType(const TobgCol& col) {
  const uint8_t type = col.GetTypeClass();
  if (col.MvDisplay.Mode != 255 && IsMultiValueDozoType(type)) return MvTypeToItemType(type);
  return type;
}

}  // namespace

TobTotal& TobgGrouper::FreshTotal(TobgCol& col) {
  // A total just made is reset already: a pass over a new grouping makes one per group.
  TobTotalNode* node = Totals.FindTotalNode(col.Id);
  if (node && node->Total)
    node->Total->Reset();
  else
    node = Totals.GetTotalNode(col.Id, LevelKey(), TotalValueType(col));
  node->Total->Level = LevelKey();
  computed_.insert(col.Id);
  return *node->Total;
}

TobTotal& TobgGrouper::GetTotal(TobgCol& col) {
  TobCustomDBGrid& grid = *Grid();
  if (Totals.MultiValue() != grid.HasMvTotals)
    if (TobgGrouper* root = grid.GroupRoot ? grid.GroupRoot->AsGrouper() : nullptr) root->ResetTotals();
  TobTotalNode* node = Totals.GetTotalNode(col.Id, LevelKey(), TotalValueType(col));
  if (!computed_.count(col.Id)) {
    TobCustomDBGrid& g = *Grid();
    if (auto* root = dynamic_cast<TobgGroupRoot*>(g.GroupRoot.get()))
      root->CalcColumnTotals(col);
    node = Totals.GetTotalNode(col.Id, LevelKey(), TotalValueType(col));
    // A grouper the pass left out (a hidden one) still ends its distinct count.
    node->Total->FinishDistinctCount();
    computed_.insert(col.Id);
  }
  return *node->Total;
}

void TobgGrouper::GetTotalValue(TobgCol& col, const TobTotalRequest& definition, Variant& value,
                                TobgSummary* summary) {
  if (definition.Kind == obtkFormula) {
    TDozoVariant v;
    GetTotalDozoValue(col, definition, v, summary);
    value = DozoVariantToVariant(v);
    return;
  }
  if (definition.Kind == obtkNone) {
    value = Variant();
    return;
  }
  value = TotalValueAsVariant(GetTotal(col), definition);
}

void TobgGrouper::GetTotalDozoValue(TobgCol& col, const TobTotalRequest& definition, TDozoVariant& value,
                                    TobgSummary* summary) {
  if (definition.Kind == obtkFormula) {
    // Formula totals are evaluated by the views built on the grid; without a summary row there
    // is nothing to evaluate on.
    value = TDozoVariant{};
    if (!summary && Summaries.Empty()) return;
    if (const TobFormulaTotalEvaluator& eval = FormulaTotalEvaluator())
      eval(col, summary ? *summary : *Summaries.Items(0), value);
    return;
  }
  value = GetTotal(col).GetValue(definition);
}

void TobgGrouper::ResetTotals() {
  Totals.Clear();
  Totals.SetMultiValue(Grid()->HasMvTotals);
  computed_.clear();
  captionRows_ = -1;
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) g->ResetTotals();
}

void TobgGrouper::FinishDistinctCounts(TobgCol& col) {
  if (TobTotalNode* n = Totals.FindTotalNode(col.Id)) n->Total->FinishDistinctCount();
  for (TobgRow* c : Children)
    if (auto* g = c->AsGrouper()) g->FinishDistinctCounts(col);
}

TobTotal& TobgGrouper::ComputeTotals(TobgCol& col, TobDataStorage& storage, int32_t field,
                                     const TobMvPosition& position) {
  TobTotal& total = FreshTotal(col);
  TDozoVariant value;
  for (TobgRow* c : Children) {
    if (!c->GetVisible()) continue;
    if (auto* g = c->AsGrouper()) {
      // Merged into this total, the child's distinct values are done with.
      TobTotal& child = g->ComputeTotals(col, storage, field, position);
      total.AddTotal(child, true);
      child.FinishDistinctCount();
    } else if (auto* row = c->AsDataRow()) {
      try {
        storage.GetValueInto(row->RecordNo, field, position, value);
      } catch (const EIncorrectFuncParam&) {
        continue;
      }
      total.AddValue(value);
    }
  }
  return total;
}

TobTotal& TobgGrouper::ComputeItemTotals(TobgCol& col, TobDataStorage& storage, int32_t field) {
  TobTotal& total = FreshTotal(col);
  TDozoVariant value, item;
  for (TobgRow* c : Children) {
    if (!c->GetVisible()) continue;
    if (auto* g = c->AsGrouper()) {
      // Merged into this total, the child's distinct values are done with.
      TobTotal& child = g->ComputeItemTotals(col, storage, field);
      total.AddTotal(child, true);
      child.FinishDistinctCount();
    } else if (auto* row = c->AsDataRow()) {
      try {
        storage.GetValueInto(row->RecordNo, field, WholeValuePosition, value);
      } catch (const EIncorrectFuncParam&) {
        continue;
      }
      if (value.IsNull || !IsMultiValueDozoType(value.DataType)) {
        total.AddValue(value);
        continue;
      }
      const uint8_t itemType = MvTypeToItemType(value.DataType);
      for (size_t i = 0; i < value.ItemCount(); ++i) {
        static_cast<TDozoValueBase&>(item) = (*value.Items)[i];
        item.DataType = itemType;
        total.AddValue(item);
      }
    }
  }
  return total;
}

TobTotal& TobgGrouper::ComputeRowCounts(TobgCol& col) {
  TobTotal& total = FreshTotal(col);
  for (TobgRow* c : Children) {
    if (!c->GetVisible()) continue;
    if (auto* g = c->AsGrouper()) {
      // Merged into this total, the child's distinct values are done with.
      TobTotal& child = g->ComputeRowCounts(col);
      total.AddTotal(child, true);
      child.FinishDistinctCount();
    } else if (auto* row = c->AsDataRow()) {
      ++total.TotalCount;
      if (!col.IsCellEmpty(*row)) ++total.Count;
    }
  }
  return total;
}

TobTotal& TobgGrouper::ComputeMvTotals(TobgCol& col, TobDataStorage& storage, int32_t field,
                                       std::vector<TobMvTotal*>& chain) {
  auto& total = static_cast<TobMvTotal&>(FreshTotal(col));
  if (!chain.empty()) chain.back()->AddChild(total);
  chain.push_back(&total);
  TDozoVariant value, item;
  auto add = [&](const TDozoVariant& v, int32_t record, int32_t index) {
    for (TobMvTotal* t : chain) t->AddItem(v, record, index);
  };
  for (TobgRow* c : Children) {
    if (!c->GetVisible()) continue;
    if (TobgGrouper* g = c->AsGrouper()) {
      g->ComputeMvTotals(col, storage, field, chain);
      continue;
    }
    TobgDataRow* row = c->AsDataRow();
    if (!row) continue;
    try {
      storage.GetValueInto(row->RecordNo, field, WholeValuePosition, value);
    } catch (const EIncorrectFuncParam&) {
      continue;
    }
    if (value.IsNull || !IsMultiValueDozoType(value.DataType)) {
      add(value, row->RecordNo, MvSingleValueItem);
      continue;
    }
    const uint8_t itemType = MvTypeToItemType(value.DataType);
    auto addItem = [&](size_t i) {
      TDozoVariant raw;
      static_cast<TDozoValueBase&>(raw) = (*value.Items)[i];
      raw.DataType = itemType;
      CopyDozoValue(raw, itemType, item);
      add(item, row->RecordNo, static_cast<int32_t>(i));
    };
    if (col.MvDisplay.Mode == 0) {
      const size_t i = static_cast<size_t>(row->ItemIndexOf(col));
      if (i < value.ItemCount()) addItem(i);
    } else {
      for (size_t i = 0; i < value.ItemCount(); ++i) addItem(i);
    }
  }
  chain.pop_back();
  return total;
}

TobTotal& TobgGrouper::ComputeCellTotals(TobgCol& col) {
  TobTotal& total = FreshTotal(col);
  TDozoVariant value;
  for (TobgRow* c : Children) {
    if (!c->GetVisible()) continue;
    if (auto* g = c->AsGrouper()) {
      // Merged into this total, the child's distinct values are done with.
      TobTotal& child = g->ComputeCellTotals(col);
      total.AddTotal(child, true);
      child.FinishDistinctCount();
    } else if (auto* row = c->AsDataRow()) {
      try {
        col.GetCellValue(*row, value);
      } catch (const EIncorrectFuncParam&) {
        continue;
      }
      total.AddValue(value);
    }
  }
  return total;
}

// ---- TobgGroupRoot ----------------------------------------------------------------------------------------

TobgGroupRoot::TobgGroupRoot(TobCustomDBGrid* grid, bool crossTab) : TobgGrouper(grid, nullptr) {
  Visible = false;
  Focusable = false;
  Expanded = true;
  grid->Rows = &Children;
  if (!crossTab) Summaries.Add(new TobgReportFooter(this));
}

TobgGroupRoot::~TobgGroupRoot() {
  TobCustomDBGrid* g = Grid();
  if (g && g->Rows == &Children) g->Rows = nullptr;
}

void TobgGroupRoot::AddSummaryRow(TobgCol* groupCol) {
  InUpdate(*Grid(), [&] {
    InsertSummaryRow(groupCol, groupCol ? GetSummaryRowCount(groupCol) : Summaries.Count());
    UpdateLayout();
  });
}

void TobgGroupRoot::InsertSummaryRow(TobgCol* groupCol, int32_t index) {
  TobCustomDBGrid& g = *Grid();
  InUpdate(g, [&] {
    if (groupCol) {
      TobgGrouper::InsertSummaryRow(groupCol, index);
    } else {
      auto* footer = new TobgReportFooter(this);
      if (!Summaries.Empty()) {
        TobgRow* first = Summaries.Bar(0);
        footer->Color = first->Color;
        footer->DefaultColor = first->DefaultColor;
      }
      Summaries.Add(footer);
    }
    const int32_t key = groupCol ? groupCol->Id : -1;
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* col = dynamic_cast<TobgCol*>(bar)) InsertSummaryDefinitionGap(*col, key, index);
    g.InvalidateRowHeights();
    UpdateLayout();
  });
}

void TobgGroupRoot::DeleteSummaryRow(TobgCol* groupCol, int32_t index) {
  TobCustomDBGrid& g = *Grid();
  InUpdate(g, [&] {
    const int32_t key = groupCol ? groupCol->Id : -1;
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* col = dynamic_cast<TobgCol*>(bar)) RemoveSummaryDefinition(*col, key, index);
    TobgGrouper::DeleteSummaryRow(groupCol, index);
    g.InvalidateRowHeights();
    UpdateLayout();
  });
}

TobgRow* TobgGroupRoot::RowAtY(int32_t y, bool deep) {
  // While the sizing thread runs, the rows after LastLaidOut are its own.
  if (Grid()->SizingThread) return RowAtYUpTo(y, deep, LastLaidOut);
  if (TobgRow* r = TobgGrouper::RowAtY(y, deep)) return r;
  if (Grid()->ShowOptions.Contains(soColumnFooter)) return nullptr;
  for (TobgRow* s : Summaries)
    if (s->GetVisible() && Contains(*s, y)) return s;
  return nullptr;
}

void TobgGroupRoot::UpdateGroupVisibility() {
  // Without grouped columns the root holds data rows only: no group to update (and a walk over
  // every row would cost each layout a pass over the whole file).
  if (Grid()->GroupCount == 0) return;
  // Deepest first: a group is shown when any of its children is. Once one child is shown the
  // rest are asked no more (a walk over every row asked each for its filters), only descended;
  // the groups of the deepest grouped column hold data rows only, so there the walk stops at
  // the first shown row and costs the groups, not the rows.
  const TobgVerticalBar* deepest = nullptr;
  for (TobgVerticalBar* c : Grid()->Cols)
    if (c->IsGrouped()) deepest = c;
  struct Walk {
    const TobgVerticalBar* Deepest;
    bool Of(TobgGrouper& grouper) const {
      bool any = false;
      const bool rowsOnly = Deepest && grouper.GroupColumn == Deepest;
      for (TobgRow* c : grouper.Children) {
        if (rowsOnly) {
          if (c->GetVisible()) return true;
          continue;
        }
        if (TobgGrouper* sub = c->AsGrouper()) {
          // Below the root every grouper is a group.
          auto* g = static_cast<TobgGroup*>(sub);
          g->HasVisibleChildren = Of(*g);
        }
        if (!any && c->GetVisible()) any = true;
      }
      return any;
    }
  };
  Walk{deepest}.Of(*this);
}

void TobgGroupRoot::CalcColumnTotals(TobgCol& col) {
  TobCustomDBGrid& g = *Grid();
  auto* column = dynamic_cast<TobgColumn*>(&col);
  if (column && column->Storage && g.HasMvTotals) {
    std::vector<TobMvTotal*> chain;
    ComputeMvTotals(col, *column->Storage, column->FieldIndex, chain);
    FinishDistinctCounts(col);
    return;
  }
  // The walks below end each child's distinct count as they merge it (a second walk over every
  // row only for that cost as much as the totals), so only the root's own is left.
  if (column && column->Storage) {
    const uint8_t mode = column->MvDisplay.Mode;
    if (mode == 255)
      ComputeTotals(col, *column->Storage, column->FieldIndex, WholeValuePosition);
    else
      ComputeItemTotals(col, *column->Storage, column->FieldIndex);
  } else if (col.HasData()) {
    ComputeCellTotals(col);
  } else {
    ComputeRowCounts(col);
  }
  if (TobTotalNode* n = Totals.FindTotalNode(col.Id)) n->Total->FinishDistinctCount();
}

bool TobgGroupRoot::LayoutFrom(int32_t first, int32_t& pos, int32_t& extent, bool useKindHeight, bool inThread,
                               const std::function<void(int32_t index)>& onRow) {
  for (int32_t i = first; i < Children.Count(); ++i) {
    if (SizingStopRequested(inThread)) return false;
    TobgRow* c = Children.Bar(i);
    c->Top = pos;
    if (c->GetVisible()) {
      const int32_t h = c->GetCalcHeight(useKindHeight, inThread);
      pos += h;
      extent += h;
    } else {
      c->HeightInvalid = c->IsHeightInvalid();
    }
    if (onRow) onRow(i);
  }
  return true;
}

int32_t TobgGroupRoot::PlaceFooters(int32_t pos, bool useKindHeight, bool inThread) {
  if (Grid()->ShowOptions.Contains(soColumnFooter)) return 0;
  int32_t height = 0;
  for (TobgRow* s : Summaries) {
    if (!s->GetVisible()) continue;
    s->Top = pos;
    const int32_t h = s->GetCalcHeight(useKindHeight, inThread);
    pos += h;
    height += h;
  }
  return height;
}

int32_t TobgGroupRoot::GetCalcHeight(bool useKindHeight, bool inThread) {
  TobCustomDBGrid& g = *Grid();
  for (TobgRow* s : Summaries)
    if (s->IsHeightInvalid()) s->CalcHeight(useKindHeight, inThread);
  LastLaidOut = -1;
  const bool mayStop = !inThread && !g.LoadThread && !GridConsoleProcess();
  int32_t pos = g.DataRect.Top;
  int32_t height = 0;
  const int32_t screen = g.ClientHeight();
  for (int32_t i = 0; i < Children.Count(); ++i) {
    TobgRow* c = Children.Bar(i);
    c->Top = pos;
    if (c->GetVisible()) {
      const int32_t h = c->GetCalcHeight(useKindHeight, inThread);
      pos += h;
      height += h;
    } else {
      c->HeightInvalid = c->IsHeightInvalid();
    }
    if (mayStop && i + 1 < Children.Count() && pos - g.VertScrollPos > screen) {
      LastLaidOut = i;
      if (!g.PreRendering && !g.SizingThread) {
        StartSizingThread(g, useKindHeight, pos);
        ReportProgress(g.SizingThread, u"Vert sizing thread start");
      }
      return height;
    }
  }
  LastLaidOut = Children.Count() - 1;
  height += PlaceFooters(pos, useKindHeight, inThread);
  return height;
}

void TobgGroupRoot::Paint(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  if (g.UpdateCount > 0 && g.LayoutPending) return;
  const int32_t n = Children.Count();
  LastLaidOut = std::min(LastLaidOut, n - 1);
  if (n > 0 && LastLaidOut >= 0) {
    int32_t lo = 0, hi = LastLaidOut;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (Children.Bar(mid + 1)->GetTop() < g.PaintRect.Top)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    lo = std::max(lo, 0);
    for (int32_t i = lo; i <= LastLaidOut; ++i) {
      TobgRow* c = Children.Bar(i);
      if (c->GetTop() > g.PaintRect.Bottom) break;
      c->Paint(canvas, clip);
    }
  }
  if (g.ShowOptions.Contains(soColumnFooter)) {
    if (g.VertScrolling) return;
    if (!Summaries.Empty()) {
      canvas.Pen().SetColor(g.GridLineColor);
      canvas.Pen().SetWidth(1);
      canvas.MoveTo(g.DataRect.Left, g.DataRect.Bottom);
      canvas.LineTo(g.ScrollRect.Right, g.DataRect.Bottom);
    }
    for (TobgRow* s : Summaries) s->Paint(canvas, clip);
    return;
  }
  if (LastLaidOut < n - 1) return;  // the footers are placed once every row is laid out
  for (TobgRow* s : Summaries) {
    if (s->GetTop() > g.PaintRect.Bottom) break;
    if (s->GetBottom() < g.PaintRect.Top) continue;
    s->Paint(canvas, clip);
  }
}

// ---- TobgGroup -------------------------------------------------------------------------------------------------

TobgGroup::TobgGroup(TobCustomDBGrid* grid, int32_t itemIndex, int32_t record, TobgCol* column)
    : TobgGrouper(grid, column), ValueRecord(record), ItemIndex(itemIndex) {
  Expanded = Expanded && GroupLevelOf(*grid, column) < grid->MaxExpandLevel;
  Summaries.Add(new TobgGroupFooter(this));
  Scrollable = true;
  Focusable = true;
}

TobgColumn* TobgGroup::DataColumn() const { return dynamic_cast<TobgColumn*>(GroupColumn); }

bool TobgGroup::GetVisible() const { return Visible && HasVisibleChildren; }

void TobgGroup::SetVisible(bool value) { TobgRow::SetVisible(value); }

const TFont& TobgGroup::GetFont() const { return GroupColumn ? GroupColumn->GetFont() : TobgRow::GetFont(); }

TColor TobgGroup::GetColor() const {
  if (!DefaultColor) return Color;
  const TobCustomDBGrid& g = *Grid();
  const int32_t level = Level();
  if (level >= 0 && level < static_cast<int32_t>(g.GroupColors.size())) return g.GroupColors[static_cast<size_t>(level)];
  return g.FixedColor;
}

bool TobgGroup::IsIncluded() const {
  if (TobgBar::IsIncluded()) return true;
  if (!GetVisible()) return false;
  for (TobgRow* c : Children)
    if (c->IsIncluded()) return true;
  return false;
}

int32_t TobgGroup::GetTop() const { return Top - Grid()->VertScrollOrigin; }

void TobgGroup::CalcHeight(bool, bool) {
  const TobCustomDBGrid& g = *Grid();
  const int32_t text = GroupColumn ? GroupColumn->GetTextHeight() : GetTextHeight();
  Height = text + g.ZoomedVertPadding + (g.ShowOptions.Contains(soHorzLines) ? 1 : 0);
  HeightInvalid = false;
}

int32_t TobgGroup::GetCalcHeight(bool useKindHeight, bool inThread) {
  int32_t height = 0;
  if (GetVisible()) {
    if (IsHeightInvalid()) CalcHeight(useKindHeight, inThread);
    height = Height;
  }
  return height + LayoutChildren(Top + height, Expanded, useKindHeight, inThread);
}

TobgRow* TobgGroup::RowAtY(int32_t y, bool deep) {
  if (Contains(*this, y)) return this;
  if (Expanded) {
    if (TobgRow* r = TobgGrouper::RowAtY(y, deep)) return r;
  }
  for (TobgRow* s : Summaries)
    if (s->GetVisible() && Contains(*s, y)) return s;
  return nullptr;
}

void TobgGroup::GetExpansionFlags(bool& allExpanded, bool& allCollapsed, bool& uniform) {
  allExpanded = allExpanded && Expanded;
  allCollapsed = allCollapsed && !Expanded;
  if (allExpanded || allCollapsed)
    TobgGrouper::GetExpansionFlags(allExpanded, allCollapsed, uniform);
  else
    uniform = false;
}

void TobgGroup::SetExpanded(bool value) {
  if (value == Expanded) return;
  if (value && !CanExpand()) return;
  TobCustomDBGrid& g = *Grid();
  // Handed to the owner once the change is stored: an owner that keeps nothing frees it at once.
  std::unique_ptr<TUndoExpandGroup> undo;
  if (g.CanRecordUndo()) undo = std::make_unique<TUndoExpandGroup>(*this, value);
  InUpdate(g, [&] {
    Expanded = value;
    if (!g.SuppressGroupEvents) {
      if (value) {
        if (!g.CurrentRow && !FocusFirstOfKinds(RowKindBit(rkDataRow))) FocusFirstOfKinds(kAllRowKinds);
      } else if (IsSelected()) {
        g.ClearSelection();
        g.SetCurrentRow(this);
      } else {
        g.ClearSelection();
      }
    }
    g.InvalidateRowHeights();
    UpdateLayout();
  });
  if (!g.SuppressGroupEvents && g.OnGroupExpanded) g.OnGroupExpanded(g, this);
  g.SetModified(true);
  if (undo) {
    undo->StoreChange();
    g.AddUndoItem(std::move(undo));
  }
}

AnsiString TobgGroup::GetCaption() const { return WideToAnsi(GetWideCaption()); }

WideString TobgGroup::GetWideCaption() const {
  TobgColumn* col = DataColumn();
  if (!col || !col->Storage) return {};
  const TobCustomDBGrid& g = *Grid();
  TobMvPosition position = col->MvDisplay;
  if (position.Mode == 2 || position.Mode == 3) position = TobMvPosition{0, ItemIndex};
  return col->Storage->GetDisplayWideText(ValueRecord, col->FieldIndex, col->Format, *g.Locality, position);
}

TDozoVariant TobgGroup::GetValue() const {
  TobgColumn* col = DataColumn();
  if (!col || !col->Storage) return TDozoVariant{};
  return col->Storage->GetValue(ValueRecord, col->FieldIndex, TobMvPosition{1, ItemIndex});
}

Variant TobgGroup::GetVariantValue() const {
  TobgColumn* col = DataColumn();
  if (!col || !col->Storage) return Variant::Null();
  return col->Storage->GetAsVariant(ValueRecord, col->FieldIndex);
}

namespace {

// The shown rows below a grouper, as a total's walk reaches them (shown children only).
int32_t CountShownRows(TobgGrouper& grouper) {
  int32_t n = 0;
  for (TobgRow* c : grouper.Children) {
    if (!c->GetVisible()) continue;
    if (auto* sub = c->AsGrouper())
      n += CountShownRows(*sub);
    else if (c->AsDataRow())
      ++n;
  }
  return n;
}

// A group over a single-value field of a data file or of the in-memory storage: each of its
// rows holds the group's value, so its total's counts are its shown rows (none non-null for the
// null group). Totals over multi-values count items and go the long way.
bool CountsRowsOnly(const TobCustomDBGrid& g, const TobgCol& col) {
  if (g.HasMvTotals) return false;
  auto* column = dynamic_cast<const TobgColumn*>(&col);
  if (!column || !column->Storage || column->FieldIndex < 0) return false;
  if (!dynamic_cast<const TDozoReader*>(column->Storage) && !dynamic_cast<const TobRAMStorage*>(column->Storage))
    return false;
  return !IsMultiValueDozoType(column->GetTypeClass());
}

}  // namespace

WideString TobgGroup::GetCountText() {
  if (!GroupColumn) return {};
  TobCustomDBGrid& g = *Grid();
  const bool countNulls = g.BehaviourOptions.Contains(boCountNullValues);
  // A caption asks for its count only: a walk of its own rows instead of the column's totals
  // over the whole tree (the first paint after a rebuild showed a screen of groups).
  if (!TotalComputed(GroupColumn->Id) && CountsRowsOnly(g, *GroupColumn)) {
    if (captionRows_ < 0) captionRows_ = CountShownRows(*this);
    const int32_t count = countNulls || !GetValue().IsNull ? captionRows_ : 0;
    return GroupCountText(count, *g.Locality);
  }
  TobTotal& total = GetTotal(*GroupColumn);
  return GroupCountText(countNulls ? total.TotalCount : total.Count, *g.Locality);
}

void TobgGroup::PaintCaption(TCanvas& canvas, const TRect& rectIn, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  const int32_t zoom = Zoom(g);
  TRect rect = rectIn;
  const bool white = !g.UseColors || (g.IsOutputting() && g.PrintOptions.Contains(poWhiteBackground));
  TFont font(GetFont());
  if (white) font.SetColor(clBlack);
  if (IsSelected()) font.SetColor(g.HighlightFontColor);
  const TColor brush = white ? clWhite : IsSelected() ? g.HighlightColor : GetColor();
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(brush);
  canvas.FillRect(rect);
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.Pen().SetWidth(1);
  canvas.MoveTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Right, rect.Bottom - 1);
  rect.Bottom -= zoom >= 300 ? 2 : 1;
  rect.Left += g.MarginLeft + 3 * zoom / 100;
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  canvas.SaveDC();
  canvas.IntersectClipRect(rect);
  canvas.IntersectClipRect(clip);
  font.SetStyle(font.Style() | fsBold);
  canvas.SetFont(font);
  WideString caption = GroupColumn ? GroupColumn->GetCaption() : WideString();
  const bool hasCaption = caption.find_first_not_of(u" \t\r\n") != WideString::npos;
  WideString parts[3] = {hasCaption ? caption + u": " : WideString(), GetWideCaption(), GetCountText()};
  if (g.OnGetGroupCaptionParts) g.OnGetGroupCaptionParts(g, *this, parts);
  DrawTextPartsScaled(canvas, rect, parts, g.FontZoom(zoom), 1, 0);
  canvas.RestoreDC();
}

void TobgGroup::Paint(TCanvas& canvas, const TRect& clip) {
  if (!GetVisible()) return;
  TobCustomDBGrid& g = *Grid();
  if (g.UpdateCount > 0 && g.LayoutPending &&
      !(g.State == gsColSelecting || g.State == gsGroupedColSelecting || g.State == gsBandSelecting ||
        g.State == gsSelecting))
    return;
  const int32_t top = GetTop(), bottom = top + Height;
  if (bottom > g.DataRect.Top && top < g.DataRect.Bottom) {
    int32_t right = g.DataRect.Left;
    for (TobgVerticalBar* col : g.Cols) {
      if (!col->GetVisible()) continue;
      if (!col->IsGrouped() && col->GetScrollKind() != skFixedSideHead && col != GroupColumn) break;
      if (!g.HorzScrolling) col->PaintCell(canvas, *this, clip);
      right = std::max(right, col->GetRight());
      if (col == GroupColumn) break;
    }
    TRect rect{right, top, g.DataRect.Right, bottom};
    rect.Top = std::max(rect.Top, g.DataRect.Top);
    rect.Bottom = std::min(rect.Bottom, g.DataRect.Bottom);
    PaintCaption(canvas, TRect{right, top, g.DataRect.Right, bottom}, rect);
  }
  if (!g.InLayout) return;
  if (Expanded) {
    int32_t lo = 0, hi = Children.Count() - 1;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (Children.Bar(mid + 1)->GetTop() < g.PaintRect.Top)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    lo = std::max(lo, 0);
    for (int32_t i = lo; i < Children.Count(); ++i) {
      TobgRow* c = Children.Bar(i);
      if (c->GetTop() > g.PaintRect.Bottom) break;
      c->Paint(canvas, clip);
    }
  }
  for (TobgRow* s : Summaries) {
    if (s->GetTop() > g.PaintRect.Bottom) break;
    s->Paint(canvas, clip);
  }
}

void TobgGroup::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  TobCustomDBGrid& g = *Grid();
  if (walk.Printing && GetVisible()) {
    const bool repeat = g.PrintOptions.Contains(poGroupedColsEveryPage) ||
                        (g.PrintOptions.Contains(poGroupedCols) && walk.FirstPageColumn);
    int32_t x = walk.Pos.X;
    if (repeat) {
      for (TobgVerticalBar* col : g.Cols) {
        if (!col->GetVisible() || col->GetScrollKind() != skGrouped) continue;
        x += col->GetWidth();
        if (col == GroupColumn) break;
      }
      PrintGroupedCols(canvas, walk);
    }
    const int32_t h = GetHeight();
    const int32_t width = MulDiv(g.ContentWidth + g.GroupCaptionWidth, g.PrintZoom, g.ScreenZoom);
    const TRect rect{x, walk.Pos.Y, walk.Pos.X + width, walk.Pos.Y + h};
    PaintCaption(canvas, rect, rect);
    walk.Pos.Y += h;
  }
  if (Expanded)
    for (TobgRow* c : Children)
      if (c->IsIncluded()) c->Print(canvas, walk);
  for (TobgRow* s : Summaries)
    if (s->IsIncluded()) s->Print(canvas, walk);
}

bool TobgGroup::Search(const TobSearchCriteria& criteria, TobgCol* col) {
  const bool own = const_cast<TobSearchCriteria&>(criteria).Matches(GetWideCaption());
  if (own) Grid()->AddSearchHit(this, GroupColumn);
  const bool below = TobgGrouper::Search(criteria, col);
  return own || below;
}

void TobgGroup::InvertSelection() {
  TobgRow::InvertSelection();
  TobgGrouper::InvertSelection();
  for (TobgRow* s : Summaries)
    if (s->GetVisible()) s->InvertSelection();
}

// ---- TUndoExpandGroup ------------------------------------------------------------------------------------------

namespace {
// The grouping nodes in pre-order; the root first (nullptr: it has no flag of its own).
void GroupNodes(TobgGrouper& grouper, std::vector<TobgGroup*>& out) {
  for (TobgRow* c : grouper.Children)
    if (auto* group = dynamic_cast<TobgGroup*>(c)) {
      out.push_back(group);
      GroupNodes(*group, out);
    }
}
std::vector<TobgGroup*> GroupNodes(TobCustomDBGrid* grid) {
  std::vector<TobgGroup*> nodes{nullptr};
  if (auto* root = grid ? dynamic_cast<TobgGrouper*>(grid->GroupRoot.get()) : nullptr) GroupNodes(*root, nodes);
  return nodes;
}
}  // namespace

TUndoExpandGroup::TUndoExpandGroup(TobgGroup& group, bool expanded) : TobgUndoItem(group.Grid()) {
  const WideString column = group.GroupColumn ? group.GroupColumn->GetCaption() : WideString();
  SetCaption((expanded ? u"Expand '" : u"Collapse '") + column + u": " + group.GetWideCaption() + u"'");
  for (TobgGroup* node : GroupNodes(Grid())) flags_.push_back(node ? node->Expanded : true);
}

void TUndoExpandGroup::StoreChange() {
  position_ = -1;
  const std::vector<TobgGroup*> nodes = GroupNodes(Grid());
  for (size_t i = 1; i < nodes.size() && i < flags_.size(); ++i)
    if (nodes[i]->Expanded != flags_[i]) {
      position_ = static_cast<int32_t>(i);
      return;
    }
}

void TUndoExpandGroup::Undo() {
  const std::vector<TobgGroup*> nodes = GroupNodes(Grid());
  // Flags that run out before the tree does leave the rest as it is.
  for (size_t i = 1; i < nodes.size() && i < flags_.size(); ++i)
    if (nodes[i]->Expanded != flags_[i]) nodes[i]->SetExpanded(flags_[i]);
}

void TUndoExpandGroup::Redo() {
  if (position_ <= 0 || position_ >= static_cast<int32_t>(flags_.size())) return;
  const std::vector<TobgGroup*> nodes = GroupNodes(Grid());
  if (position_ < static_cast<int32_t>(nodes.size())) nodes[static_cast<size_t>(position_)]->SetExpanded(!flags_[static_cast<size_t>(position_)]);
}

}  // namespace dozo
