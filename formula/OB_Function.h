#pragma once
// Formula trees: the node base TobFunction with its argument list, the value families, the
// function registry with overload chains and type compatibility, and the core node classes
// (constants, variables, the record number, arithmetic, comparison, logic, blank tests, If,
// Min/Max and the multi-value merge).
//
// Classes and ids
//   Every concrete node class declares itself with DOZO_FUNC_CLASS(Name, Base) in its body and
//   DOZO_FUNC_CLASS_IMPL(Name, Base) in a .cpp (DOZO_FUNC_ABSTRACT_IMPL for classes that are
//   never instantiated). That gives it a TobFuncClass descriptor (Name::Class()): the class name,
//   the id (the name less its three-letter prefix: TobPlus -> "Plus"), the parent descriptor and a
//   factory. The registry, the parser and the XML loader work with descriptors; "class"
//   operations (GetArgTypes, GetCategory, ...) are answered by the descriptor's prototype, a
//   default-constructed instance made on first use, so they must not read instance data.
//
// Evaluation
//   A data source calls a getter of the root (AsFloat, AsBoolean, AsVariant, AsDozoValue ...) with
//   its TobEvalCallback; every node passes the same callback down. Leaves that depend on the row
//   call the callback with themselves first; the data source stores the row (TobRecordNumber),
//   the value (variables) or the multi-value position (SetValuePosition) into the node.
//   Null: the public getters raise EFuncIsNull. Internally every representation has a virtual
//   TryAsX(cb, out) that answers false for a null, or raises EFuncIsNull, both meaning the same;
//   implementations may use either. Code that handles a null reads arguments through the
//   ReadX helpers below, which fold both forms into false. Implement TryAsX; call AsX or ReadX.
//   One tree is evaluated by one thread at a time (nodes store row state); a second thread
//   works on a Clone().
//
// Registration (no static initialisers)
//   StartupFormulaFunctions() (idempotent, main thread, before any formula is parsed or loaded)
//   1. collects the classes each group of the library provides into a TobFuncCatalog: the core
//      classes of this unit, then CollectDateTimeFunctions, CollectNumericFunctions,
//      CollectStringFunctions and CollectListFunctions (declared below; a group that is not
//      written yet has an empty stub in OB_FunctionGroups.cpp, which its author replaces by the
//      real routine in the group's own .cpp);
//   2. walks the fixed 115-row registration table (FunctionRegistrationTable()) in order and, for
//      each row whose class the catalogue holds, calls RegisterFunction or RegisterOverload with
//      the row's listed flag and base. The table, not the groups, fixes the order, the flags and
//      the overload chains.
//   This unit already provides, beside the core rows, the bases TobDateTime, TobDozoFunc,
//   TobWideString and TobBooleanOfOneDateArg, the wide-string constant TobWideStringConst (its
//   row is in the "string" group; the core catalogue supplies it) and TobIntegerMax.
//   Other units (the field terms, grid and cross-tab terms) register their classes afterwards
//   from their own start-up routines with RegisterFunction, after calling
//   StartupFormulaFunctions(). RegisteredFunctionOrder() lists every registration in order.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "AVLTree.h"  // EAbstractError
#include "OB_CONSTS.h"
#include "RtlExceptions.h"
#include "RtlFieldTypes.h"
#include "RtlFormatSettings.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "SRF_Types.h"

namespace dozo {

class TobFunction;
class TobFuncClass;
using TobFunctionPtr = std::unique_ptr<TobFunction>;

// ---------------------------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------------------------
DOZO_DECLARE_EXCEPTION(EFuncException, Exception);
// The null signal; raised with an empty message.
DOZO_DECLARE_EXCEPTION(EFuncIsNull, EFuncException);
DOZO_DECLARE_EXCEPTION(EIncorrectFuncParam, EFuncException);
// An integer result outside the signed 32-bit range; raised with an empty message.
DOZO_DECLARE_EXCEPTION(EobIntOverflow, EIntOverflow);

[[noreturn]] void RaiseFuncIsNull();
[[noreturn]] void RaiseIntOverflow();

// ---------------------------------------------------------------------------------------------
// Evaluation callback: a method of a data source, as the pair (code, object). Assigned when the
// code is not null.
// ---------------------------------------------------------------------------------------------
struct TobEvalCallback {
  using Code = void (*)(void* self, TobFunction& node);
  Code code = nullptr;
  void* self = nullptr;

  bool Assigned() const { return code != nullptr; }
  explicit operator bool() const { return code != nullptr; }
  void operator()(TobFunction& node) const { code(self, node); }

