// Date and time functions over a pinned clock and pinned date-analysis settings.
#include <gtest/gtest.h>

#include <cmath>

#include "FormulaTestNodes.h"
#include "OB_FunctionDateTime.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "TypedTrees.h"
#include "uDate.h"

namespace dozo {
namespace {
using namespace dozo::test;

// A date-time leaf without a value, in either null form.
class TobTestNullDate : public TobDateTime {
  DOZO_FUNC_CLASS(TobTestNullDate, TobDateTime)
  NullForm Form = NullForm::Return;
  bool TryAsDateTime(TobEvalCallback, double&) override {
    if (Form == NullForm::Raise) RaiseFuncIsNull();
    return false;
  }
};
DOZO_FUNC_CLASS_IMPL(TobTestNullDate, TobDateTime)

TobFunctionPtr D(double v) { return Make<TobDateTimeConst>(v); }
TobFunctionPtr NullDate(NullForm form = NullForm::Return) {
  auto n = std::make_unique<TobTestNullDate>();
  n->Form = form;
  return n;
}
double Ymd(int y, int m, int d) { return EncodeDate(y, m, d); }
double Ymdhm(int y, int m, int d, int h, int mi) { return EncodeDateTime(y, m, d, h, mi, 0, 0); }

class DateTimeFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<TTestClock>(Ymdhm(2024, 3, 13, 15, 0));  // a Wednesday afternoon
    SetClock(clock_);
    ShutdownDateSettings();
    savedIso_ = DefaultISO8601Compliant;
  }
  void TearDown() override {
    SetClock(nullptr);
    ShutdownDateSettings();
    DefaultISO8601Compliant = savedIso_;
  }
  std::shared_ptr<TTestClock> clock_;
  bool savedIso_ = true;
};

template <class T, class... A>
std::optional<int32_t> IntOf(A&&... args) {
  T f(std::forward<A>(args)...);
  return EvalInt(f);
}
template <class T, class... A>
std::optional<double> DateOf(A&&... args) {
  T f(std::forward<A>(args)...);
  return EvalFloat(f);
}

TEST_F(DateTimeFunctions, CurrentDate) {
  TobToday today;
  TobDate date;
  EXPECT_EQ(today.AsDateTime(), Ymd(2024, 3, 13));
  EXPECT_EQ(date.AsDateTime(), Ymd(2024, 3, 13));
  clock_->SetNow(Ymdhm(2025, 1, 1, 0, 1));
  EXPECT_EQ(today.AsDateTime(), Ymd(2025, 1, 1));
  EXPECT_EQ(today.GetPrecedence(), PrecOperand);
  EXPECT_EQ(date.GetPrecedence(), PrecFunction);
  EXPECT_EQ(Utf8(date.GetFormulaText()), "Date");
  EXPECT_EQ(date.GetDescription(), "Current date");
}

TEST_F(DateTimeFunctions, DaysBetween) {
  struct Case {
    double now, then;
    int32_t days;
  } cases[] = {
      {Ymdhm(2024, 3, 2, 6, 0), Ymdhm(2024, 3, 1, 18, 0), 0},
      {Ymd(2024, 3, 1), Ymd(2024, 3, 3), -2},
      {Ymd(2024, 3, 3), Ymd(2024, 3, 1), 2},
      {Ymd(2025, 1, 1), Ymd(2024, 1, 1), 366},
  };
  for (const Case& c : cases) EXPECT_EQ(IntOf<TobDaysBetween>(D(c.now), D(c.then)), c.days);
  EXPECT_FALSE(IntOf<TobDaysBetween>(NullDate(), D(1)));
  EXPECT_FALSE(IntOf<TobDaysBetween>(D(1), NullDate(NullForm::Raise)));
  // A difference beyond 32 bits is an overflow, not an undefined cast.
  EXPECT_THROW(IntOf<TobDaysBetween>(D(1e300), D(0)), EobIntOverflow);
  EXPECT_EQ(TobDaysBetween::Class().Prototype().GetArgName(1), "Then");
  EXPECT_EQ(TobDaysBetween::Class().Prototype().GetCompactName(), "DaysBetween");
}

