// The page drawing operators, as the content stream receives them.
#include <gtest/gtest.h>

#include "OB_PDF.h"
#include "PdfTestSupport.h"

namespace dozo {
namespace {

using pdftest::ContentOf;

class PdfDraw : public ::testing::Test {
 protected:
  pdftest::TPinnedWorld world;
  TobPDFFile file{false, false};
  TobPDFPage* page = file.NewPage();
  TFont font = [] {
    TFont f;
    f.SetName(u"Arial");
    f.SetSize(10);
    f.SetColor(clBlack);
    return f;
  }();
  std::string Content() { return ContentOf(file); }
};

TEST(PdfUnits, PixelsToPointsKeepsSmallValuesAndRoundsUpTheRest) {
  SetScreenPPI(96);
  struct Case { int32_t in, out; } cases[] = {
      {0, 0}, {3, 3}, {-3, -3}, {4, 3}, {5, 4}, {96, 72}, {100, 75}, {50, 38}, {-4, -3}, {-5, -3}, {1000000, 750000}};
  for (auto c : cases) EXPECT_EQ(PixelsToPoints(c.in), c.out) << c.in;
  SetScreenPPI(72);
  EXPECT_EQ(PixelsToPoints(100), 100);
  SetScreenPPI(96);
}

TEST(PdfUnits, ColoursHaveTwoSignificantDigitsAndAPoint) {
  struct Case { TColor color; const char* text; } cases[] = {
      {clWhite, "1 1 1"}, {clBlack, "0 0 0"}, {clSilver, "0.75 0.75 0.75"}, {clGray, "0.5 0.5 0.5"},
      {clRed, "1 0 0"}, {clBlue, "0 0 1"}, {RGB(1, 2, 3), "0.0039 0.0078 0.012"}};
  for (auto c : cases) EXPECT_EQ(PdfColor(c.color), c.text);
}

TEST(PdfUnits, ContentTextIsEscapedThenTrimmed) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"a(b)c\\d", "a\\(b\\)c\\\\d"}, {"\x01x\x01y", "xy"},      {"ab\r\n", "ab"},
      {"  ab \r\n", "ab"},             {"\t x \t", "x"},          {"a\r\nb", "a\r\nb"},
      {"", ""},                        {" \x01 ", ""},            {"\\", "\\\\"}};
  for (auto c : cases) EXPECT_EQ(PdfEscapeText(c.in), c.out) << c.in;
}

TEST(PdfUnits, PostScriptNamesEscapeBlanksDelimitersAndHighBytes) {
  struct Case { const char16_t* name; TFontStyles style; const char* out; } cases[] = {
      {u"Times New Roman", fsBold, "Times#20New#20Roman,Bold"},
      {u"Arial", 0, "Arial"},
      {u"Arial", fsItalic, "Arial,Italic"},
      {u"Arial", fsBold | fsItalic | fsUnderline, "Arial,BoldItalic"},
      {u"Caf\u00e9", 0, "Caf#E9"},
      {u"A(B)/C#<>[]{}%", 0, "A#28B#29#2FC#23#3C#3E#5B#5D#7B#7D#25"}};
  for (auto c : cases) {
    TFont f;
    f.SetName(c.name);
    f.SetStyle(c.style);
    EXPECT_EQ(PdfFontName(f), c.out);
  }
}

TEST_F(PdfDraw, StatesColoursAndRectangles) {
  page->SaveState();
  page->SetFillColor(clNone);
  page->SetStrokeColor(clNone);
  page->SetFillColor(clWhite);
  page->SetStrokeColor(clBlack);
  page->Rectangle(10, 20, 30, 40);
  page->RestoreState();
  EXPECT_EQ(Content(), "q\r\n1 1 1 rg\r\n0 0 0 RG\r\n52 764 30 -23 re Q\r\n");
}

TEST_F(PdfDraw, DrawRectPaintsByTheColoursGiven) {
  struct Case { TColor fill, line; const char* out; } cases[] = {
      {clWhite, clBlack, "1 1 1 rg\r\n0 0 0 RG\r\n52 764 30 -23 re B\r\n"},
      {clSilver, clNone, "0.75 0.75 0.75 rg\r\n52 764 30 -23 re f\r\n"},
      {clNone, clBlack, "0 0 0 RG\r\n52 764 30 -23 re S\r\n"},
      {clNone, clNone, ""}};
  std::string all;
  for (auto c : cases) {
    page->DrawRect(10, 20, c.fill, c.line, 30, 40);
    all += c.out;
  }
  EXPECT_EQ(Content(), all);
}

TEST_F(PdfDraw, ClipAndLine) {
  page->Clip(10, 20, 30, 40);
  page->DrawLine(0, 0, 10, 100);
  EXPECT_EQ(Content(), "52 764 30 -23 re W n\r\n45 779 m 120 771 l S\r\n");
}

