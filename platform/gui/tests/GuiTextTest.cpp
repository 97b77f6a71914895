#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QFontMetrics>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiGraphic.h"
#include "GuiTestSupport.h"
#include "GuiText.h"

using namespace dozo;

namespace {

std::vector<WideString> Texts(const TTextLayout& l) {
  std::vector<WideString> out;
  for (const auto& line : l.Lines) out.push_back(line.Text);
  return out;
}

using guitest::InkBox;

const TFixedTextMeasurer kFixed(10, 16, 3);  // 10 pixels a character, 16 a line
const TFont kFont;

}  // namespace

TEST(GuiText, WordWrapBreaksBetweenWordsAndKeepsLongWordsWhole) {
  struct Case { const char16_t* text; int width; std::vector<WideString> lines; } cases[] = {
      {u"aaa bbb ccc", 75, {u"aaa bbb", u"ccc"}},
      {u"aaa bbb ccc", 110, {u"aaa bbb ccc"}},
      {u"aaa bbb ccc", 30, {u"aaa", u"bbb", u"ccc"}},
      {u"abcdefgh ij", 50, {u"abcdefgh", u"ij"}},           // too wide a word stays whole
      {u"one  two", 40, {u"one", u"two"}},                  // blanks at a break are dropped
      {u"ab\r\ncd\nef", 200, {u"ab", u"cd", u"ef"}},        // line breaks
      {u"", 100, {}},
  };
  for (const auto& c : cases) {
    TTextLayout l = LayoutText(kFixed, kFont, c.text, Rect(0, 0, c.width, 100), dt::WORDBREAK | dt::NOPREFIX);
    EXPECT_EQ(Texts(l), c.lines) << WideToUtf8(c.text) << " in " << c.width;
    EXPECT_EQ(l.TextHeight, 16 * static_cast<int>(c.lines.size()));
  }
}

TEST(GuiText, EndEllipsisShortensLinesThatDoNotFit) {
  struct Case { const char16_t* text; int width; uint32_t flags; WideString expect; } cases[] = {
      {u"abcdefghij", 100, dt::SINGLELINE | dt::END_ELLIPSIS, u"abcdefghij"},  // fits exactly
      {u"abcdefghij", 99, dt::SINGLELINE | dt::END_ELLIPSIS, u"abcdef..."},
      {u"abcdefghij", 60, dt::SINGLELINE | dt::END_ELLIPSIS, u"abc..."},
      {u"abcdefghij", 20, dt::SINGLELINE | dt::END_ELLIPSIS, u"..."},
      {u"abcdefghij", 60, dt::SINGLELINE, u"abcdefghij"},  // no ellipsis asked
      {u"abc defghij", 95, dt::SINGLELINE | dt::WORD_ELLIPSIS, u"abc..."},
  };
  for (const auto& c : cases) {
    TTextLayout l = LayoutText(kFixed, kFont, c.text, Rect(0, 0, c.width, 20), c.flags);
    ASSERT_EQ(l.Lines.size(), 1u);
    EXPECT_EQ(l.Lines[0].Text, c.expect) << WideToUtf8(c.text) << " in " << c.width;
    EXPECT_TRUE(l.Lines[0].Width <= c.width || !(c.flags & (dt::END_ELLIPSIS | dt::WORD_ELLIPSIS)) || c.width < 30);
  }
  // With word wrap, each line that is still too wide gets its ellipsis.
  TTextLayout l = LayoutText(kFixed, kFont, u"abcdefghij kl", Rect(0, 0, 60, 100),
                             dt::WORDBREAK | dt::END_ELLIPSIS);
  EXPECT_EQ(Texts(l), (std::vector<WideString>{u"abc...", u"kl"}));
}

