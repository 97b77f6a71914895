// Text lists, lookups, data-value constants, multi-value counts and conversions.
#include "OB_FunctionLists.h"

#include <algorithm>
#include <cmath>

#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_FUNC_ABSTRACT_IMPL(TobStrings, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobStringsConst, TobStrings)
DOZO_FUNC_ABSTRACT_IMPL(TobWideStrings, TobStrings)
DOZO_FUNC_CLASS_IMPL(TobWideStringsConst, TobWideStrings)
DOZO_FUNC_CLASS_IMPL(TobStringChoose, TobIntegerFunc)
DOZO_FUNC_CLASS_IMPL(TobStringsArray, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobRowOfStrArray, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobDozoArray, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobIntervalOf, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobIndexOf, TobIntegerFunc)
DOZO_FUNC_CLASS_IMPL(TobIndexOfFirstTruth, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobMvInfoFunc, TobFunction)
DOZO_FUNC_CLASS_IMPL(TobDozoConst, TobDozoFunc)
DOZO_FUNC_CLASS_IMPL(TobMvCount, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobToText, TobStringFunction)
DOZO_FUNC_CLASS_IMPL(TobIntToText, TobToText)
DOZO_FUNC_CLASS_IMPL(TobDateTimeToText, TobToText)
DOZO_FUNC_CLASS_IMPL(TobIntToStr, TobIntToText)
DOZO_FUNC_CLASS_IMPL(TobStrToInt, TobIntegerFunc)
DOZO_FUNC_CLASS_IMPL(TobIntegerReference, TobIntegerConst)

namespace {
constexpr TFieldType kChoose[] = {ftInteger, ftMemo, ftString};
constexpr TFieldType kTermArray[] = {ftVariant, ftArray};
constexpr TFieldType kIndexOf[] = {ftMemo, ftString};
constexpr TFieldType kVar[] = {ftVariant};
constexpr TFieldType kFloat[] = {ftFloat};
constexpr TFieldType kInt[] = {ftInteger};
constexpr TFieldType kDateTime[] = {ftDateTime};
constexpr TFieldType kStrInt[] = {ftString, ftInteger};

constexpr std::string_view kOutOfRange = "#VALUE!";
// Item indexes of list parameters beyond this are ignored: a damaged file could otherwise ask
// for an arbitrarily large list.
constexpr int32_t kMaxListParamIndex = 1 << 20;

template <class S>
WideString ListText(const std::vector<S>& items) {
  WideString s;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += u",";
    s += u" ";
    if constexpr (std::is_same_v<S, AnsiString>)
      s += AnsiToWide(items[i]);
    else
      s += items[i];
  }
  return s;
}

// The list as a call of its id with each item a text literal: StringsConst("a", "b").
template <class S>
WideString ListCallText(const char16_t* id, const std::vector<S>& items) {
  WideString s = id;
  s += u"(";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) s += u", ";
    if constexpr (std::is_same_v<S, AnsiString>)
      s += u"\"" + AnsiToWide(items[i]) + u"\"";
    else
      s += u"\"" + items[i] + u"\"";
  }
  return s + u")";
}
bool ListFromLiterals(const TobArgs& args, TDynArrWideString& items) {
  TDynArrWideString read;
  for (int32_t i = 0; i < args.Count(); ++i) {
    WideString item;
    if (!LiteralText(args.GetItem(i), item)) return false;
    read.push_back(std::move(item));
  }
  items = std::move(read);
  return true;
}

// "Item<n>" parameters into a list (other names ignored).
template <class S, class F>
std::vector<S> ListFromParams(const TobFuncParams& params, F convert) {
  std::vector<S> items;
  for (const TobFuncParam& p : params) {
    if (p.Name.size() < 5 || p.Name.compare(0, 4, u"Item") != 0) continue;
    int32_t n;
    if (!TryStrToInt(std::u16string_view(p.Name).substr(4), n) || n < 0 || n >= kMaxListParamIndex) continue;
    if (static_cast<size_t>(n) >= items.size()) items.resize(static_cast<size_t>(n) + 1);
    items[static_cast<size_t>(n)] = convert(p.Value);
  }
  return items;
}

