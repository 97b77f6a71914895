#include "ScriptEngine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

// ---- values ------------------------------------------------------------------------------------

bool IsIntType(TVarType vt) {
  switch (vt) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// Integers, Booleans (-1/0) and Empty (0) take the integer path of the arithmetic.
bool IntLike(const Variant& v) {
  const TVarType vt = v.VarType();
  return IsIntType(vt) || vt == varBoolean || vt == varEmpty;
}

bool IsText(const Variant& v) { return v.VarType() == varOleStr || v.VarType() == varString; }

Variant MakeInt(int64_t i) {
  if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<int32_t>(i));
  return Variant(i);
}

double CheckedFloat(double r, double a, double b) {
  if (!std::isfinite(r) && std::isfinite(a) && std::isfinite(b)) {
    if (std::isnan(r)) throw EInvalidOp(u"Invalid floating point operation");
    throw EOverflow(u"Floating point overflow");
  }
  return r;
}

enum Op : uint8_t {
  opNone,
  opAdd,
  opSub,
  opMul,
  opDivide,
  opDiv,
  opMod,
  opAnd,
  opOr,
  opXor,
  opEq,
  opNe,
  opLt,
  opGt,
  opLe,
  opGe,
  opNeg,
  opPos,
  opNot,
};

Variant Arith(Op op, const Variant& l, const Variant& r) {
  if (IntLike(l) && IntLike(r)) {
    const int64_t a = l.AsInt64(), b = r.AsInt64();
    int64_t res;
    bool overflow = false;
    if (op == opAdd) overflow = __builtin_add_overflow(a, b, &res);
    else if (op == opSub) overflow = __builtin_sub_overflow(a, b, &res);
    else overflow = __builtin_mul_overflow(a, b, &res);
    if (!overflow) return MakeInt(res);
  }
  const double a = l.AsDouble(), b = r.AsDouble();
  const bool ld = l.VarType() == varDate, rd = r.VarType() == varDate;
  double res;
  bool date = false;
  if (op == opAdd) {
    res = a + b;
    date = ld || rd;
  } else if (op == opSub) {
    res = a - b;
    date = ld && !rd;
  } else {
    res = a * b;
  }
  res = CheckedFloat(res, a, b);
  return date ? Variant::FromDateTime(res) : Variant(res);
}

Variant Divide(const Variant& l, const Variant& r) {
  const double a = l.AsDouble(), b = r.AsDouble();
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EInvalidOp(u"Invalid floating point operation");
    throw EZeroDivide(u"Floating point division by zero");
  }
  return Variant(CheckedFloat(a / b, a, b));
}

Variant IntDivMod(Op op, const Variant& l, const Variant& r) {
  const int64_t a = l.AsInt64(), b = r.AsInt64();
  if (b == 0) throw EDivByZero(u"Division by zero");
  if (a == INT64_MIN && b == -1) {
    if (op == opMod) return MakeInt(0);
    throw EIntOverflow(u"Integer overflow");
  }
  return MakeInt(op == opDiv ? a / b : a % b);
}

Variant Compare(Op op, const Variant& l, const Variant& r) {
  if (op == opEq || op == opNe) {
    bool eq;
    if (l.IsNull() || r.IsNull()) eq = l.IsNull() && r.IsNull();
    else eq = VarCompareValue(l, r) == vrEqual;
    return Variant(op == opEq ? eq : !eq);
  }
  if (l.IsNull() || r.IsNull()) return Variant::Null();
  const TVariantRelationship rel = VarCompareValue(l, r);
  switch (op) {
    case opLt:
      return Variant(rel == vrLessThan);
    case opGt:
      return Variant(rel == vrGreaterThan);
    case opLe:
      return Variant(rel == vrLessThan || rel == vrEqual);
    default:
      return Variant(rel == vrGreaterThan || rel == vrEqual);
  }
}

Variant Logical(Op op, const Variant& l, const Variant& r) {
  if (l.IsNull() || r.IsNull()) return Variant::Null();
  if (IsIntType(l.VarType()) && IsIntType(r.VarType())) {
    const int64_t a = l.AsInt64(), b = r.AsInt64();
    return MakeInt(op == opAnd ? (a & b) : op == opOr ? (a | b) : (a ^ b));
  }
  const bool a = l.AsBoolean(), b = r.AsBoolean();
  return Variant(op == opAnd ? (a && b) : op == opOr ? (a || b) : (a != b));
}

Variant Binary(Op op, const Variant& l, const Variant& r) {
  switch (op) {
    case opEq:
    case opNe:
    case opLt:
    case opGt:
    case opLe:
    case opGe:
      return Compare(op, l, r);
    case opAnd:
    case opOr:
    case opXor:
      return Logical(op, l, r);
    default:
      break;
  }
  if (l.IsNull() || r.IsNull()) return Variant::Null();
  switch (op) {
    case opAdd:
      if (IsText(l) || IsText(r)) return Variant(l.AsWideString() + r.AsWideString());
      return Arith(op, l, r);
    case opSub:
    case opMul:
      return Arith(op, l, r);
    case opDivide:
      return Divide(l, r);
    default:
      return IntDivMod(op, l, r);
  }
}

