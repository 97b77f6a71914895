#include "ScriptEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dozo;

namespace {

std::string U8(const WideString& w) { return WideToUtf8(w); }

// The value of one expression, through the calculated-field program shape.
Variant EvalExpr(const WideString& expr, const TScriptUnit* parent = &GlobalScriptUnit()) {
  TScript s(parent);
  s.SetLines(u"function F: Variant; begin Result := " + expr + u"; end; begin end.");
  if (!s.Compile()) throw EScriptError(s.ErrorMsg());
  return s.CallFunction(u"F");
}

struct ExprCase {
  const char16_t* expr;
  Variant expected;
};

void ExpectSame(const Variant& got, const Variant& want, const std::string& what) {
  EXPECT_EQ(got.VarType(), want.VarType()) << what << " gave " << U8(VarToWideStr(got));
  if (!want.IsNull()) {
    EXPECT_TRUE(VarSameValue(got, want)) << what << " gave " << U8(VarToWideStr(got)) << ", expected "
                                         << U8(VarToWideStr(want));
  }
}

TEST(ScriptEngineTest, ExpressionValues) {
  const Variant null = Variant::Null();
  const ExprCase cases[] = {
      // precedence and associativity
      {u"1 + 2 * 3", int32_t{7}},
      {u"(1 + 2) * 3", int32_t{9}},
      {u"2 - 3 - 4", int32_t{-5}},
      {u"24 div 4 div 2", int32_t{3}},
      {u"1 + 2 = 3", true},
      {u"not False and False", false},
      {u"True or False and False", true},
      {u"-2 * 3", int32_t{-6}},
      {u"- -2", int32_t{2}},
      {u"+5", int32_t{5}},
      {u"2 * (3 + 4) mod 5", int32_t{4}},
      // arithmetic
      {u"7 div 2", int32_t{3}},
      {u"-7 div 2", int32_t{-3}},
      {u"7 mod 3", int32_t{1}},
      {u"7 / 2", 3.5},
      {u"1.5 + 1", 2.5},
      {u"2E3", 2000.0},
      {u"1.5e-1 * 10", 1.5},
      {u"2147483647 + 1", int64_t{2147483648LL}},
      {u"9223372036854775807 + 1", 9223372036854775808.0},
      {u"99999999999999999999", 1e20},
      {u"6 and 3", int32_t{2}},
      {u"6 or 3", int32_t{7}},
      {u"6 xor 3", int32_t{5}},
      {u"not 0", int32_t{-1}},
      {u"True + 1", int32_t{0}},
      // comparisons (texts compare case-sensitively)
      {u"1 < 2", true},
      {u"2 <= 2", true},
      {u"3 >= 4", false},
      {u"1 <> 1.0", false},
      {u"'a' < 'b'", true},
      {u"'B' = 'b'", false},
      {u"True xor True", false},
      // text
      {u"'a' + 'b'", WideString(u"ab")},
      {u"'n=' + 1", WideString(u"n=1")},
      {u"1 + '2'", WideString(u"12")},
      {u"'it''s'", WideString(u"it's")},
      {u"''", WideString()},
      {u"'x' + 1.5", WideString(u"x1.5")},
      {u"'1' - 1", 0.0},
      // Null
      {u"Null", null},
      {u"Null + 1", null},
      {u"'a' + Null", null},
      {u"Null * 2", null},
      {u"2 / Null", null},
      {u"-Null", null},
      {u"not Null", null},
      {u"Null = Null", true},
      {u"Null = 1", false},
      {u"Null <> 1", true},
      {u"Null < 1", null},
      {u"Null and True", null},
      {u"True and Null", null},
      {u"False and Null", false},
      {u"True or Null", true},
      // comments and case
      {u"1 { a comment } + // to the end of the line\n 2", int32_t{3}},
      {u"1 {multi\nline} * 4", int32_t{4}},
      {u"TRUE AnD true", true},
      {u"7 DIV 2 MoD 2", int32_t{1}},
      {u"nUlL", null},
  };
  for (const ExprCase& c : cases) {
    SCOPED_TRACE(U8(c.expr));
    ExpectSame(EvalExpr(c.expr), c.expected, U8(c.expr));
  }
}

// Comparisons are one level and associate to the left, like the additive and multiplicative
// levels: a chain reads as the comparisons taken from the left.
TEST(ScriptEngineTest, ComparisonChainsAssociateToTheLeft) {
  const struct {
    const char16_t* chain;
    const char16_t* grouped;
  } cases[] = {
      {u"1 < 2 = True", u"(1 < 2) = True"},
      {u"1 = 1 = 1", u"(1 = 1) = 1"},
      {u"1 < 2 < 3", u"(1 < 2) < 3"},
      {u"3 > 2 <> False", u"(3 > 2) <> False"},
      {u"1 + 1 = 2 = True", u"((1 + 1) = 2) = True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.chain));
    ExpectSame(EvalExpr(c.chain), EvalExpr(c.grouped), U8(c.chain));
  }
  ExpectSame(EvalExpr(u"1 < 2 = True"), Variant(true), "1 < 2 = True");
}

TEST(ScriptEngineTest, DatesStayDates) {
  TScriptUnit unit;
  unit.AddMethod(u"function Day0: TDateTime", [](const WideString&, const Variant&) { return Variant(45000.0); });
  const Variant d = EvalExpr(u"Day0 + 1.5", &unit);
  EXPECT_EQ(d.VarType(), varDate);
  EXPECT_DOUBLE_EQ(d.AsDouble(), 45001.5);
  ExpectSame(EvalExpr(u"Day0 - 1", &unit), Variant::FromDateTime(44999), "date - number");
  ExpectSame(EvalExpr(u"Day0 - Day0", &unit), 0.0, "date - date");
}

// The two shapes the calculated fields of the view dataset compile.
TEST(ScriptEngineTest, ValueShapeConvertsResultToItsType) {
  struct Case {
    const char16_t* type;
    const char16_t* expr;
    Variant expected;
  };
  const Case cases[] = {
      {u"Double", u"2 * 3", 6.0},
      {u"TDateTime", u"45000", Variant::FromDateTime(45000)},
      {u"String", u"12", WideString(u"12")},
      {u"Double", u"Null", Variant::Null()},
  };
  for (const Case& c : cases) {
    TScript s;
    s.SetLines(WideString(u"function __frxDS_Filter: ") + c.type + u"; begin Result := " + c.expr +
               u"; end; begin end.");
    ASSERT_TRUE(s.Compile()) << U8(s.ErrorMsg());
    ExpectSame(s.CallFunction(u"__frxDS_Filter"), c.expected, U8(c.type));
  }
}

struct Recorder {
  std::vector<std::pair<WideString, std::vector<Variant>>> calls;
  TScriptCallback Callback() {
    return [this](const WideString& name, const Variant& args) {
      std::vector<Variant> a;
      for (int i = args.LowBound(); i <= args.HighBound(); ++i) a.push_back(args[i]);
      calls.emplace_back(name, a);
      return Variant();
    };
  }
};

TEST(ScriptEngineTest, StatementShapeCallsProceduresWithDefaults) {
  Recorder rec;
  TScript s;
  s.AddMethod(u"procedure CalcColSum(FieldName: String; GroupField: String = '')", rec.Callback());
  s.AddMethod(u"procedure CalcColCnt(GroupField: String = ''; DontReset: Boolean = False)", rec.Callback());
  s.SetLines(
      u"function __frxDS_Filter: Boolean; begin calccolsum('Amount', 'Region'); CalcColSum('Amount');; "
      u"CalcColCnt; CALCCOLCNT(); CalcColCnt('R', 1); Result := True; end; begin end.");
  ASSERT_TRUE(s.Compile()) << U8(s.ErrorMsg());
  ExpectSame(s.CallFunction(u"__FRXDS_FILTER"), true, "result");
  ASSERT_EQ(rec.calls.size(), 5u);
  const WideString names[] = {u"CALCCOLSUM", u"CALCCOLSUM", u"CALCCOLCNT", u"CALCCOLCNT", u"CALCCOLCNT"};
  const std::vector<Variant> args[] = {
      {WideString(u"Amount"), WideString(u"Region")},
      {WideString(u"Amount"), WideString()},
      {WideString(), false},
      {WideString(), false},
      {WideString(u"R"), true},  // 1 converted to the Boolean parameter
  };
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(U8(rec.calls[i].first), U8(names[i]));
    ASSERT_EQ(rec.calls[i].second.size(), args[i].size()) << i;
    for (size_t j = 0; j < args[i].size(); ++j) ExpectSame(rec.calls[i].second[j], args[i][j], std::to_string(i));
  }
}

TEST(ScriptEngineTest, IfThenElseAndBlocks) {
  struct Case {
    const char16_t* body;
    Variant expected;
  };
  const Case cases[] = {
      {u"if 1 > 2 then Result := 'a' else Result := 'b'", WideString(u"b")},
      {u"if 1 < 2 then Result := 'a' else Result := 'b'", WideString(u"a")},
      {u"if Null then Result := 'a' else Result := 'b'", WideString(u"b")},
      {u"Result := 'x'; if False then Result := 'a'", WideString(u"x")},
      // else belongs to the nearest if
      {u"Result := 'x'; if False then if True then Result := 'a' else Result := 'b'", WideString(u"x")},
      {u"if True then begin Result := 1; Result := Result + 1; end else Result := 0", int32_t{2}},
      {u"if True then else Result := 1", Variant::Null()},
      {u"begin begin ; end; end", Variant::Null()},
  };
  for (const Case& c : cases) {
    TScript s;
    s.SetLines(WideString(u"function F: Variant;\nbegin\n") + c.body + u";\nend;\nbegin\nend.");
    ASSERT_TRUE(s.Compile()) << U8(c.body) << ": " << U8(s.ErrorMsg());
    ExpectSame(s.CallFunction(u"f"), c.expected, U8(c.body));
  }
}

TEST(ScriptEngineTest, RegisteredRoutinesTakeDefaultsConversionsAndParents) {
  TScriptUnit parent;
  WideString lastName;
  parent.AddMethod(u"function Pad(const S: String; N: Integer = 3; C: String = '*'): String",
                   [&](const WideString& name, const Variant& a) {
                     lastName = name;
                     EXPECT_EQ(a.LowBound(), 0);
                     EXPECT_EQ(a[1].VarType(), varInteger);
                     WideString s = a[0].AsWideString();
                     while (static_cast<int>(s.size()) < a[1].AsInteger()) s = a[2].AsWideString() + s;
                     return Variant(s);
                   });
  parent.AddMethod(u"function Seven: Integer", [](const WideString&, const Variant& a) {
    EXPECT_EQ(a.HighBound(), -1);
    return Variant(WideString(u"7"));  // converted to the result type
  });
  parent.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                   [](const WideString&, const Variant& a) { return a[0].AsBoolean() ? a[1] : a[2]; });
  parent.AddMethod(u"function IsNull(V: Variant): Boolean",
                   [](const WideString&, const Variant& a) { return Variant(a[0].IsNull()); });
  const ExprCase cases[] = {
      {u"Pad('7')", WideString(u"**7")},
      {u"Pad(7, 2.0)", WideString(u"*7")},
      {u"Pad('7', 4, '0')", WideString(u"0007")},
      {u"Seven * 2", int32_t{14}},
      {u"Seven() + 1", int32_t{8}},
      {u"IIF(1 > 0, 'y', 'n')", WideString(u"y")},
      {u"IIF('False', 'y', 1)", int32_t{1}},
      {u"IsNull(Null)", true},  // Null reaches the routine as it is
      {u"iif(isnull(1), 1, Pad('', 1))", WideString(u"*")},
  };
  for (const ExprCase& c : cases) ExpectSame(EvalExpr(c.expr, &parent), c.expected, U8(c.expr));
  EXPECT_EQ(U8(lastName), "PAD");

