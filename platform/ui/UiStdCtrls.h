#pragma once
// The standard controls over Qt's widgets: button, bitmap button, edit (with a password
// character), check box, radio button, label, combo box, panel, progress bar, status bar with
// panels, tool bar with buttons; and the clipboard. Controls with an Action keep its caption,
// enabled, checked and visible state and execute it when clicked.
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiGraphic.h"
#include "UiActions.h"
#include "UiForms.h"
#include "UiImgList.h"

class QImage;

namespace dozo {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The form a control lies on (the top of its parents, when that is a form), or nullptr.
TForm* GetParentForm(TWinControl* control);

// A standard control with an action link: the link copies the action's state into the control.
class TActionControl : public TWinControl {
  DOZO_CLASS(TActionControl, TWinControl)
 public:
  TAction* Action() const { return link_.Action(); }
  void SetAction(TAction* action) { link_.SetAction(action); }
  const WideString& Caption() const { return Text(); }
  void SetCaption(const WideString& caption) { SetText(caption); }

 protected:
  TActionControl(TComponent* owner, QWidget* widget);
  // Copies the action's state; controls with a checked state override it.
  virtual void ActionChanged(TAction& action);
  // The click of a linked control executes the action instead of OnClick.
  void Click() override;
  void DefaultHandler(TMessage& message) override;
  // The caption reached the control's Text; show it in the widget.
  virtual void TextChanged() {}

 private:
  TClientActionLink link_;
};

class TButton : public TActionControl {
  DOZO_CLASS(TButton, TActionControl)
 public:
  explicit TButton(TComponent* owner = nullptr);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  // Enter clicks the default button of a form, Escape its cancel button.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  // A scripted press: what a click with the mouse does.
  void Click() override;

 protected:
  void WndProc(TMessage& message) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void TextChanged() override;

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false, cancel_ = false;
};

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A button with a glyph beside its caption.
class TBitBtn : public TButton {
  DOZO_CLASS(TBitBtn, TButton)
 public:
  explicit TBitBtn(TComponent* owner = nullptr) : TButton(owner) {}
  const TBitmap& Glyph() const { return glyph_; }
  void SetGlyph(const TBitmap& glyph);
  TBitBtnKind Kind() const { return kind_; }
  // A stock kind brings its caption and modal result.
  void SetKind(TBitBtnKind kind);

 private:
  TBitmap glyph_;
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};

class TEdit : public TActionControl {
  DOZO_CLASS(TEdit, TActionControl)
 public:
  explicit TEdit(TComponent* owner = nullptr);
  // The text typed or set (the same as Text()).
  WideString EditText() const;
  void SetEditText(const WideString& text);
  // Shown instead of every character when not 0.
  char16_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char16_t c);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int32_t MaxLength() const;
  void SetMaxLength(int32_t v);
  void SelectAll();
  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;

 private:
  char16_t passwordChar_ = 0;
  bool settingText_ = false;
};

class TCheckBox : public TActionControl {
  DOZO_CLASS(TCheckBox, TActionControl)
 public:
  explicit TCheckBox(TComponent* owner = nullptr);
  bool Checked() const;
  void SetChecked(bool v);
  // A click toggles the check and fires OnClick.
  void Click() override;

 protected:
  TCheckBox(TComponent* owner, QWidget* widget);
  void ActionChanged(TAction& action) override;
  void TextChanged() override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
};

class TRadioButton : public TCheckBox {
  DOZO_CLASS(TRadioButton, TCheckBox)
 public:
  explicit TRadioButton(TComponent* owner = nullptr);
  // Checking one unchecks the radio buttons of the same parent.
  void Click() override;
};

