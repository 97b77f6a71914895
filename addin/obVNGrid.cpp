#include "obVNGrid.h"

#include "OBDBGridMenus.h"
#include "OB_GridGroupOps.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TobgVN_Wrapper) {}

namespace {
constexpr const char16_t* kItems[7] = {u"Pie Chart",  u"Column Chart", u"Bar Chart", u"Doughnut Chart",
                                       u"Line Chart", u"Area Chart",   u"Pivot"};
constexpr const char16_t* kKinds[7] = {u"PIE", u"COLUMN", u"BAR", u"DOUGHNUT", u"LINE", u"AREA", u"PIVOT"};
}  // namespace

const char16_t* TobVN_Grid::ViewKindName(int32_t index) { return index >= 0 && index < 7 ? kKinds[index] : u""; }

TobVN_Grid::TobVN_Grid(TComponent* owner) : TobDBGrid(owner) {
  ApplyDefaultLook();
  BuildPopupMenus();
  ChartPivotItem = new TMenuItem();
  ChartPivotItem->SetCaption(Translate(this, u"Chart/Pivot "));
  RowMenu->Items()->Add(ChartPivotItem);
  for (int32_t i = 0; i < 7; ++i) {
    auto* item = new TMenuItem();
    item->SetCaption(Translate(this, kItems[i]));
    item->OnClick = [this, i](TObject*) { DSAGridHost().OpenGroupView(*this, RowMenu->Row, kKinds[i]); };
    ChartPivotItem->Add(item);
  }
}

void TobVN_Grid::ApplyDefaultLook() {
  TGridUpdateBracket bracket(*this);
  TobShowOptions show = ShowOptions;
  show.Exclude(soVertLines);
  show.Exclude(soIndicator);
  SetShowOptions(show);
  TobBehaviourOptions b = BehaviourOptions;
  b.Exclude(boAlternateColor);
  SetBehaviourOptions(b);
  SetShowBands(true);
  SetAlternateColor(clWhite);
  SetGridLineColor(0xE3E3E3);
  SetBandLineColor(GridLineColor);
  SetStartGroupColor(clWhite);
  SetEndGroupColor(clWhite);
  SetHighlightColor(0xE4A574);
  SetCellMargins(2, 3, 2, 3);
  SetSizingMode(smBestFitColumn);
}

void TobVN_Grid::FilterHeaderCommands(TobHeaderCommands& visible, TobHeaderCommands& enabled) {
  TobDSAGrid::FilterHeaderCommands(visible, enabled);
  visible |= HeaderCommandBit(50);
  enabled |= HeaderCommandBit(50);
}

bool TobVN_Grid::RunHeaderCommand(int32_t command) {
  if (command != 50) return false;
  TGridUpdateBracket bracket(*this);
  DSAGridHost().ShowColumnSettings(*this);
  return true;
}

void TobVN_Grid::GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled,
                                     TobHeaderCommands& checked) {
  TobDBGrid::GetHeaderMenuStates(visible, enabled, checked);
  FilterHeaderCommands(visible, enabled);
}

void TobVN_Grid::ExecuteMenuCommand(TMenuItem* item) {
  auto* command = dynamic_cast<TColMenuItem*>(item);
  if (command && RunHeaderCommand(command->Command)) return;
  TobDBGrid::ExecuteMenuCommand(item);
}

void TobVN_Grid::ResetToDefaults() {
  TobDBGrid::ResetToDefaults();
  TGridUpdateBracket bracket(*this);
  if (TobgGroupRoot* root = Root()) UnhideRows(*root);
  SetShowBands(true);
}

TobCustomDBGrid* TobgVN_Wrapper::GridClass() { return CreateGrid<TobVN_Grid>(this); }

void TobgVN_Wrapper::InitGrid() {
  TobgWrapper::InitGrid();
  if (TobDBGrid* g = DBGrid())
    g->OnGetGroupCaptionParts = [g](TobCustomDBGrid&, TobgRow& row, WideString (&parts)[3]) {
      DSAGroupCaptionParts(*g, row, parts);
    };
}

void TobgVN_Wrapper::UpdateActions() {
  if (TAction* a = DSAGridHost().FindAnalysisAction("actOtherSettings")) a->SetEnabled(true);
  for (const char* name :
       {"actShowGroupFooter", "actshowColumnFooter", "actAutoSummary", "actSetGrouponSort", "actShowCountOnGroupHeaders"})
    if (TAction* a = DSAGridHost().FindAnalysisAction(name)) {
      a->SetVisible(false);
      a->SetEnabled(false);
    }
}

}  // namespace dozo
