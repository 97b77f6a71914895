// Date and time functions.
#include "OB_FunctionDateTime.h"

#include <cmath>

#include "OB_CONSTS.h"
#include "OB_Util.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "RtlMath.h"
#include "RtlStrUtils.h"
#include "uDate.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobDateTimeConst, TobDateTime)
DOZO_FUNC_CLASS_IMPL(TobDateTimeVariable, TobDateTimeConst)
DOZO_FUNC_CLASS_IMPL(TobToday, TobDateTime)
DOZO_FUNC_CLASS_IMPL(TobDate, TobDateTimeFunc)
DOZO_FUNC_CLASS_IMPL(TobDaysBetween, TobIntegerFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobDateTimeToInt, TobIntegerFunc)
DOZO_FUNC_ABSTRACT_IMPL(TobDateToInt, TobDateTimeToInt)
DOZO_FUNC_ABSTRACT_IMPL(TobTimeToInt, TobDateTimeToInt)
DOZO_FUNC_CLASS_IMPL(TobDayOfTheMonth, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobDayOfTheYear, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobWeekOf, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobMonthOf, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobMonthNameOf, TobMonthOf)
DOZO_FUNC_CLASS_IMPL(TobYearOf, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobHalfYearOf, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobQuarterYearOf, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobHourOf, TobTimeToInt)
DOZO_FUNC_CLASS_IMPL(TobMinuteOf, TobTimeToInt)
DOZO_FUNC_CLASS_IMPL(TobSecondOf, TobTimeToInt)
DOZO_FUNC_CLASS_IMPL(TobMilliSecondOf, TobTimeToInt)
DOZO_FUNC_ABSTRACT_IMPL(TobDayToISO8601, TobDateToInt)
DOZO_FUNC_CLASS_IMPL(TobDayOfTheWeek, TobDayToISO8601)
DOZO_FUNC_CLASS_IMPL(TobDayNameOfTheWeek, TobDayOfTheWeek)
DOZO_FUNC_CLASS_IMPL(TobDateToDateGroup, TobDayToISO8601)
DOZO_FUNC_CLASS_IMPL(TobDateGroupConst, TobIntegerConst)
DOZO_FUNC_ABSTRACT_IMPL(TobDateTimeToDateTime, TobDateTimeFunc)
DOZO_FUNC_CLASS_IMPL(TobStartOfTheWeek, TobDateTimeToDateTime)
DOZO_FUNC_CLASS_IMPL(TobEndOfTheWeek, TobDateTimeToDateTime)
DOZO_FUNC_CLASS_IMPL(TobDateOf, TobDateTimeToDateTime)
DOZO_FUNC_CLASS_IMPL(TobTimeOf, TobDateTimeToDateTime)
DOZO_FUNC_CLASS_IMPL(TobIncDay, TobDateTimeToDateTime)
DOZO_FUNC_CLASS_IMPL(TobIsHoliday, TobBooleanOfOneDateArg)
DOZO_FUNC_CLASS_IMPL(TobIsWeekEnd, TobBooleanOfOneDateArg)
DOZO_FUNC_CLASS_IMPL(TobIsWeekDay, TobBooleanOfOneDateArg)

namespace {
constexpr TFieldType kDateTime[] = {ftDateTime};
constexpr TFieldType kDate[] = {ftDate};
constexpr TFieldType kTime[] = {ftTime};
constexpr TFieldType kDateTime2[] = {ftDateTime, ftDateTime};
constexpr TFieldType kDateIso[] = {ftDate, ftBoolean};
constexpr TFieldType kDateIsoCollapse[] = {ftDate, ftBoolean, ftBoolean};
constexpr TFieldType kDateInt[] = {ftDate, ftInteger};

// The date argument, or false for a null (either form).
bool ReadDate(const TobFunction& f, TobEvalCallback cb, double& date) {
  return TobFunction::ReadDateTime(f.Arg(0), cb, date);
}

WideString ShortMonthName(int month) {
  const auto& names = DefaultFormatSettings().ShortMonthNames;
  return month >= 1 && month <= 12 ? names[static_cast<size_t>(month - 1)] : WideString();
}
}  // namespace

