#pragma once
// The pivot view's sheet as the frame's pages know it: a cross-tab sheet that builds its pivot
// from the grid the view is opened from, takes over that grid's filters as its parent filters,
// and answers the page control as a view of kind 2.
#include "OB_CrossTabSheet.h"
#include "obPageControl.h"

namespace dozo {

class TobCrossTabViewSheet : public TCrossTabSheet, public IobViewSheet {
  DOZO_CLASS(TobCrossTabViewSheet, TCrossTabSheet)
 public:
  using TCrossTabSheet::TCrossTabSheet;
  int ViewKind() const override { return 2; }
  // The pivot takes the source grid's columns and records (all of them, or the rows it shows);
  // with the cross-tab flag or a parent column it also takes its grouping as row fields and the
  // first total of that column as its definition.
  void BuildGrid(TobgWrapper* source, bool allRows, bool crossTab, int parentIndex, bool initDesigner) override;
  void CopyParentFilters(TobgWrapper* source) override {
    if (source) TCustomGridTabSheet::CopyParentFilters(*source);
  }
  void SetParentGridIndex(int index) override { ParentGridIndex = index; }
  int ParentGridIndex = -1;
};

}  // namespace dozo
