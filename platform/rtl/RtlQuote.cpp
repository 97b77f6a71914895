#include "RtlQuote.h"

namespace dozo {

WideString MessageQuote(std::u16string_view text) {
  if (text.size() <= kMessageQuoteChars) return WideString(text);
  size_t n = kMessageQuoteChars;
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return WideString(text.substr(0, n)) + u"...";
}

}  // namespace dozo
