// The helpers the HTML, XML and CSV writers share.
#include "Exp_Util.h"

#include <gtest/gtest.h>

#include "UiApplication.h"

namespace dozo {
namespace {

TEST(ExpUtil, CSVQuoteAndNeedsQuotes) {
  struct Case {
    const char* name;
    AnsiString text, quoted;
    bool needs;
  };
  const Case cases[] = {
      {"comma", "a,b", "\"a,b\"", true},
      {"double quote", "a\"b", "\"a\"\"b\"", true},
      {"plain", "abc", "abc", false},
      {"empty", "", "\"\"", false},
      {"tab", "a\tb", "\"a\tb\"", true},
      {"apostrophe", "it's", "\"it's\"", true},
      {"byte 233", "caf\xe9", "\"caf\xe9\"", true},
      {"decimal comma", "1,5", "\"1,5\"", true},
      {"line end", "a\r\nb", "\"a\r\nb\"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSVNeedsQuotes(c.text), c.needs) << c.name;
    EXPECT_EQ(CSVQuote(c.text), c.quoted) << c.name;
  }
}

TEST(ExpUtil, ColorToHTMLIsRedGreenBlueInLowerCase) {
  EnsureUiApplication();
  struct Case {
    const char* name;
    TColor color;
    const char* html;
  };
  const Case cases[] = {
      {"red", clRed, "#ff0000"},
      {"blue", clBlue, "#0000ff"},
      {"mixed", TColor(0x123456), "#563412"},
      {"lower case", TColor(0xABCDEF), "#efcdab"},
      {"window text (a system colour)", clWindowText, "#000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToHTML(c.color), c.html) << c.name;
}

TEST(ExpUtil, FontToStyleTextPerStyle) {
  EnsureUiApplication();
  struct Case {
    const char* name;
    TFontStyles style;
    const char* text;
  };
  const Case cases[] = {
      {"plain", 0, "font-family: Arial; font-size: 10pt ; color: #000000"},
      {"italic", fsItalic, "font-family: Arial; font-size: 10pt; font-style: italic ; color: #000000"},
      {"bold", fsBold, "font-family: Arial; font-size: 10pt ; font-weight: bold ; color: #000000"},
      {"bold, underlined, struck out", TFontStyles(fsBold | fsUnderline | fsStrikeOut),
       "font-family: Arial; font-size: 10pt ; font-weight: bold ; text-decoration: underline line-through ; color: "
       "#000000"},
      {"italic, struck out", TFontStyles(fsItalic | fsStrikeOut),
       "font-family: Arial; font-size: 10pt; font-style: italic ; text-decoration: line-through ; color: #000000"},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetName(u"Arial");
    font.SetSize(10);
    font.SetColor(clBlack);
    font.SetStyle(c.style);
    EXPECT_EQ(FontToStyleText(font), c.text) << c.name;
  }
  TFont red;
  red.SetName(u"Liberation Serif");
  red.SetSize(12);
  red.SetColor(clRed);
  EXPECT_EQ(FontToStyleText(red), "font-family: Liberation Serif; font-size: 12pt ; color: #ff0000");
}

TEST(ExpUtil, WideToHTMLEntitiesWritesOneReferencePerCodePoint) {
  EXPECT_EQ(WideToHTMLEntities(u"Ab"), "&#65;&#98;");
  EXPECT_EQ(WideToHTMLEntities(u""), "");
  EXPECT_EQ(WideToHTMLEntities(u"\u00e9\u20ac"), "&#233;&#8364;");
  // A pair of surrogates is one character; a lone one becomes the replacement character.
  EXPECT_EQ(WideToHTMLEntities(u"\U0001F600"), "&#128512;");
  EXPECT_EQ(WideToHTMLEntities(WideString{u'a', char16_t(0xD800), u'b'}), "&#97;&#65533;&#98;");
  EXPECT_EQ(WideToHTMLEntities(WideString{char16_t(0xDC00)}), "&#65533;");
}

TEST(ExpUtil, MakeCellStyleSetsTheEightFieldsInOrder) {
  EnsureUiApplication();
  TFont font;
  font.SetName(u"Arial");
  const TobCellStyle s = MakeCellStyle(clRed, font, 1, 3, false, true, true, false);
  EXPECT_EQ(s.Color, clRed);
  EXPECT_EQ(s.Font.Name(), u"Arial");
  EXPECT_EQ(s.Alignment, 1);
  EXPECT_EQ(s.TotalKind, 3);
  EXPECT_FALSE(s.IsDefaultColor);
  EXPECT_TRUE(s.IsDefaultFont);
  EXPECT_TRUE(s.HideZeroes);
  EXPECT_FALSE(s.WordWrap);
}

}  // namespace
}  // namespace dozo
