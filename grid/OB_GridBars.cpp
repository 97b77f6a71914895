#include "OB_GridBars.h"

#include <algorithm>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_UNDO.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlServices.h"

namespace dozo {

void TobSubRows::Move(int32_t from, int32_t to) {
  TobTypedList::Move(from, to);
  if (Count() > 0 && from != to)
    if (TobCustomDBGrid* g = Bar(0)->Grid()) g->SetModified(true);
}

void RaiseInvalidBarCast() { throw EInvalidCast(u"Invalid class typecast"); }

// ---- TobgObject ---------------------------------------------------------------------------------

TobgObject::TobgObject(TobCustomDBGrid* grid) : grid_(grid) {}

void TobgObject::FillClass(TobObjectProperties& props, const char* className) const {
  props.ClassName = className;
  props.Factory = Factory();
}

std::unique_ptr<TobgObject> TobgObject::CreateFromProperties(const TobObjectProperties& props, TobCustomDBGrid* grid) {
  if (!props.Factory) throw EobGridException(u"Cannot create an object of class " + W(props.ClassName));
  std::unique_ptr<TobgObject> object = props.Factory(grid);
  if (!object) throw EobGridException(u"Cannot create an object of class " + W(props.ClassName));
  object->ApplyProperties(props);
  return object;
}

// ---- TobgBar --------------------------------------------------------------------------------------

TobgBar::TobgBar(TobCustomDBGrid* grid) : TobgObject(grid) {
  if (grid) OwnTextHeight = grid->TextHeight;
}

TobgBar::~TobgBar() {
  OwnFont.reset();
  TobCustomDBGrid* g = Grid();
  if (g && !g->Destroying) {
    g->SetModified(true);
    g->LayoutPending = true;
  }
}

std::unique_ptr<TobObjectProperties> TobgBar::CreateProperties() const {
  auto p = std::make_unique<TobBarProperties>();
  FillClass(*p, "TobgBar");
  p->Color = DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : GetColor();
  if (!HasDefaultFont()) p->Font = std::make_unique<TFont>(GetFont());
  p->Visible = Visible;
  return p;
}

void TobgBar::ApplyProperties(const TobObjectProperties& props) {
  const auto* p = dynamic_cast<const TobBarProperties*>(&props);
  if (!p) return;
  TobCustomDBGrid& g = *Grid();
  TGridUpdateBracket bracket(g);
  if (static_cast<uint32_t>(p->Color) == kDefaultColorMarker)
    ResetColor(g.CanRecordUndo());
  else
    SetColor(p->Color);
  if (!p->Font)
    ResetFont(g.CanRecordUndo());
  else
    SetFont(*p->Font);
  SetVisible(p->Visible);
}

const TFont& TobgBar::GetFont() const {
  if (OwnFont) return OwnFont->GetFont();
  return Grid()->Font();
}

TColor TobgBar::GetColor() const { return Grid()->Color(); }

void TobgBar::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  if (g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarColor>(*this, color));
}

void TobgBar::ResetColor(bool) {
  if (!DefaultColor) {
    DefaultColor = true;
    Grid()->SetModified(true);
  }
}

bool TobgBar::IsIncludedIn(const TobOutputTarget& target) const {
  return GetVisible() && (target.OutputAllBars || IsSelected() || HasSelectedCells());
}

bool TobgBar::IsIncluded() const {
  return GetVisible() && (Grid()->OutputAllBars || IsSelected() || HasSelectedCells());
}

int32_t TobgBar::GetTextHeight() const {
  const TobCustomDBGrid& g = *Grid();
  const int32_t zoom = g.IsZoomedOutput() ? g.PrintZoom : g.ScreenZoom;
  if (!OwnFont) return MulDiv(g.TextHeight, zoom, 100);
  return MulDiv(OwnTextHeight, zoom, 100);
}

TobBitmaps& TobgBar::Metrics() const {
  if (OwnFont) return *OwnFont;
  return *Grid()->FontMetrics;
}

