#include "UrlConId.h"

#include <sys/stat.h>

#include <algorithm>

#include "CookieUnId.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "ZipArchive.h"

namespace dozo {

namespace {

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= n && LowerCase(s.substr(0, n)) == prefix;
}

// The extension after the last "." of a name, without the dot ("" when none after the last "/").
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos && slash > dot) return {};
  return name.substr(dot + 1);
}

bool IsPictureExtension(const AnsiString& upper) {
  return upper == "GIF" || upper == "JPG" || upper == "JPEG" || upper == "PNG" || upper == "BMP";
}

WideString MessageOf(const std::exception& e) {
  if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return Utf8ToWide(e.what());
}

}  // namespace

// ---- TURLConnection ----------------------------------------------------------------------------

TURLConnection::~TURLConnection() {
  if (OwnsData) delete Data;
}

std::unique_ptr<TURLConnection> TURLConnection::CreateConnection(const AnsiString& url) {
  const size_t colon = url.find(':');
  const AnsiString scheme = colon == std::string::npos ? AnsiString() : LowerCase(url.substr(0, colon));
  if (scheme == "http" || scheme == "https") return std::make_unique<THTTPConnection>();
  if (scheme == "file") return std::make_unique<TFileConnection>();
  if (scheme == "res") return std::make_unique<TResourceConnection>();
  if (scheme == "obwr") return std::make_unique<TZipConnection>();
  return nullptr;
}

void TURLConnection::Post(const AnsiString& url) { Get(url); }

void TURLConnection::GetAsync(const AnsiString& url) {
  try {
    Get(url);
  } catch (const std::exception& e) {
    if (ShowErrors) ShowError(u"HE25: " + MessageOf(e));
  } catch (...) {
  }
}

void TURLConnection::PostAsync(const AnsiString& url) { Post(url); }

void TURLConnection::PrepareData() {
  if (Data) return;
  Data = new TMemoryStream;
  OwnsData = true;
}

int32_t TURLConnection::GetBytesReceived() const { return 0; }
AnsiString TURLConnection::GetStatusText() const { return StatusText; }
AnsiString TURLConnection::GetLastHeader() const { return {}; }
int32_t TURLConnection::GetStatusCode() const { return StatusCode; }
uint8_t TURLConnection::GetState() const { return 0; }
void TURLConnection::Abort() {}
uint8_t TURLConnection::GetContentKind() const { return ContentKind; }
int32_t TURLConnection::GetContentLength() const { return ContentLength; }

void TURLConnection::SetData(TMemoryStream* stream) {
  if (OwnsData) delete Data;
  Data = stream;
  OwnsData = false;
}

void TURLConnection::Done(int error) {
  if (OnDone) OnDone(Tag, 1, error);
}

void TURLConnection::ShowError(const WideString& text) const { Dialogs().MessageBox(text, {}, mb::OK); }

// ---- THTTPConnection ---------------------------------------------------------------------------

THTTPConnection::~THTTPConnection() {
  if (async_) {
    // The worker stops at its next block and its end notification finds nobody to tell.
    async_->OnEnd = nullptr;
    async_->Stop = true;
  }
}

void THTTPConnection::SetUpClient(THTTPClient& client, const AnsiString& url) const {
  THttpRequest& r = client.Request;
  r.URL = url;
  if (!ProxyServer.empty()) r.Proxy = ProxyServer + ":" + std::to_string(ProxyPortNumber(ProxyPort));
  r.User = UserName;
  r.Password = Password;
  r.Auth = BasicAuthentication ? THttpAuth::Basic : THttpAuth::Any;
  r.ProxyUser = ProxyUserName;
  r.ProxyPassword = ProxyPassword;
  r.UserAgent = UserAgent;
  if (CookieManager) {
    TCookieList* jar = CookieManager;
    client.CookieFor = [jar](const std::string& u) {
      AnsiString cookies;
      jar->GetCookies(u, cookies);
      return cookies;
    };
  } else {
    client.Cookie = Cookies;
  }
}

