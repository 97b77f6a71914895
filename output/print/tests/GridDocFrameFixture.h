// A grid document in the analysis frame over a small data file, with the recording printer and
// dialogs, for the tests that drive the frame's printing commands.
#pragma once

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
#include <string>
#include <utility>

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

class GridDocFrame : public ::testing::Test {
 protected:
  explicit GridDocFrame(std::string prefix) : prefix_(std::move(prefix)) {}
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
    folder_ = PrivateTempFolder() + "/" + prefix_ + "-" + std::to_string(::getpid());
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
  std::string prefix_;
  std::string folder_;
};

}  // namespace
}  // namespace dozo