  // The script's own routines come before its parent's.
  TScript s(&parent);
  s.AddMethod(u"function Seven: Integer", [](const WideString&, const Variant&) { return Variant(int32_t{70}); });
  s.SetLines(u"function F: Integer; begin Result := Seven; end; begin end.");
  ASSERT_TRUE(s.Compile());
  ExpectSame(s.CallFunction(u"F"), int32_t{70}, "own routine");
  s.Clear();
  EXPECT_EQ(s.MethodCount(), 0u);
  EXPECT_NE(s.FindMethod(u"seven"), nullptr);  // the parent's
  EXPECT_TRUE(parent.RemoveMethod(u"SEVEN"));
  EXPECT_EQ(s.FindMethod(u"seven"), nullptr);
}

TEST(ScriptEngineTest, DeclarationsParse) {
  const TScriptRoutine r =
      ParseScriptDeclaration(u"function CalcFormula(Formula: Variant; Separator: Variant = ''): Variant");
  EXPECT_EQ(U8(r.Name), "CalcFormula");
  EXPECT_EQ(U8(r.UpperName), "CALCFORMULA");
  EXPECT_TRUE(r.IsFunction);
  ASSERT_EQ(r.Params.size(), 2u);
  EXPECT_EQ(r.RequiredCount(), 1u);
  EXPECT_TRUE(r.Params[1].HasDefault);
  ExpectSame(r.Params[1].Default, WideString(), "default");

  const TScriptRoutine p = ParseScriptDeclaration(
      u"procedure CalcColAgg(AggFunc, FieldName: String; GroupField: String = '')");
  EXPECT_FALSE(p.IsFunction);
  ASSERT_EQ(p.Params.size(), 3u);
  EXPECT_EQ(U8(p.Params[1].Name), "FieldName");
  EXPECT_EQ(p.Params[1].Type, varOleStr);
  EXPECT_EQ(p.RequiredCount(), 2u);

  const TScriptRoutine d = ParseScriptDeclaration(
      u"function DateTimeToString(DateTime: TDateTime; Format: String = 'yyyy/mm/dd'; LocaleCode: Integer = "
      u"1033): String");
  EXPECT_EQ(d.Params[0].Type, varDate);
  ExpectSame(d.Params[2].Default, int32_t{1033}, "locale");
  const TScriptRoutine n = ParseScriptDeclaration(u"function Neg(X: Double = -1.5): Extended;");
  ExpectSame(n.Params[0].Default, -1.5, "negative default");
}

