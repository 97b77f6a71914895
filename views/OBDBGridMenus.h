#pragma once
// The data grid's own pop-up menus: the row menu (row header and caption rows), the summary
// menu (total kinds, summary bands, sorting groups by a total) and the band menu (band
// headers); their items keep pointers the grid's update and click handlers use. The menus'
// bitmaps are drawn in code and registered once as bitmap resources of the main module.
#include <cstdint>
#include <vector>

#include "OB_GridMenu.h"
#include "OB_Total.h"

namespace dozo {

class TobDBGrid;
class TobgListBand;
class TobgSummary;

// Registers "SORTASCENDING", "SORTDESCENDING", "FONT", "WIDTH", "BESTFIT", "BESTFITALL" and the
// total kinds' bitmaps (named as TotalBitmapNames); idempotent.
void RegisterDBGridMenuBitmaps();
// The registered bitmap of that name (registered first); empty when there is none.
TBitmap LoadDBGridMenuBitmap(const WideString& name);

// Whether the calendar grouping is offered for time columns too; off by default.
bool TimeColumnsGroupByCalendar();
void SetTimeColumnsGroupByCalendar(bool value);

// A total kind of the summary menu, with its kind's bitmap: the menu item over the total-kind
// model of the totals unit.
class TSummaryTotalItem : public TMenuItem {
 public:
  TSummaryTotalItem(TComponent* owner, TobTotalKind kind);
  TTotalMenuItem Model;
  TobTotalKind Kind() const { return Model.Kind; }
  // The model's state onto the item.
  void SyncFromModel();
};

// A sub-item of a running or percent kind: the level (a group column's Id, -1 the whole data)
// the total refers to.
class TSummaryLevelItem : public TSummaryTotalItem {
 public:
  TSummaryLevelItem(TComponent* owner, TobTotalKind kind, int32_t level);
  TInterLevelTotalMenuItem LevelModel;
  int32_t Level() const { return LevelModel.Level; }
};

class TRowMenu : public TobgMenu {
 public:
  TRowMenu(TComponent* owner, TobCustomDBGrid* grid) : TobgMenu(owner, grid) {}
  TobgRow* Row = nullptr;
  TMenuItem *NewView = nullptr, *AllRecords = nullptr, *VisibleOnly = nullptr, *ViewLevel = nullptr;
  TMenuItem *Font = nullptr, *DefaultFont = nullptr, *Color = nullptr, *DefaultColor = nullptr;
  TMenuItem *Hide = nullptr, *UnhideAll = nullptr, *OpenHTML = nullptr;
  // With "row select" and at most one selected row, the menu's row becomes the selection.
  void BeforePopup() override;
};

class TSummaryMenu : public TColMenu {
 public:
  TSummaryMenu(TComponent* owner, TobCustomDBGrid* grid) : TColMenu(owner, grid) {}
  TobgSummary* Row = nullptr;
  std::vector<TSummaryTotalItem*> Totals;  // None .. Formula
  TMenuItem *Selection = nullptr, *Copy = nullptr, *SelectGroups = nullptr;
  TMenuItem *DropBand = nullptr, *NewBand = nullptr, *Caption = nullptr, *HideZeroes = nullptr;
  TMenuItem *SortAscending = nullptr, *SortDescending = nullptr;
  // The total-kind items for the one column at Row: checked, enabled, caption, and the level
  // sub-items of the running and percent kinds on a group footer.
  void BeforePopup() override;
  // A total kind or level sets the column's total at Row; any other item goes to the grid.
  void Click(TMenuItem* item);
};

class TBandMenu : public TobgMenu {
 public:
  TBandMenu(TComponent* owner, TobCustomDBGrid* grid) : TobgMenu(owner, grid) {}
  std::vector<TobgListBand*> Bands;  // not owned
  TMenuItem *NewBand = nullptr, *Columns = nullptr, *Color = nullptr, *DefaultColor = nullptr;
  TMenuItem *Rename = nullptr, *Font = nullptr, *DefaultFont = nullptr, *Alignment = nullptr;
  TMenuItem *Width = nullptr, *BestFit = nullptr, *BestFitAll = nullptr;
  TMenuItem *Delete = nullptr, *Hide = nullptr, *UnhideAll = nullptr;
  // Without bands while bands are being selected: the selected bands.
  void BeforePopup() override;
  // Only band (nullptr: none).
  void SetColumn(TobgListBand* band);
  int32_t GetBandCount() const { return static_cast<int32_t>(Bands.size()); }
};

}  // namespace dozo
