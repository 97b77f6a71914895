#pragma once
// HTML in reports of the older engine: the loader of the hidden HTML form (URLs through the disk
// cache and the cookie list, images for the viewer), how a view's memo decides what it loads,
// and where the rendered picture goes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CachUnitId.h"
#include "CookieUnId.h"
#include "FrClass.h"
#include "obHTMLRender.h"
#include "GuiTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TURLConnection;
class TCustomControl;
class TWinControl;

// Redirects followed for one load (by the connection or by retrying a 301/302 answer).
inline constexpr int kfrHTMLMaxRedirects = 5;

// The open document's URL, sent as the referrer text of fetches made for HTML views; only an
// http or https address is ever sent (a local path would reach web servers).
void SetfrHTMLReferrer(const AnsiString& documentURL);
AnsiString frHTMLReferrer();

// What a view does with its expanded lines.
enum class TfrHTMLLoad { ShowPlaceholder, LoadFile, Fetch, LoadText };
// url: the first line, or empty when there is none or it starts with "[" (placeholder "[HTML]");
// an existing file is loaded; an address holding "http:" or "obwr:" (case ignored) is fetched;
// anything else is the HTML text itself.
TfrHTMLLoad frHTMLLoadDecision(const AnsiString& url);
// A relative local name against the viewer's base (a folder path or "file://" address, or a file
// in that folder); any other name or base leaves url as it is.
AnsiString frHTMLResolveLocal(const AnsiString& url, const AnsiString& base);

// The palette button's picture of the view (16 x 16, RGB32 rows).
inline constexpr int32_t kfrHTMLPaletteSize = 16;
std::vector<uint32_t> frHTMLPaletteBitmap();
// A prepared report's picture larger than this (in pixels) is refused.
inline constexpr int64_t kfrHTMLMaxPicturePixels = int64_t(1) << 26;

// The rectangle the rendered picture of width x height is drawn into inside the view's rect:
// unstretched it keeps its size scaled by the engine's factors (centred with center); stretched
// it fills the view, or with keepAspect is scaled by the smaller ratio (centred with center).
TRect frHTMLPlacement(const TRect& view, int32_t width, int32_t height, bool stretched, bool center, bool keepAspect,
                      double scaleX, double scaleY);

// The hidden "HTML editor" form's loader: one per process, made at start-up.
class TfrHTMLForm {
 public:
  // cacheFolder ends with a separator: the disk cache and the cookie list live there.
  explicit TfrHTMLForm(const std::string& cacheFolder = CacheFolder());
  ~TfrHTMLForm();

  // The content behind url: from the cache, else fetched (and cached). "Unsupported protocol: "
  // + scheme for https and unknown schemes; "<p>Unsupported protocol: https" when a redirect
  // leads to https; empty on any failure (nothing cached then).
  std::string LoadURL(const AnsiString& url);
  // An image the HTML asks for: through the cache (kind 2), fetched only for http and obwr.
  std::optional<std::string> GetImage(const AnsiString& source);

  const AnsiString& BaseURL() const { return baseURL_; }
  const AnsiString& RedirectURL() const { return redirectURL_; }
  TDiskCache& Cache() { return *cache_; }
  TCookieList& Cookies() { return *cookies_; }
  // The form's hidden window ("HTML editor"): every view's renderer is parented to it, so
  // rendering never shows a window.
  TWinControl* Window() const;
  // The report package that obwr addresses read from.
  std::string ZipFileName;

 private:
  std::string Fetch(const AnsiString& url, const AnsiString& query);
  void Prepare(TURLConnection& connection, const AnsiString& url);

  std::unique_ptr<TDiskCache> cache_;
  std::unique_ptr<TCookieList> cookies_;
  std::unique_ptr<TCustomControl> window_;
  AnsiString baseURL_, currentURL_, redirectURL_;
  bool redirectSignalled_ = false;
  int redirects_ = 0;
};

// The status bar's third panel of the frame: a gauge with the text while busy, a normal panel
// again afterwards. The frame installs it; nothing is shown without one.
using TfrHTMLProgressHook = std::function<void(bool busy, const WideString& text)>;
void SetfrHTMLProgressHook(TfrHTMLProgressHook hook);
const TfrHTMLProgressHook& frHTMLProgressHook();

// A report view that renders HTML (text, a local file or a URL) into the page.
class TfrHTMLView : public TfrObject {
 public:
  TfrHTMLView();
  ~TfrHTMLView() override;
  static constexpr const char* TypeName = "HTML";
  static constexpr TColor NoColor = 0x1FFFFFFF;

  TobHTMLRender& Viewer() { return *viewer_; }
  // The expanded memo; its first line decides what is loaded.
  const std::vector<WideString>& Lines() const { return lines_; }
  const WideString& LastURL() const { return lastURL_; }
  TColor FillColor = NoColor;
  bool Stretched = false;
  uint32_t PictureFlags = 0;  // bit 1 centre, bit 2 keep aspect

  // Expands the memo and loads what its first line names.
  void LoadHTML();
  // The content rendered at width (as tall as it lays out), RGB32 rows.
  std::vector<uint32_t> Render(int32_t width, int32_t& height);
  // Draws the view into rect: in the designer the caption "HTML" in Arial 8; else the content,
  // loaded again when the first line changed, placed by the picture flags.
  void Draw(TCanvas& canvas, const TRect& rect, double scaleX = 1, double scaleY = 1);
  // A prepared report carries the rendered picture (32-bit width, height, then the RGB32 rows)
  // and draws it without loading anything; other reports hold only the engine's data. A picture
  // the stream cannot hold raises EReadError and keeps the one there was.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  bool HasPreparedPicture() const { return preparedWidth_ > 0; }

 private:
  void ExpandLines();
  // The expanded first memo line at the last load: a change loads again.
  WideString loadedFirstLine_;
  bool loaded_ = false;
  // The last rendered picture, and the one a prepared report brought.
  int32_t pictureWidth_ = 0, pictureHeight_ = 0;
  std::vector<uint32_t> picture_;
  int32_t preparedWidth_ = 0, preparedHeight_ = 0;
  std::vector<uint32_t> prepared_;
  std::unique_ptr<TobHTMLRender> viewer_;
  std::vector<WideString> lines_;
  WideString lastURL_ = u"[BLANK]";
};

// The process's form (nullptr before StartupfrHTML and after ShutdownfrHTML).
TfrHTMLForm* frHTMLForm();
// Makes the form and registers the view with the engine when one is installed; idempotent.
void StartupfrHTML();
void ShutdownfrHTML();  // frees the form, clears the referrer text

}  // namespace dozo
