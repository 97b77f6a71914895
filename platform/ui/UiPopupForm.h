#pragma once
// A frameless pop-up form that hides itself as soon as it loses activation (another window was
// activated, or the application lost the focus). It is only hidden, never freed, so its owner
// shows the same form again.
#include "UiForms.h"

namespace dozo {

class TPopupForm : public TForm {
  DOZO_CLASS(TPopupForm, TForm)
 public:
  explicit TPopupForm(TComponent* owner = nullptr);
  ~TPopupForm() override;
  // Places the form with its top-left corner at a screen point and shows it active.
  void ShowAt(TPoint screen);

 protected:
  void DoDeactivate() override;
  void WndProc(TMessage& message) override;

 private:
  std::unique_ptr<TApplicationEvents> appEvents_;
};

}  // namespace dozo
