#pragma once
// Condition formats of pivot data definitions: a rule of one definition that marks the cells
// whose total of that definition satisfies a Boolean formula over pivot cell references.
#include <memory>

#include "OB_GridCondFormats.h"

namespace dozo {

class TobCrossDataDef;
class TctTotal;
class TctGenericRow;
class TobCustomCrossTabGrid;

class TobgDataDefCondFormat : public TobgConditionFormat {
 public:
  TobgDataDefCondFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font, TColor color,
                        TobCondFormatFlags flags, TobFunctionPtr condition, TobCrossDataDef* dataDef);

  TobCrossDataDef* DataDef;  // not owned
  TctTotal* CurrentTotal = nullptr;  // the total under evaluation (inside EvaluateCell only)

  // The base test and the same definition.
  bool IsEqual(const TobgConditionFormat& other) const override;
  // The definition's source column name ("" without a definition).
  WideString GetColumnName() const override;
  // The definition's caption ("" without a definition).
  WideString GetCaption() const override;
  std::unique_ptr<TobgConditionFormat> Clone() const override;
  bool Matches(TobgRow* row, TobgCol* col) const override;
  // One cell: marked when the condition holds for its total.
  void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition& position) override;
  // Every generic column of the row; a missing value or a variant error leaves a cell unmarked.
  void EvaluateCell(TobgRow& row);
  const char* ClassName() const override { return "TobgDataDefCondFormat"; }

 private:
  void OnEval(TobFunction& node);
};

}  // namespace dozo
