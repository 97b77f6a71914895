#pragma once
// Chart series filters: a tree of predicates over expressions, compiled against a data set into
// a flat list of tests with two jump targets each, then evaluated per row. What an operator code
// means for a field type is the evaluation helper's business.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MorContainers.h"
#include "MorDataDefs.h"
#include "RtlClasses.h"
#include "RtlTypInfo.h"
#include "RtlVariant.h"

namespace dozo {

class TDataSet;

DOZO_DECLARE_EXCEPTION(EMorFilterError, Exception);

enum TMorBoolOp : uint8_t { boNone, boNot, boAnd, boOr, boAndNot, boOrNot };
DOZO_ENUM_NAMES(TMorBoolOp, "boNone", "boNot", "boAnd", "boOr", "boAndNot", "boOrNot")
enum TMorPredicateStateEnum : uint8_t { psIgnoreOnCompile, psRemoveAfterCompile };
DOZO_ENUM_NAMES(TMorPredicateStateEnum, "psIgnoreOnCompile", "psRemoveAfterCompile")
using TMorPredicateState = TSet<TMorPredicateStateEnum>;
enum TMorArgState : uint8_t { asFixedValue, asCallback };

// Display words of the joints; boNone has none.
const char* MorBoolOpText(TMorBoolOp op);
bool MorBoolOpNegates(TMorBoolOp op);

// Lookup key kind of a filter's data source name.
inline constexpr int kKeyDataSourceName = 101;
// Jump targets of a compiled predicate.
inline constexpr int32_t kMorAcceptRow = -1;
inline constexpr int32_t kMorRejectRow = -2;
inline constexpr int kMorMaxArguments = 5;

class TMorPredicate;
class TMorPredicates;
class TMorFilter;

class TMorExpr : public TMorCollectionItem {
  DOZO_CLASS(TMorExpr, TMorCollectionItem)
 public:
  virtual WideString GetText() const { return {}; }
  // The predicate whose expression list holds this one.
  TMorPredicate* OwnerPredicate() const;
};

class TMorExprs : public TMorCollection {
  DOZO_CLASS(TMorExprs, TMorCollection)
 public:
  explicit TMorExprs(TPersistent* owner = nullptr) : TMorCollection(owner, TMorExpr::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorExpr* Items(int i) const { return static_cast<TMorExpr*>(TCollection::Items(i)); }
};

class TMorSimpleExpr : public TMorExpr {
  DOZO_CLASS(TMorSimpleExpr, TMorExpr)
 public:
  const Variant& Value() const { return value_; }
  void SetValue(const Variant& v);
  TMorCustomDataDef* DataDef() const { return dataDef_; }
  void SetDataDef(TMorCustomDataDef* d) { dataDef_ = d; }
  // Bound: the definition's field name (remembered); else the stored name.
  WideString DataDefName() const;
  void SetDataDefName(const WideString& n) { dataDefName_ = n; }
  // Bound: the definition's Tag (remembered); else the stored number.
  int32_t DataDefFunc() const;
  void SetDataDefFunc(int32_t f) { dataDefFunc_ = f; }
  WideString GetText() const override;
  void Assign(const TPersistent* source) override;

 protected:
  virtual void Changed() {}
  Variant value_;

 private:
  TMorCustomDataDef* dataDef_ = nullptr;
  mutable WideString dataDefName_;
  mutable int32_t dataDefFunc_ = 0;
};

// Carried and stored only.
class TMorCompoundExpr : public TMorExpr {
  DOZO_CLASS(TMorCompoundExpr, TMorExpr)
 public:
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& t) { text_ = t; }
  void Assign(const TPersistent* source) override;

 private:
  AnsiString text_;
};

class TMorFunctionExpr : public TMorSimpleExpr {
  DOZO_CLASS(TMorFunctionExpr, TMorSimpleExpr)
 public:
  const AnsiString& Text() const { return text_; }
  // The owning predicate picks its operator again by this text.
  void SetText(const AnsiString& t);
  WideString GetText() const override { return Utf8ToWide(text_); }
  void Assign(const TPersistent* source) override;

