#pragma once
// The PDF 1.4 writer the exporters lay tables out with: a document of pages that draw text,
// boxes, lines and pictures, the fonts they use, and the save of the whole file.
//
// Positions and sizes come in screen units (pixels at ScreenPPI, y growing downwards from the
// top of the printable area) and are turned into points with PixelsToPoints and the page's
// margins. Every page appends its operators to one shared content stream (a temporary file, so a
// long export holds no page in memory); each page's slice is compressed when the file is saved.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "GuiFont.h"
#include "GuiFontEngine.h"
#include "GuiGraphic.h"
#include "GuiTypes.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

// Pixels per inch of the screen units (96 unless set).
int32_t ScreenPPI();
void SetScreenPPI(int32_t ppi);
// |v| <= 3 unchanged; otherwise Ceil(v × 72 / ScreenPPI).
int32_t PixelsToPoints(int32_t v);

// Two significant digits of each of red, green and blue (0..1), "." as the decimal separator:
// "1 1 1", "0.75 0.75 0.75".
std::string PdfColor(TColor color);
// Text for a content stream: "\" "(" ")" escaped, code 1 removed, a closing CR LF dropped, blanks
// and control characters trimmed at both ends.
std::string PdfEscapeText(std::string_view text);
// The font's PostScript name: blanks and delimiters as "#XX", ",Bold" / ",Italic" /
// ",BoldItalic", bytes from 128 as "#XX".
std::string PdfFontName(const TFont& font);
// The lines of the /Differences array of a character set's encoding (nullptr-terminated), or
// nullptr for the sets that need none.
const char* const* PdfDifferences(TFontCharset charset);

class TobPDFFile;

class TobPDFElement {
 public:
  virtual ~TobPDFElement() = default;
  int32_t Number = 0;           // a page's number; a font's first object less the font base
  TobPDFFile* File = nullptr;  // the owner (not owned)
};

class TobPDFFont : public TobPDFElement {
 public:
  TobPDFFont(TobPDFFile* file, const TFont& font, int32_t number, bool embedded);
  TFont Font;           // name, size, style, colour and character set as registered
  bool Embedded = false;
  int32_t ObjectCount = 2;  // font and descriptor (or descendant), plus the font file when embedded
};

enum TobPDFAlignment : int32_t { paLeft = 0, paRight = 1, paCenter = 2 };

class TobPDFPage : public TobPDFElement {
 public:
  explicit TobPDFPage(TobPDFFile* file);

  int64_t ContentStart = 0;   // where this page's operators begin in the shared stream
  int64_t ContentLength = 0;  // set when the next page is made or the file saved
  int32_t Width = 595;        // points (A4 portrait)
  int32_t Height = 842;
  int32_t LeftMargin = 59;    // screen units, added to every coordinate
  int32_t TopMargin = 84;

  // Screen x / y to PDF points.
  int32_t X(int32_t x) const { return PixelsToPoints(x + LeftMargin); }
  int32_t Y(int32_t y) const { return Height - PixelsToPoints(y + TopMargin); }

  void SaveState();
  void RestoreState();
  void SetFillColor(TColor color);    // nothing for clNone
  void SetStrokeColor(TColor color);  // nothing for clNone
  // "x y w -h re " without line end.
  void Rectangle(int32_t x, int32_t y, int32_t height, int32_t width);
  // Filled ("f"), stroked ("S") or both ("B"); nothing when both colours are clNone.
  void DrawRect(int32_t x, int32_t y, TColor fillColor, TColor lineColor, int32_t height, int32_t width);
  void Clip(int32_t x, int32_t y, int32_t height, int32_t width);
  void DrawLine(int32_t x1, int32_t y1, int32_t y2, int32_t x2);
  // Registers the font and makes it current; the measuring canvas takes it.
  void SelectFont(const TFont& font);

