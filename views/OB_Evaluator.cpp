#include "OB_Evaluator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "OBDBData.h"
#include "OB_BatchEval.h"
#include "OB_CrossTabDefs.h"
#include "OB_Grid.h"
#include "OB_FunctionLists.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_ExprParser.h"
#include "OB_ObjProps.h"
#include "OB_FunctionDateTime.h"
#include "OB_Locale.h"
#include "OB_Util.h"
#include "SRF_Reader.h"
#include "SRF_Utils.h"

namespace dozo {

namespace {

TobCustomDBGrid* GridOf(void* p) { return static_cast<TobCustomDBGrid*>(p); }

template <class F>
void ForEachDataColumn(const TobCustomDBGrid* grid, F&& f) {
  if (!grid) return;
  for (int32_t i = 0; i < grid->Cols.Count(); ++i)
    if (auto* c = dynamic_cast<TobgColumn*>(grid->Cols.Bar(i)))
      if (!f(*c)) return;
}

// An update bracket of the grid (none without a grid).
class TGridUpdate {
 public:
  explicit TGridUpdate(TobCustomDBGrid* grid) : grid_(grid) {
    if (grid_) grid_->BeginUpdate();
  }
  ~TGridUpdate() {
    if (grid_) grid_->EndUpdate();
  }
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

 private:
  TobCustomDBGrid* grid_;
};

bool IsComputable(const TobgColumn& c) { return dynamic_cast<const TobgComputableColumn*>(&c) != nullptr; }

}  // namespace

TobGridMoveInfo MakeGridMoveInfo(uint8_t mode, TobCustomDBGrid* source, TobCustomDBGrid* target) {
  return TobGridMoveInfo{mode, source, target};
}
TobGridMoveInfo MakeCloneInfo(uint8_t mode, TobDataStorage* storage, TobCustomDBGrid* target) {
  return TobGridMoveInfo{mode, storage, target};
}

bool GridReadsDataFile(const TobCustomDBGrid* grid) {
  bool found = false;
  ForEachDataColumn(grid, [&](TobgColumn& c) {
    found = !IsComputable(c) && dynamic_cast<TDozoReader*>(c.Storage) != nullptr;
    return !found;
  });
  return found;
}

TobgColumn* FindColumnByFieldName(const TobCustomDBGrid* grid, const AnsiString& fieldName) {
  TobgColumn* found = nullptr;
  ForEachDataColumn(grid, [&](TobgColumn& c) {
    if (c.FieldName == fieldName) found = &c;
    return found == nullptr;
  });
  return found;
}

AnsiString MakeUniqueFieldName(const TobCustomDBGrid* grid, const AnsiString& name, const TobgColumn* except) {
  auto taken = [&](const AnsiString& n) {
    bool t = false;
    ForEachDataColumn(grid, [&](TobgColumn& c) {
      t = &c != except && c.FieldName == n;
      return !t;
    });
    return t;
  };
  if (!taken(name)) return name;
  for (int32_t i = 2;; ++i) {
    AnsiString candidate = name + " (" + std::to_string(i) + ")";
    if (!taken(candidate)) return candidate;
  }
}

// ---- TobEvaluator --------------------------------------------------------------------------------

TobEvaluator::TobEvaluator(TobFunctionPtr formula) : formula_(std::move(formula)) {
  if (!formula_) formula_ = std::make_unique<TobVariantConst>(Variant::Null());
  UpdateResultTypes();
}

void TobEvaluator::UpdateResultTypes() {
  ResultFieldType = formula_->GetResultFieldType();
  try {
    ResultDozoType = formula_->GetResultDozoType();
  } catch (const ENoDozoType&) {
    // Variant results take the type of each value; the column shows them as texts.
    ResultDozoType = dzWideString;
  }
}

TobFunctionPtr TobEvaluator::ReplaceFormula(TobFunctionPtr formula) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!formula) formula = std::make_unique<TobVariantConst>(Variant::Null());
  std::swap(formula_, formula);
  return formula;
}

TobEvaluator::TLock TobEvaluator::Enter(int32_t record) {
  TLock l(lock_);
  CurrentRecord = record;
  return l;
}

void TobEvaluator::SupplyContext(TobFunction& node) {
  if (auto* r = NodeAs<TobRecordNumber>(&node))
    r->Value = CurrentRecord;
  else
    SetValuePosition(node, Position);
}

uint8_t TobEvaluator::GetFieldDisplayKind(int32_t) { return formula_->GetDisplayKind(); }

int32_t TobEvaluator::GetValueCount(int32_t row, int32_t) {
  TLock l = Enter(row);
  return formula_->GetValueCount(Callback());
}

Variant TobEvaluator::GetItemAsVariant(int32_t row, int32_t, int32_t itemIndex) {
  TLock l = Enter(row);
  Position.ItemIndex = itemIndex;
  Variant v;
  return TobFunction::ReadVariant(*formula_, Callback(), v) ? v : Variant::Null();
}

bool TobEvaluator::IsNull(int32_t row, int32_t field) {
  try {
    return GetValue(row, field, Position).IsNull;
  } catch (const EFuncIsNull&) {
    return true;
  } catch (const EIncorrectFuncParam&) {
    return true;
  }
}

AnsiString TobEvaluator::GetAsString(int32_t row, int32_t) {
  TLock l = Enter(row);
  // A missing value inside the formula reads as the empty text, as in the other readers.
  try {
    return formula_->AsString(Callback());
  } catch (const EFuncIsNull&) {
    return {};
  }
}

TDozoVariant TobEvaluator::ValueLocked(const TobMvPosition& position) {
  TDozoVariant result;
  const TobEvalCallback cb = Callback();
  Position = position;
  auto one = [&](TDozoVariant& out) {
    try {
      if (!formula_->TryAsDozoValue(cb, out)) out.IsNull = true;
    } catch (const EFuncIsNull&) {
      out = TDozoVariant{};
      out.IsNull = true;
    }
  };
  switch (position.Mode) {
    case 255:
    case 0:
      one(result);
      break;
    case 1: {
      if (formula_->TreatsListAsWhole()) {
        one(result);
        break;
      }
      const int32_t n = formula_->GetValueCount(cb);
      TDozoMvVarArray items(static_cast<size_t>(std::max(n, 0)));
      for (int32_t i = 0; i < n; ++i) {
        Position.ItemIndex = i;
        TDozoVariant v;
        one(v);
        static_cast<TDozoValueBase&>(items[static_cast<size_t>(i)]) = v;
      }
      result = TDozoVariant{};
      result.IsNull = false;
      result.SetItems(std::move(items));
      break;
    }
    default:
      result.IsNull = true;
      break;
  }
  // A null carries the column's type; values keep the type the formula gave them.
  if (result.IsNull || position.Mode == 1) result.DataType = ResultDozoType;
  return result;
}

TDozoVariant TobEvaluator::GetValue(int32_t row, int32_t, const TobMvPosition& position) {
  TLock l = Enter(row);
  return ValueLocked(position);
}

Variant TobEvaluator::GetAsVariant(int32_t row, int32_t) {
  TLock l = Enter(row);
  const TobEvalCallback cb = Callback();
  Variant v;
  switch (Position.Mode) {
    case 255:
    case 0:
      return TobFunction::ReadVariant(*formula_, cb, v) ? v : Variant::Null();
    case 1: {
      const TobMvPosition saved = Position;
      const int32_t n = formula_->GetValueCount(cb);
      Variant arr = VarArrayCreate(0, n - 1, varVariant);
      for (int32_t i = 0; i < n; ++i) {
        Position.ItemIndex = i;
        arr.Put(i, TobFunction::ReadVariant(*formula_, cb, v) ? v : Variant::Null());
      }
      Position = saved;
      return arr;
    }
    default:
      return Variant::Null();
  }
}

