#include "OB_ExprParser.h"

#include <algorithm>
#include <string>

#include "OB_FunctionDateTime.h"
#include "OB_FunctionNumeric.h"
#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "SRF_Utils.h"

namespace dozo {

namespace {

bool IsAsciiLetter(WideChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(WideChar c) { return c >= u'0' && c <= u'9'; }
// Characters that may start a word after a number (the number scan rejects them).
bool CanFollowAsWord(WideChar c) { return IsAsciiLetter(c) || c == u'_' || c > 0xFF; }
bool IsWordChar(WideChar c) { return IsAsciiLetter(c) || c == u'_' || IsDigit(c) || c > 0xFF; }
bool IsBlankChar(WideChar c) { return c == 9 || c == 10 || c == 13 || c == 32; }

WideString Num(int64_t v) { return W(std::to_string(v)); }

bool SameAsciiNoCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    WideChar x = a[i];
    char y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<WideChar>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != static_cast<WideChar>(static_cast<unsigned char>(y))) return false;
  }
  return true;
}

// Releases the nesting level taken by TobExprParser::Enter on every way out.
struct NestingGuard {
  int32_t& level;
  ~NestingGuard() { --level; }
};

}  // namespace

TobExprParser::TobExprParser() : FormatSettings(DefaultFormatSettings()) {}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

void TobExprParser::Fail(int32_t pos, const WideString& message) {
  if (HintMode) {
    HintPos = pos;
  } else {
    ErrorPos = pos;
    ErrorLength = pos_ - pos;
    ErrorText = message;
  }
  throw EobSyntaxError(message);
}

void TobExprParser::Enter() {
  if (++nesting_ > MaxFormulaNesting) FailAtToken(u"Expression is nested too deeply");
}

// ---------------------------------------------------------------------------------------------
// Scanner
// ---------------------------------------------------------------------------------------------

void TobExprParser::StartScan(const WideString& text) {
  text_ = Trim(text);
  len_ = static_cast<int32_t>(text_.size());
  pos_ = 1;
  lex_ = TLexeme{};
}

WideChar TobExprParser::Peek(int32_t offset) const {
  const int32_t p = pos_ + offset;
  return p >= 1 && p <= len_ ? text_[static_cast<size_t>(p - 1)] : WideChar(0);
}

// The character at pos; a surrogate pair as a whole, so messages hold whole characters.
WideString TobExprParser::CharAt(int32_t pos) const {
  if (pos < 1 || pos > len_) return {};
  const WideChar c = text_[static_cast<size_t>(pos - 1)];
  if (c >= 0xD800 && c <= 0xDBFF && pos < len_) {
    const WideChar d = text_[static_cast<size_t>(pos)];
    if (d >= 0xDC00 && d <= 0xDFFF) return WideString{c, d};
  }
  return WideString(1, c);
}

