#include "obMailSizeFuncs.h"

#include <cmath>

#include "OB_FunctionBases.h"
#include "OB_Util.h"
#include "RtlNumbers.h"
#include "SRF_Types.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobSizeToMailSize, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobStrSizeToMailSize, TobInteger)
DOZO_FUNC_CLASS_IMPL(TobSizeToMailGroup, TobFloatToInt)
DOZO_FUNC_CLASS_IMPL(TobMailSizeGroupConst, TobIntegerConst)
DOZO_FUNC_CLASS_IMPL(TobMailSizeConst, TobDozoConst)

namespace {
constexpr TFieldType kString[] = {ftString};

// The rounded size as an integer; EobIntOverflow past 32 bits, as every integer function does.
int32_t RoundedSize(double bytes) {
  return FloatToInt32(RoundByteSize(bytes), [](double v) { return static_cast<int64_t>(v); });
}
}  // namespace

WideString MailSizeGroupCaption(int32_t group) {
  static constexpr const char16_t* captions[7] = {u"", u"", u"< 25K", u"25K - 100K", u"100K - 1M", u"1M - 5M", u"> 5 M"};
  // Only the seven table entries have a caption; any other number shows nothing.
  return group >= 0 && group <= 6 ? WideString(captions[group]) : WideString();
}

int32_t MailSizeGroupOf(int32_t v) {
  if (v < 25600) return 2;
  if (v < 102400) return 3;
  if (v < 1048576) return 4;
  if (v > 5242879) return 6;
  return 5;
}

// ---- SizeToMailSize -------------------------------------------------------------------------

int32_t TobSizeToMailSize::Convert(double value) const { return RoundedSize(value); }

bool TobSizeToMailSize::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  if (!TryAsWideString(cb, w)) return false;
  out = WideToAnsi(w);
  return true;
}

bool TobSizeToMailSize::TryAsWideString(TobEvalCallback cb, WideString& out) {
  int32_t n;
  if (!TryAsInteger(cb, n)) return false;
  out = FormatByteSizeInt(n);
  return true;
}

// ---- StrSizeToMailSize ----------------------------------------------------------------------

std::span<const TFieldType> TobStrSizeToMailSize::GetArgTypes() const { return kString; }

bool TobStrSizeToMailSize::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  WideString s;
  if (!Arg(0).TryAsWideString(cb, s)) return false;
  double v;
  out = TryStrToFloat(std::u16string_view(s), v) ? RoundedSize(v) : 0;
  return true;
}

bool TobStrSizeToMailSize::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  if (!TryAsWideString(cb, w)) return false;
  out = WideToAnsi(w);
  return true;
}

bool TobStrSizeToMailSize::TryAsWideString(TobEvalCallback cb, WideString& out) {
  int32_t n;
  if (!TryAsInteger(cb, n)) return false;
  out = FormatByteSizeInt(n);
  return true;
}

// ---- SizeToMailGroup ------------------------------------------------------------------------

int32_t TobSizeToMailGroup::Convert(double value) const {
  return MailSizeGroupOf(FloatToInt32(value, [](double v) { return static_cast<int64_t>(std::floor(v)); }));
}

bool TobSizeToMailGroup::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  int32_t v;
  if (!Arg(0).TryAsInteger(cb, v)) return false;
  out = MailSizeGroupOf(v);
  return true;
}

bool TobSizeToMailGroup::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  if (!TryAsWideString(cb, w)) return false;
  out = WideToAnsi(w);
  return true;
}

bool TobSizeToMailGroup::TryAsWideString(TobEvalCallback cb, WideString& out) {
  int32_t g;
  if (!TryAsInteger(cb, g)) return false;
  out = MailSizeGroupCaption(g);
  return true;
}

// ---- Constants ------------------------------------------------------------------------------

WideString TobMailSizeGroupConst::GetFormulaText() const { return MailSizeGroupCaption(Value); }

bool TobMailSizeGroupConst::TryAsString(TobEvalCallback, AnsiString& out) {
  out = WideToAnsi(MailSizeGroupCaption(Value));
  return true;
}

bool TobMailSizeGroupConst::TryAsWideString(TobEvalCallback, WideString& out) {
  out = MailSizeGroupCaption(Value);
  return true;
}

WideString TobMailSizeConst::GetFormulaText() const {
  if (Value.IsNull) return {};
  return FormatByteSize(DozoVariantToVariant(Value).AsDouble());
}

bool TobMailSizeConst::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  if (!TryAsWideString(cb, w)) return false;
  out = WideToAnsi(w);
  return true;
}

bool TobMailSizeConst::TryAsWideString(TobEvalCallback, WideString& out) {
  if (Value.IsNull) RaiseFuncIsNull();
  out = FormatByteSize(DozoVariantToVariant(Value).AsDouble());
  return true;
}

void StartupMailSizeFunctions() {
  StartupFormulaFunctions();
  const TobFuncClass* classes[] = {&TobSizeToMailSize::Class(), &TobStrSizeToMailSize::Class(),
                                   &TobSizeToMailGroup::Class(), &TobMailSizeGroupConst::Class(),
                                   &TobMailSizeConst::Class()};
  // Idempotent: a second call finds the classes in place and registers nothing.
  bool all = true;
  for (const TobFuncClass* c : classes) all = all && FindFunctionClass(c->Id()) == c;
  if (all) return;
  for (const TobFuncClass* c : classes) RegisterFunction(*c, false);
}

}  // namespace dozo
