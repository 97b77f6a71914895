#pragma once
// The formula parser: text -> tree of TobFunction nodes.
//
// A hand-written scanner and recursive-descent parser with one token of look-ahead. Operators
// become nodes of fixed classes, words become registered functions (when their category is
// allowed) or go to the owner's OnIdentifier hook; every node is built through overload
// resolution and checked against the argument types of its class. GetArgumentHint parses an
// unfinished text and tells the formula edit control which argument of which call is being typed.
//
// Numbers, dates and times are scanned with the separators of FormatSettings (the user's locale,
// read once by the constructor): with "," as the decimal separator "Max(1,5)" reads 1,5 as one
// number, so a stored formula text belongs to the locale it was written in.
//
// Nesting is capped: MaxFormulaNesting levels of parentheses, calls, prefix operators and powers,
// and MaxFormulaDepth levels of the tree built (a long chain a + b + c ... is a deep tree), so a
// pathological text fails with a syntax error instead of exhausting the stack here or in the
// recursive walks over the tree (text, equality, evaluation, freeing).
#include <cstdint>
#include <functional>

#include "OB_Function.h"
#include "RtlExceptions.h"
#include "RtlFormatSettings.h"
#include "RtlStrings.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EobSyntaxError, Exception);

// Deepest syntactic nesting the parser accepts.
inline constexpr int32_t MaxFormulaNesting = 256;
// Deepest tree the parser builds and the XML tree loader reads.
inline constexpr int32_t MaxFormulaDepth = 4096;

// Token kinds of the scanner.
enum TLexemeKind : uint8_t {
  lkEqual = 0,
  lkLess = 1,
  lkGreater = 2,
  lkLessOrEqual = 3,
  lkGreaterOrEqual = 4,
  lkNotEqual = 5,
  lkPlus = 6,
  lkMinus = 7,
  lkTimes = 8,
  lkDivide = 9,
  lkRemainder = 10,
  lkNot = 11,
  lkPower = 12,
  lkAnd = 13,
  lkOr = 14,
  lkXor = 15,
  lkLeftParen = 16,
  lkRightParen = 17,
  lkIdentifier = 18,
  lkDate = 19,
  lkTime = 20,
  lkDateTime = 21,
  lkNumber = 22,
  lkString = 23,
  lkTrue = 24,
  lkFalse = 25,
  lkFunction = 26,
  lkComma = 27,
  lkEnd = 28,
};

struct TLexeme {
  uint8_t Kind = lkEnd;
  int32_t Pos = 0;  // 1-based position of the token's first character
  WideString Text;  // identifiers, strings, numbers, literals, function names, "(" and ")"
  const TobFuncClass* FuncClass = nullptr;
  double DateValue = 0;  // the converted value of a date, time or date-time literal
};

class TobExprParser {
 public:
  // Resolves an identifier to a node; an exception fails the parse with its message.
  using TIdentifierEvent = std::function<void(TobExprParser& parser, const WideString& name, TobFunctionPtr& node)>;
  // Lets the owner build the node of a call itself. A node it gives is the result (anything it
  // leaves in args is freed); a non-empty error text fails the parse with that text.
  using TFunctionEvent = std::function<void(TobExprParser& parser, const TobFuncClass& cls, WideString& errorText,
                                            TobFunctionPtr& node, TobArgs& args)>;

  TobExprParser();

  // Bit c: category c is allowed (default the nine categories 0..8).
  uint16_t FunctionCategories = 511;
  // Bit i: DOZO type i is an allowed result (default empty: any).
  uint32_t ResultTypes = 0;
  TFormatSettings FormatSettings;
  TIdentifierEvent OnIdentifier;
  TFunctionEvent OnFunction;

  // The tree (owned by the caller), or null after a syntax error described by ErrorPos (1-based,
  // 0 after a success), ErrorLength and ErrorText. Other exceptions pass through.
  TobFunctionPtr Parse(const WideString& text);
  // The node's formula text with numbers and dates in FormatSettings, so that Parse reads it
  // back as an equal tree.
  WideString GetFormulaText(const TobFunction& node) const;
  // Parses an unfinished text and reports the innermost unfinished call: the text before the
  // argument being typed, its caption, and the rest. True when any of the three is not empty.
  bool GetArgumentHint(const WideString& text, WideString& before, WideString& current, WideString& after);

  int32_t ErrorPos = 0;
  int32_t ErrorLength = 0;
  WideString ErrorText;

  bool HintMode = false;
  WideString HintBefore;
  WideString HintCurrent;
  WideString HintAfter;
  int32_t HintPos = 0;

  // The scanner, for tests: the token after the current one.
  const TLexeme& Lexeme() const { return lex_; }
  void StartScan(const WideString& text);
  void NextToken();

 private:
  struct Operand {
    TobFunctionPtr node;
    int32_t depth = 1;
  };

  [[noreturn]] void Fail(int32_t pos, const WideString& message);
  [[noreturn]] void FailAtToken(const WideString& message) { Fail(lex_.Pos, message); }

  // Scanner pieces.
  WideChar Peek(int32_t offset = 0) const;
  bool AtEnd(int32_t pos) const { return pos > len_; }
  void ScanWord();
  void ScanNumber();
  bool ScanDateTimeLiteral();
  WideString CharAt(int32_t pos) const;

  // Grammar.
  Operand ParseFormula();
  Operand ParseDisjunction();
  Operand ParseConjunction();
  Operand ParseNegation();
  Operand ParseComparison();
  Operand ParseSum();
  Operand ParseTerm();
  Operand ParseFactor();
  Operand ParsePrimary();
  Operand ParseFunctionCall();
  Operand ParseLiteralCall();
  Operand ParseIdentifier();
  Operand BuildOperator(const TobFuncClass& cls, Operand a, Operand b);
  Operand BuildOperator(const TobFuncClass& cls, Operand a);
  Operand BuildNode(const TobFuncClass* cls, TobArgs args, int32_t argDepth);
  void Enter();
  void Leave() { --nesting_; }
  void RecordHint(const TobFuncClass& cls, int32_t argIndex);

  WideString text_;
  int32_t len_ = 0;
  int32_t pos_ = 1;
  TLexeme lex_;
  int32_t nesting_ = 0;
};

}  // namespace dozo
