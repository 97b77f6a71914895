#pragma once
// A small Pascal-syntax script interpreter: the hosts (calculated fields of the view dataset,
// report scripts) register routines by their declaration text and compile user-written scripts
// that call them. The language is deliberately tiny: no variables but Result, no loops, no input
// or output of any kind and no routine but the registered ones, so a script can only compute.
//
// Program:    { function Name [: Type]; begin Statements end; | procedure Name; begin ... end; }
//             begin Statements end.
// Statements: separated by ";" (empty ones allowed): Result := Expr | Call [()] |
//             if Expr then Statement [else Statement] | begin Statements end
// Expression: Pascal precedence, lowest first: = <> < > <= >= (one per level); + - or xor;
//             * / div mod and; not, unary - and +. Literals 12, 1.5, 2E3, 'it''s', True, False,
//             Null. Comments // to the end of the line and { ... }. Names and keywords ignore case.
//
// Values are variants (platform/rtl/RtlVariant.h):
// - Null propagates through arithmetic, not/and/or/xor and the ordering comparisons; "=" and "<>"
//   answer True/False, Null being equal only to Null. An "if" on Null takes the else branch.
// - "+" joins texts when either side is a text; otherwise it adds numbers. A date plus or minus a
//   number stays a date; a date minus a date is a number of days.
// - Integers stay integers in + - * div mod (widening to a float on overflow); "/" gives a float.
// - and/or/xor are bitwise on two integers and logical otherwise; a logical "and"/"or" whose left
//   side already decides the answer does not evaluate its right side.
//
// Registered routines:
//   AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", cb)
//   AddMethod(u"procedure CalcColCnt(GroupField: String = ''; DontReset: Boolean = False)", cb)
// Types: Variant, String (WideString, AnsiString), Boolean, Double (Extended), Single, Currency,
// Integer (LongInt), SmallInt, ShortInt, Byte, Word, Cardinal (LongWord), Int64, TDateTime
// (TDate, TTime). A call fills omitted trailing arguments from the defaults, converts every
// argument that is not Null to its parameter's type, and hands the callback the routine's name in
// upper case and the arguments as a variant array (bounds 0..n-1). A function's answer, and a
// value assigned to a script function's Result, is converted to the declared result type (Null,
// Empty and arrays pass unchanged). Exceptions of a callback pass on unchanged.
//
// Errors: Compile() answers false and leaves ErrorMsg() as "Line L, column C: what is wrong"
// (columns count UTF-16 code units from 1). Run-time faults raise: EVariantError for values that
// do not convert, EDivByZero / EZeroDivide / EInvalidOp / EOverflow for arithmetic, EScriptError
// for the interpreter's own limits and misuse. Nesting is bounded both when compiling (a clear
// error, never a stack overflow) and when running (script functions calling each other).
//
// A script and its units are used by one thread at a time; the global unit is filled at start-up
// and only read afterwards.
#include <functional>
#include <memory>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EScriptError, Exception);

// Called for every call of a registered routine: the routine's name in upper case and the
// arguments as a variant array. Procedures' answers are ignored.
using TScriptCallback = std::function<Variant(const WideString& upperName, const Variant& args)>;

struct TScriptParam {
  WideString Name;
  TVarType Type = varVariant;  // varVariant: taken as given
  bool HasDefault = false;
  Variant Default;
};

struct TScriptRoutine {
  WideString Name;       // as declared
  WideString UpperName;  // what the callback receives
  bool IsFunction = false;
  std::vector<TScriptParam> Params;
  TVarType ResultType = varVariant;
  TScriptCallback Callback;

  size_t RequiredCount() const;
};

// Parses a declaration text ("function Name(P: Type; Q, R: Type = default): Type" or
// "procedure Name(...)"); raises EScriptError naming what is wrong and where.
TScriptRoutine ParseScriptDeclaration(const WideString& declaration);

// A set of registered routines. A script looks a name up in its own routines, then in its
// parent's, and so on.
class TScriptUnit {
 public:
  explicit TScriptUnit(const TScriptUnit* parent = nullptr) : parent_(parent) {}
  virtual ~TScriptUnit() = default;
  TScriptUnit(const TScriptUnit&) = delete;
  TScriptUnit& operator=(const TScriptUnit&) = delete;

  // Registers a routine; raises EScriptError for a malformed declaration or a name this unit
  // already holds.
  void AddMethod(const WideString& declaration, TScriptCallback callback);
  // Removes this unit's routine of that name (any case); false when there is none.
  bool RemoveMethod(const WideString& name);
  // The routine of that name (any case) here or in a parent; nullptr when none.
  std::shared_ptr<const TScriptRoutine> FindMethod(const WideString& name) const;
  const TScriptUnit* Parent() const { return parent_; }
  size_t MethodCount() const { return routines_.size(); }

 protected:
  void ClearMethods() { routines_.clear(); }

 private:
  const TScriptUnit* parent_;
  std::vector<std::shared_ptr<const TScriptRoutine>> routines_;
};

// The unit every host registers its common routines in, at start-up; scripts take it as parent.
TScriptUnit& GlobalScriptUnit();

class TScript : public TScriptUnit {
 public:
  // Limits: nesting of parentheses, calls, "not"/"-" and statements while compiling; depth of
  // one expression's tree (long chains like 1+1+...+1 count each operator); depth while running,
  // script calls included; steps of one Execute or CallFunction (script functions calling each
  // other twice over would otherwise run for ever).
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxTreeDepth = 500;
  static constexpr int kMaxRunDepth = 2000;
  static constexpr int64_t kMaxRunSteps = 10'000'000;
  static constexpr size_t kMaxTextLength = 1 << 20;

  explicit TScript(const TScriptUnit* parent = &GlobalScriptUnit());
  ~TScript() override;

  // The program text; setting it drops the compiled program.
  void SetLines(const WideString& text);
  const WideString& Lines() const { return lines_; }

  // Compiles the text; false with ErrorMsg(), ErrorLine() and ErrorColumn() set when it does not.
  bool Compile();
  bool Compiled() const { return program_ != nullptr; }
  const WideString& ErrorMsg() const { return errorMsg_; }
  int ErrorLine() const { return errorLine_; }
  int ErrorColumn() const { return errorColumn_; }

  // Runs the main block (EScriptError when not compiled).
  void Execute();
  // Whether the compiled program declares a function or procedure of that name (any case).
  bool HasFunction(const WideString& name) const;
  // Calls a function or procedure of the program (it takes no parameters) and answers its Result
  // (Empty for a procedure). EScriptError when not compiled or when there is no such routine.
  Variant CallFunction(const WideString& name);

  // Drops the text, the program and this script's own registered routines.
  void Clear();

  struct Program;

 private:
  WideString lines_;
  std::unique_ptr<Program> program_;
  WideString errorMsg_;
  int errorLine_ = 0;
  int errorColumn_ = 0;
};

}  // namespace dozo
