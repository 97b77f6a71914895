// Formula columns over a grid: evaluator values and texts, cell references and their type
// checks, carrying formulas into other grids, statistics and formula summaries.
#include <gtest/gtest.h>

#include <map>

#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "CrossTabTestHost.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_GridCondFormats.h"
#include "OB_ObjProps.h"
#include "qelLocale.h"

namespace dozo {
namespace {
using namespace dozo::grouptest;

template <class T, class... A>
TobFunctionPtr Make(A&&... args) {
  return std::make_unique<T>(std::forward<A>(args)...);
}

TDozoVariant Int(int32_t v, bool isNull = false) {
  TDozoVariant d;
  d.DataType = dzInteger;
  d.IsNull = isNull;
  d.SetAsInteger(v);
  return d;
}

constexpr int32_t kNull = -999;  // an Amount of kNull is stored as null

// Amount (integer), Tax (float), Name (text), Region (text)
std::unique_ptr<TobRAMStorage> MakeStorage(const std::vector<int32_t>& amounts) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftFloat);
  s->SetFieldType(2, ftString);
  s->SetFieldType(3, ftString);
  for (size_t r = 0; r < amounts.size(); ++r) {
    auto rec = std::make_unique<TobDataRecord>(4);
    rec->Add(std::make_unique<TobDozoCell>(Int(amounts[r], amounts[r] == kNull)));
    TDozoVariant tax;
    tax.DataType = dzFloat;
    tax.IsNull = false;
    tax.SetAsDouble(0.5 * static_cast<double>(r));
    rec->Add(std::make_unique<TobDozoCell>(tax));
    rec->Add(TobDozoCell::CreateFromString("n" + std::to_string(r)));
    rec->Add(TobDozoCell::CreateFromString(r % 2 ? "East" : "West"));
    s->AddRecord(std::move(rec));
  }
  return s;
}

class EvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupEvaluatorFunctions(); }
  void Open(const std::vector<int32_t>& amounts) {
    storage = MakeStorage(amounts);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Amount", u"Tax", u"Name", u"Region"});
  }
  TobgColumn& Col(int i) { return *grid->Column(i); }
  TobgComputableColumn& AddFormula(const AnsiString& name, TobFunctionPtr f) {
    auto* c = new TobgComputableColumn(grid, name, std::move(f));
    grid->Cols.Add(c);
    return *c;
  }
  AnsiString Text(TobgComputableColumn& c, int32_t record) {
    return c.Evaluator().GetDisplayText(record, 0, DefaultFormatRec, *grid->Locality, c.MvDisplay);
  }
  TGroupHost host;
  std::unique_ptr<TobRAMStorage> storage;
  TGroupGrid* grid = nullptr;
};

TEST_F(EvaluatorTest, FreshEvaluator) {
  TobEvaluator e(nullptr);
  EXPECT_EQ(e.GetRecordCount(), 0);
  EXPECT_EQ(e.GetFieldCount(), 1);
  EXPECT_EQ(e.GetMvSeparator(0), AnsiString(","));
  EXPECT_EQ(e.Position.Mode, 255);
  EXPECT_EQ(e.Position.ItemIndex, 0);
  EXPECT_EQ(e.CurrentRecord, -1);
  EXPECT_TRUE(e.IsNull(0, 0));
}

TEST_F(EvaluatorTest, FormulaColumnValuesOverAStorageTable) {
  Open({10, 20, kNull, 40});
  // Amount * 2 + Tax
  auto& c = AddFormula("Calc", Make<TobPlus>(Make<TobMultiply>(TobCellAsFloat::CreateForColumn(Col(0)),
                                                               std::make_unique<TobFloatConst>(2.0)),
                                             TobCellAsFloat::CreateForColumn(Col(1))));
  EXPECT_EQ(c.Evaluator().GetRecordCount(), 4);
  EXPECT_EQ(c.Evaluator().ResultFieldType, ftFloat);
  const double expected[] = {20, 40.5, 1.0, 81.5};  // a null Amount stands aside in a sum
  for (int32_t r = 0; r < 4; ++r) {
    const TDozoVariant v = c.Evaluator().GetValue(r, 0, WholeValuePosition);
    EXPECT_FALSE(v.IsNull) << r;
    EXPECT_DOUBLE_EQ(v.AsDouble(), expected[r]) << r;
  }
  EXPECT_EQ(WideToUtf8(c.GetFormula().GetFormulaText()), "'Amount' * 2.0 + 'Tax'");
  EXPECT_TRUE(c.DependsOn(Col(0)));
  EXPECT_FALSE(c.DependsOn(Col(2)));
  std::vector<TobgColumn*> sources;
  c.CollectSourceColumns(sources);
  EXPECT_EQ(sources, (std::vector<TobgColumn*>{&Col(0), &Col(1)}));
}

