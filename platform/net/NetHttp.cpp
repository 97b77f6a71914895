#include "NetHttp.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace dozo {

namespace {

std::mutex gSettingsLock;
TNetSettings gSettings;
std::once_flag gStartOnce;
std::function<bool()> gOnlineCheck;

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

long AuthBits(THttpAuth auth) {
  switch (auth) {
    case THttpAuth::Basic: return CURLAUTH_BASIC;
    case THttpAuth::Digest: return CURLAUTH_DIGEST;
    default: return CURLAUTH_BASIC | CURLAUTH_DIGEST;
  }
}

struct TTransfer {
  const THttpRequest* request = nullptr;
  THttpResponse response;
  bool bodyDecided = false;
  bool bodyWanted = false;
  bool stoppedByUs = false;  // we ended the transfer after the headers on purpose
  std::exception_ptr sinkError;
};

// Runs the stage hook inside a library callback: false (with the error kept) when it threw.
bool ReportStage(TTransfer* t, THttpStage stage) {
  if (!t->request->OnStage || t->sinkError) return !t->sinkError;
  try {
    t->request->OnStage(stage, t->response);
    return true;
  } catch (...) {
    t->sinkError = std::current_exception();
    return false;
  }
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<TTransfer*>(user);
  if (!ReportStage(t, THttpStage::Connecting)) return CURL_SOCKET_BAD;
  // Not inherited by programs the process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int OnPrereq(void* user, char*, char*, int, int) {
  return ReportStage(static_cast<TTransfer*>(user), THttpStage::Connected) ? CURL_PREREQFUNC_OK
                                                                            : CURL_PREREQFUNC_ABORT;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (an interim 100 or one of the library's authentication rounds) starts over.
    t->response = THttpResponse{};
    t->response.StatusLine = line;
    const size_t sp = line.find(' ');
    if (sp != std::string::npos) {
      t->response.Status = std::atoi(line.c_str() + sp + 1);
      const size_t sp2 = line.find(' ', sp + 1);
      if (sp2 != std::string::npos) t->response.Reason = line.substr(sp2 + 1);
    }
    t->bodyDecided = false;
  } else if (!line.empty()) {
    t->response.HeaderLines.push_back(line);
  } else if (t->response.Status >= 200) {
    t->response.Location = t->response.Header("Location");
    const std::string announced = t->response.Header("Content-Length");
    if (!announced.empty()) t->response.ContentLength = std::strtoll(announced.c_str(), nullptr, 10);
    if (!ReportStage(t, THttpStage::HeadersDone)) return 0;
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  const THttpRequest& r = *t->request;
  if (!t->bodyDecided) {
    t->bodyDecided = true;
    t->bodyWanted = r.Sink && (!r.WantBody || r.WantBody(t->response.Status));
  }
  if (!t->bodyWanted) {
    t->stoppedByUs = true;
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    r.Sink(data, n);
  } catch (...) {
    t->sinkError = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  t->response.BodyBytes += static_cast<int64_t>(n);
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(user);
  if (!t->request->Progress) return 0;
  return t->request->Progress(dlnow, dltotal) ? 0 : 1;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* s = static_cast<TStream*>(user);
  try {
    const int32_t got = s->Read(buffer, static_cast<int32_t>(std::min<size_t>(size * count, 1 << 20)));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
  } catch (...) {
    return CURL_READFUNC_ABORT;
  }
}

struct TSeekState {
  TStream* stream;
  int64_t start;
};

int OnSeek(void* user, curl_off_t offset, int origin) {
  auto* s = static_cast<TSeekState*>(user);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  try {
    s->stream->SetPosition(s->start + offset);
    return CURL_SEEKFUNC_OK;
  } catch (...) {
    return CURL_SEEKFUNC_FAIL;
  }
}

struct TCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

ENetError::ENetError(int code, const std::string& text) : Exception(text), code_(code) {}

std::exception_ptr ENetError::Recreate(const WideString& message) const {
  return std::make_exception_ptr(ENetError(message));
}

TNetSettings NetSettings() {
  std::lock_guard<std::mutex> g(gSettingsLock);
  return gSettings;
}

void SetNetSettings(const TNetSettings& settings) {
  std::lock_guard<std::mutex> g(gSettingsLock);
  gSettings = settings;
}

void StartupNet() {
  std::call_once(gStartOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string THttpResponse::Header(const std::string& name) const {
  for (const std::string& line : HeaderLines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || !EqualNoCase(line.substr(0, colon), name)) continue;
    size_t b = colon + 1;
    while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
    size_t e = line.size();
    while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    return line.substr(b, e - b);
  }
  return {};
}

std::string THttpResponse::RawHeaders() const {
  std::string text = StatusLine + "\r\n";
  for (const std::string& line : HeaderLines) text += line + "\r\n";
  return text;
}

std::string ResolveURL(const std::string& base, const std::string& reference) {
  std::unique_ptr<CURLU, TCurlFree> u(curl_url());
  if (!u) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return {};
  char* out = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) return {};
  std::string result(out);
  curl_free(out);
  return result;
}

THttpResponse HttpPerform(const THttpRequest& request) {
  StartupNet();
  const TNetSettings settings = NetSettings();
  std::unique_ptr<CURL, TCurlFree> curl(curl_easy_init());
  if (!curl) throw ENetError(CURLE_FAILED_INIT, "The network library could not start a request.");
  CURL* c = curl.get();
  char errors[CURL_ERROR_SIZE] = {0};
  TTransfer t;
  t.request = &request;

  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c, CURLOPT_URL, request.URL.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                   request.Version == THttpVersion::http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.CaFile.c_str());
  if (!request.Proxy.empty())
    curl_easy_setopt(c, CURLOPT_PROXY, request.Proxy.c_str());
  else if (!settings.UseEnvironmentProxy)
    curl_easy_setopt(c, CURLOPT_PROXY, settings.Proxy.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, settings.LowSpeedLimit);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.LowSpeedTimeSeconds);
  if (!request.UserAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (!request.Referer.empty()) curl_easy_setopt(c, CURLOPT_REFERER, request.Referer.c_str());
  if (!request.User.empty() || !request.Password.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, request.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.Password.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, AuthBits(request.Auth));
  }
  if (!request.ProxyUser.empty() || !request.ProxyPassword.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.ProxyUser.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.ProxyPassword.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, AuthBits(request.ProxyAuth));
  }

