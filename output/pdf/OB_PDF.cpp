#include "OB_PDF.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "RtlDateTime.h"
#include "RtlLocale.h"
#include "RtlTempFolder.h"

namespace dozo {

namespace {

std::atomic<int32_t> gScreenPPI{96};

std::string Int(int64_t v) { return std::to_string(v); }

// Delphi's Round: half to even.
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EStreamError("Compressing a PDF stream failed");
  out.resize(size);
  return out;
}

std::string Octal(uint8_t b) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\%03o", b);
  return buf;
}

// Values of a font the engine could not describe: a plain Helvetica.
TOutlineFontMetrics FallbackMetrics() {
  TOutlineFontMetrics m;
  m.FirstChar = 32;
  m.LastChar = 255;
  m.Charset = ANSI_CHARSET;
  m.CellHeight = 1123;
  m.InternalLeading = 150;
  m.AvgCharWidth = 556;
  m.MaxCharWidth = 1000;
  m.Weight = 400;
  m.Ascent = 718;
  m.Descent = -207;
  m.XHeight = 523;
  m.FontBox = {-166, 931, 1000, -225};
  return m;
}

int32_t Stem(int32_t weight) {
  double q = weight / 65.0;
  return static_cast<int32_t>(RoundEven(q * q)) + 50;
}

int32_t ItalicDegrees(int32_t tenths) {
  return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10);
}

}  // namespace

int32_t ScreenPPI() { return gScreenPPI.load(); }
void SetScreenPPI(int32_t ppi) { gScreenPPI.store(ppi > 0 ? ppi : 96); }

int32_t PixelsToPoints(int32_t v) {
  if (v >= -3 && v <= 3) return v;
  int64_t n = static_cast<int64_t>(v) * 72;
  int64_t d = ScreenPPI();
  int64_t q = n / d;
  if (n % d != 0 && n > 0) ++q;  // Ceil: toward plus infinity
  return static_cast<int32_t>(q);
}

std::string PdfColor(TColor color) {
  // A table's few colours come again and again: the last ones are remembered.
  struct Entry { TColor color; std::string text; };
  thread_local Entry recent[4] = {{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}};
  thread_local unsigned next = 0;
  for (const Entry& e : recent)
    if (e.color == color) return e.text;
  TColor rgb = ColorToRGB(color);
  std::string out;
  for (int shift : {0, 8, 16}) {
    double v = ((rgb >> shift) & 0xFF) / 255.0;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 2);
    if (!out.empty()) out += ' ';
    out.append(buf, r.ptr);
  }
  recent[next++ % 4] = {color, out};
  return out;
}

std::string PdfEscapeText(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\\') s += "\\\\";
    else if (c == '(') s += "\\(";
    else if (c == ')') s += "\\)";
    else if (c != '\x01') s += c;
  }
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string PdfFontName(const TFont& font) {
  std::string name = WideToAnsi(font.Name());
  bool bold = font.Style() & fsBold, italic = font.Style() & fsItalic;
  std::string out;
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (c <= ' ' || c >= 127 || std::strchr("()<>[]{}/%#", c) != nullptr) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "#%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  if (bold && italic) out += ",BoldItalic";
  else if (bold) out += ",Bold";
  else if (italic) out += ",Italic";
  return out;
}

// ---- the output while saving ------------------------------------------------------------------

class TobPDFFile::TOut {
 public:
  // origin: where the stream's start lies in the file (a buffer written into it later).
  TOut(TStream& stream, std::vector<std::string>& offsets, int64_t origin = 0)
      : stream_(stream), offsets_(offsets), origin_(origin), pos_(stream.Position()) {}
  void Raw(std::string_view s) {
    buf_ += s;
    if (buf_.size() >= (1u << 16)) Flush();
  }
  void Line(std::string_view s) {
    Raw(s);
    Raw("\r\n");
  }
  int64_t Position() const { return pos_ + static_cast<int64_t>(buf_.size()); }
  void Record() {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010lld", static_cast<long long>(origin_ + Position()));
    offsets_.emplace_back(buf);
  }
  void Flush() {
    if (buf_.empty()) return;
    stream_.WriteBuffer(buf_.data(), static_cast<int32_t>(buf_.size()));
    pos_ += static_cast<int64_t>(buf_.size());
    buf_.clear();
  }

