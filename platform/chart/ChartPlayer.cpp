#include "ChartPlayer.h"

#include "GuiCanvas.h"

namespace dozo::chart {

namespace {

char16_t PlayerLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool PlayerSameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (PlayerLower(a[i]) != PlayerLower(b[i])) return false;
  return true;
}

int PlayerHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

WideString UrlDecode(std::u16string_view s) {
  // %XX runs are UTF-8 bytes; anything else is kept as it is.
  WideString out;
  std::string bytes;
  auto flush = [&] { if (!bytes.empty()) { out += Utf8ToWide(bytes); bytes.clear(); } };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'%' && i + 2 < s.size() && PlayerHexDigit(s[i + 1]) >= 0 && PlayerHexDigit(s[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(PlayerHexDigit(s[i + 1]) * 16 + PlayerHexDigit(s[i + 2])));
      i += 2;
      continue;
    }
    flush();
    out.push_back(s[i] == u'+' ? u' ' : s[i]);
  }
  flush();
  return out;
}

}  // namespace

WideString FlashVar(std::u16string_view vars, std::u16string_view name) {
  size_t i = 0;
  while (i <= vars.size()) {
    size_t j = vars.find(u'&', i);
    if (j == std::u16string_view::npos) j = vars.size();
    std::u16string_view part = vars.substr(i, j - i);
    size_t eq = part.find(u'=');
    if (eq != std::u16string_view::npos && PlayerSameText(part.substr(0, eq), name)) return UrlDecode(part.substr(eq + 1));
    i = j + 1;
  }
  return {};
}

WideString DrillCommandText(std::u16string_view link, std::u16string_view label) {
  static constexpr std::u16string_view kPrefix = u"FSCommand:label=";
  if (link.size() < kPrefix.size() || !PlayerSameText(link.substr(0, kPrefix.size()), kPrefix)) return {};
  std::u16string_view value = link.substr(kPrefix.size());
  const size_t n = UnescapeLinkText(value).size();
  return Utf8ToWide(std::to_string(n)) + u";" + WideString(value) + EscapeLinkText(label);
}

void TChartRenderer::SetMovie(const WideString& movie) {
  movie_ = movie;
  Reload();
}

void TChartRenderer::SetFlashVars(const WideString& vars) {
  flashVars_ = vars;
  Reload();
}

void TChartRenderer::Load(const WideString& movie, const WideString& vars) {
  movie_ = movie;
  flashVars_ = vars;
  Reload();
}

void TChartRenderer::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  Layout();
}

bool TChartRenderer::Reload() {
  const WideString file = FlashVar(flashVars_, u"dataURL");
  if (file.empty()) {
    Layout();
    return false;
  }
  // Only a local file: a URL is never fetched.
  const WideString lower = [&] { WideString l = file; for (auto& c : l) c = PlayerLower(c); return l; }();
  if (lower.find(u"://") != WideString::npos && lower.rfind(u"file://", 0) != 0) {
    alerts_.push_back(u"The chart data \"" + file + u"\" is not a local file; it is not read.");
    return false;
  }
  std::string path = WideToUtf8(lower.rfind(u"file://", 0) == 0 ? file.substr(7) : file);
  try {
    TChartDoc doc = ReadChartFile(path);
    for (auto& a : doc.alerts) alerts_.push_back(a);
    doc_ = std::move(doc);
    loaded_ = true;
  } catch (const Exception& e) {
    alerts_.push_back(e.Message());
    return false;
  }
  Layout();
  return true;
}

void TChartRenderer::Layout() {
  if (!loaded_) {
    list_ = {};
    list_.width = width_;
    list_.height = height_;
    return;
  }
  list_ = LayoutChart(doc_, KindOfMovie(movie_), width_, height_);
  pressed_.reset();
}

void TChartRenderer::PaintTo(TCanvas& canvas, TPoint origin) const { PaintDisplayList(list_, canvas, origin); }

WideString TChartRenderer::ToolTextAt(TPoint p) const {
  const THitRegion* h = HitTest(list_, p);
  if (!h) return {};
  if (!h->toolText.empty()) return h->toolText;
  WideString t;
  if (!h->series.empty()) t += h->series + u", ";
  if (!h->label.empty()) t += h->label + u", ";
  return t + h->valueText;
}

void TChartRenderer::MouseDown(TPoint p) {
  const THitRegion* h = HitTest(list_, p);
  pressed_.reset();
  if (h && !h->link.empty()) pressed_ = size_t(h - list_.hits.data());
}

void TChartRenderer::MouseUp(TPoint p) {
  if (!pressed_) return;
  const size_t down = *pressed_;
  pressed_.reset();
  const THitRegion* h = HitTest(list_, p);
  if (!h || size_t(h - list_.hits.data()) != down) return;
  const WideString args = DrillCommandText(h->link, h->label);
  if (OnClick) OnClick();
  if (!args.empty() && OnFSCommand) OnFSCommand(u"label", args);
}

}  // namespace dozo::chart