  // The callback of a member function: TobEvalCallback::Of<&TMyStorage::OnEval>(storage).
  template <auto Method, class T>
  static TobEvalCallback Of(T* object) {
    return TobEvalCallback{[](void* s, TobFunction& n) { (static_cast<T*>(s)->*Method)(n); }, object};
  }
};

// ---------------------------------------------------------------------------------------------
// Parameters of the XML form, field-type arrays
// ---------------------------------------------------------------------------------------------
struct TobFuncParam {
  WideString Name;
  WideString Value;
};
using TobFuncParams = std::vector<TobFuncParam>;
using TFieldTypes = std::vector<TFieldType>;

// Function categories (indexes into FunctionCategoryCaptions).
enum TobFuncCategory : uint8_t {
  fcDateTime = 0,
  fcMathOperators = 1,
  fcMathFunctions = 2,
  fcComparison = 3,
  fcLogical = 4,
  fcStatistical = 5,
  fcText = 6,
  fcLookup = 7,
  fcAggregation = 8,
};
inline constexpr std::string_view FunctionCategoryCaptions[9] = {
    "Date & Time", "Math Operators", "Math Functions", "Comparison",  "Logical",
    "Statistical", "Text",           "Lookup and Reference",          "Aggregation"};

// Precedences of formula text (lower binds tighter).
inline constexpr uint8_t PrecOperand = 0;
inline constexpr uint8_t PrecFunction = 1;
inline constexpr uint8_t PrecPrefix = 2;
inline constexpr uint8_t PrecMultiplicative = 3;
inline constexpr uint8_t PrecAdditive = 4;
inline constexpr uint8_t PrecComparison = 5;

// The argument count of a class that takes any number of arguments.
inline constexpr int32_t AnyArgCount = 2147483647;

// How a formula is carried into another grid or turned into a summary formula of its own grid.
// The engine passes it through untouched; the grid layers give the pointers their meaning
// (Mode 0: move or copy to a grid, 1: summary formula; Source: the source grid when a dependency
// is asked, the new storage (or null) when cloning; Target: the target grid).
struct TobGridMoveInfo {
  uint8_t Mode = 0;
  void* Source = nullptr;
  void* Target = nullptr;
};

// Answers of GetDataDependency(TobGridMoveInfo): the formula can be carried (re-bound in the
// target), only its values can be carried, or nothing can. Not the levels of the engine's own
// GetDataDependency(), where 2 means "reads the data source's fields".
inline constexpr uint8_t mdCarried = 0;
inline constexpr uint8_t mdValuesOnly = 1;
inline constexpr uint8_t mdNotCarried = 2;
// The carrying answer of a node's own engine level: a node bound to the fields of its data
// source (2) can give only its values; the engine's levels 0 and 1 are carried with the formula.
inline constexpr uint8_t MoveDependencyOfDataDependency(uint8_t engineLevel) {
  return engineLevel == 2 ? mdValuesOnly : mdCarried;
}

// ---------------------------------------------------------------------------------------------
// TobArgs: the owning argument list. Items may be null (a missing argument).
// ---------------------------------------------------------------------------------------------
class TobArgs {
 public:
  TobArgs() = default;
  TobArgs(TobArgs&&) noexcept = default;
  TobArgs& operator=(TobArgs&&) noexcept = default;
  TobArgs(const TobArgs&) = delete;
  TobArgs& operator=(const TobArgs&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  void Add(TobFunctionPtr item) { items_.push_back(std::move(item)); }
  // The item, or null when it is missing or the index is outside the list.
  TobFunction* GetItem(int32_t i) const {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
  }
  TobFunction* operator[](int32_t i) const { return GetItem(i); }
  // Replaces item i (0 <= i < Count, else EListError), freeing the old one.
  void SetItem(int32_t i, TobFunctionPtr item);
  // Takes item i out of the list, leaving a null place.
  TobFunctionPtr Release(int32_t i);
  void Clear() { items_.clear(); }
  void Reserve(int32_t n) { items_.reserve(static_cast<size_t>(n)); }

 private:
  std::vector<TobFunctionPtr> items_;
};

// ---------------------------------------------------------------------------------------------
// TobFuncClass: the descriptor of a node class.
// ---------------------------------------------------------------------------------------------
class TobFuncClass {
 public:
  using Factory = TobFunctionPtr (*)();
  TobFuncClass(const char* className, const TobFuncClass* parent, Factory factory);
  // A class whose id is not its name less the prefix (the cross-tab terms: TobCT_Max is "MaxOf").
  TobFuncClass(const char* className, const char* id, const TobFuncClass* parent, Factory factory);
  TobFuncClass(const TobFuncClass&) = delete;
  TobFuncClass& operator=(const TobFuncClass&) = delete;

  std::string_view ClassName() const { return className_; }
  // The explicit id, else the class name less its first three characters.
  std::string_view Id() const {
    if (!id_.empty()) return id_;
    return className_.size() > 3 ? className_.substr(3) : std::string_view();
  }
  const TobFuncClass* Parent() const { return parent_; }
  bool InheritsFrom(const TobFuncClass& ancestor) const;
  bool IsAbstract() const { return factory_ == nullptr; }
  // A new node with empty arguments; EAbstractError for abstract classes.
  TobFunctionPtr New() const;
  // The instance that answers the class operations; EAbstractError for abstract classes.
  const TobFunction& Prototype() const;

