// The RTF exporter over the fixture grid: the file against its golden, the reserved places
// (font table, colour table, paper width), the scale of a wide table, the text rules, and the
// file read back by an independent reader.
#include "OB_RTF.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "GuiGraphic.h"

#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "QELDoc.h"

namespace dozo {
namespace {

using namespace exporttest;

struct RTF : ::testing::Test {
  TTempFolder dir{"rtf"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }
  std::string Export(TobCustomDBGrid& grid, const std::string& name) {
    const std::string out = dir.File(name);
    ExportTo(grid, std::make_unique<TobGridExportRTF>(), out);
    return ReadFile(out);
  }
};

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Walks the groups: every unescaped "{" has its "}", and the document is one group.
::testing::AssertionResult BracesBalance(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return ::testing::AssertionFailure() << "a } without its { at " << i;
    if (depth == 0 && i + 1 < rtf.size()) return ::testing::AssertionFailure() << "the document ends at " << i;
  }
  if (depth != 0) return ::testing::AssertionFailure() << depth << " groups left open";
  return ::testing::AssertionSuccess();
}

// The text of the seven digits after "\paperw".
std::string PaperWidth(const std::string& rtf) {
  const size_t at = rtf.find("\\paperw");
  return at == std::string::npos ? std::string() : rtf.substr(at + 7, 7);
}

TEST_F(RTF, TheFixtureMatchesItsGoldenWithItsReservedPlacesFilledIn) {
  TExportGrid fixture(data);
  const std::string rtf = Export(fixture.Grid(), "sales.rtf");
  EXPECT_TRUE(MatchesGolden(rtf, "sales.rtf"));
  ASSERT_EQ(rtf.rfind("{\\rtf1 \\deff0 {\\fonttbl", 0), 0u);
  // The font table keeps the 513 bytes reserved for it whatever fonts were used.
  const size_t fonts = rtf.find("{\\fonttbl") + 9;
  EXPECT_EQ(rtf.find("{\\colortbl") - fonts, 513u);
  EXPECT_EQ(rtf.substr(fonts, 3), "\\f0");
  EXPECT_EQ(rtf[fonts + 512], '\n');
  // White is entry 0, black entry 1.
  EXPECT_NE(rtf.find("{\\colortbl\\red255\\green255\\blue255;\\red0\\green0\\blue0;"), std::string::npos);
  EXPECT_TRUE(BracesBalance(rtf));
  // Every \row ends a row that \trowd began, and each row's cells have their definitions.
  EXPECT_EQ(Count(rtf, "\\trowd"), Count(rtf, "\\row"));
  EXPECT_EQ(Count(rtf, "\\cellx"), Count(rtf, "\\cell "));
  EXPECT_EQ(rtf.back(), '}');
}

TEST_F(RTF, ANarrowGridKeepsTheLetterWidthAndAWideOneIsScaledToFit) {
  TExportGrid fixture(data, false);
  // Widths beyond the window's are allowed.
  fixture.Grid().SetSizingMode(smNone);
  for (TobgVerticalBar* bar : fixture.Grid().Cols) bar->SetWidth(20);
  fixture.Grid().UpdateLayout();
  EXPECT_EQ(PaperWidth(Export(fixture.Grid(), "narrow.rtf")), "0012240");

  // The note alone on the second line of the first band makes it 1,800 units wide; the second
  // band's two columns of 100 follow it: the table is 2,000 units wide.
  for (TobgVerticalBar* bar : fixture.Grid().Cols) bar->SetWidth(100);
  fixture.Col("Note").SetWidth(1800);
  fixture.Grid().UpdateLayout();
  const std::string rtf = Export(fixture.Grid(), "wide.rtf");
  EXPECT_EQ(PaperWidth(rtf), "0031600");
  // 14 twips a unit: the widest rows end at 28,000 twips, and no cell lies beyond.
  EXPECT_NE(rtf.find("\\cellx28000 "), std::string::npos);
  std::regex cellx("\\\\cellx([0-9]+) ");
  int most = 0;
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), cellx); it != std::sregex_iterator(); ++it)
    most = std::max(most, std::stoi((*it)[1]));
  EXPECT_EQ(most, 28000);
  EXPECT_TRUE(BracesBalance(rtf));
}