void THTTPConnection::Get(const AnsiString& url) { Request(false, url); }
void THTTPConnection::Post(const AnsiString& url) { Request(true, url); }

void THTTPConnection::Request(bool post, const AnsiString& url) {
  Aborted = false;
  PrepareData();
  THTTPClient client;
  SetUpClient(client, url);
  THttpRequest& r = client.Request;
  r.Version = THttpVersion::http11;
  r.Referer = Referer;
  if (post) {
    r.Method = "POST";
    r.ContentType = PostContentType;
    r.Body = PostData;
  }
  if (CookieManager) {
    TCookieList* jar = CookieManager;
    client.OnSetCookie = [jar](const std::string& u, const std::string& text) { jar->SetCookie(u, text); };
  }
  if (OnRedirect)
    client.OnRedirect = [this](std::string& location, int count) { return OnRedirect(*this, location, count); };
  if (OnAuthorization)
    client.OnAuthorization = [this](const std::string& challenge, std::string& user, std::string& password) {
      return OnAuthorization(*this, challenge, user, password);
    };
  client.KeepGoing = [this] { return !Aborted.load(); };
  client.Sink = [this](const char* data, size_t size) {
    if (static_cast<int64_t>(BytesReceived) + static_cast<int64_t>(size) > MaxURLDataBytes)
      throw EURLConnectionError("The answer is larger than " + std::to_string(MaxURLDataBytes) + " bytes.");
    Data->WriteBuffer(data, static_cast<int32_t>(size));
    BytesReceived += static_cast<int32_t>(size);
    if (OnProgress) OnProgress(*this, TWorkMode::wmRead);
  };
  client.OnStage = [this](THttpStage stage, const THttpResponse& answer) {
    switch (stage) {
      case THttpStage::Resolving: State = 3; break;
      case THttpStage::Connecting: State = 1; break;
      case THttpStage::Connected: State = 2; break;
      case THttpStage::HeadersDone: WorkBegin(answer); break;
      case THttpStage::Disconnected:
        State = 1;
        if (workBegun_) {
          workBegun_ = false;
          if (OnReadEnd) OnReadEnd(*this);
        }
        break;
    }
  };
  State = 0;
  workBegun_ = false;
  try {
    client.Perform();
  } catch (...) {
    TakeResponse(client.Response);
    State = 1;
    throw;
  }
  TakeResponse(client.Response);
  State = 1;
}

void THTTPConnection::Report(const AnsiString& line) {
  LastHeader = line;
  OnHeader(*this);
}

void THTTPConnection::WorkBegin(const THttpResponse& answer) {
  BytesReceived = 0;
  ContentLength = static_cast<int32_t>(std::clamp<int64_t>(answer.ContentLength, -1, INT32_MAX));
  workBegun_ = true;
  if (OnHeader) {
    const std::string type = answer.Header("Content-Type");
    if (!answer.Location.empty()) Report("Location: " + answer.Location);
    if (ValueHeaderLines) {
      if (answer.Location.empty() && !type.empty()) Report("content-type: " + type);
      const std::string allow = answer.Header("Allow");
      if (!allow.empty()) Report("Allow: " + allow);
    } else {
      const std::string challenge = answer.Header("WWW-Authenticate");
      if (!challenge.empty()) Report("www-authenticate: " + challenge);
      if (answer.Location.empty() && !type.empty()) Report("content-type: " + type);
      for (const std::string& line : answer.HeaderLines)
        if (LowerCase(line).find("set-cookie:") != std::string::npos) Report(line);
      for (const std::string& line : answer.HeaderLines)
        if (LowerCase(line).find("allow:") != std::string::npos) Report(line);
    }
  }
  if (OnReadBegin) OnReadBegin(*this);
}

