#include "RtlVariant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "RtlDateFormat.h"
#include "RtlMath.h"
#include "RtlNumbers.h"

namespace dozo {

struct Variant::ArrayData {
  int low = 0;
  TVarType elementType = varVariant;
  std::vector<Variant> items;
};

namespace {

bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }
bool IsStringType(TVarType t) { return t == varOleStr || t == varString; }

// Rounds halves to the even neighbour, as the platform's conversions did.
double RoundEven(double v) { return std::nearbyint(v); }

bool TextToNumber(const WideString& s, double& value) {
  int64_t i;
  if (TryStrToInt64(s, i)) {
    value = static_cast<double>(i);
    return true;
  }
  if (TryStrToFloat(s, value)) return true;
  bool b;
  if (TryStrToBool(s, b)) {
    value = b ? -1 : 0;
    return true;
  }
  return false;
}

}  // namespace

Currency Currency::FromDouble(double amount) {
  const double scaled = RoundEven(amount * 10000.0);
  if (!std::isfinite(scaled) || scaled >= 9223372036854775807.0 || scaled < -9223372036854775808.0)
    throw EOverflow("Floating point overflow");
  return Currency{static_cast<int64_t>(scaled)};
}

WideString VarTypeAsText(TVarType vt) {
  static const char16_t* const names[] = {u"Empty",   u"Null",     u"Smallint", u"Integer", u"Single",  u"Double",
                                          u"Currency", u"Date",    u"OleStr",   u"Dispatch", u"Error",  u"Boolean",
                                          u"Variant", u"Unknown",  u"Decimal",  u"$000F",    u"ShortInt", u"Byte",
                                          u"Word",    u"LongWord", u"Int64"};
  const TVarType base = vt & varTypeMask;
  WideString name;
  if (base < sizeof(names) / sizeof(names[0])) {
    name = names[base];
  } else if (base == varString) {
    name = u"String";
  } else {
    static const char16_t hex[] = u"0123456789ABCDEF";
    name = u"$";
    for (int shift = 12; shift >= 0; shift -= 4) name += hex[(base >> shift) & 0xF];
  }
  if (vt & varArray) name = u"Array " + name;
  if (vt & varByRef) name = u"ByRef " + name;
  return name;
}

// ---- construction ---------------------------------------------------------------------------

Variant::Variant() = default;
Variant::~Variant() = default;

Variant::Variant(const Variant& other)
    : type_(other.type_), w_(other.w_), a_(other.a_),
      arr_(other.arr_ ? std::make_unique<ArrayData>(*other.arr_) : nullptr) {
  i_ = other.i_;
}

Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), w_(std::move(other.w_)), a_(std::move(other.a_)), arr_(std::move(other.arr_)) {
  i_ = other.i_;
  other.type_ = varEmpty;
  other.i_ = 0;
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (!arr_ && !other.arr_ && (other.w_.empty() || other.a_.empty())) {
    // No array and at most one text: assigned in place, reusing this value's text memory. The
    // one assignment that can throw comes first, so a failure changes nothing.
    if (other.w_.empty()) {
      a_ = other.a_;
      w_.clear();
    } else {
      w_ = other.w_;
      a_.clear();
    }
    type_ = other.type_;
    i_ = other.i_;
    return *this;
  }
  Variant copy(other);
  *this = std::move(copy);
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    type_ = other.type_;
    i_ = other.i_;
    w_ = std::move(other.w_);
    a_ = std::move(other.a_);
    arr_ = std::move(other.arr_);
    other.type_ = varEmpty;
    other.i_ = 0;
  }
  return *this;
}

Variant::Variant(bool v) : type_(varBoolean) { i_ = v ? 1 : 0; }
Variant::Variant(int8_t v) : type_(varShortInt) { i_ = v; }
Variant::Variant(uint8_t v) : type_(varByte) { i_ = v; }
Variant::Variant(int16_t v) : type_(varSmallint) { i_ = v; }
Variant::Variant(uint16_t v) : type_(varWord) { i_ = v; }
Variant::Variant(int32_t v) : type_(varInteger) { i_ = v; }
Variant::Variant(uint32_t v) : type_(varLongWord) { i_ = v; }
Variant::Variant(int64_t v) : type_(varInt64) { i_ = v; }
Variant::Variant(float v) : type_(varSingle) { d_ = v; }
Variant::Variant(double v) : type_(varDouble) { d_ = v; }
Variant::Variant(Currency v) : type_(varCurrency) { i_ = v.Value; }
Variant::Variant(const WideString& v) : type_(varOleStr), w_(v) {}
Variant::Variant(WideString&& v) : type_(varOleStr), w_(std::move(v)) {}
Variant::Variant(const char16_t* v) : type_(varOleStr), w_(v ? v : u"") {}
Variant::Variant(const AnsiString& v) : type_(varString), a_(v) {}
Variant::Variant(AnsiString&& v) : type_(varString), a_(std::move(v)) {}
Variant::Variant(const char* v) : type_(varString), a_(v ? v : "") {}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

