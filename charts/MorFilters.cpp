#include "MorFilters.h"

#include <unordered_map>
#include <unordered_set>

#include "MorSystemUtils.h"
#include "qelAlert.h"
#include "RtlNumbers.h"
#include "obUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorExpr) {}
DOZO_CLASS_IMPL(TMorExprs) {}
DOZO_CLASS_IMPL(TMorSimpleExpr) {
  p.Prop("Value", &TMorSimpleExpr::Value, &TMorSimpleExpr::SetValue);
  p.Prop("DataDefName", &TMorSimpleExpr::DataDefName, &TMorSimpleExpr::SetDataDefName);
  p.Prop("DataDefFunc", &TMorSimpleExpr::DataDefFunc, &TMorSimpleExpr::SetDataDefFunc);
}
DOZO_CLASS_IMPL(TMorCompoundExpr) { p.Prop("Text", &TMorCompoundExpr::Text, &TMorCompoundExpr::SetText); }
DOZO_CLASS_IMPL(TMorFunctionExpr) { p.Prop("Text", &TMorFunctionExpr::Text, &TMorFunctionExpr::SetText); }
DOZO_CLASS_IMPL(TMorDateExpr) {}
DOZO_CLASS_IMPL(TMorPredicateDef) {
  p.Prop("DisplayName", &TMorPredicateDef::DisplayName, &TMorPredicateDef::SetDisplayName);
  p.Prop("Script", &TMorPredicateDef::Script, &TMorPredicateDef::SetScript);
  p.Prop("ExprCount", &TMorPredicateDef::ExprCount, &TMorPredicateDef::SetExprCount);
  p.Prop("OpCode", &TMorPredicateDef::OpCode, &TMorPredicateDef::SetOpCode);
}
DOZO_CLASS_IMPL(TMorPredicateDefs) {}
DOZO_CLASS_IMPL(TMorPredicate) {
  p.Prop("BoolOp", &TMorPredicate::BoolOp, &TMorPredicate::SetBoolOp).Default(boNone);
  p.Prop("Exprs", &TMorPredicate::Exprs, &TMorPredicate::SetExprs);
  p.Prop("SubPredicates", &TMorPredicate::SubPredicates, &TMorPredicate::SetSubPredicates);
  p.Prop("OpCode", &TMorPredicate::OpCode, &TMorPredicate::SetOpCode);
  p.Prop("State", &TMorPredicate::State, &TMorPredicate::SetState).Default(TMorPredicateState{});
}
DOZO_CLASS_IMPL(TMorPredicates) {}
DOZO_CLASS_IMPL(TMorCompiledPredicate) {}
DOZO_CLASS_IMPL(TMorFilter) {
  p.Prop("Predicates", &TMorFilter::Predicates, &TMorFilter::SetPredicates);
  p.Prop("DataSourceName", &TMorFilter::DataSourceName, &TMorFilter::SetDataSourceName);
}
DOZO_CLASS_IMPL(TMorFilters) {}
DOZO_CLASS_IMPL(TMorFunctionExprDef) {
  p.Prop("GroupIndex", &TMorFunctionExprDef::GroupIndex, &TMorFunctionExprDef::SetGroupIndex).Default(0);
}
DOZO_CLASS_IMPL(TMorFunctionExprDefs) {}

void TMorFunctionExprDef::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorFunctionExprDef*>(source)) groupIndex_ = src->groupIndex_;
}

const char* MorBoolOpText(TMorBoolOp op) {
  switch (op) {
    case boNot: return "not";
    case boAnd: return "and";
    case boOr: return "or";
    case boAndNot: return "and not";
    case boOrNot: return "or not";
    default: return "";
  }
}

bool MorBoolOpNegates(TMorBoolOp op) { return op == boNot || op == boAndNot || op == boOrNot; }

// ---- expressions ----------------------------------------------------------------------------

TMorPredicate* TMorExpr::OwnerPredicate() const { return dynamic_cast<TMorPredicate*>(Owner()); }

