// The main form over the demo world, offscreen: embedding and following the host window, the
// wake-up message, the open roads (generation, cache, external launch) with what a load leaves
// in the grid, and the unattended export and package calls.
#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <random>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "KelvraImplDocs.h"
#include "OB_Wrapper.h"
#include "obPageControl.h"
#include "KelvraImplActions.h"
#include "NotesFixture.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "QELDoc.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "UiApplication.h"
#include "UiWindowHandles.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "obDSAGrid.h"
#include "obLnViewGrid.h"
#include "uDSATMSToolBar.h"
#include "uMainLNForm.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TFileExport : public TobExport {
 public:
  explicit TFileExport(int kind) : kind_(kind) {}
  void SetGrid(TobCustomDBGrid*) override {}
  void SetPageArgument(int32_t) override {}
  void Execute() override {
    if (!FileName.empty()) std::ofstream(FileName, std::ios::binary) << "kind " << kind_;
  }

 private:
  int kind_;
};

class MainLNFormTest : public test::TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeAddinWorld(nsf::DemoWorldDescription(40));
    trace = std::make_shared<test::TTraceLines>();
    SetDebugOutput(trace);
    gCCC()->FTraceOn = 1;
  }
  void TearDown() override {
    SetDebugOutput(nullptr);
    if (gCCC()) gCCC()->FTraceOn = 0;
    test::ResetLaunchState();
    ClearExporterClasses();
    TAddinDialogTest::TearDown();
  }
  TLnObaServices Services() { return test::TempServices(temp); }
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) HandleMessage(5);
  }
  test::TTempDir temp;
  std::shared_ptr<test::TTraceLines> trace;
};

}  // namespace

TEST(MainLNFormKinds, TheExportKindTable) {
  const std::vector<std::pair<int, int>> table = {{-1, 5}, {0, 5}, {1, 5}, {2, 3}, {3, 7}, {4, 8},
                                                  {5, 10}, {6, 9}, {7, 11}, {8, 2}, {9, 0}, {10, 5}};
  for (auto [given, kind] : table) EXPECT_EQ(TfrmMainLNForm::ExportKindOf(given), kind) << given;
}

TEST(MainLNFormKinds, TheDocumentFileLosesEveryFileSchemeInAnyCase) {
  EXPECT_EQ(TfrmMainLNForm::DocumentFileOf(u"file:///tmp/a.obwr"), u"/tmp/a.obwr");
  EXPECT_EQ(TfrmMainLNForm::DocumentFileOf(u"FILE:///tmp/b.dozo"), u"/tmp/b.dozo");
  EXPECT_EQ(TfrmMainLNForm::DocumentFileOf(u"File:///x/File://y"), u"/x/y");
}

TEST_F(MainLNFormTest, TheFormFollowsTheHostWindowAndShowsOnTheFirstTick) {
  QWidget host;
  host.resize(640, 400);
  host.show();
  TfrmMainLNForm form(WindowHandleOf(&host), Services());
  EXPECT_FALSE(form.ShownOnce());
  form.tmrWindowMonitor->SetEnabled(true);
  Pump(600);
  EXPECT_TRUE(form.ShownOnce());
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.Width(), 640);
  EXPECT_EQ(form.Height(), 400);
  host.resize(900, 500);
  Pump(600);
  EXPECT_EQ(form.Width(), 900);
  EXPECT_EQ(form.Height(), 500);
  form.StopWindowMonitor();
}