void THTTPConnection::TakeResponse(const THttpResponse& response) {
  ContentType = response.Header("Content-Type");
  ContentLength = static_cast<int32_t>(
      std::clamp<int64_t>(response.ContentLength >= 0 ? response.ContentLength : response.BodyBytes, 0, INT32_MAX));
  ResponseText = response.StatusLine;
  ResponseCode = response.Status;
}

uint8_t THTTPConnection::GetContentKind() const {
  const AnsiString type = LowerCase(ContentType);
  if (type.find("image/") != std::string::npos) return ckImage;
  if (type.find("/plain") != std::string::npos) return ckText;
  return ckHTML;
}

void THTTPConnection::Abort() {
  Aborted = true;
  if (async_) async_->Stop = true;
}

void THTTPConnection::GetAsync(const AnsiString& url) {
  Aborted = false;
  if (async_) {
    // A request still running for this connection is dropped for the new one.
    async_->OnEnd = nullptr;
    async_->Stop = true;
  }
  auto link = std::make_shared<THTTPAsyncLink>();
  auto* request = new THTTPAsync(url, link);
  SetUpClient(request->Client, url);
  if (CookieManager) {
    // The jar lives on this thread: the worker gets the header value now.
    request->Client.Cookie = request->Client.CookieFor(url);
    request->Client.CookieFor = nullptr;
  }
  request->ShowErrors = ShowErrors;
  link->OnEnd = [this](THTTPAsync& done) { AsyncDone(done); };
  async_ = link;
  State = 0;
  request->Resume();
}

void THTTPConnection::AsyncDone(THTTPAsync& request) {
  TakeResponse(request.Client.Response);
  if (CookieManager)
    for (const std::string& line : request.Client.Response.HeaderLines)
      if (line.size() > 11 && LowerCase(line.substr(0, 11)) == "set-cookie:") {
        size_t b = 11;
        while (b < line.size() && line[b] == ' ') ++b;
        CookieManager->SetCookie(request.Client.FinalURL.empty() ? request.URL : request.Client.FinalURL,
                                 line.substr(b));
      }
  PrepareData();
  request.Data.SetPosition(0);
  Data->LoadFromStream(request.Data);
  async_.reset();
  State = 1;
  int error = 0;
  if (Aborted || ResponseCode > 299 || request.Failed()) error = ResponseCode > 0 ? ResponseCode : 1;
  Done(error);
}

// ---- TFileConnection ---------------------------------------------------------------------------

std::string TFileConnection::FileNameOf(const AnsiString& url) {
  std::string name = url.substr(0, url.find('?'));
  name = name.size() > 7 ? name.substr(7) : std::string();
  // Paths keep their leading "/"; a doubled scheme ("file://file:///x") loses the inner one.
  while (StartsWithNoCase(name, "file:")) {
    name.erase(0, 5);
    while (name.size() > 1 && name[0] == '/' && name[1] == '/') name.erase(0, 1);
  }
  return name;
}

void TFileConnection::Get(const AnsiString& url) {
  const std::string name = FileNameOf(url);
  PrepareData();
  try {
    struct stat st{};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      throw EFOpenError(u"Cannot open file \"" + Utf8ToWide(name) + u"\". It is not an existing file.");
    if (st.st_size > MaxURLDataBytes)
      throw EFOpenError(u"Cannot open file \"" + Utf8ToWide(name) + u"\". It is too large.");
    Data->LoadFromFile(Utf8ToWide(name));
    const AnsiString ext = LowerCase(ExtensionOf(name));
    if (ext == "bmp" || ext == "gif" || ext == "jpg" || ext == "jpeg" || ext == "png")
      ContentKind = ckImage;
    else if (ext == "txt")
      ContentKind = ckText;
    else
      ContentKind = ckHTML;
    ContentLength = static_cast<int32_t>(Data->Size());
    StatusCode = 200;
  } catch (...) {
    Done(1);
    throw;
  }
  Done(0);
}

