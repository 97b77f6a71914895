#include "OB_CT_Func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "CrossTabTestHost.h"
#include "OB_CrossTabDefs.h"
#include "OB_FuncXML.h"
#include "XmlDom.h"

namespace dozo {
namespace {

using test::ColumnDef;
using test::TCrossTabTestHost;

class CTFuncTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupCTFunctions(); }
};

TEST_F(CTFuncTest, RegisteredInOrderUnderTheirIds) {
  StartupCTFunctions();  // idempotent
  const std::vector<const TobFuncClass*> order = RegisteredFunctionOrder();
  const std::vector<std::string> expected{"CT_Cell", "Count", "DistinctCount", "Sum",  "MaxOf",
                                          "MinOf",   "Average", "Last",        "First"};
  ASSERT_GE(order.size(), expected.size());
  std::vector<std::string> tail;
  for (size_t i = order.size() - expected.size(); i < order.size(); ++i) tail.emplace_back(order[i]->Id());
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(FindFunctionClass("maxof"), &TobCT_Max::Class());
  EXPECT_EQ(FindFunctionClass("LAST"), &TobCT_Last::Class());
  EXPECT_EQ(FindFunctionClass("CT_Cell"), &TobCT_Cell::Class());
  std::vector<std::string> listed;
  for (const TFuncNodeInfo& n : EnumerateFunctions())
    if (n.Listed && n.FuncClass->Prototype().GetCategory() == fcAggregation) listed.emplace_back(n.FuncClass->Id());
  EXPECT_EQ(listed, (std::vector<std::string>{"Average", "Count", "DistinctCount", "MaxOf", "MinOf", "Sum"}));
}

TEST_F(CTFuncTest, ClassOperations) {
  TobCT_Sum sum(u"Amount", "AMOUNT");
  EXPECT_EQ(sum.GetId(), "Sum");
  EXPECT_EQ(sum.GetCategory(), fcAggregation);
  ASSERT_EQ(sum.GetArgTypes().size(), 1u);
  EXPECT_EQ(sum.GetArgTypes()[0], ftReference);
  EXPECT_EQ(sum.GetArgTypeName(0), "Field");
  EXPECT_EQ(sum.GetFormulaText(), u"Sum('Amount')");
  auto* cell = NodeAs<TobCT_Cell>(sum.Args.GetItem(0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->FieldName, "AMOUNT");
  EXPECT_EQ(cell->TotalType, MakeTotalType(obtkSum, 0));
  EXPECT_EQ(cell->DataDefIndex, -1);
  EXPECT_EQ(cell->GetId(), "CT_Cell");
  TobCT_DistinctCount distinct(u"Id", "Id");
  EXPECT_EQ(distinct.Args[0]->GetFormulaText(), u"'Id'");
  EXPECT_EQ(NodeAs<TobCT_Cell>(distinct.Args[0])->TotalType, MakeTotalType(obtkDistinctCount, 0));
  // A clone keeps the reference.
  cell->DataDefIndex = 4;
  TobFunctionPtr copy = sum.Clone();
  auto* copied = NodeAs<TobCT_Cell>(copy->Args.GetItem(0));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->FieldName, "AMOUNT");
  EXPECT_EQ(copied->Caption, u"Amount");
  EXPECT_EQ(copied->DataDefIndex, 4);
  EXPECT_TRUE(copy->IsEqual(&sum));
  EXPECT_FALSE(TobCT_Sum(u"Amount", "Other").IsEqual(&sum));
}

