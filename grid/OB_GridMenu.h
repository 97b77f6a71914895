#pragma once
// The grid's pop-up menus: a menu that knows its grid and runs BeforePopup before it shows, and
// a menu that acts on a list of columns (the columns clicked, or the selected ones).
#include <cstdint>

#include "OB_GridBars.h"
#include "UiMenus.h"

namespace dozo {

class TobCustomDBGrid;

class TobgMenu : public TPopupMenu {
 public:
  TobgMenu(TComponent* owner, TobCustomDBGrid* grid);
  TobCustomDBGrid* Grid() const { return grid_; }
  // Called before the menu's OnPopup, each time it shows.
  virtual void BeforePopup() {}
  // BeforePopup, the grid's OnMenuPopup, then OnPopup; false when one aborted (EAbort): the menu
  // is not shown.
  bool Prepare();
  // Shows the menu unless Prepare aborts.
  void Popup(int32_t x, int32_t y) override;

 protected:
  // Empty: Popup has prepared the menu already.
  void DoPopup() override {}

 private:
  TobCustomDBGrid* grid_;
};

class TColMenu : public TobgMenu {
 public:
  TColMenu(TComponent* owner, TobCustomDBGrid* grid) : TobgMenu(owner, grid) {}
  TobCols Cols{false};
  int32_t GetColCount() const { return Cols.Count(); }
  // Empties the list and adds col when it is not nullptr.
  virtual void SetColumn(TobgCol* col);
  // When the list is empty: the selected columns.
  void BeforePopup() override;
  // With column selection and an empty list: every selected column in order; once a grouped
  // column is taken, later ungrouped ones are skipped.
  void CollectColumns(bool clear);
};

}  // namespace dozo
