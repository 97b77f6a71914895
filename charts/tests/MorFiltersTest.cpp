#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "MorFilters.h"
#include "MorSerializer.h"
#include "RtlStrings.h"
#include "uAlert.h"

using namespace dozo;

namespace {

// Rows are maps from field name to value; a date part of a field is read from "<field>#<period>".
struct RowHelper : IMorFilterEvaluationHelper {
  std::map<WideString, Variant> row;
  int expanded = 0;

  bool EvaluateBlank(const TMorCompiledPredicate& p) override {
    const WideString t = p.Exprs()->Items(0)->GetText();
    const Variant a = p.Argument(0);
    if (t == u"blank") return a.IsNull() || a.IsEmpty();
    if (t == u"non_blank") return !(a.IsNull() || a.IsEmpty());
    return false;
  }
  bool GetArgument(TMorExpr* expr, TDataSet*, TMorArgReader& read, Variant& value) override {
    auto* s = dynamic_cast<TMorSimpleExpr*>(expr);
    if (!s || !s->DataDef()) return false;
    WideString key = s->DataDef()->GetFieldName();
    if (dynamic_cast<TMorFunctionDef*>(s->DataDef())) key += u"#" + Utf8ToWide(std::to_string(s->DataDef()->Tag()));
    read = [this, key](const Variant&) {
      auto it = row.find(key);
      return it == row.end() ? Variant() : it->second;
    };
    value = Variant();
    return true;
  }
  void ExpandFunctionPredicate(TMorPredicate*, TMorPredicates*) override { ++expanded; }
  void BindPredicate(TDataSet*, TMorPredicate* p, TMorCompiledPredicate& c) override {
    switch (p->OpCode()) {
      case 1: c.SetRoutine([](const TMorCompiledPredicate& x) { return x.Argument(0) == x.Argument(1); }); break;
      case 2: c.SetRoutine([](const TMorCompiledPredicate& x) { return x.Argument(0) > x.Argument(1); }); break;
      case 3: c.SetRoutine([](const TMorCompiledPredicate& x) { return x.Argument(0) < x.Argument(1); }); break;
      case 7: c.SetRoutine([this](const TMorCompiledPredicate& x) { return EvaluateBlank(x); }); break;
      default: break;
    }
  }
};

struct Fixture : ::testing::Test {
  TMorPredicateDefs ops;
  TMorDataSetDef* ds = nullptr;
  TMorMetaData meta;
  TMorFilters filters;
  TMorFilter* filter = nullptr;
  RowHelper helper;

  void SetUp() override {
    StartupMorSerializer();
    StartupMorFilters();
    struct Op {
      const char* name;
      std::vector<const char*> script;
      int count, code;
    };
    for (const Op& o : std::vector<Op>{{"equals", {"", " = "}, 2, 1},
                                      {"is greater than", {"", " > "}, 2, 2},
                                      {"is less than", {"", " < "}, 2, 3},
                                      {"is blank", {"blank"}, 1, 7},
                                      {"is not blank", {"non_blank"}, 1, 7}}) {
      TMorPredicateDef* d = ops.Add();
      d->SetDisplayName(o.name);
      for (const char* l : o.script) d->Script()->Add(l);
      d->SetExprCount(o.count);
      d->SetOpCode(o.code);
    }
    ds = meta.DataSets()->Add();
    ds->SetName(u"Orders");
    for (const char16_t* n : {u"A", u"B", u"C", u"D"}) {
      TMorFieldDef* f = ds->Fields()->Add();
      f->SetName(n);
      f->SetDataKind(fdkNumeric);
    }
    TMorFieldDef* created = ds->Fields()->Add();
    created->SetName(u"Created");
    created->SetDataKind(fdkDateTime);
    const char16_t* names[] = {u"Year", u"Quarter", u"Month", u"Week", u"Day", u"Day of the Week", u"Hour"};
    for (int period = 7; period >= 1; --period) {
      TMorFunctionDef* fn = created->Functions()->Add();
      fn->SetName(names[7 - period]);
      fn->SetTag(period);
    }
    filter = filters.Add();
    filter->SetOperatorTable(&ops);
    filter->SetDataSourceName(u"Orders");
  }

