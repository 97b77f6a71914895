#include "NotesFormula.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesValues.h"
#include "NotesWorld.h"

namespace dozo::nsf::formula {

enum class Op : uint8_t {
  Number, String, Item, Keyword, Assign, Select, List, Neg, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le,
  Ge, Not, And, Or, Call
};

enum class Fn : uint8_t {
  All, True, False, If, Text, TextToNumber, Length, Left, Right, Contains, UpperCase, LowerCase, Trim,
  Sum, Elements, Year, Month, Day, Date, IsAvailable, Name, Implode, Explode, DocumentUniqueID, Author,
  Created, Modified, NoteID, Now, Today, Tomorrow, Yesterday, UserName, Platform, Version, MailDbName
};

struct Node {
  Op op;
  Fn fn = Fn::All;
  double number = 0;
  std::string text;  // literal, item or variable name (upper-case for items), keyword
  std::vector<std::unique_ptr<Node>> kids;
  int height = 1;  // longest path to a leaf
};

Program::~Program() = default;

// The parser's tokens (the parser is named in the header, so its members' types are too).
enum class Tok : uint8_t { End, Number, String, Name, At, Keyword, Sym };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // symbol, name, string value
  double number = 0;
  size_t offset = 0, length = 0;
};

namespace {

struct FnInfo {
  Fn fn;
  int minArgs, maxArgs;  // -1: any
};

const std::unordered_map<std::string, FnInfo>& Functions() {
  static const std::unordered_map<std::string, FnInfo> table = {
      {"@ALL", {Fn::All, 0, 0}}, {"@TRUE", {Fn::True, 0, 0}}, {"@FALSE", {Fn::False, 0, 0}},
      {"@IF", {Fn::If, 3, -1}}, {"@TEXT", {Fn::Text, 1, 2}}, {"@TEXTTONUMBER", {Fn::TextToNumber, 1, 1}},
      {"@LENGTH", {Fn::Length, 1, 1}}, {"@LEFT", {Fn::Left, 2, 2}}, {"@RIGHT", {Fn::Right, 2, 2}},
      {"@CONTAINS", {Fn::Contains, 2, 2}}, {"@UPPERCASE", {Fn::UpperCase, 1, 1}},
      {"@LOWERCASE", {Fn::LowerCase, 1, 1}}, {"@TRIM", {Fn::Trim, 1, 1}}, {"@SUM", {Fn::Sum, 1, -1}},
      {"@ELEMENTS", {Fn::Elements, 1, 1}}, {"@YEAR", {Fn::Year, 1, 1}}, {"@MONTH", {Fn::Month, 1, 1}},
      {"@DAY", {Fn::Day, 1, 1}}, {"@DATE", {Fn::Date, 1, 3}}, {"@ISAVAILABLE", {Fn::IsAvailable, 1, 1}},
      {"@NAME", {Fn::Name, 2, 2}}, {"@IMPLODE", {Fn::Implode, 1, 2}}, {"@EXPLODE", {Fn::Explode, 1, 2}},
      {"@DOCUMENTUNIQUEID", {Fn::DocumentUniqueID, 0, 0}}, {"@AUTHOR", {Fn::Author, 0, 0}},
      {"@CREATED", {Fn::Created, 0, 0}}, {"@MODIFIED", {Fn::Modified, 0, 0}}, {"@NOTEID", {Fn::NoteID, 0, 0}},
      {"@NOW", {Fn::Now, 0, 0}}, {"@TODAY", {Fn::Today, 0, 0}}, {"@TOMORROW", {Fn::Tomorrow, 0, 0}},
      {"@YESTERDAY", {Fn::Yesterday, 0, 0}}, {"@USERNAME", {Fn::UserName, 0, 0}},
      {"@PLATFORM", {Fn::Platform, 0, 0}}, {"@VERSION", {Fn::Version, 0, 0}},
      {"@MAILDBNAME", {Fn::MailDbName, 0, 0}},
  };
  return table;
}

bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '.'; }

struct Failure {
  STATUS status;
  size_t offset, length;
};

}  // namespace

class Parser {
 public:
  explicit Parser(std::string_view src) : s_(src) {}

  void Run(Program& p) {
    Next();
    while (true) {
      while (Sym(";")) Next();
      if (tok_.kind == Tok::End) break;
      p.statements_.push_back(Statement());
      if (tok_.kind == Tok::End) break;
      if (!Sym(";")) Fail(nerr::FormulaSyntax);
    }
    if (p.statements_.empty()) Fail(nerr::FormulaSyntax);
  }

 private:
  [[noreturn]] void Fail(STATUS st) { throw Failure{st, tok_.offset, std::max<size_t>(tok_.length, 1)}; }
  bool Sym(const char* s) const { return tok_.kind == Tok::Sym && tok_.text == s; }
  void Expect(const char* s) {
    if (!Sym(s)) Fail(nerr::FormulaSyntax);
    Next();
  }

