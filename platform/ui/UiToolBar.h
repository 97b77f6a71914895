#pragma once
// A flat tool-bar of painted buttons. A button shows an image of the bar's image list and a
// caption, follows its action, and may have a drop-down part: a strip at its right (at its
// bottom on a vertical bar) that drops its menu down; a button without an own click drops the
// menu from anywhere. Buttons are placed left to right; those marked AtRight line up from the
// bar's right end.
#include <cstdint>

#include "UiActions.h"
#include "UiControls.h"
#include "UiImgList.h"
#include "UiMenus.h"

namespace dozo {

class TToolBarRow;

class TDropDownToolButton : public TCustomControl {
  DOZO_CLASS(TDropDownToolButton, TCustomControl)
 public:
  explicit TDropDownToolButton(TComponent* owner = nullptr);
  ~TDropDownToolButton() override;

  const WideString& Caption() const { return Text(); }
  void SetCaption(const WideString& caption);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  TAction* Action() const { return link_.Action(); }
  void SetAction(TAction* action) { link_.SetAction(action); }

  TPopupMenu* DropDownMenu = nullptr;  // not owned
  // Whether the button has a drop-down part.
  bool DropDownButton() const { return dropDownButton_; }
  void SetDropDownButton(bool value);
  static constexpr int32_t kDropDownStrip = 12;
  // The drop-down strip (empty without a drop-down part).
  TRect DropDownRect() const;
  // The bar lies vertically: the strip is at the bottom.
  bool VerticalBar = false;
  // A click on the button's face drops the menu down too (a menu-only button).
  bool MenuOnClick = false;
  bool AtRight = false;
  // Off: only the image shows (the caption stays for hints and readers).
  bool ShowCaption = true;
  // On: the button keeps its own image when its action changes (an action of another list,
  // whose image indexes are not the bar's).
  bool KeepImage = false;
  bool Hot() const { return hot_; }
  // Drawn pressed (a checked action's button).
  bool Down() const { return down_; }
  void SetDown(bool value);

  // Drops the menu down under the button: OnDropDown first (it may fill the menu), then the
  // menu's popup at the button's bottom left, in screen coordinates.
  void DropDown();
  // What a press on the drop-down strip or a click does, for code that stands in for the mouse.
  void ClickDropDownPart() { DropDown(); }
  void Click() override;

  TNotifyEvent OnDropDown;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EnabledChanged() override;
  void FontChanged() override;
  // Called after the button's face was painted, for owners that draw more over it.
  virtual void AfterPaint(TCanvas& canvas) {}
  TCustomImageList* BarImages() const;

 private:
  void ActionChange(TAction& action);
  int32_t imageIndex_ = -1;
  bool dropDownButton_ = false;
  bool hot_ = false;
  bool down_ = false;
  bool pressInStrip_ = false;
  TClientActionLink link_;
};

class TToolBarRow : public TCustomControl {
  DOZO_CLASS(TToolBarRow, TCustomControl)
 public:
  explicit TToolBarRow(TComponent* owner = nullptr);
  ~TToolBarRow() override;
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  // Places the visible child controls side by side with Spacing between them, each vertically
  // centred; AtRight buttons from the right end. The width of the row itself is kept.
  void Arrange();
  int32_t Spacing = 2;
  int32_t Margin = 2;

 protected:
  void Resize() override;
  void Paint() override;

 private:
  TCustomImageList* images_ = nullptr;
  TChangeLink imagesLink_;
};

}  // namespace dozo
