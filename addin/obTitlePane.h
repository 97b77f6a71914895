#pragma once
// The title pane of the side bar and its pages: a coloured strip with an optional image and a
// wide caption, optionally with a 4-pixel line along its bottom.
#include <cstdint>

#include "UiControls.h"
#include "UiImgList.h"

namespace dozo {

// The line: a filled rectangle with a frame (a shape).
class TobTitleLine : public TCustomControl {
  DOZO_CLASS(TobTitleLine, TCustomControl)
 public:
  explicit TobTitleLine(TComponent* owner = nullptr);
  static constexpr TColor kPenColor = TColor(0x8E7C71), kBrushColor = TColor(0xCAB4A2);
  static constexpr int32_t kHeight = 4;

 protected:
  void Paint() override;
};

class TobTitlePane : public TCustomControl {
  DOZO_CLASS(TobTitlePane, TCustomControl)
 public:
  static constexpr TColor kColor = TColor(0xF3EEEB);
  static constexpr int32_t kDefaultHeight = 56;
  explicit TobTitlePane(TComponent* owner = nullptr, bool withBottomLine = false);

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& caption);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  TPoint TextOffset{3, -1};
  TPoint ImageOffset{3, 2};
  bool WordWrap = false;
  TobTitleLine* BottomLine() const { return line_; }

 protected:
  void Paint() override;

 private:
  WideString caption_;
  int32_t imageIndex_ = -1;
  TCustomImageList* images_ = nullptr;
  TobTitleLine* line_ = nullptr;
};

}  // namespace dozo
