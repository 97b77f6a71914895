#include "OB_GridQuickFilter.h"

#include <QLineEdit>

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "UiKeys.h"

namespace dozo {

TobQuickFilterEdit::TobQuickFilterEdit(TobCustomDBGrid* grid) : TMorCustomUnicodeEdit(grid), grid_(grid) {
  SetVisible(false);
}

void TobQuickFilterEdit::ShowFor(TobgCol* col) {
  Column = col;
  auto* data = dynamic_cast<TobgColumn*>(col);
  if (col) {
    const TRect r = col->GetCaptionRect(false);
    SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  LineEdit()->setLayoutDirection(data && data->PrefersRightAlign() ? Qt::RightToLeft : Qt::LeftToRight);
  SetText(data ? data->GetFilterText() : WideString());
  ClearedByDelete = false;
  LineEdit()->selectAll();
  Show();
  if (CanFocus()) SetFocus();
}

void TobQuickFilterEdit::HideAndDetach() {
  Column = nullptr;
  SetText(WideString());
  Hide();
}

void TobQuickFilterEdit::Commit() {
  if (auto* data = dynamic_cast<TobgColumn*>(Column)) data->SetFilterFromText(Text());
}

void TobQuickFilterEdit::WndProc(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    // Arrows, Tab and every other key stay with the edit.
    message.Result = dlgc::WANTARROWS | dlgc::WANTTAB | dlgc::WANTCHARS;
    return;
  }
  TMorCustomUnicodeEdit::WndProc(message);
}

TobgCol* TobQuickFilterEdit::NeighbourWithFilter(bool backwards) const {
  TobgCol* at = Column;
  for (int32_t guard = 0; at && guard <= grid_->Cols.Count(); ++guard) {
    TobgCol* next = backwards ? grid_->PrevFocusableCol(at) : grid_->NextFocusableCol(at);
    if (!next || next == at) return nullptr;
    if (next->ShowsFilterButton()) return next;
    at = next;
  }
  return nullptr;
}

void TobQuickFilterEdit::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vk::TAB && Column) {
    if (TobgCol* next = NeighbourWithFilter(shift.Contains(TShiftStateItem::ssShift))) {
      Commit();
      ShowFor(next);
    }
  }
  TMorCustomUnicodeEdit::KeyDown(key, shift);
}

void TobQuickFilterEdit::KeyUp(uint16_t& key, TShiftState shift) {
  TMorCustomUnicodeEdit::KeyUp(key, shift);
  ClearedByDelete = key == vk::DELETE_ && Text().empty();
}

void TobQuickFilterEdit::KeyPress(char16_t& key) {
  if (key == u'\t') {
    key = 0;
  } else if (key == u'\r') {
    Hide();
    Commit();
    key = 0;
  } else if (key == 0x1B) {
    Hide();
    key = 0;
  }
  TMorCustomUnicodeEdit::KeyPress(key);
}

void TobQuickFilterEdit::DoExit() {
  TMorCustomUnicodeEdit::DoExit();
  if (ClearedByDelete) {
    Commit();
  } else if (Column && grid_->MouseCapture() && !grid_->Destroying) {
    // A press on a filter area commits the text being edited.
    const TPoint p = grid_->LastMousePoint;
    TobgVerticalBar* band = nullptr;
    TobgRow* row = nullptr;
    TobgCol* col = nullptr;
    int zone = 0;
    grid_->GetHitInfo(p.X, p.Y, band, row, col, zone);
    auto* target = dynamic_cast<TobgColumn*>(col);
    if (zone == 0 && row && row == grid_->ColCaptions && target && !target->Grouped) {
      const TRect r = target->GetCaptionRect(false);
      if (r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom) Commit();
    }
  }
  Hide();
}

}  // namespace dozo
