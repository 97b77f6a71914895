#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ControlsTestSupport.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "GuiGraphic.h"
#include "OB_UtilPaint.h"
#include "RtlSystem.h"
#include "htmlengn.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct Layout {
  bool hit = false;
  WideString anchor, strip;
  int32_t x = 0, y = 0;
};

class Html : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    canvas_.SetMeasurer(std::make_shared<ctltest::TStyleMeasurer>());
  }
  // Measuring only (Test), wide enough rectangles unless given.
  Layout Measure(const WideString& text, int32_t width = 400, bool wrap = true) {
    Layout l;
    RenderHtmlText(canvas_, text, Rect(0, 0, width, 1000), images_, 0, 0, false, true, false, false, true, wrap,
                   1.0, clBlue, l.anchor, l.strip, l.x, l.y);
    return l;
  }
  Layout HitTest(const WideString& text, int32_t x, int32_t y, int32_t width = 400) {
    Layout l;
    l.hit = RenderHtmlText(canvas_, text, Rect(0, 0, width, 1000), images_, x, y, true, false, false, false, true,
                           true, 1.0, clBlue, l.anchor, l.strip, l.x, l.y);
    return l;
  }
  TCanvas canvas_;  // measures only
  const TImageList* images_ = nullptr;
};

}  // namespace

// Layout of a table of inputs with a measurer in which every character is as wide as its font's
// point size (+2 in bold) and a line twice the point size high (8 pt: 8 x 16).
TEST_F(Html, LayoutTable) {
  struct Case {
    const char16_t* text;
    int32_t width;
    bool wrap;
    int32_t x, y;
    const char16_t* strip;
  };
  const Case cases[] = {
      {u"", 400, true, 0, 16, u""},
      {u"abc", 400, true, 24, 16, u"abc"},
      // an escaped tag is text; a real one bolds
      {u"&lt;B&gt;x", 400, true, 32, 16, u"<B>x"},
      {u"<B>x</B>y", 400, true, 18, 16, u"xy"},
      {u"<b>x</B>y", 400, true, 18, 16, u"xy"},
      {u"&quot;q&quot; &amp;lt;", 400, true, 64, 16, u"\"q\" &lt;"},
      // </FONT> returns to the starting font, not to the outer FONT
      {u"<FONT SIZE=\"12\">a<FONT SIZE=\"16\">b</FONT>c", 400, true, 36, 32, u"abc"},
      {u"<FONT FACE=\"Arial\" SIZE=\"x\">ab</FONT>", 400, true, 16, 16, u"ab"},
      // word wrap: the trailing space does not count, a long word stays whole on its own line
      {u"aaa bbb ccc", 64, true, 56, 32, u"aaa bbb \r\nccc"},
      {u"aaaa bbbb", 72, true, 72, 16, u"aaaa bbbb"},
      {u"a verylongword b", 40, true, 96, 48, u"a \r\nverylongword \r\nb"},
      // no word wrap: the line is cut at the right edge, the next line goes on
      {u"abcdefghij<BR>xy", 40, false, 40, 32, u"abcdefghij\r\nxy"},
      {u"abcdef ghij klm<BR>xy", 40, false, 40, 32, u"abcdef ghij klm\r\nxy"},
      // with word wrap a "<" without ">" after a space starts a tag that swallows the rest
      {u"a < b", 400, true, 8, 16, u"a "},
      {u"a < b", 400, false, 40, 16, u"a < b"},
      {u"x<>y", 400, true, 32, 16, u"x<>y"},
      {u"a <b", 400, true, 32, 16, u"a <b"},
      // line breaks
      {u"a<BR>b<HR>c</P>d", 400, true, 8, 64, u"a\r\nb\r\nc\r\nd"},
      {u"a<br/>b", 400, true, 8, 32, u"a\r\nb"},
      // bullets: two in one line start a new line; UL indents
      {u"<LI>a<LI>b", 400, true, 20, 32, u"a\r\nb"},
      {u"<UL><LI>a", 400, true, 20, 16, u"a"},
      {u"<UL><UL><LI>a</UL></UL><LI>b", 400, true, 32, 32, u"a\r\nb"},
      // hidden text takes no room
      {u"<Z>hidden</Z>shown", 400, true, 40, 16, u"shown"},
      {u"a<IND X=\"50\">b", 400, true, 58, 16, u"ab"},
      {u"a<IND X=\"2\">b", 400, true, 16, 16, u"ab"},
      {u"<SUB>x</SUB>", 400, true, 8, 20, u"x"},
      {u"<SUP>x</SUP><SUB>y</SUB>", 400, true, 16, 24, u"xy"},
      {u"<#Name> x", 400, true, 56, 16, u"#Name x"},
      {u"<UNKNOWN attr>a<HTML>b<BODY>c", 400, true, 24, 16, u"abc"},
      {u"<P ALIGN=\"CENTER\">ab</P>cd", 400, true, 16, 32, u"ab\r\ncd"},
  };
  for (const Case& c : cases) {
    Layout l = Measure(c.text, c.width, c.wrap);
    EXPECT_EQ(l.x, c.x) << WideToUtf8(c.text);
    EXPECT_EQ(l.y, c.y) << WideToUtf8(c.text);
    EXPECT_EQ(l.strip, WideString(c.strip)) << WideToUtf8(c.text);
  }
}

