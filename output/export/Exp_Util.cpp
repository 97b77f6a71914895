#include "Exp_Util.h"

#include <algorithm>
#include <cstdio>

namespace dozo {

TobCellStyle MakeCellStyle(TColor color, const TFont& font, uint8_t alignment, uint8_t totalKind, bool isDefaultColor,
                           bool isDefaultFont, bool hideZeroes, bool wordWrap) {
  TobCellStyle style;
  style.Color = color;
  style.Font.Assign(font);
  style.Alignment = alignment;
  style.TotalKind = totalKind;
  style.IsDefaultColor = isDefaultColor;
  style.IsDefaultFont = isDefaultFont;
  style.HideZeroes = hideZeroes;
  style.WordWrap = wordWrap;
  return style;
}

AnsiString ColorToHTML(TColor color) {
  // The colour value is blue, green, red from the high byte down: printed as one number the
  // pairs come out reversed, so the first and third are exchanged.
  const uint32_t bgr = static_cast<uint32_t>(ColorToRGB(color)) & 0xFFFFFF;
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%6.6x", bgr);
  AnsiString s(buf);
  std::swap(s[1], s[5]);
  std::swap(s[2], s[6]);
  return s;
}

AnsiString FontToStyleText(const TFont& font) {
  AnsiString s = "font-family: " + WideToAnsi(font.Name()) + "; font-size: " + std::to_string(font.Size()) + "pt";
  const TFontStyles style = font.Style();
  s += (style & fsItalic) ? "; font-style: italic " : " ";
  if (style & fsBold) s += "; font-weight: bold ";
  if (style & (fsUnderline | fsStrikeOut)) {
    s += "; text-decoration: ";
    if (style & fsUnderline) s += "underline ";
    if (style & fsStrikeOut) s += "line-through ";
  }
  return s + "; color: " + ColorToHTML(font.Color());
}

AnsiString WideToHTMLEntities(const WideString& text) {
  AnsiString out;
  out.reserve(text.size() * 6);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    out += "&#";
    out += std::to_string(cp);
    out += ';';
  }
  return out;
}

namespace {

// Bytes that make a CSV field quoted: controls, every byte above 127, quotes and the comma.
struct TCsvQuoteBytes {
  bool quoted[256] = {};
  constexpr TCsvQuoteBytes() {
    for (int c = 0; c < 256; ++c) quoted[c] = c < 32 || c >= 128 || c == '"' || c == '\'' || c == ',';
  }
};
constexpr TCsvQuoteBytes kCsvQuoteBytes;

}  // namespace

bool CSVNeedsQuotes(const AnsiString& text) {
  for (const char ch : text)
    if (kCsvQuoteBytes.quoted[static_cast<unsigned char>(ch)]) return true;
  return false;
}

AnsiString CSVQuote(const AnsiString& text) {
  if (text.empty()) return "\"\"";
  if (!CSVNeedsQuotes(text)) return text;
  AnsiString out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

bool IsAscii(const WideString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 127; });
}

}  // namespace dozo