TEST_F(CTFuncTest, CreateCTFunctionByFieldType) {
  struct Case {
    const TobFuncClass* requested;
    uint8_t type;
    const TobFuncClass* result;  // null: none
  } cases[] = {
      {&TobCT_Count::Class(), dzInteger, &TobCT_Count::Class()},
      {&TobCT_Count::Class(), dzString, &TobCT_Count::Class()},
      {&TobCT_DistinctCount::Class(), dzDate, &TobCT_DistinctCount::Class()},
      {&TobCT_Sum::Class(), dzCurrency, &TobCT_Sum::Class()},
      {&TobCT_Sum::Class(), dzString, nullptr},
      {&TobCT_Sum::Class(), dzDateTime, nullptr},
      {&TobCT_Average::Class(), dzFloat, &TobCT_Average::Class()},
      {&TobCT_Average::Class(), dzWideString, nullptr},
      {&TobCT_Max::Class(), dzInt64, &TobCT_Max::Class()},
      {&TobCT_Max::Class(), dzDate, &TobCT_Last::Class()},
      {&TobCT_Max::Class(), dzBoolean, nullptr},
      {&TobCT_Min::Class(), dzTime, &TobCT_First::Class()},
      {&TobCT_Min::Class(), dzFloat, &TobCT_Min::Class()},
      {&TobCT_Min::Class(), dzString, nullptr},
      {&TobCT_Last::Class(), dzDate, nullptr},
      {&TobPlus::Class(), dzInteger, nullptr},
  };
  for (const Case& c : cases) {
    TobFunctionPtr f = CreateCTFunction(*c.requested, u"F", "F", c.type);
    if (!c.result) {
      EXPECT_EQ(f, nullptr) << c.requested->ClassName() << " " << int(c.type);
      continue;
    }
    ASSERT_NE(f, nullptr) << c.requested->ClassName() << " " << int(c.type);
    EXPECT_EQ(&f->GetClass(), c.result) << c.requested->ClassName() << " " << int(c.type);
  }
  EXPECT_TRUE(IsCTFunctionClass(TobCT_Last::Class()));
  EXPECT_TRUE(IsCTFunctionClass(TobCT_Count::Class()));
  EXPECT_TRUE(IsCTFunctionClass(TobCT_Float::Class()));
  EXPECT_FALSE(IsCTFunctionClass(TobCT_Cell::Class()));
  EXPECT_FALSE(IsCTFunctionClass(TobFloatFunc::Class()));
}

TEST_F(CTFuncTest, MaxOfADateIsTheLatestDateAndStillReadsMaxOf) {
  TobFunctionPtr f = CreateCTFunction(TobCT_Max::Class(), u"When", "When", dzDate);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(&f->GetClass(), &TobCT_Last::Class());
  EXPECT_EQ(f->GetDisplayName(), "MaxOf");
  EXPECT_EQ(f->GetFormulaText(), u"MaxOf('When')");
  EXPECT_EQ(CreateCTFunction(TobCT_Min::Class(), u"When", "When", dzDate)->GetFormulaText(), u"MinOf('When')");

  TCrossTabTestHost host;
  auto def = ColumnDef(host, u"When", obtkMax, 0, 0, ctilTotalData, ftDate);
  TobTotalCell cell;
  cell.Totals.push_back(std::make_unique<TctTotal>(*def));
  for (double d : {45000.0, 45010.0, 45005.0}) {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzDate;
    v.SetAsDateTime(d);
    cell.Totals[0]->AddValue(v);
  }
  NodeAs<TobCT_Cell>(f->Args[0])->DataDefIndex = 0;
  EXPECT_DOUBLE_EQ(f->AsDateTime(CTCellCallback(cell)), 45010.0);
  // A number is not a date: null.
  EXPECT_THROW(TobCT_Last(u"X", "X").AsDateTime(CTCellCallback(cell)), EFuncIsNull);
}

TEST_F(CTFuncTest, UnboundReferenceAndCellWithoutValueAreNull) {
  TCrossTabTestHost host;
  auto def = ColumnDef(host, u"Amount", obtkSum);
  TobTotalCell cell;
  cell.Totals.push_back(std::make_unique<TctTotal>(*def));
  TobCT_Sum sum(u"Amount", "Amount");
  EXPECT_THROW(sum.AsFloat(CTCellCallback(cell)), EFuncIsNull);  // unbound
  NodeAs<TobCT_Cell>(sum.Args[0])->DataDefIndex = 0;
  EXPECT_THROW(sum.AsFloat(CTCellCallback(cell)), EFuncIsNull);  // no values yet
  cell.Totals[0]->AddValue(TDozoVariant{[] {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzInteger;
    v.SetAsInteger(7);
    return v;
  }()});
  EXPECT_DOUBLE_EQ(sum.AsFloat(CTCellCallback(cell)), 7.0);
  EXPECT_THROW(sum.AsFloat(), EFuncIsNull);  // no cell handed over: not the one of the last call
  TobCT_Count count(u"Amount", "Amount");
  NodeAs<TobCT_Cell>(count.Args[0])->DataDefIndex = 0;
  // The sum's total read as an integer: a 64-bit sum keeps its low bits.
  EXPECT_EQ(count.AsInteger(CTCellCallback(cell)), 7);
}