WideString TobEvaluator::DisplayWideLocked(const TobMvPosition& position, const TobLocality& locality,
                                           const TobFormatRec& rec) {
  const TobEvalCallback cb = Callback();
  Position = position;
  const uint8_t kind = formula_->GetDisplayKind();
  if (kind == 1) return AnsiToWide(formula_->AsString(cb));
  if (kind == 2) return formula_->AsWideString(cb);
  const TobLocale locale(locality);
  auto formatted = [&]() {
    TDozoVariant v;
    formula_->AsDozoValue(cb, v);
    v.DataType = v.DataType ? v.DataType : ResultDozoType;
    return locale.FormatDozoValue(v, rec);
  };
  switch (position.Mode) {
    case 255:
      return formatted();
    case 1: {
      const int32_t n = formula_->GetValueCount(cb);
      WideString out;
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) out += AnsiToWide(MvSeparator);
        Position.ItemIndex = i;
        try {
          out += formatted();
        } catch (const EFuncIsNull&) {
          // a null item adds nothing; its separator stays
        }
      }
      return out;
    }
    case 0:
      if (formula_->GetValueCount(cb) < 1) return {};
      return formatted();
    default:
      return {};
  }
}

WideString TobEvaluator::GetDisplayWideText(int32_t row, int32_t, const TobFormatRec&, const TobLocality& locality,
                                            const TobMvPosition& position) {
  TLock l = Enter(row);
  try {
    return DisplayWideLocked(position, locality, DefaultFormatRec);
  } catch (const EFuncIsNull&) {
    return {};
  }
}

AnsiString TobEvaluator::GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                        const TobLocality& locality, const TobMvPosition& position) {
  TLock l = Enter(row);
  try {
    const uint8_t kind = formula_->GetDisplayKind();
    if (kind == 1) return WideToAnsi(TobLocale(locality).FormatStringValue(formula_->AsString(Callback()), format));
    if (kind == 2) return WideToAnsi(DisplayWideLocked(position, locality, DefaultFormatRec));
    return WideToAnsi(DisplayWideLocked(position, locality, format));
  } catch (const EFuncIsNull&) {
    return {};
  } catch (const EIncorrectFuncParam&) {
    return "#VALUE!";
  } catch (const EVariantError&) {
    return "#VALUE!";
  }
}

AnsiString TobEvaluator::GetItemDisplayText(int32_t row, int32_t field, int32_t itemIndex, const TobFormatRec& format,
                                            const TobLocality& locality) {
  const Variant v = GetItemAsVariant(row, field, itemIndex);
  if (v.IsNull()) return {};
  TDozoVariant d;
  VariantToDozoVariant(v, FieldTypeToDozoType(ResultFieldType), d);
  return WideToAnsi(TobLocale(locality).FormatDozoValue(d, format));
}

// ---- link nodes ---------------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobStorageLinkFunc, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobColumnLinkFunc, TobFunction)

WideString TobStorageLinkFunc::GetFormulaText() const { return u"TobDataStorage"; }
bool TobStorageLinkFunc::IsEqual(const TobFunction* other) const {
  return TobFunction::IsEqual(other) && static_cast<const TobStorageLinkFunc*>(other)->Storage == Storage;
}
TobFunctionPtr TobStorageLinkFunc::Clone(const TobGridMoveInfo& info) const {
  auto copy = TobFunction::Clone(info);
  static_cast<TobStorageLinkFunc&>(*copy).Storage = static_cast<TobDataStorage*>(info.Source);
  return copy;
}

WideString TobColumnLinkFunc::GetFormulaText() const { return Column ? u"'" + Column->Caption + u"'" : WideString(); }
bool TobColumnLinkFunc::IsEqual(const TobFunction* other) const {
  return TobFunction::IsEqual(other) && static_cast<const TobColumnLinkFunc*>(other)->Column == Column;
}
TobFunctionPtr TobColumnLinkFunc::Clone(const TobGridMoveInfo& info) const {
  auto copy = TobFunction::Clone(info);
  TobgColumn* found = nullptr;
  if (Column) {
    const auto* own = dynamic_cast<const TobgComputableColumn*>(Column);
    ForEachDataColumn(GridOf(info.Target), [&](TobgColumn& c) {
      const auto* other = dynamic_cast<const TobgComputableColumn*>(&c);
      if (own ? (other && other->GetFormula().IsEqual(&own->GetFormula()))
              : (!other && c.FieldIndex == Column->FieldIndex && c.GetDataType() == Column->GetDataType()))
        found = &c;
      return found == nullptr;
    });
  }
  static_cast<TobColumnLinkFunc&>(*copy).Column = found;
  return copy;
}

// ---- cell references -------------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobCellAsVariantEvaluator, TobVariant)

TobDataStorage* TobCellAsVariantEvaluator::Storage() const {
  auto* link = NodeAs<TobStorageLinkFunc>(Args.GetItem(3));
  return link ? link->Storage : nullptr;
}
int32_t TobCellAsVariantEvaluator::FieldIndex() const {
  auto* f = NodeAs<TobIntegerConst>(Args.GetItem(1));
  return f ? f->Value : -1;
}
AnsiString TobCellAsVariantEvaluator::FieldName() const {
  auto* f = NodeAs<TobStringConst>(Args.GetItem(4));
  return f ? f->Value : AnsiString();
}
WideString TobCellAsVariantEvaluator::Caption() const {
  auto* f = NodeAs<TobWideStringConst>(Args.GetItem(2));
  return f ? f->Value : WideString();
}
WideString TobCellAsVariantEvaluator::GetFormulaText() const { return u"'" + Caption() + u"'"; }

int32_t TobCellAsVariantEvaluator::Record(TobEvalCallback cb) { return Arg(0).AsInteger(cb); }
TobMvPosition TobCellAsVariantEvaluator::CurrentPosition(TobEvalCallback cb) {
  TobFunction* holder = Args.GetItem(5);
  return GetValuePosition(holder ? *holder : *this, cb);
}

namespace {
TobDataStorage& CheckedStorage(const TobCellAsVariantEvaluator& n) {
  TobDataStorage* s = n.Storage();
  if (!s) throw EIncorrectFuncParam(u"The cell reference " + n.GetFormulaText() + u" has no data source.");
  return *s;
}
}  // namespace

bool TobCellAsVariantEvaluator::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  TobDataStorage& s = CheckedStorage(*this);
  const TobMvPosition pos = CurrentPosition(cb);
  const int32_t row = Record(cb);
  s.GetValueInto(row, FieldIndex(), pos, out);
  if (out.IsNull) RaiseFuncIsNull();
  return true;
}

bool TobCellAsVariantEvaluator::TryAsVariant(TobEvalCallback cb, Variant& out) {
  TobDataStorage& s = CheckedStorage(*this);
  const TobMvPosition pos = CurrentPosition(cb);
  const int32_t row = Record(cb);
  if (pos.Mode == WholeValuePosition.Mode) {
    out = s.GetAsVariant(row, FieldIndex());
  } else {
    if (pos.ItemIndex >= s.GetValueCount(row, FieldIndex())) RaiseFuncIsNull();
    out = s.GetItemAsVariant(row, FieldIndex(), pos.ItemIndex);
  }
  if (out.IsNull()) RaiseFuncIsNull();
  return true;
}

int32_t TobCellAsVariantEvaluator::GetValueCount(TobEvalCallback cb) {
  TobDataStorage& s = CheckedStorage(*this);
  return s.GetValueCount(Record(cb), FieldIndex());
}

uint8_t TobCellAsVariantEvaluator::GetDataDependency(const TobGridMoveInfo& info) const {
  if (auto* ev = dynamic_cast<TobEvaluator*>(Storage()))
    return ev->Formula().GetDataDependency(info) == mdNotCarried ? mdNotCarried : mdValuesOnly;
  // A cell reference re-binds by field name in a grid that reads a data file. A target without
  // a column of that name cannot take the formula: its values are copied instead.
  auto* target = GridOf(info.Target);
  if (info.Mode == 1) return target && FindColumnByFieldName(target, FieldName()) ? mdCarried : mdValuesOnly;
  if (!GridReadsDataFile(target)) return mdValuesOnly;
  return FindColumnByFieldName(target, FieldName()) ? mdCarried : mdValuesOnly;
}

TobFunctionPtr TobCellAsVariantEvaluator::Clone(const TobGridMoveInfo& info) const {
  auto* target = GridOf(info.Target);
  if (info.Mode == 1) return TobTotalByFormula::Create(FindColumnByFieldName(target, FieldName()));
  auto copy = TobFunction::Clone(info);
  if (TobgColumn* c = FindColumnByFieldName(target, FieldName()))
    if (auto* no = NodeAs<TobIntegerConst>(copy->Args.GetItem(1))) no->Value = c->FieldIndex;
  return copy;
}

