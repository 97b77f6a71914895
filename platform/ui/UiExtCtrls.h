#pragma once
// Further standard controls: image, memo, list box, spin button, scroll box, splitter and frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiGraphic.h"
#include "UiStdCtrls.h"

namespace dozo {

// Shows a picture: at its size (AutoSize), centred, or stretched over the control.
class TImage : public TCustomControl {
  DOZO_CLASS(TImage, TCustomControl)
 public:
  explicit TImage(TComponent* owner = nullptr);
  TPicture& Picture() { return picture_; }
  // Call after changing the picture: repaints and, with AutoSize, takes its size.
  void PictureChanged();
  bool AutoSize = false, Center = false, Stretch = false;

 protected:
  void Paint() override;

 private:
  TPicture picture_;
};

// Multi-line text; Lines are the text split at line ends.
class TMemo : public TActionControl {
  DOZO_CLASS(TMemo, TActionControl)
 public:
  explicit TMemo(TComponent* owner = nullptr);
  std::vector<WideString> Lines() const;
  void SetLines(const std::vector<WideString>& lines);
  WideString MemoText() const;
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  // Selects the whole text; the selected text ("" when nothing is selected).
  void SelectAll();
  WideString SelText() const;
  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;

 private:
  bool setting_ = false;
};

class TListBox : public TActionControl {
  DOZO_CLASS(TListBox, TActionControl)
 public:
  explicit TListBox(TComponent* owner = nullptr);
  int ItemCount() const;
  WideString Items(int index) const;
  void AddItem(const WideString& text);
  void ClearItems();
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 selects nothing
  bool MultiSelect() const;
  void SetMultiSelect(bool v);
  bool Selected(int index) const;
  void SetSelected(int index, bool v);
  // The user changed the selection.
  TNotifyEvent OnSelectionChange;
};

// Two arrow buttons, up above down; a press clicks once, holding it repeats.
class TSpinButton : public TCustomControl {
  DOZO_CLASS(TSpinButton, TCustomControl)
 public:
  explicit TSpinButton(TComponent* owner = nullptr);
  TNotifyEvent OnUpClick, OnDownClick;
  uint32_t RepeatDelay = 400, RepeatInterval = 100;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void WndProc(TMessage& message) override;

 private:
  void Fire();
  int pressed_ = 0;  // 0 none, 1 up, 2 down
};

// A container whose client (the content control) scrolls when it is larger than the box.
class TScrollBox : public TActionControl {
  DOZO_CLASS(TScrollBox, TActionControl)
 public:
  explicit TScrollBox(TComponent* owner = nullptr);
  ~TScrollBox() override;
  // The control that holds the box's children; its size is the scrolled area.
  TCustomControl* Content() const { return content_; }
  void SetContentSize(int32_t width, int32_t height);
  TPoint ScrollPos() const;
  void ScrollInView(TWinControl* control);
  // With automatic scrolling (the default) the content keeps its own size and scroll bars show
  // when it is larger than the box; without, the content always fills the box and the box shows
  // no scroll bars (what it holds scrolls itself).
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool on);
  // The sunken frame around the box (on by default).
  bool BorderVisible() const;
  void SetBorderVisible(bool on);

 private:
  TCustomControl* content_;
  bool autoScroll_ = true;
};

// A bar between two controls: dragging it resizes Control (the one before it) and moves the
// bar; OnMoved tells the new size.
class TSplitter : public TCustomControl {
  DOZO_CLASS(TSplitter, TCustomControl)
 public:
  explicit TSplitter(TComponent* owner = nullptr);
  // Vertical splitters resize Control's width, horizontal ones its height.
  bool Vertical = true;
  TWinControl* Control = nullptr;
  int32_t MinSize = 30;
  TNotifyEvent OnMoved;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void Paint() override;

 private:
  bool dragging_ = false;
  int32_t startPos_ = 0, startSize_ = 0;
};

// A reusable panel of controls placed on forms; without a parent its owner becomes its parent.
class TFrame : public TCustomControl {
  DOZO_CLASS(TFrame, TCustomControl)
 public:
  explicit TFrame(TComponent* owner = nullptr);
};

}  // namespace dozo
