#include "OB_UNDO.h"

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridBars.h"
#include "qelDictionary.h"

namespace dozo {

namespace {
WideString Tr(const WideString& text) { return Translate(nullptr, text); }

void Open(TobCustomDBGrid* g) {
  g->BeginUpdate();
  g->LockUndo();
}
void Close(TobCustomDBGrid* g) {
  g->UnlockUndo();
  g->EndUpdate();
}
}  // namespace

void TobgUndoItem::BeforeUndo() {
  TUndoItem::BeforeUndo();
  Open(grid_);
}
void TobgUndoItem::AfterUndo() {
  Close(grid_);
  TUndoItem::AfterUndo();
}
void TobgUndoItem::BeforeRedo() {
  TUndoItem::BeforeRedo();
  Open(grid_);
}
void TobgUndoItem::AfterRedo() {
  Close(grid_);
  TUndoItem::AfterRedo();
}
void TobgCompoundUndoItem::BeforeUndo() {
  TCompoundUndoItem::BeforeUndo();
  Open(grid_);
}
void TobgCompoundUndoItem::AfterUndo() {
  Close(grid_);
  TCompoundUndoItem::AfterUndo();
}
void TobgCompoundUndoItem::BeforeRedo() {
  TCompoundUndoItem::BeforeRedo();
  Open(grid_);
}
void TobgCompoundUndoItem::AfterRedo() {
  Close(grid_);
  TCompoundUndoItem::AfterRedo();
}

// ---- grid-wide ----------------------------------------------------------------------------------

TUndoGridShowOptions::TUndoGridShowOptions(TobCustomDBGrid* grid, TobShowOptions newOptions)
    : TobgUndoItem(grid), OldOptions(grid->ShowOptions), NewOptions(newOptions) {
  AnsiString caption;
  for (int i = 0; i < kShowOptionCount; ++i) {
    const auto o = TobShowOption(i);
    if (OldOptions.Contains(o) == NewOptions.Contains(o)) continue;
    if (!caption.empty()) caption += ", ";
    caption += NewOptions.Contains(o) ? "Show " : "Hide ";
    caption += ShowOptionCaption(o);
  }
  SetCaption(caption);
}
void TUndoGridShowOptions::Undo() { Grid()->SetShowOptions(OldOptions); }
void TUndoGridShowOptions::Redo() { Grid()->SetShowOptions(NewOptions); }

TUndoGridBehaviourOptions::TUndoGridBehaviourOptions(TobCustomDBGrid* grid, TobBehaviourOptions newOptions)
    : TobgUndoItem(grid), OldOptions(grid->BehaviourOptions), NewOptions(newOptions) {
  AnsiString caption;
  for (int i = 0; i < kBehaviourOptionCount; ++i) {
    const auto o = TobBehaviourOption(i);
    if (OldOptions.Contains(o) == NewOptions.Contains(o)) continue;
    if (!caption.empty()) caption += ", ";
    caption += NewOptions.Contains(o) ? "Allow " : "Disallow ";
    caption += BehaviourOptionCaption(o);
  }
  SetCaption(caption);
}
void TUndoGridBehaviourOptions::Undo() { Grid()->SetBehaviourOptions(OldOptions); }
void TUndoGridBehaviourOptions::Redo() { Grid()->SetBehaviourOptions(NewOptions); }

TUndoGridSizeCommand::TUndoGridSizeCommand(TobCustomDBGrid* grid, uint8_t command) : TobgUndoItem(grid), Command(command) {
  for (TobgVerticalBar* col : grid->Cols) Widths.push_back(col->Width);
  SetCaption(WideToAnsi(Tr(command == 2 ? u"Best Fit Columns" : u"Auto Size")));
}
void TUndoGridSizeCommand::Undo() {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket bracket(g);
  for (int32_t i = 0; i < g->Cols.Count() && i < static_cast<int32_t>(Widths.size()); ++i)
    g->Cols.Bar(i)->SetWidth(Widths[static_cast<size_t>(i)]);
}
void TUndoGridSizeCommand::Redo() { Grid()->ApplySizeCommand(Command); }

TUndoSearchColor::TUndoSearchColor(TobCustomDBGrid* grid, TColor color)
    : TobgUndoItem(grid), OldColor(grid->SearchColor), NewColor(color) {
  SetCaption("Set Highlight Color");
}
void TUndoSearchColor::Undo() { Grid()->SetSearchColor(OldColor); }
void TUndoSearchColor::Redo() { Grid()->SetSearchColor(NewColor); }

// ---- bars ---------------------------------------------------------------------------------------

TUndoBarOperation::TUndoBarOperation(TobgBar& bar) : TobgUndoItem(bar.Grid()), BarName(bar.GetName()) {}

TobgBar* TUndoBarOperation::FindBar() const {
  TobCustomDBGrid* g = Grid();
  if (TobgVerticalBar* b = g->FindBandByName(BarName)) return b;
  if (TobgVerticalBar* c = g->FindColByName(BarName)) return c;
  return g->FindRowByName(BarName);
}

WideString TUndoBarOperation::BarCaption(const TobgBar& bar) {
  if (const auto* v = dynamic_cast<const TobgVerticalBar*>(&bar)) {
    const WideString c = v->GetCaption();
    if (!c.empty()) return c;
    return Tr(v->IsBand() ? u"Band" : u"Column");
  }
  return Tr(u"Row");
}

TUndoBarVisible::TUndoBarVisible(TobgBar& bar, bool newValue)
    : TUndoBarOperation(bar), OldValue(bar.GetVisible()), NewValue(newValue) {
  SetCaption(WideToAnsi((newValue ? u"Show " : u"Hide ") + BarCaption(bar)));
}
void TUndoBarVisible::Undo() {
  if (TobgBar* b = FindBar()) b->SetVisible(OldValue);
}
void TUndoBarVisible::Redo() {
  if (TobgBar* b = FindBar()) b->SetVisible(NewValue);
}

TUndoBarColor::TUndoBarColor(TobgBar& bar, TColor newColor)
    : TUndoBarOperation(bar), OldColor(bar.GetColor()), NewColor(newColor), OldDefault(bar.DefaultColor) {
  SetCaption(WideToAnsi(BarCaption(bar) + u" " + Tr(u"Color")));
}
void TUndoBarColor::Undo() {
  if (TobgBar* b = FindBar()) {
    if (OldDefault)
      b->ResetColor(false);
    else
      b->SetColor(OldColor);
  }
}
void TUndoBarColor::Redo() {
  if (TobgBar* b = FindBar()) b->SetColor(NewColor);
}

TUndoBarDefaultColor::TUndoBarDefaultColor(TobgBar& bar, TColor gridColor) : TUndoBarColor(bar, gridColor) {
  SetCaption(WideToAnsi(BarCaption(bar) + u" " + Tr(u"Default Color")));
}

TUndoBarFont::TUndoBarFont(TobgBar& bar, const TFont& newFont)
    : TUndoBarOperation(bar), OldFont(bar.GetFont()), NewFont(newFont), OldDefault(bar.HasDefaultFont()) {
  SetCaption(WideToAnsi(BarCaption(bar) + u" " + Tr(u"Font")));
}
void TUndoBarFont::Undo() {
  if (TobgBar* b = FindBar()) {
    if (OldDefault)
      b->ResetFont(false);
    else
      b->SetFont(OldFont);
  }
}
void TUndoBarFont::Redo() {
  if (TobgBar* b = FindBar()) b->SetFont(NewFont);
}

TUndoBarDefaultFont::TUndoBarDefaultFont(TobgBar& bar, const TFont& gridFont) : TUndoBarFont(bar, gridFont) {
  SetCaption(WideToAnsi(BarCaption(bar) + u" " + Tr(u"Default Font")));
}

TUndoRowHeight::TUndoRowHeight(TobgRow& row, int32_t newHeight)
    : TUndoBarOperation(row), OldHeight(row.GetHeight()), NewHeight(newHeight) {
  SetCaption("Row Height");
}
void TUndoRowHeight::Undo() {
  if (auto* r = Grid()->FindRowByName(BarName)) r->SetHeight(OldHeight);
}
void TUndoRowHeight::Redo() {
  if (auto* r = Grid()->FindRowByName(BarName)) r->SetHeight(NewHeight);
}

namespace {
TobgVerticalBar* FindVBar(TobCustomDBGrid* g, const WideString& name) {
  if (TobgVerticalBar* b = g->FindBandByName(name)) return b;
  return g->FindColByName(name);
}
WideString VBarCaption(const TobgVerticalBar& bar) {
  const WideString c = bar.GetCaption();
  if (!c.empty()) return c;
  return Tr(bar.IsBand() ? u"Band" : u"Column");
}
}  // namespace

TUndoVBarWidth::TUndoVBarWidth(TobgVerticalBar& bar, int32_t newWidth)
    : TUndoBarOperation(bar), OldWidth(bar.GetWidth()), NewWidth(newWidth) {
  SetCaption(WideToAnsi(VBarCaption(bar) + u" " + Tr(u"Width")));
}
void TUndoVBarWidth::Undo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetWidth(OldWidth);
}
void TUndoVBarWidth::Redo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetWidth(NewWidth);
}

