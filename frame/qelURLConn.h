#pragma once
// The loader with which the analysis frame downloads a document URL into a local file, through
// the URL cache and with the cookie list.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "CachUnitId.h"
#include "CookieUnId.h"
#include "RtlStrings.h"

namespace dozo {

class TQELURLConn {
 public:
  // Called while bytes arrive (received, announced total or 0); may call Abort.
  using TProgressEvent = std::function<void(TQELURLConn& sender, int64_t received, int64_t total)>;
  // Shows a message to the user; the memo message box with the product name as caption unless
  // replaced.
  using TMessageEvent = std::function<void(const WideString& text)>;

  TQELURLConn(void* intercept, TProgressEvent onProgress, const std::string& zipFileName,
              const std::string& cacheFolder = CacheFolder());

  // True when the URL's bytes were written to fileName (through a temporary beside it, renamed
  // once complete); on any failure fileName is untouched and nothing is cached.
  bool GetURL(const AnsiString& url, const std::string& fileName);
  // Stops a running GetURL (from its progress event or the stop panel).
  void Abort() { aborted_ = true; }

  TCookieList& Cookies() { return *cookies_; }
  TDiskCache& Cache() { return *cache_; }
  const AnsiString& BaseURL() const { return baseURL_; }
  const AnsiString& RedirectURL() const { return redirectURL_; }
  const std::string& ZipFileName() const { return zipFileName_; }
  TMessageEvent OnMessage;
  std::function<void(TQELURLConn&)> OnConnectionCreated;

 private:
  bool Fetch(const AnsiString& url, const std::string& fileName);
  std::unique_ptr<TCookieList> cookies_;
  std::unique_ptr<TDiskCache> cache_;
  void* intercept_ = nullptr;
  TProgressEvent onProgress_;
  std::string zipFileName_;
  AnsiString baseURL_, redirectURL_;
  std::atomic<bool> aborted_{false};
};

}  // namespace dozo
