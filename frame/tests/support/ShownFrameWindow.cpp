#include "ShownFrameWindow.h"

#include <QApplication>
#include <QTest>

#include "KelvraImplDocs.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "UiApplication.h"

namespace dozo::frametest {

TShownFrameWindow::TShownFrameWindow(int32_t width, int32_t height) {
  EnsureUiApplication();
  form_.SetBounds(0, 0, width, height);
  parts_.form = &form_;
  parts_.title = u"dozo-view";
  form_.SetCaption(parts_.title);
  frame_ = std::make_unique<TCommonFrame>();
  frame_->SetParts(&parts_);
  frame_->HostControl = &form_;
}

TShownFrameWindow::~TShownFrameWindow() {
  if (frame_ && frame_->Document()) frame_->CloseDocument(true);
  frame_.reset();
}

bool TShownFrameWindow::Open(const std::string& file) {
  frame_->OpenURL(u"FILE://" + Utf8ToWide(file));
  frame_->TimerTimer();
  if (!frame_->Loaded() || !frame_->Document()) return false;
  frame_->UpdateRecordCount();
  if (TqelCustomPageControl* pages = FramePageControl()) {
    pages->SetAlign(alClient);
    pages->Show();
  }
  form_.Show();
  Pump(20);
  return true;
}

TobDBGrid* TShownFrameWindow::Grid() const {
  TCustomDoc* doc = FrameDocumentObject(*frame_);
  TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
  return wrapper ? wrapper->DBGrid() : nullptr;
}

void TShownFrameWindow::Click(QWidget* widget, QPoint p) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, p);
  Pump();
}

void TShownFrameWindow::Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

}  // namespace dozo::frametest
