#pragma once
// Variant: one value of any of the platform's variant types, with the platform's type codes
// (stored data and callers test them) and its conversion rules.
//
// Conversions raise EVariantError with the platform's texts:
//   "Could not convert variant of type (Null) into type (Integer)"
//   "Overflow while converting variant of type (Double) into type (Smallint)"
// Empty converts to 0, False and the empty text; Null converts to nothing except through
// VarToStr/VarToWideStr (the empty text). Strings convert to numbers with the default format
// settings. Booleans are -1 (True) and 0 as numbers, "True"/"False" as text.
//
// Arrays are one-dimensional with any bounds. A variant holding an array owns it; copying the
// variant copies the elements (as the platform did).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"

namespace dozo {

using TVarType = uint16_t;

// The platform's variant errors, so logs name the same classes.
DOZO_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);   // "Could not convert ..."
DOZO_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);   // "Overflow while converting ..."
DOZO_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);   // array index outside the bounds
DOZO_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError); // no such (element) type

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// The platform's currency: a 64-bit integer holding the amount times 10,000.
struct Currency {
  int64_t Value = 0;  // amount * 10000
  static Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
  // Rounds to the nearest 1/10000, halves to even; EVariantError-free: out-of-range raises
  // EOverflow "Floating point overflow".
  static Currency FromDouble(double amount);
  double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
  friend bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
  friend auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
};

// The text of a variant type as the platform's messages spell it: "Empty", "Null", "Smallint",
// "Integer", "Single", "Double", "Currency", "Date", "OleStr", "Boolean", "Variant", "ShortInt",
// "Byte", "Word", "LongWord", "Int64", "String"; arrays "Array " + element type.
WideString VarTypeAsText(TVarType vt);

class Variant {
 public:
  Variant();  // Empty
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  // Each C++ type maps to the variant type of the same width and signedness.
  Variant(bool v);          // NOLINT(google-explicit-constructor) varBoolean
  Variant(int8_t v);        // NOLINT varShortInt
  Variant(uint8_t v);       // NOLINT varByte
  Variant(int16_t v);       // NOLINT varSmallint
  Variant(uint16_t v);      // NOLINT varWord
  Variant(int32_t v);       // NOLINT varInteger
  Variant(uint32_t v);      // NOLINT varLongWord
  Variant(int64_t v);       // NOLINT varInt64
  Variant(long long v) : Variant(static_cast<int64_t>(v)) {}  // NOLINT
  Variant(float v);         // NOLINT varSingle
  Variant(double v);        // NOLINT varDouble
  Variant(Currency v);      // NOLINT varCurrency
  Variant(const WideString& v);   // NOLINT varOleStr
  Variant(WideString&& v);        // NOLINT varOleStr
  Variant(const char16_t* v);     // NOLINT varOleStr
  Variant(const AnsiString& v);   // NOLINT varString (8-bit, ANSI code page)
  Variant(AnsiString&& v);        // NOLINT varString
  Variant(const char* v);         // NOLINT varString

  static Variant Null();
  static Variant Empty() { return Variant(); }
  static Variant FromDateTime(TDateTime dt);  // varDate