// Without Test the lines stop where the next one would pass the rectangle's bottom.
TEST_F(Html, LinesStopAtTheBottomUnlessTesting) {
  Layout l;
  RenderHtmlText(canvas_, u"a<BR>b<BR>c", Rect(0, 0, 100, 20), nullptr, 0, 0, true, false, false, false, true, true,
                 1.0, clBlue, l.anchor, l.strip, l.x, l.y);
  EXPECT_EQ(l.y, 16);
  RenderHtmlText(canvas_, u"a<BR>b<BR>c", Rect(0, 0, 100, 20), nullptr, 0, 0, false, true, false, false, true, true,
                 1.0, clBlue, l.anchor, l.strip, l.x, l.y);
  EXPECT_EQ(l.y, 48);
}

// Links answer the point over their text: the rectangle of "link" is x 24..55, y 1..15.
TEST_F(Html, LinkRectanglesForHitTesting) {
  const WideString text = u"ab <A HREF=\"http://x/&amp;y\">link</A> cd<BR><A HREF=\"two\">2nd</A>";
  struct Probe {
    int32_t x, y;
    bool hit;
    const char16_t* anchor;
  };
  const Probe probes[] = {{24, 8, true, u"http://x/&y"}, {55, 8, true, u"http://x/&y"}, {56, 8, false, u""},
                          {23, 8, false, u""},         {30, 0, false, u"http://x/&y"},           {30, 15, true, u"http://x/&y"},
                          {70, 8, false, u""},         {0, 20, true, u"two"},         {23, 20, true, u"two"},
                          {24, 20, false, u""}};
  for (const Probe& p : probes) {
    Layout l = HitTest(text, p.x, p.y);
    EXPECT_EQ(l.hit, p.hit) << p.x << "," << p.y;
    EXPECT_EQ(l.anchor, WideString(p.anchor)) << p.x << "," << p.y;
  }
  // a centred line moves its links: "ab" lies at 42..57 in a 100 wide area
  EXPECT_TRUE(HitTest(u"<P ALIGN=\"CENTER\"><A HREF=\"u\">ab</A>", 45, 8, 100).hit);
  EXPECT_FALSE(HitTest(u"<P ALIGN=\"CENTER\"><A HREF=\"u\">ab</A>", 10, 8, 100).hit);
  EXPECT_TRUE(HitTest(u"<P ALIGN=\"RIGHT\"><A HREF=\"u\">ab</A>", 90, 8, 100).hit);
  // </P> breaks the line but the alignment stays for the lines after it
  EXPECT_TRUE(HitTest(u"<P ALIGN=\"RIGHT\">a</P><A HREF=\"u\">b</A>", 95, 20, 100).hit);
  EXPECT_FALSE(HitTest(u"<P ALIGN=\"RIGHT\">a</P><A HREF=\"u\">b</A>", 3, 20, 100).hit);
  // a link that ends stays a link no longer
  EXPECT_FALSE(HitTest(u"<A HREF=\"u\">ab</A>cd", 20, 8).hit);
}

