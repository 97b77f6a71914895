#pragma once
// The side bar's strip of tabs: one glyph button per tab, in one group, laid out side by side
// with widths proportional to the captions or equal, the caption font shrinking (down to 6
// points) until the captions fit.
#include <cstdint>
#include <vector>

#include "OB_Buttons.h"
#include "UiControls.h"

namespace dozo {

class TobDSATabControl : public TCustomControl {
  DOZO_CLASS(TobDSATabControl, TCustomControl)
 public:
  static constexpr int32_t kMinFontSize = 6;
  explicit TobDSATabControl(TComponent* owner = nullptr);

  // Returns the new tab's index; the first tab added is down.
  int AddTab(const WideString& caption);
  int TabCount() const { return int(buttons_.size()); }
  TobButton* Buttons(int index) const { return buttons_.at(size_t(index)); }
  bool TabVisible(int index) const;
  void SetTabVisible(int index, bool visible);
  // The first tab whose button is down, -1 when none.
  int ActiveTab() const;
  void SetActiveTab(int index);
  bool ProportionalWidths() const { return proportional_; }
  void SetProportionalWidths(bool value);
  // The caption font size the last layout chose.
  int32_t CaptionFontSize() const { return fontSize_; }
  void LayoutTabs();

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void Paint() override;

 private:
  TBitmap TabGlyph(int32_t width) const;
  std::vector<TobButton*> buttons_;
  bool proportional_ = true;
  bool layingOut_ = false;
  int32_t fontSize_ = 10;
};

}  // namespace dozo
