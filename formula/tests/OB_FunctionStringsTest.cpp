// Text functions: ANSI and wide families, nulls, case rules, positions and containment.
#include <gtest/gtest.h>

#include "FormulaTestNodes.h"
#include "OB_FunctionStrings.h"

namespace dozo {
namespace {
using namespace dozo::test;

// A text leaf without a value (either null form), for both families.
class TobTestNullStr : public TobString {
  DOZO_FUNC_CLASS(TobTestNullStr, TobString)
  NullForm Form = NullForm::Return;
  bool TryAsString(TobEvalCallback, AnsiString&) override {
    if (Form == NullForm::Raise) RaiseFuncIsNull();
    return false;
  }
  bool TryAsWideString(TobEvalCallback, WideString&) override {
    if (Form == NullForm::Raise) RaiseFuncIsNull();
    return false;
  }
};
DOZO_FUNC_CLASS_IMPL(TobTestNullStr, TobString)
TobFunctionPtr NullStr(NullForm form = NullForm::Return) {
  auto n = std::make_unique<TobTestNullStr>();
  n->Form = form;
  return n;
}

bool IsAsciiOnly(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) > 127) return false;
  return true;
}

template <class T, class... A>
std::optional<AnsiString> Str(A&&... args) {
  T f(std::forward<A>(args)...);
  AnsiString s;
  try {
    if (!f.TryAsString({}, s)) return std::nullopt;
  } catch (const EFuncIsNull&) {
    return std::nullopt;
  }
  return s;
}
template <class T, class... A>
std::optional<WideString> Wide(A&&... args) {
  T f(std::forward<A>(args)...);
  WideString s;
  try {
    if (!f.TryAsWideString({}, s)) return std::nullopt;
  } catch (const EFuncIsNull&) {
    return std::nullopt;
  }
  return s;
}

TEST(StringFunctions, OneArgumentConversions) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
    const char* trim;
    const char* left;
    const char* right;
  } cases[] = {
      {"aBc", "ABC", "abc", "aBc", "aBc", "aBc"},
      {" \t\r\nx y\n\t ", " \t\r\nX Y\n\t ", " \t\r\nx y\n\t ", "x y", "x y\n\t ", " \t\r\nx y"},
      {"", "", "", "", "", ""},
      // Only a..z and A..Z change in the ANSI family: e-acute and E-acute (1252) stay.
      {"\xe9\xc9z", "\xe9\xc9Z", "\xe9\xc9z", "\xe9\xc9z", "\xe9\xc9z", "\xe9\xc9z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Str<TobUpper>(S(c.in)), c.upper);
    EXPECT_EQ(Str<TobLower>(S(c.in)), c.lower);
    EXPECT_EQ(Str<TobTrim>(S(c.in)), c.trim);
    EXPECT_EQ(Str<TobTrimLeft>(S(c.in)), c.left);
    EXPECT_EQ(Str<TobTrimRight>(S(c.in)), c.right);
    // The wide twins agree on ASCII texts.
    const WideString w = AnsiToWide(c.in);
    if (IsAsciiOnly(c.in)) {
      EXPECT_EQ(Wide<TobWideUpper>(WS(w.c_str())), AnsiToWide(c.upper));
      EXPECT_EQ(Wide<TobWideLower>(WS(w.c_str())), AnsiToWide(c.lower));
    }
    EXPECT_EQ(Wide<TobWideTrim>(WS(w.c_str())), AnsiToWide(c.trim));
    EXPECT_EQ(Wide<TobWideTrimLeft>(WS(w.c_str())), AnsiToWide(c.left));
    EXPECT_EQ(Wide<TobWideTrimRight>(WS(w.c_str())), AnsiToWide(c.right));
  }
  // The wide family maps case by Unicode.
  EXPECT_EQ(Wide<TobWideUpper>(WS(u"\u00e9t\u00e9 \u03b1\u03b2")), u"\u00c9T\u00c9 \u0391\u0392");
  EXPECT_EQ(Wide<TobWideLower>(WS(u"\u00c9T\u00c9 \u0391")), u"\u00e9t\u00e9 \u03b1");
  // An ANSI node through a wide node's AsString converts, and the wide result's empty text is a
  // null data value.
  TobWideUpper empty(WS(u""));
  TDozoVariant v;
  empty.TryAsDozoValue({}, v);
  EXPECT_TRUE(v.IsNull);
  EXPECT_EQ(TobWideUpper(WS(u"ab")).AsString(), "AB");

  for (NullForm form : {NullForm::Return, NullForm::Raise}) {
    EXPECT_FALSE(Str<TobUpper>(NullStr(form)));
    EXPECT_FALSE(Str<TobTrim>(NullStr(form)));
    EXPECT_FALSE(Wide<TobWideLower>(NullStr(form)));
    EXPECT_FALSE(Wide<TobWideTrimRight>(NullStr(form)));
  }
}