TEST_F(PdfDraw, TextIsPlacedByItsAlignment) {
  struct Case { int32_t align; const char* text; const char* out; } cases[] = {
      {paLeft, "Hello", "BT\r\n45 764 Td (Hello) Tj ET\r\n"},
      {paRight, "Hello", "BT\r\n93 764 Td (Hello) Tj ET\r\n"},
      {paCenter, "Hello", "BT\r\n69 764 Td (Hello) Tj ET\r\n"},
      // Wider than the box: starts at its left edge whatever the alignment.
      {paRight, "A text wider than 100", "BT\r\n45 764 Td (A text wider than 100) Tj ET\r\n"},
      {paCenter, "A text wider than 100", "BT\r\n45 764 Td (A text wider than 100) Tj ET\r\n"},
      {paLeft, " a(b)c\\d\r\n", "BT\r\n45 764 Td (a\\(b\\)c\\\\d) Tj ET\r\n"}};
  std::string all;
  for (auto c : cases) {
    page->DrawText(AnsiString(c.text), 0, c.align, font, 20, 100, 0);
    all += std::string("/F0 10 Tf 0 0 0 rg\r\n") + c.out;
  }
  EXPECT_EQ(Content(), all);
  EXPECT_EQ(file.Fonts.size(), 1u);
}

TEST_F(PdfDraw, EmptyTextWritesNothingAndRegistersNoFont) {
  page->DrawText(AnsiString(" \x01\r\n"), 0, paLeft, font, 20, 100, 0);
  page->DrawTextLines({"", "  "}, 0, paLeft, font, 20, 100, 0);
  page->DrawTextLines({}, 0, paLeft, font, 20, 100, 0);
  EXPECT_EQ(Content(), "/F0 10 Tf 0 0 0 rg\r\n");  // the lines select their font once
  TobPDFFile other(false, false);
  other.NewPage()->DrawText(AnsiString("   "), 0, paLeft, font, 20, 100, 0);
  EXPECT_TRUE(other.Fonts.empty());
  EXPECT_EQ(ContentOf(other), "");
}

TEST_F(PdfDraw, UnderlineAndStrikeOutFollowTheBaseline) {
  font.SetStyle(fsUnderline | fsStrikeOut);
  page->DrawText(AnsiString("Hello"), 0, paLeft, font, 20, 100, 0);
  // 10 pt: a line of Ceil(0.8) = 1 point, the underline at baseline + 2, the strike-out at
  // baseline - 14 div 3.
  EXPECT_EQ(Content(),
            "/F0 10 Tf 0 0 0 rg\r\nBT\r\n45 764 Td (Hello) Tj ET\r\n0 0 0 RG\r\n1 w\r\n"
            "45 762 m 71 762 l S\r\n45 767 m 71 767 l S\r\n");
}

TEST_F(PdfDraw, UnderlineGrowsWithTheSize) {
  // 25 pt: 3 + 1 below the baseline, Ceil(2) = 2 wide; 29 pt: Round(3.48) + 1, Ceil(2.32) = 3
  // wide; 40 pt: Round(4.8) + 1, Ceil(3.2) = 4 units, which are 3 points.
  struct Case { int32_t size; const char* tail; } cases[] = {
      {25, "2 w\r\n45 761 m 71 761 l S\r\n"},
      {29, "3 w\r\n45 761 m 71 761 l S\r\n"},
      {40, "3 w\r\n45 759 m 71 759 l S\r\n"}};
  for (auto c : cases) {
    TobPDFFile f(false, false);
    TFont u = font;
    u.SetSize(c.size);
    u.SetStyle(fsUnderline);
    f.NewPage()->DrawText(AnsiString("Hello"), 0, paLeft, u, 20, 100, 0);
    std::string content = ContentOf(f);
    EXPECT_EQ(content.substr(content.size() - std::string(c.tail).size()), c.tail) << c.size;
  }
}

TEST_F(PdfDraw, TextLinesGoUpwardsFromTheBottomEdge) {
  page->DrawTextLines({"one", "", "three"}, 0, paLeft, font, 40, 100, 0);
  EXPECT_EQ(Content(),
            "/F0 10 Tf 0 0 0 rg\r\nBT\r\n45 749 Td (three) Tj ET\r\nBT\r\n45 770 Td (one) Tj ET\r\n");
}

TEST_F(PdfDraw, CellHasBoxBorderPaddingClipAndText) {
  page->DrawCell(AnsiString("abc"), 0, clWhite, clBlack, 2, 2, paLeft, font, 20, 100, 0);
  EXPECT_EQ(Content(),
            "q\r\n1 1 1 rg\r\n0 0 0 RG\r\n45 779 75 -15 re B\r\n47 776 71 -11 re W n\r\n"
            "/F0 10 Tf 0 0 0 rg\r\nBT\r\n47 766 Td (abc) Tj ET\r\nQ\r\n");
}

