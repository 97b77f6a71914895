#pragma once
// System metrics, the double-click time and the cursor kinds, with fixed values for a light
// desktop so that layouts and golden images do not depend on the machine. The system colours
// are the fixed palette of the drawing layer (GetSysColor, ColorToRGB in GuiTypes.h).
#include <cstdint>

namespace dozo {

// GetSystemMetrics indexes, numbered as the platform numbered them.
namespace sm {
constexpr int CXSCREEN = 0, CYSCREEN = 1, CXVSCROLL = 2, CYHSCROLL = 3, CYCAPTION = 4,
              CXBORDER = 5, CYBORDER = 6, CXDLGFRAME = 7, CYDLGFRAME = 8, CYVTHUMB = 9,
              CXHTHUMB = 10, CXICON = 11, CYICON = 12, CXCURSOR = 13, CYCURSOR = 14, CYMENU = 15,
              CYVSCROLL = 20, CXHSCROLL = 21, CXDOUBLECLK = 36, CYDOUBLECLK = 37,
              CXFRAME = 32, CYFRAME = 33, CXEDGE = 45, CYEDGE = 46, CXSMICON = 49, CYSMICON = 50,
              CYSMCAPTION = 51, CXDRAG = 68, CYDRAG = 69;
}  // namespace sm

// The metric; 0 for an index not in the table. The screen size is the primary screen's when a
// Qt application exists, else 1024 x 768.
int GetSystemMetrics(int index);
// Milliseconds within which a second press counts as a double click.
uint32_t GetDoubleClickTime();

// Cursor kinds, numbered as the class library numbered them (0 the control's default).
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                  crHandPoint = -21, crSizeAll = -22;
// The Qt cursor shape (Qt::CursorShape) of a cursor kind; the arrow for an unknown one.
int QtCursorShape(TCursor cursor);

}  // namespace dozo
