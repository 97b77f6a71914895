// The picture commands on a Flash chart sheet of the shown analysis window: Export Chart writes
// the chosen kind of file, Send To mails a still JPEG of the phone's size, and Refresh toggles
// the chart between the shown rows and all of them.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "../../frame/tests/FrameTestRoot.h"
#include "ChartsStartup.h"
#include "DesignersStartup.h"
#include "FusionChartTabSheet.h"
#include "KelvraImplActions.h"
#include "MorAggregator.h"
#include "MorChartAxes.h"
#include "MorFlash.h"
#include "MorFusionChart.h"
#include "OB_GridColumns.h"
#include "OB_Total.h"
#include "RtlFormatSettings.h"
#include "RtlMail.h"
#include "RtlServices.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "obData.h"
#include "obPageControl.h"
#include "uExport.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::map<WideString, double> ChartValues(TMorFusionChart& chart) {
  std::map<WideString, double> out;
  TMorDataGroupList* list = chart.GetDataGroups();
  for (int i = 0; i < list->Count(); ++i) out[list->GetItem(i)->Id()] = list->GetItem(i)->Value();
  return out;
}

std::string Head(const fs::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

class FusionChartCommands : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-fusion-commands"};
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::shared_ptr<TRecordingShellService> shell = std::make_shared<TRecordingShellService>();
  std::shared_ptr<TRecordingMailService> mail = std::make_shared<TRecordingMailService>();
  std::unique_ptr<frametest::TShownFrameWindow> w;
  TFormatSettings saved;
  TobaDataModule* module = nullptr;
  TFusionChartTabSheet* sheet = nullptr;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    saved = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
    SetDialogs(dialogs);
    SetShell(shell);
    SetMail(mail);
    StartupKelvraImpl();
    StartupChartPictureWriters();
    StartupCharts();
    StartupDesigners();
    w = std::make_unique<frametest::TShownFrameWindow>();
    ASSERT_TRUE(w->Open(dozo::test::WriteSalesFile(dirs.Doc("sales.dozo"), 9)));
    module = &w->Frame().InstallActions().Module();
    // A grand total of Amount: the chart sums it.
    TobDBGrid& g = *w->Grid();
    for (int i = 0; i < g.Cols.Count(); ++i)
      if (auto* c = dynamic_cast<TobgColumn*>(g.Cols.Items(i)); c && c->FieldName == "Amount")
        c->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
    w->Frame().QuickView(u"COLUMN", u"Region");
    w->Pump();
    sheet = dynamic_cast<TFusionChartTabSheet*>(w->Frame().ViewPageControl()->ActivePage());
    ASSERT_NE(sheet, nullptr);
  }
  // The frame's handler of the command (the action's enabling follows the window's state).
  void Run(TActionId id, TAction& action) {
    w->Frame().Actions()->ActionExecuted(id, action);
    w->Pump();
  }
  void TearDown() override {
    dialogs->answers.assign(4, id::No);
    w.reset();
    SetMail(nullptr);
    SetShell(nullptr);
    SetDialogs(nullptr);
    SetDefaultFormatSettings(saved);
    dirs.Leave();
  }
};

TEST_F(FusionChartCommands, ExportChartWritesTheKindOfTheChosenFile) {
  ASSERT_NE(w->Frame().Actions()->ChartPictures, nullptr);
  const int width = sheet->Flash().Width(), height = sheet->Flash().Height();
  struct Case {
    const char* name;
    const char* magic;
    const char* qtFormat;
  };
  for (const Case& c : {Case{"chart.pdf", "%PDF", nullptr}, Case{"chart.bmp", "BM", "BMP"},
                        Case{"chart.jpg", "\xFF\xD8\xFF", "JPG"}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = dirs.Doc(c.name);
    dialogs->QueueReply({true, Utf8ToWide(file.string())});
    module->actExportChart->Execute();
    w->Pump();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Head(file, std::strlen(c.magic)), c.magic);
    if (c.qtFormat) {
      QImage picture(QString::fromStdString(file.string()), c.qtFormat);
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture.width(), width);
      EXPECT_EQ(picture.height(), height);
    } else {
      const std::string check = "qpdf --check '" + file.string() + "' > /dev/null 2>&1";
      EXPECT_EQ(std::system(check.c_str()), 0);
    }
    ASSERT_FALSE(shell->opened.empty());
    EXPECT_EQ(shell->opened.back(), Utf8ToWide(file.string()));
  }
  // Cancelled: nothing written, nothing opened.
  const size_t opened = shell->opened.size();
  dialogs->QueueReply({false});
  module->actExportChart->Execute();
  EXPECT_EQ(shell->opened.size(), opened);
}

TEST_F(FusionChartCommands, SendToMailsAStillJpegOfThePhonesSize) {
  dialogs->QueueAnswer(id::Yes);
  Run(TActionId::actSendiPhone, *module->actSendiPhone);
  w->Pump();
  ASSERT_EQ(mail->mails.size(), 1u);
  ASSERT_EQ(mail->mails[0].size(), 1u);
  const std::string file = WideToUtf8(mail->mails[0][0]);
  QImage picture(QString::fromStdString(file), "JPG");
  ASSERT_FALSE(picture.isNull()) << file;
  EXPECT_EQ(picture.width(), 320);
  EXPECT_EQ(picture.height(), 480);
  // Not white all over: the chart was drawn.
  bool drawn = false;
  for (int y = 0; y < picture.height() && !drawn; y += 4)
    for (int x = 0; x < picture.width() && !drawn; x += 4) drawn = (picture.pixel(x, y) & 0xFFFFFF) < 0xE0E0E0;
  EXPECT_TRUE(drawn);
  // "No" sends nothing.
  dialogs->QueueAnswer(id::No);
  Run(TActionId::actSendiPhone, *module->actSendiPhone);
  EXPECT_EQ(mail->mails.size(), 1u);
}

TEST_F(FusionChartCommands, RefreshTogglesBetweenTheShownRowsAndAll) {
  // North, South, East in turn over 9 rows: amounts 100 + n.
  EXPECT_EQ(ChartValues(sheet->FusionChart()),
            (std::map<WideString, double>{{u"North", 309}, {u"South", 312}, {u"East", 315}}));
  // The grid shows South only; the chart made before keeps all rows until Refresh asks.
  TobDBGrid& g = *w->Grid();
  TobgColumn* region = nullptr;
  for (int i = 0; i < g.Cols.Count(); ++i)
    if (auto* c = dynamic_cast<TobgColumn*>(g.Cols.Items(i)); c && c->FieldName == "Region") region = c;
  ASSERT_NE(region, nullptr);
  g.SetColumnFilter("Region", region->CreateCondition(0, false, u"South"));
  g.ApplyFilter(region, *g.GetColumnFilter(region));
  w->Frame().ViewPageControl()->SetActivePage(sheet);
  w->Pump();
  Run(TActionId::actChartRefresh, *module->actChartRefresh);
  w->Pump();
  EXPECT_TRUE(sheet->Filtered());
  EXPECT_TRUE(module->actChartRefresh->Checked());
  EXPECT_EQ(ChartValues(sheet->FusionChart()), (std::map<WideString, double>{{u"South", 312}}));
  EXPECT_EQ(sheet->ChartTitle(), u"Amount by Region(filtered data)");
  Run(TActionId::actChartRefresh, *module->actChartRefresh);
  w->Pump();
  EXPECT_FALSE(sheet->Filtered());
  EXPECT_EQ(ChartValues(sheet->FusionChart()),
            (std::map<WideString, double>{{u"North", 309}, {u"South", 312}, {u"East", 315}}));
}

}  // namespace
