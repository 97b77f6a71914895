#include "OB_LayoutParser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "AUNDOLIST.h"
#include "DatafileStartup.h"
#include "OB_Evaluator.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "uDate.h"

namespace dozo {
namespace {

// Records which sections reach the wrapper, in order.
class RecordingWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  std::vector<std::string>* Log = nullptr;
  void LoadXMLBands(const std::vector<TXmlNode>& bands, bool fontsOnly) override {
    Log->push_back(fontsOnly ? "bands fonts" : "bands");
  }
  void LoadXMLColumnList(TXmlNode, int32_t mode) override {
    Log->push_back("columns " + std::to_string(mode) + (UndoList().IsSuspended() ? "" : " (recording)"));
  }
  void LoadXMLFilters(TXmlNode, const WideString&) override { Log->push_back("filters"); }
  void LoadXMLPredefinedFilters(TXmlNode, const WideString&) override {
    Log->push_back("predefined " + std::to_string(Grid->PredefinedFilters.size()));
  }
  void LoadXMLColumns(TXmlNode, const WideString& name, int32_t mode) override {
    Log->push_back("summaries " + WideToUtf8(name) + " " + std::to_string(mode));
  }
  void LoadXMLGridOptions(TXmlNode e) override { Log->push_back("options " + WideToUtf8(e.Name())); }
  void LoadXMLGridState(TXmlNode) override { Log->push_back("state"); }
  void LoadXMLExpansion(TXmlNode) override { Log->push_back("expansion"); }
};

class LayoutParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    window_ = std::make_unique<TCustomControl>();
    wrapper_ = CreateWrapper<RecordingWrapper>(nullptr, true, window_.get());
    wrapper_->Log = &log_;
    dialogs_ = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs_);
  }
  void TearDown() override {
    SetDialogs(nullptr);
    delete wrapper_;
    window_.reset();
    for (const std::string& f : files_) ::unlink(f.c_str());
  }
  std::string Write(const std::string& text, const std::string& ext) {
    const std::string name = PrivateTempFolder() + "/layoutparser-" + std::to_string(::getpid()) + "-" +
                             std::to_string(files_.size()) + ext;
    std::ofstream(name) << text;
    files_.push_back(name);
    return name;
  }
  void Install(TXMLLayoutParser& p) {
    p.OnSettings = [this](TCustomLayoutParser&, TobgWrapper&, int32_t kind, TXmlNode) {
      log_.push_back("settings " + std::to_string(kind));
    };
    p.OnPageSetup = [this](TCustomLayoutParser&, TXmlNode) { log_.push_back("pagesetup"); };
    p.OnLinkingInfo = [this](TCustomLayoutParser&, TXmlNode) { log_.push_back("linking"); };
    p.OnBeforeLinking = [this](TCustomLayoutParser&) { log_.push_back("before linking"); };
    p.OnColumnsApplied = [this](TCustomLayoutParser&, TXmlDocument&) { log_.push_back("views"); };
    p.OnChart = [this](TCustomLayoutParser&, TXmlNode, bool fileOnly) {
      log_.push_back(fileOnly ? "chart only" : "chart");
    };
    p.OnApply = [](TCustomLayoutParser&, TXmlDocument&, const TLayoutApplyToWrapper& apply) {};
  }

  std::unique_ptr<TCustomControl> window_;
  RecordingWrapper* wrapper_ = nullptr;
  std::vector<std::string> log_;
  std::vector<std::string> files_;
  std::shared_ptr<TRecordingDialogService> dialogs_;
};

const char* kLayout = R"(<LAYOUT><TABLE>
  <SETTINGS/><PARAMS encode="1"/><PAGESETUP/><BANDS/><COLUMNS/><PREDEFINEDFILTERS/><LINKING_INFO/>
  <V3-OPTIONS/><FILTERS/><CHART/></TABLE>
  <DETAIL-TABLE><SETTINGS/><BANDS/><COLUMNS/><FILTERS/><LINKING_INFO/><CHART/></DETAIL-TABLE></LAYOUT>)";

TEST_F(LayoutParserTest, MainTableSectionsInOrder) {
  TXMLLayoutParser p;
  Install(p);
  p.Model->LoadFromUtf8(kLayout);
  wrapper_->Grid->PredefinedFilters = {u"<FILTER/>"};
  wrapper_->Grid->SetModified(true);
  const int32_t suspended = UndoList().SuspendCount();
  p.ApplyToWrapper(*wrapper_, true);
  const std::vector<std::string> expected = {
      "pagesetup", "settings 2", "bands", "columns 0", "predefined 0", "before linking", "linking", "state",
      "columns 1", "columns 2", "bands fonts", "views", "summaries COLUMNS 1", "expansion", "filters",
      "options SETTINGS", "chart"};
  EXPECT_EQ(log_, expected);
  EXPECT_TRUE(LayoutParamsEncoded);
  EXPECT_TRUE(p.Tables.empty());
  EXPECT_EQ(UndoList().SuspendCount(), suspended);  // recording was suspended only while applying
  EXPECT_FALSE(wrapper_->Grid->Modified);
}