template <class S>
TobFuncParams ListParams(const std::vector<S>& items) {
  TobFuncParams params;
  for (size_t i = 0; i < items.size(); ++i) {
    WideString value;
    if constexpr (std::is_same_v<S, AnsiString>)
      value = AnsiToWide(items[i]);
    else
      value = items[i];
    params.push_back(TobFuncParam{u"Item" + IntToStrW(static_cast<int64_t>(i)), std::move(value)});
  }
  return params;
}
}  // namespace

// ---- List constants -------------------------------------------------------------------------

AnsiString TobStringsConst::ItemAsString(int32_t index) const {
  return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)] : AnsiString(kOutOfRange);
}
int32_t TobStringsConst::FindItem(const AnsiString& text) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (AnsiSameText(Items[i], text)) return static_cast<int32_t>(i);
  return -1;
}
int32_t TobStringsConst::FindItemWide(const WideString& text) const { return FindItem(WideToAnsi(text)); }
WideString TobStringsConst::GetFormulaText() const { return ListCallText(u"StringsConst", Items); }
bool TobStringsConst::SetFromLiteralArgs(const TobArgs& args) {
  TDynArrWideString items;
  if (!ListFromLiterals(args, items)) return false;
  Items.clear();
  for (const WideString& w : items) Items.push_back(WideToAnsi(w));
  return true;
}
bool TobStringsConst::TryAsString(TobEvalCallback, AnsiString& out) {
  out = WideToAnsi(ListText(Items));
  return true;
}
TobFuncParams TobStringsConst::GetParams() const { return ListParams(Items); }
void TobStringsConst::SetParams(const TobFuncParams& params) {
  Items = ListFromParams<AnsiString>(params, [](const WideString& v) { return WideToAnsi(v); });
}
bool TobStringsConst::IsEqualValue(const TobFunction& other) const {
  return Items == static_cast<const TobStringsConst&>(other).Items;
}
void TobStringsConst::AssignValue(const TobFunction& source) { Items = static_cast<const TobStringsConst&>(source).Items; }

AnsiString TobWideStringsConst::ItemAsString(int32_t index) const {
  return index >= 0 && index < Count() ? WideToAnsi(Items[static_cast<size_t>(index)]) : AnsiString(kOutOfRange);
}
WideString TobWideStringsConst::ItemAsWideString(int32_t index) const {
  return index >= 0 && index < Count() ? Items[static_cast<size_t>(index)] : AnsiToWide(kOutOfRange);
}
int32_t TobWideStringsConst::FindItem(const AnsiString& text) const { return FindItemWide(AnsiToWide(text)); }
int32_t TobWideStringsConst::FindItemWide(const WideString& text) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (WideSameText(Items[i], text)) return static_cast<int32_t>(i);
  return -1;
}
WideString TobWideStringsConst::GetFormulaText() const { return ListCallText(u"WideStringsConst", Items); }
bool TobWideStringsConst::SetFromLiteralArgs(const TobArgs& args) { return ListFromLiterals(args, Items); }
bool TobWideStringsConst::TryAsString(TobEvalCallback, AnsiString& out) {
  out = WideToAnsi(ListText(Items));
  return true;
}
bool TobWideStringsConst::TryAsWideString(TobEvalCallback, WideString& out) {
  out = ListText(Items);
  return true;
}
TobFuncParams TobWideStringsConst::GetParams() const { return ListParams(Items); }
void TobWideStringsConst::SetParams(const TobFuncParams& params) {
  Items = ListFromParams<WideString>(params, [](const WideString& v) { return v; });
}
bool TobWideStringsConst::IsEqualValue(const TobFunction& other) const {
  return Items == static_cast<const TobWideStringsConst&>(other).Items;
}
void TobWideStringsConst::AssignValue(const TobFunction& source) {
  Items = static_cast<const TobWideStringsConst&>(source).Items;
}

// ---- Choose ---------------------------------------------------------------------------------