// ---- Constants and the current date ---------------------------------------------------------

// Forms the parser reads back: the time in 24 hours with seconds; a date alone in parentheses,
// which a date at the very end of a formula needs (there it would read as divisions).
// Milliseconds follow the seconds after the decimal separator when there are any.
WideString TobDateTimeConst::GetFormulaText() const {
  const TFormatSettings& fs = FormulaTextSettings();
  WideString time = FormatDateTime(u"hh:nn:ss", Value, fs);
  const WideString ms = FormatDateTime(u"zzz", Value, fs);
  if (ms != u"000") time += WideString(1, fs.DecimalSeparator) + ms;
  if (std::trunc(Value) == 0) return time;
  const WideString date = DateToStr(Value, fs);
  if (Value == std::trunc(Value)) return u"(" + date + u")";
  return date + u" " + time;
}

TobFuncParams TobDateTimeConst::GetParams() const { return {TobFuncParam{u"Value", DateTimeToStr(Value)}}; }

void TobDateTimeConst::SetParams(const TobFuncParams& params) {
  for (const TobFuncParam& p : params) {
    if (p.Name != u"Value") continue;
    TDateTime v;
    if (TryStrToDateTimeEx(p.Value, v)) Value = v;
  }
}

bool TobDateTimeConst::IsEqualValue(const TobFunction& other) const {
  return Value == static_cast<const TobDateTimeConst&>(other).Value;
}
void TobDateTimeConst::AssignValue(const TobFunction& source) {
  Value = static_cast<const TobDateTimeConst&>(source).Value;
}

bool TobToday::TryAsDateTime(TobEvalCallback, double& out) {
  out = dozo::Date();
  return true;
}
bool TobDate::TryAsDateTime(TobEvalCallback, double& out) {
  out = dozo::Date();
  return true;
}

// ---- Differences and parts ------------------------------------------------------------------

std::span<const TFieldType> TobDaysBetween::GetArgTypes() const { return kDateTime2; }
AnsiString TobDaysBetween::GetArgName(int32_t i) const {
  if (i == 0) return "Now";
  if (i == 1) return "Then";
  return TobIntegerFunc::GetArgName(i);
}
bool TobDaysBetween::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double now, then;
  if (!Arg(0).TryAsDateTime(cb, now) || !Arg(1).TryAsDateTime(cb, then)) return false;
  // By the instants the values denote: before 1899-12-30 the time of day counts forward from a
  // negative day number (-1.25 is 1899-12-29 06:00).
  auto instant = [](double v) { return std::trunc(v) + std::fabs(v - std::trunc(v)); };
  out = FloatToInt32(instant(now) - instant(then), &Trunc);
  return true;
}

std::span<const TFieldType> TobDateTimeToInt::GetArgTypes() const { return kDateTime; }
std::span<const TFieldType> TobDateToInt::GetArgTypes() const { return kDate; }
std::span<const TFieldType> TobTimeToInt::GetArgTypes() const { return kTime; }

bool TobDateTimeToInt::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double v;
  if (!Arg(0).TryAsDateTime(cb, v)) return false;
  out = Part(v);
  return true;
}

int32_t TobDayOfTheMonth::Part(double v) const { return DayOfTheMonth(v); }
int32_t TobDayOfTheYear::Part(double v) const { return DayOfTheYear(v); }
int32_t TobWeekOf::Part(double v) const { return WeekOfTheYear(v); }
int32_t TobMonthOf::Part(double v) const { return MonthOf(v); }
int32_t TobYearOf::Part(double v) const { return YearOf(v); }
int32_t TobHalfYearOf::Part(double v) const { return HalfYearOf(v); }
int32_t TobQuarterYearOf::Part(double v) const { return QuarterOfDate(v); }
int32_t TobHourOf::Part(double v) const { return HourOf(v); }
int32_t TobMinuteOf::Part(double v) const { return MinuteOf(v); }
int32_t TobSecondOf::Part(double v) const { return SecondOf(v); }
int32_t TobMilliSecondOf::Part(double v) const { return MilliSecondOf(v); }