TEST_F(CTFuncTest, CountOverTextAndSumOverTextCannotBeCreated) {
  EXPECT_EQ(CreateCTFunction(TobCT_Sum::Class(), u"Name", "Name", dzString), nullptr);
  TobFunctionPtr count = CreateCTFunction(TobCT_Count::Class(), u"Name", "Name", dzString);
  ASSERT_NE(count, nullptr);
  TCrossTabTestHost host;
  auto def = ColumnDef(host, u"Name", obtkCount, 0, 0, ctilTotalData, ftString);
  TobTotalCell cell;
  cell.Totals.push_back(std::make_unique<TctTotal>(*def));
  for (const char* s : {"a", "b", "a"}) {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzString;
    v.AsString = s;
    cell.Totals[0]->AddValue(v);
  }
  NodeAs<TobCT_Cell>(count->Args[0])->DataDefIndex = 0;
  EXPECT_EQ(count->AsInteger(CTCellCallback(cell)), 3);
  // The float view of a text total (the definition's min) is null.
  auto minDef = ColumnDef(host, u"Name", obtkMin, 0, 0, ctilTotalData, ftString);
  cell.Totals.push_back(std::make_unique<TctTotal>(*minDef));
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = dzString;
  v.AsString = "z";
  cell.Totals[1]->AddValue(v);
  TobCT_Min min(u"Name", "Name");
  NodeAs<TobCT_Cell>(min.Args[0])->DataDefIndex = 1;
  EXPECT_THROW(min.AsFloat(CTCellCallback(cell)), EFuncIsNull);
}

TEST_F(CTFuncTest, Int64TotalReadAsFloatAndAsInteger) {
  TCrossTabTestHost host;
  auto def = ColumnDef(host, u"Big", obtkMax, 0, 0, ctilTotalData, ftLargeint);
  TobTotalCell cell;
  cell.Totals.push_back(std::make_unique<TctTotal>(*def));
  const int64_t big = (int64_t{1} << 40) + 5;
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = dzInt64;
  v.SetAsInt64(big);
  cell.Totals[0]->AddValue(v);
  TobCT_Max asFloat(u"Big", "Big");
  NodeAs<TobCT_Cell>(asFloat.Args[0])->DataDefIndex = 0;
  EXPECT_DOUBLE_EQ(asFloat.AsFloat(CTCellCallback(cell)), static_cast<double>(big));
  // The integer family keeps the low 32 bits (bound to the same total).
  TobCT_Count asInteger(u"Big", "Big");
  NodeAs<TobCT_Cell>(asInteger.Args[0])->DataDefIndex = 0;
  EXPECT_EQ(asInteger.AsInteger(CTCellCallback(cell)), 5);
  v.SetAsInt64(-(int64_t{1} << 33) - 1);  // low 32 bits all ones: -1
  cell.Totals[0]->Reset();
  cell.Totals[0]->AddValue(v);
  EXPECT_EQ(asInteger.AsInteger(CTCellCallback(cell)), -1);
}

TEST_F(CTFuncTest, SavedFormulasNameTheRegistryIds) {
  // Ids that differ from the class names still load back into the same classes.
  auto formula = std::make_unique<TobDivide>(std::make_unique<TobCT_Sum>(u"Amount", "Amount"),
                                             std::make_unique<TobCT_Last>(u"When", "When"));
  EXPECT_EQ(formula->GetFormulaText(), u"Sum('Amount') / MaxOf('When')");
  TXmlDocument out;
  TobFuncSaver().SaveFunction(out.CreateDocumentElement(u"FORMULA"), formula.get());
  const std::string xml = WideToUtf8(out.SaveToWide());
  EXPECT_NE(xml.find("\"Sum\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\"Last\""), std::string::npos) << xml;
  TXmlDocument in;
  in.LoadFromWide(out.SaveToWide());
  TobFunctionPtr back = TobFuncLoader().LoadFunction(in.DocumentElement());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(&back->Args[0]->GetClass(), &TobCT_Sum::Class());
  EXPECT_EQ(&back->Args[1]->GetClass(), &TobCT_Last::Class());
}


