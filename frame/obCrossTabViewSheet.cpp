#include "obCrossTabViewSheet.h"

#include "OB_CrossTab.h"
#include "OB_Wrapper.h"

namespace dozo {

DOZO_CLASS_IMPL(TobCrossTabViewSheet) {}

void TobCrossTabViewSheet::BuildGrid(TobgWrapper* source, bool allRows, bool crossTab, int parentIndex, bool) {
  TobCustomCrossTabGrid* pivot = CrossTab();
  if (!pivot || !source || !source->Grid || source->Grid == pivot) return;
  const bool takeDesign = crossTab || parentIndex >= 0;
  pivot->PopulateFromGrid(*source->Grid, allRows, takeDesign, nullptr, takeDesign ? parentIndex : -1, false);
}

}  // namespace dozo
