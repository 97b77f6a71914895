#pragma once
// Internet date texts (RFC 1123, RFC 850 with or without its dashes, asctime) read as UTC.
#include <string_view>

#include "RtlDateTime.h"

namespace dozo {

// True and the instant in UTC for a date of the usual Internet forms; a missing zone counts as
// GMT, "+hhmm"/"-hhmm" offsets are applied. Two-digit years below 70 are 20xx. Texts longer than
// 256 characters are refused.
bool TryParseInternetDate(std::string_view text, TDateTime& utc);

}  // namespace dozo
