#include "NetTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace dozo::testnet {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

std::string Pem(X509* cert) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, cert);
  char* p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  std::string s(p, static_cast<size_t>(n));
  BIO_free(b);
  return s;
}

std::string Pem(EVP_PKEY* key) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  std::string s(p, static_cast<size_t>(n));
  BIO_free(b);
  return s;
}

void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

}  // namespace

std::string TRecordedRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : Headers)
    if (EqualNoCase(n, name)) return v;
  return {};
}

size_t TRecordedRequest::Count(const std::string& name) const {
  size_t k = 0;
  for (const auto& [n, v] : Headers) k += EqualNoCase(n, name) ? 1 : 0;
  return k;
}

static std::string Md5Hex(const std::string& s) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), digest, &n, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

static std::string DigestField(const std::string& header, const std::string& name) {
  const size_t p = header.find(name + "=");
  if (p == std::string::npos) return {};
  size_t b = p + name.size() + 1;
  const bool quoted = b < header.size() && header[b] == '"';
  if (quoted) ++b;
  const size_t e = header.find(quoted ? '"' : ',', b);
  return header.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

TTestAnswer DigestChallenge() {
  TTestAnswer a;
  a.Status = 401;
  a.Reason = "Unauthorized";
  a.Headers = {{"WWW-Authenticate", "Digest realm=\"r\", nonce=\"n0nce\", qop=\"auth\""}};
  return a;
}

bool DigestAuthorized(const TRecordedRequest& r, const std::string& user, const std::string& password) {
  const std::string auth = r.Header("Authorization");
  if (auth.rfind("Digest ", 0) != 0 || DigestField(auth, "username") != user) return false;
  const std::string ha1 = Md5Hex(user + ":r:" + password), ha2 = Md5Hex(r.Method + ":" + DigestField(auth, "uri"));
  const std::string expected =
      DigestField(auth, "qop") == "auth"
          ? Md5Hex(ha1 + ":n0nce:" + DigestField(auth, "nc") + ":" + DigestField(auth, "cnonce") + ":auth:" + ha2)
          : Md5Hex(ha1 + ":n0nce:" + ha2);
  return DigestField(auth, "response") == expected;
}

TTestCertificates::TTestCertificates(const std::vector<std::string>& names) {
  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* leafKey = EVP_EC_gen("P-256");
  Check(caKey && leafKey, "keys");
  X509* ca = MakeCert(caKey, "Dozo Test CA", nullptr, nullptr, 1);
  AddExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExt(ca, ca, NID_subject_key_identifier, "hash");
  Check(X509_sign(ca, caKey, EVP_sha256()) > 0, "CA signature");
  X509* leaf = MakeCert(leafKey, names.empty() ? "localhost" : names[0].c_str(), ca, caKey, 2);
  std::string san;
  for (const std::string& n : names) san += (san.empty() ? "" : ",") + (n.rfind("IP:", 0) == 0 ? n : "DNS:" + n);
  AddExt(leaf, ca, NID_basic_constraints, "CA:FALSE");
  AddExt(leaf, ca, NID_ext_key_usage, "serverAuth");
  if (!san.empty()) AddExt(leaf, ca, NID_subject_alt_name, san);
  Check(X509_sign(leaf, caKey, EVP_sha256()) > 0, "leaf signature");
  CaPem = Pem(ca);
  LeafPem = Pem(leaf);
  KeyPem = Pem(leafKey);
  X509_free(ca);
  X509_free(leaf);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(leafKey);
  char pattern[] = "/tmp/dozo-netcert-XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "folder");
  folder = pattern;
  CaFile = folder + "/ca.pem";
  std::ofstream(CaFile) << CaPem;
}

TTestCertificates::~TTestCertificates() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TLoopbackServer::TLoopbackServer(std::shared_ptr<TTestCertificates> certificates) : certs_(std::move(certificates)) {
  // A client that hangs up mid-answer must not end the test process (TLS writes use plain write).
  signal(SIGPIPE, SIG_IGN);
  if (certs_) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* cb = BIO_new_mem_buf(certs_->LeafPem.data(), static_cast<int>(certs_->LeafPem.size()));
    X509* leaf = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(certs_->KeyPem.data(), static_cast<int>(certs_->KeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    Check(ctx && leaf && key && SSL_CTX_use_certificate(ctx, leaf) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1,
          "server context");
    X509_free(leaf);
    EVP_PKEY_free(key);
    ctx_ = ctx;
  }
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) throw std::runtime_error("loopback server: socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 16) != 0)
    throw std::runtime_error("loopback server: bind");
  socklen_t len = sizeof addr;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Run(); });
}

