#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CookieUnId.h"
#include "NetHttp.h"
#include "FrameNetTestFixture.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "UrlConId.h"
#include "ZipArchive.h"

using namespace dozo;
using namespace dozo::testnet;
namespace fs = std::filesystem;

namespace {

class UrlConnectionTest : public FrameNetTest {
 protected:
  void SetUp() override {
    FrameNetTest::SetUp();
    MakeRoot("urlconid");
  }
};

TEST_F(UrlConnectionTest, SchemeTable) {
  struct Case { const char* url; const char* cls; } cases[] = {
      {"http://a/b", "http"}, {"HTTPS://a/b", "http"}, {"file:///tmp/x", "file"}, {"FILE:///tmp/x", "file"},
      {"res:///logo.gif", "res"}, {"obwr://a.gif", "zip"}, {"ftp://files/x", nullptr},
      {"mailto:x@y", nullptr},    {"no scheme", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    auto conn = TURLConnection::CreateConnection(c.url);
    const char* got = !conn ? nullptr
                      : dynamic_cast<THTTPConnection*>(conn.get())     ? "http"
                      : dynamic_cast<TFileConnection*>(conn.get())     ? "file"
                      : dynamic_cast<TResourceConnection*>(conn.get()) ? "res"
                      : dynamic_cast<TZipConnection*>(conn.get())      ? "zip"
                                                                       : "other";
    EXPECT_EQ(got ? std::string(got) : "none", c.cls ? std::string(c.cls) : "none") << c.url;
    if (conn) {
      EXPECT_EQ(conn->StatusCode, 404);
      EXPECT_EQ(conn->StatusText, "Can't get file");
      EXPECT_EQ(conn->Data, nullptr);
    }
  }
}

TEST_F(UrlConnectionTest, FileURLsReadLinuxPathsWithKinds) {
  const std::string txt = Write("a.txt", "plain text");
  Write("b c.png", "png bytes");
  Write("page.html", "<p>x</p>");
  struct Case { std::string url; std::string bytes; int kind; } cases[] = {
      {"file://" + txt, "plain text", ckText},
      {"file://" + txt + "?query=1", "plain text", ckText},
      {"file://" + (root / "b c.png").string(), "png bytes", ckImage},
      {"file://" + (root / "page.html").string(), "<p>x</p>", ckHTML},
  };
  for (const Case& c : cases) {
    TFileConnection conn;
    conn.Tag = 7;
    std::vector<std::tuple<int, int, int>> done;
    conn.OnDone = [&](int32_t tag, int kind, int error) { done.emplace_back(tag, kind, error); };
    conn.Get(c.url);
    EXPECT_EQ(Bytes(conn.Data), c.bytes) << c.url;
    EXPECT_EQ(conn.GetContentKind(), c.kind) << c.url;
    EXPECT_EQ(conn.GetContentLength(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(conn.GetStatusCode(), 200);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_tuple(7, 1, 0));
  }
  // Escapes stay as written: %20 is not a blank.
  EXPECT_EQ(TFileConnection::FileNameOf("file:///home/u/b%20c.png"), "/home/u/b%20c.png");
  EXPECT_EQ(TFileConnection::FileNameOf("file:///home/u/a.txt"), "/home/u/a.txt");
  EXPECT_EQ(TFileConnection::FileNameOf("file://file:///home/u/a.txt"), "/home/u/a.txt");
}

TEST_F(UrlConnectionTest, MissingFileCallsDoneWithErrorAndRaises) {
  for (const std::string& url : {"file://" + (root / "missing.txt").string(), "file://" + root.string()}) {
    TFileConnection conn;
    conn.Tag = 3;
    std::vector<std::tuple<int, int, int>> done;
    conn.OnDone = [&](int32_t tag, int kind, int error) { done.emplace_back(tag, kind, error); };
    EXPECT_THROW(conn.Get(url), EFOpenError) << url;
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_tuple(3, 1, 1));
    EXPECT_EQ(conn.GetStatusCode(), 404);
    // The swallowing form gives the same OnDone, and shows the box only when asked.
    done.clear();
    conn.GetAsync(url);
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(dialogs->shown.empty());
    conn.ShowErrors = true;
    conn.GetAsync(url);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text.substr(0, 6), u"HE25: ");
    dialogs->shown.clear();
  }
}

TEST_F(UrlConnectionTest, ResourcesByTypeThenWithoutSuffix) {
  RegisterResource(kMainModule, u"GIF", u"urltest_logo", "GIF89a-logo");
  RegisterResource(kMainModule, u"HTML", u"urltest_index.htm", "<html>index</html>");
  RegisterResource(kMainModule, u"TEXT", u"urltest_note.txt", "note");
  RegisterResource(kMainModule, u"PNG", u"urltest_pic", "png");
  struct Case { const char* url; const char* bytes; int kind; } cases[] = {
      {"res:///urltest_logo.gif", "GIF89a-logo", ckImage},
      {"res://urltest_logo.gif", "GIF89a-logo", ckImage},
      {"RES:///urltest_index.htm?x", "<html>index</html>", ckHTML},
      {"res:///urltest_note.txt", "note", ckText},
      {"res:///urltest_pic.png#frag", "png", ckImage},
  };
  for (const Case& c : cases) {
    TResourceConnection conn;
    int doneError = -1;
    conn.OnDone = [&](int32_t, int, int error) { doneError = error; };
    conn.Get(c.url);
    EXPECT_EQ(Bytes(conn.Data), c.bytes) << c.url;
    EXPECT_EQ(conn.GetContentKind(), c.kind) << c.url;
    EXPECT_EQ(conn.GetStatusCode(), 200);
    EXPECT_EQ(doneError, 0);
  }
  TResourceConnection conn;
  int doneError = -1;
  conn.OnDone = [&](int32_t, int, int error) { doneError = error; };
  try {
    conn.Get("res:///urltest_absent.gif");
    ADD_FAILURE() << "no error";
  } catch (const EURLConnectionError& e) {
    EXPECT_EQ(e.Message(), u"Can't find resource: urltest_absent.gif");
  }
  EXPECT_EQ(doneError, 1);
  // A picture type is not a page type: the GIF is not found as HTML.
  EXPECT_THROW(conn.Get("res:///urltest_logo.htm"), EURLConnectionError);
}

TEST_F(UrlConnectionTest, PackageEntries) {
  const std::string package = (root / "report.obwr").string();
  {
    TZipArchive zip;
    zip.Open(package, true);
    zip.AddBuffer("__report__/Logo.GIF", "gif in package");
    zip.AddBuffer("notes.txt", "text in package");
    zip.Commit();
  }
  struct Case { const char* url; const char* bytes; int kind; } cases[] = {
      {"obwr://logo.gif", "gif in package", ckImage},
      {"obwr://NOTES.TXT?v=2", "text in package", ckText},
      {"obwr://absent.png", "", ckImage},  // a missing entry: empty and 200
  };
  for (const Case& c : cases) {
    TZipConnection conn;
    conn.ZipFileName = package;
    std::vector<int> errors;
    conn.OnDone = [&](int32_t, int, int error) { errors.push_back(error); };
    conn.Get(c.url);
    EXPECT_EQ(Bytes(conn.Data), c.bytes) << c.url;
    EXPECT_EQ(conn.GetContentKind(), c.kind) << c.url;
    EXPECT_EQ(conn.GetStatusCode(), 200) << c.url;
    EXPECT_EQ(errors, std::vector<int>{0}) << c.url;
  }
  // A missing package: empty Data, Error 1 and 404, no exception. The connection is reused, so
  // bytes of the request before are gone.
  TZipConnection conn;
  conn.ZipFileName = package;
  conn.Get("obwr://logo.gif");
  conn.ZipFileName = (root / "absent.obwr").string();
  std::vector<int> errors;
  conn.OnDone = [&](int32_t, int, int error) { errors.push_back(error); };
  TZipConnection fresh;
  fresh.ZipFileName = conn.ZipFileName;
  fresh.OnDone = conn.OnDone;
  fresh.Get("obwr://logo.gif");
  EXPECT_EQ(Bytes(fresh.Data), "");
  EXPECT_EQ(fresh.GetStatusCode(), 404);
  conn.Get("obwr://logo.gif");
  EXPECT_EQ(Bytes(conn.Data), "");
  EXPECT_EQ(errors, (std::vector<int>{1, 1}));
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UrlConnectionTest, PackageFailuresShowBoxesOnlyWhenAsked) {
  const std::string broken = Write("broken.obwr", "this is no zip archive");
  const std::string locked = (root / "locked.obwr").string();
  {
    TZipArchive zip;
    zip.Open(locked, true);
    zip.SetPassword("secret");
    zip.AddBuffer("pic.gif", "hidden");
    zip.Commit();
  }
  for (bool show : {false, true}) {
    dialogs->shown.clear();
    for (const std::string& package : {broken, locked}) {
      TZipConnection conn;
      conn.ShowErrors = show;
      conn.ZipFileName = package;
      int error = -1;
      conn.OnDone = [&](int32_t, int, int e) { error = e; };
      conn.Get("obwr://pic.gif");
      EXPECT_EQ(Bytes(conn.Data), "");
      EXPECT_EQ(conn.GetStatusCode(), 200);
      EXPECT_EQ(error, 0);
    }
    if (show) {
      ASSERT_EQ(dialogs->shown.size(), 2u);
      EXPECT_EQ(dialogs->shown[0].text.substr(0, 6), u"HE26: ");
      EXPECT_EQ(dialogs->shown[1].text.substr(0, 6), u"HE27: ");
    } else {
      EXPECT_TRUE(dialogs->shown.empty());
    }
  }
}

TEST_F(UrlConnectionTest, CallersStreamIsUsedAndNotOwned) {
  const std::string txt = Write("a.txt", "abc");
  TMemoryStream mine;
  {
    TFileConnection conn;
    conn.PrepareData();
    EXPECT_TRUE(conn.OwnsData);
    conn.SetData(&mine);  // the owned one is freed (ASan checks)
    EXPECT_FALSE(conn.OwnsData);
    conn.Get("file://" + txt);
  }
  EXPECT_EQ(Bytes(&mine), "abc");
}

TEST(ProxyPort, NumbersAndText) {
  struct Case { const char* text; int port; } cases[] = {
      {"8080", 8080}, {"3128", 3128}, {"", 80}, {"abc", 80}, {"80x", 80}, {" 81", 80}, {"0", 80}, {"70000", 80}};
  for (const Case& c : cases) EXPECT_EQ(ProxyPortNumber(c.text), c.port) << c.text;
}

// ---- HTTP over loopback --------------------------------------------------------------------------

class HttpConnectionTest : public UrlConnectionTest {
 protected:
  TLoopbackServer server;
};

TEST_F(HttpConnectionTest, EventsAndHeaderLinesInOrder) {
  TTestAnswer a;
  a.Headers = {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1; path=/"}, {"X-Other", "x"},
               {"Allow", "GET, POST"}, {"set-cookie", "b=2"}};
  a.Body = std::string(50000, 'z');
  a.ChunkSize = 10000;
  a.Chunked = true;
  server.Route("/page", a);
  THTTPConnection conn;
  std::vector<std::string> log;
  conn.OnHeader = [&](TURLConnection& c) { log.push_back("header " + c.GetLastHeader()); };
  conn.OnReadBegin = [&](TURLConnection& c) {
    log.push_back("begin " + std::to_string(c.GetBytesReceived()) + " state " + std::to_string(c.GetState()));
  };
  int blocks = 0;
  int32_t lastCount = 0;
  conn.OnProgress = [&](TURLConnection& c, TWorkMode mode) {
    EXPECT_EQ(mode, TWorkMode::wmRead);
    EXPECT_GT(c.GetBytesReceived(), lastCount);
    lastCount = c.GetBytesReceived();
    if (blocks++ == 0) log.push_back("progress");
  };
  conn.OnReadEnd = [&](TURLConnection& c) { log.push_back("end " + std::to_string(c.GetBytesReceived())); };
  conn.Get(server.BaseURL() + "/page");
  const std::vector<std::string> expected = {
      "header content-type: text/plain", "header Set-Cookie: a=1; path=/", "header set-cookie: b=2",
      "header Allow: GET, POST",         "begin 0 state 2",                "progress",
      "end 50000"};
  EXPECT_EQ(log, expected);
  EXPECT_GE(blocks, 2);
  EXPECT_EQ(Bytes(conn.Data), std::string(50000, 'z'));
  EXPECT_EQ(conn.GetState(), 1);
  EXPECT_EQ(conn.GetStatusCode(), 200);
  EXPECT_EQ(conn.GetStatusText(), "HTTP/1.1 200 OK");
  EXPECT_EQ(conn.GetContentKind(), ckText);
  EXPECT_EQ(conn.GetContentLength(), 50000);
  EXPECT_EQ(conn.ContentType, "text/plain");
  // The announced length is there when the body begins.
  TTestAnswer b;
  b.Body = "12345";
  server.Route("/len", b);
  int32_t announced = -5;
  conn.OnReadBegin = [&](TURLConnection& c) { announced = c.GetContentLength(); };
  conn.OnHeader = nullptr;
  conn.OnReadEnd = nullptr;
  conn.OnProgress = nullptr;
  conn.Data->Clear();
  conn.Get(server.BaseURL() + "/len");
  EXPECT_EQ(announced, 5);
  EXPECT_EQ(Bytes(conn.Data), "12345");
}

TEST_F(HttpConnectionTest, ValueHeaderLinesOption) {
  TTestAnswer a;
  a.Headers = {{"Content-Type", "image/png"}, {"Set-Cookie", "a=1"}, {"Allow", "GET"},
               {"WWW-Authenticate", "Basic realm=x"}};
  a.Body = "png";
  server.Route("/v", a);
  THTTPConnection conn;
  conn.ValueHeaderLines = true;
  std::vector<std::string> lines;
  conn.OnHeader = [&](TURLConnection& c) { lines.push_back(c.GetLastHeader()); };
  conn.Get(server.BaseURL() + "/v");
  EXPECT_EQ(lines, (std::vector<std::string>{"content-type: image/png", "Allow: GET"}));
  EXPECT_EQ(conn.GetContentKind(), ckImage);
}

TEST_F(HttpConnectionTest, ErrorStatusRaisesWithCodeSet) {
  THTTPConnection conn;
  try {
    conn.Get(server.BaseURL() + "/nothing-here");
    ADD_FAILURE() << "no error";
  } catch (const EHTTPProtocolError& e) {
    EXPECT_EQ(e.ErrorCode(), 404);
  }
  EXPECT_EQ(conn.ResponseCode, 404);
  EXPECT_EQ(conn.GetStatusCode(), 404);
  EXPECT_EQ(conn.GetStatusText().substr(0, 12), "HTTP/1.1 404");
  EXPECT_EQ(Bytes(conn.Data), "");  // an error page is not the content
  EXPECT_EQ(conn.GetState(), 1);
}

TEST_F(HttpConnectionTest, OnRedirectDecidesAndLocationIsReported) {
  TTestAnswer r;
  r.Status = 302;
  r.Reason = "Found";
  r.Headers = {{"Location", "/final"}};
  server.Route("/start", r);
  TTestAnswer f;
  f.Body = "final page";
  server.Route("/final", f);
  THTTPConnection conn;
  std::vector<std::string> lines;
  conn.OnHeader = [&](TURLConnection& c) { lines.push_back(c.GetLastHeader()); };
  std::vector<std::string> asked;
  bool follow = false;
  conn.OnRedirect = [&](TURLConnection&, AnsiString& location, int count) {
    asked.push_back(location + " #" + std::to_string(count));
    return follow;
  };
  EXPECT_THROW(conn.Get(server.BaseURL() + "/start"), EHTTPProtocolError);
  EXPECT_EQ(conn.ResponseCode, 302);
  EXPECT_EQ(asked, std::vector<std::string>{server.BaseURL() + "/final #1"});
  EXPECT_EQ(lines, std::vector<std::string>{"Location: /final"});
  follow = true;
  conn.Get(server.BaseURL() + "/start");
  EXPECT_EQ(conn.ResponseCode, 200);
  EXPECT_EQ(Bytes(conn.Data), "final page");
  // The handler may send it elsewhere.
  TTestAnswer o;
  o.Body = "other";
  server.Route("/other", o);
  conn.OnRedirect = [&](TURLConnection&, AnsiString& location, int) {
    location = server.BaseURL() + "/other";
    return true;
  };
  conn.Data->Clear();
  conn.Get(server.BaseURL() + "/start");
  EXPECT_EQ(Bytes(conn.Data), "other");
}

TEST_F(HttpConnectionTest, RedirectRules) {
  // Only to http and https.
  TTestAnswer ftp;
  ftp.Status = 301;
  ftp.Headers = {{"Location", "ftp://files.example/x"}};
  server.Route("/ftp", ftp);
  // A loop is cut after 15 redirects.
  TTestAnswer loop;
  loop.Status = 302;
  loop.Headers = {{"Location", "/loop"}};
  server.Route("/loop", loop);
  // To another host (localhost is not 127.0.0.1): neither cookie nor credentials.
  TTestAnswer away;
  away.Status = 307;
  away.Headers = {{"Location", server.BaseURL("localhost") + "/landing"}};
  server.Route("/away", away);
  TTestAnswer landing;
  landing.Body = "landed";
  server.Route("/landing", landing);

  THTTPConnection conn;
  EXPECT_THROW(conn.Get(server.BaseURL() + "/ftp"), EHTTPProtocolError);
  EXPECT_EQ(conn.ResponseCode, 301);
  server.ClearRequests();
  EXPECT_THROW(conn.Get(server.BaseURL() + "/loop"), EURLConnectionError);
  EXPECT_EQ(server.Requests().size(), 16u);

  server.ClearRequests();
  conn.Cookies = "session=1";
  conn.UserName = "user";
  conn.Password = "secret";
  conn.BasicAuthentication = true;
  conn.Get(server.BaseURL() + "/away");
  EXPECT_EQ(Bytes(conn.Data), "landed");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Header("Cookie"), "session=1");
  EXPECT_FALSE(reqs[0].Header("Authorization").empty());
  EXPECT_EQ(reqs[1].Count("Cookie"), 0u);
  EXPECT_EQ(reqs[1].Count("Authorization"), 0u);
}