Variant Variant::FromDateTime(TDateTime dt) {
  Variant v(dt);
  v.type_ = varDate;
  return v;
}

// ---- errors ---------------------------------------------------------------------------------

void Variant::CastError(TVarType to) const {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(type_) + u") into type (" +
                      VarTypeAsText(to) + u")");
}

void Variant::OverflowError(TVarType to) const {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(type_) + u") into type (" +
                      VarTypeAsText(to) + u")");
}

// ---- conversions ------------------------------------------------------------------------------

int64_t Variant::ToInt64Checked(TVarType to, int64_t lo, int64_t hi) const {
  auto fromDouble = [&](double d) -> int64_t {
    const double r = RoundEven(d);
    if (!std::isfinite(r) || r < static_cast<double>(lo) || r > static_cast<double>(hi) ||
        r >= 9223372036854775807.0)
      OverflowError(to);
    return static_cast<int64_t>(r);
  };
  int64_t v = 0;
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      v = i_ ? -1 : 0;
      break;
    case varSingle:
    case varDouble:
    case varDate:
      return fromDouble(d_);
    case varCurrency: {
      // Whole units, halves to even.
      int64_t q = i_ / 10000, r = i_ % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      v = q;
      break;
    }
    case varOleStr:
    case varString: {
      const WideString s = type_ == varOleStr ? w_ : AnsiToWide(a_);
      int64_t i;
      double d;
      if (TryStrToInt64(s, i)) {
        v = i;
        break;
      }
      if (!TextToNumber(s, d)) CastError(to);
      return fromDouble(d);
    }
    default:
      if (IsIntegerType(type_)) {
        v = i_;
        break;
      }
      CastError(to);
  }
  if (v < lo || v > hi) OverflowError(to);
  return v;
}

int16_t Variant::AsSmallint() const { return static_cast<int16_t>(ToInt64Checked(varSmallint, INT16_MIN, INT16_MAX)); }
int32_t Variant::AsInteger() const { return static_cast<int32_t>(ToInt64Checked(varInteger, INT32_MIN, INT32_MAX)); }
int64_t Variant::AsInt64() const { return ToInt64Checked(varInt64, INT64_MIN, INT64_MAX); }
uint8_t Variant::AsByte() const { return static_cast<uint8_t>(ToInt64Checked(varByte, 0, UINT8_MAX)); }
uint16_t Variant::AsWord() const { return static_cast<uint16_t>(ToInt64Checked(varWord, 0, UINT16_MAX)); }
uint32_t Variant::AsLongWord() const { return static_cast<uint32_t>(ToInt64Checked(varLongWord, 0, UINT32_MAX)); }
int8_t Variant::AsShortInt() const { return static_cast<int8_t>(ToInt64Checked(varShortInt, INT8_MIN, INT8_MAX)); }

double Variant::AsDouble() const {
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return i_ ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return d_;
    case varCurrency:
      return static_cast<double>(i_) / 10000.0;
    case varOleStr:
    case varString: {
      double d;
      if (!TextToNumber(type_ == varOleStr ? w_ : AnsiToWide(a_), d)) CastError(varDouble);
      return d;
    }
    default:
      if (IsIntegerType(type_)) return static_cast<double>(i_);
      CastError(varDouble);
  }
}

float Variant::AsSingle() const {
  const double d = AsDouble();
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(varSingle);
  return static_cast<float>(d);
}

