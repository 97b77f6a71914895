#include "OB_GridExport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_Locale.h"

namespace dozo {

TobDBGridExport::TobDBGridExport() { RowKinds = kDefaultExportRowKinds; }

void TobDBGridExport::WriteCellWideText(TobgRow* row, TobgCol* col, const TobCellStyle& style, const WideString& w) {
  WriteCellText(row, col, style, WideToAnsi(w));
}

void TobDBGridExport::WriteBinaryCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  WriteCellData(row, col, style);
}

void TobDBGridExport::WriteCellValue(TobgRow* row, TobgCol* col, int32_t, const TobFormatRec& format,
                                     const TobCellStyle& style, const TDozoVariant& value) {
  if (!value.IsNull && value.DataType == 8) {
    WriteCellWideText(row, col, style, value.AsWideString);
    return;
  }
  static const TobLocality fallback(1033);
  const TobLocality& loc = Grid && Grid->Locality ? *Grid->Locality : fallback;
  const WideString text =
      style.TotalKind != 0
          ? TobLocale(loc).FormatTotalDozoValue(value, format, style.HideZeroes, TobTotalKind(style.TotalKind))
          : TobLocale(loc).FormatDozoValue(value, format);
  WriteCellText(row, col, style, WideToAnsi(text));
}

void TobDBGridExport::Execute() {
  if (!Grid) return;
  TobCustomDBGrid& grid = *Grid;
  grid.PushState(gsSaving);
  // A failing start leaves nothing to close: only the grid's state is restored.
  try {
    BeginExport();
  } catch (...) {
    grid.PopState();
    throw;
  }
  // The exporter hears of a failure once, before the first closing hook that follows it.
  bool told = false;
  auto tell = [&] {
    if (!told) ExportFailed();
    told = true;
  };
  try {
    TobSyncCluster* cluster = grid.SyncCluster;
    if (!cluster || IsClipboardExport()) {
      grid.BeginProgress(7, WideString(), grid.DataRows ? grid.DataRows->Count() : 0);
      try {
        BeginTable(true);
        try {
          ExportGridTo(grid, *this);
        } catch (...) {
          tell();
          EndTable(true);
          throw;
        }
        EndTable(true);
      } catch (...) {
        grid.EndProgress(7);
        throw;
      }
      grid.EndProgress(7);
    } else {
      const std::vector<TobCustomDBGrid*> members = cluster->Members();
      TobCustomDBGrid* first = members.empty() ? &grid : members.front();
      first->BeginProgress(7, WideString(), int32_t(members.size()) - 1);
      try {
        for (size_t i = 0; i < members.size(); ++i) {
          TobCustomDBGrid& g = *members[i];
          const bool last = i + 1 == members.size();
          // Each table's hooks see the grid it comes from; the export's own grid comes back after.
          struct TTableGrid {
            TobCustomDBGrid*& slot;
            TobCustomDBGrid* const kept;
            ~TTableGrid() { slot = kept; }
          } tableGrid{Grid, Grid};
          Grid = &g;
          g.PushState(gsSaving);
          try {
            BeginTable(i == 0);
            try {
              ExportGridTo(g, *this);
            } catch (...) {
              tell();
              EndTable(last);
              throw;
            }
            EndTable(last);
          } catch (...) {
            g.PopState();
            throw;
          }
          g.PopState();
          first->StepProgress(7);
        }
      } catch (...) {
        first->EndProgress(7);
        throw;
      }
      first->EndProgress(7);
    }
  } catch (...) {
    // Also for a failing BeginTable or EndTable: the exporter hears of it before it closes.
    tell();
    try {
      EndExport();
    } catch (...) {
      // The first failure is the one the caller hears of.
    }
    grid.PopState();
    throw;
  }
  EndExport();
  grid.PopState();
}

// ---- cells ------------------------------------------------------------------------------------

void ExportCellData(TobDBGridExport& exporter, TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  exporter.BeginCell(row, col, style);
  try {
    exporter.WriteCellData(row, col, style);
  } catch (...) {
    exporter.EndCell(row, col);
    throw;
  }
  exporter.EndCell(row, col);
}

