#pragma once
// The add-in's pivot views: the cross-tab grid in the add-in's colours, its wrapper and the tab
// sheet that makes that wrapper.
#include "OB_CrossTab.h"
#include "obCrossTabViewSheet.h"
#include "OB_WrapperCrossTab.h"

namespace dozo {

class TDSA_obCrossTabGrid : public TobCrossTabGrid {
 public:
  explicit TDSA_obCrossTabGrid(TComponent* owner = nullptr);
  // Heads, headings and totals take the add-in's colours before each paint (the pivot makes
  // its heads anew whenever its design changes).
  void PaintContent() override;
  void ApplyHeadColors();
  // The grand total row's cells right of the side heads in the totals colour; a condition or
  // cell colour of its own still wins.
  TColor GetCellBackColor(TobgRow* row, TobgCol* col) override;
};

// The pivot wrapper over the add-in's pivot grid (its settings and reader are the pivot's).
class TobgDSAWrapperCrossTab : public TobgWrapperCrossTab {
  DOZO_CLASS(TobgDSAWrapperCrossTab, TobgWrapperCrossTab)
 public:
  using TobgWrapperCrossTab::TobgWrapperCrossTab;
  TobCustomDBGrid* GridClass() override;
  TDSA_obCrossTabGrid* CrossTabGrid() const { return dynamic_cast<TDSA_obCrossTabGrid*>(Grid); }
};

class TDSACrossTabSheet : public TobCrossTabViewSheet {
  DOZO_CLASS(TDSACrossTabSheet, TobCrossTabViewSheet)
 public:
  using TobCrossTabViewSheet::TobCrossTabViewSheet;
  TobgWrapperClass WrapperClass() override { return WrapperClassOf<TobgDSAWrapperCrossTab>(); }
};

}  // namespace dozo