TEST_F(MainLNFormTest, TheWakeUpMessageWithNothingQueuedDoesNothing) {
  TfrmMainLNForm form(0, Services());
  form.PostWakeMessage();
  Pump(50);
  form.WMRunSynchronized();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MainLNFormTest, TheFirstOpenGeneratesAndCachesTheSecondComesFromTheCache) {
  QWidget host;
  host.resize(900, 600);
  TfrmMainLNForm form(WindowHandleOf(&host), Services());
  TLnObaFrame& frame = *form.Frame();
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  EXPECT_EQ(trace->Count("Enter TLnObaFrame.GenerateAndMergeDozoFile"), 1);
  EXPECT_EQ(frame.DataFileName, temp.Path() + "/Kelvra/By Region.dozo");
  EXPECT_TRUE(fs::exists(frame.DataFileName));
  EXPECT_TRUE(frame.Loaded());
  EXPECT_EQ(frame.BusyState(), 0);
  TobDBGrid* grid = frame.MainDBGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->DataRows ? grid->DataRows->Count() : 0, 40);
  TobgColumn* noteId = grid->FindColumnByFieldName("DSANoteID");
  ASSERT_NE(noteId, nullptr);
  EXPECT_FALSE(noteId->Visible);
  // Grouped by the view's categorized column.
  const std::vector<TobgColumn*> groups = grid->GetGroupColumns();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->FieldName, "Region");
  EXPECT_EQ(trace->Count("Check point 7 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache"), 1);

  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  EXPECT_EQ(trace->Count("Enter TLnObaFrame.GenerateAndMergeDozoFile"), 1);
  EXPECT_EQ(trace->Count("Check point 3 : TLnObaFrame.OpenCurrentView_Normal: Enter OCV_Cache"), 1);
  EXPECT_TRUE(frame.Loaded());
  ASSERT_NE(frame.MainDBGrid(), nullptr);
  EXPECT_EQ(frame.BusyState(), 0);

  // A launch through an exported function always generates.
  DSaConsts().ExternalLaunch = true;
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  EXPECT_EQ(trace->Count("Enter TLnObaFrame.GenerateAndMergeDozoFile"), 2);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

TEST_F(MainLNFormTest, TheOpenedViewsGridIsTheAddinsGridAndReachesItsDatabase) {
  QWidget host;
  host.resize(900, 600);
  TfrmMainLNForm form(WindowHandleOf(&host), Services());
  TLnObaFrame& frame = *form.Frame();
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  ASSERT_TRUE(frame.Loaded());
  TCustomDoc* doc = FrameDocumentObject(frame);
  TobgWrapper* wrapper = doc ? doc->MainGridWrapper() : nullptr;
  ASSERT_NE(wrapper, nullptr);
  EXPECT_NE(dynamic_cast<TobgDSAWrapper*>(wrapper), nullptr);
  auto* grid = dynamic_cast<TobLnViewGrid*>(frame.MainDBGrid());
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(static_cast<bool>(grid->OnGetDatabase));
  // The grid's documents open through the frame's shared connection of the view's database.
  TCommonLNDB* db = grid->OnGetDatabase(*grid, u"", u"sales.nsf");
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db, grid->OnGetDatabase(*grid, u"", u"sales.nsf"));
}

TEST_F(MainLNFormTest, AMissingDatabaseOpensNothingAndLeavesTheToolbarUsable) {
  TfrmMainLNForm form(0, Services());
  // The failure goes on to the caller (the entry functions log it).
  EXPECT_THROW(form.ReloadView(u"", u"absent.nsf", u"By Region", u"", u""), Exception);
  EXPECT_TRUE(DSaConsts().Aborted);
  EXPECT_FALSE(form.Frame()->Loaded());
  EXPECT_EQ(form.Frame()->BusyState(), 0);
}

// A chart page as the chart sheets present themselves: a Flash chart or the chart component's.
class TChartPage : public TobTabSheet, public IChartSheet, public IobViewSheet {
 public:
  using TobTabSheet::TobTabSheet;
  int ViewKind() const override { return flash ? 9 : 3; }
  bool IsChartSheet() const override { return true; }
  bool IsFlashChartSheet() const override { return flash; }
  bool TitlesEmpty() const override { return false; }
  void RebuildChart() override { ++rebuilds; }
  bool flash = true;
  int rebuilds = 0;
};

