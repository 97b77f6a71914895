#include "OB_GridMenu.h"

#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "RtlExceptions.h"

namespace dozo {

TobgMenu::TobgMenu(TComponent* owner, TobCustomDBGrid* grid) : TPopupMenu(owner), grid_(grid) {}

bool TobgMenu::Prepare() {
  try {
    BeforePopup();
    if (grid_ && grid_->OnMenuPopup) grid_->OnMenuPopup(*grid_, this);
    if (OnPopup) OnPopup(this);
  } catch (const EAbort&) {
    return false;
  }
  return true;
}

void TobgMenu::Popup(int32_t x, int32_t y) {
  if (Prepare()) TPopupMenu::Popup(x, y);
}

void TColMenu::SetColumn(TobgCol* col) {
  Cols.Clear();
  if (col) Cols.Add(col);
}

void TColMenu::BeforePopup() {
  if (Cols.Empty()) CollectColumns(false);
}

void TColMenu::CollectColumns(bool clear) {
  if (clear) Cols.Clear();
  TobCustomDBGrid* grid = Grid();
  if (!grid || grid->SelectionKind != skColumns || !Cols.Empty()) return;
  bool groupedTaken = false;
  for (int32_t i = 0; i < grid->Cols.Count(); ++i) {
    TobgCol* col = grid->Cols.Items(i);
    if (!col->IsSelected()) continue;
    if (groupedTaken && !col->IsGrouped()) continue;
    if (col->IsGrouped()) groupedTaken = true;
    Cols.Add(col);
  }
}

}  // namespace dozo