TUndoVBarCaption::TUndoVBarCaption(TobgVerticalBar& bar, const WideString& newCaption)
    : TUndoBarOperation(bar), OldCaption(bar.GetCaption()), NewCaption(newCaption) {
  SetCaption(WideToAnsi(Tr(u"Rename") + u" " + bar.GetCaption()));
}
void TUndoVBarCaption::Undo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetCaption(OldCaption);
}
void TUndoVBarCaption::Redo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetCaption(NewCaption);
}

TUndoVBarAlignment::TUndoVBarAlignment(TobgVerticalBar& bar, uint8_t newValue)
    : TUndoBarOperation(bar), OldValue(bar.Alignment), NewValue(newValue) {
  SetCaption(WideToAnsi(VBarCaption(bar) + u" " + Tr(u"Alignment")));
}
void TUndoVBarAlignment::Undo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetAlignment(OldValue);
}
void TUndoVBarAlignment::Redo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetAlignment(NewValue);
}

// ---- band position ----

TUndoBandPosition::TUndoBandPosition(TobgVerticalBar& band, int32_t newIndex)
    : TUndoBarOperation(band), OldIndex(band.Grid()->Bands.IndexOf(&band)), NewIndex(newIndex) {
  SetCaption("Band Position");
}

void TUndoBandPosition::MoveTo(int32_t index) {
  if (auto* band = dynamic_cast<TobgListBand*>(FindBar())) Grid()->MoveBand(band, index);
}

