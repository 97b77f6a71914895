#include "OB_GridBands.h"

#include <algorithm>

#include "OB_Grid.h"
#include "OB_UNDO.h"
#include "OB_UNDOColumns.h"
#include "OB_UtilPaint.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

constexpr TobRowKinds Kinds(std::initializer_list<int> kinds) {
  TobRowKinds set = 0;
  for (int k : kinds) set |= RowKindBit(k);
  return set;
}

// Painting stops while a layout is pending inside a bracket, except while the user drags out a
// selection (the strips must follow the mouse).
bool PaintingSuspended(const TobCustomDBGrid& g) {
  if (g.UpdateCount == 0 || !g.LayoutPending) return false;
  return !(g.State == gsColSelecting || g.State == gsGroupedColSelecting || g.State == gsBandSelecting ||
           g.State == gsSelecting);
}

bool VertLines(const TobCustomDBGrid& g) { return g.ShowOptions.Contains(soVertLines); }
bool HorzLines(const TobCustomDBGrid& g) { return g.ShowOptions.Contains(soHorzLines); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ---- print slices ----

TobListBandPrintInfo::TobListBandPrintInfo(TobgListBand* band)
    : FirstBand(band), LastBand(band), LastWidth(band ? band->Width : 0) {}

void TobListBandPrintInfo::SetLastBand(TobgListBand* band) {
  LastBand = band;
  LastWidth = band ? band->Width : 0;
}

// ---- captions ----

WideString NextBandCaption(const TobCustomDBGrid& grid) {
  for (int32_t n = grid.Bands.Count();; ++n) {
    const WideString caption = u"Band" + AnsiToWide(IntToStr(n));
    bool taken = false;
    for (TobgVerticalBar* b : grid.Bands) taken = taken || (b && b->Caption == caption);
    if (!taken) return caption;
  }
}

// ---- TobgListBand ---------------------------------------------------------------------------

TobgListBand::TobgListBand(TobCustomDBGrid* grid) : TobgVerticalBar(grid) {
  Movable = Stretchable = Scrollable = true;
  Focusable = false;
  Left = 0;
  Width = 40;
  Alignment = 2;
  if (grid && grid->State == gsNormal) Caption = NextBandCaption(*grid);
}

TobgListBand::~TobgListBand() {
  TobCustomDBGrid* g = Grid();
  if (g && !g->Destroying) {
    g->Bands.Remove(this);
    if (g->AnchorBand == this) g->AnchorBand = nullptr;
    if (g->RangeBand == this) g->RangeBand = nullptr;
    DetachColumns();
    if (g->ShowBands) {
      g->WidthsDirty = true;
      g->InvalidateRowHeights();
    }
  }
}

WideString TobgListBand::GetName() const { return AnsiToWide(IntToStr(Id)); }

std::unique_ptr<TobObjectProperties> TobgListBand::CreateProperties() const {
  auto p = std::make_unique<TobListBandProperties>();
  FillClass(*p, "TobgListBand");
  p->Color = DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : GetColor();
  if (!HasDefaultFont()) p->Font = std::make_unique<TFont>(GetFont());
  p->Visible = Visible;
  p->Id = Id;
  p->Width = Width;
  p->Alignment = Alignment;
  p->Caption = Caption;
  p->Index = GetIndex();
  return p;
}

void TobgListBand::ApplyProperties(const TobObjectProperties& props) {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  if (const auto* p = dynamic_cast<const TobListBandProperties*>(&props); p && g && !g->Bands.Contains(this))
    g->Bands.Insert(std::clamp(p->Index, 0, g->Bands.Count()), this);
  TobgVerticalBar::ApplyProperties(props);
}

TobgObjectFactory TobgListBand::Factory() const {
  return [](TobCustomDBGrid* grid) { return std::make_unique<TobgListBand>(grid); };
}

bool TobgListBand::GetVisible() const { return Visible && Grid() && Grid()->ShowBands; }

void TobgListBand::SetVisible(bool value) {
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoBarVisible>(*this, value));
  if (value == Visible) return;
  Visible = value;
  if (!g) return;
  if (g->ShowBands) {
    TGridUpdateBracket u(g);
    g->WidthsDirty = true;
    g->InvalidateKinds(Kinds({4, 5, 6, 8}));
    g->UpdateLayout();
  }
  g->SetModified();
}

bool TobgListBand::HasSelectedCells() const {
  for (TobgVerticalBar* c : Cols)
    if (c && c->HasSelectedCells()) return true;
  return false;
}

bool TobgListBand::IsIncludedIn(const TobOutputTarget& target) const {
  return TobgVerticalBar::IsIncludedIn(target) && !Cols.Empty();
}

int32_t TobgListBand::GetIndex() const { return Grid() ? Grid()->Bands.IndexOf(this) : -1; }

WideString TobgListBand::GetCaption() const { return Caption; }

void TobgListBand::MeasureCaption() {
  CaptionWidth = WideTextWidth(GetCaption());
  TobgVerticalBar::MeasureCaption();
}

void TobgListBand::FontChanged() {
  TobCustomDBGrid* g = Grid();
  InvalidateCaptionWidth();
  if (g && g->State != gsCreatingDefs) g->InvalidateKinds(RowKindBit(rkBandCaption));
  if (g) g->InvalidateRowHeights();
  FitWidthToColumns();
}

void TobgListBand::SetId(int32_t value) {
  if (value == Id) return;
  if (TobCustomDBGrid* g = Grid())
    for (TobgVerticalBar* b : g->Bands)
      if (b && b != this && b->Id == value) throw EobGridException(u"Duplicate Band Id assignment");
  Id = value;
  if (Grid()) Grid()->SetModified();
}

