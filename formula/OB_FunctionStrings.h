#pragma once
// Text functions in two parallel families: ANSI-string functions (AsString) and their wide
// twins (AsWideString, UTF-16 code units), registered as overloads of the ANSI ids so that wide
// arguments pick them. Case mapping goes through the run-time string layer: the ANSI Upper and
// Lower fold only a..z, the wide ones and the case-insensitive searches use its Unicode mapping.
#include <utility>

#include "OB_FunctionBases.h"

namespace dozo {

// One string argument.
class TobStringToString : public TobStringFunction {
  DOZO_FUNC_CLASS(TobStringToString, TobStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;

 protected:
  virtual AnsiString Convert(AnsiString s) const = 0;
};

// One wide-string argument.
class TobWideStringToWideString : public TobWideStringFunction {
  DOZO_FUNC_CLASS(TobWideStringToWideString, TobWideStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;

 protected:
  virtual WideString Convert(WideString s) const = 0;
};

#define DOZO_STRING_FUNC(Name, Base, Str, Display, Description) \
  class Name : public Base {                                    \
    DOZO_FUNC_CLASS(Name, Base)                                 \
    AnsiString GetDisplayName() const override { return Display; } \
    AnsiString GetDescription() const override { return Description; } \
                                                                \
   protected:                                                   \
    Str Convert(Str s) const override;                          \
  };

DOZO_STRING_FUNC(TobUpper, TobStringToString, AnsiString, "Upper", "the given string in uppercase")
DOZO_STRING_FUNC(TobLower, TobStringToString, AnsiString, "Lower", "the given string in lowercase")
DOZO_STRING_FUNC(TobTrim, TobStringToString, AnsiString, "Trim",
                 "a string after removing leading and trailing spaces from the given string")
DOZO_STRING_FUNC(TobTrimLeft, TobStringToString, AnsiString, "Trim Left",
                 "a string after removing leading spaces from the given string")
DOZO_STRING_FUNC(TobTrimRight, TobStringToString, AnsiString, "Trim Right",
                 "a string after removing trailing spaces from the given string")
DOZO_STRING_FUNC(TobWideUpper, TobWideStringToWideString, WideString, "Upper", "the given string in uppercase")
DOZO_STRING_FUNC(TobWideLower, TobWideStringToWideString, WideString, "Lower", "the given string in lowercase")
DOZO_STRING_FUNC(TobWideTrim, TobWideStringToWideString, WideString, "Trim",
                 "a string after removing leading and trailing spaces from the given string")
DOZO_STRING_FUNC(TobWideTrimLeft, TobWideStringToWideString, WideString, "Trim Left",
                 "a string after removing leading spaces from the given string")
DOZO_STRING_FUNC(TobWideTrimRight, TobWideStringToWideString, WideString, "Trim Right",
                 "a string after removing trailing spaces from the given string")
#undef DOZO_STRING_FUNC

// "String", "Index" (1-based; below 1 counts as 1), "Count" (below 1 gives "").
class TobSubstr : public TobStringFunction {
  DOZO_FUNC_CLASS(TobSubstr, TobStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "Substr"; }
  AnsiString GetDescription() const override {
    return "a substring containing count characters or elements starting at String(Index)";
  }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
class TobWideSubstr : public TobWideStringFunction {
  DOZO_FUNC_CLASS(TobWideSubstr, TobWideStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "Substr"; }
  AnsiString GetDescription() const override {
    return "a substring containing count characters or elements starting at String(Index)";
  }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// a + b as texts, infix at the additive level; a null operand counts as "" (never null).
class TobConcat : public TobStringFunction {
  DOZO_FUNC_CLASS(TobConcat, TobStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetPrecedence() const override { return PrecAdditive; }
  AnsiString GetDisplayName() const override { return "Concatenation"; }
  AnsiString GetCompactName() const override { return "+"; }
  AnsiString GetDescription() const override { return "single text string after joining given text strings"; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
};
class TobWideConcat : public TobWideStringFunction {
  DOZO_FUNC_CLASS(TobWideConcat, TobWideStringFunction)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetPrecedence() const override { return PrecAdditive; }
  AnsiString GetDisplayName() const override { return "Concatenation"; }
  AnsiString GetCompactName() const override { return "+"; }
  AnsiString GetDescription() const override { return "single text string after joining given text strings"; }
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// "SubString", "Original String", "Case sensitive": the 1-based position, 0 when absent or when
// SubString is empty.
// The substring of a text search as last read and its upper case: a needle that stays the same
// from row to row (a constant) is upper-cased once.
template <class Str>
class TobNeedleCache {
 public:
  template <class Fold>
  const Str& Upper(Str&& needle, Fold fold) {
    if (!has_ || needle != needle_) {
      needle_ = std::move(needle);
      upper_ = fold(needle_);
      has_ = true;
    }
    return upper_;
  }

 private:
  Str needle_;
  Str upper_;
  bool has_ = false;
};

class TobPos : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobPos, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcText; }
  AnsiString GetDisplayName() const override { return "Pos"; }
  AnsiString GetDescription() const override { return "the position of the given substring in the original string"; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  bool ReadCaseSensitive(TobEvalCallback cb, bool& caseSensitive);

 private:
  TobNeedleCache<AnsiString> needle_;
};
class TobWidePos : public TobPos {
  DOZO_FUNC_CLASS(TobWidePos, TobPos)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 private:
  TobNeedleCache<WideString> needle_;
};

// The needle of Contains prepared once: the substring (and its upper case unless the search is
// case-sensitive). FoundIn answers what Contains gives for a text; the ANSI overload searches an
// ASCII text in place (ASCII bytes widen to themselves) and widens any other text first.
class TobTextNeedle {
 public:
  TobTextNeedle(WideString sub, bool caseSensitive);
  bool FoundIn(std::u16string_view s) const;
  bool FoundIn(std::string_view s) const;

 private:
  WideString sub_;    // as given, or upper-cased for a case-insensitive search
  AnsiString ascii_;  // sub_ as bytes when it is ASCII
  bool caseSensitive_;
  bool asciiSub_;
};

// "Original String", "SubString" (any values, read as wide texts), "Case sensitive"; an empty
// SubString is not contained. Written in function notation.
class TobContains : public TobComparison {
  DOZO_FUNC_CLASS(TobContains, TobComparison)
  TobContains() = default;
  // For filter builders: (term, value, case-sensitive flag).
  TobContains(TobFunctionPtr term, bool caseSensitive, TobFunctionPtr value);
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcText; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetDisplayName() const override { return "Contains"; }
  AnsiString GetDescription() const override { return "true if original string contains given substring"; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;

 private:
  TobNeedleCache<WideString> needle_;
};
class TobNotContains : public TobContains {
  DOZO_FUNC_CLASS(TobNotContains, TobContains)
  AnsiString GetDisplayName() const override { return "NotContains"; }
  AnsiString GetDescription() const override { return "true if original string does not contain given substring"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// "Text 1", "Text 2", "Case sensitive": equal byte for byte, or with only a..z folded.
class TobStringComparison : public TobComparison {
  DOZO_FUNC_CLASS(TobStringComparison, TobComparison)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgName(int32_t i) const override;
  // Written as a call, so that the text keeps the case flag and reads back as the same class.
  uint8_t GetPrecedence() const override { return PrecFunction; }
  AnsiString GetCompactName() const override { return GetId(); }

 protected:
  bool SameTexts(TobEvalCallback cb, bool& same);
};
class TobSameText : public TobStringComparison {
  DOZO_FUNC_CLASS(TobSameText, TobStringComparison)
  AnsiString GetDisplayName() const override { return "= (same text)"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override { return SameTexts(cb, out); }
};
class TobNotSameText : public TobStringComparison {
  DOZO_FUNC_CLASS(TobNotSameText, TobStringComparison)
  AnsiString GetDisplayName() const override { return "!= (not same text)"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

}  // namespace dozo
