#include "OB_CrossTabCondFormats.h"

#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "RtlStrings.h"

namespace dozo {

TobgDataDefCondFormat::TobgDataDefCondFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font,
                                             TColor color, TobCondFormatFlags flags, TobFunctionPtr condition,
                                             TobCrossDataDef* dataDef)
    : TobgConditionFormat(grid, formatText, font, color, flags, std::move(condition)), DataDef(dataDef) {
  // Made over a live definition: its name and index are what finds it again later.
  if (auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(Grid()); pivot && DataDef) {
    defIndex_ = pivot->DataDefs.IndexOf(DataDef);
    if (defIndex_ >= 0) defName_ = DataDef->Name;
  } else if (DataDef) {
    defName_ = DataDef->Name;
  }
}

TobCrossDataDef* TobgDataDefCondFormat::Definition() const {
  auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(Grid());
  if (!pivot) return DataDef;  // no list to look in (a definition host of its own)
  TobCrossDataDefs& defs = pivot->DataDefs;
  const int32_t n = defs.Count();
  // The kept pointer is compared, never read, until it is found in the list.
  for (int32_t i = 0; DataDef && i < n; ++i)
    if (defs[i] && defs[i] == DataDef) {
      if (defName_.empty() || defs[i]->Name == defName_) {
        defIndex_ = i;
        defName_ = DataDef->Name;
        return DataDef;
      }
      break;  // another definition now lives at that address
    }
  TobCrossDataDef* found = nullptr;
  if (!defName_.empty()) {
    if (defIndex_ >= 0 && defIndex_ < n && defs[defIndex_] && defs[defIndex_]->Name == defName_) {
      found = defs[defIndex_];
    } else {
      for (int32_t i = 0; i < n && !found; ++i)
        if (defs[i] && defs[i]->Name == defName_) found = defs[i];
    }
  }
  const_cast<TobgDataDefCondFormat*>(this)->DataDef = found;  // the kept pointer follows what was found
  if (found) defIndex_ = defs.IndexOf(found);
  return found;
}

bool TobgDataDefCondFormat::IsEqual(const TobgConditionFormat& other) const {
  if (!TobgConditionFormat::IsEqual(other)) return false;
  auto* o = dynamic_cast<const TobgDataDefCondFormat*>(&other);
  return o && o->Definition() == Definition();
}

WideString TobgDataDefCondFormat::GetColumnName() const {
  TobCrossDataDef* def = Definition();
  TobgColumn* c = def ? def->SourceColumn() : nullptr;
  return c ? AnsiToWide(c->FieldName) : WideString();
}

WideString TobgDataDefCondFormat::GetCaption() const {
  TobCrossDataDef* def = Definition();
  return def ? def->Name : WideString();
}

std::unique_ptr<TobgConditionFormat> TobgDataDefCondFormat::Clone() const {
  // The copy takes the name and index, not what the kept pointer (maybe gone) would give.
  auto copy = std::make_unique<TobgDataDefCondFormat>(Grid(), FormatText, &Font, Color, Flags,
                                                      Condition ? Condition->Clone() : nullptr, nullptr);
  copy->DataDef = DataDef;
  copy->defName_ = defName_;
  copy->defIndex_ = defIndex_;
  return copy;
}

bool TobgDataDefCondFormat::Matches(TobgRow* row, TobgCol* col) const { return MatchedCells.Contains(row, col); }

void TobgDataDefCondFormat::OnEval(TobFunction& node) {
  if (auto* cell = NodeAs<TobCrossTabCell>(&node)) {
    Variant v;
    if (CurrentTotal) CurrentTotal->GetVariant(v);
    cell->Value = v;
  }
}

void TobgDataDefCondFormat::Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition&) {
  auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(Grid());
  TobCrossDataDef* def = Definition();
  if (!pivot || !row || !col || !Condition || !def || !dynamic_cast<TctGenericColumn*>(col)) return;
  const int32_t index = pivot->DataDefs.IndexOf(def);
  CurrentTotal = pivot->GetTotal(*row, *col, index);
  try {
    if (CurrentTotal && Condition->AsBoolean(TobEvalCallback::Of<&TobgDataDefCondFormat::OnEval>(this)))
      MatchedCells.FindOrAdd(row, col);
  } catch (const EFuncIsNull&) {
  } catch (const EVariantError&) {
  }
  CurrentTotal = nullptr;
}

void TobgDataDefCondFormat::EvaluateCell(TobgRow& row) {
  auto* pivot = dynamic_cast<TobCustomCrossTabGrid*>(Grid());
  if (!pivot) return;
  for (TobgVerticalBar* b : pivot->Cols)
    if (auto* c = dynamic_cast<TctGenericColumn*>(b)) Evaluate(&row, c, WholeValuePosition);
}

}  // namespace dozo
