// The frame's readers of outside text: command-line parameters, DDE macro lines, link markup,
// relative references, predefined-filter values and date texts. The first byte picks the reader
// (and for dates the order); the rest is the text, UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvraImpl.h"
#include "RtlDateTime.h"
#include "Util_DSQCommon.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const WideString text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  switch (data[0] % 6) {
    case 0: {
      WideString url = u"x";
      ParamToURL(text, url);
      break;
    }
    case 1: {
      WideString url;
      MacroToURL(text, url);
      if (!url.empty() && url.find(u"FILE://") == WideString::npos && url.find(u"://") == WideString::npos) __builtin_trap();
      break;
    }
    case 2:
      (void)LinkTarget(text);
      (void)DocumentTitle(text);
      break;
    case 3:
      (void)CombineRelative(u"/srv/r", text);
      break;
    case 4: {
      const auto parts = CollectFilterParts({text});
      TXmlDocument doc;
      BuildPredefinedFilters(doc, u"C", parts);
      TXmlDocument back;
      back.LoadFromUtf8(doc.SaveToUtf8());
      if (back.DocumentElement().FindChildElements(u"FILTER").size() != parts.size()) __builtin_trap();
      break;
    }
    default: {
      TDateTime v = 0;
      const TDateOrder order = static_cast<TDateOrder>((data[0] / 6) % 3);
      if (ParseDateText(text, order, v)) {
        // Whatever was read is a real calendar date.
        int y, m, d;
        DecodeDate(v, y, m, d);
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) __builtin_trap();
      }
      break;
    }
  }
  return 0;
}
