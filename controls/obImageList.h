#pragma once
// An image list that draws its disabled state from a second list: the image at the same index
// of DisabledImages, or, where that one is blank, the greyed image of EnabledImages.
#include "UiImgList.h"

namespace dozo {

// True when every pixel has the colour of the top-left one (an empty image counts as blank).
bool IsBlankImage(const QImage* image);
// Draws image index of list greyed, as disabled controls show it: its dark pixels in the button
// shadow colour over an offset copy in the button highlight colour.
bool DrawImageDisabled(const TImageList& list, TCanvas& canvas, int32_t x, int32_t y, int32_t index);

class TobImageList : public TCustomImageList {
  DOZO_CLASS(TobImageList, TCustomImageList)
 public:
  explicit TobImageList(TComponent* owner = nullptr, int32_t width = 16, int32_t height = 16);
  ~TobImageList() override;
  using TCustomImageList::Draw;
  // Enabled drawing is the plain one.
  bool Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index, bool enabled) const;

  TobImageList* DisabledImages() const { return disabled_; }
  // nullptr detaches. Refused (nothing changes) for this list, for a list whose DisabledImages
  // is this one, and for a list of another image size.
  void SetDisabledImages(TobImageList* list);
  TobImageList* EnabledImages() const { return enabled_; }
  void SetEnabledImages(TobImageList* list);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool Accepts(const TobImageList* list, TobImageList* TobImageList::*link) const;
  TobImageList* disabled_ = nullptr;
  TobImageList* enabled_ = nullptr;
};

}  // namespace dozo