 private:
  AnsiString text_;
};

// "Y=2008;M=3;D=1": components -1 when absent; the value is rewritten in canonical form.
class TMorDateExpr : public TMorSimpleExpr {
  DOZO_CLASS(TMorDateExpr, TMorSimpleExpr)
 public:
  int32_t Year() const { return year_; }
  int32_t Month() const { return month_; }
  int32_t Day() const { return day_; }

 protected:
  void Changed() override;

 private:
  int32_t year_ = -1, month_ = -1, day_ = -1;
};

class TMorPredicateDef : public TMorCollectionItem {
  DOZO_CLASS(TMorPredicateDef, TMorCollectionItem)
 public:
  TMorPredicateDef();
  ~TMorPredicateDef() override;
  const AnsiString& DisplayName() const { return displayName_; }
  void SetDisplayName(const AnsiString& n) { displayName_ = n; }
  TStringList* Script() const { return script_.get(); }
  void SetScript(TStringList* s) { script_->Assign(s); }
  int32_t ExprCount() const { return exprCount_; }
  void SetExprCount(int32_t n) { exprCount_ = n; }
  int32_t OpCode() const { return opCode_; }
  void SetOpCode(int32_t c) { opCode_ = c; }
  // Trimmed non-empty lines joined by one blank.
  AnsiString ScriptText() const;
  void Assign(const TPersistent* source) override;

 private:
  AnsiString displayName_;
  std::unique_ptr<TStringList> script_;
  int32_t exprCount_ = 0;
  int32_t opCode_ = 0;
};

class TMorPredicateDefs : public TMorCollection {
  DOZO_CLASS(TMorPredicateDefs, TMorCollection)
 public:
  explicit TMorPredicateDefs(TPersistent* owner = nullptr) : TMorCollection(owner, TMorPredicateDef::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorPredicateDef* Add() { return static_cast<TMorPredicateDef*>(TCollection::Add()); }
  TMorPredicateDef* Items(int i) const { return static_cast<TMorPredicateDef*>(TCollection::Items(i)); }
  TMorPredicateDef* FindByScript(const AnsiString& text) const;
  TMorPredicateDef* FindByOpCode(int32_t code) const;
};

class TMorPredicate : public TMorCollectionItem, public IMorCollectionSerializer {
  DOZO_CLASS(TMorPredicate, TMorCollectionItem)
 public:
  TMorPredicate();
  ~TMorPredicate() override;

  TMorBoolOp BoolOp() const { return boolOp_; }
  void SetBoolOp(TMorBoolOp op);
  TMorExprs* Exprs() const { return exprs_; }
  void SetExprs(TMorExprs* e) { exprs_->Assign(e); }
  TMorPredicates* SubPredicates() const { return subPredicates_; }
  void SetSubPredicates(TMorPredicates* s);
  TMorPredicateDef* PredicateDef() const { return def_; }
  void SetPredicateDef(TMorPredicateDef* d) { def_ = d; }
  int32_t OpCode() const { return def_ ? def_->OpCode() : -1; }
  void SetOpCode(int32_t code);
  TMorPredicateState State() const { return state_; }
  void SetState(TMorPredicateState s) { state_ = s; }

  bool HasSubPredicates() const;
  bool HasExprs() const { return exprs_->Count() > 0; }
  // Walks up through owning predicates to the filter.
  TMorFilter* OwnerFilter() const;
  TMorPredicate* OwnerPredicate() const;
  // One of its simple expressions is bound, or one of its sub-predicates is active.
  bool IsActive() const;
  // Re-picks the operator by the first function expression's text.
  void UpdateDefFromFunctionText();
  void Assign(const TPersistent* source) override;

