#pragma once
// Date and time functions: date-time constants and variables, the current date, differences of
// dates, the date parts, day and month names, relative date groups, week starts and ends,
// date and time stripping, adding days, and the holiday and weekend tests.
// The current date comes from the clock service (RtlDateTime.h); quarter starts, week starts
// and holidays from the date-analysis settings (uDate.h).
#include "OB_FunctionBases.h"

namespace dozo {

class TobDateTimeConst : public TobDateTime {
  DOZO_FUNC_CLASS(TobDateTimeConst, TobDateTime)
  TobDateTimeConst() = default;
  explicit TobDateTimeConst(double value) : Value(value) {}
  double Value = 0;
  bool IsConst() const override { return true; }
  bool TryAsDateTime(TobEvalCallback cb, double& out) override {
    out = Value;
    return true;
  }
  // The date-and-time text, or the time text when the whole part is 0.
  WideString GetFormulaText() const override;
  TobFuncParams GetParams() const override;
  // A text that does not parse leaves the value.
  void SetParams(const TobFuncParams& params) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;
};

// The data source stores the value through the callback.
class TobDateTimeVariable : public TobDateTimeConst {
  DOZO_FUNC_CLASS(TobDateTimeVariable, TobDateTimeConst)
  bool TryAsDateTime(TobEvalCallback cb, double& out) override { return ReadVariableValue(*this, cb, out); }
};

// Today at 00:00: an operand.
class TobToday : public TobDateTime {
  DOZO_FUNC_CLASS(TobToday, TobDateTime)
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;
};
// Today at 00:00: a function node.
class TobDate : public TobDateTimeFunc {
  DOZO_FUNC_CLASS(TobDate, TobDateTimeFunc)
  AnsiString GetDescription() const override { return "Current date"; }
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;
};

// Trunc(Now - Then).
class TobDaysBetween : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobDaysBetween, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcDateTime; }
  AnsiString GetDisplayName() const override { return "Days Between"; }
  AnsiString GetDescription() const override { return "the number of days between the given DateTime values"; }
  AnsiString GetArgName(int32_t i) const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};