Variant Unary(Op op, const Variant& v) {
  if (v.IsNull()) return Variant::Null();
  if (op == opNot) {
    if (IsIntType(v.VarType())) return MakeInt(~v.AsInt64());
    return Variant(!v.AsBoolean());
  }
  if (v.VarType() == varDate) return op == opNeg ? Variant::FromDateTime(-v.AsDouble()) : v;
  if (IntLike(v)) {
    const int64_t a = v.AsInt64();
    if (op == opPos) return MakeInt(a);
    if (a == INT64_MIN) return Variant(-static_cast<double>(a));
    return MakeInt(-a);
  }
  const double d = v.AsDouble();
  return Variant(op == opNeg ? -d : d);
}

// Arguments take their parameter's type; Null stays Null so routines can test for it.
Variant ConvertTo(Variant v, TVarType type) {
  if (type == varVariant || v.IsNull() || v.VarType() == type) return v;
  return v.AsType(type);
}

// A function's answer or a Result: lists and Null/Empty pass as they are.
Variant ConvertResult(Variant v, TVarType type) {
  if (type == varVariant || v.IsNull() || v.IsEmpty() || v.IsArray() || v.VarType() == type) return v;
  return v.AsType(type);
}

struct TypeName {
  const char16_t* name;
  TVarType type;
};
constexpr TypeName kTypes[] = {
    {u"VARIANT", varVariant},   {u"STRING", varOleStr},     {u"WIDESTRING", varOleStr},
    {u"ANSISTRING", varOleStr}, {u"BOOLEAN", varBoolean},   {u"DOUBLE", varDouble},
    {u"EXTENDED", varDouble},   {u"SINGLE", varSingle},     {u"CURRENCY", varCurrency},
    {u"INTEGER", varInteger},   {u"LONGINT", varInteger},   {u"SMALLINT", varSmallint},
    {u"SHORTINT", varShortInt}, {u"BYTE", varByte},         {u"WORD", varWord},
    {u"CARDINAL", varLongWord}, {u"LONGWORD", varLongWord}, {u"INT64", varInt64},
    {u"TDATETIME", varDate},    {u"TDATE", varDate},        {u"TTIME", varDate},
};

bool LookupType(const WideString& upper, TVarType& type) {
  for (const TypeName& t : kTypes) {
    if (upper == t.name) {
      type = t.type;
      return true;
    }
  }
  return false;
}

// ---- tokens ------------------------------------------------------------------------------------

enum class Tok : uint8_t { End, Ident, Number, Text, Sym };

enum Sym : uint8_t {
  sNone,
  sLParen,
  sRParen,
  sComma,
  sSemicolon,
  sColon,
  sDot,
  sAssign,
  sEq,
  sNe,
  sLt,
  sGt,
  sLe,
  sGe,
  sPlus,
  sMinus,
  sStar,
  sSlash,
};

struct Token {
  Tok kind = Tok::End;
  Sym sym = sNone;
  WideString text;  // identifiers upper-cased; text literals decoded
  WideString raw;   // identifiers as written
  Variant value;    // numbers
  int line = 1, col = 1;

  bool Is(Sym s) const { return kind == Tok::Sym && sym == s; }
  bool IsWord(const char16_t* w) const { return kind == Tok::Ident && text == w; }
};

struct CompileError {
  WideString message;
  int line, col;
};

[[noreturn]] void Fail(const WideString& message, int line, int col) { throw CompileError{message, line, col}; }

constexpr const char16_t* kReserved[] = {u"AND",  u"BEGIN", u"DIV",       u"ELSE", u"END",  u"FUNCTION", u"IF",
                                         u"MOD",  u"NOT",   u"OR",        u"PROCEDURE", u"THEN", u"XOR"};

bool IsReserved(const WideString& upper) {
  for (const char16_t* w : kReserved)
    if (upper == w) return true;
  return false;
}

class Lexer {
 public:
  explicit Lexer(const WideString& text) : s_(text) {}

