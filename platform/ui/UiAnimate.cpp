#include "UiAnimate.h"

#include <map>
#include <mutex>
#include <vector>

#include "UiClockTimer.h"

namespace dozo {

DOZO_CLASS_IMPL(TAnimate) {}

struct TAnimationClip {
  std::vector<TBitmap> frames;
  uint32_t intervalMs = 100;
};

namespace {

// The clips by resource name; a control keeps the clip it loaded even when it is replaced.
std::map<WideString, std::shared_ptr<const TAnimationClip>>& Clips() {
  static std::map<WideString, std::shared_ptr<const TAnimationClip>> clips;
  return clips;
}

}  // namespace

void RegisterAnimationClip(const WideString& resName, const TBitmap& strip, int32_t frameCount,
                           uint32_t frameIntervalMs) {
  if (strip.Width() <= 0 || strip.Height() <= 0)
    throw EInvalidOperation(u"The animation clip \"" + resName + u"\" has an empty strip");
  if (frameCount < 1 || strip.Width() % frameCount != 0)
    throw EInvalidOperation(u"The animation clip \"" + resName + u"\": the strip's width is not a whole number of frames");
  auto clip = std::make_shared<TAnimationClip>();
  clip->intervalMs = std::max<uint32_t>(1, frameIntervalMs);
  const int32_t w = strip.Width() / frameCount, h = strip.Height();
  TBitmap source(strip);
  for (int32_t i = 0; i < frameCount; ++i) {
    TBitmap frame(w, h);
    frame.Canvas().CopyRect(Rect(0, 0, w, h), source.Canvas(), Rect(i * w, 0, i * w + w, h));
    clip->frames.push_back(std::move(frame));
  }
  Clips()[resName] = std::move(clip);
}

bool AnimationClipRegistered(const WideString& resName) { return Clips().count(resName) != 0; }

TAnimate::TAnimate(TComponent* owner) : TCustomControl(owner), timer_(std::make_unique<TClockTimer>()) {
  SetBounds(0, 0, 100, 80);
  timer_->OnTimer = [this](TObject*) { NextFrame(); };
}

TAnimate::~TAnimate() { timer_->SetEnabled(false); }

void TAnimate::SetResName(const WideString& name) {
  auto it = Clips().find(name);
  if (it == Clips().end()) {
    SetActive(false);
    clip_.reset();
    resName_.clear();
    frame_ = 0;
    Invalidate();
    throw EResNotFound(u"Resource " + name + u" not found");
  }
  resName_ = name;
  clip_ = it->second;
  frame_ = std::clamp(StartFrame, 1, LastFrame());
  if (AutoSize) SetBounds(Left(), Top(), FrameWidth(), FrameHeight());
  timer_->SetInterval(clip_->intervalMs);
  Invalidate();
}

void TAnimate::SetActive(bool value) {
  if (value && !clip_) value = false;
  if (value == active_) return;
  active_ = value;
  timer_->SetEnabled(value);
}

int32_t TAnimate::FrameCount() const { return clip_ ? int32_t(clip_->frames.size()) : 0; }
int32_t TAnimate::FrameWidth() const { return clip_ ? clip_->frames.front().Width() : 0; }
int32_t TAnimate::FrameHeight() const { return clip_ ? clip_->frames.front().Height() : 0; }

int32_t TAnimate::LastFrame() const {
  const int32_t n = FrameCount();
  return StopFrame <= 0 || StopFrame > n ? n : StopFrame;
}

void TAnimate::NextFrame() {
  if (!clip_) return;
  const int32_t first = std::clamp(StartFrame, 1, LastFrame());
  frame_ = frame_ >= LastFrame() || frame_ < first ? first : frame_ + 1;
  // Only marks the control: a busy main thread draws the latest frame once.
  Invalidate();
}

void TAnimate::Paint() {
  TCanvas& c = Canvas();
  c.FillRectWith(ClientRect(), Color());
  if (clip_ && frame_ >= 1) c.Draw(0, 0, clip_->frames[size_t(frame_ - 1)]);
}

}  // namespace dozo
