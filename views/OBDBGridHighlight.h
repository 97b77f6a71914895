#pragma once
// Highlight rules of the data grid: a condition format over one column, named by the column's
// field name, whose condition compares a cell reference of the column with a typed value. A
// multi-value cell matches when one of its items does (in item mode) or its value does.
#include <array>
#include <cstdint>
#include <memory>

#include "OB_DB_Aux.h"
#include "OB_GridCondFormats.h"

namespace dozo {

class TobgColumn;

class TobgColumnCondFormat : public TobgConditionFormat {
 public:
  TobgColumnCondFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font, TColor color,
                       TobCondFormatFlags flags, TobFunctionPtr condition, const WideString& columnName);

  WideString ColumnName;
  int32_t CurrentRecord = -1;
  TobMvPosition CurrentPosition = WholeValuePosition;

  // The base's equality and the same column name (exact).
  bool IsEqual(const TobgConditionFormat& other) const override;
  WideString GetColumnName() const override { return ColumnName; }
  // The caption of the column of that name, else the name.
  WideString GetCaption() const override;
  std::unique_ptr<TobgConditionFormat> Clone() const override;
  bool Matches(TobgRow* row, TobgCol* col) const override;
  // Position mode 255 or 0: one evaluation; mode 1: item by item until one holds. A null value
  // or a conversion error counts as false; other errors propagate.
  void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition& position) override;
  const char* ClassName() const override { return "TobgColumnCondFormat"; }
  // The column of ColumnName, and every cell reference bound again by field name.
  bool FindTargetAgain() override;

  // The evaluation callback: the record into record-number nodes, the position into the rest.
  void SupplyContext(TobFunction& node);

 private:
  bool Holds();
};

// The comparisons of the Highlight menu's "New" entries, in menu order, with their captions.
struct TobHighlightComparison {
  const TobFuncClass* Class;
  const char16_t* Caption;
};
const std::array<TobHighlightComparison, 6>& HighlightComparisons();

// The condition "cell <comparison> value" for the column's field type: integer types compare an
// integer reference with StrToInt(text), Booleans with text == "True" (any case), float types
// with StrToFloat(text), dates and times with the text parsed as a date and time, wide strings
// and other types as texts. A value that does not convert raises its conversion error.
TobFunctionPtr MakeHighlightCondition(const TobFuncClass& comparison, TobgColumn& column, const WideString& text);

// A "New" entry of the Highlight menu (command 20's children): keeps its comparison.
class TobColumnHighlightNewMenuItem : public TColMenuItem {
 public:
  TobColumnHighlightNewMenuItem(TComponent* owner, const TobFuncClass& functionClass);
  const TobFuncClass* FunctionClass;
};

// An entry under "Clear" for one highlight rule of the column (command 21's children).
class TobColumnHighlightClearMenuItem : public TColMenuItem {
 public:
  TobColumnHighlightClearMenuItem(TComponent* owner, TobgConditionFormat* rule);
  TobgConditionFormat* Rule;
};

}  // namespace dozo