void TMorSimpleExpr::SetValue(const Variant& v) {
  bool differs = true;
  try {
    differs = v.VarType() != value_.VarType() || v != value_;
  } catch (const std::exception&) {
    differs = true;  // values that cannot be compared count as different
  }
  if (!differs) return;
  value_ = v;
  Changed();
}

WideString TMorSimpleExpr::DataDefName() const {
  if (dataDef_) dataDefName_ = dataDef_->GetFieldName();
  return dataDefName_;
}

int32_t TMorSimpleExpr::DataDefFunc() const {
  if (dataDef_) dataDefFunc_ = dataDef_->Tag();
  return dataDefFunc_;
}

WideString TMorSimpleExpr::GetText() const {
  if (dataDef_) return dataDef_->Name();
  try {
    return VarToWideStr(value_);
  } catch (const std::exception&) {
    return {};
  }
}

void TMorSimpleExpr::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorSimpleExpr*>(source)) {
    dataDef_ = src->dataDef_;
    SetValue(src->value_);
    dataDefName_ = src->DataDefName();
    dataDefFunc_ = src->DataDefFunc();
    return;
  }
  TMorExpr::Assign(source);
}

void TMorCompoundExpr::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorCompoundExpr*>(source)) {
    text_ = src->text_;
    return;
  }
  TMorExpr::Assign(source);
}

void TMorFunctionExpr::SetText(const AnsiString& t) {
  text_ = t;
  if (TMorPredicate* p = OwnerPredicate()) p->UpdateDefFromFunctionText();
}

void TMorFunctionExpr::Assign(const TPersistent* source) {
  TMorSimpleExpr::Assign(source);
  if (auto* src = dynamic_cast<const TMorFunctionExpr*>(source)) SetText(src->text_);
}

void TMorDateExpr::Changed() {
  AnsiString text;
  try {
    text = VarToStr(value_);
  } catch (const std::exception&) {
    text.clear();
  }
  auto component = [&](const char* key) {
    AnsiString v;
    obUtils::GetKeyValue(text, key, ';', v);
    int32_t n = 0;
    return TryStrToInt(std::string_view(v), n) ? n : -1;
  };
  year_ = component("Y");
  month_ = component("M");
  day_ = component("D");
  AnsiString out;
  if (year_ >= 0) {
    out = "Y=" + std::to_string(year_);
    if (month_ >= 0) {
      out += ";M=" + std::to_string(month_);
      if (day_ >= 0) out += ";D=" + std::to_string(day_);
    }
  }
  value_ = Variant(Utf8ToWide(out));
}

// ---- operator definitions -------------------------------------------------------------------

TMorPredicateDef::TMorPredicateDef() : script_(std::make_unique<TStringList>()) {}
TMorPredicateDef::~TMorPredicateDef() = default;

AnsiString TMorPredicateDef::ScriptText() const {
  AnsiString out;
  for (int i = 0; i < script_->Count(); ++i) {
    AnsiString line = script_->Get(i);
    size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= ' ') --e;
    if (b == e) continue;
    if (!out.empty()) out += ' ';
    out.append(line, b, e - b);
  }
  return out;
}

void TMorPredicateDef::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorPredicateDef*>(source)) {
    displayName_ = src->displayName_;
    script_->Assign(src->script_.get());
    exprCount_ = src->exprCount_;
    opCode_ = src->opCode_;
    return;
  }
  TMorCollectionItem::Assign(source);
}

TMorPredicateDef* TMorPredicateDefs::FindByScript(const AnsiString& text) const {
  const WideString w = Utf8ToWide(text);
  for (int i = 0; i < Count(); ++i)
    if (MorSystemUtils::WideSameText(Utf8ToWide(Items(i)->ScriptText()), w)) return Items(i);
  return nullptr;
}

TMorPredicateDef* TMorPredicateDefs::FindByOpCode(int32_t code) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->OpCode() == code) return Items(i);
  return nullptr;
}

// ---- predicates -----------------------------------------------------------------------------

TMorPredicate::TMorPredicate() : exprs_(new TMorExprs(this)), subPredicates_(new TMorPredicates(this)) {}