class TLabel : public TActionControl {
  DOZO_CLASS(TLabel, TActionControl)
 public:
  explicit TLabel(TComponent* owner = nullptr);
  // Long captions break into lines at the label's width.
  bool WordWrap() const;
  void SetWordWrap(bool value);
  // Where the text sits across the label (word-wrapped text starts at the top, else it is
  // centred vertically).
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);

 protected:
  void TextChanged() override;
  void FontChanged() override;

 private:
  void ApplyAlignment();
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TActionControl {
  DOZO_CLASS(TComboBox, TActionControl)
 public:
  explicit TComboBox(TComponent* owner = nullptr);
  void SetStyle(TComboBoxStyle style);
  int ItemCount() const;
  WideString Items(int index) const;
  void AddItem(const WideString& text);
  void ClearItems();
  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 selects nothing
  // The text shown: the edited text of a drop-down box, else the selected item's.
  WideString ComboText() const;
  void SetComboText(const WideString& text);
  // Opens and closes the list as the user's click does (OnDropDown before it shows, OnCloseUp
  // after it closed).
  void DropDown();
  void CloseUp();
  bool DroppedDown() const;
  TNotifyEvent OnChange, OnDropDown, OnCloseUp;

 private:
  friend class TComboBoxWidget;
  bool dropped_ = false;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A painted container with an optional caption and bevels.
class TPanel : public TCustomControl {
  DOZO_CLASS(TPanel, TCustomControl)
 public:
  explicit TPanel(TComponent* owner = nullptr);
  const WideString& Caption() const { return Text(); }
  void SetCaption(const WideString& c);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  int32_t BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int32_t w);

 protected:
  void Paint() override;

 private:
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  int32_t borderWidth_ = 0;
};

class TProgressBar : public TActionControl {
  DOZO_CLASS(TProgressBar, TActionControl)
 public:
  explicit TProgressBar(TComponent* owner = nullptr);
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  int32_t Position() const { return position_; }
  // Kept within Min..Max.
  void SetPosition(int32_t p);
  void SetRange(int32_t min, int32_t max);
  void StepIt();
  int32_t Step = 10;

 private:
  void Apply();
  int32_t min_ = 0, max_ = 100, position_ = 0;
};

// A status bar with panels of fixed widths (the last one takes the rest).
class TStatusBar : public TCustomControl {
  DOZO_CLASS(TStatusBar, TCustomControl)
 public:
  struct TStatusPanel {
    WideString Text;
    int32_t Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
  };
  explicit TStatusBar(TComponent* owner = nullptr);
  int PanelCount() const { return int(panels_.size()); }
  TStatusPanel& Panels(int index);
  TStatusPanel& AddPanel();
  void SetPanelText(int index, const WideString& text);
  // The text shown across the whole bar when SimplePanel is on.
  bool SimplePanel = false;
  WideString SimpleText;
  // The rectangle of a panel in client coordinates.
  TRect PanelRect(int index) const;
  // Draws a panel itself instead of its text.
  std::function<void(TStatusBar* sender, TCanvas& canvas, int panel, const TRect& rect)> OnDrawPanel;

 protected:
  void Paint() override;

 private:
  std::vector<TStatusPanel> panels_;
};

class TToolBar;

// A tool button: caption, image of the bar's image list, down state, and an action link.
class TToolButton : public TActionControl {
  DOZO_CLASS(TToolButton, TActionControl)
 public:
  explicit TToolButton(TComponent* owner = nullptr);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t i);
  bool Down() const;
  void SetDown(bool v);
  bool Grouped = false;
  bool AutoCheck = false;
  void Click() override;

 protected:
  void ActionChanged(TAction& action) override;
  void TextChanged() override;

 private:
  friend class TToolBar;
  void UpdateIcon();
  int32_t imageIndex_ = -1;
};

class TToolBar : public TCustomControl {
  DOZO_CLASS(TToolBar, TCustomControl)
 public:
  explicit TToolBar(TComponent* owner = nullptr);
  ~TToolBar() override;
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  // Places the buttons (children) side by side.
  void Arrange();
  int32_t ButtonWidth = 23, ButtonHeight = 22;

 private:
  TCustomImageList* images_ = nullptr;
  TChangeLink imagesLink_;
};

// The clipboard: text, HTML and images.
class TClipboard {
 public:
  WideString AsText() const;
  void SetAsText(const WideString& text);
  bool HasText() const;
  // HTML with its plain-text alternative.
  void SetHtml(const WideString& html, const WideString& plainText);
  WideString Html() const;
  bool HasHtml() const;
  void SetImage(const TGraphic& picture);
  bool HasImage() const;
  // The image, or an empty bitmap.
  TBitmap Image() const;
  void Clear();
};
TClipboard& Clipboard();

}  // namespace dozo
