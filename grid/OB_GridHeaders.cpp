#include "OB_GridHeaders.h"

#include <algorithm>

#include "OB_Grid.h"
#include "RtlMath.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_UNDO.h"
#include "OB_UtilPaint.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

// The row is painted with a white background and black text: colours off, or output on white.
bool PaintsWhite(const TobgRow& row) {
  const TobCustomDBGrid& g = *row.Grid();
  return !g.UseColors || (g.IsOutputting() && g.PrintOptions.Contains(poWhiteBackground) && row.PrintsOnWhite());
}

int32_t Zoom(const TobCustomDBGrid& g) { return g.IsZoomedOutput() ? g.PrintZoom : g.ScreenZoom; }

TFont ZoomedFont(const TobCustomDBGrid& g, const TFont& font, int32_t zoom) {
  TFont f(font);
  zoom = g.FontZoom(zoom);
  if (zoom != 100) f.SetHeight(MulDiv(font.Height(), zoom, 100));
  return f;
}

// Resets the colour of every row of the kinds, through the kind walk (guarded so that the rows
// it reaches do not propagate again).
void ResetKindColors(TobCustomDBGrid& g, TobRowKinds kinds) {
  const bool old = g.ApplyingKindFormat;
  g.ApplyingKindFormat = true;
  try {
    for (TobgRow* row : g.HeaderRows()) row->ResetColorForKinds(kinds, false);
    if (g.GroupRoot) g.GroupRoot->ResetColorForKinds(kinds, false);
  } catch (...) {
    g.ApplyingKindFormat = old;
    throw;
  }
  g.ApplyingKindFormat = old;
}

}  // namespace

// ---- TobgControlRow -------------------------------------------------------------------------------

TobgControlRow::TobgControlRow(TobCustomDBGrid* grid) : TobgRow(grid) {
  Color = grid->FixedColor;
  PrintWhite = true;
}

void TobgControlRow::ApplyColorChange(TColor color) {
  TobCustomDBGrid& g = *Grid();
  if (g.UniformRowFormat && !g.ApplyingKindFormat)
    g.SetColorForKinds(RowKindBit(GetRowKind()), color);
  else
    RepaintRow();
}

void TobgControlRow::SetColor(TColor color) {
  TobgBar::SetColor(color);
  if (color == Color) return;
  Color = color;
  DefaultColor = color == Grid()->Color();
  ApplyColorChange(color);
  Grid()->SetModified(true);
}

void TobgControlRow::ResetColor(bool recordUndo) {
  TobCustomDBGrid& g = *Grid();
  if (recordUndo && g.CanRecordUndo()) g.AddUndoItem(std::make_unique<TUndoBarColor>(*this, g.FixedColor));
  if (DefaultColor) return;
  DefaultColor = true;
  Color = g.FixedColor;
  if (g.UniformRowFormat && !g.ApplyingKindFormat)
    ResetKindColors(g, RowKindBit(GetRowKind()));
  else
    RepaintRow();
  g.SetModified(true);
}

// ---- TobgHead ----------------------------------------------------------------------------------------

TobgHead::TobgHead(TobCustomDBGrid* grid) : TobgControlRow(grid), HeadFont(grid->Font()) {
  Background.SetSize(1, 1);
  HeadFont.OnChange = [this] { FontChanged(); };
}

TobgHead::~TobgHead() { HeadFont.OnChange = nullptr; }

void TobgHead::SetFont(const TFont& font) {
  TobCustomDBGrid& g = *Grid();
  std::unique_ptr<TFont> f = CheckFontSize(g, font);
  if (!f) return;
  g.AddUndoItem(std::make_unique<TUndoBarFont>(*this, *f));
  HeadFont.Assign(*f);
}

void TobgHead::ResetFont(bool) { HeadFont.Assign(Grid()->Font()); }

void TobgHead::SetColor(TColor color) {
  if (color == GetColor()) return;
  TobgControlRow::SetColor(color);
  UpdateBackground();
}

void TobgHead::SetHeight(int32_t value) {
  if (value == GetHeight()) return;
  TobgControlRow::SetHeight(value);
  UpdateBackground();
}

void TobgHead::CalcHeight(bool useKindHeight, bool inThread) {
  TobgControlRow::CalcHeight(useKindHeight, inThread);
  UpdateBackground();
}

