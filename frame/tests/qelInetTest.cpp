#include <gtest/gtest.h>

#include "FrameNetTestFixture.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "qelInet.h"

using namespace dozo;
using namespace dozo::testnet;

namespace {

class qelInetTest : public FrameNetTest {
 protected:
  bool Get(const std::string& path, TMemoryStream& out, const std::string& user = "", const std::string& pass = "",
           bool ask = false) {
    return qelInet::GetIntoStream(nullptr, "127.0.0.1", path, ask, false, server.Port(), out, pass, user);
  }
  void Reply(bool ok, const std::string& text = "") {
    TRecordingDialogService::Reply r;
    r.Ok = ok;
    r.Text = W(text);
    dialogs->QueueReply(r);
  }
  static TTestAnswer Answer(int status, const std::string& reason, const std::string& body = {},
                            std::vector<std::pair<std::string, std::string>> headers = {}) {
    TTestAnswer a;
    a.Status = status;
    a.Reason = reason;
    a.Body = body;
    a.Headers = std::move(headers);
    return a;
  }
  // Answers 200 with body only to the given credentials (Basic), else 401.
  void Protect(const std::string& path, const std::string& authorization, const std::string& body) {
    server.Handle(path, [=](const TRecordedRequest& r) {
      if (r.Header("Authorization") == authorization) return Answer(200, "OK", body);
      return Answer(401, "Unauthorized", "denied", {{"WWW-Authenticate", "Basic realm=\"r\""}});
    });
  }
  TLoopbackServer server;
};

TEST(qelInetParse, CasesAndSoundForms) {
  struct Case {
    std::string url;
    uint32_t service;
    std::string host;
    int port;
    std::string user, password, path;
  };
  const uint32_t H = qelInet::INTERNET_SERVICE_HTTP;
  const std::vector<Case> cases = {
      {"https://secure.example/a/b", H, "secure.example", 443, "", "", "a/b"},
      {"https://secure.example:8443/a", H, "secure.example", 8443, "", "", "a"},
      {"http://h.example:abc/x", H, "h.example", 80, "", "", "x"},
      {"HTTP://h.example/x?y=1", H, "h.example", 80, "", "", "x?y=1"},
      {"h.example:8080/x", H, "h.example", 8080, "", "", "x"},
      {"ftp://files.example/x", 0, "", 80, "", "", ""},
      // user[:password]@host[:port]
      {"http://u:p@localhost:8080/x", H, "localhost", 8080, "u", "p", "x"},
      {"http://u@localhost/x", H, "localhost", 80, "u", "", "x"},
      {"http://u:p:q@a.example/x", H, "a.example", 80, "u", "p:q", "x"},
      // a host without a path is the host with the root path
      {"http://host.example", H, "host.example", 80, "", "", "/"},
      {"https://host.example:9443", H, "host.example", 9443, "", "", "/"},
      {"http://h.example:99999/x", H, "h.example", 80, "", "", "x"},
  };
  for (const Case& c : cases) {
    uint32_t service = 99;
    std::string host = "junk", user = "junk", password = "junk", path = "junk";
    int port = -1;
    EXPECT_TRUE(qelInet::ParseURL(c.url, service, host, port, user, password, path)) << c.url;
    EXPECT_EQ(service, c.service) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(password, c.password) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
  uint32_t service = 5;
  std::string host = "x", user, password, path;
  int port = 0;
  EXPECT_FALSE(qelInet::ParseURL("", service, host, port, user, password, path));
  EXPECT_EQ(service, 0u);
  EXPECT_EQ(host, "");
  EXPECT_EQ(port, 80);
}

TEST_F(qelInetTest, OkAppendsBodyOthersLeaveItEmpty) {
  server.Route("/ok", Answer(200, "OK", "the body"));
  server.Route("/err", Answer(500, "Internal Server Error", "an error page"));
  server.Route("/nf", Answer(404, "Not Found", "missing"));
  TMemoryStream out;
  out.WriteBuffer("pre:", 4);
  EXPECT_TRUE(Get("ok", out));
  EXPECT_EQ(Text(out), "pre:the body");
  for (const char* path : {"err", "nf"}) {
    TMemoryStream empty;
    EXPECT_FALSE(Get(path, empty));
    EXPECT_EQ(empty.Size(), 0) << path;
  }
  EXPECT_EQ(qelInet::GetNewStream(nullptr, "127.0.0.1", "err", false, false, server.Port(), "", ""), nullptr);
  auto s = qelInet::GetNewStream(nullptr, "127.0.0.1", "/ok", false, false, server.Port(), "", "");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Text(*s), "the body");
}

TEST_F(qelInetTest, RequestHeadersAreExactlyTheFixedOnes) {
  server.Route("/h", Answer(200, "OK", "x"));
  TMemoryStream out;
  Get("h", out);
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Version, "HTTP/1.1");
  EXPECT_EQ(reqs[0].Target, "/h");
  EXPECT_EQ(reqs[0].Header("Accept"), "*/*");
  EXPECT_EQ(reqs[0].Count("Accept"), 1u);
  EXPECT_EQ(reqs[0].Header("User-Agent"), "Halverin Systems");
  EXPECT_EQ(reqs[0].Count("User-Agent"), 1u);
  EXPECT_EQ(reqs[0].Count("Authorization"), 0u);
  EXPECT_EQ(reqs[0].Count("Cookie"), 0u);
}

