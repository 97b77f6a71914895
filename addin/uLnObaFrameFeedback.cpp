// The frame's splash and progress panel as the open road drives them.
#include <memory>

#include "uDSAViewProgress.h"
#include "uLnObaFrame.h"
#include "uRudovididSplash.h"

namespace dozo {

namespace {

// Headless (no host window): nothing shown, the run goes on after Reset.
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

class TPanelFeedback : public ILnObaFeedback {
 public:
  explicit TPanelFeedback(TLnObaFrame& frame) : frame_(frame) {
    splash_ = new TfrmRudovididSplash(&frame);
    splash_->SetParent(frame.Host());
    splash_->SetAlign(alClient);
    splash_->SetVisible(false);
    frame.Splash = splash_;
    progress_ = std::make_unique<TDSAViewProgress>(frame.StatusBar, [&frame](TObject*) { frame.ReopenDataFile(); });
    progress_->OnProgress = [&frame](TObject*) { frame.SynchronizeProgressText(); };
    frame.Progress = progress_.get();
  }
  ~TPanelFeedback() override {
    frame_.Progress = nullptr;
    frame_.Splash = nullptr;
  }
  void SplashMessage(const WideString& text) override { splash_->ShowMessage(text); }
  void HideSplash() override { splash_->SetVisible(false); }
  void ProgressReset() override { progress_->Reset(); }
  void ProgressShow(bool keepHidden, bool withAnimation) override { progress_->Show(keepHidden, withAnimation); }
  bool ProgressStep(const AnsiString& text, int32_t percent) override {
    bool cont = false;
    progress_->DoProgress(nullptr, AnsiToWide(text), percent, cont);
    if (!text.empty() && progress_->Panel) progress_->SetMessage(AnsiToWide(text));
    return cont;
  }
  void ProgressHideAll() override { progress_->HideAll(); }
  void ProgressFinish() override { progress_->Finish(); }

 private:
  TLnObaFrame& frame_;
  TfrmRudovididSplash* splash_ = nullptr;
  std::unique_ptr<TDSAViewProgress> progress_;
};

}  // namespace

std::unique_ptr<ILnObaFeedback> NewLnObaFeedback(TLnObaFrame& frame) {
  if (!frame.Host() || !frame.StatusBar) return std::make_unique<TQuietFeedback>();
  return std::make_unique<TPanelFeedback>(frame);
}

}  // namespace dozo
