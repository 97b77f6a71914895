#pragma once
// The cell style every exported cell carries and the small text helpers the HTML, XML and CSV
// writers share.
#include <cstdint>

#include "GuiFont.h"
#include "GuiTypes.h"
#include "OB_GridExport.h"
#include "RtlStrings.h"

namespace dozo {

// The eight fields in their order.
TobCellStyle MakeCellStyle(TColor color, const TFont& font, uint8_t alignment, uint8_t totalKind, bool isDefaultColor,
                           bool isDefaultFont, bool hideZeroes, bool wordWrap);

// "#rrggbb" in lower case; system colours are resolved first.
AnsiString ColorToHTML(TColor color);
// "font-family: Arial; font-size: 10pt ; color: #000000" with the style parts between size and
// colour.
AnsiString FontToStyleText(const TFont& font);
// Every code point as "&#n;"; a lone surrogate becomes the replacement character.
AnsiString WideToHTMLEntities(const WideString& text);
// A byte below 32 or above 127, a double quote, an apostrophe or a comma.
bool CSVNeedsQuotes(const AnsiString& text);

// True when every character is 7-bit: such a text can go into a PDF as text, others as a picture.
bool IsAscii(const WideString& text);
// Two double quotes for an empty text; quoted with doubled quotes when CSVNeedsQuotes.
AnsiString CSVQuote(const AnsiString& text);

}  // namespace dozo