TEST_F(DateTimeFunctions, DateParts) {
  const double t = EncodeDateTime(2024, 8, 17, 21, 42, 7, 345);  // a Saturday
  struct Case {
    const TobFuncClass& cls;
    double value;
    int32_t part;
  } cases[] = {
      {TobDayOfTheMonth::Class(), t, 17},        {TobDayOfTheYear::Class(), t, 230},
      {TobDayOfTheYear::Class(), Ymd(2020, 12, 31), 366},
      {TobWeekOf::Class(), Ymd(2021, 1, 1), 53},   {TobWeekOf::Class(), Ymd(2024, 1, 1), 1},
      {TobMonthOf::Class(), t, 8},               {TobMonthNameOf::Class(), t, 8},
      {TobYearOf::Class(), t, 2024},             {TobHalfYearOf::Class(), Ymd(2024, 6, 30), 1},
      {TobHalfYearOf::Class(), t, 2},            {TobQuarterYearOf::Class(), t, 3},
      {TobHourOf::Class(), t, 21},               {TobMinuteOf::Class(), t, 42},
      {TobSecondOf::Class(), t, 7},              {TobMilliSecondOf::Class(), t, 345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls.Id()));
    TobArgs args;
    args.Add(D(c.value));
    TobFunctionPtr f = TobFunction::CreateWithArgs(c.cls, std::move(args));
    EXPECT_EQ(EvalInt(*f), c.part);
    EXPECT_EQ(f->GetCategory(), fcDateTime);
    EXPECT_EQ(f->GetResultFieldType(), ftInteger);
    // A null date passes the null on.
    TobArgs nullArgs;
    nullArgs.Add(NullDate(NullForm::Raise));
    TobFunctionPtr n = TobFunction::CreateWithArgs(c.cls, std::move(nullArgs));
    EXPECT_FALSE(EvalInt(*n));
  }
}

TEST_F(DateTimeFunctions, QuarterFollowsSettingsHalfYearDoesNot) {
  DASettings().SetQuarterStartsOn(4);
  EXPECT_EQ(IntOf<TobQuarterYearOf>(D(Ymd(2024, 4, 10))), 1);
  EXPECT_EQ(IntOf<TobQuarterYearOf>(D(Ymd(2024, 3, 10))), 4);
  EXPECT_EQ(IntOf<TobHalfYearOf>(D(Ymd(2024, 4, 10))), 1);
  EXPECT_EQ(IntOf<TobHalfYearOf>(D(Ymd(2024, 7, 1))), 2);
}

