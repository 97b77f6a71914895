// The standard editor filters: rich-text records to RTF and back, over the RTF writer and reader.
#include "NotesEditorFilters.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "NotesApi.h"
#include "RtlFileReplace.h"

namespace dozo::nsf {

namespace {

constexpr size_t kMaxFilterFile = 64u << 20;
constexpr size_t kMaxRunBytes = 20000;

constexpr uint32_t kColours[16] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x00FFFF,
                                   0x800000, 0x008000, 0x000080, 0x800080, 0x808000, 0x008080, 0x808080, 0xC0C0C0};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A NUL-terminated name inside the first limit bytes of the block; false when it has no NUL there.
bool BlockName(const void* block, size_t limit, std::string& name) {
  const char* p = static_cast<const char*>(block);
  const void* nul = std::memchr(p, 0, limit);
  if (!nul || nul == p) return false;
  name.assign(p, static_cast<const char*>(nul));
  return true;
}

STATUS ReadWholeFile(const std::string& path, std::string& bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return nerr::FileIO;
  if (size > kMaxFilterFile) return nerr::FileIO;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nerr::FileIO;
  bytes.resize(size_t(size));
  if (size && !in.read(bytes.data(), std::streamsize(size))) return nerr::FileIO;
  return 0;
}

std::string FaceName(uint8_t face) {
  switch (face) {
    case 0: return "Times New Roman";
    case 4: return "Courier New";
    default: return "Arial";
  }
}

uint8_t FaceNumber(const std::string& name) {
  std::string n = name;
  for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (n == "times new roman" || n == "times" || n == "roman") return 0;
  if (n == "courier new" || n == "courier" || n == "typewriter") return 4;
  return 1;
}

template <class T>
void Put(std::vector<uint8_t>& v, const T& record) {
  auto p = reinterpret_cast<const uint8_t*>(&record);
  v.insert(v.end(), p, p + sizeof record);
}

}  // namespace

uint32_t ColourNumberToRgb(uint8_t number) { return number < 16 ? kColours[number] : 0; }

