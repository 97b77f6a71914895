#pragma once
// The font engine: what a document writer needs to describe a font it uses — its outline
// metrics, the widths of the characters of its code page, and the font program itself.
//
// The production engine (GuiFontEngine) finds the file through fontconfig and reads it with
// FreeType; tests install an engine with fixed answers. All values are in pixels of the size
// the TFont asks for (its Height), the way a screen device measures them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "GuiFont.h"
#include "GuiTypes.h"
#include "RtlExceptions.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EFontEngineError, Exception);

// Outline metrics of a TrueType font at one size.
struct TOutlineFontMetrics {
  int32_t FirstChar = 0;        // first and last character code of the font's code page
  int32_t LastChar = 0;
  TFontCharset Charset = ANSI_CHARSET;
  int32_t CellHeight = 0;       // ascent + descent of the cell (the line height)
  int32_t InternalLeading = 0;  // cell height less the em square
  int32_t AvgCharWidth = 0;
  int32_t MaxCharWidth = 0;
  int32_t Weight = 400;
  int32_t ItalicAngle = 0;      // tenths of a degree, negative leaning right
  int32_t Ascent = 0;           // typographic ascent and descent (descent negative)
  int32_t Descent = 0;
  int32_t XHeight = 0;
  TRect FontBox;                // Left, Top (the highest point), Right, Bottom (the lowest)
};

class IFontEngine {
 public:
  virtual ~IFontEngine() = default;
  // The metrics of the font at its size; nullopt when it is no TrueType font (no outlines in a
  // glyf table) or cannot be read.
  virtual std::optional<TOutlineFontMetrics> OutlineMetrics(const TFont& font) = 0;
  // The advance width (A + B + C) of every code first..last of the font's code page, at its
  // size. Raises EFontEngineError when the font cannot be read.
  virtual std::vector<int32_t> CharWidths(const TFont& font, int32_t first, int32_t last) = 0;
  // The whole font file (a face of a collection as a standalone font). Raises EFontEngineError.
  virtual std::vector<uint8_t> FontData(const TFont& font) = 0;
};

// The engine in use: a GuiFontEngine over the default fontconfig set until one is installed;
// nullptr restores that.
IFontEngine& FontEngine();
std::shared_ptr<IFontEngine> FontEnginePtr();
void SetFontEngine(std::shared_ptr<IFontEngine> engine);

// The Windows code page of a character set (1252 for ANSI and the default set; 0 for the symbol
// set, whose codes are the font's own).
uint32_t CharsetCodePage(TFontCharset charset);

// One font file read with FreeType: the face at an index, measured at a pixel size (the em
// square). Any bytes are accepted; a file that is no readable TrueType face reads as not
// TrueType.
class TFontFileReader {
 public:
  TFontFileReader(std::vector<uint8_t> bytes, int32_t faceIndex);
  ~TFontFileReader();
  TFontFileReader(const TFontFileReader&) = delete;
  TFontFileReader& operator=(const TFontFileReader&) = delete;

  // An sfnt face with a glyf table and the tables the metrics come from (head, hhea, OS/2).
  bool IsTrueType() const { return trueType_; }
  // The metrics at an em of emPixels for a character set (nullopt when not TrueType).
  std::optional<TOutlineFontMetrics> Metrics(int32_t emPixels, TFontCharset charset) const;
  // Advance widths of codes first..last of the charset's code page at an em of emPixels; a code
  // without a glyph gets the width of the missing glyph. Raises EFontEngineError.
  std::vector<int32_t> CharWidths(int32_t emPixels, TFontCharset charset, int32_t first,
                                  int32_t last) const;
  // The file itself, or for a face of a collection a standalone font of its tables.
  std::vector<uint8_t> FontData() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool trueType_ = false;
};

// fontconfig finds the file for a font's name and style (so Arial, Times New Roman and Courier
// New resolve to their metric twins where those are installed); FreeType reads it.
class GuiFontEngine : public IFontEngine {
 public:
  // configFile empty: fontconfig's default configuration (FONTCONFIG_FILE, else the system's).
  explicit GuiFontEngine(const std::string& configFile = {});
  // Every font resolves to these bytes (face 0), without fontconfig: for reading untrusted
  // font files.
  explicit GuiFontEngine(std::vector<uint8_t> fontBytes);
  ~GuiFontEngine() override;

  std::optional<TOutlineFontMetrics> OutlineMetrics(const TFont& font) override;
  std::vector<int32_t> CharWidths(const TFont& font, int32_t first, int32_t last) override;
  std::vector<uint8_t> FontData(const TFont& font) override;

  // The file and face index fontconfig picks for a font; false when it picks none.
  bool ResolveFile(const TFont& font, std::string& path, int32_t& faceIndex);
  // From now on every font resolves to these bytes (face 0).
  void UseFontBytes(std::vector<uint8_t> bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dozo
