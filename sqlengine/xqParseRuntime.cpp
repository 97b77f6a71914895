#include "xqParseRuntime.h"

namespace dozo::sqlengine {

int TCustomParser::Action(int state, int symbol, bool& found) const {
  for (int i = tables_.yyal[state]; i <= tables_.yyah[state]; ++i) {
    if (tables_.yya[2 * (i - 1)] == symbol) {
      found = true;
      return tables_.yya[2 * (i - 1) + 1];
    }
  }
  found = false;
  return 0;
}

int TCustomParser::Goto(int state, int nonterminal) const {
  for (int i = tables_.yygl[state]; i <= tables_.yygh[state]; ++i) {
    if (tables_.yyg[2 * (i - 1)] == nonterminal) return tables_.yyg[2 * (i - 1) + 1];
  }
  return -1;
}

int TCustomParser::ReadToken() {
  for (;;) {
    int t = Lexer->yylex();
    if (t < 0) t = 0;
    if (t >= kFirstSkippedToken && t <= kLastSkippedToken) continue;
    return t;
  }
}

int TCustomParser::yyparse() {
  std::vector<int> states;
  std::vector<std::string> values;
  states.reserve(64);
  values.reserve(64);
  int state = 0;
  std::string value;
  Char = -1;
  ErrorCount = 0;
  ErrorFlag = 0;
  Flag = 0;

  enum class Step { Push, Next, Error };
  Step step = Step::Push;
  bool actionError = false;
  for (;;) {
    if (step == Step::Push) {
      if (static_cast<int>(states.size()) >= kStackSize) {
        ErrorMessage = "yyparse stack overflow";
        return 1;
      }
      states.push_back(state);
      values.push_back(std::move(value));
      value.clear();
      step = Step::Next;
    }
    if (step == Step::Next) {
      const int def = tables_.yyd[state];
      int action = 0;
      bool reduce = false;
      if (def != 0) {
        action = def;
        reduce = true;
      } else {
        if (Char < 0) {
          Char = ReadToken();
          if (Lexer->Failed()) {
            ErrorMessage = Lexer->FatalMessage();
            return 1;
          }
          if (Char == kIllegalToken) {
            if (ErrorFlag == 0) {
              ErrorMessage = "syntax error";
            }
            step = Step::Error;
            continue;
          }
        }
        bool found = false;
        action = Action(state, Char, found);
        if (!found) {
          step = Step::Error;
          continue;
        }
        if (action > 0) {
          state = action;
          value = Lexer->yylval;
          Char = -1;
          if (ErrorFlag > 0) --ErrorFlag;
          step = Step::Push;
          continue;
        }
        if (action == 0) return 0;
        reduce = true;
      }
      if (reduce) {
        const int rule = -action;
        const int len = tables_.yyr[2 * (rule - 1)];
        const int lhs = tables_.yyr[2 * (rule - 1) + 1];
        Flag = 0;
        const std::string* rhs = values.data() + (values.size() - len);
        if (len == 0) {
          yyval.clear();
        } else if (MoveFirstValue) {
          yyval = std::move(values[values.size() - len]);
        } else {
          yyval = rhs[0];
        }
        yyaction(rule, rhs, len);
        states.resize(states.size() - len);
        values.resize(values.size() - len);
        state = Goto(states.back(), lhs);
        value = std::move(yyval);
        if (Flag == 1) return 0;
        if (Flag == 2) return 1;
        if (Flag == 3 || state < 0) {
          actionError = Flag == 3 && !ErrorMessage.empty();
          step = Step::Error;
          continue;
        }
        step = Step::Push;
        continue;
      }
    }
    // Error: the tables hold no error token, so recovery pops to the bottom and fails.
    if (ErrorFlag == 0) {
      if (!actionError) ErrorMessage = "syntax error";
      ++ErrorCount;
    }
    if (ErrorFlag <= 2) {
      ErrorFlag = 3;
      while (!states.empty()) {
        bool found = false;
        const int a = Action(states.back(), 256, found);
        if (found && a > 0) break;
        states.pop_back();
        values.pop_back();
      }
      if (states.empty()) return 1;
      bool found = false;
      state = Action(states.back(), 256, found);
      step = Step::Push;
      continue;
    }
    if (Char == 0) return 1;
    Char = -1;
    step = Step::Next;
  }
}

}  // namespace dozo::sqlengine
