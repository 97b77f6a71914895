// Page setups read from layout files, which come from outside: any text either fails to parse as
// XML, raises the reader's conversion error, or reads into a template whose logo rebuilds within
// its bounds; what it writes reads back without error.
#include <cstddef>
#include <cstdint>

#include "GridPreviewTemplate.h"
#include "OB_GridBands.h"
#include "Util_XML.h"
#include "XmlDom.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(AnsiString(reinterpret_cast<const char*>(data), size), *doc);
  } catch (const Exception&) {
    return 0;
  }
  const TXmlNode root = doc->DocumentElement();
  if (root.IsNull()) return 0;
  TGridPreviewTemplate t;
  try {
    t.LoadFromXML(root, root.NameIs(u"PAGESETUP"));
  } catch (const EConvertError&) {
    return 0;
  }
  if (t.LogoWidth < 0 || t.LogoWidth > TGridPreviewTemplate::kMaxLogoSide || t.LogoHeight < 0 ||
      t.LogoHeight > TGridPreviewTemplate::kMaxLogoSide)
    __builtin_trap();
  if (!t.LogoHexData.empty()) {
    if (t.LogoHexData.size() != static_cast<size_t>(t.LogoHeight)) __builtin_trap();
    const TBitmap logo = DecodeBandCaptionPicture(t.LogoHexData);
    if (logo.Width() != t.LogoWidth || logo.Height() != t.LogoHeight) __builtin_trap();
  }
  auto out = CreateXmlModel(false);
  t.SaveToXML(out->CreateDocumentElement(u"TABLE"));
  TGridPreviewTemplate again;
  again.LoadFromXML(out->DocumentElement(), false);  // what was written reads without error
  if (again.LogoHexData != t.LogoHexData) __builtin_trap();
  return 0;
}
