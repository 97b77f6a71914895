#include "uDSAViewProgress.h"

#include "UiAnimate.h"
#include "UiStdCtrls.h"
#include "obDSAStatusBar.h"

namespace dozo {

TDSAViewProgress::TDSAViewProgress(TobDSAStatusBar* statusBar, TNotifyEvent onFinish)
    : StatusBar(statusBar), OnFinish(std::move(onFinish)) {}

TDSAViewProgress::~TDSAViewProgress() {}
void TDSAViewProgress::Reset() { Running = true; }
void TDSAViewProgress::Show(bool, bool) { InStatusBar = true; }
int32_t TDSAViewProgress::DoProgress(TObject*, const WideString&, int32_t, bool& Continue) {
  Continue = Running;
  return 0;
}
void TDSAViewProgress::ProgressProc(void* userData, const char*, int32_t percent, bool& cont) {
  static_cast<TDSAViewProgress*>(userData)->DoProgress(nullptr, {}, percent, cont);
}
void TDSAViewProgress::HideAll() {}
void TDSAViewProgress::Finish() {
  if (OnFinish) OnFinish(nullptr);
}
void TDSAViewProgress::Cancel() { Running = false; }
void TDSAViewProgress::SetMessage(const WideString&) {}

}  // namespace dozo
