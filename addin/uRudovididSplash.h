#pragma once
// The splash that fills the Notes-side frame while its first view is prepared: a centred
// picture, a bold message on its bottom edge and a small looping animation.
#include "UiExtCtrls.h"

namespace dozo {

class TAnimate;

// The clip both the splash and the progress panel play, registered on first use.
extern const char16_t* const kProgressClipName;  // "PROGAVI"
void RegisterProgressClip();

class TfrmRudovididSplash : public TFrame {
  DOZO_CLASS(TfrmRudovididSplash, TFrame)
 public:
  static constexpr int32_t kLabelHeight = 79;
  explicit TfrmRudovididSplash(TComponent* owner = nullptr);
  ~TfrmRudovididSplash() override;

  // Label height 79, the translated text, the frame visible and in front.
  void ShowMessage(const WideString& text);
  // The clip "PROGAVI", shown and playing, or hidden and stopped.
  void ShowAnimation(bool value);

  TImage* Image1 = nullptr;
  TLabel* lblSplash = nullptr;
  TAnimate* Animate1 = nullptr;

 protected:
  // Keeps the picture centred, the message on its bottom edge and the animation above it.
  void Resize() override;
};

}  // namespace dozo
