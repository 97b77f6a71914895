#pragma once
// The grid's column-header menu: one item per header command (0 .. 50), whose visible, enabled
// and checked states are worked out from the columns the menu acts on each time it pops up, and
// the dialogs its commands open (behind a replaceable service, so tests answer them).
#include <cstdint>
#include <memory>
#include <vector>

#include "OB_GridMenu.h"

namespace dozo {

class TColMenuItem;
class TobgColumn;
class TobgVerticalBar;

// A set of header commands, bit n for command n (0 .. 55).
using TobHeaderCommands = uint64_t;
constexpr TobHeaderCommands HeaderCommandBit(int32_t command) {
  return command >= 0 && command <= 55 ? TobHeaderCommands(1) << command : 0;
}
constexpr bool HasHeaderCommand(TobHeaderCommands set, int32_t command) { return (set & HeaderCommandBit(command)) != 0; }

class THeaderMenu : public TColMenu {
 public:
  THeaderMenu(TComponent* owner, TobCustomDBGrid* grid);
  void* Extra = nullptr;  // kept for descendants; unused here
};

// What the "Sort by" dialog offers and answers: the columns are the grid's data columns from
// the menu's column on; SortBy is preset with the column's sort-by column.
struct TobSortByRequest {
  WideString Caption;
  std::vector<TobgVerticalBar*> Columns;
  TobgVerticalBar* SortBy = nullptr;
  uint8_t Direction = 0;
};

// What the "Width" dialog edits: the unit and the bars; on OK the widths are the dialog's.
struct TobWidthRequest {
  uint8_t Unit = 0;
  std::vector<TobgVerticalBar*> Bars;
};

// The dialogs of the header commands. The default one shows small modal dialogs; tests install
// their own.
class IobHeaderMenuDialogs {
 public:
  virtual ~IobHeaderMenuDialogs() = default;
  // True on OK with SortBy and Direction chosen.
  virtual bool SortBy(TobCustomDBGrid& grid, TobSortByRequest& request) = 0;
  // True on OK; the widths are applied and Unit is the unit chosen.
  virtual bool Width(TobCustomDBGrid& grid, TobWidthRequest& request) = 0;
};

IobHeaderMenuDialogs& HeaderMenuDialogs();
void SetHeaderMenuDialogs(std::shared_ptr<IobHeaderMenuDialogs> dialogs);

}  // namespace dozo
