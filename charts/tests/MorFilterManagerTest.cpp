#include <gtest/gtest.h>

#include "DbMemDataSet.h"
#include "MorDataController.h"
#include "MorFilterManager.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"

using namespace dozo;

namespace {

struct Finder : TMorDataController {
  TDataSet* ds = nullptr;
  WideString asked;
  int calls = 0;
  TComponent* FindDataSet(const WideString& name) override {
    ++calls;
    asked = name;
    return ds;
  }
};

struct MorFilterManager : ::testing::Test {
  TMorDBFilterManager manager;
  TMemoryDataSet table;
  TMorMetaData meta;
  TMorDataSetDef* def = nullptr;
  TMorFilters filters;
  TMorFilter* filter = nullptr;
  TMorDefaultFilterEvaluator evaluator;

  void SetUp() override {
    StartupMorFilters();
    table.FieldDefs().Add("Name", ftWideString, 40);
    table.FieldDefs().Add("Count", ftInteger);
    table.FieldDefs().Add("Price", ftFloat);
    table.FieldDefs().Add("When", ftDateTime);
    table.Open();
    const TDateTime jan1 = EncodeDate(2010, 1, 1);
    table.AppendRecord({Variant(u"alpha"), Variant(int32_t(3)), Variant::Null(), Variant::FromDateTime(jan1 + 0.75)});
    table.AppendRecord({Variant(u"Beta"), Variant(int32_t(7)), Variant(2.5), Variant::FromDateTime(jan1 + 1.25)});
    table.AppendRecord({Variant(u"gamma"), Variant(int32_t(10)), Variant(0.5), Variant::Null()});
    def = meta.DataSets()->Add();
    def->SetName(u"T");
    for (const char16_t* n : {u"Name", u"Count", u"Price"}) def->Fields()->Add()->SetName(n);
    def->Fields()->Add()->SetName(u"Ghost");  // described but not in the table
    TMorFieldDef* when = def->Fields()->Add();
    when->SetName(u"When");
    when->SetDataKind(fdkDateTime);
    const char16_t* names[] = {u"Year", u"Quarter", u"Month", u"Week", u"Day", u"Day of the Week", u"Hour"};
    for (int period = 7; period >= 1; --period) {
      TMorFunctionDef* fn = when->Functions()->Add();
      fn->SetName(names[7 - period]);
      fn->SetTag(period);
    }
    filter = filters.Add();
    filter->SetOperatorTable(manager.OperatorTable());
  }

  TMorPredicate* Add(const WideString& field, const char* op, const Variant& value, int func = 0) {
    TMorPredicate* p = filter->Predicates()->Add();
    p->SetBoolOp(boOr);
    p->SetPredicateDef(manager.OperatorTable()->FindByScript(op));
    auto* e = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
    e->SetDataDefName(field);
    e->SetDataDefFunc(func);
    if (p->PredicateDef()->ExprCount() == 2) {
      static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetValue(value);
    } else {
      // A one-argument operator is told by its expression's text.
      p->Exprs()->Clear();
      auto* fe = static_cast<TMorFunctionExpr*>(p->Exprs()->AddOfClass(TMorFunctionExpr::StaticClass()));
      fe->SetDataDefName(field);
      fe->SetText(op);
    }
    return p;
  }

  // The rows (1-based) that pass.
  std::vector<int> Rows() {
    filter->BindDataDefs(def);
    filter->Compile(&evaluator, &table);
    std::vector<int> out;
    int n = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      ++n;
      if (filter->Evaluate(&evaluator)) out.push_back(n);
    }
    return out;
  }
};

TEST_F(MorFilterManager, OperatorTable) {
  TMorPredicateDefs* ops = manager.OperatorTable();
  ASSERT_EQ(ops->Count(), 8);
  const char* scripts[] = {"=", "<>", ">", ">=", "<", "<=", "blank", "non_blank"};
  const int codes[] = {1, 4, 2, 5, 3, 6, 7, 7};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ops->Items(i)->ScriptText(), scripts[i]);
    EXPECT_EQ(ops->Items(i)->OpCode(), codes[i]);
  }
  EXPECT_EQ(ops->Items(0)->DisplayName(), "equals");
  EXPECT_EQ(ops->Items(7)->DisplayName(), "is not blank");
  EXPECT_EQ(ops->Items(7)->ExprCount(), 1);
  EXPECT_EQ(manager.WorkingFilter()->OperatorTable(), ops);
  EXPECT_EQ(manager.FunctionExprDefs()->Count(), 0);
}

