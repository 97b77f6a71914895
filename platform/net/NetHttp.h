#pragma once
// Blocking HTTP and HTTPS requests over libcurl: one request per call, no cookies, no cache,
// redirects never followed by the transport (the caller decides each one). TLS peers and host
// names are always verified, against the system's CA bundle or the CA file of the settings.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStreams.h"

namespace dozo {

// A transport failure (no answer to read): the library's error code and its text.
class ENetError : public Exception {
 public:
  ENetError(int code, const std::string& text);
  explicit ENetError(WideString message) : Exception(std::move(message)) {}
  const char* ClassName() const override { return "ENetError"; }
  std::exception_ptr Recreate(const WideString& message) const override;
  int Code() const { return code_; }

 private:
  int code_ = 0;
};

// Process-wide settings of the transport.
struct TNetSettings {
  std::string CaFile;                 // empty: the system's CA bundle
  bool UseEnvironmentProxy = true;    // the environment's http_proxy/https_proxy/no_proxy
  std::string Proxy;                  // used when UseEnvironmentProxy is false; empty: none
  long ConnectTimeoutMs = 30000;
  long LowSpeedLimit = 1;             // bytes per second below which ...
  long LowSpeedTimeSeconds = 60;      // ... for this long the transfer fails
};
TNetSettings NetSettings();
void SetNetSettings(const TNetSettings& settings);

// Once, before any request (idempotent): the library's global start-up.
void StartupNet();

enum class THttpVersion { http10, http11 };
enum class THttpAuth { Basic, Digest, Any };

// Stages of one request as they happen: Resolving before anything is sent, Connecting and
// Connected per connection made, HeadersDone when an answer's headers ended (every final
// answer, authentication rounds included; never interim 1xx ones), Disconnected when the
// request is over, failed or not.
enum class THttpStage { Resolving, Connecting, Connected, HeadersDone, Disconnected };
struct THttpResponse;

// The progress of a transfer: bytes received and the announced total (0 when unknown). Returning
// false aborts the transfer (ENetError with code NetAbortedCode).
using TNetProgress = std::function<bool(int64_t received, int64_t total)>;
constexpr int NetAbortedCode = 42;  // the library's "aborted by callback"

struct THttpRequest {
  std::string Method = "GET";         // GET or POST
  std::string URL;                    // http:// or https:// only
  THttpVersion Version = THttpVersion::http11;
  std::vector<std::string> Headers;   // "Name: value" lines, sent in this order
  std::string UserAgent;
  std::string Referer;
  TStream* Body = nullptr;            // POST: sent from its current position to its end
  std::string ContentType;            // POST: empty leaves the caller's headers to say it
  std::string User, Password;         // server credentials (empty user: none)
  THttpAuth Auth = THttpAuth::Any;
  std::string ProxyUser, ProxyPassword;
  THttpAuth ProxyAuth = THttpAuth::Any;
  std::string Proxy;                  // "host:port" for this request; empty: the settings' choice
  // The body of an answer goes to Sink only when WantBody (given the status) says so; otherwise
  // the transfer ends after the headers. Without a Sink the body is dropped.
  std::function<bool(int status)> WantBody;
  std::function<void(const char* data, size_t size)> Sink;
  TNetProgress Progress;
  // Told of each stage; the answer is the one whose headers ended (empty before that). An
  // exception thrown here ends the request and reaches the caller.
  std::function<void(THttpStage stage, const THttpResponse& answer)> OnStage;
};

struct THttpResponse {
  int Status = 0;
  std::string Reason;                 // the status line's reason phrase
  std::string StatusLine;
  std::vector<std::string> HeaderLines;  // as received, in order, without line ends
  int64_t ContentLength = -1;         // announced; -1 when none
  int64_t BodyBytes = 0;              // what reached the sink
  std::string Location;               // the Location header as sent
  std::string RedirectURL;            // Location resolved against the request URL
  // The value of the first header of that name (case ignored), or empty.
  std::string Header(const std::string& name) const;
  // All header lines joined by CR LF, each ended by CR LF.
  std::string RawHeaders() const;
};

// Performs the request. Raises ENetError for transport failures (refused connection, TLS
// failure, time-out, abort); any HTTP status is an answer.
THttpResponse HttpPerform(const THttpRequest& request);

// A reference resolved against a base URL (relative paths, "//host" forms); empty when either
// cannot be parsed.
std::string ResolveURL(const std::string& base, const std::string& reference);

// True when some network interface other than loopback is up and has an address. Tests replace
// the check; an empty function restores it.
bool NetIsOnline();
void OverrideNetOnlineCheck(std::function<bool()> check);

}  // namespace dozo
