#pragma once
// The animation control: plays a clip of equal frames, cut from an image strip that the program
// registers under a resource name, in a loop from StartFrame to StopFrame. Main thread only.
#include <cstdint>
#include <memory>

#include "GuiGraphic.h"
#include "RtlExceptions.h"
#include "UiControls.h"

namespace dozo {

class TClockTimer;
struct TAnimationClip;

DOZO_DECLARE_EXCEPTION(EResNotFound, Exception);

// Registers (or replaces) a clip: strip holds frameCount frames side by side, each
// strip.Width() / frameCount pixels wide and as high as the strip; frameIntervalMs is the time
// a frame stays. EInvalidOperation for an empty strip, a count below 1 or a width the count does
// not divide.
void RegisterAnimationClip(const WideString& resName, const TBitmap& strip, int32_t frameCount,
                           uint32_t frameIntervalMs);
bool AnimationClipRegistered(const WideString& resName);

class TAnimate : public TCustomControl {
  DOZO_CLASS(TAnimate, TCustomControl)
 public:
  explicit TAnimate(TComponent* owner = nullptr);
  ~TAnimate() override;

  const WideString& ResName() const { return resName_; }
  // Loads the clip registered under the name; with AutoSize the control takes the frame's size.
  // An unknown name raises EResNotFound and leaves the control without a clip.
  void SetResName(const WideString& name);
  // Playing: the frames advance on a timer; stopping keeps the frame shown.
  bool Active() const { return active_; }
  void SetActive(bool value);
  bool AutoSize = true;
  // 1-based; StopFrame 0 or beyond the clip means its last frame.
  int32_t StartFrame = 1;
  int32_t StopFrame = 0;

  int32_t FrameCount() const;
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;
  // The frame shown now (1-based; 0 without a clip).
  int32_t CurrentFrame() const { return frame_; }
  // What the timer does: the next frame, back to StartFrame after StopFrame.
  void NextFrame();

 protected:
  void Paint() override;

 private:
  int32_t LastFrame() const;
  WideString resName_;
  std::shared_ptr<const TAnimationClip> clip_;
  bool active_ = false;
  int32_t frame_ = 0;
  std::unique_ptr<TClockTimer> timer_;
};

}  // namespace dozo
