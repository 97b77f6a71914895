// The newer engine's report document on a fake report class, preview and export module.
#include "QELFF3.h"

#include <gtest/gtest.h>

#include "KelvraImpl.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

struct TFakeLog {
  std::vector<std::string> calls;
  int modulesMade = 0, modulesFreed = 0;
};

class TFakePreview : public IfrxPreview {
 public:
  explicit TFakePreview(TFakeLog& l) : log(l) {}
  TFakeLog& log;
  int current = 1, count = 3;
  void Repaint() override { log.calls.push_back("repaint"); }
  void Find(const WideString& t) override { log.calls.push_back("find " + WideToUtf8(t)); }
  void Print() override { log.calls.push_back("print"); }
  void PageSetup() override { log.calls.push_back("pagesetup"); }
  void First() override { current = 1; }
  void Next() override { current = std::min(count, current + 1); }
  void Prior() override { current = std::max(1, current - 1); }
  void Last() override { current = count; }
  int CurrentPage() const override { return current; }
  int PageCount() const override { return count; }
  void SetBounds(int32_t, int32_t, int32_t w, int32_t h) override {
    log.calls.push_back("bounds " + std::to_string(w) + "x" + std::to_string(h));
  }
  void Export(IfrxExportFilter& f) override {
    // A filter without a name asks for one itself.
    if (f.FileName.empty()) f.FileName = u"/chosen/by/filter.pdf";
    log.calls.push_back("export " + WideToUtf8(f.FileName) + (f.ShowDialog ? " dialog" : " silent"));
  }
};

class TFakeReport : public IobfrxReport {
 public:
  explicit TFakeReport(TFakeLog& l) : log(l) {}
  TFakeLog& log;
  bool loads = true, aborts = false;
  std::function<void()> whilePreparing;
  bool LoadFromModel() override {
    log.calls.push_back("load");
    if (!Model) return false;
    const TXmlNode pl = Model->Root().FindFirstElement(u"PAGELAYOUT");
    return loads && pl && UpperCase(pl.GetAttribute(u"pagetype")) == u"FR3";
  }
  void PrepareAndShow() override {
    log.calls.push_back("prepare");
    if (whilePreparing) whilePreparing();
  }
  bool Aborted() const override { return aborts; }
};

class TFakeModule : public ImodFRMain {
 public:
  explicit TFakeModule(TFakeLog& l) : log(l) { ++log.modulesMade; }
  ~TFakeModule() override { ++log.modulesFreed; }
  TFakeLog& log;
  IfrxExportFilter pdf, rtf;
  std::vector<IfrxExportFilter*> Filters() override { return {&pdf, &rtf}; }
};

// The dynamic after-load step is empty in report documents: counted here.
int gAfterLoads = 0;
class TCountingDoc3 : public TFreeformDoc3 {
 public:
  using TFreeformDoc3::TFreeformDoc3;
  void AfterLoad() override { ++gAfterLoads; }
};

struct TTestFrame : IDocumentFrame {
  bool closing = false;
  int refreshed = 0, notified = 0;
  std::vector<WideString> status;
  bool Closing() const override { return closing; }
  void RefreshCommands() override { ++refreshed; }
  void PreviewNotify() override { ++notified; }
  void ShowStatusText(const WideString& t) override { status.push_back(t); }
  WideString DocumentTitle() const override { return u"Quarter 3"; }
};

class FreeformDoc3 : public ::testing::Test {
 public:
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TFakeLog log;
  TTestFrame frame;
  TFakeReport* report = nullptr;
  TFakePreview* preview = nullptr;
  TXmlDocument model;

  void SetUp() override {
    EnsureUiApplication();
    SetDialogs(dialogs);
    SetFrx3Classes({[this](TComponent*) {
                      auto r = std::make_unique<TFakeReport>(log);
                      report = r.get();
                      return r;
                    },
                    [this](TComponent*) {
                      auto p = std::make_unique<TFakePreview>(log);
                      preview = p.get();
                      return p;
                    },
                    [this] { return std::make_unique<TFakeModule>(log); }});
    model.LoadFromUtf8(R"(<LAYOUT><REPORT><PAGELAYOUT pagetype="FR3"><TfrxReport/></PAGELAYOUT></REPORT></LAYOUT>)");
  }
  void TearDown() override {
    FreeProgramExportModule();
    SetFrx3Classes({});
    SetDialogs(nullptr);
  }
  std::unique_ptr<TFreeformDoc3> Doc() {
    gAfterLoads = 0;
    return CreateDocument<TCountingDoc3>(nullptr, uint8_t(6), &frame);
  }
};

TEST_F(FreeformDoc3, InitializeSetsThePreviewAndTheReportsPreviewOptions) {
  auto doc = Doc();
  ASSERT_TRUE(report && preview);
  EXPECT_FALSE(preview->Visible);
  EXPECT_EQ(preview->SearchColor, 3006463);
  EXPECT_EQ(preview->HelpContext, 7);
  EXPECT_EQ(report->Preview, preview);
  EXPECT_FALSE(report->AllowEdit);
  EXPECT_EQ(report->Buttons, 177u);
  EXPECT_FALSE(report->Maximized);
  EXPECT_EQ(report->ZoomMode, 0);
  EXPECT_EQ(report->PreviewSettingsKey, u"Software\\Morvane\\Kelvra Client\\Form\\TfrxPreviewForm");
  EXPECT_TRUE(report->ShowProgress && report->OldStyleProgress);
  preview->OnPageChanged();
  preview->OnNotify();
  EXPECT_EQ(frame.refreshed, 1);
  EXPECT_EQ(frame.notified, 1);
}

