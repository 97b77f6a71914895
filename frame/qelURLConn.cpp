#include "qelURLConn.h"

#include <sys/stat.h>

#include "EditMsg.h"
#include "RtlFileReplace.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "qelInet.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

bool FileExists(const std::string& name) {
  struct stat st{};
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies a whole file into a stream in blocks.
bool CopyFileInto(const std::string& source, TStream& dest) {
  TFileStream in(Utf8ToWide(source), fmOpenRead | fmShareDenyNone);
  std::string block(1 << 16, '\0');
  for (;;) {
    const int32_t n = in.Read(block.data(), static_cast<int32_t>(block.size()));
    if (n <= 0) return true;
    dest.WriteBuffer(block.data(), n);
  }
}

AnsiString Normalized(const AnsiString& url) {
  size_t b = 0, e = url.size();
  while (b < e && static_cast<unsigned char>(url[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(url[e - 1]) <= ' ') --e;
  AnsiString u = url.substr(b, e - b);
  for (char& c : u)
    if (c == '\\') c = '/';
  return u;
}

AnsiString SchemeOf(const AnsiString& url) {
  const size_t p = url.find("://");
  return p == std::string::npos ? AnsiString() : LowerCase(url.substr(0, p));
}

}  // namespace

TQELURLConn::TQELURLConn(void* intercept, TProgressEvent onProgress, const std::string& zipFileName,
                         const std::string& cacheFolder)
    : cookies_(std::make_unique<TCookieList>(cacheFolder)),
      cache_(std::make_unique<TDiskCache>(cacheFolder)),
      intercept_(intercept),
      onProgress_(std::move(onProgress)),
      zipFileName_(zipFileName) {
  OnMessage = [](const WideString& text) { ShowMemoMessage(AnsiToWide(ProductName()), text); };
}

bool TQELURLConn::GetURL(const AnsiString& rawURL, const std::string& fileName) {
  if (rawURL.empty()) return false;
  aborted_ = false;
  const AnsiString url = Normalized(rawURL);
  const AnsiString scheme = SchemeOf(url);
  if (scheme.find("http") == std::string::npos) {
    if (OnMessage)
      OnMessage(Format(Translate(nullptr, u"Unsupported protocol: %s"), {TVarRec(AnsiToWide(scheme))}));
    return false;
  }
  if (url.find("//localhost") == std::string::npos && url.find("//127.0.0") == std::string::npos &&
      !qelInet::IsOnline()) {
    if (OnMessage) OnMessage(Translate(nullptr, u"Not connected to the internet."));
    return false;
  }
  baseURL_ = url.substr(0, url.rfind('/') + 1);
  redirectURL_.clear();
  try {
    return Fetch(url, fileName);
  } catch (...) {
    return false;  // the caller sees false; the target and the cache are as they were
  }
}

bool TQELURLConn::Fetch(const AnsiString& url, const std::string& fileName) {
  std::string cached;
  int kind = 0;
  if (cache_->Lookup(url, cached, kind) && FileExists(cached)) {
    TReplacingFile target(fileName);
    CopyFileInto(cached, target.Stream());
    const bool filled = target.Stream().Size() > 0;
    target.Commit();
    return filled;
  }
  uint32_t service = 0;
  AnsiString host, user, password, path;
  int port = 80;
  if (!qelInet::ParseURL(url, service, host, port, user, password, path) || service == 0) return false;
  if (OnConnectionCreated) OnConnectionCreated(*this);
  TReplacingFile target(fileName);
  const bool complete = qelInet::GetIntoStream(
      nullptr, host, path, true, SchemeOf(url) == "https", port, target.Stream(), password, user,
      [this](int64_t received, int64_t total) {
        if (onProgress_) onProgress_(*this, received, total);
        return !aborted_.load();
      });
  if (!complete || aborted_ || target.Stream().Size() == 0) return false;  // "GetHttpObject failed"
  std::string cacheFile;
  cache_->Store(url, 0, cacheFile, false);
  if (!cacheFile.empty()) {
    try {
      TReplacingFile copy(cacheFile);
      CopyFileInto(target.TempName(), copy.Stream());
      copy.Commit();
    } catch (...) {
      cache_->Remove(url);  // an unwritten cache file is no entry
    }
  }
  target.Commit();
  return true;
}

}  // namespace dozo