std::span<const TFieldType> TobStringChoose::GetArgTypes() const { return kChoose; }
AnsiString TobStringChoose::GetArgName(int32_t i) const {
  static constexpr const char* kNames[] = {"Index", "Strings", "Default"};
  return i >= 0 && i < 3 ? AnsiString(kNames[i]) : TobIntegerFunc::GetArgName(i);
}
TobFunctionPtr TobStringChoose::CreateDefaultArg(int32_t i) const {
  if (i == 2) return std::make_unique<TobStringConst>(AnsiString());
  return nullptr;
}

TobStrings& TobStringChoose::List() const {
  auto* list = dynamic_cast<TobStrings*>(&Arg(1));
  if (!list) throw EIncorrectFuncParam(u"The second argument of Choose must be a text list");
  return *list;
}

bool TobStringChoose::ReadDefault(TobEvalCallback cb, WideString& out) {
  TobFunction* d = Args.GetItem(2);
  if (!d) {
    out.clear();
    return true;
  }
  return ReadWideString(*d, cb, out);
}

bool TobStringChoose::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t i;
  out = ReadInteger(Arg(0), cb, i) && i != -1 ? i : 2147483647;
  return true;
}

bool TobStringChoose::TryAsString(TobEvalCallback cb, AnsiString& out) {
  TobStrings& list = List();
  try {
    int32_t i;
    if (Arg(0).TryAsInteger(cb, i) && i >= 0 && i < list.Count()) {
      out = list.ItemAsString(i);
      return true;
    }
    if (TobFunction* d = Args.GetItem(2)) {
      if (d->TryAsString(cb, out)) return true;
    } else {
      out.clear();
      return true;
    }
  } catch (const EFuncIsNull&) {
  }
  WideString w;
  if (!ReadDefault(cb, w)) return false;
  out = WideToAnsi(w);
  return true;
}

bool TobStringChoose::TryAsWideString(TobEvalCallback cb, WideString& out) {
  TobStrings& list = List();
  try {
    int32_t i;
    if (Arg(0).TryAsInteger(cb, i) && i >= 0 && i < list.Count()) {
      if (auto* wide = dynamic_cast<TobWideStrings*>(&list))
        out = wide->ItemAsWideString(i);
      else
        out = AnsiToWide(list.ItemAsString(i));
      return true;
    }
  } catch (const EFuncIsNull&) {
  }
  return ReadDefault(cb, out);
}

// ---- Lookups --------------------------------------------------------------------------------

std::span<const TFieldType> TobRowOfStrArray::GetArgTypes() const { return kTermArray; }

bool TobRowOfStrArray::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TobFunction& term = Arg(0);
  auto* array = dynamic_cast<TobStringsArray*>(&Arg(1));
  if (!array) throw EIncorrectFuncParam(u"The second argument of RowOfStrArray must be an array of text lists");
  const bool wide = term.GetResultFieldType() == ftWideString;
  AnsiString text;
  WideString wideText;
  if (wide ? !term.TryAsWideString(cb, wideText) : !term.TryAsString(cb, text)) return false;
  out = -1;
  for (int32_t i = 0; i < array->Args.Count(); ++i) {
    auto* list = dynamic_cast<TobStrings*>(array->Args.GetItem(i));
    if (!list) continue;
    if ((wide ? list->FindItemWide(wideText) : list->FindItem(text)) >= 0) {
      out = i;
      break;
    }
  }
  return true;
}

std::span<const TFieldType> TobIntervalOf::GetArgTypes() const { return kTermArray; }

bool TobIntervalOf::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  out = -1;
  auto* array = dynamic_cast<TobDozoArray*>(&Arg(1));
  if (!array) throw EIncorrectFuncParam(u"The second argument of IntervalOf must be an array of values");
  TDozoVariant value;
  if (!ReadDozoValue(Arg(0), cb, value) || value.IsNull) return true;
  // Bounds of another type than the value compare by value across types, not by raw bytes.
  auto compare = [](const TDozoVariant& a, const TDozoVariant& b) {
    return a.DataType == b.DataType ? CompareDozoVariants(a, b) : CompareDozoVariantsMixed(a, b);
  };
  for (int32_t i = 0; i + 1 < array->Args.Count(); i += 2) {
    TDozoVariant lo, hi;
    if (!ReadDozoValue(array->Arg(i), cb, lo)) lo = NullDozoVariant;
    if (!ReadDozoValue(array->Arg(i + 1), cb, hi)) hi = NullDozoVariant;
    if (compare(lo, value) <= 0 && compare(value, hi) <= 0) {
      out = i / 2;
      return true;
    }
  }
  return true;
}

