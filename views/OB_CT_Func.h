#pragma once
// Formula terms over the totals of a pivot cell. A formula data definition ("Sum of Amount /
// Count of Id") reads the other totals of the cell under evaluation through these nodes: each
// value class wraps one TobCT_Cell naming a source field and a total kind. The pivot binds every
// TobCT_Cell to the index of the data definition that computes that total, and its evaluation
// callback hands the cell being evaluated to the node.
//
// Registry ids differ from the class names ("MaxOf" for TobCT_Max); the date-time forms
// TobCT_Last and TobCT_First print as "MaxOf" and "MinOf", so a formula reads the same whatever
// the field's type.
#include <cstdint>
#include <memory>
#include <vector>

#include "OB_Function.h"
#include "OB_FunctionBases.h"

namespace dozo {

class TobTotalCell;

// The reference to one total of the cell under evaluation.
class TobCT_Cell : public TobFunction {
  DOZO_FUNC_CLASS(TobCT_Cell, TobFunction)
  TobCT_Cell() = default;
  TobCT_Cell(const AnsiString& fieldName, const WideString& caption, uint16_t totalType)
      : FieldName(fieldName), Caption(caption), TotalType(totalType) {}

  int32_t DataDefIndex = -1;  // the bound data definition; -1 unbound
  AnsiString FieldName;
  WideString Caption;
  uint16_t TotalType = 0;     // kind in the low byte, second byte in the high byte
  TobTotalCell* Cell = nullptr;  // stored by the evaluation callback for one evaluation; not owned

  // Null when unbound or when the cell has no value for the definition.
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  // The caption between single quotes.
  WideString GetFormulaText() const override;
  uint8_t GetCategory() const override { return fcAggregation; }

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

// The value families: one argument, the cell reference.
class TobCT_Float : public TobFloatFunc {
  DOZO_FUNC_CLASS(TobCT_Float, TobFloatFunc)
  TobCT_Float() = default;
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgTypeName(int32_t i) const override { return "Field"; }
  uint8_t GetCategory() const override { return fcAggregation; }
  // DOZO types 0..3; any other type is null.
  bool TryAsFloat(TobEvalCallback cb, double& out) override;

 protected:
  TobCT_Float(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind);
};

class TobCT_Integer : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobCT_Integer, TobIntegerFunc)
  TobCT_Integer() = default;
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgTypeName(int32_t i) const override { return "Field"; }
  uint8_t GetCategory() const override { return fcAggregation; }
  // DOZO types 0 and 1 (the low 32 bits); any other type is null.
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  TobCT_Integer(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind);
};

class TobCT_DateTime : public TobDateTimeFunc {
  DOZO_FUNC_CLASS(TobCT_DateTime, TobDateTimeFunc)
  TobCT_DateTime() = default;
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgTypeName(int32_t i) const override { return "Field"; }
  uint8_t GetCategory() const override { return fcAggregation; }
  // DOZO types 4..6; any other type is null.
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;

 protected:
  TobCT_DateTime(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind);
};

