#include "xqExpr.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "RtlStrUtils.h"
#include "xqExprTokens.h"

namespace dozo::sqlengine {

using namespace exprops;

bool IExprScope::ResolveParam(std::string_view, TExprType&) { return false; }
TExprValue IExprScope::ParamValue(std::string_view) { return TExprValue::Null(); }
bool IExprScope::ResolvePlaceholder(bool, int, TExprType&) { return false; }
TExprValue IExprScope::PlaceholderValue(bool, int) { return TExprValue::Null(); }

int TExprLexer::yylex() {
  const int t = ScanExprToken(*this);
  yylval = Text;
  return t;
}

// ---------------------------------------------------------------------------------------------
// The tree

TExpression::TExpression(std::vector<TExprNode> nodes, int root, IExprScope* scope, TUDFSolve udf)
    : nodes_(std::move(nodes)), root_(root), scope_(scope), udf_(std::move(udf)) {
  likes_.resize(nodes_.size());
  for (size_t k = 0; k < nodes_.size(); ++k) {
    const TExprNode& n = nodes_[k];
    if (n.kind != TExprNodeKind::Func || (n.func != TExprFunc::Like && n.func != TExprFunc::NotLike)) continue;
    const TExprNode& pat = nodes_[n.kids[1]];
    const TExprNode& esc = nodes_[n.kids[2]];
    if (pat.kind == TExprNodeKind::Const && esc.kind == TExprNodeKind::Const && !pat.value.null && !esc.value.null)
      likes_[k] = std::make_shared<const exprops::TLikeMatcher>(ToString(pat.value), ToString(esc.value));
  }
}

namespace {
// CASE mixing integers and floats gives floats throughout.
TExprValue CaseValue(const TExprNode& n, TExprValue v) {
  if (n.type == TExprType::ttFloat && v.type == TExprType::ttInteger) {
    v.type = TExprType::ttFloat;
    v.f = static_cast<double>(v.i);
  }
  return v;
}
}  // namespace

TExprValue TExpression::Eval(int index) const {
  const TExprNode& n = nodes_[index];
  switch (n.kind) {
    case TExprNodeKind::Const: return n.value;
    case TExprNodeKind::Field: return scope_->FieldValue(n.field);
    case TExprNodeKind::Param: return scope_->ParamValue(n.name);
    case TExprNodeKind::Placeholder: return scope_->PlaceholderValue(n.aggregate, n.number);
    case TExprNodeKind::Chain: {
      TExprValue v = Eval(n.kids[0]);
      for (size_t k = 0; k < n.ops.size(); ++k) {
        const TExprOp op = n.ops[k];
        if (op == TExprOp::Or || op == TExprOp::And) {
          // The result is decided once a true (OR) or false (AND) operand is met.
          if (!v.null && ToBoolean(v) == (op == TExprOp::Or)) return v;
          v = Logic(op, v, Eval(n.kids[k + 1]));
        } else {
          v = Arith(op, v, Eval(n.kids[k + 1]));
        }
      }
      return v;
    }
    case TExprNodeKind::Compare: return exprops::Compare(n.ops[0], Eval(n.kids[0]), Eval(n.kids[1]));
    case TExprNodeKind::Not: return NotOf(Eval(n.kids[0]));
    case TExprNodeKind::Negate: return exprops::Negate(Eval(n.kids[0]));
    case TExprNodeKind::Func: {
      if (likes_[index]) {
        const TExprValue text = Eval(n.kids[0]);
        if (text.null) return TExprValue::Null(TExprType::ttBoolean);
        const bool match = likes_[index]->Match(text.type == TExprType::ttString ? text.s : ToString(text));
        return TExprValue::Bool(match == (n.func == TExprFunc::Like));
      }
      std::vector<TExprValue> args;
      args.reserve(n.kids.size());
      for (int k : n.kids) args.push_back(Eval(k));
      return Function(n.func, args);
    }
    case TExprNodeKind::Udf: {
      TParameterList args;
      args.reserve(n.kids.size());
      for (int k : n.kids) args.push_back(Eval(k));
      if (!udf_) return TExprValue::Null(n.type);
      return udf_(n.name, args);
    }
    case TExprNodeKind::Case: {
      const size_t pairs = n.kids.size() / 2;
      for (size_t k = 0; k < pairs; ++k) {
        const TExprValue c = Eval(n.kids[2 * k]);
        if (!c.null && ToBoolean(c)) return CaseValue(n, Eval(n.kids[2 * k + 1]));
      }
      if (n.kids.size() % 2 == 1) return CaseValue(n, Eval(n.kids.back()));
      return TExprValue::Null(n.type);
    }
  }
  return TExprValue::Null();
}

int TExpression::GetMaxString() const { return nodes_[root_].maxString; }
std::string TExpression::GetAsString() const { return ToString(Evaluate()); }
double TExpression::GetAsFloat() const { return ToFloat(Evaluate()); }
int64_t TExpression::GetAsInteger() const { return ToInteger(Evaluate()); }
bool TExpression::GetAsBoolean() const { return ToBoolean(Evaluate()); }
TExprType TExpression::GetExprType() const { return nodes_[root_].type; }
bool TExpression::IsNull() const {
  const TExprValue v = Evaluate();
  return v.null || (v.type == TExprType::ttString && v.s.empty());
}

// ---------------------------------------------------------------------------------------------
// The parser

namespace {

// Rule numbers of xqExprGrammar.y (the tests check them against the generated rule texts).
enum Rule : int {
  kOr = 2, kAnd = 4, kNot = 6,
  kEq = 8, kLt, kGt, kNe, kLe, kGe,
  kAdd = 15, kSub = 16,
  kMul = 18, kFDiv, kMod, kIDiv, kShl, kShr,
  kNeg = 25, kPos = 26, kPow = 28,
  kInt = 30, kFloat, kString, kTrue, kFalse, kMarker, kIdent, kQualified, kParam, kAggregate,
  kSubquery, kParen, kCall0, kCallN, kCase, kCaseElse,
  kWhensMore = 46, kWhensFirst = 47, kArgsMore = 48, kArgsFirst = 49,
};

bool Numeric(TExprType t) { return t == TExprType::ttInteger || t == TExprType::ttFloat; }

int StringWidth(TExprType t) {
  switch (t) {
    case TExprType::ttInteger: return 20;
    case TExprType::ttFloat: return 24;
    case TExprType::ttBoolean: return 5;
    default: return 0;
  }
}

const char* TypeName(TExprType t) {
  switch (t) {
    case TExprType::ttString: return "string";
    case TExprType::ttFloat: return "float";
    case TExprType::ttInteger: return "integer";
    case TExprType::ttBoolean: return "boolean";
  }
  return "?";
}

std::string Unquote(const std::string& text) {
  // 'it''s' -> it's
  const char q = text[0];
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    out += text[i];
    if (text[i] == q && i + 2 < text.size() && text[i + 1] == q) ++i;
  }
  return out;
}

int PlaceholderNumber(const std::string& text) {
  int n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    if (n > 100000000) break;
  }
  return n;
}