  Token Next() {
    SkipBlanks();
    Token t;
    t.line = line_;
    t.col = Col();
    if (p_ >= s_.size()) return t;
    const char16_t c = s_[p_];
    if (IsAlpha(c)) {
      const size_t b = p_;
      while (p_ < s_.size() && (IsAlpha(s_[p_]) || IsDigit(s_[p_]))) ++p_;
      t.kind = Tok::Ident;
      t.raw = s_.substr(b, p_ - b);
      t.text = UpperCase(std::u16string_view(t.raw));
      return t;
    }
    if (IsDigit(c)) return Number(t);
    if (c == u'\'') return Text(t);
    t.kind = Tok::Sym;
    ++p_;
    const char16_t n = p_ < s_.size() ? s_[p_] : 0;
    switch (c) {
      case u'(': t.sym = sLParen; break;
      case u')': t.sym = sRParen; break;
      case u',': t.sym = sComma; break;
      case u';': t.sym = sSemicolon; break;
      case u'.': t.sym = sDot; break;
      case u'=': t.sym = sEq; break;
      case u'+': t.sym = sPlus; break;
      case u'-': t.sym = sMinus; break;
      case u'*': t.sym = sStar; break;
      case u'/': t.sym = sSlash; break;
      case u':':
        t.sym = n == u'=' ? sAssign : sColon;
        if (n == u'=') ++p_;
        break;
      case u'<':
        t.sym = n == u'>' ? sNe : n == u'=' ? sLe : sLt;
        if (n == u'>' || n == u'=') ++p_;
        break;
      case u'>':
        t.sym = n == u'=' ? sGe : sGt;
        if (n == u'=') ++p_;
        break;
      default: {
        WideString what;
        if (c >= 0x21 && c < 0x7F) {
          what = u"'";
          what += c;
          what += u"'";
        } else {
          static const char kHex[] = "0123456789ABCDEF";
          what = u"U+";
          for (int shift = 12; shift >= 0; shift -= 4) what += static_cast<char16_t>(kHex[(c >> shift) & 15]);
        }
        Fail(u"Illegal character " + what, t.line, t.col);
      }
    }
    return t;
  }

 private:
  static bool IsAlpha(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
  int Col() const { return static_cast<int>(p_ - lineStart_) + 1; }

  void NewLine() {
    ++line_;
    lineStart_ = p_ + 1;
  }

  void SkipBlanks() {
    while (p_ < s_.size()) {
      const char16_t c = s_[p_];
      if (c == u'\n') {
        NewLine();
        ++p_;
      } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v') {
        ++p_;
      } else if (c == u'/' && p_ + 1 < s_.size() && s_[p_ + 1] == u'/') {
        while (p_ < s_.size() && s_[p_] != u'\n') ++p_;
      } else if (c == u'{') {
        const int line = line_, col = Col();
        ++p_;
        while (p_ < s_.size() && s_[p_] != u'}') {
          if (s_[p_] == u'\n') NewLine();
          ++p_;
        }
        if (p_ >= s_.size()) Fail(u"Unterminated comment", line, col);
        ++p_;
      } else {
        return;
      }
    }
  }

  Token& Number(Token& t) {
    std::string digits;
    bool real = false;
    while (p_ < s_.size() && IsDigit(s_[p_])) digits += static_cast<char>(s_[p_++]);
    if (p_ + 1 < s_.size() && s_[p_] == u'.' && IsDigit(s_[p_ + 1])) {
      real = true;
      digits += '.';
      ++p_;
      while (p_ < s_.size() && IsDigit(s_[p_])) digits += static_cast<char>(s_[p_++]);
    }
    if (p_ < s_.size() && (s_[p_] == u'e' || s_[p_] == u'E')) {
      real = true;
      digits += 'e';
      ++p_;
      if (p_ < s_.size() && (s_[p_] == u'+' || s_[p_] == u'-')) digits += static_cast<char>(s_[p_++]);
      if (p_ >= s_.size() || !IsDigit(s_[p_])) Fail(u"Digits expected in the exponent", line_, Col());
      while (p_ < s_.size() && IsDigit(s_[p_])) digits += static_cast<char>(s_[p_++]);
    }
    if (p_ < s_.size() && IsAlpha(s_[p_])) Fail(u"Invalid number", t.line, t.col);
    t.kind = Tok::Number;
    if (!real) {
      int64_t i;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
      if (ec == std::errc() && end == digits.data() + digits.size()) {
        t.value = MakeInt(i);
        return t;
      }
    }
    double d = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), d);
    if (!std::isfinite(d)) Fail(u"Number out of range", t.line, t.col);
    t.value = Variant(d);
    return t;
  }

  Token& Text(Token& t) {
    ++p_;
    for (;;) {
      if (p_ >= s_.size() || s_[p_] == u'\n' || s_[p_] == u'\r') Fail(u"Unterminated string", t.line, t.col);
      if (s_[p_] == u'\'') {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == u'\'') {
          t.text += u'\'';
          p_ += 2;
          continue;
        }
        ++p_;
        break;
      }
      t.text += s_[p_++];
    }
    t.kind = Tok::Text;
    return t;
  }

  const WideString& s_;
  size_t p_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

// ---- compiled program --------------------------------------------------------------------------

