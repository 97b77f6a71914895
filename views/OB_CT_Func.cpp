#include "OB_CT_Func.h"

#include <array>
#include <cmath>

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

// ---- TctCellProgram --------------------------------------------------------------------------

namespace {

template <class T>
bool IsExactly(const TobFunction& node) {
  return &node.GetClass() == &T::Class();
}

bool IsArithmetic(const TobFunction& n) {
  return IsExactly<TobPlus>(n) || IsExactly<TobIntegerPlus>(n) || IsExactly<TobMinus>(n) ||
         IsExactly<TobIntegerMinus>(n) || IsExactly<TobMultiply>(n) || IsExactly<TobIntMultiply>(n) ||
         IsExactly<TobDivide>(n);
}

inline bool InInt32(double r) { return r >= -2147483648.0 && r <= 2147483647.0; }

// A total's value as TobCT_Float reads it (types 0..3; any other type or a null is no value).
template <class V>
inline bool FloatOf(const V& v, double& out) {
  if (v.IsNull) return false;
  switch (v.DataType) {
    case dzInteger: out = v.AsInteger(); return true;
    case dzInt64: out = static_cast<double>(v.AsInt64()); return true;
    case dzFloat: out = v.AsDouble(); return true;
    case dzCurrency: out = v.AsCurrency(); return true;
    default: return false;
  }
}

// As TobCT_Integer reads it: an integer, or the low 32 bits of a 64-bit one.
template <class V>
inline bool IntOf(const V& v, double& out) {
  if (v.IsNull) return false;
  switch (v.DataType) {
    case dzInteger: out = v.AsInteger(); return true;
    case dzInt64: out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.AsInt64()))); return true;
    default: return false;
  }
}

// The referenced total's value, read as the cell's GetTotalValue gives it: a sum and a count
// straight from the total, every other kind through its request.
template <bool Int>
inline bool TermValue(const TobTotalCell& cell, TctTotal& t, int32_t index, double& out) {
  const TobCrossDataDef& def = *t.DataDef;
  if (!def.Formula) {
    switch (def.GetTotalKind()) {
      case obtkSum: return Int ? IntOf(t.Sum, out) : FloatOf(t.Sum, out);
      case obtkCount: out = t.Count; return true;
      default: {
        const TDozoVariant v = t.GetValue(MakeTotalRequest(def.GetTotalKind(), def.GetInterLeveling()));
        return Int ? IntOf(v, out) : FloatOf(v, out);
      }
    }
  }
  const TDozoVariant v = cell.GetTotalValue(index);
  return Int ? IntOf(v, out) : FloatOf(v, out);
}

}  // namespace

std::unique_ptr<TctCellProgram> TctCellProgram::Compile(const TobFunction& root) {
  if (!IsArithmetic(root)) return nullptr;
  std::unique_ptr<TctCellProgram> p(new TctCellProgram());
  p->isInt_ = root.GetResultFieldType() == ftInteger;
  if (!p->CompileNode(root, p->isInt_ ? rmInteger : rmFloat, 1)) return nullptr;
  return p;
}

