#include "GuiFontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "RtlStrings.h"

namespace dozo {

uint32_t CharsetCodePage(TFontCharset charset) {
  switch (charset) {
    case SYMBOL_CHARSET: return 0;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case 163: return 1258;  // Vietnamese
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return 1252;
  }
}

namespace {

// v × em / unitsPerEm, rounded half away from zero (as the platform's MulDiv).
int32_t ScaleUnits(int64_t v, int32_t em, int32_t unitsPerEm) {
  int64_t n = v * em;
  int64_t h = unitsPerEm / 2;
  return static_cast<int32_t>(n >= 0 ? (n + h) / unitsPerEm : -((-n + h) / unitsPerEm));
}

// The Unicode character (or symbol-font code) of each byte of a code page, 0 when none.
std::vector<uint32_t> CodePageChars(TFontCharset charset) {
  std::vector<uint32_t> out(256, 0);
  uint32_t cp = CharsetCodePage(charset);
  for (int c = 0; c < 256; ++c) {
    if (cp == 0) {
      out[c] = static_cast<uint32_t>(c);
      continue;
    }
    std::string byte(1, static_cast<char>(c));
    WideString w = CodePageToWide(byte, cp);
    if (w.size() == 1 && w[0] != 0xFFFD) out[c] = w[0];
  }
  return out;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}
uint32_t TableChecksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < n ? p[i + k] : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

struct TFontFileReader::Impl {
  std::vector<uint8_t> bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool collection = false;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Selects the character map of a charset; false when the face has none for it.
  bool SelectCharmap(TFontCharset charset) const {
    if (charset == SYMBOL_CHARSET && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) return true;
    return FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  }
  FT_UInt GlyphOf(TFontCharset charset, uint32_t ch) const {
    if (ch == 0) return 0;
    if (face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
      FT_UInt g = FT_Get_Char_Index(face, 0xF000 + ch);
      return g ? g : FT_Get_Char_Index(face, ch);
    }
    return FT_Get_Char_Index(face, ch);
  }
};

TFontFileReader::TFontFileReader(std::vector<uint8_t> bytes, int32_t faceIndex) : impl_(std::make_unique<Impl>()) {
  impl_->bytes = std::move(bytes);
  if (impl_->bytes.empty() || faceIndex < 0 || FT_Init_FreeType(&impl_->library) != 0) return;
  if (FT_New_Memory_Face(impl_->library, impl_->bytes.data(), static_cast<FT_Long>(impl_->bytes.size()),
                         faceIndex, &impl_->face) != 0) {
    impl_->face = nullptr;
    return;
  }
  FT_Face f = impl_->face;
  impl_->collection = impl_->bytes.size() >= 4 && std::memcmp(impl_->bytes.data(), "ttcf", 4) == 0;
  if (!FT_IS_SFNT(f)) return;
  FT_ULong glyfLength = 0;
  if (FT_Load_Sfnt_Table(f, TTAG_glyf, 0, nullptr, &glyfLength) != 0 || glyfLength == 0) return;
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (!head || !hhea || !os2 || os2->version == 0xFFFF) return;
  if (head->Units_Per_EM < 16 || head->Units_Per_EM > 16384) return;
  trueType_ = true;
}

TFontFileReader::~TFontFileReader() = default;

std::optional<TOutlineFontMetrics> TFontFileReader::Metrics(int32_t emPixels, TFontCharset charset) const {
  if (!trueType_ || emPixels <= 0) return std::nullopt;
  FT_Face f = impl_->face;
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  int32_t upem = head->Units_Per_EM;
  auto scale = [&](int64_t v) { return ScaleUnits(v, emPixels, upem); };

  TOutlineFontMetrics m;
  m.Charset = charset == DEFAULT_CHARSET ? ANSI_CHARSET : charset;
  int32_t cellAscent = scale(os2->usWinAscent), cellDescent = scale(os2->usWinDescent);
  m.CellHeight = cellAscent + cellDescent;
  m.InternalLeading = m.CellHeight - emPixels;
  m.AvgCharWidth = scale(os2->xAvgCharWidth);
  m.MaxCharWidth = scale(hhea->advance_Width_Max);
  m.Weight = os2->usWeightClass;
  // The post table's angle is 16.16 degrees; tenths of a degree, rounded.
  if (post) {
    double tenths = static_cast<double>(post->italicAngle) / 65536.0 * 10.0;
    m.ItalicAngle = static_cast<int32_t>(tenths < 0 ? tenths - 0.5 : tenths + 0.5);
  }
  m.Ascent = scale(os2->sTypoAscender);
  m.Descent = scale(os2->sTypoDescender);
  m.XHeight = os2->version >= 2 ? scale(os2->sxHeight) : 0;
  m.FontBox = {scale(head->xMin), scale(head->yMax), scale(head->xMax), scale(head->yMin)};

  // First and last code of the code page that the font has a glyph for (blank to 255).
  m.FirstChar = 32;
  m.LastChar = 32;
  if (impl_->SelectCharmap(m.Charset)) {
    std::vector<uint32_t> chars = CodePageChars(m.Charset);
    int first = -1, last = -1;
    for (int c = 32; c < 256; ++c) {
      if (impl_->GlyphOf(m.Charset, chars[c]) != 0) {
        if (first < 0) first = c;
        last = c;
      }
    }
    if (first >= 0) {
      m.FirstChar = first;
      m.LastChar = last;
    }
  }
  return m;
}

std::vector<int32_t> TFontFileReader::CharWidths(int32_t emPixels, TFontCharset charset, int32_t first,
                                                 int32_t last) const {
  if (!trueType_) throw EFontEngineError("The font is no TrueType font");
  if (first < 0 || last > 255 || first > last) throw EFontEngineError("Character range out of bounds");
  FT_Face f = impl_->face;
  if (emPixels <= 0 || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(emPixels)) != 0)
    throw EFontEngineError("The font cannot be scaled");
  TFontCharset cs = charset == DEFAULT_CHARSET ? ANSI_CHARSET : charset;
  bool mapped = impl_->SelectCharmap(cs);
  std::vector<uint32_t> chars = CodePageChars(cs);
  std::vector<int32_t> widths;
  widths.reserve(static_cast<size_t>(last - first + 1));
  for (int32_t c = first; c <= last; ++c) {
    FT_UInt g = mapped ? impl_->GlyphOf(cs, chars[c]) : 0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(f, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, &advance) != 0)
      throw EFontEngineError("A glyph of the font cannot be read");
    widths.push_back(static_cast<int32_t>((advance + 0x8000) >> 16));
  }
  return widths;
}