TMorPredicate::~TMorPredicate() {
  // Out of the list first so that the list normalises without this one.
  SetCollection(nullptr);
  // A deep stored tree is freed level by level, not by nested destructors.
  std::vector<TMorPredicate*> pending;
  auto detachChildren = [&pending](TMorPredicates* list) {
    list->BeginUpdate();
    while (list->Count() > 0) {
      TMorPredicate* c = list->Items(list->Count() - 1);
      c->SetCollection(nullptr);
      pending.push_back(c);
    }
    list->EndUpdate();
  };
  detachChildren(subPredicates_);
  while (!pending.empty()) {
    TMorPredicate* c = pending.back();
    pending.pop_back();
    detachChildren(c->subPredicates_);
    delete c;
  }
  delete subPredicates_;
  delete exprs_;
}

void TMorPredicate::SetBoolOp(TMorBoolOp op) {
  if (op == boolOp_) return;
  const bool first = Collection() == nullptr || Index() == 0;
  if (first ? (op == boNone || op == boNot) : (op == boAnd || op == boOr || op == boAndNot || op == boOrNot))
    boolOp_ = op;
}

void TMorPredicate::SetSubPredicates(TMorPredicates* s) { subPredicates_->Assign(s); }

bool TMorPredicate::HasSubPredicates() const { return subPredicates_->Count() > 0; }

TMorPredicate* TMorPredicate::OwnerPredicate() const { return dynamic_cast<TMorPredicate*>(Owner()); }

TMorFilter* TMorPredicate::OwnerFilter() const {
  TPersistent* o = Owner();
  while (auto* p = dynamic_cast<TMorPredicate*>(o)) o = p->Owner();
  return dynamic_cast<TMorFilter*>(o);
}

void TMorPredicate::SetOpCode(int32_t code) {
  TMorFilter* f = OwnerFilter();
  if (!f || !f->OperatorTable()) return;
  def_ = f->OperatorTable()->FindByOpCode(code);
}

bool TMorPredicate::IsActive() const {
  std::vector<const TMorPredicate*> stack{this};
  while (!stack.empty()) {
    const TMorPredicate* p = stack.back();
    stack.pop_back();
    for (int i = 0; i < p->exprs_->Count(); ++i)
      if (auto* s = dynamic_cast<TMorSimpleExpr*>(p->exprs_->Items(i)); s && s->DataDef()) return true;
    for (int i = 0; i < p->subPredicates_->Count(); ++i) stack.push_back(p->subPredicates_->Items(i));
  }
  return false;
}

void TMorPredicate::UpdateDefFromFunctionText() {
  for (int i = 0; i < exprs_->Count(); ++i) {
    auto* fe = dynamic_cast<TMorFunctionExpr*>(exprs_->Items(i));
    if (!fe) continue;
    if (fe->Text().empty()) return;
    TMorFilter* f = OwnerFilter();
    if (!f || !f->OperatorTable()) return;
    if (TMorPredicateDef* d = f->OperatorTable()->FindByScript(fe->Text())) def_ = d;
    return;
  }
}

void TMorPredicate::GetItemClass(TCollection* collection, const WideString& itemName, TClassRef& cls) {
  if (collection != exprs_) return;
  static const TClassRef kinds[] = {TMorSimpleExpr::StaticClass(), TMorCompoundExpr::StaticClass(),
                                    TMorFunctionExpr::StaticClass(), TMorDateExpr::StaticClass()};
  for (TClassRef k : kinds)
    if (MorSystemUtils::WideSameText(Utf8ToWide(k->ClassName()), itemName)) {
      cls = k;
      return;
    }
}

void TMorPredicate::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorPredicate*>(source)) {
    SetBoolOp(src->boolOp_);
    def_ = src->def_;
    exprs_->Assign(src->exprs_);
    subPredicates_->Assign(src->subPredicates_);
    return;
  }
  TMorCollectionItem::Assign(source);
}