// ---- typed references ------------------------------------------------------------------------------

namespace {

bool InTypes(TFieldType t, std::initializer_list<TFieldType> set) {
  return std::find(set.begin(), set.end(), t) != set.end();
}
const std::initializer_list<TFieldType> kFloatTypes = {ftSmallint, ftInteger, ftWord,    ftFloat,
                                                       ftCurrency, ftBCD,     ftAutoInc, ftLargeint};
const std::initializer_list<TFieldType> kIntegerTypes = {ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint};
const std::initializer_list<TFieldType> kDateTypes = {ftDate, ftTime, ftDateTime};

void CheckType(TobDataStorage* storage, int32_t field, std::initializer_list<TFieldType> set, const char16_t* message) {
  if (!storage || !InTypes(storage->GetFieldType(field), set)) throw EIncorrectFuncParam(message);
}

TobFunctionPtr MakeCellEvaluator(TobDataStorage* storage, const AnsiString& fieldName, const WideString& caption,
                                 TobFunctionPtr fieldNo, TobFunctionPtr row) {
  auto e = std::make_unique<TobCellAsVariantEvaluator>();
  e->Args.Reserve(6);
  auto link = std::make_unique<TobStorageLinkFunc>();
  link->Storage = storage;
  e->Args.Add(std::move(row));
  e->Args.Add(std::move(fieldNo));
  e->Args.Add(std::make_unique<TobWideStringConst>(caption));
  e->Args.Add(std::move(link));
  e->Args.Add(std::make_unique<TobStringConst>(fieldName));
  e->Args.Add(std::make_unique<TobMvInfoFunc>());
  return e;
}

}  // namespace

#define DOZO_CELL_REFERENCE_IMPL(Name, Base, Check)                                                            \
  DOZO_FUNC_CLASS_IMPL(Name, Base)                                                                             \
  void Name::CheckFieldType(TobDataStorage* storage, int32_t fieldIndex) { Check; }                            \
  std::unique_ptr<Name> Name::CreateWith(TobDataStorage* storage, const AnsiString& fieldName,                 \
                                         const WideString& caption, TobFunctionPtr fieldNo, TobFunctionPtr row) { \
    auto* f = NodeAs<TobIntegerConst>(fieldNo.get());                                                          \
    CheckFieldType(storage, f ? f->Value : -1);                                                                \
    auto node = std::make_unique<Name>();                                                                      \
    node->Args.Add(MakeCellEvaluator(storage, fieldName, caption, std::move(fieldNo), std::move(row)));        \
    return node;                                                                                               \
  }                                                                                                            \
  std::unique_ptr<Name> Name::CreateForField(TobDataStorage* storage, const AnsiString& fieldName,             \
                                             const WideString& caption, int32_t fieldIndex) {                  \
    auto no = std::make_unique<TobFieldNo>();                                                                  \
    no->Value = fieldIndex;                                                                                    \
    return CreateWith(storage, fieldName, caption, std::move(no), std::make_unique<TobRecordNumber>());        \
  }                                                                                                            \
  std::unique_ptr<Name> Name::CreateForColumn(TobgColumn& column) {                                            \
    return CreateForField(column.Storage, column.FieldName, column.Caption, column.FieldIndex);                \
  }                                                                                                            \
  std::span<const TFieldType> Name::GetArgTypes() const {                                                      \
    static const TFieldType types[] = {ftUnknown};                                                             \
    return types;                                                                                              \
  }

DOZO_CELL_REFERENCE_IMPL(TobCellAsVariant, TobVariant, (void)storage)
DOZO_CELL_REFERENCE_IMPL(TobCellAsWideString, TobWideString, (void)storage)
DOZO_CELL_REFERENCE_IMPL(TobCellAsFloat, TobFloat,
                         CheckType(storage, fieldIndex, kFloatTypes, u"Wrong argument type. A float value is expected."))
DOZO_CELL_REFERENCE_IMPL(TobCellAsInteger, TobInteger,
                         CheckType(storage, fieldIndex, kIntegerTypes,
                                   u"Wrong argument type. An integer value is expected."))
DOZO_CELL_REFERENCE_IMPL(TobCellAsDateTime, TobDateTime,
                         CheckType(storage, fieldIndex, kDateTypes,
                                   u"Wrong argument type. A date or time value is expected."))
DOZO_CELL_REFERENCE_IMPL(TobCellAsBoolean, TobBoolean,
                         CheckType(storage, fieldIndex, {ftBoolean}, u"Wrong argument type. A boolean value is expected."))

bool TobCellAsWideString::TryAsWideString(TobEvalCallback cb, WideString& out) {
  TDozoVariant v;
  Arg(0).AsDozoValue(cb, v);
  out = DozoVariantToWideStr(v, u",");
  return true;
}

bool TobCellAsFloat::TryAsFloat(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  Arg(0).AsDozoValue(cb, v);
  switch (v.DataType) {
    case dzInteger: out = v.AsInteger(); return true;
    case dzInt64: out = static_cast<double>(v.AsInt64()); return true;
    case dzFloat: out = v.AsDouble(); return true;
    case dzCurrency: out = v.AsCurrency(); return true;
    case dzDate:
    case dzTime:
    case dzDateTime: out = v.AsDateTime(); return true;
    default: out = DozoVariantToVariant(v).AsDouble(); return true;
  }
}

bool TobCellAsInteger::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TDozoVariant v;
  Arg(0).AsDozoValue(cb, v);
  if (v.DataType == dzInteger || v.DataType == dzInt64) {
    out = static_cast<int32_t>(static_cast<uint32_t>(v.DataType == dzInt64 ? v.AsInt64() : v.AsInteger()));
    return true;
  }
  out = DozoVariantToVariant(v).AsInteger();
  return true;
}

bool TobCellAsBoolean::TryAsBoolean(TobEvalCallback cb, bool& out) {
  TDozoVariant v;
  Arg(0).AsDozoValue(cb, v);
  out = v.DataType == dzBoolean ? v.AsBoolean() : DozoVariantToVariant(v).AsBoolean();
  return true;
}

bool TobCellAsDateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  TDozoVariant v;
  Arg(0).AsDozoValue(cb, v);
  if (v.DataType >= dzDate && v.DataType <= dzDateTime) {
    out = v.AsDateTime();
  } else if (v.DataType >= dzMvDate && v.DataType <= dzMvDateTime) {
    const int32_t i = Cell().ValuePosition.ItemIndex;
    out = i >= 0 && static_cast<size_t>(i) < v.ItemCount() ? (*v.Items)[static_cast<size_t>(i)].AsDateTime() : 0;
  } else {
    out = 0;
  }
  return true;
}

// ---- statistic functions ---------------------------------------------------------------------------

DOZO_FUNC_ABSTRACT_IMPL(TobStatistic, TobCellAsFloat)
DOZO_FUNC_CLASS_IMPL(TobPercentage, TobStatistic)
DOZO_FUNC_CLASS_IMPL(TobRunningSum, TobStatistic)

void TobStatistic::Build(TobStatistic& node, TobgColumn& numeric, TobgColumn* group) {
  auto cell = TobCellAsFloat::CreateForColumn(numeric);  // the type check
  node.Args.Clear();
  node.Args.Add(cell->Args.Release(0));
  auto groupLink = std::make_unique<TobColumnLinkFunc>();
  groupLink->Column = group;
  auto numLink = std::make_unique<TobColumnLinkFunc>();
  numLink->Column = &numeric;
  node.Args.Add(std::move(groupLink));
  node.Args.Add(std::move(numLink));
  node.Args.Add(std::make_unique<TobStringConst>(group ? group->FieldName : AnsiString()));
}

