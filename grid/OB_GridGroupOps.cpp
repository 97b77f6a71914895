#include "OB_GridGroupOps.h"

#include <cmath>

#include <algorithm>

#include "OBDBData.h"
#include "OB_Grid.h"
#include "OB_GridDataRows.h"
#include "OB_GridSummary.h"

namespace dozo {

namespace {

// ---- pagination ----

int32_t VisibleHeight(const TobgRow* row) { return row && row->GetVisible() ? row->GetHeight() : 0; }

// The header rows a printed page repeats: band captions and column captions.
int32_t HeaderHeight(const TobCustomDBGrid& g) { return g.GetCaptionRowsHeight(); }

int32_t ReportFootersHeight(const TobgGroupRoot& root) {
  int32_t h = 0;
  for (TobgRow* f : root.Summaries)
    if (f->GetVisible()) h += f->GetHeight();
  return h;
}

struct TPager {
  TobCustomDBGrid& grid;
  int32_t usable[2];
  int32_t page = 1;
  int32_t used = 0;
  bool started = false;

  // What the first page shows above its first row.
  int32_t FirstPageExtras() const {
    const TobPrintOptions& o = grid.PrintOptions;
    int32_t h = 0;
    if (grid.GroupingPanel && o.Contains(poGroupingPanel)) h += VisibleHeight(grid.GroupingPanel);
    if (grid.TitlePanel && o.Contains(poTitlePanel)) h += VisibleHeight(grid.TitlePanel.get());
    if (o.Contains(poHeader) && !o.Contains(poHeaderEveryPage)) h += HeaderHeight(grid);
    return h;
  }

  void Place(TobgRow* row) {
    const int32_t h = row->GetHeight();
    if (used + h > usable[page]) {
      used = 0;
      page = 0;
    }
    if (used == 0) {
      grid.PageStartRows.push_back(row);
      if (!started) used += FirstPageExtras();
    }
    started = true;
    used += h;
  }

