#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "NetHttp.h"
#include "FrameNetTestFixture.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UrlConId.h"

using namespace dozo;
using namespace dozo::testnet;

namespace {

struct TDone {
  int tag = -1, kind = -1, error = -1;
  bool onMain = false;
  int calls = 0;
};

class HttpAsyncTest : public FrameNetTest {
 protected:
  void SetUp() override {
    SetMainThread();
    FrameNetTest::SetUp();
  }
  void TearDown() override {
    // Every worker has freed itself before the next test (and before the server goes).
    WaitUntil([] { return THTTPAsync::RunningCount() == 0; });
    FrameNetTest::TearDown();
  }
  // Serves the main thread's queue until the condition holds (or ten seconds pass).
  static bool WaitUntil(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      CheckSynchronize(5);
    }
    return true;
  }
  static void Watch(TURLConnection& conn, TDone& done) {
    conn.OnDone = [&done](int32_t tag, int kind, int error) {
      done.tag = tag;
      done.kind = kind;
      done.error = error;
      done.onMain = IsMainThread();
      ++done.calls;
    };
  }
  TLoopbackServer server;
};

TEST_F(HttpAsyncTest, DoneArrivesOnTheMainThreadWithTheBody) {
  TTestAnswer a;
  a.Headers = {{"Content-Type", "image/gif"}};
  a.Body = "GIF89a bytes";
  server.Route("/pic.gif", a);
  THTTPConnection conn;
  conn.Tag = 11;
  conn.Cookies = "k=v";
  conn.Referer = "http://not.sent/";
  TDone done;
  Watch(conn, done);
  conn.GetAsync(server.BaseURL() + "/pic.gif");
  EXPECT_EQ(conn.GetState(), 0);
  ASSERT_TRUE(WaitUntil([&] { return done.calls > 0; }));
  EXPECT_EQ(done.calls, 1);
  EXPECT_TRUE(done.onMain);
  EXPECT_EQ(done.tag, 11);
  EXPECT_EQ(done.kind, 1);
  EXPECT_EQ(done.error, 0);
  EXPECT_EQ(std::string(static_cast<const char*>(conn.Data->Memory()), conn.Data->Size()), "GIF89a bytes");
  EXPECT_EQ(conn.GetContentKind(), ckImage);
  EXPECT_EQ(conn.GetStatusCode(), 200);
  EXPECT_EQ(conn.GetContentLength(), 12);
  EXPECT_EQ(conn.GetState(), 1);
  EXPECT_FALSE(conn.AsyncRunning());
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Version, "HTTP/1.0");
  EXPECT_EQ(reqs[0].Header("Cookie"), "k=v");
  EXPECT_EQ(reqs[0].Count("Referer"), 0u);
}

TEST_F(HttpAsyncTest, ErrorsGiveTheCodeOrOne) {
  struct Case { std::string url; int error; } cases[] = {
      {server.BaseURL() + "/absent", 404},
      {"http://127.0.0.1:1/refused", 1},  // no answer at all is no success either
  };
  for (const Case& c : cases) {
    THTTPConnection conn;
    TDone done;
    Watch(conn, done);
    conn.GetAsync(c.url);
    ASSERT_TRUE(WaitUntil([&] { return done.calls > 0; })) << c.url;
    EXPECT_EQ(done.error, c.error) << c.url;
    EXPECT_TRUE(dialogs->shown.empty());
  }
}

TEST_F(HttpAsyncTest, AbortGivesDoneWithTheCode) {
  TTestAnswer a;
  a.GeneratedBytes = 8 << 20;
  a.ChunkSize = 16384;
  a.ChunkDelayMs = 2;
  server.Route("/slow", a);
  THTTPConnection conn;
  TDone done;
  Watch(conn, done);
  conn.GetAsync(server.BaseURL() + "/slow");
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  conn.Abort();
  ASSERT_TRUE(WaitUntil([&] { return done.calls > 0; }));
  EXPECT_EQ(done.error, 200);
  EXPECT_LT(conn.Data->Size(), 8 << 20);
}

TEST_F(HttpAsyncTest, FreeingMidRequestGivesNoDone) {
  TTestAnswer a;
  a.GeneratedBytes = 8 << 20;
  a.ChunkSize = 16384;
  a.ChunkDelayMs = 2;
  server.Route("/slow", a);
  TDone done;
  {
    THTTPConnection conn;
    Watch(conn, done);
    conn.ShowErrors = true;  // a stop is no failure to show
    conn.GetAsync(server.BaseURL() + "/slow");
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1; }));
  }
  ASSERT_TRUE(WaitUntil([] { return THTTPAsync::RunningCount() == 0; }));
  for (int i = 0; i < 10; ++i) CheckSynchronize(2);
  EXPECT_EQ(done.calls, 0);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(HttpAsyncTest, FailureBoxReachesTheDialogsOnTheMainThread) {
  struct TMainOnlyDialogs : TRecordingDialogService {
    int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) override {
      if (!IsMainThread()) offMain = true;
      return TRecordingDialogService::MessageBox(text, caption, flags);
    }
    std::atomic<bool> offMain{false};
  };
  auto boxes = std::make_shared<TMainOnlyDialogs>();
  SetDialogs(boxes);
  THTTPConnection conn;
  conn.ShowErrors = true;
  TDone done;
  Watch(conn, done);
  conn.GetAsync(server.BaseURL() + "/absent");
  ASSERT_TRUE(WaitUntil([&] { return done.calls > 0; }));
  EXPECT_FALSE(boxes->offMain);
  ASSERT_EQ(boxes->shown.size(), 1u);
  EXPECT_EQ(boxes->shown[0].text.substr(0, 6), u"HE28: ");
  EXPECT_NE(boxes->shown[0].text.find(u"404"), std::u16string::npos);
  EXPECT_EQ(done.error, 404);
}

TEST_F(HttpAsyncTest, ASecondRequestReplacesTheFirst) {
  TTestAnswer slow;
  slow.GeneratedBytes = 8 << 20;
  slow.ChunkSize = 16384;
  slow.ChunkDelayMs = 2;
  server.Route("/slow", slow);
  TTestAnswer quick;
  quick.Body = "quick";
  server.Route("/quick", quick);
  THTTPConnection conn;
  TDone done;
  Watch(conn, done);
  conn.GetAsync(server.BaseURL() + "/slow");
  conn.GetAsync(server.BaseURL() + "/quick");
  ASSERT_TRUE(WaitUntil([] { return THTTPAsync::RunningCount() == 0; }));
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(done.error, 0);
  EXPECT_EQ(std::string(static_cast<const char*>(conn.Data->Memory()), conn.Data->Size()), "quick");
}

}  // namespace

namespace {

// An owner may free the connection from its own OnDone.
TEST_F(HttpAsyncTest, OwnerFreesTheConnectionInOnDone) {
  TTestAnswer a;
  a.Body = "x";
  server.Route("/x", a);
  auto* conn = new THTTPConnection;
  int calls = 0;
  conn->OnDone = [&](int32_t, int, int error) {
    ++calls;
    EXPECT_EQ(error, 0);
    delete conn;
  };
  conn->GetAsync(server.BaseURL() + "/x");
  ASSERT_TRUE(WaitUntil([] { return THTTPAsync::RunningCount() == 0; }));
  EXPECT_EQ(calls, 1);
}

}  // namespace
