// The font engine over real font files: fontconfig's choice, FreeType's reading, and files that
// are no TrueType fonts.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GuiFontEngine.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

const char* kSystemConfig = "/etc/fonts/fonts.conf";
const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TFont At730(const char16_t* name, TFontStyles style = 0) {
  TFont f;
  f.SetName(name);
  f.SetStyle(style);
  f.SetPixelsPerInch(96);
  f.SetSize(730);
  return f;
}

// FreeType's own unhinted advances at an em of 973 pixels for the Windows Latin 1 codes.
std::vector<int32_t> FreeTypeAdvances(const std::string& path, int32_t first, int32_t last) {
  std::vector<int32_t> out;
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) return out;
  if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, 973);
    for (int32_t c = first; c <= last; ++c) {
      std::string byte(1, static_cast<char>(c));
      WideString w = CodePageToWide(byte, 1252);
      FT_UInt g = (w.size() == 1 && w[0] != 0xFFFD) ? FT_Get_Char_Index(face, w[0]) : 0;
      FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      out.push_back(static_cast<int32_t>((face->glyph->linearHoriAdvance + 0x8000) >> 16));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out;
}

class GuiFontEngineSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSystemConfig) || !std::filesystem::exists(kLiberationSans))
      GTEST_SKIP() << "fonts-liberation2 or the system's fontconfig configuration is not installed";
    engine = std::make_unique<GuiFontEngine>(kSystemConfig);
  }
  std::unique_ptr<GuiFontEngine> engine;
};

TEST_F(GuiFontEngineSystem, WindowsFontsResolveToTheirMetricTwins) {
  struct Case { const char16_t* name; TFontStyles style; const char* file; } cases[] = {
      {u"Arial", 0, "LiberationSans-Regular.ttf"},
      {u"Arial", fsBold | fsItalic, "LiberationSans-BoldItalic.ttf"},
      {u"Times New Roman", fsBold, "LiberationSerif-Bold.ttf"},
      {u"Courier New", 0, "LiberationMono-Regular.ttf"}};
  for (auto c : cases) {
    std::string path;
    int32_t index = -1;
    ASSERT_TRUE(engine->ResolveFile(At730(c.name, c.style), path, index));
    EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file) << WideToUtf8(c.name);
    EXPECT_EQ(index, 0);
  }
}

TEST_F(GuiFontEngineSystem, ArialWidthsAreFreeTypesAdvancesAt973Pixels) {
  TFont arial = At730(u"Arial");
  ASSERT_EQ(arial.Height(), -973);
  auto m = engine->OutlineMetrics(arial);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->FirstChar, 32);
  EXPECT_EQ(m->LastChar, 255);
  EXPECT_EQ(m->Charset, ANSI_CHARSET);
  EXPECT_EQ(m->Weight, 400);
  EXPECT_EQ(m->ItalicAngle, 0);
  // The sans twin's cell: (1854 + 434) / 2048 of the em; the em itself is 973.
  EXPECT_EQ(m->CellHeight, 1087);
  EXPECT_EQ(m->InternalLeading, 1087 - 973);
  EXPECT_GT(m->Ascent, 0);
  EXPECT_LT(m->Descent, 0);
  EXPECT_GT(m->FontBox.Top, m->FontBox.Bottom);
  std::vector<int32_t> widths = engine->CharWidths(arial, m->FirstChar, m->LastChar);
  EXPECT_EQ(widths, FreeTypeAdvances(kLiberationSans, 32, 255));
  EXPECT_EQ(widths['A' - 32], 649);  // 1366 / 2048 of 973
  EXPECT_EQ(engine->FontData(arial), ReadBytes(kLiberationSans));
}

TEST_F(GuiFontEngineSystem, StylesGiveWeightAndAngle) {
  auto bold = engine->OutlineMetrics(At730(u"Arial", fsBold));
  auto italic = engine->OutlineMetrics(At730(u"Times New Roman", fsItalic));
  ASSERT_TRUE(bold && italic);
  EXPECT_EQ(bold->Weight, 700);
  EXPECT_LT(italic->ItalicAngle, -100);  // about -16 degrees, in tenths
  EXPECT_GT(italic->ItalicAngle, -200);
}