 private:
  std::string_view className_;
  std::string_view id_;
  const TobFuncClass* parent_;
  Factory factory_;
  mutable std::once_flag once_;
  mutable TobFunctionPtr prototype_;
};

// In a class body: the descriptor, its virtual accessor, and the base's constructors.
#define DOZO_FUNC_CLASS(Name, Base)                                                    \
 public:                                                                               \
  using Base::Base;                                                                    \
  static const ::dozo::TobFuncClass& Class();                                          \
  const ::dozo::TobFuncClass& GetClass() const override { return Name::Class(); }

// In a .cpp: the descriptor of a concrete class (default-constructible) or of an abstract one.
#define DOZO_FUNC_CLASS_IMPL(Name, Base)                                                     \
  const ::dozo::TobFuncClass& Name::Class() {                                                \
    static const ::dozo::TobFuncClass cls(#Name, &Base::Class(),                             \
                                          []() -> ::dozo::TobFunctionPtr { return std::make_unique<Name>(); }); \
    return cls;                                                                              \
  }
#define DOZO_FUNC_CLASS_IMPL_ID(Name, Base, IdText)                                          \
  const ::dozo::TobFuncClass& Name::Class() {                                                \
    static const ::dozo::TobFuncClass cls(#Name, IdText, &Base::Class(),                     \
                                          []() -> ::dozo::TobFunctionPtr { return std::make_unique<Name>(); }); \
    return cls;                                                                              \
  }
#define DOZO_FUNC_ABSTRACT_IMPL(Name, Base)                                       \
  const ::dozo::TobFuncClass& Name::Class() {                                     \
    static const ::dozo::TobFuncClass cls(#Name, &Base::Class(), nullptr);        \
    return cls;                                                                   \
  }

// ---------------------------------------------------------------------------------------------
// TobFunction: the node base.
// ---------------------------------------------------------------------------------------------
class TobFunction {
 public:
  TobFunction() = default;
  // A node with the given arguments (every class inherits this: Make<TobIf>(c, a, b)).
  template <class... R>
    requires(std::is_convertible_v<R, TobFunctionPtr> && ...)
  explicit TobFunction(TobFunctionPtr first, R&&... rest) {
    AddArgs(std::move(first), std::forward<R>(rest)...);
  }
  virtual ~TobFunction() = default;
  TobFunction(const TobFunction&) = delete;
  TobFunction& operator=(const TobFunction&) = delete;

  static const TobFuncClass& Class();
  virtual const TobFuncClass& GetClass() const { return Class(); }

  TobArgs Args;
  // The multi-value position a data source stored (SetValuePosition).
  TobMvPosition ValuePosition = WholeValuePosition;

  // ---- Evaluation: implement these (false or EFuncIsNull: null) -----------------------------
  // Base: sets the null flag (and the type 0) and answers true.
  virtual bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out);
  // Base: Null.
  virtual bool TryAsVariant(TobEvalCallback cb, Variant& out);
  // Base: AsVariant as text (Null gives the empty text).
  virtual bool TryAsString(TobEvalCallback cb, AnsiString& out);
  // Base: AsString widened.
  virtual bool TryAsWideString(TobEvalCallback cb, WideString& out);
  // Typed getters of the families; the base raises EAbstractError.
  virtual bool TryAsInteger(TobEvalCallback cb, int32_t& out);
  virtual bool TryAsFloat(TobEvalCallback cb, double& out);
  virtual bool TryAsBoolean(TobEvalCallback cb, bool& out);
  virtual bool TryAsDateTime(TobEvalCallback cb, double& out);

  // ---- Evaluation: call these (a null raises EFuncIsNull) -----------------------------------
  void AsDozoValue(TobEvalCallback cb, TDozoVariant& out) {
    if (!TryAsDozoValue(cb, out)) RaiseFuncIsNull();
  }
  TDozoVariant AsDozoValue(TobEvalCallback cb = {}) {
    TDozoVariant v;
    AsDozoValue(cb, v);
    return v;
  }
  Variant AsVariant(TobEvalCallback cb = {});
  AnsiString AsString(TobEvalCallback cb = {});
  WideString AsWideString(TobEvalCallback cb = {});
  int32_t AsInteger(TobEvalCallback cb = {}) {
    int32_t v;
    if (!TryAsInteger(cb, v)) RaiseFuncIsNull();
    return v;
  }
  double AsFloat(TobEvalCallback cb = {}) {
    double v;
    if (!TryAsFloat(cb, v)) RaiseFuncIsNull();
    return v;
  }
  bool AsBoolean(TobEvalCallback cb = {}) {
    bool v;
    if (!TryAsBoolean(cb, v)) RaiseFuncIsNull();
    return v;
  }
  double AsDateTime(TobEvalCallback cb = {}) {
    double v;
    if (!TryAsDateTime(cb, v)) RaiseFuncIsNull();
    return v;
  }

  // ---- Reads that fold both null forms into false -------------------------------------------
  static bool ReadInteger(TobFunction& f, TobEvalCallback cb, int32_t& out);
  static bool ReadFloat(TobFunction& f, TobEvalCallback cb, double& out);
  static bool ReadBoolean(TobFunction& f, TobEvalCallback cb, bool& out);
  static bool ReadDateTime(TobFunction& f, TobEvalCallback cb, double& out);
  static bool ReadVariant(TobFunction& f, TobEvalCallback cb, Variant& out);
  static bool ReadDozoValue(TobFunction& f, TobEvalCallback cb, TDozoVariant& out);
  static bool ReadString(TobFunction& f, TobEvalCallback cb, AnsiString& out);
  static bool ReadWideString(TobFunction& f, TobEvalCallback cb, WideString& out);

  // ---- Text and structure -------------------------------------------------------------------
  // Numbers and dates print with FormulaTextSettings(). A node in function notation prints its
  // compact name when that name reads back as its own class, else its registered id.
  virtual WideString GetFormulaText() const;
  // Constants whose value no literal carries print as a call of their id with literal arguments
  // ("StringsConst(\"a\", \"b\")"); the parser then builds the node and hands it the literals.
  virtual bool ReadsLiteralArgs() const { return false; }
  // Takes the value from the literal arguments; false when they do not make a value.
  virtual bool SetFromLiteralArgs(const TobArgs& args) { return false; }
  // Same class name, same argument count, arguments equal pairwise (both null or equal), and
  // for constants the same value.
  virtual bool IsEqual(const TobFunction* other) const;

  // ---- Class operations (answered by the prototype too; must not read instance data) -------
  virtual uint8_t GetPrecedence() const { return PrecOperand; }
  // True for a prefix operator whose operand, when read back, extends over a whole comparison
  // ("NOT a = b" is NOT (a = b)): as an operand of an infix operator it is always parenthesised.
  virtual bool ExtendsOverComparison() const { return false; }
  // Base: the id.
  virtual AnsiString GetDisplayName() const;
  // Base: the display name with every blank removed.
  virtual AnsiString GetCompactName() const;
  virtual AnsiString GetDescription() const { return {}; }
  virtual TFieldType GetResultFieldType() const { return ftUnknown; }
  // Base: FieldTypeToDozoType of the result field type (ENoDozoType when it has none).
  virtual uint8_t GetResultDozoType() const;
  virtual std::span<const TFieldType> GetArgTypes() const { return {}; }
  // Base: the length of GetArgTypes; AnyArgCount for classes that take any number.
  virtual int32_t GetArgCount() const { return static_cast<int32_t>(GetArgTypes().size()); }
  // The declared type of argument i (ftUnknown outside the declared list).
  TFieldType GetArgType(int32_t i) const;
  // Base: the translated type name with an ordinal among equal names (Number1, Number2).
  virtual AnsiString GetArgName(int32_t i) const;
  virtual AnsiString GetArgCaption(int32_t i) const;
  virtual AnsiString GetArgTypeName(int32_t i) const;
  virtual TobFunctionPtr CreateDefaultArg(int32_t i) const { return nullptr; }
  virtual bool HasDefaultArg(int32_t i) const { return CreateDefaultArg(i) != nullptr; }
  virtual uint8_t GetCategory() const { return fcMathFunctions; }
  virtual bool IsConst() const { return false; }
  virtual AnsiString GetId() const { return AnsiString(GetClass().Id()); }
  virtual uint8_t GetDisplayKind() const { return 0; }

  // ---- Tree operations ----------------------------------------------------------------------
  virtual int32_t GetValueCount(TobEvalCallback cb);
  virtual bool TreatsListAsWhole() const;
  // 0, 1 or 2 (2: reads the data source's fields).
  virtual uint8_t GetDataDependency() const;
  // A deep copy of the same class with its value.
  virtual TobFunctionPtr Clone() const;
  // The carrying answer (mdCarried, mdValuesOnly, mdNotCarried). Base: the largest answer of the
  // arguments, and the mapped engine level of this node when the node itself raises it above
  // what its arguments give (a field term), so engine answers never leak in unmapped.
  virtual uint8_t GetDataDependency(const TobGridMoveInfo& info) const;
  // A deep copy as Clone(), the arguments cloned with the same move information. Nodes that
  // refer to grids re-bind themselves to info's target.
  virtual TobFunctionPtr Clone(const TobGridMoveInfo& info) const;
  virtual void Reset() {}
  virtual TobFuncParams GetParams() const { return {}; }
  virtual void SetParams(const TobFuncParams& params) {}

  // A new node of the class, then the given arguments (owned).
  static TobFunctionPtr CreateWithArgs(const TobFuncClass& cls, TobArgs args);
  // A new node of the class with a clone of every item (null items stay null).
  static TobFunctionPtr CreateCopy(const TobFuncClass& cls, const TobArgs& args);
  // Pre-order walks (node, then each argument in order; null arguments are skipped).
  using TForEachProc = void (*)(TobFunction& node, void* data);
  void ForEach(TForEachProc proc, void* data);
  template <class F>
  void ForEachNode(F&& f) {
    f(*this);
    for (int32_t i = 0; i < Args.Count(); ++i)
      if (TobFunction* a = Args.GetItem(i)) a->ForEachNode(f);
  }

  // Argument i, or EFuncException when it is missing.
  TobFunction& Arg(int32_t i) const {
    TobFunction* a = Args.GetItem(i);
    if (!a) MissingArgument(i);
    return *a;
  }

 protected:
  // Constants: the value equality that IsEqual adds, and the value copy that Clone makes.
  virtual bool IsEqualValue(const TobFunction& other) const { return true; }
  virtual void AssignValue(const TobFunction& source) {}
  // Formula text of an argument with the operator parenthesis rule (p: this node's precedence).
  WideString ArgText(int32_t i, uint8_t p) const;
  // The name a call of this node prints: the compact name, or the id when the compact name
  // would read back as another class (or none).
  WideString FormulaCallName() const;
  // Convenience for the two- and three-argument constructors.
  void AddArgs(TobFunctionPtr a) { Args.Add(std::move(a)); }
  template <class... R>
  void AddArgs(TobFunctionPtr a, R&&... rest) {
    Args.Add(std::move(a));
    AddArgs(std::forward<R>(rest)...);
  }

 private:
  [[noreturn]] void MissingArgument(int32_t i) const;
};

// ---------------------------------------------------------------------------------------------
// Value families
// ---------------------------------------------------------------------------------------------

// Result type 32 (Variant): AsDozoValue through VariantToDozoVariantAuto of AsVariant; AsWideString
// is the text of AsDozoValue with ",". TryAsVariant must be provided.
class TobVariant : public TobFunction {
  DOZO_FUNC_CLASS(TobVariant, TobFunction)
  TFieldType GetResultFieldType() const override { return ftVariant; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// Result type 1: AsDozoValue is the text (type 7; null when empty); AsVariant the text.
class TobString : public TobFunction {
  DOZO_FUNC_CLASS(TobString, TobFunction)
  TFieldType GetResultFieldType() const override { return ftString; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};

// Result type 24: AsVariant holds AsWideString, AsString converts it to ANSI, AsDozoValue is
// type 8 (null when empty).
class TobWideString : public TobFunction {
  DOZO_FUNC_CLASS(TobWideString, TobFunction)
  TFieldType GetResultFieldType() const override { return ftWideString; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// Numbers: AsInteger and AsFloat; AsDozoValue type 2 from AsFloat (type 0 from AsInteger when the
// result type is an integer); AsVariant by result type, EInvalidOp giving "#VALUE!".
class TobNumeric : public TobFunction {
  DOZO_FUNC_CLASS(TobNumeric, TobFunction)
  TFieldType GetResultFieldType() const override { return ftFloat; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;

 protected:
  bool IntegerDozoValue(TobEvalCallback cb, TDozoVariant& out);
  bool FloatDozoValue(TobEvalCallback cb, TDozoVariant& out);
  bool IntegerVariant(TobEvalCallback cb, Variant& out);
  bool FloatVariant(TobEvalCallback cb, Variant& out);
};

// Result type 3; AsFloat is AsInteger as a double; AsDozoValue (type 0) and AsVariant from
// AsInteger whatever result type a descendant reports.
class TobInteger : public TobNumeric {
  DOZO_FUNC_CLASS(TobInteger, TobNumeric)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override { return IntegerDozoValue(cb, out); }
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override { return IntegerVariant(cb, out); }
};

// Result type 6; AsInteger is the floor of AsFloat (EInvalidOp outside 32 bits).
class TobFloat : public TobNumeric {
  DOZO_FUNC_CLASS(TobFloat, TobNumeric)
  TFieldType GetResultFieldType() const override { return ftFloat; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// Result type 11: AsDateTime; AsFloat is AsDateTime; AsDozoValue type 6 (4 for a date result, 5
// for a time result); AsString by the result type (date, time, or by the value).
class TobDateTime : public TobFloat {
  DOZO_FUNC_CLASS(TobDateTime, TobFloat)
  TFieldType GetResultFieldType() const override { return ftDateTime; }
  uint8_t GetCategory() const override { return fcDateTime; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};

// Result type 5: AsDozoValue type 10; AsVariant the Boolean (null gives Null, a Variant
// conversion error False, EInvalidOp "#VALUE!"); AsString "True" or "False".
class TobBoolean : public TobFunction {
  DOZO_FUNC_CLASS(TobBoolean, TobFunction)
  TFieldType GetResultFieldType() const override { return ftBoolean; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};

// Nodes whose value is a TDozoVariant (result field type 0, DOZO type 0). AsVariant, AsString
// and AsWideString come from AsDozoValue (texts with "," between items; the empty text for a
// null value; AsVariant signals null for it). TryAsDozoValue must be provided.
class TobDozoFunc : public TobFunction {
  DOZO_FUNC_CLASS(TobDozoFunc, TobFunction)
  uint8_t GetResultDozoType() const override { return dzInteger; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// ---------------------------------------------------------------------------------------------
// Constants (precedence 0, IsConst; the value is copied by Clone and compared by IsEqual) and
// variables (a constant whose getter first calls the callback, which sets the value).
// ---------------------------------------------------------------------------------------------
class TobIntegerConst : public TobInteger {
  DOZO_FUNC_CLASS(TobIntegerConst, TobInteger)
  TobIntegerConst() = default;
  explicit TobIntegerConst(int32_t value) : Value(value) {}
  int32_t Value = 0;
  bool IsConst() const override { return true; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override {
    out = Value;
    return true;
  }
  WideString GetFormulaText() const override;
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

class TobFloatConst : public TobFloat {
  DOZO_FUNC_CLASS(TobFloatConst, TobFloat)
  TobFloatConst() = default;
  explicit TobFloatConst(double value) : Value(value) {}
  double Value = 0;
  bool IsConst() const override { return true; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override {
    out = Value;
    return true;
  }
  // The shortest text that reads back to the same double ("#0.##" when that one does).
  WideString GetFormulaText() const override;
  TobFuncParams GetParams() const override;
  // A text that converts in none of the three ways leaves the value.
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

class TobStringConst : public TobString {
  DOZO_FUNC_CLASS(TobStringConst, TobString)
  TobStringConst() = default;
  explicit TobStringConst(AnsiString value) : Value(std::move(value)) {}
  AnsiString Value;
  bool IsConst() const override { return true; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override {
    out = Value;
    return true;
  }
  WideString GetFormulaText() const override;
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

class TobWideStringConst : public TobWideString {
  DOZO_FUNC_CLASS(TobWideStringConst, TobWideString)
  TobWideStringConst() = default;
  explicit TobWideStringConst(WideString value) : Value(std::move(value)) {}
  WideString Value;
  bool IsConst() const override { return true; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override {
    out = Value;
    return true;
  }
  WideString GetFormulaText() const override;
  // "Value": HexEncodeWide of the text; read back with HexDecodeWide.
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

class TobBooleanConst : public TobBoolean {
  DOZO_FUNC_CLASS(TobBooleanConst, TobBoolean)
  TobBooleanConst() = default;
  explicit TobBooleanConst(bool value) : Value(value) {}
  bool Value = false;
  bool IsConst() const override { return true; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override {
    out = Value;
    return true;
  }
  WideString GetFormulaText() const override;
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

// AsVariant signals null when the value is Null.
class TobVariantConst : public TobVariant {
  DOZO_FUNC_CLASS(TobVariantConst, TobVariant)
  TobVariantConst() = default;
  explicit TobVariantConst(Variant value) : Value(std::move(value)) {}
  Variant Value;
  bool IsConst() const override { return true; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  // VariantConst("value", varType) as GetParams writes them; VariantConst() for null.
  // Descendants (variables, cell terms) print their value's text as before.
  WideString GetFormulaText() const override;
  bool ReadsLiteralArgs() const override { return true; }
  bool SetFromLiteralArgs(const TobArgs& args) override;
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

// Variables: the callback (when assigned; the wide-string variable requires one) sets Value.
// ReadVariableValue is that read for the variables whose callback is optional.
template <class Variable, class T>
bool ReadVariableValue(Variable& node, TobEvalCallback cb, T& out) {
  if (cb) cb(node);
  out = node.Value;
  return true;
}
class TobIntegerVariable : public TobIntegerConst {
  DOZO_FUNC_CLASS(TobIntegerVariable, TobIntegerConst)
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override { return ReadVariableValue(*this, cb, out); }
};
class TobFloatVariable : public TobFloatConst {
  DOZO_FUNC_CLASS(TobFloatVariable, TobFloatConst)
  bool TryAsFloat(TobEvalCallback cb, double& out) override { return ReadVariableValue(*this, cb, out); }
};
class TobBooleanVariable : public TobBooleanConst {
  DOZO_FUNC_CLASS(TobBooleanVariable, TobBooleanConst)
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override { return ReadVariableValue(*this, cb, out); }
};
class TobStringVariable : public TobStringConst {
  DOZO_FUNC_CLASS(TobStringVariable, TobStringConst)
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override { return ReadVariableValue(*this, cb, out); }
};
class TobVariantVariable : public TobVariantConst {
  DOZO_FUNC_CLASS(TobVariantVariable, TobVariantConst)
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};
// Needs an assigned callback: without one it raises EFuncException.
class TobWideStringVariable : public TobWideStringConst {
  DOZO_FUNC_CLASS(TobWideStringVariable, TobWideStringConst)
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// The current row, stored by the data source's callback; -1 until then. Needs an assigned
// callback: without one it raises EFuncException.
class TobRecordNumber : public TobInteger {
  DOZO_FUNC_CLASS(TobRecordNumber, TobInteger)
  int32_t Value = -1;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  void AssignValue(const TobFunction& source) override;
};

// The node as a T (a node class), or null: a walk up the class descriptors, cheaper than a
// dynamic_cast where a callback asks it of every node of every row.
template <class T>
T* NodeAs(TobFunction* node) {
  return node && node->GetClass().InheritsFrom(T::Class()) ? static_cast<T*>(node) : nullptr;
}
template <class T>
const T* NodeAs(const TobFunction* node) {
  return node && node->GetClass().InheritsFrom(T::Class()) ? static_cast<const T*>(node) : nullptr;
}

// The callback's row and position helpers for data sources.
TobMvPosition GetValuePosition(TobFunction& node, TobEvalCallback cb);
inline void SetValuePosition(TobFunction& node, TobMvPosition position) { node.ValuePosition = position; }

// ---------------------------------------------------------------------------------------------
// Arithmetic. Arguments Float, Float; category "Math Operators"; compact name: the display name
// up to its first blank. Plus and Minus (and Min/Max) let a null operand stand aside: a null first
// operand counts as 0, a null second operand gives the first, two nulls are null. The others pass
// the null on. Integer forms raise EobIntOverflow outside 32 bits; division by zero raises
// EZeroDivide (float) or EDivByZero (integer); 0 / 0 EInvalidOp.
// ---------------------------------------------------------------------------------------------
class TobNumericOf2Args : public TobNumeric {
  DOZO_FUNC_CLASS(TobNumericOf2Args, TobNumeric)
  TobNumericOf2Args() = default;
  TobNumericOf2Args(TobFunctionPtr a, TobFunctionPtr b) { AddArgs(std::move(a), std::move(b)); }
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcMathOperators; }
};

class TobArithmetic : public TobNumericOf2Args {
  DOZO_FUNC_CLASS(TobArithmetic, TobNumericOf2Args)
  AnsiString GetCompactName() const override;
  // Integer operands (TobInteger nodes): the Integer, falling back to the double on a failure;
  // otherwise the double; a failure other than null gives "#VALUE!".
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};

class TobSummation : public TobArithmetic {
  DOZO_FUNC_CLASS(TobSummation, TobArithmetic)
  uint8_t GetPrecedence() const override { return PrecAdditive; }
};
class TobMultiplication : public TobArithmetic {
  DOZO_FUNC_CLASS(TobMultiplication, TobArithmetic)
  uint8_t GetPrecedence() const override { return PrecMultiplicative; }
};

class TobPlus : public TobSummation {
  DOZO_FUNC_CLASS(TobPlus, TobSummation)
  AnsiString GetDisplayName() const override { return "+ (addition)"; }
  AnsiString GetDescription() const override { return "the sum of the two given numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntegerPlus : public TobPlus {
  DOZO_FUNC_CLASS(TobIntegerPlus, TobPlus)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
};
class TobMinus : public TobSummation {
  DOZO_FUNC_CLASS(TobMinus, TobSummation)
  AnsiString GetDisplayName() const override { return "- (subtraction)"; }
  AnsiString GetDescription() const override { return "the difference between the two given numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntegerMinus : public TobMinus {
  DOZO_FUNC_CLASS(TobIntegerMinus, TobMinus)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
};
class TobMultiply : public TobMultiplication {
  DOZO_FUNC_CLASS(TobMultiply, TobMultiplication)
  AnsiString GetDisplayName() const override { return "* (Multiplication)"; }
  AnsiString GetDescription() const override { return "the product of the two given numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntMultiply : public TobMultiply {
  DOZO_FUNC_CLASS(TobIntMultiply, TobMultiply)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
};
class TobDivide : public TobMultiplication {
  DOZO_FUNC_CLASS(TobDivide, TobMultiplication)
  AnsiString GetDisplayName() const override { return "/ (Division)"; }
  AnsiString GetDescription() const override { return "the quotient after dividing the two numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  // AsFloat truncated toward zero.
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntDivide : public TobDivide {
  DOZO_FUNC_CLASS(TobIntDivide, TobDivide)
  AnsiString GetDisplayName() const override { return "/ (integer division)"; }
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
  // a div b, toward zero.
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobRemainder : public TobMultiplication {
  DOZO_FUNC_CLASS(TobRemainder, TobMultiplication)
  AnsiString GetDisplayName() const override { return "% (remainder)"; }
  AnsiString GetDescription() const override { return "the number left over after dividing the two given number"; }
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  // a mod b, with the sign of a.
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobPower : public TobArithmetic {
  DOZO_FUNC_CLASS(TobPower, TobArithmetic)
  uint8_t GetPrecedence() const override { return PrecOperand; }
  AnsiString GetDisplayName() const override { return "^ (power)"; }
  AnsiString GetDescription() const override { return "the number of times the base number is multiplied by itself"; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  // AsFloat truncated toward zero; EobIntOverflow outside 32 bits.
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  // Integer operands give the Integer only when it is the exact power (2 ^ -1 is 0.5).
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};
class TobIntPower : public TobPower {
  DOZO_FUNC_CLASS(TobIntPower, TobPower)
  std::span<const TFieldType> GetArgTypes() const override;
  // "IntPower(a, b)": the operator "^" always reads as Power.
  WideString GetFormulaText() const override;
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
};

// Min and Max: function notation, category "Math Functions"; a null operand is left out (two
// nulls are null).
class TobNumericFuncOf2Args : public TobNumericOf2Args {
  DOZO_FUNC_CLASS(TobNumericFuncOf2Args, TobNumericOf2Args)
  uint8_t GetPrecedence() const override { return PrecFunction; }
  uint8_t GetCategory() const override { return fcMathFunctions; }
};
class TobMin : public TobNumericFuncOf2Args {
  DOZO_FUNC_CLASS(TobMin, TobNumericFuncOf2Args)
  AnsiString GetDisplayName() const override { return "Min"; }
  AnsiString GetDescription() const override { return "the minimum of the two given numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntegerMin : public TobMin {
  DOZO_FUNC_CLASS(TobIntegerMin, TobMin)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
};
class TobMax : public TobNumericFuncOf2Args {
  DOZO_FUNC_CLASS(TobMax, TobNumericFuncOf2Args)
  AnsiString GetDisplayName() const override { return "Max"; }
  AnsiString GetDescription() const override { return "the maximum of the two given numbers"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIntegerMax : public TobMax {
  DOZO_FUNC_CLASS(TobIntegerMax, TobMax)
  TFieldType GetResultFieldType() const override { return ftInteger; }
  std::span<const TFieldType> GetArgTypes() const override;
};

// ---------------------------------------------------------------------------------------------
// Boolean nodes
// ---------------------------------------------------------------------------------------------
// Two arguments; AsVariant gives Null when either argument's AsVariant is Null, else the Boolean;
// compact name: the display name up to its first blank.
class TobBooleanOf2Args : public TobBoolean {
  DOZO_FUNC_CLASS(TobBooleanOf2Args, TobBoolean)
  TobBooleanOf2Args() = default;
  TobBooleanOf2Args(TobFunctionPtr a, TobFunctionPtr b) { AddArgs(std::move(a), std::move(b)); }
  AnsiString GetCompactName() const override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};

class TobBooleanOfOneArg : public TobBoolean {
  DOZO_FUNC_CLASS(TobBooleanOfOneArg, TobBoolean)
  TobBooleanOfOneArg() = default;
  explicit TobBooleanOfOneArg(TobFunctionPtr a) { AddArgs(std::move(a)); }
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};

// Comparisons: arguments Variant, Variant; category "Comparison"; precedence 5.
class TobComparison : public TobBooleanOf2Args {
  DOZO_FUNC_CLASS(TobComparison, TobBooleanOf2Args)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcComparison; }
  uint8_t GetPrecedence() const override { return PrecComparison; }
  AnsiString GetDescription() const override { return "a boolean constant depending on the given condition"; }
};

// Equal / NotEqual: the Variant comparison of AsVariant of a and b (see VariantsEqual).
class TobEqual : public TobComparison {
  DOZO_FUNC_CLASS(TobEqual, TobComparison)
  AnsiString GetDisplayName() const override { return "== (equality)"; }
  AnsiString GetDescription() const override { return "a boolean constant after comparing the two given values"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobNotEqual : public TobComparison {
  DOZO_FUNC_CLASS(TobNotEqual, TobComparison)
  AnsiString GetDisplayName() const override { return "!= (not equal)"; }
  AnsiString GetDescription() const override { return "a boolean constant after comparing the two given values"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
// The ordering tests read b, then a, as TDozoVariant values and compare them with
// CompareDozoVariantsMixed (a null value orders first); a null signal passes on.
class TobOrdering : public TobComparison {
  DOZO_FUNC_CLASS(TobOrdering, TobComparison)
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;

 protected:
  virtual bool Test(int c) const = 0;
};
class TobGreater : public TobOrdering {
  DOZO_FUNC_CLASS(TobGreater, TobOrdering)
  AnsiString GetDisplayName() const override { return "> (greater than)"; }

 protected:
  bool Test(int c) const override { return c > 0; }
};
class TobGreaterOrEqual : public TobOrdering {
  DOZO_FUNC_CLASS(TobGreaterOrEqual, TobOrdering)
  AnsiString GetDisplayName() const override { return ">= (greater than or equal to)"; }

 protected:
  bool Test(int c) const override { return c >= 0; }
};
class TobLess : public TobOrdering {
  DOZO_FUNC_CLASS(TobLess, TobOrdering)
  AnsiString GetDisplayName() const override { return "< (less than)"; }

 protected:
  bool Test(int c) const override { return c < 0; }
};
class TobLessOrEqual : public TobOrdering {
  DOZO_FUNC_CLASS(TobLessOrEqual, TobOrdering)
  AnsiString GetDisplayName() const override { return "<= (less than or equal to)"; }

 protected:
  bool Test(int c) const override { return c <= 0; }
};

// Low <= Value <= High by the Variant comparison; High is read only when the first test holds.
class TobBetween : public TobComparison {
  DOZO_FUNC_CLASS(TobBetween, TobComparison)
  TobBetween() = default;
  TobBetween(TobFunctionPtr value, TobFunctionPtr low, TobFunctionPtr high) {
    AddArgs(std::move(value), std::move(low), std::move(high));
  }
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "Between"; }
  AnsiString GetDescription() const override { return "True if the given value is beween the given lower and upper limits"; }
  AnsiString GetArgName(int32_t i) const override;
  // Prints in function notation, "Between(v, low, high)", which reads back.
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// Text, Pattern ('*' any run, '?' any one character), CaseSensitive (default false).
class TobLike : public TobComparison {
  DOZO_FUNC_CLASS(TobLike, TobComparison)
  TobLike() = default;
  TobLike(TobFunctionPtr text, TobFunctionPtr pattern, bool caseSensitive);
  TobLike(TobFunctionPtr text, TobFunctionPtr pattern, TobFunctionPtr caseSensitive);
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "Is Like"; }
  AnsiString GetCompactName() const override { return "Like"; }
  AnsiString GetDescription() const override { return "True if the given text corresponds to the given pattern"; }
  AnsiString GetArgName(int32_t i) const override;
  TobFunctionPtr CreateDefaultArg(int32_t i) const override;
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobNotLike : public TobLike {
  DOZO_FUNC_CLASS(TobNotLike, TobLike)
  AnsiString GetDisplayName() const override { return "Is Not Like"; }
  AnsiString GetCompactName() const override { return "not like"; }
  AnsiString GetDescription() const override { return "True if the given text does not correspond to the given pattern"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// The pattern match of TobLike on prepared texts (case already folded).
bool LikeMatch(std::string_view text, std::string_view pattern);
bool LikeMatch(std::u16string_view text, std::u16string_view pattern);

// Junctions: Boolean, Boolean; category "Logical".
class TobJunction : public TobBooleanOf2Args {
  DOZO_FUNC_CLASS(TobJunction, TobBooleanOf2Args)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLogical; }
};
class TobAnd : public TobJunction {
  DOZO_FUNC_CLASS(TobAnd, TobJunction)
  uint8_t GetPrecedence() const override { return PrecMultiplicative; }
  AnsiString GetDisplayName() const override { return "AND"; }
  AnsiString GetDescription() const override { return "a conjunction of the given conditions"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobOr : public TobJunction {
  DOZO_FUNC_CLASS(TobOr, TobJunction)
  uint8_t GetPrecedence() const override { return PrecAdditive; }
  AnsiString GetDisplayName() const override { return "OR"; }
  AnsiString GetDescription() const override { return "a disjunction of the given conditions"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobXor : public TobJunction {
  DOZO_FUNC_CLASS(TobXor, TobJunction)
  uint8_t GetPrecedence() const override { return PrecAdditive; }
  AnsiString GetDisplayName() const override { return "XOR (Exclusive OR)"; }
  AnsiString GetCompactName() const override { return "xor"; }
  AnsiString GetDescription() const override { return "an exclusive disjunction of the given conditions"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobNot : public TobBooleanOfOneArg {
  DOZO_FUNC_CLASS(TobNot, TobBooleanOfOneArg)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLogical; }
  uint8_t GetPrecedence() const override { return PrecPrefix; }
  bool ExtendsOverComparison() const override { return true; }
  AnsiString GetDisplayName() const override { return "Not (Negation)"; }
  AnsiString GetCompactName() const override { return "!"; }
  AnsiString GetDescription() const override { return "a boolean value contrary of given argument"; }
  WideString GetFormulaText() const override;
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// Blank tests: one Variant argument read as AsDozoValue; the list is taken as a whole; AsVariant
// is never Null.
class TobIsWhat : public TobBooleanOfOneArg {
  DOZO_FUNC_CLASS(TobIsWhat, TobBooleanOfOneArg)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcComparison; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  bool TreatsListAsWhole() const override { return true; }
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;

 protected:
  bool IsBlankValue(TobEvalCallback cb);
};
class TobIsBlank : public TobIsWhat {
  DOZO_FUNC_CLASS(TobIsBlank, TobIsWhat)
  AnsiString GetDisplayName() const override { return "Is Blank"; }
  AnsiString GetDescription() const override {
    return "a boolean constant representing the given value(TRUE if value is blank)";
  }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobIsNotBlank : public TobIsWhat {
  DOZO_FUNC_CLASS(TobIsNotBlank, TobIsWhat)
  AnsiString GetDisplayName() const override { return "Is Not Blank"; }
  AnsiString GetDescription() const override {
    return "a boolean constant representing the given value(TRUE if value is NOT blank)";
  }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// One Date argument, category "Date & Time": the base of the holiday and weekday tests.
class TobBooleanOfOneDateArg : public TobBooleanOfOneArg {
  DOZO_FUNC_CLASS(TobBooleanOfOneDateArg, TobBooleanOfOneArg)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcDateTime; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
};

// ---------------------------------------------------------------------------------------------
// If family: the condition by AsBoolean (null passes on), then only the chosen branch.
// ---------------------------------------------------------------------------------------------
class TobIf : public TobVariant {
  DOZO_FUNC_CLASS(TobIf, TobVariant)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLogical; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "If"; }
  AnsiString GetDescription() const override { return "a given value depending on the given condition"; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};
class TobIfStr : public TobString {
  DOZO_FUNC_CLASS(TobIfStr, TobString)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcText; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "If"; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
class TobIfInteger : public TobInteger {
  DOZO_FUNC_CLASS(TobIfInteger, TobInteger)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcMathFunctions; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "If"; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobIfFloat : public TobFloat {
  DOZO_FUNC_CLASS(TobIfFloat, TobFloat)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcMathFunctions; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "If"; }
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
};
class TobIfDateTime : public TobDateTime {
  DOZO_FUNC_CLASS(TobIfDateTime, TobDateTime)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcDateTime; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "If"; }
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;
};

// ---------------------------------------------------------------------------------------------
// WideMvMerge: the items of both values as one wide-string multi-value (DOZO type 19).
// ---------------------------------------------------------------------------------------------
class TobWideMvMerge : public TobDozoFunc {
  DOZO_FUNC_CLASS(TobWideMvMerge, TobDozoFunc)
  TobWideMvMerge() = default;
  TobWideMvMerge(TobFunctionPtr a, TobFunctionPtr b) { AddArgs(std::move(a), std::move(b)); }
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcMathFunctions; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  TFieldType GetResultFieldType() const override { return ftVariant; }
  uint8_t GetResultDozoType() const override { return dzMvWideString; }
  bool TreatsListAsWhole() const override { return true; }
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  int32_t GetValueCount(TobEvalCallback cb) override;
};

// A value as a wide-string multi-value (type 19 stays; a single value one item; a multi-value
// the texts of its items).
TDozoVariant ToWideMvList(const TDozoVariant& v);

// ---------------------------------------------------------------------------------------------
// Variant comparison of Equal, NotEqual and Between: numbers by value, two texts by their code
// units, a text against a number as numbers (a text that is no number raises the Variant
// conversion error), Null equal to Null and ordered before everything else.
// ---------------------------------------------------------------------------------------------
bool VariantsEqual(const Variant& a, const Variant& b);
int CompareVariants(const Variant& a, const Variant& b);

// ---------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------
struct TFuncNodeInfo {
  const TobFuncClass* FuncClass = nullptr;
  bool Listed = false;
};

// Adds or replaces the node of the class's upper-cased id.
void RegisterFunction(const TobFuncClass& cls, bool listed);
// The base must be registered before (else EFuncException); adds the class's own node and
// appends it at the end of the base's chain.
void RegisterOverload(const TobFuncClass& cls, const TobFuncClass& base, bool listed);
// The class registered under the id (any letter case), or null.
const TobFuncClass* FindFunctionClass(std::string_view id);
// The chain of the class's id: the base's class first, then its overloads in order (empty when
// the id is not registered).
std::vector<const TobFuncClass*> GetOverloadChain(const TobFuncClass& cls);
// Every node in key order (the dialogs filter by Listed and category).
std::vector<TFuncNodeInfo> EnumerateFunctions();
// Every registration (RegisterFunction and RegisterOverload) in the order it happened.
std::vector<const TobFuncClass*> RegisteredFunctionOrder();

bool ArgsMatch(const TobFuncClass& cls, bool exact, const TobArgs& args);
void ResolveOverload(const TobFuncClass*& cls, const TobArgs& args);
// The class a call of the name with these arguments reads back as (after overload resolution,
// the arguments taken as their texts read again); null when the name is not registered.
const TobFuncClass* ClassOfCall(std::string_view name, const TobArgs& args);
// True before StartupFormulaFunctions and after ShutdownFormulaFunctions.
bool IsFunctionRegistryEmpty();
bool AreTypesCompatible(TFieldType expected, TFieldType actual, uint8_t displayKind);
bool AreDozoTypesCompatible(uint8_t a, uint8_t b);
// True when some DOZO code i (0..21) of the set (bit i) is compatible with dozoType.
bool IsResultTypeAllowed(uint32_t typeSet, uint8_t dozoType);

// One row of the start-up registration table.
struct TobFuncRegistration {
  std::string_view Id;
  bool Listed;
  std::string_view OverloadOf;  // empty: RegisterFunction
  // The group whose classes the row names: "core", "datetime", "numeric", "string", "list".
  std::string_view Group;
};
// The 115 rows in registration order.
std::span<const TobFuncRegistration> FunctionRegistrationTable();

// The classes a group of the library contributes, found by id when the table is walked.
class TobFuncCatalog {
 public:
  void Add(const TobFuncClass& cls) { classes_.push_back(&cls); }
  const TobFuncClass* Find(std::string_view id) const;

 private:
  std::vector<const TobFuncClass*> classes_;
};

// Group routines called by StartupFormulaFunctions, in this order. Each adds its classes.
void CollectCoreFunctions(TobFuncCatalog& catalog);      // this unit
void CollectDateTimeFunctions(TobFuncCatalog& catalog);  // date and time functions
void CollectNumericFunctions(TobFuncCatalog& catalog);   // one-argument numeric functions
void CollectStringFunctions(TobFuncCatalog& catalog);    // text functions
void CollectListFunctions(TobFuncCatalog& catalog);      // lists, multi-values, conversions

// Idempotent; registers the table (see the top of this file).
void StartupFormulaFunctions();
// Empties the registry (tests); StartupFormulaFunctions may run again.
void ShutdownFormulaFunctions();

// ---------------------------------------------------------------------------------------------
// Module helpers
// ---------------------------------------------------------------------------------------------
// Translated name of a field type (context "OB_Function"); empty for codes without a name.
WideString FieldTypeName(uint8_t fieldType);
WideString GetArgFieldTypeName(const TobFuncClass& cls, int32_t i);
AnsiString GetArgName(const TobFuncClass& cls, int32_t i);
WideString GetSyntaxText(const TobFuncClass& cls);
// True for instances of the ten date-part classes or their descendants.
bool IsDatePartFunction(const TobFunction* node);
AnsiString HexEncodeWide(std::u16string_view text);
WideString HexDecodeWide(std::string_view text);
bool TryStrToFloatAnySep(std::string_view text, double& value);
bool TryStrToFloatAnySep(std::u16string_view text, double& value);
// The value of a text literal (an 8-bit or wide text constant) or of an integer literal (a
// negative one read as a minus over it); false for any other node.
bool LiteralText(const TobFunction* a, WideString& out);
bool LiteralInteger(const TobFunction* a, int32_t& out);
// The format settings formula texts print numbers and dates with on this thread: those of the
// innermost TFormulaTextSettings scope, else the process defaults.
const TFormatSettings& FormulaTextSettings();
class TFormulaTextSettings {
 public:
  explicit TFormulaTextSettings(const TFormatSettings& settings);
  ~TFormulaTextSettings();
  TFormulaTextSettings(const TFormulaTextSettings&) = delete;
  TFormulaTextSettings& operator=(const TFormulaTextSettings&) = delete;

 private:
  const TFormatSettings* previous_;
};
// The shortest text of a double that reads back to the same value ("#0.##" when that does), in
// FormulaTextSettings().
WideString FloatConstText(double value);
// Fixed notation with the fewest digits that read back as the same double.
WideString ExactFloatText(double value, WideChar decimalSeparator);

}  // namespace dozo