TEST(StringFunctions, Substr) {
  struct Case {
    const char* s;
    int32_t index, count;
    const char* result;
  } cases[] = {
      {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"}, {"abc", 4, 1, ""},  {"abc", 2, -1, ""},
      {"abc", 2, 0, ""},      {"abc", 2, 10, "bc"},    {"abc", 3, 1, "c"}, {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.index << " " << c.count);
    EXPECT_EQ(Str<TobSubstr>(S(c.s), I(c.index), I(c.count)), c.result);
    const WideString w = AnsiToWide(c.s);
    EXPECT_EQ(Wide<TobWideSubstr>(WS(w.c_str()), I(c.index), I(c.count)), AnsiToWide(c.result));
  }
  // The wide form counts UTF-16 code units: a surrogate pair is two.
  EXPECT_EQ(Wide<TobWideSubstr>(WS(u"a\U0001F600b"), I(2), I(2)), u"\U0001F600");
  EXPECT_FALSE(Str<TobSubstr>(NullStr(), I(1), I(1)));
  EXPECT_FALSE(Str<TobSubstr>(S("abc"), NullInt(NullForm::Raise), I(1)));
  EXPECT_FALSE(Wide<TobWideSubstr>(WS(u"abc"), I(1), NullInt()));
  EXPECT_EQ(TobSubstr::Class().Prototype().GetArgName(1), "Index");
}

TEST(StringFunctions, ConcatTreatsNullAsEmpty) {
  EXPECT_EQ(Str<TobConcat>(S("ab"), S("cd")), "abcd");
  EXPECT_EQ(Str<TobConcat>(NullStr(), S("x")), "x");
  EXPECT_EQ(Str<TobConcat>(S("x"), NullStr(NullForm::Raise)), "x");
  EXPECT_EQ(Str<TobConcat>(NullStr(NullForm::Raise), NullStr()), "");
  EXPECT_EQ(Wide<TobWideConcat>(WS(u"\u00e9"), S("x")), u"\u00e9x");
  EXPECT_EQ(Wide<TobWideConcat>(NullStr(NullForm::Raise), WS(u"y")), u"y");
  TobConcat c(S("a"), S("b"));
  EXPECT_EQ(Utf8(c.GetFormulaText()), "\"a\" + \"b\"");
  EXPECT_EQ(c.GetPrecedence(), PrecAdditive);
  EXPECT_EQ(TobWideConcat::Class().Prototype().GetCompactName(), "+");
}

TEST(StringFunctions, Pos) {
  struct Case {
    const char* sub;
    const char* s;
    bool caseSensitive;
    int32_t pos;
  } cases[] = {
      {"B", "abc", false, 2}, {"B", "abc", true, 0}, {"b", "abc", true, 2}, {"", "abc", false, 0},
      {"", "", true, 0},      {"cd", "abc", false, 0}, {"bc", "abcbc", true, 2},
      // The locale's case rules for ANSI text when not case-sensitive.
      {"\xc9", "caf\xe9", false, 4}, {"\xc9", "caf\xe9", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sub << " in " << c.s << " " << c.caseSensitive);
    TobPos p(S(c.sub), S(c.s), B(c.caseSensitive));
    EXPECT_EQ(EvalInt(p), c.pos);
    TobWidePos w(WS(AnsiToWide(c.sub).c_str()), WS(AnsiToWide(c.s).c_str()), B(c.caseSensitive));
    EXPECT_EQ(EvalInt(w), c.pos);
  }
  EXPECT_EQ(EvalInt(*Make<TobWidePos>(WS(u"\u03b2"), WS(u"\u0391\u0392"), B(false))), 2);
  EXPECT_FALSE(EvalInt(*Make<TobPos>(NullStr(), S("a"), B(false))));
  EXPECT_FALSE(EvalInt(*Make<TobPos>(S("a"), S("a"), NullBool(NullForm::Raise))));
  EXPECT_EQ(TobPos::Class().Prototype().GetArgName(1), "Original String");
  EXPECT_EQ(TobPos::Class().Prototype().GetCategory(), fcText);
}

TEST(StringFunctions, Contains) {
  struct Case {
    TobFunctionPtr s;
    TobFunctionPtr sub;
    bool caseSensitive;
    bool contains;
  } cases[] = {
      {S("Hello World"), S("WORLD"), false, true},
      {S("Hello World"), S("WORLD"), true, false},
      {WS(u"\u00e9t\u00e9"), WS(u"\u00c9T"), false, true},
      {S("abc"), S(""), false, false},
      {I(12345), I(34), true, true},  // any value, by its text
  };
  for (Case& c : cases) {
    const WideString text = c.s->GetFormulaText();
    SCOPED_TRACE(Utf8(text));
    TobContains f(c.s->Clone(), c.sub->Clone(), B(c.caseSensitive));
    EXPECT_EQ(EvalBool(f), c.contains);
    TobNotContains n(std::move(c.s), std::move(c.sub), B(c.caseSensitive));
    EXPECT_EQ(EvalBool(n), !c.contains);
  }
  // A data value by its text.
  EXPECT_EQ(EvalBool(*Make<TobContains>(Dozo(DozoText("multi")), S("ULT"), B(false))), true);
  EXPECT_FALSE(EvalBool(*Make<TobContains>(NullStr(), S("a"), B(false))));
  EXPECT_FALSE(EvalBool(*Make<TobNotContains>(S("a"), NullStr(NullForm::Raise), B(false))));

  // The filter builders' form: (term, case flag, value).
  TobContains built(S("Alpha"), false, S("PH"));
  ASSERT_EQ(built.Args.Count(), 3);
  EXPECT_EQ(built.Arg(2).GetClass().Id(), "BooleanConst");
  EXPECT_TRUE(built.AsBoolean());
  EXPECT_EQ(Utf8(built.GetFormulaText()), "Contains(\"Alpha\", \"PH\", \"FALSE\")");
  EXPECT_EQ(built.GetCategory(), fcText);
  EXPECT_EQ(TobNotContains::Class().Prototype().GetCompactName(), "NotContains");
}

// One node over many rows, as a filter runs it: the substring may change from row to row, and the
// texts switch between plain ASCII and other characters.
struct TContainsRows {
  TobFunction* TextNode = nullptr;
  WideString Text, Sub;
  void OnEval(TobFunction& node) {
    static_cast<TobWideStringVariable&>(node).Value = &node == TextNode ? Text : Sub;
  }
};

TEST(StringFunctions, ContainsOverRowsWithAChangingSubstring) {
  struct Row {
    const char16_t* text;
    const char16_t* sub;
    bool contains;
  } rows[] = {
      {u"item 42 of the list", u"42", true},
      {u"ITEM 4 2", u"42", false},
      {u"abc", u"B", true},  // a new substring
      {u"abc", u"b", true},
      {u"x\u00e9y", u"\u00c9", true},  // other characters: the text is upper-cased
      {u"xEy", u"\u00e9", false},      // an ASCII text never holds the upper case of \u00e9
      {u"d\u0131n", u"IN", true},       // dotless i upper-cases to I
      {u"din", u"\u0131N", true},
      {u"Stra\u00dfe", u"SS", false},    // one character for one: \u00df stays
      {u"x\U0001F600y", u"Y", true},
      {u"hello", u"", false},
      {u"", u"a", false},
      {u"[a-z]", u"A-Z", true},
      {u"@`{", u"`", true},  // the neighbours of a..z are not folded
      {u"@`{", u"A", false},
      {u"item 42", u"42", true},  // an earlier substring again
  };
  auto text = std::make_unique<TobWideStringVariable>();
  TContainsRows ctx;
  ctx.TextNode = text.get();
  TobContains f(std::move(text), false, std::make_unique<TobWideStringVariable>());
  const TobEvalCallback cb = TobEvalCallback::Of<&TContainsRows::OnEval>(&ctx);
  for (const Row& r : rows) {
    ctx.Text = r.text;
    ctx.Sub = r.sub;
    SCOPED_TRACE(WideToUtf8(ctx.Text) + " / " + WideToUtf8(ctx.Sub));
    EXPECT_EQ(f.AsBoolean(cb), r.contains);
    // The same as a fresh node with constants.
    EXPECT_EQ(EvalBool(*Make<TobContains>(WS(r.text), WS(r.sub), B(false))), r.contains);
  }
}

// Pos ignoring case over rows whose substring changes, in both text kinds, against fresh nodes.
TEST(StringFunctions, PosOverRowsWithAChangingSubstring) {
  struct Row {
    const char16_t* sub;
    const char16_t* text;
    int32_t pos;
  } rows[] = {
      {u"LIST", u"item 42 of the list", 16}, {u"42", u"item 42 of the list", 6}, {u"b", u"ABAB", 2},
      {u"B", u"abab", 2},                     {u"\u00c9", u"x\u00e9y", 2},        {u"\u00e9", u"xEy", 0},
      {u"", u"abc", 0},                       {u"a", u"", 0},                     {u"[", u"a[b", 2},
      {u"LIST", u"the list", 5},
  };
  auto sub = std::make_unique<TobWideStringVariable>();
  TContainsRows ctx;
  ctx.TextNode = sub.get();  // here the first argument is the substring
  TobWidePos wide(std::move(sub), std::make_unique<TobWideStringVariable>(), B(false));
  const TobEvalCallback cb = TobEvalCallback::Of<&TContainsRows::OnEval>(&ctx);
  for (const Row& r : rows) {
    ctx.Text = r.sub;
    ctx.Sub = r.text;
    SCOPED_TRACE(WideToUtf8(ctx.Text) + " in " + WideToUtf8(ctx.Sub));
    EXPECT_EQ(wide.AsInteger(cb), r.pos);
    EXPECT_EQ(EvalInt(*Make<TobWidePos>(WS(r.sub), WS(r.text), B(false))), r.pos);
    // The ANSI form over the same texts (\u00e9 and \u00c9 are in the code page).
    const AnsiString a = WideToAnsi(r.sub), t = WideToAnsi(r.text);
    EXPECT_EQ(EvalInt(*Make<TobPos>(S(a.c_str()), S(t.c_str()), B(false))), r.pos);
  }
  // One ANSI node over rows whose substring changes.
  TobPos ansi(std::make_unique<TobStringConst>("X"), S("abc"), B(false));
  EXPECT_EQ(ansi.AsInteger(), 0);
  static_cast<TobStringConst&>(ansi.Arg(0)).Value = "C";
  EXPECT_EQ(ansi.AsInteger(), 3);
}

TEST(StringFunctions, SameText) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive;
    bool same;
  } cases[] = {
      {"abc", "ABC", false, true}, {"abc", "ABC", true, false}, {"abc", "abc", true, true},
      {"abc", "abd", false, false},
      // Only a..z fold: accented letters of different case differ.
      {"\xe9", "\xc9", false, false}, {"", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.caseSensitive);
    EXPECT_EQ(EvalBool(*Make<TobSameText>(S(c.a), S(c.b), B(c.caseSensitive))), c.same);
    EXPECT_EQ(EvalBool(*Make<TobNotSameText>(S(c.a), S(c.b), B(c.caseSensitive))), !c.same);
  }
  EXPECT_FALSE(EvalBool(*Make<TobSameText>(NullStr(), S("a"), B(false))));
  EXPECT_EQ(TobSameText::Class().Prototype().GetCategory(), fcComparison);
  EXPECT_EQ(TobSameText::Class().Prototype().GetArgName(0), "Text 1");
}

