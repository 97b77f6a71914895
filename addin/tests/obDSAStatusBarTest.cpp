#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>

#include "RecordingNotesFrame.h"
#include "RtlDateTime.h"
#include "RtlFormatSettings.h"
#include "RtlLocale.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "VerInfo.h"
#include "obDSAStatusBar.h"
#include "GoldenImage.h"

using namespace dozo;
using dozo::addintest::TRecordingGrid;
using dozo::addintest::TRecordingNotesFrame;

namespace {

class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    saved = DefaultFormatSettings();
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 700, 100);
    bar = new TobDSAStatusBar(form.get(), &frame);
    bar->SetParent(form.get());
    bar->SetBounds(0, 0, 700, 22);
  }
  void TearDown() override {
    form.reset();
    SetDefaultFormatSettings(saved);
  }
  TFormatSettings saved;
  TRecordingNotesFrame frame;
  std::unique_ptr<TForm> form;
  TobDSAStatusBar* bar = nullptr;
};

}  // namespace

TEST_F(StatusBar, PanelOneTakesWhatTheOthersLeave) {
  ASSERT_EQ(bar->PanelCount(), 4);
  form->Show();
  for (int32_t formWidth : {700, 1000, 500, 450}) {
    form->SetClientSize(formWidth, 100);
    const int32_t width = bar->ClientWidth();
    EXPECT_EQ(width, formWidth);
    EXPECT_EQ(bar->Panels(0).Width, 180);
    EXPECT_EQ(bar->Panels(1).Width, width - 180 - 150 - 80) << width;
    EXPECT_EQ(bar->Panels(2).Width, 150);
    EXPECT_EQ(bar->Panels(3).Width, 80);
    EXPECT_EQ(bar->PanelRect(3).Right, width);
  }
  form->SetClientSize(200, 100);  // narrower than the fixed panels: panel 1 vanishes
  EXPECT_EQ(bar->Panels(1).Width, 0);
}

TEST_F(StatusBar, LastRefreshedIsFormattedInTheLocale) {
  SetDefaultFormatSettings(LocaleFormatSettings(1033));
  bar->SetLastRefreshed(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 30, 0));
  EXPECT_EQ(bar->Panels(1).Text, u"Last Refreshed: 05 Mar 2024 02:07 PM");
  bar->SetLastRefreshed(EncodeDate(2023, 12, 31) + EncodeTime(0, 5, 0, 0));
  EXPECT_EQ(bar->Panels(1).Text, u"Last Refreshed: 31 Dec 2023 12:05 AM");
  bar->SetStatusText(u"Loading view…");
  EXPECT_EQ(bar->Panels(1).Text, u"Loading view…");
}

TEST_F(StatusBar, LastRefreshedStartsAtTheCreationTime) {
  SetClock(std::make_shared<TTestClock>(EncodeDate(2025, 1, 2) + EncodeTime(9, 0, 0, 0)));
  TobDSAStatusBar other(nullptr, &frame);
  SetClock(nullptr);
  EXPECT_DOUBLE_EQ(other.LastRefreshed, EncodeDate(2025, 1, 2) + EncodeTime(9, 0, 0, 0));
}

TEST_F(StatusBar, RecordCountsShowFilteredAndTotal) {
  TRecordingGrid grid;
  frame.Active = &grid;
  struct Case {
    int32_t n, hidden;
    const char16_t* text;
  };
  for (const Case c : {Case{1000, 250, u"750/1000 records"}, Case{1000, 0, u"1000 records"}, Case{0, 0, u"0 records"},
                       Case{5, 5, u"0/5 records"}}) {
    grid.Records = c.n;
    grid.Hidden = c.hidden;
    bar->SetRecordCount(&grid);
    EXPECT_EQ(bar->Panels(2).Text, c.text);
  }
}

TEST_F(StatusBar, NoGridClearsAndAnotherGridClearsTheDatabase) {
  TRecordingGrid active, other;
  frame.Active = &active;
  active.Records = 3;
  bar->SetDatabase(u"Local", u"mail.nsf", u"Inbox", false);
  bar->SetStatusText(u"Ready");
  bar->SetRecordCount(&active);
  EXPECT_EQ(bar->Panels(0).Text, u"mail.nsf");
  bar->SetRecordCount(&other);
  EXPECT_EQ(bar->Panels(0).Text, u"");
  EXPECT_EQ(bar->Panels(2).Text, u"3 records");  // untouched
  bar->SetDatabase(u"", u"mail.nsf", u"", false);
  bar->SetRecordCount(nullptr);
  EXPECT_EQ(bar->Panels(2).Text, u"      ");
  EXPECT_EQ(bar->Panels(0).Text, u"");
  EXPECT_EQ(bar->Panels(1).Text, u"");
}

TEST_F(StatusBar, TheOverlayCoversPanelOneWhilePainting) {
  auto* overlay = new TCustomControl(form.get());
  overlay->SetParent(form.get());
  overlay->SetBounds(5, 50, 10, 18);
  bar->Overlay = overlay;
  form->Show();
  ProcessMessages();
  bar->Repaint();
  ProcessMessages();
  EXPECT_EQ(overlay->Left(), bar->Left() + 180);
  EXPECT_EQ(overlay->Top(), bar->Top());
  EXPECT_EQ(overlay->Width(), bar->Panels(1).Width);
  bar->Overlay = nullptr;
}

TEST_F(StatusBar, Golden) {
  SetDefaultFormatSettings(LocaleFormatSettings(1033));
  form->Show();
  bar->SetDatabase(u"", u"Sales Pipeline.nsf", u"", false);
  bar->SetLastRefreshed(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  TRecordingGrid grid;
  grid.Records = 1000;
  grid.Hidden = 250;
  frame.Active = &grid;
  bar->SetRecordCount(&grid);
  bar->ShowVersion();
  EXPECT_EQ(bar->Panels(3).Text, VersionProductVersion);
  ProcessMessages();
  bar->Repaint();
  ProcessMessages();
  EXPECT_EQ(addintest::CompareGolden(bar->ScreenImage(), "status_bar.png"), "");
}