void TobExprParser::NextToken() {
  while (pos_ <= len_ && IsBlankChar(text_[static_cast<size_t>(pos_ - 1)])) ++pos_;
  lex_ = TLexeme{};
  lex_.Pos = pos_;
  if (pos_ > len_) {
    lex_.Kind = lkEnd;
    return;
  }
  const WideChar c = text_[static_cast<size_t>(pos_ - 1)];
  auto single = [&](uint8_t kind, int32_t width = 1) {
    lex_.Kind = kind;
    pos_ += width;
  };
  switch (c) {
    case u'!':
      if (Peek(1) == u'=')
        single(lkNotEqual, 2);
      else
        single(lkNot);
      return;
    case u'"': {
      auto quotedWord = [&](std::string_view word) {
        const size_t start = static_cast<size_t>(pos_);  // index of the character after the quote
        const size_t n = word.size();
        return start + n < text_.size() && text_[start + n] == u'"' &&
               SameAsciiNoCase(std::u16string_view(text_).substr(start, n), word);
      };
      if (quotedWord("TRUE")) {
        single(lkTrue, 6);
        return;
      }
      if (quotedWord("FALSE")) {
        single(lkFalse, 7);
        return;
      }
      const size_t close = text_.find(u'"', static_cast<size_t>(pos_));
      if (close == WideString::npos) {
        pos_ = len_ + 1;
        Fail(lex_.Pos + 1, u"Unterminated string");
      }
      lex_.Kind = lkString;
      lex_.Text = text_.substr(static_cast<size_t>(pos_), close - static_cast<size_t>(pos_));
      pos_ = static_cast<int32_t>(close) + 2;
      return;
    }
    case u'%':
      single(lkRemainder);
      return;
    case u'(':
      single(lkLeftParen);
      lex_.Text = u"(";
      return;
    case u')':
      single(lkRightParen);
      lex_.Text = u")";
      return;
    case u'*':
      single(lkTimes);
      return;
    case u'+':
      single(lkPlus);
      return;
    case u',':
      single(lkComma);
      return;
    case u'-':
      single(lkMinus);
      return;
    case u'/':
      single(lkDivide);
      return;
    case u';':
      single(lkEnd);
      return;
    case u'^':
      single(lkPower);
      return;
    case u'&':
    case u'|': {
      if (Peek(1) == c) {
        single(c == u'&' ? lkAnd : lkOr, 2);
        return;
      }
      if (pos_ < len_) {
        const WideString next = CharAt(pos_ + 1);
        pos_ += 1 + static_cast<int32_t>(next.size());
        Fail(lex_.Pos + 1, u"Unexpected symbol '" + next + u"'");
      }
      pos_ += 1;
      Fail(lex_.Pos, u"Unexpected symbol '" + WideString(1, c) + u"'");
    }
    case u'\'': {
      const size_t close = text_.find(u'\'', static_cast<size_t>(pos_));
      if (close == WideString::npos) {
        pos_ = len_ + 1;
        Fail(lex_.Pos + 1, u"Unterminated variable name");
      }
      lex_.Kind = lkIdentifier;
      lex_.Text = text_.substr(static_cast<size_t>(pos_), close - static_cast<size_t>(pos_));
      pos_ = static_cast<int32_t>(close) + 2;
      return;
    }
    case u'<':
      if (Peek(1) == u'=')
        single(lkLessOrEqual, 2);
      else if (Peek(1) == u'>')
        single(lkNotEqual, 2);
      else
        single(lkLess);
      return;
    case u'=':
      single(lkEqual, Peek(1) == u'=' ? 2 : 1);
      return;
    case u'>':
      if (Peek(1) == u'=')
        single(lkGreaterOrEqual, 2);
      else
        single(lkGreater);
      return;
    default:
      break;
  }
  if (IsDigit(c)) {
    if (!ScanDateTimeLiteral()) ScanNumber();
    return;
  }
  if (IsAsciiLetter(c) || c == u'_') {
    ScanWord();
    return;
  }
  const WideString ch = CharAt(pos_);
  pos_ += static_cast<int32_t>(ch.size());
  Fail(lex_.Pos, u"Unexpected symbol '" + ch + u"'");
}

void TobExprParser::ScanWord() {
  int32_t p = pos_;
  while (p <= len_ && IsWordChar(text_[static_cast<size_t>(p - 1)])) ++p;
  WideString word = text_.substr(static_cast<size_t>(pos_ - 1), static_cast<size_t>(p - pos_));
  pos_ = p;
  static constexpr struct {
    std::string_view word;
    uint8_t kind;
  } keywords[] = {{"AND", lkAnd}, {"FALSE", lkFalse}, {"MOD", lkRemainder}, {"NOT", lkNot},
                  {"OR", lkOr},   {"TRUE", lkTrue},   {"XOR", lkXor}};
  for (const auto& k : keywords) {
    if (SameAsciiNoCase(word, k.word)) {
      lex_.Kind = k.kind;
      return;
    }
  }
  // Registered ids are ASCII; a word with other characters is always an identifier.
  const bool ascii = std::all_of(word.begin(), word.end(), [](WideChar ch) { return ch < 128; });
  if (ascii) {
    const std::string id(word.begin(), word.end());
    if (const TobFuncClass* cls = FindFunctionClass(id)) {
      const uint8_t category = cls->Prototype().GetCategory();
      if (category < 16 && (FunctionCategories >> category) & 1u) {
        lex_.Kind = lkFunction;
        lex_.FuncClass = cls;
        lex_.Text = std::move(word);
        return;
      }
    }
  }
  lex_.Kind = lkIdentifier;
  lex_.Text = std::move(word);
}