struct Node {
  enum Kind : uint8_t { kConst, kResult, kUnary, kBinary, kCallRoutine, kCallScript };
  Kind kind = kConst;
  Op op = opNone;
  int depth = 1;
  int func = -1;  // kCallScript: index in the program's functions
  Variant value;  // kConst
  std::shared_ptr<const TScriptRoutine> routine;
  std::vector<std::unique_ptr<Node>> args;
  // kCallRoutine: the argument array, kept between calls so a row costs no allocation for it;
  // a call nested in its own arguments (through a script function) makes a fresh one.
  mutable Variant argArray;
  mutable bool argArrayBusy = false;
};

struct Stmt {
  enum Kind : uint8_t { kAssign, kCall, kIf, kBlock };
  Kind kind = kBlock;
  std::unique_ptr<Node> expr;               // value, call, condition
  std::vector<std::unique_ptr<Stmt>> body;  // block; if: then (may be null), else (may be null)
};

struct Function {
  WideString name, upper;
  bool isFunction = false;
  TVarType resultType = varVariant;
  std::vector<std::unique_ptr<Stmt>> body;
};

}  // namespace

struct TScript::Program {
  std::vector<std::unique_ptr<Function>> funcs;
  std::vector<std::unique_ptr<Stmt>> main;

  // By name in any case; no allocation, since hosts look the function up once per row.
  int Find(std::u16string_view name) const {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    for (size_t i = 0; i < funcs.size(); ++i) {
      const WideString& u = funcs[i]->upper;
      if (u.size() != name.size()) continue;
      size_t k = 0;
      while (k < u.size() && u[k] == up(name[k])) ++k;
      if (k == u.size()) return static_cast<int>(i);
    }
    return -1;
  }
};

namespace {

using Program = TScript::Program;

class Parser {
 public:
  // scope and program are null for declarations, whose defaults may only be constants.
  Parser(const WideString& text, const TScriptUnit* scope, Program* program)
      : lex_(text), scope_(scope), program_(program) {
    tok_ = lex_.Next();
  }

  void ParseProgram() {
    while (tok_.IsWord(u"FUNCTION") || tok_.IsWord(u"PROCEDURE")) ParseRoutine();
    Expect(u"BEGIN");
    ParseStatements(program_->main);
    Expect(u"END");
    Expect(sDot, u"'.'");
    if (tok_.kind != Tok::End) Fail(u"Unexpected text after the final 'end.'", tok_.line, tok_.col);
  }

  TScriptRoutine ParseDeclaration() {
    TScriptRoutine r;
    if (tok_.IsWord(u"FUNCTION")) r.IsFunction = true;
    else if (!tok_.IsWord(u"PROCEDURE")) Fail(u"'function' or 'procedure' expected", tok_.line, tok_.col);
    Advance();
    r.UpperName = Identifier(&r.Name);
    if (tok_.Is(sLParen)) {
      Advance();
      if (!tok_.Is(sRParen)) {
        for (;;) {
          ParseParamGroup(r);
          if (!tok_.Is(sSemicolon)) break;
          Advance();
        }
      }
      Expect(sRParen, u"')'");
    }
    if (r.IsFunction) {
      Expect(sColon, u"':'");
      r.ResultType = Type();
    }
    if (tok_.Is(sSemicolon)) Advance();
    if (tok_.kind != Tok::End) Fail(u"End of declaration expected", tok_.line, tok_.col);
    return r;
  }

 private:
  struct Nest {
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.nesting_ > TScript::kMaxNesting)
        Fail(u"Nesting too deep (more than " + IntToStrW(TScript::kMaxNesting) + u" levels)", p.tok_.line,
             p.tok_.col);
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  void Advance() { tok_ = lex_.Next(); }

  [[noreturn]] void Expected(const WideString& what) { Fail(what + u" expected", tok_.line, tok_.col); }

  void Expect(Sym s, const char16_t* what) {
    if (!tok_.Is(s)) Expected(what);
    Advance();
  }

  void Expect(const char16_t* word) {
    if (!tok_.IsWord(word)) Expected(u"'" + LowerCase(std::u16string_view(word)) + u"'");
    Advance();
  }

  // An identifier that is not a reserved word; answers it upper-cased and, if asked, as written.
  WideString Identifier(WideString* asWritten = nullptr) {
    if (tok_.kind != Tok::Ident || IsReserved(tok_.text)) Expected(u"Identifier");
    WideString upper = tok_.text;
    if (asWritten) *asWritten = tok_.raw;
    Advance();
    return upper;
  }

  TVarType Type() {
    if (tok_.kind != Tok::Ident) Expected(u"Type name");
    TVarType type;
    if (!LookupType(tok_.text, type)) Fail(u"Unknown type '" + tok_.raw + u"'", tok_.line, tok_.col);
    Advance();
    return type;
  }

