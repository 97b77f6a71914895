#include <gtest/gtest.h>

#include "NetHttp.h"
#include "NetTestServer.h"

using namespace dozo;
using namespace dozo::testnet;

namespace {

class NetHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupNet();
    saved = NetSettings();
    TNetSettings s;
    s.UseEnvironmentProxy = false;  // loopback only, whatever the environment says
    SetNetSettings(s);
  }
  void TearDown() override {
    SetNetSettings(saved);
    OverrideNetOnlineCheck(nullptr);
  }
  THttpRequest Get(const std::string& url) {
    THttpRequest r;
    r.URL = url;
    r.Sink = [this](const char* d, size_t n) { body.append(d, n); };
    return r;
  }
  TNetSettings saved;
  std::string body;
};

TEST_F(NetHttpTest, GetGivesStatusLineHeadersInOrderLengthAndBody) {
  TLoopbackServer server;
  TTestAnswer a;
  a.Status = 203;
  a.Reason = "Partly Fine";
  a.Headers = {{"X-One", "1"}, {"X-Two", "2"}, {"X-One", "again"}};
  a.Body = "hello body";
  server.Route("/a", a);
  THttpRequest r = Get(server.BaseURL() + "/a?q=1");
  r.UserAgent = "Agent 7";
  r.Referer = "http://referrer.example/";
  r.Headers = {"Accept: */*", "X-Custom: yes"};
  const THttpResponse resp = HttpPerform(r);
  EXPECT_EQ(resp.Status, 203);
  EXPECT_EQ(resp.Reason, "Partly Fine");
  EXPECT_EQ(resp.StatusLine, "HTTP/1.1 203 Partly Fine");
  ASSERT_GE(resp.HeaderLines.size(), 3u);
  EXPECT_EQ(resp.HeaderLines[0], "X-One: 1");
  EXPECT_EQ(resp.HeaderLines[1], "X-Two: 2");
  EXPECT_EQ(resp.HeaderLines[2], "X-One: again");
  EXPECT_EQ(resp.Header("x-one"), "1");
  EXPECT_EQ(resp.ContentLength, 10);
  EXPECT_EQ(body, "hello body");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Method, "GET");
  EXPECT_EQ(reqs[0].Target, "/a?q=1");
  EXPECT_EQ(reqs[0].Version, "HTTP/1.1");
  EXPECT_EQ(reqs[0].Header("User-Agent"), "Agent 7");
  EXPECT_EQ(reqs[0].Header("Referer"), "http://referrer.example/");
  EXPECT_EQ(reqs[0].Header("X-Custom"), "yes");
  EXPECT_EQ(reqs[0].Count("Accept"), 1u);
  EXPECT_EQ(reqs[0].Count("Cookie"), 0u);
}

TEST_F(NetHttpTest, ChunkedAndUnannouncedBodiesArrive) {
  TLoopbackServer server;
  TTestAnswer a;
  a.Body = std::string(100000, 'x') + "end";
  a.Chunked = true;
  a.ChunkSize = 7000;
  server.Route("/c", a);
  a.Chunked = false;
  a.NoLength = true;
  server.Route("/n", a);
  THttpResponse resp = HttpPerform(Get(server.BaseURL() + "/c"));
  EXPECT_EQ(body, a.Body);
  EXPECT_EQ(resp.ContentLength, -1);
  body.clear();
  resp = HttpPerform(Get(server.BaseURL() + "/n"));
  EXPECT_EQ(body, a.Body);
}