void ExportCellIfAccepted(TobDBGridExport& exporter, TobgRow* row, TobgCol* col, const TobCellStyle& style) {
  if (exporter.AcceptsCell(row, col)) ExportCellData(exporter, row, col, style);
}

void ExportCellValue(TobgCol& col, TobgRow* row, TobDBGridExport& exporter, int32_t index,
                     const TobFormatRec& format, const TobCellStyle& style, const TDozoVariant& value) {
  exporter.BeginCell(row, &col, style);
  try {
    if (value.IsNull)
      exporter.WriteCellData(row, &col, style);
    else
      exporter.WriteCellValue(row, &col, index, format, style, value);
  } catch (...) {
    exporter.EndCell(row, &col);
    throw;
  }
  exporter.EndCell(row, &col);
}

namespace {

bool IsSummaryKind(int kind) { return kind == rkGroupSummary || kind == rkReportFooter; }
bool IsCaptionKind(int kind) { return kind == rkGroupRoot || kind == rkBandCaption; }
bool IsTextKind(uint8_t fieldKind) { return fieldKind == 1 || fieldKind == 2; }

std::vector<TobgCol*> ColsOf(const TobgListBand& band) {
  std::vector<TobgCol*> out;
  for (int32_t i = 0; i < band.Cols.Count(); ++i) out.push_back(band.Cols.Items(i));
  return out;
}
std::vector<TobgListBand*> BandsOf(const TobCustomDBGrid& grid) {
  std::vector<TobgListBand*> out;
  for (int32_t i = 0; i < grid.Bands.Count(); ++i) out.push_back(grid.Bands.Items(i));
  return out;
}
// The lists taken when the walk started, while they still match (else scratch, filled anew).
const std::vector<TobgCol*>& BandCols(const TobgListBand& band, std::vector<TobgCol*>& scratch) {
  if (band.ExportCols.size() == size_t(band.Cols.Count())) return band.ExportCols;
  return scratch = ColsOf(band);
}
// Whether cols[i] goes to the exporter: from the flags the walk took at its start when they are
// of these columns and this exporter (a nested walk of another exporter retakes them).
struct TIncluded {
  const std::vector<uint8_t>* flags = nullptr;
  const TobDBGridExport& exporter;
  TIncluded(const TobgListBand& band, const std::vector<TobgCol*>& cols, const TobDBGridExport& e) : exporter(e) {
    if (&cols == &band.ExportCols && band.ExportIncludedFor == &e && band.ExportIncluded.size() == cols.size())
      flags = &band.ExportIncluded;
  }
  bool operator()(size_t i, const TobgCol& col) const { return flags ? (*flags)[i] != 0 : col.IsIncludedIn(exporter); }
};
const std::vector<TobgListBand*>& GridBands(const TobCustomDBGrid& grid, const TobDBGridExport& exporter,
                                            std::vector<TobgListBand*>& scratch) {
  if (exporter.ExportBands.size() == size_t(grid.Bands.Count())) return exporter.ExportBands;
  return scratch = BandsOf(grid);
}

// What the walk asks of a column's class, once per class: a cross-class cast per cell costs more
// than the cell's text. The classes of a grid's columns are few, so a handful of slots per
// thread (a sizing thread may export too) keeps them all.
struct TColClass {
  const std::type_info* type = nullptr;
  bool column = false;
  bool binary = false;
};

const TColClass& ClassOf(const TobgCol& col) {
  thread_local std::array<TColClass, 4> seen{};
  thread_local size_t next = 0;
  const std::type_info& type = typeid(col);
  for (const TColClass& c : seen)
    if (c.type == &type) return c;
  TColClass& c = seen[next];
  next = (next + 1) % seen.size();
  c.type = &type;
  c.column = dynamic_cast<const TobgColumn*>(&col) != nullptr;
  c.binary = dynamic_cast<const TobgBinaryColumn*>(&col) != nullptr;
  return c;
}

// The grid's bars as columns (nullptr for a bar of another kind), asked once per class as above.
TobgCol* ColOf(TobgVerticalBar* bar) {
  if (!bar) return nullptr;
  struct TBarClass {
    const std::type_info* type = nullptr;
    bool column = false;
  };
  thread_local std::array<TBarClass, 4> seen{};
  thread_local size_t next = 0;
  const std::type_info& type = typeid(*bar);
  for (const TBarClass& c : seen)
    if (c.type == &type) return c.column ? static_cast<TobgCol*>(bar) : nullptr;
  TBarClass& c = seen[next];
  next = (next + 1) % seen.size();
  c.type = &type;
  c.column = dynamic_cast<TobgCol*>(bar) != nullptr;
  return c.column ? static_cast<TobgCol*>(bar) : nullptr;
}

TobgSummary* SummaryOf(TobgRow& row) { return IsSummaryKind(row.GetRowKind()) ? row.AsSummaryRow() : nullptr; }

}  // namespace