void TobgListBand::CopyTo(TobgListBand& band) const {
  band.Alignment = Alignment;
  band.Caption = Caption;
  band.Width = Width;
  if (!DefaultColor) {
    band.Color = Color;
    band.DefaultColor = false;
  }
  if (!UsesDefaultFont) band.SetFont(GetFont());
  band.Id = Id;
}

void TobgListBand::DetachColumns() {
  if (TobCustomDBGrid* g = Grid())
    for (TobgVerticalBar* b : g->Cols)
      if (auto* c = dynamic_cast<TobgCol*>(b)) {
        if (c->Band == this) c->Band = nullptr;
        if (c->BandBeforeGrouping == this) c->BandBeforeGrouping = nullptr;
      }
  for (TobgVerticalBar* b : Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b)) {
      if (c->Band == this) c->Band = nullptr;
      if (c->BandBeforeGrouping == this) c->BandBeforeGrouping = nullptr;
    }
  Cols.Clear();
}

// ---- membership ----

void TobgListBand::AddColumn(TobgCol* col) {
  if (!col) return;
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  if (col->Band && col->Band != this)
    col->Band->RemoveColumn(col);
  else
    Cols.Remove(col);
  if (col->RowIndex >= MaxLines) col->RowIndex = MaxLines - 1;
  // A column that keeps the first place stays there.
  const int32_t start = Cols.Count() > 0 && Cols.Items(0)->KeepsFirstPlace() && !col->KeepsFirstPlace() ? 1 : 0;
  int32_t at = -1;
  for (int32_t i = start; i < Cols.Count(); ++i) {
    const TobgCol* c = Cols.Items(i);
    if (c->RowIndex > col->RowIndex || (c->RowIndex == col->RowIndex && c->ColIndex >= col->ColIndex)) {
      at = i;
      break;
    }
  }
  if (at < 0) {
    Cols.Add(col);
  } else {
    Cols.Insert(at, col);
    // Make room on the line: each following column not right of the one before moves one on.
    const TobgCol* before = col;
    for (int32_t i = at + 1; i < Cols.Count(); ++i) {
      TobgCol* c = Cols.Items(i);
      if (c->RowIndex != col->RowIndex) break;
      if (c->ColIndex <= before->ColIndex) c->ColIndex += 1;
      before = c;
    }
  }
  col->Band = col->BandBeforeGrouping = this;
  if (g) {
    g->InvalidateKinds(RowKindBit(rkGroupRoot) | (col->IsMultiLine() ? Kinds({4, 5, 8}) : 0));
    g->WidthsDirty = true;
    g->InvalidateRowHeights();
  }
  Relayout(true);
}

int32_t TobgListBand::IndexOfOrAdd(TobgCol* col) {
  const int32_t i = Cols.IndexOf(col);
  if (i >= 0) return i;
  const int32_t count = Cols.Count();
  AddColumn(col);
  return count;
}

int32_t TobgListBand::RemoveColumn(TobgCol* col) {
  if (!col) return -1;
  if (col->Band == this) col->Band = nullptr;
  const int32_t i = Cols.Remove(col);
  Relayout(true);
  return i;
}

// ---- layout ----

