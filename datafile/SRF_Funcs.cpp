#include "SRF_Funcs.h"

#include <string>

#include "OB_Storage.h"
#include "SRF_FieldDefs.h"
#include "SRF_Utils.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobFieldNo, TobIntegerConst)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldEvaluator, TobVariant)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsDozo, TobDozoFunc)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsString, TobString)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsWideString, TobWideString)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsFloat, TobFloat)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsInteger, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobDozoFieldAsDateTime, TobDateTime)

namespace {

TobFunctionPtr NewPositionNode() {
  // The multi-value position node belongs to the formula library; without it the evaluator
  // receives the position itself.
  const TobFuncClass* cls = FindFunctionClass("MvInfoFunc");
  return cls && !cls->IsAbstract() ? cls->New() : nullptr;
}

TobDozoFieldEvaluator& EvaluatorOf(const TobFunction& wrapper) {
  TobFunction& arg = wrapper.Arg(0);
  // Every row asks: the exact class first, the class tree only for other classes.
  if (&arg.GetClass() == &TobDozoFieldEvaluator::Class()) return static_cast<TobDozoFieldEvaluator&>(arg);
  auto* e = NodeAs<TobDozoFieldEvaluator>(&arg);
  if (!e) throw EFuncException("The argument of a field term must be a field evaluator");
  return *e;
}

TobDataStorage& StorageOf(const TobDozoFieldEvaluator& e) {
  if (!e.Storage) throw EFuncException("Field term without a data source");
  return *e.Storage;
}

void CheckFieldType(TobDataStorage* storage, int32_t field, bool (*accepts)(TFieldType), const char* message) {
  if (!storage) throw EFuncException("Field term without a data source");
  if (!accepts(storage->GetFieldType(field))) throw EIncorrectFuncParam(message);
}

bool AcceptsFloat(TFieldType t) { return IsNumericFieldType(t); }
bool AcceptsInteger(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool AcceptsDateTime(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }
bool AcceptsAny(TFieldType) { return true; }

TobFunctionPtr NewEvaluator(TobDataStorage* storage, int32_t field) {
  return std::make_unique<TobDozoFieldEvaluator>(storage, field);
}

}  // namespace

// ---- evaluator --------------------------------------------------------------------------------

TobDozoFieldEvaluator::TobDozoFieldEvaluator(TobDataStorage* storage, int32_t field) : Storage(storage) {
  Args.Reserve(6);
  Args.Add(std::make_unique<TobRecordNumber>());
  auto no = std::make_unique<TobFieldNo>();
  no->Value = field;
  Args.Add(std::move(no));
  if (TobFunctionPtr pos = NewPositionNode()) Args.Add(std::move(pos));
}

int32_t TobDozoFieldEvaluator::FieldIndex() const {
  const TobFunction* arg = Args.GetItem(1);
  if (arg && &arg->GetClass() == &TobFieldNo::Class()) return static_cast<const TobFieldNo*>(arg)->Value;
  const auto* no = NodeAs<TobIntegerConst>(arg);
  return no ? no->Value : -1;
}

void TobDozoFieldEvaluator::AssignValue(const TobFunction& source) {
  if (const auto* e = dynamic_cast<const TobDozoFieldEvaluator*>(&source)) Storage = e->Storage;
}

WideString TobDozoFieldEvaluator::GetFormulaText() const {
  if (const auto* defs = dynamic_cast<const IDozoFieldDefSource*>(Storage)) {
    if (const TDozoFieldDef* def = defs->GetFieldDef(FieldIndex())) return u"'" + def->DisplayName + u"'";
  }
  return u"'" + AnsiToWide(std::to_string(FieldIndex())) + u"'";
}

int32_t TobDozoFieldEvaluator::CurrentRow(TobEvalCallback cb) { return Arg(0).AsInteger(cb); }

TobMvPosition TobDozoFieldEvaluator::CurrentPosition(TobEvalCallback cb) {
  TobFunction* node = Args.GetItem(2);
  return GetValuePosition(node ? *node : *this, cb);
}

bool TobDozoFieldEvaluator::TryAsVariant(TobEvalCallback cb, Variant& out) {
  TobDataStorage& s = StorageOf(*this);
  const int32_t row = CurrentRow(cb);
  const TobMvPosition pos = CurrentPosition(cb);
  const int32_t field = FieldIndex();
  if (pos.Mode == WholeValuePosition.Mode) {
    out = s.GetAsVariant(row, field);
    if (out.IsNull()) return false;  // null: the non-raising signal
    return true;
  }
  if (s.GetValueCount(row, field) <= 0) return false;
  out = s.GetItemAsVariant(row, field, pos.ItemIndex);
  return true;
}

bool TobDozoFieldEvaluator::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  TobDataStorage& s = StorageOf(*this);
  const int32_t row = CurrentRow(cb);
  const TobMvPosition pos = CurrentPosition(cb);
  s.GetValueInto(row, FieldIndex(), pos, out);
  return true;
}

bool TobDozoFieldEvaluator::TryAsString(TobEvalCallback cb, AnsiString& out) {
  TobDataStorage& s = StorageOf(*this);
  out = s.GetAsString(CurrentRow(cb), FieldIndex());
  return true;
}

int32_t TobDozoFieldEvaluator::GetValueCount(TobEvalCallback cb) {
  TobDataStorage& s = StorageOf(*this);
  return s.GetValueCount(CurrentRow(cb), FieldIndex());
}

// ---- wrappers ---------------------------------------------------------------------------------

