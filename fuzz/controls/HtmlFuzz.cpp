// Cell texts and captions are data: any text must lay out (measuring, hit-testing and the
// painting code paths on a canvas without a device) without failing, within its bounds, and
// leave the canvas's font and brush as they were.
// Input: byte 0 holds the switches (word wrap, test, check anchor, print, selected, blink),
// byte 1 the area's width in units of 8 pixels; the rest is the text as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "htmlengn.h"

using namespace dozo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureGuiApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const int32_t width = 8 * (data[1] + 1);
  const WideString text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  TCanvas canvas;  // measures only: the painting paths run without drawing
  canvas.SetMeasurer(std::make_shared<TFixedTextMeasurer>());
  canvas.Brush().SetColor(clYellow);
  const TFont before = canvas.Font();
  WideString anchor, strip;
  int32_t xs = -1, ys = -1;
  const bool test = flags & 2;
  RenderHtmlText(canvas, text, Rect(0, 0, width, 200), nullptr, width / 2, 8, flags & 4, test, flags & 8,
                 flags & 16, flags & 32, flags & 1, 2.0, clBlue, anchor, strip, xs, ys);
  if (xs < 0 || ys < 16) std::abort();
  if (canvas.Font().Size() != before.Size() || canvas.Font().Style() != before.Style() ||
      canvas.Font().Escapement() != 0 || canvas.Brush().Color() != clYellow)
    std::abort();
  // the plain text never grows beyond the line breaks it adds
  const WideString plain = HTMLToTextW(text);
  if (plain.size() > text.size()) std::abort();
  WideString copy = text, src;
  ReplaceImageSrc(copy, u"", u"FILE://x");
  ExtractHref(text, src);
  return 0;
}