 private:
  TStream& stream_;
  std::vector<std::string>& offsets_;
  int64_t origin_;
  int64_t pos_;
  std::string buf_;
};

// ---- elements ---------------------------------------------------------------------------------

TobPDFFont::TobPDFFont(TobPDFFile* file, const TFont& font, int32_t number, bool embedded)
    : Font(font), Embedded(embedded), ObjectCount(embedded ? 3 : 2) {
  File = file;
  Number = number;
}

TobPDFPage::TobPDFPage(TobPDFFile* file) { File = file; }

void TobPDFPage::Write(std::string_view text) { File->AppendContent(text); }

void TobPDFPage::SaveState() { Write("q\r\n"); }
void TobPDFPage::RestoreState() { Write("Q\r\n"); }

void TobPDFPage::SetFillColor(TColor color) {
  if (color == clNone) return;
  Write(PdfColor(color) + " rg\r\n");
}

void TobPDFPage::SetStrokeColor(TColor color) {
  if (color == clNone) return;
  Write(PdfColor(color) + " RG\r\n");
}

void TobPDFPage::Rectangle(int32_t x, int32_t y, int32_t height, int32_t width) {
  Write(Int(X(x)) + " " + Int(Y(y)) + " " + Int(PixelsToPoints(width)) + " " + Int(-PixelsToPoints(height)) +
        " re ");
}

void TobPDFPage::DrawRect(int32_t x, int32_t y, TColor fillColor, TColor lineColor, int32_t height, int32_t width) {
  if (fillColor == clNone && lineColor == clNone) return;
  SetFillColor(fillColor);
  SetStrokeColor(lineColor);
  Rectangle(x, y, height, width);
  if (lineColor == clNone) Write("f\r\n");
  else if (fillColor == clNone) Write("S\r\n");
  else Write("B\r\n");
}

void TobPDFPage::Clip(int32_t x, int32_t y, int32_t height, int32_t width) {
  Rectangle(x, y, height, width);
  Write("W n\r\n");
}

void TobPDFPage::DrawLine(int32_t x1, int32_t y1, int32_t y2, int32_t x2) {
  Write(Int(X(x1)) + " " + Int(Y(y1)) + " m " + Int(X(x2)) + " " + Int(Y(y2)) + " l S\r\n");
}

void TobPDFPage::SelectFont(const TFont& font) {
  int32_t k = File->AddFont(font);
  const TobPDFFont& f = *File->Fonts[static_cast<size_t>(k)];
  Write("/F" + Int(f.Number - 1) + " " + Int(font.Size()) + " Tf " + PdfColor(font.Color()) + " rg\r\n");
  File->SetMeasureFont(k);
}

namespace {
int32_t Align(int32_t x, int32_t width, int32_t alignment, int32_t textWidth) {
  if (alignment == paRight) return std::max(x, x + width - textWidth);
  if (alignment == paCenter) return std::max(x, x + (width - textWidth) / 2);
  return x;
}
}  // namespace

void TobPDFPage::Decorate(const TFont& font, int32_t x, int32_t baseline, int32_t th, int32_t tw) {
  bool underline = font.Style() & fsUnderline, strike = font.Style() & fsStrikeOut;
  if (!underline && !strike) return;
  int32_t size = font.Size();
  SetStrokeColor(font.Color());
  Write(Int(PixelsToPoints(static_cast<int32_t>(std::ceil(size * 0.08)))) + " w\r\n");
  if (underline) {
    int32_t yu = baseline + static_cast<int32_t>(RoundEven(size * 0.12)) + 1;
    DrawLine(x, yu, yu, x + tw);
  }
  if (strike) {
    int32_t ys = baseline - th / 3;
    DrawLine(x, ys, ys, x + tw);
  }
}

void TobPDFPage::DrawText(const AnsiString& text, int32_t x, int32_t alignment, const TFont& font, int32_t height,
                          int32_t width, int32_t y) {
  std::string s = PdfEscapeText(text);
  if (s.empty()) return;
  SelectFont(font);
  int32_t th = File->TextHeight();
  int32_t tw = File->TextWidth(s);
  int32_t xa = Align(x, width, alignment, tw);
  Write("BT\r\n" + Int(X(xa)) + " " + Int(Y(y + height)) + " Td (" + s + ") Tj ET\r\n");
  Decorate(font, xa, y + height, th, tw);
}

