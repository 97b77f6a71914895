#include "GuiFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "GuiApplication.h"
#include "RtlMath.h"

namespace dozo {

namespace {

QString ToQ(const WideString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
WideString FromQ(const QString& s) {
  return WideString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

struct SubstituteTable {
  std::mutex mutex;
  std::map<QString, QString> byLowerName;
  std::set<QString> installedLower;  // filled on first use
  bool loaded = false;

  SubstituteTable() {
    const char* sans[] = {"arial unicode ms", "arial", "tahoma", "ms sans serif", "microsoft sans serif",
                          "ms shell dlg", "ms shell dlg 2", "verdana", "segoe ui", "helvetica",
                          "system", "small fonts", "trebuchet ms", "calibri", "lucida sans unicode"};
    const char* mono[] = {"courier new", "courier", "lucida console", "consolas", "fixedsys", "terminal"};
    const char* serif[] = {"times new roman", "times", "georgia", "garamond", "book antiqua", "cambria"};
    for (const char* n : sans) byLowerName[QString::fromLatin1(n)] = QStringLiteral("DejaVu Sans");
    for (const char* n : mono) byLowerName[QString::fromLatin1(n)] = QStringLiteral("DejaVu Sans Mono");
    for (const char* n : serif) byLowerName[QString::fromLatin1(n)] = QStringLiteral("DejaVu Serif");
  }
  void LoadInstalled() {
    if (loaded) return;
    EnsureGuiApplication();
    for (const QString& f : QFontDatabase::families()) installedLower.insert(f.toLower());
    loaded = true;
  }
};

SubstituteTable& Substitutes() {
  static SubstituteTable table;
  return table;
}

}  // namespace

WideString SubstituteFontName(const WideString& name) {
  auto& t = Substitutes();
  std::lock_guard lock(t.mutex);
  t.LoadInstalled();
  QString lower = ToQ(name).trimmed().toLower();
  auto it = t.byLowerName.find(lower);
  if (it != t.byLowerName.end()) return FromQ(it->second);
  if (!lower.isEmpty() && t.installedLower.count(lower)) return name;
  return u"DejaVu Sans";
}

void SetFontSubstitute(const WideString& name, const WideString& installedFamily) {
  auto& t = Substitutes();
  std::lock_guard lock(t.mutex);
  t.byLowerName[ToQ(name).trimmed().toLower()] = ToQ(installedFamily);
}

WideString RegisterFontFile(const WideString& path) {
  EnsureGuiApplication();
  int id = QFontDatabase::addApplicationFont(ToQ(path));
  if (id < 0) return {};
  QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return {};
  auto& t = Substitutes();
  std::lock_guard lock(t.mutex);
  for (const QString& f : families) t.installedLower.insert(f.toLower());
  return FromQ(families.front());
}

// ---- TFont ----

TFont::TFont() : name_(u"MS Sans Serif"), height_(-MulDiv(8, 96, 72)) {}

TFont::TFont(const TFont& other)
    : name_(other.name_), height_(other.height_), pixelsPerInch_(other.pixelsPerInch_),
      style_(other.style_), color_(other.color_), charset_(other.charset_), pitch_(other.pitch_),
      escapement_(other.escapement_), orientation_(other.orientation_) {}

TFont& TFont::operator=(const TFont& other) {
  Assign(other);
  return *this;
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  name_ = source.name_;
  if (!deviceResolution_ || source.pixelsPerInch_ == pixelsPerInch_ || source.pixelsPerInch_ <= 0) {
    height_ = source.height_;
    if (!deviceResolution_) pixelsPerInch_ = source.pixelsPerInch_;
  } else {
    height_ = MulDiv(source.height_, pixelsPerInch_, source.pixelsPerInch_);
  }
  style_ = source.style_;
  color_ = source.color_;
  charset_ = source.charset_;
  pitch_ = source.pitch_;
  escapement_ = source.escapement_;
  orientation_ = source.orientation_;
  Changed();
}

void TFont::Changed() {
  if (ownerChange_) ownerChange_();
  if (OnChange) OnChange();
}

void TFont::SetName(const WideString& name) {
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

int32_t TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_ > 0 ? pixelsPerInch_ : 96); }

void TFont::SetSize(int32_t points) { SetHeight(-MulDiv(points, pixelsPerInch_ > 0 ? pixelsPerInch_ : 96, 72)); }

void TFont::SetHeight(int32_t pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Changed();
}

void TFont::SetPixelsPerInch(int32_t ppi) {
  if (ppi <= 0 || ppi == pixelsPerInch_) return;
  int32_t size = Size();
  pixelsPerInch_ = ppi;
  height_ = -MulDiv(size, ppi, 72);
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

void TFont::SetEscapement(int32_t tenths) {
  if (tenths == escapement_) return;
  escapement_ = tenths;
  Changed();
}

void TFont::SetOrientation(int32_t tenths) {
  if (tenths == orientation_) return;
  orientation_ = tenths;
  Changed();
}

QFont TFont::ToQFont() const {
  EnsureGuiApplication();
  QFont f(ToQ(SubstituteFontName(name_)));
  f.setBold(style_ & fsBold);
  f.setItalic(style_ & fsItalic);
  f.setUnderline(style_ & fsUnderline);
  f.setStrikeOut(style_ & fsStrikeOut);
  // The platform did not kern by default; kerning would also make widths non-additive.
  f.setKerning(false);
  // Full hinting gives whole-pixel advances, so widths add up like the platform's.
  f.setHintingPreference(QFont::PreferFullHinting);
  if (pitch_ == TFontPitch::fpFixed) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
  }
  int32_t pixels = 0;
  if (height_ < 0) {
    pixels = -height_;
  } else if (height_ > 0) {
    // A positive height is the whole cell (ascent + descent); scale it to the em size.
    QFont probe(f);
    probe.setPixelSize(100);
    int cell = QFontMetrics(probe).height();
    pixels = cell > 0 ? static_cast<int32_t>(std::lround(double(height_) * 100.0 / cell)) : height_;
  } else {
    pixels = 13;
  }
  f.setPixelSize(pixels > 0 ? pixels : 1);
  return f;
}

// ---- TPen, TBrush ----

void TPen::Assign(const TPen& source) {
  if (&source == this) return;
  color_ = source.color_;
  width_ = source.width_;
  style_ = source.style_;
  mode_ = source.mode_;
  Changed();
}
void TPen::SetColor(TColor color) { if (color != color_) { color_ = color; Changed(); } }
void TPen::SetWidth(int32_t width) {
  if (width < 1) width = 1;
  if (width != width_) { width_ = width; Changed(); }
}
void TPen::SetStyle(TPenStyle style) { if (style != style_) { style_ = style; Changed(); } }
void TPen::SetMode(TPenMode mode) { if (mode != mode_) { mode_ = mode; Changed(); } }

void TBrush::Assign(const TBrush& source) {
  if (&source == this) return;
  color_ = source.color_;
  style_ = source.style_;
  Changed();
}
void TBrush::SetColor(TColor color) {
  if (color == color_ && style_ != TBrushStyle::bsClear) return;
  color_ = color;
  if (style_ == TBrushStyle::bsClear) style_ = TBrushStyle::bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle style) { if (style != style_) { style_ = style; Changed(); } }

}  // namespace dozo