namespace {

// Whether Assign would leave the font as it is: cells of a column mostly share one font, and a
// copy of its name costs more than the comparison.
bool HoldsFont(const TFont& held, const TFont& source) {
  const WideString& a = held.Name();
  const WideString& b = source.Name();
  return held.Height() == source.Height() && held.PixelsPerInch() == source.PixelsPerInch() &&
         held.Style() == source.Style() && held.Color() == source.Color() && held.Charset() == source.Charset() &&
         held.Pitch() == source.Pitch() && held.Escapement() == source.Escapement() &&
         held.Orientation() == source.Orientation() && a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Sets every field, so a style used before comes out as a new one would.
void FillCellStyle(TobCellStyle& style, TobgCol& col, TobgRow& row) {
  TobCustomDBGrid& g = *col.Grid();
  style.Color = g.GetCellBackColor(&row, &col);
  // The style's own font has no owner and no change handler: skipping an Assign that changes
  // nothing is not seen.
  const TFont& font = g.GetCellFont(&row, &col);
  if (!HoldsFont(style.Font, font)) style.Font.Assign(font);
  style.Alignment = col.Alignment;
  // Without cell colours, cell fonts and condition formats every cell keeps the defaults.
  if (g.ConditionFormats.Count() == 0 && g.CellColors.Empty() && g.CellFonts.Empty()) {
    style.IsDefaultColor = true;
    style.IsDefaultFont = true;
  } else {
    style.IsDefaultColor = g.IsDefaultCellColor(&row, &col);
    style.IsDefaultFont = g.IsDefaultCellFont(&row, &col);
  }
  style.WordWrap = ClassOf(col).column && static_cast<TobgColumn&>(col).IsMultiLine();
  style.TotalKind = 0;
  style.HideZeroes = false;
  if (IsSummaryKind(row.GetRowKind())) {
    if (auto* summary = row.AsSummaryRow()) style.TotalKind = uint8_t(summary->GetColTotalInfo(col).Kind);
    style.HideZeroes = col.HideSummaryZeroes;
  }
}

// The style and text of the cell being exported, one per nesting depth (an exporter may export
// from a cell hook) and kept for the thread: a new style's font name and a new text cost a heap
// block per cell.
struct TCellSlot {
  TobCellStyle style;
  AnsiString text;
};
struct TCellStyleSlot {
  TCellSlot& slot;
  TobCellStyle& style;
  TCellStyleSlot() : slot(Take()), style(slot.style) {}
  ~TCellStyleSlot() { --Depth(); }
  TCellStyleSlot(const TCellStyleSlot&) = delete;
  TCellStyleSlot& operator=(const TCellStyleSlot&) = delete;

 private:
  static size_t& Depth() {
    thread_local size_t depth = 0;
    return depth;
  }
  static TCellSlot& Take() {
    thread_local std::vector<std::unique_ptr<TCellSlot>> cells;
    size_t& depth = Depth();
    if (depth == cells.size()) cells.push_back(std::make_unique<TCellSlot>());
    return *cells[depth++];
  }
};

}  // namespace

namespace {

// The styles of plain data cells, one per column and alternate parity, for one walk of a grid:
// where nothing of the cell itself applies, every such cell of a column has its column's style,
// and asking the grid for each costs more than the cell's text. Each walk has its own (a cell
// hook may start another walk), so a style stays where its cell's exporter sees it.
struct TColumnStyle {
  const TobgCol* col = nullptr;
  bool alternate = false;
  TobCellStyle style;
};
struct TColumnStyles {
  std::vector<std::unique_ptr<TColumnStyle>> styles;
  size_t next = 0;  // cells come in column order: the one after the last found is tried first
};
TColumnStyles*& CurrentColumnStyles() {
  thread_local TColumnStyles* current = nullptr;
  return current;
}
struct TColumnStylesScope {
  TColumnStyles styles;
  TColumnStyles* outer;
  TColumnStylesScope() : outer(CurrentColumnStyles()) { CurrentColumnStyles() = &styles; }
  ~TColumnStylesScope() { CurrentColumnStyles() = outer; }
  TColumnStylesScope(const TColumnStylesScope&) = delete;
  TColumnStylesScope& operator=(const TColumnStylesScope&) = delete;
};

// The column's style for this cell, nullptr when something of the row or the cell may change it
// (a row printed on white is one).
const TobCellStyle* ColumnStyle(TobgCol& col, TobgRow& row) {
  TColumnStyles* styles = CurrentColumnStyles();
  if (!styles || row.GetRowKind() != rkDataRow || !row.DefaultColor || !row.HasDefaultFont()) return nullptr;
  TobCustomDBGrid& g = *col.Grid();
  if (!g.CellStylesFollowColumns() || g.ConditionFormats.Count() != 0 || !g.CellColors.Empty() ||
      !g.CellFonts.Empty() || g.CellFontFunc || col.IsGrouped() ||
      (row.PrintsOnWhite() && g.PrintOptions.Contains(poWhiteBackground)))
    return nullptr;
  const TobgDataRow* data = row.AsDataRow();
  if (!data) return nullptr;
  const bool alternate = g.BehaviourOptions.Contains(boAlternateColor) && data->IsEvenRow();
  std::vector<std::unique_ptr<TColumnStyle>>& all = styles->styles;
  const auto holds = [&](size_t i) { return all[i]->col == &col && all[i]->alternate == alternate; };
  size_t at = styles->next < all.size() && holds(styles->next) ? styles->next : all.size();
  for (size_t i = 0; at == all.size() && i < all.size(); ++i)
    if (holds(i)) at = i;
  if (at == all.size()) {
    auto made = std::make_unique<TColumnStyle>();
    made->col = &col;
    made->alternate = alternate;
    FillCellStyle(made->style, col, row);
    all.push_back(std::move(made));
  }
  styles->next = at + 1;
  return &all[at]->style;
}

}  // namespace

TobCellStyle MakeCellStyle(TobgCol& col, TobgRow& row) {
  TobCellStyle style;
  FillCellStyle(style, col, row);
  return style;
}

void ExportCell(TobgCol& col, TobgRow& row, TobDBGridExport& exporter) {
  TobCustomDBGrid& g = *col.Grid();
  const TCellStyleSlot slot;
  const TobCellStyle* shared = ColumnStyle(col, row);
  if (!shared) FillCellStyle(slot.style, col, row);
  const TobCellStyle& style = shared ? *shared : slot.style;
  const int kind = row.GetRowKind();
  // The text roads: 8-bit unless the column or its field holds wide text.
  auto writeText = [&](uint8_t fieldKind) {
    if (!col.UseWideText && !IsTextKind(fieldKind) && !IsCaptionKind(kind)) {
      AnsiString text;
      g.GetCellText(&row, &col, text);
      exporter.WriteCellText(&row, &col, style, text);
    } else {
      WideString text;
      g.GetCellWideText(&row, &col, text);
      exporter.WriteCellWideText(&row, &col, style, text);
    }
  };
  exporter.BeginCell(&row, &col, style);
  try {
    if (kind == rkDataRow && !exporter.WantsValues() && !ClassOf(col).binary && !row.AsSummaryRow()) {
      // A data cell as text: its emptiness, field kind and 8-bit text in one read of the storage.
      const bool wanted = exporter.ExportAll() || col.IsCellSelected(row);
      const TobgCol::TCellRead read = col.ReadCell(row, wanted, slot.slot.text);
      if (read.Empty || !wanted) {
        exporter.WriteCellData(&row, &col, style);
      } else if (read.HasText) {
        g.ApplyCellTextEvents(&row, &col, slot.slot.text);
        exporter.WriteCellText(&row, &col, style, slot.slot.text);
      } else {
        writeText(read.FieldKind);
      }
    } else if (kind == rkDataRow && !ClassOf(col).binary && !row.AsSummaryRow()) {
      // A data cell as a value: its emptiness and field kind in one read, then the value.
      const TobgCol::TCellRead read = col.ReadCell(row, false, slot.slot.text);
      if (read.Empty || (!exporter.ExportAll() && !col.IsCellSelected(row))) {
        exporter.WriteCellData(&row, &col, style);
      } else if (IsTextKind(read.FieldKind)) {
        TDozoVariant text;
        text.IsNull = false;
        text.DataType = 8;
        g.GetCellWideText(&row, &col, text.AsWideString);
        exporter.WriteCellValue(&row, &col, 0, DefaultNumberFormatRec, style, text);
      } else {
        TDozoVariant value;
        col.GetCellValue(row, value);
        exporter.WriteCellValue(&row, &col, 0, g.GetCellFormat(&row, &col), style, value);
      }
    } else if (g.IsCellEmpty(&row, &col)) {
      exporter.WriteCellData(&row, &col, style);
    } else if (!exporter.ExportAll() && !col.IsCellSelected(row) && kind == rkDataRow) {
      exporter.WriteCellData(&row, &col, style);
    } else if (kind == rkDataRow && ClassOf(col).binary) {
      exporter.WriteBinaryCell(&row, &col, style);
    } else if (exporter.WantsValues()) {
      TobgSummary* summary = SummaryOf(row);
      const bool countTotal = style.TotalKind == obtkCount || style.TotalKind == obtkDistinctCount ||
                              style.TotalKind == obtkRunningCount;
      if (IsTextKind(col.GetFieldKind()) && (kind == rkDataRow || (summary && !countTotal))) {
        TDozoVariant text;
        text.IsNull = false;
        text.DataType = 8;
        g.GetCellWideText(&row, &col, text.AsWideString);
        exporter.WriteCellValue(&row, &col, 0, DefaultNumberFormatRec, style, text);
      } else if (summary) {
        const TobTotalKind total = summary->GetColTotalInfo(col).Kind;
        exporter.WriteCellValue(&row, &col, 0, col.TotalFormats[total], style, summary->GetColTotalValue(col));
      } else {
        TDozoVariant value;
        col.GetCellValue(row, value);
        exporter.WriteCellValue(&row, &col, 0, g.GetCellFormat(&row, &col), style, value);
      }
    } else {
      writeText(col.GetFieldKind());
    }
  } catch (...) {
    // A cell whose content fails goes out empty; the export goes on.
    try {
      exporter.WriteCellData(&row, &col, style);
    } catch (...) {
      exporter.EndCell(&row, &col);
      throw;
    }
  }
  exporter.EndCell(&row, &col);
}

// ---- rows and bands ----------------------------------------------------------------------------

void ExportBandLine(TobgListBand& band, TobgRow& row, int32_t line, TobDBGridExport& exporter) {
  TobCustomDBGrid& g = *band.Grid();
  std::vector<TobgCol*> scratch;
  const std::vector<TobgCol*>& cols = BandCols(band, scratch);
  exporter.BeginBand(&row, &band);
  try {
    const bool dataRow = row.GetRowKind() == rkDataRow;
    bool selectedHere = false;
    if (dataRow && !exporter.ExportAll()) {
      if (g.BehaviourOptions.Contains(boRowSelect) && row.IsSelected()) selectedHere = true;
      for (TobgCol* col : cols)
        if (!selectedHere && col->IsCellSelected(row)) selectedHere = true;
    }
    if (exporter.ExportAll() || selectedHere || !dataRow) {
      if (row.GetRowKind() == rkBandCaption) {
        exporter.WriteBandCaption(&row, &band);
      } else {
        // By index: a walk run from a cell hook replaces the band's lists and gives them back.
        const TIncluded included(band, cols, exporter);
        int32_t n = 0;
        for (size_t i = 0; i < cols.size(); ++i)
          if (cols[i]->RowIndex == line && included(i, *cols[i])) {
            ExportCell(*cols[i], row, exporter);
            ++n;
          }
        int32_t skipped = 0;
        for (size_t i = 0; i < cols.size(); ++i) {
          TobgCol* col = cols[i];
          if (n >= band.ExportCellCount) break;
          if (col->RowIndex == line) continue;
          if (!included(i, *col)) {
            ++skipped;
            continue;
          }
          if (col->ColIndex - skipped < n) continue;
          TobCellStyle style;
          style.Color = g.GetCellBackColor(&row, col);
          style.Font.Assign(g.GetCellFont(&row, col));
          style.Alignment = 2;
          style.HideZeroes = true;
          ExportCellIfAccepted(exporter, &row, col, style);
          ++n;
        }
      }
    }
  } catch (...) {
    exporter.EndBand(&row, &band);
    throw;
  }
  exporter.EndBand(&row, &band);
}

namespace {

// Grouped columns lie in no band: with bands shown, a target that takes grouped columns gets
// them ahead of the bands on a row's first line.
void ExportGroupedCells(TobCustomDBGrid& g, TobgRow& row, TobDBGridExport& exporter) {
  if (!exporter.IncludesGroupedCols()) return;
  for (TobgVerticalBar* bar : g.Cols)
    if (TobgCol* col = ColOf(bar); col && col->IsGrouped() && col->IsIncludedIn(exporter))
      ExportCell(*col, row, exporter);
}

}  // namespace

void ExportRowLines(TobgRow& row, TobDBGridExport& exporter) {
  TobCustomDBGrid& g = *row.Grid();
  const bool summary = IsSummaryKind(row.GetRowKind());
  auto begin = [&] { summary ? exporter.BeginSummaryRow(&row) : exporter.BeginDataRow(&row); };
  auto end = [&] { summary ? exporter.EndSummaryRow(&row) : exporter.EndDataRow(&row); };
  auto bracket = [&](auto&& body) {
    begin();
    try {
      body();
    } catch (...) {
      end();
      throw;
    }
    end();
  };
  if (g.ShowBands) {
    std::vector<TobgListBand*> scratch;
    for (int32_t line = 0; line < exporter.ExportLineCount; ++line)
      bracket([&] {
        if (line == 0 && row.GetRowKind() == rkDataRow) ExportGroupedCells(g, row, exporter);
        for (TobgListBand* band : GridBands(g, exporter, scratch))
          if (band->IsIncludedIn(exporter)) ExportBandLine(*band, row, line, exporter);
      });
  } else {
    bracket([&] {
      for (TobgVerticalBar* bar : g.Cols)
        if (TobgCol* col = ColOf(bar); col && col->IsIncludedIn(exporter)) ExportCell(*col, row, exporter);
    });
  }
}

namespace {

// Caption lines are exported only when visible and selected or of a kind always exported.
bool CaptionIncluded(const TobgRow* row, const TobDBGridExport& exporter) {
  return row && row->GetVisible() && (row->IsSelected() || RowKindIn(row->GetRowKind(), exporter.RowKinds));
}

void ExportCaptionLine(TobCustomDBGrid& grid, TobgRow& row, int32_t line, TobDBGridExport& exporter) {
  exporter.BeginCaptionRow(&row);
  try {
    if (line == 0 && &row == grid.ColCaptions) ExportGroupedCells(grid, row, exporter);
    for (TobgListBand* band : BandsOf(grid))
      if (band->IsIncludedIn(exporter)) ExportBandLine(*band, row, line, exporter);
  } catch (...) {
    exporter.EndCaptionRow(&row);
    throw;
  }
  exporter.EndCaptionRow(&row);
}

// The band caption row first, then each line of the column caption row.
void ExportCaptionRows(TobCustomDBGrid& grid, TobDBGridExport& exporter) {
  if (CaptionIncluded(grid.BandCaptions, exporter)) ExportCaptionLine(grid, *grid.BandCaptions, 0, exporter);
  if (CaptionIncluded(grid.ColCaptions, exporter))
    for (int32_t line = 0; line < exporter.ExportLineCount; ++line)
      ExportCaptionLine(grid, *grid.ColCaptions, line, exporter);
}

}  // namespace

namespace {

// A band's walk state while a walk of the grid is in progress: a walk run from inside one of its
// hooks gives it back when it ends.
struct TBandWalkState {
  TobgListBand* Band;
  int32_t CellCount;
  std::vector<TobgCol*> Cols;
  std::vector<uint8_t> Included;
  const TobOutputTarget* IncludedFor;
};

}  // namespace

void ExportGridTo(TobCustomDBGrid& grid, TobDBGridExport& exporter) {
  const TColumnStylesScope columnStyles;
  std::vector<TBandWalkState> outer;
  for (TobgListBand* band : BandsOf(grid))
    if (band->ExportIncludedFor)
      outer.push_back({band, band->ExportCellCount, band->ExportCols, band->ExportIncluded, band->ExportIncludedFor});
  // The inclusion flags hold for this walk only.
  struct TRestore {
    const std::vector<TobgListBand*>& bands;
    std::vector<TBandWalkState>& outer;
    ~TRestore() {
      for (TobgListBand* band : bands) band->ExportIncludedFor = nullptr;
      for (TBandWalkState& s : outer) {
        s.Band->ExportCellCount = s.CellCount;
        s.Band->ExportCols = std::move(s.Cols);
        s.Band->ExportIncluded = std::move(s.Included);
        s.Band->ExportIncludedFor = s.IncludedFor;
      }
    }
  } restore{exporter.ExportBands, outer};
  exporter.ExportLineCount = 1;
  exporter.ExportBands.clear();
  if (grid.ShowBands) {
    exporter.ExportBands = BandsOf(grid);
    for (TobgListBand* band : exporter.ExportBands) {
      band->ExportCols.clear();
      band->ExportCols = ColsOf(*band);
      band->ExportIncluded.clear();
      for (const TobgCol* col : band->ExportCols) band->ExportIncluded.push_back(col->IsIncludedIn(exporter) ? 1 : 0);
      band->ExportIncludedFor = &exporter;
      band->ExportCellCount = 0;
      if (!band->IsIncludedIn(exporter)) continue;
      int32_t lastLine = -1;
      std::vector<int32_t> perLine;
      for (TobgCol* col : ColsOf(*band)) {
        if (!col->IsIncludedIn(exporter)) continue;
        lastLine = std::max(lastLine, col->RowIndex);
        if (col->RowIndex >= int32_t(perLine.size())) perLine.resize(size_t(col->RowIndex) + 1, 0);
        ++perLine[size_t(col->RowIndex)];
      }
      exporter.ExportLineCount = std::max(exporter.ExportLineCount, lastLine + 1);
      for (int32_t i = 0; i < std::min<int32_t>(band->LineCount(), int32_t(perLine.size())); ++i)
        band->ExportCellCount = std::max(band->ExportCellCount, perLine[size_t(i)]);
    }
  }
  if (grid.ShowBands) ExportCaptionRows(grid, exporter);
  if (grid.GroupRoot) grid.GroupRoot->Export(exporter);
}

}  // namespace dozo