TEST(ScriptEngineTest, BadDeclarationsRaise) {
  const char16_t* bad[] = {
      u"",
      u"function (X: String): Variant",
      u"function F(X: Strin): Variant",
      u"function F(X: String = 'a'; Y: String): Variant",
      u"function F(X)",
      u"function F(X: String)",
      u"procedure P: Integer",
      u"function F(A, B: String = 'x'): Variant",
      u"function F(var X: Integer): Variant",
      u"function F(X: Integer; x: Integer): Variant",
      u"function F(X: Integer = Y): Variant",
      u"function F(X: Integer = 'abc'): Variant",
      u"function F(X: Integer = 1 div 0): Variant",
      u"function F: Integer extra",
      u"function begin: Integer",
  };
  for (const char16_t* d : bad) {
    try {
      ParseScriptDeclaration(d);
      ADD_FAILURE() << "accepted: " << U8(d);
    } catch (const EScriptError& e) {
      EXPECT_NE(U8(e.Message()).find("Line 1, column "), std::string::npos) << U8(e.Message());
    }
  }
  TScriptUnit u;
  u.AddMethod(u"function Get(Name: String): Variant", {});
  EXPECT_THROW(u.AddMethod(u"procedure GET", {}), EScriptError);
}

TEST(ScriptEngineTest, CompileErrorsCarryPositions) {
  TScriptUnit unit;
  unit.AddMethod(u"procedure P(A: String)", {});
  unit.AddMethod(u"function G(A: String; B: String = ''): Variant", {});
  struct Case {
    const char16_t* text;
    int line, col;
    const char* message;
  };
  const Case cases[] = {
      {u"function F: Double;\nbegin\n  Result := Foo(1);\nend;\nbegin end.", 3, 13, "Undeclared identifier: 'Foo'"},
      {u"function F: Double; begin Result := 1 +; end; begin end.", 1, 40, "Expression expected"},
      {u"function F: Double; begin Result := 'abc; end; begin end.", 1, 37, "Unterminated string"},
      {u"begin { open\n\n end.", 1, 7, "Unterminated comment"},
      {u"begin\n  P('a') P('b')\nend.", 2, 10, "';' expected"},
      {u"begin Result := 1 end.", 1, 7, "Left side cannot be assigned to"},
      {u"begin P('a', 'b') end.", 1, 7, "Too many actual parameters for 'P'"},
      {u"begin P end.", 1, 7, "Not enough actual parameters for 'P'"},
      {u"begin G(P('x')) end.", 1, 9, "'P' is a procedure and gives no value"},
      {u"begin end. x", 1, 12, "Unexpected text after the final 'end.'"},
      {u"begin end", 1, 10, "'.' expected"},
      {u"function F: Real; begin end; begin end.", 1, 13, "Unknown type 'Real'"},
      {u"function F: Double; begin Result := 1 # 2; end; begin end.", 1, 39, "Illegal character '#'"},
      {u"begin 1; end.", 1, 7, "Statement expected"},
      {u"begin True; end.", 1, 7, "Statement expected"},
      {u"begin\n  CalcColSun('A');\nend.", 2, 3, "Undeclared identifier: 'CalcColSun'"},
      {u"function F: Integer; begin end; function f: Integer; begin end; begin end.", 1, 42,
       "Identifier redeclared: 'f'"},
      {u"function F(X: Integer): Integer; begin end; begin end.", 1, 11, "Script functions take no parameters"},
      {u"function F: Double; begin Result := 1 2; end; begin end.", 1, 39, "';' expected"},
      {u"procedure Q; begin Result := 1; end; begin end.", 1, 20, "Left side cannot be assigned to"},
      {u"begin if True Result end.", 1, 15, "'then' expected"},
      {u"function F: Double; begin Result := 1e; end; begin end.", 1, 39, "Digits expected in the exponent"},
      {u"function F: Double; begin Result := 12ab; end; begin end.", 1, 37, "Invalid number"},
  };
  for (const Case& c : cases) {
    TScript s(&unit);
    s.SetLines(c.text);
    EXPECT_FALSE(s.Compile()) << U8(c.text);
    EXPECT_FALSE(s.Compiled());
    EXPECT_EQ(s.ErrorLine(), c.line) << U8(c.text);
    EXPECT_EQ(s.ErrorColumn(), c.col) << U8(c.text);
    const std::string want = "Line " + std::to_string(c.line) + ", column " + std::to_string(c.col) + ": " + c.message;
    EXPECT_EQ(U8(s.ErrorMsg()), want) << U8(c.text);
    EXPECT_THROW(s.CallFunction(u"F"), EScriptError);
  }
}

