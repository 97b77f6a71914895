#include "FR_HTML.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QImage>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "UiControls.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "UrlConId.h"

namespace dozo {
namespace {

AnsiString& Referrer() {
  static AnsiString text;
  return text;
}
std::unique_ptr<TfrHTMLForm>& FormSlot() {
  static std::unique_ptr<TfrHTMLForm> form;
  return form;
}

bool FileExists(const std::string& name) {
  struct stat st{};
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
std::optional<std::string> ReadFile(const std::string& name) {
  if (!FileExists(name)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
AnsiString SchemeOf(const AnsiString& url) {
  const size_t p = url.find(':');
  return p == std::string::npos ? AnsiString() : LowerCase(url.substr(0, p));
}
AnsiString BaseOf(const AnsiString& url) {
  const size_t p = url.rfind('/');
  return p == std::string::npos ? AnsiString() : url.substr(0, p + 1);
}
// A redirect target without "//" is a path on the current URL's server.
AnsiString Resolve(const AnsiString& target, const AnsiString& current) {
  if (target.find("//") != std::string::npos) return target;
  const size_t scheme = current.find("//");
  if (!target.empty() && target[0] == '/' && scheme != std::string::npos) {
    const size_t hostEnd = current.find('/', scheme + 2);
    return (hostEnd == std::string::npos ? current : current.substr(0, hostEnd)) + target;
  }
  return BaseOf(current) + target;
}
std::string Content(TURLConnection& c) {
  if (!c.Data) return {};
  return std::string(static_cast<const char*>(c.Data->Memory()), static_cast<size_t>(c.Data->Size()));
}
void StoreInCache(TDiskCache& cache, const AnsiString& url, int kind, const std::string& bytes) {
  std::string file;
  cache.Store(url, kind, file, false);
  if (file.empty()) return;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) cache.Remove(url);
}

}  // namespace

void SetfrHTMLReferrer(const AnsiString& documentURL) { Referrer() = documentURL; }
AnsiString frHTMLReferrer() {
  const AnsiString scheme = SchemeOf(Referrer());
  return scheme == "http" || scheme == "https" ? Referrer() : AnsiString();
}

TfrHTMLLoad frHTMLLoadDecision(const AnsiString& url) {
  if (url.empty() || url[0] == '[') return TfrHTMLLoad::ShowPlaceholder;
  if (FileExists(url)) return TfrHTMLLoad::LoadFile;
  const AnsiString lower = LowerCase(url);
  if (lower.find("http:") != std::string::npos || lower.find("obwr:") != std::string::npos) return TfrHTMLLoad::Fetch;
  return TfrHTMLLoad::LoadText;
}

AnsiString frHTMLResolveLocal(const AnsiString& url, const AnsiString& base) {
  if (url.empty() || url[0] == '/' || url[0] == '[' || url.find(':') != std::string::npos) return url;
  AnsiString folder = base;
  if (LowerCase(folder.substr(0, 7)) == "file://") folder = folder.substr(7);
  if (folder.empty() || folder[0] != '/') return url;
  folder = folder.substr(0, folder.rfind('/') + 1);  // a file's folder, or the folder itself
  return folder + url;
}

std::vector<uint32_t> frHTMLPaletteBitmap() {
  // A page with a folded corner and two lines of "text": what the button of an HTML view shows.
  constexpr int32_t n = kfrHTMLPaletteSize;
  std::vector<uint32_t> px(n * n, 0xFFC0C0C0u);
  for (int32_t y = 1; y < n - 1; ++y)
    for (int32_t x = 3; x < n - 3; ++x) {
      const bool border = y == 1 || y == n - 2 || x == 3 || x == n - 4;
      const bool fold = x >= n - 7 && y <= 4 && (x - (n - 7)) >= y - 1;
      px[y * n + x] = fold ? 0xFFC0C0C0u : border ? 0xFF000000u : 0xFFFFFFFFu;
    }
  for (int32_t x = 5; x < n - 5; ++x) px[7 * n + x] = px[10 * n + x] = 0xFF0000C0u;
  return px;
}

TRect frHTMLPlacement(const TRect& view, int32_t width, int32_t height, bool stretched, bool center, bool keepAspect,
                      double scaleX, double scaleY) {
  int32_t w = view.Width(), h = view.Height();
  if (!stretched) {
    w = static_cast<int32_t>(width * scaleX);
    h = static_cast<int32_t>(height * scaleY);
  } else if (keepAspect && width > 0 && height > 0) {
    const double k = std::min(static_cast<double>(view.Width()) / width, static_cast<double>(view.Height()) / height);
    w = static_cast<int32_t>(width * k);
    h = static_cast<int32_t>(height * k);
  } else {
    return view;
  }
  TRect r{view.Left, view.Top, view.Left + w, view.Top + h};
  if (center) {
    const int32_t dx = (view.Width() - w) / 2, dy = (view.Height() - h) / 2;
    r = {view.Left + dx, view.Top + dy, view.Left + dx + w, view.Top + dy + h};
  }
  return r;
}

TfrHTMLForm::TfrHTMLForm(const std::string& cacheFolder)
    : cache_(std::make_unique<TDiskCache>(cacheFolder)),
      cookies_(std::make_unique<TCookieList>(cacheFolder)),
      window_(std::make_unique<TCustomControl>()) {
  window_->SetName("frHTMLForm");  // the "HTML editor" form
  window_->SetVisible(false);
}

TfrHTMLForm::~TfrHTMLForm() = default;

TWinControl* TfrHTMLForm::Window() const { return window_.get(); }

void TfrHTMLForm::Prepare(TURLConnection& c, const AnsiString& url) {
  currentURL_ = url;
  c.ZipFileName = ZipFileName;
  c.OnHeader = [this](TURLConnection& sender) {
    const AnsiString line = sender.GetLastHeader();
    const size_t p = LowerCase(line).find("set-cookie:");
    if (p != std::string::npos) cookies_->SetCookie(currentURL_, Trim(line.substr(p + 11)));
  };
  c.OnRedirect = [this](TURLConnection&, AnsiString& location, int) {
    redirectURL_ = Resolve(location, currentURL_);
    // Followed by the connection or retried by Fetch: one count for both.
    if (++redirects_ > kfrHTMLMaxRedirects) return false;
    baseURL_ = BaseOf(redirectURL_);
    if (SchemeOf(redirectURL_) == "https") {
      redirectSignalled_ = true;
      return false;
    }
    location = redirectURL_;
    currentURL_ = redirectURL_;
    return true;
  };
  c.Referer = frHTMLReferrer();
  cookies_->GetCookies(url, c.Cookies);
}

std::string TfrHTMLForm::LoadURL(const AnsiString& rawURL) {
  try {
    AnsiString url = rawURL, query;
    const size_t q = url.find('?');
    if (q != std::string::npos) {
      query = url.substr(q + 1);
      url = url.substr(0, q);
    }
    baseURL_ = BaseOf(url);
    redirectURL_.clear();
    std::string cached;
    int kind = 0;
    if (cache_->Lookup(url, cached, kind))
      if (auto bytes = ReadFile(cached)) return *bytes;
    return Fetch(url, query);
  } catch (...) {
    return {};  // the view stays empty
  }
}

std::string TfrHTMLForm::Fetch(const AnsiString& firstURL, const AnsiString& firstQuery) {
  AnsiString url = firstURL, query = firstQuery;
  redirects_ = 0;
  for (;;) {
    const AnsiString scheme = SchemeOf(url);
    std::unique_ptr<TURLConnection> c = scheme == "https" ? nullptr : TURLConnection::CreateConnection(url);
    if (!c) return "Unsupported protocol: " + scheme;
    Prepare(*c, url);
    redirectSignalled_ = false;
    bool failed = false;
    try {
      c->Get(query.empty() ? url : url + "?" + query);
    } catch (const std::exception&) {
      failed = true;
    }
    if (redirectSignalled_) return "<p>Unsupported protocol: https";
    const int status = c->GetStatusCode();
    if (failed || status >= 300) {
      if ((status == 301 || status == 302) && !redirectURL_.empty() && ++redirects_ <= kfrHTMLMaxRedirects) {
        url = redirectURL_;
        query.clear();
        continue;
      }
      return {};  // 401 and every other error: nothing cached
    }
    std::string bytes = Content(*c);
    try {
      StoreInCache(*cache_, url, c->GetContentKind(), bytes);
    } catch (...) {
    }
    return bytes;
  }
}

std::optional<std::string> TfrHTMLForm::GetImage(const AnsiString& source) {
  try {
    AnsiString absolute = source;
    const AnsiString lower = LowerCase(source);
    if (lower.find("http") == std::string::npos && lower.find("obwr") == std::string::npos)
      absolute = baseURL_ + (!source.empty() && source[0] == '/' ? source.substr(1) : source);
    std::string cached;
    int kind = 0;
    if (cache_->Lookup(absolute, cached, kind) && kind == ckImage)
      if (auto bytes = ReadFile(cached)) return bytes;
    const AnsiString scheme = SchemeOf(absolute);
    if (scheme != "http" && scheme != "obwr") return std::nullopt;
    std::unique_ptr<TURLConnection> c = TURLConnection::CreateConnection(source);
    if (!c) c = TURLConnection::CreateConnection(baseURL_ + source);
    if (!c) return std::nullopt;
    c->ZipFileName = ZipFileName;
    c->Referer = frHTMLReferrer();
    c->Get(absolute);
    if (c->GetStatusCode() >= 300 && scheme == "http") return std::nullopt;
    std::string bytes = Content(*c);
    try {
      StoreInCache(*cache_, absolute, ckImage, bytes);
    } catch (...) {
    }
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

TfrHTMLForm* frHTMLForm() { return FormSlot().get(); }
void StartupfrHTML() {
  if (FormSlot()) return;
  FormSlot() = std::make_unique<TfrHTMLForm>();
  if (IfrEngine* engine = frEngine()) {
    CheckHTMLRenderInitialized();
    engine->RegisterObject("TfrHTMLView", u"HTML", [] { return std::make_unique<TfrHTMLView>(); });
    engine->SetObjectBitmap("TfrHTMLView", kfrHTMLPaletteSize, kfrHTMLPaletteSize, frHTMLPaletteBitmap());
  }
}
void ShutdownfrHTML() {
  FormSlot().reset();
  Referrer().clear();
}

// ---- the view -----------------------------------------------------------------------------

namespace {
TfrHTMLProgressHook& ProgressHook() {
  static TfrHTMLProgressHook hook;
  return hook;
}
WideString ReplaceMacro(WideString text, std::u16string_view macro) {
  for (;;) {
    WideString upper = UpperCase(text);
    const size_t p = upper.find(macro);
    if (p == WideString::npos) return text;
    text.replace(p, macro.size(), 1, u'1');
  }
}
}  // namespace

void SetfrHTMLProgressHook(TfrHTMLProgressHook hook) { ProgressHook() = std::move(hook); }
const TfrHTMLProgressHook& frHTMLProgressHook() { return ProgressHook(); }

TfrHTMLView::TfrHTMLView()
    : viewer_(CreateHTMLRender(nullptr, frHTMLForm() ? frHTMLForm()->Window() : nullptr)) {
  TFont font;
  font.SetName(u"Tahoma");
  font.SetSize(9);
  viewer_->SetFont(font);
}

TfrHTMLView::~TfrHTMLView() = default;

void TfrHTMLView::ExpandLines() {
  IfrEngine* engine = frEngine();
  const bool design = engine && engine->DesignMode();
  lines_.clear();
  for (WideString line : Memo) {
    if (design)
      for (std::u16string_view macro : {u"LINETHROUGH#", u"LINE#", u"COLUMN#", u"CURRENT#"})
        line = ReplaceMacro(line, macro);
    if (engine) line = engine->ExpandVariables(line);
    if (line.empty()) lines_.emplace_back();
    else if (lines_.empty()) lines_.push_back(line);
    else lines_.back() += line;
  }
}

void TfrHTMLView::LoadHTML() {
  IfrEngine* engine = frEngine();
  const WideString firstLine = Memo.empty() ? WideString() : engine ? engine->ExpandVariables(Memo[0]) : Memo[0];
  ExpandLines();
  WideString url = lines_.empty() || (!lines_[0].empty() && lines_[0][0] == u'[') ? WideString() : lines_[0];
  lastURL_ = lines_.empty() ? WideString() : lines_[0];
  loadedFirstLine_ = firstLine;
  loaded_ = true;
  viewer_->SetHTML("");
  viewer_->SetColor(FillColor == NoColor ? clWhite : FillColor);
  if (ProgressHook()) ProgressHook()(true, u"Generating HTML");
  const AnsiString u8 = WideToUtf8(url);
  const AnsiString local = frHTMLResolveLocal(u8, frHTMLForm() ? frHTMLForm()->BaseURL() : AnsiString());
  const TfrHTMLLoad decision = FileExists(local) ? TfrHTMLLoad::LoadFile : frHTMLLoadDecision(u8);
  switch (decision) {
    case TfrHTMLLoad::ShowPlaceholder: viewer_->SetHTML("[HTML]"); break;
    case TfrHTMLLoad::LoadFile: viewer_->SetHTML(ReadFile(FileExists(local) ? local : u8).value_or("")); break;
    case TfrHTMLLoad::Fetch: viewer_->SetHTML(frHTMLForm() ? frHTMLForm()->LoadURL(u8) : AnsiString()); break;
    case TfrHTMLLoad::LoadText: {
      WideString all;
      for (size_t i = 0; i < lines_.size(); ++i) all += (i ? u"\r\n" : u"") + lines_[i];
      viewer_->SetHTML(WideToUtf8(all));
      break;
    }
  }
  if (ProgressHook()) ProgressHook()(false, u"");
}

std::vector<uint32_t> TfrHTMLView::Render(int32_t width, int32_t& height) {
  height = std::max<int32_t>(1, viewer_->MeasureContent(width).Y);
  width = std::max<int32_t>(1, width);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(&image);
    viewer_->Paint(canvas, {0, 0, width, height}, {0, 0, width, height});
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  return pixels;
}

void TfrHTMLView::Draw(TCanvas& canvas, const TRect& rect, double scaleX, double scaleY) {
  IfrEngine* engine = frEngine();
  if (!engine) throw EfrEngineNotAvailable(u"The report engine is not available.");
  if (engine->DesignMode()) {
    engine->DrawEmptyPicture(canvas, rect);
    canvas.Font().SetName(u"Arial");
    canvas.Font().SetSize(8);
    canvas.TextOut(rect.Left + 2, rect.Top + 2, AnsiToWide(TypeName));
    return;
  }
  auto place = [&](int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    const TRect target = frHTMLPlacement(rect, width, height, Stretched, (PictureFlags & 1) != 0,
                                         (PictureFlags & 2) != 0, scaleX, scaleY);
    engine->DrawPicture(canvas, target, width, height, pixels);
  };
  if (HasPreparedPicture()) return place(preparedWidth_, preparedHeight_, prepared_);
  const WideString first = Memo.empty() ? WideString() : engine->ExpandVariables(Memo[0]);
  if (!loaded_ || first != loadedFirstLine_) LoadHTML();
  pictureWidth_ = std::max<int32_t>(1, static_cast<int32_t>(rect.Width() / (scaleX > 0 ? scaleX : 1)));
  picture_ = Render(pictureWidth_, pictureHeight_);
  place(pictureWidth_, pictureHeight_, picture_);
}

void TfrHTMLView::SaveToStream(TStream& stream) {
  IfrEngine* engine = frEngine();
  if (!engine || !engine->PreparedReport()) return;
  const bool own = HasPreparedPicture();
  const int32_t w = own ? preparedWidth_ : pictureWidth_, h = own ? preparedHeight_ : pictureHeight_;
  const std::vector<uint32_t>& px = own ? prepared_ : picture_;
  const bool some = w > 0 && h > 0 && px.size() == static_cast<size_t>(w) * h;
  const int32_t head[2] = {some ? w : 0, some ? h : 0};
  stream.WriteBuffer(head, sizeof head);
  if (some) stream.WriteBuffer(px.data(), static_cast<int32_t>(px.size() * sizeof(uint32_t)));
}

void TfrHTMLView::LoadFromStream(TStream& stream) {
  IfrEngine* engine = frEngine();
  if (!engine || !engine->PreparedReport()) return;
  int32_t head[2] = {0, 0};
  if (stream.Size() - stream.Position() < static_cast<int64_t>(sizeof head))
    throw EReadError("The HTML view's picture size is missing");
  stream.ReadBuffer(head, sizeof head);
  const int64_t pixels = static_cast<int64_t>(head[0]) * head[1];
  if (head[0] < 0 || head[1] < 0 || (pixels == 0 && (head[0] | head[1]) != 0) || pixels > kfrHTMLMaxPicturePixels)
    throw EReadError(Format("The HTML view's picture size %d x %d is invalid", {head[0], head[1]}));
  if (pixels * 4 > stream.Size() - stream.Position())
    throw EReadError("The HTML view's picture is truncated");
  std::vector<uint32_t> px(static_cast<size_t>(pixels));
  if (pixels) stream.ReadBuffer(px.data(), static_cast<int32_t>(pixels * 4));
  preparedWidth_ = head[0];
  preparedHeight_ = head[1];
  prepared_ = std::move(px);
}

}  // namespace dozo
