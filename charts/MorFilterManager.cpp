#include "MorFilterManager.h"

#include <cmath>

#include <vector>

#include "DbDataSet.h"
#include "MorDataController.h"
#include "MorSystemUtils.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDefaultFilterEvaluator) {}

namespace {

WideString Ws(const Variant& v) { return VarToWideStr(v); }

// Every routine is false when a conversion in it raises.
template <class F>
bool Safe(const TMorCompiledPredicate& p, F f) {
  try {
    return f(p.Argument(0), p.Argument(1));
  } catch (const std::exception&) {
    return false;
  }
}

bool Blank(const TMorCompiledPredicate& p) {
  if (!p.PredicateDef() || p.PredicateDef()->OpCode() != 7 || p.Exprs()->Count() == 0) return false;
  try {
    const WideString text = p.Exprs()->Items(0)->GetText();
    if (text == u"blank") return MorSystemUtils::VarIsBlank(p.Argument(0));
    if (text == u"non_blank") return !MorSystemUtils::VarIsBlank(p.Argument(0));
  } catch (const std::exception&) {
  }
  return false;
}

int StrCmp(const Variant& a, const Variant& b) { return MorSystemUtils::WideCompareText(Ws(a), Ws(b)); }
int NumCmp(const Variant& a, const Variant& b) {
  return MorSystemUtils::CompareFloats(MorSystemUtils::VarToFloatOrZero(a), MorSystemUtils::VarToFloatOrZero(b));
}

const TMorCompareRoutine kString[7] = {
    [](const TMorCompiledPredicate& p) {
      return Safe(p, [](const Variant& a, const Variant& b) { return MorSystemUtils::WideSameText(Ws(a), Ws(b)); });
    },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return StrCmp(a, b) > 0; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return StrCmp(a, b) < 0; }); },
    [](const TMorCompiledPredicate& p) {
      return Safe(p, [](const Variant& a, const Variant& b) { return !MorSystemUtils::WideSameText(Ws(a), Ws(b)); });
    },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return StrCmp(a, b) >= 0; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return StrCmp(a, b) <= 0; }); },
    Blank,
};
const TMorCompareRoutine kNumber[7] = {
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) == 0; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) == 1; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) == -1; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) != 0; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) >= 0; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return NumCmp(a, b) <= 0; }); },
    Blank,
};
const TMorCompareRoutine kGeneral[7] = {
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a == b; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a > b; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a < b; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a != b; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a >= b; }); },
    [](const TMorCompiledPredicate& p) { return Safe(p, [](const Variant& a, const Variant& b) { return a <= b; }); },
    Blank,
};

TMorCompareRoutine Pick(const TMorCompareRoutine (&table)[7], int code) {
  return code >= 1 && code <= 7 ? table[code - 1] : nullptr;
}

// A date part of the field's value; a blank value passes unchanged.
Variant DatePart(TField* f, int period) {
  Variant v = f->Value();
  if (MorSystemUtils::VarIsBlank(v)) return v;
  const TDateTime dt = VarToDateTime(v);
  int y = 0, m = 0, d = 0;
  switch (period) {
    case 1: return Variant(int32_t(HourOf(dt)));
    case 2: return Variant(int32_t(DayOfWeek(dt)));
    case 3: DecodeDate(DateOf(dt), y, m, d); return Variant(int32_t(d));
    case 4: return Variant(int32_t(WeekOfTheYear(dt)));
    case 5: return Variant(int32_t(MonthOf(dt)));
    case 6: return Variant(int32_t((MonthOf(dt) - 1) / 3 + 1));
    default: DecodeDate(dt, y, m, d); return Variant(int32_t(y));
  }
}

}  // namespace

TMorDefaultFilterEvaluator::TMorDefaultFilterEvaluator() = default;

TMorCompareRoutine TMorDefaultFilterEvaluator::StringRoutine(int code) { return Pick(kString, code); }
TMorCompareRoutine TMorDefaultFilterEvaluator::NumberRoutine(int code) { return Pick(kNumber, code); }
TMorCompareRoutine TMorDefaultFilterEvaluator::GeneralRoutine(int code) { return Pick(kGeneral, code); }

bool TMorDefaultFilterEvaluator::EvaluateBlank(const TMorCompiledPredicate& p) { return Blank(p); }