WideString Repeat(const WideString& piece, int n) {
  WideString s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(ScriptEngineTest, DeepNestingIsACompileErrorNotACrash) {
  const int n = 30000;
  const WideString deep[] = {
      Repeat(u"(", n) + u"1" + Repeat(u")", n),
      Repeat(u"not ", n) + u"True",
      Repeat(u"-", n) + u"1",
      u"1" + Repeat(u" + 1", n),
      u"1" + Repeat(u" * 1", n),
      Repeat(u"IIF(True, ", n) + u"1" + Repeat(u", 0)", n),
  };
  TScriptUnit unit;
  unit.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                 [](const WideString&, const Variant& a) { return a[0].AsBoolean() ? a[1] : a[2]; });
  for (const WideString& e : deep) {
    TScript s(&unit);
    s.SetLines(u"function F: Variant; begin Result := " + e + u"; end; begin end.");
    EXPECT_FALSE(s.Compile());
    const std::string msg = U8(s.ErrorMsg());
    EXPECT_TRUE(msg.find("Nesting too deep") != std::string::npos ||
                msg.find("Expression too complex") != std::string::npos)
        << msg;
  }
  TScript tooLong(&unit);
  tooLong.SetLines(u"begin end." + WideString(TScript::kMaxTextLength, u' '));
  EXPECT_FALSE(tooLong.Compile());
  EXPECT_NE(U8(tooLong.ErrorMsg()).find("Script too long"), std::string::npos);

  TScript blocks(&unit);
  blocks.SetLines(u"begin " + Repeat(u"begin ", n) + Repeat(u"end; ", n) + u"end.");
  EXPECT_FALSE(blocks.Compile());
  EXPECT_NE(U8(blocks.ErrorMsg()).find("Nesting too deep"), std::string::npos);

  // Just inside the limits compiles and runs.
  const WideString ok[] = {
      Repeat(u"(", 150) + u"1" + Repeat(u")", 150),
      u"1" + Repeat(u" + 1", 400),
      Repeat(u"IIF(True, ", 60) + u"1" + Repeat(u", 0)", 60),
  };
  for (const WideString& e : ok) {
    TScript s(&unit);
    s.SetLines(u"function F: Variant; begin Result := " + e + u"; end; begin end.");
    ASSERT_TRUE(s.Compile()) << U8(s.ErrorMsg());
    EXPECT_GE(s.CallFunction(u"F").AsInteger(), 1);
  }
}