void TobgHead::FontChanged() {
  TobCustomDBGrid& g = *Grid();
  if (SameFont(GetFont(), g.Font())) {
    OwnFont.reset();
  } else if (!OwnFont) {
    OwnFont = std::make_unique<TobBitmaps>(GetFont());
  } else {
    OwnFont->SetFont(GetFont());
  }
  OwnTextHeight = OwnFont ? OwnFont->TextHeightOf(0) : g.FontMetrics->TextHeightOf(0);
  if (!g.UniformRowFormat || g.FontPropagating) {
    MarkHeightInvalid(true);
    if (!g.FontPropagating) g.UpdateLayout(this);
  } else {
    // The rows of the kind take the font; they reach this head again, which then only measures.
    const bool was = g.FontPropagating;
    g.FontPropagating = true;
    try {
      if (!OwnFont)
        g.ResetFontForKinds(RowKindBit(GetRowKind()), false);
      else
        g.SetFontForKinds(RowKindBit(GetRowKind()), GetFont());
    } catch (...) {
      g.FontPropagating = was;
      throw;
    }
    g.FontPropagating = was;
    MarkHeightInvalid(true);
    g.UpdateLayout(this);
  }
  g.SetModified(true);
}

void TobgHead::SetGradientColor(TColor color) {
  if (color == GradientColor) return;
  GradientColor = color;
  UpdateBackground();
}

void TobgHead::UpdateBackground() {
  const int32_t h = std::max(GetHeight(), 1);
  Background.SetSize(1, h);
  const TRect r{0, 0, 1, h};
  if (GradientColor == static_cast<TColor>(kDefaultColorMarker))
    Background.Canvas().FillRectWith(r, GetColor());
  else
    GradientFill(Background.Canvas(), r, 256, GetColor(), GradientColor, 0);
  ++backgroundUpdates_;
  UpdateLayout();
}

// ---- TobgTitlePanel -------------------------------------------------------------------------------------

TobgTitlePanel::TobgTitlePanel(TobCustomDBGrid* grid) : TobgHead(grid) {
  Visible = grid->ShowOptions.Contains(soTitlePanel);
}

void TobgTitlePanel::CalcHeight(bool, bool) {
  Height = GetTextHeight() + Grid()->ZoomedVertPadding + 2;
  HeightInvalid = false;
}

int32_t TobgTitlePanel::GetTop() const { return Top + Grid()->VertOffset; }

void TobgTitlePanel::SetText(const WideString& text) {
  if (text == Text) return;
  Text = text;
  UpdateLayout();
  Grid()->SetModified(true);
}

void TobgTitlePanel::DrawPanel(TCanvas& canvas, const TRect& rect) {
  TobCustomDBGrid& g = *Grid();
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.Pen().SetWidth(1);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(PaintsWhite(*this) ? clWhite : GetColor());
  canvas.SetFont(ZoomedFont(g, GetFont(), Zoom(g)));
  if (PaintsWhite(*this)) canvas.Font().SetColor(clBlack);
  canvas.FillRect(rect);
  canvas.MoveTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Right, rect.Bottom - 1);
  const int32_t zoom = Zoom(g);
  TRect text{rect.Left + MulDiv(g.MarginLeft, zoom, 100), rect.Top + MulDiv(g.MarginTop, zoom, 100),
             rect.Right - MulDiv(g.MarginRight, zoom, 100), rect.Bottom - MulDiv(g.MarginBottom, zoom, 100)};
  DrawWideText(canvas, text, Text, TextAlignment, 1, 0);
}

void TobgTitlePanel::Paint(TCanvas& canvas, const TRect&) {
  TobCustomDBGrid& g = *Grid();
  if (g.UpdateCount > 0 && g.LayoutPending) return;
  const TRect rect{g.DataRect.Left, GetTop(), g.DataRect.Right, GetTop() + GetHeight()};
  canvas.SaveDC();
  canvas.IntersectClipRect(rect);
  DrawPanel(canvas, rect);
  canvas.RestoreDC();
}

void TobgTitlePanel::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  if (!walk.Printing) return;
  TobCustomDBGrid& g = *Grid();
  const int32_t width = MulDiv(g.DataRect.Right - g.DataRect.Left, g.PrintZoom, g.ScreenZoom);
  const TRect rect{walk.Pos.X, walk.Pos.Y, walk.Pos.X + width, walk.Pos.Y + GetHeight()};
  DrawPanel(canvas, rect);
  walk.Pos.Y += GetHeight();
}

// ---- TobgGroupingPanel ------------------------------------------------------------------------------------

