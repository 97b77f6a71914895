// The grid's mouse gestures: a left press classifies the point and enters a gesture state, moves
// update its feedback, the release resizes, drops or clicks and returns to Normal. There is no
// drag threshold: a press on a movable caption is a drag at once, and a release over the same
// caption is a click.
#include <algorithm>

#include <QWidget>

#include "OB_DB_Aux.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaderMenu.h"
#include "OB_GridHeaders.h"
#include "OB_GridQuickFilter.h"
#include "OB_GridSummary.h"
#include "OB_UNDO.h"
#include "OB_UNDOGrouping.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

TRect Moved(TRect r, int32_t dx, int32_t dy) {
  OffsetRect(r, dx, dy);
  return r;
}
TRect Inflated(TRect r, int32_t dx, int32_t dy) {
  InflateRect(r, dx, dy);
  return r;
}
TRect Joined(const TRect& a, const TRect& b) {
  TRect r;
  UnionRect(r, a, b);
  return r;
}

TobgGroupingPanel* PanelOf(TobCustomDBGrid& g) { return dynamic_cast<TobgGroupingPanel*>(g.GroupingPanel); }

// The clear-filters image a column shows at the left of the filter strip.
bool IsOnClearFiltersImage(TobCustomDBGrid& g, TobgCol* col, int32_t x) {
  auto* caps = dynamic_cast<TobgColCap*>(g.ColCaptions);
  return col && caps && col->HostsClearFiltersButton && caps->StripMode == 2 && x > col->GetLeft() &&
         x < col->GetLeft() + g.ZoomedMarginRight + g.ClearFiltersImages[0].Width();
}

std::vector<TobgColumn*> DataColumnsOf(const TobCols& cols) {
  std::vector<TobgColumn*> out;
  for (TobgVerticalBar* bar : cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) out.push_back(c);
  return out;
}

}  // namespace

TobgListBand* TobCustomDBGrid::ListBandAtX(int32_t x) const {
  for (TobgVerticalBar* b : Bands)
    if (b->GetVisible() && b->GetLeft() < x && b->GetRight() >= x) return dynamic_cast<TobgListBand*>(b);
  return nullptr;
}

// The grid is its window's focused control (or holds it), whether or not the window is active.
bool TobCustomDBGrid::HoldsFocus() const {
  QWidget* own = Widget();
  if (!own) return false;
  QWidget* focus = own->window() ? own->window()->focusWidget() : nullptr;
  return focus && (focus == own || own->isAncestorOf(focus));
}

void TobCustomDBGrid::FreeDragImage() {
  DragImage.reset();
  DragBackground.reset();
  MarkerBitmap.reset();
}

// ---- press -------------------------------------------------------------------------------------------

void TobCustomDBGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (IsBusy()) return;
  AfterConstruction();  // the header menu the caption clicks use
  // A grid that can take the focus takes it, and a press it could not take the focus with ends
  // here; one that cannot (hidden, disabled, no tab stop) skips the focus step.
  if (CanFocus() && TabStop()) {
    bool focused = true;
    try {
      if (!HoldsFocus()) SetFocus();
      focused = HoldsFocus();
    } catch (...) {
    }
    if (!focused) {
      SetMouseCapture(false);
      return;
    }
  }
  HotHead = nullptr;
  HotRow = nullptr;
  HotSideHead = nullptr;
  MouseDownPoint = TPoint{x, y};
  if (button == TMouseButton::mbLeft) {
    TobgVerticalBar* band = nullptr;
    TobgRow* row = nullptr;
    TobgCol* col = nullptr;
    int zone = 0;
    if (shift.Contains(ssDouble)) {
      GetHitInfo(x, y, band, row, col, zone);
      SizingRow = row;
      SizingBar = zone == gsBandSizing ? band : col;
      State = static_cast<TobGridState>(zone);
      DoDblClickAction();
    } else {
      GetHitInfo(x, y, band, row, col, zone);
      SetState(static_cast<TobGridState>(zone));
      switch (zone) {
        case gsNormal:
          if (row && row == GroupingPanel) {
            TobgGroupingPanel* panel = PanelOf(*this);
            if (panel) panel->SetScrollButton(panel->HitScrollButton(x));
            if (panel && panel->ScrollButton != 0) {
              panel->ScrollStep();
              SetTimer(1, 100);
              break;
            }
            TobgColumn* grouped = GroupedColAt(x, y);
            TRect box{};
            if (grouped) GetColRect(grouped, true, box);
            if (grouped && grouped->GetVisible() && y >= box.Top && y <= box.Bottom && !shift.Contains(ssCtrl) &&
                !shift.Contains(ssShift)) {
              DraggedCol = grouped;
              DragStartPoint = MouseDownPoint;
              SetState(gsColMoving);
              // The image: the boxes of the selected grouped columns, or the column's own box.
              std::vector<TRect> boxes;
              TobgVerticalBar* leftmost = grouped;
              if (SelectionKind == skColumns && grouped->IsSelected()) {
                int32_t left = INT32_MAX;
                for (int32_t level = 0; level < GroupCount; ++level) {
                  TobgColumn* g = GetGroupColumns(level);
                  if (!g->IsSelected() || !g->GetVisible()) continue;
                  TRect r;
                  GetColRect(g, true, r);
                  boxes.push_back(r);
                  if (r.Left < left) left = r.Left, leftmost = g;
                }
              }
              if (boxes.empty()) boxes.push_back(box);
              DraggedCol = leftmost;
              TRect bounds = boxes.front();
              for (const TRect& r : boxes) bounds = Joined(bounds, r);
              DragImage = std::make_unique<TBitmap>(bounds.Width(), bounds.Height());
              for (const TRect& r : boxes)
                DragImage->Canvas().CopyRect(Moved(r, -bounds.Left, -bounds.Top), Canvas(), r);
              ShowColDragFeedback(x, y);
              SetTimer(1, 400);
            } else if (GroupCount > 0) {
              ClearSelection();
              SetState(gsGroupedColSelecting);
              SetSelectionKindFromState();
              SizingPos = x;
              SizingPos2 = y;
              DrawRubberBand();
              SetTimer(1, 400);
            }
          } else if (row && row == ColCaptions) {
            auto* caps = dynamic_cast<TobgColCap*>(ColCaptions);
            if (caps && caps->IsInStrip(MouseDownPoint)) {
              caps->SetStripMode(caps->StripMode == 1 ? 2 : 1);
              break;
            }
            TobgCol* c = nullptr;
            if (ShowBands && !Bands.Empty()) {
              if (TobgListBand* b = ListBandAtX(x)) c = b->ColAt(x, y, row);
            } else {
              c = dynamic_cast<TobgCol*>(ColAtX(x));
            }
            if (IsOnClearFiltersImage(*this, c, x)) {
              if (HasActiveFilters()) ClearAllFilters();
            } else if (!TryDropDownFilter(c)) {
              CaptionPress(c, button, shift, x, y);
            }
          } else if (row && row == BandCaptions) {
            TobgListBand* b = ListBandAtX(x);
            if (!b) break;
            if (shift.Contains(ssCtrl)) {
              RangeBand = b;
              ClearSelection();
              UpdateLayout();
              SetState(gsBandSelecting);
              SetSelectionKindFromState();
              SetTimer(1, 400);
              break;
            }
            int32_t visibleBands = 0;
            for (TobgVerticalBar* v : Bands) visibleBands += v->GetVisible() ? 1 : 0;
            if (shift.Contains(ssShift) || !BehaviourOptions.Contains(boBandMoving) || !b->CanMove() ||
                visibleBands < 2)
              break;
            DraggedBand = b;
            DragStartPoint = MouseDownPoint;
            SetState(gsBandMoving);
            const int32_t top = BandCaptions->GetTop();
            int32_t bottom = BandCaptions->GetBottom();
            if (ColCaptions && ColCaptions->GetVisible()) bottom = std::max(bottom, ColCaptions->GetBottom());
            std::vector<TobgVerticalBar*> strips;
            if (SelectionKind == skBands && b->IsSelected()) {
              for (TobgVerticalBar* v : Bands)
                if (v->GetVisible() && v->IsSelected()) strips.push_back(v);
              DraggedBand = static_cast<TobgListBand*>(strips.front());
            } else {
              strips.push_back(b);
            }
            const int32_t left = strips.front()->GetLeft();
            int32_t right = left;
            for (TobgVerticalBar* v : strips) right = std::max(right, v->GetRight());
            DragImage = std::make_unique<TBitmap>(std::max(right - left + 1, 1), std::max(bottom - top + 1, 1));
            for (TobgVerticalBar* v : strips) {
              const TRect src{v->GetLeft(), top, v->GetRight() + 1, bottom + 1};
              DragImage->Canvas().CopyRect(Moved(src, -left, -top), Canvas(), src);
            }
            ShowDragImages(x, y);
            SetTimer(1, 400);
          } else if (row) {
            if (!col) {
              ClickCell(row, nullptr, shift);
            } else if (col != Indicator || !BehaviourOptions.Contains(boRowMoving)) {
              ClickCell(row, col, shift);
            } else if (dynamic_cast<TobgDataRow*>(row)) {
              DraggedRow = row;
              DraggedRowParent = row->Parent;
              FirstDragSibling = LastDragSibling = nullptr;
              if (auto* parent = dynamic_cast<TobgGrouper*>(row->Parent)) {
                for (TobgRow* r : parent->Children)
                  if (r->GetVisible()) {
                    if (!FirstDragSibling) FirstDragSibling = r;
                    LastDragSibling = r;
                  }
              }
              DragStartPoint = MouseDownPoint;
              const int32_t left = Indicator->GetLeft();
              const TRect src{left, row->GetTop() - 1, left + DataRect.Width(), row->GetBottom() + 1};
              DragImage = std::make_unique<TBitmap>(src.Width(), src.Height());
              DragImage->Canvas().CopyRect(TRect{0, 0, src.Width(), src.Height()}, Canvas(), src);
              SetState(gsRowMoving);
              ShowRowDragFeedback(x, y);
              SetTimer(1, 250);
            }
          }
          break;
        case gsRowSizing:
        case gsColSizing:
        case gsBandSizing:
          SizingRow = row;
          SizingBar = zone == gsBandSizing ? band : col;
          if (zone == gsRowSizing)
            SizingPos = row ? row->GetBottom() : y;
          else
            SizingPos = SizingBar ? SizingBar->GetRight() : x;
          DrawSizingLine(zone);
          return;  // no OnMouseDown for an edge
        case gsHyperLink:
          HyperlinkClick(row, col, shift);
          ClickCell(row, col, shift);
          KillTimer(1);
          SelectionChanged();
          SetState(gsNormal);
          break;
        default:
          break;
      }
    }
  }
  try {
    TCustomControl::MouseDown(button, shift, x, y);
  } catch (...) {
    HideDragImages();
  }
}

