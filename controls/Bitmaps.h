#pragma once
// Raw bitmap operations for transparent drawing: monochrome masks made from a colour, masks
// applied to a bitmap, and the two-step mask-then-paint copy onto a canvas.
#include <cstdint>

#include "GuiCanvas.h"
#include "GuiGraphic.h"
#include "GuiTypes.h"

namespace dozo {

// A copy of the bitmap's pixels.
TBitmap CopyBitmap(const TBitmap& bitmap);
// A black-and-white bitmap of the same size: white where the bitmap has the colour, black
// elsewhere. A system colour is resolved first.
TBitmap CreateMaskBitmap(const TBitmap& bitmap, TColor color);
// bitmap := bitmap AND mask (with invert: AND NOT mask, so the mask's white pixels turn black).
void ApplyMaskBitmap(TBitmap& bitmap, const TBitmap& mask, bool invert);
// With a mask: the mask goes on with SRCAND and then the bitmap with SRCPAINT, so the pixels
// under the mask's white stay as they were (the bitmap must be black there). Without a mask the
// bitmap is copied. The source part is stretched to dest when stretch is set, else copied at
// its own size to dest's top-left corner.
void DrawBitmapTransparent(const TBitmap& bitmap, const TBitmap* mask, const TRect& source, bool stretch,
                           const TRect& dest, TCanvas& canvas);
// Width and height of a graphic that is a bitmap; 0 x 0 for anything else or nullptr.
TSize GetBitmapSize(const TGraphic* graphic);

}  // namespace dozo