void TobgListBand::Relayout(bool fitWidth) {
  TobCustomDBGrid* g = Grid();
  if (!g || !g->ShowBands) return;
  const bool busy = g->State == gsCreatingDefs || g->State == gsLoadingData || g->State == gsIndexing;
  if (busy && g->UpdateCount > 0 && !g->InLayout) {
    g->WidthsDirty = true;
    // The band still follows its columns (a sum, nothing measured): a layout written or a
    // sizing pass that comes before the next full relayout sees the width its columns give it,
    // not the width of a new band, which would squeeze the last column on the next relayout.
    if (fitWidth) {
      std::vector<int32_t> lineWidths;
      for (TobgVerticalBar* b : Cols) {
        auto* c = static_cast<TobgCol*>(b);
        if (!c->Visible) continue;
        if (lineWidths.size() <= static_cast<size_t>(std::max(c->RowIndex, 0))) lineWidths.resize(static_cast<size_t>(std::max(c->RowIndex, 0)) + 1, 0);
        lineWidths[static_cast<size_t>(std::max(c->RowIndex, 0))] += c->Width;
      }
      int32_t widest = 0;
      for (int32_t w : lineWidths) widest = std::max(widest, w);
      if (widest > 0) Width = std::min(widest, GetMaxWidth());
    }
    return;
  }
  std::vector<int32_t> oldWidths;
  for (TobgVerticalBar* c : Cols) oldWidths.push_back(c->Width);
  const int32_t oldLines = LinesInUse;

  // Lines without gaps, positions without gaps.
  int32_t line = -1, prevOriginal = 0;
  for (int32_t i = 0; i < Cols.Count(); ++i) {
    TobgCol* c = Cols.Items(i);
    const int32_t original = c->RowIndex;
    if (i == 0 || original != prevOriginal) {
      ++line;
      c->ColIndex = 0;
    } else {
      c->ColIndex = Cols.Items(i - 1)->ColIndex + 1;
    }
    c->RowIndex = line;
    prevOriginal = original;
  }
  MaxColsPerLine = 0;
  LinesInUse = 0;
  for (TobgVerticalBar* b : Cols) {
    auto* c = static_cast<TobgCol*>(b);
    if (!c->Visible) continue;
    MaxColsPerLine = std::max(MaxColsPerLine, c->ColIndex + 1);
    LinesInUse = std::max(LinesInUse, c->RowIndex + 1);
  }

  // The target width.
  const uint8_t mode = g->SizingMode;
  int32_t target = Width;
  if (fitWidth) {
    target = 0;
    std::vector<int32_t> lineWidths(static_cast<size_t>(std::max(line + 1, 0)), 0);
    for (TobgVerticalBar* b : Cols) {
      auto* c = static_cast<TobgCol*>(b);
      if (!c->Visible) continue;
      if (mode >= smAutoSize && mode <= smLotusNotes) c->Width = std::max(c->GetMinWidth(), c->CalcBestWidth(false));
      lineWidths[static_cast<size_t>(c->RowIndex)] += c->Width;
    }
    for (int32_t w : lineWidths) target = std::max(target, w);
  }

  // Each line from the left edge.
  for (int32_t ln = 0; ln <= line; ++ln) {
    std::vector<TobgCol*> cols;
    for (TobgVerticalBar* b : Cols)
      if (auto* c = static_cast<TobgCol*>(b); c->RowIndex == ln) cols.push_back(c);
    std::vector<TobgCol*> visible;
    for (TobgCol* c : cols)
      if (c->Visible) visible.push_back(c);
    if (mode != smNone && !visible.empty()) {
      // Share the target among the visible columns in proportion to their widths.
      int32_t total = 0;
      for (TobgCol* c : visible) total += std::max(1, c->Width);
      int32_t left = target;
      for (size_t i = 0; i < visible.size(); ++i) {
        TobgCol* c = visible[i];
        int32_t w = i + 1 == visible.size() ? left
                                             : static_cast<int32_t>(int64_t(target) * std::max(1, c->Width) / std::max(1, total));
        w = std::max(w, c->GetMinWidth());
        c->Width = w;
        left -= w;
      }
    }
    int32_t x = 0;
    TobgCol* lastVisible = nullptr;
    for (TobgCol* c : cols) {
      c->BandLeft = x;
      if (c->Visible) {
        x = c->BandLeft + c->Width;
        lastVisible = c;
      }
    }
    if (mode == smNone && !fitWidth && lastVisible)
      lastVisible->Width = std::max(lastVisible->GetMinWidth(), target - lastVisible->BandLeft);
  }

  if (g->BehaviourOptions.Contains(boRowHeightAutoAdjust)) {
    if (oldLines == LinesInUse) {
      bool changed = false;
      for (int32_t i = 0; i < Cols.Count(); ++i)
        changed = changed || (Cols.Items(i)->IsMultiLine() && Cols.Items(i)->Width != oldWidths[static_cast<size_t>(i)]);
      if (changed) g->InvalidateKinds(Kinds({4, 5, 6, 8}));
    } else {
      g->InvalidateKinds(g->PartialHeightsInvalid ? Kinds({2, 5, 8}) : Kinds({2, 4, 5, 6, 8}));
    }
  } else if (oldLines != LinesInUse) {
    g->InvalidateKinds(RowKindBit(rkGroupRoot));
  }
  g->PositionsDirty = true;

  if (fitWidth && !g->InHorzSizing) {
    const bool wasSizing = g->SizingBar == this;
    // The band follows its columns: the change that moved them is the undo step, not this.
    TGridUndoLock undoLock(*g);
    SetWidth(target);
    if (!wasSizing && g->SizingBar == this) g->SizingBar = nullptr;  // a relayout is not a user's resize
  }
}

void TobgListBand::FitWidthToColumns() {
  int32_t widest = 0;
  for (int32_t ln = 0; ln < std::max(LinesInUse, 1); ++ln) {
    int32_t w = 0;
    for (TobgVerticalBar* b : Cols)
      if (auto* c = static_cast<TobgCol*>(b); c->Visible && c->RowIndex == ln) w += c->GetWidth();
    widest = std::max(widest, w);
  }
  // Part of the column change that asked for it (its undo brings the band along).
  if (TobCustomDBGrid* g = Grid()) {
    TGridUndoLock undoLock(*g);
    SetWidth(widest);
  } else {
    SetWidth(widest);
  }
}

void TobgListBand::SetWidth(int32_t value) {
  TobCustomDBGrid* g = Grid();
  int32_t w = std::min(value, GetMaxWidth());
  if (IsScrollable()) w = std::max(w, GetMinWidth());
  if (w == Width || ChangingWidth_) return;
  ChangingWidth_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{ChangingWidth_};
  RecordWidthUndo(w);
  if (g && GetVisible() && g->ShowBands) g->PositionsDirty = true;
  Width = w;
  if (!g) return;
  if (!g->InHorzSizing) g->SizingBar = this;
  Relayout(false);
  if (g->InHorzSizing) return;
  if (g->State == gsNormal || g->State == gsIndexing) {
    // The bands after this one follow it.
    const int32_t index = GetIndex();
    for (int32_t i = std::max(index + 1, 1); i < g->Bands.Count(); ++i) {
      TobgVerticalBar* prev = g->Bands.Bar(i - 1);
      g->Bands.Bar(i)->Left = prev->GetVisible() ? prev->GetLeft() + prev->Width : prev->GetLeft();
    }
    g->PositionsDirty = g->HorzLayoutDirty = true;
    g->LayoutPending = true;
  }
  g->UpdateLayout();
  g->SetModified();
}

int32_t TobgListBand::GetMinWidth() const {
  TobCustomDBGrid* g = Grid();
  int32_t w = 0;
  if (g && g->BandCaptions && g->BandCaptions->GetVisible())
    w = g->HorzMargins + CaptionMinWidth + (g->ShowOptions.Contains(soBandMenus) ? 15 : 0);
  if (g) w = std::max(w, g->MinColWidth);
  for (int32_t ln = 0; ln < LinesInUse; ++ln) {
    int32_t lineMin = 0;
    for (TobgVerticalBar* b : Cols)
      if (auto* c = static_cast<TobgCol*>(b); c->Visible && c->RowIndex == ln) lineMin += c->GetMinWidth();
    w = std::max(w, lineMin);
  }
  return w;
}