std::span<const TFieldType> TobIndexOf::GetArgTypes() const { return kIndexOf; }
AnsiString TobIndexOf::GetArgName(int32_t i) const {
  return i == 0 ? AnsiString("Text") : TobIntegerFunc::GetArgName(i);
}
bool TobIndexOf::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  if (!OnEvaluate) RaiseFuncIsNull();
  out = OnEvaluate(*this, cb);
  return true;
}
void TobIndexOf::AssignValue(const TobFunction& source) { OnEvaluate = static_cast<const TobIndexOf&>(source).OnEvaluate; }

uint8_t TobIndexOfFirstTruth::GetDataDependency() const {
  return std::max<uint8_t>(1, TobInteger::GetDataDependency());
}
bool TobIndexOfFirstTruth::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  out = -1;
  for (int32_t i = 0; i < Args.Count(); ++i)
    if (Arg(i).AsBoolean(cb)) {
      out = i;
      break;
    }
  return true;
}
bool TobIndexOfFirstTruth::TryAsWideString(TobEvalCallback cb, WideString& out) {
  int32_t i;
  TryAsInteger(cb, i);
  out = i >= 0 ? Arg(i).GetFormulaText() : WideString();
  return true;
}
bool TobIndexOfFirstTruth::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  TryAsWideString(cb, w);
  out = WideToAnsi(w);
  return true;
}

// ---- Data-value constant --------------------------------------------------------------------

namespace {

// The type of the items of a multi-value code.
uint8_t ItemType(uint8_t mvCode) {
  switch (mvCode) {
    case dzMvUtf8:
      return dzMvUtf8;
    case dzMvBoolean:
      return dzBoolean;
    default:
      return static_cast<uint8_t>(mvCode - dzMvInteger);
  }
}

// One value of a single type from its text; false when it does not parse.
bool ParseValue(const WideString& text, uint8_t type, bool inList, TDozoValueBase& v, Utf8String* utf8) {
  v.DataType = type;
  v.IsNull = true;
  const AnsiString ansi = WideToAnsi(text);
  switch (type) {
    case dzInteger: {
      int32_t n;
      if (!TryStrToInt(std::u16string_view(text), n)) return false;
      v.SetAsInteger(n);
      break;
    }
    case dzInt64: {
      int64_t n;
      if (!TryStrToInt64(std::u16string_view(text), n)) return false;
      v.SetAsInt64(n);
      break;
    }
    case dzFloat:
    case dzCurrency: {
      // A currency may start with its code and a blank ("USD 1.5").
      std::u16string_view number(text);
      AnsiString code;
      const size_t blank = number.rfind(u' ');
      if (type == dzCurrency && blank != std::u16string_view::npos && blank > 0 && blank <= 4) {
        code = WideToAnsi(number.substr(0, blank));
        number = number.substr(blank + 1);
      }
      double d;
      if (!TryStrToFloatAnySep(number, d)) return false;
      if (type == dzFloat) {
        v.SetAsDouble(d);
      } else {
        code.resize(4, ' ');
        v.SetCurrencyCode(code);
        v.SetAsCurrency(d);
      }
      break;
    }
    case dzDate: {
      TDateTime d;
      if (!TryStrToDate(text, d) && !TryStrToDateEx(text, d)) return false;
      v.SetAsDateTime(d);
      break;
    }
    case dzTime: {
      TDateTime d;
      if (!TryStrToTime(text, d)) return false;
      v.SetAsDateTime(d);
      v.ClearTimeZone();
      break;
    }
    case dzDateTime: {
      TDateTime d;
      if (!TryStrToDateTimeEx(text, d)) return false;
      v.SetAsDateTime(d);
      v.ClearTimeZone();
      break;
    }
    case dzString:
      v.AsString = ansi;
      break;
    case dzWideString:
      if (inList) {
        v.AsWideString = text;
      } else {
        v.AsWideString = HexDecodeWide(ansi);
        if (v.AsWideString.empty()) return false;
      }
      break;
    case dzMvUtf8:
      if (utf8) *utf8 = WideToUtf8(text);
      break;
    case dzBoolean: {
      bool b;
      if (!TryStrToBool(std::u16string_view(text), b)) return false;
      v.SetAsBoolean(b);
      break;
    }
    default:  // binaries are not carried
      return false;
  }
  v.IsNull = false;
  return true;
}

bool SameSingle(const TDozoValueBase& a, const TDozoValueBase& b, uint8_t type) {
  switch (type) {
    case dzInteger:
      return a.AsInteger() == b.AsInteger();
    case dzInt64:
      return a.AsInt64() == b.AsInt64();
    case dzFloat:
    case dzDate:
    case dzTime:
    case dzDateTime:
      return a.AsDouble() == b.AsDouble();
    case dzCurrency:
      return std::string_view(a.CurrencyCode(), 4) == std::string_view(b.CurrencyCode(), 4) &&
             a.AsCurrency() == b.AsCurrency();
    case dzString:
      return a.AsString == b.AsString;
    case dzWideString:
      return a.AsWideString == b.AsWideString;
    case dzBoolean:
      return a.AsBoolean() == b.AsBoolean();
    default:  // binaries
      return false;
  }
}

}  // namespace

