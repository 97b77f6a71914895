// The frame's printing roads reach the engine: Print with the dialog, SilentPrint, and the
// print-settings string (printer, orientation, copies, margins), on the recording printer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DatafileStartup.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_Print.h"
#include "PrintFake.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiPrinterList.h"

namespace dozo {
namespace {

class TFrame : public IDocumentFrame {
 public:
  WideString DocumentURL() const override { return u"FILE:///data/reports/sales.dozo"; }
};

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
  void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) override {
    table.FieldDefs().Add("City", ftWideString, 40);
    table.FieldDefs().Add("Amount", ftInteger);
    wrapper = ReportWrapper->GetMainWrapper();
  }
};

class FramePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    StartupEvaluatorFunctions();
    SetDialogs(dialogs_);
    SetPrintSystem(&fake_);
    StartupOutputPrint();
    host_ = std::make_unique<TCustomControl>();
    host_->SetBounds(0, 0, 900, 600);
    host_->Show();
    file_ = PrivateTempFolder() + "/printframe-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(file_), deUtf16LE);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    for (int i = 0; i < 80; ++i) {
      w->AddWideString(i % 2 ? u"Oslo" : u"Bergen");
      w->AddInteger(i);
      w->PostRecord();
    }
    w->Close();
    doc_ = CreateDocument<TGridDoc>(host_.get(), uint8_t(1), &frame_);
    TobgWrapper* main = doc_->ReportWrapper->GetMainWrapper();
    main->DBGrid()->SetDataFileName(Utf8ToWide(file_));
    main->BindReader();
  }
  void TearDown() override {
    doc_.reset();
    TobReportWrapper::PageControlClass = nullptr;
    host_.reset();
    SetGridPrinterClass(nullptr);
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    ShutdownKelvraImpl();
    std::remove(file_.c_str());
  }
  std::shared_ptr<TRecordingDialogService> dialogs_ = std::make_shared<TRecordingDialogService>();
  TRecordingPrintSystem fake_;
  std::unique_ptr<TCustomControl> host_;
  TFrame frame_;
  std::unique_ptr<TGridDoc> doc_;
  std::string file_;
};

TEST_F(FramePrint, PrintSilentPrintAndThePrintSettings) {
  fake_.SetPrinterIndex(1);
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].kind, TDialogKind::dkPrint);
  ASSERT_EQ(fake_.Documents.size(), 1u);
  EXPECT_EQ(fake_.Documents[0].Printer, "Office Printer 2");
  EXPECT_FALSE(fake_.Documents[0].Pages.empty());
  doc_->SilentPrint();
  ASSERT_EQ(fake_.Documents.size(), 2u);
  EXPECT_EQ(dialogs_->shown.size(), 1u);

  // The settings string: the printer by name, then the engine's orientation, copies, margins.
  TobReportWrapper& rw = *doc_->ReportWrapper;
  rw.GridPreview = GridPrinterClass()();
  rw.GridPreview->SetGrid(rw.GetMainWrapper()->Grid);
  rw.ApplyPrintSettings(u"\"Laser 5\",landscape,,2,100,100,200,200,50,50");
  EXPECT_EQ(fake_.CurrentPrinter()->Device, "Laser 5");
  TobgPrinter* engine = EngineOf(*rw.GridPreview);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->PrinterName(), "Laser 5");
  EXPECT_TRUE(engine->IsLandscape());
  EXPECT_EQ(engine->GetCopies(), 2);
  const int32_t want[7] = {0, 100, 100, 200, 200, 50, 50};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(engine->Margins[static_cast<size_t>(i)], want[i]) << i;
  // The next print keeps the printer and the copies; the view's page-setup template is applied
  // before it, so the orientation is the template's (portrait).
  dialogs_->QueueReply(TRecordingDialogService::Reply{});
  doc_->Print();
  ASSERT_EQ(fake_.Documents.size(), 3u);
  EXPECT_EQ(fake_.Documents[2].Printer, "Laser 5");
  EXPECT_EQ(fake_.Documents[2].DevMode.dmOrientation, dm::PORTRAIT);
  EXPECT_EQ(fake_.Documents[2].DevMode.dmCopies, 2);
  EXPECT_EQ(fake_.Documents[2].Width, 4961);
}

}  // namespace
}  // namespace dozo