TEST_F(EvaluatorTest, FormulaWithoutFormulaIsEmpty) {
  Open({1, 2});
  auto& c = AddFormula("Empty", nullptr);
  EXPECT_TRUE(c.Evaluator().IsNull(0, 0));
  EXPECT_EQ(Text(c, 1), AnsiString());
}

TEST_F(EvaluatorTest, TypeChecksOfTypedReferences) {
  Open({1});
  struct Case {
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {[&] { TobCellAsFloat::CreateForColumn(Col(2)); }, "Wrong argument type. A float value is expected."},
      {[&] { TobCellAsInteger::CreateForColumn(Col(1)); }, "Wrong argument type. An integer value is expected."},
      {[&] { TobCellAsDateTime::CreateForColumn(Col(0)); }, "Wrong argument type. A date or time value is expected."},
      {[&] { TobCellAsBoolean::CreateForColumn(Col(0)); }, "Wrong argument type. A boolean value is expected."},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << "nothing raised: " << c.message;
    } catch (const EIncorrectFuncParam& e) {
      EXPECT_EQ(WideToUtf8(e.Message()), c.message);
    }
  }
  EXPECT_NO_THROW(TobCellAsVariant::CreateForColumn(Col(2)));
  EXPECT_NO_THROW(TobCellAsInteger::CreateForColumn(Col(0)));
}

// Raises EIncorrectFuncParam on evaluation.
class TobTestBadParam : public TobFloat {
  DOZO_FUNC_CLASS(TobTestBadParam, TobFloat)
  bool TryAsFloat(TobEvalCallback, double&) override { throw EIncorrectFuncParam(u"bad"); }
};
DOZO_FUNC_CLASS_IMPL(TobTestBadParam, TobFloat)