TEST(GuiText, PlacementAlignmentAndCalcRect) {
  TRect r = Rect(10, 20, 110, 60);  // 100 x 40
  struct Case { uint32_t flags; int x, y; } cases[] = {
      {dt::SINGLELINE, 10, 20},
      {dt::SINGLELINE | dt::RIGHT, 110 - 30, 20},
      {dt::SINGLELINE | dt::CENTER, 10 + 35, 20},
      {dt::SINGLELINE | dt::VCENTER, 10, 20 + 12},
      {dt::SINGLELINE | dt::BOTTOM, 10, 60 - 16},
      {dt::VCENTER, 10, 20},  // vertical placement only for single lines
  };
  for (const auto& c : cases) {
    TTextLayout l = LayoutText(kFixed, kFont, u"abc", r, c.flags);
    ASSERT_EQ(l.Lines.size(), 1u);
    EXPECT_EQ(l.Lines[0].X, c.x) << std::hex << c.flags;
    EXPECT_EQ(l.Lines[0].Y, c.y) << std::hex << c.flags;
  }
  TBitmap b(200, 100);
  b.Canvas().SetMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
  TRect calc = Rect(5, 5, 50, 5);
  int h = b.Canvas().DrawText(u"aaa bbb ccc", calc, dt::CALCRECT | dt::WORDBREAK);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(calc, Rect(5, 5, 35, 53));
  EXPECT_EQ(InkBox(b, clWhite), TRect{});  // CALCRECT draws nothing
}

TEST(GuiText, PrefixCharactersUnderlineOrStayLiteral) {
  TTextLayout l = LayoutText(kFixed, kFont, u"&File && more", Rect(0, 0, 500, 20), dt::SINGLELINE);
  EXPECT_EQ(l.Lines[0].Text, u"File & more");
  EXPECT_EQ(l.Lines[0].UnderlineIndex, 0);
  l = LayoutText(kFixed, kFont, u"&File", Rect(0, 0, 500, 20), dt::SINGLELINE | dt::NOPREFIX);
  EXPECT_EQ(l.Lines[0].Text, u"&File");
  EXPECT_EQ(l.Lines[0].UnderlineIndex, -1);
  l = LayoutText(kFixed, kFont, u"E&xit", Rect(0, 0, 500, 20), dt::SINGLELINE | dt::HIDEPREFIX);
  EXPECT_EQ(l.Lines[0].Text, u"Exit");
  EXPECT_EQ(l.Lines[0].UnderlineIndex, -1);
}

TEST(GuiText, DrawnTextStaysInItsLaidOutBoxAndClips) {
  TBitmap b(200, 60);
  TCanvas& c = b.Canvas();
  c.SetMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
  c.Font().SetName(u"DejaVu Sans");
  c.Font().SetHeight(-11);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  TRect r = Rect(20, 10, 80, 50);
  c.DrawText(u"WWWWWWWWWWWWWWWWWWWWWWWW", r, dt::SINGLELINE | dt::NOPREFIX);
  TRect ink = InkBox(b, clWhite);
  ASSERT_FALSE(IsRectEmpty(ink));
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 80);  // clipped at the rectangle
  EXPECT_GE(ink.Top, 10);
  EXPECT_LE(ink.Bottom, 10 + 16);
  // Opaque background fills the text cell with the brush colour.
  TBitmap o(100, 30);
  o.Canvas().SetMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
  o.Canvas().Brush().SetColor(clYellow);
  o.Canvas().TextOut(5, 5, u"ab");
  EXPECT_EQ(o.Canvas().Pixel(5, 5), clYellow);
  EXPECT_EQ(o.Canvas().Pixel(24, 20), clYellow);
  EXPECT_EQ(o.Canvas().Pixel(25, 5), clWhite);
  EXPECT_EQ(o.Canvas().PenPos(), Point(25, 5));
}

TEST(GuiText, RotatedTextRunsUpwards) {
  TBitmap b(120, 120);
  TCanvas& c = b.Canvas();
  c.Font().SetName(u"DejaVu Sans");
  c.Font().SetHeight(-14);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(20, 20, u"Horizontal");
  TRect flat = InkBox(b, clWhite);
  EXPECT_GT(flat.Width(), flat.Height() * 3);

  TBitmap v(120, 120);
  TCanvas& cv = v.Canvas();
  cv.Font().SetName(u"DejaVu Sans");
  cv.Font().SetHeight(-14);
  cv.Font().SetEscapement(900);  // 90 degrees counter-clockwise
  cv.Brush().SetStyle(TBrushStyle::bsClear);
  cv.TextOut(20, 110, u"Horizontal");
  TRect up = InkBox(v, clWhite);
  EXPECT_GT(up.Height(), up.Width() * 3);
  EXPECT_LE(up.Bottom, 111);  // runs up from the reference point
  EXPECT_GE(up.Left, 20);     // the text cell's top lies on the left
  EXPECT_NEAR(up.Height(), flat.Width(), 2);
}