std::string SplitQualified(const std::string& text, std::string& table) {
  bool inBracket = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') inBracket = true;
    else if (text[i] == ']') inBracket = false;
    else if (text[i] == '.' && !inBracket) {
      table = StripBrackets(text.substr(0, i));
      return StripBrackets(text.substr(i + 1));
    }
  }
  table.clear();
  return StripBrackets(text);
}

}  // namespace

TExprParser::TExprParser(IExprScope* scope)
    : TCustomParser(&lexer_, ExprParseTables()), scope_(scope) {}

TExprParser::~TExprParser() = default;

void TExprParser::Fail(const std::string& message) { throw ExQueryError(message); }

int TExprParser::Add(TExprNode n) {
  if (n.type != TExprType::ttString && n.maxString == 0) n.maxString = StringWidth(n.type);
  nodes_.push_back(std::move(n));
  return static_cast<int>(nodes_.size()) - 1;
}

int TExprParser::Pop() {
  const int n = stack_.back();
  stack_.pop_back();
  return n;
}

void TExprParser::AddField(const TExprFieldRef& ref) {
  fieldNames_.push_back(ref.name);
  fields_.push_back(ref);
  if (ref.dataset >= 0 && std::find(datasets_.begin(), datasets_.end(), ref.dataset) == datasets_.end())
    datasets_.push_back(ref.dataset);
}

