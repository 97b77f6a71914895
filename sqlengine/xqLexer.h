#pragma once
// Scanner of the SQL statements the query engine reads. Token numbers are fixed: the parse
// tables are built on them and the type tokens (345-360) are stored in the statement model.
#include <string>
#include <string_view>

#include "xqLexRuntime.h"

namespace dozo::sqlengine {

enum TxqToken : int {
  _IDENTIFIER = 257, _UINTEGER, _SINTEGER, _NUMBER, _STRING, _COMMA, _LPAREN, _RPAREN,
  _LSQUARE, _RSQUARE, _PERIOD, _SEMICOLON, _COLON,
  _OR = 270, _AND, _EQ, _NEQ, _GT, _LT, _GE, _LE, _BETWEEN, _IN, _LIKE,
  _PLUS = 281, _MINUS, _SLASH, _MULT, _MOD, _DIV, _SHL, _SHR,
  _POWER = 290, _NOT, _ILLEGAL, _COMMENT, _BLANK, _TAB, _NEWLINE,
  _TRUE = 297, _FALSE, _SELECT, _DISTINCT, _FROM, _WHERE, _ORDER, _BY, _ASC, _DESC, _AS,
  _INNER, _OUTER, _FULL, _JOIN, _ON, _GROUP, _HAVING, _ANY, _ALL, _SUM, _AVG, _COUNT, _MIN,
  _MAX, _STDEV, _LEFT, _RIGHT, _LEADING, _TRAILING, _BOTH, _TRIM, _EXTRACT, _YEAR, _MONTH,
  _DAY, _HOUR, _MINUTE, _SECOND, _FOR, _SUBSTRING, _DELETE, _UPDATE, _INSERT, _INTO, _VALUES,
  _SET, _CAST, _CHAR, _INTEGER, _BOOLEAN, _DATE, _TIME, _DATETIME, _FLOAT, _ESCAPE, _CREATE,
  _TABLE, _SMALLINT, _MONEY, _AUTOINC, _PRIMARY, _KEY, _BLOB, _INDEX, _UNIQUE, _DROP,
  _TRANSFORM, _PIVOT, _UNION, _WITH, _IS, _NULL, _ALTER, _COLUMN, _ADD, _APPEND, _CASE, _WHEN,
  _THEN, _ELSE, _END, _PACK, _ZAP, _REINDEX, _RANGE, _USING, _FIELDS, _TO, _TOP,
};
static_assert(_TOP == 386 && _NULL == 369 && _FLOAT == 351 && _DATETIME == 350 && _BLOB == 360);

namespace xqscan {
// Kinds the scanner hands to TxqLexer, which turns names, dates and hex numbers into tokens.
enum : int { kScanName = -1, kScanDate = -2, kScanHex = -3 };
}  // namespace xqscan

struct TxqKeyword {
  const char* Name;
  int Token;
};
// The keyword table in its fixed order (101 entries; the first equal entry counts).
const TxqKeyword* XqKeywords(int& count);
// The keyword's token for a name (compared without case), 0 when it is no keyword.
int XqKeywordToken(std::string_view name);
// The token's name as the grammar writes it ("SELECT", "IDENTIFIER", ...), or its number.
std::string XqTokenName(int token);

class TxqLexer : public TCustomLexer {
 public:
  using TCustomLexer::TCustomLexer;
  int yylex() override;

  // Inside a WHERE clause date values are wrapped as "DummyDate(n)".
  bool InWhere = false;
  // The format date literals are read with; empty means the user's short date format.
  std::string DateFormat;

 private:
  int Name();
  int DateLiteral();
  int HexNumber();
  std::string DateValue(double day) const;
};

}  // namespace dozo::sqlengine
