#pragma once
// Where filters meet real data: the operator table every filter uses, a working filter, the
// evaluation helper that binds compiled predicates to a data set's fields and picks their
// comparison by field type, and the data-set filter helper with its scanning operations.
#include <cstdint>
#include <functional>
#include <memory>

#include "MorConst.h"
#include "MorFilters.h"

namespace dozo {

class TDataSet;
class TMorDBFilterManager;
class TMorDataController;

using TMorCompareRoutine = bool (*)(const TMorCompiledPredicate&);

// Three tables of seven routines, indexed by operator code 1-7.
class TMorDefaultFilterEvaluator : public TPersistent, public IMorFilterEvaluationHelper {
  DOZO_CLASS(TMorDefaultFilterEvaluator, TPersistent)
 public:
  TMorDefaultFilterEvaluator();
  bool EvaluateBlank(const TMorCompiledPredicate& p) override;
  bool GetArgument(TMorExpr* expr, TDataSet* dataSet, TMorArgReader& read, Variant& value) override;
  void ExpandFunctionPredicate(TMorPredicate* p, TMorPredicates* list) override {}
  void BindPredicate(TDataSet* dataSet, TMorPredicate* p, TMorCompiledPredicate& c) override;

  // nullptr outside 1-7.
  static TMorCompareRoutine StringRoutine(int code);
  static TMorCompareRoutine NumberRoutine(int code);
  static TMorCompareRoutine GeneralRoutine(int code);
};

class IMorDBFilterHelper {
 public:
  virtual ~IMorDBFilterHelper() = default;
  virtual bool BeginScan(TMorDBFilterManager& m, bool flag, bool& hasRow) = 0;
  virtual void ScanHook() = 0;
  virtual bool ReadNextValue(TMorDBFilterManager& m, bool& hasRow) = 0;
  virtual void LoadWorkingFilter(TMorDBFilterManager& m) = 0;
  virtual void LoadFilter(TMorDBFilterManager& m, TMorFilter* filter) = 0;
  virtual bool CanApplyFilter() = 0;
  virtual void ApplyWorkingFilter(TMorDBFilterManager& m) = 0;
  virtual void ApplyFilter(TMorDBFilterManager& m, TMorFilter* filter) = 0;
  virtual void EndScan(TMorDBFilterManager& m, bool filtered) = 0;
  virtual bool IsFilterable(TMorDBFilterManager& m, const WideString& fieldName) = 0;
  virtual void ApplyFilterWithoutCurrent(TMorDBFilterManager& m) = 0;
  virtual bool IsOptionSet() = 0;
  virtual bool FiltersNatively() = 0;
  virtual void SetOption(bool flag) = 0;
  virtual bool GetOption() = 0;
  virtual IMorFilterEvaluationHelper* GetEvaluationHelper() = 0;
  virtual AnsiString GetNativeFilter(TMorDBFilterManager& m) = 0;
  virtual void SetNativeFilter(TMorDBFilterManager& m, const AnsiString& text) = 0;
};

class TMorDefaultFilterHelper : public IMorDBFilterHelper, public IMorFilterEvaluationHelper {
 public:
  TMorDefaultFilterHelper();
  ~TMorDefaultFilterHelper() override;

  bool BeginScan(TMorDBFilterManager& m, bool flag, bool& hasRow) override;
  void ScanHook() override {}
  bool ReadNextValue(TMorDBFilterManager& m, bool& hasRow) override;
  void LoadWorkingFilter(TMorDBFilterManager& m) override;
  void LoadFilter(TMorDBFilterManager& m, TMorFilter* filter) override {}
  bool CanApplyFilter() override { return false; }
  void ApplyWorkingFilter(TMorDBFilterManager& m) override;
  void ApplyFilter(TMorDBFilterManager& m, TMorFilter* filter) override {}
  void EndScan(TMorDBFilterManager& m, bool filtered) override;
  bool IsFilterable(TMorDBFilterManager& m, const WideString& fieldName) override { return false; }
  void ApplyFilterWithoutCurrent(TMorDBFilterManager& m) override;
  bool IsOptionSet() override { return option_; }
  bool FiltersNatively() override { return false; }
  void SetOption(bool flag) override { option_ = flag; }
  bool GetOption() override { return option_; }
  IMorFilterEvaluationHelper* GetEvaluationHelper() override;
  AnsiString GetNativeFilter(TMorDBFilterManager& m) override;
  void SetNativeFilter(TMorDBFilterManager& m, const AnsiString& text) override;