TobgGroupingPanel::TobgGroupingPanel(TobCustomDBGrid* grid) : TobgTitlePanel(grid) {
  Focusable = false;
  Color = clWindow;
  Visible = grid->ShowOptions.Contains(soGroupingPanel);
  Text = TranslateText("OB_GridHeaders", u"Drag a column header here to group by that column");
}

std::vector<TobgVerticalBar*> TobgGroupingPanel::Grouped() const {
  std::vector<TobgVerticalBar*> out;
  for (TobgVerticalBar* col : Grid()->Cols)
    if (col->IsGrouped()) out.push_back(col);
  return out;
}

bool TobgGroupingPanel::IsEmpty() const { return ItemsMode == 0 ? Grouped().empty() : Items.empty(); }

int32_t TobgGroupingPanel::ItemHeight() const {
  const TobgRow* caption = Grid()->ColCaptions;
  const int32_t h = caption && caption->GetVisible() ? caption->GetHeight() : 0;
  return h > 0 ? h : Grid()->ZoomedDefaultRowHeight;
}

int32_t TobgGroupingPanel::ButtonsWidthOf(TobgVerticalBar& col) const {
  auto* c = dynamic_cast<TobgCol*>(&col);
  return c ? c->GetButtonsWidth() : 0;
}

int32_t TobgGroupingPanel::CaptionWidthOf(TobgVerticalBar& col) const {
  if (col.CaptionWidth > 0) return col.CaptionWidth;
  // Not measured yet (no caption row laid out): the caption in the caption font, with margins.
  const TobCustomDBGrid& g = *Grid();
  TobBitmaps* font = g.CaptionFont ? g.CaptionFont.get() : g.FontMetrics.get();
  return font->WideTextWidthOf(col.GetCaption(), 0) + g.HorzMargins;
}

int32_t TobgGroupingPanel::PenWidth() const { return Zoom(*Grid()) >= 300 ? 3 : 1; }

int32_t TobgGroupingPanel::ItemPadding() const {
  const TobCustomDBGrid& g = *Grid();
  const int32_t pad = g.HorzMargins + (g.ShowOptions.Contains(soVertLines) ? 1 : 0);
  return MulDiv(pad, Zoom(g), 100) + PenWidth();
}

int32_t TobgGroupingPanel::ItemButtonHeight(TobgVerticalBar& col) {
  TobCustomDBGrid& g = *Grid();
  if (g.ColCaptions) return std::max(g.GetCellHeight(col, *g.ColCaptions, false), ItemHeight());
  return ItemHeight();
}

void TobgGroupingPanel::CalcHeight(bool, bool) {
  TobCustomDBGrid& g = *Grid();
  const int32_t zoom = Zoom(g);
  const std::vector<TobgVerticalBar*> grouped = Grouped();
  if (IsEmpty()) {
    Height = GetTextHeight() + g.ZoomedVertPadding;
    ContentWidth = 0;
  } else {
    // Item heights combined by the layout: side by side, low steps or high steps.
    std::vector<int32_t> heights;
    if (ItemsMode == 0) {
      for (TobgVerticalBar* col : grouped) heights.push_back(ItemButtonHeight(*col));
    } else {
      for (const TobGroupingItem& it : Items)
        heights.push_back(it.Column && it.PeriodName.empty() ? ItemButtonHeight(*it.Column) : ItemHeight());
    }
    Height = 0;
    int32_t step = 0;
    for (int32_t h : heights) {
      if (Layout == 0) {
        Height = std::max(Height, h);
      } else if (Layout == 1) {
        const int32_t h2 = h + std::max(0, step - h / 2);
        step = h2;
        Height = std::max(Height, h2);
      } else {
        const int32_t h2 = h + zoom / 50 + step;
        step = h2;
        Height = h2;
      }
    }
    Height += zoom / 50;
    // The width of the buttons, from the grouped columns in every items mode.
    const int32_t pen = PenWidth();
    const int32_t pad = MulDiv(g.HorzMargins + (g.ShowOptions.Contains(soVertLines) ? 1 : 0), zoom, 100);
    ContentWidth = 0;
    if (Layout == 2) {
      for (size_t i = 0; i < grouped.size(); ++i) {
        TobgVerticalBar& col = *grouped[i];
        const int32_t bw = ButtonsWidthOf(col);
        const int32_t w = MulDiv(bw + (static_cast<int32_t>(i) - 1) * 8 + 1 + CaptionWidthOf(col), zoom, 100);
        ContentWidth = std::max(ContentWidth, w);
      }
      ContentWidth += zoom / 25 + pen + pad;
    } else {
      ContentWidth = zoom / 25;
      for (TobgVerticalBar* col : grouped) {
        const int32_t bw = ButtonsWidthOf(*col);
        ContentWidth += pen + pad + (Layout == 0 ? zoom / 10 : zoom / 50) + MulDiv(bw + CaptionWidthOf(*col), zoom, 100);
      }
    }
  }
  if (HasScrollButtons() && !IsEmpty()) ContentWidth += 28;
  Height = std::max(Height + 2 * PenWidth(), 30);
  HeightInvalid = false;
}