int32_t TobgBar::TextWidth(const AnsiString& text, int32_t slot) const { return Metrics().TextWidthOf(text, slot); }
int32_t TobgBar::WideTextWidth(const WideString& text, int32_t slot) const {
  return Metrics().WideTextWidthOf(text, slot);
}
void TobgBar::EnterLock() const { Grid()->Lock.Enter(); }
void TobgBar::LeaveLock() const { Grid()->Lock.Leave(); }
void TobgBar::BeginProgress(int kind, int32_t maximum) const { Grid()->BeginProgress(kind, maximum); }
void TobgBar::StepProgress(int kind, int32_t step) const { Grid()->StepProgress(kind, step); }
void TobgBar::EndProgress(int kind) const { Grid()->EndProgress(kind); }
void TobgBar::UpdateLayout() { Grid()->UpdateLayout(this); }
void TobgBar::StopThread() const { Grid()->StopThread(); }

// ---- TobgRow --------------------------------------------------------------------------------------

TobgRow::TobgRow(TobCustomDBGrid* grid) : TobgBar(grid) {
  // Rows of a load after the workers stopped (stopping them per row was most of a row's cost).
  if (grid && grid->WorkersStoppedForLoad) {
    HeightInvalid = true;
    grid->PartialHeightsInvalid = true;
    return;
  }
  HeightInvalid = false;
  MarkHeightInvalid(true);
}

TobgRow::~TobgRow() {
  if (Grid()) Grid()->ForgetRow(this);
}

std::unique_ptr<TobObjectProperties> TobgRow::CreateProperties() const {
  auto p = std::make_unique<TobRowProperties>();
  FillClass(*p, "TobgRow");
  p->Color = DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : GetColor();
  if (!HasDefaultFont()) p->Font = std::make_unique<TFont>(GetFont());
  p->Visible = Visible;
  p->Height = Height;
  return p;
}

void TobgRow::ApplyProperties(const TobObjectProperties& props) {
  TobCustomDBGrid& g = *Grid();
  TGridUpdateBracket bracket(g);
  TobgBar::ApplyProperties(props);
  if (const auto* p = dynamic_cast<const TobRowProperties*>(&props)) SetHeight(p->Height);
}

void TobgRow::SetVisible(bool value) {
  if (Visible == value) return;
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoBarVisible>(*this, value));
  TGridUpdateBracket bracket(g);
  Visible = value;
  g.InvalidateRowHeights();
  g.ResetCalculations();
  if (value)
    CalcHeight(false, false);
  else if (g.CurrentRow == this)
    g.SetCurrentRow(nullptr);
  // Not UpdateLayout(this): a row that was just hidden is off screen, yet the rows below move.
  g.UpdateLayout();
  g.SetModified(true);
}

void TobgRow::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  TobgBar::SetColor(color);
  if (color != GetColor()) g.SetModified(true);
  if (g.UniformRowFormat && !g.ApplyingKindFormat)
    g.SetColorForKinds(RowKindBit(GetRowKind()), color);
  else
    RepaintRow();
}

bool TobgRow::IsSelected() const {
  const auto& rows = Grid()->SelectedRows;
  return std::find(rows.begin(), rows.end(), this) != rows.end();
}

bool TobgRow::HasSelectedCells() const { return false; }

bool TobgRow::IsOnScreen() const {
  if (GetVisible()) {
    const TRect& r = Grid()->DataRect;
    return GetBottom() > r.Top && GetTop() < r.Bottom;
  }
  return !IsScrollable();
}

void TobgRow::SetHeight(int32_t value) {
  value = std::max(value, 1);
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoRowHeight>(*this, value));
  if (value != Height) {
    Height = value;
    g.InvalidateRowHeights();
    HeightInvalid = false;
    g.UpdateLayout(this);
    g.SetModified(true);
  }
}

int32_t TobgRow::GetHeight() const {
  const TobCustomDBGrid& g = *Grid();
  if (!g.IsZoomedOutput() || g.PrintZoom == 100) return Height;
  if (!g.ShowOptions.Contains(soHorzLines)) return Height * g.PrintZoom / 100;
  return (Height - 1) * g.PrintZoom / 100 + g.GridLinePenWidth();
}