  // Handed to the evaluator.
  bool EvaluateBlank(const TMorCompiledPredicate& p) override { return Evaluator()->EvaluateBlank(p); }
  bool GetArgument(TMorExpr* expr, TDataSet* dataSet, TMorArgReader& read, Variant& value) override {
    return Evaluator()->GetArgument(expr, dataSet, read, value);
  }
  void ExpandFunctionPredicate(TMorPredicate* p, TMorPredicates* list) override {
    Evaluator()->ExpandFunctionPredicate(p, list);
  }
  void BindPredicate(TDataSet* dataSet, TMorPredicate* p, TMorCompiledPredicate& c) override {
    Evaluator()->BindPredicate(dataSet, p, c);
  }
  bool Scanning() const { return scanning_; }

 protected:
  virtual TMorDefaultFilterEvaluator* CreateEvaluator() { return new TMorDefaultFilterEvaluator(); }

 private:
  TMorDefaultFilterEvaluator* Evaluator();
  std::unique_ptr<TMorDefaultFilterEvaluator> evaluator_;
  bool savedFiltered_ = false;
  bool scanning_ = false;
  bool option_ = false;
};

class TMorDBFilterManager {
 public:
  TMorDBFilterManager();
  ~TMorDBFilterManager();
  TMorDBFilterManager(const TMorDBFilterManager&) = delete;
  TMorDBFilterManager& operator=(const TMorDBFilterManager&) = delete;

  TMorPredicateDefs* OperatorTable() const { return operators_.get(); }
  TMorFilter* WorkingFilter() const { return workingFilter_; }
  // Clears the table and adds the eight operators.
  void FillOperatorTable();

  IMorDBFilterHelper* GetDBFilterHelper();
  void SetDBFilterHelper(std::shared_ptr<IMorDBFilterHelper> helper) { helper_ = std::move(helper); }
  void ClearDBFilterHelper() { helper_.reset(); }

  TMorDataController* DataController() const { return controller_; }
  // The last one set wins; the cached data set is kept until the source name changes.
  void SetDataController(TMorDataController* c);
  // A controller going away is dropped by every manager that has it.
  static void ForgetController(TMorDataController* c);
  const WideString& SourceName() const { return sourceName_; }
  void SetSourceName(const WideString& name);
  TDataSet* GetDataSet();

  TMorCustomDataDef* CurrentDataDef() const { return currentDef_; }
  void SetCurrentDataDef(TMorCustomDataDef* d) { currentDef_ = d; }
  TMorAggPeriod CurrentPeriod() const { return currentPeriod_; }
  void SetCurrentPeriod(TMorAggPeriod p) { currentPeriod_ = p; }
  const Variant& CurrentValue() const { return currentValue_; }
  void SetCurrentValue(const Variant& v) { currentValue_ = v; }
  TMorFunctionExprDefs* FunctionExprDefs() const { return functionDefs_.get(); }

  void AssignWorkingFilter(TMorFilter* filter) { workingFilter_->Assign(filter); }
  // The current definition when none is given; a date part names its field.
  WideString GetDataDefFieldName(TMorCustomDataDef* def = nullptr) const;
  bool IsFilterable(TMorAggPeriod period, TMorCustomDataDef* def = nullptr);

 private:
  std::unique_ptr<TMorPredicateDefs> operators_;
  TMorFilters workingFilters_;
  TMorFilter* workingFilter_;
  std::shared_ptr<IMorDBFilterHelper> helper_;
  TMorDataController* controller_ = nullptr;
  WideString sourceName_;
  TDataSet* dataSet_ = nullptr;
  TMorCustomDataDef* currentDef_ = nullptr;
  TMorAggPeriod currentPeriod_ = apNone;
  Variant currentValue_;
  std::unique_ptr<TMorFunctionExprDefs> functionDefs_ = std::make_unique<TMorFunctionExprDefs>();
};

}  // namespace dozo
