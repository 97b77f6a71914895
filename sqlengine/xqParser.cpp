#include "xqParser.h"

#include "xqAnalyzer.h"

namespace dozo::sqlengine {

TxqParser::TxqParser(TxqLexer* lexer, TSqlAnalizer* analizer)
    : TCustomParser(lexer, XqParseTables()), Analizer(analizer), XqLexer(lexer) {
  MoveFirstValue = true;
}

TxqParser::~TxqParser() = default;

bool XqCheckStatement(std::string_view sql, std::string* message) {
  TxqLexer lexer(sql);
  lexer.DateFormat = "m/d/yyyy";
  TxqParser parser(&lexer);
  const bool ok = parser.yyparse() == 0;
  if (!ok && message) *message = parser.ErrorMessage;
  return ok;
}

}  // namespace dozo::sqlengine