std::vector<uint8_t> TFontFileReader::FontData() const {
  if (!impl_->face) throw EFontEngineError("The font file cannot be read");
  if (!impl_->collection) return impl_->bytes;
  // A face of a collection: its tables as a font of their own.
  FT_Face f = impl_->face;
  FT_ULong count = 0;
  if (FT_Sfnt_Table_Info(f, 0, nullptr, &count) != 0 || count == 0 || count > 1000)
    throw EFontEngineError("The font's tables cannot be read");
  struct Table { FT_ULong tag; std::vector<uint8_t> data; };
  std::vector<Table> tables;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_ULong tag = 0, length = 0;
    if (FT_Sfnt_Table_Info(f, i, &tag, &length) != 0) throw EFontEngineError("The font's tables cannot be read");
    if (length > impl_->bytes.size()) throw EFontEngineError("A table of the font is too long");
    Table t{tag, std::vector<uint8_t>(length)};
    if (length && FT_Load_Sfnt_Table(f, tag, 0, t.data.data(), &length) != 0)
      throw EFontEngineError("A table of the font cannot be read");
    tables.push_back(std::move(t));
  }
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  size_t n = tables.size();
  uint32_t entrySelector = 0;
  while ((2u << entrySelector) <= n) ++entrySelector;
  uint32_t searchRange = (1u << entrySelector) * 16;
  std::vector<uint8_t> out(12 + 16 * n);
  Put32(out, 0, 0x00010000);
  Put16(out, 4, static_cast<uint32_t>(n));
  Put16(out, 6, searchRange);
  Put16(out, 8, entrySelector);
  Put16(out, 10, static_cast<uint32_t>(n * 16 - searchRange));
  size_t headAt = 0;
  for (size_t i = 0; i < n; ++i) {
    auto& t = tables[i];
    if (t.tag == TTAG_head && t.data.size() >= 12) {
      std::fill(t.data.begin() + 8, t.data.begin() + 12, 0);  // checkSumAdjustment, set below
      headAt = out.size();
    }
    size_t rec = 12 + 16 * i;
    Put32(out, rec, static_cast<uint32_t>(t.tag));
    Put32(out, rec + 4, TableChecksum(t.data.data(), t.data.size()));
    Put32(out, rec + 8, static_cast<uint32_t>(out.size()));
    Put32(out, rec + 12, static_cast<uint32_t>(t.data.size()));
    out.insert(out.end(), t.data.begin(), t.data.end());
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  if (headAt) Put32(out, headAt + 8, 0xB1B0AFBAu - TableChecksum(out.data(), out.size()));
  return out;
}

// ---------------------------------------------------------------------------------------------