TEST_F(qelInetTest, OneRedirectIsFollowedRelativeOnesResolved) {
  server.Route("/r1", Answer(302, "Found", "", {{"Location", "/r2"}}));
  server.Route("/r2", Answer(302, "Found", "", {{"Location", "/final"}}));
  server.Route("/final", Answer(200, "OK", "final body"));
  server.Route("/dir/rel", Answer(301, "Moved", "", {{"Location", "next"}}));
  server.Route("/dir/next", Answer(200, "OK", "relative body"));
  server.Route("/see", Answer(303, "See Other", "", {{"Location", server.BaseURL() + "/final"}}));
  server.Route("/long", Answer(302, "Found", "", {{"Location", "/final?" + std::string(1100, 'a')}}));
  TMemoryStream twice;
  EXPECT_FALSE(Get("r1", twice));  // the second redirect is not followed
  EXPECT_EQ(twice.Size(), 0);
  EXPECT_EQ(server.Requests().size(), 2u);
  TMemoryStream rel;
  EXPECT_TRUE(Get("dir/rel", rel));
  EXPECT_EQ(Text(rel), "relative body");
  TMemoryStream see;
  EXPECT_TRUE(Get("see", see));
  EXPECT_EQ(Text(see), "final body");
  server.ClearRequests();
  TMemoryStream longer;
  EXPECT_FALSE(Get("long", longer));
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(qelInetTest, ServerCredentialsFromArgumentsOrDialog) {
  Protect("/p", "Basic dTE6cHcx", "secret");  // u1:pw1
  TMemoryStream given;
  EXPECT_TRUE(Get("p", given, "u1", "pw1"));
  EXPECT_EQ(Text(given), "secret");
  EXPECT_TRUE(dialogs->shown.empty());

  Reply(true, "u1");
  Reply(true, "pw1");
  TMemoryStream asked;
  EXPECT_TRUE(Get("p", asked));
  EXPECT_EQ(Text(asked), "secret");
  ASSERT_EQ(dialogs->shown.size(), 2u);
  EXPECT_NE(dialogs->shown[0].text.find(u"127.0.0.1"), WideString::npos);
  EXPECT_NE(dialogs->shown[0].text.find(u"not encrypted"), WideString::npos);
  for (const auto& s : dialogs->shown) EXPECT_EQ(s.text.find(u"pw1"), WideString::npos);

  dialogs->shown.clear();
  Reply(false);
  server.ClearRequests();
  TMemoryStream cancelled;
  EXPECT_FALSE(Get("p", cancelled));
  EXPECT_EQ(cancelled.Size(), 0);
  EXPECT_EQ(server.Requests().size(), 1u);  // nothing sent after the cancel
}

TEST_F(qelInetTest, DigestChallengeGetsDigestCredentials) {
  server.Handle("/dg", [](const TRecordedRequest& r) {
    return DigestAuthorized(r, "du", "dp") ? Answer(200, "OK", "digest body") : DigestChallenge();
  });
  TMemoryStream out;
  EXPECT_TRUE(Get("dg", out, "du", "dp"));
  EXPECT_EQ(Text(out), "digest body");
  for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("Authorization").find("Basic"), std::string::npos);
}

TEST_F(qelInetTest, ProxyCredentialsFor407) {
  server.Handle("/px", [](const TRecordedRequest& r) {
    if (r.Header("Proxy-Authorization") != "Basic cHU6cHA=")
      return Answer(407, "Proxy Authentication Required", "", {{"Proxy-Authenticate", "Basic realm=\"p\""}});
    return Answer(200, "OK", "through the proxy");
  });
  TNetSettings s = NetSettings();
  s.Proxy = server.BaseURL();
  SetNetSettings(s);
  TMemoryStream out;
  EXPECT_TRUE(qelInet::GetIntoStream(nullptr, "site.example", "px", false, false, 80, out, "pp", "pu"));
  EXPECT_EQ(Text(out), "through the proxy");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].Count("Authorization"), 0u);  // proxy credentials only
  Reply(false);
  TMemoryStream cancelled;
  EXPECT_FALSE(qelInet::GetIntoStream(nullptr, "site.example", "px", true, false, 80, cancelled, "pp", "pu"));
  EXPECT_EQ(cancelled.Size(), 0);
  ASSERT_FALSE(dialogs->shown.empty());
  EXPECT_NE(dialogs->shown[0].text.find(u"proxy"), WideString::npos);
}