#define DOZO_FIELD_WRAPPER_COMMON(Name)                                                          \
  WideString Name::GetFormulaText() const { return EvaluatorOf(*this).GetFormulaText(); }        \
  bool Name::TryAsVariant(TobEvalCallback cb, Variant& out) {                                    \
    return EvaluatorOf(*this).TryAsVariant(cb, out);                                             \
  }                                                                                              \
  bool Name::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {                             \
    return EvaluatorOf(*this).TryAsDozoValue(cb, out);                                           \
  }

DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsDozo)
DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsString)
DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsWideString)
DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsFloat)
DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsInteger)
DOZO_FIELD_WRAPPER_COMMON(TobDozoFieldAsDateTime)

TobDozoFieldAsDozo::TobDozoFieldAsDozo(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsAny, "");
  Args.Add(NewEvaluator(storage, field));
}

TobDozoFieldAsString::TobDozoFieldAsString(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsAny, "");
  Args.Add(NewEvaluator(storage, field));
}

bool TobDozoFieldAsString::TryAsString(TobEvalCallback cb, AnsiString& out) {
  return EvaluatorOf(*this).TryAsString(cb, out);
}

TobDozoFieldAsWideString::TobDozoFieldAsWideString(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsAny, "");
  Args.Add(NewEvaluator(storage, field));
}

bool TobDozoFieldAsWideString::TryAsWideString(TobEvalCallback cb, WideString& out) {
  TDozoVariant v;
  EvaluatorOf(*this).TryAsDozoValue(cb, v);
  out = v.IsNull ? WideString() : DozoVariantToWideStr(v, u",");
  return true;
}

TobDozoFieldAsFloat::TobDozoFieldAsFloat(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsFloat, "Wrong argument type. A numeric value is expected.");
  Args.Add(NewEvaluator(storage, field));
}

bool TobDozoFieldAsFloat::TryAsFloat(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  EvaluatorOf(*this).TryAsDozoValue(cb, v);
  if (v.IsNull) return false;
  switch (v.DataType & DozoTypeMask) {
    case dzInteger:
      out = v.AsInteger();
      break;
    case dzInt64:
      out = static_cast<double>(v.AsInt64());
      break;
    case dzFloat:
    case dzDate:
    case dzTime:
    case dzDateTime:
      out = v.AsDouble();
      break;
    case dzCurrency:
      out = v.AsCurrency();
      break;
    default:
      out = DozoVariantToVariant(v).AsDouble();
      break;
  }
  return true;
}

TobDozoFieldAsInteger::TobDozoFieldAsInteger(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsInteger, "Wrong argument type. An integer value is expected.");
  Args.Add(NewEvaluator(storage, field));
}

bool TobDozoFieldAsInteger::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TDozoVariant v;
  EvaluatorOf(*this).TryAsDozoValue(cb, v);
  if (v.IsNull) return false;
  switch (v.DataType & DozoTypeMask) {
    case dzInteger:
      out = v.AsInteger();
      break;
    case dzInt64:
      out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v.AsInt64()) & 0xFFFFFFFFu));
      break;
    default:
      out = DozoVariantToVariant(v).AsInteger();
      break;
  }
  return true;
}

TobDozoFieldAsDateTime::TobDozoFieldAsDateTime(TobDataStorage* storage, int32_t field) {
  CheckFieldType(storage, field, AcceptsDateTime, "Wrong argument type. A date or time value is expected.");
  Args.Add(NewEvaluator(storage, field));
}

bool TobDozoFieldAsDateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  EvaluatorOf(*this).TryAsDozoValue(cb, v);
  if (v.IsNull) return false;
  out = v.AsDateTime();
  return true;
}

// ---- factory and registration -----------------------------------------------------------------

TobFunctionPtr CreateFieldTerm(TobDataStorage* storage, int32_t field) {
  if (!storage) return nullptr;
  switch (MvTypeToItemType(storage->GetDozoType(field) & DozoTypeMask)) {
    case dzFloat:
    case dzCurrency:
    case dzInt64:  // the float term keeps 64-bit values (exact up to 2^53); the integer one cuts them
      return std::make_unique<TobDozoFieldAsFloat>(storage, field);
    case dzDate:
    case dzTime:
    case dzDateTime:
      return std::make_unique<TobDozoFieldAsDateTime>(storage, field);
    case dzString:
      return std::make_unique<TobDozoFieldAsString>(storage, field);
    case dzWideString:
      return std::make_unique<TobDozoFieldAsWideString>(storage, field);
    case dzInteger:
      return std::make_unique<TobDozoFieldAsInteger>(storage, field);
    default:
      return nullptr;
  }
}

void RegisterFieldEvaluators() {
  StartupFormulaFunctions();
  const TobFuncClass* classes[] = {&TobDozoFieldAsDozo::Class(),     &TobDozoFieldAsString::Class(),
                                   &TobDozoFieldAsWideString::Class(), &TobDozoFieldAsDateTime::Class(),
                                   &TobDozoFieldAsFloat::Class(),    &TobDozoFieldAsInteger::Class()};
  for (const TobFuncClass* cls : classes) {
    if (FindFunctionClass(cls->Id()) != cls) RegisterFunction(*cls, false);
  }
}

// ---- field definitions: the dependency walk needs the evaluator class ----------------------------

bool TDozoFieldDef::DependsOn(const TDozoFieldDef& other) const {
  if (!calculated_ || !Formula) return false;
  try {
    Formula->ForEachNode([&](TobFunction& node) {
      const auto* e = dynamic_cast<const TobDozoFieldEvaluator*>(&node);
      if (e && e->FieldIndex() == other.Index) throw EDozoFieldDefDependsOn(WideString());
    });
  } catch (const EDozoFieldDefDependsOn&) {
    return true;
  }
  return false;
}

}  // namespace dozo
