#include "OB_CrossTabCondFormats.h"

#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "RtlStrings.h"

namespace dozo {

TobgDataDefCondFormat::TobgDataDefCondFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font,
                                             TColor color, TobCondFormatFlags flags, TobFunctionPtr condition,
                                             TobCrossDataDef* dataDef)
    : TobgConditionFormat(grid, formatText, font, color, flags, std::move(condition)), DataDef(dataDef) {}

bool TobgDataDefCondFormat::IsEqual(const TobgConditionFormat& other) const {
  if (!TobgConditionFormat::IsEqual(other)) return false;
  auto* o = dynamic_cast<const TobgDataDefCondFormat*>(&other);
  return o && o->DataDef == DataDef;
}

WideString TobgDataDefCondFormat::GetColumnName() const {
  TobgColumn* c = DataDef ? DataDef->SourceColumn() : nullptr;
  return c ? AnsiToWide(c->FieldName) : WideString();
}

WideString TobgDataDefCondFormat::GetCaption() const { return DataDef ? DataDef->Name : WideString(); }

std::unique_ptr<TobgConditionFormat> TobgDataDefCondFormat::Clone() const {
  return std::make_unique<TobgDataDefCondFormat>(Grid(), FormatText, &Font, Color, Flags,
                                                 Condition ? Condition->Clone() : nullptr, DataDef);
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
  if (!pivot || !row || !col || !Condition || !DataDef || !dynamic_cast<TctGenericColumn*>(col)) return;
  const int32_t index = pivot->DataDefs.IndexOf(DataDef);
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
