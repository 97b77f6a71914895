#include "OB_UNDOCrossTab.h"

#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabDefs.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

WideString Tr(const char16_t* text) { return Translate(nullptr, text); }

std::vector<AnsiString> Names(const TobVariantColumns& fields) {
  std::vector<AnsiString> out;
  for (TobgVerticalBar* b : fields)
    if (auto* c = dynamic_cast<TobgColumn*>(b)) out.push_back(c->FieldName);
  return out;
}

}  // namespace

TUndoCrossTabOperation::TUndoCrossTabOperation(TobCustomCrossTabGrid& grid) : TobgUndoItem(&grid) {}

TobCustomCrossTabGrid& TUndoCrossTabOperation::CrossTab() const {
  auto* grid = dynamic_cast<TobCustomCrossTabGrid*>(Grid());
  if (!grid) throw EInvalidCast(u"Invalid class typecast");
  return *grid;
}

TUndoCrossTabTranspose::TUndoCrossTabTranspose(TobCustomCrossTabGrid& grid) : TUndoCrossTabOperation(grid) {
  SetCaption("Transpose");
}
void TUndoCrossTabTranspose::Undo() { CrossTab().Transpose(); }
void TUndoCrossTabTranspose::Redo() { CrossTab().Transpose(); }

// ---- totals shown ----

TUndoCTTotals::TUndoCTTotals(TobCustomCrossTabGrid& grid, const WideString& caption) : TUndoCrossTabOperation(grid) {
  OldState = grid.GetTotalsState();
  SetCaption(caption);
}
void TUndoCTTotals::StoreNewState() {
  NewState = CrossTab().GetTotalsState();
  HasNew = true;
}
void TUndoCTTotals::Undo() { CrossTab().SetTotalsState(OldState); }
void TUndoCTTotals::Redo() {
  if (HasNew) CrossTab().SetTotalsState(NewState);
}

// ---- expansion ----

TUndoCTVertExpansion::TUndoCTVertExpansion(TobCustomCrossTabGrid& grid) : TUndoCTExpansion(grid) {
  Flags = grid.GetRowExpansion();
}
void TUndoCTVertExpansion::Undo() { CrossTab().SetRowExpansion(Flags); }

TUndoCTComplexVertExpansion::TUndoCTComplexVertExpansion(TobCustomCrossTabGrid& grid) : TUndoCTVertExpansion(grid) {
  SetCaption("Row Expansion");
}
void TUndoCTComplexVertExpansion::StoreNewExpansion() {
  NewFlags = CrossTab().GetRowExpansion();
  HasNew = true;
}
void TUndoCTComplexVertExpansion::Redo() {
  if (HasNew) CrossTab().SetRowExpansion(NewFlags);
}

TUndoCTHorizExpansion::TUndoCTHorizExpansion(TobCustomCrossTabGrid& grid) : TUndoCTExpansion(grid) {
  Flags = grid.GetColumnExpansion();
}
void TUndoCTHorizExpansion::Undo() { CrossTab().SetColumnExpansion(Flags); }

TUndoCTComplexHorizExpansion::TUndoCTComplexHorizExpansion(TobCustomCrossTabGrid& grid) : TUndoCTHorizExpansion(grid) {
  SetCaption("Row Expansion");
}
void TUndoCTComplexHorizExpansion::StoreNewExpansion() {
  NewFlags = CrossTab().GetColumnExpansion();
  HasNew = true;
}
void TUndoCTComplexHorizExpansion::Redo() {
  if (HasNew) CrossTab().SetColumnExpansion(NewFlags);
}

TUndoCTBiExpansion::TUndoCTBiExpansion(TobCustomCrossTabGrid& grid) : TUndoCTHorizExpansion(grid) {
  RowFlags = grid.GetRowExpansion();
}
void TUndoCTBiExpansion::Undo() {
  TUndoCTHorizExpansion::Undo();
  CrossTab().SetRowExpansion(RowFlags);
}

TUndoCTExpandAll::TUndoCTExpandAll(TobCustomCrossTabGrid& grid) : TUndoCTBiExpansion(grid) { SetCaption("Expand All"); }
void TUndoCTExpandAll::Redo() { CrossTab().ExpandAll(); }

TUndoCTCollapseAll::TUndoCTCollapseAll(TobCustomCrossTabGrid& grid) : TUndoCTBiExpansion(grid) {
  SetCaption("Collapse All");
}
void TUndoCTCollapseAll::Redo() { CrossTab().CollapseAll(); }

// ---- data definitions' looks ----

