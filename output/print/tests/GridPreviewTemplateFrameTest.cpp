// The templates through the analysis frame: every view node's page setup is a template, a
// drill-down starts from its parent's, a saved layout reopens each view's own page setup, and the
// report wrapper applies the current view's template before it prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DatafileStartup.h"
#include "GridPreviewTemplate.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_LayoutParser.h"
#include "OB_Print.h"
#include "PrintFake.h"
#include "QELDoc.h"
#include "QELDocLayout.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "XMLToolsV3.h"
#include "obViewInfo.h"
#include "uDate.h"

namespace dozo {
namespace {

using frame::TobViewInfo;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TGridDoc : public TCustomDoc {
 public:
  TGridDoc(TComponent* owner, uint8_t type, IDocumentFrame* frame) : TCustomDoc(owner, type, frame) {
    TobReportWrapper::PageControlClass = [](TComponent* o) -> TobPageControl* {
      auto* pc = new TobPageControl(o);
      pc->SetBounds(0, 0, 900, 600);
      return pc;
    };
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  bool IsGridDocument() override { return true; }
  bool CanSaveLayout() override { return true; }
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override { return std::make_unique<TXMLLayoutParser>(); }
};

TGridPreviewTemplate& TemplateOf(TobViewInfo* node) {
  auto* t = node ? dynamic_cast<TGridPreviewTemplate*>(node->PageSetup.get()) : nullptr;
  if (!t) throw Exception(u"the view has no template");
  return *t;
}

class TemplateFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    StartupDateSettings();
    StartupXMLToolsV3();
    StartupDocLayout();
    TobViewInfo::ShutdownViews();
    SetPrintSystem(&fake_);
    SetDialogs(dialogs_);
    StartupOutputPrint();
    host_ = std::make_unique<TCustomControl>();
    host_->SetBounds(0, 0, 900, 600);
    host_->Show();
    folder_ = PrivateTempFolder() + "/tmplframe-" + std::to_string(::getpid());
    ::mkdir(folder_.c_str(), 0700);
    frame_ = std::make_unique<TCommonFrame>();
    SetMainFrame(frame_.get());
    doc_ = CreateDocument<TGridDoc>(host_.get(), uint8_t(1), nullptr);
    TobgWrapper& w = *doc_->ReportWrapper->GetMainWrapper();
    w.DBGrid()->SetDataFileName(Utf8ToWide(WriteData()));
    w.BindReader();
    doc_->ReportWrapper->MainSheet->SetTabCaption(u"Sales");
  }
  void TearDown() override {
    doc_.reset();
    TobReportWrapper::PageControlClass = nullptr;
    TobReportWrapper::DefaultTemplateToPrinter = nullptr;
    TobReportWrapper::DefaultTemplateFromPrinter = nullptr;
    TobReportWrapper::DefaultTemplateTitle = nullptr;
    frame::SetPageSetupFactory(nullptr);
    SetPrintProgressClass(nullptr);
    SetGridPrinterClass(nullptr);
    host_.reset();
    SetMainFrame(nullptr);
    frame_.reset();
    TobViewInfo::ShutdownViews();
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    std::string cmd = "rm -rf '" + folder_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string WriteData() {
    const std::string path = folder_ + "/d.dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    for (int r = 0; r < 60; ++r) {
      w->AddWideString(r % 2 ? u"Oslo" : u"Rome");
      w->AddInteger(r);
      w->PostRecord();
    }
    w->Close();
    return path;
  }

