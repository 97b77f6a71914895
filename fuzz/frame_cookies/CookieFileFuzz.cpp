// "Cookies.txt" comes from outside: any text must load into a bounded list of well-formed
// entries, and cookies set from its lines must stay within their domain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CookieUnId.h"
#include "NetDates.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TCookieList list("/nonexistent-dozo-fuzz/");
  list.LoadFromText(text);
  if (list.Entries().size() > TCookieList::MaxEntries) std::abort();
  for (const std::string& e : list.Entries())
    if (e.empty() || e[0] != '.' || e.find(' ') == std::string::npos || e.size() > TCookieList::MaxLineLength)
      std::abort();
  // Each line once more as a Set-Cookie text from a fixed host.
  size_t b = 0;
  for (int i = 0; i < 64 && b < text.size(); ++i) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    list.SetCookie("http://www.shop.example.com/", text.substr(b, e - b));
    b = e + 1;
  }
  for (const std::string& e : list.Entries())
    if (e[0] != '.') std::abort();
  AnsiString cookies;
  list.GetCookies("https://www.shop.example.com/", cookies);
  list.GetCookies("http://a.b.co.uk/", cookies);
  TDateTime when;
  TryParseInternetDate(text.substr(0, 300), when);
  return 0;
}
