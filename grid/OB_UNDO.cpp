#include "OB_UNDO.h"

#include <functional>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridBars.h"
#include "OB_GridCondFormats.h"
#include "OB_GridGroups.h"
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

TGridUndoLock::TGridUndoLock(TobCustomDBGrid& grid) : grid_(grid) { grid_.LockUndo(); }
TGridUndoLock::~TGridUndoLock() { grid_.UnlockUndo(); }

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
  SetCaption((Tr(command == 2 ? u"Best Fit Columns" : u"Auto Size")));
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
  if (TobgVerticalBar* c = g->FindSourceColumnByName(BarName)) return c;
  return g->FindRowByName(BarName);
}

WideString TUndoBarOperation::BarCaption(const TobgBar& bar) {
  WideString source;
  if (bar.Grid() && bar.Grid()->SourceCaptionOf(bar, source)) return source;
  if (const auto* v = dynamic_cast<const TobgVerticalBar*>(&bar)) {
    const WideString c = v->GetCaption();
    if (!c.empty()) return c;
    return Tr(v->IsBand() ? u"Band" : u"Column");
  }
  return Tr(u"Row");
}

void TColumnWidths::Take(const TobgVerticalBar& bar) {
  ColName = bar.GetName();
  ColWidth = bar.Width;
  BandName.clear();
  Widths.clear();
  auto* col = dynamic_cast<const TobgCol*>(&bar);
  if (col && col->Band && col->Grid() && col->Grid()->ShowBands) {
    BandName = col->Band->GetName();
    BandWidth = col->Band->Width;
    for (TobgVerticalBar* c : col->Band->Cols) Widths.emplace_back(c->GetName(), c->Width);
  }
}

void TColumnWidths::Restore(TobCustomDBGrid& g) const {
  TobgVerticalBar* bar = g.FindColByName(ColName);
  if (!bar) return;
  g.RemoveFromAutoSizeQueue(*bar);
  auto* col = dynamic_cast<TobgCol*>(bar);
  if (col && col->Band && !BandName.empty() && col->Band->GetName() == BandName) {
    TobgListBand& band = *col->Band;
    for (const auto& [name, width] : Widths)
      for (TobgVerticalBar* c : band.Cols)
        if (c->GetName() == name) c->Width = width;
    band.Width = BandWidth;
    band.Relayout(false);
  } else if (BandName.empty()) {
    bar->Width = ColWidth;
  } else {
    return;  // the column moved to another band since: that band's sizing stands
  }
  g.WidthsDirty = g.PositionsDirty = g.HorzLayoutDirty = true;
  g.LayoutPending = true;
}

void TGridWidths::Take(const TobCustomDBGrid& g) {
  Cols.clear();
  Bands.clear();
  for (TobgVerticalBar* c : g.Cols)
    if (c) Cols.emplace_back(c->GetName(), c->Width);
  for (TobgVerticalBar* b : g.Bands)
    if (b) Bands.emplace_back(b->GetName(), b->Width);
}

void TGridWidths::Restore(TobCustomDBGrid& g) const {
  for (const auto& [name, width] : Cols)
    if (TobgVerticalBar* c = g.FindColByName(name)) {
      g.RemoveFromAutoSizeQueue(*c);
      auto* col = dynamic_cast<TobgCol*>(c);
      if (col && col->Grouped)
        col->SavedWidth = width;  // a grouped column keeps its indent; this is its width to come back to
      else
        c->Width = width;
    }
  for (const auto& [name, width] : Bands)
    if (TobgVerticalBar* b = g.FindBandByName(name)) b->Width = width;
  for (TobgVerticalBar* b : g.Bands)
    if (auto* band = dynamic_cast<TobgListBand*>(b)) band->Relayout(false);
  g.WidthsDirty = g.PositionsDirty = g.HorzLayoutDirty = true;
  g.LayoutPending = true;
}

TUndoBarVisible::TUndoBarVisible(TobgBar& bar, bool newValue)
    : TUndoBarOperation(bar), OldValue(bar.GetVisible()), NewValue(newValue) {
  SetCaption(((newValue ? u"Show " : u"Hide ") + BarCaption(bar)));
  if (auto* col = dynamic_cast<TobgCol*>(&bar); col && col->Band && col->Grid() && col->Grid()->ShowBands)
    OldWidths.Take(*col);
}
void TUndoBarVisible::Undo() {
  TobgBar* b = FindBar();
  if (!b) return;
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket bracket(g);
  b->SetVisible(OldValue);
  if (!OldWidths.BandName.empty()) OldWidths.Restore(*g);
}
void TUndoBarVisible::Redo() {
  if (TobgBar* b = FindBar()) b->SetVisible(NewValue);
}

TUndoBarColor::TUndoBarColor(TobgBar& bar, TColor newColor)
    : TUndoBarOperation(bar), OldColor(bar.GetColor()), NewColor(newColor), OldDefault(bar.DefaultColor) {
  SetCaption((BarCaption(bar) + u" " + Tr(u"Color")));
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
  SetCaption((BarCaption(bar) + u" " + Tr(u"Default Color")));
}

