#pragma once
// Helpers shared by the controls tests: a measurer that tells fonts apart, pixel comparison and
// golden images beside the tests.
#include <filesystem>
#include <memory>

#include <QImage>

#include "GuiText.h"

namespace dozo::ctltest {

// Every character is as wide as the font's point size, two more in bold; a line is twice the
// point size high. So widths and heights show which font a piece was measured in.
class TStyleMeasurer : public TTextMeasurer {
 public:
  int32_t TextWidth(const TFont& font, std::u16string_view text) const override;
  TTextMetric Metrics(const TFont& font) const override;
};

// A fresh folder under the temp folder for one test; removed by the caller.
std::filesystem::path TempDir(const char* name);
bool SamePixels(const QImage& a, const QImage& b, int tolerance = 0);
// Saves image as PNG under the temp folder and compares it with tests/data/<name> (which
// DOZO_UPDATE_GOLDEN=1 rewrites). Returns an empty text on a match, else what differs.
std::string CompareGolden(const QImage& image, const std::string& name);

}  // namespace dozo::ctltest
