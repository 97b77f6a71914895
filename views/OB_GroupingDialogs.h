#pragma once
// The dialogs the data grid's header commands open: grouping by calendar periods, by value
// ranges, by custom groups, and the formula dialog of new and edited formula columns. The grid
// asks them through one process-wide service, so tests script them and a headless process
// cancels every one of them.
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "OB_Function.h"
#include "RtlStrings.h"

namespace dozo {

class TobDBGrid;
class TobgColumn;

// The calendar periods a date column can be grouped by, in the order of their kinds 0 .. 9.
constexpr int32_t kPeriodKindCount = 10;
// "Year", "Quarter", "Month", "Week", "Day", "Day Of The Week", "Hour", "Minute", "Second",
// "Date"; empty outside the table.
WideString PeriodName(int32_t kind);
// The date-part function of the kind over a date-time reference of the column ("Day Of The
// Week" also gets the shared ISO-8601 default as its second argument); nullptr outside the table.
TobFunctionPtr MakePeriodFormula(int32_t kind, TobgColumn& dateColumn);
// The display name of the kind's function ("Year Of", ...); empty outside the table.
WideString PeriodFunctionName(int32_t kind);

// One level of a calendar grouping: the column itself (Period < 0) or a period of a date column.
struct TobPeriodRef {
  TobgColumn* Column = nullptr;
  int32_t Period = -1;
};
// The levels in grouping order.
using TobCalendarGrouping = std::vector<TobPeriodRef>;

// What the custom-grouping dialog edits.
struct TobCustomGrouping {
  TobgColumn* Source = nullptr;           // the column whose values are grouped
  const TobFunction* Groups = nullptr;    // the current groups when editing, else nullptr
  WideString Caption;                     // in: proposed caption; out: the chosen one
  TobFunctionPtr Formula;                 // out: the groups as a string-choose formula
};

// What the formula dialog edits. The dialog only edits the texts; the grid parses them.
struct TobFuncDlgData {
  WideString Caption;                   // the dialog's title
  WideString ColumnName;                // in and out
  WideString FormulaText;               // in (preselected) and out
  std::vector<WideString> ColumnNames;  // offered for insertion
  uint32_t Categories = 127;            // the function categories offered
};

// What the highlight dialog edits: it shows Text, and answers the typed value, a colour and a
// font (given the grid's).
struct TobHighlightRequest {
  WideString Text;
  WideString Value;
  TColor Color = 0;
  TFont Font;
};

class IobGridDialogs {
 public:
  virtual ~IobGridDialogs() = default;
  // Each returns true on OK and leaves its out-values alone on Cancel.
  virtual bool GroupByCalendar(TobDBGrid& grid, TobgColumn& column, TobCalendarGrouping& list) = 0;
  // formula: an index-of-first-truth over the column's value.
  virtual bool RangeGrouping(TobDBGrid& grid, TobgColumn& column, TobFunctionPtr& formula) = 0;
  virtual bool CustomGrouping(TobDBGrid& grid, TobCustomGrouping& grouping) = 0;
  virtual bool EditFormula(TobDBGrid& grid, TobFuncDlgData& data) = 0;
  virtual bool Highlight(TobDBGrid& grid, TobHighlightRequest& request) { return false; }
};

// The installed service; until one is installed every dialog is cancelled.
IobGridDialogs& GridDialogs();
void SetGridDialogs(std::shared_ptr<IobGridDialogs> dialogs);

}  // namespace dozo