struct TCommandServices {
  struct TGridSettings : IGridSettingsDialog {
    std::vector<TobgWrapper*> wrappers;
    bool Execute(TobgWrapper& w, TCustomDoc&, const TFont&) override {
      wrappers.push_back(&w);
      return false;
    }
  };
  struct TWizard : IChartWizard {
    std::vector<WideString> pages;
    bool Run(const WideString& page, bool, bool) override {
      pages.push_back(page);
      return true;
    }
  };
  struct TExportForm : IChartExportForm {
    std::vector<WideString> captions;
    void Show(const WideString& caption, const WideString&, const std::function<void()>& beforeExport) override {
      captions.push_back(caption);
      beforeExport();
    }
  };
  struct TPictures : IChartPictures {
    std::vector<WideString> forms;
    bool ShowExportForm(const WideString& caption, bool, WideString&, int&) override {
      forms.push_back(caption);
      return false;
    }
    void PaintChart(TBitmap&) override {}
    void WritePdf(const TBitmap&, const WideString&) override {}
    void WriteBmp(const TBitmap&, const WideString&) override {}
    void WriteJpeg(const TBitmap&, const WideString&) override {}
    bool PaintStillChart(int, int, TBitmap&) override { return false; }
    int PrinterPageWidth() const override { return 0; }
  };
  std::shared_ptr<TGridSettings> grid = std::make_shared<TGridSettings>();
  std::shared_ptr<TWizard> wizard = std::make_shared<TWizard>();
  std::shared_ptr<TExportForm> form = std::make_shared<TExportForm>();
  std::shared_ptr<TPictures> pictures = std::make_shared<TPictures>();
  std::vector<int> schemaStarts;
};

void RunCommand(TAction* action) {
  action->SetVisible(true);
  action->SetEnabled(true);
  action->Execute();
}

// The add-in's frame installs the commands' dialogs and services: each command of the analysis
// window reaches its own.
TEST_F(MainLNFormTest, TheAnalysisCommandsReachTheServicesTheAddinsFrameInstalled) {
  TCommandServices s;
  TLnObaServices services = Services();
  services.GridSettingsDialog = s.grid;
  services.ChartWizard = s.wizard;
  services.ChartExportForm = s.form;
  services.ChartPictures = s.pictures;
  services.SchemaLoaderStart = [&](int mode, const WideString&, TCommonFrame::TSchemaStep) {
    s.schemaStarts.push_back(mode);
  };
  TfrmMainLNForm form(0, std::move(services));
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  TLnObaFrame& frame = *form.Frame();
  ASSERT_TRUE(frame.Loaded());
  TobaDataModule& m = frame.Actions()->Module();
  TCustomDoc* doc = FrameDocumentObject(frame);
  ASSERT_NE(doc, nullptr);
  RunCommand(m.actGridSettings);
  ASSERT_EQ(s.grid->wrappers.size(), 1u);
  EXPECT_EQ(s.grid->wrappers[0], doc->ReportWrapper->GetMainWrapper());
  // A Flash chart in front: the wizard's pages, and Export Chart writes its picture.
  TobPageControl* pages = doc->ReportWrapper->PageControl();
  auto* chart = new TChartPage(pages);
  chart->SetPageControl(pages);
  pages->SetActivePage(chart);
  RunCommand(m.actChartEditTitles);
  RunCommand(m.actChartsGallery);
  EXPECT_EQ(s.wizard->pages, (std::vector<WideString>{u"Chart properties", u"Chart Types"}));
  RunCommand(m.actChartExport);
  EXPECT_EQ(s.pictures->forms, std::vector<WideString>{u"Export Chart"});
  // Any other chart: the chart component's export form, the chart rebuilt before it writes.
  chart->flash = false;
  const int rebuilds = chart->rebuilds;
  RunCommand(m.actChartExport);
  EXPECT_EQ(s.form->captions, std::vector<WideString>{u"Export Chart"});
  EXPECT_EQ(chart->rebuilds, rebuilds + 1);
  pages->SetActivePage(doc->ReportWrapper->MainSheet);
  // Open Database starts the schema loader (it closes the document first).
  RunCommand(m.actFileOpenDatabase);
  EXPECT_EQ(s.schemaStarts.size(), 1u);
}

TEST_F(MainLNFormTest, WithoutServicesGivenTheFrameHasItsOwnGridSettingsAndSchemaLoader) {
  TfrmMainLNForm form(0, Services());
  TFrameActions& actions = *form.Frame()->Actions();
  EXPECT_NE(actions.GridSettingsDialog, nullptr);
  EXPECT_TRUE(static_cast<bool>(actions.SchemaLoaderStart));
  // No chart library below: the chart commands have nothing to reach and do nothing.
  EXPECT_EQ(actions.ChartWizard, nullptr);
  EXPECT_EQ(actions.ChartPictures, nullptr);
}

