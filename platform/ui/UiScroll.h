#pragma once
// Moving pixels inside an image: what window scrolling and the scrolling of a back buffer do.
#include <cstdint>

#include "GuiCanvas.h"
#include "GuiRegion.h"
#include "GuiTypes.h"

class QImage;

namespace dozo {

// Moves the pixels of area by (dx, dy); only pixels inside area change. Returns the part of area
// that no moved pixel covers (empty when nothing moved out of it).
TRegion ScrollImage(QImage& image, int32_t dx, int32_t dy, const TRect& area);

// The platform's DC scrolling on a canvas over an image: the pixels of scroll (clipped by clip)
// move by (dx, dy); update receives the uncovered region and updateRect its bounding box (either
// may be nullptr). False when the canvas has no image.
bool ScrollDC(TCanvas& canvas, int32_t dx, int32_t dy, const TRect& scroll, const TRect& clip,
              TRegion* update, TRect* updateRect);

}  // namespace dozo