bool TMorDefaultFilterEvaluator::GetArgument(TMorExpr* expr, TDataSet* dataSet, TMorArgReader& read, Variant& value) {
  auto* s = dynamic_cast<TMorSimpleExpr*>(expr);
  if (!s || !s->DataDef() || !dataSet) return false;
  WideString name;
  int period = 0;
  if (auto* fn = dynamic_cast<TMorFunctionDef*>(s->DataDef())) {
    if (!fn->FieldDef()) return false;
    name = fn->FieldDef()->Name();
    period = fn->Tag();
  } else {
    name = s->DataDef()->Name();
  }
  TField* field = dataSet->FindField(WideToAnsi(name));
  if (!field) return false;
  value = Variant();  // the field travels in the routine
  if (period == 0) {
    if (field->DataType() == ftDateTime) {
      read = [field](const Variant&) {
        Variant v = field->Value();
        if (v.IsNull()) return v;
        return Variant::FromDateTime(DateOf(VarToDateTime(v)));
      };
    } else {
      read = [field](const Variant&) { return field->Value(); };
    }
    return true;
  }
  if (period < 1 || period > 7) return false;
  read = [field, period](const Variant&) { return DatePart(field, period); };
  return true;
}

void TMorDefaultFilterEvaluator::BindPredicate(TDataSet* dataSet, TMorPredicate* p, TMorCompiledPredicate& c) {
  if (!dataSet || !p->PredicateDef()) return;
  WideString name;
  for (int i = 0; i < p->Exprs()->Count(); ++i) {
    auto* s = dynamic_cast<TMorSimpleExpr*>(p->Exprs()->Items(i));
    if (s && (s->DataDef() || !s->DataDefName().empty())) {
      name = s->DataDefName();
      break;
    }
  }
  if (name.empty()) return;
  TField* field = dataSet->FindField(WideToAnsi(name));
  if (!field) return;
  const int code = p->PredicateDef()->OpCode();
  TMorCompareRoutine r = nullptr;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString: r = StringRoutine(code); break;
    case ftFloat:
    case ftCurrency: r = NumberRoutine(code); break;
    default: r = GeneralRoutine(code); break;
  }
  if (r) c.SetRoutine(r);
}

// ---- default data-set filter helper -----------------------------------------------------------

TMorDefaultFilterHelper::TMorDefaultFilterHelper() = default;
TMorDefaultFilterHelper::~TMorDefaultFilterHelper() = default;

TMorDefaultFilterEvaluator* TMorDefaultFilterHelper::Evaluator() {
  if (!evaluator_) evaluator_.reset(CreateEvaluator());
  return evaluator_.get();
}

IMorFilterEvaluationHelper* TMorDefaultFilterHelper::GetEvaluationHelper() { return Evaluator(); }

bool TMorDefaultFilterHelper::BeginScan(TMorDBFilterManager& m, bool flag, bool& hasRow) {
  hasRow = false;
  bool result = false;
  if (TDataSet* ds = m.GetDataSet()) {
    if (!scanning_) savedFiltered_ = ds->Filtered();
    ds->Open();
    ds->First();
    hasRow = !ds->Eof();
    result = hasRow;
  }
  scanning_ = true;
  return result;
}

bool TMorDefaultFilterHelper::ReadNextValue(TMorDBFilterManager& m, bool& hasRow) {
  hasRow = false;
  TDataSet* ds = m.GetDataSet();
  if (!ds) return false;
  const WideString name = m.GetDataDefFieldName();
  if (name.empty()) {
    m.SetCurrentValue(Variant(int32_t(0)));
  } else {
    TField* f = ds->FindField(WideToAnsi(name));
    m.SetCurrentValue(f ? f->Value() : Variant());
  }
  ds->Next();
  hasRow = !ds->Eof();
  return !name.empty();
}

void TMorDefaultFilterHelper::LoadWorkingFilter(TMorDBFilterManager& m) { LoadFilter(m, m.WorkingFilter()); }
void TMorDefaultFilterHelper::ApplyWorkingFilter(TMorDBFilterManager& m) { ApplyFilter(m, m.WorkingFilter()); }

void TMorDefaultFilterHelper::EndScan(TMorDBFilterManager& m, bool filtered) {
  if (TDataSet* ds = m.GetDataSet()) ds->SetFiltered(filtered ? true : savedFiltered_);
  scanning_ = false;
}