  // "<field> <op> <value>" under list, joined by op.
  TMorPredicate* Add(TMorPredicates* list, TMorBoolOp joint, const WideString& field, const char* op, int value) {
    TMorPredicate* p = list->Add();
    p->SetBoolOp(joint);
    p->SetPredicateDef(ops.FindByScript(op));
    auto* e = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
    e->SetDataDefName(field);
    auto* v = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
    v->SetValue(Variant(value));
    return p;
  }
  TMorPredicate* Group(TMorPredicates* list, TMorBoolOp joint) {
    TMorPredicate* g = list->Add();
    g->SetBoolOp(joint);
    return g;
  }
  void Compile() {
    filter->BindDataDefs(ds);
    filter->Compile(&helper, nullptr);
  }
  bool Passes(std::map<WideString, Variant> row) {
    helper.row = std::move(row);
    return filter->Evaluate(&helper);
  }
  std::string Save() {
    TClassSerializer s;
    TXMLWriter w;
    w.CreateOwnDOM();
    s.SerializeObject(w, u"Filter", filter);
    return WideToUtf8(w.DOM()->DocumentElement().OuterXml(false));
  }
};

using MorFilters = Fixture;

TEST_F(MorFilters, EmptyInactiveAndUncompiledFilters) {
  EXPECT_TRUE(filter->IsEmpty());
  EXPECT_TRUE(Passes({{u"A", 1}}));
  // Inactive: nothing is bound before BindDataDefs.
  Add(filter->Predicates(), boNone, u"A", "=", 1);
  EXPECT_TRUE(Passes({{u"A", 2}}));
  // Active but never compiled (no helper): every row is rejected.
  filter->BindDataDefs(ds);
  filter->Compile(nullptr, nullptr);
  EXPECT_FALSE(filter->Compiled());
  EXPECT_FALSE(Passes({{u"A", 1}}));
  Compile();
  EXPECT_TRUE(filter->Compiled());
  EXPECT_TRUE(Passes({{u"A", 1}}));
  EXPECT_FALSE(filter->Evaluate(nullptr));
}

TEST_F(MorFilters, RowTables) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> build;
    std::vector<std::pair<std::map<WideString, Variant>, bool>> rows;
  };
  const std::vector<Case> cases = {
      {"A or B",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         f.Add(f.filter->Predicates(), boOr, u"B", "=", 1);
       },
       {{{{u"A", 1}, {u"B", 0}}, true}, {{{u"A", 0}, {u"B", 1}}, true}, {{{u"A", 0}, {u"B", 0}}, false}}},
      {"A or (B and C)",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         TMorPredicate* g = f.Group(f.filter->Predicates(), boOr);
         f.Add(g->SubPredicates(), boNone, u"B", "=", 1);
         f.Add(g->SubPredicates(), boAnd, u"C", "=", 1);
       },
       {{{{u"A", 1}, {u"B", 0}, {u"C", 0}}, true},
        {{{u"A", 0}, {u"B", 1}, {u"C", 1}}, true},
        {{{u"A", 0}, {u"B", 1}, {u"C", 0}}, false},
        {{{u"A", 0}, {u"B", 0}, {u"C", 1}}, false}}},
      {"A and B or C: after a successful and the next runs",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         f.Add(f.filter->Predicates(), boAnd, u"B", "=", 1);
         f.Add(f.filter->Predicates(), boOr, u"C", "=", 1);
       },
       // B succeeding goes on to C although C is joined by "or".
       {{{{u"A", 1}, {u"B", 1}, {u"C", 0}}, false},
        {{{u"A", 1}, {u"B", 1}, {u"C", 1}}, true},
        {{{u"A", 1}, {u"B", 0}, {u"C", 1}}, true},
        {{{u"A", 0}, {u"B", 0}, {u"C", 1}}, true},
        {{{u"A", 1}, {u"B", 0}, {u"C", 0}}, false}}},
      {"A and not B",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         f.Add(f.filter->Predicates(), boAndNot, u"B", "=", 1);
       },
       {{{{u"A", 1}, {u"B", 0}}, true}, {{{u"A", 1}, {u"B", 1}}, false}, {{{u"A", 0}, {u"B", 0}}, false}}},
      {"not A or B",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNot, u"A", "=", 1);
         f.Add(f.filter->Predicates(), boOr, u"B", "=", 1);
       },
       {{{{u"A", 0}, {u"B", 0}}, true}, {{{u"A", 1}, {u"B", 1}}, true}, {{{u"A", 1}, {u"B", 0}}, false}}},
      {"A or not (B and C)",
       [](Fixture& f) {
         f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         TMorPredicate* g = f.Group(f.filter->Predicates(), boOrNot);
         f.Add(g->SubPredicates(), boNone, u"B", "=", 1);
         f.Add(g->SubPredicates(), boAnd, u"C", "=", 1);
       },
       {{{{u"A", 1}, {u"B", 1}, {u"C", 1}}, true},
        {{{u"A", 0}, {u"B", 1}, {u"C", 1}}, false},
        {{{u"A", 0}, {u"B", 1}, {u"C", 0}}, true},
        {{{u"A", 0}, {u"B", 0}, {u"C", 0}}, true}}},
      {"not (A or B) and C",
       [](Fixture& f) {
         TMorPredicate* g = f.Group(f.filter->Predicates(), boNot);
         f.Add(g->SubPredicates(), boNone, u"A", "=", 1);
         f.Add(g->SubPredicates(), boOr, u"B", "=", 1);
         f.Add(f.filter->Predicates(), boAnd, u"C", "=", 1);
       },
       {{{{u"A", 0}, {u"B", 0}, {u"C", 1}}, true},
        {{{u"A", 1}, {u"B", 0}, {u"C", 1}}, false},
        {{{u"A", 0}, {u"B", 1}, {u"C", 1}}, false},
        {{{u"A", 0}, {u"B", 0}, {u"C", 0}}, false}}},
      {"an unbindable operator code is false, not called",
       [](Fixture& f) {
         TMorPredicate* p = f.Add(f.filter->Predicates(), boNone, u"A", "=", 1);
         TMorPredicateDef* odd = f.ops.Add();
         odd->SetOpCode(9);
         p->SetPredicateDef(odd);
         f.Add(f.filter->Predicates(), boOr, u"B", "=", 1);
       },
       {{{{u"A", 1}, {u"B", 0}}, false}, {{{u"A", 1}, {u"B", 1}}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    filter->Predicates()->Clear();
    c.build(*this);
    Compile();
    ASSERT_TRUE(filter->Compiled());
    for (const auto& [row, expected] : c.rows) EXPECT_EQ(Passes(row), expected);
  }
}

TEST_F(MorFilters, JointsAreNormalised) {
  TMorPredicates* list = filter->Predicates();
  TMorPredicate* a = list->Add();
  a->SetBoolOp(boAnd);  // refused for the first
  EXPECT_EQ(a->BoolOp(), boNone);
  TMorPredicate* b = list->Add();
  EXPECT_EQ(b->BoolOp(), boAnd);  // a new later one joins with "and"
  b->SetBoolOp(boNot);            // refused for a later one
  EXPECT_EQ(b->BoolOp(), boAnd);
  b->SetBoolOp(boOrNot);
  EXPECT_EQ(b->BoolOp(), boOrNot);
  a->SetBoolOp(boNot);
  b->SetIndex(0);
  EXPECT_EQ(b->BoolOp(), boNot);
  EXPECT_EQ(a->BoolOp(), boAndNot);
  delete b;
  EXPECT_EQ(a->BoolOp(), boNot);
}

TEST_F(MorFilters, DatePatternCompilesToAYearAndMonthGroup) {
  TMorPredicate* p = filter->Predicates()->Add();
  p->SetPredicateDef(ops.FindByScript("="));
  auto* field = static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()));
  field->SetDataDefName(u"Created");
  auto* date = static_cast<TMorDateExpr*>(p->Exprs()->AddOfClass(TMorDateExpr::StaticClass()));
  date->SetValue(Variant(WideString(u"m=3;Y=2008;x=1")));
  EXPECT_EQ(date->Year(), 2008);
  EXPECT_EQ(date->Month(), 3);
  EXPECT_EQ(date->Day(), -1);
  EXPECT_EQ(VarToWideStr(date->Value()), u"Y=2008;M=3");

  Compile();
  ASSERT_TRUE(filter->Compiled());
  EXPECT_EQ(filter->CompiledList().size(), 2u);  // year and month; the pattern itself is ignored
  EXPECT_TRUE(p->State().Contains(psIgnoreOnCompile));
  EXPECT_EQ(filter->Predicates()->Count(), 1);  // the generated group does not stay behind
  EXPECT_TRUE(Passes({{u"Created#7", 2008}, {u"Created#5", 3}}));
  EXPECT_FALSE(Passes({{u"Created#7", 2008}, {u"Created#5", 4}}));
  EXPECT_FALSE(Passes({{u"Created#7", 2009}, {u"Created#5", 3}}));

  TMorDateExpr monthOnly;
  monthOnly.SetValue(Variant(WideString(u"M=5")));
  EXPECT_EQ(monthOnly.Month(), 5);
  EXPECT_EQ(monthOnly.Year(), -1);
  EXPECT_EQ(VarToWideStr(monthOnly.Value()), u"");
}