Currency Variant::AsCurrency() const {
  if (type_ == varCurrency) return Currency{i_};
  if (IsIntegerType(type_)) {
    if (i_ > INT64_MAX / 10000 || i_ < INT64_MIN / 10000) OverflowError(varCurrency);
    return Currency{i_ * 10000};
  }
  double d;
  try {
    d = AsDouble();
  } catch (const EVariantError&) {
    CastError(varCurrency);
  }
  try {
    return Currency::FromDouble(d);
  } catch (const EOverflow&) {
    OverflowError(varCurrency);
  }
}

TDateTime Variant::AsDateTime() const {
  if (type_ == varOleStr || type_ == varString) {
    TDateTime dt;
    if (TryStrToDateTime(type_ == varOleStr ? w_ : AnsiToWide(a_), dt)) return dt;
    CastError(varDate);
  }
  try {
    return AsDouble();
  } catch (const EVariantError&) {
    CastError(varDate);
  }
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case varEmpty:
      return false;
    case varBoolean:
      return i_ != 0;
    case varSingle:
    case varDouble:
    case varDate:
      return d_ != 0;
    case varCurrency:
      return i_ != 0;
    case varOleStr:
    case varString: {
      bool b;
      if (TryStrToBool(type_ == varOleStr ? w_ : AnsiToWide(a_), b)) return b;
      CastError(varBoolean);
    }
    default:
      if (IsIntegerType(type_)) return i_ != 0;
      CastError(varBoolean);
  }
}

WideString Variant::AsWideString() const {
  switch (type_) {
    case varEmpty:
      return {};
    case varOleStr:
      return w_;
    case varString:
      return AnsiToWide(a_);
    case varBoolean:
      return i_ ? u"True" : u"False";
    case varSingle:
      // A single holds about 7 digits; more would show the binary noise (0.1 as 0.100000001490116).
      return FloatToStrFW(d_, ffGeneral, 7, 0);
    case varDouble:
      return FloatToStrW(d_);
    case varDate:
      return DateTimeToStr(d_);
    case varCurrency:
      return CurrToStrW(static_cast<double>(i_) / 10000.0);
    case varLongWord:
      return UIntToStrW(static_cast<uint64_t>(i_));
    default:
      if (IsIntegerType(type_)) return IntToStrW(i_);
      CastError(varOleStr);
  }
}

AnsiString Variant::AsAnsiString() const {
  if (type_ == varString) return a_;
  if (type_ == varNull || IsArray()) CastError(varString);
  return WideToAnsi(AsWideString());
}

Variant Variant::AsType(TVarType vt) const {
  if (vt & varArray) {
    if (!IsArray()) CastError(vt);
    const TVarType elem = vt & varTypeMask;
    Variant r = VarArrayCreate(arr_->low, arr_->low + static_cast<int>(arr_->items.size()) - 1, elem);
    for (size_t i = 0; i < arr_->items.size(); ++i)
      r.arr_->items[i] = elem == varVariant ? arr_->items[i] : arr_->items[i].AsType(elem);
    return r;
  }
  if (vt == type_ || vt == varVariant) return *this;
  if (IsArray()) CastError(vt);
  switch (vt) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varSmallint:
      return Variant(AsSmallint());
    case varInteger:
      return Variant(AsInteger());
    case varSingle:
      return Variant(AsSingle());
    case varDouble:
      return Variant(AsDouble());
    case varCurrency:
      return Variant(AsCurrency());
    case varDate:
      return FromDateTime(AsDateTime());
    case varOleStr:
      return Variant(AsWideString());
    case varBoolean:
      return Variant(AsBoolean());
    case varShortInt:
      return Variant(AsShortInt());
    case varByte:
      return Variant(AsByte());
    case varWord:
      return Variant(AsWord());
    case varLongWord:
      return Variant(AsLongWord());
    case varInt64:
      return Variant(AsInt64());
    case varString:
      return Variant(AsAnsiString());
    default:
      throw EVariantTypeCastError("Invalid variant type conversion");
  }
}

// ---- arrays ------------------------------------------------------------------------------------

