#include "OB_GridRes.h"

#include <deque>
#include <mutex>
#include <string>

#include "GuiCanvas.h"
#include "GuiText.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "RtlSystem.h"

namespace dozo {

namespace {
std::deque<std::string>& Store() {
  static std::deque<std::string> bytes;
  return bytes;
}

constexpr TColor kBack = 0xFFFFFF;

void Register(const char16_t* name, TBitmap& b) {
  const TBytes bmp = b.SaveToBytes();
  Store().emplace_back(bmp.begin(), bmp.end());
  RegisterResource(kMainModule, u"BITMAP", name, Store().back());
}

// A 9 x 9 box with a minus, and with the vertical stroke a plus.
TBitmap PlusMinus(bool plus) {
  TBitmap b(9, 9);
  TCanvas& c = b.Canvas();
  c.FillRectWith(TRect{0, 0, 9, 9}, kBack);
  c.Pen().SetColor(0x808080);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Rectangle(0, 0, 9, 9);
  c.Pen().SetColor(0);
  c.MoveTo(2, 4);
  c.LineTo(7, 4);
  if (plus) {
    c.MoveTo(4, 2);
    c.LineTo(4, 7);
  }
  return b;
}

// The drop-down arrow of a header button: a small downward triangle; the filtered form is
// blue on a transparent (black) ground.
TBitmap Arrow(bool filtered) {
  TBitmap b(7, 4);
  TCanvas& c = b.Canvas();
  const TColor ground = filtered ? 0 : kBack;
  const TColor ink = filtered ? 0xFF0000 : 0;
  c.FillRectWith(TRect{0, 0, 7, 4}, ground);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = y; x < 7 - y; ++x) c.SetPixel(x, y, ink);
  return b;
}

// Sort marks, drawn as a mask and an image: the "back" form is the triangle in black on white
// (ANDed onto the caption, it cuts the shape out), the plain form the triangle in its colour on
// black (ORed into the cut-out).
TBitmap SortMark(bool ascending, bool back) {
  TBitmap b(8, 7);
  TCanvas& c = b.Canvas();
  c.FillRectWith(TRect{0, 0, 8, 7}, back ? kBack : TColor(0));
  const TColor ink = back ? 0 : 0x606060;
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t y = ascending ? 1 + row : 5 - row;
    for (int32_t x = 3 - row; x <= 4 + row; ++x) c.SetPixel(x, y, ink);
  }
  return b;
}

// Two 16 x 16 halves: a funnel with a red cross, normal and hot (on a light ground).
TBitmap ClearFilters() {
  TBitmap b(32, 16);
  TCanvas& c = b.Canvas();
  for (int half = 0; half < 2; ++half) {
    const int32_t ox = half * 16;
    c.FillRectWith(TRect{ox, 0, ox + 16, 16}, half == 0 ? kBack : 0xF0E0D0);
    for (int32_t y = 2; y < 7; ++y)
      for (int32_t x = 1 + (y - 2); x <= 11 - (y - 2); ++x) c.SetPixel(ox + x, y, 0x404040);
    for (int32_t y = 7; y < 14; ++y) {
      c.SetPixel(ox + 5, y, 0x404040);
      c.SetPixel(ox + 6, y, 0x404040);
      c.SetPixel(ox + 7, y, 0x404040);
    }
    for (int32_t i = 0; i < 5; ++i) {
      c.SetPixel(ox + 10 + i, 9 + i, 0x0000FF);
      c.SetPixel(ox + 14 - i, 9 + i, 0x0000FF);
    }
  }
  return b;
}
// The summary button's image of a total kind: a short mark in an 11 x 11 box (kind 0, no total,
// shows three dots).
TBitmap SummaryImage(int kind) {
  static const char16_t* const kMarks[13] = {u"", u"\u03A3", u"\u2193", u"\u2191", u"#", u"D", u"x",
                                             u"\u03A3+", u"#+", u"%", u"%+", u"f", u"N"};
  TBitmap b(11, 11);
  TCanvas& c = b.Canvas();
  c.FillRectWith(TRect{0, 0, 11, 11}, kBack);
  if (kind == 0) {
    for (int32_t x : {2, 5, 8}) c.FillRectWith(TRect{x, 7, x + 2, 9}, 0x404040);
    return b;
  }
  TFont f;
  f.SetName(u"DejaVu Sans");
  f.SetHeight(-9);
  f.SetStyle(fsBold);
  f.SetColor(0x404040);
  c.SetFont(f);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  TRect r{0, 0, 11, 11};
  c.DrawText(kMarks[kind], r, dt::CENTER | dt::VCENTER | dt::SINGLELINE | dt::NOCLIP);
  return b;
}
}  // namespace

void RegisterGridResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    TBitmap b = PlusMinus(true);
    Register(u"PLUS", b);
    b = PlusMinus(false);
    Register(u"MINUS", b);
    b = Arrow(false);
    Register(u"BUTTONARROW", b);
    b = Arrow(true);
    Register(u"BUTTONARROWFILTERED", b);
    b = SortMark(true, false);
    Register(u"ASCENDING", b);
    b = SortMark(true, true);
    Register(u"ASCENDINGBACK", b);
    b = SortMark(false, false);
    Register(u"DESCENDING", b);
    b = SortMark(false, true);
    Register(u"DESCENDINGBACK", b);
    b = ClearFilters();
    Register(u"CLEAR_FILTERS", b);
    for (int kind = 0; kind < 13; ++kind) {
      b = SummaryImage(kind);
      Register(SummaryImageName(kind).c_str(), b);
    }
  });
}

WideString SummaryImageName(int kind) { return u"SUMMARY" + IntToStrW(kind); }

TBitmap LoadGridBitmap(const WideString& name) {
  RegisterGridResources();
  TBitmap b;
  HMODULE module = kMainModule;
  if (auto bytes = FindResourceInModules(module, u"BITMAP", name))
    b.LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  return b;
}

}  // namespace dozo
