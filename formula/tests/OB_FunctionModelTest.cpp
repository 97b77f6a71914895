// The node model: formula texts, structural equality, clones, the evaluation callback, the
// families' representations, data dependency, captions and the module helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "FormulaTestNodes.h"
#include "RtlNumbers.h"

namespace dozo {
namespace {
using namespace dozo::test;

// A leaf that reads the data source's fields.
class TobTestField : public TobFloat {
  DOZO_FUNC_CLASS(TobTestField, TobFloat)
  uint8_t GetDataDependency() const override { return 2; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override {
    out = 0;
    return true;
  }
};
DOZO_FUNC_CLASS_IMPL(TobTestField, TobFloat)

// A grid reference: refuses to be carried into another grid and re-binds itself when cloned.
class TobTestGridRef : public TobFloat {
  DOZO_FUNC_CLASS(TobTestGridRef, TobFloat)
  uint8_t GetDataDependency() const override { return 2; }
  uint8_t GetDataDependency(const TobGridMoveInfo& info) const override {
    return info.Source == info.Target ? mdCarried : mdNotCarried;
  }
  TobFunctionPtr Clone(const TobGridMoveInfo& info) const override {
    auto copy = TobFunction::Clone(info);
    static_cast<TobTestGridRef&>(*copy).BoundTo = info.Target;
    return copy;
  }
  using TobFunction::Clone;
  void* BoundTo = nullptr;
  bool TryAsFloat(TobEvalCallback cb, double& out) override {
    out = 0;
    return true;
  }
};
DOZO_FUNC_CLASS_IMPL(TobTestGridRef, TobFloat)

// Stand-ins named as two of the date-part classes (recognised by class name and ancestry).
class TobYearOf : public TobInteger {
  DOZO_FUNC_CLASS(TobYearOf, TobInteger)
};
class TobFiscalYearOf : public TobYearOf {
  DOZO_FUNC_CLASS(TobFiscalYearOf, TobYearOf)
};
DOZO_FUNC_CLASS_IMPL(TobYearOf, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobFiscalYearOf, TobYearOf)

TEST(FunctionModel, DatePartFunctions) {
  EXPECT_TRUE(IsDatePartFunction(Make<TobYearOf>().get()));
  EXPECT_TRUE(IsDatePartFunction(Make<TobFiscalYearOf>().get()));
  EXPECT_FALSE(IsDatePartFunction(Make<TobPlus>().get()));
  EXPECT_FALSE(IsDatePartFunction(nullptr));
}

TEST(FunctionModel, FormulaTexts) {
  struct {
    TobFunctionPtr f;
    const char* text;
  } cases[] = {
      {Make<TobPlus>(Make<TobPlus>(I(1), I(2)), I(3)), "1 + 2 + 3"},
      {Make<TobMinus>(I(1), Make<TobMinus>(I(2), I(3))), "1 - (2 - 3)"},
      {Make<TobEqual>(Make<TobOr>(B(true), B(false)), B(true)), "(\"TRUE\" OR \"FALSE\") == \"TRUE\""},
      {Make<TobPlus>(I(1), Make<TobMultiply>(I(2), I(3))), "1 + 2 * 3"},
      {Make<TobMultiply>(Make<TobPlus>(I(1), I(2)), I(3)), "(1 + 2) * 3"},
      {Make<TobGreater>(Make<TobPlus>(I(1), I(2)), I(3)), "1 + 2 > 3"},
      {Make<TobPower>(I(2), I(3)), "(2) ^ (3)"},
      {Make<TobIntDivide>(I(7), I(2)), "7 / 2"},
      {Make<TobRemainder>(I(7), I(2)), "7 % 2"},
      {Make<TobNot>(Make<TobGreater>(I(1), I(2))), "!(1 > 2)"},
      {Make<TobNot>(Make<TobMin>(I(1), I(2))), "! Min(1, 2)"},
      {Make<TobAnd>(B(true), B(false)), "\"TRUE\" AND \"FALSE\""},
      {Make<TobOr>(Make<TobAnd>(B(true), B(false)), B(true)), "\"TRUE\" AND \"FALSE\" OR \"TRUE\""},
      {Make<TobXor>(B(true), B(false)), "\"TRUE\" xor \"FALSE\""},
      {Make<TobEqual>(S("a"), WS(u"b")), "\"a\" == \"b\""},
      {Make<TobNotEqual>(I(1), F(2.5)), "1 != 2.5"},
      {Make<TobLessOrEqual>(I(1), I(2)), "1 <= 2"},
      {Make<TobBetween>(I(5), I(1), I(9)), "Between(5, 1, 9)"},
      {Make<TobLike>(S("a"), S("b*"), false), "Like(\"a\", \"b*\", \"FALSE\")"},
      {Make<TobNotLike>(S("a"), S("b*"), true), "not like(\"a\", \"b*\", \"TRUE\")"},
      {Make<TobIsBlank>(S("")), "IsBlank(\"\")"},
      {Make<TobIf>(B(true), I(1), I(2)), "If(\"TRUE\", 1, 2)"},
      {Make<TobMax>(F(1.5), I(-2)), "Max(1.5, -2)"},
      {Make<TobWideMvMerge>(S("a"), S("b")), "WideMvMerge(\"a\", \"b\")"},
      {Make<TobVariantConst>(Variant(AnsiString("x"))), "VariantConst(\"x\", 256)"},
      {Make<TobVariantConst>(Variant(int32_t(4))), "VariantConst(\"4\", 3)"},
      // Missing arguments print as "(...)".
      {Make<TobPlus>(), "(...) + (...)"},
      {Make<TobMin>(I(1)), "Min(1, (...))"},
      {Make<TobBetween>(I(1)), "Between(1, (...), (...))"},
      {Make<TobNot>(), "!(...)"},
  };
  for (auto& c : cases) EXPECT_EQ(Utf8(c.f->GetFormulaText()), c.text) << c.f->GetId();
}

TEST(FunctionModel, FloatConstantTextReadsBack) {
  // Values with at most two decimals print as before (a whole value keeps ".0", so that it reads
  // back as a float); others print their shortest exact text. The parser tests read them back.
  struct {
    double v;
    const char* text;
  } cases[] = {{2, "2.0"},          {2.5, "2.5"}, {0.13, "0.13"}, {-1.25, "-1.25"}, {0.125, "0.125"},
               {1.0 / 3, "0.3333333333333333"}, {123456.789, "123456.789"}, {1e-7, "1e-07"}};
  for (const auto& c : cases) {
    const WideString text = TobFloatConst(c.v).GetFormulaText();
    EXPECT_EQ(Utf8(text), c.text);
    EXPECT_EQ(StrToFloat(std::u16string_view(text)), c.v) << c.text;
  }
  for (double v : {0.1 + 0.2, M_PI, 1e20, 5e-324, -2.675, 1.005, 1e15 + 0.3}) {
    const WideString text = FloatConstText(v);
    EXPECT_EQ(StrToFloat(std::u16string_view(text)), v) << Utf8(text);
  }
}

TEST(FunctionModel, StructuralEquality) {
  auto a = Make<TobPlus>(I(1), I(2));
  EXPECT_TRUE(a->IsEqual(Make<TobPlus>(I(1), I(2)).get()));
  EXPECT_FALSE(a->IsEqual(Make<TobPlus>(I(2), I(1)).get()));
  EXPECT_FALSE(a->IsEqual(Make<TobIntegerPlus>(I(1), I(2)).get()));
  EXPECT_FALSE(a->IsEqual(Make<TobPlus>(I(1)).get()));
  EXPECT_FALSE(a->IsEqual(nullptr));
  EXPECT_TRUE(Make<TobPlus>(nullptr, I(2))->IsEqual(Make<TobPlus>(nullptr, I(2)).get()));
  EXPECT_FALSE(Make<TobPlus>(nullptr, I(2))->IsEqual(Make<TobPlus>(I(1), I(2)).get()));
  EXPECT_TRUE(F(1.5)->IsEqual(F(1.5).get()));
  EXPECT_FALSE(S("a")->IsEqual(S("A").get()));
  EXPECT_FALSE(WS(u"a")->IsEqual(S("a").get()));
  EXPECT_FALSE(B(true)->IsEqual(B(false).get()));
  EXPECT_TRUE(Make<TobVariantConst>(Variant(int32_t(3)))->IsEqual(Make<TobVariantConst>(Variant(3.0)).get()));
  EXPECT_FALSE(Make<TobVariantConst>(Variant(u"x"))->IsEqual(Make<TobVariantConst>(Variant(3.0)).get()));
  EXPECT_TRUE(Make<TobVariantConst>(Variant::Null())->IsEqual(Make<TobVariantConst>(Variant::Null()).get()));
}

TEST(FunctionModel, CloneIsDeepAndKeepsClassAndValues) {
  auto tree = Make<TobIf>(Make<TobLess>(F(0.25), I(3)), S("yes"), Make<TobWideMvMerge>(WS(u"w"), B(true)));
  TobFunctionPtr copy = tree->Clone();
  EXPECT_EQ(&copy->GetClass(), &TobIf::Class());
  EXPECT_TRUE(copy->IsEqual(tree.get()));
  EXPECT_NE(copy->Args.GetItem(0), tree->Args.GetItem(0));
  static_cast<TobStringConst*>(copy->Args.GetItem(1))->Value = "no";
  EXPECT_FALSE(copy->IsEqual(tree.get()));
  EXPECT_EQ(tree->AsVariant().AsAnsiString(), "yes");
  auto rn = std::make_unique<TobRecordNumber>();
  rn->Value = 12;
  EXPECT_EQ(static_cast<TobRecordNumber&>(*rn->Clone()).Value, 12);
  auto withNull = Make<TobPlus>(nullptr, I(1));
  EXPECT_EQ(withNull->Clone()->Args.GetItem(0), nullptr);
}

// A leaf with a given number of values at the current position.
class TobTestCount : public TobInteger {
  DOZO_FUNC_CLASS(TobTestCount, TobInteger)
  int32_t count = 0;
  int32_t GetValueCount(TobEvalCallback) override { return count; }
  bool TreatsListAsWhole() const override { return count > 2; }
};
DOZO_FUNC_CLASS_IMPL(TobTestCount, TobInteger)

TEST(FunctionModel, WalksAndValueCounts) {
  auto c3 = std::make_unique<TobTestCount>();
  c3->count = 3;
  auto c1 = std::make_unique<TobTestCount>();
  c1->count = 1;
  auto tree = Make<TobPlus>(Make<TobMultiply>(std::move(c1), I(2)), std::move(c3));
  EXPECT_EQ(tree->GetValueCount({}), 3);
  EXPECT_TRUE(tree->TreatsListAsWhole());
  EXPECT_EQ(Make<TobPlus>(I(1), I(2))->GetValueCount({}), 0);
  EXPECT_FALSE(Make<TobPlus>(I(1), I(2))->TreatsListAsWhole());
  std::vector<std::string_view> order;
  tree->ForEachNode([&](TobFunction& n) { order.push_back(n.GetClass().Id()); });
  EXPECT_EQ(order, (std::vector<std::string_view>{"Plus", "Multiply", "TestCount", "IntegerConst", "TestCount"}));
  int visited = 0;
  Make<TobPlus>(nullptr, I(1))->ForEach([](TobFunction&, void* data) { ++*static_cast<int*>(data); }, &visited);
  EXPECT_EQ(visited, 2);  // a missing argument is skipped
}

TEST(FunctionModel, DataDependency) {
  EXPECT_EQ(Make<TobPlus>(I(1), I(2))->GetDataDependency(), 0);
  EXPECT_EQ(Make<TobPlus>(I(1), Make<TobMultiply>(I(2), Make<TobTestField>()))->GetDataDependency(), 2);
}

TEST(FunctionModel, MoveDependencyMapsEngineLevelsExplicitly) {
  int gridA = 0, gridB = 0;
  const TobGridMoveInfo toOther{0, &gridA, &gridB}, toSelf{0, &gridA, &gridA};
  struct Case {
    const char* name;
    TobFunctionPtr f;
    uint8_t engine, other, self;
  };
  Case cases[] = {
      {"constants", Make<TobPlus>(I(1), I(2)), 0, mdCarried, mdCarried},
      // The engine's 2 (reads the data source's fields) is "values only" when carried.
      {"field term", Make<TobPlus>(I(1), Make<TobMultiply>(I(2), Make<TobTestField>())), 2, mdValuesOnly,
       mdValuesOnly},
      // A grid reference's own answer wins over its engine level 2, and 2 (not carried) dominates.
      {"grid ref", Make<TobPlus>(Make<TobTestField>(), Make<TobTestGridRef>()), 2, mdNotCarried, mdValuesOnly},
      {"grid ref alone", Make<TobMultiply>(I(2), Make<TobTestGridRef>()), 2, mdNotCarried, mdCarried},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f->GetDataDependency(), c.engine) << c.name;
    EXPECT_EQ(c.f->GetDataDependency(toOther), c.other) << c.name;
    EXPECT_EQ(c.f->GetDataDependency(toSelf), c.self) << c.name;
  }
  EXPECT_EQ(MoveDependencyOfDataDependency(1), mdCarried);
}

TEST(FunctionModel, CloneWithMoveInfoReachesEveryNode) {
  int grid = 0;
  auto f = Make<TobPlus>(I(4), Make<TobMultiply>(I(2), Make<TobTestGridRef>()));
  auto copy = f->Clone(TobGridMoveInfo{0, nullptr, &grid});
  EXPECT_TRUE(copy->IsEqual(f.get()));
  EXPECT_EQ(static_cast<TobTestGridRef&>(copy->Arg(1).Arg(1)).BoundTo, &grid);
  EXPECT_EQ(static_cast<TobTestGridRef&>(f->Clone()->Arg(1).Arg(1)).BoundTo, nullptr);
  EXPECT_EQ(copy->AsFloat(), 4.0);
}

// A data source: the row goes into record numbers, values into variables.
struct TestSource {
  int32_t row = 0;
  double x = 0;
  int calls = 0;
  void OnEval(TobFunction& node) {
    ++calls;
    if (auto* r = dynamic_cast<TobRecordNumber*>(&node)) r->Value = row;
    if (auto* v = dynamic_cast<TobFloatVariable*>(&node)) v->Value = x;
    if (auto* w = dynamic_cast<TobWideStringVariable*>(&node)) w->Value = u"w" + IntToStrW(row);
    SetValuePosition(node, TobMvPosition{0, row});
  }
};

TEST(FunctionModel, EvaluationThroughTheCallback) {
  TestSource src;
  const TobEvalCallback cb = TobEvalCallback::Of<&TestSource::OnEval>(&src);
  auto tree = Make<TobPlus>(Make<TobRecordNumber>(), Make<TobMultiply>(Make<TobFloatVariable>(), I(2)));
  for (int32_t row = 0; row < 3; ++row) {
    src.row = row;
    src.x = row * 0.5;
    EXPECT_EQ(tree->AsFloat(cb), row + row * 1.0);
  }
  EXPECT_EQ(src.calls, 6);
  // Variables without a callback give their stored value.
  TobFloatVariable var;
  var.Value = 4.5;
  EXPECT_EQ(var.AsFloat(), 4.5);
  // The record number and the wide-string variable need a callback: a clear error, no crash.
  TobRecordNumber rn;
  EXPECT_EQ(rn.Value, -1);
  EXPECT_THROW(rn.AsInteger(), EFuncException);
  TobWideStringVariable wv;
  EXPECT_THROW(wv.AsWideString(), EFuncException);
  src.row = 7;
  EXPECT_EQ(Utf8(wv.AsWideString(cb)), "w7");
  TobIntegerConst node(1);
  const TobMvPosition pos = GetValuePosition(node, cb);
  EXPECT_EQ(pos.Mode, 0);
  EXPECT_EQ(pos.ItemIndex, 7);
}

TEST(FunctionModel, FamilyRepresentations) {
  TDozoVariant v = S("")->AsDozoValue();
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzString);
  v = WS(u"")->AsDozoValue();
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(v.DataType, dzWideString);
  v = S("ab")->AsDozoValue();
  EXPECT_FALSE(v.IsNull);
  EXPECT_EQ(v.AsString, "ab");
  EXPECT_EQ(I(5)->AsDozoValue().DataType, dzInteger);
  EXPECT_EQ(F(5)->AsDozoValue().DataType, dzFloat);
  EXPECT_EQ(I(5)->AsFloat(), 5.0);
  EXPECT_EQ(I(5)->AsString(), "5");
  EXPECT_EQ(B(true)->AsString(), "True");
  EXPECT_EQ(Utf8(WS(u"\u00E9")->AsWideString()), "\u00E9");
  EXPECT_EQ(Make<TobVariantConst>(Variant(int32_t(3)))->AsDozoValue().DataType, dzInteger);
  EXPECT_EQ(Utf8(Make<TobVariantConst>(Variant(2.5))->AsWideString()), "2.5");
  // A Null Variant constant signals null; its Dozo value is flagged.
  auto nullConst = Make<TobVariantConst>(Variant::Null());
  EXPECT_THROW(nullConst->AsVariant(), EFuncIsNull);
  TDozoVariant d;
  d.IsNull = false;
  EXPECT_THROW(nullConst->AsDozoValue({}, d), EFuncIsNull);
  EXPECT_TRUE(d.IsNull);
  // Getters a family does not have are an error, not a wrong value.
  EXPECT_THROW(S("a")->AsFloat(), EAbstractError);
  EXPECT_THROW(I(1)->AsBoolean(), EAbstractError);
  // A float's integer form outside 32 bits is an invalid operation.
  EXPECT_THROW(F(1e12)->AsInteger(), EInvalidOp);
  EXPECT_EQ(F(1e12)->AsVariant().AsDouble(), 1e12);
}

TEST(FunctionModel, ClassOperationsAndIds) {
  TobFuncCatalog catalog;
  CollectCoreFunctions(catalog);
  for (const TobFuncRegistration& row : FunctionRegistrationTable()) {
    const TobFuncClass* c = catalog.Find(row.Id);
    if (!c) continue;
    EXPECT_EQ(c->ClassName(), "Tob" + std::string(row.Id));
    EXPECT_EQ(c->Prototype().GetId(), row.Id);
    EXPECT_EQ(c->New()->GetClass().ClassName(), c->ClassName());
  }
  EXPECT_EQ(TobPlus().GetCompactName(), "+");
  EXPECT_EQ(TobIntDivide().GetCompactName(), "/");
  EXPECT_EQ(TobEqual().GetCompactName(), "==");
  EXPECT_EQ(TobGreaterOrEqual().GetCompactName(), ">=");
  EXPECT_EQ(TobIsNotBlank().GetCompactName(), "IsNotBlank");
  EXPECT_EQ(TobLike().GetArgCount(), 3);
  EXPECT_TRUE(TobLike().HasDefaultArg(2));
  EXPECT_FALSE(TobLike().HasDefaultArg(1));
  EXPECT_EQ(TobPower().GetCategory(), fcMathOperators);
  EXPECT_EQ(TobIfDateTime().GetCategory(), fcDateTime);
  EXPECT_EQ(TobIfStr().GetCategory(), fcText);
  EXPECT_EQ(TobIf().GetCategory(), fcLogical);
  EXPECT_EQ(TobIntegerPlus().GetResultDozoType(), dzInteger);
  EXPECT_TRUE(TobIntegerConst().IsConst());
  EXPECT_FALSE(TobPlus().IsConst());
  EXPECT_THROW(TobNumeric::Class().New(), EAbstractError);
}

TEST(FunctionModel, CaptionsAndSyntax) {
  EXPECT_EQ(TobPlus().GetArgName(0), "Number1");
  EXPECT_EQ(TobPlus().GetArgName(1), "Number2");
  EXPECT_EQ(TobPlus().GetArgCaption(0), "Number1");
  EXPECT_EQ(TobRemainder().GetArgCaption(1), "Number2: Integer");
  EXPECT_EQ(TobPower().GetArgName(1), "Exponent");
  EXPECT_EQ(TobLike().GetArgCaption(2), "Case sensitive: Boolean (default \"FALSE\")");
  EXPECT_EQ(TobIf().GetArgCaption(0), "Logical test: Boolean");
  EXPECT_EQ(TobEqual().GetArgTypeName(0), "Value");
  EXPECT_EQ(Utf8(GetSyntaxText(TobPlus::Class())), "");
  EXPECT_EQ(Utf8(GetSyntaxText(TobMin::Class())), "Min(Number1, Number2)");
  EXPECT_EQ(Utf8(GetSyntaxText(TobNot::Class())), "! Boolean");
  EXPECT_EQ(Utf8(GetSyntaxText(TobEqual::Class())), "Value1 == Value2");
  EXPECT_EQ(Utf8(GetArgFieldTypeName(TobIntDivide::Class(), 0)), "Integer");
}

TEST(FunctionModel, FieldTypeNames) {
  const std::pair<uint8_t, const char*> cases[] = {
      {1, "String"}, {2, "Integer"}, {14, "Integer"}, {5, "Boolean"}, {7, "Number"}, {9, "Date"},
      {10, "Time"}, {11, "DateTime"}, {16, "Memo"}, {24, "Wide string"}, {25, "Int64"}, {32, ""},
      {0, ""}, {128 + 3, "Integer"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(Utf8(FieldTypeName(code)), name) << int(code);
}

TEST(FunctionModel, HexAndFloatTextHelpers) {
  EXPECT_EQ(HexEncodeWide(u"A\u00E9"), "004100E9");
  EXPECT_EQ(Utf8(HexDecodeWide("004100E9")), "A\u00E9");
  EXPECT_EQ(Utf8(HexDecodeWide("004100e9FF")), "A\u00E9");  // a short last group is dropped
  EXPECT_EQ(Utf8(HexDecodeWide("abc")), "");
  EXPECT_EQ(Utf8(HexDecodeWide("00G1")), "00G1");  // not hexadecimal: the input unchanged
  double v = 0;
  EXPECT_TRUE(TryStrToFloatAnySep(std::string_view("1,5"), v));
  EXPECT_EQ(v, 1.5);
  EXPECT_TRUE(TryStrToFloatAnySep(std::u16string_view(u"2.25"), v));
  EXPECT_EQ(v, 2.25);
  EXPECT_FALSE(TryStrToFloatAnySep(std::string_view("x"), v));
}

TEST(FunctionModel, ConstantParameters) {
  TobIntegerConst i(3);
  EXPECT_EQ(Utf8(i.GetParams()[0].Value), "3");
  i.SetParams({{u"Value", u"12a"}});
  EXPECT_EQ(i.Value, 3);
  i.SetParams({{u"Id", u"IntegerConst"}, {u"Value", u"-7"}});
  EXPECT_EQ(i.Value, -7);
  TobFloatConst f(1.23456);
  EXPECT_EQ(Utf8(f.GetParams()[0].Value), "1.23456");  // exact; the 4-decimal form still reads
  f.SetParams({{u"Value", u"1.2346"}});
  EXPECT_EQ(f.Value, 1.2346);
  f.SetParams({{u"Value", u"1,5"}});
  EXPECT_EQ(f.Value, 1.5);
  f.SetParams({{u"Value", u"abc"}});
  EXPECT_EQ(f.Value, 1.5);
  TobBooleanConst b(true);
  EXPECT_EQ(Utf8(b.GetParams()[0].Value), "1");
  b.SetParams({{u"Value", u"x"}});
  EXPECT_TRUE(b.Value);
  b.SetParams({{u"Value", u"0"}});
  EXPECT_FALSE(b.Value);
  TobVariantConst vc(Variant::Null());
  EXPECT_EQ(Utf8(vc.GetParams()[0].Value), "NULL_VALUE");
  vc.SetParams({{u"Value", u"abc"}});
  EXPECT_EQ(vc.Value.VarType(), varOleStr);
  vc.SetParams({{u"Value", u"NULL_VALUE"}});
  EXPECT_TRUE(vc.Value.IsNull());
  TobWideStringConst w(u"\u00E9");
  EXPECT_EQ(Utf8(w.GetParams()[0].Value), "00E9");
  TobWideStringConst w2;
  w2.SetParams(w.GetParams());
  EXPECT_TRUE(w2.IsEqual(&w));
}

}  // namespace
}  // namespace dozo