void TobgRow::CalcHeight(bool useKindHeight, bool inThread) {
  TobCustomDBGrid& g = *Grid();
  const int32_t old = Height;
  if (useKindHeight) {
    const int kind = GetRowKind() & 0x7F;
    Height = kind < kRowKindCount ? g.KindHeights[static_cast<size_t>(kind)] : 0;
  } else {
    Height = 0;
    for (TobgVerticalBar* col : g.Cols) {
      if (!col->GetVisible() || col->IsSideHead() || col->IsGrouped()) continue;
      Height = std::max(Height, col->GetBandLineTop(*this) + g.GetCellHeight(*col, *this, inThread));
    }
    if (Height < 2) {
      if (OwnTextHeight > 0)
        Height = OwnTextHeight;
      else
        Height = g.TextHeight;
      if (g.OnMeasureRow) g.OnMeasureRow(g, *this, Height);
      Height += g.ZoomedVertPadding + (g.ShowOptions.Contains(soHorzLines) ? 1 : 0);
    }
  }
  HeightInvalid = false;
  if (g.BehaviourOptions.Contains(boRowHeightAutoAdjust)) AutoHeight = Height;
  if (Height != old) g.RowHeightsInvalid = true;
}

void TobgRow::Print(TCanvas&, TobPrintWalk& walk) {
  if (walk.EndRow == this) throw EobgPrintingComplete(u"Printing complete");
  if (walk.StartRow == this) walk.Printing = true;
}

void TobgRow::SetColorForKinds(TobRowKinds kinds, TColor color) {
  if (RowKindIn(GetRowKind(), kinds)) SetColor(color);
}
void TobgRow::ResetColorForKinds(TobRowKinds kinds, bool recordUndo) {
  if (RowKindIn(GetRowKind(), kinds)) ResetColor(recordUndo);
}
void TobgRow::SetFontForKinds(TobRowKinds kinds, const TFont& font) {
  if (RowKindIn(GetRowKind(), kinds)) SetFont(font);
}
void TobgRow::ResetFontForKinds(TobRowKinds kinds, bool recordUndo) {
  if (RowKindIn(GetRowKind(), kinds)) ResetFont(recordUndo);
}

void TobgRow::DrawHorzGridLine(TCanvas& canvas, int32_t x1, int32_t y, int32_t x2) {
  TobCustomDBGrid& g = *Grid();
  canvas.Pen().SetColor(g.ShowBands ? g.BandLineColor : g.GridLineColor);
  g.DrawHorzLine(canvas, x1, y, x2);
}

void TobgRow::InvertSelection() {
  TobCustomDBGrid& g = *Grid();
  if (g.SelectionKind == skRows) {
    auto& rows = g.SelectedRows;
    auto it = std::find(rows.begin(), rows.end(), this);
    if (it != rows.end())
      rows.erase(it);
    else if (IsActive())
      rows.push_back(this);
  }
  // Cell selection needs the selection unit's cell trees; nothing to invert without them.
}

int32_t TobgRow::GetCalcHeight(bool useKindHeight, bool inThread) {
  if (IsHeightInvalid()) CalcHeight(useKindHeight, inThread);
  return Height;
}

void TobgRow::MarkHeightInvalid(bool value) {
  if (HeightInvalid == value) return;
  HeightInvalid = value;
  if (value && Grid()) {
    Grid()->PartialHeightsInvalid = true;
    Grid()->StopThread();
  }
}

bool TobgRow::IsHeightInvalid() const {
  if (HeightInvalid) return true;
  const int kind = GetRowKind();
  return kind >= 0 && kind < 16 && RowKindIn(kind, Grid()->InvalidKinds);
}

void TobgRow::RepaintRow() {
  if (!IsOnScreen()) return;
  TobCustomDBGrid& g = *Grid();
  if (g.UpdateCount > 0) {
    g.LayoutPending = true;
    return;
  }
  const TRect strip{g.ContentRect0.Left, GetTop(), g.ContentRect0.Right, GetBottom()};
  Paint(g.BackBuffer.Canvas(), strip);
  g.Canvas().CopyRect(strip, g.BackBuffer.Canvas(), strip);
}