// The compiled road of a formula definition gives every cell what the tree gives it: the value,
// its type, a null, or the tree's own error where the road hands the cell back.
TEST_F(CTFuncTest, CompiledFormulasAgreeWithTheTreeOnEveryCell) {
  TCrossTabTestHost host;
  TobCrossDataDefs defs;
  int32_t pos = 0;
  auto column = [&](const char16_t* caption, TobTotalKind kind, TFieldType type) {
    defs.Insert(ColumnDef(host, caption, kind, 0, pos++, ctilTotalData, type));
  };
  column(u"A", obtkSum, ftInteger);
  column(u"A", obtkCount, ftInteger);
  column(u"F", obtkSum, ftFloat);
  column(u"Big", obtkMax, ftLargeint);
  column(u"A", obtkAverage, ftInteger);
  column(u"A", obtkDistinctCount, ftInteger);
  column(u"Name", obtkMin, ftString);
  column(u"A", obtkMin, ftInteger);
  const int32_t columns = defs.Count();

  using P = TobFunctionPtr;
  auto sumA = [] { return P(std::make_unique<TobCT_Sum>(u"A", "A")); };
  auto countA = [] { return P(std::make_unique<TobCT_Count>(u"A", "A")); };
  auto distinctA = [] { return P(std::make_unique<TobCT_DistinctCount>(u"A", "A")); };
  auto avgA = [] { return P(std::make_unique<TobCT_Average>(u"A", "A")); };
  auto minA = [] { return P(std::make_unique<TobCT_Min>(u"A", "A")); };
  auto sumF = [] { return P(std::make_unique<TobCT_Sum>(u"F", "F")); };
  auto maxBig = [] { return P(std::make_unique<TobCT_Max>(u"Big", "Big")); };
  auto minName = [] { return P(std::make_unique<TobCT_Min>(u"Name", "Name")); };
  auto sumMissing = [] { return P(std::make_unique<TobCT_Sum>(u"Missing", "Missing")); };
  auto i = [](int32_t v) { return P(std::make_unique<TobIntegerConst>(v)); };
  auto f = [](double v) { return P(std::make_unique<TobFloatConst>(v)); };
  auto plus = [](P a, P b) { return P(std::make_unique<TobPlus>(std::move(a), std::move(b))); };
  auto iplus = [](P a, P b) { return P(std::make_unique<TobIntegerPlus>(std::move(a), std::move(b))); };
  auto minus = [](P a, P b) { return P(std::make_unique<TobMinus>(std::move(a), std::move(b))); };
  auto iminus = [](P a, P b) { return P(std::make_unique<TobIntegerMinus>(std::move(a), std::move(b))); };
  auto mul = [](P a, P b) { return P(std::make_unique<TobMultiply>(std::move(a), std::move(b))); };
  auto imul = [](P a, P b) { return P(std::make_unique<TobIntMultiply>(std::move(a), std::move(b))); };
  auto div = [](P a, P b) { return P(std::make_unique<TobDivide>(std::move(a), std::move(b))); };

  struct Case {
    const char* name;
    P formula;
    bool compiled;
  };
  std::vector<Case> cases;
  cases.push_back({"mean", div(sumA(), countA()), true});
  cases.push_back({"a+f*2", plus(sumA(), mul(sumF(), i(2))), true});
  cases.push_back({"f-a (nulls on either side)", minus(sumF(), sumA()), true});
  cases.push_back({"min-a+a", plus(minus(minA(), sumA()), sumA()), true});
  cases.push_back({"integer count+distinct", iplus(countA(), distinctA()), true});
  cases.push_back({"integer overflow", imul(countA(), i(1 << 30)), true});
  cases.push_back({"integer minus", iminus(distinctA(), i(3)), true});
  cases.push_back({"integer sum of a 32-bit total", iplus(i(-7), countA()), true});
  cases.push_back({"division by zero", div(sumA(), minus(countA(), i(2))), true});
  cases.push_back({"zero by zero", div(minus(countA(), i(2)), minus(countA(), i(2))), true});
  cases.push_back({"float overflow", mul(sumF(), f(1e308)), true});
  cases.push_back({"int64 total", plus(maxBig(), f(0.5)), true});
  cases.push_back({"text total", mul(minName(), i(3)), true});
  cases.push_back({"average", div(avgA(), f(4)), true});
  cases.push_back({"deep chain", plus(plus(plus(plus(sumA(), i(1)), i(2)), i(3)), plus(i(4), plus(i(5), sumF()))), true});
  // Left to the tree: a reference bound to nothing, a float read as an integer, a truncated
  // quotient, a root that is a term.
  cases.push_back({"unbound", plus(sumMissing(), i(1)), false});
  cases.push_back({"float term as integer", iplus(countA(), sumA()), false});
  cases.push_back({"float constant as integer", iplus(countA(), f(1.5)), false});
  cases.push_back({"integer quotient", iplus(div(sumA(), countA()), i(1)), false});
  cases.push_back({"term root", sumA(), false});
  for (Case& c : cases) defs.Insert(std::make_unique<TobCrossDataDef>(host, std::move(c.formula), u"X", 0, pos++));
  defs.BindReferences();
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(defs[columns + static_cast<int32_t>(k)]->CellProgram != nullptr, cases[k].compiled) << cases[k].name;

  auto number = [](uint8_t type, auto set) {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = type;
    set(v);
    return v;
  };
  std::mt19937 rng(17);
  std::vector<std::unique_ptr<TobTotalCell>> cells;
  for (int c = 0; c < 300; ++c) {
    auto cell = std::make_unique<TobTotalCell>();
    for (int32_t d = 0; d < defs.Count(); ++d) cell->Totals.push_back(std::make_unique<TctTotal>(*defs[d]));
    const int k = static_cast<int>(rng() % 5);  // 0: every total is empty
    for (int j = 0; j < k; ++j) {
      const uint32_t r = rng();
      TDozoVariant a = r % 7 == 0 ? TDozoVariant{} : number(dzInteger, [&](TDozoVariant& v) {
        v.SetAsInteger(r % 11 == 0 ? 2000000000 : static_cast<int32_t>(r % 9) - 3);
      });
      TDozoVariant fl = r % 5 == 0 ? TDozoVariant{} : number(dzFloat, [&](TDozoVariant& v) {
        v.SetAsDouble(r % 13 == 0 ? std::nan("") : r % 17 == 0 ? 1e308 : static_cast<double>(r % 100) / 8 - 4);
      });
      TDozoVariant big = number(dzInt64, [&](TDozoVariant& v) { v.SetAsInt64((int64_t{1} << 40) + r % 3); });
      TDozoVariant name = number(dzString, [&](TDozoVariant& v) { v.AsString = std::string(1, static_cast<char>('a' + r % 3)); });
      for (int32_t d = 0; d < columns; ++d) {
        const AnsiString& source = defs[d]->Source->Name;
        cell->Totals[static_cast<size_t>(d)]->AddValue(source == "A" ? a : source == "F" ? fl : source == "Big" ? big : name);
      }
    }
    cell->FinishDistinctCounts(0, defs.Count() - 1);
    cells.push_back(std::move(cell));
  }

  auto outcome = [](auto evaluate) {
    try {
      TDozoVariant v;
      evaluate(v);
      if (v.IsNull) return std::string("null type ") + std::to_string(v.DataType);
      if (v.DataType == dzInteger) return "int " + std::to_string(v.AsInteger());
      const double d = v.AsDouble();
      return "type " + std::to_string(v.DataType) + " " + (std::isnan(d) ? std::string("nan") : std::to_string(d));
    } catch (const Exception& e) {
      return std::string("raises ") + e.ClassName() + " " + WideToAnsi(e.Message());
    }
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const int32_t index = columns + static_cast<int32_t>(k);
    const TobCrossDataDef& def = *defs[index];
    int compiledCells = 0;
    for (const auto& cell : cells) {
      const std::string tree = outcome([&](TDozoVariant& v) {
        if (!TobFunction::ReadDozoValue(*def.Formula, CTCellCallback(*cell), v)) v = TDozoVariant{};
      });
      EXPECT_EQ(outcome([&](TDozoVariant& v) { v = cell->GetTotalValue(index); }), tree) << cases[k].name;
      if (!def.CellProgram) continue;
      TDozoVariant v;
      if (!def.CellProgram->Run(*cell, v)) continue;
      ++compiledCells;
      EXPECT_EQ(outcome([&](TDozoVariant& out) { out = v; }), tree) << cases[k].name;
    }
    // The compiled road answers cells itself (the others raise or overflow in the tree).
    if (cases[k].compiled) {
      EXPECT_GT(compiledCells, 20) << cases[k].name;
    }
  }
}
}  // namespace
}  // namespace dozo
