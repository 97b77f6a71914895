#pragma once
// A captioned group of radio buttons, one per item, of which one (or none) is chosen.
#include <vector>

#include "UiStdCtrls.h"

namespace dozo {

class TRadioGroup : public TActionControl {
  DOZO_CLASS(TRadioGroup, TActionControl)
 public:
  explicit TRadioGroup(TComponent* owner = nullptr);
  // One button per item (an "&" marks the accelerator); the choice is cleared.
  void SetItems(const std::vector<WideString>& items);
  int ItemCount() const { return int(items_.size()); }
  const WideString& Items(int index) const { return items_.at(size_t(index)); }
  int ItemIndex() const { return index_; }
  // Chooses an item (-1: none) without firing OnClick.
  void SetItemIndex(int index);
  // What the user's click on an item's button does: chooses it and fires OnClick.
  void ClickItem(int index);

 protected:
  void TextChanged() override;

 private:
  std::vector<WideString> items_;
  int index_ = -1;
};

}  // namespace dozo
