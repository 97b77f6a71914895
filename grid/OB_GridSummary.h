#pragma once
// Summary rows: the group footers of every group and the report footers of the group root, each
// showing one total per column; the text of a total with the macros of its format's leading and
// trailing texts; the value of a total by kind.
#include <cstdint>
#include <functional>

#include "OB_CONSTS.h"
#include "OB_Total.h"
#include "RtlStrings.h"
#include "RtlVariant.h"

namespace dozo {

// The macros a total's leading or trailing text may carry, each written "<name>".
enum class TobTotalMacro : uint8_t { Group, Column, Date, Time, DateTime, Base, Total };

// Answers the text of a macro; false leaves the macro in the text as written.
using TobTotalMacroResolver = std::function<bool(TobTotalMacro macro, WideString& text)>;

// Scans left to right: "<" starts a macro, the lower-case letters of the macro names continue it,
// ">" completes it and a completed known macro is replaced by its text (never scanned again); any
// other character ends a macro in progress, so upper-case forms and names with blanks stay.
WideString ExpandTotalMacros(const WideString& text, const TobTotalMacroResolver& resolve);

// The value of a total for a summary definition as a Variant (the kinds but the formula):
// counts and percentages as integers, sums, extremes and averages in their own types; an
// EIncorrectTotalParams becomes its message as a string.
Variant TotalValueAsVariant(TobTotal& total, const TobTotalRequest& request);

}  // namespace dozo