void TobgGroupingPanel::SetItemsMode(uint8_t mode) {
  if (mode == ItemsMode) return;
  TobCustomDBGrid& g = *Grid();
  TGridUpdateBracket bracket(g);
  ItemsMode = mode;
  ScrollOffset = 0;
  MarkHeightInvalid(true);
  UpdateLayout();
}

void TobgGroupingPanel::SetItems(TobGroupingList list, std::vector<bool> flags) {
  const bool listDiffers = list != Items;
  const bool flagsDiffer = flags.size() != list.size() + 1 || flags != ItemFlags;
  if (listDiffers) Items = std::move(list);
  if (flagsDiffer) {
    flags.resize(Items.size() + 1, false);
    ItemFlags = std::move(flags);
  }
  if ((listDiffers || flagsDiffer) && (ItemsMode == 1 || ItemsMode == 2)) {
    TobCustomDBGrid& g = *Grid();
    g.BeginUpdate();
    if (listDiffers) MarkHeightInvalid(true);
    UpdateLayout();
    g.EndUpdate();
  }
}

void TobgGroupingPanel::SetLayout(uint8_t layout) {
  if (layout == Layout) return;
  TobCustomDBGrid& g = *Grid();
  Layout = layout;
  ScrollOffset = 0;
  g.InvalidateKinds(RowKindBit(rkGroupingPanel));
  MarkHeightInvalid(true);
  UpdateLayout();
  g.SetModified(true);
}

bool TobgGroupingPanel::HasScrollButtons() const { return Layout < 2 && !Grid()->IsOutputting(); }

uint8_t TobgGroupingPanel::HitScrollButton(int32_t x) const {
  if (!HasScrollButtons()) return 0;
  if (x <= 13) return 1;
  if (x > Grid()->ClientWidth() - 14) return 2;
  return 0;
}

void TobgGroupingPanel::SetScrollButton(uint8_t button) {
  if (button == ScrollButton || (button != 0 && !HasScrollButtons())) return;
  ScrollButton = button;
  RepaintRow();
}

void TobgGroupingPanel::ScrollStep() {
  TobCustomDBGrid& g = *Grid();
  if (ScrollButton == 1)
    ScrollOffset = std::max(0, ScrollOffset - 4);
  else if (ScrollButton == 2)
    ScrollOffset = std::min(ScrollOffset + 4, ContentWidth - g.ClientWidth() - g.HorzScrollPos - 10);
  else
    return;
  RepaintRow();
}

void TobgGroupingPanel::Paint(TCanvas& canvas, const TRect& clip) {
  TobCustomDBGrid& g = *Grid();
  if (g.UpdateCount > 0 && g.LayoutPending) return;
  (void)clip;
  const TRect rect{0, GetTop(), g.ClientWidth(), GetTop() + GetHeight()};
  PaintPanel(canvas, rect);
}

namespace {

void Frame3D(TCanvas& c, const TRect& r, TColor outerTL, TColor outerBR, TColor innerTL, TColor innerBR, int32_t pen) {
  c.Pen().SetWidth(pen);
  auto edge = [&](const TRect& e, TColor tl, TColor br) {
    c.Pen().SetColor(tl);
    c.MoveTo(e.Left, e.Bottom - 1);
    c.LineTo(e.Left, e.Top);
    c.LineTo(e.Right - 1, e.Top);
    c.Pen().SetColor(br);
    c.LineTo(e.Right - 1, e.Bottom - 1);
    c.LineTo(e.Left, e.Bottom - 1);
  };
  edge(r, outerTL, outerBR);
  edge(TRect{r.Left + pen, r.Top + pen, r.Right - pen, r.Bottom - pen}, innerTL, innerBR);
}

// A small filled triangle pointing left or right around (x, midY).
void Arrow(TCanvas& c, int32_t x, int32_t midY, bool right, TColor color) {
  c.Pen().SetColor(color);
  c.Pen().SetWidth(1);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(color);
  if (right)
    c.Polygon({TPoint{x, midY - 4}, TPoint{x + 4, midY}, TPoint{x, midY + 4}});
  else
    c.Polygon({TPoint{x + 4, midY - 4}, TPoint{x, midY}, TPoint{x + 4, midY + 4}});
}

}  // namespace