TUndoBarFont::TUndoBarFont(TobgBar& bar, const TFont& newFont)
    : TUndoBarOperation(bar), OldFont(bar.GetFont()), NewFont(newFont), OldDefault(bar.HasDefaultFont()) {
  SetCaption((BarCaption(bar) + u" " + Tr(u"Font")));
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
  SetCaption((BarCaption(bar) + u" " + Tr(u"Default Font")));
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
  SetCaption((VBarCaption(bar) + u" " + Tr(u"Width")));
  if (bar.Grid()) OldWidths.Take(*bar.Grid());
}
void TUndoVBarWidth::Undo() {
  auto* b = FindVBar(Grid(), BarName);
  if (!b) return;
  TGridUpdateBracket bracket(Grid());
  b->SetWidth(OldWidth);
  OldWidths.Restore(*Grid());
}
void TUndoVBarWidth::Redo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetWidth(NewWidth);
}

TUndoVBarCaption::TUndoVBarCaption(TobgVerticalBar& bar, const WideString& newCaption)
    : TUndoBarOperation(bar), OldCaption(bar.GetCaption()), NewCaption(newCaption) {
  SetCaption((Tr(u"Rename") + u" " + bar.GetCaption()));
  if (!bar.IsBand()) OldWidths.Take(bar);
}
void TUndoVBarCaption::Undo() {
  auto* b = FindVBar(Grid(), BarName);
  if (!b) return;
  TGridUpdateBracket bracket(Grid());
  b->SetCaption(OldCaption);
  if (!OldWidths.ColName.empty()) OldWidths.Restore(*Grid());
}
void TUndoVBarCaption::Redo() {
  if (auto* b = FindVBar(Grid(), BarName)) b->SetCaption(NewCaption);
}

TUndoVBarAlignment::TUndoVBarAlignment(TobgVerticalBar& bar, uint8_t newValue)
    : TUndoBarOperation(bar), OldValue(bar.Alignment), NewValue(newValue) {
  SetCaption((VBarCaption(bar) + u" " + Tr(u"Alignment")));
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
  SetCaption(u"Move " + VBarCaption(band));
}

void TUndoBandPosition::MoveTo(int32_t index) {
  if (auto* band = dynamic_cast<TobgListBand*>(FindBar())) Grid()->MoveBand(band, index);
}

void TUndoBandPosition::Undo() { MoveTo(OldIndex); }
void TUndoBandPosition::Redo() { MoveTo(NewIndex); }

// ---- bulk row visibility ----

TobgUndoRowsVisible::TobgUndoRowsVisible(TobCustomDBGrid* grid, const WideString& caption, bool visible)
    : TobgUndoItem(grid), visible_(visible) {
  SetCaption(caption);
}

void TobgUndoRowsVisible::AddRow(TobgRow& row) {
  WideString name = row.GetName();
  if (!order_.empty() && order_.back() == name) return;
  order_.push_back(std::move(name));
  index_.clear();
}

bool TobgUndoRowsVisible::Lookup(const WideString& name, size_t& next) {
  if (index_.empty())
    for (size_t i = order_.size(); i-- > 0;) index_[order_[i]] = i;  // the first of equal names wins
  const auto hit = index_.find(name);
  if (hit == index_.end()) return false;
  next = hit->second + 1;
  return true;
}

void TobgUndoRowsVisible::Apply(bool visible) {
  TobCustomDBGrid* g = Grid();
  TobgGrouper* root = g->GroupRoot ? g->GroupRoot->AsGrouper() : nullptr;
  if (!root) return;
  std::vector<TobgRow*> rows;
  size_t next = 0;
  // Pre-order, the order in which the grid hands its rows over.
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& grouper) {
    for (TobgRow* s : grouper.Summaries) rows.push_back(s);
    for (TobgRow* r : grouper.Children) {
      // A row that already shows the flag changes nothing: its name need not be looked up.
      if (r->Visible != visible) {
        const WideString name = r->GetName();
        if (next < order_.size() && order_[next] == name)
          ++next, rows.push_back(r);
        else if (Lookup(name, next))
          rows.push_back(r);
      }
      if (TobgGrouper* sub = r->AsGrouper()) walk(*sub);
    }
  };
  walk(*root);
  g->SetRowsVisible(rows, visible);
}

void TobgUndoRowsVisible::Undo() { Apply(!visible_); }
void TobgUndoRowsVisible::Redo() { Apply(visible_); }

// ---- condition formats ----

namespace {
void CopyFormats(const TobConditionFormats& from, std::vector<std::unique_ptr<TobgConditionFormat>>& to) {
  for (int32_t i = 0; i < from.Count(); ++i) to.push_back(from.GetItem(i)->Clone());
}
}  // namespace