bool TobgRow::PassesSearchFilter() const {
  const TobCustomDBGrid& g = *Grid();
  if (!g.ShowMatchingOnly || g.SearchHits.Empty()) return true;
  for (const TobgRow* r = this; r; r = r->Parent)
    if (g.SearchHits.FindAnyInRow(r)) return true;
  return false;
}

void TobgRow::PaintFixedCells(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  for (TobgVerticalBar* col : g.Cols) {
    if (col->GetBand() || col->GetLeft() > g.ContentRect0.Right) break;
    if (col->IsScrollable()) break;
    if (col->GetVisible() && !col->PaintCell(canvas, *this, clip)) return;
  }
}

void TobgRow::PaintBandRow(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  if (!g.HorzScrolling) PaintFixedCells(canvas, clip);
  int32_t right = g.DataRect.Left;
  for (TobgVerticalBar* band : g.Bands) {
    if (!band->GetVisible()) continue;
    right = band->GetRight();
    if (!band->PaintCell(canvas, *this, clip)) break;
  }
  if (right < g.DataRect.Right) {
    TRect rest{right, GetTop(), g.DataRect.Right, GetBottom()};
    rest.Left = std::max(rest.Left, g.PaintRect.Left);
    rest.Right = std::min(rest.Right, g.PaintRect.Right);
    if (IsScrollable()) {
      rest.Top = std::max(rest.Top, g.DataRect.Top);
      rest.Bottom = std::min(rest.Bottom, g.DataRect.Bottom);
    }
    if (rest.Left < rest.Right && rest.Top < rest.Bottom) canvas.FillRectWith(rest, g.Color());
  }
}

void TobgRow::PaintScrollingCells(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  for (TobgVerticalBar* col : g.Cols) {
    if (!col->IsScrollable() || col->GetBand() || !col->GetVisible()) continue;
    if (col->GetRight() <= g.ScrollRect.Left) continue;
    if (col->GetLeft() >= g.ScrollRect.Right) break;
    if (!col->PaintCell(canvas, *this, clip)) return;
  }
}

int32_t TobgRow::PrintGroupedCols(TCanvas& canvas, const TobPrintWalk& walk) {
  TobCustomDBGrid& g = *Grid();
  int32_t x = walk.Pos.X;
  if (!(g.PrintOptions.Contains(poGroupedColsEveryPage) ||
        (g.PrintOptions.Contains(poGroupedCols) && walk.FirstPageColumn)))
    return x;
  for (TobgVerticalBar* bar : g.Cols) {
    auto* col = dynamic_cast<TobgCol*>(bar);
    if (!col || !col->GetVisible() || col->GetScrollKind() != skGrouped) continue;
    int32_t span = 0;
    col->PrintCell(canvas, x, *this, walk.Pos.Y, span);
  }
  return x;
}

void TobgRow::PrintScrollingCols(TCanvas& canvas, const TobPrintWalk& walk, int32_t x) {
  TobCustomDBGrid& g = *Grid();
  // A cell that spans over empty neighbours hides them: they only move the position on.
  int32_t spanLimit = INT32_MIN;
  for (int32_t i = std::max(walk.FirstCol, 0); i <= walk.LastCol && i < g.Cols.Count(); ++i) {
    auto* col = dynamic_cast<TobgCol*>(g.Cols.Bar(i));
    if (!col || col->GetScrollKind() != skScrolling || !col->IsIncluded()) continue;
    if (x < spanLimit) {
      x += col->GetWidth();
      continue;
    }
    const int32_t start = x;
    int32_t span = 0;
    col->PrintCell(canvas, x, *this, walk.Pos.Y, span);
    if (col->IsNotRightAligned()) spanLimit = start + span;
  }
}