void TExprParser::Chain(int level, TExprOp op) {
  const int right = Pop();
  const int left = Pop();
  const TExprType lt = nodes_[left].type;
  const TExprType rt = nodes_[right].type;
  TExprType result = TExprType::ttInteger;
  int maxString = 0;
  switch (op) {
    case TExprOp::Or:
    case TExprOp::And:
      if (lt != TExprType::ttBoolean || rt != TExprType::ttBoolean)
        Fail(std::string("Type mismatch: ") + (op == TExprOp::Or ? "OR" : "AND") + " needs boolean operands");
      result = TExprType::ttBoolean;
      break;
    case TExprOp::Add:
      if (lt == TExprType::ttString && rt == TExprType::ttString) {
        result = TExprType::ttString;
        maxString = nodes_[left].maxString + nodes_[right].maxString;
        break;
      }
      [[fallthrough]];
    case TExprOp::Sub:
    case TExprOp::Mul:
      if (!Numeric(lt) || !Numeric(rt))
        Fail(std::string("Type mismatch: ") + TypeName(lt) + " and " + TypeName(rt) + " in arithmetic");
      result = lt == TExprType::ttFloat || rt == TExprType::ttFloat ? TExprType::ttFloat : TExprType::ttInteger;
      break;
    case TExprOp::FDiv:
    case TExprOp::Pow:
      if (!Numeric(lt) || !Numeric(rt))
        Fail(std::string("Type mismatch: ") + TypeName(lt) + " and " + TypeName(rt) + " in arithmetic");
      result = TExprType::ttFloat;
      break;
    default:  // MOD DIV SHL SHR
      if (!Numeric(lt) || !Numeric(rt))
        Fail(std::string("Type mismatch: ") + TypeName(lt) + " and " + TypeName(rt) + " in arithmetic");
      result = TExprType::ttInteger;
      break;
  }
  TExprNode& l = nodes_[left];
  if (l.kind == TExprNodeKind::Chain && l.level == level && !l.closed) {
    l.kids.push_back(right);
    l.ops.push_back(op);
    l.type = result;
    l.maxString = result == TExprType::ttString ? maxString : StringWidth(result);
    stack_.push_back(left);
    return;
  }
  TExprNode n;
  n.kind = TExprNodeKind::Chain;
  n.level = level;
  n.type = result;
  n.maxString = maxString;
  n.kids = {left, right};
  n.ops = {op};
  stack_.push_back(Add(std::move(n)));
}

void TExprParser::Binary(TExprOp op) {
  const int right = Pop();
  const int left = Pop();
  const TExprType lt = nodes_[left].type;
  const TExprType rt = nodes_[right].type;
  if (!(lt == rt || (Numeric(lt) && Numeric(rt))))
    Fail(std::string("Type mismatch: cannot compare ") + TypeName(lt) + " with " + TypeName(rt));
  TExprNode n;
  n.kind = TExprNodeKind::Compare;
  n.type = TExprType::ttBoolean;
  n.kids = {left, right};
  n.ops = {op};
  stack_.push_back(Add(std::move(n)));
}

