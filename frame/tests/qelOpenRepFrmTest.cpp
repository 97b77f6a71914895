#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <filesystem>

#include "ControlsTestSupport.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "KelvraImpl.h"
#include "qelOpenRepFrm.h"
#include "thrLoad.h"

namespace dozo {
namespace {
namespace fs = std::filesystem;

class OpenReportFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    OverrideSettingsFolder((root / "settings").string());
    EnsureUiApplication();
    SetMainThread();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    host = std::make_unique<TCustomControl>();
    host->SetBounds(0, 0, 240, 420);
    frame = new TobOpenReportFrame(host.get());
    frame->SetAlign(TAlign::alClient);
    frame->OnOpenURL = [this](const WideString& url) { opened.push_back(url); };
    frame->ShowDatabase = [] { return true; };
    host->Show();
  }
  void TearDown() override {
    host.reset();
    SetDialogs(nullptr);
    fs::remove_all(root);
  }
  void WriteRecent(int count, const std::vector<WideString>& files) {
    TRegistry r;
    r.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
    r.WriteInteger(u"MRUCount", count);
    for (size_t i = 0; i < files.size(); ++i) r.WriteString(u"MRUFile" + Utf8ToWide(std::to_string(i)), files[i]);
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> c;
    for (TobButton* b : frame->RecentButtons()) c.push_back(WideToUtf8(b->Caption()));
    return c;
  }
  void LoadTree(const std::vector<WideString>& tables, const std::vector<WideString>& views) {
    frame->SchemaItem(u"OPEN", u"");
    for (const WideString& t : tables) frame->SchemaItem(u"TABLE", t);
    for (const WideString& v : views) frame->SchemaItem(u"VIEW", v);
    frame->SchemaItem(u"CLOSE", u"");
  }

  fs::path root = fs::temp_directory_path() / ("dozo-openrep-" + std::to_string(::getpid()));
  std::shared_ptr<TRecordingDialogService> dialogs;
  std::unique_ptr<TCustomControl> host;
  TobOpenReportFrame* frame = nullptr;
  std::vector<WideString> opened;
};

TEST_F(OpenReportFrameTest, CaptionsAndPlaces) {
  EXPECT_EQ(frame->Parent(), host.get());
  EXPECT_EQ(frame->OpenReportCaption()->Text(), u"  Open a Report");
  EXPECT_EQ(frame->DatabaseCaption()->Text(), u"  Open from Database");
  EXPECT_EQ(frame->SelectButton()->Caption(), u"Select...");
  EXPECT_EQ(frame->TreeTablesViews()->Indent(), 19);
  frame->Arrange();
  // Without a tree: as high as the button's bottom plus 10.
  EXPECT_EQ(frame->OpenFromDatabaseContainer()->Height(),
            std::min(frame->TreeTablesViews()->Top(),
                     frame->SelectButton()->Top() + frame->SelectButton()->Height() + 10));
  EXPECT_TRUE(frame->OpenFromDatabaseContainer()->Visible());
  frame->ShowDatabase = [] { return false; };
  frame->Arrange();
  EXPECT_FALSE(frame->OpenFromDatabaseContainer()->Visible());
}

TEST_F(OpenReportFrameTest, NoRecentFilesGiveOnlyMoreReports) {
  int more = 0;
  std::vector<WideString> list;
  frame->FillRecentFiles(list, false, nullptr, [&](TObject*) { ++more; });
  EXPECT_EQ(Captions(), std::vector<std::string>{"More Reports..."});
  EXPECT_TRUE(list.empty());
  TobButton* b = frame->RecentButtons()[0];
  EXPECT_EQ(b->Left(), 10);
  EXPECT_EQ(b->Top(), 24 + 12);  // the bevel's bottom + 12
  EXPECT_EQ(frame->OpenReportContainer()->Height(), 36 + 24 + 6);
  b->Click();
  EXPECT_EQ(more, 1);

  WriteRecent(0, {u"/r/a.obwr"});
  frame->FillRecentFiles(list, false, nullptr, nullptr);
  EXPECT_EQ(Captions(), std::vector<std::string>{"More Reports..."});
}

TEST_F(OpenReportFrameTest, RecentFilesFromTheSettingsUpToTheLimit) {
  WriteRecent(7, {u"/r/sales.obwr", u"/r/data.dozo", u"/r/view.OBWL", u"/r/old.obwd", u"/r/x.txt", u"/r/six.dozo"});
  std::vector<WideString> list = {u"kept"};
  std::vector<WideString> clicked;
  frame->FillRecentFiles(list, false, [&](TObject* s) { clicked.push_back(static_cast<TobButton*>(s)->Hint()); },
                         nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"sales.obwr", "data.dozo", "view.OBWL", "old.obwd", "x.txt",
                                                  "More Reports..."}));
  EXPECT_EQ(list.size(), 6u);  // appended after what was there
  EXPECT_EQ(list[1], u"/r/sales.obwr");
  const std::vector<TobButton*> b = frame->RecentButtons();
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i]->Top(), 36 + 24 * int(i));
  EXPECT_EQ(b[1]->Hint(), u"/r/data.dozo");
  b[1]->Click();
  EXPECT_EQ(clicked, std::vector<WideString>{u"/r/data.dozo"});

  // A rebuild from the list replaces the buttons.
  std::vector<WideString> mine = {u"/x/one.dozo"};
  frame->FillRecentFiles(mine, true, nullptr, nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"one.dozo", "More Reports..."}));
}