bool TobMonthNameOf::TryAsWideString(TobEvalCallback cb, WideString& out) {
  double v;
  out = ReadDate(*this, cb, v) ? ShortMonthName(MonthOf(v)) : WideString();
  return true;
}
bool TobMonthNameOf::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  TryAsWideString(cb, w);
  out = WideToAnsi(w);
  return true;
}

// ---- Weekdays and date groups ---------------------------------------------------------------

std::span<const TFieldType> TobDayToISO8601::GetArgTypes() const { return kDateIso; }
AnsiString TobDayToISO8601::GetArgName(int32_t i) const {
  return i == 1 ? AnsiString("ISO8601Compliant") : TobDateToInt::GetArgName(i);
}
TobFunctionPtr TobDayToISO8601::CreateDefaultArg(int32_t i) const {
  if (i == 1) return std::make_unique<TobBooleanConst>(DefaultISO8601Compliant);
  return nullptr;
}

bool TobDayToISO8601::ReadIso(TobEvalCallback cb, bool& iso) {
  TobFunction* flag = Args.GetItem(1);
  if (!flag) {
    iso = DefaultISO8601Compliant;
    return true;
  }
  return flag->TryAsBoolean(cb, iso);
}

bool TobDayToISO8601::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double date;
  bool iso;
  if (!Arg(0).TryAsDateTime(cb, date) || !ReadIso(cb, iso)) return false;
  out = DayPart(iso, date, cb);
  return true;
}

int32_t TobDayOfTheWeek::DayPart(bool iso, double date, TobEvalCallback) { return DayOfUserWeek(iso, date); }

bool TobDayNameOfTheWeek::TryAsWideString(TobEvalCallback cb, WideString& out) {
  double v;
  // The name of the date's own weekday, whatever the numbering.
  out = ReadDate(*this, cb, v) ? DefaultFormatSettings().ShortDayNames[static_cast<size_t>(DayOfWeek(v) - 1)]
                               : WideString();
  return true;
}
bool TobDayNameOfTheWeek::TryAsString(TobEvalCallback cb, AnsiString& out) {
  WideString w;
  TryAsWideString(cb, w);
  out = WideToAnsi(w);
  return true;
}

std::span<const TFieldType> TobDateToDateGroup::GetArgTypes() const { return kDateIsoCollapse; }
AnsiString TobDateToDateGroup::GetArgName(int32_t i) const {
  return i == 2 ? AnsiString("Collapse future dates") : TobDayToISO8601::GetArgName(i);
}
TobFunctionPtr TobDateToDateGroup::CreateDefaultArg(int32_t i) const {
  if (i == 2) return std::make_unique<TobBooleanConst>(false);
  return TobDayToISO8601::CreateDefaultArg(i);
}

int32_t TobDateToDateGroup::DayPart(bool iso, double date, TobEvalCallback cb) {
  bool collapse = false;
  if (TobFunction* flag = Args.GetItem(2))
    if (!ReadBoolean(*flag, cb, collapse)) collapse = false;
  return RelativeDateGroup(iso, collapse, date);
}

bool TobDateToDateGroup::TryAsInteger(TobEvalCallback cb, int32_t& out) {
  double date;
  if (!ReadDate(*this, cb, date)) {
    out = -1;
    return true;
  }
  bool iso;
  if (!ReadIso(cb, iso)) return false;
  out = DayPart(iso, date, cb);
  return true;
}

bool TobDateToDateGroup::TryAsString(TobEvalCallback cb, AnsiString& out) {
  int32_t code;
  if (!TryAsInteger(cb, code) || code < 0) RaiseFuncIsNull();
  out = AnsiString(DateGroupCaptions[code]);
  return true;
}
bool TobDateToDateGroup::TryAsWideString(TobEvalCallback cb, WideString& out) {
  AnsiString s;
  TryAsString(cb, s);
  out = AnsiToWide(s);
  return true;
}

