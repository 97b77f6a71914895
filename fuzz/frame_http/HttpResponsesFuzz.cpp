// HTTP answers from a peer that says anything: status lines, headers, chunked bodies, content
// lengths that lie, redirects, authentication challenges, cookies. A loopback server answers each
// connection with the next part of the input (parts split by "\n--next--\n", "@@" standing for
// the server's own host and port, so redirects can come back), and the first byte picks the road:
// the transport itself, the client that follows redirects, or the URL connection over both.
// Every answer ends in values or an error of ours, never a crash or a hang.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CookieUnId.h"
#include "HttpAsync.h"
#include "NetHttp.h"
#include "RtlStreams.h"
#include "UrlConId.h"

using namespace dozo;

namespace {

class TAnswerServer {
 public:
  TAnswerServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) std::abort();
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int Port() const { return port_; }
  void SetAnswers(std::vector<std::string> answers) {
    std::lock_guard<std::mutex> lock(m_);
    answers_ = std::move(answers);
    next_ = 0;
  }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      timeval tv{0, 200000};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ReadRequest(c);
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (!answers_.empty()) answer = answers_[std::min(next_++, answers_.size() - 1)];
      }
      for (size_t done = 0; done < answer.size();) {
        const ssize_t n = ::send(c, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += size_t(n);
      }
      ::shutdown(c, SHUT_WR);
      char sink[4096];
      while (::recv(c, sink, sizeof sink, 0) > 0) {
      }
      ::close(c);
    }
  }
  // The request's head and, when it announces one, its body: the answer follows them.
  static void ReadRequest(int c) {
    std::string in;
    char buf[4096];
    size_t end = std::string::npos;
    while ((end = in.find("\r\n\r\n")) == std::string::npos && in.size() < (1 << 20)) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, size_t(n));
    }
    size_t body = 0;
    const size_t at = in.find("Content-Length: ");
    if (at != std::string::npos && at < end) body = std::strtoul(in.c_str() + at + 16, nullptr, 10);
    size_t have = in.size() - (end + 4);
    while (have < body) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      have += size_t(n);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::mutex m_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
};

TAnswerServer& Server() {
  static TAnswerServer* s = [] {
    StartupNet();
    TNetSettings n = NetSettings();
    n.UseEnvironmentProxy = false;
    n.Proxy.clear();
    n.ConnectTimeoutMs = 2000;
    n.LowSpeedLimit = 1;
    n.LowSpeedTimeSeconds = 2;
    SetNetSettings(n);
    return new TAnswerServer();
  }();
  return *s;
}

std::vector<std::string> Answers(const std::string& text, const std::string& self) {
  std::vector<std::string> out;
  const std::string sep = "\n--next--\n";
  size_t at = 0;
  while (out.size() < 32) {
    const size_t e = text.find(sep, at);
    std::string part = text.substr(at, e == std::string::npos ? std::string::npos : e - at);
    for (size_t p = 0; (p = part.find("@@", p)) != std::string::npos; p += self.size()) part.replace(p, 2, self);
    out.push_back(std::move(part));
    if (e == std::string::npos) break;
    at = e + sep.size();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TAnswerServer& server = Server();
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t pick = data[0];
  const std::string self = "127.0.0.1:" + std::to_string(server.Port());
  server.SetAnswers(Answers(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), self));
  const std::string url = "http://" + self + "/report/a.obwr?x=1";
  int64_t received = 0;
  try {
    switch (pick % 3) {
      case 0: {  // the transport alone
        THttpRequest r;
        r.URL = url;
        r.Version = pick & 4 ? THttpVersion::http10 : THttpVersion::http11;
        r.WantBody = [pick](int status) { return (pick & 8) || status < 300; };
        r.Sink = [&](const char*, size_t n) { received += int64_t(n); };
        const THttpResponse a = HttpPerform(r);
        if (a.BodyBytes != received) __builtin_trap();
        (void)a.Header("Content-Type");
        (void)a.RawHeaders();
        break;
      }
      case 1: {  // redirects, authentication rounds and cookies of the client
        THTTPClient c;
        c.Request.URL = url;
        TMemoryStream body;
        if (pick & 4) {
          c.Request.Method = "POST";
          body.WriteBuffer("a=1&b=2", 7);
          body.SetPosition(0);
          c.Request.Body = &body;
        }
        c.Cookie = "session=1";
        int rounds = 0;
        c.OnRedirect = [&](std::string& location, int count) { return count < 15 && !location.empty(); };
        c.OnAuthorization = [&](const std::string&, std::string& user, std::string& password) {
          user = "u";
          password = "p";
          return ++rounds < 3;
        };
        c.OnSetCookie = [](const std::string&, const std::string&) {};
        c.Sink = [&](const char*, size_t n) { received += int64_t(n); };
        c.Perform();
        break;
      }
      default: {  // the URL connection of the HTML objects
        static const std::string jarFolder = [] {
          const auto d = std::filesystem::temp_directory_path() / ("fuzz-http-" + std::to_string(::getpid()));
          std::filesystem::create_directories(d);
          return d.string();
        }();
        TCookieList jar(jarFolder);
        auto conn = TURLConnection::CreateConnection(url);
        if (!conn) __builtin_trap();
        conn->CookieManager = (pick & 4) ? &jar : nullptr;
        conn->ValueHeaderLines = (pick & 8) != 0;
        conn->OnHeader = [](TURLConnection& s) { (void)s.GetLastHeader(); };
        conn->OnRedirect = [](TURLConnection&, AnsiString&, int count) { return count < 15; };
        conn->Get(url);
        (void)conn->GetStatusCode();
        (void)conn->GetStatusText();
        (void)conn->GetContentKind();
        if (conn->Data && conn->Data->Size() != conn->GetBytesReceived()) __builtin_trap();
        break;
      }
    }
  } catch (const Exception&) {
    // A refused answer: an error of ours.
  }
  return 0;
}