// Three values per record, the second of them null.
class TobTestThreeItems : public TobFloat {
  DOZO_FUNC_CLASS(TobTestThreeItems, TobFloat)
  int32_t GetValueCount(TobEvalCallback) override { return 3; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override {
    const TobMvPosition p = GetValuePosition(*this, cb);
    if (p.ItemIndex == 1) RaiseFuncIsNull();
    out = p.ItemIndex == 0 ? 1 : 3;
    return true;
  }
};
DOZO_FUNC_CLASS_IMPL(TobTestThreeItems, TobFloat)

TEST_F(EvaluatorTest, ValueErrorsShowAsValueAndAreNull) {
  Open({1, 2});
  auto& c = AddFormula("Bad", Make<TobTestBadParam>());
  EXPECT_EQ(Text(c, 0), AnsiString("#VALUE!"));
  EXPECT_TRUE(c.Evaluator().IsNull(0, 0));
}

TEST_F(EvaluatorTest, ItemModeKeepsTheSeparatorOfANullItem) {
  TobEvaluator e(Make<TobTestThreeItems>());
  const TobMvPosition every{1, 0};
  const TDozoVariant v = e.GetValue(0, 0, every);
  ASSERT_EQ(v.ItemCount(), 3u);
  EXPECT_FALSE((*v.Items)[0].IsNull);
  EXPECT_TRUE((*v.Items)[1].IsNull);
  TobLocality loc;
  EXPECT_EQ(e.GetDisplayText(0, 0, DefaultFormatRec, loc, every), AnsiString("1,,3"));
}

TEST_F(EvaluatorTest, CellReferenceItemIndexAtCountIsNull) {
  Open({5});
  auto ref = TobCellAsVariant::CreateForColumn(Col(0));
  TobEvaluator e(std::move(ref));
  e.Position = TobMvPosition{0, 0};  // the storage's integer cell has no items
  EXPECT_TRUE(e.GetAsVariant(0, 0).IsNull());
}

TEST_F(EvaluatorTest, EqualFormulaChangesNothingAndRenamesKeepTheFieldName) {
  Open({1, 2});
  auto& c = AddFormula("Calc", TobCellAsFloat::CreateForColumn(Col(0)));
  grid->Modified = false;
  c.SetFormula(TobCellAsFloat::CreateForColumn(Col(0)));
  EXPECT_FALSE(grid->Modified);
  // The field name is the column's identity: a caption taken by another column changes nothing.
  c.SetCaption(u"Tax");
  EXPECT_EQ(c.Caption, u"Tax");
  EXPECT_EQ(c.FieldName, AnsiString("Calc"));
  EXPECT_EQ(FindColumnByFieldName(grid, "Tax"), &Col(1));
  c.SetCaption(u"Größe");
  EXPECT_EQ(c.FieldName, AnsiString("Calc"));
  EXPECT_EQ(FindColumnByFieldName(grid, "Calc"), &c);
}

TEST_F(EvaluatorTest, ACycleOfFormulaColumnsIsRefused) {
  Open({1, 2});
  auto& a = AddFormula("A", TobCellAsFloat::CreateForColumn(Col(0)));
  auto& b = AddFormula("B", TobCellAsFloat::CreateForColumn(a));
  try {
    a.SetFormula(TobCellAsFloat::CreateForColumn(b));
    ADD_FAILURE() << "cycle accepted";
  } catch (const EFormulaCycle& e) {
    EXPECT_NE(e.Message().find(u"'A'"), WideString::npos);
    EXPECT_NE(e.Message().find(u"'B'"), WideString::npos);
  }
  EXPECT_DOUBLE_EQ(b.Evaluator().GetValue(1, 0, WholeValuePosition).AsDouble(), 2);  // A kept its formula
  EXPECT_THROW(a.SetFormula(TobCellAsFloat::CreateForColumn(a)), EFormulaCycle);
}

TEST_F(EvaluatorTest, CellTextReadsTheColumnsText) {
  Open({7, 8});
  auto& c = AddFormula("T", TobCellAsString::Create(Col(2)));
  EXPECT_EQ(c.Evaluator().GetAsString(1, 0), AnsiString("n1"));
  EXPECT_EQ(Text(c, 0), AnsiString("n0"));
  EXPECT_TRUE(c.DependsOn(Col(2)));
  EXPECT_EQ(WideToUtf8(c.GetFormula().GetFormulaText()), "'Name'");
}

TEST_F(EvaluatorTest, RunningSumFollowsDisplayOrder) {
  Open({1, 2, 3});
  auto& c = AddFormula("RS", TobRunningSum::Create(Col(0), nullptr));
  EXPECT_FALSE(c.Sortable);
  EXPECT_FALSE(TotalKindInSet(c.GetAllowedTotalKinds(), obtkFormula));
  auto values = [&] {
    std::vector<double> v;
    for (int32_t r = 0; r < 3; ++r) v.push_back(c.Evaluator().GetValue(r, 0, WholeValuePosition).AsDouble());
    return v;
  };
  EXPECT_EQ(values(), (std::vector<double>{1, 3, 6}));
  // the other way round
  auto& root = grid->Root();
  std::vector<TobgRow*> rows{grid->Row(2), grid->Row(1), grid->Row(0)};
  root.ClearChildren();
  root.AddChildrenFrom(rows);
  c.ResetFormula();
  EXPECT_EQ(values(), (std::vector<double>{6, 5, 3}));
}

TEST_F(EvaluatorTest, PercentageOfAZeroTotalIsValueError) {
  Open({0, 0});
  auto& zero = AddFormula("P", TobPercentage::Create(Col(0), nullptr));
  EXPECT_EQ(Text(zero, 0), AnsiString("#VALUE!"));  // 0 / 0
}

TEST_F(EvaluatorTest, PercentageOfAZeroTotalWithANonZeroCellIsValueError) {
  Open({5, -5});
  auto& p = AddFormula("P", TobPercentage::Create(Col(0), nullptr));
  EXPECT_EQ(Text(p, 0), AnsiString("#VALUE!"));  // 5 / 0: the division error does not escape
  EXPECT_TRUE(p.Evaluator().IsNull(1, 0));
}

TEST_F(EvaluatorTest, PercentageIsTheShareOfTheTotal) {
  Open({10, 30});
  auto& p = AddFormula("P", TobPercentage::Create(Col(0), nullptr));
  EXPECT_DOUBLE_EQ(p.Evaluator().GetValue(0, 0, WholeValuePosition).AsDouble(), 25);
  EXPECT_DOUBLE_EQ(p.Evaluator().GetValue(1, 0, WholeValuePosition).AsDouble(), 75);
}

// As a data value the share is a double of the typed division; a row outside every group of the
// group column names the data-value road.
TEST_F(EvaluatorTest, PercentageAsADataValueIsATypedDivision) {
  Open({10, 30});
  auto& p = AddFormula("P", TobPercentage::Create(Col(0), nullptr));
  const TDozoVariant v = p.Evaluator().GetValue(0, 0, WholeValuePosition);
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.DataType, dzFloat);
  EXPECT_DOUBLE_EQ(v.AsDouble(), 25);
  auto& q = AddFormula("Q", TobPercentage::Create(Col(0), &Col(2)));  // the grid is not grouped by Name
  try {
    q.Evaluator().GetValue(0, 0, WholeValuePosition);
    ADD_FAILURE() << "a value without a group";
  } catch (const EIncorrectFuncParam& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "TobPercentage.AsDozo: Grouper = nil");
  }
}