TEST_F(HttpConnectionTest, CookieHeaderOnlyWhenNotEmpty) {
  TTestAnswer a;
  a.Body = "x";
  server.Route("/c", a);
  THTTPConnection conn;
  conn.Get(server.BaseURL() + "/c");
  conn.Cookies = "a=1; b=2";
  conn.Referer = "http://ref.example/page";
  conn.UserAgent = "Agent/1";
  conn.Get(server.BaseURL() + "/c");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Count("Cookie"), 0u);
  EXPECT_EQ(reqs[0].Version, "HTTP/1.1");
  EXPECT_EQ(reqs[1].Header("Cookie"), "a=1; b=2");
  EXPECT_EQ(reqs[1].Header("Referer"), "http://ref.example/page");
  EXPECT_EQ(reqs[1].Header("User-Agent"), "Agent/1");
}

TEST_F(HttpConnectionTest, CookieManagerInPlaceOfTheHeader) {
  TTestAnswer set;
  set.Headers = {{"Set-Cookie", "sid=42; expires=Fri, 01 Jan 2100 00:00:00 GMT"}};
  server.Route("/set", set);
  TTestAnswer read;
  server.Route("/read", read);
  TCookieList jar(root.string() + "/");
  THTTPConnection conn;
  conn.CookieManager = &jar;
  conn.Cookies = "ignored=1";
  conn.Get(server.BaseURL() + "/set");
  conn.Get(server.BaseURL() + "/read");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].Count("Cookie"), 0u);
  EXPECT_EQ(reqs[1].Header("Cookie").substr(0, 6), "sid=42");
}

