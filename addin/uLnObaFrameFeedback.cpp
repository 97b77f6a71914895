// The frame's splash and progress panel as the open road drives them.
#include "uLnObaFrame.h"

namespace dozo {

namespace {

// Until the panel and splash controls are there: nothing shown, the run goes on after Reset.
class TQuietFeedback : public ILnObaFeedback {
 public:
  void SplashMessage(const WideString&) override {}
  void HideSplash() override {}
  void ProgressReset() override { running_ = true; }
  void ProgressShow(bool, bool) override {}
  bool ProgressStep(const AnsiString&, int32_t) override { return running_; }
  void ProgressHideAll() override {}
  void ProgressFinish() override {}

 private:
  bool running_ = false;
};

}  // namespace

std::unique_ptr<ILnObaFeedback> NewLnObaFeedback(TLnObaFrame&) { return std::make_unique<TQuietFeedback>(); }

}  // namespace dozo