TEST_F(EvaluatorTest, IntRunningSumGivesIntegers) {
  Open({1, kNull, 3, 4});
  auto& c = AddFormula("RS", TobIntRunningSum::Create(Col(0), nullptr));
  EXPECT_EQ(c.Evaluator().ResultFieldType, ftInteger);
  EXPECT_FALSE(c.Sortable);
  EXPECT_FALSE(TotalKindInSet(c.GetAllowedTotalKinds(), obtkFormula));
  const std::vector<int32_t> expected{1, kNull, 4, 8};  // a null cell shows nothing, adds nothing
  for (int32_t r = 0; r < 4; ++r) {
    const TDozoVariant v = c.Evaluator().GetValue(r, 0, WholeValuePosition);
    EXPECT_EQ(v.IsNull, expected[r] == kNull) << r;
    if (!v.IsNull) {
      EXPECT_EQ(v.DataType, dzInteger);
      EXPECT_EQ(v.AsInteger(), expected[r]);
    }
  }
  EXPECT_EQ(Text(c, 3), AnsiString("8"));
  EXPECT_EQ(WideToUtf8(c.GetFormula().GetFormulaText()), "RunningSum(Amount)");
  // Registered (not listed in the dialog) under its own id.
  EXPECT_NE(FindFunctionClass("IntRunningSum"), nullptr);
  EXPECT_THROW(TobIntRunningSum::Create(Col(2), nullptr), EIncorrectFuncParam);
}

// The pivot stores each definition's value through the evaluation callback.
struct TPivotValues {
  std::map<WideString, Variant> values;
  void Supply(TobFunction& node) {
    if (auto* cell = NodeAs<TobCrossTabCell>(&node)) {
      auto it = values.find(cell->Caption());
      cell->Value = it == values.end() ? Variant::Null() : it->second;
    }
  }
  TobEvalCallback Callback() { return TobEvalCallback::Of<&TPivotValues::Supply>(this); }
};

