#include "xqLexer.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "RtlStrings.h"

namespace dozo::sqlengine {

int ScanSqlToken(TCustomLexer& lx);

namespace {

using namespace xqscan;

const TxqKeyword kKeywords[] = {
    {"TOP", _TOP},         {"SELECT", _SELECT},       {"DISTINCT", _DISTINCT}, {"TRUE", _TRUE},
    {"FALSE", _FALSE},     {"AND", _AND},             {"OR", _OR},             {"NOT", _NOT},
    {"FROM", _FROM},       {"WHERE", _WHERE},         {"ORDER", _ORDER},       {"BY", _BY},
    {"ASC", _ASC},         {"DESC", _DESC},           {"AS", _AS},             {"INNER", _INNER},
    {"OUTER", _OUTER},     {"FULL", _FULL},           {"JOIN", _JOIN},         {"ON", _ON},
    {"GROUP", _GROUP},     {"ANY", _ANY},             {"ALL", _ALL},           {"SUM", _SUM},
    {"AVG", _AVG},         {"COUNT", _COUNT},         {"MIN", _MIN},           {"MAX", _MAX},
    {"STDEV", _STDEV},     {"BETWEEN", _BETWEEN},     {"IN", _IN},             {"LIKE", _LIKE},
    {"LEFT", _LEFT},       {"RIGHT", _RIGHT},         {"HAVING", _HAVING},     {"LEADING", _LEADING},
    {"TRAILING", _TRAILING}, {"BOTH", _BOTH},         {"TRIM", _TRIM},         {"EXTRACT", _EXTRACT},
    {"YEAR", _YEAR},       {"MONTH", _MONTH},         {"DAY", _DAY},           {"HOUR", _HOUR},
    {"MINUTE", _MINUTE},   {"SECOND", _SECOND},       {"SUBSTRING", _SUBSTRING}, {"FOR", _FOR},
    {"DELETE", _DELETE},   {"UPDATE", _UPDATE},       {"INSERT", _INSERT},     {"INTO", _INTO},
    {"VALUES", _VALUES},   {"SET", _SET},             {"CAST", _CAST},         {"CHAR", _CHAR},
    {"INTEGER", _INTEGER}, {"BOOLEAN", _BOOLEAN},     {"DATE", _DATE},         {"DATETIME", _DATETIME},
    {"TIME", _TIME},       {"FLOAT", _FLOAT},         {"NUMERIC", _FLOAT},     {"ESCAPE", _ESCAPE},
    {"CREATE", _CREATE},   {"TABLE", _TABLE},         {"SMALLINT", _SMALLINT}, {"MONEY", _MONEY},
    {"AUTOINC", _AUTOINC}, {"PRIMARY", _PRIMARY},     {"KEY", _KEY},           {"BLOB", _BLOB},
    {"INDEX", _INDEX},     {"UNIQUE", _UNIQUE},       {"DROP", _DROP},         {"TRANSFORM", _TRANSFORM},
    {"PIVOT", _PIVOT},     {"UNION", _UNION},         {"WITH", _WITH},         {"IS", _IS},
    {"NULL", _NULL},       {"MOD", _MOD},             {"DIV", _DIV},           {"SHL", _SHL},
    {"SHR", _SHR},         {"ALTER", _ALTER},         {"COLUMN", _COLUMN},     {"ADD", _ADD},
    {"APPEND", _APPEND},   {"CASE", _CASE},           {"WHEN", _WHEN},         {"THEN", _THEN},
    {"ELSE", _ELSE},       {"END", _END},             {"PACK", _PACK},         {"ZAP", _ZAP},
    {"REINDEX", _REINDEX}, {"FIELDS", _FIELDS},       {"USING", _USING},       {"RANGE", _RANGE},
    {"TO", _TO},
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 101);

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

const std::unordered_map<std::string, int>& KeywordMap() {
  static const std::unordered_map<std::string, int> map = [] {
    std::unordered_map<std::string, int> m;
    for (const auto& k : kKeywords) m.emplace(k.Name, k.Token);  // the first entry stays
    return m;
  }();
  return map;
}

}  // namespace

const TxqKeyword* XqKeywords(int& count) {
  count = static_cast<int>(sizeof(kKeywords) / sizeof(kKeywords[0]));
  return kKeywords;
}

int XqKeywordToken(std::string_view name) {
  if (name.size() > 10) return 0;
  const auto& map = KeywordMap();
  auto it = map.find(Upper(name));
  return it == map.end() ? 0 : it->second;
}

std::string XqTokenName(int token) {
  static const char* const kPlain[] = {
      "IDENTIFIER", "UINTEGER", "SINTEGER", "NUMBER", "STRING", "COMMA", "LPAREN", "RPAREN",
      "LSQUARE", "RSQUARE", "PERIOD", "SEMICOLON", "COLON"};
  if (token >= _IDENTIFIER && token <= _COLON) return kPlain[token - _IDENTIFIER];
  switch (token) {
    case _EQ: return "EQ";
    case _NEQ: return "NEQ";
    case _GT: return "GT";
    case _LT: return "LT";
    case _GE: return "GE";
    case _LE: return "LE";
    case _PLUS: return "PLUS";
    case _MINUS: return "MINUS";
    case _SLASH: return "SLASH";
    case _MULT: return "MULT";
    case _POWER: return "POWER";
    case _ILLEGAL: return "ILLEGAL";
    case _COMMENT: return "COMMENT";
    case _BLANK: return "BLANK";
    case _TAB: return "TAB";
    case _NEWLINE: return "NEWLINE";
    default: break;
  }
  for (const auto& k : kKeywords)
    if (k.Token == token) return k.Name;
  return std::to_string(token);
}

std::string TxqLexer::DateValue(double day) const {
  char buf[40];
  if (day == std::floor(day) && std::fabs(day) < 1e15)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(day));
  else
    std::snprintf(buf, sizeof buf, "%.17g", day);
  return InWhere ? "DummyDate(" + std::string(buf) + ")" : std::string(buf);
}