TUndoCTDataDef::TUndoCTDataDef(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TobgUndoItem(&grid), Index(grid.DataDefs.IndexOf(&def)) {}

TobCrossDataDef* TUndoCTDataDef::FindDef() const {
  auto* grid = dynamic_cast<TobCustomCrossTabGrid*>(Grid());
  if (!grid || Index < 0 || Index >= grid->DataDefs.Count()) return nullptr;
  return grid->DataDefs[Index];
}

void TUndoCTDataDef::Undo() {
  TobCrossDataDef* def = FindDef();
  if (!def) return;
  if (!HasNew) {
    Save(*def, true);
    HasNew = true;
  }
  Apply(*def, false);
}

void TUndoCTDataDef::Redo() {
  if (TobCrossDataDef* def = FindDef(); def && HasNew) Apply(*def, true);
}

TUndoCTDataDefFormat::TUndoCTDataDefFormat(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDef(grid, def), OldFormat(def.Format) {
  SetCaption(def.Name + u" Format");
}
TUndoCTDataDefFormat::TUndoCTDataDefFormat(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def,
                                           const TobFormatRec& format)
    : TUndoCTDataDefFormat(grid, def) {
  NewFormat = format;
  HasNew = true;
}
void TUndoCTDataDefFormat::Save(const TobCrossDataDef& def, bool asNew) { (asNew ? NewFormat : OldFormat) = def.Format; }
void TUndoCTDataDefFormat::Apply(TobCrossDataDef& def, bool asNew) { def.SetFormat(asNew ? NewFormat : OldFormat); }

namespace {
TColor ColorOf(const TobCrossDataDef& def) {
  return def.DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : def.Color;
}
void PutColor(TobCrossDataDef& def, TColor color) {
  if (color == static_cast<TColor>(kDefaultColorMarker))
    def.ResetColor();
  else
    def.SetColor(color);
}
}  // namespace

TUndoCTDataDefColor::TUndoCTDataDefColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDef(grid, def), OldColor(ColorOf(def)), NewColor(OldColor) {
  SetCaption(def.Name + u" Color");
}
TUndoCTDataDefColor::TUndoCTDataDefColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, TColor color)
    : TUndoCTDataDefColor(grid, def) {
  NewColor = color;
  HasNew = true;
}
void TUndoCTDataDefColor::Save(const TobCrossDataDef& def, bool asNew) { (asNew ? NewColor : OldColor) = ColorOf(def); }
void TUndoCTDataDefColor::Apply(TobCrossDataDef& def, bool asNew) { PutColor(def, asNew ? NewColor : OldColor); }

TUndoCTDataDefDefaultColor::TUndoCTDataDefDefaultColor(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDefColor(grid, def, static_cast<TColor>(kDefaultColorMarker)) {
  SetCaption(def.Name + u" " + Tr(u"Default Color"));
}

namespace {
std::unique_ptr<TFont> FontOf(const TobCrossDataDef& def) {
  return def.DefaultFont ? nullptr : std::make_unique<TFont>(def.GetFont());
}
}  // namespace

TUndoCTDataDefFont::TUndoCTDataDefFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDef(grid, def), OldFont(FontOf(def)) {
  SetCaption(def.Name + u" Font");
}
TUndoCTDataDefFont::TUndoCTDataDefFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def, const TFont& font)
    : TUndoCTDataDefFont(grid, def) {
  NewFont = std::make_unique<TFont>(font);
  HasNew = true;
}
void TUndoCTDataDefFont::Save(const TobCrossDataDef& def, bool asNew) { (asNew ? NewFont : OldFont) = FontOf(def); }
void TUndoCTDataDefFont::Apply(TobCrossDataDef& def, bool asNew) {
  const std::unique_ptr<TFont>& font = asNew ? NewFont : OldFont;
  if (font)
    def.SetFont(*font);
  else
    def.ResetFont();
}

TUndoCTDataDefDefaultFont::TUndoCTDataDefDefaultFont(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDefFont(grid, def) {
  HasNew = true;  // the default font: NewFont stays nullptr
  SetCaption(def.Name + u" " + Tr(u"Default Font"));
}

TUndoCTDataDefAlignment::TUndoCTDataDefAlignment(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDef(grid, def), OldValue(def.Alignment) {
  SetCaption(def.Name + u" Alignment");
}
TUndoCTDataDefAlignment::TUndoCTDataDefAlignment(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def,
                                                 uint8_t alignment)
    : TUndoCTDataDefAlignment(grid, def) {
  NewValue = alignment;
  HasNew = true;
}
void TUndoCTDataDefAlignment::Save(const TobCrossDataDef& def, bool asNew) { (asNew ? NewValue : OldValue) = def.Alignment; }
void TUndoCTDataDefAlignment::Apply(TobCrossDataDef& def, bool asNew) { def.SetAlignment(asNew ? NewValue : OldValue); }

TUndoCTDataDefPrecision::TUndoCTDataDefPrecision(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def)
    : TUndoCTDataDef(grid, def), OldValue(def.GetPrecision()) {
  SetCaption(def.Name + u" Precision");
}
TUndoCTDataDefPrecision::TUndoCTDataDefPrecision(TobCustomCrossTabGrid& grid, const TobCrossDataDef& def,
                                                 int32_t precision)
    : TUndoCTDataDefPrecision(grid, def) {
  NewValue = precision;
  HasNew = true;
}
void TUndoCTDataDefPrecision::Save(const TobCrossDataDef& def, bool asNew) {
  (asNew ? NewValue : OldValue) = def.GetPrecision();
}
void TUndoCTDataDefPrecision::Apply(TobCrossDataDef& def, bool asNew) { def.SetPrecision(asNew ? NewValue : OldValue); }

// ---- definitions made and removed ----

void TUndoCTDataDefInstance::Capture(const TobCrossDataDef& def) {
  Props = std::make_unique<TobDataDefProperties>(def);
  Index = CrossTab().DataDefs.IndexOf(&def);
}

void TUndoCTDataDefInstance::Remove() {
  TobCustomCrossTabGrid& grid = CrossTab();
  if (Index < 0 || Index >= grid.DataDefs.Count()) return;
  Capture(*grid.DataDefs[Index]);
  grid.UndefineData(Index);
}

void TUndoCTDataDefInstance::Recreate() {
  if (!Props) return;
  TobCustomCrossTabGrid& grid = CrossTab();
  int32_t index;
  if (Props->Formula)
    index = grid.DefineFormulaData(Props->Formula->Clone(), Props->Text1, Props->Line, Props->Position);
  else
    index = grid.DefineData(Props->FieldName, Props->TotalKind, Props->Flags, Props->Line, Props->Position);
  Index = index;
  if (index >= 0 && index < grid.DataDefs.Count()) grid.DataDefs[index]->ApplyProperties(*Props);
  Props.reset();
}

TUndoCTDefineData::TUndoCTDefineData(TobCustomCrossTabGrid& grid) : TUndoCTDataDefInstance(grid) {
  SetCaption("Define Pivot Table Data");
}

TUndoCTUnDefineData::TUndoCTUnDefineData(TobCustomCrossTabGrid& grid, int32_t index) : TUndoCTDataDefInstance(grid) {
  if (index >= 0 && index < grid.DataDefs.Count()) {
    Capture(*grid.DataDefs[index]);
    SetCaption(u"Change " + grid.DataDefs[index]->Name);
  }
}

// ---- fields ----

TUndoCTFields::TUndoCTFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames)
    : TUndoCrossTabOperation(grid), NewNames(std::move(newNames)) {}

void TUndoCTFields::Undo() {
  TobCustomCrossTabGrid& grid = CrossTab();
  SetFields(OldNames);
  TGridUpdateBracket bracket(grid);
  grid.LockUndo();
  try {
    if (ColumnProps) ColumnProps->Restore();
    if (RowProps) RowProps->Restore();
  } catch (...) {
    grid.UnlockUndo();
    throw;
  }
  grid.UnlockUndo();
}

void TUndoCTFields::Redo() { SetFields(NewNames); }

namespace {
TMassObjectsProperties::TFinder ColumnFinder(TobCustomCrossTabGrid& grid) {
  return [&grid](const WideString& name) -> TobgObject* { return grid.FindColByName(name); };
}
TMassObjectsProperties::TFinder RowFinder(TobCustomCrossTabGrid& grid) {
  return [&grid](const WideString& name) -> TobgObject* { return grid.FindRowByName(name); };
}
}  // namespace

TUndoCTColumnFields::TUndoCTColumnFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames)
    : TUndoCTFields(grid, std::move(newNames)) {
  OldNames = Names(grid.ColumnFields);
  ColumnProps = TMassObjectsProperties::Create<TctGenericColumn>(ColumnFinder(grid), grid.Cols);
  RowProps = TMassObjectsProperties::Create<TctHeading>(RowFinder(grid), grid.Headings);
  SetCaption("Set CrossTab Columns");
}
void TUndoCTColumnFields::SetFields(const std::vector<AnsiString>& names) { CrossTab().SetColumnFields(&names); }

TUndoCTRowFields::TUndoCTRowFields(TobCustomCrossTabGrid& grid, std::vector<AnsiString> newNames)
    : TUndoCTFields(grid, std::move(newNames)) {
  OldNames = Names(grid.RowFields);
  ColumnProps = TMassObjectsProperties::Create<TctSideHead>(ColumnFinder(grid), grid.Cols);
  RowProps = TMassObjectsProperties::Create<TctGenericRow>(RowFinder(grid), grid.PivotRows);
  SetCaption("Set CrossTab Rows");
}
void TUndoCTRowFields::SetFields(const std::vector<AnsiString>& names) { CrossTab().SetRowFields(&names); }

std::unique_ptr<TUndoItem> MakeFieldsUndo(TobCustomCrossTabGrid& grid, bool rows, const std::vector<AnsiString>& newNames,
                                          const AnsiString& caption) {
  auto compound = std::make_unique<TobgCompoundUndoItem>(&grid);
  compound->SetCaption(caption);
  if (rows) {
    compound->Add(std::make_unique<TUndoCTVertExpansion>(grid));
    compound->Add(std::make_unique<TUndoCTRowFields>(grid, newNames));
  } else {
    compound->Add(std::make_unique<TUndoCTHorizExpansion>(grid));
    compound->Add(std::make_unique<TUndoCTColumnFields>(grid, newNames));
  }
  return compound;
}

}  // namespace dozo