TEST_F(Html, ImageSourcesResolved) {
  TImageList list(20, 20);
  list.Add(TBitmap(20, 20));
  images_ = &list;
  EXPECT_EQ(Measure(u"a<IMG SRC=\"IDX:0\">b").x, 36);
  EXPECT_EQ(Measure(u"a<IMG SRC=\"IDX:0\">b").y, 20);
  EXPECT_EQ(Measure(u"a<img src=\"idx:0\">b").x, 36);
  EXPECT_EQ(Measure(u"a<IMG SRC=\"IDX:1\">b").x, 16);  // outside the list
  EXPECT_EQ(Measure(u"a<IMG SRC=\"IDX:x\">b").x, 16);  // no number
  // an image that would pass the line's end starts the next line
  EXPECT_EQ(Measure(u"abcd<IMG SRC=\"IDX:0\">", 40).y, 36);
  // a link over an image
  EXPECT_TRUE(HitTest(u"a<A HREF=\"img\"><IMG SRC=\"IDX:0\"></A>", 18, 10).hit);
  {
    // printing scales images by the resolution factor
    Layout pl;
    RenderHtmlText(canvas_, u"a<IMG SRC=\"IDX:0\">b", Rect(0, 0, 400, 1000), &list, 0, 0, false, true, true, false,
                   true, true, 2.5, clBlue, pl.anchor, pl.strip, pl.x, pl.y);
    EXPECT_EQ(pl.x, 8 + 50 + 8);
    EXPECT_EQ(pl.y, 50);
  }
  images_ = nullptr;
  EXPECT_EQ(Measure(u"a<IMG SRC=\"IDX:0\">b").x, 16);  // no list

  // shell icons: by index, or by the file's icon
  struct OneIcon : IFileIconProvider {
    int32_t IconIndex(const WideString& name, TImageList& list) override {
      if (name.size() < 4 || name.substr(name.size() - 4) != u".txt") return -1;
      if (list.Count() == 0) list.Add(TBitmap(list.Width(), list.Height()));
      return 0;
    }
  };
  SysIcons().SetProvider(std::make_shared<OneIcon>());
  EXPECT_EQ(Measure(u"<IMG SRC=\"SSYS:a.txt\">").x, 16);
  EXPECT_EQ(Measure(u"<IMG SRC=\"LSYS:a.txt\">").x, 32);
  EXPECT_EQ(Measure(u"<IMG SRC=\"LSYS:a.txt\">").y, 32);
  EXPECT_EQ(Measure(u"<IMG SRC=\"SSYS:0\">").x, 16);
  EXPECT_EQ(Measure(u"<IMG SRC=\"SSYS:a.doc\">").x, 0);
  SysIcons().SetProvider(nullptr);

  // resources by name
  TBitmap res(12, 6);
  const TBytes bmp = res.SaveToBytes();
  RegisterResource(kMainModule, u"BITMAP", u"HTMLTESTPIC",
                   std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
  EXPECT_EQ(Measure(u"<IMG SRC=\"RES://HtmlTestPic\">").x, 12);
  EXPECT_EQ(Measure(u"<IMG SRC=\"RES://Missing\">").x, 0);

  // files: local pictures only; a missing or unusable one draws nothing
  const fs::path dir = ctltest::TempDir("img");
  TBitmap pic(10, 5);
  TPicture p;
  p.SetGraphic(std::make_unique<TBitmap>(pic));
  p.SaveToFile(Utf8ToWide((dir / "p.png").string()));
  { std::ofstream(dir / "notapicture.png") << "plain text, no picture"; }
  const WideString file = Utf8ToWide((dir / "p.png").string());
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://" + file + u"\">").x, 10);
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://" + file + u"\" WIDTH=\"30\" HEIGHT=\"40\">").x, 30);
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://" + file + u"\" WIDTH=\"30\" HEIGHT=\"40\">").y, 40);
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://" + file + u"\" WIDTH=\"30\">").x, 10);
  // A bare SRC followed by the attribute again takes the later one's value (the form of the XML
  // data documents' pictures); a bare one followed by another attribute still reads as empty.
  EXPECT_EQ(Measure(u"<IMG SRC src=\"FILE://" + file + u"\">").x, 10);
  EXPECT_EQ(Measure(u"<IMG SRC=x ALT=\"FILE://" + file + u"\">").x, 0);
  EXPECT_EQ(Measure(u"<IMG XSRC src=\"FILE://" + file + u"\">").x, 10);
  EXPECT_EQ(Measure(u"<IMG SRC=x XSRC=\"FILE://" + file + u"\">").x, 0);
  EXPECT_EQ(Measure(u"a<IMG SRC=\"FILE:///no/such/file.png\">b").x, 16);
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://" + Utf8ToWide((dir / "notapicture.png").string()) + u"\">").x, 0);
  EXPECT_EQ(Measure(u"<IMG SRC=\"FILE://http://example.invalid/p.png\">").x, 0);
  EXPECT_EQ(LoadHtmlImageFile(u"//server/share/p.png"), nullptr);
  EXPECT_EQ(LoadHtmlImageFile(u"ftp:p.png"), nullptr);
  EXPECT_NE(LoadHtmlImageFile(file), nullptr);
  // a missing file draws nothing at all
  QImage img(60, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    TCanvas c(&img);
    WideString a, s;
    int32_t x, y;
    RenderHtmlText(c, u"<IMG SRC=\"FILE:///no/such/file.bmp\">", Rect(0, 0, 60, 20), nullptr, 0, 0, false, false,
                   false, false, true, true, 1.0, clBlue, a, s, x, y);
    c.ReleasePainter();
  }
  for (int yy = 0; yy < 20; ++yy)
    for (int xx = 0; xx < 60; ++xx) ASSERT_EQ(img.pixel(xx, yy) & 0xFFFFFF, 0xFFFFFFu);
  fs::remove_all(dir);
}

// A picture file drawn leaves out the colour of its top-left pixel.
TEST_F(Html, FileImageIsTransparentByItsTopLeftPixel) {
  const fs::path dir = ctltest::TempDir("transparent");
  TBitmap pic(4, 4);
  pic.Canvas().FillRectWith(Rect(0, 0, 4, 4), clLime);
  pic.Canvas().FillRectWith(Rect(1, 1, 3, 3), clRed);
  pic.SaveToFile(Utf8ToWide((dir / "p.bmp").string()));
  for (bool blink : {false, true}) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    {
      TCanvas c(&img);
      c.SetMeasurer(std::make_shared<TFixedTextMeasurer>());
      WideString a, s;
      int32_t x, y;
      RenderHtmlText(c, u"<IMG SRC=\"FILE://" + Utf8ToWide((dir / "p.bmp").string()) + u"\">", Rect(0, 0, 10, 10),
                     nullptr, 0, 0, false, false, false, false, blink, true, 1.0, clBlue, a, s, x, y);
      c.ReleasePainter();
    }
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x0000FFu) << blink;  // the background shows through
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0xFF0000u) << blink;  // red from the picture
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFF, 0x0000FFu) << blink;
  }
  fs::remove_all(dir);
}