  void ParseParamGroup(TScriptRoutine& r) {
    if (tok_.IsWord(u"CONST")) Advance();
    else if (tok_.IsWord(u"VAR") || tok_.IsWord(u"OUT"))
      Fail(u"Parameters passed by reference are not supported", tok_.line, tok_.col);
    const size_t first = r.Params.size();
    for (;;) {
      TScriptParam p;
      const int line = tok_.line, col = tok_.col;
      Identifier(&p.Name);
      for (const TScriptParam& q : r.Params)
        if (UpperCase(std::u16string_view(q.Name)) == UpperCase(std::u16string_view(p.Name)))
          Fail(u"Parameter '" + p.Name + u"' declared twice", line, col);
      r.Params.push_back(std::move(p));
      if (!tok_.Is(sComma)) break;
      Advance();
    }
    Expect(sColon, u"':'");
    const TVarType type = Type();
    for (size_t i = first; i < r.Params.size(); ++i) r.Params[i].Type = type;
    if (tok_.Is(sEq)) {
      const int line = tok_.line, col = tok_.col;
      Advance();
      std::unique_ptr<Node> e = ParseExpression();
      Variant value = ConstantValue(*e, line, col);
      if (r.Params.size() - first != 1) Fail(u"A default value belongs to one parameter only", line, col);
      try {
        value = ConvertTo(value, type);
      } catch (const EVariantError&) {
        Fail(u"Default value of '" + r.Params.back().Name + u"' does not fit its type", line, col);
      }
      r.Params.back().HasDefault = true;
      r.Params.back().Default = std::move(value);
    } else if (first > 0 && r.Params[first - 1].HasDefault) {
      Fail(u"Default value required for '" + r.Params[first].Name + u"'", tok_.line, tok_.col);
    }
  }

  static Variant ConstantValue(const Node& e, int line, int col);

  void ParseRoutine() {
    auto f = std::make_unique<Function>();
    f->isFunction = tok_.IsWord(u"FUNCTION");
    Advance();
    const int line = tok_.line, col = tok_.col;
    f->upper = Identifier(&f->name);
    if (program_->Find(f->upper) >= 0) Fail(u"Identifier redeclared: '" + f->name + u"'", line, col);
    if (tok_.Is(sLParen)) Fail(u"Script functions take no parameters", tok_.line, tok_.col);
    if (f->isFunction) {
      Expect(sColon, u"':'");
      f->resultType = Type();
    }
    Expect(sSemicolon, u"';'");
    // Known before its body, so it may call itself.
    program_->funcs.push_back(std::move(f));
    Function* fn = program_->funcs.back().get();
    current_ = fn;
    Expect(u"BEGIN");
    ParseStatements(fn->body);
    Expect(u"END");
    Expect(sSemicolon, u"';'");
    current_ = nullptr;
  }

  bool AtStatementEnd() const { return tok_.Is(sSemicolon) || tok_.IsWord(u"END") || tok_.IsWord(u"ELSE"); }

  void ParseStatements(std::vector<std::unique_ptr<Stmt>>& out) {
    for (;;) {
      if (tok_.IsWord(u"END")) return;
      if (std::unique_ptr<Stmt> s = ParseStatement()) out.push_back(std::move(s));
      if (tok_.Is(sSemicolon)) {
        Advance();
        continue;
      }
      if (tok_.IsWord(u"END")) return;
      Expected(u"';'");
    }
  }

  // Null for an empty statement.
  std::unique_ptr<Stmt> ParseStatement() {
    Nest nest(*this);
    if (AtStatementEnd()) return nullptr;
    auto s = std::make_unique<Stmt>();
    if (tok_.IsWord(u"BEGIN")) {
      Advance();
      s->kind = Stmt::kBlock;
      ParseStatements(s->body);
      Expect(u"END");
      return s;
    }
    if (tok_.IsWord(u"IF")) {
      Advance();
      s->kind = Stmt::kIf;
      s->expr = ParseExpression();
      Expect(u"THEN");
      s->body.push_back(ParseStatement());
      if (tok_.IsWord(u"ELSE")) {
        Advance();
        s->body.push_back(ParseStatement());
      }
      return s;
    }
    if (tok_.kind != Tok::Ident || IsReserved(tok_.text)) Expected(u"Statement");
    const Token name = tok_;
    if (name.text == u"RESULT" && current_ && current_->isFunction) {
      Advance();
      if (!tok_.Is(sAssign)) Expected(u"':='");
      Advance();
      s->kind = Stmt::kAssign;
      s->expr = ParseExpression();
      return s;
    }
    std::unique_ptr<Node> call = ParseCall(false);
    if (!call) {
      Advance();
      if (tok_.Is(sAssign)) Fail(u"Left side cannot be assigned to", name.line, name.col);
      const bool constant = name.text == u"TRUE" || name.text == u"FALSE" || name.text == u"NULL" ||
                            name.text == u"RESULT";
      if (!constant) Fail(u"Undeclared identifier: '" + name.raw + u"'", name.line, name.col);
      Fail(u"Statement expected", name.line, name.col);
    }
    if (!AtStatementEnd()) Expected(u"';'");
    s->kind = Stmt::kCall;
    s->expr = std::move(call);
    return s;
  }

