#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "NetHttp.h"
#include "NetTestServer.h"

using namespace dozo;
using namespace dozo::testnet;

// Requests run on any thread: each has its own handle; only the settings are shared.
TEST(NetHttpThread, ConcurrentRequestsWhileSettingsChange) {
  StartupNet();
  const TNetSettings saved = NetSettings();
  TNetSettings s;
  s.UseEnvironmentProxy = false;
  SetNetSettings(s);
  TLoopbackServer server;
  TTestAnswer a;
  a.Body = std::string(20000, 'b');
  server.Route("/x", a);
  std::atomic<int> ok{0};
  std::atomic<bool> done{false};
  std::thread changer([&] {
    while (!done) {
      TNetSettings t = NetSettings();
      t.ConnectTimeoutMs = t.ConnectTimeoutMs == 30000 ? 20000 : 30000;
      SetNetSettings(t);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        std::string body;
        THttpRequest r;
        r.URL = server.BaseURL() + "/x";
        r.Sink = [&body](const char* d, size_t n) { body.append(d, n); };
        if (HttpPerform(r).Status == 200 && body == a.Body) ++ok;
      }
    });
  for (auto& t : workers) t.join();
  done = true;
  changer.join();
  SetNetSettings(saved);
  EXPECT_EQ(ok.load(), 20);
  EXPECT_EQ(server.Requests().size(), 20u);
}