void TobgGroupingPanel::PaintPanel(TCanvas& canvas, const TRect& rect) {
  TobCustomDBGrid& g = *Grid();
  const int32_t zoom = Zoom(g);
  const bool white = PaintsWhite(*this);
  canvas.SaveDC();
  canvas.IntersectClipRect(rect);
  if (white) {
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(rect);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
  } else {
    if (Background.Height() != std::max(GetHeight(), 1)) UpdateBackground();
    canvas.StretchDraw(rect, Background);
  }
  if (IsEmpty()) {
    canvas.SetFont(ZoomedFont(g, GetFont(), zoom));
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    const int32_t th = GetTextHeight();
    canvas.TextOut(rect.Left + 5, (rect.Top + rect.Bottom - th) / 2 + 1, Text);
    canvas.RestoreDC();
    ButtonRects.clear();
    return;
  }
  const int32_t pen = PenWidth();
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.Pen().SetWidth(pen);
  const int32_t range = ContentWidth - g.ClientWidth() - 10;
  const int32_t scroll = g.HorzScrollPos + ScrollOffset;
  int32_t x;
  const int32_t midY = (rect.Top + rect.Bottom) / 2;
  if (HasScrollButtons()) {
    const int32_t rightX = rect.Right - 14 * zoom / 100;
    const int32_t leftX = rect.Left + zoom / 50;
    const bool canRight = range > 0 && scroll < range;
    const bool canLeft = range > 0 && scroll > 0;
    struct Btn {
      int32_t X;
      bool Can;
      bool Right;
      uint8_t Id;
    } buttons[] = {{leftX, canLeft, false, 1}, {rightX, canRight, true, 2}};
    for (const Btn& b : buttons) {
      Arrow(canvas, b.X + 3, midY, b.Right, b.Can ? clBlack : clGray);
      if (!b.Can) continue;
      const TRect frame{b.X, midY - 7, b.X + 11, midY + 8};
      if (ScrollButton == b.Id)
        Frame3D(canvas, frame, clGray, clSilver, clBlack, clSilver, pen);
      else if (HotScrollButton == b.Id)
        Frame3D(canvas, frame, clSilver, clBlack, clWhite, clGray, pen);
    }
    canvas.IntersectClipRect(TRect{rect.Left + 14, rect.Top, rect.Right - 16, rect.Bottom});
    x = leftX + zoom / 10;
  } else {
    x = rect.Left + zoom / 25;
  }
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.Pen().SetWidth(pen);
  x -= std::max(0, std::min(scroll, range));
  int32_t y = rect.Top + zoom / 50;
  const int32_t gap = Layout == 0 ? zoom / 10 : Layout == 1 ? zoom / 50 : zoom / 25;
  const int32_t step = zoom / 50;
  const int32_t padding = ItemPadding();
  ButtonRects.clear();

  // The items: the grouped columns, or the custom list.
  struct Item {
    TobgVerticalBar* Column;
    WideString Period;
    uint8_t Alignment;
    bool Grouped;
    bool Flagged;
  };
  std::vector<Item> items;
  const std::vector<TobgVerticalBar*> grouped = Grouped();
  if (ItemsMode == 0) {
    for (TobgVerticalBar* c : grouped) items.push_back({c, {}, 0, true, false});
  } else {
    for (size_t i = 0; i < Items.size(); ++i) {
      const TobGroupingItem& it = Items[i];
      const bool isGrouped = it.Column && std::find(grouped.begin(), grouped.end(), it.Column) != grouped.end();
      items.push_back({it.Column, it.PeriodName, it.Alignment, isGrouped, i < ItemFlags.size() && ItemFlags[i]});
    }
  }
  const TobgRow* captionRow = g.ColCaptions;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    PaintState = it.Flagged ? 8 : 0;
    int32_t width, height;
    TRect button;
    if (it.Period.empty() && it.Column) {
      TobgVerticalBar& col = *it.Column;
      const int32_t bw = ButtonsWidthOf(col);
      width = MulDiv(bw + CaptionWidthOf(col), zoom, 100) + padding;
      height = ItemButtonHeight(col);
      if (Layout == 2)
        y += i == 0 ? 0 : step;
      else
        y = std::max(rect.Top + zoom / 50, y - height / 2);
      if (Layout != 2 && i == 0) y = rect.Top + zoom / 50;
      button = TRect{x, y, x + width, y + height};
      TColor fill = white ? clWhite : col.IsSelected() && !g.IsOutputting() ? g.HighlightColor
                                     : captionRow ? captionRow->GetColor() : g.FixedColor;
      if (!it.Grouped) fill = white ? clWhite : static_cast<TColor>(0xF8F8F8);
      canvas.Pen().SetColor(g.GridLineColor);
      canvas.Pen().SetWidth(pen);
      canvas.Pen().SetStyle(it.Grouped ? TPenStyle::psSolid : TPenStyle::psDot);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      canvas.Brush().SetColor(fill);
      canvas.Rectangle(button);
      canvas.Pen().SetStyle(TPenStyle::psSolid);
      canvas.SetFont(ZoomedFont(g, captionRow ? captionRow->GetFont() : g.Font(), zoom));
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      TRect text{button.Left + padding / 2, button.Top, button.Right - padding / 2, button.Bottom};
      DrawWideText(canvas, text, col.GetCaption(), 0, 1, 0);
      if (it.Grouped) ButtonRects.emplace_back(it.Column, button);
    } else {
      const TFont& font = g.GroupRoot ? g.GroupRoot->GetFont() : g.Font();
      canvas.SetFont(ZoomedFont(g, font, zoom));
      const int32_t tw = canvas.TextWidth(it.Period);
      width = MulDiv(tw + (g.BehaviourOptions.Contains(boColFiltering) ? 27 : 13), zoom, 100) + padding;
      height = ItemHeight();
      if (Layout == 2)
        y += i == 0 ? 0 : step;
      else if (i == 0)
        y = rect.Top + zoom / 50;
      else
        y = std::max(rect.Top + zoom / 50, y - height / 2);
      button = TRect{x, y, x + width, y + height};
      canvas.Pen().SetStyle(TPenStyle::psDot);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      canvas.Brush().SetColor(white ? clWhite : static_cast<TColor>(0xF8F8F8));
      canvas.Rectangle(button);
      canvas.Pen().SetStyle(TPenStyle::psSolid);
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      TRect text{button.Left + padding / 2, button.Top, button.Right - padding / 2, button.Bottom};
      DrawWideText(canvas, text, it.Period, it.Alignment, 1, 0);
    }
    if (i + 1 < items.size()) {
      canvas.Pen().SetColor(g.GridLineColor);
      canvas.Pen().SetWidth(pen);
      const int32_t th = GetTextHeight();
      switch (Layout) {
        case 0: {
          const int32_t cy = y + std::min(height / 2, th);
          canvas.MoveTo(x + width, cy);
          canvas.LineTo(x + width + gap, cy);
          x += width + gap;
          break;
        }
        case 1: {
          const int32_t mx = x + width / 2;
          canvas.MoveTo(mx, y + height);
          canvas.LineTo(mx, y + height + step);
          canvas.LineTo(x + width + gap, y + height + step);
          x += width + gap;
          y += height + step;
          break;
        }
        default: {
          canvas.MoveTo(x + gap, y + height);
          canvas.LineTo(x + gap, y + height + height / 2);
          canvas.LineTo(x + gap + 2 * gap + 1, y + height + height / 2);
          x += 2 * gap + 1;
          y += height;
          break;
        }
      }
    }
  }
  PaintState = 0;
  canvas.RestoreDC();
  canvas.Pen().SetColor(g.GridLineColor);
  canvas.Pen().SetWidth(pen);
  canvas.MoveTo(rect.Left, rect.Top);
  canvas.LineTo(rect.Right, rect.Top);
  canvas.MoveTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Right, rect.Bottom - 1);
}

void TobgGroupingPanel::Print(TCanvas& canvas, TobPrintWalk& walk) {
  TobgRow::Print(canvas, walk);
  if (!walk.Printing) return;
  TobCustomDBGrid& g = *Grid();
  const int32_t width = MulDiv(g.ContentWidth, g.PrintZoom, g.ScreenZoom);
  const TRect rect{walk.Pos.X, walk.Pos.Y, walk.Pos.X + width, walk.Pos.Y + GetHeight()};
  canvas.SaveDC();
  canvas.IntersectClipRect(rect);
  PaintPanel(canvas, rect);
  canvas.RestoreDC();
  walk.Pos.Y += GetHeight();
}

}  // namespace dozo