TEST_F(MorFilters, CompilingAgainLeavesTheStoredFilterAsItWas) {
  Add(filter->Predicates(), boNone, u"A", "=", 1);
  TMorPredicate* p = filter->Predicates()->Add();
  p->SetBoolOp(boOr);
  p->SetPredicateDef(ops.FindByScript("="));
  static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetDataDefName(u"Created");
  static_cast<TMorSimpleExpr*>(p->Exprs()->AddOfClass(TMorDateExpr::StaticClass()))
      ->SetValue(Variant(WideString(u"Y=2010")));
  Compile();
  const std::string once = Save();
  Compile();
  Compile();
  EXPECT_EQ(Save(), once);
  EXPECT_TRUE(Passes({{u"A", 0}, {u"Created#7", 2010}}));
  EXPECT_FALSE(Passes({{u"A", 0}, {u"Created#7", 2011}}));
}

TEST_F(MorFilters, SixExpressionsDropOnlyThatPredicate) {
  TMorPredicate* big = Add(filter->Predicates(), boNone, u"A", "=", 1);
  for (int i = 0; i < 4; ++i)
    static_cast<TMorSimpleExpr*>(big->Exprs()->AddOfClass(TMorSimpleExpr::StaticClass()))->SetValue(Variant(i));
  Add(filter->Predicates(), boOr, u"B", "=", 1);
  Compile();
  ASSERT_EQ(filter->CompiledList().size(), 1u);
  EXPECT_TRUE(Passes({{u"A", 0}, {u"B", 1}}));

  TMorCompiledPredicate c;
  for (int i = 0; i < 5; ++i) c.AddArgument(Variant(i), nullptr, asFixedValue);
  try {
    c.AddArgument(Variant(5), nullptr, asFixedValue);
    FAIL() << "no error";
  } catch (const EMorFilterError& e) {
    EXPECT_EQ(e.Message(), u"Too many arguments in expression definition!");
  }
  c.SetArgValue(5, Variant(9));  // ignored
  EXPECT_EQ(c.ArgCount(), 5);
  EXPECT_TRUE(c.Argument(7).IsEmpty());
}