int32_t TobgListBand::GetMaxWidth() const {
  TobCustomDBGrid* g = Grid();
  if (!g || (g->SizingMode != smBestFitGrid && g->SizingMode != smLotusNotes)) return std::max(10000, GetMinWidth());
  int32_t w = g->ClientWidth() - 1;
  for (TobgVerticalBar* b : g->Cols)
    if (b->GetVisible() && !b->GetBand() && !b->IsSideHead()) w -= b->GetWidth();
  const int32_t self = GetIndex();
  for (int32_t i = 0; i < g->Bands.Count(); ++i) {
    TobgVerticalBar* b = g->Bands.Bar(i);
    if (b == this || !b->GetVisible()) continue;
    const bool byMinimum = b->IsStretchable() && (g->SizingMode == smBestFitGrid || i > self);
    w -= byMinimum ? b->GetMinWidth() : b->GetWidth();
  }
  return std::max(w, GetMinWidth());
}

int32_t TobgListBand::CalcBestWidth(bool forPrint) {
  // Columns put in while the grid loaded come before the relayout that counts the lines: until
  // then the lines are those its shown, ungrouped columns are on.
  int32_t lines = LinesInUse;
  if (lines == 0)
    for (TobgVerticalBar* b : Cols)
      if (auto* c = static_cast<TobgCol*>(b); c->Visible && !c->IsGrouped()) lines = std::max(lines, c->RowIndex + 1);
  int32_t best = 0;
  for (int32_t ln = 0; ln < lines; ++ln) {
    int32_t w = 0;
    for (TobgVerticalBar* b : Cols)
      if (auto* c = static_cast<TobgCol*>(b); c->Visible && c->RowIndex == ln) w += c->CalcBestWidth(forPrint);
    best = std::max(best, w);
  }
  return std::max(best, GetMinWidth());
}

void TobgListBand::BestFit(TCompoundUndoItem* compoundUndo) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  TGridUpdateBracket u(g);
  if (!compoundUndo && g->CanRecordUndo()) {
    auto item = std::make_unique<TobgCompoundUndoItem>(g);
    item->SetCaption(WideToAnsi(Translate(this, u"Best fit ") + GetCaption()));
    TobgCompoundUndoItem* raw = item.get();
    g->AddUndoItem(std::move(item));
    compoundUndo = raw;  // the owner keeps it; only the grid's history frees it
  }
  const int32_t w = CalcBestWidth(false);
  if (compoundUndo) compoundUndo->Add(std::make_unique<TUndoVBarWidth>(*this, w));
  // The compound holds every step; the setters below record nothing of their own.
  g->LockUndo();
  try {
    SetWidth(w);
    for (TobgVerticalBar* b : Cols) {
      if (compoundUndo) compoundUndo->Add(std::make_unique<TUndoVBarWidth>(*b, b->Width));
      g->AutoSizeCol(*b);
    }
  } catch (...) {
    g->UnlockUndo();
    throw;
  }
  g->UnlockUndo();
}

// ---- geometry ----

int32_t TobgListBand::LineHeight(const TobgRow& row, int32_t line) const {
  TobCustomDBGrid* g = Grid();
  int32_t h = 0;
  for (TobgVerticalBar* b : Cols) {
    auto* c = static_cast<TobgCol*>(b);
    if (c->Visible && c->RowIndex == line && g) h = std::max(h, g->GetCellHeight(*c, const_cast<TobgRow&>(row), false));
  }
  if (h <= 0) h = row.GetTextHeight() + (g ? g->ZoomedVertPadding : 4) + 1;
  return h;
}

// The bottom of a row's cells: the caption row keeps its strip below them.
static int32_t CellsBottom(const TobgRow& row) {
  const int32_t bottom = row.GetTop() + row.GetHeight();
  if (auto* caps = dynamic_cast<const TobgColCap*>(&row)) return bottom - caps->GetStripHeight();
  return bottom;
}

TRect TobgListBand::CellRect(const TobgCol& col, const TobgRow& row) const {
  const int32_t top = row.GetTop() + col.GetBandLineTop(row);
  // Cells of the band's last line reach down to the row's bottom.
  const int32_t bottom = col.RowIndex >= LinesInUse - 1 ? std::max(CellsBottom(row), top + 1)
                                                        : top + LineHeight(row, col.RowIndex);
  return TRect{col.GetLeft(), top, col.GetLeft() + col.GetWidth(), bottom};
}

TRect TobgListBand::GetRect(const TobgRow& row) const {
  return TRect{GetLeft(), row.GetTop(), GetRight(), row.GetTop() + row.GetHeight()};
}

TRect TobgListBand::GetCaptionRect() const {
  TobCustomDBGrid* g = Grid();
  if (!g || !g->BandCaptions) return TRect{};
  return GetRect(*g->BandCaptions);
}

TobgCol* TobgListBand::ColAt(int32_t x, int32_t y, TobgRow* row) {
  TobCustomDBGrid* g = Grid();
  if (!row && g) row = g->RowAtY(y, false);
  if (!row) return nullptr;
  for (TobgVerticalBar* b : Cols) {
    auto* c = static_cast<TobgCol*>(b);
    if (!c->GetVisible()) continue;
    const TRect r = CellRect(*c, *row);
    if (r.Left < x && x <= r.Right && r.Top < y && (y <= r.Bottom || c->RowIndex == LinesInUse - 1)) return c;
  }
  return nullptr;
}

