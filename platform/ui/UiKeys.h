#pragma once
// Virtual-key codes and their translation from Qt key events. Keys are reported as a US keyboard
// reports them: the key's code plus the shift state, so Shift+8 is '8' with ssShift whatever
// character Qt made of it, and the numeric keypad has codes of its own.
#include <cstdint>

#include "UiTypes.h"

class QKeyEvent;

namespace dozo {

namespace vk {
constexpr uint16_t BACK = 0x08, TAB = 0x09, CLEAR = 0x0C, RETURN = 0x0D, SHIFT = 0x10,
                   CONTROL = 0x11, MENU = 0x12, PAUSE = 0x13, CAPITAL = 0x14, ESCAPE = 0x1B,
                   SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24, LEFT = 0x25,
                   UP = 0x26, RIGHT = 0x27, DOWN = 0x28, SNAPSHOT = 0x2C, INSERT = 0x2D,
                   DELETE_ = 0x2E, HELP = 0x2F, LWIN = 0x5B, APPS = 0x5D, NUMPAD0 = 0x60,
                   MULTIPLY = 0x6A, ADD = 0x6B, SEPARATOR = 0x6C, SUBTRACT = 0x6D, DECIMAL = 0x6E,
                   DIVIDE = 0x6F, F1 = 0x70, NUMLOCK = 0x90, SCROLL = 0x91, OEM_1 = 0xBA,
                   OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD, OEM_PERIOD = 0xBE,
                   OEM_2 = 0xBF, OEM_3 = 0xC0, OEM_4 = 0xDB, OEM_5 = 0xDC, OEM_6 = 0xDD,
                   OEM_7 = 0xDE;
}  // namespace vk

// The virtual-key code of a Qt key (Qt::Key) with its modifiers (Qt::KeyboardModifiers, for the
// keypad flag); 0 for a key without one.
uint16_t VirtualKeyFromQt(int qtKey, uint32_t qtModifiers);
// The shift state of Qt modifiers and mouse buttons (Qt::KeyboardModifiers, Qt::MouseButtons).
TShiftState ShiftStateFromQt(uint32_t qtModifiers, uint32_t qtButtons = 0);
// The dialog-code bit that decides whether a key reaches the control when a dialog key handler
// could take it: WANTTAB for Tab, WANTARROWS for the arrows, WANTALLKEYS for Return and Escape;
// 0 for every other key (those always reach the control).
uint32_t DialogCodeMaskForKey(uint16_t key);

}  // namespace dozo