TEST_F(MorFilters, OpCodeSevenReadsBackAsIsBlankAndTheTextDecides) {
  TMorPredicate* p = filter->Predicates()->Add();
  auto* fe = static_cast<TMorFunctionExpr*>(p->Exprs()->AddOfClass(TMorFunctionExpr::StaticClass()));
  fe->SetDataDefName(u"A");
  fe->SetText("non_blank");
  EXPECT_EQ(p->PredicateDef(), ops.Items(4));  // picked by script text
  p->SetOpCode(7);
  EXPECT_EQ(p->PredicateDef()->DisplayName(), "is blank");
  EXPECT_EQ(p->OpCode(), 7);
  Compile();
  EXPECT_TRUE(Passes({{u"A", 3}}));
  EXPECT_FALSE(Passes({{u"A", Variant()}}));
  // Outside a filter, writing a code changes nothing.
  TMorPredicates loose;
  TMorPredicate* q = loose.Add();
  q->SetOpCode(1);
  EXPECT_EQ(q->OpCode(), -1);
}

TEST_F(MorFilters, BindingFunctionsByNumber) {
  TMorPredicate* p = Add(filter->Predicates(), boNone, u"Created", "=", 2008);
  auto* e = static_cast<TMorSimpleExpr*>(p->Exprs()->Items(0));
  e->SetDataDefFunc(7);
  filter->BindDataDefs(ds);
  ASSERT_NE(e->DataDef(), nullptr);
  EXPECT_EQ(e->DataDef()->Name(), u"Year");
  EXPECT_EQ(e->DataDefName(), u"Created");
  e->SetDataDef(nullptr);
  e->SetDataDefFunc(1);
  filter->BindDataDefs(ds);
  EXPECT_EQ(e->DataDef()->Name(), u"Hour");
  // Beyond the field's functions nothing is bound, and the alert log says why.
  const std::string log = ::testing::TempDir() + "filters_alerts.log";
  std::remove(log.c_str());
  GetAlerter()->SetLogFileName(log);
  e->SetDataDef(nullptr);
  e->SetDataDefFunc(8);
  filter->BindDataDefs(ds);
  EXPECT_EQ(e->DataDef(), nullptr);
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("The field Created has no date part number 8"), std::string::npos) << logged;
  e->SetDataDefFunc(0);
  e->SetDataDefName(u"Missing");
  filter->BindDataDefs(ds);
  EXPECT_EQ(e->DataDef(), nullptr);
  EXPECT_EQ(filter->GetKey(kKeyDataSourceName, 1), u"Orders");
}