TEST_F(DateTimeFunctions, DayOfTheWeekAndNames) {
  const double sunday = Ymd(2024, 3, 17);
  const double monday = Ymd(2024, 3, 18);
  struct Case {
    double date;
    bool iso;
    uint8_t weekStart;  // 1 Sunday .. 7 Saturday for the non-ISO numbering
    int32_t day;
  } cases[] = {
      {sunday, true, 1, 7}, {sunday, true, 2, 7}, {monday, true, 1, 1},
      {sunday, false, 1, 1}, {monday, false, 1, 2}, {sunday, false, 2, 7}, {monday, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date << " iso " << c.iso << " start " << int(c.weekStart));
    DASettings().SetWeekStartsOn(c.weekStart);
    EXPECT_EQ(IntOf<TobDayOfTheWeek>(D(c.date), B(c.iso)), c.day);
    TobDayNameOfTheWeek name(D(c.date), B(c.iso));
    EXPECT_EQ(name.AsInteger(), c.day);
    // The name is the date's own weekday's, whatever the numbering.
    EXPECT_EQ(name.AsWideString(), c.date == sunday ? u"Sun" : u"Mon");
    EXPECT_EQ(name.AsString(), c.date == sunday ? "Sun" : "Mon");
  }
  // A missing flag takes the global default.
  DASettings().SetWeekStartsOn(1);
  DefaultISO8601Compliant = false;
  EXPECT_EQ(IntOf<TobDayOfTheWeek>(D(sunday)), 1);
  DefaultISO8601Compliant = true;
  EXPECT_EQ(IntOf<TobDayOfTheWeek>(D(sunday)), 7);
  TobFunctionPtr def = TobDayOfTheWeek::Class().Prototype().CreateDefaultArg(1);
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->AsBoolean());
  EXPECT_EQ(TobDayOfTheWeek::Class().Prototype().GetArgName(1), "ISO8601Compliant");

  // Null dates: names "", numbers null.
  TobDayNameOfTheWeek nullName(NullDate(), B(true));
  EXPECT_EQ(nullName.AsWideString(), u"");
  EXPECT_FALSE(EvalInt(nullName));
  TobMonthNameOf nullMonth(NullDate(NullForm::Raise));
  EXPECT_EQ(nullMonth.AsString(), "");
  TobMonthNameOf month(D(Ymd(2024, 8, 1)));
  EXPECT_EQ(month.AsWideString(), u"Aug");
  EXPECT_EQ(month.AsInteger(), 8);
  EXPECT_EQ(month.GetDisplayKind(), 1);
  EXPECT_EQ(TobDayNameOfTheWeek::Class().Prototype().GetDisplayName(), "Day Name Of The Week");
}