  static void SetDepth(Node& n, int line, int col) {
    int d = 0;
    for (const auto& a : n.args) d = std::max(d, a->depth);
    n.depth = d + 1;
    if (n.depth > TScript::kMaxTreeDepth)
      Fail(u"Expression too complex (deeper than " + IntToStrW(TScript::kMaxTreeDepth) + u" levels)", line, col);
  }

  std::unique_ptr<Node> MakeBinary(Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r, int line, int col) {
    auto n = std::make_unique<Node>();
    n->kind = Node::kBinary;
    n->op = op;
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    SetDepth(*n, line, col);
    return n;
  }

  static Op RelOp(const Token& t) {
    if (t.kind != Tok::Sym) return opNone;
    switch (t.sym) {
      case sEq: return opEq;
      case sNe: return opNe;
      case sLt: return opLt;
      case sGt: return opGt;
      case sLe: return opLe;
      case sGe: return opGe;
      default: return opNone;
    }
  }

  static Op AddOp(const Token& t) {
    if (t.Is(sPlus)) return opAdd;
    if (t.Is(sMinus)) return opSub;
    if (t.IsWord(u"OR")) return opOr;
    if (t.IsWord(u"XOR")) return opXor;
    return opNone;
  }

  static Op MulOp(const Token& t) {
    if (t.Is(sStar)) return opMul;
    if (t.Is(sSlash)) return opDivide;
    if (t.IsWord(u"DIV")) return opDiv;
    if (t.IsWord(u"MOD")) return opMod;
    if (t.IsWord(u"AND")) return opAnd;
    return opNone;
  }

 public:
  std::unique_ptr<Node> ParseExpression() {
    Nest nest(*this);
    std::unique_ptr<Node> l = ParseSimple();
    // Comparisons are one level, left-associative: 1 < 2 = True is (1 < 2) = True.
    while (const Op op = RelOp(tok_)) {
      const int line = tok_.line, col = tok_.col;
      Advance();
      l = MakeBinary(op, std::move(l), ParseSimple(), line, col);
    }
    return l;
  }

 private:
  std::unique_ptr<Node> ParseSimple() {
    std::unique_ptr<Node> l = ParseTerm();
    while (const Op op = AddOp(tok_)) {
      const int line = tok_.line, col = tok_.col;
      Advance();
      l = MakeBinary(op, std::move(l), ParseTerm(), line, col);
    }
    return l;
  }

  std::unique_ptr<Node> ParseTerm() {
    std::unique_ptr<Node> l = ParseUnary();
    while (const Op op = MulOp(tok_)) {
      const int line = tok_.line, col = tok_.col;
      Advance();
      l = MakeBinary(op, std::move(l), ParseUnary(), line, col);
    }
    return l;
  }

  std::unique_ptr<Node> ParseUnary() {
    Op op = opNone;
    if (tok_.IsWord(u"NOT")) op = opNot;
    else if (tok_.Is(sMinus)) op = opNeg;
    else if (tok_.Is(sPlus)) op = opPos;
    if (op == opNone) return ParseFactor();
    Nest nest(*this);
    const int line = tok_.line, col = tok_.col;
    Advance();
    auto n = std::make_unique<Node>();
    n->kind = Node::kUnary;
    n->op = op;
    n->args.push_back(ParseUnary());
    SetDepth(*n, line, col);
    return n;
  }

  std::unique_ptr<Node> Const(Variant v) {
    auto n = std::make_unique<Node>();
    n->value = std::move(v);
    return n;
  }

  std::unique_ptr<Node> ParseFactor() {
    if (tok_.kind == Tok::Number) {
      auto n = Const(tok_.value);
      Advance();
      return n;
    }
    if (tok_.kind == Tok::Text) {
      auto n = Const(Variant(tok_.text));
      Advance();
      return n;
    }
    if (tok_.Is(sLParen)) {
      Advance();
      std::unique_ptr<Node> e = ParseExpression();
      Expect(sRParen, u"')'");
      return e;
    }
    if (tok_.kind != Tok::Ident || IsReserved(tok_.text)) Expected(u"Expression");
    if (tok_.text == u"TRUE" || tok_.text == u"FALSE") {
      auto n = Const(Variant(tok_.text == u"TRUE"));
      Advance();
      return n;
    }
    if (tok_.text == u"NULL") {
      Advance();
      return Const(Variant::Null());
    }
    if (tok_.text == u"RESULT" && current_ && current_->isFunction) {
      Advance();
      auto n = std::make_unique<Node>();
      n->kind = Node::kResult;
      return n;
    }
    const Token name = tok_;
    std::unique_ptr<Node> call = ParseCall(true);
    if (!call) Fail(u"Undeclared identifier: '" + name.raw + u"'", name.line, name.col);
    return call;
  }