  // Expressions are restored into a cleared list, their class picked by element name.
  HResult GetItemNodeName(TCollection* collection, WideString& name) override { return E_NOTIMPL; }
  void GetItemClass(TCollection* collection, const WideString& itemName, TClassRef& cls) override;
  bool ShouldClear(TCollection* collection) override { return true; }
  bool AcceptNode(TXmlNode node, TBaseReader& reader) override { return true; }
  int32_t _AddRef() override { return TMorCollectionItem::_AddRef(); }
  int32_t _Release() override { return TMorCollectionItem::_Release(); }

 private:
  friend class TMorPredicates;
  TMorBoolOp boolOp_ = boNone;
  TMorExprs* exprs_;
  TMorPredicates* subPredicates_;
  TMorPredicateDef* def_ = nullptr;
  TMorPredicateState state_;
};

class TMorPredicates : public TMorCollection {
  DOZO_CLASS(TMorPredicates, TMorCollection)
 public:
  explicit TMorPredicates(TPersistent* owner = nullptr) : TMorCollection(owner, TMorPredicate::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorPredicate* Add() { return static_cast<TMorPredicate*>(TCollection::Add()); }
  TMorPredicate* Items(int i) const { return static_cast<TMorPredicate*>(TCollection::Items(i)); }
  // First: and/or -> none, and not/or not -> not; later: none -> and, not -> and not.
  void Normalize();

 protected:
  // Every insertion, removal and move ends here.
  void Update(TCollectionItem* item) override { Normalize(); }
};

class TMorCompiledPredicate;
// Reads an argument's current value from its stored value (typically the current row's field).
using TMorArgReader = std::function<Variant(const Variant&)>;
using TMorEvalRoutine = std::function<bool(const TMorCompiledPredicate&)>;

class IMorFilterEvaluationHelper {
 public:
  virtual ~IMorFilterEvaluationHelper() = default;
  virtual bool EvaluateBlank(const TMorCompiledPredicate& p) = 0;
  virtual bool GetArgument(TMorExpr* expr, TDataSet* dataSet, TMorArgReader& read, Variant& value) = 0;
  virtual void ExpandFunctionPredicate(TMorPredicate* p, TMorPredicates* list) = 0;
  virtual void BindPredicate(TDataSet* dataSet, TMorPredicate* p, TMorCompiledPredicate& c) = 0;
};

class TMorCompiledPredicate : public TPersistent {
  DOZO_CLASS(TMorCompiledPredicate, TPersistent)
 public:
  TMorCompiledPredicate();
  ~TMorCompiledPredicate() override;
  TMorExprs* Exprs() const { return exprs_; }
  TMorPredicateDef* PredicateDef() const { return def_; }
  int32_t OnTrue = kMorAcceptRow;
  int32_t OnFalse = kMorRejectRow;
  // The source predicate's joint negates: the routine's result is inverted.
  bool Negated = false;
  int ArgCount() const { return argCount_; }
  // The stored value, read through the routine for a callback argument; Empty when unassigned.
  Variant Argument(int i) const;
  TMorArgState ArgState(int i) const { return i >= 0 && i < kMorMaxArguments ? args_[i].state : asFixedValue; }
  // Positions of 5 or more are ignored.
  void SetArgValue(int i, const Variant& v);
  void SetArgReader(int i, TMorArgReader r);
  void SetArgState(int i, TMorArgState s);
  void AddArgument(const Variant& v, TMorArgReader r, TMorArgState s);
  const TMorEvalRoutine& Routine() const { return routine_; }
  void SetRoutine(TMorEvalRoutine r) { routine_ = std::move(r); }
  // False for an unset routine; the negation applied otherwise.
  bool Evaluate() const;
  // The source's definition and a copy of its expressions.
  void Assign(const TPersistent* source) override;