void TMorDefaultFilterHelper::ApplyFilterWithoutCurrent(TMorDBFilterManager& m) {
  TMorFilters holder;
  TMorFilter* f = holder.Add();
  f->SetOperatorTable(m.OperatorTable());
  LoadFilter(m, f);
  f->RemovePredicatesFor(m.CurrentDataDef());
  ApplyFilter(m, f);
}

AnsiString TMorDefaultFilterHelper::GetNativeFilter(TMorDBFilterManager& m) {
  TDataSet* ds = m.GetDataSet();
  return ds ? ds->Filter : AnsiString();
}

void TMorDefaultFilterHelper::SetNativeFilter(TMorDBFilterManager& m, const AnsiString& text) {
  if (TDataSet* ds = m.GetDataSet()) ds->Filter = text;
}

// ---- manager ----------------------------------------------------------------------------------

namespace {
// Every live manager, so that a controller's destruction leaves none pointing at it. Never
// freed: managers of the process-wide application go away after static objects.
std::vector<TMorDBFilterManager*>& LiveManagers() {
  static auto* list = new std::vector<TMorDBFilterManager*>();
  return *list;
}
}  // namespace

TMorDBFilterManager::TMorDBFilterManager()
    : operators_(std::make_unique<TMorPredicateDefs>()), workingFilter_(workingFilters_.Add()) {
  FillOperatorTable();
  workingFilter_->SetOperatorTable(operators_.get());
  LiveManagers().push_back(this);
}

TMorDBFilterManager::~TMorDBFilterManager() { std::erase(LiveManagers(), this); }

void TMorDBFilterManager::SetDataController(TMorDataController* c) {
  if (c == controller_) return;
  controller_ = c;
  dataSet_ = nullptr;
}

void TMorDBFilterManager::ForgetController(TMorDataController* c) {
  for (TMorDBFilterManager* m : LiveManagers())
    if (m->controller_ == c) m->SetDataController(nullptr);
}

void TMorDBFilterManager::FillOperatorTable() {
  struct Row {
    const char* name;
    const char* lines[2];
    int lineCount, exprCount, code;
  };
  static const Row rows[] = {
      {"equals", {"", " = "}, 2, 2, 1},
      {"does not equal", {"", " <> "}, 2, 2, 4},
      {"is greater than", {"", " > "}, 2, 2, 2},
      {"is greater than or equal to", {"", " >= "}, 2, 2, 5},
      {"is less than", {"", " < "}, 2, 2, 3},
      {"is less than or equal to", {"", " <= "}, 2, 2, 6},
      {"is blank", {"blank", nullptr}, 1, 1, 7},
      {"is not blank", {"non_blank", nullptr}, 1, 1, 7},
  };
  operators_->Clear();
  for (const Row& r : rows) {
    TMorPredicateDef* d = operators_->Add();
    d->SetDisplayName(r.name);
    for (int i = 0; i < r.lineCount; ++i) d->Script()->Add(r.lines[i]);
    d->SetExprCount(r.exprCount);
    d->SetOpCode(r.code);
  }
}

IMorDBFilterHelper* TMorDBFilterManager::GetDBFilterHelper() {
  if (!helper_) helper_ = std::make_shared<TMorDefaultFilterHelper>();
  return helper_.get();
}

void TMorDBFilterManager::SetSourceName(const WideString& name) {
  sourceName_ = name;
  dataSet_ = nullptr;
}

TDataSet* TMorDBFilterManager::GetDataSet() {
  if (!dataSet_ && controller_) dataSet_ = dynamic_cast<TDataSet*>(controller_->FindDataSet(sourceName_));
  return dataSet_;
}

WideString TMorDBFilterManager::GetDataDefFieldName(TMorCustomDataDef* def) const {
  if (!def) def = currentDef_;
  if (!def) return {};
  if (auto* fn = dynamic_cast<TMorFunctionDef*>(def)) return fn->FieldDef() ? fn->FieldDef()->Name() : WideString();
  return def->Name();
}

bool TMorDBFilterManager::IsFilterable(TMorAggPeriod period, TMorCustomDataDef* def) {
  if (def) currentDef_ = def;
  currentPeriod_ = period;
  return GetDBFilterHelper()->IsFilterable(*this, GetDataDefFieldName());
}

}  // namespace dozo