void TobgListBand::PositionAt(int32_t x, int32_t y, int32_t& line, int32_t& pos) const {
  line = pos = -1;
  TobCustomDBGrid* g = Grid();
  bool leftOfAll = true, aboveAll = true;
  for (TobgVerticalBar* b : Cols) {
    auto* c = static_cast<TobgCol*>(b);
    if (!c->GetVisible()) continue;
    const TRect r = g && g->ColCaptions ? CellRect(*c, *g->ColCaptions) : TRect{c->GetLeft(), 0, c->GetRight(), 0};
    leftOfAll = leftOfAll && x < r.Left;
    aboveAll = aboveAll && y < r.Top;
    if (r.Top < y && y <= r.Bottom) {
      line = std::max(line, c->RowIndex);
      if (r.Left < x && x <= r.Right) pos = std::max(pos, c->ColIndex + (x > (r.Left + r.Right) / 2 ? 1 : 0));
    }
  }
  if (line < 0) line = leftOfAll || aboveAll ? 0 : LinesInUse;
  line = std::min(line, MaxLines - 1);
  if (pos < 0) pos = leftOfAll || aboveAll ? 0 : MaxColsPerLine;
}

void TobgListBand::MoveColumnTo(TobgCol* col, int32_t x, TCompoundUndoItem* compoundUndo, int32_t y) {
  TobCustomDBGrid* g = Grid();
  if (!col || !g) return;
  int32_t line, pos;
  PositionAt(x, y, line, pos);
  if (g->CanRecordUndo()) {
    auto item = std::make_unique<TUndoColPosition>(*col, line, pos, this);
    if (auto* compound = dynamic_cast<TobgCompoundUndoItem*>(compoundUndo))
      compound->Add(std::move(item));
    else
      g->AddUndoItem(std::move(item));
  }
  TGridUndoLock undoLock(*g);  // the band's new widths are part of the step
  TGridUpdateBracket u(g);
  col->ColIndex = pos;
  col->RowIndex = line;
  AddColumn(col);
  g->WidthsDirty = true;
  g->UpdateLayout();
}

// ---- painting ----

void TobgListBand::PaintGridLines(TCanvas& canvas, TobgRow& row, int32_t xOffset, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (row.GetRowKind() != rkGroupRoot) {
    canvas.Brush().SetColor(g->Color());
    canvas.FillRect(rect);
  }
  canvas.Pen().SetColor(g->BandLineColor);
  const int32_t lw = 1;
  const int32_t zoom = g->IsZoomedOutput() ? g->PrintZoom : g->ScreenZoom;
  for (TobgVerticalBar* b : Cols) {
    auto* c = static_cast<TobgCol*>(b);
    if (!c->GetVisible()) continue;
    const int32_t x1 = rect.Left + c->BandLeft * zoom / 100 - xOffset;
    const int32_t x2 = rect.Left + c->GetRightInBand() * zoom / 100 - xOffset;
    const TRect cell = CellRect(*c, row);
    const int32_t lineTop = cell.Top;
    const int32_t cellBottom = cell.Bottom;
    if (HorzLines(*g)) {
      const int32_t top = lineTop - lw;
      if (top > rect.Top && top < rect.Bottom) {
        canvas.MoveTo(x1, top);
        canvas.LineTo(x2, top);
      }
      const int32_t bottom = cellBottom - lw;
      if (cellBottom <= rect.Bottom && bottom > rect.Top) {
        canvas.MoveTo(x1, bottom);
        canvas.LineTo(x2, bottom);
      }
    }
    if (VertLines(*g)) {
      const int32_t x = x1 - lw;
      if (x > rect.Left && x < rect.Right) {
        canvas.MoveTo(x, std::min(cellBottom, rect.Bottom));
        canvas.LineTo(x, std::max(lineTop, rect.Top) - 1);
      }
    }
  }
}

void TobgListBand::PaintCaption(TCanvas& canvas, const TRect& rect, TobgRow& row) {
  TobCustomDBGrid* g = Grid();
  canvas.Pen().SetColor(g ? g->BandLineColor : clGray);
  canvas.Font().Assign(UsesDefaultFont ? row.GetFont() : GetFont());
  canvas.FillRect(rect);
  if (g && (g->Printing || g->Previewing)) {
    // The logo at the caption's top-left, at the page's zoom.
    const TBitmap logo = GridLogoBitmap(*g);
    if (logo.Width() > 0) {
      const int32_t zoom = std::max(g->PrintZoom, 1);
      canvas.StretchDraw(TRect{rect.Left, rect.Top, rect.Left + g->LogoWidth * zoom / 100,
                               rect.Top + g->LogoHeight * zoom / 100},
                         logo);
    }
  }
  TRect content = rect;
  const int32_t pad = g ? g->HorzMargins / 2 : 2;
  content.Left += pad;
  content.Right -= pad;
  if (g && g->ShowOptions.Contains(soBandMenus) && !(g->RunningProgress & (1u << pkExport)) &&
      (!g->IsOutputting() || g->PrintOptions.Contains(poButtons)))
    content.Right -= row.GetHeight();  // the band's menu button sits at the right end
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  DrawWideText(canvas, content, GetCaption(), Alignment, 1, 0);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

bool TobgListBand::PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) {
  TobCustomDBGrid* g = Grid();
  if (!g) return true;
  if (PaintingSuspended(*g)) return true;
  if (GetLeft() >= clip.Right) return false;
  if (GetRight() < clip.Left) return true;
  TRect r = GetRect(row);
  if (HorzLines(*g)) r.Bottom += 1;
  // Header rows stay put: only scrolling rows are clipped to the data area vertically.
  const bool scrolls = row.IsScrollable();
  TRect visible{std::max(r.Left, clip.Left), scrolls ? std::max(r.Top, clip.Top) : r.Top,
                std::min(r.Right, clip.Right), scrolls ? std::min(r.Bottom, clip.Bottom) : r.Bottom};
  if (visible.Left >= visible.Right || visible.Top >= visible.Bottom) return true;
  if (row.GetRowKind() == rkBandCaption) {
    canvas.Brush().SetColor(Selected ? g->HighlightColor : row.GetColor());
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    TRect cap = r;
    if (HorzLines(*g)) cap.Bottom -= 1;
    if (VertLines(*g)) cap.Right -= 1;
    PaintCaption(canvas, cap, row);
  } else {
    PaintGridLines(canvas, row, 0, r);
    // A data cell's text may run on over the empty cells after it on its band line.
    const bool spans = row.GetRowKind() == rkDataRow && g->BehaviourOptions.Contains(boCellsSpanning);
    int32_t coveredTo = INT32_MIN, coveredLine = -1;
    for (TobgVerticalBar* b : Cols) {
      auto* c = static_cast<TobgCol*>(b);
      if (!c->GetVisible()) continue;
      TRect cell = CellRect(*c, row);
      if (spans && c->RowIndex == coveredLine && cell.Left < coveredTo) continue;
      int32_t width = cell.Width();
      if (spans && c->IsNotRightAligned() && c->IsScrollable()) {
        width = std::max(width, c->GetSpanWidth(row));
        coveredTo = cell.Left + width;
        coveredLine = c->RowIndex;
        cell.Right = std::min(cell.Left + width, r.Right);
      }
      // The cell keeps its full width: its own vertical line comes off in PaintOwnCell (taking it
      // off here too cut a best-fit text by a pixel).
      if (HorzLines(*g)) cell.Bottom -= 1;
      c->PaintOwnCell(canvas, row, cell);
    }
  }
  if (VertLines(*g)) {
    canvas.Pen().SetColor(g->BandLineColor);
    canvas.MoveTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Right - 1, r.Top - 1);
  }
  return true;
}

