#pragma once
// Parser of SQL statements over the SQL scanner's tokens. The tables come from xqGrammar.y;
// the semantic actions, keyed by rule number, build the statement model.
#include <string>
#include <string_view>

#include "xqLexer.h"
#include "xqParseRuntime.h"

namespace dozo::sqlengine {

const TParseTables& XqParseTables();

class TxqParser : public TCustomParser {
 public:
  explicit TxqParser(TxqLexer* lexer) : TCustomParser(lexer, XqParseTables()) {}

 protected:
  // Until the statement model takes the rules over, a rule's value is its first symbol's.
  void yyaction(int /*rule*/, const std::string* /*values*/, int /*len*/) override {}
};

// True when the text is one statement of the language; otherwise message holds the reason.
bool XqCheckStatement(std::string_view sql, std::string* message = nullptr);

}  // namespace dozo::sqlengine