// ---- TResourceConnection -----------------------------------------------------------------------

void TResourceConnection::Get(const AnsiString& url) {
  // A fragment names a place inside the resource, never a part of its name.
  std::string name = url.substr(0, url.find_first_of("?#"));
  const std::string lower = LowerCase(name);
  size_t at = lower.find("res:///");
  if (at != std::string::npos)
    name.erase(at, 7);
  else if ((at = name.find("res://")) != std::string::npos)
    name.erase(at, 6);
  PrepareData();
  const std::string plain = url.substr(0, url.find_first_of("?#"));
  const std::string tail = plain.size() > 6 ? plain.substr(plain.size() - 6) : plain;
  const size_t dot = tail.rfind('.');
  const AnsiString ext = dot == std::string::npos ? AnsiString() : UpperCase(tail.substr(dot + 1));
  WideString type;
  if (ext == "HTM" || ext == "HTML" || ext == "CSS") {
    type = u"HTML";
    ContentKind = ckHTML;
  } else if (IsPictureExtension(ext)) {
    type = Utf8ToWide(ext);
    ContentKind = ckImage;
  } else if (ext == "TXT") {
    type = u"TEXT";
    ContentKind = ckText;
  }
  try {
    auto bytes = FindResource(kMainModule, type, Utf8ToWide(name));
    if (!bytes && !ext.empty() && name.size() > ext.size() + 1 &&
        UpperCase(name.substr(name.size() - ext.size() - 1)) == "." + ext)
      bytes = FindResource(kMainModule, type, Utf8ToWide(name.substr(0, name.size() - ext.size() - 1)));
    if (!bytes) throw EURLConnectionError("Can't find resource: " + name);
    try {
      if (!bytes->empty()) Data->WriteBuffer(bytes->data(), static_cast<int32_t>(bytes->size()));
    } catch (const Exception&) {
      throw EURLConnectionError("Can't load resource: " + name);
    }
    StatusCode = 200;
  } catch (...) {
    Done(1);
    throw;
  }
  Done(0);
}

// ---- TZipConnection ----------------------------------------------------------------------------

TZipConnection::TZipConnection() = default;
TZipConnection::~TZipConnection() = default;

void TZipConnection::Get(const AnsiString& url) {
  if (!zip_) zip_ = std::make_unique<TZipArchive>();
  const std::string plain = url.substr(0, url.find('?'));
  const size_t slashes = plain.find("//");
  const size_t last = plain.rfind('/');
  const std::string base = last == std::string::npos || slashes == std::string::npos || last < slashes + 2
                               ? plain + "/"
                               : plain.substr(0, last + 1);
  const std::string entry = base.size() > 8 ? base.substr(7, base.size() - 8) : std::string();
  PrepareData();
  Data->Clear();
  struct stat st{};
  if (ZipFileName.empty() || ::stat(ZipFileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Done(1);
    return;
  }
  try {
    const AnsiString ext = UpperCase(ExtensionOf(entry));
    ContentKind = IsPictureExtension(ext) ? ckImage : ext == "TXT" ? ckText : ckHTML;
    zip_->Close();
    bool open = false;
    try {
      zip_->Open(ZipFileName);
      open = true;
    } catch (const Exception& e) {
      if (ShowErrors) ShowError(u"HE26: " + e.Message());
    }
    const int index = open && !entry.empty() ? zip_->Find(entry, true, true) : -1;
    if (index >= 0) {
      try {
        zip_->Extract(index, [this](const char* data, size_t size) {
          Data->WriteBuffer(data, static_cast<int32_t>(size));
        });
      } catch (const Exception& e) {
        Data->Clear();  // half an entry is none
        if (ShowErrors) ShowError(u"HE27: " + e.Message());
      }
    }
    StatusCode = 200;
  } catch (...) {
    Done(1);
    throw;
  }
  Done(0);
}

}  // namespace dozo