TobgColumn* TobStatistic::NumericColumn() const {
  auto* l = NodeAs<TobColumnLinkFunc>(Args.GetItem(2));
  return l ? l->Column : nullptr;
}
TobgColumn* TobStatistic::GroupColumn() const {
  auto* l = NodeAs<TobColumnLinkFunc>(Args.GetItem(1));
  return l ? l->Column : nullptr;
}
std::span<const TFieldType> TobStatistic::GetArgTypes() const {
  static const TFieldType types[] = {ftReference, ftReference};
  return types;
}
AnsiString TobStatistic::GetArgTypeName(int32_t i) const {
  return i == 0 ? AnsiString("Numeric Column") : i == 1 ? AnsiString("Reset On Group") : TobCellAsFloat::GetArgTypeName(i);
}
AnsiString TobStatistic::GetArgCaption(int32_t i) const {
  const AnsiString base = TobCellAsFloat::GetArgCaption(i);
  return i == 1 ? base + " (default None)" : base;
}
WideString TobStatistic::GetFormulaText() const {
  WideString t = AnsiToWide(GetCompactName()) + u"(";
  if (TobgColumn* n = NumericColumn()) t += n->Caption;
  if (TobgColumn* g = GroupColumn()) t += u", '" + g->Caption + u"'";
  return t + u")";
}
bool TobStatistic::TryAsFloat(TobEvalCallback cb, double& out) {
  Variant v;
  if (!ReadVariant(*this, cb, v)) return false;
  out = v.AsDouble();
  return true;
}
bool TobStatistic::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  double d;
  if (!TryAsFloat(cb, d)) return false;
  out = TDozoVariant{};
  out.IsNull = false;
  out.DataType = dzFloat;
  out.SetAsDouble(d);
  return true;
}
uint8_t TobStatistic::GetDataDependency(const TobGridMoveInfo& info) const {
  return info.Mode != 1 && info.Source && info.Source == info.Target ? mdCarried : mdNotCarried;
}

TobgGrouper& TobStatistic::FindGrouper(TobEvalCallback cb, const char16_t* caller) {
  auto& cell = static_cast<TobCellAsVariantEvaluator&>(Arg(0));
  const int32_t record = cell.Record(cb);
  TobgColumn* numeric = NumericColumn();
  TobCustomDBGrid* g = numeric ? numeric->Grid() : nullptr;
  TobgDataRow* row = nullptr;
  if (g && g->DataRows) {
    TobgDataRow* at = g->DataRows->Items(record);
    if (record >= 0 && record < g->DataRows->Count() && at->RecordNo == record) row = at;
    for (int32_t i = 0; !row && i < g->DataRows->Count(); ++i)
      if (g->DataRows->Items(i)->RecordNo == record) row = g->DataRows->Items(i);
  }
  const TobgColumn* groupCol = GroupColumn();
  for (TobgGrouper* gr = row ? row->Parent : nullptr; gr; gr = gr->Parent)
    if (groupCol ? gr->GroupColumn == groupCol : gr->GroupColumn == nullptr) return *gr;
  throw EIncorrectFuncParam(WideString(caller) + u": Grouper = nil");
}

std::unique_ptr<TobPercentage> TobPercentage::Create(TobgColumn& numeric, TobgColumn* group) {
  auto node = std::make_unique<TobPercentage>();
  Build(*node, numeric, group);
  return node;
}

bool TobPercentage::TryAsVariant(TobEvalCallback cb, Variant& out) {
  const Variant cell = Arg(0).AsVariant(cb);
  TobgGrouper& grouper = FindGrouper(cb, u"TobPercentage.AsVariant");
  TobgColumn* numeric = NumericColumn();
  const TobgColumn* groupCol = GroupColumn();
  Variant total;
  grouper.GetTotalValue(*numeric, MakeTotalRequest(obtkSum, groupCol ? groupCol->Id : -1), total, nullptr);
  try {
    out = cell / total * Variant(int32_t{100});
  } catch (const EMathError& e) {
    throw EIncorrectFuncParam(e.Message());
  }
  if (out.IsNull()) RaiseFuncIsNull();
  return true;
}

bool TobPercentage::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  TDozoVariant cell;
  if (!Arg(0).TryAsDozoValue(cb, cell) || cell.IsNull) return false;
  TobgGrouper& grouper = FindGrouper(cb, u"TobPercentage.AsDozo");
  TobgColumn* numeric = NumericColumn();
  const TobgColumn* groupCol = GroupColumn();
  TDozoVariant total;
  grouper.GetTotalDozoValue(*numeric, MakeTotalRequest(obtkSum, groupCol ? groupCol->Id : -1), total, nullptr);
  auto totalDouble = [&] {
    switch (total.DataType) {
      case dzInteger: return static_cast<double>(total.AsInteger());
      case dzInt64: return static_cast<double>(total.AsInt64());
      case dzCurrency: return total.AsCurrency();
      default: return total.AsDouble();
    }
  };
  double a, b;
  switch (cell.DataType) {
    case dzInteger:
      a = cell.AsInteger();
      b = static_cast<double>(total.DataType == dzInt64 ? total.AsInt64() : static_cast<int64_t>(totalDouble()));
      break;
    case dzInt64:
      a = static_cast<double>(cell.AsInt64());
      b = totalDouble();
      break;
    case dzFloat:
      a = cell.AsDouble();
      b = totalDouble();
      break;
    case dzCurrency:
      a = cell.AsCurrency();
      b = totalDouble();
      break;
    default:
      return false;
  }
  if (total.IsNull) b = 0;
  // The platform's division faults, as the Variant road raises them.
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EIncorrectFuncParam(u"Invalid floating point operation");
    throw EIncorrectFuncParam(u"Floating point division by zero");
  }
  const double r = a / b * 100;
  if (std::isnan(r)) throw EIncorrectFuncParam(u"Invalid floating point operation");
  out = TDozoVariant{};
  out.IsNull = false;
  out.DataType = dzFloat;
  out.SetAsDouble(r);
  return true;
}

std::unique_ptr<TobRunningSum> TobRunningSum::Create(TobgColumn& numeric, TobgColumn* group) {
  auto node = std::make_unique<TobRunningSum>();
  Build(*node, numeric, group);
  node->Reset();
  return node;
}

void TobRunningSum::BuildCache() {
  TobgColumn* numeric = NumericColumn();
  TobCustomDBGrid* g = numeric ? numeric->Grid() : nullptr;
  if (!g || !numeric->Storage || !g->GroupRoot) throw EIncorrectFuncParam(u"TobRunningSum: no grid");
  Cache.assign(static_cast<size_t>(std::max(numeric->Storage->GetRecordCount(), 0)), Variant::Null());
  const TobgColumn* groupCol = GroupColumn();
  const bool itemMode = numeric->MvDisplay.Mode != WholeValuePosition.Mode;
  Variant running(int32_t{0});
  std::function<void(TobgGrouper&)> walk = [&](TobgGrouper& grouper) {
    if (groupCol && grouper.GroupColumn == groupCol) running = Variant(int32_t{0});
    for (int32_t i = 0; i < grouper.Children.Count(); ++i) {
      TobgRow* child = grouper.Children.Bar(i);
      if (!child || !child->GetVisible()) continue;
      if (auto* sub = dynamic_cast<TobgGrouper*>(child)) {
        walk(*sub);
      } else if (auto* row = dynamic_cast<TobgDataRow*>(child)) {
        const bool stored = row->RecordNo >= 0 && static_cast<size_t>(row->RecordNo) < Cache.size();
        if (itemMode) {
          // One running value per item of the row's own cell, added in item order.
          const int32_t n = std::max(numeric->Storage->GetValueCount(row->RecordNo, numeric->FieldIndex), 0);
          Variant values = n > 0 ? VarArrayCreate(0, n - 1, varVariant) : Variant::Null();
          for (int32_t j = 0; j < n; ++j) {
            const Variant item = numeric->Storage->GetItemAsVariant(row->RecordNo, numeric->FieldIndex, j);
            if (!item.IsNull() && VarIsNumeric(item)) running = running + item;
            values.Put(j, running);
          }
          if (stored) Cache[static_cast<size_t>(row->RecordNo)] = values;
          continue;
        }
        const Variant v = numeric->Storage->GetAsVariant(row->RecordNo, numeric->FieldIndex);
        if (!v.IsNull()) running = running + v;
        if (stored) Cache[static_cast<size_t>(row->RecordNo)] = running;
      }
    }
  };
  walk(static_cast<TobgGrouper&>(*g->GroupRoot));
}

