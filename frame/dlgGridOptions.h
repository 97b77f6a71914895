#pragma once
// The "Grid Settings" dialog in its least form: the grid's five colours (grid lines, band lines,
// alternate rows, background and, for a data grid, the grouping panel), each a swatch with a
// button that asks the colour dialog. After OK the changed colours go to the grid as one
// undoable step.
#include <array>
#include <functional>

#include "KelvraImplActions.h"
#include "OB_UNDODBGrid.h"
#include "qelDialogs.h"

namespace dozo {

class TButton;

class TdlgGridOptions : public TobDialog, public IGridSettingsDialog {
  DOZO_CLASS(TdlgGridOptions, TobDialog)
 public:
  enum : int { kGridLine, kBandLine, kAlternate, kBackground, kGroupingPanel, kColorCount };
  explicit TdlgGridOptions(TComponent* owner = nullptr);
  // Shows the wrapper's grid's colours; true after OK (the changes are then applied).
  bool Execute(TobgWrapper& wrapper, TCustomDoc& doc, const TFont& defaultFont) override;
  // The colour shown at a place, and the button's click: the colour dialog on that colour.
  TColor ColorAt(int index) const;
  void SetColorAt(int index, TColor color);
  void ChooseColor(int index);
  std::array<TPanel*, kColorCount> Swatches{};
  std::array<TButton*, kColorCount> Buttons{};
  // Shows the dialog and answers true for OK; modal unless replaced (tests script the controls).
  std::function<bool(TdlgGridOptions&)> ShowDialog;
};

}  // namespace dozo