TEST_F(NetHttpTest, PostSendsBodyTypeAndVersion) {
  TLoopbackServer server;
  server.Route("/p", TTestAnswer{});
  TMemoryStream stream;
  const std::string payload = "a=1&b=" + std::string(3000000, 'z');  // large enough for an Expect
  stream.WriteBuffer(payload.data(), static_cast<int32_t>(payload.size()));
  stream.SetPosition(0);
  for (THttpVersion v : {THttpVersion::http10, THttpVersion::http11}) {
    server.ClearRequests();
    THttpRequest r = Get(server.BaseURL() + "/p");
    r.Method = "POST";
    r.Version = v;
    r.Body = &stream;
    r.ContentType = "application/x-www-form-urlencoded";
    stream.SetPosition(0);
    EXPECT_EQ(HttpPerform(r).Status, 200);
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].Method, "POST");
    EXPECT_EQ(reqs[0].Version, v == THttpVersion::http10 ? "HTTP/1.0" : "HTTP/1.1");
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[0].Count("Expect"), 0u);
    EXPECT_EQ(reqs[0].Body, payload);
  }
}

TEST_F(NetHttpTest, RedirectsAreReportedResolvedNeverFollowed) {
  TLoopbackServer server;
  struct Case { std::string location, expected; };
  const std::vector<Case> cases = {
      {"/abs/path", server.BaseURL() + "/abs/path"},
      {"rel?x=1", server.BaseURL() + "/dir/rel?x=1"},
      {"../up", server.BaseURL() + "/up"},
      {"//other.example:81/p", "http://other.example:81/p"},
      {"https://secure.example/q", "https://secure.example/q"},
  };
  for (const Case& c : cases) {
    TTestAnswer a;
    a.Status = 302;
    a.Reason = "Found";
    a.Headers = {{"Location", c.location}};
    a.Body = "moved";
    server.Route("/dir/page", a);
    server.ClearRequests();
    body.clear();
    THttpRequest r = Get(server.BaseURL() + "/dir/page");
    r.WantBody = [](int status) { return status == 200; };
    const THttpResponse resp = HttpPerform(r);
    EXPECT_EQ(resp.Status, 302);
    EXPECT_EQ(resp.Location, c.location);
    EXPECT_EQ(resp.RedirectURL, c.expected) << c.location;
    EXPECT_EQ(body, "");  // not wanted
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

TEST_F(NetHttpTest, ServerCredentialsAreSentBasic) {
  TLoopbackServer server;
  server.Handle("/s", [](const TRecordedRequest& r) {
    TTestAnswer a;
    if (r.Header("Authorization") != "Basic dTpwQHNz") {  // u:p@ss
      a.Status = 401;
      a.Reason = "Unauthorized";
      a.Headers = {{"WWW-Authenticate", "Basic realm=\"t\""}};
    }
    return a;
  });
  THttpRequest r = Get(server.BaseURL() + "/s");
  EXPECT_EQ(HttpPerform(r).Status, 401);
  r.User = "u";
  r.Password = "p@ss";
  r.Auth = THttpAuth::Basic;
  EXPECT_EQ(HttpPerform(r).Status, 200);
}

TEST_F(NetHttpTest, ExplicitProxyGetsAbsoluteTargetAndProxyCredentials) {
  TLoopbackServer proxy;
  proxy.Handle("/via", [](const TRecordedRequest& r) {
    TTestAnswer a;
    if (r.Header("Proxy-Authorization").empty()) {
      a.Status = 407;
      a.Reason = "Proxy Authentication Required";
      a.Headers = {{"Proxy-Authenticate", "Basic realm=\"p\""}};
    }
    return a;
  });
  TNetSettings s = NetSettings();
  s.Proxy = "http://127.0.0.1:" + std::to_string(proxy.Port());
  SetNetSettings(s);
  THttpRequest r = Get("http://site.example/via");
  EXPECT_EQ(HttpPerform(r).Status, 407);
  r.ProxyUser = "pu";
  r.ProxyPassword = "pp";
  r.ProxyAuth = THttpAuth::Basic;
  EXPECT_EQ(HttpPerform(r).Status, 200);
  const auto reqs = proxy.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].Target, "http://site.example/via");
  EXPECT_EQ(reqs[1].Header("Proxy-Authorization"), "Basic cHU6cHA=");
  EXPECT_EQ(reqs[1].Count("Authorization"), 0u);
}