TEST_F(qelInetTest, RedirectToAnotherHostCarriesNoCredentials) {
  TLoopbackServer other;
  other.Route("/land", Answer(200, "OK", "landed"));
  server.Handle("/start", [&](const TRecordedRequest& r) {
    if (r.Header("Authorization") != "Basic dTE6cHcx")
      return Answer(401, "Unauthorized", "", {{"WWW-Authenticate", "Basic realm=\"r\""}});
    return Answer(302, "Found", "", {{"Location", "http://localhost:" + std::to_string(other.Port()) + "/land"}});
  });
  TMemoryStream out;
  EXPECT_TRUE(Get("start", out, "u1", "pw1"));
  EXPECT_EQ(Text(out), "landed");
  const auto reqs = other.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Count("Authorization"), 0u);
}

TEST_F(qelInetTest, PostResendsBodyAfterRedirectAndCredentials) {
  const std::string body = "name=value&x=" + std::string(5000, 'y');
  // 401 first, then with credentials a redirect on the same server.
  server.Handle("/post", [](const TRecordedRequest& r) {
    if (r.Header("Authorization") != "Basic dTE6cHcx")
      return Answer(401, "Unauthorized", "", {{"WWW-Authenticate", "Basic realm=\"r\""}});
    return Answer(302, "Found", "", {{"Location", "/post2"}});
  });
  server.Handle("/post2", [](const TRecordedRequest& r) {
    return Answer(200, "OK", "posted:" + std::to_string(r.Body.size()));
  });
  TMemoryStream out;
  EXPECT_TRUE(qelInet::Post(nullptr, "127.0.0.1", "post", false, false, server.Port(), out, body,
                            "Content-Type: application/x-www-form-urlencoded\r\nX-Mine: 1\r\n", "pw1", "u1"));
  EXPECT_EQ(Text(out), "posted:" + std::to_string(body.size()));
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Version, "HTTP/1.0");
    EXPECT_EQ(r.Body, body);
    EXPECT_EQ(r.Header("X-Mine"), "1");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("User-Agent"), "Halverin Systems");
  }
  EXPECT_EQ(reqs[1].Header("Authorization"), "Basic dTE6cHcx");
  EXPECT_EQ(reqs[2].Target, "/post2");
  EXPECT_EQ(reqs[2].Header("Authorization"), "Basic dTE6cHcx");  // the same server keeps them
}

TEST_F(qelInetTest, CheckURL) {
  server.Route("/ok", Answer(200, "OK", "x"));
  server.Route("/err", Answer(500, "Oops"));
  Protect("/p", "Basic dTE6cHcx", "x");
  EXPECT_TRUE(qelInet::CheckURL(nullptr, "127.0.0.1", "ok", false, server.Port(), "", ""));
  EXPECT_TRUE(qelInet::CheckURL(nullptr, "127.0.0.1", "err", false, server.Port(), "", ""));
  EXPECT_TRUE(qelInet::CheckURL(nullptr, "127.0.0.1", "p", false, server.Port(), "pw1", "u1"));
  EXPECT_FALSE(qelInet::CheckURL(nullptr, "127.0.0.1", "p", false, server.Port(), "bad", "u1"));
  int port;
  { TLoopbackServer gone; port = gone.Port(); }
  EXPECT_FALSE(qelInet::CheckURL(nullptr, "127.0.0.1", "ok", false, port, "", ""));
}

TEST_F(qelInetTest, SecureRequestsVerifyTheCertificate) {
  auto certs = std::make_shared<TTestCertificates>(std::vector<std::string>{"localhost"});
  TLoopbackServer tls(certs);
  tls.Route("/s", Answer(200, "OK", "over tls"));
  TMemoryStream untrusted;
  EXPECT_FALSE(qelInet::GetIntoStream(nullptr, "localhost", "s", false, true, tls.Port(), untrusted, "", ""));
  EXPECT_EQ(untrusted.Size(), 0);
  TNetSettings s = NetSettings();
  s.CaFile = certs->CaFile;
  SetNetSettings(s);
  TMemoryStream wrongHost;
  EXPECT_FALSE(qelInet::GetIntoStream(nullptr, "127.0.0.1", "s", false, true, tls.Port(), wrongHost, "", ""));
  EXPECT_EQ(wrongHost.Size(), 0);
  TMemoryStream ok;
  EXPECT_TRUE(qelInet::GetIntoStream(nullptr, "localhost", "s", false, true, tls.Port(), ok, "", ""));
  EXPECT_EQ(Text(ok), "over tls");
}

}  // namespace
