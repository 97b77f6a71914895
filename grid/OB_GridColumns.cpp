#include "OB_GridColumns.h"

#include "OB_CustFilter.h"
#include "OB_FunctionDateTime.h"
#include "OB_Util.h"
#include "RtlStrUtils.h"

namespace dozo {

// ---- rules that need no grid ----------------------------------------------------------------

uint16_t AllowedTotalKindsOfField(TFieldType fieldType, uint8_t displayKind) {
  if (displayKind == 1 || displayKind == 2) fieldType = displayKind == 1 ? ftString : ftWideString;
  switch (fieldType) {
    case ftString: case ftFixedChar: case ftWideString:
      return 0x0131;  // none, count, distinct count, running count
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
      return 0x07FF;  // none to running percent
    case ftBoolean: case ftDate: case ftTime: case ftDateTime:
      return 0x013D;  // none, min, max, count, distinct count, running count
    case ftBlob: case ftMemo: case ftGraphic:
      return 0x0111;  // none, count, running count
    default:
      return 0x0001;
  }
}

int32_t DateGroupCodeOfName(const WideString& text) {
  for (int32_t code = 0; code < DateGroupNameCount; ++code)
    if (SameText(text, AnsiToWide(AnsiString(DateGroupCaptions[code])))) return code;
  return -1;
}

void SplitFormatLabel(TobFormatRec& format) {
  if (!format.Prefix.empty()) return;
  WideString head, tail;
  SplitAtEqualsW(format.Format, head, tail);
  if (head.empty()) return;
  format.Prefix = head;
  format.Format = tail;
}

WideString SortOrderName(uint8_t order) {
  switch (order) {
    case 1: return u"Descending";
    case 2: return u"Ascending";
    default: return u"Unsorted";
  }
}

TobFunctionPtr BuildDateGroupCondition(int32_t operatorIndex, int32_t groupCode, TobFunctionPtr dateTerm) {
  auto group = std::make_unique<TobDateToDateGroup>();
  group->Args.Add(std::move(dateTerm));
  group->Args.Add(std::make_unique<TobBooleanConst>(false));  // not ISO-8601 weeks
  group->Args.Add(std::make_unique<TobBooleanConst>(true));   // future dates collapse into "Later"
  auto code = std::make_unique<TobDateGroupConst>();
  code->Value = groupCode;
  const bool negated = operatorIndex == 1 || operatorIndex == 3 || operatorIndex == 5;
  TobFunctionPtr test;
  if (negated)
    test = std::make_unique<TobNotEqual>();
  else
    test = std::make_unique<TobEqual>();
  test->Args.Add(std::move(group));
  test->Args.Add(std::move(code));
  return test;
}

WideString DateGroupOperatorMessage(int32_t operatorIndex, const WideString& text) {
  const WideString name = AnsiToWide(TobCustomFilter::OperatorClass(operatorIndex).Prototype().GetDisplayName());
  return u"Operator '" + name + u"' and argument '" + text + u"' are incompatible";
}

// ---- total requests -------------------------------------------------------------------------

TobTotalRequest TobTotalInfoTree::Get(int32_t groupColId, int32_t summaryIndex) const {
  const auto it = nodes_.find({groupColId, summaryIndex});
  return it == nodes_.end() ? TobTotalRequest{} : it->second;
}

bool TobTotalInfoTree::Set(int32_t groupColId, int32_t summaryIndex, const TobTotalRequest& request) {
  const std::pair<int32_t, int32_t> key{groupColId, summaryIndex};
  if (request.Kind == obtkNone) return nodes_.erase(key) > 0;
  auto [it, added] = nodes_.try_emplace(key, request);
  if (added) return true;
  if (it->second == request) return false;
  it->second = request;
  return true;
}

}  // namespace dozo
