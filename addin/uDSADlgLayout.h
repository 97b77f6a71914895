#pragma once
// Lays out the add-in's dialogs that are built in code: every control goes onto the form at fixed
// bounds, with a translated caption where it has one.
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

class TDSADlgLayout {
 public:
  explicit TDSADlgLayout(TForm& form) : form_(form) {}

  void Place(TWinControl* control, int x, int y, int w, int h) const;
  // One line of text, 16 high.
  TLabel* Label(const char16_t* caption, int x, int y, int w) const;
  // A push button, 25 high.
  TButton* Button(const char16_t* caption, int x, int y, int w) const;

 private:
  TForm& form_;
};

}  // namespace dozo