TEST_F(DateTimeFunctions, DateGroups) {
  struct Case {
    double date;
    bool collapse;
    int32_t group;
    const char* caption;
  } cases[] = {
      {Ymdhm(2024, 3, 13, 9, 0), false, 4, "Today"},   {Ymd(2024, 3, 12), false, 5, "Yesterday"},
      {Ymd(2024, 3, 14), false, 3, "Tomorrow"},        {Ymd(2024, 3, 11), false, 6, "This Week"},
      {Ymd(2024, 3, 5), false, 7, "Last Week"},        {Ymd(2024, 3, 20), false, 2, "Next Week"},
      {Ymd(2024, 1, 5), false, 10, "Older"},           {Ymd(2024, 3, 14), true, 0, "Later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TobDateToDateGroup g(D(c.date), B(true), B(c.collapse));
    EXPECT_EQ(g.AsInteger(), c.group);
    EXPECT_EQ(g.AsString(), c.caption);
    EXPECT_EQ(Utf8(g.AsWideString()), c.caption);
  }
  // Defaults: ISO from the global default, collapse false.
  TobDateToDateGroup defaults(D(Ymd(2024, 3, 14)));
  EXPECT_EQ(defaults.AsInteger(), 3);
  ASSERT_TRUE(TobDateToDateGroup::Class().Prototype().CreateDefaultArg(2));
  EXPECT_FALSE(TobDateToDateGroup::Class().Prototype().CreateDefaultArg(2)->AsBoolean());
  EXPECT_EQ(TobDateToDateGroup::Class().Prototype().GetArgName(2), "Collapse future dates");
  // A null date is group -1, and has no caption.
  TobDateToDateGroup nullGroup(NullDate(NullForm::Raise));
  EXPECT_EQ(nullGroup.AsInteger(), -1);
  EXPECT_THROW(nullGroup.AsString(), EFuncIsNull);

  TobDateGroupConst c7(7);
  EXPECT_EQ(Utf8(c7.GetFormulaText()), "DateGroupConst(\"Last Week\")");
  EXPECT_EQ(c7.AsInteger(), 7);
  EXPECT_EQ(Utf8(TobDateGroupConst(42).GetFormulaText()), "DateGroupConst(42)");
}

TEST_F(DateTimeFunctions, DateTimeToDateTime) {
  const double wed = Ymdhm(2024, 3, 13, 18, 30);
  // Week start Monday (1, counted from Monday for the boundaries).
  DASettings().SetWeekStartsOn(1);
  EXPECT_EQ(DateOf<TobStartOfTheWeek>(D(wed)), Ymd(2024, 3, 11));
  EXPECT_EQ(DateOf<TobEndOfTheWeek>(D(wed)), EncodeDateTime(2024, 3, 17, 23, 59, 59, 0));
  DASettings().SetWeekStartsOn(7);  // Sunday
  EXPECT_EQ(DateOf<TobStartOfTheWeek>(D(wed)), Ymd(2024, 3, 10));
  EXPECT_EQ(DateOf<TobEndOfTheWeek>(D(wed)), EncodeDateTime(2024, 3, 16, 23, 59, 59, 0));

  EXPECT_EQ(DateOf<TobDateOf>(D(wed)), Ymd(2024, 3, 13));
  EXPECT_NEAR(*DateOf<TobTimeOf>(D(wed)), 0.7708333333, 1e-9);
  EXPECT_EQ(DateOf<TobIncDay>(D(Ymdhm(2024, 2, 28, 10, 0)), I(2)), Ymdhm(2024, 3, 1, 10, 0));
  EXPECT_EQ(DateOf<TobIncDay>(D(Ymd(2024, 3, 1)), I(-1)), Ymd(2024, 2, 29));
  EXPECT_FALSE(DateOf<TobIncDay>(D(1), NullInt(NullForm::Raise)));
  EXPECT_FALSE(DateOf<TobDateOf>(NullDate()));

  // Date Of and Time Of report date and time values.
  TobDateOf d(D(wed));
  TobTimeOf t(D(wed));
  EXPECT_EQ(d.GetResultFieldType(), ftDate);
  EXPECT_EQ(t.GetResultFieldType(), ftTime);
  EXPECT_EQ(d.AsDozoValue().DataType, dzDate);
  EXPECT_EQ(t.AsDozoValue().DataType, dzTime);
  EXPECT_EQ(d.AsString(), WideToAnsi(DateToStr(Ymd(2024, 3, 13))));
  // A null marks the data value null before the signal passes on.
  TobDateOf nd(NullDate(NullForm::Raise));
  TDozoVariant v;
  v.IsNull = false;
  EXPECT_THROW(nd.AsDozoValue({}, v), EFuncIsNull);
  EXPECT_TRUE(v.IsNull);
}

// Before 1899-12-30 a date-time is a negative day number with the time of day counted forward
// (-1.25 is 1899-12-29 06:00): the functions keep the time of day and count real days.
TEST_F(DateTimeFunctions, DatesBefore1899KeepTheirTimeOfDay) {
  const double early = Ymdhm(1899, 12, 29, 6, 0);
  ASSERT_EQ(early, -1.25);
  struct IncCase {
    double from;
    int32_t days;
    double to;
  } incs[] = {
      {early, 2, Ymdhm(1899, 12, 31, 6, 0)},
      {early, -1, Ymdhm(1899, 12, 28, 6, 0)},
      {Ymdhm(1899, 12, 31, 18, 0), -3, Ymdhm(1899, 12, 28, 18, 0)},
      {Ymdhm(1800, 1, 1, 23, 59), 365, Ymdhm(1801, 1, 1, 23, 59)},
  };
  for (const IncCase& c : incs) {
    SCOPED_TRACE(c.from);
    EXPECT_NEAR(*DateOf<TobIncDay>(D(c.from), I(c.days)), c.to, 1e-9);
  }
  struct BetweenCase {
    double now, then;
    int32_t days;
  } betweens[] = {
      {Ymdhm(1899, 12, 31, 5, 0), early, 1},   // 47 hours
      {early, Ymdhm(1899, 12, 31, 5, 0), -1},
      {Ymdhm(1899, 12, 29, 23, 0), Ymdhm(1899, 12, 28, 1, 0), 1},
      {Ymdhm(1899, 12, 28, 23, 0), Ymdhm(1899, 12, 28, 1, 0), 0},
      {Ymd(1900, 1, 1), Ymd(1899, 12, 1), 31},
  };
  for (const BetweenCase& c : betweens) {
    SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.then));
    EXPECT_EQ(IntOf<TobDaysBetween>(D(c.now), D(c.then)), c.days);
  }
  EXPECT_NEAR(*DateOf<TobTimeOf>(D(early)), 0.25, 1e-12);
  EXPECT_EQ(*DateOf<TobDateOf>(D(early)), Ymd(1899, 12, 29));
  EXPECT_EQ(IntOf<TobHourOf>(D(early)), 6);
}

