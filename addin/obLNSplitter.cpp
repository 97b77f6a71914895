#include "obLNSplitter.h"

#include "UiApplication.h"

namespace dozo {

DOZO_CLASS_IMPL(TobLN_Splitter) {}

TobLN_Splitter::TobLN_Splitter(TComponent* owner) : TButtonSplitter(owner), timer_(new TTimer(this)) {
  SetColor(TColor(0xD0C0B0));
  ButtonHighlightColor = TColor(0x48BDF6);
  ButtonWidth = 68;
  ButtonColor = TColor(0xA09080);
  ArrowColor = TColor(0xF0E8E0);
  ArrowHighlightColor = clWhite;
  ArrowOutlineColor = TColor(0xA59180);
  MinSize = 1;
  SetWidth(4);
  timer_->SetEnabled(false);
  timer_->SetInterval(1);
  timer_->SetOnTimer([this](TObject*) { HoverTick(); });
  OnHotChanged = [this](TObject*) {
    if (ButtonHot()) timer_->SetEnabled(true);
  };
}

void TobLN_Splitter::HoverTick() {
  if (PtInRect(ButtonRect(), ScreenToClient(GetCursorPos()))) return;
  timer_->SetEnabled(false);
  Perform(CM_MOUSELEAVE);
}

}  // namespace dozo
