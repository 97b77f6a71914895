#pragma once
// An edit for a floating-point value with a spin button: range, step, precision and a unit
// suffix shown after the number.
#include <cstdint>

#include "UiExtCtrls.h"
#include "UiStdCtrls.h"

namespace dozo {

class TobCustomRealEdit : public TEdit {
  DOZO_CLASS(TobCustomRealEdit, TEdit)
 public:
  explicit TobCustomRealEdit(TComponent* owner = nullptr);

  // The text without the first occurrence of the suffix, trimmed; an empty text reads as the
  // larger of MinValue and 0, a text that is not a number as the value held on focus entry.
  double Value() const;
  // Clamps the value and shows it with Precision decimals and the suffix.
  void SetValue(double value);
  double MinValue() const { return minValue_; }
  void SetMinValue(double v) { minValue_ = v; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double v) { maxValue_ = v; }
  double Increment() const { return increment_; }
  void SetIncrement(double v) { increment_ = v; }
  // Both take effect at the next write of the value.
  uint8_t Precision() const { return precision_; }
  void SetPrecision(uint8_t p);
  const WideString& PostfixStr() const { return postfix_; }
  void SetPostfixStr(const WideString& s);
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool v) { editorEnabled_ = v; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  TSpinButton* Button() const { return button_; }

  // Equal bounds mean no range: the value is kept as it is.
  double CheckValue(double value) const;
  // Whether a typed character is taken.
  virtual bool IsValidChar(char16_t key) const;
  // Spin by one Increment; a read-only edit beeps instead.
  void UpClick();
  void DownClick();
  // Clipboard commands: carried out only while the editor is enabled and not read-only.
  void PasteFromClipboard();
  void CutToClipboard();
  // The smallest height the font allows.
  int32_t MinHeight() const;

 protected:
  virtual void Beep();
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

 private:
  void PlaceButton();
  bool CanEditText() const { return editorEnabled_ && !ReadOnly(); }
  TSpinButton* button_;
  double minValue_ = 0, maxValue_ = 1000, increment_ = 0.1;
  double focusValue_ = 0;
  uint8_t precision_ = 2;
  WideString postfix_;
  bool editorEnabled_ = true;
  bool autoSelect_ = true;
  bool sizing_ = false;
};

class TobRealEdit : public TobCustomRealEdit {
  DOZO_CLASS(TobRealEdit, TobCustomRealEdit)
 public:
  using TobCustomRealEdit::TobCustomRealEdit;
};

}  // namespace dozo
