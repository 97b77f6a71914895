// The saved document: its bytes outside the streams, the numbering of its objects, the
// cross-reference table, the font objects and the footer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "OB_PDF.h"
#include "PdfTestSupport.h"
#include "RtlStrings.h"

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

// A table of documents: pages, fonts, embedding, character sets, footers, a failing font.
struct DocCase {
  const char* name;
  bool embed;
  bool footer;
  int pages;
  std::vector<TFont> fonts;  // one text per font on every page, in this order
  const char* firstXrefLine;  // "0 N"
  std::vector<std::pair<std::string, int>> resources;
};

std::vector<DocCase> Cases() {
  return {
      {"empty-page", false, false, 1, {}, "0 6", {}},
      {"one-font", false, false, 1, {MakeFont(u"Arial")}, "0 8", {{"F0", 4}}},
      {"three-pages-three-fonts", false, true, 3,
       {MakeFont(u"Arial"), MakeFont(u"Times New Roman", fsBold, RUSSIAN_CHARSET),
        MakeFont(u"Courier New", fsItalic, BALTIC_CHARSET)},
       "0 16", {{"F0", 4}, {"F2", 6}, {"F4", 8}}},
      {"embedded-two-fonts", true, false, 1, {MakeFont(u"Arial"), MakeFont(u"Arial", fsBold)}, "0 12",
       {{"F0", 4}, {"F3", 7}}},
      {"big5", false, false, 1, {MakeFont(u"MingLiU", 0, CHINESEBIG5_CHARSET)}, "0 8", {{"F0", 4}}},
      {"big5-embedded", true, false, 1, {MakeFont(u"MingLiU", 0, CHINESEBIG5_CHARSET)}, "0 9", {{"F0", 4}}},
      {"failing-font", true, false, 1,
       {MakeFont(u"Arial"), MakeFont(u"Broken Font"), MakeFont(u"Broken File", fsBold), MakeFont(u"Arial", fsItalic)},
       "0 18", {{"F0", 4}, {"F3", 7}, {"F6", 10}, {"F9", 13}}},
      {"footer-without-text", false, true, 3, {}, "0 12", {{"F0", 4}}},
      {"greek-symbol-bitmap", false, false, 1,
       {MakeFont(u"Arial", 0, GREEK_CHARSET), MakeFont(u"Symbol", 0, SYMBOL_CHARSET), MakeFont(u"Bitmap Font")},
       "0 12", {{"F0", 4}, {"F2", 6}, {"F4", 8}}},
  };
}

std::string BuildDocument(const DocCase& c, bool compress) {
  TobPDFFile file(c.embed, true);
  file.PageNumbers = c.footer;
  for (int p = 1; p <= c.pages; ++p) {
    TobPDFPage* page = file.NewPage();
    int32_t y = 0;
    for (const TFont& f : c.fonts) {
      page->DrawCell("Text on page " + std::to_string(p), 0, clWhite, clBlack, 2, 2, paLeft, f, 20, 200, y);
      y += 30;
    }
  }
  return SaveToString(file, compress);
}

class PdfDocumentCases : public ::testing::TestWithParam<DocCase> {
 protected:
  TPinnedWorld world;
};