TEST_F(DateTimeFunctions, HolidayAndWeekendTests) {
  TDateTree holidays;
  holidays.Add(Ymd(2024, 12, 25));
  DASettings().SetHolidays(holidays);
  struct Case {
    double date;
    bool holiday, weekEnd, weekDay;
  } cases[] = {
      {Ymdhm(2024, 12, 25, 13, 0), true, false, true},
      {Ymd(2024, 12, 24), false, false, true},
      {Ymd(2024, 3, 16), false, true, false},  // Saturday
      {Ymd(2024, 3, 17), false, true, false},  // Sunday
      {Ymd(2024, 3, 18), false, false, true},  // Monday
  };
  for (uint8_t start : {1, 2, 7}) {
    DASettings().SetWeekStartsOn(start);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.date);
      EXPECT_EQ(TobIsHoliday(D(c.date)).AsBoolean(), c.holiday);
      EXPECT_EQ(TobIsWeekEnd(D(c.date)).AsBoolean(), c.weekEnd);
      EXPECT_EQ(TobIsWeekDay(D(c.date)).AsBoolean(), c.weekDay);
    }
  }
  for (NullForm form : {NullForm::Return, NullForm::Raise}) {
    EXPECT_FALSE(TobIsHoliday(NullDate(form)).AsBoolean());
    EXPECT_FALSE(TobIsWeekEnd(NullDate(form)).AsBoolean());
    EXPECT_FALSE(TobIsWeekDay(NullDate(form)).AsBoolean());
  }
  EXPECT_EQ(TobIsWeekEnd::Class().Prototype().GetCompactName(), "IsWeekEnd");
}

TEST_F(DateTimeFunctions, ConstantsAndVariables) {
  const double v = Ymdhm(2024, 3, 13, 18, 30);
  TobDateTimeConst c(v);
  // Forms the parser reads back (see the parser tests).
  EXPECT_EQ(c.GetFormulaText(), DateToStr(v) + u" 18:30:00");
  EXPECT_EQ(TobDateTimeConst(0.25).GetFormulaText(), u"06:00:00");
  EXPECT_EQ(TobDateTimeConst(std::trunc(v)).GetFormulaText(), u"(" + DateToStr(v) + u")");
  EXPECT_TRUE(c.IsConst());
  EXPECT_TRUE(c.IsEqual(TobDateTimeConst(v).Clone().get()));
  EXPECT_FALSE(c.IsEqual(TobDateTimeConst(v + 1).Clone().get()));

  // Parameters round-trip; a text that does not parse leaves the value.
  TobFuncParams params = c.GetParams();
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].Name, u"Value");
  TobDateTimeConst back;
  back.SetParams(params);
  EXPECT_EQ(back.Value, v);
  back.SetParams({TobFuncParam{u"Value", u"not a date"}});
  EXPECT_EQ(back.Value, v);

  struct Source {
    double value = 0;
    void OnEval(TobFunction& n) {
      if (auto* var = dynamic_cast<TobDateTimeVariable*>(&n)) var->Value = value;
    }
  } source{Ymd(2023, 5, 6)};
  TobDateTimeVariable var;
  EXPECT_EQ(var.AsDateTime(TobEvalCallback::Of<&Source::OnEval>(&source)), Ymd(2023, 5, 6));
  EXPECT_EQ(var.AsFloat(), Ymd(2023, 5, 6));  // no callback: the stored value
}

}  // namespace
}  // namespace dozo