  // A call of a script routine or a registered one at the current identifier; null (nothing
  // consumed) when the name is neither.
  std::unique_ptr<Node> ParseCall(bool needValue) {
    const Token name = tok_;
    auto n = std::make_unique<Node>();
    size_t paramCount = 0, required = 0;
    bool isFunction;
    if (program_ && (n->func = program_->Find(name.text)) >= 0) {
      n->kind = Node::kCallScript;
      isFunction = program_->funcs[n->func]->isFunction;
    } else if (scope_ && (n->routine = scope_->FindMethod(name.text))) {
      n->kind = Node::kCallRoutine;
      isFunction = n->routine->IsFunction;
      paramCount = n->routine->Params.size();
      required = n->routine->RequiredCount();
    } else {
      return nullptr;
    }
    if (needValue && !isFunction)
      Fail(u"'" + name.raw + u"' is a procedure and gives no value", name.line, name.col);
    Advance();
    if (tok_.Is(sLParen)) {
      Advance();
      if (!tok_.Is(sRParen)) {
        for (;;) {
          n->args.push_back(ParseExpression());
          if (!tok_.Is(sComma)) break;
          Advance();
        }
      }
      Expect(sRParen, u"')'");
    }
    if (n->args.size() > paramCount) Fail(u"Too many actual parameters for '" + name.raw + u"'", name.line, name.col);
    if (n->args.size() < required) Fail(u"Not enough actual parameters for '" + name.raw + u"'", name.line, name.col);
    for (size_t i = n->args.size(); i < paramCount; ++i) n->args.push_back(Const(n->routine->Params[i].Default));
    SetDepth(*n, name.line, name.col);
    return n;
  }

  Lexer lex_;
  Token tok_;
  const TScriptUnit* scope_;
  Program* program_;
  Function* current_ = nullptr;
  int nesting_ = 0;
};

// ---- running -----------------------------------------------------------------------------------

class Runner {
 public:
  explicit Runner(const Program* program) : program_(program) {}

  Variant Call(int func) {
    Guard guard(*this);
    const Function& f = *program_->funcs[func];
    Variant result = f.isFunction ? Variant::Null() : Variant();
    Frame frame{&f, &result};
    Frame* saved = frame_;
    frame_ = &frame;
    try {
      Exec(f.body);
    } catch (...) {
      frame_ = saved;
      throw;
    }
    frame_ = saved;
    return result;
  }

  void Exec(const std::vector<std::unique_ptr<Stmt>>& body) {
    for (const auto& s : body)
      if (s) Exec(*s);
  }

  Variant Eval(const Node& n) {
    Guard guard(*this);
    switch (n.kind) {
      case Node::kConst:
        return n.value;
      case Node::kResult:
        return *frame_->result;
      case Node::kUnary:
        return Unary(n.op, Eval(*n.args[0]));
      case Node::kBinary:
        return EvalBinary(n);
      case Node::kCallRoutine:
        return CallRoutine(n);
      case Node::kCallScript:
        return Call(n.func);
    }
    return Variant();
  }

 private:
  struct Frame {
    const Function* func;
    Variant* result;
  };

  struct Guard {
    explicit Guard(Runner& r) : r_(r) {
      if (++r_.steps_ > TScript::kMaxRunSteps)
        throw EScriptError(u"Script runs too long (more than " + IntToStrW(TScript::kMaxRunSteps) + u" steps)");
      if (++r_.depth_ > TScript::kMaxRunDepth) {
        --r_.depth_;
        throw EScriptError(u"Script nesting too deep (more than " + IntToStrW(TScript::kMaxRunDepth) +
                           u" levels while running)");
      }
    }
    ~Guard() { --r_.depth_; }
    Runner& r_;
  };

  void Exec(const Stmt& s) {
    Guard guard(*this);
    switch (s.kind) {
      case Stmt::kAssign:
        *frame_->result = ConvertResult(Eval(*s.expr), frame_->func->resultType);
        break;
      case Stmt::kCall:
        Eval(*s.expr);
        break;
      case Stmt::kIf: {
        const Variant c = Eval(*s.expr);
        const size_t branch = !c.IsNull() && c.AsBoolean() ? 0 : 1;
        if (branch < s.body.size() && s.body[branch]) Exec(*s.body[branch]);
        break;
      }
      case Stmt::kBlock:
        Exec(s.body);
        break;
    }
  }

  Variant EvalBinary(const Node& n) {
    Variant l = Eval(*n.args[0]);
    if ((n.op == opAnd || n.op == opOr) && !IsIntType(l.VarType())) {
      if (l.IsNull()) return l;
      const bool b = l.AsBoolean();
      if (n.op == opAnd && !b) return Variant(false);
      if (n.op == opOr && b) return Variant(true);
    }
    return Binary(n.op, l, Eval(*n.args[1]));
  }

