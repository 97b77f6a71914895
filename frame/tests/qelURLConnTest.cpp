#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "NetHttp.h"
#include "FrameNetTestFixture.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "qelURLConn.h"

using namespace dozo;
using namespace dozo::testnet;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class URLConnTest : public FrameNetTest {
 protected:
  void SetUp() override {
    FrameNetTest::SetUp();
    MakeRoot("urlconn");
    dir = root.string() + "/";
    fs::create_directories(dir + "out");
    target = dir + "out/doc.obwr";
  }
  void TearDown() override {
    OverrideNetOnlineCheck(nullptr);
    FrameNetTest::TearDown();
  }
  std::unique_ptr<TQELURLConn> Loader() {
    auto l = std::make_unique<TQELURLConn>(nullptr, nullptr, "", dir + "OBCache/");
    l->OnMessage = [this](const WideString& text) { messages.push_back(text); };
    return l;
  }
  size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  std::string dir, target;
  std::vector<WideString> messages;
  TLoopbackServer server;
};

TEST_F(URLConnTest, DownloadsIntoTheFileAndCachesIt) {
  TTestAnswer a;
  a.Body = "report bytes";
  server.Route("/r/doc.obwr", a);
  auto loader = Loader();
  const std::string url = server.BaseURL() + "/r/doc.obwr";
  ASSERT_TRUE(loader->GetURL(url, target));
  EXPECT_EQ(Slurp(target), "report bytes");
  EXPECT_EQ(loader->BaseURL(), server.BaseURL() + "/r/");
  EXPECT_EQ(FilesIn(dir + "out"), 1u);  // no temporary left
  std::string cached;
  int kind;
  ASSERT_TRUE(loader->Cache().Lookup(url, cached, kind));
  EXPECT_EQ(Slurp(cached), "report bytes");
  // A hit makes no request.
  server.ClearRequests();
  fs::remove(target);
  ASSERT_TRUE(loader->GetURL(url, target));
  EXPECT_EQ(Slurp(target), "report bytes");
  EXPECT_TRUE(server.Requests().empty());
  // A vanished cache file is fetched again, into the same entry.
  fs::remove(cached);
  ASSERT_TRUE(loader->GetURL(url, target));
  EXPECT_EQ(server.Requests().size(), 1u);
  std::string again;
  ASSERT_TRUE(loader->Cache().Lookup(url, again, kind));
  EXPECT_EQ(again, cached);
  EXPECT_EQ(Slurp(again), "report bytes");
  EXPECT_TRUE(messages.empty());
}

TEST_F(URLConnTest, FailuresWriteNothingAndStoreNothing) {
  std::ofstream(target) << "old content";
  TTestAnswer err;
  err.Status = 500;
  err.Reason = "Broken";
  err.Body = "error page";
  server.Route("/err", err);
  TTestAnswer cut;
  cut.Body = std::string(100000, 'c');
  cut.CloseAfter = 5000;
  server.Route("/cut", cut);
  TTestAnswer empty;
  server.Route("/empty", empty);
  auto loader = Loader();
  for (const char* path : {"/err", "/cut", "/empty", "/missing"}) {
    EXPECT_FALSE(loader->GetURL(server.BaseURL() + path, target)) << path;
    EXPECT_EQ(Slurp(target), "old content") << path;
  }
  EXPECT_EQ(loader->Cache().Count(), 0u);
  EXPECT_EQ(FilesIn(dir + "out"), 1u);
  EXPECT_EQ(FilesIn(dir + "OBCache"), 0u);
  EXPECT_FALSE(loader->GetURL("", target));
}

TEST_F(URLConnTest, UnsupportedSchemeAndOffline) {
  auto loader = Loader();
  EXPECT_FALSE(loader->GetURL("ftp://files.example/x", target));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], u"Unsupported protocol: ftp");
  OverrideNetOnlineCheck([] { return false; });
  messages.clear();
  EXPECT_FALSE(loader->GetURL("http://remote.example/x", target));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], u"Not connected to the internet.");
  TTestAnswer a;
  a.Body = "local";
  server.Route("/l", a);
  messages.clear();
  EXPECT_TRUE(loader->GetURL("http://localhost:" + std::to_string(server.Port()) + "/l", target));
  EXPECT_TRUE(loader->GetURL(server.BaseURL() + "/l", target));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(fs::exists(target + ".x"));
}

TEST_F(URLConnTest, AbortFromProgressStopsTheDownload) {
  TTestAnswer a;
  a.GeneratedBytes = 8 << 20;
  a.ChunkSize = 65536;
  a.ChunkDelayMs = 1;
  server.Route("/big", a);
  int calls = 0;
  TQELURLConn loader(nullptr, [&](TQELURLConn& sender, int64_t received, int64_t) {
    ++calls;
    if (received > (1 << 20)) sender.Abort();
  }, "", dir + "OBCache/");
  loader.OnMessage = [](const WideString&) {};
  EXPECT_FALSE(loader.GetURL(server.BaseURL() + "/big", target));
  EXPECT_GT(calls, 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(FilesIn(dir + "out"), 0u);
  EXPECT_EQ(loader.Cache().Count(), 0u);
}

}  // namespace