// One date-time argument, integer result: the base of the date parts.
class TobDateTimeToInt : public TobIntegerFunc {
  DOZO_FUNC_CLASS(TobDateTimeToInt, TobIntegerFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  uint8_t GetCategory() const override { return fcDateTime; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  virtual int32_t Part(double value) const = 0;
};
class TobDateToInt : public TobDateTimeToInt {
  DOZO_FUNC_CLASS(TobDateToInt, TobDateTimeToInt)
  std::span<const TFieldType> GetArgTypes() const override;
};
class TobTimeToInt : public TobDateTimeToInt {
  DOZO_FUNC_CLASS(TobTimeToInt, TobDateTimeToInt)
  std::span<const TFieldType> GetArgTypes() const override;
};

#define DOZO_DATE_PART(Name, Base, Display, Description)            \
  class Name : public Base {                                        \
    DOZO_FUNC_CLASS(Name, Base)                                     \
    AnsiString GetDisplayName() const override { return Display; }  \
    AnsiString GetDescription() const override { return Description; } \
                                                                    \
   protected:                                                       \
    int32_t Part(double value) const override;                      \
  };

DOZO_DATE_PART(TobDayOfTheMonth, TobDateToInt, "Day Of The Month",
               "an integer value for the day of the month represented by the given DateTime")
DOZO_DATE_PART(TobDayOfTheYear, TobDateToInt, "Day Of The Year",
               "an integer value for the day of the year represented by the given DateTime")
DOZO_DATE_PART(TobWeekOf, TobDateToInt, "Week Of", "an integer for the week of the year represented by the given DateTime value")
DOZO_DATE_PART(TobMonthOf, TobDateToInt, "Month Of",
               "the integer value for the month of the year represented by the given Date value")
DOZO_DATE_PART(TobYearOf, TobDateToInt, "Year Of", "an integer for the year represented by the given DateTime value")
DOZO_DATE_PART(TobHalfYearOf, TobDateToInt, "HalfYear Of",
               "a 1 or 2 depending on which half of the year the given DateTime value belongs to")
DOZO_DATE_PART(TobQuarterYearOf, TobDateToInt, "QuarterYear Of",
               "a 1, 2, 3 or 4 depending on which quarter of the year the given DateTime value belongs to")
DOZO_DATE_PART(TobHourOf, TobTimeToInt, "Hour Of", "the integer value for the hour of the day represented by the given Time")
DOZO_DATE_PART(TobMinuteOf, TobTimeToInt, "Minute Of",
               "the integer value for the minute of the hour represented by the given Time value")
DOZO_DATE_PART(TobSecondOf, TobTimeToInt, "Second Of",
               "an integer value for the second of the minute represented by the given Time value")
DOZO_DATE_PART(TobMilliSecondOf, TobTimeToInt, "MilliSecond Of",
               "the millisecond of the second represented by the given Time value")
#undef DOZO_DATE_PART

// The month as an integer; shown as the locale's short month name ("" for a null date).
class TobMonthNameOf : public TobMonthOf {
  DOZO_FUNC_CLASS(TobMonthNameOf, TobMonthOf)
  AnsiString GetDisplayName() const override { return "Month Name Of"; }
  AnsiString GetDescription() const override {
    return "a string representing the month name of the year represented by the given Date value";
  }
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// A date and "ISO8601Compliant" (default DefaultISO8601Compliant).
class TobDayToISO8601 : public TobDateToInt {
  DOZO_FUNC_CLASS(TobDayToISO8601, TobDateToInt)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgName(int32_t i) const override;
  TobFunctionPtr CreateDefaultArg(int32_t i) const override;
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;

 protected:
  int32_t Part(double value) const override { return 0; }
  // The ISO flag (the default's value when the argument is missing; a null flag is null).
  bool ReadIso(TobEvalCallback cb, bool& iso);
  virtual int32_t DayPart(bool iso, double date, TobEvalCallback cb) = 0;
};

// ISO: 1 Monday .. 7 Sunday; otherwise counted from the settings' week start.
class TobDayOfTheWeek : public TobDayToISO8601 {
  DOZO_FUNC_CLASS(TobDayOfTheWeek, TobDayToISO8601)
  AnsiString GetDisplayName() const override { return "Day Of The Week"; }
  AnsiString GetDescription() const override {
    return "an integer value for the day of the week represented by the given DateTime";
  }

 protected:
  int32_t DayPart(bool iso, double date, TobEvalCallback cb) override;
};

// As DayOfTheWeek; shown as the locale's short name of the date's weekday ("" for a null date).
class TobDayNameOfTheWeek : public TobDayOfTheWeek {
  DOZO_FUNC_CLASS(TobDayNameOfTheWeek, TobDayOfTheWeek)
  AnsiString GetDisplayName() const override { return "Day Name Of The Week"; }
  AnsiString GetDescription() const override { return "a string for the name of the day represented by the given Date value"; }
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};

// The relative date group of the date (DateGroupCaptions); -1 for a null date.
class TobDateToDateGroup : public TobDayToISO8601 {
  DOZO_FUNC_CLASS(TobDateToDateGroup, TobDayToISO8601)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgName(int32_t i) const override;
  TobFunctionPtr CreateDefaultArg(int32_t i) const override;
  uint8_t GetDisplayKind() const override { return 1; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  // The caption of the group; a null date raises EFuncIsNull.
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;

 protected:
  int32_t DayPart(bool iso, double date, TobEvalCallback cb) override;
};

// An integer constant holding a date-group code; its formula text is the code's caption.
class TobDateGroupConst : public TobIntegerConst {
  DOZO_FUNC_CLASS(TobDateGroupConst, TobIntegerConst)
  WideString GetFormulaText() const override;
  bool ReadsLiteralArgs() const override { return true; }
  bool SetFromLiteralArgs(const TobArgs& args) override;
};

// One date-time argument, date-time result.
class TobDateTimeToDateTime : public TobDateTimeFunc {
  DOZO_FUNC_CLASS(TobDateTimeToDateTime, TobDateTimeFunc)
  std::span<const TFieldType> GetArgTypes() const override;
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;

 protected:
  virtual double Convert(double value, TobEvalCallback cb) = 0;
};

// 00:00 of the first day of the date's week (the settings' week start).
class TobStartOfTheWeek : public TobDateTimeToDateTime {
  DOZO_FUNC_CLASS(TobStartOfTheWeek, TobDateTimeToDateTime)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "Start Of The Week"; }
  AnsiString GetDescription() const override {
    return "a DateTime that represents 12:00:00:00 AM on the first day of the week identified by the given DateTime";
  }

 protected:
  double Convert(double value, TobEvalCallback cb) override;
};
// The end of the date's last week day, as the settings define it.
class TobEndOfTheWeek : public TobDateTimeToDateTime {
  DOZO_FUNC_CLASS(TobEndOfTheWeek, TobDateTimeToDateTime)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "End Of The Week"; }
  AnsiString GetDescription() const override {
    return "a DateTime that represents the last millisecond of the last day of the week identified by the given DateTime";
  }

 protected:
  double Convert(double value, TobEvalCallback cb) override;
};
// Trunc(value): result type Date.
class TobDateOf : public TobDateTimeToDateTime {
  DOZO_FUNC_CLASS(TobDateOf, TobDateTimeToDateTime)
  TFieldType GetResultFieldType() const override { return ftDate; }
  AnsiString GetDisplayName() const override { return "Date Of"; }
  AnsiString GetDescription() const override { return "the date after striping the time portion from the given DateTime value"; }

 protected:
  double Convert(double value, TobEvalCallback cb) override;
};
// The fractional part: result type Time.
class TobTimeOf : public TobDateTimeToDateTime {
  DOZO_FUNC_CLASS(TobTimeOf, TobDateTimeToDateTime)
  TFieldType GetResultFieldType() const override { return ftTime; }
  AnsiString GetDisplayName() const override { return "Time Of"; }
  AnsiString GetDescription() const override { return "a time after striping the date portion from the given DateTime value"; }

 protected:
  double Convert(double value, TobEvalCallback cb) override;
};
// Date + n days, time of day kept.
class TobIncDay : public TobDateTimeToDateTime {
  DOZO_FUNC_CLASS(TobIncDay, TobDateTimeToDateTime)
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "IncDay"; }

 protected:
  double Convert(double value, TobEvalCallback cb) override;
};

// The tests of one date: a null date gives false.
class TobIsHoliday : public TobBooleanOfOneDateArg {
  DOZO_FUNC_CLASS(TobIsHoliday, TobBooleanOfOneDateArg)
  AnsiString GetDisplayName() const override { return "Is Holiday"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobIsWeekEnd : public TobBooleanOfOneDateArg {
  DOZO_FUNC_CLASS(TobIsWeekEnd, TobBooleanOfOneDateArg)
  AnsiString GetDisplayName() const override { return "Is WeekEnd"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};
class TobIsWeekDay : public TobBooleanOfOneDateArg {
  DOZO_FUNC_CLASS(TobIsWeekDay, TobBooleanOfOneDateArg)
  AnsiString GetDisplayName() const override { return "Is WeekDay"; }
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

}  // namespace dozo