// A call of the id with the code's caption ("DateGroupConst(\"Last Week\")"), or with the code
// when it has none; both read back.
WideString TobDateGroupConst::GetFormulaText() const {
  if (Value < DateGroupCaptions.Low || Value > DateGroupCaptions.High)
    return u"DateGroupConst(" + TobIntegerConst::GetFormulaText() + u")";
  return u"DateGroupConst(\"" + AnsiToWide(DateGroupCaptions[Value]) + u"\")";
}
bool TobDateGroupConst::SetFromLiteralArgs(const TobArgs& args) {
  if (args.Count() != 1) return false;
  int32_t code;
  if (LiteralInteger(args.GetItem(0), code)) {
    Value = code;
    return true;
  }
  WideString caption;
  if (!LiteralText(args.GetItem(0), caption)) return false;
  for (int32_t c = DateGroupCaptions.Low; c <= DateGroupCaptions.High; ++c)
    if (SameText(AnsiToWide(DateGroupCaptions[c]), caption)) {
      Value = c;
      return true;
    }
  return false;
}

// ---- Date-time to date-time -----------------------------------------------------------------

std::span<const TFieldType> TobDateTimeToDateTime::GetArgTypes() const { return kDateTime; }
std::span<const TFieldType> TobStartOfTheWeek::GetArgTypes() const { return kDate; }
std::span<const TFieldType> TobEndOfTheWeek::GetArgTypes() const { return kDate; }
std::span<const TFieldType> TobIncDay::GetArgTypes() const { return kDateInt; }

bool TobDateTimeToDateTime::TryAsDateTime(TobEvalCallback cb, double& out) {
  double v;
  if (!Arg(0).TryAsDateTime(cb, v)) return false;
  out = Convert(v, cb);
  return true;
}

double TobStartOfTheWeek::Convert(double v, TobEvalCallback) { return DASettings().StartOfUserWeek(v); }
double TobEndOfTheWeek::Convert(double v, TobEvalCallback) { return DASettings().EndOfUserWeek(v); }
double TobDateOf::Convert(double v, TobEvalCallback) { return std::trunc(v); }
// The run-time layer's date rules, which keep the time of day across 1899-12-30.
double TobTimeOf::Convert(double v, TobEvalCallback) { return dozo::TimeOf(v); }
double TobIncDay::Convert(double v, TobEvalCallback cb) { return dozo::IncDay(v, Arg(1).AsInteger(cb)); }

// ---- Boolean tests --------------------------------------------------------------------------

bool TobIsHoliday::TryAsBoolean(TobEvalCallback cb, bool& out) {
  double v;
  out = ReadDate(*this, cb, v) && DASettings().IsHoliday(v);
  return true;
}
bool TobIsWeekEnd::TryAsBoolean(TobEvalCallback cb, bool& out) {
  double v;
  out = ReadDate(*this, cb, v) && DayOfTheWeek(v) > 5;
  return true;
}
bool TobIsWeekDay::TryAsBoolean(TobEvalCallback cb, bool& out) {
  double v;
  out = ReadDate(*this, cb, v) && DayOfTheWeek(v) < 6;
  return true;
}

void CollectDateTimeFunctions(TobFuncCatalog& catalog) {
  for (const TobFuncClass* c :
       {&TobDateTimeConst::Class(), &TobDayOfTheWeek::Class(),   &TobDateToDateGroup::Class(),
        &TobDateGroupConst::Class(), &TobDayOfTheMonth::Class(), &TobDayOfTheYear::Class(),
        &TobWeekOf::Class(),        &TobMonthOf::Class(),        &TobMonthNameOf::Class(),
        &TobYearOf::Class(),        &TobHalfYearOf::Class(),     &TobQuarterYearOf::Class(),
        &TobMilliSecondOf::Class(), &TobSecondOf::Class(),       &TobMinuteOf::Class(),
        &TobHourOf::Class(),        &TobStartOfTheWeek::Class(), &TobEndOfTheWeek::Class(),
        &TobDateOf::Class(),        &TobTimeOf::Class(),         &TobDate::Class(),
        &TobDayNameOfTheWeek::Class(), &TobToday::Class(),       &TobIsHoliday::Class(),
        &TobIsWeekEnd::Class(),     &TobIsWeekDay::Class(),      &TobDaysBetween::Class(),
        &TobIncDay::Class()})
    catalog.Add(*c);
}

}  // namespace dozo
