#pragma once
// URL connections: the bytes behind one URL fetched into a memory stream, by scheme — http and
// https (THTTPConnection), local files (TFileConnection), resources of this module
// (TResourceConnection) and entries of the open report package (TZipConnection).
//
// One design serves both kinds of owner. The resources map of report HTML objects uses the
// options after the fields: a stream of its own (SetData), a cookie jar, proxy credentials, a
// User-Agent, basic authentication, an authorization event, value-style header lines and the
// "HE25" to "HE28" message boxes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "HttpAsync.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

class TCookieList;
class TZipArchive;

// Content kinds.
constexpr uint8_t ckHTML = 0, ckText = 1, ckImage = 2;

enum class TWorkMode { wmRead, wmWrite };

class TURLConnection {
 public:
  using TNotifyEvent = std::function<void(TURLConnection& sender)>;
  using TProgressEvent = std::function<void(TURLConnection& sender, TWorkMode mode)>;
  using TDoneEvent = std::function<void(int32_t tag, int kind, int error)>;
  // Gets the resolved location (which it may change) and the redirect's number; true follows.
  using TRedirectEvent = std::function<bool(TURLConnection& sender, AnsiString& location, int count)>;
  // After a 401 answer: the challenge; true retries with the user and password given.
  using TAuthorizationEvent =
      std::function<bool(TURLConnection& sender, const AnsiString& challenge, AnsiString& user, AnsiString& password)>;

  TURLConnection() = default;
  TURLConnection(const TURLConnection&) = delete;
  TURLConnection& operator=(const TURLConnection&) = delete;
  virtual ~TURLConnection();

  // By the URL's scheme (the text before the first ":", case ignored): http and https, file,
  // res, obwr; none for any other. The caller owns the connection.
  static std::unique_ptr<TURLConnection> CreateConnection(const AnsiString& url);

  // ---- fields ----
  TMemoryStream* Data = nullptr;  // the fetched bytes; made on first need (PrepareData)
  std::string ZipFileName;        // the report package that obwr URLs read from
  TNotifyEvent OnHeader;          // once per reported header line (in GetLastHeader)
  TNotifyEvent OnReadBegin;
  TNotifyEvent OnReadEnd;
  TProgressEvent OnProgress;      // per block read; GetBytesReceived holds the count so far
  TDoneEvent OnDone;              // kind 1; error 0 for success
  TRedirectEvent OnRedirect;
  uint8_t ContentKind = ckHTML;
  int32_t ContentLength = 0;
  AnsiString ProxyServer;
  AnsiString ProxyPort;           // a text that is no number means 80
  AnsiString UserName, Password;
  AnsiString Cookies;             // the "Cookie: " header, sent only when not empty
  AnsiString PostContentType;
  TStream* PostData = nullptr;    // not owned
  int32_t Tag = 0;
  AnsiString StatusText = "Can't get file";
  int32_t StatusCode = 404;
  AnsiString Referer;
  bool OwnsData = false;

  // ---- options ----
  TCookieList* CookieManager = nullptr;  // in place of Cookies; not owned
  AnsiString ProxyUserName, ProxyPassword;
  AnsiString UserAgent;
  bool BasicAuthentication = false;       // send basic credentials without waiting for a challenge
  TAuthorizationEvent OnAuthorization;
  // Headers reported as "Location: ", "content-type: " (without a location) and "Allow: " +
  // value, without cookie or authentication lines.
  bool ValueHeaderLines = false;
  bool ShowErrors = false;                // the "HE2x: " message boxes

  // ---- virtual operations, in slot order ----
  virtual void Get(const AnsiString& url) = 0;
  virtual void Post(const AnsiString& url);
  // Get, with every failure swallowed (shown as "HE25: " + message with ShowErrors).
  virtual void GetAsync(const AnsiString& url);
  virtual void PostAsync(const AnsiString& url);
  virtual void PrepareData();
  virtual int32_t GetBytesReceived() const;
  virtual AnsiString GetStatusText() const;
  virtual AnsiString GetLastHeader() const;
  virtual int32_t GetStatusCode() const;
  virtual uint8_t GetState() const;
  virtual void Abort();
  virtual uint8_t GetContentKind() const;
  virtual int32_t GetContentLength() const;

  // A caller's stream as Data (not owned); an owned stream is freed first.
  void SetData(TMemoryStream* stream);

 protected:
  void Done(int error);
  void ShowError(const WideString& text) const;
};

class THTTPConnection : public TURLConnection {
 public:
  ~THTTPConnection() override;

  AnsiString ContentType;
  AnsiString ResponseText;   // the status line
  int32_t ResponseCode = 0;
  int32_t BytesReceived = 0;
  // 0 request running, 1 finished or connecting or disconnecting, 2 connected, 3 resolving.
  uint8_t State = 0;
  std::atomic<bool> Aborted{false};
  AnsiString LastHeader;

  void Get(const AnsiString& url) override;
  void Post(const AnsiString& url) override;
  // Starts a THTTPAsync; OnDone(Tag, 1, Error) follows on the main thread (Error: ResponseCode
  // when aborted or above 299, 1 when no answer came, else 0). Main thread only.
  void GetAsync(const AnsiString& url) override;
  int32_t GetBytesReceived() const override { return BytesReceived; }
  AnsiString GetStatusText() const override { return ResponseText; }
  AnsiString GetLastHeader() const override { return LastHeader; }
  int32_t GetStatusCode() const override { return ResponseCode; }
  uint8_t GetState() const override { return State; }
  // Stops the running request: a synchronous one at its next block, an asynchronous one too
  // (its OnDone still comes).
  void Abort() override;
  uint8_t GetContentKind() const override;
  int32_t GetContentLength() const override { return ContentLength; }

  bool AsyncRunning() const { return async_ != nullptr; }

 private:
  void Request(bool post, const AnsiString& url);
  void SetUpClient(THTTPClient& client, const AnsiString& url) const;
  void TakeResponse(const THttpResponse& response);
  void WorkBegin(const THttpResponse& answer);
  void Report(const AnsiString& line);
  void AsyncDone(THTTPAsync& request);
  std::shared_ptr<THTTPAsyncLink> async_;
  bool workBegun_ = false;
};

class TFileConnection : public TURLConnection {
 public:
  // "file:///home/u/a.txt" reads "/home/u/a.txt" (escapes such as %20 stay as written).
  void Get(const AnsiString& url) override;
  // The file a file URL names.
  static std::string FileNameOf(const AnsiString& url);
};

class TResourceConnection : public TURLConnection {
 public:
  // "res:///name.ext" or "res://name.ext": the resource of this module, typed by extension.
  void Get(const AnsiString& url) override;
};

class TZipConnection : public TURLConnection {
 public:
  TZipConnection();
  ~TZipConnection() override;
  // "obwr://entry.ext": that entry of the package ZipFileName.
  void Get(const AnsiString& url) override;

 private:
  std::unique_ptr<TZipArchive> zip_;
};

}  // namespace dozo
