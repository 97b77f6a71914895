#pragma once
// A two-colour gradient from left to right, painted one pixel column at a time.
#include <cstdint>

#include "GuiCanvas.h"

namespace dozo {

class TqelBackGround {
 public:
  TColor StartColor() const { return start_; }
  void SetStartColor(TColor c);
  TColor EndColor() const { return end_; }
  void SetEndColor(TColor c);
  void Assign(const TqelBackGround& source);
  // The colour of a column at percentage p (0..100) of the way.
  TColor ColorAt(int32_t percent) const;
  // Paints the part rect of the gradient that spans full at (x, y) of canvas; buffered, through
  // an off-screen bitmap.
  void Paint(TCanvas& canvas, int32_t x, int32_t y, bool buffered, const TRect& rect, const TRect& full) const;

 private:
  void Derive();
  TColor start_ = 0xFFFFFF, end_ = 0;
  int32_t r_ = 255, g_ = 255, b_ = 255, dr_ = -255, dg_ = -255, db_ = -255;
};

}  // namespace dozo
