// Files of the writer read back by the usual PDF readers, with the real font engine (the fonts
// the tests see are the DejaVu faces of scripts/test-fonts.conf).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "GuiFontEngine.h"
#include "OB_PDF.h"
#include "PdfTestSupport.h"

namespace dozo {
namespace {

using namespace pdftest;

TFont MakeFont(const char16_t* name, TFontStyles style = 0, TFontCharset charset = DEFAULT_CHARSET,
               int32_t size = 10, TColor color = clBlack) {
  TFont f;
  f.SetName(name);
  f.SetStyle(style);
  f.SetCharset(charset);
  f.SetSize(size);
  f.SetColor(color);
  return f;
}

class PdfReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_shared<GuiFontEngine>();
    SetFontEngine(engine);
    folder = TestFolder();
  }
  // Saves through a file stream, as the exporters do.
  std::string Save(TobPDFFile& file, const std::string& name) {
    std::string path = folder + "/" + name;
    {
      TFileStream out(Utf8ToWide(path), fmCreate);
      file.SaveToStream(out, true);
    }
    return path;
  }
  void Need(const std::string& tool) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  void Check(const std::string& path) {
    if (!HaveTool("qpdf")) return;
    TRun r = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
  TPinnedWorld world;  // clock and measurer; its fake engine is replaced
  std::shared_ptr<GuiFontEngine> engine;
  std::string folder;
};

// pdffonts: name, type, encoding and "emb" of each kind of font.
TEST_F(PdfReaders, PdffontsShowsTypeEmbeddingAndEncoding) {
  Need("pdffonts");
  struct Case { bool embed; TFont font; const char* name; const char* type; const char* encoding; const char* emb; };
  std::vector<Case> cases = {
      {false, MakeFont(u"Arial"), "Arial", "TrueType", "WinAnsi", "no"},
      {true, MakeFont(u"Arial"), "Arial", "TrueType", "WinAnsi", "yes"},
      {true, MakeFont(u"Times New Roman", fsBold, RUSSIAN_CHARSET), "Times New Roman,Bold", "TrueType",
       "Custom", "yes"},
      {false, MakeFont(u"Arial", 0, BALTIC_CHARSET), "Arial", "TrueType", "Standard", "no"},
      {false, MakeFont(u"Arial", fsItalic, CHINESEBIG5_CHARSET), "Arial,Italic", "CID TrueType", "ETenms-B5-H", "no"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    TobPDFFile file(c.embed, true);
    file.NewPage()->DrawText(AnsiString("Fonts"), 0, paLeft, c.font, 20, 200, 0);
    std::string path = Save(file, "fonts" + std::to_string(i) + ".pdf");
    Check(path);
    TRun r = RunTool("pdffonts '" + path + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(r.output);
    std::string header, rule, row;
    std::getline(lines, header);
    std::getline(lines, rule);
    std::getline(lines, row);
    // Columns by the header's positions.
    auto col = [&](const char* title, const char* next) {
      size_t a = header.find(title), b = next ? header.find(next) : std::string::npos;
      std::string v = row.substr(a, b == std::string::npos ? std::string::npos : b - a);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    };
    EXPECT_EQ(col("name", "type"), c.name) << i << "\n" << r.output;
    EXPECT_EQ(col("type", "encoding"), c.type) << i << "\n" << r.output;
    EXPECT_EQ(col("encoding", "emb"), c.encoding) << i << "\n" << r.output;
    EXPECT_EQ(col("emb", "sub"), c.emb) << i << "\n" << r.output;
  }
}

TEST_F(PdfReaders, ExtractedFontIsTheSourceFile) {
  Need("mutool");
  TobPDFFile file(true, true);
  TFont bold = MakeFont(u"Arial", fsBold);
  file.NewPage()->DrawText(AnsiString("Embedded"), 0, paLeft, bold, 20, 200, 0);
  std::string path = Save(file, "embedded.pdf");
  Check(path);
  TRun r = RunTool("cd '" + folder + "' && mutool extract embedded.pdf");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string extracted;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("font-", 0) == 0) extracted = ReadFile(e.path().string());
  ASSERT_FALSE(extracted.empty()) << r.output;
  std::string source;
  int32_t index = 0;
  ASSERT_TRUE(engine->ResolveFile(bold, source, index));
  EXPECT_EQ(extracted, ReadFile(source)) << source;
}

TEST_F(PdfReaders, PdftotextFindsTheTextsAndTheFooters) {
  Need("pdftotext");
  TobPDFFile file(false, true);
  file.PageNumbers = true;
  for (int p = 1; p <= 3; ++p) {
    TobPDFPage* page = file.NewPage();
    page->DrawCell("Region North " + std::to_string(p), 0, clWhite, clBlack, 2, 2, paLeft, MakeFont(u"Arial"), 20,
                   300, 0);
    page->DrawTextLines({"first line", "second (line)"}, 0, paLeft, MakeFont(u"Times New Roman"), 60, 300, 40);
  }
  std::string path = Save(file, "text.pdf");
  Check(path);
  TRun r = RunTool("pdftotext -layout '" + path + "' -");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  for (const char* want : {"Region North 1", "Region North 3", "first line", "second (line)", "Page 1 of 3",
                           "Page 2 of 3", "Page 3 of 3"})
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
}

TEST_F(PdfReaders, InlinePictureIsAJpegOfItsSize) {
  Need("pdfimages");
  TobPDFFile file(false, true);
  TBitmap picture(100, 50);
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(Rect(0, 0, 50, 50));
  file.NewPage()->DrawImage(picture, 10, 10);
  std::string path = Save(file, "image.pdf");
  Check(path);
  TRun list = RunTool("pdfimages -list '" + path + "'");
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(std::regex_search(list.output, std::regex(R"(\n\s*1\s+0\s+image\s+100\s+50\s+rgb\s+3\s+8\s+jpeg)")))
      << list.output;
  TRun extract = RunTool("cd '" + folder + "' && pdfimages -j image.pdf img");
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  ASSERT_TRUE(std::filesystem::exists(folder + "/img-000.jpg")) << extract.output;
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  TRun decoded = RunTool("djpeg -pnm '" + folder + "/img-000.jpg' > '" + folder + "/img.ppm'");
  ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
  std::string ppm = ReadFile(folder + "/img.ppm");
  EXPECT_EQ(ppm.substr(0, 10), "P6\n100 50\n");
}

struct TPixmap {
  int width = 0, height = 0;
  std::string data;
  uint32_t At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
  }
};

TPixmap ReadPpm(const std::string& bytes) {
  TPixmap p;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  p.data = bytes.substr(static_cast<size_t>(in.tellg()));
  return p;
}

TEST_F(PdfReaders, RenderedPageShowsTheBoxBorderAndTextWhereDrawn) {
  Need("pdftoppm");
  TobPDFFile file(true, true);
  TobPDFPage* page = file.NewPage();
  // The whole page grey: "0.75" is 191 of 255.
  page->DrawRect(-59, -84, clSilver, clNone, 1123, 793);
  TFont red = MakeFont(u"Arial", fsBold, DEFAULT_CHARSET, 20, clRed);
  page->DrawCell(AnsiString("HELLO"), 100, clWhite, clBlack, 2, 2, paLeft, red, 40, 300, 100);
  std::string path = Save(file, "render.pdf");
  Check(path);
  TRun r = RunTool("pdftoppm -r 96 -f 1 -l 1 '" + path + "' '" + folder + "/page'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string out;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".ppm") out = ReadFile(e.path().string());
  TPixmap pix = ReadPpm(out);
  ASSERT_EQ(pix.width, 794);  // 595 points at 96 pixels per inch
  ASSERT_EQ(pix.height, 1123);
  // The box: x 120..345 pt and y 138..168 pt from the top, which are 160..460 and 184..224 pixels.
  EXPECT_EQ(pix.At(100, 100), 0xBFBFBFu);  // the page
  EXPECT_EQ(pix.At(440, 200), 0xFFFFFFu);  // inside the box, right of the text
  auto dark = [](uint32_t c) { return ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90; };
  EXPECT_TRUE(dark(pix.At(300, 184)) || dark(pix.At(300, 183))) << std::hex << pix.At(300, 184);
  EXPECT_TRUE(dark(pix.At(160, 204)) || dark(pix.At(159, 204))) << std::hex << pix.At(160, 204);
  EXPECT_TRUE(dark(pix.At(300, 224)) || dark(pix.At(300, 223))) << std::hex << pix.At(300, 224);
  int redPixels = 0;
  for (int y = 186; y < 223; ++y)
    for (int x = 162; x < 300; ++x) {
      uint32_t c = pix.At(x, y);
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60) ++redPixels;
    }
  EXPECT_GT(redPixels, 100);
  // No red outside the text's box.
  for (int y = 230; y < 300; ++y)
    for (int x = 160; x < 460; x += 3) ASSERT_EQ(pix.At(x, y), 0xBFBFBFu) << x << "," << y;
}

TEST_F(PdfReaders, ArialThroughTheSystemConfigurationIsEmbeddedAsItsTwin) {
  Need("pdffonts");
  const char* twin = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!std::filesystem::exists(twin) || !std::filesystem::exists("/etc/fonts/fonts.conf"))
    GTEST_SKIP() << "fonts-liberation2 or the system's fontconfig configuration is not installed";
  auto system = std::make_shared<GuiFontEngine>("/etc/fonts/fonts.conf");
  TobPDFFile file(true, true);
  file.SetFontEngine(system);
  file.NewPage()->DrawText(AnsiString("Arial"), 0, paLeft, MakeFont(u"Arial"), 20, 200, 0);
  std::string path = Save(file, "arial.pdf");
  Check(path);
  TRun r = RunTool("pdffonts '" + path + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(\nArial\s+TrueType\s+WinAnsi\s+yes\s+no)"))) << r.output;
  if (!HaveTool("mutool")) return;
  TRun x = RunTool("cd '" + folder + "' && mutool extract arial.pdf");
  ASSERT_EQ(x.exitCode, 0) << x.output;
  std::string extracted;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("font-", 0) == 0) extracted = ReadFile(e.path().string());
  EXPECT_EQ(extracted, ReadFile(twin));
}