 private:
  struct Arg {
    Variant value;
    TMorArgReader read;
    TMorArgState state = asFixedValue;
  };
  TMorExprs* exprs_;
  TMorPredicateDef* def_ = nullptr;
  Arg args_[kMorMaxArguments];
  int argCount_ = 0;
  TMorEvalRoutine routine_;
};

class TMorFilter : public TMorCollectionItem {
  DOZO_CLASS(TMorFilter, TMorCollectionItem)
 public:
  TMorFilter();
  ~TMorFilter() override;
  TMorPredicates* Predicates() const { return predicates_; }
  void SetPredicates(TMorPredicates* p) { predicates_->Assign(p); }
  const WideString& DataSourceName() const { return dataSourceName_; }
  void SetDataSourceName(const WideString& n) { dataSourceName_ = n; }
  TMorPredicateDefs* OperatorTable() const { return operators_; }
  void SetOperatorTable(TMorPredicateDefs* t) { operators_ = t; }
  WideString GetKey(int kind, int index) const override;

  bool IsEmpty() const { return predicates_->Count() == 0; }
  bool Compiled() const { return compiled_; }
  const std::vector<std::unique_ptr<TMorCompiledPredicate>>& CompiledList() const { return compiledList_; }
  void BindDataDefs(TMorDataSetDef* dataSetDef);
  void RemovePredicatesFor(TMorCustomDataDef* def, TMorPredicates* list = nullptr);
  void Compile(IMorFilterEvaluationHelper* helper, TDataSet* dataSet);
  bool Evaluate(IMorFilterEvaluationHelper* helper) const;
  void Assign(const TPersistent* source) override;

  // The traversal step of compilation, without recursion.
  TMorPredicate* Next(TMorPredicate* p, bool descend, bool enter) const;

 private:
  void ClearCompiled();
  void Expand(IMorFilterEvaluationHelper* helper);
  int32_t NextJoint(TMorPredicate* q, bool orJoint, int32_t notFound) const;
  int32_t PositionOf(TMorPredicate* p, int32_t notFound) const;
  TMorEvalRoutine CompileGroup(TMorPredicate* group, IMorFilterEvaluationHelper* helper, TDataSet* dataSet);
  static constexpr int kMaxNegatedGroupDepth = 64;
  static constexpr int kMaxGroupCopyDepth = 1000;
  int groupDepth_ = 0;

  TMorPredicates* predicates_;
  WideString dataSourceName_;
  TMorPredicateDefs* operators_ = nullptr;
  bool compiled_ = false;
  std::vector<std::unique_ptr<TMorCompiledPredicate>> compiledList_;
  // Positions of the working list while compiling.
  std::vector<TMorPredicate*> working_;
};

class TMorFilters : public TMorCollection {
  DOZO_CLASS(TMorFilters, TMorCollection)
 public:
  explicit TMorFilters(TPersistent* owner = nullptr) : TMorCollection(owner, TMorFilter::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorFilter* Add() { return static_cast<TMorFilter*>(TCollection::Add()); }
  TMorFilter* Items(int i) const { return static_cast<TMorFilter*>(TCollection::Items(i)); }
};

// A function definition list; nothing fills it yet.
class TMorFunctionExprDef : public TMorNamedItem {
  DOZO_CLASS(TMorFunctionExprDef, TMorNamedItem)
 public:
  int32_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int32_t g) { groupIndex_ = g; }
  void Assign(const TPersistent* source) override;

 private:
  int32_t groupIndex_ = 0;
};

class TMorFunctionExprDefs : public TMorCollection {
  DOZO_CLASS(TMorFunctionExprDefs, TMorCollection)
 public:
  explicit TMorFunctionExprDefs(TPersistent* owner = nullptr)
      : TMorCollection(owner, TMorFunctionExprDef::StaticClass()) {}
};

// Every item of the tree, each list before the lists below it (pre-order, without recursion).
std::vector<TMorPredicate*> MorAllPredicates(TMorPredicates* list);

// Registers the filter classes for streaming. Idempotent.
void StartupMorFilters();

}  // namespace dozo