TEST(GuiText, QtMeasurerAgreesWithItselfAndTheCanvas) {
  TCanvas c;
  c.Font().SetName(u"Tahoma");
  c.Font().SetSize(10);
  int w1 = c.TextWidth(u"abc");
  int w2 = c.TextWidth(u"abcabc");
  EXPECT_GT(w1, 0);
  EXPECT_EQ(w2, 2 * w1);  // no kerning: widths add up
  // Latin text measured character by character matches Qt's shaped width.
  const char16_t* latin = u"Hello, World: caf\u00e9 AVATAR Wq";
  EXPECT_EQ(c.TextWidth(latin), QFontMetrics(c.Font().ToQFont()).horizontalAdvance(QString::fromUtf16(latin)));
  EXPECT_EQ(c.TextExtent(u"abc").cy, c.TextMetrics().Height);
  EXPECT_GT(c.TextMetrics().Ascent, c.TextMetrics().Descent);
  c.Font().SetStyle(fsBold);
  EXPECT_GE(c.TextWidth(u"abc"), w1);
}

// The measurer keeps each font's character advances; every width must stay what Qt gives for
// the same font: the sum of the advances for simple text, the shaped width for the rest. Fonts
// alternate so that a width is never answered from the wrong font's table.
TEST(GuiText, QtMeasurerWidthsEqualQtsOwnForEveryFontAndText) {
  struct FontCase {
    const char16_t* name;
    int32_t size;
    TFontStyles style;
  };
  const FontCase fonts[] = {{u"Tahoma", 8, {}},          {u"Tahoma", 10, {}},       {u"Tahoma", 10, fsBold},
                            {u"Arial", 9, fsItalic},     {u"Courier New", 10, {}},  {u"Times New Roman", 14, {}},
                            {u"Tahoma", 30, {}}};
  const char16_t* texts[] = {u"",          u"W",          u"iiiiiiii",       u"12,345.67",   u"-0.5e+10",
                             u"2026-12-28", u"28.12.2026 10:45:00", u"caf\u00e9 na\u00efve \u00a3 \u20ac",
                             u"two\nlines", u"tab\there",  u"e\u0301 combined", u"\u0416\u0438\u0437\u043d\u044c",
                             u"AVATAR Wq"};
  const TQtTextMeasurer measurer;
  for (int round = 0; round < 2; ++round)
    for (const FontCase& fc : fonts) {
      TFont font;
      font.SetName(fc.name);
      font.SetSize(fc.size);
      font.SetStyle(fc.style);
      const QFontMetrics fm(font.ToQFont());
      for (const char16_t* t : texts) {
        const std::u16string_view text(t);
        bool simple = true;
        for (char16_t ch : text) simple = simple && ch >= 0x20 && ch < 0x300;
        int32_t expected = 0;
        if (simple)
          for (char16_t ch : text) expected += fm.horizontalAdvance(QChar(ch));
        else
          expected = fm.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        EXPECT_EQ(measurer.TextWidth(font, text), expected)
            << "font " << WideToUtf8(fc.name) << " " << fc.size << " text " << WideToUtf8(WideString(text));
      }
    }
}

TEST(GuiText, DefaultMeasurerSeamIsReplaceable) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 12, 2));
  TCanvas c;
  EXPECT_EQ(c.TextWidth(u"abcd"), 28);
  EXPECT_EQ(c.TextHeight(u"x"), 12);
  SetDefaultTextMeasurer(nullptr);
  TCanvas q;
  EXPECT_NE(dynamic_cast<const TQtTextMeasurer*>(&q.Measurer()), nullptr);
}

TEST(GuiFont, SizeAndHeightFollowEachOther) {
  TFont f;
  EXPECT_EQ(f.Name(), u"MS Sans Serif");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(changes, 1);
  f.SetSize(12);  // unchanged: no notice
  EXPECT_EQ(changes, 1);
  f.SetPixelsPerInch(600);  // printers: the point size stays
  EXPECT_EQ(f.Size(), 12);
  EXPECT_EQ(f.Height(), -100);
  TFont g(f);
  EXPECT_FALSE(g.OnChange);  // copies do not inherit the owner's notice
  EXPECT_EQ(g.Height(), -100);
  f.SetStyle(fsBold | fsUnderline);
  g.Assign(f);
  EXPECT_EQ(g.Style(), fsBold | fsUnderline);
}

