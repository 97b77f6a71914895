#include "UiKeys.h"

#include <Qt>

namespace dozo {

uint16_t VirtualKeyFromQt(int qtKey, uint32_t qtModifiers) {
  const bool keypad = (qtModifiers & Qt::KeypadModifier) != 0;
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t(vk::NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
      case Qt::Key_Asterisk: return vk::MULTIPLY;
      case Qt::Key_Plus: return vk::ADD;
      case Qt::Key_Minus: return vk::SUBTRACT;
      case Qt::Key_Period: case Qt::Key_Comma: return vk::DECIMAL;
      case Qt::Key_Slash: return vk::DIVIDE;
      default: break;  // the keypad's navigation keys report as the main ones
    }
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(vk::F1 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Backspace: return vk::BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vk::TAB;
    case Qt::Key_Clear: return vk::CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return vk::RETURN;
    case Qt::Key_Shift: return vk::SHIFT;
    case Qt::Key_Control: return vk::CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return vk::MENU;
    case Qt::Key_Pause: return vk::PAUSE;
    case Qt::Key_CapsLock: return vk::CAPITAL;
    case Qt::Key_Escape: return vk::ESCAPE;
    case Qt::Key_Space: return vk::SPACE;
    case Qt::Key_PageUp: return vk::PRIOR;
    case Qt::Key_PageDown: return vk::NEXT;
    case Qt::Key_End: return vk::END;
    case Qt::Key_Home: return vk::HOME;
    case Qt::Key_Left: return vk::LEFT;
    case Qt::Key_Up: return vk::UP;
    case Qt::Key_Right: return vk::RIGHT;
    case Qt::Key_Down: return vk::DOWN;
    case Qt::Key_Print: return vk::SNAPSHOT;
    case Qt::Key_Insert: return vk::INSERT;
    case Qt::Key_Delete: return vk::DELETE_;
    case Qt::Key_Help: return vk::HELP;
    case Qt::Key_Meta: case Qt::Key_Super_L: return vk::LWIN;
    case Qt::Key_Menu: return vk::APPS;
    case Qt::Key_NumLock: return vk::NUMLOCK;
    case Qt::Key_ScrollLock: return vk::SCROLL;
    // Shifted digits: the digit key they sit on.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Punctuation keys, plain and shifted.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return vk::OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return vk::OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return vk::OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return vk::OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return vk::OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return vk::OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return vk::OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return vk::OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return vk::OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return vk::OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return vk::OEM_7;
    default: return 0;
  }
}

TShiftState ShiftStateFromQt(uint32_t qtModifiers, uint32_t qtButtons) {
  TShiftState s;
  if (qtModifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (qtModifiers & Qt::ControlModifier) s.Include(ssCtrl);
  if (qtModifiers & Qt::AltModifier) s.Include(ssAlt);
  if (qtButtons & Qt::LeftButton) s.Include(ssLeft);
  if (qtButtons & Qt::RightButton) s.Include(ssRight);
  if (qtButtons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

uint32_t DialogCodeMaskForKey(uint16_t key) {
  switch (key) {
    case vk::TAB: return dlgc::WANTTAB;
    case vk::LEFT: case vk::RIGHT: case vk::UP: case vk::DOWN: return dlgc::WANTARROWS;
    case vk::RETURN: case vk::ESCAPE: return dlgc::WANTALLKEYS;
    default: return 0;
  }
}

uint32_t ShiftToMouseKeys(TShiftState shift) {
  uint32_t k = 0;
  if (shift.Contains(ssLeft)) k |= mk::LBUTTON;
  if (shift.Contains(ssRight)) k |= mk::RBUTTON;
  if (shift.Contains(ssMiddle)) k |= mk::MBUTTON;
  if (shift.Contains(ssShift)) k |= mk::SHIFT;
  if (shift.Contains(ssCtrl)) k |= mk::CONTROL;
  return k;
}

}  // namespace dozo
