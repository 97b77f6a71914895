#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FrameNetTestFixture.h"
#include "KelvraImpl.h"
#include "NetTestServer.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"

using namespace dozo;
using namespace dozo::testnet;
namespace fs = std::filesystem;

namespace {

struct TGaugeParts : IFrameParts {
  std::vector<int> gauge;
  void SetGaugePosition(int p) override { gauge.push_back(p); }
};

class CachedDownload : public FrameNetTest {
 protected:
  void SetUp() override {
    FrameNetTest::SetUp();
    MakeRoot("cfsnet");
    fs::create_directories(root / "tmp");
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
  }
  void TearDown() override {
    OverridePrivateTempBase("");
    FrameNetTest::TearDown();
  }
  TLoopbackServer server;
};

}  // namespace

TEST_F(CachedDownload, TheDefaultLoaderFetchesThroughTheCacheWithProgress) {
  TTestAnswer a;
  a.Body = std::string(200000, 'z');
  server.Route("/d/main.dozo", a);
  TCommonFrame f;
  TGaugeParts parts;
  f.SetParts(&parts);
  f.FileSystem().URL = Utf8ToWide(server.BaseURL() + "/d/main.dozo");
  const WideString local = f.FileSystem().Resolve();
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(fs::path(WideToUtf8(local)).extension(), ".dozo");
  std::ifstream in(WideToUtf8(local), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), a.Body);
  ASSERT_FALSE(parts.gauge.empty());
  EXPECT_EQ(parts.gauge.back(), 100);

  // A missing page: nothing is kept.
  const size_t files = std::distance(fs::directory_iterator(PrivateTempFolder()), fs::directory_iterator());
  EXPECT_EQ(f.FileSystem().Resolve(Utf8ToWide(server.BaseURL() + "/d/absent.dozo")), u"");
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(PrivateTempFolder()), fs::directory_iterator())), files);
}

// ---- the stop panel during the open's own download ---------------------------------------------

#include <QTest>
#include <QTimer>
#include <chrono>

#include "OB_VNStatusBar.h"
#include "UiForms.h"

namespace {

// The cached URL loader, with what became of the download.
class TWatchedLoader : public IFrameURLLoader {
 public:
  TWatchedLoader(std::unique_ptr<IFrameURLLoader> inner, bool& aborted, int& result)
      : inner_(std::move(inner)), aborted_(aborted), result_(result) {}
  bool Fetch(const WideString& url, const WideString& target, const TProgress& progress) override {
    const bool ok = inner_->Fetch(url, target, progress);
    result_ = ok ? 1 : 0;
    return ok;
  }
  void Abort() override {
    aborted_ = true;
    inner_->Abort();
  }

 private:
  std::unique_ptr<IFrameURLLoader> inner_;
  bool& aborted_;
  int& result_;
};

}  // namespace

TEST_F(CachedDownload, AClickOnTheStopPanelStopsTheOpensStalledDownload) {
  // Four bytes, each after a long pause: the whole body would take six seconds.
  TTestAnswer a;
  a.GeneratedBytes = 8;
  a.Chunked = true;
  a.ChunkSize = 4;
  a.ChunkDelayMs = 3000;
  server.Route("/d/stalled.dozo", a);
  TForm host;
  host.SetBounds(0, 0, 600, 120);
  auto* bar = new TobVNStatusBar(&host);
  bar->SetParent(&host);
  bar->SetAlign(alBottom);
  host.Show();
  TCommonFrame f;
  f.SetStatusBar(bar);
  bool aborted = false;
  int result = -1;
  f.LoaderFactory = [&](const WideString& base) {
    return std::make_unique<TWatchedLoader>(NewCachedURLLoader(base), aborted, result);
  };
  bool clicked = false;
  // The user clicks the stop panel once the download runs; the click arrives through the
  // messages the download's progress lets through.
  QTimer::singleShot(200, [&] {
    EXPECT_TRUE(f.Downloading());
    EXPECT_TRUE(bar->StopPanel()->Enabled()) << "the stop panel is offered during the download";
    const TRect r = bar->PanelRect(TobVNStatusBar::piStop);
    QTest::mouseClick(bar->Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    clicked = true;
  });
  const auto start = std::chrono::steady_clock::now();
  f.OpenURL(Utf8ToWide(server.BaseURL() + "/d/stalled.dozo"));
  f.TimerTimer();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(aborted) << "the click stops the download";
  EXPECT_EQ(result, 0);
  EXPECT_LT(took, std::chrono::milliseconds(5500)) << "the open ended before the body could";
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.Document(), nullptr);
  EXPECT_FALSE(bar->StopPanel()->Enabled());
  EXPECT_EQ(f.BusyCount(), 0);
  // Nothing of the download stays behind.
  for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
    EXPECT_NE(e.path().filename().string().rfind("~OBW", 0), 0u) << e.path();
}