TEST(OpenReportGlyphs, ByExtension) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"a.obwr", 5}, {u"a.OBWR", 5}, {u"a.obwl", 4}, {u"a.dozo", 3}, {u"a.obwd", 3}, {u"a.txt", 3}, {u"noext", 3}};
  for (const auto& [file, glyph] : cases) EXPECT_EQ(TobOpenReportFrame::GlyphOfFile(file), glyph) << WideToUtf8(file);
}

TEST_F(OpenReportFrameTest, TreeRootsHeightsAndSelection) {
  std::vector<WideString> tables;
  for (int i = 0; i < 12; ++i) tables.push_back(u"T" + Utf8ToWide(std::to_string(i)));
  LoadTree(tables, {u"V1"});
  TTreeView* tree = frame->TreeTablesViews();
  ASSERT_EQ(tree->TopCount(), 3);
  EXPECT_EQ(tree->TopItem(0)->Text(), u"Construct Queries");
  EXPECT_EQ(tree->TopItem(0)->ImageIndex(), 9);
  EXPECT_EQ(tree->TopItem(1)->Text(), u"Tables");
  EXPECT_EQ(tree->TopItem(1)->ImageIndex(), 7);
  EXPECT_EQ(tree->TopItem(2)->ImageIndex(), 7);
  EXPECT_EQ(tree->TopItem(1)->Count(), 12);
  EXPECT_EQ(tree->TopItem(1)->Item(0)->ImageIndex(), 8);
  EXPECT_EQ(tree->TopItem(2)->Item(0)->Text(), u"V1");
  EXPECT_EQ(tree->Height(), 51);
  EXPECT_EQ(frame->OpenFromDatabaseContainer()->Height(), tree->Top() + 51 + 10);
  tree->TopItem(2)->Expand();
  EXPECT_EQ(tree->Height(), 68);
  tree->TopItem(1)->Expand();
  EXPECT_EQ(tree->Height(), 204);  // counting stops above 200
  tree->TopItem(1)->Collapse();
  EXPECT_EQ(tree->Height(), 68);

  tree->SetSelected(tree->TopItem(1));  // a root: nothing
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(dialogs->shown.empty());
  tree->SetSelected(tree->TopItem(1)->Item(3));
  EXPECT_EQ(opened, std::vector<WideString>{u"ADO://T3"});
  tree->SetSelected(tree->TopItem(0));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Hi");
  EXPECT_EQ(dialogs->shown[0].caption, u"Not Ready");

  // A second load starts afresh.
  LoadTree({u"Only"}, {});
  EXPECT_EQ(tree->TopItem(1)->Count(), 1);
  EXPECT_EQ(tree->TopItem(2)->Count(), 0);
}

TEST_F(OpenReportFrameTest, LoaderOverADatabaseFillsTheTreeAndACancelLeavesIt) {
  const std::string file = (root / "s.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE \"dbo.Orders\"(id); CREATE VIEW Recent AS SELECT * FROM \"dbo.Orders\";",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto run = [&](TThreadLoadSchema* t) {
    bool done = false;
    t->OnSchemaItem = frame->SchemaHandler();
    t->OnDone = [&done](TqelThread&) { done = true; };
    t->Resume();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) CheckSynchronize(5);
    ASSERT_TRUE(done);
  };
  run(new TThreadLoadSchema(0, false, Utf8ToWide("Data Source=" + file)));
  TTreeView* tree = frame->TreeTablesViews();
  ASSERT_EQ(tree->TopCount(), 3);
  ASSERT_EQ(tree->TopItem(1)->Count(), 1);
  EXPECT_EQ(tree->TopItem(1)->Item(0)->Text(), u"Orders");
  EXPECT_EQ(tree->TopItem(2)->Item(0)->Text(), u"Recent");
  tree->SetSelected(tree->TopItem(1)->Item(0));
  EXPECT_EQ(opened, std::vector<WideString>{u"ADO://Orders"});

  TRecordingDialogService::Reply cancel;
  cancel.Ok = false;
  dialogs->QueueReply(cancel);
  run(new TThreadLoadSchema(0, true, Utf8ToWide("Data Source=" + file)));
  ASSERT_EQ(tree->TopCount(), 3);
  EXPECT_EQ(tree->TopItem(1)->Item(0)->Text(), u"Orders");
}

TEST_F(OpenReportFrameTest, ReportsForAFreedFrameAreDropped) {
  auto handler = frame->SchemaHandler();
  host.reset();  // frees the frame
  TThreadLoadSchema t(0, false, u"");
  handler(t, u"OPEN", u"");
  handler(t, u"TABLE", u"x");
}

TEST_F(OpenReportFrameTest, GoldenImageWithRecentFilesAndATree) {
  std::vector<WideString> list = {u"/r/Quarterly sales.obwr", u"/r/Mail sizes.dozo", u"/r/Regions.obwl"};
  frame->FillRecentFiles(list, true, nullptr, nullptr);
  LoadTree({u"Customers", u"Orders"}, {u"Recent orders"});
  frame->Arrange();
  frame->TreeTablesViews()->TopItem(1)->Expand();
  host->Realign();
  frame->Realign();
  QApplication::processEvents();
  const QImage image = host->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::string diff = ctltest::CompareGolden(image, "open_report_frame.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
}  // namespace dozo
