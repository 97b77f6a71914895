// Grid styles read from a user's style document: any text either fails to parse as XML or reads
// into styles without failing, and a style written back reads into an equal style.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GridStyle.h"
#include "Util_XML.h"
#include "XmlDom.h"

using namespace dozo;

namespace {
bool RoundTrips(const TFont& f) { return f.Name().find(u';') == WideString::npos && f.Size() > 0 && f.Size() < 10000; }
// A font colour text with a fourth byte reads as a value outside RGB, which is not written back
// as it was (the style's own colours are kept to RGB when read).
bool PlainColors(const TobGridStyle& s) {
  for (TColor c : {s.DefaultFont.Color(), s.BandHeaderFont.Color(), s.BandsFont.Color()})
    if ((uint32_t(c) >> 24) != 0) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(AnsiString(reinterpret_cast<const char*>(data), size), *doc);
  } catch (const Exception&) {
    return 0;
  }
  const TXmlNode root = doc->DocumentElement();
  if (root.IsNull()) return 0;
  int read = 0;
  for (TXmlNode e = root.FirstChildElement(); !e.IsNull() && read < 64; e = e.NextSiblingElement(), ++read) {
    if (!e.NameIs(u"STYLE")) continue;
    TobGridStyle style;
    style.ReadFromXML(e, false);
    if (!RoundTrips(style.DefaultFont) || !RoundTrips(style.BandHeaderFont) || !RoundTrips(style.BandsFont) ||
        !PlainColors(style))
      continue;
    auto out = CreateXmlModel(false);
    TXmlNode written = out->CreateDocumentElement(u"STYLE");
    style.WriteToXML(written);
    TobGridStyle again;
    again.ReadFromXML(written, false);
    if (!again.SameAs(style) || again.Name != style.Name) __builtin_trap();
  }
  return 0;
}
