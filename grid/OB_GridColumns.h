#pragma once
// Grid columns: the column base (its place in a band, display and total formats, total
// requests per summary row, multi-value display, measuring caches, the cell protocol), the
// column bound to one storage field (sort order, sort-by, column filter with its drop-down and
// the factories of filter conditions) and the row-header column.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"

namespace dozo {

// ---- rules that need no grid ----------------------------------------------------------------

// Bit k set: total kind k may be requested of a data column over a field of this type. A field
// shown as 8-bit texts (display kind 1) takes the string row, one shown as wide texts (2) the
// wide-string row, whatever its type. Formula totals and total counts are never offered.
uint16_t AllowedTotalKindsOfField(TFieldType fieldType, uint8_t displayKind);
inline bool TotalKindInSet(uint16_t set, uint8_t kind) { return kind <= 15 && (set >> kind) & 1u; }

// The relative date-group names a date filter accepts as values, in group-code order.
inline constexpr int32_t DateGroupNameCount = 11;
// The group code (0 "Later" .. 10 "Older") of a name compared ignoring case, -1 for any other.
int32_t DateGroupCodeOfName(const WideString& text);

// A format without a prefix whose format text carries its label ("Total=#,##0") keeps the part
// up to and including the first "=" as the prefix and the rest as the format text.
void SplitFormatLabel(TobFormatRec& format);

// Names of the sort orders 0 unsorted, 1 descending, 2 ascending (for the log line of a change).
WideString SortOrderName(uint8_t order);

// Type classes whose filters compare dates (dates, date-times and their multi-value forms).
inline bool IsDateFilterClass(uint8_t typeClass) {
  return typeClass == 4 || typeClass == 6 || typeClass == 15 || typeClass == 17;
}
// Type classes read through the date-time cell function.
inline bool IsDateTimeClass(uint8_t typeClass) {
  return (typeClass >= 4 && typeClass <= 6) || (typeClass >= 15 && typeClass <= 17);
}

// The condition of one filter value that names a relative date group: Equal (operators 0, 2,
// 4) or NotEqual (1, 3, 5) of DateToDateGroup(term) and the group's constant. Takes the term.
TobFunctionPtr BuildDateGroupCondition(int32_t operatorIndex, int32_t groupCode, TobFunctionPtr dateTerm);
// The message shown when a date-group name meets an ordering operator (6 and above).
WideString DateGroupOperatorMessage(int32_t operatorIndex, const WideString& text);

// Total requests of a column, keyed by (grouped column's Id or -1 for the group root, summary
// row index). A missing node is (none, -1).
struct TobTotalRequest {
  uint8_t Kind = 0;        // TobTotalKind
  int32_t Param = -1;
  bool operator==(const TobTotalRequest&) const = default;
};
class TobTotalInfoTree {
 public:
  TobTotalRequest Get(int32_t groupColId, int32_t summaryIndex) const;
  // Stores the request (a kind of none deletes the node); true when something changed.
  bool Set(int32_t groupColId, int32_t summaryIndex, const TobTotalRequest& request);
  bool Empty() const { return nodes_.empty(); }
  void Clear() { nodes_.clear(); }
  const std::map<std::pair<int32_t, int32_t>, TobTotalRequest>& Nodes() const { return nodes_; }

 private:
  std::map<std::pair<int32_t, int32_t>, TobTotalRequest> nodes_;
};

}  // namespace dozo
