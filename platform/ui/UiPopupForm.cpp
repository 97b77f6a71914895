#include "UiPopupForm.h"

namespace dozo {

DOZO_CLASS_IMPL(TPopupForm) {}

TPopupForm::TPopupForm(TComponent* owner) : TForm(owner), appEvents_(std::make_unique<TApplicationEvents>()) {
  SetBorderStyle(bsNone);
  SetToolWindow(true);
  appEvents_->OnDeactivate = [this](TObject*) {
    if (Visible()) Hide();
  };
}

TPopupForm::~TPopupForm() = default;

void TPopupForm::ShowAt(TPoint screen) {
  SetBounds(screen.X, screen.Y, Width(), Height());
  Show();
  BringToFront();
  Activate();
}

void TPopupForm::DoDeactivate() {
  TForm::DoDeactivate();
  if (Visible()) Hide();
}

void TPopupForm::WndProc(TMessage& message) {
  TForm::WndProc(message);
  // Losing activation hides the form even when it never became the active window (a desktop
  // that does not hand out activation to pop-ups).
  if (message.Msg == WM_ACTIVATE && LoWord(message.WParam) == wa::INACTIVE && Visible()) Hide();
}

}  // namespace dozo