namespace {

Variant ZeroOf(TVarType elem) {
  switch (elem) {
    case varSmallint:
      return Variant(int16_t{0});
    case varInteger:
      return Variant(int32_t{0});
    case varSingle:
      return Variant(0.0f);
    case varDouble:
      return Variant(0.0);
    case varCurrency:
      return Variant(Currency{0});
    case varDate:
      return Variant::FromDateTime(0);
    case varOleStr:
      return Variant(WideString());
    case varBoolean:
      return Variant(false);
    case varShortInt:
      return Variant(int8_t{0});
    case varByte:
      return Variant(uint8_t{0});
    case varWord:
      return Variant(uint16_t{0});
    case varLongWord:
      return Variant(uint32_t{0});
    case varInt64:
      return Variant(int64_t{0});
    case varString:
      return Variant(AnsiString());
    default:
      return Variant();
  }
}

bool ValidElementType(TVarType elem) {
  return elem == varVariant || IsIntegerType(elem) || IsFloatType(elem) || elem == varCurrency ||
         elem == varBoolean || IsStringType(elem);
}

[[noreturn]] void NotAnArray() { throw EVariantError("Variant is not an array"); }
[[noreturn]] void IndexOutOfBounds() { throw EVariantBadIndexError("Variant or safe array index out of bounds"); }

}  // namespace

Variant VarArrayCreate(int low, int high, TVarType elementType) {
  if (!ValidElementType(elementType)) throw EVariantBadVarTypeError("Invalid variant type");
  if (high < low - 1 || static_cast<int64_t>(high) - low + 1 > 64 * 1024 * 1024) IndexOutOfBounds();
  Variant v;
  v.type_ = static_cast<TVarType>(varArray | elementType);
  v.arr_ = std::make_unique<Variant::ArrayData>();
  v.arr_->low = low;
  v.arr_->elementType = elementType;
  v.arr_->items.assign(static_cast<size_t>(static_cast<int64_t>(high) - low + 1), ZeroOf(elementType));
  return v;
}

int Variant::LowBound() const {
  if (!IsArray()) NotAnArray();
  return arr_->low;
}

int Variant::HighBound() const {
  if (!IsArray()) NotAnArray();
  return arr_->low + static_cast<int>(arr_->items.size()) - 1;
}

const Variant& Variant::Get(int index) const {
  if (!IsArray()) NotAnArray();
  const int64_t i = static_cast<int64_t>(index) - arr_->low;
  if (i < 0 || i >= static_cast<int64_t>(arr_->items.size())) IndexOutOfBounds();
  return arr_->items[static_cast<size_t>(i)];
}

void Variant::Put(int index, const Variant& value) {
  if (!IsArray()) NotAnArray();
  const int64_t i = static_cast<int64_t>(index) - arr_->low;
  if (i < 0 || i >= static_cast<int64_t>(arr_->items.size())) IndexOutOfBounds();
  // Convert first so a failed conversion leaves the element as it was.
  Variant converted = arr_->elementType == varVariant ? value : value.AsType(arr_->elementType);
  arr_->items[static_cast<size_t>(i)] = std::move(converted);
}

void Variant::Put(int index, Variant&& value) {
  if (!IsArray()) NotAnArray();
  const int64_t i = static_cast<int64_t>(index) - arr_->low;
  if (i < 0 || i >= static_cast<int64_t>(arr_->items.size())) IndexOutOfBounds();
  if (arr_->elementType == varVariant || arr_->elementType == value.type_) {
    arr_->items[static_cast<size_t>(i)] = std::move(value);
    return;
  }
  Variant converted = value.AsType(arr_->elementType);
  arr_->items[static_cast<size_t>(i)] = std::move(converted);
}

void Variant::Redim(int highBound) {
  if (!IsArray()) NotAnArray();
  if (highBound < arr_->low - 1) IndexOutOfBounds();
  arr_->items.resize(static_cast<size_t>(static_cast<int64_t>(highBound) - arr_->low + 1), ZeroOf(arr_->elementType));
}

Variant VarArrayAsVariants(Variant&& array) {
  if (!array.IsArray()) NotAnArray();
  Variant v = std::move(array);
  v.type_ = static_cast<TVarType>(varArray | varVariant);
  v.arr_->low = 0;
  v.arr_->elementType = varVariant;
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) { return VarArrayOf(std::vector<Variant>(values)); }

Variant VarArrayOf(const std::vector<Variant>& values) {
  Variant v = VarArrayCreate(0, static_cast<int>(values.size()) - 1, varVariant);
  for (size_t i = 0; i < values.size(); ++i) v.Put(static_cast<int>(i), values[i]);
  return v;
}

int VarArrayDimCount(const Variant& v) { return v.IsArray() ? 1 : 0; }

int VarArrayLowBound(const Variant& v, int dim) {
  if (v.IsArray() && dim != 1) IndexOutOfBounds();
  return v.LowBound();
}