void TobgListBand::Print(TCanvas& canvas, int32_t& x, const TobListBandPrintInfo& info, TobgRow& row, int32_t y) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  const int32_t zoom = g->PrintZoom;
  const int32_t s = info.FirstBand == this ? info.FirstOffset * zoom / 100 : 0;
  const int32_t w = info.LastBand == this ? info.LastWidth * zoom / 100 : GetWidth() - s;
  const TRect r{x, y, x + w, y + row.GetHeight()};
  if (row.GetRowKind() == rkBandCaption) {
    TRect cap = r;
    if (VertLines(*g)) cap.Right -= 1;
    canvas.Brush().SetColor(g->FixedColor);
    PaintCaption(canvas, cap, row);
  } else {
    PaintGridLines(canvas, row, s, r);
    for (TobgVerticalBar* b : Cols) {
      auto* c = static_cast<TobgCol*>(b);
      if (!c->GetVisible()) continue;
      const int32_t cx = x + c->BandLeft * zoom / 100 - s;
      // A column that ends where this slice begins printed whole on the page before.
      if (cx + c->GetWidth() <= x || cx >= r.Right) continue;
      // As on screen, the last line's cells reach down to the row's bottom (a line's own
      // height, measured at the page's font, can fall short of the zoomed row and cut its text).
      const int32_t top = y + c->GetBandLineTop(row);
      c->PaintOwnCell(canvas, row, TRect{cx, top, std::min(cx + c->GetWidth(), r.Right), top + CellRect(*c, row).Height()});
    }
  }
  canvas.Pen().SetColor(g->BandLineColor);
  if (VertLines(*g)) {
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom);
  }
  if (HorzLines(*g)) {
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Right, r.Bottom - 1);
  }
  x += w;
}

int TobgListBand::HitTest(TobgRow* row, TPoint point) {
  TobCustomDBGrid* g = Grid();
  if (!g || !row || row->GetRowKind() != rkBandCaption || !g->ShowOptions.Contains(soBandMenus)) return 0;
  constexpr int32_t ButtonMargin = 2;
  return point.X > GetRight() - row->GetHeight() - ButtonMargin ? 1 : 0;
}

// ---- the band-caption picture ----

TBitmap DecodeBandCaptionPicture(const std::vector<AnsiString>& lines) {
  if (lines.empty()) return TBitmap();
  const size_t width = (lines[0].size() + 1) / 7;
  if (width > MaxBandCaptionPictureSide || lines.size() > MaxBandCaptionPictureSide)
    throw EobGridException(u"Band caption picture too large: " + AnsiToWide(IntToStr(int64_t(width))) + u" x " +
                           AnsiToWide(IntToStr(int64_t(lines.size()))) + u" pixels (at most " +
                           AnsiToWide(IntToStr(MaxBandCaptionPictureSide)) + u" a side)");
  const int32_t height = static_cast<int32_t>(lines.size());
  TBitmap picture(static_cast<int32_t>(width), height);
  TCanvas& canvas = picture.Canvas();
  for (int32_t y = 0; y < height; ++y) {
    const AnsiString& line = lines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < static_cast<int32_t>(width); ++x) {
      const size_t at = static_cast<size_t>(x) * 7;
      if (at + 6 > line.size()) {
        for (; x < static_cast<int32_t>(width); ++x) canvas.SetPixel(x, y, 0);  // a short line ends its row
        break;
      }
      int rgb[3];
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        const int hi = HexDigit(line[at + 2 * k]), lo = HexDigit(line[at + 2 * k + 1]);
        ok = ok && hi >= 0 && lo >= 0;
        rgb[k] = ok ? hi * 16 + lo : 0;
      }
      canvas.SetPixel(x, y, ok ? TColor(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16)) : 0);
    }
  }
  return picture;
}

