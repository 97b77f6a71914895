#pragma once
// Pop-up windows: frameless top-level windows that may stay above the others, and window shapes
// (only the pixels of a region belong to the window, the rest shows what lies below).
#include <span>

#include "GuiRegion.h"
#include "UiControls.h"

namespace dozo {

// Makes a control without a parent a pop-up window: no frame and no task-bar entry; with
// topMost it stays above the other windows. Call it before the window is first shown.
void SetPopupWindow(TWinControl& control, bool topMost);
bool IsTopMostWindow(const TWinControl& control);
// Raises a window above the others without activating it.
void BringWindowToFront(TWinControl& control);

// A rectangle with rounded corners of cornerWidth x cornerHeight (Right and Bottom exclusive).
TRegion CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                           int32_t cornerHeight);
// The pixels inside a polygon; winding fill counts every enclosed part, alternate every other.
TRegion CreatePolygonRgn(std::span<const TPoint> points, bool winding);

// The window's shape in window coordinates; nullptr gives the whole window back. With redraw the
// window is repainted.
void SetWindowRgn(TWinControl& control, const TRegion* region, bool redraw);
// The shape; false when the window has none.
bool GetWindowRgn(const TWinControl& control, TRegion& region);

}  // namespace dozo