TLoopbackServer::~TLoopbackServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listen_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string TLoopbackServer::BaseURL(const std::string& host) const {
  return std::string(certs_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

void TLoopbackServer::Route(const std::string& path, TTestAnswer answer) {
  Handle(path, [answer](const TRecordedRequest&) { return answer; });
}

void TLoopbackServer::Handle(const std::string& path, THandler handler) {
  std::lock_guard<std::mutex> g(lock_);
  routes_[path] = std::move(handler);
}

std::vector<TRecordedRequest> TLoopbackServer::Requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return requests_;
}

void TLoopbackServer::ClearRequests() {
  std::lock_guard<std::mutex> g(lock_);
  requests_.clear();
}

void TLoopbackServer::Run() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

namespace {

// The connection's bytes, plain or through TLS, with a time-out so a silent peer cannot hang us.
class TConn {
 public:
  TConn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  bool Wait() {
    if (ssl_ && SSL_pending(ssl_) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 5000) > 0;
  }
  long Read(char* buf, size_t n) {
    if (!Wait()) return -1;
    if (ssl_) return SSL_read(ssl_, buf, static_cast<int>(n));
    return ::recv(fd_, buf, n, 0);
  }
  bool Write(const char* data, size_t n) {
    while (n > 0) {
      const long w = ssl_ ? SSL_write(ssl_, data, static_cast<int>(n)) : ::send(fd_, data, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      data += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool Write(const std::string& s) { return Write(s.data(), s.size()); }

 private:
  int fd_;
  SSL* ssl_;
};

}  // namespace

void TLoopbackServer::Serve(int fd) {
  SSL* ssl = nullptr;
  if (ctx_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || SSL_accept(ssl) != 1) {  // an untrusting client gives up here
      SSL_free(ssl);
      ERR_clear_error();
      return;
    }
  }
  TConn conn(fd, ssl);
  std::string data;
  char buf[65536];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = conn.Read(buf, sizeof buf);
    if (n <= 0 || data.size() > (1 << 20)) {
      if (ssl) SSL_free(ssl);
      return;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  TRecordedRequest req;
  {
    const std::string head = data.substr(0, headEnd);
    size_t pos = head.find("\r\n");
    const std::string first = head.substr(0, pos);
    const size_t a = first.find(' '), b = first.rfind(' ');
    req.Method = first.substr(0, a);
    req.Target = a < b ? first.substr(a + 1, b - a - 1) : "";
    req.Version = first.substr(b + 1);
    while (pos != std::string::npos && pos < head.size()) {
      const size_t next = head.find("\r\n", pos + 2);
      const std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        req.Headers.emplace_back(line.substr(0, colon), line.substr(v));
      }
      pos = next;
    }
  }
  data.erase(0, headEnd + 4);
  const int64_t length = std::atoll(req.Header("Content-Length").c_str());
  while (static_cast<int64_t>(data.size()) < length) {
    const long n = conn.Read(buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  req.Body = data.substr(0, static_cast<size_t>(std::max<int64_t>(0, length)));

  std::string path = req.Target;
  if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) {  // a proxy's absolute target
    const size_t slash = path.find('/', path.find("://") + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  THandler handler;
  {
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(req);
    auto it = routes_.find(path);
    if (it == routes_.end()) it = routes_.find(path.substr(0, path.find('?')));
    if (it != routes_.end()) handler = it->second;
  }
  TTestAnswer answer;
  if (handler) {
    answer = handler(req);
  } else {
    answer.Status = 404;
    answer.Reason = "Not Found";
    answer.Body = "no route";
  }
  const int64_t bodySize = answer.GeneratedBytes >= 0 ? answer.GeneratedBytes : static_cast<int64_t>(answer.Body.size());
  std::string head = "HTTP/1.1 " + std::to_string(answer.Status) + " " + answer.Reason + "\r\n";
  for (const auto& [n, v] : answer.Headers) head += n + ": " + v + "\r\n";
  if (answer.Chunked)
    head += "Transfer-Encoding: chunked\r\n";
  else if (!answer.NoLength)
    head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
  head += "Connection: close\r\n\r\n";
  bool ok = conn.Write(head);
  std::string block(std::max<size_t>(1, answer.ChunkSize), '\0');
  std::string pattern;
  if (answer.GeneratedBytes >= 0)
    for (size_t i = 0; i < block.size() + 26; ++i) pattern += static_cast<char>('a' + i % 26);
  int64_t sent = 0;
  while (ok && sent < bodySize) {
    int64_t n = std::min<int64_t>(static_cast<int64_t>(block.size()), bodySize - sent);
    if (answer.CloseAfter >= 0) n = std::min<int64_t>(n, answer.CloseAfter - sent);
    if (n <= 0) break;
    if (answer.GeneratedBytes >= 0) {
      block.assign(pattern, static_cast<size_t>(sent % 26), static_cast<size_t>(n));
    } else {
      block.assign(answer.Body, static_cast<size_t>(sent), static_cast<size_t>(n));
    }
    if (answer.ChunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.ChunkDelayMs));
    if (answer.Chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%llx\r\n", static_cast<unsigned long long>(n));
      ok = conn.Write(size);
    }
    ok = ok && conn.Write(block.data(), static_cast<size_t>(n));
    if (answer.Chunked) ok = ok && conn.Write("\r\n");
    sent += n;
    if (answer.CloseAfter >= 0 && sent >= answer.CloseAfter) break;
  }
  if (ok && answer.Chunked && !(answer.CloseAfter >= 0 && sent >= answer.CloseAfter)) conn.Write("0\r\n\r\n");
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket goes.
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace dozo::testnet