TobDozoConst::TobDozoConst(const TDozoVariant& value) : Value(value) { EnsurePositionArg(); }

void TobDozoConst::EnsurePositionArg() {
  if (IsMultiValueDozoType(Value.DataType) && Args.Count() == 0) Args.Add(std::make_unique<TobMvInfoFunc>());
}

bool TobDozoConst::TryAsDozoValue(TobEvalCallback, TDozoVariant& out) {
  if (Value.IsNull) RaiseFuncIsNull();
  out = Value;
  return true;
}

bool TobDozoConst::TryAsVariant(TobEvalCallback cb, Variant& out) {
  if (Value.IsNull) RaiseFuncIsNull();
  if (IsMultiValueDozoType(Value.DataType)) {
    // The position arrives at the position node, or at this node when it has none (loaded
    // from a file).
    TobFunction* info = Args.GetItem(0);
    const TobMvPosition pos = GetValuePosition(info ? *info : *this, cb);
    if (pos.Mode == 0) {
      if (pos.ItemIndex < 0 || static_cast<size_t>(pos.ItemIndex) >= Value.ItemCount()) RaiseFuncIsNull();
      out = MvItemToVariant((*Value.Items)[static_cast<size_t>(pos.ItemIndex)], Value.DataType);
      return true;
    }
  }
  out = DozoVariantToVariant(Value);
  return true;
}

WideString TobDozoConst::ValueText() const {
  if (Value.IsNull) return {};
  const WideString text = DozoVariantToWideStr(Value, u",");
  return Value.DataType == dzString ? u"\"" + text + u"\"" : text;
}

WideString TobDozoConst::GetFormulaText() const {
  const WideString type = IntToStrW(Value.DataType);
  if (!Value.IsNull && Value.DataType == dzWideString)
    return u"DozoConst(\"" + Value.AsWideString + u"\", " + type + u")";
  return u"DozoConst(\"" + GetParams()[0].Value + u"\", " + type + u")";
}

bool TobDozoConst::SetFromLiteralArgs(const TobArgs& args) {
  WideString text;
  int32_t type;
  if (args.Count() != 2 || !LiteralText(args.GetItem(0), text) || !LiteralInteger(args.GetItem(1), type) ||
      type < 0 || type > 21)
    return false;
  if (type == dzWideString && text != u"NULL_VALUE") {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = dzWideString;
    v.AsWideString = text;
    Value = v;
    return true;
  }
  SetParams({{u"Value", text}, {u"type", IntToStrW(type)}});
  return true;
}