TEST_F(EvaluatorTest, CrossTabCellsReadTheValueThePivotStores) {
  test::TCrossTabTestHost pivot;
  auto def = test::ColumnDef(pivot, u"Amount", obtkSum);
  auto f = TobCrossTabCellAsFloat::Create(*def);
  EXPECT_EQ(f->GetFormulaText(), u"'" + def->GetName() + u"'");
  TPivotValues values;
  values.values[def->GetName()] = Variant(int32_t{7});
  EXPECT_DOUBLE_EQ(f->AsFloat(values.Callback()), 7.0);
  auto i = TobCrossTabCellAsInteger::Create(u"Count");
  auto b = TobCrossTabCellAsBoolean::Create(u"Flag");
  auto d = TobCrossTabCellAsDateTime::Create(u"When");
  auto v = TobCrossTabCellAsVariant::Create(u"Count");
  values.values[u"Count"] = Variant(2.0);
  values.values[u"Flag"] = Variant(true);
  values.values[u"When"] = Variant(45000.5);
  EXPECT_EQ(i->AsInteger(values.Callback()), 2);
  EXPECT_TRUE(b->AsBoolean(values.Callback()));
  EXPECT_DOUBLE_EQ(d->AsDateTime(values.Callback()), 45000.5);
  EXPECT_DOUBLE_EQ(v->AsVariant(values.Callback()).AsDouble(), 2.0);
  // An empty pivot cell, or no value stored yet, is a missing value.
  values.values[u"Count"] = Variant::Null();
  EXPECT_THROW(i->AsInteger(values.Callback()), EFuncIsNull);
  EXPECT_THROW(v->AsVariant(values.Callback()), EFuncIsNull);
  EXPECT_THROW(TobCrossTabCellAsFloat::Create(u"X")->AsFloat(), EFuncIsNull);
  // The pivot forms are registered for formula loaders.
  for (const char* id : {"CrossTabCellAsVariant", "CrossTabCellAsInteger", "CrossTabCellAsFloat",
                         "CrossTabCellAsBoolean", "CrossTabCellAsDateTime"})
    EXPECT_NE(FindFunctionClass(id), nullptr) << id;
  // A clone keeps the caption it binds to.
  EXPECT_EQ(f->Clone()->GetFormulaText(), f->GetFormulaText());
}

TEST_F(EvaluatorTest, SnapshotMakesTheFormulaColumnAnewBoundByFieldName) {
  Open({1, 2, 3});
  auto& a = Col(0);
  auto& f = AddFormula("F", Make<TobIntMultiply>(TobCellAsInteger::CreateForColumn(a),
                                                      Make<TobIntegerConst>(10)));
  auto& rs = AddFormula("RS", TobRunningSum::Create(a, &Col(3)));
  f.SetCaption(u"Ten times");
  auto props = f.CreateProperties();
  auto* fp = dynamic_cast<TobComputableColumnProperties*>(props.get());
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fp->FieldName, AnsiString("F"));  // renamed, the column keeps its identity
  auto rsProps = rs.CreateProperties();

  // Another grid over other records of the same shape.
  auto other = MakeStorage({7, 8});
  TGroupGrid& target = host.MakeGrid();
  target.Open(*other, {u"Amount", u"Tax", u"Name", u"Region"});
  for (int round = 0; round < 2; ++round) {  // one snapshot serves every re-creation (undo, redo)
    auto made = TobgObject::CreateFromProperties(*props, &target);
    auto* c = dynamic_cast<TobgComputableColumn*>(made.get());
    ASSERT_NE(c, nullptr);
    // Applying the snapshot places the column in the grid.
    ASSERT_GE(target.Cols.IndexOf(c), 0);
    made.release();
    EXPECT_EQ(c->FieldName, AnsiString("F"));
    EXPECT_EQ(c->Caption, u"Ten times");
    EXPECT_EQ(c->Evaluator().GetValue(1, 0, WholeValuePosition).AsInteger(), 80);
    EXPECT_TRUE(c->DependsOn(*target.Column(0)));
    EXPECT_FALSE(c->DependsOn(a));
    target.Cols.Delete(target.Cols.IndexOf(c));
  }
  auto made = TobgObject::CreateFromProperties(*rsProps, &target);
  auto* r = dynamic_cast<TobgComputableColumn*>(made.get());
  ASSERT_NE(r, nullptr);
  ASSERT_GE(target.Cols.IndexOf(r), 0);
  made.release();
  auto& stat = static_cast<TobStatistic&>(r->GetFormula());
  EXPECT_EQ(stat.NumericColumn(), target.Column(0));
  EXPECT_EQ(stat.GroupColumn(), target.Column(3));
  EXPECT_FALSE(r->Sortable);

  // In a grid without the field the reference has no data source.
  auto bare = std::make_unique<TobRAMStorage>();
  bare->SetFieldType(0, ftString);
  TGroupGrid& lone = host.MakeGrid();
  lone.Open(*bare, {u"Other"});
  auto orphan = TobgObject::CreateFromProperties(*props, &lone);
  auto* o = static_cast<TobgComputableColumn*>(orphan.get());
  ASSERT_GE(lone.Cols.IndexOf(o), 0);
  orphan.release();
  o->Evaluator().RecordCount = 1;
  EXPECT_TRUE(o->Evaluator().IsNull(0, 0));
}