  std::unique_ptr<curl_slist, TCurlFree> headers;
  auto addHeader = [&headers](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (!next) throw ENetError(CURLE_OUT_OF_MEMORY, "Out of memory for the request headers.");
    headers.release();
    headers.reset(next);
  };
  for (const std::string& h : request.Headers) {
    if (h.find('\r') != std::string::npos || h.find('\n') != std::string::npos)
      throw ENetError(CURLE_BAD_FUNCTION_ARGUMENT, "A request header holds a line break.");
    addHeader(h);
  }

  TSeekState seek{request.Body, 0};
  if (request.Method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    if (!request.ContentType.empty()) addHeader("Content-Type: " + request.ContentType);
    addHeader("Expect:");  // the whole body goes at once, no interim answer awaited
    if (request.Body) {
      seek.start = request.Body->Position();
      const int64_t size = request.Body->Size() - seek.start;
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
      curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
      curl_easy_setopt(c, CURLOPT_READDATA, request.Body);
      curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, OnSeek);
      curl_easy_setopt(c, CURLOPT_SEEKDATA, &seek);
    } else {
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    }
  } else if (request.Method != "GET") {
    throw ENetError(CURLE_BAD_FUNCTION_ARGUMENT, "Unsupported request method: " + request.Method);
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  if (request.OnStage) {
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, OnPrereq);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
    request.OnStage(THttpStage::Resolving, t.response);
  }
  const CURLcode rc = curl_easy_perform(c);
  if (request.OnStage) {
    try {
      request.OnStage(THttpStage::Disconnected, t.response);
    } catch (...) {
      if (!t.sinkError) t.sinkError = std::current_exception();
    }
  }
  if (t.sinkError) std::rethrow_exception(t.sinkError);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.stoppedByUs)) {
    std::string text = curl_easy_strerror(rc);
    if (errors[0]) text += std::string(": ") + errors;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    throw ENetError(static_cast<int>(rc), text);
  }
  curl_off_t length = -1;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) t.response.ContentLength = length;
  if (t.response.ContentLength < 0) {
    const std::string announced = t.response.Header("Content-Length");
    if (!announced.empty()) t.response.ContentLength = std::strtoll(announced.c_str(), nullptr, 10);
  }
  t.response.Location = t.response.Header("Location");
  if (!t.response.Location.empty()) t.response.RedirectURL = ResolveURL(request.URL, t.response.Location);
  return t.response;
}

bool NetIsOnline() {
  {
    std::lock_guard<std::mutex> g(gSettingsLock);
    if (gOnlineCheck) return gOnlineCheck();
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool online = false;
  for (ifaddrs* a = list; a && !online; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = a->ifa_addr->sa_family;
    online = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return online;
}

void OverrideNetOnlineCheck(std::function<bool()> check) {
  std::lock_guard<std::mutex> g(gSettingsLock);
  gOnlineCheck = std::move(check);
}

}  // namespace dozo
