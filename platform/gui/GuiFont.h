#pragma once
// Font, pen and brush: the drawing objects a canvas holds. Each notifies its owner through
// OnChange when a property changes, so a canvas (or a measuring slot) can react.
#include <cstdint>
#include <functional>

#include "GuiTypes.h"
#include "RtlStrings.h"

class QFont;

namespace dozo {

// Font styles as a bit set.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// Character sets as the platform numbered them (stored in settings and layouts).
using TFontCharset = uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2,
                       SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, GB2312_CHARSET = 134,
                       CHINESEBIG5_CHARSET = 136, OEM_CHARSET = 255, GREEK_CHARSET = 161,
                       TURKISH_CHARSET = 162, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178,
                       BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
                       EASTEUROPE_CHARSET = 238;

class TFont {
 public:
  TFont();  // "MS Sans Serif", 8 pt at 96 pixels per inch, black, default charset
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);  // same as Assign
  ~TFont() = default;

  // Copies every property except OnChange, then notifies once. The font of a canvas that owns a
  // device resolution (a printed page) keeps that resolution instead and takes the source's
  // height re-expressed for it, so the text keeps its size in points.
  void Assign(const TFont& source);

  const WideString& Name() const { return name_; }
  void SetName(const WideString& name);
  // Size in points, derived from Height: -Height * 72 / PixelsPerInch (rounded like MulDiv).
  int32_t Size() const;
  void SetSize(int32_t points);
  // Height in pixels: negative is the character height (the usual form), positive the cell height.
  int32_t Height() const { return height_; }
  void SetHeight(int32_t pixels);
  int32_t PixelsPerInch() const { return pixelsPerInch_; }
  // Keeps the point size: Height is recomputed for the new resolution.
  void SetPixelsPerInch(int32_t ppi);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  // Rotation of the text line and of each glyph, in tenths of a degree counter-clockwise.
  int32_t Escapement() const { return escapement_; }
  void SetEscapement(int32_t tenths);
  int32_t Orientation() const { return orientation_; }
  void SetOrientation(int32_t tenths);

  // Called after every change (not during construction or copying into a new object).
  std::function<void()> OnChange;

  // The Qt font this font draws with: the name is mapped through the font substitutes, the pixel
  // size comes from Height. Needs a gui application (EnsureGuiApplication is called).
  QFont ToQFont() const;

 private:
  friend class TCanvas;
  void Changed();

  std::function<void()> ownerChange_;  // the canvas that holds the font
  bool deviceResolution_ = false;      // set by a canvas with a device resolution; never copied
  WideString name_;
  int32_t height_;
  int32_t pixelsPerInch_ = 96;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = TFontPitch::fpDefault;
  int32_t escapement_ = 0;
  int32_t orientation_ = 0;
};

// The installed family a font name is drawn with. A name that is installed is used as it is;
// the names the system asks for ("Arial Unicode MS", "Arial", "Tahoma", "MS Sans Serif",
// "Courier New", "Times New Roman", ...) map to DejaVu Sans, Sans Mono or Serif; any other name
// falls back to DejaVu Sans.
WideString SubstituteFontName(const WideString& name);
// Adds or replaces a substitute (case-insensitive on the name).
void SetFontSubstitute(const WideString& name, const WideString& installedFamily);
// Registers a font file (for instance a fixed font bundled with tests); returns its family or the
// empty text when the file is no font.
WideString RegisterFontFile(const WideString& path);

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Raster modes of the pen, as the platform's binary raster operations.
enum class TPenMode : uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen {
 public:
  TPen() = default;
  TPen(const TPen& other) { Assign(other); }
  TPen& operator=(const TPen& other) { Assign(other); return *this; }
  void Assign(const TPen& source);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t width);  // values below 1 become 1
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);

  std::function<void()> OnChange;

 private:
  friend class TCanvas;
  void Changed() { if (ownerChange_) ownerChange_(); if (OnChange) OnChange(); }
  std::function<void()> ownerChange_;
  TColor color_ = clBlack;
  int32_t width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
};

enum class TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush {
 public:
  TBrush() = default;
  TBrush(const TBrush& other) { Assign(other); }
  TBrush& operator=(const TBrush& other) { Assign(other); return *this; }
  void Assign(const TBrush& source);

  TColor Color() const { return color_; }
  // Setting a colour on a clear brush makes it solid, as the platform did.
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  std::function<void()> OnChange;

 private:
  friend class TCanvas;
  void Changed() { if (ownerChange_) ownerChange_(); if (OnChange) OnChange(); }
  std::function<void()> ownerChange_;
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

}  // namespace dozo