TEST(GuiFont, NamesMapToInstalledFonts) {
  struct Case { const char16_t* name; const char16_t* family; } cases[] = {
      {u"Arial Unicode MS", u"DejaVu Sans"}, {u"Tahoma", u"DejaVu Sans"},
      {u"MS Sans Serif", u"DejaVu Sans"},    {u"arial", u"DejaVu Sans"},
      {u"Courier New", u"DejaVu Sans Mono"}, {u"Times New Roman", u"DejaVu Serif"},
      {u"DejaVu Serif", u"DejaVu Serif"},    {u"No Such Font 123", u"DejaVu Sans"},
  };
  for (const auto& c : cases) EXPECT_EQ(SubstituteFontName(c.name), WideString(c.family)) << WideToUtf8(c.name);
  TFont f;
  f.SetName(u"Tahoma");
  f.SetHeight(-13);
  f.SetStyle(fsItalic);
  QFont q = f.ToQFont();
  EXPECT_EQ(q.pixelSize(), 13);
  EXPECT_TRUE(q.italic());
  EXPECT_EQ(QFontInfo(q).family(), QStringLiteral("DejaVu Sans"));
  SetFontSubstitute(u"House Font", u"DejaVu Sans Mono");
  EXPECT_EQ(SubstituteFontName(u"house font"), u"DejaVu Sans Mono");
  EXPECT_EQ(RegisterFontFile(u"/nonexistent/font.ttf"), u"");
}

TEST(GuiText, RightToLeftReadingReordersMixedText) {
  auto draw = [](uint32_t extra) {
    TBitmap b(200, 30);
    TCanvas& c = b.Canvas();
    c.Font().SetName(u"DejaVu Sans");
    c.Font().SetHeight(-14);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    TRect r = Rect(5, 5, 195, 25);
    c.DrawText(u"abc \u05d0\u05d1\u05d2", r, dt::SINGLELINE | dt::NOPREFIX | extra);
    return b.Image().copy();
  };
  QImage ltr = draw(0), rtl = draw(dt::RTLREADING);
  EXPECT_NE(ltr, rtl);  // the Hebrew run comes first when reading right to left
  EXPECT_EQ(ltr, draw(0));
}

TEST(GuiText, TextAlignmentPlacesTheReferencePoint) {
  struct Case { uint32_t align; TRect cell; } cases[] = {
      {ta::LEFT | ta::TOP, Rect(50, 30, 70, 46)},
      {ta::RIGHT | ta::BOTTOM, Rect(30, 14, 50, 30)},
      {ta::CENTER | ta::BASELINE, Rect(40, 17, 60, 33)},  // ascent 13
  };
  for (const auto& k : cases) {
    TBitmap b(100, 60);
    TCanvas& c = b.Canvas();
    c.SetMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
    c.Brush().SetColor(clYellow);
    c.SetTextAlign(k.align);
    c.TextOut(50, 30, u"ab");
    EXPECT_EQ(c.Pixel(k.cell.Left, k.cell.Top), clYellow) << k.align;
    EXPECT_EQ(c.Pixel(k.cell.Right - 1, k.cell.Bottom - 1), clYellow) << k.align;
    EXPECT_EQ(c.Pixel(k.cell.Left - 1, k.cell.Top), clWhite) << k.align;
    EXPECT_EQ(c.Pixel(k.cell.Right, k.cell.Bottom - 1), clWhite) << k.align;
    EXPECT_EQ(c.Pixel(k.cell.Left, k.cell.Bottom), clWhite) << k.align;
  }
  TCanvas c;
  c.SetMeasurer(std::make_shared<TFixedTextMeasurer>(10, 16, 3));
  c.SetTextAlign(ta::UPDATECP);
  c.MoveTo(5, 7);
  c.TextOut(100, 100, u"abc");  // drawn at the pen position, which moves on
  EXPECT_EQ(c.PenPos(), Point(35, 7));
  c.SaveDC();
  c.SetTextAlign(ta::RIGHT);
  c.RestoreDC();
  EXPECT_EQ(c.TextAlign(), ta::UPDATECP);
}
