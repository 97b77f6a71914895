#pragma once
// The grid's bitmap resources, drawn in code and registered once as bitmap resources of the main
// module: "PLUS", "MINUS", "BUTTONARROW", "BUTTONARROWFILTERED", "ASCENDING", "ASCENDINGBACK",
// "DESCENDING", "DESCENDINGBACK", "CLEAR_FILTERS" (two equal halves: normal and hot) and the
// summary buttons' images "SUMMARY0" to "SUMMARY12" (one per total kind).
#include "GuiGraphic.h"
#include "RtlStrings.h"

namespace dozo {

// Idempotent; the grid calls it before it loads its glyphs.
void RegisterGridResources();
// The bitmap resource of that name (registered first); an empty bitmap when there is none.
TBitmap LoadGridBitmap(const WideString& name);
// "SUMMARY" and the total kind.
WideString SummaryImageName(int kind);

}  // namespace dozo