bool TobRunningSum::TryAsVariant(TobEvalCallback cb, Variant& out) {
  auto& cell = static_cast<TobCellAsVariantEvaluator&>(Arg(0));
  (void)cell.AsVariant(cb);  // a null cell shows no running value
  if (Cache.empty()) BuildCache();
  const int32_t record = cell.Record(cb);
  if (record < 0 || static_cast<size_t>(record) >= Cache.size()) RaiseFuncIsNull();
  out = Cache[static_cast<size_t>(record)];
  if (out.IsArray()) {
    const int32_t item = cell.CurrentPosition(cb).ItemIndex;
    if (item < out.LowBound() || item > out.HighBound()) RaiseFuncIsNull();
    const Variant v = out.Get(item);
    out = v;
  }
  if (out.IsNull()) RaiseFuncIsNull();
  return true;
}

DOZO_FUNC_CLASS_IMPL(TobIntRunningSum, TobRunningSum)

std::unique_ptr<TobIntRunningSum> TobIntRunningSum::Create(TobgColumn& numeric, TobgColumn* group) {
  auto node = std::make_unique<TobIntRunningSum>();
  Build(*node, numeric, group);
  node->Reset();
  return node;
}
bool TobIntRunningSum::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  Variant v;
  if (!ReadVariant(*this, cb, v)) return false;
  out = v.AsInteger();
  return true;
}
bool TobIntRunningSum::TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
  int32_t i;
  if (!TryAsInteger(cb, i)) return false;
  out = TDozoVariant{};
  out.IsNull = false;
  out.DataType = dzInteger;
  out.SetAsInteger(i);
  return true;
}

// ---- formula summaries -------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobSummaryLinkFunc, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobTotalByFormula, TobVariant)

TobFunctionPtr TobTotalByFormula::Create(TobgColumn* column) {
  auto node = std::make_unique<TobTotalByFormula>();
  auto link = std::make_unique<TobColumnLinkFunc>();
  link->Column = column;
  node->Args.Add(std::make_unique<TobSummaryLinkFunc>());
  node->Args.Add(std::move(link));
  return node;
}

bool TobTotalByFormula::TryAsVariant(TobEvalCallback cb, Variant& out) {
  auto& link = static_cast<TobSummaryLinkFunc&>(Arg(0));
  if (cb) cb(link);
  TobgColumn* column = static_cast<TobColumnLinkFunc&>(Arg(1)).Column;
  TobgSummary* summary = link.Summary;
  if (!column || !summary || !summary->Grouper()) RaiseFuncIsNull();
  TobTotalRequest request = summary->GetColTotalInfo(*column);
  if (request.Kind == obtkNone) {
    if (!TotalKindInSet(column->GetAllowedTotalKinds(), obtkSum)) RaiseFuncIsNull();
    request = MakeTotalRequest(obtkSum, -1);
  }
  summary->Grouper()->GetTotalValue(*column, request, out, summary);
  if (out.IsNull()) RaiseFuncIsNull();
  return true;
}

void EvaluateFormulaTotal(TobgComputableColumn& column, TobgSummary& summary, TDozoVariant& result) {
  if (!TotalKindInSet(column.GetAllowedTotalKinds(), obtkFormula) || !column.SummaryFormula) {
    result = TDozoVariant{};
    result.IsNull = true;
    throw EIncorrectTotalParams(u"N/A");
  }
  column.CurrentSummary = &summary;
  struct Fill {
    TobgSummary* summary;
    void Supply(TobFunction& node) {
      if (auto* link = NodeAs<TobSummaryLinkFunc>(&node)) link->Summary = summary;
    }
  } fill{&summary};
  try {
    column.SummaryFormula->AsDozoValue(TobEvalCallback::Of<&Fill::Supply>(&fill), result);
  } catch (const EFuncIsNull&) {
    result = TDozoVariant{};
    result.IsNull = true;
  }
  column.CurrentSummary = nullptr;
}

// ---- cell texts ----------------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobCellAsStringEvaluator, TobString)
DOZO_FUNC_CLASS_IMPL(TobCellAsString, TobString)

TobgColumn* TobCellAsStringEvaluator::Column() const {
  auto* l = NodeAs<TobColumnLinkFunc>(Args.GetItem(1));
  return l ? l->Column : nullptr;
}
std::span<const TFieldType> TobCellAsStringEvaluator::GetArgTypes() const {
  static const TFieldType types[] = {ftInteger, ftUnknown, ftString, ftInteger};
  return types;
}
bool TobCellAsStringEvaluator::TryAsString(TobEvalCallback cb, AnsiString& out) {
  TobgColumn* c = Column();
  if (!c || !c->Storage) RaiseFuncIsNull();
  TobFunction* holder = Args.GetItem(3);
  const TobMvPosition pos = GetValuePosition(holder ? *holder : *this, cb);
  const int32_t record = Arg(0).AsInteger(cb);
  const uint8_t kind = c->Storage->GetFieldDisplayKind(c->FieldIndex);
  if (kind == 1 || kind == 2) {
    c->GetRecordRawText(record, out);
  } else if (pos.Mode == WholeValuePosition.Mode) {
    TobCustomDBGrid* g = c->Grid();
    if (!g || !g->Locality) RaiseFuncIsNull();
    out = c->Storage->GetDisplayText(record, c->FieldIndex, c->Format, *g->Locality, pos);
  } else {
    out = pos.ItemIndex < c->Storage->GetValueCount(record, c->FieldIndex)
              ? c->Storage->GetItemAsString(record, c->FieldIndex, pos.ItemIndex)
              : AnsiString();
  }
  return true;
}
int32_t TobCellAsStringEvaluator::GetValueCount(TobEvalCallback cb) {
  TobgColumn* c = Column();
  return c && c->Storage ? c->Storage->GetValueCount(Arg(0).AsInteger(cb), c->FieldIndex) : 0;
}
uint8_t TobCellAsStringEvaluator::GetDataDependency(const TobGridMoveInfo& info) const {
  auto* target = GridOf(info.Target);
  auto* name = NodeAs<TobStringConst>(Args.GetItem(2));
  return GridReadsDataFile(target) && name && FindColumnByFieldName(target, name->Value) ? mdCarried : mdValuesOnly;
}

std::unique_ptr<TobCellAsString> TobCellAsString::Create(TobgColumn& column) {
  auto e = std::make_unique<TobCellAsStringEvaluator>();
  auto link = std::make_unique<TobColumnLinkFunc>();
  link->Column = &column;
  e->Args.Add(std::make_unique<TobRecordNumber>());
  e->Args.Add(std::move(link));
  e->Args.Add(std::make_unique<TobStringConst>(column.FieldName));
  e->Args.Add(std::make_unique<TobMvInfoFunc>());
  auto node = std::make_unique<TobCellAsString>();
  node->Args.Add(std::move(e));
  return node;
}
std::span<const TFieldType> TobCellAsString::GetArgTypes() const {
  static const TFieldType types[] = {ftUnknown};
  return types;
}

// ---- pivot cells ---------------------------------------------------------------------------------

DOZO_FUNC_CLASS_IMPL(TobCrossTabCell, TobVariantVariable)

WideString TobCrossTabCell::Caption() const {
  auto* c = NodeAs<TobWideStringConst>(Args.GetItem(0));
  return c ? c->Value : WideString();
}

namespace {
// The pivot cell's value; Null (no value stored, or an empty cell) raises EFuncIsNull.
Variant CrossTabValue(TobFunction& cell, TobEvalCallback cb) {
  Variant v;
  if (!cell.TryAsVariant(cb, v) || v.IsNull()) RaiseFuncIsNull();
  return v;
}
}  // namespace

#define DOZO_CROSSTAB_CELL_IMPL(Name, Base)                                        \
  DOZO_FUNC_CLASS_IMPL(Name, Base)                                                 \
  std::unique_ptr<Name> Name::Create(const WideString& caption) {                  \
    auto cell = std::make_unique<TobCrossTabCell>();                               \
    cell->Value = Variant::Null();                                                 \
    cell->Args.Add(std::make_unique<TobWideStringConst>(caption));                 \
    auto node = std::make_unique<Name>();                                          \
    node->Args.Add(std::move(cell));                                               \
    return node;                                                                   \
  }                                                                                \
  std::unique_ptr<Name> Name::Create(const TobCrossDataDef& def) { return Create(def.GetName()); } \
  std::span<const TFieldType> Name::GetArgTypes() const {                          \
    static const TFieldType types[] = {ftUnknown};                                 \
    return types;                                                                  \
  }