std::vector<AnsiString> EncodeBandCaptionPicture(const TBitmap& picture) {
  static const char* const Hex = "0123456789ABCDEF";
  std::vector<AnsiString> lines;
  const TCanvas& canvas = picture.Canvas();
  for (int32_t y = 0; y < picture.Height(); ++y) {
    AnsiString line;
    for (int32_t x = 0; x < picture.Width(); ++x) {
      const uint32_t c = static_cast<uint32_t>(canvas.Pixel(x, y));
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = (c >> (8 * k)) & 0xFF;
        line += Hex[v >> 4];
        line += Hex[v & 15];
      }
      if (x + 1 < picture.Width()) line += ' ';
    }
    lines.push_back(line);
  }
  return lines;
}

TBitmap GridLogoBitmap(const TobCustomDBGrid& grid) {
  const int32_t w = grid.LogoWidth, h = grid.LogoHeight;
  if (grid.LogoFileName.empty() || w < 1 || h < 1 || w > MaxBandCaptionPictureSide ||
      h > MaxBandCaptionPictureSide || grid.LogoHexData.size() != static_cast<size_t>(h))
    return TBitmap();
  for (const AnsiString& line : grid.LogoHexData) {
    if (line.size() != static_cast<size_t>(w) * 7 - 1) return TBitmap();
    for (size_t i = 0; i < line.size(); ++i)
      if (i % 7 == 6 ? line[i] != ' ' : HexDigit(line[i]) < 0) return TBitmap();
  }
  return DecodeBandCaptionPicture(grid.LogoHexData);
}

// ---- TobgBandCap ----------------------------------------------------------------------------

TobgBandCap::TobgBandCap(TobCustomDBGrid* grid) : TobgHead(grid) {
  Visible = true;
  Stretchable = true;
  Focusable = false;
}

void TobgBandCap::SetHeight(int32_t value) {
  TobgHead::SetHeight(value);
  if (Grid()) Grid()->InvalidKinds &= static_cast<TobRowKinds>(~RowKindBit(rkBandCaption));
}

void TobgBandCap::CalcHeight(bool useKindHeight, bool inThread) {
  TobCustomDBGrid* g = Grid();
  if (!IsHeightInvalid() || !g) return;
  int32_t h = GetTextHeight();
  for (TobgVerticalBar* b : g->Bands)
    if (b->GetVisible()) h = std::max(h, b->GetTextHeight());
  h += g->ZoomedVertPadding;
  if (HorzLines(*g)) h += 1;
  h = std::max(h, g->MinKindHeights[rkBandCaption]);
  Height = h;
  HeightInvalid = false;
  UpdateBackground();
}

void TobgBandCap::Paint(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid* g = Grid();
  if (!g || !GetVisible() || PaintingSuspended(*g)) return;
  for (TobgVerticalBar* b : g->Bands)
    if (b->GetVisible() && !b->PaintCell(canvas, *this, clip)) break;
  if (HorzLines(*g) && !g->HorzScrolling) {
    canvas.Pen().SetColor(g->BandLineColor);
    canvas.MoveTo(g->ContentRect0.Left, GetTop() + GetHeight() - 1);
    canvas.LineTo(g->ScrollRect.Right, GetTop() + GetHeight() - 1);
  }
}

// ---- TobgColCap -----------------------------------------------------------------------------

TobgColCap::TobgColCap(TobCustomDBGrid* grid) : TobgHead(grid) {
  BandCaptions = std::make_unique<TobgBandCap>(grid);
  Visible = grid && grid->ShowOptions.Contains(soColumnHeader) && grid->ShowBands;
  Stretchable = true;
  Focusable = false;
}

TobgColCap::~TobgColCap() = default;

int32_t TobgColCap::GetHeight() const {
  TobCustomDBGrid* g = Grid();
  if (g && g->IsZoomedOutput() && g->PrintZoom != 100) {
    int32_t lines = 0;
    for (TobgVerticalBar* b : g->Bands)
      if (b->GetVisible()) lines = std::max(lines, b->LineCount());
    const int32_t screen = std::max(1, g->ScreenZoom);
    return Height * g->PrintZoom / screen - lines * g->PrintZoom / screen;
  }
  return Height;
}

void TobgColCap::CalcHeight(bool useKindHeight, bool inThread) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  int32_t h = 1;
  for (TobgVerticalBar* b : g->Cols) {
    auto* c = dynamic_cast<TobgCol*>(b);
    if (!c || !c->GetVisible()) continue;
    if (c->Band && g->ShowBands)
      h = std::max(h, c->GetBandLineTop(*this) + c->Band->LineHeight(*this, c->RowIndex));
    else
      h = std::max(h, std::max(g->GetCellHeight(*c, *this, inThread), GetTextHeight() + g->ZoomedVertPadding + 1));
  }
  g->CaptionLineHeight = GetTextHeight() + g->ZoomedVertPadding + 2;
  Height = std::max(h + GetStripHeight(), g->CaptionLineHeight);
  HeightInvalid = false;
  UpdateBackground();
}

void TobgColCap::FontChanged() {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket bracket(g);
  // --- perf-layout: a font set again unchanged (restoring settings, resetting kinds) keeps the measures ---
  const TFont before = OwnFont ? TFont(OwnFont->GetFont()) : TFont(g->Font());
  TobgHead::FontChanged();
  if (SameFontIgnoringColor(before, GetFont())) return;
  // --- end perf-layout ---
  for (TobgVerticalBar* b : g->Cols) b->InvalidateCaptionWidth();
}

