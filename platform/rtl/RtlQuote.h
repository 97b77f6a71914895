#pragma once
// Messages that quote outside input quote only its start, so a box or a log line stays readable
// whatever the input's size.
#include <cstddef>
#include <string_view>

#include "RtlStrings.h"

namespace dozo {

constexpr size_t kMessageQuoteChars = 200;
// At most the first 200 characters of the text; a longer text ends in "..." (never between the
// halves of a surrogate pair).
WideString MessageQuote(std::u16string_view text);

}  // namespace dozo