DOZO_CROSSTAB_CELL_IMPL(TobCrossTabCellAsVariant, TobVariant)
DOZO_CROSSTAB_CELL_IMPL(TobCrossTabCellAsDateTime, TobDateTime)
DOZO_CROSSTAB_CELL_IMPL(TobCrossTabCellAsFloat, TobFloat)
DOZO_CROSSTAB_CELL_IMPL(TobCrossTabCellAsInteger, TobInteger)
DOZO_CROSSTAB_CELL_IMPL(TobCrossTabCellAsBoolean, TobBoolean)

bool TobCrossTabCellAsVariant::TryAsVariant(TobEvalCallback cb, Variant& out) {
  out = CrossTabValue(Arg(0), cb);
  return true;
}
bool TobCrossTabCellAsDateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  out = CrossTabValue(Arg(0), cb).AsDateTime();
  return true;
}
bool TobCrossTabCellAsFloat::TryAsFloat(TobEvalCallback cb, double& out) {
  out = CrossTabValue(Arg(0), cb).AsDouble();
  return true;
}
bool TobCrossTabCellAsInteger::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  out = CrossTabValue(Arg(0), cb).AsInteger();
  return true;
}
bool TobCrossTabCellAsBoolean::TryAsBoolean(TobEvalCallback cb, bool& out) {
  out = CrossTabValue(Arg(0), cb).AsBoolean();
  return true;
}

// ---- dependency test -------------------------------------------------------------------------------

bool FormulaDependsOnColumn(TobFunction& formula, const TobgColumn& column) {
  try {
    formula.ForEachNode([&](TobFunction& node) {
      if (auto* link = NodeAs<TobColumnLinkFunc>(&node); link && link->Column == &column) throw EColumnDependsOn(u"");
      if (auto* cell = NodeAs<TobCellAsVariantEvaluator>(&node);
          cell && cell->Storage() == column.Storage && cell->FieldIndex() == column.FieldIndex)
        throw EColumnDependsOn(u"");
    });
  } catch (const EColumnDependsOn&) {
    return true;
  }
  return false;
}

// ---- formula column ------------------------------------------------------------------------------

namespace {
bool IsNumericFieldType(TFieldType t) { return InTypes(t, kFloatTypes); }
}  // namespace

TobgComputableColumn::TobgComputableColumn(TobCustomDBGrid* grid, const AnsiString& fieldName, TobFunctionPtr formula)
    : TobgColumn(grid, ftUnknown, 0, new TobEvaluator(std::move(formula))) {
  OwnsStorage = true;
  FieldName = fieldName;
  Caption = Utf8ToWide(fieldName);
  UpdateResultType();
  Refresh();
  MvDisplay = WholeValuePosition;
  ForEachDataColumn(grid, [&](TobgColumn& c) {
    if (&c != this && c.MvDisplay.Mode != 255 && DependsOn(c)) {
      MvDisplay.Mode = 1;
      return false;
    }
    return true;
  });
  Evaluator().Position = MvDisplay;
}

TobgComputableColumn::~TobgComputableColumn() { SummaryFormula.reset(); }

void TobgComputableColumn::UpdateResultType() {
  Evaluator().UpdateResultTypes();
  UseWideText = Evaluator().ResultFieldType == ftWideString;
}

void TobgComputableColumn::CheckNoCycle(TobFunction& formula) const {
  // Formula columns the formula reads, depth first; reaching this column closes a circle.
  std::vector<const TobgComputableColumn*> path{this};
  std::set<const TobEvaluator*> done;
  auto columnOf = [&](const TobEvaluator* ev) -> const TobgComputableColumn* {
    const TobgComputableColumn* found = nullptr;
    ForEachDataColumn(Grid(), [&](TobgColumn& c) {
      if (c.Storage == ev) found = dynamic_cast<const TobgComputableColumn*>(&c);
      return found == nullptr;
    });
    return found;
  };
  std::function<void(TobFunction&)> walk = [&](TobFunction& f) {
    f.ForEachNode([&](TobFunction& node) {
      auto* cell = NodeAs<TobCellAsVariantEvaluator>(&node);
      auto* ev = cell ? dynamic_cast<TobEvaluator*>(cell->Storage()) : nullptr;
      if (!ev) return;
      if (ev == &Evaluator()) {
        WideString names;
        for (const TobgComputableColumn* c : path) names += u"'" + c->Caption + u"' -> ";
        throw EFormulaCycle(u"The formula of column '" + Caption + u"' would read itself: " + names + u"'" + Caption +
                            u"'.");
      }
      if (!done.insert(ev).second) return;
      const TobgComputableColumn* c = columnOf(ev);
      path.push_back(c ? c : this);
      walk(ev->Formula());
      path.pop_back();
    });
  };
  walk(formula);
}

void TobgComputableColumn::SetFormula(TobFunctionPtr formula) {
  if (!formula) formula = std::make_unique<TobVariantConst>(Variant::Null());
  if (formula->IsEqual(&GetFormula())) return;
  CheckNoCycle(*formula);
  TGridUpdate u(Grid());
  TobFunctionPtr old = Evaluator().ReplaceFormula(std::move(formula));
  old.reset();
  UpdateResultType();
  Refresh();
  InvalidateCaptionWidth();
  ColumnChanged();
}

void TobgComputableColumn::Refresh() {
  TobCustomDBGrid* g = Grid();
  Sortable = true;
  GetFormula().ForEachNode([&](TobFunction& n) {
    if (NodeAs<TobStatistic>(&n)) Sortable = false;
  });
  Evaluator().RecordCount = g && g->DataRows ? g->DataRows->Count() : 0;
  FormatChanged();
  SummaryFormula.reset();
  if (GetFormula().GetDataDependency(MakeGridMoveInfo(1, g, g)) != mdNotCarried)
    SummaryFormula = GetFormula().Clone(MakeCloneInfo(1, nullptr, g));
  if (g) {
    ForEachDataColumn(g, [](TobgColumn& c) {
      if (auto* fc = dynamic_cast<TobgComputableColumn*>(&c)) fc->ResetFormula();
      return true;
    });
    g->ResetCalculations();
    g->SetModified();
  } else {
    ResetFormula();
  }
}

