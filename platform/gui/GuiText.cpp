#include "GuiText.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <tuple>

namespace dozo {

namespace {

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

using FontKey = std::tuple<WideString, int32_t, uint8_t, uint8_t>;

// The characters below the combining marks are measured one by one (see TextWidth).
constexpr char16_t kSimpleLimit = 0x0300;

// A font's metrics with the advances of its simple characters as Qt gave them, filled on first
// use: a best fit over many rows measures the same few characters again and again, and asking Qt
// per character costs a font-engine lookup each time.
struct TFontMeasures {
  explicit TFontMeasures(const QFont& font) : Metrics(font) { Advances.fill(-1); }
  int32_t Advance(char16_t c) {
    int32_t& a = Advances[c];
    if (a < 0) a = Metrics.horizontalAdvance(QChar(c));
    return a;
  }
  QFontMetrics Metrics;
  std::array<int32_t, kSimpleLimit> Advances;
};

bool SameKey(const FontKey& key, const TFont& font) {
  return std::get<1>(key) == font.Height() && std::get<2>(key) == static_cast<uint8_t>(font.Style()) &&
         std::get<3>(key) == static_cast<uint8_t>(font.Pitch()) && std::get<0>(key) == font.Name();
}

// Font metrics are costly to build, so each thread keeps those of the fonts it measured last;
// the font measured last is found without building a key.
TFontMeasures& MeasuresOf(const TFont& font) {
  thread_local std::map<FontKey, std::unique_ptr<TFontMeasures>> cache;
  thread_local std::pair<const FontKey, std::unique_ptr<TFontMeasures>>* last = nullptr;
  if (last && SameKey(last->first, font)) return *last->second;
  FontKey key{font.Name(), font.Height(), font.Style(), static_cast<uint8_t>(font.Pitch())};
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() > 64) cache.clear();
    it = cache.emplace(key, std::make_unique<TFontMeasures>(font.ToQFont())).first;
  }
  last = &*it;
  return *it->second;
}

const QFontMetrics& MetricsOf(const TFont& font) { return MeasuresOf(font).Metrics; }

std::shared_ptr<const TTextMeasurer>& DefaultSlot() {
  static std::shared_ptr<const TTextMeasurer> slot = std::make_shared<TQtTextMeasurer>();
  return slot;
}
std::mutex& DefaultMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

int32_t TQtTextMeasurer::TextWidth(const TFont& font, std::u16string_view text) const {
  if (text.empty()) return 0;
  TFontMeasures& m = MeasuresOf(font);
  // Text below the combining marks needs no shaping: without kerning its width is the sum of the
  // characters' advances, kept per font, so measuring many texts and prefixes stays cheap.
  bool simple = true;
  for (char16_t c : text)
    if (c >= kSimpleLimit || c < 0x20) { simple = false; break; }
  if (!simple) return m.Metrics.horizontalAdvance(ToQ(text));
  int32_t w = 0;
  for (char16_t c : text) w += m.Advance(c);
  return w;
}

TTextMetric TQtTextMeasurer::Metrics(const TFont& font) const {
  const QFontMetrics& fm = MetricsOf(font);
  TTextMetric m;
  m.Ascent = fm.ascent();
  m.Descent = fm.descent();
  m.Height = m.Ascent + m.Descent;
  m.ExternalLeading = std::max(0, fm.leading());
  m.AveCharWidth = fm.averageCharWidth();
  return m;
}

int32_t TFixedTextMeasurer::TextWidth(const TFont&, std::u16string_view text) const {
  return static_cast<int32_t>(text.size()) * charWidth_;
}

TTextMetric TFixedTextMeasurer::Metrics(const TFont&) const {
  TTextMetric m;
  m.Height = lineHeight_;
  m.Descent = descent_;
  m.Ascent = lineHeight_ - descent_;
  m.ExternalLeading = 0;
  m.AveCharWidth = charWidth_;
  return m;
}

std::shared_ptr<const TTextMeasurer> DefaultTextMeasurer() {
  std::lock_guard lock(DefaultMutex());
  return DefaultSlot();
}

void SetDefaultTextMeasurer(std::shared_ptr<const TTextMeasurer> measurer) {
  std::lock_guard lock(DefaultMutex());
  DefaultSlot() = measurer ? std::move(measurer) : std::make_shared<TQtTextMeasurer>();
}

// ---- layout ----

namespace {

struct LogicalLine {
  WideString text;
  int32_t underline = -1;
};

// "&x" underlines x, "&&" is one "&"; a lone "&" at the end disappears.
LogicalLine StripPrefix(std::u16string_view s, bool keepUnderline) {
  LogicalLine out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 >= s.size()) break;
      if (s[i + 1] == u'&') { out.text += u'&'; ++i; continue; }
      if (keepUnderline) out.underline = static_cast<int32_t>(out.text.size());
      continue;
    }
    out.text += s[i];
  }
  return out;
}

WideString ExpandTabs(std::u16string_view s) {
  WideString out;
  for (char16_t c : s) {
    if (c == u'\t') {
      size_t n = 8 - out.size() % 8;
      out.append(n, u' ');
    } else {
      out += c;
    }
  }
  return out;
}

bool IsBlank(char16_t c) { return c == u' '; }