struct GuiFontEngine::Impl {
  std::mutex mutex;
  FcConfig* config = nullptr;
  bool ownConfig = false;
  std::optional<std::vector<uint8_t>> fontBytes;
  std::map<std::pair<std::string, int32_t>, std::unique_ptr<TFontFileReader>> readers;

  ~Impl() {
    if (config && ownConfig) FcConfigDestroy(config);
  }

  // The reader for a font (cached by file and face); nullptr when fontconfig finds nothing.
  TFontFileReader* Reader(GuiFontEngine& engine, const TFont& font) {
    std::string path;
    int32_t index = 0;
    if (fontBytes) {
      path = "\x01memory";
    } else if (!engine.ResolveFile(font, path, index)) {
      return nullptr;
    }
    auto key = std::make_pair(path, index);
    auto it = readers.find(key);
    if (it != readers.end()) return it->second.get();
    std::vector<uint8_t> bytes;
    if (fontBytes) {
      bytes = *fontBytes;
    } else {
      std::ifstream in(path, std::ios::binary);
      if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto reader = std::make_unique<TFontFileReader>(std::move(bytes), index);
    TFontFileReader* r = reader.get();
    readers.emplace(key, std::move(reader));
    return r;
  }
};

GuiFontEngine::GuiFontEngine(const std::string& configFile) : impl_(std::make_unique<Impl>()) {
  if (configFile.empty()) {
    impl_->config = FcInitLoadConfigAndFonts();
  } else {
    impl_->config = FcConfigCreate();
    if (impl_->config &&
        (!FcConfigParseAndLoad(impl_->config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
         !FcConfigBuildFonts(impl_->config))) {
      FcConfigDestroy(impl_->config);
      impl_->config = nullptr;
      throw EFontEngineError("The font configuration \"" + configFile + "\" cannot be loaded");
    }
  }
  impl_->ownConfig = impl_->config != nullptr;
}

GuiFontEngine::GuiFontEngine(std::vector<uint8_t> fontBytes) : impl_(std::make_unique<Impl>()) {
  impl_->fontBytes = std::move(fontBytes);
}

GuiFontEngine::~GuiFontEngine() = default;

void GuiFontEngine::UseFontBytes(std::vector<uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->fontBytes = std::move(bytes);
  impl_->readers.clear();
}

bool GuiFontEngine::ResolveFile(const TFont& font, std::string& path, int32_t& faceIndex) {
  if (!impl_->config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  std::string family = WideToUtf8(font.Name());
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (font.Style() & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (font.Style() & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(impl_->config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(impl_->config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    faceIndex = index & 0xFFFF;  // the high half numbers named instances of variable fonts
  }
  FcPatternDestroy(match);
  return found;
}

namespace {
int32_t EmPixels(const TFont& font) {
  // A negative height is the character height (the em); a positive one the cell height, taken
  // as the em here.
  int32_t h = font.Height();
  return h < 0 ? -h : h;
}
}  // namespace

std::optional<TOutlineFontMetrics> GuiFontEngine::OutlineMetrics(const TFont& font) {
  std::lock_guard lock(impl_->mutex);
  TFontFileReader* r = impl_->Reader(*this, font);
  if (!r) return std::nullopt;
  return r->Metrics(EmPixels(font), font.Charset());
}

std::vector<int32_t> GuiFontEngine::CharWidths(const TFont& font, int32_t first, int32_t last) {
  std::lock_guard lock(impl_->mutex);
  TFontFileReader* r = impl_->Reader(*this, font);
  if (!r) throw EFontEngineError("No font file for \"" + WideToUtf8(font.Name()) + "\"");
  return r->CharWidths(EmPixels(font), font.Charset(), first, last);
}

std::vector<uint8_t> GuiFontEngine::FontData(const TFont& font) {
  std::lock_guard lock(impl_->mutex);
  TFontFileReader* r = impl_->Reader(*this, font);
  if (!r || !r->IsTrueType()) throw EFontEngineError("No TrueType font file for \"" + WideToUtf8(font.Name()) + "\"");
  return r->FontData();
}

namespace {
std::mutex gEngineMutex;
std::shared_ptr<IFontEngine> gEngine;
}  // namespace

std::shared_ptr<IFontEngine> FontEnginePtr() {
  std::lock_guard lock(gEngineMutex);
  if (!gEngine) gEngine = std::make_shared<GuiFontEngine>();
  return gEngine;
}

IFontEngine& FontEngine() { return *FontEnginePtr(); }

void SetFontEngine(std::shared_ptr<IFontEngine> engine) {
  std::lock_guard lock(gEngineMutex);
  gEngine = std::move(engine);
}

}  // namespace dozo