void TUndoBandPosition::Undo() { MoveTo(OldIndex); }
void TUndoBandPosition::Redo() { MoveTo(NewIndex); }

// ---- bulk row visibility ----

TobgUndoRowsVisible::TobgUndoRowsVisible(TobCustomDBGrid* grid, const AnsiString& caption, bool visible)
    : TobgUndoItem(grid), visible_(visible) {
  SetCaption(caption);
}

void TobgUndoRowsVisible::AddRow(TobgRow& row) { rows_.push_back(row.GetName()); }

void TobgUndoRowsVisible::Apply(bool visible) {
  TobCustomDBGrid* g = Grid();
  std::vector<TobgRow*> rows;
  for (const WideString& name : rows_)
    if (TobgRow* r = g->FindRowByName(name)) rows.push_back(r);
  g->SetRowsVisible(rows, visible);
}

void TobgUndoRowsVisible::Undo() { Apply(!visible_); }
void TobgUndoRowsVisible::Redo() { Apply(visible_); }

// ---- search ----

TUndoShowMatchingRecordsOnly::TUndoShowMatchingRecordsOnly(TobCustomDBGrid* grid, bool value)
    : TobgUndoItem(grid), OldValue(grid->ShowMatchingOnly), NewValue(value) {
  SetCaption(value ? "Show Only Matching Records" : "Show All Records");
}
void TUndoShowMatchingRecordsOnly::Undo() { Grid()->SetShowMatchingRecordsOnly(OldValue); }
void TUndoShowMatchingRecordsOnly::Redo() { Grid()->SetShowMatchingRecordsOnly(NewValue); }
// ---- end of search ----

}  // namespace dozo