TEST_F(MorFilters, RemovePredicatesForADefinition) {
  Add(filter->Predicates(), boNone, u"A", "=", 1);
  TMorPredicate* g = Group(filter->Predicates(), boOr);
  Add(g->SubPredicates(), boNone, u"B", "=", 1);
  Add(filter->Predicates(), boAnd, u"C", "=", 1);
  filter->BindDataDefs(ds);
  filter->RemovePredicatesFor(ds->Fields()->Items(1));  // B: its group is left empty and goes too
  ASSERT_EQ(filter->Predicates()->Count(), 2);
  EXPECT_EQ(static_cast<TMorSimpleExpr*>(filter->Predicates()->Items(1)->Exprs()->Items(0))->DataDefName(), u"C");
  EXPECT_EQ(filter->Predicates()->Items(0)->BoolOp(), boNone);
}

TEST_F(MorFilters, StoredFiltersReadBackWithTheirExpressionClasses) {
  TMorPredicate* p = Add(filter->Predicates(), boNone, u"A", "=", 1);
  static_cast<TMorFunctionExpr*>(p->Exprs()->AddOfClass(TMorFunctionExpr::StaticClass()))->SetText("f");
  static_cast<TMorCompoundExpr*>(p->Exprs()->AddOfClass(TMorCompoundExpr::StaticClass()))->SetText("c");
  TMorPredicate* g = Group(filter->Predicates(), boOrNot);
  Add(g->SubPredicates(), boNone, u"B", "<", 4);
  const std::string xml = Save();

  TMorFilters other;
  TMorFilter* copy = other.Add();
  copy->SetOperatorTable(&ops);
  TClassSerializer s;
  ASSERT_TRUE(LoadObjectFromXML(s, xml, u"Filter", copy));
  ASSERT_EQ(copy->Predicates()->Count(), 2);
  TMorPredicate* rp = copy->Predicates()->Items(0);
  ASSERT_EQ(rp->Exprs()->Count(), 4);
  EXPECT_EQ(rp->Exprs()->Items(2)->ClassName(), "TMorFunctionExpr");
  EXPECT_EQ(rp->Exprs()->Items(3)->ClassName(), "TMorCompoundExpr");
  EXPECT_EQ(rp->OpCode(), 1);
  EXPECT_EQ(copy->Predicates()->Items(1)->BoolOp(), boOrNot);
  EXPECT_EQ(copy->Predicates()->Items(1)->SubPredicates()->Items(0)->OpCode(), 3);
  EXPECT_EQ(copy->DataSourceName(), u"Orders");
  TClassSerializer s2;
  TXMLWriter w;
  w.CreateOwnDOM();
  s2.SerializeObject(w, u"Filter", copy);
  EXPECT_EQ(WideToUtf8(w.DOM()->DocumentElement().OuterXml(false)), xml);
}

TEST_F(MorFilters, DeepTreesDoNotExhaustTheStack) {
  TMorPredicates* list = filter->Predicates();
  for (int depth = 0; depth < 10000; ++depth) list = Group(list, boNone)->SubPredicates();
  Add(list, boNone, u"A", "=", 1);
  Add(list, boOr, u"B", "=", 1);
  Compile();
  ASSERT_TRUE(filter->Compiled());
  EXPECT_TRUE(Passes({{u"A", 0}, {u"B", 1}}));
  EXPECT_FALSE(Passes({{u"A", 0}, {u"B", 0}}));
  filter->Predicates()->Clear();
}

TEST_F(MorFilters, DeepNegatedGroupsAreDroppedNotFollowed) {
  TMorPredicates* list = filter->Predicates();
  for (int depth = 0; depth < 10000; ++depth) list = Group(list, boNot)->SubPredicates();
  Add(list, boNone, u"A", "=", 1);
  Add(filter->Predicates(), boOr, u"B", "=", 1);
  Compile();
  ASSERT_TRUE(filter->Compiled());
  ASSERT_EQ(filter->CompiledList().size(), 1u);  // only B
  EXPECT_TRUE(Passes({{u"A", 0}, {u"B", 1}}));
  EXPECT_FALSE(Passes({{u"A", 1}, {u"B", 0}}));
  filter->Predicates()->Clear();

  // Two levels compile: not (not A) is A.
  TMorPredicate* outer = Group(filter->Predicates(), boNot);
  TMorPredicate* inner = Group(outer->SubPredicates(), boNot);
  Add(inner->SubPredicates(), boNone, u"A", "=", 1);
  Compile();
  EXPECT_TRUE(Passes({{u"A", 1}}));
  EXPECT_FALSE(Passes({{u"A", 0}}));
}

}  // namespace
