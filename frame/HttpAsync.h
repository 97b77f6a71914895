#pragma once
// The HTTP client of the URL connections over the transport (one logical request, redirects
// followed under our rules), and THTTPAsync, the self-freeing worker of an asynchronous GET.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "NetHttp.h"
#include "RtlExceptions.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlThread.h"

namespace dozo {

// A connection-level failure: a resource that is missing, too many redirects.
DOZO_DECLARE_EXCEPTION(EURLConnectionError, Exception);

// The final answer had a status of 300 or above: its code and status line.
class EHTTPProtocolError : public Exception {
 public:
  EHTTPProtocolError(int code, const std::string& statusLine);
  explicit EHTTPProtocolError(WideString message) : Exception(std::move(message)) {}
  const char* ClassName() const override { return "EHTTPProtocolError"; }
  std::exception_ptr Recreate(const WideString& message) const override;
  int ErrorCode() const { return code_; }

 private:
  int code_ = 0;
};

// What one fetch may keep in memory; a larger body fails the request.
constexpr int64_t MaxURLDataBytes = 256ll << 20;

// "8080" gives 8080; a text that is no port number gives 80.
int ProxyPortNumber(const AnsiString& text);

// One GET or POST. Redirects (301, 302, 303, 307, 308 with a Location) are followed only to
// http and https, at most MaxRedirects in a row, each one first asked of OnRedirect when set; a
// hop to another host or port carries neither the Cookie header nor the credentials. 303, and
// 301/302 after a POST, continue as GET. Bodies of answers below 300 go to Sink.
class THTTPClient {
 public:
  static constexpr int MaxRedirects = 15;

  THttpRequest Request;  // method, URL, version, headers, credentials, proxy, referer, agent
  std::string Cookie;    // value of the "Cookie: " header for the first host; empty: no header
  // A cookie jar in place of Cookie: the header value for a URL, and each Set-Cookie text
  // received from a URL. Called on the requesting thread.
  std::function<std::string(const std::string& url)> CookieFor;
  std::function<void(const std::string& url, const std::string& setCookie)> OnSetCookie;
  // Decides each redirect (the resolved location may be changed); false ends with that answer.
  std::function<bool(std::string& location, int count)> OnRedirect;
  // After a final 401: credentials to try once more (true), at most three times.
  std::function<bool(const std::string& challenge, std::string& user, std::string& password)> OnAuthorization;
  std::function<void(const char* data, size_t size)> Sink;
  // Asked with every block; false stops the transfer (ENetError with NetAbortedCode).
  std::function<bool()> KeepGoing;
  // Every stage of every request made (HeadersDone once per answer, hops included).
  std::function<void(THttpStage stage, const THttpResponse& answer)> OnStage;

  // The last answer seen (its headers as soon as they ended, also when Perform raised later).
  THttpResponse Response;
  std::string FinalURL;

  // Raises ENetError (no answer, aborted), EHTTPProtocolError (a final status of 300 or more),
  // EURLConnectionError (too many redirects).
  void Perform();
};

class THTTPAsync;

// What an asynchronous GET and its connection share. Stop is the only thing the worker reads
// from it while running; OnEnd is set and cleared on the main thread only, and the end
// notification (also on the main thread) runs it when it is still set.
struct THTTPAsyncLink {
  std::atomic<bool> Stop{false};
  std::function<void(THTTPAsync& request)> OnEnd;
};

// A worker for one GET over HTTP/1.0. Created suspended; Resume starts it and it frees itself
// after its end notification has run on the main thread.
class THTTPAsync : public TThread {
 public:
  THTTPAsync(const AnsiString& url, std::shared_ptr<THTTPAsyncLink> link);
  ~THTTPAsync() override;

  const AnsiString URL;
  TMemoryStream Data;   // the body, read by the end notification
  THTTPClient Client;   // set up by the connection before Resume
  bool ShowErrors = false;  // a failed GET shows "HE28: " + message (on the main thread)
  bool Failed() const { return failed_; }

  // Workers that have not yet freed themselves.
  static int RunningCount();

 protected:
  void Execute() override;

 private:
  std::shared_ptr<THTTPAsyncLink> link_;
  bool failed_ = false;
};

}  // namespace dozo
