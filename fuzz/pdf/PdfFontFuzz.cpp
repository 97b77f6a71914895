// Font files are whatever fontconfig finds on the machine: any bytes read as a font must give
// metrics, widths and data or an error, and a PDF written with such a font must still be whole
// (a font that is no readable TrueType font is written as Helvetica).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GuiFontEngine.h"
#include "GuiText.h"
#include "OB_PDF.h"

using namespace dozo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 14, 3));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  const TFontCharset charsets[] = {ANSI_CHARSET, SYMBOL_CHARSET, RUSSIAN_CHARSET, CHINESEBIG5_CHARSET};
  TFontCharset charset = charsets[size ? data[size - 1] % 4 : 0];

  TFontFileReader reader(bytes, 0);
  if (reader.IsTrueType()) {
    auto m = reader.Metrics(973, charset);
    if (!m) std::abort();  // a TrueType face always has metrics
    try {
      std::vector<int32_t> w = reader.CharWidths(973, charset, m->FirstChar, m->LastChar);
      if (w.size() != static_cast<size_t>(m->LastChar - m->FirstChar + 1)) std::abort();
    } catch (const EFontEngineError&) {
    }
    try {
      (void)reader.FontData();
    } catch (const EFontEngineError&) {
    }
  }

  auto engine = std::make_shared<GuiFontEngine>(bytes);
  TobPDFFile file(true, false);
  file.SetFontEngine(engine);
  TFont font;
  font.SetName(u"Arial");
  font.SetCharset(charset);
  TobPDFPage* page = file.NewPage();
  page->DrawText(AnsiString("Fuzz"), 0, paLeft, font, 20, 100, 0);
  if (!reader.IsTrueType() && file.Fonts[0]->Font.Name() != u"Helvetica") std::abort();
  TMemoryStream out;
  file.SaveToStream(out, true);
  // Entry n of the table is object n: 3 + 3 font objects + page and contents.
  if (file.Offsets.size() != 8) std::abort();
  return 0;
}
