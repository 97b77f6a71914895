#include "OB_GroupingDialogs.h"

#include <cmath>
#include <iterator>

#include "OB_Evaluator.h"
#include "OB_FunctionBases.h"
#include "OB_FunctionDateTime.h"

namespace dozo {

namespace {

struct TPeriod {
  const char16_t* Name;
  const TobFuncClass& (*Class)();
};

const TPeriod kPeriods[] = {{u"Year", &TobYearOf::Class},
                            {u"Quarter", &TobQuarterYearOf::Class},
                            {u"Month", &TobMonthNameOf::Class},
                            {u"Week", &TobWeekOf::Class},
                            {u"Day", &TobDayOfTheMonth::Class},
                            {u"Day Of The Week", &TobDayNameOfTheWeek::Class},
                            {u"Hour", &TobHourOf::Class},
                            {u"Minute", &TobMinuteOf::Class},
                            {u"Second", &TobSecondOf::Class},
                            {u"Date", &TobDateOf::Class}};
static_assert(std::size(kPeriods) == kPeriodKindCount);

bool InTable(int32_t kind) { return kind >= 0 && kind < kPeriodKindCount; }

class THeadlessGridDialogs : public IobGridDialogs {
 public:
  bool GroupByCalendar(TobDBGrid&, TobgColumn&, TobCalendarGrouping&) override { return false; }
  bool RangeGrouping(TobDBGrid&, TobgColumn&, TobFunctionPtr&) override { return false; }
  bool CustomGrouping(TobDBGrid&, TobCustomGrouping&) override { return false; }
  bool EditFormula(TobDBGrid&, TobFuncDlgData&) override { return false; }
};

std::shared_ptr<IobGridDialogs>& Installed() {
  static std::shared_ptr<IobGridDialogs> dialogs = std::make_shared<THeadlessGridDialogs>();
  return dialogs;
}

}  // namespace

WideString PeriodName(int32_t kind) { return InTable(kind) ? WideString(kPeriods[kind].Name) : WideString(); }

WideString PeriodFunctionName(int32_t kind) {
  return InTable(kind) ? AnsiToWide(kPeriods[kind].Class().Prototype().GetDisplayName()) : WideString();
}

TobFunctionPtr MakePeriodFormula(int32_t kind, TobgColumn& dateColumn) {
  if (!InTable(kind)) return nullptr;
  TobArgs args;
  args.Add(TobCellAsDateTime::CreateForColumn(dateColumn));
  if (kind == 5) args.Add(std::make_unique<TobBooleanConst>(DefaultISO8601Compliant));
  return TobFunction::CreateWithArgs(kPeriods[kind].Class(), std::move(args));
}

IobGridDialogs& GridDialogs() { return *Installed(); }

void SetGridDialogs(std::shared_ptr<IobGridDialogs> dialogs) {
  Installed() = dialogs ? std::move(dialogs) : std::make_shared<THeadlessGridDialogs>();
}

}  // namespace dozo