TEST_F(RTF, TextsAreEscapedAndCharactersAboveAsciiCarryTheirCode) {
  std::vector<TSaleRow> rows = SaleRows();
  rows.push_back({"West", "a{b}c\\d", 1, "caf\xe9 {x}", "", 0});
  WriteSalesFile(data, rows);
  TExportGrid fixture(data, false, 3, false);
  fixture.Col("Note").SetUseWideText(true);
  const std::string rtf = Export(fixture.Grid(), "escaped.rtf");
  // An 8-bit text keeps its bytes; a wide one gives each character above ASCII its code first.
  EXPECT_NE(rtf.find("a\\{b\\}c\\\\d"), std::string::npos);
  EXPECT_NE(rtf.find("caf\\u233\xe9 \\{x\\}"), std::string::npos);
  EXPECT_TRUE(BracesBalance(rtf));
  // The title panel's markup is stripped: its text never reaches the file as a tag.
  EXPECT_EQ(rtf.find("<Stock>"), std::string::npos);
}

TEST(RTFText, TheRulesOfWideText) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"plain", "plain"},
      {u"{}\\", "\\{\\}\\\\"},
      {u"\u00e9", "\\u233\xe9"},
      // Readers take the code as a signed 16-bit number; a character without a code-page form
      // gets the code page's substitute.
      {u"\u8000", "\\u-32768?"},
      {u"<b>bold</b>", "bold"},
  };
  for (const auto& c : cases) EXPECT_EQ(RTFWideText(c.in), c.out);
  EXPECT_EQ(RTFText("a{b}\\"), "a\\{b\\}\\\\");
}

TEST(RTFTables, ColoursFillTheTableInOrderOfFirstUseAndFontsByName) {
  TobGridToRTF rtf;
  rtf.Colors.fill(clWhite);
  EXPECT_EQ(rtf.ColorIndex(clBlack), 1);
  EXPECT_EQ(rtf.ColorIndex(clWhite), 0);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rtf.ColorIndex(TColor(0x000010 + i)), 2 + i);
  EXPECT_EQ(rtf.ColorIndex(TColor(0x000010)), 2);
  // The 33rd distinct colour has no entry left.
  EXPECT_EQ(rtf.ColorIndex(TColor(0x123456)), 0);
  TFont a, b;
  a.SetName(u"Times New Roman");
  b.SetName(u"Courier New");
  EXPECT_EQ(rtf.FontIndex(a), 0);
  EXPECT_EQ(rtf.FontIndex(b), 1);
  EXPECT_EQ(rtf.FontIndex(a), 0);
  const AnsiString table = rtf.FontTableText();
  EXPECT_EQ(table.size(), 513u);
  EXPECT_EQ(table.rfind("\\f0\\froman Times New Roman;\\f1\\fmodern Courier New;}", 0), 0u);
}

TEST_F(RTF, FontSizesAndColoursOfCells) {
  TExportGrid fixture(data, false, 3, false);
  TFont small(fixture.Grid().Font());
  small.SetSize(10);
  small.SetColor(TColor(0x0000FF));
  fixture.Col("Product").SetFont(small);
  const std::string rtf = Export(fixture.Grid(), "fonts.rtf");
  EXPECT_NE(rtf.find("\\fs20"), std::string::npos);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  EXPECT_EQ(rtf.find("\\fs24"), std::string::npos);
}