void TobgRow::PrintBands(TCanvas& canvas, const TobPrintWalk& walk, int32_t x) {
  TobCustomDBGrid& g = *Grid();
  if (!walk.BandInfo) return;
  for (int32_t i = std::max(walk.FirstCol, 0); i <= walk.LastCol && i < g.Bands.Count(); ++i) {
    TobgListBand* band = g.Bands.Items(i);
    if (band->IsIncluded()) band->Print(canvas, x, *walk.BandInfo, *this, walk.Pos.Y);
  }
}

void TobgRow::PrintCells(TCanvas& canvas, TobPrintWalk& walk) {
  const int32_t x = PrintGroupedCols(canvas, walk);
  if (Grid()->ShowBands)
    PrintBands(canvas, walk, x);
  else
    PrintScrollingCols(canvas, walk, x);
  walk.Pos.Y += GetHeight();
}

// ---- TobgVerticalBar --------------------------------------------------------------------------------

TobgVerticalBar::TobgVerticalBar(TobCustomDBGrid* grid) : TobgBar(grid) {
  TobCustomDBGrid& g = *grid;
  Id = g.NextBarId();
  Color = g.Color();
  UsesDefaultFont = true;
  LastFont = GetFont();
  g.PositionsDirty = true;
  g.HorzLayoutDirty = true;
}

TobgVerticalBar::~TobgVerticalBar() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  g->ForgetVerticalBar(this);
  if (!g->Destroying) {
    g->HorzLayoutDirty = true;
    if (IsScrollable()) g->PositionsDirty = true;
  }
}

std::unique_ptr<TobObjectProperties> TobgVerticalBar::CreateProperties() const {
  auto p = std::make_unique<TobVBarProperties>();
  FillClass(*p, "TobgVerticalBar");
  p->Color = DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : GetColor();
  if (!HasDefaultFont()) p->Font = std::make_unique<TFont>(GetFont());
  p->Visible = Visible;
  p->Id = Id;
  p->Width = MulDiv(Width, Grid()->ScreenZoom, 100);
  p->Alignment = Alignment;
  p->Caption = Caption;
  return p;
}

void TobgVerticalBar::ApplyProperties(const TobObjectProperties& props) {
  TobCustomDBGrid& g = *Grid();
  TGridUpdateBracket bracket(g);
  TobgBar::ApplyProperties(props);
  if (const auto* p = dynamic_cast<const TobVBarProperties*>(&props)) {
    SetId(p->Id);
    SetWidth(p->Width);
    SetAlignment(p->Alignment);
    SetCaption(p->Caption);
  }
}

void TobgVerticalBar::SetVisible(bool value) {
  if (Visible == value) return;
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoBarVisible>(*this, value));
  TGridUpdateBracket bracket(g);
  Visible = value;
  g.WidthsDirty = true;
  g.PositionsDirty = true;
  g.HorzLayoutDirty = true;
  g.InvalidateRowHeights();
  g.LayoutPending = true;
  g.SetModified(true);
}

const TFont& TobgVerticalBar::GetFont() const {
  if (UsesDefaultFont || !OwnFont) return Grid()->Font();
  return OwnFont->GetFont();
}

std::unique_ptr<TFont> CheckFontSize(TobCustomDBGrid& grid, const TFont& font) {
  auto result = std::make_unique<TFont>(font);
  constexpr int32_t kMax = 200;
  if (font.Size() <= kMax) return result;
  if (grid.State == gsNormal) {
    const WideString text = u"The desired font size " + IntToStrW(font.Size()) + u" exceeds the Max allowed value " +
                            IntToStrW(kMax) + u".\r\n" + u" Press 'Ok' to continue with " + IntToStrW(kMax) +
                            u" font size or press 'Cancel' to abort the operation.";
    if (Dialogs().MessageBox(text, u"", mb::OKCancel | mb::IconQuestion) != id::OK) return nullptr;
  }
  result->SetSize(kMax);
  return result;
}

