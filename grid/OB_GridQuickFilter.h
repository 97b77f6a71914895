#pragma once
// The in-place editor in a column's caption cell where a filter is typed. Enter, Tab to the
// next filterable column, and a click on another filter area commit the text; Escape keeps the
// old filter. Delete released on an empty text clears the filter when the edit is left.
#include "MorStdCtrls.h"

namespace dozo {

class TobCustomDBGrid;
class TobgCol;
class TobgColumn;

class TobQuickFilterEdit : public TMorCustomUnicodeEdit {
 public:
  explicit TobQuickFilterEdit(TobCustomDBGrid* grid);

  TobgCol* Column = nullptr;  // the column being edited (not owned)
  bool ClearedByDelete = false;

  // Over the column's caption cell, with its filter text, all selected and focused.
  void ShowFor(TobgCol* col);
  void HideAndDetach();

  void WndProc(TMessage& message) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void DoExit() override;

 private:
  // The column takes the text as its filter.
  void Commit();
  // The neighbour in the direction that shows a filter button; nullptr when none.
  TobgCol* NeighbourWithFilter(bool backwards) const;
  TobCustomDBGrid* grid_;
};

}  // namespace dozo
