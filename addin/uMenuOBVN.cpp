#include "uMenuOBVN.h"

#include "obDSAImages.h"
#include "uDSANotesFrameIntf.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmMenuOBVN) {}

const std::array<const char*, 12>& TfrmMenuOBVN::ActionNames() {
  static const std::array<const char*, 12> names = {
      "actFormatBold", "actFormatItalic", "actFormatUnderline", "actFormatLeft",   "actFormatCenter",  "actFormatRight",
      "actColumns",    "actDefFont",      "actFormatCurrency",  "actFormatComma",  "actIncrementDec",  "actDecrementDec"};
  return names;
}

TfrmMenuOBVN::TfrmMenuOBVN(TComponent* owner, IDSANotesFrame* frame) : TPopupForm(owner) {
  SetColor(clWhite);
  auto* row1 = new TToolBarRow(this);
  auto* row2 = new TToolBarRow(this);
  for (TToolBarRow* row : {row1, row2}) {
    row->SetParent(this);
    row->SetAlign(alTop);
    row->SetColor(clWhite);
    row->SetHeight(kButtonSize + 4);
    row->SetImages(&DSAImages().ToolImages);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    auto* b = new TDropDownToolButton(this);
    b->SetParent(i < 6 ? row1 : row2);
    b->SetBounds(0, 0, kButtonSize, kButtonSize);
    // Icons only: the actions' captions stay for the hints.
    b->ShowCaption = false;
    if (TAction* a = frame ? frame->FindAction(ActionNames()[i]) : nullptr) b->SetAction(a);
    buttons_[i] = b;
  }
  SetClientSize(6 * (kButtonSize + row1->Spacing) + 2 * row1->Margin, 2 * (kButtonSize + 4));
  row1->Arrange();
  row2->Arrange();
}

}  // namespace dozo
