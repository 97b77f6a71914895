#pragma once
// The add-in's pivot views: the cross-tab grid in the add-in's colours, its wrapper and the tab
// sheet that makes that wrapper.
#include "OB_CrossTab.h"
#include "OB_CrossTabSheet.h"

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

class TobgDSAWrapperCrossTab : public TobgWrapper {
  DOZO_CLASS(TobgDSAWrapperCrossTab, TobgWrapper)
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override;
  TDSA_obCrossTabGrid* CrossTabGrid() const { return dynamic_cast<TDSA_obCrossTabGrid*>(Grid); }
};

class TDSACrossTabSheet : public TCrossTabSheet {
  DOZO_CLASS(TDSACrossTabSheet, TCrossTabSheet)
 public:
  using TCrossTabSheet::TCrossTabSheet;
  TobgWrapperClass WrapperClass() override { return WrapperClassOf<TobgDSAWrapperCrossTab>(); }
};

}  // namespace dozo