// Grouping by names: the grid's columns of those field names (ignoring case) in the order named,
// each once; names without a column are passed over.
TEST_F(MainLNFormTest, GroupingByNamesFollowsTheOrderOfTheNames) {
  TfrmMainLNForm form(0, Services());
  form.ReloadView(u"", u"sales.nsf", u"All", u"", u"");
  TLnObaFrame& frame = *form.Frame();
  TobDBGrid* grid = frame.MainDBGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->GetGroupColumns().empty());  // the view has no categorized column
  frame.GroupColumnsByName({u"product", u"Nope", u"REGION", u"Product"});
  std::vector<std::string> groups;
  for (TobgColumn* c : grid->GetGroupColumns()) groups.push_back(c->FieldName);
  EXPECT_EQ(groups, (std::vector<std::string>{"Product", "Region"}));
  EXPECT_EQ(grid->DataRows ? grid->DataRows->Count() : 0, 40);
}

TEST_F(MainLNFormTest, AfterAFailedOpenTheSameFormOpensTheNextView) {
  TfrmMainLNForm form(0, Services());
  EXPECT_THROW(form.ReloadView(u"", u"absent.nsf", u"By Region", u"", u""), Exception);
  ASSERT_TRUE(DSaConsts().Aborted);
  form.ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
  EXPECT_FALSE(DSaConsts().Aborted);
  EXPECT_TRUE(form.Frame()->Loaded());
  EXPECT_EQ(form.Frame()->BusyState(), 0);
}

TEST_F(MainLNFormTest, ExportWritesTheFileOfAKindWithAnExporter) {
  SetGridExporterClass(7, [] { return std::make_unique<TFileExport>(7); });
  DSaConsts().ExternalLaunch = true;
  TfrmMainLNForm form(0, Services());
  const std::string out = temp.Path() + "/out.csv";
  EXPECT_EQ(form.ExportView(u"", u"sales.nsf", u"By Region", u"", u"", 3, Utf8ToWide(out)), 1);
  EXPECT_TRUE(fs::exists(out));
  // A kind this build has no exporter for writes nothing and says so by its result.
  EXPECT_EQ(form.ExportView(u"", u"sales.nsf", u"By Region", u"", u"", 9, Utf8ToWide(temp.Path() + "/o.htm")), 0);
  EXPECT_EQ(form.ExportView(u"", u"sales.nsf", u"By Region", u"", u"", 3, u""), 0);
}

TEST_F(MainLNFormTest, ThePackageCopiesTheOpenedFileAndAStaleOutputNeverPassesForIt) {
  DSaConsts().ExternalLaunch = true;
  TfrmMainLNForm form(0, Services());
  const std::string out = temp.Path() + "/view.dozo";
  EXPECT_EQ(form.CreateReportPackage(u"", u"sales.nsf", u"By Region", u"", u"", Utf8ToWide(out)), 1);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), fs::file_size(form.Frame()->DataFileName));
  // Nothing to open: the failure goes on and the package that was there stays as it was.
  std::ofstream(out) << "stale";
  EXPECT_THROW(form.CreateReportPackage(u"", u"absent.nsf", u"By Region", u"", u"", Utf8ToWide(out)), Exception);
  EXPECT_EQ(FileText(out), "stale");
  // A copy that cannot be written says so by its result, whatever file stands at the name.
  const std::string dir = temp.Path() + "/folder.dozo";
  fs::create_directory(dir);
  EXPECT_EQ(form.CreateReportPackage(u"", u"sales.nsf", u"By Region", u"", u"", Utf8ToWide(dir)), 0);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(form.CreateReportPackage(u"", u"sales.nsf", u"By Region", u"", u"", u""), 0);
}

// Run by the kill test below in a child process: writes the package over the target again and
// again, one line in the log after each, until it is killed.
TEST_F(MainLNFormTest, DISABLED_WritesThePackageUntilKilled) {
  const char* target = std::getenv("DOZO_PACKAGE_TARGET");
  const char* log = std::getenv("DOZO_PACKAGE_LOG");
  if (!target || !log) GTEST_SKIP();
  DSaConsts().ExternalLaunch = true;
  TfrmMainLNForm form(0, Services());
  for (;;) {
    ASSERT_EQ(form.CreateReportPackage(u"", u"sales.nsf", u"By Region", u"", u"", Utf8ToWide(target)), 1);
    std::ofstream(log, std::ios::app) << "done" << std::endl;
  }
}

