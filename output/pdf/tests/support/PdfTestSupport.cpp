#include "PdfTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "GuiText.h"
#include "RtlDateTime.h"

namespace dozo::pdftest {

std::optional<TOutlineFontMetrics> TFakeFontEngine::OutlineMetrics(const TFont& font) {
  if (font.Name() == u"Bitmap Font") return std::nullopt;
  heights.push_back(font.Height());
  TOutlineFontMetrics m;
  m.FirstChar = 32;
  m.LastChar = 255;
  m.Charset = font.Charset() == DEFAULT_CHARSET ? ANSI_CHARSET : font.Charset();
  m.CellHeight = 1118;
  m.InternalLeading = 145;
  m.AvgCharWidth = 441;
  m.MaxCharWidth = 1942;
  m.Weight = (font.Style() & fsBold) ? 700 : 400;
  m.ItalicAngle = (font.Style() & fsItalic) ? -120 : 0;
  m.Ascent = 880;
  m.Descent = -206;
  m.XHeight = 519;
  m.FontBox = {-647, 1773, 2000, -419};
  return m;
}

std::vector<int32_t> TFakeFontEngine::CharWidths(const TFont& font, int32_t first, int32_t last) {
  if (font.Name() == u"Broken Font") throw EFontEngineError("widths unavailable");
  std::vector<int32_t> w;
  for (int32_t c = first; c <= last; ++c) w.push_back(400 + (c * 37) % 300);
  return w;
}

std::vector<uint8_t> TFakeFontEngine::DataOf(const WideString& name) {
  std::string s = "FAKE" + WideToUtf8(name);
  s.resize(64, '.');
  return {s.begin(), s.end()};
}

std::vector<uint8_t> TFakeFontEngine::FontData(const TFont& font) {
  if (font.Name() == u"Broken File") throw EFontEngineError("no font file");
  return DataOf(font.Name());
}

TPinnedWorld::TPinnedWorld() : engine(std::make_shared<TFakeFontEngine>()) {
  SetClock(std::make_shared<TTestClock>(EncodeDateTime(2026, 3, 14, 9, 26, 53, 0)));
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 14, 3));
  SetFontEngine(engine);
  SetScreenPPI(96);
}

TPinnedWorld::~TPinnedWorld() {
  SetClock(nullptr);
  SetDefaultTextMeasurer(nullptr);
  SetFontEngine(nullptr);
  SetScreenPPI(96);
}

std::string Inflate(std::string_view packed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END) << "the stream is no complete zlib stream";
  return out;
}

std::string SaveToString(TobPDFFile& file, bool compress) {
  TMemoryStream m;
  file.SaveToStream(m, compress);
  return {static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size())};
}

std::string ContentOf(TobPDFFile& file) {
  TStream& s = file.Content();
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.Seek(0, soBeginning);
  s.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

std::string Normalized(const std::string& pdf) {
  std::string out;
  size_t pos = 0;
  static const std::regex length(R"(/Length (\d+))");
  while (true) {
    size_t s = pdf.find("stream\r\n", pos);
    if (s == std::string::npos) break;
    if (s >= 3 && pdf.compare(s - 3, 3, "end") == 0) {  // "endstream"
      out += pdf.substr(pos, s + 8 - pos);
      pos = s + 8;
      continue;
    }
    size_t dictStart = pdf.rfind("obj\r\n", s);
    std::string dict = pdf.substr(dictStart, s - dictStart);
    std::smatch m;
    if (dict.find("/FlateDecode") == std::string::npos || !std::regex_search(dict, m, length)) {
      out += pdf.substr(pos, s + 8 - pos);
      pos = s + 8;
      continue;
    }
    size_t n = std::stoul(m[1].str());
    std::string head = pdf.substr(pos, s + 8 - pos);
    size_t at = head.rfind(dict) + static_cast<size_t>(m.position(1));
    head.replace(at, m[1].length(), "n");
    out += head;
    out += Inflate(std::string_view(pdf).substr(s + 8, n));
    pos = s + 8 + n;
  }
  out += pdf.substr(pos);
  // Offsets depend on the compressed sizes.
  out = std::regex_replace(out, std::regex(R"(\d{10} 00000 n)"), "########## 00000 n");
  out = std::regex_replace(out, std::regex("startxref\r\n\\d+"), "startxref\r\n#");
  return out;
}

std::vector<int64_t> WalkXref(const std::string& pdf) {
  std::vector<int64_t> offsets;
  size_t sx = pdf.rfind("startxref\r\n");
  if (sx == std::string::npos) {
    ADD_FAILURE() << "no startxref";
    return offsets;
  }
  int64_t xref = std::stoll(pdf.substr(sx + 11));
  if (pdf.compare(static_cast<size_t>(xref), 6, "xref\r\n") != 0) {
    ADD_FAILURE() << "startxref does not point at the table";
    return offsets;
  }
  size_t p = static_cast<size_t>(xref) + 6;
  size_t eol = pdf.find("\r\n", p);
  std::string sub = pdf.substr(p, eol - p);
  EXPECT_EQ(sub.substr(0, 2), "0 ");
  int count = std::stoi(sub.substr(2));
  p = eol + 2;
  EXPECT_EQ(pdf.substr(p, 20), "0000000000 65535 f\r\n");
  p += 20;
  for (int n = 1; n < count; ++n, p += 20) {
    std::string entry = pdf.substr(p, 20);
    EXPECT_EQ(entry.substr(10), " 00000 n\r\n") << "entry " << n;
    int64_t off = std::stoll(entry.substr(0, 10));
    offsets.push_back(off);
    std::string want = std::to_string(n) + " 0 obj\r\n";
    EXPECT_EQ(pdf.substr(static_cast<size_t>(off), want.size()), want) << "entry " << n;
  }
  EXPECT_EQ(pdf.substr(p, 9), "trailer\r\n");
  EXPECT_NE(pdf.find("<< /Size " + std::to_string(count) + "/Root 1 0 R /Info 2 0 R >>", p), std::string::npos);
  return offsets;
}

std::vector<std::pair<std::string, int>> FontResources(const std::string& pdf) {
  std::vector<std::pair<std::string, int>> out;
  size_t f = pdf.find("/Font <<\r\n");
  if (f == std::string::npos) return out;
  size_t e = pdf.find(">>", f + 10);
  std::string block = pdf.substr(f + 10, e - f - 10);
  static const std::regex line(R"(/(F\d+) (\d+) 0 R)");
  for (std::sregex_iterator it(block.begin(), block.end(), line), end; it != end; ++it)
    out.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
  return out;
}

TRun RunTool(const std::string& command) {
  TRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool HaveTool(const std::string& tool) { return RunTool("command -v " + tool).exitCode == 0; }

namespace {
std::filesystem::path ProcessFolder() {
  return std::filesystem::temp_directory_path() / ("dozo-pdf-" + std::to_string(::getpid()));
}
void RemoveProcessFolder() {
  std::error_code ec;
  std::filesystem::remove_all(ProcessFolder(), ec);
}
}  // namespace

std::string TestFolder() {
  static const bool cleanup = (std::atexit(RemoveProcessFolder), true);
  (void)cleanup;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = ProcessFolder() / (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Golden(const std::string& name, const std::string& actual) {
  const char* data = std::getenv("DOZO_TEST_DATA");
  std::string path = std::string(data ? data : ".") + "/" + name;
  if (std::getenv("DOZO_UPDATE_GOLDEN")) WriteFile(path, actual);
  return ReadFile(path);
}

}  // namespace dozo::pdftest