  // One line whose baseline is the bottom edge of the box; an empty text writes nothing.
  void DrawText(const AnsiString& text, int32_t x, int32_t alignment, const TFont& font, int32_t height,
                int32_t width, int32_t y);
  void DrawText(const WideString& text, int32_t x, int32_t alignment, const TFont& font, int32_t height,
                int32_t width, int32_t y);
  // Lines upwards from the bottom edge, one "Wq" height apart.
  void DrawTextLines(const std::vector<AnsiString>& lines, int32_t x, int32_t alignment, const TFont& font,
                     int32_t height, int32_t width, int32_t y);
  // A box with background, border, padding, clipping and one line of text.
  void DrawCell(const AnsiString& text, int32_t x, TColor fillColor, TColor lineColor, int32_t vPadding,
                int32_t hPadding, int32_t alignment, const TFont& font, int32_t height, int32_t width, int32_t y);
  // The picture at its pixel size, top-left corner at (x, y), as an inline JPEG.
  void DrawImage(const TGraphic& graphic, int32_t x, int32_t y);

 private:
  void Write(std::string_view text);
  void Decorate(const TFont& font, int32_t x, int32_t baseline, int32_t th, int32_t tw);
};

class TobPDFFile {
 public:
  // With useTempFile the content stream is a new file (prefix "ob") in the private temp folder.
  TobPDFFile(bool embedFonts, bool useTempFile);
  ~TobPDFFile();  // deletes the temporary file
  TobPDFFile(const TobPDFFile&) = delete;
  TobPDFFile& operator=(const TobPDFFile&) = delete;

  std::vector<std::unique_ptr<TobPDFPage>> Pages;
  std::vector<std::unique_ptr<TobPDFFont>> Fonts;
  std::vector<std::string> Offsets;  // 10-digit offsets of the written objects, in object order
  AnsiString LanguageCode;            // ISO 639 name of the default locale
  AnsiString Title, Subject, Author, Creator;
  bool PageNumbers = false;  // footer "Page n of m" on every page
  const bool EmbedFonts;

  TBitmap& Measure() { return *measure_; }
  // The shared content stream (what the pages wrote so far is flushed into it).
  TStream& Content();
  const std::string& TempFileName() const { return tempFileName_; }
  // The font engine fonts are described with (the process's engine unless set).
  void SetFontEngine(std::shared_ptr<IFontEngine> engine) { engine_ = std::move(engine); }
  IFontEngine& Engine() { return *engine_; }

  TobPDFPage* NewPage();
  // The index of the font in Fonts, registering it when no font of its name, style and
  // character set is there yet.
  int32_t AddFont(const TFont& font);
  int32_t TextWidth(const AnsiString& s);
  int32_t TextHeight();  // of "Wq"
  void Clear();
  // Writes the whole document; needs at least one page.
  void SaveToStream(TStream& stream, bool compress);

  // Sets the measuring canvas to a registered font.
  void SetMeasureFont(int32_t index);
  // Appends to the shared content stream.
  void AppendContent(std::string_view text);
  int64_t ContentPosition() const { return contentFlushed_ + static_cast<int64_t>(contentBuffer_.size()); }

  class TOut;  // the output while saving

 private:
  void FlushContent();
  void WriteFontObjects(TobPDFFont& font, TOut& out);
  std::string InfoText(const AnsiString& value) const;
  bool IsTrueType(const TFont& font);

  std::unique_ptr<TBitmap> measure_;
  std::unique_ptr<TStream> content_;
  std::string contentBuffer_;
  int64_t contentFlushed_ = 0;
  std::string tempFileName_;
  std::shared_ptr<IFontEngine> engine_;
  std::map<std::tuple<WideString, TFontStyles, TFontCharset>, bool> trueType_;
  struct TLastCheck {
    WideString name;
    TFontStyles style;
    TFontCharset charset;
    bool trueType;
  };
  std::optional<TLastCheck> lastCheck_;
  int32_t measureFont_ = -1;  // the registered font the measuring canvas has, -1 when another
};

}  // namespace dozo