  void Walk(TobgGrouper& grouper) {
    for (TobgRow* child : grouper.Children) {
      if (!child->IsIncluded()) continue;
      Place(child);
      auto* g = child->AsGrouper();
      if (!g) continue;
      if (g->Expanded) Walk(*g);
      for (TobgRow* s : g->Summaries)
        if (s->IsIncluded()) Place(s);
    }
  }
};

// ---- Top-N ----

void MarkHidden(TobgRow& row) {
  row.SetVisible(false);
  if (auto* d = row.AsDataRow()) d->HiddenByTopN = true;
}

// Hides a grouper and every data row below it, marking the rows.
void HideWhole(TobgGrouper& grouper) {
  grouper.SetVisible(false);
  for (TobgRow* c : grouper.Children) {
    if (auto* g = c->AsGrouper())
      HideWhole(*g);
    else
      MarkHidden(*c);
  }
}

void ShowWhole(TobgGrouper& grouper) {
  grouper.SetVisible(true);
  for (TobgRow* c : grouper.Children) {
    if (auto* g = c->AsGrouper()) {
      ShowWhole(*g);
    } else if (auto* d = c->AsDataRow()) {
      d->HiddenByTopN = false;
      d->SetVisible(true);
    }
  }
}

WideString CellText(TobgCol& col, TobgRow& row) {
  WideString w;
  col.GetCellWideText(row, w);
  return w;
}

void TopNWalk(TobgGrouper& grouper, int32_t n, int32_t mode, TobgCol& col) {
  const bool grouped = col.IsGrouped();
  int32_t keep = n;
  int32_t count = 0;
  bool percentTaken = false;
  const int32_t total = grouper.Children.Count();
  for (int32_t i = 0; i < total; ++i) {
    TobgRow* child = grouper.Children.Bar(i);
    if (auto* g = child->AsGrouper()) {
      if (grouped) {
        const int32_t before = count;
        count += g->Children.Count();
        if (count <= n || n - before >= 1)
          TopNWalk(*g, n, mode, col);
        else
          HideWhole(*g);
      } else {
        TopNWalk(*g, n, mode, col);
      }
      continue;
    }
    // Rows directly under a ranked group stay whole: the group was kept as a whole.
    if (grouped) continue;
    if (mode == 1 && !percentTaken) {
      percentTaken = true;
      keep = static_cast<int32_t>(std::lround(static_cast<double>(grouper.GetTotal(col).Count) * n / 100.0));
    }
    if (!child->GetVisible()) {
      ++keep;  // a row hidden before does not count
      continue;
    }
    if (i >= keep) {
      MarkHidden(*child);
      continue;
    }
    if (i + 1 == keep && i + 1 < total) {
      TobgRow* next = grouper.Children.Bar(i + 1);
      if (!next->AsGrouper() && next->GetVisible() && CellText(col, *next) == CellText(col, *child)) ++keep;
    }
  }
}

// Groups follow their rows, and the totals count only what is visible now.
void AfterVisibilityChange(TobCustomDBGrid& g) {
  if (auto* root = dynamic_cast<TobgGroupRoot*>(g.GroupRoot.get())) {
    root->UpdateGroupVisibility();
    root->ResetTotals();
  }
}

void UnhideWalk(TobgGrouper& grouper) {
  for (TobgRow* c : grouper.Children) {
    if (auto* g = c->AsGrouper()) {
      if (g->Visible)
        UnhideWalk(*g);
      else
        ShowWhole(*g);
    } else if (auto* d = c->AsDataRow(); d && d->HiddenByTopN) {
      d->HiddenByTopN = false;
      d->SetVisible(true);
    }
  }
}

// ---- summaries into another grid ----

// The group's own value; with its caption beside it when the field shows a text for its value
// (display kind 1 ANSI, 2 wide).
std::unique_ptr<TobDataCell> GroupValueCell(TobgGroup& group) {
  const TDozoVariant value = group.GetValue();
  auto* column = dynamic_cast<TobgColumn*>(group.GroupColumn);
  const uint8_t kind = column && column->Storage ? column->Storage->GetFieldDisplayKind(column->FieldIndex) : 0;
  if (kind == 1) return std::make_unique<TobBiValueCell>(value, AnsiToWide(group.GetCaption()));
  if (kind == 2) return std::make_unique<TobBiValueCell>(value, group.GetWideCaption());
  return std::make_unique<TobDozoCell>(value);
}

// Applies a colour and font to one row only, whatever the grid's uniform row format says.
void StyleRow(TobCustomDBGrid& target, TobgDataRow& row, TColor color, const TFont& font) {
  const bool saved = target.ApplyingKindFormat;
  target.ApplyingKindFormat = true;
  try {
    row.SetColor(color);
    row.SetFont(font);
  } catch (...) {
    target.ApplyingKindFormat = saved;
    throw;
  }
  target.ApplyingKindFormat = saved;
}

struct TSummarizer {
  TobCustomDBGrid& target;
  TobRAMStorage& storage;
  bool includeHidden;
  const std::vector<int32_t>& indexes;
  const TobColListToSummarize& cols;
  TobgCol* groupCol;
  std::vector<std::unique_ptr<TobDataCell>>& keyCells;
  const std::vector<TobgCol*>& keyCols;

  void Children(TobgGrouper& grouper) {
    for (TobgRow* c : grouper.Children)
      if (auto* g = dynamic_cast<TobgGroup*>(c)) Group(*g);
  }

  void Group(TobgGroup& group) {
    if (!includeHidden && !group.GetVisible()) return;
    if (group.GroupColumn == groupCol) {
      AddRow(group);
      return;
    }
    if (std::find(keyCols.begin(), keyCols.end(), group.GroupColumn) == keyCols.end()) {
      Children(group);
      return;
    }
    keyCells.push_back(GroupValueCell(group));
    try {
      Children(group);
    } catch (...) {
      keyCells.pop_back();
      throw;
    }
    keyCells.pop_back();
  }