TUndoGridConditionFormats::TUndoGridConditionFormats(TobCustomDBGrid* grid, const TobConditionFormats* newFormats)
    : TobgUndoItem(grid) {
  CopyFormats(grid->ConditionFormats, OldFormats);
  if (newFormats) CopyFormats(*newFormats, NewFormats);
  SetCaption("Conditional Formatting");
}

TUndoGridConditionFormats::~TUndoGridConditionFormats() = default;

void TUndoGridConditionFormats::Apply(const std::vector<std::unique_ptr<TobgConditionFormat>>& formats) {
  TobConditionFormats list;
  for (const auto& f : formats) {
    std::unique_ptr<TobgConditionFormat> copy = f->Clone();
    // A rule whose target is gone has nothing to mark.
    if (copy->FindTargetAgain()) list.Add(std::move(copy));
  }
  Grid()->SetConditionFormats(list);
}

void TUndoGridConditionFormats::Undo() { Apply(OldFormats); }
void TUndoGridConditionFormats::Redo() { Apply(NewFormats); }

// ---- objects made and destroyed ----

TUndoObjInstance::TUndoObjInstance(TobCustomDBGrid* grid) : TobgUndoItem(grid) {}
TUndoObjInstance::~TUndoObjInstance() = default;

void TUndoObjInstance::SetObject(const TobgObject& object) { ObjectName = object.GetName(); }

void TUndoObjInstance::Remove() {
  TobgObject* object = FindObject();
  if (!object) return;
  Props = object->CreateProperties();
  Place = PlaceOf(*object);
  // The grid's lists own their bars; destroying one takes it out of them.
  delete object;
}

void TUndoObjInstance::Restore() {
  if (!Props) return;
  std::unique_ptr<TobgObject> made = TobgObject::CreateFromProperties(*Props, Grid());
  // Applying the snapshot put the object into the grid's owning list.
  ObjectName = made->GetName();
  TobgObject* object = made.release();
  Props.reset();
  if (Place >= 0) PutBack(*object, Place);
}

TobgObject* TUndoColInstance::FindObject() const { return Grid()->FindColByName(ObjectName); }

int32_t TUndoColInstance::PlaceOf(const TobgObject& object) const {
  return Grid()->Cols.IndexOf(dynamic_cast<const TobgVerticalBar*>(&object));
}

void TUndoColInstance::PutBack(TobgObject& object, int32_t place) {
  TobCustomDBGrid* g = Grid();
  const int32_t now = g->Cols.IndexOf(dynamic_cast<TobgVerticalBar*>(&object));
  if (now < 0 || now == place) return;
  TGridUpdateBracket bracket(g);
  g->Cols.Move(now, std::min(place, g->Cols.Count() - 1));
  g->WidthsDirty = g->PositionsDirty = g->HorzLayoutDirty = true;
  g->LayoutPending = true;
}
TobgObject* TUndoBandInstance::FindObject() const { return Grid()->FindBandByName(ObjectName); }

int32_t TUndoBandInstance::PlaceOf(const TobgObject& object) const {
  return Grid()->Bands.IndexOf(dynamic_cast<const TobgVerticalBar*>(&object));
}

void TUndoBandInstance::PutBack(TobgObject& object, int32_t place) {
  auto* band = dynamic_cast<TobgListBand*>(&object);
  if (band && Grid()->Bands.IndexOf(band) != place) Grid()->MoveBand(band, place);
}

TUndoNewColumn::TUndoNewColumn(TobCustomDBGrid* grid) : TUndoColInstance(grid) { SetCaption("New Column"); }

TUndoDropColumn::TUndoDropColumn(TobgVerticalBar& column) : TUndoColInstance(column.Grid()) {
  SetObject(column);
  Props = column.CreateProperties();
  Place = PlaceOf(column);
  SetCaption(u"Delete " + column.GetCaption());
}

TUndoNewBand::TUndoNewBand(TobCustomDBGrid* grid) : TUndoBandInstance(grid) { SetCaption("New Band"); }

TUndoDropBand::TUndoDropBand(TobgVerticalBar& band) : TUndoBandInstance(band.Grid()) {
  SetObject(band);
  Props = band.CreateProperties();
  Place = PlaceOf(band);
  SetCaption(u"Delete " + band.GetCaption());
}
// ---- search ----

TUndoShowMatchingRecordsOnly::TUndoShowMatchingRecordsOnly(TobCustomDBGrid* grid, bool value)
    : TobgUndoItem(grid), OldValue(grid->ShowMatchingOnly), NewValue(value) {
  SetCaption(value ? "Show Only Matching Records" : "Show All Records");
}
void TUndoShowMatchingRecordsOnly::Undo() { Grid()->SetShowMatchingRecordsOnly(OldValue); }
void TUndoShowMatchingRecordsOnly::Redo() { Grid()->SetShowMatchingRecordsOnly(NewValue); }
// ---- end of search ----

}  // namespace dozo