TEST_P(PdfDocumentCases, SavesTheObjectPlanWithAWalkableTableMatchingTheGolden) {
  const DocCase& c = GetParam();
  std::string pdf = BuildDocument(c, true);
  ASSERT_EQ(pdf.substr(0, 17), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
  size_t xref = pdf.rfind("\r\nxref\r\n") + 2;
  ASSERT_NE(xref, std::string::npos);
  EXPECT_EQ(pdf.substr(xref + 6, std::string(c.firstXrefLine).size() + 2), std::string(c.firstXrefLine) + "\r\n");
  std::vector<int64_t> offsets = WalkXref(pdf);
  EXPECT_EQ(FontResources(pdf), c.resources);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  EXPECT_EQ(Normalized(pdf), Golden(std::string(c.name) + ".pdf.txt", Normalized(pdf)));

  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  std::string path = TestFolder() + "/doc.pdf";
  WriteFile(path, pdf);
  TRun r = RunTool("qpdf --check '" + path + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfDocumentCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (ch == '-') ch = '_';
                           return n;
                         });

class PdfDocument : public ::testing::Test {
 protected:
  TPinnedWorld world;
};

TEST_F(PdfDocument, UncompressedOnePageOneFontEqualsTheGoldenByteForByte) {
  TobPDFFile file(false, false);
  TobPDFPage* page = file.NewPage();
  page->DrawCell("Sales 2025", 10, clSilver, clBlack, 2, 2, paRight, MakeFont(u"Arial", fsBold), 20, 120, 10);
  page->DrawLine(0, 40, 40, 300);
  std::string pdf = SaveToString(file, false);
  EXPECT_EQ(pdf, Golden("one-page-uncompressed.pdf", pdf));
  WalkXref(pdf);
  // Objects: catalog, information, pages, font, descriptor, page, contents.
  EXPECT_NE(pdf.find("xref\r\n0 8\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [6 0 R ]\r\n"), std::string::npos);
}

TEST_F(PdfDocument, CompressedStreamsInflateToTheUncompressedOnes) {
  auto build = [](bool compress) {
    TobPDFFile file(false, true);
    for (int p = 0; p < 2; ++p)
      file.NewPage()->DrawText(AnsiString("Line ") + std::to_string(p), 0, paLeft, MakeFont(u"Arial"), 20, 100, 0);
    file.PageNumbers = true;
    return SaveToString(file, compress);
  };
  std::string packed = build(true), plain = build(false);
  EXPECT_NE(packed.find("/Filter /FlateDecode /Length "), std::string::npos);
  // The uncompressed contents, one after the other.
  std::string inflated, raw;
  for (size_t s = 0; (s = packed.find("/FlateDecode /Length ", s)) != std::string::npos; ++s) {
    size_t n = std::stoul(packed.substr(s + 21));
    size_t l1 = packed.find("/Length1 ", s);
    size_t data = packed.find("stream\r\n", s) + 8;
    std::string body = Inflate(std::string_view(packed).substr(data, n));
    EXPECT_EQ(std::to_string(body.size()), packed.substr(l1 + 9, packed.find(' ', l1 + 9) - l1 - 9));
    EXPECT_EQ(packed.substr(data + n, 11), "\r\nendstream");
    inflated += body;
  }
  for (size_t s = 0; (s = plain.find("<< /Length ", s)) != std::string::npos; ++s) {
    size_t n = std::stoul(plain.substr(s + 11));
    size_t data = plain.find("stream\r\n", s) + 8;
    raw += plain.substr(data, n);
    EXPECT_EQ(plain.substr(data + n, 9), "endstream");
  }
  EXPECT_EQ(inflated, raw);
  EXPECT_NE(raw.find("(Page 2 of 2) Tj ET\r\n"), std::string::npos);
}

TEST_F(PdfDocument, EmptyPageGetsACompressedEmptyStream) {
  TobPDFFile file(false, false);
  file.NewPage();
  std::string pdf = SaveToString(file, true);
  EXPECT_NE(pdf.find("/Length1 0 >>\r\nstream\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [4 0 R ]\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Font <<\r\n>>\r\n"), std::string::npos);
}

TEST_F(PdfDocument, FooterIsCentredNearTheBottomAndAlwaysNamesF0) {
  TobPDFFile file(false, false);
  file.PageNumbers = true;
  TobPDFPage* page = file.NewPage();
  page->DrawText(AnsiString("x"), 0, paLeft, MakeFont(u"Arial"), 20, 100, 0);
  page->DrawText(AnsiString("y"), 0, paLeft, MakeFont(u"Times New Roman"), 20, 100, 0);
  std::string pdf = SaveToString(file, false);
  // tw = 11 × 7 = 77, th = 14: X = PixelsToPoints(max(59, 59 + (595 - 77) div 2) + 59) = 283,
  // Y = 842 - PixelsToPoints(35 + 168 + 842) = 58.
  EXPECT_NE(pdf.find("/F2 10 Tf 0 0 0 rg\r\nBT\r\n45 764 Td (y) Tj ET\r\n/F0 8 Tf 0 0 0 rg\r\nBT\r\n"
                     "283 58 Td (Page 1 of 1) Tj ET\r\nendstream"),
            std::string::npos)
      << pdf;
}

TEST_F(PdfDocument, InformationValuesArePlainOrUnicodeWithTheLanguage) {
  TobPDFFile file(false, false);
  file.NewPage();
  file.Title = WideToAnsi(u"\u00e9t\u00e9");
  file.Author = "a|b";
  file.Subject = "Plain Subject 12";
  file.Creator = "a(b)\\";
  std::string pdf = SaveToString(file, false);
  EXPECT_EQ(file.LanguageCode, "en");
  EXPECT_NE(pdf.find("/Title (\\376\\377\\000\\033\\145\\156\\000\\033\\000\\351\\000\\164\\000\\351)\r\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/Author (\\376\\377\\000\\033\\145\\156\\000\\033\\000\\141\\000\\174\\000\\142)\r\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/Subject (Plain Subject 12)\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Creator (a\\(b\\)\\\\)\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/PageMode /UseNone\r\n/ViewerPreferences << /DisplayDocTitle true >>\r\n>> endobj"),
            std::string::npos);
  EXPECT_NE(pdf.find("/CreationDate (D:20260314092653)\r\n/ModDate (D:20260314092653)\r\n"), std::string::npos);
}

TEST_F(PdfDocument, FontsAreMeasuredAt730Points) {
  TobPDFFile file(false, false);
  file.NewPage()->DrawText(AnsiString("x"), 0, paLeft, MakeFont(u"Arial", 0, DEFAULT_CHARSET, 12), 20, 100, 0);
  world.engine->heights.clear();
  SaveToString(file, true);
  ASSERT_FALSE(world.engine->heights.empty());
  EXPECT_EQ(world.engine->heights.back(), -973);
}

TEST_F(PdfDocument, EmbeddedFontFileIsTheEnginesDataDeflated) {
  TobPDFFile file(true, false);
  file.NewPage()->DrawText(AnsiString("x"), 0, paLeft, MakeFont(u"Arial"), 20, 100, 0);
  std::string pdf = SaveToString(file, true);
  size_t at = pdf.find("6 0 obj\r\n<< /Length ");
  ASSERT_NE(at, std::string::npos);
  size_t n = std::stoul(pdf.substr(at + 20));
  EXPECT_NE(pdf.find(" /Filter /FlateDecode /Length1 64 >>\r\nstream\r\n", at), std::string::npos);
  size_t data = pdf.find("stream\r\n", at) + 8;
  std::vector<uint8_t> want = TFakeFontEngine::DataOf(u"Arial");
  EXPECT_EQ(Inflate(std::string_view(pdf).substr(data, n)), std::string(want.begin(), want.end()));
  EXPECT_NE(pdf.find("/FontFile2 6 0 R\r\n>> endobj"), std::string::npos);
}

TEST_F(PdfDocument, SavingWithoutPagesIsAnError) {
  TobPDFFile file(false, false);
  TMemoryStream out;
  EXPECT_THROW(file.SaveToStream(out, true), EInvalidOperation);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(PdfDocument, TemporaryContentFileGoesWithTheFileObject) {
  std::string name;
  {
    TobPDFFile file(false, true);
    name = file.TempFileName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(std::filesystem::path(name).filename().string().substr(0, 2), "ob");
    EXPECT_TRUE(std::filesystem::exists(name));
    file.NewPage()->SaveState();
    EXPECT_EQ(file.Content().Size(), 3);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
  // Also after a failed save.
  {
    TobPDFFile file(false, true);
    name = file.TempFileName();
    EXPECT_THROW(
        {
          TMemoryStream out;
          file.SaveToStream(out, true);
        },
        EInvalidOperation);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
  TobPDFFile memory(false, false);
  EXPECT_TRUE(memory.TempFileName().empty());
}

// A stream that refuses to be written past a limit.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    if (Position() + count > limit_) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  int64_t limit_;
};

TEST_F(PdfDocument, OutputErrorsReachTheCaller) {
  TobPDFFile file(false, false);
  file.NewPage()->DrawText(AnsiString("x"), 0, paLeft, MakeFont(u"Arial"), 20, 100, 0);
  TFullStream out(100);
  EXPECT_THROW(file.SaveToStream(out, true), EWriteError);
}

}  // namespace
}  // namespace dozo