TEST_F(NetHttpTest, EnvironmentProxyIsUsedWhenSet) {
  TLoopbackServer proxy;
  TTestAnswer a;
  a.Body = "via env";
  proxy.Route("/e", a);
  TNetSettings s = NetSettings();
  s.UseEnvironmentProxy = true;
  SetNetSettings(s);
  const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port());
  setenv("http_proxy", url.c_str(), 1);
  setenv("no_proxy", "", 1);
  unsetenv("NO_PROXY");
  const THttpResponse resp = HttpPerform(Get("http://elsewhere.example/e"));
  unsetenv("http_proxy");
  unsetenv("no_proxy");
  EXPECT_EQ(resp.Status, 200);
  EXPECT_EQ(body, "via env");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Target, "http://elsewhere.example/e");
}

TEST_F(NetHttpTest, TransportFailuresRaiseWithCodeAndText) {
  int port;
  { TLoopbackServer gone; port = gone.Port(); }
  try {
    HttpPerform(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
    FAIL() << "no error";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code(), 7);  // could not connect
    EXPECT_NE(std::string(e.what()).find("onnect"), std::string::npos) << e.what();
  }
  EXPECT_THROW(HttpPerform(Get("ftp://127.0.0.1/x")), ENetError);
  EXPECT_THROW(HttpPerform(Get("file:///etc/passwd")), ENetError);

  TLoopbackServer server;
  TTestAnswer a;
  a.Body = std::string(50000, 'q');
  a.CloseAfter = 1000;
  server.Route("/short", a);
  EXPECT_THROW(HttpPerform(Get(server.BaseURL() + "/short")), ENetError);
}

TEST_F(NetHttpTest, ProgressCanAbort) {
  TLoopbackServer server;
  TTestAnswer a;
  a.GeneratedBytes = 4 << 20;
  a.ChunkSize = 65536;
  a.ChunkDelayMs = 2;
  server.Route("/big", a);
  THttpRequest r = Get(server.BaseURL() + "/big");
  int64_t seenTotal = 0;
  r.Progress = [&](int64_t received, int64_t total) {
    seenTotal = total;
    return received < (1 << 20);
  };
  try {
    HttpPerform(r);
    FAIL() << "not aborted";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code(), NetAbortedCode);
  }
  EXPECT_EQ(seenTotal, 4 << 20);
  EXPECT_LT(body.size(), size_t(4 << 20));
}

TEST_F(NetHttpTest, TlsVerifiesPeerAndHostName) {
  auto certs = std::make_shared<TTestCertificates>(std::vector<std::string>{"localhost"});
  TLoopbackServer server(certs);
  TTestAnswer a;
  a.Body = "secret page";
  server.Route("/t", a);
  // The system's CA bundle does not know the test CA.
  EXPECT_THROW(HttpPerform(Get(server.BaseURL("localhost") + "/t")), ENetError);
  TNetSettings s = NetSettings();
  s.CaFile = certs->CaFile;
  SetNetSettings(s);
  EXPECT_EQ(HttpPerform(Get(server.BaseURL("localhost") + "/t")).Status, 200);
  EXPECT_EQ(body, "secret page");
  body.clear();
  // The leaf names only "localhost": the address is the wrong host.
  EXPECT_THROW(HttpPerform(Get(server.BaseURL("127.0.0.1") + "/t")), ENetError);
  EXPECT_EQ(body, "");
}

TEST_F(NetHttpTest, OnlineCheckCanBeOverridden) {
  OverrideNetOnlineCheck([] { return false; });
  EXPECT_FALSE(NetIsOnline());
  OverrideNetOnlineCheck([] { return true; });
  EXPECT_TRUE(NetIsOnline());
  OverrideNetOnlineCheck(nullptr);
  (void)NetIsOnline();  // the system's answer, whatever it is
}

