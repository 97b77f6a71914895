#pragma once
// The Format pop-up of the toolbar: two rows of six text-format buttons bound to the analysis
// actions, dropped under the Format button and hidden as soon as it loses activation.
#include <array>

#include "UiPopupForm.h"
#include "UiToolBar.h"

namespace dozo {

class IDSANotesFrame;

class TfrmMenuOBVN : public TPopupForm {
  DOZO_CLASS(TfrmMenuOBVN, TPopupForm)
 public:
  static constexpr int32_t kButtonSize = 24;
  TfrmMenuOBVN(TComponent* owner, IDSANotesFrame* frame);
  // The action names of the buttons, row by row.
  static const std::array<const char*, 12>& ActionNames();
  TDropDownToolButton* Buttons(int index) const { return buttons_.at(size_t(index)); }

 private:
  std::array<TDropDownToolButton*, 12> buttons_{};
};

}  // namespace dozo
