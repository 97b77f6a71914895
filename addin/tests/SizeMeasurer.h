#pragma once
// A text measurer for layout tests: every character is as wide as the font's point size, so a
// width tells the size a text was measured at.
#include "GuiText.h"

namespace dozo::addintest {

class TSizeMeasurer : public TTextMeasurer {
 public:
  int32_t TextWidth(const TFont& font, std::u16string_view text) const override {
    return font.Size() * int32_t(text.size());
  }
  TTextMetric Metrics(const TFont& font) const override {
    TTextMetric m{};
    m.Height = 2 * font.Size();
    m.Ascent = m.Height * 3 / 4;
    m.Descent = m.Height - m.Ascent;
    m.AveCharWidth = font.Size();
    return m;
  }
};

}  // namespace dozo::addintest