TEST(NetResolve, BadInputGivesEmpty) {
  EXPECT_EQ(ResolveURL("not a url", "/x"), "");
  EXPECT_EQ(ResolveURL("http://h/a/b", "c"), "http://h/a/c");
}

}  // namespace

namespace {

TEST_F(NetHttpTest, ServerCredentialsDigest) {
  TLoopbackServer server;
  server.Handle("/d", [](const TRecordedRequest& r) {
    TTestAnswer a;
    a.Body = "digest ok";
    if (DigestAuthorized(r, "du", "dp")) return a;
    a = DigestChallenge();
    a.Body = "denied: the probe's answer has a body";
    return a;
  });
  THttpRequest r = Get(server.BaseURL() + "/d");
  r.User = "du";
  r.Password = "dp";
  r.Auth = THttpAuth::Digest;
  EXPECT_EQ(HttpPerform(r).Status, 200);
  EXPECT_EQ(body, "digest ok");
  body.clear();
  r.Password = "wrong";
  r.WantBody = [](int status) { return status == 200; };
  EXPECT_EQ(HttpPerform(r).Status, 401);
  EXPECT_EQ(body, "");
}

}  // namespace

namespace {

// Stages come in order, the headers are complete before the first body byte, and a throwing
// hook ends the request with its own error.
TEST_F(NetHttpTest, StagesInOrderAndHeadersBeforeBody) {
  TLoopbackServer server;
  TTestAnswer a;
  a.Headers = {{"Content-Type", "text/plain"}, {"Location", "/elsewhere"}};
  a.Body = std::string(40000, 'b');
  a.ChunkSize = 8000;
  server.Route("/s", a);
  std::vector<THttpStage> stages;
  std::string typeAtHeaders, location;
  size_t bodyAtHeaders = 99;
  int64_t lengthAtHeaders = 0;
  THttpRequest r = Get(server.BaseURL() + "/s");
  r.OnStage = [&](THttpStage stage, const THttpResponse& answer) {
    stages.push_back(stage);
    if (stage == THttpStage::HeadersDone) {
      typeAtHeaders = answer.Header("Content-Type");
      location = answer.Location;
      bodyAtHeaders = body.size();
      lengthAtHeaders = answer.ContentLength;
    }
  };
  HttpPerform(r);
  const std::vector<THttpStage> expected = {THttpStage::Resolving, THttpStage::Connecting, THttpStage::Connected,
                                            THttpStage::HeadersDone, THttpStage::Disconnected};
  EXPECT_EQ(stages, expected);
  EXPECT_EQ(typeAtHeaders, "text/plain");
  EXPECT_EQ(location, "/elsewhere");
  EXPECT_EQ(bodyAtHeaders, 0u);
  EXPECT_EQ(lengthAtHeaders, 40000);
  EXPECT_EQ(body.size(), 40000u);

  body.clear();
  stages.clear();
  r.OnStage = [&](THttpStage stage, const THttpResponse&) {
    stages.push_back(stage);
    if (stage == THttpStage::HeadersDone) throw EAbort(u"stop at headers");
  };
  try {
    HttpPerform(r);
    ADD_FAILURE() << "no error";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), u"stop at headers");
  }
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(stages.back(), THttpStage::Disconnected);
}

// A request's own proxy wins over the settings: the loopback server sees the absolute target.
TEST_F(NetHttpTest, RequestProxyIsUsed) {
  TLoopbackServer proxy;
  TTestAnswer a;
  a.Body = "via proxy";
  proxy.Route("/p", a);
  THttpRequest r = Get("http://origin.invalid/p");
  r.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
  const THttpResponse resp = HttpPerform(r);
  EXPECT_EQ(resp.Status, 200);
  EXPECT_EQ(body, "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Target, "http://origin.invalid/p");
}

}  // namespace