void TobCustomDBGrid::CaptionPress(TobgCol* col, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (!col || !col->IsOnScreen()) return;
  const TRect caption = col->GetCaptionRect(false);
  if (x < caption.Left || x > caption.Right || y < caption.Top || y > caption.Bottom) return;
  col->CaptionClicked(static_cast<int>(button), shift, x, y);
  if (x < ScrollRect.Left || x > ScrollRect.Right) return;
  auto startSelecting = [&] {
    if (State == gsGroupedColSelecting) ClearSelection();
    SetState(gsColSelecting);
    SetSelectionKindFromState();
    SetTimer(1, 400);
  };
  if (shift.Contains(ssCtrl)) {
    SetCurrentCol(col);
    ClearSelectionMarks();
    startSelecting();
  } else if (shift.Contains(ssShift)) {
    startSelecting();
    SelectRange(GroupRoot.get(), col);
  } else if (BehaviourOptions.Contains(boColMoving) && col->CanMove()) {
    DraggedCol = col;
    DragStartPoint = MouseDownPoint;
    SetState(gsColMoving);
    // The caption row painted into a bitmap, every column remembering where it went.
    const int32_t bottom = ColCaptions->GetBottom() + 1;
    TBitmap strip(std::max(ContentWidth, ClientWidth()), std::max(bottom, 1));
    DrawHorzLine(strip.Canvas(), 0, ColCaptions->GetTop() - 1, strip.Width());
    RecordCellRects = true;
    try {
      ColCaptions->Paint(strip.Canvas(), TRect{0, 0, strip.Width(), strip.Height()});
    } catch (...) {
      RecordCellRects = false;
      throw;
    }
    RecordCellRects = false;
    const int32_t lw = GetLineWidth();
    auto rectOf = [&](TobgCol* c) {
      TRect r = IsRectEmpty(c->LastPaintRect) ? c->GetCaptionRect(true) : c->LastPaintRect;
      return Inflated(r, lw, lw);
    };
    std::vector<TobgCol*> cols;
    if (SelectionKind == skColumns && col->IsSelected()) {
      for (TobgVerticalBar* bar : Cols)
        if (auto* c = dynamic_cast<TobgCol*>(bar); c && c->IsSelected() && c->GetVisible()) cols.push_back(c);
      DraggedCol = *std::min_element(cols.begin(), cols.end(),
                                     [](TobgCol* a, TobgCol* b) { return a->GetLeft() < b->GetLeft(); });
    } else {
      cols.push_back(col);
    }
    TRect bounds = rectOf(cols.front());
    for (TobgCol* c : cols) bounds = Joined(bounds, rectOf(c));
    DragImage = std::make_unique<TBitmap>(std::max(bounds.Width(), 1), std::max(bounds.Height(), 1));
    for (TobgCol* c : cols) {
      const TRect r = rectOf(c);
      DragImage->Canvas().CopyRect(Moved(r, -bounds.Left, -bounds.Top), strip.Canvas(), r);
    }
    TCanvas& ic = DragImage->Canvas();
    ic.Pen().SetColor(GridLineColor);
    ic.Pen().SetStyle(TPenStyle::psSolid);
    ic.Pen().SetMode(TPenMode::pmCopy);
    ic.Brush().SetStyle(TBrushStyle::bsClear);
    ic.Rectangle(0, 0, DragImage->Width(), DragImage->Height());
    ShowColDragFeedback(x, y);
    SetTimer(1, 400);
  } else if (BehaviourOptions.Contains(boColFiltering) || BehaviourOptions.Contains(boColSorting)) {
    DraggedCol = col;
    SetState(gsColAction);
  }
}