TEST_F(EvaluatorTest, DatePartColumnsAreFoundByPartAndSource) {
  auto dates = std::make_unique<TobRAMStorage>();
  dates->SetFieldType(0, ftDateTime);
  dates->SetFieldType(1, ftDateTime);
  grid = &host.MakeGrid();
  grid->Open(*dates, {u"Sent", u"Read"});
  auto over = [&](TobFunctionPtr part, int col) {
    part->Args.Add(TobCellAsDateTime::CreateForColumn(Col(col)));
    return part;
  };
  auto& year = AddFormula("Year", over(Make<TobYearOf>(), 0));
  auto& month = AddFormula("Month", over(Make<TobMonthNameOf>(), 0));
  auto& day = AddFormula("Date", over(Make<TobDateOf>(), 1));
  struct Case {
    TobgComputableColumn* column;
    int32_t part;
    int source;
    bool expected;
  };
  for (const Case& k : std::vector<Case>{{&year, 0, 0, true},
                                         {&year, 0, 1, false},   // another source column
                                         {&year, 1, 0, false},   // another part
                                         {&month, 2, 0, true},
                                         {&month, 5, 0, false},
                                         {&day, 9, 1, true},
                                         {&day, 10, 1, false},   // outside the table
                                         {&day, -1, 1, false}})
    EXPECT_EQ(k.column->IsDatePartOf(k.part, Col(k.source)), k.expected) << k.column->FieldName << " " << k.part;
  // Not a date part over a plain reference.
  auto& plain = AddFormula("Plain", TobCellAsDateTime::CreateForColumn(Col(0)));
  EXPECT_FALSE(plain.IsDatePartOf(9, Col(0)));
}

TEST_F(EvaluatorTest, ParserReadsColumnsByCaption) {
  Open({1, 2, 3});
  TobExprParser parser;
  InstallGridReferences(parser, *grid);
  auto parse = [&](const char16_t* text) { return parser.Parse(text); };

  auto& twice = AddFormula("Twice", parse(u"Amount * 2"));
  EXPECT_EQ(twice.Evaluator().GetValue(2, 0, WholeValuePosition).AsInteger(), 6);
  EXPECT_TRUE(twice.DependsOn(Col(0)));
  // Quoted names, each type its reference.
  struct Case {
    const char16_t* text;
    const TobFuncClass* cls;
  };
  for (const Case& k : std::vector<Case>{{u"'Amount'", &TobCellAsInteger::Class()},
                                         {u"'Tax'", &TobCellAsFloat::Class()},
                                         {u"'Name'", &TobCellAsString::Class()}}) {
    TobFunctionPtr f = parse(k.text);
    ASSERT_NE(f, nullptr) << WideToUtf8(k.text);
    EXPECT_EQ(&f->GetClass(), k.cls) << WideToUtf8(k.text);
  }
  // A caption no column has is an undefined identifier: a syntax error, nothing built.
  EXPECT_EQ(parse(u"Nowhere + 1"), nullptr);
  EXPECT_NE(parser.ErrorText.find(u"Nowhere"), WideString::npos);

  // The statistics are built over the columns their arguments name.
  TobFunctionPtr rs = parse(u"RunningSum(Amount)");
  ASSERT_NE(rs, nullptr) << WideToUtf8(parser.ErrorText);
  EXPECT_EQ(&rs->GetClass(), &TobIntRunningSum::Class());
  EXPECT_EQ(static_cast<TobStatistic&>(*rs).NumericColumn(), &Col(0));
  TobFunctionPtr frs = parse(u"RunningSum(Tax, Region)");
  ASSERT_NE(frs, nullptr) << WideToUtf8(parser.ErrorText);
  EXPECT_EQ(&frs->GetClass(), &TobRunningSum::Class());
  EXPECT_EQ(static_cast<TobStatistic&>(*frs).GroupColumn(), &Col(3));
  EXPECT_EQ(WideToUtf8(frs->GetFormulaText()), "RunningSum(Tax, 'Region')");
  TobFunctionPtr pc = parse(u"Percentage(Amount)");
  ASSERT_NE(pc, nullptr) << WideToUtf8(parser.ErrorText);
  auto& p = AddFormula("P", std::move(pc));
  EXPECT_DOUBLE_EQ(p.Evaluator().GetValue(0, 0, WholeValuePosition).AsDouble(), 100.0 / 6.0);
  // Over a text column the type check refuses it.
  EXPECT_EQ(parse(u"RunningSum(Name)"), nullptr);
  EXPECT_NE(parser.ErrorText.find(u"A float value is expected"), WideString::npos);
  EXPECT_EQ(parse(u"Percentage(1)"), nullptr);
}

