#include "HttpAsync.h"

#include <cctype>

#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

std::atomic<int> gRunning{0};

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

AnsiString SchemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  return colon == std::string::npos ? AnsiString() : LowerCase(url.substr(0, colon));
}

// "host:port" of an http(s) URL, lower-cased, with the scheme's port when none is written.
std::string OriginOf(const std::string& url) {
  const AnsiString scheme = SchemeOf(url);
  const size_t start = url.find("//");
  if (start == std::string::npos) return {};
  size_t end = url.find_first_of("/?#", start + 2);
  std::string authority = url.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string host = LowerCase(authority);
  const size_t close = host.rfind(']');
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos || (close != std::string::npos && colon < close))
    host += scheme == "https" ? ":443" : ":80";
  return host;
}

}  // namespace

EHTTPProtocolError::EHTTPProtocolError(int code, const std::string& statusLine)
    : Exception(statusLine.empty() ? "HTTP/1.1 " + std::to_string(code) : statusLine), code_(code) {}

std::exception_ptr EHTTPProtocolError::Recreate(const WideString& message) const {
  return std::make_exception_ptr(EHTTPProtocolError(message));
}

int ProxyPortNumber(const AnsiString& text) {
  if (text.empty() || text.size() > 5) return 80;
  int port = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 80;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : 80;
}

void THTTPClient::Perform() {
  THttpRequest r = Request;
  const std::string origin = OriginOf(Request.URL);
  const int64_t bodyStart = Request.Body ? Request.Body->Position() : 0;
  std::string url = Request.URL;
  std::string user = Request.User, password = Request.Password;
  int redirects = 0, authRounds = 0;
  Response = THttpResponse{};
  for (;;) {
    const bool sameOrigin = OriginOf(url) == origin;
    r.URL = url;
    r.Headers = Request.Headers;
    r.User = sameOrigin || authRounds > 0 ? user : std::string();
    r.Password = sameOrigin || authRounds > 0 ? password : std::string();
    const std::string cookie = CookieFor ? CookieFor(url) : (sameOrigin ? Cookie : std::string());
    if (!cookie.empty()) r.Headers.push_back("Cookie: " + cookie);
    if (r.Body) r.Body->SetPosition(bodyStart);
    r.WantBody = [](int status) { return status < 300; };
    r.Sink = Sink;
    r.Progress = [this](int64_t, int64_t) { return !KeepGoing || KeepGoing(); };
    r.OnStage = [this](THttpStage stage, const THttpResponse& answer) {
      if (stage == THttpStage::HeadersDone) Response = answer;
      if (OnStage) OnStage(stage, answer);
    };
    Response = THttpResponse{};
    Response = HttpPerform(r);
    if (OnSetCookie)
      for (const std::string& line : Response.HeaderLines)
        if (line.size() > 11 && LowerCase(line.substr(0, 11)) == "set-cookie:") {
          size_t b = 11;
          while (b < line.size() && line[b] == ' ') ++b;
          OnSetCookie(url, line.substr(b));
        }
    if (IsRedirectStatus(Response.Status) && !Response.RedirectURL.empty()) {
      std::string next = Response.RedirectURL;
      const AnsiString scheme = SchemeOf(next);
      if (scheme == "http" || scheme == "https") {
        if (++redirects > MaxRedirects) throw EURLConnectionError("Too many redirects: " + std::to_string(redirects - 1));
        if (!OnRedirect || OnRedirect(next, redirects)) {
          const AnsiString chosen = SchemeOf(next);
          if (chosen == "http" || chosen == "https") {
            if (Response.Status == 303 || ((Response.Status == 301 || Response.Status == 302) && r.Method == "POST")) {
              r.Method = "GET";
              r.Body = nullptr;
              r.ContentType.clear();
            }
            url = next;
            authRounds = 0;
            continue;
          }
        }
      }
    }
    if (Response.Status == 401 && OnAuthorization && authRounds < 3) {
      std::string u = user, p = password;
      if (OnAuthorization(Response.Header("WWW-Authenticate"), u, p)) {
        user = u;
        password = p;
        ++authRounds;
        continue;
      }
    }
    break;
  }
  FinalURL = url;
  if (Response.Status >= 300) throw EHTTPProtocolError(Response.Status, Response.StatusLine);
}

THTTPAsync::THTTPAsync(const AnsiString& url, std::shared_ptr<THTTPAsyncLink> link)
    : TThread(true), URL(url), link_(std::move(link)) {
  ++gRunning;
  FreeOnTerminate = true;
  Client.Request.URL = url;
  Client.Request.Version = THttpVersion::http10;
  OnTerminate = [](TThread& t) {
    auto& self = static_cast<THTTPAsync&>(t);
    // A connection freed meanwhile has cleared OnEnd: its notification is dropped.
    if (self.link_->OnEnd) self.link_->OnEnd(self);
  };
}

THTTPAsync::~THTTPAsync() { --gRunning; }

int THTTPAsync::RunningCount() { return gRunning.load(); }

void THTTPAsync::Execute() {
  Client.Request.URL = URL;
  Client.Request.Version = THttpVersion::http10;
  Client.KeepGoing = [this] { return !link_->Stop.load() && !Terminated(); };
  Client.Sink = [this](const char* data, size_t size) {
    if (Data.Size() + static_cast<int64_t>(size) > MaxURLDataBytes)
      throw EURLConnectionError("The answer is larger than " + std::to_string(MaxURLDataBytes) + " bytes.");
    Data.WriteBuffer(data, static_cast<int32_t>(size));
  };
  try {
    Client.Perform();
  } catch (const Exception& e) {
    failed_ = true;
    if (ShowErrors && !link_->Stop.load()) {
      const WideString text = u"HE28: " + e.Message();
      SynchronizeCall([text] { Dialogs().MessageBox(text, {}, mb::OK); });
    }
  } catch (...) {
    failed_ = true;
  }
}

}  // namespace dozo