// Colours: FONT BGCOLOR fills the text cells, P BGCOLOR the line's band; Selected skips them.
TEST_F(Html, BackgroundColoursAndSelection) {
  auto render = [](const WideString& text, bool selected) {
    QImage img(100, 32, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.SetMeasurer(std::make_shared<TFixedTextMeasurer>());
    WideString a, s;
    int32_t x, y;
    RenderHtmlText(c, text, Rect(0, 0, 100, 32), nullptr, 0, 0, false, false, false, selected, true, true, 1.0,
                   clBlue, a, s, x, y);
    c.ReleasePainter();
    EXPECT_EQ(c.Brush().Color(), clWhite);  // the brush is restored
    return img;
  };
  QImage a = render(u"<FONT BGCOLOR=\"#00FF00\">ab</FONT>cd", false);
  EXPECT_EQ(a.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(a.pixel(20, 1) & 0xFFFFFF, 0xFFFFFFu);  // after </FONT> the text is clear again
  EXPECT_EQ(render(u"<FONT BGCOLOR=\"#00FF00\">ab</FONT>", true).pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  QImage p = render(u"<P BGCOLOR=\"clYellow\">x</P>y", false);
  EXPECT_EQ(p.pixel(90, 5) & 0xFFFFFF, 0xFFFF00u);   // the whole band of the first line
  EXPECT_EQ(p.pixel(90, 20) & 0xFFFFFF, 0xFFFFFFu);  // </P> ends it
  QImage b = render(u"<BODY BGCOLOR=\"00FFFF\">x", false);
  EXPECT_EQ(b.pixel(99, 31) & 0xFFFFFF, 0x00FFFFu);
  QImage hr = render(u"a<HR>b", false);
  EXPECT_EQ(hr.pixel(50, 17) & 0xFFFFFF, 0u);  // the rule 1 px below the first line
}

TEST(HtmlColors, NamesAndHex) {
  EXPECT_EQ(ColorFromName(u"clRed"), 0x0000FF);
  EXPECT_EQ(ColorFromName(u"CLBTNFACE"), static_cast<TColor>(0xFF00000F));
  EXPECT_EQ(ColorFromName(u"clInfoBk"), static_cast<TColor>(0xFF000018));
  EXPECT_EQ(ColorFromName(u"red"), 0);
  EXPECT_EQ(ColorFromHex(u"#ff0000"), 0x0000FF);
  EXPECT_EQ(ColorFromHex(u"#0080FF"), 0xFF8000);
  EXPECT_EQ(ColorFromHex(u"#red"), clWindow);
  EXPECT_EQ(ColorFromHex(u"#12345"), clWindow);
  EXPECT_EQ(ColorFromHex(u"123456"), clWindow);
}

// FONT COLOR: "red" is neither a name (which starts with "c") nor hexadecimal: the window colour.
TEST_F(Html, FontColourValues) {
  auto inkOf = [](const WideString& text) {
    QImage img(40, 16, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    TCanvas c(&img);
    c.SetMeasurer(std::make_shared<TFixedTextMeasurer>());
    c.Font().SetStyle(fsBold);
    c.Font().SetSize(10);
    WideString a, s;
    int32_t x, y;
    RenderHtmlText(c, text, Rect(0, 0, 40, 16), nullptr, 0, 0, false, false, false, false, true, true, 1.0, clBlue,
                   a, s, x, y);
    c.ReleasePainter();
    // the most saturated ink pixel
    QRgb best = qRgb(1, 2, 3);
    int score = -1;
    for (int yy = 0; yy < 16; ++yy)
      for (int xx = 0; xx < 40; ++xx) {
        QRgb px = img.pixel(xx, yy);
        int sc = std::abs(qRed(px) - 1) + std::abs(qGreen(px) - 2) + std::abs(qBlue(px) - 3);
        if (sc > score) { score = sc; best = px; }
      }
    return best & 0xFFFFFF;
  };
  EXPECT_EQ(inkOf(u"<FONT COLOR=\"clRed\">MM"), 0xFF0000u);
  EXPECT_EQ(inkOf(u"<FONT COLOR=\"#ff0000\">MM"), 0xFF0000u);
  EXPECT_EQ(inkOf(u"<FONT COLOR=\"red\">MM"), 0xFFFFFFu);  // the window colour is white
  EXPECT_EQ(inkOf(u"<A HREF=\"x\">MM"), 0x0000FFu);         // the link colour
}

TEST(HtmlText, HTMLToTextW) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"a<br>b<X>c<>d", u"a\r\nbc<>d"},
      {u"<B>bold</B> and <i>it</i>", u"bold and it"},
      {u"x<HR>y<Br>z", u"x\r\ny\r\nz"},
      {u"a<b", u"a<b"},
      {u"a<b>c<d", u"ac<d"},
      {u"", u""},
      {u"&lt;kept&gt;", u"&lt;kept&gt;"},
      {u"\u00e9t\u00e9 <B>\u4e2d</B>", u"\u00e9t\u00e9 \u4e2d"},
  };
  for (const Case& c : cases) EXPECT_EQ(HTMLToTextW(c.in), WideString(c.out)) << WideToUtf8(c.in);
}

TEST(HtmlText, HrefAndImageSources) {
  WideString v;
  EXPECT_TRUE(ExtractHref(u"<A HREF=\"http://a/b\">x</A>", v));
  EXPECT_EQ(v, u"http://a/b");
  EXPECT_FALSE(ExtractHref(u"<A HREF=\"open", v));
  EXPECT_FALSE(ExtractHref(u"<A>", v));
  EXPECT_TRUE(ExtractImageSrc(u"<img Src=\"FILE://c:\\x.bmp\">", v));
  EXPECT_EQ(v, u"FILE://c:\\x.bmp");
  // the value at the SRC attribute is replaced, wide text kept
  WideString t = u"<IMG ALT=\"a.png\" SRC=\"a.png\"> \u4e2d\u6587";
  EXPECT_EQ(ReplaceImageSrc(t, u"", u"FILE://\u00e9.png"), 1);
  EXPECT_EQ(t, u"<IMG ALT=\"a.png\" SRC=\"FILE://\u00e9.png\"> \u4e2d\u6587");
  WideString none = u"<B>x</B>";
  EXPECT_EQ(ReplaceImageSrc(none, u"", u"y"), 0);
  EXPECT_EQ(none, u"<B>x</B>");
}

// Tags and entities in bulk stay bounded: deep UL nesting, many R tags and huge numbers.
TEST_F(Html, BoundedNestingAndNumbers) {
  WideString deep;
  for (int i = 0; i < 1000; ++i) deep += u"<UL><R A=\"45\">";
  deep += u"<LI>x";
  Layout l = Measure(deep, 100000);
  EXPECT_EQ(l.x, 32 * 12 + 8);  // the indent stops at 32 levels
  EXPECT_EQ(Measure(u"a<IND X=\"99999999999\">b", 100000).x, 32767 + 8);
  EXPECT_EQ(Measure(u"<FONT SIZE=\"100000\">a").y, 800);
  EXPECT_EQ(canvas_.Font().Size(), 8);  // the font is restored
  EXPECT_EQ(canvas_.Font().Escapement(), 0);
}

// Golden images of a mixed paragraph at 100 % and 200 %: bold, italic, underline, colours, a
// link, bullets and an image.
TEST_F(Html, GoldenMixedParagraph) {
  TImageList list(16, 16);
  TBitmap icon(16, 16);
  icon.Canvas().FillRectWith(Rect(0, 0, 16, 16), clNavy);
  icon.Canvas().FillRectWith(Rect(4, 4, 12, 12), clYellow);
  list.Add(icon);
  const WideString text =
      u"<B>Bold</B>, <I>italic</I> and <U>underlined</U> text in <FONT COLOR=\"clRed\">red</FONT>, "
      u"<FONT COLOR=\"#008000\" BGCOLOR=\"#FFFF80\">green on yellow</FONT> and a <A HREF=\"x\">link</A>.<BR>"
      u"<UL><LI>first <IMG SRC=\"IDX:0\" ALIGN=\"MIDDLE\"> item<LI>second <S>struck</S></UL><HR>"
      u"<P ALIGN=\"RIGHT\">H<SUB>2</SUB>O and x<SUP>2</SUP></P><SHAD>shadow</SHAD><BR>"
      u"<P ALIGN=\"LEFT\" BGCOLOR=\"clSilver\">paragraph</P>";
  for (int zoom : {100, 200}) {
    const int32_t w = 260 * zoom / 100, h = 150 * zoom / 100;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      TCanvas c(&img);
      c.Font().SetName(u"Tahoma");
      c.Font().SetPixelsPerInch(96 * zoom / 100);
      c.Font().SetSize(9);
      WideString a, s;
      int32_t x, y;
      RenderHtmlText(c, text, Rect(4, 4, w - 4, h - 4), &list, 0, 0, false, false, zoom != 100, false, true, true,
                     zoom / 100.0, clBlue, a, s, x, y);
      c.ReleasePainter();
    }
    const std::string diff = ctltest::CompareGolden(img, "html_mixed_" + std::to_string(zoom) + ".png");
    EXPECT_TRUE(diff.empty()) << diff;
  }
}