namespace {
// UTF-8 items are read back with WideToUtf8, so they are written from their UTF-8 (the 8-bit text
// form would pass them through the ANSI code page and change them on every save).
WideString Utf8ItemsText(const TDozoVariant& v) {
  WideString text;
  for (size_t i = 0; i < v.ItemCount(); ++i) {
    if (i > 0) text += u",";
    const TDozoMvVariant& item = (*v.Items)[i];
    if (!item.IsNull) text += Utf8ToWide(item.AsUtf8);
  }
  return text;
}

// Numbers exactly and wide items as they are (the 8-bit text form rounds doubles to 15 digits and
// passes wide texts through the ANSI code page).
WideString ExactItemsText(const TDozoVariant& v) {
  WideString text;
  for (size_t i = 0; i < v.ItemCount(); ++i) {
    if (i > 0) text += u",";
    const TDozoMvVariant& item = (*v.Items)[i];
    if (item.IsNull) continue;
    text += v.DataType == dzMvWideString ? item.AsWideString : ExactFloatText(item.AsDouble(), u'.');
  }
  return text;
}

WideString CurrencyText(const TDozoVariant& v) {
  AnsiString code(v.CurrencyCode(), 4);
  while (!code.empty() && (code.back() == ' ' || code.back() == 0)) code.pop_back();
  const WideString amount = ExactFloatText(v.AsCurrency(), u'.');
  return code.empty() ? amount : AnsiToWide(code) + u" " + amount;
}
}  // namespace

TobFuncParams TobDozoConst::GetParams() const {
  WideString text;
  if (Value.IsNull)
    text = u"NULL_VALUE";
  else if (Value.DataType == dzWideString)
    text = AnsiToWide(HexEncodeWide(Value.AsWideString));
  else if (Value.DataType == dzMvUtf8)
    text = Utf8ItemsText(Value);
  else if (Value.DataType == dzFloat)
    text = ExactFloatText(Value.AsDouble(), u'.');
  else if (Value.DataType == dzCurrency)
    text = CurrencyText(Value);
  else if (Value.DataType == dzMvFloat || Value.DataType == dzMvWideString)
    text = ExactItemsText(Value);
  else
    text = AnsiToWide(DozoVariantToStr(Value, ","));
  // An empty text reads back as null, so a value whose text is empty is stored as the null it
  // will become: saving what was loaded then gives the same document again.
  if (text.empty()) text = u"NULL_VALUE";
  return {TobFuncParam{u"Value", std::move(text)}, TobFuncParam{u"type", IntToStrW(Value.DataType)}};
}

void TobDozoConst::SetParams(const TobFuncParams& params) {
  WideString text;
  bool haveType = false, typeOk = false;
  int32_t type = 0;
  for (const TobFuncParam& p : params) {
    if (p.Name == u"Value") text = p.Value;
    if (p.Name == u"type") {
      haveType = true;
      typeOk = TryStrToInt(std::u16string_view(p.Value), type);
    }
  }
  TDozoVariant v;
  v.IsNull = true;
  type = std::clamp<int32_t>(type, 0, 21);
  v.DataType = static_cast<uint8_t>(type);
  if (text.empty() || text == u"NULL_VALUE" || (haveType && !typeOk)) {
    Value = v;
    return;
  }
  if (IsMultiValueDozoType(v.DataType)) {
    const uint8_t itemType = ItemType(v.DataType);
    TDozoMvVarArray items;
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(u',', start);
      const WideString part = text.substr(start, comma == WideString::npos ? WideString::npos : comma - start);
      TDozoMvVariant item;
      if (!ParseValue(part, itemType, true, item, &item.AsUtf8)) item.IsNull = true;
      items.push_back(std::move(item));
      if (comma == WideString::npos) break;
      start = comma + 1;
    }
    v.SetItems(std::move(items));
    v.IsNull = false;
  } else {
    try {
      if (!ParseValue(text, v.DataType, false, v, nullptr)) v.IsNull = true;
    } catch (const Exception&) {
      v.IsNull = true;
    }
  }
  Value = v;
  EnsurePositionArg();
}

