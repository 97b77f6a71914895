#pragma once
// Print pages of the grid: PreparePages cuts the grid into horizontal pages (slices of columns,
// or of bands) and vertical pages (runs of rows), PrintPage draws one page of that matrix on a
// canvas at a print zoom. Pages are numbered row-major. The width-fitting routines (FitWidths,
// DistributeWidth, RechainLefts) stretch or shrink a range of bars to a target width; fitting
// for the page writes the widths directly (no undo, no cluster propagation), since the screen
// layout is put back once the page is drawn. The methods are TobCustomDBGrid's (OB_Grid.h).
#include <cstdint>

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridTypes.h"

namespace dozo {

// The page is too small for the grid, or the fixed columns alone fill it.
DOZO_DECLARE_EXCEPTION(EobGridPrintPageNarrow, EobGridException);

// Where one page of the matrix lies.
struct TobPrintPageInfo {
  int32_t Vert = 0;  // vertical page (index div horizontal count)
  int32_t Horz = 0;  // horizontal page (index mod horizontal count)
  TobgRow* StartRow = nullptr;  // nullptr: the grid has no page-start rows
  TobgRow* StopRow = nullptr;   // nullptr on the last vertical page
  // Without bands: columns FirstCol..LastCol of Cols; with bands: bands FirstCol..LastCol.
  int32_t FirstCol = 0;
  int32_t LastCol = -1;
  const TobListBandPrintInfo* BandInfo = nullptr;
  uint8_t Flags = 0;  // 1 first vertical page, 2 last vertical page, 4 first horizontal page
};

// The page's place in the matrix; EobGridException "Incorect page number "%d" to print" (so
// spelled) outside 0 .. GetPageCount - 1.
TobPrintPageInfo GetPrintPageInfo(const TobCustomDBGrid& grid, int32_t index);

}  // namespace dozo