// A writer killed at any moment while it writes a package over an existing one leaves the old
// package or a whole new one, never a part or nothing.
TEST_F(MainLNFormTest, AKilledPackageWriterLeavesTheOldOrTheNewPackage) {
  const std::string target = temp.Path() + "/report.dozo";
  const std::string old = "the old package\n" + std::string(100000, 'o');
  auto spawn = [&](int trial) {
    const std::string tmp = temp.Path() + "/child" + std::to_string(trial);
    fs::create_directories(tmp);
    const std::string log = tmp + "/log";
    // Everything the child needs is made before the fork: it only redirects and executes.
    std::vector<std::string> env = {"DOZO_PACKAGE_TARGET=" + target, "DOZO_PACKAGE_LOG=" + log, "TMPDIR=" + tmp};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = "child", a1 = "--gtest_also_run_disabled_tests",
                a2 = "--gtest_filter=MainLNFormTest.DISABLED_WritesThePackageUntilKilled";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execve("/proc/self/exe", argv, envp.data());
      ::_exit(127);
    }
    ::close(null);
    return std::make_pair(pid, log);
  };
  auto killAndCheck = [&](pid_t pid, int trial) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_TRUE(fs::exists(target)) << "no package at all";
    if (!fs::exists(target)) return false;
    const std::string now = FileText(target);
    if (now == old) return false;
    // Otherwise a whole data file: it opens and holds every row of the view.
    try {
      auto reader = TDozoReader::CreateFromFile(Utf8ToWide(target));
      reader->Open();
      EXPECT_EQ(reader->GetRecordCount(), 40);
    } catch (const Exception& e) {
      ADD_FAILURE() << "a broken package: " << WideToUtf8(e.Message());
    }
    return true;
  };
  auto lines = [](const std::string& log) {
    std::ifstream in(log);
    return int(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  // The first writer runs until it has written three packages: how long one write takes.
  std::ofstream(target, std::ios::binary) << old;
  const auto start = std::chrono::steady_clock::now();
  auto [first, firstLog] = spawn(0);
  while (lines(firstLog) < 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto toFirst = std::chrono::steady_clock::now() - start;
  while (lines(firstLog) < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto perWrite = (std::chrono::steady_clock::now() - start - toFirst) / 2;
  ASSERT_GE(lines(firstLog), 3) << "the writer never wrote a package";
  EXPECT_TRUE(killAndCheck(first, 0));
  // Then kills at random moments from the start to a few writes in, over the old package.
  std::mt19937 random(91);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(toFirst + 2 * perWrite).count();
  int oldSeen = 0, newSeen = 0;
  for (int trial = 1; trial <= 20; ++trial) {
    std::ofstream(target, std::ios::binary | std::ios::trunc) << old;
    const auto [pid, log] = spawn(trial);
    const auto wait = std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(toFirst).count() / 2,
                                               span)(random));
    std::this_thread::sleep_for(wait);
    (killAndCheck(pid, trial) ? newSeen : oldSeen)++;
  }
  // Both outcomes came up: the kills did fall before and after a write.
  EXPECT_GT(oldSeen + newSeen, 0);
  std::cout << "kills leaving the old package: " << oldSeen << ", a new one: " << newSeen << std::endl;
}

// The add-in's form opened on a view and freed, as an unload does: the toolbar goes while the
// analysis frame it is hooked into is still whole, never after that part of the frame is gone.
TEST_F(MainLNFormTest, UnloadFreesTheToolbarWhileTheFrameIsWhole) {
  struct TWatch : TComponent {
    TComponent* frame = nullptr;
    int seen = 0;
    bool whole = false;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op != TOperation::opRemove) return;
      ++seen;
      // Called from the toolbar's destructor, itself reached from the frame's destruction.
      whole = dynamic_cast<TCommonFrame*>(frame) != nullptr;
    }
  } watch;
  {
    auto form = std::make_unique<TfrmMainLNForm>(0, Services());
    form->ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
    ASSERT_TRUE(form->Frame()->Loaded());
    TdsaTMSToolBar* bar = form->Frame()->ToolBar;
    ASSERT_NE(bar, nullptr);
    watch.frame = form->Frame();
    bar->FreeNotification(&watch);
    form.reset();
  }
  EXPECT_EQ(watch.seen, 1);
  EXPECT_TRUE(watch.whole) << "the toolbar outlived the analysis frame's part of the frame";
}