void TMorPredicates::Normalize() {
  for (int i = 0; i < Count(); ++i) {
    TMorPredicate* p = Items(i);
    if (i == 0) {
      if (p->boolOp_ == boAnd || p->boolOp_ == boOr) p->boolOp_ = boNone;
      else if (p->boolOp_ == boAndNot || p->boolOp_ == boOrNot) p->boolOp_ = boNot;
    } else {
      if (p->boolOp_ == boNone) p->boolOp_ = boAnd;
      else if (p->boolOp_ == boNot) p->boolOp_ = boAndNot;
    }
  }
}

std::vector<TMorPredicate*> MorAllPredicates(TMorPredicates* list) {
  std::vector<TMorPredicate*> out;
  std::vector<TMorPredicates*> lists{list};
  for (size_t k = 0; k < lists.size(); ++k) {
    TMorPredicates* l = lists[k];
    for (int i = 0; i < l->Count(); ++i) {
      out.push_back(l->Items(i));
      if (l->Items(i)->HasSubPredicates()) lists.push_back(l->Items(i)->SubPredicates());
    }
  }
  return out;
}

// ---- compiled predicates --------------------------------------------------------------------

TMorCompiledPredicate::TMorCompiledPredicate() : exprs_(new TMorExprs(this)) {}
TMorCompiledPredicate::~TMorCompiledPredicate() { delete exprs_; }

Variant TMorCompiledPredicate::Argument(int i) const {
  if (i < 0 || i >= kMorMaxArguments) return {};
  const Arg& a = args_[i];
  if (a.state == asCallback) return a.read ? a.read(a.value) : Variant();
  return a.value;
}

void TMorCompiledPredicate::SetArgValue(int i, const Variant& v) {
  if (i >= 0 && i < kMorMaxArguments) args_[i].value = v;
}
void TMorCompiledPredicate::SetArgReader(int i, TMorArgReader r) {
  if (i >= 0 && i < kMorMaxArguments) args_[i].read = std::move(r);
}
void TMorCompiledPredicate::SetArgState(int i, TMorArgState s) {
  if (i >= 0 && i < kMorMaxArguments) args_[i].state = s;
}

void TMorCompiledPredicate::AddArgument(const Variant& v, TMorArgReader r, TMorArgState s) {
  if (argCount_ >= kMorMaxArguments) throw EMorFilterError(u"Too many arguments in expression definition!");
  args_[argCount_] = Arg{v, std::move(r), s};
  ++argCount_;
}

bool TMorCompiledPredicate::Evaluate() const {
  if (!routine_) return false;
  bool r = false;
  try {
    r = routine_(*this);
  } catch (const std::exception&) {
    return false;
  }
  return Negated ? !r : r;
}

void TMorCompiledPredicate::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorPredicate*>(source)) {
    def_ = src->PredicateDef();
    exprs_->Assign(src->Exprs());
    return;
  }
  TPersistent::Assign(source);
}

// ---- filters --------------------------------------------------------------------------------

TMorFilter::TMorFilter() : predicates_(new TMorPredicates(this)) {}

TMorFilter::~TMorFilter() {
  ClearCompiled();
  delete predicates_;
}

WideString TMorFilter::GetKey(int kind, int index) const {
  if (kind == kKeyDataSourceName) return dataSourceName_;
  return TMorCollectionItem::GetKey(kind, index);
}

void TMorFilter::ClearCompiled() {
  compiled_ = false;
  compiledList_.clear();
}

void TMorFilter::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorFilter*>(source)) {
    predicates_->Assign(src->predicates_);
    ClearCompiled();
    dataSourceName_ = src->dataSourceName_;
    return;
  }
  TMorCollectionItem::Assign(source);
}