void TobgVerticalBar::SetFont(const TFont& requested) {
  TobCustomDBGrid& g = *Grid();
  std::unique_ptr<TFont> font = CheckFontSize(g, requested);
  if (!font) return;
  if (g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarFont>(*this, *font));
  if (SameFont(*font, GetFont())) return;
  UsesDefaultFont = SameFont(*font, g.Font());
  LastFont = *font;
  if (UsesDefaultFont) {
    OwnFont.reset();
    OwnTextHeight = g.TextHeight;
    FontChanged();
  } else {
    if (!OwnFont) OwnFont = std::make_unique<TobBitmaps>(g.Font());
    OwnFont->SetFont(*font);
    OwnFontChanged();
  }
}

void TobgVerticalBar::ResetFont(bool recordUndo) {
  if (UsesDefaultFont) return;
  TobCustomDBGrid& g = *Grid();
  if (recordUndo) g.AddUndoItem(std::make_unique<TUndoBarDefaultFont>(*this, g.Font()));
  UsesDefaultFont = true;
  OwnFont.reset();
  OwnTextHeight = g.TextHeight;
  LastFont = g.Font();
  FontChanged();
}

void TobgVerticalBar::SetColor(TColor color) {
  TobCustomDBGrid& g = *Grid();
  TobgBar::SetColor(color);
  Color = color;
  DefaultColor = color == g.Color();
  g.UpdateLayout();
  g.SetModified(true);
}

void TobgVerticalBar::ResetColor(bool recordUndo) {
  if (DefaultColor) return;
  TobCustomDBGrid& g = *Grid();
  if (recordUndo) g.AddUndoItem(std::make_unique<TUndoBarDefaultColor>(*this, g.Color()));
  DefaultColor = true;
  Color = g.Color();
  g.UpdateLayout();
  g.SetModified(true);
}

bool TobgVerticalBar::IsOnScreen() const {
  if (!GetVisible()) return false;
  if (!IsScrollable()) return true;
  const TRect& r = Grid()->ScrollRect;
  return GetRight() > r.Left && GetLeft() < r.Right;
}

void TobgVerticalBar::SetCaption(const WideString& text) {
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoVBarCaption>(*this, text));
  if (text == Caption) return;
  Caption = text;
  MeasureCaption();
  if (!g.WidthsDirty) g.WidthsDirty = GetVisible() && g.SizingMode != smNone;
  if (g.OnMeasureCaption) g.InvalidateRowHeights();
  g.UpdateLayout();
  g.SetModified(true);
}

void TobgVerticalBar::SetAlignment(uint8_t value) {
  TobCustomDBGrid& g = *Grid();
  g.AddUndoItem(std::make_unique<TUndoVBarAlignment>(*this, value));
  if (value == Alignment) return;
  Alignment = value;
  g.UpdateLayout();
  g.SetModified(true);
}

void TobgVerticalBar::InvalidateCaptionWidth() {
  MeasureCaption();
  if (GetVisible()) Grid()->WidthsDirty = true;
}

void TobgVerticalBar::MeasureCaption() {
  TobCustomDBGrid& g = *Grid();
  if (g.ColCaptions && g.ColCaptions->GetVisible() && g.CaptionFont)
    CaptionMinWidth = g.CaptionFont->WideTextWidthOf(GetCaption().substr(0, 2), 0);
  else
    CaptionMinWidth = 0;
}

int32_t TobgVerticalBar::GetWidth() const {
  const TobCustomDBGrid& g = *Grid();
  if (!g.IsZoomedOutput()) return Width;
  return Width * g.PrintZoom / std::max(g.ScreenZoom, 1);
}

void TobgVerticalBar::RecordWidthUndo(int32_t newWidth) {
  Grid()->AddUndoItem(std::make_unique<TUndoVBarWidth>(*this, newWidth));
}

void TobgVerticalBar::OwnFontChanged() {
  if (OwnFont) OwnTextHeight = OwnFont->TextHeightOf(0);
  FontChanged();
}

void TobgVerticalBar::StoreWidth(int32_t value) {
  value = std::max(value, 0);
  if (value == Width) return;
  Width = value;
  TobCustomDBGrid& g = *Grid();
  g.HorzLayoutDirty = true;
  g.PositionsDirty = true;
}

}  // namespace dozo
