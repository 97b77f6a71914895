#pragma once
// Opaque window handles for this process's widgets, the way a host program and an embedded
// add-in exchange windows: a handle is a number handed out on first use, never a native window
// id and never reused, so a handle of a closed widget simply finds nothing. Main thread only.
#include <cstdint>

#include "GuiTypes.h"
#include "RtlStrings.h"

class QWidget;

namespace dozo {

using TWindowHandle = intptr_t;

// The widget's handle (0 for null); the same number for the widget's whole life.
TWindowHandle WindowHandleOf(QWidget* widget);
// The live widget of a handle, or null.
QWidget* WidgetOfWindowHandle(TWindowHandle handle);

constexpr uint32_t GW_HWNDNEXT = 2, GW_CHILD = 5;
// GW_CHILD: the top-most child window; GW_HWNDNEXT: the next sibling below in stacking order.
// 0 when there is none. Only widgets that are windows of their own parent count (no pop-ups).
TWindowHandle GetWindow(TWindowHandle window, uint32_t command);
// The window's title, or the text a label or button shows; at most maxCount - 1 bytes in the ANSI
// code page, zero-terminated. The number of bytes copied; 0 for an unknown handle.
int32_t GetWindowTextA(TWindowHandle window, char* buffer, int32_t maxCount);

constexpr TWindowHandle HWND_TOP = 0, HWND_BOTTOM = 1;
constexpr uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_SHOWWINDOW = 0x0040,
                   SWP_HIDEWINDOW = 0x0080;
// Moves, sizes, restacks (HWND_TOP / HWND_BOTTOM) and shows or hides the window. False for an
// unknown handle.
bool SetWindowPos(TWindowHandle window, TWindowHandle insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t flags);
// The client area: (0, 0, width, height). False for an unknown handle.
bool GetClientRect(TWindowHandle window, TRect* rect);
// Whether the window is shown: false for an unknown handle, a closed window or one inside a
// closed window.
bool IsWindowVisible(TWindowHandle window);

}  // namespace dozo
