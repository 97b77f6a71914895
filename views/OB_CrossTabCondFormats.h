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

  // Not owned. A copy kept by an undo step may outlive its definition (undoing "Define" frees it,
  // redoing makes another), so the format also keeps the definition's name and index and finds
  // it again by them (Definition); only a pointer found among the pivot's definitions is read.
  TobCrossDataDef* DataDef;
  TctTotal* CurrentTotal = nullptr;  // the total under evaluation (inside EvaluateCell only)

  // The pivot's definition this format belongs to: the kept one while it is still in the pivot
  // under its name, else the definition of that name (the one at the kept index first); nullptr
  // when there is none.
  TobCrossDataDef* Definition() const;
  // The definition is being freed: the format belongs to none from now on (and looks for none).
  void ForgetDefinition() {
    DataDef = nullptr;
    defName_.clear();
    defIndex_ = -1;
  }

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
  mutable WideString defName_;
  mutable int32_t defIndex_ = -1;
};

}  // namespace dozo