TEST_F(LayoutParserTest, DetailTableSkipsLinksViewsSummariesAndChart) {
  TXMLLayoutParser p;
  Install(p);
  p.Model->LoadFromUtf8(kLayout);
  p.ApplyToWrapper(*wrapper_, false);
  const std::vector<std::string> expected = {"settings 3", "bands", "columns 0",
                                             "columns 1", "columns 2", "bands fonts", "expansion",
                                             "filters", "options SETTINGS"};
  EXPECT_EQ(log_, expected);
}

TEST_F(LayoutParserTest, TheMainTableReadsTheDocumentsDateSettings) {
  const uint8_t before = DASettings().WeekStartsOn();
  TXMLLayoutParser p;
  Install(p);
  p.Model->LoadFromUtf8(R"(<LAYOUT><TABLE/><X><DA_SETTINGS WeekStartsOn="4"/></X></LAYOUT>)");
  p.ApplyToWrapper(*wrapper_, false);
  EXPECT_EQ(DASettings().WeekStartsOn(), before);  // a detail table leaves them
  p.ApplyToWrapper(*wrapper_, true);
  EXPECT_EQ(DASettings().WeekStartsOn(), 4);
  DASettings().SetWeekStartsOn(before);
}

TEST_F(LayoutParserTest, ObjectElementStandsInForTableAndMissingSectionsDoNothing) {
  TXMLLayoutParser p;
  Install(p);
  p.Model->LoadFromUtf8(R"(<LAYOUT><OBJECT><GRIDOPTIONS/><COLUMNS/></OBJECT></LAYOUT>)");
  wrapper_->Grid->PredefinedFilters = {u"<FILTER/>"};
  p.ApplyToWrapper(*wrapper_, true);
  const std::vector<std::string> expected = {"columns 0", "before linking", "columns 1", "columns 2", "views",
                                             "summaries COLUMNS 1", "expansion", "options GRIDOPTIONS"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(wrapper_->Grid->PredefinedFilters.size(), 1u);  // no list in the layout: kept
}

TEST_F(LayoutParserTest, MissingFileAndUnreadableXmlGiveFalse) {
  TXMLLayoutParser missing;
  missing.FileName = PrivateTempFolder() + "/no-such-layout.obwl";
  EXPECT_FALSE(missing.LoadFromFile());
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text, u"Can not open layout file " + Utf8ToWide(missing.FileName));

  TXMLLayoutParser broken;
  broken.FileName = Write("<LAYOUT><TABLE></LAYOUT>", ".obwl");
  bool applied = false;
  broken.OnApply = [&](TCustomLayoutParser&, TXmlDocument&, const TLayoutApplyToWrapper&) { applied = true; };
  EXPECT_FALSE(broken.LoadFromFile());
  EXPECT_FALSE(applied);
  ASSERT_EQ(dialogs_->shown.size(), 2u);
  EXPECT_NE(dialogs_->shown[1].text.find(u"Load failed. Error was:"), WideString::npos);
}

TEST_F(LayoutParserTest, LayoutFileAppliesThroughTheOwnerAndTemporariesAreDeleted) {
  TXMLLayoutParser p;
  Install(p);
  p.FileName = Write(kLayout, ".obwl");
  p.DeleteFileAfter = true;
  std::vector<std::string> events;
  p.OnBeforeApply = [&](TCustomLayoutParser&, TXmlDocument&) { events.push_back("before"); };
  p.OnApply = [&](TCustomLayoutParser&, TXmlDocument&, const TLayoutApplyToWrapper& apply) {
    events.push_back("apply");
    apply(*wrapper_, true);
    apply(*wrapper_, false);
  };
  p.OnAfterApply = [&](TCustomLayoutParser&) { events.push_back("after"); };
  EXPECT_TRUE(p.LoadFromFile());
  EXPECT_EQ(events, (std::vector<std::string>{"before", "apply", "after"}));
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "settings 3"), 1);
  EXPECT_NE(::access(p.FileName.c_str(), F_OK), 0);
}

TEST_F(LayoutParserTest, ChartLayoutAppliesOnlyItsChart) {
  TXMLLayoutParser p;
  Install(p);
  p.FileName = Write(kLayout, ".OBWC");
  bool applied = false;
  p.OnApply = [&](TCustomLayoutParser&, TXmlDocument&, const TLayoutApplyToWrapper&) { applied = true; };
  EXPECT_TRUE(p.LoadFromFile());
  EXPECT_FALSE(applied);
  EXPECT_EQ(log_, (std::vector<std::string>{"chart only"}));
  EXPECT_NE(::access(p.FileName.c_str(), F_OK), -1);  // not a temporary: kept
}

}  // namespace
}  // namespace dozo