  Variant CallRoutine(const Node& n) {
    const TScriptRoutine& r = *n.routine;
    if (!r.Callback) throw EScriptError(u"Routine '" + r.Name + u"' has no handler");
    const int count = static_cast<int>(n.args.size());
    Variant fresh;
    Variant* args = &fresh;
    struct Release {
      const Node* node = nullptr;
      ~Release() {
        if (node) node->argArrayBusy = false;
      }
    } release;
    if (!n.argArrayBusy) {
      n.argArrayBusy = true;
      release.node = &n;
      args = &n.argArray;
    }
    if (!args->IsArray()) *args = VarArrayCreate(0, count - 1, varVariant);
    for (int i = 0; i < count; ++i) args->Put(i, ConvertTo(Eval(*n.args[i]), r.Params[i].Type));
    Variant result = r.Callback(r.UpperName, *args);
    if (!r.IsFunction) return Variant();
    return ConvertResult(std::move(result), r.ResultType);
  }

  const Program* program_;
  Frame* frame_ = nullptr;
  int depth_ = 0;
  int64_t steps_ = 0;
};

Variant Parser::ConstantValue(const Node& e, int line, int col) {
  // Only literals, signs and operators reach here (a declaration has no names to call).
  try {
    return Runner(nullptr).Eval(e);
  } catch (const Exception& ex) {
    Fail(u"Default value does not evaluate: " + ex.Message(), line, col);
  }
}

WideString PositionText(int line, int col) {
  return u"Line " + IntToStrW(line) + u", column " + IntToStrW(col) + u": ";
}

}  // namespace

// ---- routines and units ------------------------------------------------------------------------

size_t TScriptRoutine::RequiredCount() const {
  size_t n = 0;
  while (n < Params.size() && !Params[n].HasDefault) ++n;
  return n;
}

TScriptRoutine ParseScriptDeclaration(const WideString& declaration) {
  try {
    return Parser(declaration, nullptr, nullptr).ParseDeclaration();
  } catch (const CompileError& e) {
    throw EScriptError(u"Declaration \"" + declaration + u"\": " + PositionText(e.line, e.col) + e.message);
  }
}

void TScriptUnit::AddMethod(const WideString& declaration, TScriptCallback callback) {
  auto r = std::make_shared<TScriptRoutine>(ParseScriptDeclaration(declaration));
  for (const auto& have : routines_)
    if (have->UpperName == r->UpperName) throw EScriptError(u"Routine '" + r->Name + u"' is already registered");
  r->Callback = std::move(callback);
  routines_.push_back(std::move(r));
}

bool TScriptUnit::RemoveMethod(const WideString& name) {
  const WideString upper = UpperCase(std::u16string_view(name));
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    if ((*it)->UpperName == upper) {
      routines_.erase(it);
      return true;
    }
  }
  return false;
}

std::shared_ptr<const TScriptRoutine> TScriptUnit::FindMethod(const WideString& name) const {
  const WideString upper = UpperCase(std::u16string_view(name));
  for (const TScriptUnit* u = this; u; u = u->parent_)
    for (const auto& r : u->routines_)
      if (r->UpperName == upper) return r;
  return nullptr;
}

TScriptUnit& GlobalScriptUnit() {
  static TScriptUnit unit;
  return unit;
}

// ---- scripts -----------------------------------------------------------------------------------

TScript::TScript(const TScriptUnit* parent) : TScriptUnit(parent) {}
TScript::~TScript() = default;

void TScript::SetLines(const WideString& text) {
  lines_ = text;
  program_.reset();
}

bool TScript::Compile() {
  program_.reset();
  errorMsg_.clear();
  errorLine_ = errorColumn_ = 0;
  auto program = std::make_unique<Program>();
  try {
    if (lines_.size() > kMaxTextLength)
      Fail(u"Script too long (more than " + IntToStrW(static_cast<int64_t>(kMaxTextLength)) + u" characters)", 1, 1);
    Parser(lines_, this, program.get()).ParseProgram();
  } catch (const CompileError& e) {
    errorLine_ = e.line;
    errorColumn_ = e.col;
    errorMsg_ = PositionText(e.line, e.col) + e.message;
    return false;
  }
  program_ = std::move(program);
  return true;
}

void TScript::Execute() {
  if (!program_) throw EScriptError(u"The script is not compiled");
  Runner(program_.get()).Exec(program_->main);
}

bool TScript::HasFunction(const WideString& name) const {
  return program_ && program_->Find(name) >= 0;
}

Variant TScript::CallFunction(const WideString& name) {
  if (!program_) throw EScriptError(u"The script is not compiled");
  const int f = program_->Find(name);
  if (f < 0) throw EScriptError(u"Function '" + name + u"' not found in the script");
  return Runner(program_.get()).Call(f);
}

void TScript::Clear() {
  lines_.clear();
  program_.reset();
  errorMsg_.clear();
  errorLine_ = errorColumn_ = 0;
  ClearMethods();
}

}  // namespace dozo