void TExprParser::MakeFunction(const std::string& rawName, int argCount) {
  std::vector<int> args(stack_.end() - argCount, stack_.end());
  stack_.resize(stack_.size() - argCount);
  const std::string name = StripBrackets(rawName);
  const std::string upper = UpperCase(name);
  auto type = [&](int k) { return nodes_[args[k]].type; };
  struct Known {
    const char* name;
    TExprFunc func;
    int arity;
  };
  static constexpr Known kKnown[] = {
      {"YEAR", TExprFunc::Year, 1},       {"MONTH", TExprFunc::Month, 1},
      {"DAY", TExprFunc::Day, 1},         {"HOUR", TExprFunc::Hour, 1},
      {"MIN", TExprFunc::Minute, 1},      {"SEC", TExprFunc::Second, 1},
      {"SQLTRIM", TExprFunc::Trim, 3},    {"COPY", TExprFunc::Copy, 3},
      {"LENGTH", TExprFunc::Length, 1},   {"SQLLIKE", TExprFunc::Like, 3},
      {"SQLNOTLIKE", TExprFunc::NotLike, 3}, {"ISNULL", TExprFunc::IsNull, 2},
      {"LEFT", TExprFunc::Left, 2},       {"RIGHT", TExprFunc::Right, 2},
      {"UPPER", TExprFunc::Upper, 1},     {"DUMMYDATE", TExprFunc::DummyDate, 1},
      {"DUMMYBOOLEAN", TExprFunc::DummyBoolean, 1},
  };
  const Known* known = nullptr;
  for (const auto& k : kKnown)
    if (upper == k.name) known = &k;
  TExprNode n;
  n.kids = args;
  if (!known) {
    std::vector<TExprType> types;
    for (int a : args) types.push_back(nodes_[a].type);
    TExprType result = TExprType::ttString;
    int maxString = 0;
    if (!OnUDFCheck || !OnUDFCheck(name, types, result, maxString)) Fail("Unknown function: " + name);
    n.kind = TExprNodeKind::Udf;
    n.name = name;
    n.type = result;
    n.maxString = maxString;
    stack_.push_back(Add(std::move(n)));
    return;
  }
  if (argCount != known->arity)
    Fail("Wrong number of arguments for " + upper + ": " + std::to_string(known->arity) + " expected");
  auto need = [&](int k, bool ok, const char* what) {
    if (!ok) Fail("Type mismatch: argument " + std::to_string(k + 1) + " of " + upper + " must be " + what);
  };
  n.kind = TExprNodeKind::Func;
  n.func = known->func;
  switch (known->func) {
    case TExprFunc::Year:
    case TExprFunc::Month:
    case TExprFunc::Day:
    case TExprFunc::Hour:
    case TExprFunc::Minute:
    case TExprFunc::Second:
      need(0, Numeric(type(0)), "a date");
      n.type = TExprType::ttInteger;
      break;
    case TExprFunc::Trim:
      need(0, type(0) == TExprType::ttString, "a string");
      need(1, type(1) == TExprType::ttString, "a string");
      need(2, type(2) == TExprType::ttInteger, "an integer");
      n.type = TExprType::ttString;
      n.maxString = nodes_[args[1]].maxString;
      break;
    case TExprFunc::Copy:
      need(0, type(0) == TExprType::ttString, "a string");
      need(1, Numeric(type(1)), "a number");
      need(2, Numeric(type(2)), "a number");
      n.type = TExprType::ttString;
      n.maxString = nodes_[args[0]].maxString;
      break;
    case TExprFunc::Length:
      need(0, type(0) == TExprType::ttString, "a string");
      n.type = TExprType::ttInteger;
      break;
    case TExprFunc::Like:
    case TExprFunc::NotLike:
      for (int k = 0; k < 3; ++k) need(k, type(k) == TExprType::ttString, "a string");
      n.type = TExprType::ttBoolean;
      break;
    case TExprFunc::IsNull:
      need(1, type(1) == TExprType::ttBoolean, "TRUE or FALSE");
      n.type = TExprType::ttBoolean;
      break;
    case TExprFunc::Left:
    case TExprFunc::Right:
      need(0, type(0) == TExprType::ttString, "a string");
      need(1, Numeric(type(1)), "a number");
      n.type = TExprType::ttString;
      n.maxString = nodes_[args[0]].maxString;
      break;
    case TExprFunc::Upper:
      n.type = type(0);
      n.maxString = nodes_[args[0]].maxString;
      break;
    case TExprFunc::DummyDate:
      need(0, Numeric(type(0)), "a number");
      n.type = TExprType::ttFloat;
      break;
    case TExprFunc::DummyBoolean:
      need(0, type(0) == TExprType::ttBoolean, "TRUE or FALSE");
      n.type = TExprType::ttBoolean;
      break;
  }
  stack_.push_back(Add(std::move(n)));
}

