#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "NetHttp.h"
#include "FrameNetTestFixture.h"
#include "NetTestServer.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "ZipArchive.h"
#include "obHTMLResources.h"

using namespace dozo;
using namespace dozo::testnet;
namespace fs = std::filesystem;

namespace {

class ResourcesMapTest : public FrameNetTest {
 protected:
  void SetUp() override {
    FrameNetTest::SetUp();
    MakeRoot("resmap");
  }
  TLoopbackServer server;
};

TEST_F(ResourcesMapTest, StoredNamesMakeNoRequest) {
  TTestAnswer a;
  a.Body = "from the server";
  server.Route("/logo.png", a);
  TobHTMLResourcesMap map;
  const std::string url = server.BaseURL() + "/logo.png";
  TobHTMLResourcesMapItem* item = map.AddItem();
  item->SetName(url);
  item->Resource().WriteBuffer("stored", 6);
  EXPECT_EQ(Bytes(map.GetResource(url)), "stored");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(map.Count(), 1);
  // Names compare exactly: another case is another name, fetched and added.
  const std::string upper = server.BaseURL() + "/LOGO.png";
  EXPECT_EQ(map.IndexOf(upper), -1);
  server.Route("/LOGO.png", a);
  EXPECT_EQ(Bytes(map.GetResource(upper)), "from the server");
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.IndexOf(upper), 1);
  EXPECT_EQ(map.IndexOf(url), 0);
}

TEST_F(ResourcesMapTest, FetchTable) {
  RegisterResource(kMainModule, u"GIF", u"resmap_logo", "GIF89a-module");
  const std::string png = Write("pic.png", "png file bytes");
  const std::string txt = Write("notes.txt", "private notes");
  Write("pic.gif", "");
  fs::create_directories(root / "folder.png");
  TTestAnswer a;
  a.Body = "served picture";
  server.Route("/img/a.gif", a);
  TTestAnswer empty;
  server.Route("/img/empty.gif", empty);
  struct Case { std::string name; std::string bytes; } cases[] = {
      {"res:///resmap_logo.gif", "GIF89a-module"},
      {server.BaseURL() + "/img/a.gif", "served picture"},
      {"file://" + png, "png file bytes"},
      {"file://" + txt, "<none>"},                        // not a picture: refused
      {"file://" + (root / "folder.png").string(), "<none>"},  // not a regular file
      {"file://" + (root / "absent.png").string(), "<none>"},
      {"file://" + (root / "pic.gif").string(), "<none>"},     // empty
      {"ftp://files.example/a.gif", "<none>"},
      {"javascript:alert(1)", "<none>"},
      {server.BaseURL(), "<none>"},                            // no document part
      {server.BaseURL() + "/img/missing.gif", "<none>"},       // 404
      {server.BaseURL() + "/img/empty.gif", "<none>"},
      {"res:///resmap_absent.gif", "<none>"},
      {"obwr://a.gif", "<none>"},  // no package known
  };
  for (const Case& c : cases) {
    TobHTMLResourcesMap map;
    EXPECT_EQ(Bytes(map.GetResource(c.name)), c.bytes) << c.name;
    EXPECT_EQ(map.Count(), c.bytes == "<none>" ? 0 : 1) << c.name;
    if (map.Count() == 1) { EXPECT_EQ(map.Items(0)->Name(), c.name); }
  }
  // Refused files were never read: only the loopback server saw requests.
  const auto reqs = server.Requests();
  EXPECT_EQ(reqs.size(), 3u);
}

TEST_F(ResourcesMapTest, ResourcesPropertyRoundTrip) {
  TobHTMLResourcesMap map;
  TobHTMLResourcesMapItem* item = map.AddItem();
  item->SetName("res:///a.png");
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  item->Resource().WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_STREQ(TobHTMLResourcesMapItem::ResourcesProperty, "Resources");
  TMemoryStream property;
  item->WriteResources(property);
  EXPECT_EQ(property.Size(), 70000);
  property.SetPosition(0);
  TobHTMLResourcesMap copy;
  TobHTMLResourcesMapItem* back = copy.AddItem();
  back->SetName(item->Name());
  back->ReadResources(property);
  EXPECT_EQ(Bytes(&back->Resource()), bytes);
  // Assign copies names and bytes.
  TobHTMLResourcesMap third;
  third.Assign(&map);
  ASSERT_EQ(third.Count(), 1);
  EXPECT_EQ(third.Items(0)->Name(), "res:///a.png");
  EXPECT_EQ(Bytes(&third.Items(0)->Resource()), bytes);
  EXPECT_EQ(Bytes(third.GetResource("res:///a.png")), bytes);
}

}  // namespace