void TobgComputableColumn::CollectSourceColumns(std::vector<TobgColumn*>& list) const {
  auto add = [&](TobgColumn* c) {
    if (c && std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  };
  GetFormula().ForEachNode([&](TobFunction& node) {
    if (auto* link = NodeAs<TobColumnLinkFunc>(&node)) {
      if (auto* fc = dynamic_cast<TobgComputableColumn*>(link->Column))
        fc->CollectSourceColumns(list);
      else
        add(link->Column);
    } else if (auto* cell = NodeAs<TobCellAsVariantEvaluator>(&node)) {
      ForEachDataColumn(Grid(), [&](TobgColumn& c) {
        if (c.Storage != cell->Storage() || c.FieldIndex != cell->FieldIndex()) return true;
        if (auto* fc = dynamic_cast<TobgComputableColumn*>(&c); fc && fc != this)
          fc->CollectSourceColumns(list);
        else if (!IsComputable(c))
          add(&c);
        return false;
      });
    }
  });
}

uint8_t TobgComputableColumn::DropDependency(TobCustomDBGrid* target) const {
  if (target == Grid()) return 0;
  uint8_t d = GetFormula().GetDataDependency(MakeGridMoveInfo(0, Grid(), target));
  if (d == 0 && Grouped) d = 1;
  return d;
}

TobgColumn* TobgComputableColumn::CloneInto(TobCustomDBGrid* target, TobDataStorage* storage, bool allRows,
                                            int32_t fieldIndex) const {
  const uint8_t d = DropDependency(target);
  TobgColumn* made = nullptr;
  auto visibleCount = [&]() {
    int32_t n = 0;
    if (Grid() && Grid()->DataRows)
      for (int32_t i = 0; i < Grid()->DataRows->Count(); ++i) n += Grid()->DataRows->Items(i)->GetVisible() ? 1 : 0;
    return n;
  };
  if (d == 0) {
    auto* c = new TobgComputableColumn(target, FieldName, GetFormula().Clone(MakeCloneInfo(0, storage, target)));
    c->Evaluator().RecordCount = allRows ? Evaluator().RecordCount : visibleCount();
    made = c;
  } else if (d == 1 && (!storage || dynamic_cast<TDozoReader*>(storage))) {
    // Only the values can go: a storage of their own, one record per carried row.
    auto* ram = new TobRAMStorage();
    ram->SetFieldType(0, static_cast<TFieldType>(Evaluator().ResultFieldType));
    if (Grid() && Grid()->DataRows)
      for (int32_t i = 0; i < Grid()->DataRows->Count(); ++i) {
        TobgDataRow* row = Grid()->DataRows->Items(i);
        if (!allRows && !row->GetVisible()) continue;
        auto rec = std::make_unique<TobDataRecord>(1);
        rec->Add(std::make_unique<TobDozoCell>(Evaluator().GetValue(row->RecordNo, 0, WholeValuePosition)));
        ram->AddRecord(std::move(rec));
      }
    made = TobgColumn::CreateNamed(target, true, FieldName, Evaluator().ResultFieldType, 0, ram);
  } else if (d == 1) {
    made = TobgColumn::CreateNamed(target, false, FieldName, Evaluator().ResultFieldType, fieldIndex, storage);
  }
  if (made) CopyAppearanceTo(*made);
  return made;
}

void TobgComputableColumn::SetCaption(const WideString& text) { TobgColumn::SetCaption(text); }

uint16_t TobgComputableColumn::GetAllowedTotalKinds() const {
  uint16_t kinds = TobgColumn::GetAllowedTotalKinds();
  if (IsNumericFieldType(Evaluator().ResultFieldType) && SummaryFormula) kinds |= 1u << obtkFormula;
  return kinds;
}

bool RebindCellReferences(TobFunction& formula, const TobCustomDBGrid* grid) {
  bool all = true;
  formula.ForEachNode([&](TobFunction& node) {
    auto* cell = NodeAs<TobCellAsVariantEvaluator>(&node);
    if (!cell) return;
    TobgColumn* c = FindColumnByFieldName(grid, cell->FieldName());
    if (!c) {
      all = false;
      return;
    }
    if (auto* s = NodeAs<TobStorageLinkFunc>(cell->Args.GetItem(3))) s->Storage = c->Storage;
    if (auto* no = NodeAs<TobIntegerConst>(cell->Args.GetItem(1))) no->Value = c->FieldIndex;
  });
  return all;
}

namespace {

// The copy of a snapshot's formula for a grid: cell references and column links find their
// columns by field name; a reference without a column has no data source (it shows "#VALUE!").
TobFunctionPtr BindFormula(const TobComputableColumnProperties& p, TobCustomDBGrid* grid) {
  TobFunctionPtr f = p.Formula ? p.Formula->Clone() : TobFunctionPtr();
  if (!f) return f;
  size_t link = 0;
  f->ForEachNode([&](TobFunction& node) {
    if (auto* cell = NodeAs<TobCellAsVariantEvaluator>(&node)) {
      TobgColumn* c = FindColumnByFieldName(grid, cell->FieldName());
      if (auto* s = NodeAs<TobStorageLinkFunc>(cell->Args.GetItem(3))) s->Storage = c ? c->Storage : nullptr;
      if (auto* no = NodeAs<TobIntegerConst>(cell->Args.GetItem(1)); no && c) no->Value = c->FieldIndex;
    } else if (auto* l = NodeAs<TobColumnLinkFunc>(&node)) {
      const AnsiString name = link < p.LinkNames.size() ? p.LinkNames[link] : AnsiString();
      ++link;
      l->Column = name.empty() ? nullptr : FindColumnByFieldName(grid, name);
    }
  });
  return f;
}

}  // namespace

namespace {
std::vector<AnsiString> LinkFieldNames(TobFunction& formula) {
  std::vector<AnsiString> names;
  formula.ForEachNode([&](TobFunction& node) {
    if (auto* l = NodeAs<TobColumnLinkFunc>(&node)) names.push_back(l->Column ? l->Column->FieldName : AnsiString());
  });
  return names;
}
TobgObjectFactory FormulaColumnFactory(const AnsiString& fieldName, std::shared_ptr<const TobFunction> formula,
                                       std::vector<AnsiString> names) {
  return [fieldName, formula, names](TobCustomDBGrid* grid) -> std::unique_ptr<TobgObject> {
    TobComputableColumnProperties view;
    view.Formula = formula;
    view.LinkNames = names;
    return std::make_unique<TobgComputableColumn>(grid, fieldName, BindFormula(view, grid));
  };
}
}  // namespace

TobgObjectFactory TobgComputableColumn::Factory() const {
  return FormulaColumnFactory(FieldName, std::shared_ptr<const TobFunction>(GetFormula().Clone()),
                              LinkFieldNames(GetFormula()));
}

std::unique_ptr<TobObjectProperties> TobgComputableColumn::CreateProperties() const {
  auto p = std::make_unique<TobComputableColumnProperties>();
  {
    auto base = TobgColumn::CreateProperties();
    static_cast<TobColumnProperties&>(*p) = std::move(static_cast<TobColumnProperties&>(*base));
  }
  p->ClassName = "TobgComputableColumn";
  p->Formula = std::shared_ptr<const TobFunction>(GetFormula().Clone());
  p->LinkNames = LinkFieldNames(GetFormula());
  // The factory shares the snapshot's copy: one snapshot makes the column as often as asked.
  p->Factory = FormulaColumnFactory(FieldName, p->Formula, p->LinkNames);
  return p;
}

void TobgComputableColumn::ApplyProperties(const TobObjectProperties& props) {
  TobgColumn::ApplyProperties(props);
  Refresh();
}

bool TobgComputableColumn::IsDatePartOf(int32_t part, const TobgColumn& source) const {
  static const TobFuncClass* const kParts[] = {
      &TobYearOf::Class(),        &TobQuarterYearOf::Class(),    &TobMonthNameOf::Class(), &TobWeekOf::Class(),
      &TobDayOfTheMonth::Class(), &TobDayNameOfTheWeek::Class(), &TobHourOf::Class(),      &TobMinuteOf::Class(),
      &TobSecondOf::Class(),      &TobDateOf::Class()};
  if (part < 0 || part >= static_cast<int32_t>(std::size(kParts))) return false;
  TobFunction& f = GetFormula();
  if (!f.GetClass().InheritsFrom(*kParts[part])) return false;
  auto* date = NodeAs<TobCellAsDateTime>(f.Args.GetItem(0));
  if (!date || !NodeAs<TobCellAsVariantEvaluator>(date->Args.GetItem(0))) return false;
  return date->Cell().Storage() == source.Storage && date->Cell().FieldIndex() == source.FieldIndex;
}

// ---- references the grid's formulas are made of -------------------------------------------------------

namespace {
uint8_t ColumnDozoType(TobgColumn& column) {
  return column.Storage ? column.Storage->GetDozoType(column.FieldIndex) : uint8_t{255};
}

// The grid column a parsed reference reads (same storage and field), or nullptr.
TobgColumn* ReferencedColumn(TobCustomDBGrid& grid, TobFunction* node) {
  if (!node) return nullptr;
  if (auto* link = NodeAs<TobColumnLinkFunc>(node)) return link->Column;
  TobCellAsVariantEvaluator* cell = NodeAs<TobCellAsVariantEvaluator>(node);
  if (!cell && node->Args.Count() > 0) cell = NodeAs<TobCellAsVariantEvaluator>(node->Args.GetItem(0));
  if (auto* text = NodeAs<TobCellAsString>(node)) {
    auto* e = NodeAs<TobCellAsStringEvaluator>(text->Args.GetItem(0));
    return e ? e->Column() : nullptr;
  }
  if (!cell) return nullptr;
  TobgColumn* found = nullptr;
  ForEachDataColumn(&grid, [&](TobgColumn& c) {
    if (c.Storage == cell->Storage() && c.FieldIndex == cell->FieldIndex()) found = &c;
    return found == nullptr;
  });
  return found;
}
}  // namespace

TobFunctionPtr MakeColumnReference(TobgColumn& column) {
  switch (ColumnDozoType(column)) {
    case dzInteger:
    case dzInt64: return TobCellAsInteger::CreateForColumn(column);
    case dzFloat:
    case dzCurrency: return TobCellAsFloat::CreateForColumn(column);
    case dzDate:
    case dzTime:
    case dzDateTime: return TobCellAsDateTime::CreateForColumn(column);
    case dzString: return TobCellAsString::Create(column);
    case dzWideString: return TobCellAsWideString::CreateForColumn(column);
    case dzBoolean: return TobCellAsBoolean::CreateForColumn(column);
    default: return nullptr;
  }
}

TobFunctionPtr MakeColumnCellFunction(TobgColumn& column, bool asText) {
  if (asText) {
    if (column.UseWideText) return TobCellAsWideString::CreateForColumn(column);
    return TobCellAsString::Create(column);
  }
  const uint8_t t = ColumnDozoType(column);
  if ((t >= dzDate && t <= dzDateTime) || (t >= dzMvDate && t <= dzMvDateTime)) {
    try {
      return TobCellAsDateTime::CreateForColumn(column);
    } catch (const EIncorrectFuncParam&) {
      // a storage whose field type does not say date: its cells as they are
    }
  }
  return TobCellAsVariant::CreateForColumn(column);
}

void InstallGridReferences(TobExprParser& parser, TobCustomDBGrid& grid) {
  TobCustomDBGrid* g = &grid;
  parser.OnIdentifier = [g](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    TobgColumn* column = nullptr;
    ForEachDataColumn(g, [&](TobgColumn& c) {
      if (c.Caption == name) column = &c;
      return column == nullptr;
    });
    if (!column) return;  // the parser reports the undefined identifier
    node = MakeColumnReference(*column);
    if (!node) throw EIncorrectFuncParam(u"The column '" + name + u"' cannot be used in a formula.");
  };
  parser.OnFunction = [g](TobExprParser&, const TobFuncClass& cls, WideString& errorText, TobFunctionPtr& node,
                          TobArgs& args) {
    const bool running = cls.InheritsFrom(TobRunningSum::Class());
    if (!running && !cls.InheritsFrom(TobPercentage::Class())) return;
    TobgColumn* numeric = ReferencedColumn(*g, args.GetItem(0));
    if (!numeric) {
      errorText = u"The first argument of " + AnsiToWide(cls.Prototype().GetDisplayName()) + u" must be a column.";
      return;
    }
    TobgColumn* group = nullptr;
    if (args.Count() > 1) {
      group = ReferencedColumn(*g, args.GetItem(1));
      if (!group) {
        errorText = u"The second argument of " + AnsiToWide(cls.Prototype().GetDisplayName()) + u" must be a column.";
        return;
      }
    }
    if (!running) {
      node = TobPercentage::Create(*numeric, group);
      return;
    }
    const uint8_t t = ColumnDozoType(*numeric);
    if (t == dzInteger || t == dzInt64)
      node = TobIntRunningSum::Create(*numeric, group);
    else
      node = TobRunningSum::Create(*numeric, group);
  };
}

// ---- start-up -------------------------------------------------------------------------------------

namespace {
// The cell reference's evaluator when it reads its storage's field at the evaluated row (not a
// formula column's own evaluator, whose cells are computed).
const TobCellAsVariantEvaluator* RowCell(const TobFunction* e) {
  if (!e || &e->GetClass() != &TobCellAsVariantEvaluator::Class()) return nullptr;
  const auto* cell = static_cast<const TobCellAsVariantEvaluator*>(e);
  const TobFunction* row = cell->Args.GetItem(0);
  if (!row || &row->GetClass() != &TobRecordNumber::Class()) return nullptr;
  TobDataStorage* s = cell->Storage();
  if (!s || dynamic_cast<TobEvaluator*>(s) || cell->FieldIndex() < 0 || cell->FieldIndex() >= s->GetFieldCount())
    return nullptr;
  return cell;
}

// The cell references a filter program reads a batch of cells for: typed numbers of integer or
// float fields, values of those fields, and texts of stored text fields.
bool DescribeBatchTerm(const TobFunction& node, TobBatchTerm& out) {
  const TobFuncClass& cls = node.GetClass();
  if (&cls == &TobCellAsString::Class()) {
    const TobFunction* e = node.Args.GetItem(0);
    if (!e || &e->GetClass() != &TobCellAsStringEvaluator::Class()) return false;
    const auto& ev = static_cast<const TobCellAsStringEvaluator&>(*e);
    const TobFunction* row = ev.Args.GetItem(0);
    TobgColumn* c = ev.Column();
    if (!row || &row->GetClass() != &TobRecordNumber::Class() || !c || !c->Storage ||
        dynamic_cast<TobEvaluator*>(c->Storage) || c->FieldIndex < 0 || c->FieldIndex >= c->Storage->GetFieldCount())
      return false;
    // The shown text is the stored one only without a format.
    TobCustomDBGrid* g = c->Grid();
    if (!g || !g->Locality || !c->Format.Prefix.empty() || !c->Format.Format.empty() ||
        c->Storage->GetFieldDisplayKind(c->FieldIndex) != 0 ||
        (c->Storage->GetDozoType(c->FieldIndex) & DozoTypeMask) != dzString)
      return false;
    out.Kind = TobBatchTerm::tkText;
    out.Storage = c->Storage;
    out.Field = c->FieldIndex;
    out.EmptyIsNull = true;
    return true;
  }
  const bool integer = &cls == &TobCellAsInteger::Class();
  const bool number = integer || &cls == &TobCellAsFloat::Class();
  const bool value = &cls == &TobCellAsVariant::Class();
  const bool wide = &cls == &TobCellAsWideString::Class();
  if (!number && !value && !wide) return false;
  const TobCellAsVariantEvaluator* cell = RowCell(node.Args.GetItem(0));
  if (!cell) return false;
  const uint8_t type = cell->Storage()->GetDozoType(cell->FieldIndex()) & DozoTypeMask;
  out.Storage = cell->Storage();
  out.Field = cell->FieldIndex();
  if (wide) {
    if (type != dzString && type != dzWideString) return false;
    out.Kind = type == dzWideString ? TobBatchTerm::tkWideText : TobBatchTerm::tkText;
    out.EmptyIsNull = true;
    return true;
  }
  // A value reference over a text field: the stored value, as equality reads it.
  if (value && (type == dzString || type == dzWideString)) {
    out.Kind = TobBatchTerm::tkValue;
    return true;
  }
  // An integer reference over a float field rounds; its own number otherwise.
  if (integer && type != dzInteger) return false;
  out.Kind = TobBatchTerm::tkNumber;
  out.AsFloat = &cls == &TobCellAsFloat::Class();
  out.DozoValueOnly = value;
  return true;
}
}  // namespace

void StartupEvaluatorFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    StartupFormulaFunctions();
    RegisterFunction(TobPercentage::Class(), true);
    RegisterFunction(TobRunningSum::Class(), true);
    RegisterFunction(TobIntRunningSum::Class(), false);
    for (const TobFuncClass* cls : {&TobCellAsString::Class(), &TobCellAsWideString::Class(), &TobCellAsVariant::Class(), &TobCellAsFloat::Class(),
                                    &TobCellAsInteger::Class(), &TobCellAsBoolean::Class(),
                                    &TobCellAsDateTime::Class(), &TobCrossTabCellAsVariant::Class(),
                                    &TobCrossTabCellAsInteger::Class(), &TobCrossTabCellAsFloat::Class(),
                                    &TobCrossTabCellAsBoolean::Class(), &TobCrossTabCellAsDateTime::Class()})
      RegisterFunction(*cls, false);
    SetColumnCellFunctionMaker(MakeColumnCellFunction);
    SetBatchTermReader(DescribeBatchTerm);
    SetColumnDependencyTest([](TobFunction& formula, const TobgCol& col) {
      auto* column = dynamic_cast<const TobgColumn*>(&col);
      return column && FormulaDependsOnColumn(formula, *column);
    });
    SetFormulaTotalEvaluator([](TobgCol& col, TobgSummary& summary, TDozoVariant& value) {
      if (auto* fc = dynamic_cast<TobgComputableColumn*>(&col))
        EvaluateFormulaTotal(*fc, summary, value);
      else
        value = TDozoVariant{}, value.IsNull = true;
    });
  });
}

}  // namespace dozo
