#pragma once
// A panel that can cast a 4-px black drop shadow along its right and bottom edges, offset 4 px
// from the top-right and bottom-left corners.
#include "UiStdCtrls.h"

namespace dozo {

constexpr int32_t kShadowSize = 4;

class TShadowedPanel : public TPanel {
  DOZO_CLASS(TShadowedPanel, TPanel)
 public:
  // Not visible until shown; no shadow.
  explicit TShadowedPanel(TComponent* owner = nullptr);
  // Builds the two shadow strips (owned by this panel's owner) and shows them when the shadow is
  // on.
  void CreateShadow();
  bool Shadow() const { return shadow_; }
  void SetShadow(bool value);
  TPanel* RightStrip() const { return right_; }
  TPanel* BottomStrip() const { return bottom_; }

 private:
  TPanel* Strip(TWinControl* parent, TAlign align, int32_t size, TColor color);
  bool shadow_ = false;
  TPanel* right_ = nullptr;
  TPanel* bottom_ = nullptr;
};

}  // namespace dozo
