#pragma once
// Helpers of the PDF writer's tests: a font engine with fixed answers, a pinned clock and
// measurer, reading back what the writer produced, and running the PDF readers.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "GuiFontEngine.h"
#include "OB_PDF.h"

namespace dozo::pdftest {

// Every font is TrueType except those named "Bitmap Font"; "Broken Font" has metrics but its
// widths fail, "Broken File" its font data. Metrics are fixed, the weight follows bold, the
// angle italic, the charset the font's (the default set reads as ANSI). Width of code c:
// 400 + (c × 37) mod 300. The font data is "FAKE" + the name, padded to 64 bytes.
class TFakeFontEngine : public IFontEngine {
 public:
  std::optional<TOutlineFontMetrics> OutlineMetrics(const TFont& font) override;
  std::vector<int32_t> CharWidths(const TFont& font, int32_t first, int32_t last) override;
  std::vector<uint8_t> FontData(const TFont& font) override;
  static std::vector<uint8_t> DataOf(const WideString& name);
  std::vector<int32_t> heights;  // every Height the metrics were asked at
};

// Pins the clock (2026-03-14 09:26:53), the text measurer (7 × 14 pixels per character) and
// installs the fake engine; restores all in the destructor.
class TPinnedWorld {
 public:
  TPinnedWorld();
  ~TPinnedWorld();
  std::shared_ptr<TFakeFontEngine> engine;
};

std::string Inflate(std::string_view packed);
std::string SaveToString(TobPDFFile& file, bool compress);
// The whole shared content stream written so far.
std::string ContentOf(TobPDFFile& file);
// Readable form of a saved file: each deflated stream replaced by its inflated bytes, its
// compressed length and the cross-reference offsets masked.
std::string Normalized(const std::string& pdf);

// The offsets of the cross-reference table, entry 1 first; fails the test (and returns what it
// read) when the table is malformed or entry n does not point at "n 0 obj".
std::vector<int64_t> WalkXref(const std::string& pdf);
// The first object number of each font resource name of the first page ("F0" -> 4).
std::vector<std::pair<std::string, int>> FontResources(const std::string& pdf);

struct TRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};
TRun RunTool(const std::string& command);
bool HaveTool(const std::string& tool);
// A fresh folder for one test's files.
std::string TestFolder();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The golden file's text; with DOZO_UPDATE_GOLDEN set it is written from actual first.
std::string Golden(const std::string& name, const std::string& actual);

}  // namespace dozo::pdftest