// The terms: (caption, field name) builds the cell reference with the class's total kind.
class TobCT_Sum : public TobCT_Float {
  DOZO_FUNC_CLASS(TobCT_Sum, TobCT_Float)
  TobCT_Sum() = default;
  TobCT_Sum(const WideString& caption, const AnsiString& fieldName) : TobCT_Float(caption, fieldName, obtkSum) {}
};
class TobCT_Max : public TobCT_Float {
  DOZO_FUNC_CLASS(TobCT_Max, TobCT_Float)
  TobCT_Max() = default;
  TobCT_Max(const WideString& caption, const AnsiString& fieldName) : TobCT_Float(caption, fieldName, obtkMax) {}
};
class TobCT_Min : public TobCT_Float {
  DOZO_FUNC_CLASS(TobCT_Min, TobCT_Float)
  TobCT_Min() = default;
  TobCT_Min(const WideString& caption, const AnsiString& fieldName) : TobCT_Float(caption, fieldName, obtkMin) {}
};
class TobCT_Average : public TobCT_Float {
  DOZO_FUNC_CLASS(TobCT_Average, TobCT_Float)
  TobCT_Average() = default;
  TobCT_Average(const WideString& caption, const AnsiString& fieldName)
      : TobCT_Float(caption, fieldName, obtkAverage) {}
};
class TobCT_Count : public TobCT_Integer {
  DOZO_FUNC_CLASS(TobCT_Count, TobCT_Integer)
  TobCT_Count() = default;
  TobCT_Count(const WideString& caption, const AnsiString& fieldName) : TobCT_Integer(caption, fieldName, obtkCount) {}
};
class TobCT_DistinctCount : public TobCT_Integer {
  DOZO_FUNC_CLASS(TobCT_DistinctCount, TobCT_Integer)
  TobCT_DistinctCount() = default;
  TobCT_DistinctCount(const WideString& caption, const AnsiString& fieldName)
      : TobCT_Integer(caption, fieldName, obtkDistinctCount) {}
};
class TobCT_Last : public TobCT_DateTime {
  DOZO_FUNC_CLASS(TobCT_Last, TobCT_DateTime)
  TobCT_Last() = default;
  TobCT_Last(const WideString& caption, const AnsiString& fieldName) : TobCT_DateTime(caption, fieldName, obtkMax) {}
  AnsiString GetDisplayName() const override;  // that of TobCT_Max
};
class TobCT_First : public TobCT_DateTime {
  DOZO_FUNC_CLASS(TobCT_First, TobCT_DateTime)
  TobCT_First() = default;
  TobCT_First(const WideString& caption, const AnsiString& fieldName) : TobCT_DateTime(caption, fieldName, obtkMin) {}
  AnsiString GetDisplayName() const override;  // that of TobCT_Min
};

// The term of a requested class for a field of the given DOZO value type: Count and
// DistinctCount for any field; Sum and Average for numbers (0..3); Max and Min for numbers, and
// as Last and First for dates and times (4..6). Null for every other pair.
TobFunctionPtr CreateCTFunction(const TobFuncClass& cls, const WideString& caption, const AnsiString& fieldName,
                                uint8_t valueType);
// True for the classes descending from TobCT_Float, TobCT_Integer or TobCT_DateTime.
bool IsCTFunctionClass(const TobFuncClass& cls);

// The callback with which a pivot evaluates a formula on one cell: every TobCT_Cell it reaches
// reads that cell.
TobEvalCallback CTCellCallback(TobTotalCell& cell);

// A formula over the totals of a cell compiled to a few steps, so that the thousands of cells a
// pivot paints or exports do not walk the tree each. Covered: + - * / (the tree's null rules),
// integer and float constants, and the Sum, Min, Max, Average, Count and DistinctCount terms over
// a bound reference; the root must be an operator. A cell where the tree would raise (a result
// that is not finite or leaves 32 bits, a division by zero, a reference outside the cell) is
// left to the tree, so values and errors stay the tree's.
class TctCellProgram {
 public:
  // Null when a node is not covered (the tree then evaluates every cell).
  static std::unique_ptr<TctCellProgram> Compile(const TobFunction& root);
  // The formula's value on the cell as its TryAsDozoValue gives it into a default-constructed
  // out (a null value leaves it as it is); false when the tree must evaluate this cell.
  bool Run(const TobTotalCell& cell, TDozoVariant& out) const;

 private:
  struct TStep {
    enum TOp : uint8_t { opConst, opFloatTerm, opIntTerm, opPlus, opMinus, opMul, opDiv };
    TOp Op = opConst;
    bool IsInt = false;  // an operator's integer form
    int32_t Def = -1;    // a term's definition index
    double Value = 0;    // a constant
  };
  static constexpr int32_t MaxDepth = 16;
  enum TRequest : uint8_t { rmFloat, rmInteger };
  bool CompileNode(const TobFunction& node, TRequest request, int32_t depth);

  std::vector<TStep> steps_;
  bool isInt_ = false;
};

// Registers "CT_Cell", "Count", "DistinctCount", "Sum", "MaxOf", "MinOf", "Average", "Last",
// "First" in that order (after StartupFormulaFunctions); idempotent.
void StartupCTFunctions();

}  // namespace dozo