  void AddRow(TobgGroup& group) {
    TobCustomDBGrid& source = *group.Grid();
    auto record = std::make_unique<TobDataRecord>(static_cast<int32_t>(keyCells.size() + 1 + cols.size()));
    for (const auto& key : keyCells) record->Add(key->Clone());
    record->Add(GroupValueCell(group));
    for (size_t i = 0; i < cols.size(); ++i) {
      TDozoVariant value;
      TobgSummary* summary = nullptr;
      if (i < indexes.size()) summary = dynamic_cast<TobgSummary*>(group.Summaries.Bar(indexes[i]));
      group.GetTotalDozoValue(*cols[i].Col, cols[i].Definition, value, summary);
      record->Add(std::make_unique<TobDozoCell>(value));
    }
    std::unique_ptr<TobgTrueDataRow> row = TobgDataRow::CreateForRecord(&target, std::move(record), storage);
    source.StepProgress(pkFilling);
    StyleRow(target, *row, group.DefaultColor ? source.Color() : group.GetColor(),
             group.HasDefaultFont() ? source.Font() : group.GetFont());
    target.DataRows->Add(row.release());
  }
};

}  // namespace

void SummarizeInto(TobgGrouper& grouper, TobCustomDBGrid& target, TobRAMStorage& storage, bool includeHidden,
                   const std::vector<int32_t>& indexes, const TobColListToSummarize& cols, TobgCol* groupCol,
                   std::vector<std::unique_ptr<TobDataCell>>& keyCells, const std::vector<TobgCol*>& keyCols) {
  if (!target.DataRows || !target.DataRows->Owning())
    throw EobGridException(u"The target grid has no data row list of its own");
  TSummarizer s{target, storage, includeHidden, indexes, cols, groupCol, keyCells, keyCols};
  s.Children(grouper);
}

int32_t CalcVertPages(TobgGroupRoot& root, const int32_t pageHeights[2]) {
  TobCustomDBGrid& g = *root.Grid();
  const TobPrintOptions& o = g.PrintOptions;
  int32_t reserve = 0;
  if (o.Contains(poHeaderEveryPage)) reserve += HeaderHeight(g);
  if (o.Contains(poSummaryEveryPage)) reserve += ReportFootersHeight(root);
  TPager pager{g, {pageHeights[0] - reserve, pageHeights[1] - reserve}};
  g.PageStartRows.clear();
  pager.Walk(root);
  pager.used += reserve;
  if (root.Summaries.Count() > 0 && o.Contains(poSummary) && !o.Contains(poSummaryEveryPage)) {
    const int32_t sum = ReportFootersHeight(root);
    // The footers move to a new page when they do not fit beside what the page already holds.
    if (sum > 0 && pager.used + sum > pager.usable[pager.page] + reserve) {
      g.PageStartRows.push_back(root.Summaries.Bar(0));
      pager.used = sum;
    } else {
      pager.used += sum;
    }
  }
  return pager.used;
}

void ApplyTopN(TobgGrouper& grouper, int32_t& n, int32_t& mode, TobgCol& col) {
  n = n < 1 ? 1 : (n > 9999999 ? 9999999 : n);
  mode = mode == 1 ? 1 : 0;
  TobCustomDBGrid& g = *grouper.Grid();
  // Ties compare the texts as the default format shows them.
  const TobFormatRec saved = col.Format;
  col.Format = DefaultFormatRec;
  auto finish = [&] {
    col.Format = saved;
    g.TopNApplied = true;
    g.BehaviourOptions.Include(boShowAllFilterValues);
  };
  try {
    TGridUpdateBracket bracket(&g);
    if (mode == 1) grouper.ResetTotals();
    TopNWalk(grouper, n, mode, col);
    AfterVisibilityChange(g);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void UnhideRows(TobgGrouper& grouper) {
  TobCustomDBGrid& g = *grouper.Grid();
  if (!g.TopNApplied) return;
  TGridUpdateBracket bracket(&g);
  UnhideWalk(grouper);
  AfterVisibilityChange(g);
}

}  // namespace dozo