  TRecordingPrintSystem fake_;
  std::shared_ptr<TRecordingDialogService> dialogs_ = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TCustomControl> host_;
  std::unique_ptr<TCommonFrame> frame_;
  std::unique_ptr<TGridDoc> doc_;
  std::string folder_;
};

TEST_F(TemplateFrame, ALayoutKeepsEachViewsPageSetupAndDrillDownsStartFromTheirParent) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  doc_->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = frame_->AttachLayoutParser();
  };
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  main.MarginLeft = 123;
  main.Texts.HeaderCenter = u"Main view";
  main.Title.Text = "All sales";

  TobNewViewRequest request;
  request.Level = 0;
  request.ExpandLevel = 0;
  doc_->ReportWrapper->GetMainWrapper()->DBGrid()->OpenNewView(request);
  ASSERT_EQ(views.PageCount(), 2);
  TGridPreviewTemplate& drill = TemplateOf(views.PageNode(1));
  EXPECT_NE(&drill, &main);
  EXPECT_EQ(drill.MarginLeft, 123);  // a copy of the parent's
  EXPECT_EQ(drill.Texts.HeaderCenter, u"Main view");
  drill.MarginLeft = 456;
  drill.Orientation = 1;
  drill.Texts.HeaderCenter = u"Drill-down";
  EXPECT_EQ(main.MarginLeft, 123);

  const std::string file = folder_ + "/frame.obwl";
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("headercenter=\"Main view\""), std::string::npos);
  EXPECT_NE(text.find("headercenter=\"Drill-down\""), std::string::npos);

  doc_->ResetAllViews();
  ASSERT_EQ(views.PageCount(), 1);
  TemplateOf(&TobViewInfo::Root()).MarginLeft = 999;
  TemplateOf(&TobViewInfo::Root()).Texts.HeaderCenter = u"changed";
  EXPECT_TRUE(frame_->OpenLayoutDialog(Utf8ToWide(file)));
  ASSERT_EQ(views.PageCount(), 2);
  TGridPreviewTemplate& mainAgain = TemplateOf(&TobViewInfo::Root());
  EXPECT_EQ(mainAgain.MarginLeft, 123);
  EXPECT_EQ(mainAgain.Texts.HeaderCenter, u"Main view");
  EXPECT_EQ(mainAgain.Orientation, 0);
  EXPECT_EQ(mainAgain.Title.Text, "All sales");
  TGridPreviewTemplate& drillAgain = TemplateOf(views.PageNode(1));
  EXPECT_EQ(drillAgain.MarginLeft, 456);
  EXPECT_EQ(drillAgain.Orientation, 1);
  EXPECT_EQ(drillAgain.Texts.HeaderCenter, u"Drill-down");
  EXPECT_FALSE(doc_->LayoutFailed);
  frame_->SetLayoutViews(nullptr);
}

TEST_F(TemplateFrame, PrintingAppliesTheCurrentViewsTemplate) {
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  main.Orientation = 1;
  main.PaperSize = 11;  // A5
  // Print with the dialog: it offers the engine's orientation (a silent print takes the
  // application printer's).
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  ASSERT_EQ(fake_.Documents.size(), 1u);
  EXPECT_EQ(fake_.Documents[0].DevMode.dmOrientation, dm::LANDSCAPE);
  EXPECT_EQ(fake_.Documents[0].DevMode.dmPaperSize, 11);
  main.Orientation = 0;
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(fake_.Documents.size(), 2u);
  EXPECT_EQ(fake_.Documents[1].DevMode.dmOrientation, dm::PORTRAIT);
  // The hooks reach the engine the wrapper made; its title is the template's.
  TobReportWrapper& rw = *doc_->ReportWrapper;
  main.Title.Text = "Quarterly";
  main.MarginRight = 420;
  rw.GridPreview = GridPrinterClass()();
  rw.GridPreview->SetGrid(rw.GetMainWrapper()->Grid);
  TobgPrinter* engine = EngineOf(*rw.GridPreview);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(rw.TemplateToPrinter && rw.TemplateFromPrinter && rw.TemplateTitle);
  EXPECT_EQ(rw.TemplateTitle(rw.MainSheet), u"Quarterly");
  rw.TemplateToPrinter(rw.MainSheet, *rw.GridPreview);
  EXPECT_EQ(engine->Title.Text, "Quarterly");
  EXPECT_EQ(engine->GetMargin(3), 420);
  engine->SetLeftMargin(333);
  engine->HeaderText(1, 2).Text = "set in the dialog";
  rw.TemplateFromPrinter(rw.MainSheet, *rw.GridPreview);
  EXPECT_EQ(main.MarginLeft, 333);
  EXPECT_EQ(main.Texts.FooterRight, u"set in the dialog");
  rw.GridPreview.reset();
}

}  // namespace
}  // namespace dozo