void TobExprParser::ScanNumber() {
  const int32_t start = pos_;
  auto at = [&](int32_t p) { return p <= len_ ? text_[static_cast<size_t>(p - 1)] : WideChar(0); };
  int32_t p = start;
  while (IsDigit(at(p))) ++p;
  if (p <= len_ && at(p) == FormatSettings.DecimalSeparator && IsDigit(at(p + 1))) {
    ++p;
    while (IsDigit(at(p))) ++p;
  }
  if (at(p) == u'E' || at(p) == u'e') {
    int32_t q = p + 1;
    if (at(q) == u'+' || at(q) == u'-') ++q;
    const int32_t digits = q;
    while (IsDigit(at(q))) ++q;
    // The "E" stays outside the number when nothing follows it, or when no digit follows and
    // what does follow cannot start a word (so the word check below reports the "E").
    const bool takeBack = digits > len_ || (q == digits && !CanFollowAsWord(at(q)));
    if (!takeBack) p = q;
  }
  if (p <= len_ && CanFollowAsWord(at(p))) {
    int32_t q = p;
    while (q <= len_ && IsWordChar(at(q))) ++q;
    pos_ = q;
    Fail(start, u"Expression syntax error - unexpected character '" +
                    text_.substr(static_cast<size_t>(start - 1), static_cast<size_t>(q - start)) + u"'");
  }
  lex_.Kind = lkNumber;
  lex_.Text = text_.substr(static_cast<size_t>(start - 1), static_cast<size_t>(p - start));
  pos_ = p;
}