// Longest start of text (ending before a blank or at the end) that fits width; whole first word
// when none fits. Returns the end of the line's text; *next gets where the next line starts.
size_t BreakLine(const TTextMeasurer& m, const TFont& f, std::u16string_view text, size_t start,
                 int32_t width, size_t* next) {
  size_t n = text.size();
  size_t best = std::u16string_view::npos;
  size_t i = start;
  while (i <= n) {
    // candidate end: i at a blank or at the end, after at least one non-blank
    if (i == n || IsBlank(text[i])) {
      size_t end = i;
      while (end > start && IsBlank(text[end - 1])) --end;
      if (end > start) {
        if (m.TextWidth(f, text.substr(start, end - start)) <= width) {
          best = end;
        } else {
          break;
        }
      }
      if (i == n) break;
    }
    ++i;
  }
  size_t end;
  if (best == std::u16string_view::npos) {
    // the first word alone is too wide: it stays whole on its line
    end = start;
    while (end < n && IsBlank(text[end])) ++end;
    while (end < n && !IsBlank(text[end])) ++end;
  } else {
    end = best;
  }
  size_t nx = end;
  while (nx < n && IsBlank(text[nx])) ++nx;
  *next = nx;
  return end;
}

void Ellipsize(const TTextMeasurer& m, const TFont& f, TTextLine& line, int32_t width, bool atWord) {
  static const WideString dots = u"...";
  std::u16string_view s = line.Text;
  auto fits = [&](size_t len) {
    WideString t(s.substr(0, len));
    t += dots;
    return m.TextWidth(f, t) <= width;
  };
  size_t len = std::u16string_view::npos;
  if (atWord) {
    for (size_t k = s.size(); k-- > 1;) {
      if (IsBlank(s[k]) && !IsBlank(s[k - 1]) && fits(k)) { len = k; break; }
    }
  }
  if (len == std::u16string_view::npos) {
    // binary search on the prefix length: widths grow with the length
    size_t lo = 0, hi = s.size();
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      if (fits(mid)) lo = mid; else hi = mid - 1;
    }
    len = lo;
  }
  WideString t(s.substr(0, len));
  t += dots;
  if (line.UnderlineIndex >= static_cast<int32_t>(len)) line.UnderlineIndex = -1;
  line.Text = std::move(t);
}

}  // namespace

TTextLayout LayoutText(const TTextMeasurer& measurer, const TFont& font, std::u16string_view text,
                       const TRect& rect, uint32_t flags) {
  TTextLayout layout;
  TTextMetric tm = measurer.Metrics(font);
  layout.LineHeight = tm.Height + ((flags & dt::EXTERNALLEADING) ? tm.ExternalLeading : 0);
  const int32_t width = rect.Right - rect.Left;
  const bool single = flags & dt::SINGLELINE;
  const bool wrap = (flags & dt::WORDBREAK) && !single;
  const bool prefix = !(flags & dt::NOPREFIX);

  // logical lines
  std::vector<std::u16string_view> raw;
  if (single || text.empty()) {
    if (!text.empty()) raw.push_back(text);
  } else {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        raw.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
    raw.push_back(text.substr(start));
  }

  for (std::u16string_view r : raw) {
    WideString expanded;
    if (flags & dt::EXPANDTABS) { expanded = ExpandTabs(r); r = expanded; }
    LogicalLine ll = prefix ? StripPrefix(r, !(flags & dt::HIDEPREFIX)) : LogicalLine{WideString(r), -1};
    std::u16string_view s = ll.text;
    if (!wrap || s.empty() || measurer.TextWidth(font, s) <= width) {
      layout.Lines.push_back(TTextLine{WideString(s), 0, 0, 0, ll.underline});
      continue;
    }
    size_t pos = 0;
    while (pos < s.size()) {
      size_t next = 0;
      size_t end = BreakLine(measurer, font, s, pos, width, &next);
      TTextLine line{WideString(s.substr(pos, end - pos)), 0, 0, 0, -1};
      if (ll.underline >= static_cast<int32_t>(pos) && ll.underline < static_cast<int32_t>(end))
        line.UnderlineIndex = ll.underline - static_cast<int32_t>(pos);
      layout.Lines.push_back(std::move(line));
      pos = next;
    }
  }

  const bool ellipsis = flags & (dt::END_ELLIPSIS | dt::WORD_ELLIPSIS);
  int32_t y = rect.Top;
  if (single && !layout.Lines.empty()) {
    if (flags & dt::VCENTER) y = rect.Top + (rect.Bottom - rect.Top - layout.LineHeight) / 2;
    else if (flags & dt::BOTTOM) y = rect.Bottom - layout.LineHeight;
  }
  for (TTextLine& line : layout.Lines) {
    line.Width = measurer.TextWidth(font, line.Text);
    if (ellipsis && line.Width > width) {
      Ellipsize(measurer, font, line, width, (flags & dt::WORD_ELLIPSIS) && !(flags & dt::END_ELLIPSIS));
      line.Width = measurer.TextWidth(font, line.Text);
    }
    if (flags & dt::RIGHT) line.X = rect.Right - line.Width;
    else if (flags & dt::CENTER) line.X = rect.Left + (width - line.Width) / 2;
    else line.X = rect.Left;
    line.Y = y;
    y += layout.LineHeight;
    layout.TextWidth = std::max(layout.TextWidth, line.Width);
  }
  layout.TextHeight = static_cast<int32_t>(layout.Lines.size()) * layout.LineHeight;
  layout.CalcRect = TRect{rect.Left, rect.Top, rect.Left + layout.TextWidth, rect.Top + layout.TextHeight};
  return layout;
}

}  // namespace dozo