TEST(StringFunctions, ClassOperations) {
  struct Case {
    const TobFuncClass& cls;
    const char* display;
    TFieldType result;
    TFieldType arg0;
  } cases[] = {
      {TobUpper::Class(), "Upper", ftString, ftString},          {TobWideUpper::Class(), "Upper", ftWideString, ftWideString},
      {TobTrimLeft::Class(), "Trim Left", ftString, ftString},   {TobWideTrimRight::Class(), "Trim Right", ftWideString, ftWideString},
      {TobSubstr::Class(), "Substr", ftString, ftString},        {TobWideSubstr::Class(), "Substr", ftWideString, ftWideString},
      {TobPos::Class(), "Pos", ftInteger, ftString},             {TobWidePos::Class(), "Pos", ftInteger, ftWideString},
      {TobContains::Class(), "Contains", ftBoolean, ftVariant},  {TobSameText::Class(), "= (same text)", ftBoolean, ftString},
  };
  for (const Case& c : cases) {
    const TobFunction& p = c.cls.Prototype();
    EXPECT_EQ(p.GetDisplayName(), c.display) << c.cls.Id();
    EXPECT_EQ(p.GetResultFieldType(), c.result) << c.cls.Id();
    EXPECT_EQ(p.GetArgType(0), c.arg0) << c.cls.Id();
  }
  EXPECT_EQ(TobTrimLeft::Class().Prototype().GetCompactName(), "TrimLeft");
  EXPECT_EQ(Utf8(Make<TobTrimLeft>(S(" a"))->GetFormulaText()), "TrimLeft(\" a\")");
  EXPECT_EQ(TobUpper::Class().Prototype().GetCategory(), fcText);
  EXPECT_EQ(TobWideTrim::Class().Prototype().GetCategory(), fcText);
}

}  // namespace
}  // namespace dozo