bool TobDozoConst::IsEqualValue(const TobFunction& other) const {
  const TDozoVariant& a = Value;
  const TDozoVariant& b = static_cast<const TobDozoConst&>(other).Value;
  if (a.IsNull || b.IsNull) return a.IsNull == b.IsNull;
  if (a.DataType != b.DataType) return false;
  if (!IsMultiValueDozoType(a.DataType)) return SameSingle(a, b, a.DataType);
  const size_t n = a.ItemCount();
  if (n != b.ItemCount()) return false;
  const uint8_t itemType = ItemType(a.DataType);
  for (size_t i = 0; i < n; ++i) {
    const TDozoMvVariant& x = (*a.Items)[i];
    const TDozoMvVariant& y = (*b.Items)[i];
    if (x.IsNull != y.IsNull) return false;
    if (x.IsNull) continue;
    if (itemType == dzMvUtf8 ? x.AsUtf8 != y.AsUtf8 : !SameSingle(x, y, itemType)) return false;
  }
  return true;
}

void TobDozoConst::AssignValue(const TobFunction& source) {
  const TDozoVariant& v = static_cast<const TobDozoConst&>(source).Value;
  Value = v;
  // A copy of its own items: an item changed through one constant must not show in the other.
  if (v.Items) Value.Items = std::make_shared<TDozoMvVarArray>(*v.Items);
}

// ---- Counts and conversions -----------------------------------------------------------------

std::span<const TFieldType> TobMvCount::GetArgTypes() const { return kVar; }
bool TobMvCount::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  TDozoVariant v;
  if (!ReadDozoValue(Arg(0), cb, v) || v.IsNull)
    out = 0;
  else if (!IsMultiValueDozoType(v.DataType))
    out = 1;
  else
    out = static_cast<int32_t>(v.ItemCount());
  return true;
}

std::span<const TFieldType> TobToText::GetArgTypes() const { return kFloat; }
std::span<const TFieldType> TobIntToText::GetArgTypes() const { return kInt; }
std::span<const TFieldType> TobDateTimeToText::GetArgTypes() const { return kDateTime; }

bool TobToText::TryAsString(TobEvalCallback cb, AnsiString& out) {
  double v;
  if (!Arg(0).TryAsFloat(cb, v)) return false;
  out = FloatToStr(v);
  return true;
}
bool TobIntToText::TryAsString(TobEvalCallback cb, AnsiString& out) {
  int32_t v;
  if (!Arg(0).TryAsInteger(cb, v)) return false;
  out = IntToStr(static_cast<int64_t>(v));
  return true;
}
bool TobDateTimeToText::TryAsString(TobEvalCallback cb, AnsiString& out) {
  double v;
  if (!Arg(0).TryAsDateTime(cb, v)) return false;
  out = WideToAnsi(DateTimeToStr(v));
  return true;
}

std::span<const TFieldType> TobStrToInt::GetArgTypes() const { return kStrInt; }
TobFunctionPtr TobStrToInt::CreateDefaultArg(int32_t i) const {
  if (i == 1) return std::make_unique<TobIntegerConst>(0);
  return nullptr;
}
bool TobStrToInt::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  AnsiString s;
  if (!Arg(0).TryAsString(cb, s)) return false;
  if (s.empty()) RaiseFuncIsNull();
  if (TryStrToInt(s, out)) return true;
  TobFunction* def = Args.GetItem(1);
  if (!def) {
    out = 0;
    return true;
  }
  return def->TryAsInteger(cb, out);
}

void CollectListFunctions(TobFuncCatalog& catalog) {
  for (const TobFuncClass* c :
       {&TobDozoConst::Class(),        &TobStringsConst::Class(),   &TobWideStringsConst::Class(),
        &TobStringChoose::Class(),     &TobIndexOfFirstTruth::Class(), &TobIndexOf::Class(),
        &TobStringsArray::Class(),     &TobRowOfStrArray::Class(),  &TobDozoArray::Class(),
        &TobIntervalOf::Class(),       &TobStrToInt::Class(),       &TobIntToStr::Class(),
        &TobToText::Class(),           &TobIntToText::Class(),      &TobDateTimeToText::Class(),
        &TobMvCount::Class()})
    catalog.Add(*c);
}

}  // namespace dozo
