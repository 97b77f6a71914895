#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: one thread, an ephemeral port, scripted answers per
// path, every request recorded. In TLS mode it serves a leaf certificate signed by a test CA that
// is made when the server starts. Each answer closes its connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dozo::testnet {

struct TRecordedRequest {
  std::string Method, Target, Version;
  std::vector<std::pair<std::string, std::string>> Headers;  // in order, names as sent
  std::string Body;
  // The first value of a header (case ignored), or empty; Count counts them.
  std::string Header(const std::string& name) const;
  size_t Count(const std::string& name) const;
};

struct TTestAnswer {
  int Status = 200;
  std::string Reason = "OK";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  int64_t GeneratedBytes = -1;   // >= 0: a body of this many pattern bytes instead of Body
  bool Chunked = false;
  size_t ChunkSize = 16384;
  int ChunkDelayMs = 0;          // pause before each chunk (or block) of the body
  bool NoLength = false;         // neither length nor chunks: the body ends with the connection
  int64_t CloseAfter = -1;       // >= 0: the connection is closed after this many body bytes
};

using THandler = std::function<TTestAnswer(const TRecordedRequest&)>;

// Digest authentication (realm "r", nonce "n0nce", qop "auth" or none) for handlers: the
// challenge to answer with, and whether a request's Authorization answers it for user/password.
TTestAnswer DigestChallenge();
bool DigestAuthorized(const TRecordedRequest& request, const std::string& user, const std::string& password);

// The test CA and a leaf for the given names (DNS names; IP addresses given as "IP:1.2.3.4").
struct TTestCertificates {
  explicit TTestCertificates(const std::vector<std::string>& names = {"localhost", "IP:127.0.0.1"});
  ~TTestCertificates();
  std::string CaFile;            // PEM of the CA, in a temporary folder removed at the end
  std::string CaPem, LeafPem, KeyPem;
  std::string folder;
};

class TLoopbackServer {
 public:
  // certificates: TLS mode when given (kept by the server).
  explicit TLoopbackServer(std::shared_ptr<TTestCertificates> certificates = nullptr);
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https, or with another host name).
  std::string BaseURL(const std::string& host = "127.0.0.1") const;
  // Answers for a path (the target without query is tried after the whole target; a proxy's
  // absolute target is matched by its path). Unknown paths get 404.
  void Route(const std::string& path, TTestAnswer answer);
  void Handle(const std::string& path, THandler handler);
  std::vector<TRecordedRequest> Requests() const;
  void ClearRequests();

 private:
  void Run();
  void Serve(int fd);
  std::shared_ptr<TTestCertificates> certs_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::map<std::string, THandler> routes_;
  std::vector<TRecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace dozo::testnet