TEST_F(FreeformDoc3, ABuildRunsAfterLoadAndPointsTheModulesFiltersAtTheReport) {
  auto doc = Doc();
  int package = 0;
  auto* zip = reinterpret_cast<TZipArchive*>(&package);
  ASSERT_TRUE(doc->BuildReport(zip, &model));
  EXPECT_EQ(gAfterLoads, 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"load", "prepare"}));
  EXPECT_EQ(report->Package, zip);
  EXPECT_EQ(report->Model, &model);
  ASSERT_NE(ProgramExportModule(), nullptr);
  for (IfrxExportFilter* f : ProgramExportModule()->Filters()) EXPECT_EQ(f->Report, report);
  ASSERT_FALSE(frame.status.empty());
  EXPECT_EQ(frame.status.front(), u"Build report");
  // The module is made once for the program.
  auto second = Doc();
  ASSERT_TRUE(second->BuildReport(nullptr, &model));
  EXPECT_EQ(log.modulesMade, 1);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FreeformDoc3, FailedAbortedAndClosingBuildsGiveFalse) {
  const struct {
    const char* Name;
    std::function<void(FreeformDoc3&)> Arrange;
    bool Message;
  } cases[] = {
      {"definition unreadable", [](FreeformDoc3& t) { t.report->loads = false; }, true},
      {"aborted", [](FreeformDoc3& t) { t.report->aborts = true; }, false},
      {"cancelled", [](FreeformDoc3& t) { t.report->whilePreparing = [] { throw EAbort("Operation aborted"); }; }, false},
      {"frame closing", [](FreeformDoc3& t) { t.report->whilePreparing = [&t] { t.frame.closing = true; }; }, false},
  };
  for (const auto& c : cases) {
    dialogs->shown.clear();
    frame.closing = false;
    auto doc = Doc();
    c.Arrange(*this);
    EXPECT_FALSE(doc->BuildReport(nullptr, &model)) << c.Name;
    EXPECT_EQ(gAfterLoads, 0) << c.Name;
    if (c.Message) {
      ASSERT_EQ(dialogs->shown.size(), 1u) << c.Name;
      EXPECT_EQ(dialogs->shown[0].text.rfind(u"Load failed. Error was: ", 0), 0u) << c.Name;
    } else {
      EXPECT_TRUE(dialogs->shown.empty()) << c.Name;
    }
    frame.closing = false;
  }
}

TEST_F(FreeformDoc3, WithoutTheEngineTheBuildSaysSo) {
  SetFrx3Classes({});
  auto doc = Doc();
  EXPECT_EQ(doc->Report, nullptr);
  EXPECT_FALSE(doc->BuildReport(nullptr, &model));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Load failed. Error was: The report engine is not available.");
}

TEST_F(FreeformDoc3, ExportsGoThroughTheEnginesFiltersOnly) {
  auto doc = Doc();
  // Without a filter (a grid kind): nothing.
  doc->Export(ekXLS, u"/t/out.xls", false, false, nullptr, 0);
  EXPECT_TRUE(log.calls.empty());
  // With a filter and a name: the filter's dialog is off and it writes that name.
  IfrxExportFilter pdf;
  doc->Export(ekPDF, u"/t/out.pdf", false, false, &pdf, 0);
  EXPECT_EQ(log.calls.back(), "export /t/out.pdf silent");
  WideString name = u"/t/out.pdf";
  doc->AfterExport(ekPDF, name, &pdf);
  EXPECT_EQ(name, u"/t/out.pdf");
  // Without a name the filter asks; the document reports the file it used.
  IfrxExportFilter asking;
  doc->Export(ekPDF, u"", false, false, &asking, 0);
  EXPECT_EQ(log.calls.back(), "export /chosen/by/filter.pdf dialog");
  WideString used;
  doc->AfterExport(ekPDF, used, &asking);
  EXPECT_EQ(used, u"/chosen/by/filter.pdf");
}

TEST_F(FreeformDoc3, PrintingNavigationAndSearchGoToThePreview) {
  auto doc = Doc();
  doc->SilentPrint();
  EXPECT_FALSE(report->ShowPrintDialog);
  EXPECT_EQ(report->Title, u"Quarter 3");
  EXPECT_EQ(log.calls.back(), "print");
  doc->FirstPage();
  EXPECT_TRUE(doc->IsAtEndPage(false));
  doc->LastPage();
  EXPECT_TRUE(doc->IsAtEndPage(true));
  EXPECT_FALSE(doc->FindNext(u"North"));
  EXPECT_EQ(log.calls.back(), "find North");
  doc->SetSearchColor(0x112233);
  EXPECT_EQ(doc->GetSearchColor(), 0x112233);
  EXPECT_EQ(log.calls.back(), "repaint");
}

TEST_F(FreeformDoc3, TheExportModuleIsFreedOnlyWhileTheFrameExists) {
  {
    auto doc = Doc();
    ASSERT_TRUE(doc->BuildReport(nullptr, &model));
    frame.closing = true;
  }
  EXPECT_EQ(log.modulesFreed, 0);
  EXPECT_NE(ProgramExportModule(), nullptr);
  frame.closing = false;
  {
    auto doc = Doc();
    ASSERT_TRUE(doc->BuildReport(nullptr, &model));
  }
  EXPECT_EQ(log.modulesFreed, 1);
  EXPECT_EQ(ProgramExportModule(), nullptr);
}

}  // namespace