TEST_F(HttpConnectionTest, PostSendsBodyAndType) {
  TTestAnswer a;
  a.Body = "posted";
  server.Route("/post", a);
  THTTPConnection conn;
  TMemoryStream body;
  body.WriteBuffer("k=v&x=y", 7);
  body.SetPosition(0);
  conn.PostData = &body;
  conn.PostContentType = "application/x-www-form-urlencoded";
  conn.Post(server.BaseURL() + "/post");
  EXPECT_EQ(Bytes(conn.Data), "posted");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Method, "POST");
  EXPECT_EQ(reqs[0].Body, "k=v&x=y");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpConnectionTest, ProxyFromTheFields) {
  TTestAnswer a;
  a.Body = "proxied";
  server.Route("/p", a);
  THTTPConnection conn;
  conn.ProxyServer = "127.0.0.1";
  conn.ProxyPort = std::to_string(server.Port());
  conn.Get("http://origin.invalid/p");
  EXPECT_EQ(Bytes(conn.Data), "proxied");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Target, "http://origin.invalid/p");
}

TEST_F(HttpConnectionTest, ProxyCredentialsAnswerTheProxysChallenge) {
  server.Handle("/pp", [](const TRecordedRequest& r) {
    TTestAnswer a;
    if (r.Header("Proxy-Authorization") == "Basic cHU6cHM=") {  // pu:ps
      a.Body = "through";
    } else {
      a.Status = 407;
      a.Reason = "Proxy Authentication Required";
      a.Headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    }
    return a;
  });
  THTTPConnection conn;
  conn.ProxyServer = "127.0.0.1";
  conn.ProxyPort = std::to_string(server.Port());
  EXPECT_THROW(conn.Get("http://origin.invalid/pp"), EHTTPProtocolError);
  EXPECT_EQ(conn.ResponseCode, 407);
  conn.ProxyUserName = "pu";
  conn.ProxyPassword = "ps";
  conn.Get("http://origin.invalid/pp");
  EXPECT_EQ(Bytes(conn.Data), "through");
}