TEST_F(PdfReaders, ScreenMeasurerPlacesRightAlignedTextInsideItsBox) {
  Need("pdftotext");
  SetDefaultTextMeasurer(nullptr);  // the screen's own font metrics, as in the application
  TobPDFFile file(false, true);
  TFont font = MakeFont(u"Arial", 0, DEFAULT_CHARSET, 12);
  int32_t width = file.Measure().Canvas().TextWidth(u"Total 1,234.50");
  EXPECT_GT(width, 50);
  file.NewPage()->DrawText(AnsiString("Total 1,234.50"), 0, paRight, font, 20, 400, 0);
  std::string pdf = ContentOf(file);
  // Right-aligned: starts at X(400 - the text's width at 12 points).
  file.Measure().Canvas().SetFont(file.Fonts[0]->Font);
  int32_t tw = file.TextWidth("Total 1,234.50");
  EXPECT_NE(pdf.find("BT\r\n" + std::to_string(PixelsToPoints(400 - tw + 59)) + " 764 Td (Total 1,234.50) Tj ET"),
            std::string::npos)
      << pdf;
  std::string path = Save(file, "screen.pdf");
  TRun r = RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(r.output.find("Total 1,234.50"), std::string::npos) << r.output;
}

TEST_F(PdfReaders, BrokenFontFileBecomesHelvetica) {
  auto broken = std::make_shared<GuiFontEngine>();
  broken->UseFontBytes({'O', 'T', 'T', 'O', 0, 0, 0, 0});
  TobPDFFile file(true, true);
  file.SetFontEngine(broken);
  file.NewPage()->DrawText(AnsiString("text"), 0, paLeft, MakeFont(u"Arial", fsBold), 20, 200, 0);
  ASSERT_EQ(file.Fonts.size(), 1u);
  EXPECT_EQ(file.Fonts[0]->Font.Name(), u"Helvetica");
  std::string path = Save(file, "broken.pdf");
  Check(path);
  std::string pdf = ReadFile(path);
  WalkXref(pdf);
  EXPECT_NE(pdf.find("/BaseFont /Helvetica\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\r\nnull\r\nendobj\r\n"), std::string::npos);
}

}  // namespace
}  // namespace dozo