uint8_t RgbToColourNumber(uint32_t rgb) {
  uint8_t best = 0;
  long bestDistance = -1;
  for (uint8_t i = 0; i < 16; ++i) {
    const long dr = long((rgb >> 16) & 0xFF) - long((kColours[i] >> 16) & 0xFF);
    const long dg = long((rgb >> 8) & 0xFF) - long((kColours[i] >> 8) & 0xFF);
    const long db = long(rgb & 0xFF) - long(kColours[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

STATUS CompositeToRtfDocument(const uint8_t* r, size_t n, uint32_t defaultFont, RtfDocument& document) {
  document = {};
  document.paragraphs.emplace_back();
  bool firstParagraph = true;
  size_t pos = 0;
  while (pos < n) {
    if (n - pos < 2) return nerr::BadComposite;
    const uint16_t sig = U16(r + pos);
    const uint8_t high = uint8_t(sig >> 8);
    size_t len;
    if (high == 0) {
      if (n - pos < 6) return nerr::BadComposite;
      len = std::max<size_t>(U32(r + pos + 2), 6);
    } else if (high == 0xFF) {
      if (n - pos < 4) return nerr::BadComposite;
      len = std::max<size_t>(U16(r + pos + 2), 4);
    } else {
      len = std::max<size_t>(high, 2);
    }
    if (len > n - pos) return nerr::BadComposite;
    if (sig == kSigParagraph) {
      if (!firstParagraph) document.paragraphs.emplace_back();
      firstParagraph = false;
    } else if (sig == kSigText && len >= 8) {
      uint32_t font = U32(r + pos + 4);
      if (!font) font = defaultFont;
      RtfRun run;
      run.text.assign(reinterpret_cast<const char*>(r + pos + 8), len - 8);
      if (const size_t nul = run.text.find('\0'); nul != std::string::npos) run.text.resize(nul);
      const uint8_t attrib = uint8_t(font >> 8);
      run.bold = attrib & 0x01;
      run.italic = attrib & 0x02;
      run.underline = attrib & 0x04;
      run.points = (font >> 24) ? int(font >> 24) : 10;
      run.face = FaceName(uint8_t(font));
      run.rgb = ColourNumberToRgb(uint8_t(font >> 16));
      if (!run.text.empty()) document.paragraphs.back().runs.push_back(std::move(run));
    }
    pos += len + (len % 2);
  }
  return 0;
}

std::vector<uint8_t> RtfDocumentToComposite(const RtfDocument& document, uint32_t defaultFont) {
  std::vector<uint8_t> out;
  for (size_t p = 0; p < document.paragraphs.size(); ++p) {
    // The first paragraph record comes from the reader of the file, which starts its own.
    if (p > 0) Put(out, CDPARAGRAPH{0x81, 2});
    for (const RtfRun& run : document.paragraphs[p].runs) {
      uint32_t font = defaultFont;
      uint8_t attrib = uint8_t(font >> 8) & ~0x07;
      if (run.bold) attrib |= 0x01;
      if (run.italic) attrib |= 0x02;
      if (run.underline) attrib |= 0x04;
      font = (font & 0x000000FFu) | (uint32_t(attrib) << 8);
      font = (font & ~0xFFu) | FaceNumber(run.face);
      font |= uint32_t(RgbToColourNumber(run.rgb)) << 16;
      font |= uint32_t(std::clamp(run.points, 1, 255)) << 24;
      const std::string& t = run.text;
      size_t pos = 0;
      while (pos < t.size()) {
        size_t k = std::min(t.size() - pos, kMaxRunBytes);
        // Runs end on whole characters.
        while (k > 0 && pos + k < t.size() && (static_cast<unsigned char>(t[pos + k]) & 0xC0) == 0x80) --k;
        if (k == 0) k = std::min(t.size() - pos, kMaxRunBytes);
        Put(out, CDTEXT{kSigText, uint16_t(sizeof(CDTEXT) + k), font});
        out.insert(out.end(), t.begin() + long(pos), t.begin() + long(pos + k));
        if (k % 2) out.push_back(0);
        pos += k;
      }
    }
  }
  return out;
}

STATUS ExportFilterEntry(void* controlBlock, uint16_t flags, uint16_t, const char*, const char* fileName) {
  if (!controlBlock || !fileName || !*fileName || flags != kExportFlags) return nerr::BadFilterBlock;
  std::string recordsFile;
  if (!BlockName(controlBlock, 141, recordsFile)) return nerr::BadFilterBlock;
  const uint32_t defaultFont = U32(static_cast<const uint8_t*>(controlBlock) + 141);
  std::string bytes;
  if (STATUS s = ReadWholeFile(recordsFile, bytes)) return s;
  const auto* v = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 2 || U16(v) != ntype::Composite) return nerr::BadComposite;
  RtfDocument document;
  if (STATUS s = CompositeToRtfDocument(v + 2, bytes.size() - 2, defaultFont, document)) return s;
  try {
    ReplaceFileContents(fileName, WriteRtf(document));
  } catch (const std::exception&) {
    return nerr::FileIO;
  }
  return 0;
}

STATUS ImportFilterEntry(void* controlBlock, uint16_t flags, uint16_t, const char*, const char* fileName) {
  if (!controlBlock || !fileName || !*fileName || flags != kImportFlags) return nerr::BadFilterBlock;
  std::string recordsFile;
  if (!BlockName(controlBlock, 100, recordsFile)) return nerr::BadFilterBlock;
  const uint32_t defaultFont = U32(static_cast<const uint8_t*>(controlBlock) + 100);
  std::string text;
  if (STATUS s = ReadWholeFile(fileName, text)) return s;
  RtfDocument document;
  if (STATUS s = ReadRtf(text, document)) return s;
  const std::vector<uint8_t> records = RtfDocumentToComposite(document, defaultFont);
  try {
    ReplaceFileContents(recordsFile, std::string_view(reinterpret_cast<const char*>(records.data()), records.size()));
  } catch (const std::exception&) {
    return nerr::FileIO;
  }
  return 0;
}

void RegisterStandardEditorFilters() {
  static std::once_flag once;
  std::call_once(once, [] {
    OSRegisterLibrary("NXRTF", reinterpret_cast<void*>(&ExportFilterEntry));
    OSRegisterLibrary("NXRTF2", reinterpret_cast<void*>(&ExportFilterEntry));
    OSRegisterLibrary("NIRTF", reinterpret_cast<void*>(&ImportFilterEntry));
  });
}

}  // namespace dozo::nsf
