#include "RealSpin.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

#include "GuiText.h"
#include "RtlFormat.h"
#include "RtlFormatSettings.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "UiKeys.h"
#include "UiSystem.h"

namespace dozo {

DOZO_CLASS_IMPL(TobCustomRealEdit) {}
DOZO_CLASS_IMPL(TobRealEdit) {}

namespace {
QLineEdit* LineOf(const TobCustomRealEdit* e) { return static_cast<QLineEdit*>(e->Widget()); }
constexpr int32_t kButtonWidth = 15, kButtonHeight = 17;
}  // namespace

TobCustomRealEdit::TobCustomRealEdit(TComponent* owner) : TEdit(owner), button_(new TSpinButton(this)) {
  button_->SetBounds(0, 0, kButtonWidth, kButtonHeight);
  button_->SetParent(this);
  button_->SetTabStop(false);
  button_->OnUpClick = [this](TObject*) { UpClick(); };
  button_->OnDownClick = [this](TObject*) { DownClick(); };
  SetBounds(Left(), Top(), 80, Height());
  SetValue(0);
  PlaceButton();
}

double TobCustomRealEdit::CheckValue(double value) const {
  if (maxValue_ == minValue_) return value;
  if (value < minValue_) return minValue_;
  if (value > maxValue_) return maxValue_;
  return value;
}

double TobCustomRealEdit::Value() const {
  WideString text = EditText();
  if (!postfix_.empty()) {
    const size_t at = text.find(postfix_);
    if (at != WideString::npos) text.erase(at, postfix_.size());
  }
  text = Trim(text);
  if (text.empty()) return std::max(minValue_, 0.0);
  double v = focusValue_;
  if (!TryStrToFloat(std::u16string_view(text), v)) return focusValue_;
  return v;
}

void TobCustomRealEdit::SetValue(double value) {
  const double v = CheckValue(value);
  const WideString pattern = u"%." + IntToStrW(precision_) + u"f";
  SetEditText(postfix_.empty() ? Format(std::u16string_view(pattern), {v})
                               : Format(std::u16string_view(pattern + u" %s"), {v, postfix_}));
}

void TobCustomRealEdit::SetPrecision(uint8_t p) {
  if (p == precision_) return;
  precision_ = p;
  Invalidate();
}

void TobCustomRealEdit::SetPostfixStr(const WideString& s) {
  if (s == postfix_) return;
  postfix_ = s;
  Invalidate();
}

bool TobCustomRealEdit::IsValidChar(char16_t key) const {
  bool ok;
  if (key == DefaultFormatSettings().DecimalSeparator)
    ok = precision_ > 0;
  else
    ok = key == u'+' || key == u'-' || (key >= u'0' && key <= u'9') || (key < 32 && key != 13);
  if (!editorEnabled_ && (key == 8 || key >= 32)) ok = false;
  return ok;
}

void TobCustomRealEdit::Beep() { QApplication::beep(); }

void TobCustomRealEdit::UpClick() {
  if (ReadOnly()) {
    Beep();
    return;
  }
  SetValue(Value() + increment_);
}

void TobCustomRealEdit::DownClick() {
  if (ReadOnly()) {
    Beep();
    return;
  }
  SetValue(Value() - increment_);
}

void TobCustomRealEdit::PasteFromClipboard() {
  if (CanEditText()) LineOf(this)->paste();
}

void TobCustomRealEdit::CutToClipboard() {
  if (CanEditText()) LineOf(this)->cut();
}

void TobCustomRealEdit::KeyDown(uint16_t& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl), sh = shift.Contains(ssShift);
  if (key == vk::UP) {
    UpClick();
    key = 0;
  } else if (key == vk::DOWN) {
    DownClick();
    key = 0;
  } else if (key == vk::ESCAPE) {
    if (LineOf(this)->isModified()) LineOf(this)->undo();
  } else if ((ctrl && (key == 'V' || key == 'X')) || (sh && (key == vk::INSERT || key == vk::DELETE_))) {
    // The widget's own clipboard keys would bypass the editor switch.
    if (key == 'V' || key == vk::INSERT)
      PasteFromClipboard();
    else
      CutToClipboard();
    key = 0;
  }
  if (key) TEdit::KeyDown(key, shift);
}

void TobCustomRealEdit::KeyPress(char16_t& key) {
  if (!IsValidChar(key)) {
    key = 0;
    Beep();
  }
  if (key) TEdit::KeyPress(key);
}

void TobCustomRealEdit::DoEnter() {
  if (autoSelect_ && !(QApplication::mouseButtons() & Qt::LeftButton)) SelectAll();
  focusValue_ = Value();
  TEdit::DoEnter();
}

void TobCustomRealEdit::DoExit() {
  try {
    SetValue(Value());
  } catch (const EConvertError&) {
    SetFocus();
    throw;
  }
  TEdit::DoExit();
}

int32_t TobCustomRealEdit::MinHeight() const {
  TCanvas measure;
  measure.SetFont(Font());
  const int32_t own = measure.TextHeight(u"0");
  TFont system;
  measure.SetFont(system);
  const int32_t sys = measure.TextHeight(u"0");
  return own + std::min(sys, own) / 4 + 4 * GetSystemMetrics(sm::CYBORDER) + 2;
}

void TobCustomRealEdit::Resize() {
  if (!sizing_ && Height() < MinHeight()) {
    sizing_ = true;
    SetHeight(MinHeight());
    sizing_ = false;
  }
  PlaceButton();
  TEdit::Resize();
}

void TobCustomRealEdit::PlaceButton() {
  if (!button_) return;
  const int32_t left = Width() - kButtonWidth - 5;
  button_->SetBounds(left, 0, kButtonWidth, std::max(0, Height() - 3));
  // The text ends two pixels before the button.
  LineOf(this)->setTextMargins(0, 0, std::max(0, Width() - left + 2), 0);
}

}  // namespace dozo