void TobPDFPage::DrawText(const WideString& text, int32_t x, int32_t alignment, const TFont& font, int32_t height,
                          int32_t width, int32_t y) {
  DrawText(WideToAnsi(text), x, alignment, font, height, width, y);
}

void TobPDFPage::DrawTextLines(const std::vector<AnsiString>& lines, int32_t x, int32_t alignment,
                               const TFont& font, int32_t height, int32_t width, int32_t y) {
  if (lines.empty()) return;
  SelectFont(font);
  int32_t th = File->TextHeight();
  auto n = static_cast<int32_t>(lines.size());
  for (int32_t k = n - 1; k >= 0; --k) {
    std::string s = PdfEscapeText(lines[static_cast<size_t>(k)]);
    if (s.empty()) continue;
    int32_t tw = File->TextWidth(s);
    int32_t xa = Align(x, width, alignment, tw);
    int32_t yk = y + height - th * (n - 1 - k);
    Write("BT\r\n" + Int(X(xa)) + " " + Int(Y(yk)) + " Td (" + s + ") Tj ET\r\n");
    Decorate(font, xa, yk, th, tw);
  }
}

void TobPDFPage::DrawCell(const AnsiString& text, int32_t x, TColor fillColor, TColor lineColor, int32_t vPadding,
                          int32_t hPadding, int32_t alignment, const TFont& font, int32_t height, int32_t width,
                          int32_t y) {
  SaveState();
  try {
    DrawRect(x, y, fillColor, lineColor, height, width);
    if (lineColor != clNone) {
      x += 1;
      y += 1;
      width -= 2;
      height -= 2;
    }
    int32_t hp = PixelsToPoints(hPadding), vp = PixelsToPoints(vPadding);
    x += hp;
    y += vp;
    width -= 2 * hp;
    height -= 2 * vp;
    Clip(x, y, height, width);
    DrawText(text, x, alignment, font, height, width, y);
  } catch (...) {
    RestoreState();
    throw;
  }
  RestoreState();
}

void TobPDFPage::DrawImage(const TGraphic& graphic, int32_t x, int32_t y) {
  int32_t w = graphic.Width(), h = graphic.Height();
  // Exactly one white-space character follows "ID": a reader takes the next byte as the first
  // of the image data, so a CR LF there would put a stray LF before the JPEG's start marker.
  // Every kind of picture goes through a bitmap (transparency blended onto white) into a
  // 24-bit JPEG at the best quality.
  TBitmap bitmap;
  bitmap.Assign(graphic);
  TJPEGImage jpeg;
  jpeg.SetImage(bitmap.Image());
  jpeg.SetQuality(100);
  TBytes bytes = jpeg.SaveToBytes();
  Write("q " + Int(PixelsToPoints(w)) + " 0 0 " + Int(PixelsToPoints(h)) + " " + Int(X(x)) + " " +
        Int(Y(y + h)) + " cm BI /W " + Int(w) + " /H " + Int(h) + "/CS /RGB /BPC 8 /I true /F [/DCT] ID\n");
  Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  Write("\r\nEI Q\r\n");
}

// ---- the file ---------------------------------------------------------------------------------

TobPDFFile::TobPDFFile(bool embedFonts, bool useTempFile)
    : EmbedFonts(embedFonts), measure_(std::make_unique<TBitmap>(1, 1)), engine_(FontEnginePtr()) {
  if (auto lang = GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, li::SISO639LANGNAME)) {
    LanguageCode = WideToAnsi(*lang);
    if (LanguageCode.size() > 19) LanguageCode.resize(19);
  }
  if (useTempFile) {
    int fd = CreateUniqueFile(PrivateTempFolder(), "ob", ".tmp", tempFileName_);
    if (fd < 0) throw EFCreateError("Cannot create a temporary file for the PDF content");
    ::close(fd);
    try {
      content_ = std::make_unique<TFileStream>(Utf8ToWide(tempFileName_), fmOpenReadWrite | fmShareExclusive);
    } catch (...) {
      ::unlink(tempFileName_.c_str());
      throw;
    }
  } else {
    content_ = std::make_unique<TMemoryStream>();
  }
}

