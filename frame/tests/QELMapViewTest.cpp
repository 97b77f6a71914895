#include "QELMapView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "FakeMapLibrary.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "UiApplication.h"
#include "qelDictionary.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class MapViewDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    dir_ = fs::temp_directory_path() / ("dozo-mapview-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "settings");
    fs::create_directories(dir_ / "host");
    OverrideSettingsFolder((dir_ / "settings").string());
    OverrideExecutableFilePath(Utf8ToWide((dir_ / "host" / "kelvra").string()));
    dialogs_ = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs_);
    frame_ = std::make_unique<TCustomControl>();
    frame_->SetBounds(0, 0, 320, 200);
  }
  void TearDown() override {
    frame_.reset();
    SetDialogs(nullptr);
    SetDictionary(nullptr);
    OverrideSettingsFolder("");
    OverrideExecutableFilePath(u"");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::shared_ptr<TRecordingDialogService> dialogs_;
  std::unique_ptr<TCustomControl> frame_;
};

TEST_F(MapViewDocTest, FileNameRectangleAndSettingsReachTheLibrary) {
  test::FakeLibrary fake(test::PlantFakeLibrary(dir_ / "host", "mview.so"));
  ASSERT_TRUE(fake.Loaded());
  {
    auto owned = CreateDocument<TQELMapViewDoc>(frame_.get());
    TQELMapViewDoc& doc = *owned;
    TCustomDoc& base = doc;  // the frame drives every document through the base's slots
    EXPECT_EQ(doc.DocType, 5);
    ASSERT_NE(doc.Library(), nullptr);
    EXPECT_EQ(doc.PaintBox()->Parent(), frame_.get());
    EXPECT_FALSE(base.HasGridViews());
    EXPECT_FALSE(doc.PaintBox()->Visible());
    EXPECT_TRUE(base.LoadData(u"/maps/R\u00e9gion.qmp"));
    EXPECT_STREQ(fake.Record().file_name, "/maps/R\xe9gion.qmp");  // 8-bit, code page 1252
    base.RestoreViews();
    EXPECT_TRUE(doc.PaintBox()->Visible());
    doc.Settings.Values[3] = -7;
    base.PaintView();
    const auto& r = fake.Record();
    EXPECT_EQ(r.draw_calls, 1);
    EXPECT_EQ(r.dc, static_cast<void*>(&doc.PaintBox()->Canvas()));
    const TRect client = doc.PaintBox()->ClientRect();
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 200);
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
              (std::array{client.Left, client.Top, client.Right, client.Bottom}));
    for (int i = 0; i < 16; ++i) {
      int32_t expected = i == 8 ? 1 : i == 9 ? 2 : i == 3 ? -7 : 0;
      EXPECT_EQ(r.settings.Values[i], expected) << i;
    }
    EXPECT_EQ(r.exit_calls, 0);
  }
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(MapViewDocTest, InitialSettings) {
  TQELMapViewDoc doc(frame_.get());
  doc.Settings.Values[13] = doc.Settings.Values[14] = doc.Settings.Values[15] = 9;
  doc.Initialize();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(doc.Settings.Values[i], i == 8 ? 1 : i == 9 ? 2 : 0) << i;
}

// A document made without a window owner is parented to the frame services' host; run again,
// Initialize loads the library afresh and the old entry points are gone with the old handle.
TEST_F(MapViewDocTest, HostControlParentsThePaintBoxAndInitializeRepeats) {
  test::FakeLibrary fake(test::PlantFakeLibrary(dir_ / "host", "mview.so"));
  struct Frame : IDocumentFrame {
    TWinControl* host = nullptr;
    TWinControl* HostControl() override { return host; }
  } services;
  services.host = frame_.get();
  TComponent owner(nullptr);
  auto doc = CreateDocument<TQELMapViewDoc>(&owner, kMapViewDocType, &services);
  EXPECT_EQ(doc->PaintBox()->Parent(), frame_.get());
  EXPECT_EQ(&doc->Frame(), &services);
  doc->Initialize();
  ASSERT_NE(doc->Library(), nullptr);
  EXPECT_TRUE(doc->LoadData(u"/maps/b.qmp"));
  EXPECT_EQ(fake.Record().init_calls, 1);
  doc.reset();
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(MapViewDocTest, MapNotOpenedGivesFalse) {
  test::FakeLibrary fake(test::PlantFakeLibrary(dir_ / "host", "mview.so"));
  fake.SetInitResult(0);
  TQELMapViewDoc doc(frame_.get());
  doc.Initialize();
  EXPECT_FALSE(doc.LoadData(u"/maps/none.qmp"));
  EXPECT_EQ(fake.Record().init_calls, 1);
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(MapViewDocTest, WithoutTheLibraryTheLoadFailsBeforeAnyCall) {
  // The library exists, but only where a search by bare name could find it.
  test::FakeLibrary fake(test::PlantFakeLibrary(dir_ / "elsewhere", "mview.so"));
  auto d = std::make_unique<TDictionary>();
  d->Add(u"The map library is not available.", u"Die Kartenbibliothek fehlt.");
  for (bool translated : {false, true}) {
    if (translated) SetDictionary(std::move(d));
    dialogs_->shown.clear();
    TQELMapViewDoc doc(frame_.get());
    doc.Initialize();
    EXPECT_EQ(doc.Library(), nullptr);
    EXPECT_FALSE(doc.LoadData(u"/maps/a.qmp"));
    doc.RestoreViews();
    doc.PaintView();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, translated ? u"Load failed. Error was: Die Kartenbibliothek fehlt."
                                                  : u"Load failed. Error was: The map library is not available.");
  }
  EXPECT_EQ(fake.Record().init_calls, 0);
  EXPECT_EQ(fake.Record().draw_calls, 0);
}

}  // namespace
