#include "OBDBGridHighlight.h"

#include "OB_Evaluator.h"
#include "OB_FunctionDateTime.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "RtlDateFormat.h"
#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "qelDictionary.h"

namespace dozo {

TobgColumnCondFormat::TobgColumnCondFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font,
                                           TColor color, TobCondFormatFlags flags, TobFunctionPtr condition,
                                           const WideString& columnName)
    : TobgConditionFormat(grid, formatText, font, color, flags, std::move(condition)), ColumnName(columnName) {}

bool TobgColumnCondFormat::IsEqual(const TobgConditionFormat& other) const {
  if (!TobgConditionFormat::IsEqual(other)) return false;
  const auto* o = dynamic_cast<const TobgColumnCondFormat*>(&other);
  return o && o->ColumnName == ColumnName;
}

WideString TobgColumnCondFormat::GetCaption() const {
  if (TobCustomDBGrid* grid = Grid())
    if (TobgVerticalBar* col = grid->FindColByName(ColumnName)) return col->GetCaption();
  return ColumnName;
}

std::unique_ptr<TobgConditionFormat> TobgColumnCondFormat::Clone() const {
  return std::make_unique<TobgColumnCondFormat>(Grid(), FormatText, &Font, Color, Flags,
                                                Condition ? Condition->Clone() : nullptr, ColumnName);
}

bool TobgColumnCondFormat::FindTargetAgain() {
  TobCustomDBGrid* grid = Grid();
  if (!grid || !grid->FindColByName(ColumnName)) return false;
  return !Condition || RebindCellReferences(*Condition, grid);
}

bool TobgColumnCondFormat::Matches(TobgRow* row, TobgCol* col) const {
  return col && col->GetName() == ColumnName && MatchedCells.Contains(row, col);
}

void TobgColumnCondFormat::SupplyContext(TobFunction& node) {
  if (auto* r = NodeAs<TobRecordNumber>(&node))
    r->Value = CurrentRecord;
  else
    SetValuePosition(node, CurrentPosition);
}

bool TobgColumnCondFormat::Holds() {
  try {
    return Condition->AsBoolean(TobEvalCallback::Of<&TobgColumnCondFormat::SupplyContext>(this));
  } catch (const EFuncIsNull&) {
    return false;
  } catch (const EVariantError&) {
    return false;
  }
}

void TobgColumnCondFormat::Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition& position) {
  if (!Condition || !row || !col) return;
  auto* data = row->AsDataRow();
  CurrentRecord = data ? data->RecordNo : -1;
  CurrentPosition = position;
  if (position.Mode != 1) {
    if (Holds()) MatchedCells.FindOrAdd(row, col);
    return;
  }
  int32_t count = 0;
  if (auto* column = dynamic_cast<TobgColumn*>(col); column && column->Storage && data)
    count = column->Storage->GetValueCount(data->RecordNo, column->FieldIndex);
  for (int32_t i = 0; i < count; ++i) {
    CurrentPosition = TobMvPosition{0, i};
    if (Holds()) {
      MatchedCells.FindOrAdd(row, col);
      break;
    }
  }
  CurrentPosition = position;
}

const std::array<TobHighlightComparison, 6>& HighlightComparisons() {
  static const std::array<TobHighlightComparison, 6> kItems{{
      {&TobEqual::Class(), u"is equal to"},
      {&TobNotEqual::Class(), u"is not equal to"},
      {&TobGreater::Class(), u"is greater than"},
      {&TobGreaterOrEqual::Class(), u"is greater than or equal to"},
      {&TobLess::Class(), u"is lesser than"},
      {&TobLessOrEqual::Class(), u"is lesser than or equal to"},
  }};
  return kItems;
}

TobFunctionPtr MakeHighlightCondition(const TobFuncClass& comparison, TobgColumn& column, const WideString& text) {
  TobFunctionPtr cell, value;
  switch (static_cast<TFieldType>(column.GetDataType())) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      value = std::make_unique<TobIntegerConst>(StrToInt(std::u16string_view(text)));
      cell = TobCellAsInteger::CreateForColumn(column);
      break;
    case ftBoolean:
      value = std::make_unique<TobBooleanConst>(SameText(std::u16string_view(text), std::u16string_view(u"True")));
      cell = TobCellAsBoolean::CreateForColumn(column);
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
      value = std::make_unique<TobFloatConst>(StrToFloat(std::u16string_view(text)));
      cell = TobCellAsFloat::CreateForColumn(column);
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      value = std::make_unique<TobDateTimeConst>(StrToDateTime(text));
      cell = TobCellAsDateTime::CreateForColumn(column);
      break;
    case ftWideString:
      value = std::make_unique<TobWideStringConst>(text);
      cell = TobCellAsWideString::CreateForColumn(column);
      break;
    default:
      value = std::make_unique<TobStringConst>(WideToAnsi(text));
      cell = TobCellAsString::Create(column);
      break;
  }
  TobFunctionPtr f = comparison.New();
  f->Args.Add(std::move(cell));
  f->Args.Add(std::move(value));
  return f;
}

TobColumnHighlightNewMenuItem::TobColumnHighlightNewMenuItem(TComponent* owner, const TobFuncClass& functionClass)
    : TColMenuItem(owner, 20), FunctionClass(&functionClass) {
  for (const TobHighlightComparison& c : HighlightComparisons())
    if (c.Class == &functionClass) SetCaption(Translate(this, c.Caption));
}

TobColumnHighlightClearMenuItem::TobColumnHighlightClearMenuItem(TComponent* owner, TobgConditionFormat* rule)
    : TColMenuItem(owner, 21), Rule(rule) {
  if (rule) SetCaption(rule->GetCaption());
}

}  // namespace dozo
