#pragma once
// Values of the window layer: shift states, mouse buttons, window messages with their numbers
// and argument packing, scroll-bar codes and scroll information, dialog codes, hit-test codes.
// Message numbers and codes keep the platform's values, so handlers written against them carry
// over one to one.
#include <cstdint>

#include "GuiTypes.h"
#include "RtlStrings.h"
#include "RtlTypInfo.h"

namespace dozo {

enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
DOZO_ENUM_NAMES(TShiftStateItem, "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble")
using TShiftState = TSet<TShiftStateItem>;
using enum TShiftStateItem;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

// A window message: its number, two arguments and the answer of the handler.
struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
  // Filled for keyboard, mouse and wheel messages: the modifier keys and buttons held when the
  // input arrived (the platform read them with a key-state call).
  TShiftState Shift;
};

// ---- argument packing ------------------------------------------------------------------------
constexpr uint16_t LoWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
constexpr intptr_t MakeLParam(int32_t lo, int32_t hi) {
  return static_cast<intptr_t>(int32_t((uint32_t(uint16_t(lo))) | (uint32_t(uint16_t(hi)) << 16)));
}
// Signed 16-bit coordinates of a mouse message (negative outside the window while captured).
constexpr int32_t PointX(intptr_t lParam) { return int16_t(uint16_t(uintptr_t(lParam) & 0xFFFF)); }
constexpr int32_t PointY(intptr_t lParam) { return int16_t(uint16_t((uintptr_t(lParam) >> 16) & 0xFFFF)); }
constexpr TPoint LParamPoint(intptr_t lParam) { return {PointX(lParam), PointY(lParam)}; }

// ---- message numbers -------------------------------------------------------------------------
namespace wm {
constexpr uint32_t WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                   WM_ENABLE = 0x000A, WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014,
                   WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F,
                   WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_SIZE = 0x0005,
                   WM_MOVE = 0x0003, WM_CONTEXTMENU = 0x007B, WM_NCHITTEST = 0x0084, WM_NCMOUSEMOVE = 0x00A0,
                   WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                   WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
                   WM_KEYLAST = 0x0108, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
                   WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                   WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
                   WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
                   WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
                   WM_CAPTURECHANGED = 0x0215, WM_GETDLGCODE = 0x0087, WM_COPY = 0x0301,
                   WM_USER = 0x0400;
// The control layer's own notifications; CM_BUTTONPRESSED keeps the number ($B018) that button
// groups broadcast.
constexpr uint32_t CM_BASE = 0xB000, CM_ACTIVATE = CM_BASE + 0, CM_ENABLEDCHANGED = CM_BASE + 12,
                   CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14,
                   CM_CURSORCHANGED = CM_BASE + 15, CM_TEXTCHANGED = CM_BASE + 18, CM_PARENTFONTCHANGED = CM_BASE + 17,
                   CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                   CM_VISIBLECHANGED = CM_BASE + 27, CM_HINTSHOW = CM_BASE + 48,
                   CM_DIALOGKEY = CM_BASE + 5, CM_DIALOGCHAR = CM_BASE + 6,
                   CM_SHOWINGCHANGED = CM_BASE + 21, CM_BUTTONPRESSED = CM_BASE + 24,
                   CM_MOUSEWHEEL = CM_BASE + 67;
}  // namespace wm
using namespace wm;

// Messages that carry user input; the input filter of a control drops exactly these while a
// worker thread owns the control: cursor and activation requests, non-client mouse moves, the
// keyboard messages, the scroll bars and the client-area mouse messages (wheel included).
constexpr bool IsUserInputMessage(uint32_t msg) {
  return msg == WM_SETCURSOR || msg == WM_MOUSEACTIVATE || msg == WM_NCMOUSEMOVE ||
         (msg >= WM_KEYDOWN && msg <= WM_KEYLAST) || msg == WM_HSCROLL || msg == WM_VSCROLL ||
         (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
}

// Mouse-message key flags (the low word of WParam).
namespace mk {
constexpr uint32_t LBUTTON = 0x1, RBUTTON = 0x2, SHIFT = 0x4, CONTROL = 0x8, MBUTTON = 0x10;
}
uint32_t ShiftToMouseKeys(TShiftState shift);

// WM_ACTIVATE states.
namespace wa {
constexpr uint32_t INACTIVE = 0, ACTIVE = 1, CLICKACTIVE = 2;
}

// Scroll-bar codes of WM_HSCROLL and WM_VSCROLL (the low word of WParam; the high word holds the
// 16-bit position of the thumb codes).
namespace sb {
constexpr uint32_t LINEUP = 0, LINELEFT = 0, LINEDOWN = 1, LINERIGHT = 1, PAGEUP = 2, PAGELEFT = 2,
                   PAGEDOWN = 3, PAGERIGHT = 3, THUMBPOSITION = 4, THUMBTRACK = 5, TOP = 6,
                   LEFT = 6, BOTTOM = 7, RIGHT = 7, ENDSCROLL = 8;
// Bars of SetScrollInfo.
constexpr int HORZ = 0, VERT = 1;
}  // namespace sb

// Scroll information: which members count (SIF_xxx), the range, the page and the position.
namespace sif {
constexpr uint32_t RANGE = 0x1, PAGE = 0x2, POS = 0x4, DISABLENOSCROLL = 0x8, TRACKPOS = 0x10,
                   ALL = RANGE | PAGE | POS | TRACKPOS;
}
struct TScrollInfo {
  uint32_t fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  uint32_t nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};

// Which scroll bars a control shows.
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// WM_GETDLGCODE answers: the keys the control wants for itself instead of the dialog navigation.
namespace dlgc {
constexpr uint32_t WANTARROWS = 0x1, WANTTAB = 0x2, WANTALLKEYS = 0x4, WANTCHARS = 0x80;
}

// WM_NCHITTEST answers.
namespace ht {
constexpr int32_t NOWHERE = 0, CLIENT = 1, CAPTION = 2, HSCROLL = 6, VSCROLL = 7, BORDER = 18,
                  TRANSPARENT = -1, BOTTOMRIGHT = 17;
}

// The hint request of CM_HINTSHOW (LParam points at it); a non-zero Result shows no hint.
struct THintInfo {
  WideString HintStr;
  TPoint CursorPos;  // client coordinates
  TPoint HintPos;    // screen coordinates where the hint shows
};

}  // namespace dozo