int32_t TobgColCap::GetCalcHeight(bool useKindHeight, bool inThread) {
  if (IsHeightInvalid()) CalcHeight(useKindHeight, inThread);
  // A grid that stacks the band caption row itself (as one of its header rows) places it.
  if (Grid() && Grid()->BandCaptions == BandCaptions.get()) return GetVisible() ? Height : 0;
  // The layout places this row; the band caption row goes first, at the place given.
  if (Top != placedTop_) bandTop_ = Top;
  int32_t h = GetVisible() ? Height : 0;
  if (BandCaptions->GetVisible()) {
    BandCaptions->Top = bandTop_;
    const int32_t bh = BandCaptions->GetCalcHeight(useKindHeight, inThread);
    Top = bandTop_ + bh;
    h += bh;
  } else {
    Top = bandTop_;
  }
  placedTop_ = Top;
  return h;
}

void TobgColCap::Paint(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (g->BandCaptions != BandCaptions.get()) BandCaptions->Paint(canvas, clip);
  if (PaintingSuspended(*g) || !GetVisible()) return;
  canvas.StretchDraw(TRect{0, GetTop(), g->ScrollRect.Right, GetTop() + GetHeight()}, Background);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  for (TobgVerticalBar* b : g->Bands)
    if (b->GetVisible() && !b->PaintCell(canvas, *this, clip)) break;
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  PaintStrip(canvas, false);
}

int32_t TobgColCap::GetStripHeight() const {
  switch (StripMode) {
    case 1: return (Grid() ? Grid()->VertMargins : 4) + 7;
    case 2: return 7;
    default: return 0;
  }
}

bool TobgColCap::IsInStrip(TPoint point) const {
  TobCustomDBGrid* g = Grid();
  if (!g || !GetVisible() || (StripMode != 1 && StripMode != 2)) return false;
  const int32_t bottom = GetTop() + GetHeight();
  return point.X >= g->ScrollRect.Left && point.X < g->ScrollRect.Right && point.Y >= bottom - 7 && point.Y < bottom - 1;
}

void TobgColCap::PaintStrip(TCanvas& canvas, bool hot) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  const int32_t bottom = GetTop() + GetHeight();
  if (StripMode != 1 && StripMode != 2) {
    if (HorzLines(*g) && !g->HorzScrolling) {
      canvas.Pen().SetColor(g->BandLineColor);
      canvas.MoveTo(g->ContentRect0.Left, bottom - 1);
      canvas.LineTo(g->ScrollRect.Right, bottom - 1);
    }
    return;
  }
  const TRect r{g->ScrollRect.Left, bottom - 7, g->ScrollRect.Right, bottom};
  if (StripColor != static_cast<TColor>(kDefaultColorMarker)) {
    canvas.Brush().SetColor(StripColor);
    canvas.FillRect(r);
  }
  // 3-D frame: light top-left, grid-line colour bottom-right.
  canvas.Pen().SetColor(clWhite);
  canvas.MoveTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Top);
  canvas.LineTo(r.Right - 1, r.Top);
  canvas.Pen().SetColor(g->GridLineColor);
  canvas.LineTo(r.Right - 1, r.Bottom - 1);
  canvas.LineTo(r.Left - 1, r.Bottom - 1);
  const int32_t cx = (r.Left + r.Right) / 2;
  canvas.Brush().SetColor(hot ? StripHotBarColor : StripBarColor);
  canvas.FillRect(TRect{cx - 40, r.Top + 1, cx + 40, r.Bottom - 1});
  canvas.Brush().SetColor(0xF0E8E0);
  canvas.Pen().SetColor(0xF0E8E0);
  if (StripMode == 1)
    canvas.Polygon({TPoint{cx - 5, r.Top + 1}, TPoint{cx + 5, r.Top + 1}, TPoint{cx, r.Bottom - 2}});
  else
    canvas.Polygon({TPoint{cx - 5, r.Bottom - 2}, TPoint{cx + 5, r.Bottom - 2}, TPoint{cx, r.Top + 1}});
}

void TobgColCap::SetStripMode(uint8_t mode) {
  if (mode == StripMode) return;
  StripMode = mode;
  if (TobCustomDBGrid* g = Grid()) {
    g->InvalidateKinds(RowKindBit(GetRowKind()));
    if (GetVisible()) g->InvalidateRowHeights();
    MarkHeightInvalid(true);
    g->UpdateLayout();
  }
}

void TobgColCap::SetStripColor(TColor color) {
  if (color == StripColor) return;
  StripColor = color;
  if (Grid()) Grid()->UpdateLayout();
}

void TobgColCap::SetStripBarColor(TColor color) {
  if (color == StripBarColor) return;
  StripBarColor = color;
  if (Grid()) Grid()->UpdateLayout();
}

void TobgColCap::PutColumnsInBands() {
  TobCustomDBGrid* g = Grid();
  if (!g || !g->ShowBands || g->Cols.Count() <= 2) return;
  const int32_t count = g->Cols.Count();
  if (!g->Bands.Empty()) {
    for (int32_t pass = 0; pass < count; ++pass)
      for (int32_t i = 0; i < g->Cols.Count(); ++i) {
        auto* c = dynamic_cast<TobgCol*>(g->Cols.Bar(i));
        if (!c || c->Band || !c->GetVisible() || !c->IsScrollable()) continue;
        if (c->ColIndex == pass || pass == count - 1) c->MoveToNewBand();
      }
    return;
  }
  auto* band = new TobgListBand(g);
  g->Bands.Add(band);
  band->Id = 0;
  for (int32_t pass = 0; pass < count; ++pass)
    for (int32_t i = 0; i < g->Cols.Count(); ++i) {
      auto* c = dynamic_cast<TobgCol*>(g->Cols.Bar(i));
      if (!c || !c->Visible) continue;
      // A column that cannot be moved still needs a place: without a band it would not show.
      if ((c->CanMove() && c->ColIndex == pass) || (pass == count - 1 && !c->Band && c->IsScrollable()))
        band->IndexOfOrAdd(c);
    }
}

}  // namespace dozo
