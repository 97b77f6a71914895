#include "uRudovididSplash.h"

#include "UiAnimate.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmRudovididSplash) {}

const char16_t* const kProgressClipName = u"PROGAVI";
void RegisterProgressClip() {}

TfrmRudovididSplash::TfrmRudovididSplash(TComponent* owner) : TFrame(owner) {}
TfrmRudovididSplash::~TfrmRudovididSplash() = default;
void TfrmRudovididSplash::ShowMessage(const WideString&) {}
void TfrmRudovididSplash::ShowAnimation(bool) {}
void TfrmRudovididSplash::Resize() { TFrame::Resize(); }

}  // namespace dozo
