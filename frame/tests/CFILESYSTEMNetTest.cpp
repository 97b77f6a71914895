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