// ---- move --------------------------------------------------------------------------------------------

void TobCustomDBGrid::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (InMouseMove || IsBusy()) return;
  LastMousePoint = TPoint{x, y};
  InMouseMove = true;
  try {
    if (State != gsNormal) SetHint(WideString());
    switch (State) {
      case gsRowSizing:
        DrawSizingLine(gsRowSizing);
        if (SizingRow) SizingPos = std::max({y, SizingRow->GetTop() + 2, SizingRow->GetTop() + SizingRow->AutoHeight});
        DrawSizingLine(gsRowSizing);
        break;
      case gsColSizing:
      case gsBandSizing:
        DrawSizingLine(State);
        if (SizingBar)
          SizingPos = std::min(std::max(x, SizingBar->GetLeft() + SizingBar->GetMinWidth()),
                               SizingBar->GetLeft() + SizingBar->GetMaxWidth());
        DrawSizingLine(State);
        break;
      case gsRowMoving:
        HideDragImages();
        ShowRowDragFeedback(x, y);
        break;
      case gsColMoving:
        HideDragImages();
        ShowColDragFeedback(x, y);
        break;
      case gsColSelecting:
        if (ShowBands)
          if (TobgListBand* b = ListBandAtX(x))
            if (TobgCol* c = b->ColAt(x, y, ColCaptions)) SelectRange(ColCaptions, c);
        break;
      case gsGroupedColSelecting:
        DrawRubberBand();
        SizingPos = x;
        SizingPos2 = y;
        if (TobgColumn* c = GroupedColAt(x, y)) SelectRange(GroupingPanel, c);
        DrawRubberBand();
        break;
      case gsBandMoving:
        HideDragImages();
        ShowDragImages(x, y);
        break;
      case gsBandSelecting:
        if (TobgListBand* b = ListBandAtX(x)) SelectBandRange(b);
        break;
      case gsSelecting:
        if (BehaviourOptions.Contains(boDragBeyondGrid) && !PtInRect(DataRect, LastMousePoint) && OnStartControlDrag)
          OnStartControlDrag(*this);
        break;
      default:
        break;
    }
  } catch (...) {
    InMouseMove = false;
    throw;
  }
  InMouseMove = false;
  TCustomControl::MouseMove(shift, x, y);
}

