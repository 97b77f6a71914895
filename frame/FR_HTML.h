#pragma once
// HTML in reports of the older engine: the loader of the hidden HTML form (URLs through the disk
// cache and the cookie list, images for the viewer), how a view's memo decides what it loads,
// and where the rendered picture goes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CachUnitId.h"
#include "CookieUnId.h"
#include "GuiTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TURLConnection;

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
  // The report package that obwr addresses read from.
  std::string ZipFileName;

 private:
  std::string Fetch(const AnsiString& url, const AnsiString& query);
  void Prepare(TURLConnection& connection, const AnsiString& url);

  std::unique_ptr<TDiskCache> cache_;
  std::unique_ptr<TCookieList> cookies_;
  AnsiString baseURL_, currentURL_, redirectURL_;
  bool redirectSignalled_ = false;
  int redirects_ = 0;
};

// The process's form (nullptr before StartupfrHTML and after ShutdownfrHTML).
TfrHTMLForm* frHTMLForm();
void StartupfrHTML();   // idempotent
void ShutdownfrHTML();  // frees the form, clears the referrer text

}  // namespace dozo
