#pragma once
// The report-analysis variant of the data grid: its own look, a row menu that opens a chart or
// pivot view of the row's group, and a header menu that always offers the column settings.
#include "obDSAGrid.h"

namespace dozo {

class TobVN_Grid : public TobDBGrid {
 public:
  explicit TobVN_Grid(TComponent* owner = nullptr);
  // "Chart/Pivot " of the row menu and its seven items, in order.
  TMenuItem* ChartPivotItem = nullptr;
  void ApplyDefaultLook();
  // The header menu's commands: "Column Properties" always, never "Sort by..." or "Custom
  // Grouping".
  static void FilterHeaderCommands(TobHeaderCommands& visible, TobHeaderCommands& enabled);
  // "Column Properties" (50) opens the frame's column settings in an update bracket; false for
  // other commands.
  bool RunHeaderCommand(int32_t command);
  // The header menu through the two above.
  void GetHeaderMenuStates(TobHeaderCommands& visible, TobHeaderCommands& enabled, TobHeaderCommands& checked) override;
  void ExecuteMenuCommand(TMenuItem* item) override;
  // The defaults, every hidden row shown again, and the band captions.
  void ResetToDefaults() override;
  // The kind name of a chart/pivot item's index (0 "PIE" .. 6 "PIVOT").
  static const char16_t* ViewKindName(int32_t index);
};

class TobgVN_Wrapper : public TobgWrapper {
  DOZO_CLASS(TobgVN_Wrapper, TobgWrapper)
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override;
  void InitGrid() override;
  // actOtherSettings on; the footer, summary, group-on-sort and count actions hidden and off.
  void UpdateActions() override;
};

}  // namespace dozo