  TVarType VarType() const { return type_; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsArray() const { return (type_ & varArray) != 0; }

  // Conversions by the platform's rules (see the top of this file).
  int16_t AsSmallint() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  uint8_t AsByte() const;
  uint16_t AsWord() const;
  uint32_t AsLongWord() const;
  int8_t AsShortInt() const;
  float AsSingle() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  WideString AsWideString() const;
  AnsiString AsAnsiString() const;

  // This value converted to another type (VarAsType); varEmpty and varNull give those values.
  Variant AsType(TVarType vt) const;

  // Array access (EVariantError "Variant is not an array" / "Variant or safe array index out of
  // bounds" when misused). Put converts the value to the element type unless that is varVariant.
  int LowBound() const;
  int HighBound() const;
  const Variant& Get(int index) const;
  void Put(int index, const Variant& value);
  // The same, taking the value over where it needs no conversion.
  void Put(int index, Variant&& value);
  const Variant& operator[](int index) const { return Get(index); }
  // Changes the high bound, keeping the elements that stay and filling new ones with the element
  // type's zero (Empty for varVariant).
  void Redim(int highBound);

  // Raw access for code that has checked the type (undefined for other types).
  int64_t RawInt() const { return i_; }
  double RawDouble() const { return d_; }
  const WideString& RawWide() const { return w_; }
  const AnsiString& RawAnsi() const { return a_; }

 private:
  friend Variant VarArrayCreate(int low, int high, TVarType elementType);
  friend Variant VarArrayAsVariants(Variant&& array);
  [[noreturn]] void CastError(TVarType to) const;
  [[noreturn]] void OverflowError(TVarType to) const;
  int64_t ToInt64Checked(TVarType to, int64_t lo, int64_t hi) const;
  struct ArrayData;

  TVarType type_ = varEmpty;
  union {
    int64_t i_ = 0;  // integers, Boolean (0/1), currency scaled
    double d_;       // single, double, date
  };
  WideString w_;
  AnsiString a_;
  std::unique_ptr<ArrayData> arr_;
};

// Free functions in the platform's spelling.
inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
// Null or Empty.
bool VarIsClear(const Variant& v);
// Numbers (integers, floats, currency) and strings/dates by their type code.
bool VarIsNumeric(const Variant& v);
bool VarIsOrdinal(const Variant& v);
bool VarIsFloat(const Variant& v);
bool VarIsStr(const Variant& v);
// The text of the value; Null gives the empty text. Dates use DateTimeToStr, floats FloatToStr,
// currency CurrToStr (default settings).
WideString VarToWideStr(const Variant& v);
AnsiString VarToStr(const Variant& v);
Variant VarAsType(const Variant& v, TVarType vt);
Variant VarFromDateTime(TDateTime dt);
TDateTime VarToDateTime(const Variant& v);

// Arrays.
Variant VarArrayCreate(int low, int high, TVarType elementType);
// A varVariant array with bounds 0..n-1 holding the values.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);
// A varVariant array with bounds 0..n-1 holding the array's elements as they are (what
// VarArrayCreate(0, n - 1, varVariant) with each element put gives), made by taking the
// array's own elements over: no element is copied. EVariantError for a value that is no array.
Variant VarArrayAsVariants(Variant&& array);
int VarArrayDimCount(const Variant& v);  // 1 for arrays, 0 otherwise
int VarArrayLowBound(const Variant& v, int dim = 1);
int VarArrayHighBound(const Variant& v, int dim = 1);
void VarArrayRedim(Variant& v, int highBound);
inline const Variant& VarArrayGet(const Variant& v, int index) { return v.Get(index); }
inline void VarArrayPut(Variant& v, const Variant& value, int index) { v.Put(index, value); }

// Comparison. Null equals Null and nothing else; Empty is 0 / "". Numbers compare by value (as
// doubles when either is a float or date, exactly as 64-bit integers otherwise); two strings by
// their UTF-16 code units (case-sensitive); a string against a number as numbers when the string
// is a number, otherwise as texts; Booleans as -1/0. Arrays compare element by element, the
// shorter first when one is a prefix of the other; an array is greater than any scalar. Never
// raises, so it is safe inside sorts.
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// Equal by VarCompareValue.
bool VarSameValue(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
// Ordering for sorting: Null comes before everything else.
bool operator<(const Variant& a, const Variant& b);
inline bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
inline bool operator>(const Variant& a, const Variant& b) { return b < a; }
inline bool operator<=(const Variant& a, const Variant& b) { return !(b < a); }
inline bool operator>=(const Variant& a, const Variant& b) { return !(a < b); }

// The dataset field type of a variant type (the platform's VarTypeToDataType): Smallint, ShortInt,
// Byte -> ftSmallint; Integer, Word -> ftInteger; LongWord, Int64 -> ftLargeint; Single, Double ->
// ftFloat; Currency -> ftBCD; Date -> ftDateTime; Boolean -> ftBoolean; String -> ftString;
// OleStr -> ftWideString; anything else ftUnknown.
TFieldType VarTypeToDataType(TVarType vt);

}  // namespace dozo

namespace dozo {

// Arithmetic by the platform's variant rules. Null with anything gives Null; Empty counts as the
// integer 0; Booleans as -1/0; a string operand is read as a number (EVariantTypeCastError when it
// is none), except that two strings added are joined. The result type is the wider operand type:
// integers give Integer when the exact result fits 32 bits and both operands do, else Int64
// (EIntOverflow beyond 64 bits); Currency with integers or Currency gives Currency; Single and
// Double give Double; a Date plus or minus a number gives a Date, two Dates subtracted a Double.
// Division always gives a Double: x / 0 raises EZeroDivide "Floating point division by zero",
// 0 / 0 EInvalidOp "Invalid floating point operation"; a float result too large raises EOverflow.
// Arrays raise EVariantError "Invalid variant operation".
Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
Variant VarDiv(const Variant& a, const Variant& b);
inline Variant operator+(const Variant& a, const Variant& b) { return VarAdd(a, b); }
inline Variant operator-(const Variant& a, const Variant& b) { return VarSub(a, b); }
inline Variant operator*(const Variant& a, const Variant& b) { return VarMul(a, b); }
inline Variant operator/(const Variant& a, const Variant& b) { return VarDiv(a, b); }

}  // namespace dozo