TEST_F(MorFilterManager, EvaluatorRowTable) {
  struct Case {
    const char* name;
    std::function<void(MorFilterManager&)> build;
    std::vector<int> rows;
  };
  const TDateTime jan1 = EncodeDate(2010, 1, 1);
  const std::vector<Case> cases = {
      {"a Null float is less than 1", [](MorFilterManager& f) { f.Add(u"Price", "<", Variant(1)); }, {1, 3}},
      {"a Null float is blank", [](MorFilterManager& f) { f.Add(u"Price", "blank", {}); }, {1}},
      {"not blank", [](MorFilterManager& f) { f.Add(u"Price", "non_blank", {}); }, {2, 3}},
      {"string equality ignores case", [](MorFilterManager& f) { f.Add(u"Name", "=", Variant(u"BETA")); }, {2}},
      {"string order ignores case", [](MorFilterManager& f) { f.Add(u"Name", ">", Variant(u"B")); }, {2, 3}},
      {"integers by the general table", [](MorFilterManager& f) { f.Add(u"Count", ">=", Variant(int32_t(7))); }, {2, 3}},
      {"integers unequal", [](MorFilterManager& f) { f.Add(u"Count", "<>", Variant(int32_t(7))); }, {1, 3}},
      {"a date-time equals its date all day",
       [jan1](MorFilterManager& f) { f.Add(u"When", "=", Variant::FromDateTime(jan1)); }, {1}},
      // Friday 1 and Saturday 2 January 2010 are in week 53 of 2009.
      {"1 January 2010 is week 53", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(53)), 4); }, {1, 2}},
      {"1 January 2010 is weekday 6", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(6)), 2); }, {1}},
      {"year", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(2010)), 7); }, {1, 2}},
      {"day of the month", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(2)), 3); }, {2}},
      {"hour", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(18)), 1); }, {1}},
      {"quarter", [](MorFilterManager& f) { f.Add(u"When", "=", Variant(int32_t(1)), 6); }, {1, 2}},
      {"a field the data set lacks gets no routine: false, and the or-joined next runs",
       [](MorFilterManager& f) {
         f.Add(u"Ghost", "=", Variant(1));
         f.Add(u"Count", "=", Variant(int32_t(3)));
       },
       {1}},
      {"a plain expression is not a blank test", [](MorFilterManager& f) {
         TMorPredicate* p = f.Add(u"Price", "blank", {});
         p->Exprs()->Clear();
         static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetDataDefName(u"Price");
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filter->Predicates()->Clear();
    c.build(*this);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(MorFilterManager, NonBlankTextWinsOverAnIsBlankDefinition) {
  TMorPredicate* p = filter->Predicates()->Add();
  auto* fe = static_cast<TMorFunctionExpr*>(p->Exprs()->AddOfClass(TMorFunctionExpr::StaticClass()));
  fe->SetDataDefName(u"Price");
  fe->SetText("non_blank");
  p->SetOpCode(7);
  ASSERT_EQ(p->PredicateDef()->DisplayName(), "is blank");
  EXPECT_EQ(Rows(), (std::vector<int>{2, 3}));
}

TEST_F(MorFilterManager, CodesOutsideTheTablesHaveNoRoutine) {
  for (int code : {0, 8, -1}) {
    EXPECT_EQ(TMorDefaultFilterEvaluator::StringRoutine(code), nullptr);
    EXPECT_EQ(TMorDefaultFilterEvaluator::NumberRoutine(code), nullptr);
    EXPECT_EQ(TMorDefaultFilterEvaluator::GeneralRoutine(code), nullptr);
  }
  TMorPredicate* p = Add(u"Count", "=", Variant(int32_t(3)));
  TMorPredicateDef* odd = manager.OperatorTable()->Add();
  odd->SetOpCode(12);
  p->SetPredicateDef(odd);
  EXPECT_EQ(Rows(), std::vector<int>{});
}

TEST_F(MorFilterManager, ScansWithoutAControllerReportNoRow) {
  IMorDBFilterHelper* h = manager.GetDBFilterHelper();
  EXPECT_EQ(h, manager.GetDBFilterHelper());
  bool hasRow = true;
  EXPECT_FALSE(h->BeginScan(manager, false, hasRow));
  EXPECT_FALSE(hasRow);
  hasRow = true;
  EXPECT_FALSE(h->ReadNextValue(manager, hasRow));
  EXPECT_FALSE(hasRow);
  EXPECT_EQ(h->GetNativeFilter(manager), "");
  h->EndScan(manager, false);
}

TEST_F(MorFilterManager, ScanReadsValuesAndEndScanRestoresFiltered) {
  Finder finder;
  finder.ds = &table;
  manager.SetDataController(&finder);
  manager.SetSourceName(u"T");
  EXPECT_EQ(manager.GetDataSet(), &table);
  EXPECT_EQ(manager.GetDataSet(), &table);
  EXPECT_EQ(finder.calls, 1);  // cached
  EXPECT_EQ(finder.asked, u"T");
  manager.SetSourceName(u"T");
  manager.GetDataSet();
  EXPECT_EQ(finder.calls, 2);  // forgotten with the name

  manager.SetCurrentDataDef(def->Fields()->Items(4)->Functions()->Items(0));  // When's Year
  EXPECT_EQ(manager.GetDataDefFieldName(), u"When");
  auto* h = static_cast<TMorDefaultFilterHelper*>(manager.GetDBFilterHelper());
  manager.SetCurrentDataDef(def->Fields()->Items(1));
  table.SetFiltered(false);
  bool hasRow = false;
  EXPECT_TRUE(h->BeginScan(manager, false, hasRow));
  EXPECT_TRUE(hasRow);
  EXPECT_TRUE(h->Scanning());
  std::vector<int32_t> seen;
  while (hasRow) {
    EXPECT_TRUE(h->ReadNextValue(manager, hasRow));
    seen.push_back(manager.CurrentValue().AsInteger());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 7, 10}));
  h->EndScan(manager, true);
  EXPECT_TRUE(table.Filtered());
  EXPECT_FALSE(h->Scanning());
  table.SetFiltered(false);
  h->BeginScan(manager, false, hasRow);
  table.SetFiltered(true);
  h->BeginScan(manager, false, hasRow);  // the state of the scan's first call is kept
  h->EndScan(manager, false);
  EXPECT_FALSE(table.Filtered());

  h->SetNativeFilter(manager, "Count > 3");
  EXPECT_EQ(h->GetNativeFilter(manager), "Count > 3");
  EXPECT_FALSE(manager.IsFilterable(apYear, def->Fields()->Items(0)));
  EXPECT_EQ(manager.CurrentPeriod(), apYear);
  EXPECT_EQ(manager.CurrentDataDef(), def->Fields()->Items(0));
  EXPECT_FALSE(h->CanApplyFilter());
  EXPECT_FALSE(h->FiltersNatively());
  h->SetOption(true);
  EXPECT_TRUE(h->IsOptionSet());
  EXPECT_EQ(h->GetEvaluationHelper(), h->GetEvaluationHelper());
  h->ApplyFilterWithoutCurrent(manager);

  auto fresh = std::make_shared<TMorDefaultFilterHelper>();
  manager.SetDBFilterHelper(fresh);
  EXPECT_EQ(manager.GetDBFilterHelper(), fresh.get());
  manager.ClearDBFilterHelper();
  EXPECT_NE(manager.GetDBFilterHelper(), fresh.get());
}

TEST_F(MorFilterManager, WorkingFilterTakesACopy) {
  Add(u"Count", "=", Variant(int32_t(3)));
  manager.AssignWorkingFilter(filter);
  ASSERT_EQ(manager.WorkingFilter()->Predicates()->Count(), 1);
  EXPECT_NE(manager.WorkingFilter()->Predicates()->Items(0), filter->Predicates()->Items(0));
  EXPECT_EQ(manager.WorkingFilter()->Predicates()->Items(0)->OpCode(), 1);
}

}  // namespace