void TExprParser::yyaction(int rule, const std::string* v, int /*len*/) {
  switch (rule) {
    case kOr: Chain(1, TExprOp::Or); break;
    case kAnd: Chain(2, TExprOp::And); break;
    case kNot: {
      const int k = Pop();
      if (nodes_[k].type != TExprType::ttBoolean) Fail("Type mismatch: NOT needs a boolean operand");
      TExprNode n;
      n.kind = TExprNodeKind::Not;
      n.type = TExprType::ttBoolean;
      n.kids = {k};
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kEq: Binary(TExprOp::Eq); break;
    case kLt: Binary(TExprOp::Lt); break;
    case kGt: Binary(TExprOp::Gt); break;
    case kNe: Binary(TExprOp::Ne); break;
    case kLe: Binary(TExprOp::Le); break;
    case kGe: Binary(TExprOp::Ge); break;
    case kAdd: Chain(3, TExprOp::Add); break;
    case kSub: Chain(3, TExprOp::Sub); break;
    case kMul: Chain(4, TExprOp::Mul); break;
    case kFDiv: Chain(4, TExprOp::FDiv); break;
    case kMod: Chain(4, TExprOp::Mod); break;
    case kIDiv: Chain(4, TExprOp::IDiv); break;
    case kShl: Chain(4, TExprOp::Shl); break;
    case kShr: Chain(4, TExprOp::Shr); break;
    case kPow: Chain(5, TExprOp::Pow); break;
    case kNeg: {
      const int k = Pop();
      if (!Numeric(nodes_[k].type)) Fail("Type mismatch: a sign needs a number");
      if (nodes_[k].kind == TExprNodeKind::Const) {
        // -1 is a constant.
        TExprNode c = nodes_[k];
        c.value = exprops::Negate(c.value);
        c.type = c.value.type;
        c.closed = true;
        stack_.push_back(Add(std::move(c)));
        break;
      }
      TExprNode n;
      n.kind = TExprNodeKind::Negate;
      n.type = nodes_[k].type;
      n.kids = {k};
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kPos:
      if (!Numeric(nodes_[stack_.back()].type)) Fail("Type mismatch: a sign needs a number");
      nodes_[stack_.back()].closed = true;
      break;
    case kInt: {
      TExprNode n;
      int64_t x = 0;
      auto r = std::from_chars(v[0].data(), v[0].data() + v[0].size(), x);
      if (r.ec == std::errc()) {
        n.value = TExprValue::Int(x);
      } else {
        // Too large for 64 bits: a float, as SQLite reads it.
        double d = 0;
        std::from_chars(v[0].data(), v[0].data() + v[0].size(), d);
        n.value = TExprValue::Float(d);
      }
      n.type = n.value.type;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kFloat: {
      TExprNode n;
      double d = 0;
      std::from_chars(v[0].data(), v[0].data() + v[0].size(), d);
      n.value = TExprValue::Float(d);
      n.type = TExprType::ttFloat;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kString: {
      TExprNode n;
      n.value = TExprValue::Str(Unquote(v[0]));
      n.type = TExprType::ttString;
      n.maxString = static_cast<int>(n.value.s.size());
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kTrue:
    case kFalse: {
      TExprNode n;
      n.value = TExprValue::Bool(rule == kTrue);
      n.type = TExprType::ttBoolean;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kMarker:
    case kIdent:
    case kQualified: {
      std::string table, field;
      std::string written;
      if (rule == kMarker) {
        written = v[0].substr(1, v[0].size() - 2);
        field = SplitQualified(written, table);
      } else if (rule == kIdent) {
        written = v[0];
        field = StripBrackets(v[0]);
      } else {
        written = v[0] + "." + v[2];
        table = StripBrackets(v[0]);
        field = StripBrackets(v[2]);
      }
      TExprFieldRef ref;
      if (!scope_ || !scope_->ResolveField(table, field, ref)) Fail("Unknown identifier: " + written);
      ref.name = written;
      AddField(ref);
      TExprNode n;
      n.kind = TExprNodeKind::Field;
      n.type = ref.type;
      n.field = ref;
      n.maxString = ref.type == TExprType::ttString ? ref.maxSize : 0;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kParam: {
      const std::string name = v[0].substr(1);
      TExprType t = TExprType::ttString;
      if (!scope_ || !scope_->ResolveParam(name, t)) Fail("Unknown parameter: " + name);
      TExprNode n;
      n.kind = TExprNodeKind::Param;
      n.type = t;
      n.name = name;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kAggregate:
    case kSubquery: {
      TExprNode n;
      n.kind = TExprNodeKind::Placeholder;
      n.aggregate = rule == kAggregate;
      n.number = PlaceholderNumber(v[0]);
      TExprType t = TExprType::ttString;
      if (!scope_ || !scope_->ResolvePlaceholder(n.aggregate, n.number, t)) Fail("Unknown placeholder: " + v[0]);
      n.type = t;
      stack_.push_back(Add(std::move(n)));
      break;
    }
    case kParen: nodes_[stack_.back()].closed = true; break;
    case kCall0: MakeFunction(v[0], 0); break;
    case kCallN: {
      const int count = argCounts_.back();
      argCounts_.pop_back();
      MakeFunction(v[0], count);
      break;
    }
    case kArgsFirst: argCounts_.push_back(1); break;
    case kArgsMore: ++argCounts_.back(); break;
    case kWhensFirst: argCounts_.push_back(2); break;
    case kWhensMore: argCounts_.back() += 2; break;
    case kCase:
    case kCaseElse: {
      const int count = argCounts_.back() + (rule == kCaseElse ? 1 : 0);
      argCounts_.pop_back();
      std::vector<int> kids(stack_.end() - count, stack_.end());
      stack_.resize(stack_.size() - count);
      TExprNode n;
      n.kind = TExprNodeKind::Case;
      std::vector<int> values;
      for (size_t k = 0; k + 1 < kids.size(); k += 2) {
        if (nodes_[kids[k]].type != TExprType::ttBoolean) Fail("Type mismatch: WHEN needs a boolean condition");
        values.push_back(kids[k + 1]);
      }
      if (kids.size() % 2 == 1) values.push_back(kids.back());
      TExprType t = nodes_[values[0]].type;
      int maxString = 0;
      for (int k : values) {
        const TExprType vt = nodes_[k].type;
        if (Numeric(t) && Numeric(vt)) {
          if (vt == TExprType::ttFloat) t = vt;
        } else if (vt != t) {
          Fail(std::string("Type mismatch: CASE gives ") + TypeName(t) + " and " + TypeName(vt));
        }
        maxString = std::max(maxString, nodes_[k].maxString);
      }
      n.type = t;
      n.maxString = t == TExprType::ttString ? maxString : 0;
      n.kids = std::move(kids);
      stack_.push_back(Add(std::move(n)));
      break;
    }
    default: break;  // chain passes: the node stays
  }
}

void TExprParser::ParseExpression(const std::string& text) {
  if (text.empty()) return;
  expression_.reset();
  nodes_.clear();
  stack_.clear();
  argCounts_.clear();
  fieldNames_.clear();
  fields_.clear();
  datasets_.clear();
  singleField_ = false;
  ErrorMessage.clear();
  lexer_.SetInput(text);
  if (yyparse() != 0 || stack_.size() != 1) {
    char buf[64];
    const int column = lexer_.ColNo - static_cast<int>(lexer_.Text.size()) - 1;
    std::snprintf(buf, sizeof buf, "%d, Column: %d", lexer_.LineNo, column);
    const std::string msg = ErrorMessage.empty() ? std::string("syntax error") : ErrorMessage;
    nodes_.clear();
    stack_.clear();
    throw ExQueryError(" " + msg + " at line : " + buf + ", token: " + lexer_.Text);
  }
  const int root = stack_.back();
  singleField_ = nodes_[root].kind == TExprNodeKind::Field;
  if (ReferencedDatasetList)
    for (int dataset : datasets_) ReferencedDatasetList->Add(dataset);
  expression_ = std::make_unique<TExpression>(std::move(nodes_), root, scope_, OnUDFSolve);
  nodes_.clear();
  stack_.clear();
}

bool TExprParser::CheckExpression(const std::string& text) {
  try {
    ParseExpression(text);
    return true;
  } catch (const ExQueryError&) {
    return false;
  }
}

}  // namespace dozo::sqlengine