  struct Depth {
    Parser& p;
    explicit Depth(Parser& pp) : p(pp) {
      if (++p.depth_ > kMaxDepth) p.Fail(nerr::FormulaTooDeep);
    }
    ~Depth() { --p.depth_; }
  };

  // The next token; REM comments ("REM", a string literal and an optional ";") are skipped in a
  // loop, so a long chain of them costs no stack.
  void Next() {
    Scan();
    while (tok_.kind == Tok::Name && tok_.text == "REM") {
      Scan();
      if (tok_.kind != Tok::String) Fail(nerr::FormulaSyntax);
      Scan();
      if (Sym(";")) Scan();
    }
  }

  // One token, blanks skipped.
  void Scan() {
    size_t n = s_.size();
    while (pos_ < n && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    tok_ = Token{};
    tok_.offset = pos_;
    if (pos_ >= n) return;
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    size_t start = pos_;
    if (std::isdigit(c) || (c == '.' && pos_ + 1 < n && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
      while (pos_ < n && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
      if (pos_ < n && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        size_t q = pos_ + 1;
        if (q < n && (s_[q] == '+' || s_[q] == '-')) ++q;
        if (q < n && std::isdigit(static_cast<unsigned char>(s_[q]))) {
          pos_ = q;
          while (pos_ < n && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
      }
      std::string num(s_.substr(start, pos_ - start));
      char* end = nullptr;
      tok_.number = std::strtod(num.c_str(), &end);
      tok_.length = pos_ - start;
      if (!end || *end) Fail(nerr::FormulaSyntax);
      tok_.kind = Tok::Number;
      return;
    }
    if (c == '"' || c == '{' || c == '\'') {
      char close = c == '{' ? '}' : char(c);
      ++pos_;
      std::string v;
      while (true) {
        if (pos_ >= n) {
          tok_.length = pos_ - start;
          Fail(nerr::FormulaSyntax);
        }
        char d = s_[pos_++];
        if (d == close) break;
        if (d == '\\' && c == '"' && pos_ < n) d = s_[pos_++];
        v += d;
      }
      tok_.kind = Tok::String;
      tok_.text = std::move(v);
      tok_.length = pos_ - start;
      return;
    }
    if (c == '@' || IsNameStart(c)) {
      ++pos_;
      while (pos_ < n && IsNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      tok_.text = UpperAscii(s_.substr(start, pos_ - start));
      tok_.kind = c == '@' ? Tok::At : Tok::Name;
      tok_.length = pos_ - start;
      return;
    }
    if (c == '[') {
      size_t close = s_.find(']', pos_);
      if (close == std::string_view::npos) {
        tok_.length = n - pos_;
        Fail(nerr::FormulaSyntax);
      }
      tok_.kind = Tok::Keyword;
      tok_.text = UpperAscii(s_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      tok_.length = pos_ - start;
      return;
    }
    static const char* const two[] = {":=", "!=", "<>", "<=", ">="};
    for (const char* t : two)
      if (s_.substr(pos_, 2) == t) {
        tok_.kind = Tok::Sym;
        tok_.text = t;
        pos_ += 2;
        tok_.length = 2;
        return;
      }
    if (std::strchr(";:+-*/&|!=<>()", c)) {
      tok_.kind = Tok::Sym;
      tok_.text = std::string(1, char(c));
      ++pos_;
      tok_.length = 1;
      return;
    }
    tok_.length = 1;
    Fail(nerr::FormulaSyntax);
  }

  std::unique_ptr<Node> Make(Op op) {
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
  }

  // Operator chains ("1+1+1...") nest without parentheses: the tree's height is capped as well,
  // so evaluating and freeing it never recurses deeply.
  void Add(Node& n, std::unique_ptr<Node> kid) {
    n.height = std::max(n.height, kid->height + 1);
    n.kids.push_back(std::move(kid));
    if (n.height > kMaxTreeHeight) Fail(nerr::FormulaTooDeep);
  }

  std::unique_ptr<Node> Statement() {
    if (tok_.kind == Tok::Name && tok_.text == "SELECT") {
      Next();
      auto n = Make(Op::Select);
      Add(*n, Expr());
      return n;
    }
    if (tok_.kind == Tok::Name) {
      // name := expr needs one token of look-ahead.
      size_t savePos = pos_;
      Token save = tok_;
      Next();
      if (Sym(":=")) {
        Next();
        auto n = Make(Op::Assign);
        n->text = save.text;
        Add(*n, Expr());
        return n;
      }
      pos_ = savePos;
      tok_ = save;
    }
    return Expr();
  }

  std::unique_ptr<Node> Expr() { return Logical(); }

  std::unique_ptr<Node> Logical() {
    Depth d(*this);
    auto left = Negation();
    while (Sym("&") || Sym("|")) {
      Op op = Sym("&") ? Op::And : Op::Or;
      Next();
      auto n = Make(op);
      Add(*n, std::move(left));
      Add(*n, Negation());
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> Negation() {
    Depth d(*this);
    if (Sym("!")) {
      Next();
      auto n = Make(Op::Not);
      Add(*n, Negation());
      return n;
    }
    return Comparison();
  }

  std::unique_ptr<Node> Comparison() {
    auto left = Additive();
    while (true) {
      Op op;
      if (Sym("=")) op = Op::Eq;
      else if (Sym("!=") || Sym("<>")) op = Op::Ne;
      else if (Sym("<")) op = Op::Lt;
      else if (Sym(">")) op = Op::Gt;
      else if (Sym("<=")) op = Op::Le;
      else if (Sym(">=")) op = Op::Ge;
      else return left;
      Next();
      auto n = Make(op);
      Add(*n, std::move(left));
      Add(*n, Additive());
      left = std::move(n);
    }
  }

  std::unique_ptr<Node> Additive() {
    auto left = Multiplicative();
    while (Sym("+") || Sym("-")) {
      Op op = Sym("+") ? Op::Add : Op::Sub;
      Next();
      auto n = Make(op);
      Add(*n, std::move(left));
      Add(*n, Multiplicative());
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> Multiplicative() {
    auto left = Unary();
    while (Sym("*") || Sym("/")) {
      Op op = Sym("*") ? Op::Mul : Op::Div;
      Next();
      auto n = Make(op);
      Add(*n, std::move(left));
      Add(*n, Unary());
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> Unary() {
    Depth d(*this);
    if (Sym("-") || Sym("+")) {
      bool neg = Sym("-");
      Next();
      auto operand = Unary();
      if (!neg) return operand;
      auto n = Make(Op::Neg);
      Add(*n, std::move(operand));
      return n;
    }
    return ListConcat();
  }

  std::unique_ptr<Node> ListConcat() {
    auto first = Primary();
    if (!Sym(":")) return first;
    auto n = Make(Op::List);
    Add(*n, std::move(first));
    while (Sym(":")) {
      Next();
      Add(*n, Primary());
    }
    return n;
  }

  std::unique_ptr<Node> Primary() {
    Depth d(*this);
    switch (tok_.kind) {
      case Tok::Number: {
        auto n = Make(Op::Number);
        n->number = tok_.number;
        Next();
        return n;
      }
      case Tok::String: {
        auto n = Make(Op::String);
        n->text = tok_.text;
        Next();
        return n;
      }
      case Tok::Keyword: {
        auto n = Make(Op::Keyword);
        n->text = tok_.text;
        Next();
        return n;
      }
      case Tok::Name: {
        if (tok_.text == "SELECT") Fail(nerr::FormulaSyntax);
        auto n = Make(Op::Item);
        n->text = tok_.text;
        Next();
        return n;
      }
      case Tok::At: return Call();
      case Tok::Sym:
        if (Sym("(")) {
          Next();
          auto e = Expr();
          Expect(")");
          return e;
        }
        [[fallthrough]];
      default: Fail(nerr::FormulaSyntax);
    }
  }

  std::unique_ptr<Node> Call() {
    Token at = tok_;
    auto it = Functions().find(at.text);
    if (it == Functions().end()) Fail(nerr::FormulaUnknownFunction);
    auto n = Make(Op::Call);
    n->fn = it->second.fn;
    n->text = at.text;
    Next();
    if (Sym("(")) {
      Next();
      if (!Sym(")")) {
        while (true) {
          if (n->fn == Fn::IsAvailable && tok_.kind == Tok::Name) {
            auto name = Make(Op::Keyword);
            name->text = tok_.text;
            Next();
            Add(*n, std::move(name));
          } else {
            Add(*n, Expr());
          }
          if (Sym(";")) {
            Next();
            continue;
          }
          break;
        }
      }
      Expect(")");
    }
    int count = int(n->kids.size());
    const FnInfo& fi = it->second;
    bool ok = count >= fi.minArgs && (fi.maxArgs < 0 || count <= fi.maxArgs);
    if (fi.fn == Fn::If && count % 2 == 0) ok = false;
    if (fi.fn == Fn::Date && count == 2) ok = false;
    if (!ok) throw Failure{nerr::FormulaArguments, at.offset, at.length};
    return n;
  }

  std::string_view s_;
  size_t pos_ = 0;
  Token tok_;
  int depth_ = 0;
};

std::shared_ptr<Program> Program::Compile(std::string_view source, CompileError* error) {
  *error = CompileError{};
  auto fill = [&](STATUS st, size_t offset, size_t length) {
    error->status = st;
    error->offset = uint16_t(std::min<size_t>(offset, 0xFFFF));
    error->length = uint16_t(std::min<size_t>(length, 0xFFFF));
    uint16_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < source.size(); ++i) {
      if (source[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    error->line = line;
    error->column = column;
  };
  if (source.size() > kMaxSource) {
    fill(nerr::FormulaTooLong, kMaxSource, 1);
    return nullptr;
  }
  auto p = std::make_shared<Program>();
  p->source_ = std::string(source);
  try {
    Parser(p->source_).Run(*p);
  } catch (const Failure& f) {
    fill(f.status, f.offset, f.length);
    return nullptr;
  }
  return p;
}

// ---- values -------------------------------------------------------------------------------------
Value FromItemValue(const uint8_t* v, size_t n) {
  if (!v || n < 2) return Value::Str("");
  uint16_t type;
  std::memcpy(&type, v, 2);
  Value r;
  switch (type) {
    case ntype::Text:
    case ntype::TextList: r.texts = DecodeTextList(v, n); break;
    case ntype::Number:
    case ntype::NumberRange:
      r.kind = Value::Number;
      r.numbers = DecodeNumberRange(v, n);
      break;
    case ntype::Time:
    case ntype::TimeRange:
      r.kind = Value::Time;
      r.times = DecodeTimeRange(v, n);
      break;
    case ntype::Composite: r.texts.push_back(DecodeRichText(v, n)); break;
    default: break;
  }
  if (r.Size() == 0) return Value::Str("");
  return r;
}

std::vector<uint8_t> ToItemValue(const Value& v) {
  switch (v.kind) {
    case Value::Number: return EncodeNumberRange(v.numbers);
    case Value::Time: return v.times.size() == 1 ? EncodeTime(v.times[0]) : EncodeTimeRange(v.times);
    default: return v.texts.size() == 1 ? EncodeText(v.texts[0]) : EncodeTextList(v.texts);
  }
}

std::vector<uint8_t> CompiledBytes(std::string_view source) {
  std::vector<uint8_t> b(kHeader + source.size());
  std::memcpy(b.data(), kMagic, 4);
  uint32_t n = uint32_t(source.size());
  std::memcpy(b.data() + 4, &n, 4);
  if (!source.empty()) std::memcpy(b.data() + kHeader, source.data(), source.size());
  return b;
}

bool SourceOf(const void* compiled, size_t available, std::string* source) {
  auto p = static_cast<const uint8_t*>(compiled);
  if (!p || available < kHeader || std::memcmp(p, kMagic, 4) != 0) return false;
  uint32_t n;
  std::memcpy(&n, p + 4, 4);
  if (n > available - kHeader || n > kMaxSource) return false;
  source->assign(reinterpret_cast<const char*>(p + kHeader), n);
  return true;
}

Env CurrentEnv() {
  Env e;
  e.userName = NotesWorld::CurrentUser();
  e.mailServer = NotesWorld::IniValue("MailServer");
  e.mailFile = NotesWorld::IniValue("MailFile");
  e.nowHundredths = NotesWorld::NowHundredths();
  return e;
}

// ---- evaluation ---------------------------------------------------------------------------------
namespace {

struct EvalError {
  STATUS status;
};
[[noreturn]] void TypeError() { throw EvalError{nerr::FormulaDataType}; }

struct Evaluator {
  const Env& env;
  std::vector<std::pair<std::string, Value>> vars;
  int depth = 0;

  const ItemRec* FindItemRec(const std::string& uname) const {
    if (!env.items) return nullptr;
    for (const auto& it : *env.items)
      if (it.uname == uname) return &it;
    return nullptr;
  }

  Value Item(const std::string& uname) {
    for (auto it = vars.rbegin(); it != vars.rend(); ++it)
      if (it->first == uname) return it->second;
    const ItemRec* rec = FindItemRec(uname);
    if (!rec || !rec->value) return Value::Str("");
    return FromItemValue(rec->value->data(), rec->value->size());
  }

  static size_t Len(const Value& v) { return std::max<size_t>(v.Size(), 1); }

  // Pairwise over two lists; the shorter one repeats its last entry.
  template <class F>
  static void Pairwise(const Value& a, const Value& b, F f) {
    size_t n = std::max(Len(a), Len(b));
    for (size_t i = 0; i < n; ++i) f(std::min(i, Len(a) - 1), std::min(i, Len(b) - 1));
  }

  static Value Fix(Value v) {
    if (v.Size() == 0) return Value::Str("");
    return v;
  }

  static int64_t Hundredths(const TIMEDATE& t) {
    return TimeDateToUnix(t) * 100 + (TimeDateIsWildTime(t) ? 0 : int64_t(t.Innards[0] % 100));
  }

  static TIMEDATE AddSeconds(const TIMEDATE& t, double seconds) {
    if (TimeDateIsWildTime(t)) {
      // A date alone moves by whole days.
      TIMEDATE r = t;
      r.Innards[1] = uint32_t(int64_t(t.Innards[1]) + int64_t(std::floor(seconds / 86400)));
      return r;
    }
    int64_t h = Hundredths(t) + int64_t(std::llround(seconds * 100));
    return TimeDateFromUnix(h / 100 - (h % 100 < 0 ? 1 : 0), int32_t(((h % 100) + 100) % 100));
  }

  static int CompareTimes(const TIMEDATE& a, const TIMEDATE& b) { return TimeDateCompare(a, b); }

  Value Arith(Op op, const Value& a, const Value& b) {
    Value r;
    if (a.kind == Value::Number && b.kind == Value::Number) {
      r.kind = Value::Number;
      Pairwise(a, b, [&](size_t i, size_t j) {
        double x = a.numbers[i], y = b.numbers[j];
        switch (op) {
          case Op::Add: r.numbers.push_back(x + y); break;
          case Op::Sub: r.numbers.push_back(x - y); break;
          case Op::Mul: r.numbers.push_back(x * y); break;
          default:
            if (y == 0) throw EvalError{nerr::FormulaDataType};
            r.numbers.push_back(x / y);
        }
      });
      return r;
    }
    if (op == Op::Add && a.kind == Value::Text && b.kind == Value::Text) {
      Pairwise(a, b, [&](size_t i, size_t j) { r.texts.push_back(a.texts[i] + b.texts[j]); });
      return r;
    }
    if (a.kind == Value::Time && b.kind == Value::Number && (op == Op::Add || op == Op::Sub)) {
      r.kind = Value::Time;
      Pairwise(a, b, [&](size_t i, size_t j) {
        r.times.push_back(AddSeconds(a.times[i], op == Op::Add ? b.numbers[j] : -b.numbers[j]));
      });
      return r;
    }
    if (a.kind == Value::Time && b.kind == Value::Time && op == Op::Sub) {
      r.kind = Value::Number;
      Pairwise(a, b, [&](size_t i, size_t j) {
        r.numbers.push_back(double(Hundredths(a.times[i]) - Hundredths(b.times[j])) / 100.0);
      });
      return r;
    }
    TypeError();
  }

  Value Compare(Op op, const Value& a, const Value& b) {
    if (a.kind != b.kind) {
      // An absent item ("") compared with a number or time is simply unequal.
      if (op == Op::Eq) return Value::Bool(false);
      if (op == Op::Ne) return Value::Bool(true);
      TypeError();
    }
    bool any = false;
    Pairwise(a, b, [&](size_t i, size_t j) {
      int c;
      if (a.kind == Value::Number) c = a.numbers[i] < b.numbers[j] ? -1 : a.numbers[i] > b.numbers[j] ? 1 : 0;
      else if (a.kind == Value::Time) c = CompareTimes(a.times[i], b.times[j]);
      else c = a.texts[i].compare(b.texts[j]);
      bool t = false;
      switch (op) {
        case Op::Eq: t = c == 0; break;
        case Op::Ne: t = c != 0; break;
        case Op::Lt: t = c < 0; break;
        case Op::Gt: t = c > 0; break;
        case Op::Le: t = c <= 0; break;
        default: t = c >= 0; break;
      }
      any = any || t;
    });
    return Value::Bool(any);
  }

  static bool Truth(const Value& v) {
    if (v.kind != Value::Number) TypeError();
    return v.IsTrue();
  }

  static std::string AsText(const Value& v, size_t i) {
    switch (v.kind) {
      case Value::Number: return FormatNumber(v.numbers[i]);
      case Value::Time: return TimeDateToText(v.times[i]);
      default: return v.texts[i];
    }
  }

  static const std::vector<std::string>& Texts(const Value& v) {
    if (v.kind != Value::Text) TypeError();
    return v.texts;
  }

  static size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  }
  // Byte offset of the k-th code point (or the end).
  static size_t ByteAt(std::string_view s, size_t k) {
    size_t i = 0;
    while (i < s.size() && k > 0) {
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      --k;
    }
    return i;
  }

  TIME LocalOf(const TIMEDATE& t) {
    TIME tm{};
    tm.GM = t;
    if (TimeGMToLocalImpl(&tm)) throw EvalError{nerr::BadTime};
    return tm;
  }

  TIMEDATE DateOf(int y, int m, int d) {
    TIME tm{};
    tm.year = y;
    tm.month = m;
    tm.day = d;
    tm.hour = tm.minute = tm.second = tm.hundredth = -1;
    TIME probe{};
    probe.GM = TimeDateFromUnix(env.nowHundredths / 100);
    TimeGMToLocalImpl(&probe);
    tm.zone = probe.zone;
    tm.dst = probe.dst;
    if (TimeLocalToGMImpl(&tm)) throw EvalError{nerr::BadTime};
    return tm.GM;
  }

  TIMEDATE Now() { return TimeDateFromUnix(env.nowHundredths / 100, int32_t(env.nowHundredths % 100)); }
  TIMEDATE Today(int offsetDays) {
    TIME tm = LocalOf(Now());
    TIMEDATE d = DateOf(tm.year, tm.month, tm.day);
    d.Innards[1] = uint32_t(int64_t(d.Innards[1]) + offsetDays);
    return d;
  }

  Value Call(const Node& n) {
    auto arg = [&](size_t i) { return Eval(*n.kids[i]); };
    switch (n.fn) {
      case Fn::All:
      case Fn::True: return Value::Bool(true);
      case Fn::False: return Value::Bool(false);
      case Fn::If: {
        size_t i = 0;
        for (; i + 1 < n.kids.size(); i += 2)
          if (Truth(arg(i))) return arg(i + 1);
        return arg(i);
      }
      case Fn::Text: {
        Value a = arg(0), r;
        for (size_t i = 0; i < a.Size(); ++i) r.texts.push_back(AsText(a, i));
        return Fix(r);
      }
      case Fn::TextToNumber: {
        Value a = arg(0);
        if (a.kind == Value::Number) return a;
        Value r;
        r.kind = Value::Number;
        for (const auto& t : Texts(a)) {
          char* end = nullptr;
          std::string s = t;
          double d = std::strtod(s.c_str(), &end);
          if (end == s.c_str()) TypeError();
          r.numbers.push_back(d);
        }
        return r;
      }
      case Fn::Length: {
        Value a = arg(0), r;
        r.kind = Value::Number;
        for (const auto& t : Texts(a)) r.numbers.push_back(double(CodePoints(t)));
        return r;
      }
      case Fn::Left:
      case Fn::Right: {
        Value a = arg(0), b = arg(1), r;
        const auto& texts = Texts(a);
        for (const auto& t : texts) {
          if (b.kind == Value::Number) {
            double k = std::max(0.0, b.numbers[0]);
            size_t cp = CodePoints(t), kk = size_t(std::min<double>(k, double(cp)));
            r.texts.push_back(n.fn == Fn::Left ? t.substr(0, ByteAt(t, kk)) : t.substr(ByteAt(t, cp - kk)));
          } else {
            const std::string& sub = Texts(b)[0];
            size_t at = t.find(sub);
            if (at == std::string::npos) r.texts.push_back("");
            else r.texts.push_back(n.fn == Fn::Left ? t.substr(0, at) : t.substr(at + sub.size()));
          }
        }
        return Fix(r);
      }
      case Fn::Contains: {
        Value a = arg(0), b = arg(1);
        for (const auto& t : Texts(a))
          for (const auto& s : Texts(b))
            if (t.find(s) != std::string::npos) return Value::Bool(true);
        return Value::Bool(false);
      }
      case Fn::UpperCase:
      case Fn::LowerCase: {
        Value a = arg(0), r;
        for (std::string t : Texts(a)) {
          for (char& c : t) {
            if (n.fn == Fn::UpperCase && c >= 'a' && c <= 'z') c = char(c - 32);
            if (n.fn == Fn::LowerCase && c >= 'A' && c <= 'Z') c = char(c + 32);
          }
          r.texts.push_back(std::move(t));
        }
        return Fix(r);
      }
      case Fn::Trim: {
        Value a = arg(0), r;
        for (const auto& t : Texts(a)) {
          std::string out;
          bool space = false;
          for (char c : t) {
            if (c == ' ' || c == '\t') {
              space = !out.empty();
              continue;
            }
            if (space) out += ' ';
            space = false;
            out += c;
          }
          if (!out.empty() || texts_one(a)) r.texts.push_back(out);
        }
        return Fix(r);
      }
      case Fn::Sum: {
        double s = 0;
        for (size_t i = 0; i < n.kids.size(); ++i) {
          Value a = arg(i);
          if (a.kind != Value::Number) TypeError();
          for (double d : a.numbers) s += d;
        }
        return Value::Num(s);
      }
      case Fn::Elements: {
        Value a = arg(0);
        if (a.kind == Value::Text && a.texts.size() == 1 && a.texts[0].empty()) return Value::Num(0);
        return Value::Num(double(a.Size()));
      }
      case Fn::Year:
      case Fn::Month:
      case Fn::Day: {
        Value a = arg(0), r;
        if (a.kind != Value::Time) TypeError();
        r.kind = Value::Number;
        for (const auto& t : a.times) {
          TIME tm = LocalOf(t);
          r.numbers.push_back(n.fn == Fn::Year ? tm.year : n.fn == Fn::Month ? tm.month : tm.day);
        }
        return r;
      }
      case Fn::Date: {
        if (n.kids.size() == 1) {
          Value a = arg(0), r;
          if (a.kind != Value::Time) TypeError();
          r.kind = Value::Time;
          for (const auto& t : a.times) {
            TIME tm = LocalOf(t);
            r.times.push_back(tm.year < 0 ? t : DateOf(tm.year, tm.month, tm.day));
          }
          return r;
        }
        Value y = arg(0), m = arg(1), d = arg(2);
        if (y.kind != Value::Number || m.kind != Value::Number || d.kind != Value::Number) TypeError();
        return Value::Tim(DateOf(int(y.numbers[0]), int(m.numbers[0]), int(d.numbers[0])));
      }
      case Fn::IsAvailable: {
        const Node& a = *n.kids[0];
        std::string name = a.op == Op::Keyword ? a.text : "";
        if (name.empty()) {
          Value v = arg(0);
          if (v.kind != Value::Text) TypeError();
          name = UpperAscii(v.texts[0]);
        }
        return Value::Bool(FindItemRec(name) != nullptr);
      }
      case Fn::Name: {
        const Node& k = *n.kids[0];
        if (k.op != Op::Keyword) TypeError();
        Value a = arg(1), r;
        for (const auto& t : Texts(a)) {
          if (k.text == "CN") {
            std::string canon = CanonicalName(t);
            size_t cn = UpperAscii(canon).find("CN=");
            std::string part = cn == 0 ? canon.substr(3) : canon;
            r.texts.push_back(part.substr(0, part.find('/')));
          } else if (k.text == "ABBREVIATE") {
            r.texts.push_back(AbbreviatedName(t));
          } else if (k.text == "CANONICALIZE") {
            r.texts.push_back(CanonicalName(t));
          } else {
            TypeError();
          }
        }
        return Fix(r);
      }
      case Fn::Implode: {
        Value a = arg(0);
        std::string sep = " ";
        if (n.kids.size() > 1) sep = Texts(arg(1))[0];
        std::string out;
        const auto& t = Texts(a);
        for (size_t i = 0; i < t.size(); ++i) out += (i ? sep : "") + t[i];
        return Value::Str(out);
      }
      case Fn::Explode: {
        Value a = arg(0), r;
        std::string seps = " ,;";
        if (n.kids.size() > 1) seps = Texts(arg(1))[0];
        for (const auto& t : Texts(a)) {
          size_t start = 0;
          for (size_t i = 0; i <= t.size(); ++i)
            if (i == t.size() || seps.find(t[i]) != std::string::npos) {
              if (i > start) r.texts.push_back(t.substr(start, i - start));
              start = i + 1;
            }
        }
        return Fix(r);
      }
      case Fn::DocumentUniqueID: {
        if (!env.row) return Value::Str("");
        char buf[40];
        const UNID& u = env.row->unid;
        std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X", u.File.Innards[1], u.File.Innards[0],
                      u.Note.Innards[1], u.Note.Innards[0]);
        return Value::Str(buf);
      }
      case Fn::Author: {
        const ItemRec* rec = FindItemRec("$UPDATEDBY");
        Value r;
        if (rec && rec->value)
          for (const auto& t : DecodeTextList(rec->value->data(), rec->value->size()))
            r.texts.push_back(AbbreviatedName(t));
        return Fix(r);
      }
      case Fn::Created: {
        if (!env.row) return Value::Str("");
        // The UNID's note part is the creation time; one that is no valid time (files written
        // elsewhere) falls back to the last change.
        const TIMEDATE& c = env.row->unid.Note;
        bool valid = c.Innards[0] < 8640000u && c.Innards[1] > 2000000u && c.Innards[1] < 3000000u;
        return Value::Tim(valid ? c : env.row->modified);
      }
      case Fn::Modified:
        if (!env.row) return Value::Str("");
        return Value::Tim(env.row->modified);
      case Fn::NoteID: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "NT%08X", env.row ? env.row->id : 0u);
        return Value::Str(buf);
      }
      case Fn::Now: return Value::Tim(Now());
      case Fn::Today: return Value::Tim(Today(0));
      case Fn::Tomorrow: return Value::Tim(Today(1));
      case Fn::Yesterday: return Value::Tim(Today(-1));
      case Fn::UserName: return Value::Str(env.userName);
      case Fn::Platform: return Value::Str("Linux");
      case Fn::Version: return Value::Num(1);
      case Fn::MailDbName: {
        Value r;
        r.texts = {env.mailServer, env.mailFile};
        return r;
      }
    }
    TypeError();
  }

  static bool texts_one(const Value& a) { return a.texts.size() == 1; }

  // Values stay bounded whatever the formula does (x := x : x, repeated, would double each time).
  static constexpr size_t kMaxEntries = 65535;
  static constexpr size_t kMaxTextBytes = size_t(4) << 20;

  Value Eval(const Node& n) {
    Value v = EvalNode(n);
    if (v.Size() > kMaxEntries) throw EvalError{nerr::FormulaValueTooLarge};
    if (v.kind == Value::Text) {
      size_t bytes = 0;
      for (const auto& t : v.texts) bytes += t.size();
      if (bytes > kMaxTextBytes) throw EvalError{nerr::FormulaValueTooLarge};
    }
    return v;
  }

  Value EvalNode(const Node& n) {
    switch (n.op) {
      case Op::Number: return Value::Num(n.number);
      case Op::String: return Value::Str(n.text);
      case Op::Keyword: return Value::Str(n.text);
      case Op::Item: return Item(n.text);
      case Op::List: {
        Value r = Eval(*n.kids[0]);
        for (size_t i = 1; i < n.kids.size(); ++i) {
          Value b = Eval(*n.kids[i]);
          if (b.kind != r.kind) TypeError();
          r.texts.insert(r.texts.end(), b.texts.begin(), b.texts.end());
          r.numbers.insert(r.numbers.end(), b.numbers.begin(), b.numbers.end());
          r.times.insert(r.times.end(), b.times.begin(), b.times.end());
        }
        return r;
      }
      case Op::Neg: {
        Value a = Eval(*n.kids[0]);
        if (a.kind != Value::Number) TypeError();
        for (double& d : a.numbers) d = -d;
        return a;
      }
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div: return Arith(n.op, Eval(*n.kids[0]), Eval(*n.kids[1]));
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Gt:
      case Op::Le:
      case Op::Ge: return Compare(n.op, Eval(*n.kids[0]), Eval(*n.kids[1]));
      case Op::Not: return Value::Bool(!Truth(Eval(*n.kids[0])));
      case Op::And: return Value::Bool(Truth(Eval(*n.kids[0])) && Truth(Eval(*n.kids[1])));
      case Op::Or: return Value::Bool(Truth(Eval(*n.kids[0])) || Truth(Eval(*n.kids[1])));
      case Op::Call: return Call(n);
      case Op::Assign:
      case Op::Select: break;
    }
    TypeError();
  }
};

}  // namespace

namespace {
bool ItemsReadBy(const Node& n, std::vector<std::string>* unames) {
  if (n.op == Op::Item) unames->push_back(n.text);
  if (n.op == Op::Call && n.fn == Fn::Author) unames->push_back("$UPDATEDBY");
  if (n.op == Op::Call && n.fn == Fn::IsAvailable) {
    if (n.kids.empty() || n.kids[0]->op != Op::Keyword) return false;
    unames->push_back(n.kids[0]->text);
  }
  for (const auto& k : n.kids)
    if (!ItemsReadBy(*k, unames)) return false;
  return true;
}
}  // namespace

bool ItemsRead(const Program& program, std::vector<std::string>* unames) {
  for (const auto& st : program.Statements())
    if (!ItemsReadBy(*st, unames)) return false;
  return true;
}

bool IsItemEqualsText(const Program& program, std::string* uname, std::string* text) {
  if (program.Statements().size() != 1) return false;
  const Node* n = program.Statements()[0].get();
  if (n->op == Op::Select) n = n->kids.empty() ? nullptr : n->kids[0].get();
  if (!n || n->op != Op::Eq || n->kids.size() != 2) return false;
  const Node* a = n->kids[0].get();
  const Node* b = n->kids[1].get();
  if (a->op == Op::String) std::swap(a, b);
  if (a->op != Op::Item || b->op != Op::String || b->text.empty()) return false;
  *uname = a->text;
  *text = b->text;
  return true;
}

Result Evaluate(const Program& program, const Env& env) {
  Result r;
  Evaluator ev{env, {}, 0};
  try {
    for (const auto& st : program.Statements()) {
      if (st->op == Op::Assign) {
        Value v = ev.Eval(*st->kids[0]);
        ev.vars.emplace_back(st->text, v);
        r.value = std::move(v);
      } else if (st->op == Op::Select) {
        r.value = ev.Eval(*st->kids[0]);
        r.hasSelect = true;
        r.selected = r.value.IsTrue();
      } else {
        r.value = ev.Eval(*st);
        if (!r.hasSelect) r.selected = r.value.IsTrue();
      }
    }
  } catch (const EvalError& e) {
    r.status = e.status;
    r.selected = false;
  }
  return r;
}

}  // namespace dozo::nsf::formula