TEST_F(EvaluatorTest, DataColumnsCellFunctions) {
  Open({1, 2});
  struct Case {
    int column;
    bool asText;
    const TobFuncClass* cls;
  };
  for (const Case& k : std::vector<Case>{{0, false, &TobCellAsVariant::Class()},
                                         {0, true, &TobCellAsString::Class()},
                                         {2, true, &TobCellAsString::Class()},
                                         {1, false, &TobCellAsVariant::Class()}}) {
    TobFunctionPtr f = Col(k.column).CreateCellFunction(k.asText);  // through the grid's factory
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(&f->GetClass(), k.cls) << k.column << k.asText;
  }
  Col(2).UseWideText = true;
  EXPECT_EQ(&Col(2).CreateCellFunction(true)->GetClass(), &TobCellAsWideString::Class());
  TobFunctionPtr v = Col(0).CreateCellFunction(false);
  struct Fill {  // the data source's callback: record 1
    void Supply(TobFunction& n) {
      if (auto* r = NodeAs<TobRecordNumber>(&n)) r->Value = 1;
    }
  } fill;
  EXPECT_EQ(v->AsVariant(TobEvalCallback::Of<&Fill::Supply>(&fill)).AsInteger(), 2);

  auto dates = std::make_unique<TobRAMStorage>();
  dates->SetFieldType(0, ftDateTime);
  TGroupGrid& dg = host.MakeGrid();
  dg.Open(*dates, {u"Sent"});
  EXPECT_EQ(&dg.Column(0)->CreateCellFunction(false)->GetClass(), &TobCellAsDateTime::Class());
}

// A memory table whose multi-value cells answer item by item, as a data file's do.
class TItemsStorage : public TobRAMStorage {
 public:
  int32_t GetValueCount(int32_t row, int32_t field) override {
    const TDozoVariant v = TobRAMStorage::GetValue(row, field, WholeValuePosition);
    return v.IsNull ? 0 : static_cast<int32_t>(v.ItemCount());
  }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override {
    TDozoVariant whole = TobRAMStorage::GetValue(row, field, position.Mode == 255 ? position : WholeValuePosition);
    if (position.Mode == 255) return whole;
    TDozoVariant item;
    item.IsNull = true;
    if (!whole.IsNull && position.ItemIndex >= 0 && static_cast<size_t>(position.ItemIndex) < whole.ItemCount())
      static_cast<TDozoValueBase&>(item) = (*whole.Items)[static_cast<size_t>(position.ItemIndex)];
    return item;
  }
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) override {
    const TDozoVariant item = GetValue(row, field, TobMvPosition{0, itemIndex});
    return item.IsNull ? Variant::Null() : DozoVariantToVariant(item);
  }
};