void TMorFilter::BindDataDefs(TMorDataSetDef* dataSetDef) {
  for (TMorPredicate* p : MorAllPredicates(predicates_)) {
    for (int i = 0; i < p->Exprs()->Count(); ++i) {
      auto* s = dynamic_cast<TMorSimpleExpr*>(p->Exprs()->Items(i));
      if (!s) continue;
      const WideString name = s->DataDefName();
      const int32_t func = s->DataDefFunc();
      s->SetDataDef(nullptr);
      if (name.empty() || !dataSetDef) continue;
      auto* def = dynamic_cast<TMorCustomDataDef*>(dataSetDef->Fields()->FindItem(name, kKeyNameAlt));
      if (def && func > 0) {
        if (auto* field = dynamic_cast<TMorFieldDef*>(def)) {
          // Functions run from period 7 down to 1; a number beyond them (the field changed
          // kind since the filter was stored) binds nothing.
          const int n = field->HasItems() ? field->Functions()->Count() : 0;
          const int pos = n - func;
          if (pos >= 0 && pos < n) {
            def = field->Functions()->Items(pos);
          } else {
            Alert(EMorFilterError(u"The field " + name + u" has no date part number " +
                                  Utf8ToWide(std::to_string(func)) + u"; the filter expression is left unbound"));
            def = nullptr;
          }
        }
      }
      s->SetDataDef(def);
    }
  }
}

void TMorFilter::RemovePredicatesFor(TMorCustomDataDef* def, TMorPredicates* list) {
  if (!list) list = predicates_;
  // Lists below first, so that a group emptied by its members' removal goes too.
  std::vector<TMorPredicates*> lists{list};
  for (size_t k = 0; k < lists.size(); ++k)
    for (int i = 0; i < lists[k]->Count(); ++i)
      if (lists[k]->Items(i)->HasSubPredicates()) lists.push_back(lists[k]->Items(i)->SubPredicates());
  for (size_t k = lists.size(); k-- > 0;) {
    TMorPredicates* l = lists[k];
    for (int i = l->Count() - 1; i >= 0; --i) {
      TMorPredicate* p = l->Items(i);
      bool bound = false;
      for (int e = 0; e < p->Exprs()->Count() && !bound; ++e)
        if (auto* s = dynamic_cast<TMorSimpleExpr*>(p->Exprs()->Items(e))) bound = s->DataDef() == def;
      if (bound || (!p->HasExprs() && !p->HasSubPredicates())) delete p;
    }
  }
}

// A group joined by a negating joint is compiled as one step over its own compiled list.
static bool IsNegatedGroup(const TMorPredicate* p) {
  return MorBoolOpNegates(p->BoolOp()) && p->HasSubPredicates() && !p->HasExprs();
}

TMorPredicate* TMorFilter::Next(TMorPredicate* start, bool startDescend, bool startEnter) const {
  // The step calls itself; an explicit frame stack keeps a deep stored tree off the call stack.
  struct Frame {
    TMorPredicate* p;
    bool descend, enter;
    int stage;
    TMorPredicate* r;
  };
  auto siblingOf = [](TMorPredicate* p) -> TMorPredicate* {
    auto* list = static_cast<TMorPredicates*>(p->Collection());
    if (!list) return nullptr;
    const int i = p->Index();
    return i + 1 < list->Count() ? list->Items(i + 1) : nullptr;
  };
  auto skip = [](TMorPredicate* r) { return r->State().Contains(psIgnoreOnCompile) || !r->IsActive(); };
  std::vector<Frame> stack{{start, startDescend, startEnter, 0, nullptr}};
  TMorPredicate* result = nullptr;
  bool returning = false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (returning) {
      returning = false;
      f.r = result;
    } else if (f.stage == 0) {
      if (!f.p) {
        TMorPredicates* list = predicates_;
        f.r = nullptr;
        while (list->Count() > 0) {
          if (list->Items(0)->HasSubPredicates() && !IsNegatedGroup(list->Items(0))) {
            list = list->Items(0)->SubPredicates();
          } else {
            f.r = list->Items(0);
            break;
          }
        }
        f.stage = 3;
        continue;
      }
      if (f.descend && f.p->HasSubPredicates() && !IsNegatedGroup(f.p)) {
        f.r = f.p->SubPredicates()->Items(0);
        f.stage = 2;
        if (!f.r->HasExprs() && !IsNegatedGroup(f.r)) {
          const Frame child{f.r, f.descend, f.enter, 0, nullptr};
          stack.push_back(child);
        }
        continue;
      }
      f.r = siblingOf(f.p);
      f.stage = 2;
      if (!f.r) {
        if (TMorPredicate* q = f.p->OwnerPredicate()) stack.push_back({q, false, false, 0, nullptr});
      }
      continue;
    }
    if (f.stage == 2) {  // after descending or moving on: enter an expression-less group
      f.stage = 3;
      if (f.enter && f.r && !f.r->HasExprs() && !IsNegatedGroup(f.r)) {
        const Frame child{f.r, true, f.enter, 0, nullptr};
        stack.push_back(child);
        continue;
      }
      continue;
    }
    if (f.stage == 3) {  // skip what is ignored or inactive
      f.stage = 4;
      if (f.r && skip(f.r)) {
        const Frame child{f.r, f.descend, f.enter, 0, nullptr};
        stack.push_back(child);
        continue;
      }
      continue;
    }
    result = f.r;
    stack.pop_back();
    returning = true;
  }
  return result;
}

