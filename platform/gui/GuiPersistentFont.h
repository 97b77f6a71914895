#pragma once
// A font as a published, streamable object: the drawing layer's TFont wrapped in a TPersistent,
// so that model objects can own a font that the object serializer writes and reads by its
// properties Charset, Color, Height, Name, Pitch, Size and Style.
#include <cstdint>

#include "GuiFont.h"
#include "RtlClasses.h"

namespace dozo {

// The members of a font's Style set, named as stored files name them.
enum class TFontStyleBit : uint8_t { Bold, Italic, Underline, StrikeOut };
DOZO_ENUM_NAMES(TFontStyleBit, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
using TFontStyleSet = TSet<TFontStyleBit>;
DOZO_ENUM_NAMES(TFontPitch, "fpDefault", "fpVariable", "fpFixed")

class TPersistentFont : public TPersistent {
  DOZO_CLASS(TPersistentFont, TPersistent)
 public:
  TPersistentFont() = default;

  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }

  int32_t Charset() const { return font_.Charset(); }
  void SetCharset(int32_t c) { font_.SetCharset(static_cast<TFontCharset>(c)); }
  TColor Color() const { return font_.Color(); }
  void SetColor(TColor c) { font_.SetColor(c); }
  int32_t Height() const { return font_.Height(); }
  void SetHeight(int32_t h) { font_.SetHeight(h); }
  WideString Name() const { return font_.Name(); }
  void SetName(const WideString& n) { font_.SetName(n); }
  TFontPitch Pitch() const { return font_.Pitch(); }
  void SetPitch(TFontPitch p) { font_.SetPitch(p); }
  int32_t Size() const { return font_.Size(); }
  void SetSize(int32_t s) { font_.SetSize(s); }
  TFontStyleSet Style() const { return TFontStyleSet::FromMask(font_.Style()); }
  void SetStyle(TFontStyleSet s) { font_.SetStyle(static_cast<TFontStyles>(s.Mask())); }

  // From another persistent font: every font property.
  void Assign(const TPersistent* source) override;

 private:
  TFont font_;
};

}  // namespace dozo
