#pragma once
// The rounded button of the side bar's pages: its glyph is a strip of four slices (normal,
// disabled, down, hot) built at the button's size from the oval image groups, with optional
// caps at either end, an optional drop-down arrow, and an optional icon drawn on every slice.
#include <cstdint>

#include "OB_Buttons.h"
#include "UiImgList.h"

namespace dozo {

class TobOvalButton : public TobButton {
  DOZO_CLASS(TobOvalButton, TobButton)
 public:
  TobOvalButton(TComponent* owner, bool rightCap, bool arrow, bool leftCap);

  int32_t IconIndex() const { return iconIndex_; }
  // An index into the icon list (drawn centred on every state); -1 removes it.
  void SetIconIndex(int32_t index);
  bool LeftCap() const { return leftCap_; }
  bool Arrow() const { return arrow_; }
  bool RightCap() const { return rightCap_; }
  // Draws an image of a list on every slice of the glyph: placement 0 left (5 pixels in),
  // 1 right (5 pixels from the right), 2 centred; always centred vertically (never above 0).
  void DrawIcon(const TCustomImageList& images, int32_t index, int placement);
  // Builds the four slices at the given slice width (the glyph is four times as wide).
  void BuildGlyph(int32_t sliceWidth);

 protected:
  void Resize() override;

 private:
  int32_t iconIndex_ = -1;
  bool leftCap_, arrow_, rightCap_;
  int32_t builtWidth_ = -1;
};

}  // namespace dozo