int TxqLexer::Name() {
  if (Text.size() == 3 && Upper(Text) == "NOW") {
    Text = DateValue(Date());
    return _NUMBER;
  }
  const int token = XqKeywordToken(Text);
  if (token == 0) return _IDENTIFIER;
  if (token == _WHERE) {
    InWhere = true;
  } else if (token == _GROUP || token == _ORDER || token == _SELECT || token == _PIVOT) {
    InWhere = false;
  }
  return token;
}

int TxqLexer::DateLiteral() {
  // Shorter than "#m/d/yy#" plus two: the reading would be ambiguous, so it is no token at all.
  if (Text.size() < 10) return _ILLEGAL;
  // The conversion uses its own settings; the process-wide ones are never switched.
  TFormatSettings fs = DefaultFormatSettings();
  if (!DateFormat.empty()) {
    fs.ShortDateFormat = Utf8ToWide(DateFormat);
    for (char c : DateFormat) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        fs.DateSeparator = static_cast<char16_t>(static_cast<unsigned char>(c));
        break;
      }
    }
  }
  const double day = StrToDate(Utf8ToWide(std::string_view(Text).substr(1, Text.size() - 2)), fs);
  Text = DateValue(day);
  return _NUMBER;
}

int TxqLexer::HexNumber() {
  // "$" and the digits; anything beyond a signed 32-bit value is no number.
  uint64_t value = 0;
  for (size_t k = 1; k < Text.size(); ++k) {
    const char c = Text[k];
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > 0x7FFFFFFFu) return _ILLEGAL;
  }
  Text = std::to_string(value);
  return _NUMBER;
}

int TxqLexer::yylex() {
  int t = ScanSqlToken(*this);
  switch (t) {
    case kScanName: t = Name(); break;
    case kScanDate: t = DateLiteral(); break;
    case kScanHex: t = HexNumber(); break;
    default: break;
  }
  yylval = Text;
  return t;
}

}  // namespace dozo::sqlengine