// ---- release -----------------------------------------------------------------------------------------

void TobCustomDBGrid::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  HotHead = nullptr;
  HotRow = nullptr;
  HotSideHead = nullptr;
  if (TobgGroupingPanel* panel = PanelOf(*this)) panel->SetScrollButton(0);
  MouseUpPoint = TPoint{x, y};
  // A working state (loading, indexing) is not a gesture: the release leaves it alone.
  if (button == TMouseButton::mbLeft && !IsBusy()) {
    bool layoutAtEnd = false;
    {
      TGridUpdateBracket bracket(this);
      const TobGridState old = State;
      SetState(gsNormal);
      switch (old) {
        case gsNormal: {
          TobgVerticalBar* band;
          TobgRow* row;
          TobgCol* col;
          int zone;
          GetHitInfo(x, y, band, row, col, zone);
          if (!row || !col) break;
          if (col == Indicator && IsClickInRect(col->GetCellRect(*row))) {
            SetCurrentRow(row);
            break;
          }
          if (auto* group = dynamic_cast<TobgGroup*>(row)) {
            if (col == group->GroupColumn && col->HitTest(row, MouseDownPoint) != 0 &&
                col->HitTest(row, MouseUpPoint) != 0) {
              group->SetExpanded(!group->Expanded);
              break;
            }
            if (!shift.Contains(ssShift) && !shift.Contains(ssCtrl)) {
              if (group->CanFocus() && CurrentRow != group)
                SetCurrentRow(group);
              else if (BehaviourOptions.Contains(boGroupClientExpand) &&
                       !BehaviourOptions.Contains(boEntireGroupSelection))
                group->SetExpanded(!group->Expanded);
            }
          } else if (auto* summary = dynamic_cast<TobgSummary*>(row)) {
            if (col->ShowsSummaryButton() && !col->IsGrouped()) {
              const TRect cell = col->GetCellRect(*row);
              if (IsClickInRect(col->SummaryButtonRect(cell)))
                PopupSummaryMenu(dynamic_cast<TobgGrouper*>(summary->Parent), col, ClientToScreen(MouseUpPoint));
            }
          } else {
            CellClick(row, col, y, x, shift);
          }
          break;
        }
        case gsRowSizing:
          DrawSizingLine(gsRowSizing);
          if (SizingRow) {
            SizingRow->SetHeight(SizingPos - SizingRow->GetTop());
            if (!BehaviourOptions.Contains(boRowHeightAutoAdjust)) {
              SetDefaultRowHeight(SizingRow->GetHeight());
              InvalidateRowKindHeights(RowKindBit(SizingRow->GetRowKind()));
              LayoutPending = true;
            }
          }
          break;
        case gsRowMoving:
          RowDrop(x, y);
          break;
        case gsColSizing:
          DrawSizingLine(gsColSizing);
          if (SizingMode >= 1 && SizingMode <= 3) SetSizingMode(smNone);
          if (SizingBar) SizingBar->SetWidth(SizingPos - SizingBar->GetLeft());
          break;
        case gsColMoving:
          ColumnDrop(shift, x, y);
          break;
        case gsColAction: {
          TobgRow* row = HitRowAtY(y);
          if (TobgListBand* b = ShowBands ? ListBandAtX(x) : nullptr)
            CaptionReleaseClick(row, b->ColAt(x, y, row), x, y);
          else
            CaptionReleaseClick(row, dynamic_cast<TobgCol*>(ColAtX(x)), x, y);
          break;
        }
        case gsColSelecting:
        case gsBandSelecting:
        case gsSelecting:
          KillTimer(1);
          SelectionChanged();
          LayoutPending = true;
          break;
        case gsGroupedColSelecting:
          DrawRubberBand();
          KillTimer(1);
          break;
        case gsBandSizing:
          DrawSizingLine(gsBandSizing);
          if (SizingBar) SizingBar->SetWidth(SizingPos - SizingBar->GetLeft());
          break;
        case gsBandMoving:
          BandDrop(x, y);
          break;
        default:
          break;
      }
      layoutAtEnd = LayoutPending;
    }
    if (layoutAtEnd) FullRepaint = true;
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

// ---- drops -------------------------------------------------------------------------------------------

void TobCustomDBGrid::RowDrop(int32_t x, int32_t y) {
  HideDragImages();
  KillTimer(1);
  FreeDragImage();
  TobgRow* dragged = DraggedRow;
  DraggedRow = nullptr;
  if (!dragged) return;
  TobgRow* target = RowAtY(y, true);
  if (target && ColAtX(x) == Indicator && Indicator && IsClickInRect(static_cast<TobgCol*>(Indicator)->GetCellRect(*target))) {
    SetCurrentRow(target);
    return;
  }
  auto* parent = dynamic_cast<TobgGrouper*>(DraggedRowParent);
  if (!parent) return;
  TobSubRows& list = parent->Children;
  const int32_t from = list.IndexOf(dragged);
  if (from < 0) return;
  int32_t to = -1;
  if (FirstDragSibling && y < FirstDragSibling->GetTop()) {
    to = 0;
  } else if (LastDragSibling && y > LastDragSibling->GetBottom()) {
    to = list.Count() - 1;
  } else {
    TobgRow* at = target;
    if (y < DataRect.Top)
      at = RowAtY(DataRect.Top + 1, true);
    else if (y > DataRect.Bottom)
      at = RowAtY(DataRect.Bottom - 1, true);
    const int32_t index = at && at != dragged ? list.IndexOf(at) : -1;
    if (index >= 0) {
      const bool after = y > (at->GetTop() + at->GetBottom()) / 2;
      to = index + (after ? 1 : 0);
      if (to > from) --to;  // the list move removes the row first
    }
  }
  if (to >= 0 && to != from) list.Move(from, to);
  ClearSelectionMarks();
  SetCurrentRow(dragged);
  InvalidateRowHeights();
  LayoutPending = true;
}

bool TobCustomDBGrid::CaptionReleaseClick(TobgRow* row, TobgCol* col, int32_t x, int32_t y) {
  if (!row || row != ColCaptions || !col) return false;
  auto* data = dynamic_cast<TobgColumn*>(col);
  const bool taken = col == DraggedCol || (SelectionKind == skColumns && col->IsSelected());
  if (!taken || !BehaviourOptions.Contains(boColSorting) || !data || !data->Sortable) return false;
  if (!IsClickInRect(col->GetCaptionRect(false))) return false;
  if (SelectionKind == skColumns && col->IsSelected())
    HeaderMenu->CollectColumns(false);
  else
    HeaderMenu->SetColumn(col);
  TColMenuItem* item = FindHeaderMenuItem(data->SortOrder == 2 ? 1 : 0);
  if (item) ExecuteMenuCommand(item);
  return true;
}

void TobCustomDBGrid::ColumnDrop(TShiftState shift, int32_t x, int32_t y) {
  HideDragImages();
  KillTimer(1);
  FreeDragImage();
  TobgVerticalBar* dragged = DraggedCol;
  if (!dragged) return;
  TobgRow* row = HitRowAtY(y);
  if (!row) return;
  const bool selectedDrag = SelectionKind == skColumns && dragged->IsSelected();
  if (row == GroupingPanel) {
    auto* column = dynamic_cast<TobgColumn*>(dragged);
    if (!column || !column->Sortable) return;
    if (column->IsGrouped()) {
      TobgColumn* target = GroupedColAt(x, y);
      if (!target && GroupCount > 0) {
        TRect firstBox, lastBox;
        GetColRect(GetGroupColumns(0), true, firstBox);
        GetColRect(GetGroupColumns(GroupCount - 1), true, lastBox);
        if (x < firstBox.Left)
          target = GetGroupColumns(0);
        else if (x >= lastBox.Right)
          target = GetGroupColumns(GroupCount - 1);
      }
      if (!target) return;
      TRect box;
      GetColRect(target, true, box);
      if (target == column || (SelectionKind == skColumns && target->IsSelected() && column->IsSelected())) {
        // A click on the box: its filter square, else its sort.
        const int32_t side = box.Height();
        if (IsClickInRect(TRect{box.Right - side, box.Top, box.Right, box.Bottom})) {
          target->ShowFilterDropDown();
        } else if (BehaviourOptions.Contains(boColSorting) && IsClickInRect(box)) {
          HeaderMenu->SetColumn(target);
          if (TColMenuItem* item = FindHeaderMenuItem(target->SortOrder == 2 ? 1 : 0)) ExecuteMenuCommand(item);
        }
        return;
      }
      ResetCalculations();
      auto dropIndex = [&](TobgVerticalBar* moved) {
        int32_t index = Cols.IndexOf(target);
        if (x > (box.Left + box.Right) / 2 && Cols.IndexOf(moved) >= index) ++index;
        return index;
      };
      if (selectedDrag) {
        HeaderMenu->CollectColumns(true);
        std::vector<TobgColumn*> moving = DataColumnsOf(HeaderMenu->Cols);
        if (moving.empty()) return;
        auto undo = std::make_unique<TUndoComplexGrouping>(this, WideToAnsi(Translate(this, u"Change Grouping Order")));
        TUndoComplexGrouping* raw = undo.get();
        const bool recording = AddUndoItem(std::move(undo));
        int32_t index = dropIndex(moving.front());
        const bool toFront = index < Cols.IndexOf(moving.front());
        int32_t level = INT32_MAX;
        for (TobgColumn* c : moving) {
          level = std::min({level, GroupIndexOf(c), GroupIndexOf(target)});
          if (recording) raw->AddMoveGroupColumn(*c, index);
          MoveGroupColumn(c, index);
          index = Cols.IndexOf(c) + (toFront ? 1 : 0);
        }
        if (level != INT32_MAX) RequestRebuild(std::max(level, 0), obrrColOrderChanged);
        if (recording) raw->StoreNewExpansion();
      } else {
        const int32_t level = std::min(GroupIndexOf(target), GroupIndexOf(column));
        const int32_t index = dropIndex(column);
        AddUndoItem(std::make_unique<TUndoMoveGroupColumn>(*column, index));
        MoveGroupColumn(column, index);
        RequestRebuild(std::max(level, 0), obrrColOrderChanged);
      }
    } else if (selectedDrag) {
      HeaderMenu->CollectColumns(true);
      GroupColumns(GroupPosAtX(x), DataColumnsOf(HeaderMenu->Cols));
    } else {
      InsertGroupColumn(GroupPosAtX(x), column);
    }
    return;
  }
  TobgListBand* band = ShowBands ? ListBandAtX(x) : nullptr;
  if (ShowBands && !band) return;
  TobgCol* at = band ? band->ColAt(x, y, row) : dynamic_cast<TobgCol*>(ColAtX(x));
  if (CaptionReleaseClick(row, at, x, y)) return;
  if (dragged->IsGrouped()) {
    auto* column = dynamic_cast<TobgColumn*>(dragged);
    if (!column) return;
    if (selectedDrag) {
      HeaderMenu->CollectColumns(true);
      int32_t line = 0, pos = 0;
      if (band) band->PositionAt(x, y, line, pos);
      UngroupColumns(DataColumnsOf(HeaderMenu->Cols), band, line, pos);
      ClearSelection();
    } else {
      UngroupColumn(column);
      if (!Cols.Contains(column)) {
        DraggedCol = nullptr;
      } else if (band) {
        band->MoveColumnTo(column, x, nullptr, y);
      }
      ClearSelection();
    }
  } else if (selectedDrag) {
    TCompoundUndoItem* compound = GetCompoundUndoItem(WideToAnsi(Translate(this, u"Columns Position")));
    for (int32_t i = Cols.Count() - 1; i >= 0; --i) {
      TobgVerticalBar* bar = Cols.Bar(i);
      auto* c = dynamic_cast<TobgCol*>(bar);
      if (!c || !c->IsSelected() || !c->CanMove()) continue;
      if (band) band->MoveColumnTo(c, x, compound, y);
    }
    if (DraggedCol) ScrollColIntoView(DraggedCol);
    return;
  } else {
    if (band) {
      band->MoveColumnTo(static_cast<TobgCol*>(dragged), x, nullptr, y);
    } else if (at && at != dragged) {
      // Without bands the column takes the place of the column at the point.
      auto* col = static_cast<TobgCol*>(dragged);
      int32_t index = Cols.IndexOf(at);
      const bool after = x > (at->GetLeft() + at->GetRight()) / 2;
      const int32_t from = Cols.IndexOf(col);
      if (after) ++index;
      if (index > from) --index;
      if (index != from) {
        col->SetListIndex(index);
        HorzLayoutDirty = PositionsDirty = true;
        LayoutPending = true;
      }
    }
    if (SelectionKind != skColumns) {
      ClearSelectionMarks();
      SetCurrentCol(static_cast<TobgCol*>(dragged));
    }
  }
  if (DraggedCol) ScrollColIntoView(DraggedCol);
}

void TobCustomDBGrid::BandDrop(int32_t x, int32_t y) {
  HideDragImages();
  KillTimer(1);
  FreeDragImage();
  TobgListBand* dragged = DraggedBand;
  if (!dragged) return;
  std::vector<TobgListBand*> visible;
  for (TobgVerticalBar* v : Bands)
    if (v->GetVisible()) visible.push_back(static_cast<TobgListBand*>(v));
  if (visible.empty()) return;
  TobgListBand* target = nullptr;
  if (x < visible.front()->GetLeft())
    target = visible.front();
  else if (x > visible.back()->GetRight())
    target = visible.back();
  else
    target = ListBandAtX(x);
  if (!target || IsOnBandButton(target)) return;
  if ((target == dragged || (SelectionKind == skBands && target->IsSelected())) && BandCaptions &&
      IsClickInRect(TRect{target->GetLeft(), BandCaptions->GetTop(), target->GetRight(), BandCaptions->GetBottom()}))
    return;
  const bool rightHalf = x > (target->GetLeft() + target->GetRight()) / 2;
  bool followed = target != visible.back();
  if (rightHalf && followed) {
    target = ListBandAtX(target->GetRight() + 1);
    if (!target) return;
    followed = target != visible.back();
  }
  if (!target->CanMove()) return;
  auto moveBefore = [&](TobgListBand* band) {
    int32_t index = Bands.IndexOf(target);
    if (Bands.IndexOf(band) < index && !(!followed && rightHalf)) --index;
    MoveBand(band, index);
  };
  if (SelectionKind == skBands && dragged->IsSelected()) {
    std::vector<TobgListBand*> moving;
    for (TobgVerticalBar* v : Bands)
      if (v->IsSelected() && v->CanMove() && v != target) moving.push_back(static_cast<TobgListBand*>(v));
    for (TobgListBand* b : moving) moveBefore(b);
  } else if (dragged != target) {
    moveBefore(dragged);
    if (SelectionKind != skBands) ClearSelectionMarks();
  }
  LayoutPending = true;
  ScrollColIntoView(dragged);
}

}  // namespace dozo

// ---- context menus ------------------------------------------------------------------------------

namespace dozo {

void TobCustomDBGrid::SetPopupMenu(TPopupMenu* menu) {
  if (menu == ownPopupMenu_) return;
  if (ownPopupMenu_) ownPopupMenu_->RemoveFreeNotification(this);
  ownPopupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

void TobCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == ownPopupMenu_) ownPopupMenu_ = nullptr;
}

TPopupMenu* TobCustomDBGrid::ContextMenuAt(TPoint client) {
  if (IsBusy() || FilterDropDownShown()) return nullptr;
  return ownPopupMenu_ ? ownPopupMenu_ : TCustomControl::ContextMenuAt(client);
}

TPoint TobCustomDBGrid::KeyboardContextPoint() {
  if (CurrentRow && CurrentCol && CurrentRow->GetVisible()) {
    const TRect cell = CurrentCol->GetCellRect(*CurrentRow);
    const TRect client = ClientRect();
    const TPoint centre{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
    if (PtInRect(client, centre)) return centre;
  }
  return TCustomControl::KeyboardContextPoint();
}

}  // namespace dozo
