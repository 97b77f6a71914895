#include "obDSAImages.h"

#include <algorithm>
#include <vector>

#include "GuiGraphic.h"
#include "obData.h"

namespace dozo {

namespace {

TBitmap Blank(int32_t w, int32_t h, TColor background = clWhite) {
  TBitmap b(w, h);
  b.Canvas().FillRectWith(Rect(0, 0, w, h), background);
  return b;
}

// A tab piece: the rounded end (left or right) or the middle, in a fill colour with a frame
// line at the top and the sides; the rest white (transparent on the buttons).
TBitmap TabPiece(int piece, TColor fill, TColor line, int32_t w, int32_t h) {
  TBitmap b = Blank(w, h);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(fill);
  c.Pen().SetColor(line);
  if (piece == 1) {
    c.FillRectWith(Rect(0, 1, w, h), fill);
    c.FillRectWith(Rect(0, 0, w, 1), line);
  } else {
    // Half of a rounded rectangle twice the piece wide.
    const int32_t left = piece == 0 ? 0 : -w, right = piece == 0 ? 2 * w : w;
    c.RoundRect(left, 0, right, h + 8, 8, 8);
  }
  return b;
}

TBitmap Icon(TColor body, TColor mark, int shape) {
  TBitmap b = Blank(16, 16, clFuchsia);
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(mark);
  c.Brush().SetColor(body);
  switch (shape % 6) {
    case 0: c.Ellipse(2, 1, 14, 6); c.Rectangle(2, 4, 14, 14); break;        // cylinder
    case 1: c.Rectangle(2, 2, 14, 14); c.MoveTo(2, 6); c.LineTo(14, 6); break;  // sheet
    case 2: c.Polygon({Point(8, 1), Point(15, 8), Point(8, 15), Point(1, 8)}); break;
    case 3: c.Rectangle(1, 4, 15, 13); c.Rectangle(1, 2, 7, 5); break;      // folder
    case 4: c.Ellipse(2, 2, 14, 14); break;
    default: c.Rectangle(3, 3, 13, 13); c.MoveTo(3, 13); c.LineTo(13, 3); break;
  }
  return b;
}

}  // namespace

TdmDSAImages::TdmDSAImages() {
  // Tabs: light normal, blue pressed.
  const TColor normal = TColor(0xF3EEEB), normalLine = TColor(0xA59180);
  const TColor down = TColor(0xCAB4A2), downLine = TColor(0x8E7C71);
  for (int piece = 0; piece < 3; ++piece) TabImages.Add(TabPiece(piece, normal, normalLine, 8, 22));
  for (int piece = 0; piece < 3; ++piece) TabImages.Add(TabPiece(piece, down, downLine, 8, 22));
  {
    TBitmap bg(8, 22);
    for (int32_t y = 0; y < 22; ++y) {
      const int32_t v = 0xFF - y * 2;
      bg.Canvas().FillRectWith(Rect(0, y, 8, y + 1), RGB(v, v, v));
    }
    TabImages.Add(bg);
  }
  // Oval groups: normal, disabled, down, hot.
  const TColor fills[4] = {TColor(0xE0D4C8), TColor(0xE8E8E8), TColor(0xA09080), TColor(0x48BDF6)};
  const TColor lines[4] = {TColor(0x8E7C71), TColor(0xB0B0B0), TColor(0x6E5C51), TColor(0x2080C0)};
  for (int g = 0; g < 4; ++g) {
    // Left cap, middle, arrow, right cap; the corners outside the oval are magenta.
    for (int piece = 0; piece < 4; ++piece) {
      TBitmap b = Blank(8, 22, clFuchsia);
      TCanvas& c = b.Canvas();
      c.Brush().SetColor(fills[g]);
      c.Pen().SetColor(lines[g]);
      if (piece == 0) c.Ellipse(0, 0, 16, 22);
      else if (piece == 3) c.Ellipse(-8, 0, 8, 22);
      else {
        c.FillRectWith(Rect(0, 0, 8, 22), fills[g]);
        c.FillRectWith(Rect(0, 0, 8, 1), lines[g]);
        c.FillRectWith(Rect(0, 21, 8, 22), lines[g]);
        if (piece == 2) {
          c.Brush().SetColor(g == 1 ? clGray : clBlack);
          c.Pen().SetColor(g == 1 ? clGray : clBlack);
          c.Polygon({Point(1, 9), Point(7, 9), Point(4, 13)});
        }
      }
      OvalImages.Add(b);
    }
  }
  const TColor bodies[6] = {TColor(0x40A0E0), TColor(0xF0D0A0), TColor(0x60C060), TColor(0x50C8F0), TColor(0x8080F0),
                            TColor(0xC0A0C0)};
  for (int i = 0; i < 3; ++i) Icons.AddMasked(Icon(bodies[i], clBlack, i == 0 ? 0 : i == 1 ? 1 : 5), clFuchsia);
  const int treeShapes[7] = {0, 3, 3, 3, 2, 1, 5};
  for (int i = 0; i < 7; ++i) TreeImages.AddMasked(Icon(bodies[i % 6], clNavy, treeShapes[i]), clFuchsia);
  // The frame's slots: an action the toolbar has a picture of shows that picture, the others a
  // shape of their own; then the toolbar's pictures.
  std::vector<int32_t> pictureOf(kToolImageBase, -1);
  const std::pair<const char16_t*, TDSAToolImage> shared[] = {
      {u"actPrint", tiPrint},         {u"actExport", tiExport},       {u"actEmail", tiEmail},
      {u"actAutoSize", tiAutoSize},   {u"actBestFitAll", tiBestFit},  {u"actFullExpand", tiExpand},
      {u"actFullCollapse", tiCollapse}, {u"actChartNew", tiChart},    {u"actHelpUsing", tiHelp}};
  for (const auto& [name, picture] : shared) {
    const TActionId id = FindActionId(name);
    if (id == TActionId::Count) continue;
    const int32_t k = DataModuleActionDefs()[size_t(id)].ImageIndex;
    if (k >= 0 && k < kToolImageBase) pictureOf[size_t(k)] = picture;
  }
  auto toolPicture = [&](int32_t i) { return Icon(bodies[i % 6], clBlack, i); };
  for (int32_t k = 0; k < kToolImageBase; ++k)
    ToolImages.AddMasked(pictureOf[size_t(k)] >= 0 ? toolPicture(pictureOf[size_t(k)] - kToolImageBase)
                                                   : Icon(bodies[k % 6], clNavy, k / 6),
                         clFuchsia);
  for (int32_t i = 0; i < tiEnd - kToolImageBase; ++i) ToolImages.AddMasked(toolPicture(i), clFuchsia);
  for (int i = 0; i < 8; ++i) SheetTabImages.AddMasked(Icon(bodies[i % 6], clNavy, i), clFuchsia);
}

TdmDSAImages& DSAImages() {
  // Reachable for the process's life: the controls that show these lists may outlive any owner.
  static TdmDSAImages* images = new TdmDSAImages();
  return *images;
}

}  // namespace dozo