bool TobExprParser::ScanDateTimeLiteral() {
  int32_t p = pos_;
  bool dateSep = false;
  bool timeSep = false;
  bool fraction = false;
  while (p <= len_) {
    const WideChar c = text_[static_cast<size_t>(p - 1)];
    if (IsDigit(c)) {
      ++p;
    } else if (c == FormatSettings.DateSeparator) {
      dateSep = true;
      ++p;
    } else if (c == FormatSettings.TimeSeparator) {
      timeSep = true;
      ++p;
    } else if (timeSep && !fraction && c == FormatSettings.DecimalSeparator && p < len_ &&
               IsDigit(text_[static_cast<size_t>(p)])) {
      fraction = true;  // milliseconds after the seconds
      ++p;
    } else {
      break;
    }
  }
  if (!dateSep && !timeSep) return false;
  // A date, one blank and a time are one date-and-time literal (as date-time constants print).
  if (dateSep && !timeSep && p < len_ && text_[static_cast<size_t>(p - 1)] == u' ' &&
      IsDigit(text_[static_cast<size_t>(p)])) {
    int32_t q = p + 1;
    bool timePart = false;
    while (q <= len_) {
      const WideChar c = text_[static_cast<size_t>(q - 1)];
      if (IsDigit(c)) {
        ++q;
      } else if (c == FormatSettings.TimeSeparator) {
        timePart = true;
        ++q;
      } else if (timePart && !fraction && c == FormatSettings.DecimalSeparator && q < len_ &&
                 IsDigit(text_[static_cast<size_t>(q)])) {
        fraction = true;
        ++q;
      } else {
        break;
      }
    }
    TDateTime both;
    if (timePart && TryStrToDateTimeEx(text_.substr(static_cast<size_t>(pos_ - 1), static_cast<size_t>(q - pos_)),
                                       both, FormatSettings)) {
      p = q;
      timeSep = true;
    }
  }
  // A date literal that runs to the end of the text is read as a number, as stored formulas
  // always were: "x * 10/2" at the end of a formula stays a division. A time is never a number.
  if (p > len_ && !timeSep) return false;
  const WideString text = text_.substr(static_cast<size_t>(pos_ - 1), static_cast<size_t>(p - pos_));
  TDateTime value = 0;
  uint8_t kind;
  bool ok;
  if (!dateSep) {
    kind = lkTime;
    ok = TryStrToTime(text, value, FormatSettings);
  } else if (timeSep) {
    kind = lkDateTime;
    ok = TryStrToDateTimeEx(text, value, FormatSettings);
  } else {
    kind = lkDate;
    ok = TryStrToDateEx(text, value, FormatSettings);
  }
  if (!ok) return false;
  lex_.Kind = kind;
  lex_.Text = text;
  lex_.DateValue = value;
  pos_ = p;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Grammar
// ---------------------------------------------------------------------------------------------

TobFunctionPtr TobExprParser::Parse(const WideString& text) {
  ErrorPos = 0;
  ErrorLength = 0;
  ErrorText.clear();
  nesting_ = 0;
  try {
    StartScan(text);
    NextToken();
    Operand root = ParseFormula();
    if (lex_.Kind != lkEnd) {
      if (!lex_.Text.empty()) FailAtToken(u"Unexpected symbol '" + lex_.Text + u"'");
      if (pos_ > len_) FailAtToken(u"Unexpected symbol");
      FailAtToken(u"Unexpected symbol '" + CharAt(lex_.Pos) + u"'");
    }
    if (root.node && ResultTypes != 0) {
      bool allowed;
      try {
        allowed = IsResultTypeAllowed(ResultTypes, root.node->GetResultDozoType());
      } catch (const ENoDozoType&) {
        allowed = false;  // a result no data value can hold (a Variant) fits no allowed type
      }
      if (!allowed) {
        WideString names;
        for (uint8_t i = 0; i <= 21; ++i) {
          if (!((ResultTypes >> i) & 1u)) continue;
          const WideString name = FieldTypeName(static_cast<uint8_t>(DozoTypeToFieldType(i)));
          if (name.empty()) continue;
          if (!names.empty()) names += u" or ";
          names += WideLowerCase(name);
        }
        WideString message = u"Incorrect expression type";
        if (!names.empty()) message += u". Return value must be " + names;
        Fail(1, message);
      }
    }
    return std::move(root.node);
  } catch (const EobSyntaxError&) {
    return nullptr;
  }
}

bool TobExprParser::GetArgumentHint(const WideString& text, WideString& before, WideString& current,
                                    WideString& after) {
  HintMode = true;
  HintBefore.clear();
  HintCurrent.clear();
  HintAfter.clear();
  HintPos = 0;
  nesting_ = 0;
  try {
    StartScan(text);
    NextToken();
    ParseFormula();  // the tree, if any, is freed here
  } catch (const std::exception&) {
    // An unfinished text normally fails; the hint is what was recorded on the way.
  }
  HintMode = false;
  before = HintBefore;
  current = HintCurrent;
  after = HintAfter;
  return !(before.empty() && current.empty() && after.empty());
}

TobExprParser::Operand TobExprParser::ParseFormula() {
  Operand result = ParseDisjunction();
  if (lex_.Kind == lkEnd && lex_.Pos <= len_) NextToken();  // one ";" may end the formula
  return result;
}

TobExprParser::Operand TobExprParser::ParseDisjunction() {
  Enter();
  NestingGuard guard{nesting_};
  Operand left = ParseConjunction();
  while (lex_.Kind == lkOr || lex_.Kind == lkXor) {
    const TobFuncClass& cls = lex_.Kind == lkOr ? TobOr::Class() : TobXor::Class();
    NextToken();
    Operand right = ParseConjunction();
    left = BuildOperator(cls, std::move(left), std::move(right));
  }
  return left;
}

TobExprParser::Operand TobExprParser::ParseConjunction() {
  Operand left = ParseNegation();
  while (lex_.Kind == lkAnd) {
    NextToken();
    Operand right = ParseNegation();
    left = BuildOperator(TobAnd::Class(), std::move(left), std::move(right));
  }
  return left;
}

TobExprParser::Operand TobExprParser::ParseNegation() {
  if (lex_.Kind != lkNot) return ParseComparison();
  NextToken();
  Operand a = ParseComparison();
  return BuildOperator(TobNot::Class(), std::move(a));
}

TobExprParser::Operand TobExprParser::ParseComparison() {
  Operand left = ParseSum();
  const TobFuncClass* cls = nullptr;
  switch (lex_.Kind) {
    case lkEqual: cls = &TobEqual::Class(); break;
    case lkLess: cls = &TobLess::Class(); break;
    case lkGreater: cls = &TobGreater::Class(); break;
    case lkLessOrEqual: cls = &TobLessOrEqual::Class(); break;
    case lkGreaterOrEqual: cls = &TobGreaterOrEqual::Class(); break;
    case lkNotEqual: cls = &TobNotEqual::Class(); break;
    default: return left;
  }
  NextToken();
  Operand right = ParseSum();
  return BuildOperator(*cls, std::move(left), std::move(right));
}

TobExprParser::Operand TobExprParser::ParseSum() {
  Operand left = ParseTerm();
  while (lex_.Kind == lkPlus || lex_.Kind == lkMinus) {
    const TobFuncClass& cls = lex_.Kind == lkPlus ? TobPlus::Class() : TobMinus::Class();
    NextToken();
    Operand right = ParseTerm();
    left = BuildOperator(cls, std::move(left), std::move(right));
  }
  return left;
}

TobExprParser::Operand TobExprParser::ParseTerm() {
  Operand left = ParseFactor();
  for (;;) {
    const TobFuncClass* cls;
    switch (lex_.Kind) {
      case lkTimes: cls = &TobMultiply::Class(); break;
      case lkDivide: cls = &TobDivide::Class(); break;
      case lkRemainder: cls = &TobRemainder::Class(); break;
      default: return left;
    }
    NextToken();
    Operand right = ParseFactor();
    left = BuildOperator(*cls, std::move(left), std::move(right));
  }
}

TobExprParser::Operand TobExprParser::ParseFactor() {
  if (lex_.Kind == lkPlus || lex_.Kind == lkMinus) {
    const bool minus = lex_.Kind == lkMinus;
    NextToken();
    Enter();
    NestingGuard guard{nesting_};
    Operand a = ParseFactor();
    if (!minus) return a;
    return BuildOperator(TobUnaryMinus::Class(), std::move(a));
  }
  Operand base = ParsePrimary();
  if (lex_.Kind != lkPower) return base;
  NextToken();
  Enter();
  NestingGuard guard{nesting_};
  Operand exponent = ParseFactor();
  return BuildOperator(TobPower::Class(), std::move(base), std::move(exponent));
}

TobExprParser::Operand TobExprParser::ParsePrimary() {
  Operand result;
  switch (lex_.Kind) {
    case lkLeftParen: {
      NextToken();
      result = ParseDisjunction();
      if (lex_.Kind != lkRightParen) FailAtToken(u"')' is expected");
      NextToken();
      return result;
    }
    case lkIdentifier:
      return ParseIdentifier();
    case lkFunction:
      return ParseFunctionCall();
    case lkDate:
    case lkTime:
    case lkDateTime:
      result.node = std::make_unique<TobDateTimeConst>(lex_.DateValue);
      break;
    case lkNumber: {
      int32_t i;
      if (TryStrToInt(lex_.Text, i)) {
        result.node = std::make_unique<TobIntegerConst>(i);
      } else {
        double f;
        if (!TryStrToFloat(lex_.Text, f, FormatSettings))
          FailAtToken(u"'" + lex_.Text + u"' is not a valid floating point value");
        result.node = std::make_unique<TobFloatConst>(f);
      }
      break;
    }
    case lkString: {
      const WideString& s = lex_.Text;
      if (std::all_of(s.begin(), s.end(), [](WideChar c) { return c <= 127; }))
        result.node = std::make_unique<TobStringConst>(AnsiString(s.begin(), s.end()));
      else
        result.node = std::make_unique<TobWideStringConst>(s);
      break;
    }
    case lkTrue:
    case lkFalse:
      result.node = std::make_unique<TobBooleanConst>(lex_.Kind == lkTrue);
      break;
    case lkEnd:
      FailAtToken(u"Incomplete expression");
    default:
      if (lex_.Text.empty()) FailAtToken(u"Unexpected symbol");
      FailAtToken(u"Unexpected symbol '" + lex_.Text + u"'");
  }
  NextToken();
  return result;
}

TobExprParser::Operand TobExprParser::ParseIdentifier() {
  const WideString name = lex_.Text;
  TobFunctionPtr node;
  if (OnIdentifier) {
    try {
      OnIdentifier(*this, name, node);
    } catch (const Exception& e) {
      FailAtToken(e.Message());
    }
  }
  if (!node) FailAtToken(u"Undefined identifier '" + name + u"'");
  NextToken();
  return Operand{std::move(node), 1};
}

WideString TobExprParser::GetFormulaText(const TobFunction& node) const {
  TFormulaTextSettings scope(FormatSettings);
  return node.GetFormulaText();
}

// A constant written as a call of its id: the literals in parentheses give its value; the id
// alone is the class's empty constant.
TobExprParser::Operand TobExprParser::ParseLiteralCall() {
  const TobFuncClass& cls = *lex_.FuncClass;
  const int32_t pos = lex_.Pos;
  const WideString name = lex_.Text;
  NextToken();
  TobArgs args;
  if (lex_.Kind == lkLeftParen) {
    NextToken();
    if (lex_.Kind != lkRightParen) {
      for (;;) {
        args.Add(ParseDisjunction().node);
        if (lex_.Kind != lkComma) break;
        NextToken();
      }
    }
    if (lex_.Kind != lkRightParen) FailAtToken(u"')' is expected");
    NextToken();
  }
  TobFunctionPtr node = cls.New();
  if (!node->SetFromLiteralArgs(args)) Fail(pos, u"Invalid arguments of '" + name + u"'");
  return Operand{std::move(node), 1};
}

TobExprParser::Operand TobExprParser::ParseFunctionCall() {
  const TobFuncClass& cls = *lex_.FuncClass;
  if (cls.Prototype().ReadsLiteralArgs() && !HintMode) return ParseLiteralCall();
  NextToken();
  TobArgs args;
  int32_t argDepth = 0;
  const int32_t n = cls.Prototype().GetArgCount();
  if (n > 0) {
    bool endedAfterArgument = false;
    try {
      if (lex_.Kind != lkLeftParen) FailAtToken(u"'(' is expected");
      do {
        NextToken();
        Operand a = ParseDisjunction();
        argDepth = std::max(argDepth, a.depth);
        args.Add(std::move(a.node));
      } while (lex_.Kind == lkComma);
      if (lex_.Kind != lkRightParen) {
        endedAfterArgument = lex_.Kind == lkEnd && lex_.Pos > len_;
        if (args.Count() >= n || lex_.Text.empty()) FailAtToken(u"')' is expected");
        FailAtToken(u"Undefined identifier '" + lex_.Text + u"'");
      }
    } catch (const EobSyntaxError&) {
      // The user is typing the last argument read when the text stops right after it.
      if (HintMode) RecordHint(cls, endedAfterArgument ? args.Count() - 1 : args.Count());
      throw;
    }
    NextToken();
  }
  return BuildNode(&cls, std::move(args), argDepth);
}

TobExprParser::Operand TobExprParser::BuildOperator(const TobFuncClass& cls, Operand a, Operand b) {
  TobArgs args;
  args.Add(std::move(a.node));
  args.Add(std::move(b.node));
  return BuildNode(&cls, std::move(args), std::max(a.depth, b.depth));
}

TobExprParser::Operand TobExprParser::BuildOperator(const TobFuncClass& cls, Operand a) {
  TobArgs args;
  args.Add(std::move(a.node));
  return BuildNode(&cls, std::move(args), a.depth);
}

TobExprParser::Operand TobExprParser::BuildNode(const TobFuncClass* cls, TobArgs args, int32_t argDepth) {
  ResolveOverload(cls, args);
  const TobFunction& proto = cls->Prototype();
  const int32_t n = proto.GetArgCount();
  if (args.Count() > n) FailAtToken(u"Too many actual parameters");
  const int32_t depth = argDepth + 1;
  if (depth > MaxFormulaDepth) FailAtToken(u"Expression is nested too deeply");

  if (OnFunction) {
    WideString errorText;
    TobFunctionPtr node;
    try {
      OnFunction(*this, *cls, errorText, node, args);
    } catch (const Exception& e) {
      FailAtToken(e.Message());
    }
    if (node) return Operand{std::move(node), depth};
    if (!errorText.empty()) FailAtToken(errorText);
  }

  // A class that takes any number of arguments declares no types to check against.
  if (n != AnyArgCount) {
    const uint8_t category = proto.GetCategory();
    const bool isOperator =
        category == fcMathOperators || category == fcComparison || cls->InheritsFrom(TobJunction::Class());
    for (int32_t i = 0; i < n; ++i) {
      if (i >= args.Count()) {
        TobFunctionPtr def = proto.CreateDefaultArg(i);
        if (!def) FailAtToken(u"Not enough actual parameters");
        args.Add(std::move(def));
        continue;
      }
      TobFunction* a = args.GetItem(i);
      if (!a) FailAtToken(u"Not enough actual parameters");
      const TFieldType declared = proto.GetArgType(i);
      // A text literal where a wide text is declared is a wide literal, as the class's own
      // trees hold it.
      if (declared == ftWideString && &a->GetClass() == &TobStringConst::Class()) {
        args.SetItem(i, std::make_unique<TobWideStringConst>(AnsiToWide(static_cast<TobStringConst*>(a)->Value)));
        continue;
      }
      if (AreTypesCompatible(declared, a->GetResultFieldType(), a->GetDisplayKind())) continue;
      if (isOperator) {
        const WideString compact = AnsiToWide(proto.GetCompactName());
        if (!GetArgFieldTypeName(*cls, i).empty())
          FailAtToken(u"Operator " + compact + u" and operand '" + a->GetFormulaText() + u"' are not compatible");
        FailAtToken(u"Operator " + compact + u" and operand " + Num(i + 1) + u" are not compatible");
      }
      const WideString display = AnsiToWide(proto.GetDisplayName());
      const WideString declaredName = FieldTypeName(static_cast<uint8_t>(declared));
      const WideString ownName = FieldTypeName(static_cast<uint8_t>(a->GetResultFieldType()));
      if (!declaredName.empty() && !ownName.empty())
        FailAtToken(u"Function '" + display + u"' and argument '" + a->GetFormulaText() +
                    u"' are not compatible. Argument " + Num(i + 1) + u" must be a " + WideLowerCase(declaredName) +
                    u" value");
      FailAtToken(u"Function '" + display + u"' and argument " + Num(i + 1) + u" are not compatible.");
    }
  }
  return Operand{TobFunction::CreateWithArgs(*cls, std::move(args)), depth};
}

void TobExprParser::RecordHint(const TobFuncClass& cls, int32_t argIndex) {
  if (!HintBefore.empty() || !HintCurrent.empty() || !HintAfter.empty()) return;
  const TobFunction& proto = cls.Prototype();
  const int32_t n = proto.GetArgCount();
  const int32_t a = std::max(argIndex, 0);
  // A class without a fixed count shows the arguments up to the one being typed.
  const int32_t shown = n == AnyArgCount ? a + 1 : n;
  auto caption = [&](int32_t i) { return AnsiToWide(proto.GetArgCaption(i)); };
  WideString before = AnsiToWide(proto.GetCompactName());
  if (n > 0) before += u"(";
  for (int32_t j = 0; j < std::min(a, shown); ++j) {
    before += caption(j);
    if (j < shown - 1) before += u", ";
  }
  WideString current = a < shown ? caption(a) : WideString();
  WideString after;
  for (int32_t j = a + 1; j < shown; ++j) after += u", " + caption(j);
  if (n > 0) after += u")";
  HintBefore = std::move(before);
  HintCurrent = std::move(current);
  HintAfter = std::move(after);
}

}  // namespace dozo
