#include "UiImgList.h"

#include <algorithm>

namespace dozo {

DOZO_CLASS_IMPL(TCustomImageList) {}

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* owner, int32_t width, int32_t height)
    : TComponent(owner), list_(width, height) {}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* l : links_) l->sender_ = nullptr;
}

int32_t TCustomImageList::Add(const TGraphic& image) {
  const int32_t i = list_.Add(image);
  Change();
  return i;
}

int32_t TCustomImageList::AddMasked(const TBitmap& bitmap, TColor maskColor) {
  const int32_t i = list_.AddMasked(bitmap, maskColor);
  Change();
  return i;
}

void TCustomImageList::SetSize(int32_t width, int32_t height) {
  list_.SetSize(width, height);
  Change();
}

void TCustomImageList::Clear() {
  list_.Clear();
  Change();
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  if (link->sender_ == this) return;
  if (link->sender_) link->sender_->UnRegisterChanges(link);
  link->sender_ = this;
  links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (link->sender_ == this) link->sender_ = nullptr;
}

void TCustomImageList::Change() {
  std::vector<TChangeLink*> links = links_;
  for (TChangeLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end() && l->OnChange) l->OnChange();
}

}  // namespace dozo