TobPDFFile::~TobPDFFile() {
  Clear();
  content_.reset();
  measure_.reset();
  if (!tempFileName_.empty()) ::unlink(tempFileName_.c_str());  // a failure is of no consequence
}

void TobPDFFile::AppendContent(std::string_view text) {
  contentBuffer_.append(text);
  if (contentBuffer_.size() >= (1u << 18)) FlushContent();
}

void TobPDFFile::FlushContent() {
  if (contentBuffer_.empty()) return;
  content_->Seek(contentFlushed_, soBeginning);
  content_->WriteBuffer(contentBuffer_.data(), static_cast<int32_t>(contentBuffer_.size()));
  contentFlushed_ += static_cast<int64_t>(contentBuffer_.size());
  contentBuffer_.clear();
}

TStream& TobPDFFile::Content() {
  FlushContent();
  return *content_;
}

TobPDFPage* TobPDFFile::NewPage() {
  int64_t pos = ContentPosition();
  if (!Pages.empty()) Pages.back()->ContentLength = pos - Pages.back()->ContentStart;
  auto page = std::make_unique<TobPDFPage>(this);
  page->Number = static_cast<int32_t>(Pages.size()) + 1;
  page->ContentStart = pos;
  Pages.push_back(std::move(page));
  return Pages.back().get();
}

void TobPDFFile::SetMeasureFont(int32_t index) {
  if (index == measureFont_) return;
  Measure().Canvas().SetFont(Fonts[static_cast<size_t>(index)]->Font);
  measureFont_ = index;
}

bool TobPDFFile::IsTrueType(const TFont& font) {
  if (lastCheck_ && lastCheck_->name == font.Name() && lastCheck_->style == font.Style() &&
      lastCheck_->charset == font.Charset())
    return lastCheck_->trueType;
  auto key = std::make_tuple(font.Name(), font.Style(), font.Charset());
  auto it = trueType_.find(key);
  if (it != trueType_.end()) {
    lastCheck_ = TLastCheck{font.Name(), font.Style(), font.Charset(), it->second};
    return it->second;
  }
  bool tt = false;
  try {
    tt = engine_->OutlineMetrics(font).has_value();
  } catch (const std::exception&) {
    tt = false;  // a font that cannot be read is no TrueType font to us
  }
  trueType_.emplace(key, tt);
  lastCheck_ = TLastCheck{font.Name(), font.Style(), font.Charset(), tt};
  return tt;
}

int32_t TobPDFFile::AddFont(const TFont& font) {
  static const WideString helvetica = u"Helvetica";
  const WideString& name = IsTrueType(font) ? font.Name() : helvetica;
  for (size_t i = 0; i < Fonts.size(); ++i) {
    const TFont& r = Fonts[i]->Font;
    if (r.Name() == name && r.Style() == font.Style() && r.Charset() == font.Charset()) return static_cast<int32_t>(i);
  }
  TFont f(font);
  f.SetName(name);
  int32_t number = 1;
  if (!Fonts.empty()) number = Fonts.back()->Number + Fonts.back()->ObjectCount;
  Fonts.push_back(std::make_unique<TobPDFFont>(this, f, number, EmbedFonts));
  return static_cast<int32_t>(Fonts.size()) - 1;
}

int32_t TobPDFFile::TextWidth(const AnsiString& s) {
  // Plain ASCII needs no code page.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return Measure().Canvas().TextWidth(WideString(s.begin(), s.end()));
  return Measure().Canvas().TextWidth(AnsiToWide(s));
}
int32_t TobPDFFile::TextHeight() { return Measure().Canvas().TextHeight(u"Wq"); }

void TobPDFFile::Clear() {
  measureFont_ = -1;
  Pages.clear();
  Fonts.clear();
  Offsets.clear();
}

std::string TobPDFFile::InfoText(const AnsiString& value) const {
  bool unicode = std::any_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<uint8_t>(c);
    return b < 32 || b > 122;
  });
  std::string out;
  if (!unicode) {
    for (char c : value) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }
  for (uint8_t b : {0xFE, 0xFF, 0x00, 0x1B}) out += Octal(b);
  for (char c : LanguageCode) out += Octal(static_cast<uint8_t>(c));
  out += Octal(0x00);
  out += Octal(0x1B);
  for (char16_t u : AnsiToWide(value)) {
    out += Octal(static_cast<uint8_t>(u >> 8));
    out += Octal(static_cast<uint8_t>(u & 0xFF));
  }
  return out;
}