TEST_F(GuiFontEngineSystem, CffOutlinesAreNoTrueType) {
  const char* otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (!std::filesystem::exists(otf)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  TFontFileReader reader(ReadBytes(otf), 0);
  EXPECT_FALSE(reader.IsTrueType());
  EXPECT_FALSE(reader.Metrics(973, ANSI_CHARSET).has_value());
  EXPECT_THROW(reader.CharWidths(973, ANSI_CHARSET, 32, 255), EFontEngineError);
}

TEST(GuiFontEngine, BytesThatAreNoTrueTypeFontReadAsNone) {
  std::vector<uint8_t> real = ReadBytes(kDejaVuSans);
  if (real.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  std::vector<std::vector<uint8_t>> cases = {
      {}, {'x'}, std::vector<uint8_t>(4096, 0xFF), {real.begin(), real.begin() + 200},
      {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16}};
  for (size_t i = 0; i < cases.size(); ++i) {
    TFontFileReader reader(cases[i], 0);
    EXPECT_FALSE(reader.IsTrueType()) << i;
    EXPECT_FALSE(reader.Metrics(973, ANSI_CHARSET).has_value()) << i;
    EXPECT_THROW(reader.CharWidths(973, ANSI_CHARSET, 32, 255), EFontEngineError) << i;
  }
  GuiFontEngine engine;
  engine.UseFontBytes({'n', 'o', 'n', 'e'});
  EXPECT_FALSE(engine.OutlineMetrics(At730(u"Arial")).has_value());
  EXPECT_THROW(engine.FontData(At730(u"Arial")), EFontEngineError);
}

TEST(GuiFontEngine, FaceOfACollectionBecomesAStandaloneFont) {
  std::vector<uint8_t> ttf = ReadBytes(kDejaVuSans);
  if (ttf.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // A collection of one face: its tables stay where they are, 16 bytes further on.
  std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  ttc.insert(ttc.end(), ttf.begin(), ttf.end());
  size_t tables = (ttf[4] << 8) | ttf[5];
  for (size_t i = 0; i < tables; ++i) {
    size_t at = 16 + 12 + 16 * i + 8;
    uint32_t off = (ttc[at] << 24) | (ttc[at + 1] << 16) | (ttc[at + 2] << 8) | ttc[at + 3];
    off += 16;
    for (int k = 0; k < 4; ++k) ttc[at + k] = static_cast<uint8_t>(off >> (24 - 8 * k));
  }
  TFontFileReader collection(ttc, 0);
  ASSERT_TRUE(collection.IsTrueType());
  std::vector<uint8_t> standalone = collection.FontData();
  EXPECT_EQ(std::string(standalone.begin(), standalone.begin() + 4), std::string("\0\1\0\0", 4));
  TFontFileReader single(standalone, 0);
  TFontFileReader original(ttf, 0);
  ASSERT_TRUE(single.IsTrueType());
  EXPECT_EQ(single.CharWidths(973, ANSI_CHARSET, 32, 255), original.CharWidths(973, ANSI_CHARSET, 32, 255));
  auto a = single.Metrics(973, ANSI_CHARSET), b = original.Metrics(973, ANSI_CHARSET);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->CellHeight, b->CellHeight);
  EXPECT_EQ(a->FontBox, b->FontBox);
  // A plain font file is handed out as it is.
  EXPECT_EQ(original.FontData(), ttf);
}

TEST(GuiFontEngine, CodePagesOfTheCharsets) {
  struct Case { TFontCharset cs; uint32_t cp; } cases[] = {
      {ANSI_CHARSET, 1252}, {DEFAULT_CHARSET, 1252}, {SYMBOL_CHARSET, 0}, {RUSSIAN_CHARSET, 1251},
      {EASTEUROPE_CHARSET, 1250}, {GREEK_CHARSET, 1253}, {BALTIC_CHARSET, 1257}, {CHINESEBIG5_CHARSET, 950}};
  for (auto c : cases) EXPECT_EQ(CharsetCodePage(c.cs), c.cp) << int(c.cs);
}

TEST(GuiFontEngine, CyrillicWidthsComeFromTheCyrillicLetters) {
  std::vector<uint8_t> ttf = ReadBytes(kDejaVuSans);
  if (ttf.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TFontFileReader reader(ttf, 0);
  // 0xC0 is "А" (Cyrillic) in 1251 and "À" in 1252: different glyphs, same width in this face;
  // 0xDF is "Я" against "ß", which differ.
  auto cyr = reader.CharWidths(973, RUSSIAN_CHARSET, 0xDF, 0xDF);
  auto lat = reader.CharWidths(973, ANSI_CHARSET, 0xDF, 0xDF);
  EXPECT_NE(cyr, lat);
}

}  // namespace
}  // namespace dozo