int32_t TMorFilter::PositionOf(TMorPredicate* p, int32_t notFound) const {
  if (!p) return notFound;
  for (size_t i = 0; i < working_.size(); ++i)
    if (working_[i] == p) return static_cast<int32_t>(i);
  return notFound;
}

int32_t TMorFilter::NextJoint(TMorPredicate* q, bool orJoint, int32_t notFound) const {
  for (TMorPredicate* x = Next(q, false, false); x; x = Next(x, false, false)) {
    const TMorBoolOp op = x->BoolOp();
    const bool match = orJoint ? (op == boOr || op == boOrNot) : (op == boAnd || op == boAndNot);
    if (!match) continue;
    if (!x->HasExprs() && x->HasSubPredicates() && !IsNegatedGroup(x)) x = Next(x, true, true);
    return PositionOf(x, notFound);
  }
  return notFound;
}

void TMorFilter::Expand(IMorFilterEvaluationHelper* helper) {
  // Lists in post-order: each list after the lists of its predicates.
  std::vector<TMorPredicates*> lists{predicates_};
  for (size_t k = 0; k < lists.size(); ++k)
    for (int i = 0; i < lists[k]->Count(); ++i)
      if (lists[k]->Items(i)->HasSubPredicates()) lists.push_back(lists[k]->Items(i)->SubPredicates());
  TMorPredicateDef* equals = operators_ ? operators_->FindByScript("=") : nullptr;
  for (size_t k = lists.size(); k-- > 0;) {
    TMorPredicates* list = lists[k];
    std::vector<TMorPredicate*> noted;
    const int count = list->Count();
    for (int i = 0; i < count; ++i) {
      TMorPredicate* p = list->Items(i);
      for (int e = 0; e < p->Exprs()->Count(); ++e)
        if (dynamic_cast<TMorDateExpr*>(p->Exprs()->Items(e))) {
          p->SetState({psIgnoreOnCompile});
          noted.push_back(p);
        }
    }
    for (TMorPredicate* p : noted) {
      TMorDateExpr* date = nullptr;
      TMorCustomDataDef* bound = nullptr;
      bool sawUnbound = false;
      for (int e = 0; e < p->Exprs()->Count(); ++e) {
        auto* s = dynamic_cast<TMorSimpleExpr*>(p->Exprs()->Items(e));
        if (!s) continue;
        if (!s->DataDef()) {
          if (!sawUnbound) date = dynamic_cast<TMorDateExpr*>(s);
          sawUnbound = true;
        } else if (!bound) {
          bound = s->DataDef();
        }
      }
      if (!date) continue;
      TMorPredicate* g = list->Add();
      g->SetBoolOp(boOr);
      // Generated anew by every compilation: it must not stay behind in the stored filter.
      g->SetState({psRemoveAfterCompile});
      const int32_t parts[3] = {date->Year(), date->Month(), date->Day()};
      const int32_t periods[3] = {7, 5, 3};
      for (int c = 0; c < 3; ++c) {
        if (parts[c] < 0) continue;
        TMorPredicate* sp = g->SubPredicates()->Add();
        sp->SetPredicateDef(equals);
        sp->SetBoolOp(boAnd);
        g->SubPredicates()->Normalize();
        auto* fixed = static_cast<TMorSimpleExpr*>(sp->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
        fixed->SetValue(Variant(parts[c]));
        auto* part = static_cast<TMorSimpleExpr*>(sp->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
        TMorCustomDataDef* target = bound;
        if (auto* field = dynamic_cast<TMorFieldDef*>(bound); field && field->HasItems())
          for (int fi = 0; fi < field->Functions()->Count(); ++fi)
            if (field->Functions()->Items(fi)->Tag() == periods[c]) {
              target = field->Functions()->Items(fi);
              break;
            }
        part->SetDataDef(target);
        sp->SetState({psRemoveAfterCompile});
      }
    }
  }
  for (TMorPredicates* list : lists) {
    TMorPredicates* firstList = nullptr;
    std::vector<TMorPredicate*> found;
    for (int i = 0; i < list->Count(); ++i) {
      TMorPredicate* p = list->Items(i);
      if (p->Exprs()->Count() == 2 && dynamic_cast<TMorFunctionExpr*>(p->Exprs()->Items(1))) {
        p->SetState({psIgnoreOnCompile});
        found.push_back(p);
        if (!firstList) firstList = list;
      }
    }
    if (helper)
      for (TMorPredicate* p : found) helper->ExpandFunctionPredicate(p, firstList);
  }
}

void TMorFilter::Compile(IMorFilterEvaluationHelper* helper, TDataSet* dataSet) {
  ClearCompiled();
  if (!helper) return;
  Expand(helper);
  working_.clear();
  for (TMorPredicate* p = Next(nullptr, true, true); p; p = Next(p, true, true)) working_.push_back(p);
  if (!working_.empty()) {
    for (TMorPredicate* q = Next(nullptr, true, false); q; q = Next(q, true, false)) {
      const bool negatedGroup = IsNegatedGroup(q);
      if ((q->BoolOp() == boNone && q->HasSubPredicates()) || (!q->HasExprs() && !negatedGroup)) continue;
      try {
        auto c = std::make_unique<TMorCompiledPredicate>();
        c->Assign(q);
        if (q->BoolOp() == boAnd || q->BoolOp() == boAndNot) {
          c->OnTrue = PositionOf(Next(q, false, true), kMorAcceptRow);
        } else {
          c->OnTrue = NextJoint(q, false, kMorAcceptRow);
        }
        c->OnFalse = NextJoint(q, true, kMorRejectRow);
        c->Negated = MorBoolOpNegates(q->BoolOp());
        if (negatedGroup) {
          c->SetRoutine(CompileGroup(q, helper, dataSet));
          compiledList_.push_back(std::move(c));
          continue;
        }
        if (c->Exprs()->Count() > kMorMaxArguments)
          throw EMorFilterError(u"Too many arguments in expression definition!");
        for (int i = 0; i < c->Exprs()->Count(); ++i) {
          TMorExpr* e = c->Exprs()->Items(i);
          auto* s = dynamic_cast<TMorSimpleExpr*>(e);
          if (s && !s->DataDef()) {
            c->AddArgument(s->Value(), nullptr, asFixedValue);
            continue;
          }
          TMorArgReader read;
          Variant value;
          if (helper->GetArgument(e, dataSet, read, value)) c->AddArgument(value, std::move(read), asCallback);
        }
        helper->BindPredicate(dataSet, q, *c);
        compiledList_.push_back(std::move(c));
      } catch (const std::exception&) {
        // Only this predicate is dropped.
      }
    }
  }
  working_.clear();
  std::vector<TMorPredicate*> doomed;
  for (TMorPredicate* p : MorAllPredicates(predicates_))
    if (p->State().Contains(psRemoveAfterCompile)) doomed.push_back(p);
  // Outer ones first; freeing one frees those below it, so skip those already gone.
  std::unordered_set<TMorPredicate*> gone;
  for (TMorPredicate* p : doomed) {
    if (gone.count(p)) continue;
    for (TMorPredicate* d : MorAllPredicates(p->SubPredicates())) gone.insert(d);
    delete p;
  }
  compiled_ = !compiledList_.empty();
}

TMorEvalRoutine TMorFilter::CompileGroup(TMorPredicate* group, IMorFilterEvaluationHelper* helper,
                                         TDataSet* dataSet) {
  // Each negated level compiles its own copy; a bound on the levels keeps a deep stored chain
  // of negated groups off the call stack (the predicate is dropped beyond it).
  if (groupDepth_ >= kMaxNegatedGroupDepth) throw EMorFilterError(u"Negated groups are nested too deeply");
  // Copying is recursive per level: a deeper group is dropped rather than risk the stack.
  {
    std::vector<std::pair<TMorPredicates*, int>> lists{{group->SubPredicates(), 1}};
    while (!lists.empty()) {
      auto [l, d] = lists.back();
      lists.pop_back();
      if (d > kMaxGroupCopyDepth) throw EMorFilterError(u"Negated groups are nested too deeply");
      for (int i = 0; i < l->Count(); ++i)
        if (l->Items(i)->HasSubPredicates()) lists.push_back({l->Items(i)->SubPredicates(), d + 1});
    }
  }
  auto sub = std::make_shared<TMorFilter>();
  sub->operators_ = operators_;
  sub->groupDepth_ = groupDepth_ + 1;
  sub->predicates_->Assign(group->SubPredicates());
  // Date groups generated for this compilation are generated again by the copy's own.
  const std::vector<TMorPredicate*> from = MorAllPredicates(group->SubPredicates());
  const std::vector<TMorPredicate*> to = MorAllPredicates(sub->predicates_);
  std::vector<TMorPredicate*> generated;
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    to[i]->SetState(from[i]->State());
    if (from[i]->State().Contains(psRemoveAfterCompile)) generated.push_back(to[i]);
  }
  std::unordered_set<TMorPredicate*> gone;
  for (TMorPredicate* p : generated) {
    if (gone.count(p)) continue;
    for (TMorPredicate* d : MorAllPredicates(p->SubPredicates())) gone.insert(d);
    delete p;
  }
  sub->Compile(helper, dataSet);
  return [sub, helper](const TMorCompiledPredicate&) { return sub->Evaluate(helper); };
}

bool TMorFilter::Evaluate(IMorFilterEvaluationHelper* helper) const {
  if (!compiled_) {
    for (int i = 0; i < predicates_->Count(); ++i)
      if (predicates_->Items(i)->IsActive()) return false;
    return true;
  }
  if (!helper) return false;
  const int32_t n = static_cast<int32_t>(compiledList_.size());
  int32_t pos = 0;
  // Jumps only go forward in a well-formed list; the bound guards against a loop anyway.
  for (int32_t steps = 0; pos >= 0 && pos < n && steps <= n; ++steps) {
    const TMorCompiledPredicate& c = *compiledList_[static_cast<size_t>(pos)];
    pos = c.Evaluate() ? c.OnTrue : c.OnFalse;
  }
  return pos == kMorAcceptRow;
}

void StartupMorFilters() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorDataDefs();
  RegisterClasses({TMorExpr::StaticClass(), TMorExprs::StaticClass(), TMorSimpleExpr::StaticClass(),
                   TMorCompoundExpr::StaticClass(), TMorFunctionExpr::StaticClass(), TMorDateExpr::StaticClass(),
                   TMorPredicateDef::StaticClass(), TMorPredicateDefs::StaticClass(), TMorPredicate::StaticClass(),
                   TMorPredicates::StaticClass(), TMorFilter::StaticClass(), TMorFilters::StaticClass(),
                   TMorFunctionExprDef::StaticClass(), TMorFunctionExprDefs::StaticClass()});
}

}  // namespace dozo