void TobPDFFile::WriteFontObjects(TobPDFFont& font, TOut& out) {
  const int32_t n = 3 + font.Number;
  // Everything goes to a buffer first: a font that fails half-way is written as a plain
  // Helvetica instead, keeping the object numbers of everything after it.
  TMemoryStream buffer;
  std::vector<std::string> offsets;
  const int64_t base = out.Position();
  auto write = [&](const TOutlineFontMetrics& m, const std::vector<int32_t>& widths, const std::string& name,
                   const std::vector<uint8_t>* fontFile) {
    TOut o(buffer, offsets, base);
    auto record = [&] { o.Record(); };
    int32_t stem = Stem(m.Weight);
    const std::string bbox = "/FontBBox [" + Int(m.FontBox.Left) + " " + Int(m.FontBox.Bottom) + " " +
                             Int(m.FontBox.Right) + " " + Int(m.FontBox.Top) + " ]";
    const std::string italic = "/ItalicAngle " + Int(ItalicDegrees(m.ItalicAngle));
    record();
    o.Line(Int(n) + " 0 obj");
    o.Line("<< /Type /Font /Name /F" + Int(font.Number - 1) + "/BaseFont /" + name);
    if (m.Charset == CHINESEBIG5_CHARSET) {
      o.Line("/Subtype /Type0");
      o.Line("/DescendantFonts [" + Int(n + 1) + " 0 R]");
      o.Line("/Encoding /ETenms-B5-H");
      o.Line(">> endobj");
      record();
      o.Line(Int(n + 1) + " 0 obj");
      o.Line("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name);
      o.Line("/WinCharSet 136");
      o.Raw("/FontDescriptor ");
      o.Line("<< /Type /FontDescriptor");
      if (fontFile) o.Line("/FontFile2 " + Int(n + 2) + " 0 R");
      o.Line("/FontName /" + name);
      o.Line("/Flags 4");
      o.Line(bbox);
      o.Line("/Style << /Panose <010502020300000000000000> >>");
      o.Line("/Ascent " + Int(m.Ascent));
      o.Line("/Descent " + Int(m.Descent));
      o.Line("/CapHeight " + Int(m.CellHeight));
      o.Line("/StemV " + Int(stem));
      o.Line(italic);
      o.Line(">>");
      o.Line("/CIDSystemInfo << /Registry(Adobe) /Ordering(CNS1) /Supplement 0 >>");
      o.Line("/DW 1000 /W [1 95 500]");
      o.Line(">> endobj");
    } else {
      o.Line("/Subtype /TrueType");
      switch (m.Charset) {
        case ANSI_CHARSET: o.Line("/Encoding /WinAnsiEncoding"); break;
        case SYMBOL_CHARSET: o.Line("/Encoding /MacRomanEncoding"); break;
        default: {
          const char* const* table = PdfDifferences(m.Charset);
          if (table) {
            o.Line("/Encoding <</Type/Encoding /BaseEncoding /WinAnsiEncoding");
            for (; *table; ++table) o.Line(*table);
            o.Line(">>");
          }
        }
      }
      o.Line("/FontDescriptor " + Int(n + 1) + " 0 R");
      o.Line("/FirstChar " + Int(m.FirstChar));
      o.Line("/LastChar " + Int(m.LastChar));
      o.Raw("/Widths [");
      for (int32_t w : widths) o.Raw(Int(w) + " ");
      o.Line("]");
      o.Line(">> endobj");
      record();
      o.Line(Int(n + 1) + " 0 obj");
      o.Line("<<");
      o.Line("/Type /FontDescriptor");
      o.Line("/FontName /" + name);
      o.Line("/Flags 32");
      o.Line(bbox);
      o.Line(italic);
      o.Line("/Ascent " + Int(m.Ascent));
      o.Line("/Descent " + Int(m.Descent));
      o.Line("/Leading " + Int(m.InternalLeading));
      o.Line("/CapHeight " + Int(m.CellHeight));
      o.Line("/XHeight " + Int(m.XHeight));
      o.Line("/StemV " + Int(stem));
      o.Line("/AvgWidth " + Int(m.AvgCharWidth));
      o.Line("/MaxWidth " + Int(m.MaxCharWidth));
      o.Line("/MissingWidth " + Int(m.AvgCharWidth));
      if (fontFile) o.Line("/FontFile2 " + Int(n + 2) + " 0 R");
      o.Line(">> endobj");
    }
    if (fontFile) {
      std::string data(reinterpret_cast<const char*>(fontFile->data()), fontFile->size());
      std::string packed = Deflate(data);
      record();
      o.Line(Int(n + 2) + " 0 obj");
      o.Line("<< /Length " + Int(static_cast<int64_t>(packed.size())) + " /Filter /FlateDecode /Length1 " +
             Int(static_cast<int64_t>(data.size())) + " >>");
      o.Line("stream");
      o.Raw(packed);
      o.Line("");
      o.Line("endstream");
      o.Line("endobj");
    }
    o.Flush();
  };

  try {
    TFont measured(font.Font);
    measured.SetPixelsPerInch(ScreenPPI());
    measured.SetSize(730);
    std::optional<TOutlineFontMetrics> m = engine_->OutlineMetrics(measured);
    if (!m) throw EFontEngineError("The font has no outline metrics");
    std::vector<int32_t> widths;
    if (m->Charset != CHINESEBIG5_CHARSET) {
      if (m->FirstChar < 0 || m->LastChar > 0xFFFF || m->FirstChar > m->LastChar)
        throw EFontEngineError("The font's character range is out of bounds");
      widths = engine_->CharWidths(measured, m->FirstChar, m->LastChar);
      if (widths.size() != static_cast<size_t>(m->LastChar - m->FirstChar + 1))
        throw EFontEngineError("The font engine gave the wrong number of widths");
    }
    std::vector<uint8_t> file;
    if (font.Embedded) file = engine_->FontData(measured);
    write(*m, widths, PdfFontName(font.Font), font.Embedded ? &file : nullptr);
  } catch (const std::exception&) {
    buffer.Clear();
    offsets.clear();
    TOutlineFontMetrics m = FallbackMetrics();
    std::vector<int32_t> widths(static_cast<size_t>(m.LastChar - m.FirstChar + 1), m.AvgCharWidth);
    write(m, widths, "Helvetica", nullptr);
    if (font.Embedded) {
      TOut o(buffer, offsets, base);
      o.Record();
      o.Line(Int(n + 2) + " 0 obj");
      o.Line("null");
      o.Line("endobj");
      o.Flush();
    }
  }
  out.Raw(std::string_view(static_cast<const char*>(buffer.Memory()), static_cast<size_t>(buffer.Size())));
  for (auto& off : offsets) Offsets.push_back(std::move(off));
}

void TobPDFFile::SaveToStream(TStream& stream, bool compress) {
  if (Pages.empty()) throw EInvalidOperation("A PDF document needs at least one page");
  // The footer names "/F0": with page numbers and no text drawn, the measuring font is it.
  if (PageNumbers && Fonts.empty()) {
    TFont f(Measure().Canvas().Font());
    f.SetStyle(0);
    f.SetSize(8);
    AddFont(f);
  }
  int y, mo, d, h, mi, s, ms;
  TDateTime now = Clock().Now();
  DecodeDate(now, y, mo, d);
  DecodeTime(now, h, mi, s, ms);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);

  FlushContent();
  Offsets.clear();
  TOut out(stream, Offsets);
  out.Line("%PDF-1.4");
  out.Line("%\xE2\xE3\xCF\xD3");

  out.Record();
  out.Line("1 0 obj");
  out.Line("<< /Type /Catalog");
  out.Line("/Pages 3 0 R");
  out.Line("/PageMode /UseNone");
  if (!Title.empty()) out.Line("/ViewerPreferences << /DisplayDocTitle true >>");
  out.Line(">> endobj");

  out.Record();
  out.Line("2 0 obj");
  out.Line("<<");
  out.Line("/Producer ()");
  out.Line("/Author (" + InfoText(Author) + ")");
  out.Line("/Subject (" + InfoText(Subject) + ")");
  out.Line("/Creator (" + InfoText(Creator) + ")");
  out.Line("/Title (" + InfoText(Title) + ")");
  out.Line(std::string("/CreationDate (D:") + stamp + ")");
  out.Line(std::string("/ModDate (D:") + stamp + ")");
  out.Line(">> endobj");

  int32_t fontObjects = 0;
  for (auto& f : Fonts) fontObjects += f->ObjectCount;
  const int32_t pageBase = 3 + fontObjects;
  Pages.back()->ContentLength = ContentPosition() - Pages.back()->ContentStart;

  out.Record();
  out.Line("3 0 obj");
  out.Line("<< /Type /Pages");
  out.Raw("/Kids [");
  for (auto& p : Pages) out.Raw(Int(pageBase + 2 * p->Number - 1) + " 0 R ");
  out.Line("]");
  out.Line("/Count " + Int(static_cast<int64_t>(Pages.size())));
  out.Line(">> endobj");

  for (auto& f : Fonts) WriteFontObjects(*f, out);

  std::string fontLines;
  for (auto& f : Fonts) fontLines += "/F" + Int(f->Number - 1) + " " + Int(3 + f->Number) + " 0 R\r\n";
  const auto total = static_cast<int32_t>(Pages.size());
  std::string data;
  for (auto& p : Pages) {
    const int32_t obj = pageBase + 2 * p->Number - 1;
    out.Record();
    out.Line(Int(obj) + " 0 obj");
    out.Line("<<");
    out.Line("/Type /Page");
    out.Line("/Parent 3 0 R");
    out.Line("/MediaBox [0 0 " + Int(p->Width) + " " + Int(p->Height) + " ]");
    out.Line("/Resources <<");
    out.Line("/Font <<");
    out.Raw(fontLines);
    out.Line(">>");
    out.Line("/XObject << >>");
    out.Line("/ProcSet [/PDF /Text /ImageC ]");
    out.Line(">>");
    out.Line("/Contents " + Int(obj + 1) + " 0 R");
    out.Line(">> endobj");

    out.Record();
    out.Line(Int(obj + 1) + " 0 obj");
    out.Raw("<< ");
    data.assign(static_cast<size_t>(p->ContentLength), '\0');
    content_->Seek(p->ContentStart, soBeginning);
    content_->ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
    if (PageNumbers) {
      std::string text = PdfEscapeText("Page " + Int(p->Number) + " of " + Int(total));
      TCanvas& c = Measure().Canvas();
      measureFont_ = -1;
      c.Font().SetStyle(0);
      c.Font().SetSize(8);
      data += "/F0 8 Tf 0 0 0 rg\r\nBT\r\n";
      int32_t tw = TextWidth(text), th = TextHeight();
      int32_t fx = PixelsToPoints(std::max(p->LeftMargin, p->LeftMargin + (p->Width - tw) / 2) + p->LeftMargin);
      int32_t fy = p->Height - PixelsToPoints(std::max(0, (p->TopMargin - th) / 2) + 2 * p->TopMargin + p->Height);
      data += Int(fx) + " " + Int(fy) + " Td (" + text + ") Tj ET\r\n";
    }
    if (compress) {
      std::string packed = Deflate(data);
      out.Line("/Filter /FlateDecode /Length " + Int(static_cast<int64_t>(packed.size())) + " /Length1 " +
               Int(static_cast<int64_t>(data.size())) + " >>");
      out.Line("stream");
      out.Raw(packed);
      out.Line("");
    } else {
      out.Line("/Length " + Int(static_cast<int64_t>(data.size())) + " >>");
      out.Line("stream");
      out.Raw(data);
    }
    out.Line("endstream");
    out.Line("endobj");
  }

  const int64_t xref = out.Position();
  const auto count = static_cast<int64_t>(Offsets.size());
  out.Line("xref");
  out.Line("0 " + Int(count + 1));
  out.Line("0000000000 65535 f");
  for (const auto& o : Offsets) out.Line(o + " 00000 n");
  out.Line("trailer");
  out.Line("<< /Size " + Int(count + 1) + "/Root 1 0 R /Info 2 0 R >>");
  out.Line("startxref");
  out.Line(Int(xref));
  out.Line("%%EOF");
  out.Flush();
}

}  // namespace dozo
