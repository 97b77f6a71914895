#pragma once
// Text-list constants and lookups (choose a text by index, find a text in lists, find the
// interval holding a value, the first true condition), the data-value constant, the
// multi-value count, and the conversions between numbers, dates and text.
//
// List constants are written in formula text and in the XML form of data-value constants with
// "," between items; an item that itself contains "," cannot be told apart from two items. The
// format is kept as it is because stored layouts rely on it.
#include <functional>

#include "OB_FunctionBases.h"

namespace dozo {

// Base of text-list nodes (result type memo, "Text").
class TobStrings : public TobFunction {
  DOZO_FUNC_CLASS(TobStrings, TobFunction)
  TFieldType GetResultFieldType() const override { return ftMemo; }
  // The item, or "#VALUE!" outside 0..Count-1.
  virtual AnsiString ItemAsString(int32_t index) const = 0;
  virtual int32_t Count() const = 0;
  // Index of the first item equal to the text ignoring case, -1 when none.
  virtual int32_t FindItem(const AnsiString& text) const = 0;
  virtual int32_t FindItemWide(const WideString& text) const = 0;
};

// ANSI items; FindItem compares by the locale's case-insensitive rules.
class TobStringsConst : public TobStrings {
  DOZO_FUNC_CLASS(TobStringsConst, TobStrings)
  TobStringsConst() = default;
  explicit TobStringsConst(TDynArrString items) : Items(std::move(items)) {}
  TDynArrString Items;
  bool IsConst() const override { return true; }
  AnsiString ItemAsString(int32_t index) const override;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  int32_t FindItem(const AnsiString& text) const override;
  int32_t FindItemWide(const WideString& text) const override;
  // A call of the id with the items as text literals: StringsConst("a", "b"). AsString is every
  // item after a blank, separated by ",": " a, b".
  WideString GetFormulaText() const override;
  bool ReadsLiteralArgs() const override { return true; }
  bool SetFromLiteralArgs(const TobArgs& args) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  // ("Item0", first item), ("Item1", ...).
  TobFuncParams GetParams() const override;
  // "Item<n>" places its value at n (other names are ignored); gaps stay empty.
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

class TobWideStrings : public TobStrings {
  DOZO_FUNC_CLASS(TobWideStrings, TobStrings)
  virtual WideString ItemAsWideString(int32_t index) const = 0;
};

// Wide items; FindItem compares by the Unicode case-insensitive rules.
class TobWideStringsConst : public TobWideStrings {
  DOZO_FUNC_CLASS(TobWideStringsConst, TobWideStrings)
  TobWideStringsConst() = default;
  explicit TobWideStringsConst(TDynArrWideString items) : Items(std::move(items)) {}
  TDynArrWideString Items;
  bool IsConst() const override { return true; }
  AnsiString ItemAsString(int32_t index) const override;
  WideString ItemAsWideString(int32_t index) const override;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  int32_t FindItem(const AnsiString& text) const override;
  int32_t FindItemWide(const WideString& text) const override;
  WideString GetFormulaText() const override;
  bool ReadsLiteralArgs() const override { return true; }
  bool SetFromLiteralArgs(const TobArgs& args) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
  TobFuncParams GetParams() const override;
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

// "Index", "Strings", "Default" (an empty text). Text: the item at the 0-based index, else the
// default; integer: the index, 2147483647 for -1 or null (such rows sort last).
class TobStringChoose : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobStringChoose, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLookup; }
  AnsiString GetDisplayName() const override { return "Choose (index, string1, string2, ...)"; }
  AnsiString GetCompactName() const override { return "Choose"; }
  AnsiString GetArgName(int32_t i) const override;
  TobFunctionPtr CreateDefaultArg(int32_t i) const override;
  uint8_t GetDisplayKind() const override { return 2; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;

 private:
  TobStrings& List() const;
  // The default argument, or the empty text when it is missing.
  bool ReadDefault(TobEvalCallback cb, WideString& out);
};

// Any number of text lists; only an argument of RowOfStrArray.
class TobStringsArray : public TobFunction {
  DOZO_FUNC_CLASS(TobStringsArray, TobFunction)
  TFieldType GetResultFieldType() const override { return ftArray; }
  int32_t GetArgCount() const override { return AnyArgCount; }
  uint8_t GetCategory() const override { return fcLookup; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
};

// A text term (ANSI or wide) and a StringsArray: the index of the first list holding the text
// (ignoring case), -1 when none.
class TobRowOfStrArray : public TobInteger {
  DOZO_FUNC_CLASS(TobRowOfStrArray, TobInteger)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLookup; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// Any number of data values; only an argument of IntervalOf.
class TobDozoArray : public TobFunction {
  DOZO_FUNC_CLASS(TobDozoArray, TobFunction)
  TFieldType GetResultFieldType() const override { return ftArray; }
  int32_t GetArgCount() const override { return AnyArgCount; }
  uint8_t GetCategory() const override { return fcLookup; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
};

// A value and a DozoArray of bounds: the index i of the first pair with
// bound 2i <= value <= bound 2i+1; -1 when none or when the value is null. An unpaired last
// bound is ignored.
class TobIntervalOf : public TobInteger {
  DOZO_FUNC_CLASS(TobIntervalOf, TobInteger)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLookup; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// "Text" (a text list) and a string; the value comes from the handler its creator sets. No part
// of the system sets one: without a handler the node has no value (EFuncIsNull).
class TobIndexOf : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobIndexOf, TobIntegerFunc)
  using THandler = std::function<int32_t(TobIndexOf& node, TobEvalCallback cb)>;
  THandler OnEvaluate;
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcLookup; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  void AssignValue(const TobFunction& source) override;
};

// Any number of conditions: the 0-based index of the first true one, -1 when none; its text is
// the formula text of that condition ("" when none).
class TobIndexOfFirstTruth : public TobInteger {
  DOZO_FUNC_CLASS(TobIndexOfFirstTruth, TobInteger)
  int32_t GetArgCount() const override { return AnyArgCount; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  uint8_t GetDisplayKind() const override { return 2; }
  uint8_t GetDataDependency() const override;
  void AddCondition(TobFunctionPtr condition) { Args.Add(std::move(condition)); }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// The node that receives the current multi-value position of a data-value constant (the data
// source stores it through the callback). Not registered.
class TobMvInfoFunc : public TobFunction {
  DOZO_FUNC_CLASS(TobMvInfoFunc, TobFunction)
};

// A data value of any type, multi-values included. A multi-value constant has one argument, a
// TobMvInfoFunc, that receives the position.
class TobDozoConst : public TobDozoFunc {
  DOZO_FUNC_CLASS(TobDozoConst, TobDozoFunc)
  TobDozoConst() = default;
  explicit TobDozoConst(const TDozoVariant& value);
  TDozoVariant Value;
  bool IsConst() const override { return true; }
  // EFuncIsNull for a null value, else a copy.
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  // A multi-value at a one-item position gives that item (null past the last one).
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  // The wide text with "," between items; ANSI strings in double quotes (how filters show it).
  WideString ValueText() const;
  // DozoConst("text", type): the text as the XML form holds it, a wide text as it is.
  WideString GetFormulaText() const override;
  bool ReadsLiteralArgs() const override { return true; }
  bool SetFromLiteralArgs(const TobArgs& args) override;
  // ("Value", text; "NULL_VALUE" for null; wide strings as hexadecimal code units) and
  // ("type", the type code).
  TobFuncParams GetParams() const override;
  // Parses by type; what does not parse makes the value (or the item) null.
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;

 private:
  void EnsurePositionArg();
};

// Null: 0; a single value: 1; a multi-value: its item count.
class TobMvCount : public TobInteger {
  DOZO_FUNC_CLASS(TobMvCount, TobInteger)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetPrecedence() const override { return PrecFunction; }
  bool TreatsListAsWhole() const override { return true; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// A float as the locale's shortest text (up to 15 significant digits).
class TobToText : public TobStringFunction {
  DOZO_FUNC_CLASS(TobToText, TobStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "ToText"; }
  AnsiString GetDescription() const override { return "a number converted to a string"; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
class TobIntToText : public TobToText {
  DOZO_FUNC_CLASS(TobIntToText, TobToText)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
// The locale's date-and-time text (the date only when the time is 0).
class TobDateTimeToText : public TobToText {
  DOZO_FUNC_CLASS(TobDateTimeToText, TobToText)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
class TobIntToStr : public TobIntToText {
  DOZO_FUNC_CLASS(TobIntToStr, TobIntToText)
  AnsiString GetDisplayName() const override { return "IntToStr"; }
};

// A text as a 32-bit integer; the second argument (default 0) when it does not convert; an
// empty text has no value.
class TobStrToInt : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobStrToInt, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcText; }
  AnsiString GetDescription() const override { return "a string converted to an integer value"; }
  TobFunctionPtr CreateDefaultArg(int32_t i) const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// An integer constant of result type reference (28). Not registered.
class TobIntegerReference : public TobIntegerConst {
  DOZO_FUNC_CLASS(TobIntegerReference, TobIntegerConst)
  TFieldType GetResultFieldType() const override { return ftReference; }
};

}  // namespace dozo