// Postfix steps: operands before their operator, each step one stack level deeper at most.
bool TctCellProgram::CompileNode(const TobFunction& node, TRequest request, int32_t depth) {
  if (depth > MaxDepth) return false;
  TStep s;
  if (IsExactly<TobIntegerConst>(node) || IsExactly<TobFloatConst>(node)) {
    const bool isInt = IsExactly<TobIntegerConst>(node);
    if (!isInt && request == rmInteger) return false;  // the floor of a float: not covered
    s.Op = TStep::opConst;
    s.Value = isInt ? static_cast<const TobIntegerConst&>(node).Value : static_cast<const TobFloatConst&>(node).Value;
    steps_.push_back(s);
    return true;
  }
  const bool floatTerm = IsExactly<TobCT_Sum>(node) || IsExactly<TobCT_Min>(node) || IsExactly<TobCT_Max>(node) ||
                         IsExactly<TobCT_Average>(node);
  const bool intTerm = IsExactly<TobCT_Count>(node) || IsExactly<TobCT_DistinctCount>(node);
  if (floatTerm || intTerm) {
    if (floatTerm && request == rmInteger) return false;  // the floor of a float: not covered
    const auto* ref = NodeAs<TobCT_Cell>(node.Args.GetItem(0));
    if (!ref || ref->DataDefIndex < 0 || node.Args.Count() != 1) return false;
    s.Op = floatTerm ? TStep::opFloatTerm : TStep::opIntTerm;
    s.Def = ref->DataDefIndex;
    steps_.push_back(s);
    return true;
  }
  if (!IsArithmetic(node) || node.Args.Count() != 2) return false;
  const TobFunction* a = node.Args.GetItem(0);
  const TobFunction* b = node.Args.GetItem(1);
  if (!a || !b) return false;
  s.IsInt = request == rmInteger;
  if (IsExactly<TobPlus>(node) || IsExactly<TobIntegerPlus>(node)) s.Op = TStep::opPlus;
  else if (IsExactly<TobMinus>(node) || IsExactly<TobIntegerMinus>(node)) s.Op = TStep::opMinus;
  else if (IsExactly<TobDivide>(node)) s.Op = TStep::opDiv;
  else s.Op = TStep::opMul;
  if (s.IsInt && s.Op == TStep::opDiv) return false;  // the truncated quotient: not covered
  if (!CompileNode(*a, request, depth) || !CompileNode(*b, request, depth + 1)) return false;
  steps_.push_back(s);
  return true;
}

bool TctCellProgram::Run(const TobTotalCell& cell, TDozoVariant& out) const {
  double v[MaxDepth + 1];
  bool null[MaxDepth + 1];
  int32_t sp = 0;
  const size_t totals = cell.Totals.size();
  for (const TStep& s : steps_) {
    switch (s.Op) {
      case TStep::opConst:
        v[sp] = s.Value;
        null[sp++] = false;
        continue;
      case TStep::opFloatTerm:
      case TStep::opIntTerm: {
        // A reference outside the cell raises in the tree.
        if (static_cast<size_t>(s.Def) >= totals) return false;
        TctTotal& t = *cell.Totals[static_cast<size_t>(s.Def)];
        const bool ok = s.Op == TStep::opIntTerm ? TermValue<true>(cell, t, s.Def, v[sp])
                                                 : TermValue<false>(cell, t, s.Def, v[sp]);
        null[sp++] = !ok;
        continue;
      }
      default:
        break;
    }
    --sp;
    const double a = v[sp - 1], b = v[sp];
    const bool aNull = null[sp - 1], bNull = null[sp];
    double r;
    bool rNull;
    if (s.Op == TStep::opPlus || s.Op == TStep::opMinus) {
      // A null first operand counts as 0, a null second gives the first, both null is null.
      const double x = aNull ? 0.0 : a;
      rNull = aNull && bNull;
      r = bNull ? x : (s.Op == TStep::opMinus ? x - b : x + b);
      if (!bNull && !(s.IsInt ? InInt32(r) : std::isfinite(r))) return false;
    } else {
      rNull = aNull || bNull;
      r = 0;
      if (!rNull) {
        if (s.Op == TStep::opDiv && b == 0) return false;
        r = s.Op == TStep::opDiv ? a / b : a * b;
        if (!(s.IsInt ? InInt32(r) : std::isfinite(r))) return false;
      }
    }
    v[sp - 1] = r;
    null[sp - 1] = rNull;
  }
  // out is fresh: null, type 0, every byte zero.
  if (null[0]) return true;
  out.IsNull = false;
  if (isInt_) {
    out.DataType = dzInteger;
    out.SetAsInteger(static_cast<int32_t>(v[0]));
  } else {
    out.DataType = dzFloat;
    out.SetAsDouble(v[0]);
  }
  return true;
}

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
