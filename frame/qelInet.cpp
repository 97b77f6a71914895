#include "qelInet.h"

#include <algorithm>
#include <cctype>

#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo::qelInet {

const char* const UserAgent = "Halverin Systems";

namespace {

constexpr size_t kMaxLocation = 1024;

bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  const int value = std::stoi(text);
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

THttpAuth AuthFromChallenge(const std::string& challenge) {
  const std::string c = LowerCase(challenge);
  if (c.find("basic") != std::string::npos) return THttpAuth::Basic;
  if (c.find("digest") != std::string::npos) return THttpAuth::Digest;
  return THttpAuth::Any;
}

// Asks for a user name and log-in secret for host; false when the user cancels. The answers are
// kept only for the running request.
bool AskForCredentials(const std::string& host, bool secure, bool proxy, std::string& user, std::string& password) {
  const WideString caption = W(proxy ? "Proxy log-in" : "Log-in");
  const WideString where = W((proxy ? "The proxy for " : "") + host +
                             (secure ? " (encrypted connection)" : " (connection not encrypted)"));
  WideString u = W(user), p;
  if (!Dialogs().InputQuery(caption, where + u"\r\nUser name:", u, false)) return false;
  if (!Dialogs().InputQuery(caption, where + u"\r\nPassword:", p, true)) return false;
  user = WideToUtf8(u);
  password = WideToUtf8(p);
  return true;
}

std::string MakeURL(bool secure, const std::string& host, int port, const std::string& path) {
  std::string url = std::string(secure ? "https" : "http") + "://" + host + ":" + std::to_string(port);
  if (path.empty() || path[0] != '/') url += '/';
  return url + path;
}

struct TCall {
  std::string method = "GET";
  THttpVersion version = THttpVersion::http11;
  std::vector<std::string> headers;
  const std::string* body = nullptr;
  TStream* out = nullptr;      // none: the body is not read
  TNetProgress progress;
  bool askCredentials = false;
  std::string user, password;
};

// Runs the request with its credentials steps and one redirect; the final status (0 when no
// answer came). complete tells whether a whole 200 body was read.
int Run(TCall& call, bool secure, std::string host, int port, std::string path, bool& complete) {
  complete = false;
  std::string serverUser, serverPassword, proxyUser, proxyPassword;
  THttpAuth serverAuth = THttpAuth::Any, proxyAuth = THttpAuth::Any;
  std::string url = MakeURL(secure, host, port, path);
  auto send = [&]() {
    THttpRequest r;
    r.Method = call.method;
    r.URL = url;
    r.Version = call.version;
    r.Headers = call.headers;
    r.UserAgent = UserAgent;
    TMemoryStream body;
    if (call.body) {
      body.WriteBuffer(call.body->data(), static_cast<int32_t>(call.body->size()));
      body.SetPosition(0);
      r.Body = &body;
    }
    r.User = serverUser;
    r.Password = serverPassword;
    r.Auth = serverAuth;
    r.ProxyUser = proxyUser;
    r.ProxyPassword = proxyPassword;
    r.ProxyAuth = proxyAuth;
    r.WantBody = [&call](int status) { return status == 200 && call.out != nullptr; };
    r.Sink = [&call](const char* data, size_t n) {
      call.out->WriteBuffer(data, static_cast<int32_t>(n));
    };
    r.Progress = call.progress;
    return HttpPerform(r);
  };
  auto credentials = [&](bool proxy, std::string& u, std::string& p) {
    u = call.user;
    p = call.password;
    if (call.askCredentials || u.empty() || p.empty()) return AskForCredentials(host, secure, proxy, u, p);
    return true;
  };
  try {
    THttpResponse resp = send();
    if (resp.Status == 401) {
      if (!credentials(false, serverUser, serverPassword)) return resp.Status;
      serverAuth = AuthFromChallenge(resp.Header("WWW-Authenticate"));
      resp = send();
    }
    if (resp.Status == 407) {
      if (!credentials(true, proxyUser, proxyPassword)) return resp.Status;
      proxyAuth = AuthFromChallenge(resp.Header("Proxy-Authenticate"));
      resp = send();
    }
    if (resp.Status == 301 || resp.Status == 302 || resp.Status == 303) {
      if (resp.Location.empty() || resp.Location.size() > kMaxLocation || resp.RedirectURL.empty()) return resp.Status;
      uint32_t service = 0;
      std::string newHost, newUser, newPassword, newPath;
      int newPort = 80;
      if (!ParseURL(resp.RedirectURL, service, newHost, newPort, newUser, newPassword, newPath) ||
          service != INTERNET_SERVICE_HTTP)
        return resp.Status;
      const bool newSecure = LowerCase(resp.RedirectURL).rfind("https:", 0) == 0;
      if (LowerCase(newHost) != LowerCase(host) || newPort != port) {
        // Credentials given for one server never go to another.
        serverUser = newUser;
        serverPassword = newPassword;
        serverAuth = THttpAuth::Any;
      }
      host = newHost;
      url = MakeURL(newSecure, newHost, newPort, newPath);
      resp = send();
    }
    complete = resp.Status == 200 && call.out != nullptr;
    return resp.Status;
  } catch (const Exception&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool ParseURL(const AnsiString& url, uint32_t& service, AnsiString& host, int& port, AnsiString& user,
              AnsiString& password, AnsiString& path) {
  service = 0;
  host.clear();
  user.clear();
  password.clear();
  path.clear();
  port = 80;
  if (url.empty()) return false;
  std::string rest = url;
  const size_t sep = rest.find("://");
  if (sep != std::string::npos) {
    const std::string scheme = LowerCase(rest.substr(0, sep));
    if (scheme == "http") {
      service = INTERNET_SERVICE_HTTP;
    } else if (scheme == "https") {
      service = INTERNET_SERVICE_HTTP;
      port = 443;
    } else {
      return true;
    }
    rest.erase(0, sep + 3);
  } else {
    service = INTERNET_SERVICE_HTTP;
  }
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    const std::string info = authority.substr(0, at);
    const size_t colon = info.find(':');
    user = info.substr(0, colon);
    if (colon != std::string::npos) password = info.substr(colon + 1);
    authority.erase(0, at + 1);
  }
  path = slash == std::string::npos ? std::string("/") : rest.substr(slash + 1);
  const size_t colon = authority.find(':');
  host = authority.substr(0, colon);
  if (colon != std::string::npos && !ParsePort(authority.substr(colon + 1), port)) port = 80;
  return true;
}

bool GetIntoStream(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials,
                   bool secure, int port, TStream& stream, const AnsiString& password, const AnsiString& user,
                   const TNetProgress& progress) {
  TCall call;
  call.headers = {"Accept: */*", std::string("User-Agent: ") + UserAgent};
  call.out = &stream;
  call.progress = progress;
  call.askCredentials = askCredentials;
  call.user = user;
  call.password = password;
  bool complete = false;
  Run(call, secure, host, port, path, complete);
  return complete;
}

std::unique_ptr<TMemoryStream> GetNewStream(void* parentWindow, const AnsiString& host, const AnsiString& path,
                                            bool askCredentials, bool secure, int port, const AnsiString& password,
                                            const AnsiString& user) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!GetIntoStream(parentWindow, host, path, askCredentials, secure, port, *stream, password, user)) return nullptr;
  stream->SetPosition(0);
  return stream;
}

bool CheckURL(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials, int port,
              const AnsiString& password, const AnsiString& user) {
  TCall call;
  call.headers = {"Accept: */*", std::string("User-Agent: ") + UserAgent};
  call.askCredentials = askCredentials;
  call.user = user;
  call.password = password;
  bool complete = false;
  const int status = Run(call, false, host, port, path, complete);
  return status != 0 && status != 401 && status != 407;
}

bool Post(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials, bool secure,
          int port, TStream& stream, const AnsiString& body, const AnsiString& headers, const AnsiString& password,
          const AnsiString& user) {
  TCall call;
  call.method = "POST";
  call.version = THttpVersion::http10;
  size_t b = 0;
  while (b < headers.size()) {
    size_t e = headers.find_first_of("\r\n", b);
    if (e == std::string::npos) e = headers.size();
    if (e > b) call.headers.push_back(headers.substr(b, e - b));
    b = e + 1;
  }
  call.body = &body;
  call.out = &stream;
  call.askCredentials = askCredentials;
  call.user = user;
  call.password = password;
  bool complete = false;
  Run(call, secure, host, port, path, complete);
  return complete;
}

bool IsOnline() { return NetIsOnline(); }

}  // namespace dozo::qelInet