// Points (integer multi-values, one row per entry; an empty entry has no items), Name (text).
std::unique_ptr<TobRAMStorage> MakeItemsStorage(const std::vector<std::vector<int32_t>>& rows) {
  auto s = std::make_unique<TItemsStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftString);
  for (size_t r = 0; r < rows.size(); ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    TDozoVariant points;
    points.DataType = dzMvInteger;
    points.IsNull = false;
    TDozoMvVarArray items;
    for (int32_t v : rows[r]) {
      TDozoMvVariant it;
      it.DataType = dzInteger;
      it.IsNull = false;
      it.SetAsInteger(v);
      items.push_back(it);
    }
    points.SetItems(std::move(items));
    rec->Add(std::make_unique<TobDozoCell>(points));
    rec->Add(TobDozoCell::CreateFromString("n" + std::to_string(r)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

TEST_F(EvaluatorTest, FormulaOverAColumnShownItemByItemIsShownItemByItem) {
  storage = MakeItemsStorage({{1, 2}, {3}, {4, 5, 6}});
  grid = &host.MakeGrid();
  grid->Open(*storage, {u"Points", u"Name"});
  Col(0).MvDisplay = TobMvPosition{1, 0};
  auto& twice = AddFormula("Twice", Make<TobMultiply>(TobCellAsFloat::CreateForColumn(Col(0)), Make<TobFloatConst>(2.0)));
  EXPECT_EQ(twice.MvDisplay.Mode, 1);
  EXPECT_EQ(Text(twice, 0), AnsiString("2,4"));
  EXPECT_EQ(Text(twice, 2), AnsiString("8,10,12"));
  const TDozoVariant v = twice.Evaluator().GetValue(2, 0, twice.MvDisplay);
  ASSERT_EQ(v.ItemCount(), 3u);
  EXPECT_DOUBLE_EQ((*v.Items)[1].AsDouble(), 10.0);
  // A formula that reads only whole-value columns stays whole.
  auto& name = AddFormula("N", TobCellAsString::Create(Col(1)));
  EXPECT_EQ(name.MvDisplay.Mode, 255);
}

TEST_F(EvaluatorTest, RunningSumPerItem) {
  storage = MakeItemsStorage({{1, 2}, {}, {3}, {4, 5}});
  grid = &host.MakeGrid();
  grid->Open(*storage, {u"Points", u"Name"});
  Col(0).MvDisplay = TobMvPosition{1, 0};
  auto& rs = AddFormula("RS", TobIntRunningSum::Create(Col(0), nullptr));
  ASSERT_EQ(rs.MvDisplay.Mode, 1);
  // Each row continues the sum of the items before it, item by item; a row without items adds
  // nothing and shows nothing.
  EXPECT_EQ(Text(rs, 0), AnsiString("1,3"));
  EXPECT_EQ(Text(rs, 1), AnsiString(""));
  EXPECT_EQ(Text(rs, 2), AnsiString("6"));
  EXPECT_EQ(Text(rs, 3), AnsiString("10,15"));
  // One item read on its own, and an item past the row's own count is missing.
  EXPECT_EQ(rs.Evaluator().GetValue(3, 0, TobMvPosition{0, 1}).AsInteger(), 15);
  EXPECT_TRUE(rs.Evaluator().GetValue(2, 0, TobMvPosition{0, 1}).IsNull);
}

// A condition format over a formula: whether it depends on a column is asked of the formula's
// column links and cell readers.
class TDependencyFormat : public TobgConditionFormat {
 public:
  TDependencyFormat(TobCustomDBGrid* grid, TobFunctionPtr condition)
      : TobgConditionFormat(grid, {}, nullptr, 0, CondFlag(cfBackground), std::move(condition)) {}
  WideString GetColumnName() const override { return u"Amount"; }
  WideString GetCaption() const override { return u"Amount"; }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TDependencyFormat>(Grid(), Condition->Clone());
  }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TDependencyFormat"; }
};

TEST_F(EvaluatorTest, ConditionFormatDependsOnTheColumnsItsFormulaReads) {
  Open({1, 2});
  TDependencyFormat f(grid, Make<TobGreater>(TobCellAsFloat::CreateForColumn(Col(1)), Make<TobFloatConst>(0.5)));
  EXPECT_TRUE(f.DependsOn(Col(1)));
  EXPECT_FALSE(f.DependsOn(Col(0)));
}

}  // namespace
}  // namespace dozo
