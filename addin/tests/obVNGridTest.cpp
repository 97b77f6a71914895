// The report-analysis grid: its chart/pivot row menu, header commands and wrapper actions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OBDBGridMenus.h"
#include "UiApplication.h"
#include "obVNGrid.h"

using namespace dozo;

namespace {

class TRecordingHost : public IDSAGridHost {
 public:
  std::map<std::string, std::unique_ptr<TAction>> actions;
  std::vector<std::string> calls;
  TAction* FindAnalysisAction(const AnsiString& name) override {
    auto& a = actions[std::string(name)];
    if (!a) a = std::make_unique<TAction>();
    return a.get();
  }
  void OpenGroupView(TobDBGrid&, TobgRow*, const WideString& kind) override { calls.push_back(WideToUtf8(kind)); }
  void ShowColumnSettings(TobDBGrid& grid) override {
    calls.push_back(grid.UpdateCount > 0 ? "settings(in update)" : "settings");
  }
};

class VNGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetDSAGridHost(&host);
  }
  void TearDown() override { SetDSAGridHost(nullptr); }
  TRecordingHost host;
};

TEST_F(VNGridTest, ChartPivotItemsAskTheFrameForTheirViewKind) {
  auto* w = CreateWrapper<TobgVN_Wrapper>(nullptr, false, nullptr);
  auto* g = dynamic_cast<TobVN_Grid*>(w->Grid);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->ChartPivotItem, nullptr);
  EXPECT_EQ(g->ChartPivotItem->Caption(), u"Chart/Pivot ");
  ASSERT_EQ(g->ChartPivotItem->Count(), 7);
  std::vector<std::string> captions;
  for (int i = 0; i < 7; ++i) {
    captions.push_back(WideToUtf8(g->ChartPivotItem->Items(i)->Caption()));
    g->ChartPivotItem->Items(i)->Click();
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Pie Chart", "Column Chart", "Bar Chart", "Doughnut Chart", "Line Chart",
                                                "Area Chart", "Pivot"}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"PIE", "COLUMN", "BAR", "DOUGHNUT", "LINE", "AREA", "PIVOT"}));
  delete w;
}

TEST_F(VNGridTest, HeaderCommandsAndLook) {
  auto* w = CreateWrapper<TobgVN_Wrapper>(nullptr, false, nullptr);
  auto* g = static_cast<TobVN_Grid*>(w->Grid);
  TobHeaderCommands visible = HeaderCommandBit(2) | HeaderCommandBit(6), enabled = visible;
  TobVN_Grid::FilterHeaderCommands(visible, enabled);
  EXPECT_EQ(visible, HeaderCommandBit(50));
  EXPECT_EQ(enabled, HeaderCommandBit(50));
  EXPECT_TRUE(g->RunHeaderCommand(50));
  EXPECT_FALSE(g->RunHeaderCommand(2));
  EXPECT_EQ(host.calls, std::vector<std::string>{"settings(in update)"});
  // The same through the header menu: "Column Properties" shown and run, "Sort by..." hidden.
  g->HeaderMenu->Cols.Clear();
  ASSERT_TRUE(g->HeaderMenu->Prepare());
  EXPECT_TRUE(g->FindHeaderMenuItem(50)->Visible());
  EXPECT_FALSE(g->FindHeaderMenuItem(2)->Visible());
  g->FindHeaderMenuItem(50)->Click();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"settings(in update)", "settings(in update)"}));
  EXPECT_EQ(g->GridLineColor, TColor(0xE3E3E3));
  EXPECT_EQ(g->HighlightColor, TColor(0xE4A574));
  EXPECT_FALSE(g->BehaviourOptions.Contains(boAlternateColor));
  EXPECT_FALSE(g->ShowOptions.Contains(soIndicator));
  delete w;
}

TEST_F(VNGridTest, WrapperTurnsTheSummaryActionsOffAndOtherSettingsOn) {
  auto* w = CreateWrapper<TobgVN_Wrapper>(nullptr, false, nullptr);
  host.FindAnalysisAction("actOtherSettings")->SetEnabled(false);
  w->UpdateActions();
  EXPECT_TRUE(host.FindAnalysisAction("actOtherSettings")->Enabled());
  for (const char* name :
       {"actShowGroupFooter", "actshowColumnFooter", "actAutoSummary", "actSetGrouponSort", "actShowCountOnGroupHeaders"}) {
    EXPECT_FALSE(host.FindAnalysisAction(name)->Visible()) << name;
    EXPECT_FALSE(host.FindAnalysisAction(name)->Enabled()) << name;
  }
  delete w;
}

}  // namespace