TEST(ScriptEngineTest, RunTimeErrorsRaise) {
  EXPECT_THROW(EvalExpr(u"1 div 0"), EDivByZero);
  EXPECT_THROW(EvalExpr(u"1 mod 0"), EDivByZero);
  EXPECT_THROW(EvalExpr(u"1 / 0"), EZeroDivide);
  EXPECT_THROW(EvalExpr(u"0 / 0"), EInvalidOp);
  EXPECT_THROW(EvalExpr(u"1e308 * 10"), EOverflow);
  EXPECT_THROW(EvalExpr(u"'abc' * 2"), EVariantError);
  EXPECT_THROW(EvalExpr(u"(-9223372036854775807 - 1) div -1"), EIntOverflow);

  // A routine's exception passes on as it is, and the script runs again afterwards.
  TScriptUnit unit;
  int calls = 0;
  unit.AddMethod(u"function Get(Name: String): Variant", [&](const WideString&, const Variant& a) -> Variant {
    if (++calls == 1) throw EDatabaseError(u"Field '" + a[0].AsWideString() + u"' not found");
    return Variant(int32_t{21});
  });
  TScript s(&unit);
  s.SetLines(u"function __frxDS_Filter: Double; begin Result := Get('Amount') * 2; end; begin end.");
  ASSERT_TRUE(s.Compile());
  try {
    s.CallFunction(u"__frxDS_Filter");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()), "Field 'Amount' not found");
  }
  ExpectSame(s.CallFunction(u"__frxDS_Filter"), 42.0, "second run");
  EXPECT_THROW(s.CallFunction(u"Missing"), EScriptError);

  // Unbounded recursion stops with the interpreter's error, not a stack overflow; the script
  // stays usable.
  TScript r;
  r.SetLines(u"function F: Integer; begin Result := F + 1; end; function G: Integer; begin Result := 5; end; begin end.");
  ASSERT_TRUE(r.Compile()) << U8(r.ErrorMsg());
  EXPECT_THROW(r.CallFunction(u"F"), EScriptError);
  ExpectSame(r.CallFunction(u"G"), int32_t{5}, "after the overflow");

  // So does recursion that is shallow but branches without end.
  TScript b;
  b.SetLines(u"function F: Integer; begin if True then Result := F + F; end; begin end.");
  ASSERT_TRUE(b.Compile());
  EXPECT_THROW(b.CallFunction(u"F"), EScriptError);

  TScript notCompiled;
  notCompiled.SetLines(u"begin end.");
  EXPECT_THROW(notCompiled.Execute(), EScriptError);
  EXPECT_THROW(EvalExpr(u"F0"), EScriptError);  // undeclared: the compile error
}

TEST(ScriptEngineTest, MainBlockAndScriptFunctionsCallEachOther) {
  Recorder rec;
  TScript s;
  s.AddMethod(u"procedure Emit(V: Variant)", rec.Callback());
  s.SetLines(
      u"function Twice: Integer; begin Result := 21 * 2; end;\n"
      u"procedure Show; begin Emit(Twice); end;\n"
      u"begin Show; Emit('done') end.");
  ASSERT_TRUE(s.Compile()) << U8(s.ErrorMsg());
  EXPECT_TRUE(s.HasFunction(u"twice"));
  EXPECT_FALSE(s.HasFunction(u"Emit"));
  s.Execute();
  ASSERT_EQ(rec.calls.size(), 2u);
  ExpectSame(rec.calls[0].second[0], int32_t{42}, "Twice");
  ExpectSame(rec.calls[1].second[0], WideString(u"done"), "done");
  ExpectSame(s.CallFunction(u"Show"), Variant(), "a procedure answers Empty");
  // Changing the text drops the compiled program.
  s.SetLines(u"begin end.");
  EXPECT_FALSE(s.Compiled());
}

}  // namespace
