#pragma once
// Table-driven LALR(1) parser runtime. The tables are compiled in, generated at build time from
// a grammar by tools/yacc_tables.py; the rule numbers of the grammar are the keys of the derived
// parser's actions. Stacks are bounded (1,048 entries), so nesting deeper than that is a clear
// "yyparse stack overflow" instead of exhausted memory or recursion.
#include <cstdint>
#include <string>
#include <vector>

#include "xqLexRuntime.h"

namespace dozo::sqlengine {

struct TParseTables {
  const int16_t* yya;  // (symbol, action) pairs
  int yyaCount;        // pairs
  const int16_t* yyg;  // (nonterminal, state) pairs
  int yygCount;
  const int16_t* yyd;  // per state
  const int16_t* yyal;
  const int16_t* yyah;
  const int16_t* yygl;
  const int16_t* yygh;
  int stateCount;
  const int16_t* yyr;  // (length, left-hand side) per rule from 1
  int ruleCount;
  const char* const* ruleText;  // "lhs : rhs ..." per rule from 1, for checks and messages
};

class TCustomParser {
 public:
  static constexpr int kStackSize = 1048;
  // Tokens the lexer hands over that the parser reads past (comments, blanks, tabs, line ends)
  // and the one that marks an illegal character.
  static constexpr int kIllegalToken = 292;
  static constexpr int kFirstSkippedToken = 293;
  static constexpr int kLastSkippedToken = 296;

  TCustomParser(TCustomLexer* lexer, const TParseTables& tables) : Lexer(lexer), tables_(tables) {}
  virtual ~TCustomParser() = default;

  // 0 when the text was accepted, 1 when not (ErrorMessage says why).
  virtual int yyparse();

  TCustomLexer* Lexer;
  std::string ErrorMessage;
  uint8_t Flag = 0;  // set by actions: 0 none, 1 accept, 2 abort, 3 error
  int Char = -1;     // look-ahead token, -1 when none is read
  int ErrorCount = 0;
  int ErrorFlag = 0;

  const TParseTables& Tables() const { return tables_; }

 protected:
  // Runs the action of rule r; values[0..len) are the right-hand side's values. yyval starts as
  // the first symbol's value (empty for an empty rule) and becomes the left-hand side's value.
  virtual void yyaction(int rule, const std::string* values, int len) = 0;
  std::string yyval;
  // When set, yyval takes the first symbol's value by move (values[0] is then empty), so long
  // texts that actions extend are never copied.
  bool MoveFirstValue = false;

 private:
  int Action(int state, int symbol, bool& found) const;
  int Goto(int state, int nonterminal) const;
  int ReadToken();

  const TParseTables& tables_;
};

}  // namespace dozo::sqlengine