TEST_F(RTF, AnIndependentReaderFindsTheCellTextsInRowOrder) {
  const std::string unrtf = FindTool("unrtf"), xmllint = FindTool("xmllint");
  if (unrtf.empty() || xmllint.empty()) GTEST_SKIP() << "unrtf or xmllint is not installed";
  TExportGrid fixture(data, false, 3, false);
  const std::string file = dir.File("read.rtf");
  ExportTo(fixture.Grid(), std::make_unique<TobGridExportRTF>(), file);
  int status = 0;
  RunCommand(unrtf + " --html '" + file + "' > '" + dir.File("read.html") + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  const std::string text =
      RunCommand(xmllint + " --html --xpath 'string(//body)' '" + dir.File("read.html") + "' 2>/dev/null", &status);
  size_t at = 0;
  for (const TSaleRow& r : SaleRows()) {
    for (const char* cell : {r.Region, r.Product}) {
      const size_t found = text.find(cell, at);
      ASSERT_NE(found, std::string::npos) << cell << " after " << at << " in " << text;
      at = found;
    }
  }
}

TEST(RTFPicture, A2x2BitmapIsAMetafileWithItsBitmapInHex) {
  TBitmap bitmap(2, 2);
  const TBytes bmp = bitmap.SaveToBytes();
  ASSERT_EQ(bmp.size(), 70u);  // 14 + 40 + two rows of 8 bytes
  std::string dib;
  for (size_t i = 14; i < bmp.size(); ++i) {
    static const char* digits = "0123456789ABCDEF";
    dib += digits[bmp[i] >> 4];
    dib += digits[bmp[i] & 0xF];
  }
  const std::string expected =
      "{\\pict\\wmetafile8\\picw53\\pich53 \\picbmp\\picbpp4\r\n"
      "010009000003" "4E000000" "0000" "2A000000" "0000"
      "050000000b0200000000"
      "050000000c02" "0200" "0200"
      "05000000090200000000"
      "050000000102ffffff00"
      "0400000007010300"
      "2A000000" "430f2000cc000000" "0200" "0200" "00000000" "0200" "0200" "00000000" "\r\n" +
      dib + "\r\n030000000000}\r\n";
  EXPECT_EQ(RTFPictureText(bmp, 2, 2), expected);
  // Extents go to the nearest integer, halves to even: 16 x 26.46875 = 423.5, 48 x it = 1270.5.
  EXPECT_NE(RTFPictureText(bmp, 16, 48).find("\\picw424\\pich1270 "), std::string::npos);
}

TEST(RTFPicture, ALongBitmapIsWrittenSixtyFourBytesALine) {
  TBitmap bitmap(30, 1);  // 90 bytes of pixels padded to 92, after the 40-byte header
  const std::string text = RTFPictureText(bitmap.SaveToBytes(), 30, 1);
  size_t line = text.find("00000000\r\n", text.find("cc000000")) + 10;
  std::vector<size_t> lengths;
  for (size_t end; (end = text.find("\r\n", line)) != std::string::npos; line = end + 2) lengths.push_back(end - line);
  // 132 bytes: two full lines, then 4 bytes, then the end record.
  EXPECT_EQ(lengths, (std::vector<size_t>{128, 128, 8, 13}));
  EXPECT_EQ(text.substr(text.size() - 15), "030000000000}\r\n");
}

TEST_F(RTF, TheMetafileOfAPictureCellReadsBackAsItsPicture) {
  const std::string wmf2svg = FindTool("wmf2svg");
  if (wmf2svg.empty()) GTEST_SKIP() << "wmf2svg is not installed";
  TExportGrid fixture(data, false, 3, false);
  const std::string rtf = Export(fixture.Grid(), "pictures.rtf");
  // The fixture's pictures are 6 x 4: the first picture cell's metafile, hex to bytes.
  const size_t at = rtf.find("\\picbpp4\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(rtf.find("\\picw159\\pich106 "), std::string::npos);
  std::string bytes;
  for (size_t i = at + 10; i + 1 < rtf.size() && rtf[i] != '}'; ++i) {
    if (rtf[i] == '\r' || rtf[i] == '\n') continue;
    bytes += char(std::stoi(rtf.substr(i, 2), nullptr, 16));
    ++i;
  }
  const std::string wmf = dir.File("picture.wmf");
  { std::ofstream(wmf, std::ios::binary) << bytes; }
  int status = 0;
  RunCommand(wmf2svg + " -o '" + dir.File("picture.svg") + "' '" + wmf + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(ReadFile(dir.File("picture.svg")).find("<svg width=\"6\" height=\"4\""), std::string::npos);
  EXPECT_TRUE(BracesBalance(rtf));
}

}  // namespace
}  // namespace dozo
