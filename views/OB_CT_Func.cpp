#include "OB_CT_Func.h"

#include <array>

#include "OB_CrossTabDefs.h"
#include "OB_Total.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobCT_Cell, TobFunction)
DOZO_FUNC_ABSTRACT_IMPL(TobCT_Float, TobFloatFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobCT_Integer, TobIntegerFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobCT_DateTime, TobDateTimeFunc)
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Sum, TobCT_Float, "Sum")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Max, TobCT_Float, "MaxOf")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Min, TobCT_Float, "MinOf")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Average, TobCT_Float, "Average")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Count, TobCT_Integer, "Count")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_DistinctCount, TobCT_Integer, "DistinctCount")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_Last, TobCT_DateTime, "Last")
DOZO_FUNC_CLASS_IMPL_ID(TobCT_First, TobCT_DateTime, "First")

namespace {

constexpr std::array<TFieldType, 1> kReferenceArg{ftReference};

TobFunctionPtr MakeCell(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind) {
  return std::make_unique<TobCT_Cell>(fieldName, caption, MakeTotalType(kind, 0));
}

void StoreCell(void* self, TobFunction& node) {
  if (auto* ref = NodeAs<TobCT_Cell>(&node)) ref->Cell = static_cast<TobTotalCell*>(self);
}

}  // namespace

// ---- TobCT_Cell ------------------------------------------------------------------------------

bool TobCT_Cell::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  if (DataDefIndex < 0) return false;
  // Only the cell this evaluation hands over counts: a cell kept from an earlier evaluation may
  // be gone.
  Cell = nullptr;
  if (cb) cb(*this);
  if (!Cell) return false;
  out = Cell->GetTotalValue(DataDefIndex);
  return !out.IsNull;
}

WideString TobCT_Cell::GetFormulaText() const { return u"'" + Caption + u"'"; }

bool TobCT_Cell::IsEqualValue(const TobFunction& other) const {
  const auto& o = static_cast<const TobCT_Cell&>(other);
  return FieldName == o.FieldName && TotalType == o.TotalType;
}

void TobCT_Cell::AssignValue(const TobFunction& source) {
  const auto& s = static_cast<const TobCT_Cell&>(source);
  DataDefIndex = s.DataDefIndex;
  FieldName = s.FieldName;
  Caption = s.Caption;
  TotalType = s.TotalType;
}

// ---- value families --------------------------------------------------------------------------

TobCT_Float::TobCT_Float(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind) {
  Args.Add(MakeCell(caption, fieldName, kind));
}
std::span<const TFieldType> TobCT_Float::GetArgTypes() const { return kReferenceArg; }

bool TobCT_Float::TryAsFloat(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  if (!ReadDozoValue(Arg(0), cb, v)) return false;
  switch (v.DataType) {
    case dzInteger: out = v.AsInteger(); return true;
    case dzInt64: out = static_cast<double>(v.AsInt64()); return true;
    case dzFloat: out = v.AsDouble(); return true;
    case dzCurrency: out = v.AsCurrency(); return true;
    default: return false;
  }
}

TobCT_Integer::TobCT_Integer(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind) {
  Args.Add(MakeCell(caption, fieldName, kind));
}
std::span<const TFieldType> TobCT_Integer::GetArgTypes() const { return kReferenceArg; }

bool TobCT_Integer::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TDozoVariant v;
  if (!ReadDozoValue(Arg(0), cb, v)) return false;
  switch (v.DataType) {
    case dzInteger: out = v.AsInteger(); return true;
    // The low 32 bits, as the integer terms have always read a 64-bit total.
    case dzInt64: out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.AsInt64()))); return true;
    default: return false;
  }
}

TobCT_DateTime::TobCT_DateTime(const WideString& caption, const AnsiString& fieldName, TobTotalKind kind) {
  Args.Add(MakeCell(caption, fieldName, kind));
}
std::span<const TFieldType> TobCT_DateTime::GetArgTypes() const { return kReferenceArg; }

bool TobCT_DateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  if (!ReadDozoValue(Arg(0), cb, v)) return false;
  if (v.DataType < dzDate || v.DataType > dzDateTime) return false;
  out = v.AsDateTime();
  return true;
}

AnsiString TobCT_Last::GetDisplayName() const { return TobCT_Max::Class().Prototype().GetDisplayName(); }
AnsiString TobCT_First::GetDisplayName() const { return TobCT_Min::Class().Prototype().GetDisplayName(); }

// ---- creation and registration ---------------------------------------------------------------

TobFunctionPtr CreateCTFunction(const TobFuncClass& cls, const WideString& caption, const AnsiString& fieldName,
                                uint8_t valueType) {
  const bool number = valueType <= dzCurrency;
  const bool date = valueType >= dzDate && valueType <= dzDateTime;
  if (&cls == &TobCT_Count::Class()) return std::make_unique<TobCT_Count>(caption, fieldName);
  if (&cls == &TobCT_DistinctCount::Class()) return std::make_unique<TobCT_DistinctCount>(caption, fieldName);
  if (&cls == &TobCT_Sum::Class()) return number ? std::make_unique<TobCT_Sum>(caption, fieldName) : nullptr;
  if (&cls == &TobCT_Average::Class())
    return number ? std::make_unique<TobCT_Average>(caption, fieldName) : nullptr;
  if (&cls == &TobCT_Max::Class()) {
    if (number) return std::make_unique<TobCT_Max>(caption, fieldName);
    if (date) return std::make_unique<TobCT_Last>(caption, fieldName);
    return nullptr;
  }
  if (&cls == &TobCT_Min::Class()) {
    if (number) return std::make_unique<TobCT_Min>(caption, fieldName);
    if (date) return std::make_unique<TobCT_First>(caption, fieldName);
    return nullptr;
  }
  return nullptr;
}

bool IsCTFunctionClass(const TobFuncClass& cls) {
  return cls.InheritsFrom(TobCT_Float::Class()) || cls.InheritsFrom(TobCT_Integer::Class()) ||
         cls.InheritsFrom(TobCT_DateTime::Class());
}

TobEvalCallback CTCellCallback(TobTotalCell& cell) { return TobEvalCallback{&StoreCell, &cell}; }

void StartupCTFunctions() {
  StartupFormulaFunctions();
  struct Row {
    const TobFuncClass* cls;
    bool listed;
  };
  const Row rows[] = {
      {&TobCT_Cell::Class(), false},    {&TobCT_Count::Class(), true},  {&TobCT_DistinctCount::Class(), true},
      {&TobCT_Sum::Class(), true},      {&TobCT_Max::Class(), true},    {&TobCT_Min::Class(), true},
      {&TobCT_Average::Class(), true},  {&TobCT_Last::Class(), false},  {&TobCT_First::Class(), false},
  };
  // Idempotent: a second call finds every class already in place and registers nothing.
  bool all = true;
  for (const Row& r : rows) all = all && FindFunctionClass(r.cls->Id()) == r.cls;
  if (all) return;
  for (const Row& r : rows) RegisterFunction(*r.cls, r.listed);
}

}  // namespace dozo
