// What the gestures draw on the window while they run: XOR dotted sizing lines and rubber band
// (drawing the same line twice erases it), drag images combined with the screen by AND over a
// saved copy of the screen, lime insertion markers; and the timer that scrolls during a drag.
// Everything goes onto the window canvas (the screen image), never into the back buffer.
#include <algorithm>
#include <optional>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"

namespace dozo {

namespace {

constexpr TColor kMarkerColor = 0x00FF00;  // lime

// The XOR dotted pen on a canvas for one drawing; the pen and copy mode come back afterwards.
class TXorPen {
 public:
  explicit TXorPen(TCanvas& canvas) : canvas_(canvas), saved_(canvas.Pen()) {
    canvas.Pen().SetColor(clWhite);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(TPenStyle::psDot);
    canvas.Pen().SetMode(TPenMode::pmXor);
  }
  ~TXorPen() { canvas_.SetPen(saved_); }

 private:
  TCanvas& canvas_;
  TPen saved_;
};

class TCopyModeSaver {
 public:
  explicit TCopyModeSaver(TCanvas& canvas) : canvas_(canvas), mode_(canvas.CopyMode()) {}
  ~TCopyModeSaver() { canvas_.SetCopyMode(mode_); }

 private:
  TCanvas& canvas_;
  TCopyMode mode_;
};

// A bitmap with the screen's pixels of rect.
std::unique_ptr<TBitmap> SaveScreen(TCanvas& screen, const TRect& rect) {
  auto bitmap = std::make_unique<TBitmap>(std::max(rect.Width(), 1), std::max(rect.Height(), 1));
  bitmap->Canvas().CopyRect(TRect{0, 0, rect.Width(), rect.Height()}, screen, rect);
  return bitmap;
}

void PutBitmap(TCanvas& screen, TPoint at, const TBitmap& bitmap, TCopyMode mode) {
  screen.SetCopyMode(mode);
  screen.Draw(at.X, at.Y, bitmap);
}

// The marker's triangles: pointing down at the top, up at the bottom.
void DrawTriangles(TBitmap& marker) {
  TCanvas& c = marker.Canvas();
  const int32_t h = marker.Height();
  c.Pen().SetColor(kMarkerColor);
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Pen().SetMode(TPenMode::pmCopy);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(kMarkerColor);
  c.Polygon({TPoint{0, 0}, TPoint{6, 0}, TPoint{3, 3}});
  c.Polygon({TPoint{0, h - 1}, TPoint{6, h - 1}, TPoint{3, h - 4}});
}

}  // namespace

// ---- sizing lines and rubber band ----------------------------------------------------------------

void TobCustomDBGrid::DrawSizingLine(int zone) {
  TCanvas& c = Canvas();
  TXorPen pen(c);
  if (zone == gsRowSizing) {
    const int32_t left = Indicator && Indicator->GetVisible() ? Indicator->GetLeft() : ScrollRect.Left;
    c.MoveTo(left, SizingPos);
    c.LineTo(ScrollRect.Right, SizingPos);
  } else if (zone == gsColSizing) {
    auto* col = dynamic_cast<TobgCol*>(SizingBar);
    const int32_t top = col ? col->GetCaptionRect(false).Top : ScrollRect.Top;
    c.MoveTo(SizingPos, top);
    c.LineTo(SizingPos, ScrollRect.Bottom);
  } else if (zone == gsBandSizing) {
    c.MoveTo(SizingPos, ScrollRect.Top);
    c.LineTo(SizingPos, ScrollRect.Bottom);
  }
}

void TobCustomDBGrid::DrawRubberBand() {
  if (!GroupingPanel) return;
  auto* panel = dynamic_cast<TobgGroupingPanel*>(GroupingPanel);
  int32_t top = GroupingPanel->GetTop() + 2;
  int32_t bottom = GroupingPanel->GetBottom() - 3;
  if (panel && panel->Layout == 2) {
    const int32_t a = std::clamp(MouseDownPoint.Y, top, bottom), b = std::clamp(SizingPos2, top, bottom);
    top = std::min(a, b);
    bottom = std::max(a, b);
  }
  const int32_t left = std::min(MouseDownPoint.X, SizingPos), right = std::max(MouseDownPoint.X, SizingPos);
  TCanvas& c = Canvas();
  TXorPen pen(c);
  c.Polyline({TPoint{left, top}, TPoint{right, top}, TPoint{right, bottom}, TPoint{left, bottom}, TPoint{left, top}});
}

// ---- drag images ---------------------------------------------------------------------------------

void TobCustomDBGrid::HideDragImages() {
  TCanvas& c = Canvas();
  TCopyModeSaver mode(c);
  if (MarkerBitmap) {
    PutBitmap(c, MarkerPos, *MarkerBitmap, SRCCOPY);
    MarkerBitmap.reset();
  }
  if (DragBackground) {
    PutBitmap(c, DragImagePos, *DragBackground, SRCCOPY);
    DragBackground.reset();
  }
}

void TobCustomDBGrid::ShowRowDragFeedback(int32_t x, int32_t y) {
  if (!DragImage || !DraggedRow || !Indicator) return;
  TCanvas& c = Canvas();
  TCopyModeSaver mode(c);
  DragImagePos = TPoint{Indicator->GetLeft() + x - DragStartPoint.X, DraggedRow->GetTop() + y - DragStartPoint.Y - 1};
  DragBackground = SaveScreen(c, Bounds(DragImagePos.X, DragImagePos.Y, DragImage->Width(), DragImage->Height()));
  // Where the row would land: above the first sibling, below the last, or at the edge of the row
  // at y that is nearer.
  std::optional<int32_t> edge;
  if (FirstDragSibling && y < FirstDragSibling->GetTop()) {
    if (FirstDragSibling != DraggedRow) edge = FirstDragSibling->GetTop();
  } else if (LastDragSibling && y >= LastDragSibling->GetBottom()) {
    if (LastDragSibling != DraggedRow) edge = LastDragSibling->GetBottom();
  } else if (TobgRow* at = RowAtY(y, true)) {
    const int32_t e = y > (at->GetTop() + at->GetBottom()) / 2 ? at->GetBottom() : at->GetTop();
    const bool inData = e >= DataRect.Top && e <= DataRect.Bottom;
    const bool inDragged = e >= DraggedRow->GetTop() && e <= DraggedRow->GetBottom();
    if (inData && !inDragged) edge = e;
  }
  if (edge) {
    MarkerPos = TPoint{Indicator->GetRight(), *edge - 4};
    MarkerBitmap = SaveScreen(c, Bounds(MarkerPos.X, MarkerPos.Y, 9, 7));
    TBitmap arrow(*MarkerBitmap);
    TCanvas& a = arrow.Canvas();
    a.Pen().SetColor(kMarkerColor);
    a.Brush().SetStyle(TBrushStyle::bsSolid);
    a.Brush().SetColor(kMarkerColor);
    a.Polygon({TPoint{0, 3}, TPoint{4, 0}, TPoint{4, 2}, TPoint{8, 2}, TPoint{8, 4}, TPoint{4, 4}, TPoint{4, 6}});
    PutBitmap(c, MarkerPos, arrow, SRCCOPY);
  }
  PutBitmap(c, DragImagePos, *DragImage, SRCAND);
}

void TobCustomDBGrid::ShowColDragFeedback(int32_t x, int32_t y) {
  if (!DragImage || !DraggedCol) return;
  auto* dragged = dynamic_cast<TobgCol*>(DraggedCol);
  if (!dragged) return;
  TCanvas& c = Canvas();
  TCopyModeSaver mode(c);
  // 1. The image under the mouse.
  if (dragged->IsGrouped()) {
    TRect box;
    GetColRect(dragged, true, box);
    DragImagePos = TPoint{box.Left + x - DragStartPoint.X, box.Top + y - DragStartPoint.Y};
  } else {
    const TRect cap = dragged->GetCaptionRect(false);
    const int32_t diff = cap.Height() - DragImage->Height();
    const int32_t top = diff < 2 ? cap.Top - 1 : cap.Top + diff / 2;
    DragImagePos = TPoint{dragged->GetLeft() + x - DragStartPoint.X - 1, top + y - DragStartPoint.Y};
  }
  DragBackground = SaveScreen(c, Bounds(DragImagePos.X, DragImagePos.Y, DragImage->Width(), DragImage->Height()));
  // 2. The marker where the drop would insert the column.
  const int32_t markerHeight = CaptionLineHeight + 8;
  TobgRow* row = HitRowAtY(y);
  bool marker = false;
  TobgCol* target = nullptr;
  TPoint at{};
  if (row && row == GroupingPanel) {
    marker = true;
    const int32_t level = GroupPosAtX(x);
    if (GroupCount > 0) {
      TRect box;
      if (level >= 1 && level < GroupCount) {
        target = GetGroupColumns(level);
        GetColRect(target, true, box);
        at = TPoint{box.Left, box.Top};
      } else if (level >= 1) {
        target = GetGroupColumns(GroupCount - 1);
        GetColRect(target, true, box);
        at = TPoint{box.Right + 2, box.Top};
      } else {
        target = GetGroupColumns(0);
        GetColRect(target, true, box);
        at = TPoint{box.Left, box.Top};
      }
    } else {
      at = TPoint{ClientRect().Left + 2,
                  (GroupingPanel->GetTop() + GroupingPanel->GetBottom() - markerHeight) / 2 + 2};
    }
  } else if (row && ShowBands && !Bands.Empty()) {
    if (TobgListBand* band = ListBandAtX(x)) {
      int32_t line = 0, pos = 0;
      band->PositionAt(x, y, line, pos);
      at = TPoint{band->GetLeft(), ColCaptions ? ColCaptions->GetTop() : 0};
      bool edgeFound = false, rightEdge = false;
      if (line < band->LineCount()) {
        marker = true;
        std::vector<TobgCol*> cols;
        for (int32_t i = 0; i < band->GetColCount(); ++i)
          if (band->GetCol(i)->GetVisible()) cols.push_back(band->GetCol(i));
        for (size_t i = 0; i < cols.size(); ++i) {
          TobgCol* c2 = cols[i];
          const bool lastOfLine = i + 1 == cols.size() || cols[i + 1]->RowIndex > c2->RowIndex;
          const TRect cap = c2->GetCaptionRect(false);
          if (c2->RowIndex > line || (c2->RowIndex == line && c2->ColIndex >= pos)) {
            target = c2, at.X = cap.Left, edgeFound = true;
          } else if (c2->RowIndex == line && lastOfLine) {
            target = c2, at.X = cap.Right, edgeFound = rightEdge = true;
          }
          if (target) {
            const int32_t d = cap.Height() - CaptionLineHeight;
            at.Y = d > 1 ? cap.Top + d / 2 : cap.Top;
            break;
          }
        }
      } else if (band->GetColCount() == 0) {
        marker = true;
        if (ColCaptions) at.Y = (ColCaptions->GetTop() + ColCaptions->GetBottom() - markerHeight) / 2;
      } else if (!(band->GetColCount() == 1 && band->GetCol(0) == dragged)) {
        marker = true;
        if (ColCaptions) at.Y = ColCaptions->GetBottom() - 3;
      }
      if (!edgeFound) at.X = band->GetLeft();
      if (at.X == band->GetLeft()) at.X += 2;
      if (rightEdge && at.X == band->GetRight()) at.X -= 3;
    }
  } else if (row) {
    // Without bands the columns stand in one line: the column at x is the target.
    if (auto* c2 = dynamic_cast<TobgCol*>(ColAtX(x))) {
      marker = true;
      target = c2;
      const TRect cap = c2->GetCaptionRect(false);
      TRect r;
      GetColRect(c2, false, r);
      at = TPoint{x > (r.Left + r.Right) / 2 ? cap.Right : cap.Left, cap.Top};
    }
  }
  bool after = false;
  if (target) {
    TRect r;
    GetColRect(target, false, r);
    after = x > (r.Left + r.Right) / 2;
  }
  if (marker) {
    MarkerPos = TPoint{at.X - 3, at.Y - 4};
    MarkerBitmap = SaveScreen(c, Bounds(MarkerPos.X, MarkerPos.Y, 7, markerHeight));
  }
  // 3. The image.
  PutBitmap(c, DragImagePos, *DragImage, SRCAND);
  // 4. The marker: no triangles where the drop would change nothing.
  if (MarkerBitmap) {
    TBitmap shown(*MarkerBitmap);
    bool stays = target == dragged;
    if (!stays && target && target->GetBand() == dragged->GetBand() && row != GroupingPanel)
      stays = (after && dragged->GetLeft() == target->GetRight()) || (!after && target->GetLeft() == dragged->GetRight());
    auto* column = dynamic_cast<TobgColumn*>(dragged);
    if (row == GroupingPanel && !(column && column->Sortable)) stays = true;
    if (!stays) DrawTriangles(shown);
    PutBitmap(c, MarkerPos, shown, SRCCOPY);
  }
}

void TobCustomDBGrid::ShowDragImages(int32_t x, int32_t y) {
  if (!DragImage || !DraggedBand || !BandCaptions) return;
  TCanvas& c = Canvas();
  TCopyModeSaver mode(c);
  DragImagePos = TPoint{DraggedBand->GetLeft() + x - DragStartPoint.X, BandCaptions->GetTop() + y - DragStartPoint.Y};
  DragBackground = SaveScreen(c, Bounds(DragImagePos.X, DragImagePos.Y, DragImage->Width(), DragImage->Height()));
  std::vector<TobgListBand*> visible;
  for (TobgVerticalBar* v : Bands)
    if (v->GetVisible()) visible.push_back(static_cast<TobgListBand*>(v));
  TobgListBand* target = nullptr;
  if (!visible.empty()) {
    if (x < visible.front()->GetLeft())
      target = visible.front();
    else if (x > visible.back()->GetRight())
      target = visible.back();
    else
      target = ListBandAtX(x);
  }
  bool after = false;
  if (target && target->CanMove()) {
    int32_t height = 8 + (BandCaptions->GetVisible() ? BandCaptions->GetHeight() : 0) +
                     (ColCaptions && ColCaptions->GetVisible() ? ColCaptions->GetHeight() : 0);
    after = x > (target->GetLeft() + target->GetRight()) / 2;
    MarkerPos = TPoint{(after ? target->GetRight() : target->GetLeft()) - 3, BandCaptions->GetTop() - 4};
    MarkerBitmap = SaveScreen(c, Bounds(MarkerPos.X, MarkerPos.Y, 7, height));
  }
  PutBitmap(c, DragImagePos, *DragImage, SRCAND);
  if (MarkerBitmap) {
    TBitmap shown(*MarkerBitmap);
    const bool stays = target == DraggedBand || (after && DraggedBand->GetLeft() == target->GetRight()) ||
                       (!after && target->GetLeft() == DraggedBand->GetRight());
    if (!stays) DrawTriangles(shown);
    PutBitmap(c, MarkerPos, shown, SRCCOPY);
  }
}

// ---- auto-scroll -----------------------------------------------------------------------------------

void TobCustomDBGrid::GestureTimer() {
  if (InTimer) return;
  InTimer = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{InTimer};
  auto* panel = dynamic_cast<TobgGroupingPanel*>(GroupingPanel);
  if (panel && panel->ScrollButton != 0) {
    panel->ScrollStep();
    return;
  }
  // The mouse is captured during a gesture, so the last move is where the cursor is.
  const TPoint p = LastMousePoint;
  const TobGridState state = State;
  // The layout that a scroll runs needs state Normal.
  auto scrolling = [&](auto&& body) {
    State = gsNormal;
    try {
      body();
    } catch (...) {
      State = state;
      throw;
    }
    State = state;
  };
  switch (state) {
    case gsRowMoving: {
      if (!DraggedRow || (p.Y >= DataRect.Top && p.Y <= DataRect.Bottom)) break;
      HideDragImages();
      const int32_t oldTop = DraggedRow->GetTop();
      scrolling([&] {
        auto* parent = dynamic_cast<TobgGrouper*>(DraggedRowParent);
        if (p.Y > DataRect.Bottom) {
          bool more = LastDragSibling && !LastDragSibling->IsOnScreen();
          if (!more && parent && !parent->Summaries.Empty()) {
            TobgRow* first = parent->Summaries.Bar(0);
            more = first && first->GetVisible() && !first->IsOnScreen();
          }
          if (more) LineDown();
        } else if (!(parent && parent->IsOnScreen() && FirstDragSibling && FirstDragSibling->IsOnScreen())) {
          LineUp();
        }
      });
      DragStartPoint.Y += DraggedRow->GetTop() - oldTop;
      ShowRowDragFeedback(p.X, p.Y);
      break;
    }
    case gsColMoving: {
      if (!DraggedCol || !(p.X > ScrollRect.Right || p.X < ScrollRect.Left + 2)) break;
      HideDragImages();
      auto leftOf = [&] {
        if (DraggedCol->IsGrouped()) {
          TRect box;
          GetColRect(DraggedCol, true, box);
          return box.Left;
        }
        return DraggedCol->GetLeft();
      };
      const int32_t oldLeft = leftOf();
      scrolling([&] {
        if (p.X > ClientRect().Right)
          ScrollTenthToEnd();
        else
          ScrollTenthToStart();
      });
      DragStartPoint.X += leftOf() - oldLeft;
      ShowColDragFeedback(p.X, p.Y);
      break;
    }
    case gsColSelecting:
    case gsBandSelecting:
      if (p.X > ScrollRect.Right || p.X < ScrollRect.Left)
        scrolling([&] { p.X > ScrollRect.Right ? ScrollTenthToEnd() : ScrollTenthToStart(); });
      break;
    case gsBandMoving: {
      if (!DraggedBand || !(p.X > ScrollRect.Right || p.X < ScrollRect.Left)) break;
      HideDragImages();
      const int32_t oldLeft = DraggedBand->GetLeft();
      scrolling([&] { p.X > ScrollRect.Right ? ScrollTenthToEnd() : ScrollTenthToStart(); });
      DragStartPoint.X += DraggedBand->GetLeft() - oldLeft;
      ShowDragImages(p.X, p.Y);
      break;
    }
    case gsSelecting:
      // Each scroll leaves and re-enters the selecting state, so the selection change is heard.
      if (p.X > ScrollRect.Right) {
        SetState(gsNormal);
        ScrollTenthToEnd();
        SetState(gsSelecting);
        if (TobgRow* r = RowAtY(p.Y, true)) SelectRange(r, dynamic_cast<TobgCol*>(ColAtX(ScrollRect.Right - 1)));
      } else if (p.X < ScrollRect.Left && HorzScrollPos > 0) {
        SetState(gsNormal);
        ScrollTenthToStart();
        SetState(gsSelecting);
        if (TobgRow* r = RowAtY(p.Y, true)) SelectRange(r, dynamic_cast<TobgCol*>(ColAtX(ScrollRect.Left + 1)));
      } else if (p.Y > DataRect.Bottom && VertScrollPos < ContentHeight - DataRect.Height()) {
        SetState(gsNormal);
        LineDown();
        SetState(gsSelecting);
        if (TobgRow* r = RowAtY(DataRect.Bottom - 1, true)) SelectRange(r, dynamic_cast<TobgCol*>(ColAtX(p.X)));
      } else if (p.Y < DataRect.Top && VertScrollPos > 0) {
        SetState(gsNormal);
        LineUp();
        SetState(gsSelecting);
        if (TobgRow* r = RowAtY(DataRect.Top + 1, true)) SelectRange(r, dynamic_cast<TobgCol*>(ColAtX(p.X)));
      }
      break;
    default:
      break;
  }
}

}  // namespace dozo
