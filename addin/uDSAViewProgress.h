#pragma once
// The progress panel of the long Notes operations: a small panel laid over the status bar's
// second panel with a message and either a progress bar or a looping animation. Its progress
// callback tells the running operation whether to go on.
#include <cstdint>
#include <memory>

#include "RtlStrings.h"
#include "UiControls.h"

namespace dozo {

class TAnimate;
class TButton;
class TLabel;
class TPanel;
class TProgressBar;
class TobDSAStatusBar;

class TDSAViewProgress {
 public:
  // Stores both; builds nothing yet.
  TDSAViewProgress(TobDSAStatusBar* statusBar, TNotifyEvent onFinish);
  ~TDSAViewProgress();
  TDSAViewProgress(const TDSAViewProgress&) = delete;
  TDSAViewProgress& operator=(const TDSAViewProgress&) = delete;

  // A run begins: progress calls answer "go on" until Cancel.
  void Reset();
  // Builds what is missing of the panel and lays it over the status bar; unless keepHidden an
  // existing panel is shown (a new one is always visible). withAnimation: the looping animation
  // instead of the bar.
  void Show(bool keepHidden, bool withAnimation);
  // The progress callback: Continue := Running; "<percent>%" in the status bar's first panel;
  // the panel shown; OnProgress; the bar at percent. A cancelled run hides the panel and blanks
  // the second status panel. The text is not shown. Always 0.
  int32_t DoProgress(TObject* sender, const WideString& text, int32_t percent, bool& Continue);
  // DoProgress in the shape the Notes data services call (userData is the panel).
  static void ProgressProc(void* userData, const char* message, int32_t percent, bool& cont);
  // Hides the panel and the animation and refreshes the status bar.
  void HideAll();
  // Hides the panel, then calls OnFinish.
  void Finish();
  // The Cancel button's click: the run stops at its next progress call.
  void Cancel();
  // How the frame writes a message: the status text cleared, the panel named as the bar's
  // overlay, the label showing the translated text (builds nothing; needs a shown panel).
  void SetMessage(const WideString& text);

  // Owned controls, null until the first Show.
  TLabel* MessageLabel = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* CancelButton = nullptr;
  TPanel* Panel = nullptr;
  TAnimate* Animation = nullptr;
  bool InStatusBar = false;
  bool Running = false;
  TobDSAStatusBar* StatusBar = nullptr;
  TNotifyEvent OnFinish;
  // Run on every progress step with a nil sender.
  TNotifyEvent OnProgress;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace dozo