TEST_F(PdfDraw, CellWithoutTextKeepsBoxAndClipButNoText) {
  page->DrawCell(AnsiString("  "), 0, clSilver, clNone, 0, 0, paLeft, font, 20, 100, 0);
  EXPECT_EQ(Content(), "q\r\n0.75 0.75 0.75 rg\r\n45 779 75 -15 re f\r\n45 779 75 -15 re W n\r\nQ\r\n");
  EXPECT_TRUE(file.Fonts.empty());
}

TEST_F(PdfDraw, PictureIsAnInlineJpegAtItsSizeInPoints) {
  TBitmap picture(100, 50);
  page->DrawImage(picture, 0, 0);
  std::string c = Content();
  const std::string head = "q 75 0 0 38 45 741 cm BI /W 100 /H 50/CS /RGB /BPC 8 /I true /F [/DCT] ID\n";
  ASSERT_EQ(c.substr(0, head.size()), head);
  const std::string tail = "\r\nEI Q\r\n";
  ASSERT_EQ(c.substr(c.size() - tail.size()), tail);
  std::string jpeg = c.substr(head.size(), c.size() - head.size() - tail.size());
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  TJPEGImage back;
  back.LoadFromBytes(std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
  EXPECT_EQ(back.Width(), 100);
  EXPECT_EQ(back.Height(), 50);
  // Three components in the frame header: a colour JPEG.
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(jpeg[sof + 9]), 3);
}

TEST_F(PdfDraw, FontsAreKeyedByNameStyleAndCharset) {
  TFont bold = font;
  bold.SetStyle(fsBold);
  TFont big = font;
  big.SetSize(14);
  TFont cyrillic = font;
  cyrillic.SetCharset(RUSSIAN_CHARSET);
  TFont underlined = font;
  underlined.SetStyle(fsUnderline);
  EXPECT_EQ(file.AddFont(font), 0);
  EXPECT_EQ(file.AddFont(bold), 1);
  EXPECT_EQ(file.AddFont(big), 0);
  EXPECT_EQ(file.AddFont(cyrillic), 2);
  EXPECT_EQ(file.AddFont(underlined), 3);
  ASSERT_EQ(file.Fonts.size(), 4u);
  EXPECT_EQ(file.Fonts[1]->Number, 3);  // resource "F2"
  EXPECT_EQ(file.Fonts[1]->ObjectCount, 2);
  page->SelectFont(bold);
  EXPECT_EQ(Content(), "/F2 10 Tf 0 0 0 rg\r\n");

  TobPDFFile embedded(true, false);
  EXPECT_EQ(embedded.AddFont(font), 0);
  EXPECT_EQ(embedded.AddFont(bold), 1);
  EXPECT_EQ(embedded.Fonts[1]->Number, 4);  // resource "F3"
  EXPECT_EQ(embedded.Fonts[1]->ObjectCount, 3);
  EXPECT_TRUE(embedded.Fonts[1]->Embedded);
}

TEST_F(PdfDraw, FontWithoutOutlinesIsRegisteredAsHelvetica) {
  TFont bitmap = font;
  bitmap.SetName(u"Bitmap Font");
  bitmap.SetStyle(fsItalic);
  bitmap.SetCharset(GREEK_CHARSET);
  EXPECT_EQ(file.AddFont(bitmap), 0);
  EXPECT_EQ(file.Fonts[0]->Font.Name(), u"Helvetica");
  EXPECT_EQ(file.Fonts[0]->Font.Style(), fsItalic);
  EXPECT_EQ(file.Fonts[0]->Font.Charset(), GREEK_CHARSET);
  TFont helvetica = bitmap;
  helvetica.SetName(u"Helvetica");
  EXPECT_EQ(file.AddFont(helvetica), 0);
}

TEST_F(PdfDraw, SelectFontWritesColourAndSetsTheMeasuringFontAsRegistered) {
  TFont red = font;
  red.SetColor(clRed);
  red.SetSize(14);
  page->SelectFont(font);
  page->SelectFont(red);
  EXPECT_EQ(Content(), "/F0 10 Tf 0 0 0 rg\r\n/F0 14 Tf 1 0 0 rg\r\n");
  EXPECT_EQ(file.Measure().Canvas().Font().Size(), 10);
  EXPECT_EQ(file.Measure().Canvas().Font().Name(), u"Arial");
}

TEST_F(PdfDraw, PagesRememberTheirSlices) {
  page->SaveState();
  TobPDFPage* second = file.NewPage();
  EXPECT_EQ(page->ContentStart, 0);
  EXPECT_EQ(page->ContentLength, 3);
  EXPECT_EQ(second->ContentStart, 3);
  EXPECT_EQ(second->Number, 2);
  EXPECT_EQ(second->Width, 595);
  EXPECT_EQ(second->Height, 842);
  EXPECT_EQ(second->LeftMargin, 59);
  EXPECT_EQ(second->TopMargin, 84);
}

}  // namespace
}  // namespace dozo