TEST_F(HttpConnectionTest, AbortFromProgressStops) {
  TTestAnswer a;
  a.GeneratedBytes = 4 << 20;
  a.ChunkSize = 65536;
  a.ChunkDelayMs = 1;
  server.Route("/big", a);
  THTTPConnection conn;
  bool ended = false;
  conn.OnProgress = [](TURLConnection& c, TWorkMode) {
    if (c.GetBytesReceived() > 100000) c.Abort();
  };
  conn.OnReadEnd = [&](TURLConnection&) { ended = true; };
  EXPECT_THROW(conn.Get(server.BaseURL() + "/big"), ENetError);
  EXPECT_TRUE(conn.Aborted);
  EXPECT_TRUE(ended);  // work that began also ends
  EXPECT_LT(conn.Data->Size(), 4 << 20);
  EXPECT_EQ(conn.ResponseCode, 200);
  EXPECT_EQ(conn.GetState(), 1);
}

TEST_F(HttpConnectionTest, AuthorizationEventRetries) {
  server.Handle("/auth", [](const TRecordedRequest& r) {
    TTestAnswer a;
    if (r.Header("Authorization") == "Basic dTpw") {  // u:p
      a.Body = "welcome";
    } else {
      a.Status = 401;
      a.Reason = "Unauthorized";
      a.Headers = {{"WWW-Authenticate", "Basic realm=\"area\""}};
    }
    return a;
  });
  THTTPConnection conn;
  conn.BasicAuthentication = true;
  std::vector<std::string> challenges;
  conn.OnAuthorization = [&](TURLConnection&, const AnsiString& challenge, AnsiString& user, AnsiString& password) {
    challenges.push_back(challenge);
    user = "u";
    password = "p";
    return true;
  };
  conn.Get(server.BaseURL() + "/auth");
  EXPECT_EQ(Bytes(conn.Data), "welcome");
  EXPECT_EQ(challenges, std::vector<std::string>{"Basic realm=\"area\""});
  // Without the event, the 401 stands.
  THTTPConnection plain;
  EXPECT_THROW(plain.Get(server.BaseURL() + "/auth"), EHTTPProtocolError);
  EXPECT_EQ(plain.ResponseCode, 401);
}

TEST_F(HttpConnectionTest, TlsVerifiesAgainstTheTrustedCA) {
  auto certs = std::make_shared<TTestCertificates>();
  TLoopbackServer tls(certs);
  TTestAnswer a;
  a.Body = "secure";
  tls.Route("/s", a);
  THTTPConnection conn;
  EXPECT_THROW(conn.Get(tls.BaseURL() + "/s"), ENetError);  // the test CA is not trusted
  TNetSettings s = NetSettings();
  s.CaFile = certs->CaFile;
  SetNetSettings(s);
  conn.Get(tls.BaseURL() + "/s");
  EXPECT_EQ(Bytes(conn.Data), "secure");
}

}  // namespace
