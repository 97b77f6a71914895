// The frame's Page Setup command on a grid view: what the user changes in the dialog is kept in
// the view's template and written with the saved layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DatafileStartup.h"
#include "GridPreviewTemplate.h"
#include "OB_PageSetupForm.h"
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

class PageSetupFrame : public ::testing::Test {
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
    folder_ = PrivateTempFolder() + "/setupframe-" + std::to_string(::getpid());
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

TEST_F(PageSetupFrame, TheDialogsChangesReachTheViewsTemplateAndTheSavedLayout) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  QObject context;
  bool shown = false;
  QTimer::singleShot(0, &context, [&] {
    print::TobPageSetupForm* f = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<print::TobPageSetupForm*>(TWinControl::FromWidget(w)); p && w->isVisible()) f = p;
    ASSERT_NE(f, nullptr);
    shown = true;
    EXPECT_EQ(f->SettingsPC->ActivePageIndex(), 0);  // the first tab
    QTest::mouseClick(f->rbLandscape->Widget(), Qt::LeftButton, {}, QPoint(8, f->rbLandscape->Height() / 2));
    auto* memo = static_cast<QPlainTextEdit*>(f->SlotMemos[1]->Widget());
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(memo, "Quarterly");
    QTest::mouseClick(f->OkBtn->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
  });
  doc_->PageSetup();
  EXPECT_TRUE(shown);
  TGridPreviewTemplate& main = TemplateOf(&TobViewInfo::Root());
  EXPECT_EQ(main.Orientation, 1);
  EXPECT_EQ(main.Texts.HeaderCenter, u"Quarterly");

  const std::string file = folder_ + "/setup.obwl";
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("headercenter=\"Quarterly\""), std::string::npos);
  EXPECT_NE(text.find("orientation=\"landscape\""), std::string::npos);
  frame_->SetLayoutViews(nullptr);
}

}  // namespace
}  // namespace dozo
