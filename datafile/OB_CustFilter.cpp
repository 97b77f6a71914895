#include "OB_CustFilter.h"

#include <array>
#include <limits>

#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {
const std::array<const TobFuncClass*, TobCustomFilter::OperatorCount>& OperatorClasses() {
  static const std::array<const TobFuncClass*, TobCustomFilter::OperatorCount> table{
      &TobEqual::Class(),    &TobNotEqual::Class(),       &TobLike::Class(),    &TobNotLike::Class(),
      &TobContains::Class(), &TobNotContains::Class(),    &TobGreater::Class(), &TobGreaterOrEqual::Class(),
      &TobLess::Class(),     &TobLessOrEqual::Class(),    &TobIsBlank::Class(), &TobIsNotBlank::Class()};
  return table;
}

WideString ModuleCaption() {
  WideString name = ExtractFileName(AnsiToWide(TCoreCommonConsts::GetModuleFileName()));
  return ChangeFileExt(name, u"");
}
}  // namespace

const TobFuncClass& TobCustomFilter::OperatorClass(int32_t index) {
  if (index < 0 || index >= OperatorCount) throw ERangeError("Operator index " + std::to_string(index) + " out of range");
  return *OperatorClasses()[static_cast<size_t>(index)];
}

int32_t TobCustomFilter::OperatorIndex(const TobFunction* function) {
  if (!function) return -1;
  const TobFuncClass& cls = function->GetClass();
  for (int32_t i = OperatorCount - 1; i >= 0; --i)
    if (cls.InheritsFrom(*OperatorClasses()[static_cast<size_t>(i)])) return i;
  return -1;
}

WideString TobCustomFilter::GetValueText(TobFunction* function, const TobValueFormatter& formatter, void* data) {
  if (!function) return {};
  if (function->GetClass().InheritsFrom(TobComparison::Class()) && function->Args.Count() >= 2 &&
      function->Args[1] && function->Args[1]->IsConst()) {
    if (!IsDatePartFunction(function->Args[0])) {
      TobFunction& value = *function->Args[1];
      // A data constant is shown the way the column shows its values (or as its value's text);
      // other constants keep their formula text.
      if (auto* dozo = dynamic_cast<TobDozoConst*>(&value)) return formatter ? formatter(data, dozo->Value) : dozo->ValueText();
      if (function->GetClass().InheritsFrom(TobBetween::Class())) return {};
      return value.GetFormulaText();
    }
  }
  WideString text;
  if (function->GetClass().InheritsFrom(TobOr::Class())) {
    const WideChar sep = DefaultFormatSettings().ListSeparator;
    for (int32_t i = 0; i < function->Args.Count(); ++i) {
      const WideString part = GetValueText(function->Args[i], formatter, data);
      if (part.empty()) continue;
      if (!text.empty()) text += sep;
      text += part;
    }
  }
  return text;
}

TobFunctionPtr TobCustomFilter::BuildFilter(void* termOwner, int32_t operatorIndex, bool matchCase,
                                            const WideString& valueText, const TobConditionBuilder& conditionBuilder,
                                            void* conditionData, const TobTermBuilder& termBuilder, void* termArg,
                                            const TobFilterMessageBox& messageBox) {
  if (operatorIndex == 10 || operatorIndex == 11) {
    TobFunctionPtr term = termBuilder ? termBuilder(termArg, 0, operatorIndex) : nullptr;
    if (operatorIndex == 10) return std::make_unique<TobIsBlank>(std::move(term));
    return std::make_unique<TobIsNotBlank>(std::move(term));
  }
  const WideChar sep = DefaultFormatSettings().ListSeparator;
  TobFunctionPtr result;
  WideString rest = valueText;
  try {
    while (!rest.empty()) {
      const size_t at = rest.find(sep);
      const WideString part = Trim(at == WideString::npos ? std::u16string_view(rest) : std::u16string_view(rest).substr(0, at));
      rest = at == WideString::npos ? WideString() : rest.substr(at + 1);
      if (part.empty() || !conditionBuilder) continue;
      TobFunctionPtr c = conditionBuilder(conditionData, termOwner, operatorIndex, matchCase, part);
      if (!c) continue;
      if (!result)
        result = std::move(c);
      else
        result = std::make_unique<TobOr>(std::move(result), std::move(c));
    }
  } catch (const Exception& e) {
    // The caller's message box, or the dialog service's: the error is never swallowed.
    if (messageBox)
      messageBox(e.Message(), ModuleCaption());
    else
      Dialogs().MessageBox(e.Message(), ModuleCaption(), mb::OK);
  }
  return result;
}

// ---- last / next N days ------------------------------------------------------------------------

TobFunctionPtr TobNearestNDays::BuildFilter(TobFunctionPtr dateTerm, const TobNearestNDaysRange& range) {
  auto days = std::make_unique<TobDaysBetween>();
  if (range.Next) {
    days->Args.Add(std::move(dateTerm));
    days->Args.Add(std::make_unique<TobToday>());
  } else {
    days->Args.Add(std::make_unique<TobToday>());
    days->Args.Add(std::move(dateTerm));
  }
  return std::make_unique<TobBetween>(std::move(days), std::make_unique<TobIntegerConst>(0),
                                      std::make_unique<TobIntegerConst>(range.Days));
}

WideString TobNearestNDays::GetCaption(const TobNearestNDaysRange& range) {
  return WideString(range.Next ? u"next " : u"last ") + AnsiToWide(std::to_string(range.Days)) + u" days";
}

bool TobNearestNDays::Recognize(const TobFunction* function, TobNearestNDaysRange& range) {
  if (!function || !function->GetClass().InheritsFrom(TobBetween::Class()) || function->Args.Count() < 3) return false;
  auto* low = dynamic_cast<const TobIntegerConst*>(function->Args[1]);
  auto* high = dynamic_cast<const TobIntegerConst*>(function->Args[2]);
  auto* days = function->Args[0];
  if (!low || low->Value != 0 || !high || !days || !days->GetClass().InheritsFrom(TobDaysBetween::Class()) ||
      days->Args.Count() <= 1)
    return false;
  const bool firstToday = dynamic_cast<const TobToday*>(days->Args[0]) != nullptr;
  const bool secondToday = dynamic_cast<const TobToday*>(days->Args[1]) != nullptr;
  if (!firstToday && !secondToday) return false;
  range.Next = secondToday;
  range.Days = high->Value;
  return true;
}

bool TobNearestNDays::ParseText(const WideString& text, TobNearestNDaysRange& range) {
  WideString s = Trim(text);
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  size_t at = s.find(u"next ");
  const bool next = at != WideString::npos;
  if (!next) at = s.find(u"last ");
  if (at == WideString::npos) return false;
  const WideString after = Trim(std::u16string_view(s).substr(at + 5));
  int64_t n = 0;
  size_t digits = 0;
  while (digits < after.size() && after[digits] >= u'0' && after[digits] <= u'9') {
    n = n * 10 + (after[digits] - u'0');
    if (n > std::numeric_limits<int32_t>::max()) return false;
    ++digits;
  }
  if (digits == 0) return false;
  range.Next = next;
  range.Days = static_cast<int32_t>(n);
  return true;
}

}  // namespace dozo