int VarArrayHighBound(const Variant& v, int dim) {
  if (v.IsArray() && dim != 1) IndexOutOfBounds();
  return v.HighBound();
}

void VarArrayRedim(Variant& v, int highBound) { v.Redim(highBound); }

// ---- free functions ----------------------------------------------------------------------------

bool VarIsClear(const Variant& v) { return v.IsEmpty() || v.IsNull(); }
bool VarIsOrdinal(const Variant& v) { return IsIntegerType(v.VarType()) || v.VarType() == varBoolean; }
bool VarIsFloat(const Variant& v) {
  const TVarType t = v.VarType();
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& v) { return VarIsOrdinal(v) || VarIsFloat(v); }
bool VarIsStr(const Variant& v) { return IsStringType(v.VarType()); }

WideString VarToWideStr(const Variant& v) { return v.IsNull() ? WideString() : v.AsWideString(); }
AnsiString VarToStr(const Variant& v) { return v.IsNull() ? AnsiString() : v.AsAnsiString(); }
Variant VarAsType(const Variant& v, TVarType vt) { return v.AsType(vt); }
Variant VarFromDateTime(TDateTime dt) { return Variant::FromDateTime(dt); }
TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

// ---- comparison --------------------------------------------------------------------------------

namespace {

int Sign(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareTexts(const WideString& a, const WideString& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

WideString TextOf(const Variant& v) { return v.IsEmpty() ? WideString() : v.AsWideString(); }

// A total order: Null first, arrays last, then as the header describes.
int Compare(const Variant& a, const Variant& b) {
  const TVarType ta = a.VarType(), tb = b.VarType();
  if (ta == varNull || tb == varNull) return ta == tb ? 0 : (ta == varNull ? -1 : 1);
  if (a.IsArray() || b.IsArray()) {
    if (!a.IsArray()) return -1;
    if (!b.IsArray()) return 1;
    const int na = a.HighBound() - a.LowBound() + 1, nb = b.HighBound() - b.LowBound() + 1;
    for (int i = 0; i < na && i < nb; ++i) {
      const int c = Compare(a.Get(a.LowBound() + i), b.Get(b.LowBound() + i));
      if (c) return c;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
  }
  if (ta == varEmpty && tb == varEmpty) return 0;
  const bool sa = IsStringType(ta), sb = IsStringType(tb);
  if (sa || sb) {
    if ((sa || ta == varEmpty) && (sb || tb == varEmpty)) return CompareTexts(TextOf(a), TextOf(b));
    // A string against a number: as numbers when the string is one, else as texts.
    double x, y;
    const Variant& str = sa ? a : b;
    const WideString text = str.AsWideString();
    double n;
    bool isNumber = TextToNumber(text, n);
    if (!isNumber && (sa ? tb : ta) == varDate) {
      TDateTime dt;
      if (TryStrToDateTime(text, dt)) n = dt, isNumber = true;
    }
    if (isNumber) {
      x = sa ? n : a.AsDouble();
      y = sa ? b.AsDouble() : n;
      return Sign(x, y);
    }
    return CompareTexts(TextOf(a), TextOf(b));
  }
  // Numbers, Booleans, dates, Empty.
  auto intLike = [](const Variant& v) { return IsIntegerType(v.VarType()) || v.VarType() == varBoolean || v.IsEmpty(); };
  if (intLike(a) && intLike(b)) {
    const int64_t x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (ta == varCurrency && tb == varCurrency) return a.RawInt() < b.RawInt() ? -1 : (a.RawInt() > b.RawInt() ? 1 : 0);
  return Sign(a.AsDouble(), b.AsDouble());
}

}  // namespace

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  const int c = Compare(a, b);
  return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
}

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator<(const Variant& a, const Variant& b) { return Compare(a, b) < 0; }

TFieldType VarTypeToDataType(TVarType vt) {
  switch (vt) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varInteger:
    case varWord:
      return ftInteger;
    case varLongWord:
    case varInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftBCD;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
      return ftString;
    case varOleStr:
      return ftWideString;
    default:
      return ftUnknown;
  }
}


// ---- Arithmetic ------------------------------------------------------------------------------

namespace {

enum class ArithOp { Add, Sub, Mul, Div };

// The operand classes in widening order.
enum class ArithKind { Integer, Int64, Currency, Double, Date };

bool IsNarrowInteger(TVarType t) {
  return t == varEmpty || t == varBoolean || t == varSmallint || t == varInteger || t == varShortInt ||
         t == varByte || t == varWord;
}

ArithKind KindOf(const Variant& v) {
  const TVarType t = v.VarType();
  if (IsNarrowInteger(t)) return ArithKind::Integer;
  if (t == varLongWord || t == varInt64) return ArithKind::Int64;
  if (t == varCurrency) return ArithKind::Currency;
  if (t == varDate) return ArithKind::Date;
  return ArithKind::Double;  // Single, Double and strings read as numbers
}

int64_t IntOf(const Variant& v) { return v.VarType() == varBoolean ? (v.RawInt() ? -1 : 0) : v.AsInt64(); }

double CheckedFloat(double r, double a, double b, ArithOp op) {
  if (op == ArithOp::Div && b == 0) {
    if (a == 0 || std::isnan(a)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  if (std::isnan(r) && !std::isnan(a) && !std::isnan(b)) throw EInvalidOp("Invalid floating point operation");
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) throw EOverflow("Floating point overflow");
  return r;
}

double FloatOp(double a, double b, ArithOp op) {
  double r = 0;
  switch (op) {
    case ArithOp::Add: r = a + b; break;
    case ArithOp::Sub: r = a - b; break;
    case ArithOp::Mul: r = a * b; break;
    case ArithOp::Div: r = b == 0 ? 0 : a / b; break;
  }
  return CheckedFloat(r, a, b, op);
}

Variant Arith(const Variant& a, const Variant& b, ArithOp op) {
  if (a.IsArray() || b.IsArray()) throw EVariantError("Invalid variant operation");
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (op == ArithOp::Add && VarIsStr(a) && VarIsStr(b)) {
    if (a.VarType() == varString && b.VarType() == varString) return Variant(a.RawAnsi() + b.RawAnsi());
    return Variant(a.AsWideString() + b.AsWideString());
  }
  if (op == ArithOp::Div) return Variant(FloatOp(a.AsDouble(), b.AsDouble(), op));
  const ArithKind ka = KindOf(a), kb = KindOf(b);
  const ArithKind k = std::max(ka, kb);
  switch (k) {
    case ArithKind::Integer:
    case ArithKind::Int64: {
      const int64_t x = IntOf(a), y = IntOf(b);
      const int64_t r = op == ArithOp::Add ? CheckedAdd(x, y) : op == ArithOp::Sub ? CheckedSub(x, y) : CheckedMul(x, y);
      if (k == ArithKind::Integer && r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
      return Variant(r);
    }
    case ArithKind::Currency: {
      // Currency with integers or Currency; exact on the scaled values where that fits.
      const int64_t x = ka == ArithKind::Currency ? a.AsCurrency().Value : CheckedMul(IntOf(a), int64_t{10000});
      const int64_t y = kb == ArithKind::Currency ? b.AsCurrency().Value : CheckedMul(IntOf(b), int64_t{10000});
      if (op == ArithOp::Add) return Variant(Currency::FromScaled(CheckedAdd(x, y)));
      if (op == ArithOp::Sub) return Variant(Currency::FromScaled(CheckedSub(x, y)));
      return Variant(Currency::FromDouble(static_cast<double>(x) / 10000.0 * (static_cast<double>(y) / 10000.0)));
    }
    case ArithKind::Double:
      return Variant(FloatOp(a.AsDouble(), b.AsDouble(), op));
    case ArithKind::Date: {
      const double r = FloatOp(a.AsDouble(), b.AsDouble(), op);
      const bool bothDates = ka == ArithKind::Date && kb == ArithKind::Date;
      if (op == ArithOp::Mul || (op == ArithOp::Sub && bothDates)) return Variant(r);
      return Variant::FromDateTime(r);
    }
  }
  return Variant::Null();
}

}  // namespace

Variant VarAdd(const Variant& a, const Variant& b) { return Arith(a, b, ArithOp::Add); }
Variant VarSub(const Variant& a, const Variant& b) { return Arith(a, b, ArithOp::Sub); }
Variant VarMul(const Variant& a, const Variant& b) { return Arith(a, b, ArithOp::Mul); }
Variant VarDiv(const Variant& a, const Variant& b) { return Arith(a, b, ArithOp::Div); }

}  // namespace dozo
