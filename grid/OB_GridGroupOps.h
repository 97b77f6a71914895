#pragma once
// Operations that walk the whole group tree for a feature of their own: which rows start a
// printed page, keeping the first N rows of every group (and undoing it), and turning the
// groups of one level into the rows of another grid.
#include <cstdint>
#include <memory>
#include <vector>

#include "OBDBData.h"
#include "OB_GridGroups.h"

namespace dozo {

// Fills the grid's PageStartRows and returns the height used on the last page.
// pageHeights[1] is the usable height of the first page, pageHeights[0] that of every other.
int32_t CalcVertPages(TobgGroupRoot& root, const int32_t pageHeights[2]);

// Keeps the first n rows of every group below grouper in the current order and hides the
// others (mode 0: n items; 1: n percent of the group's non-null values of col). A row that ties
// with the last one kept stays too. When col is grouped, its groups are ranked whole by their
// sizes. n is clamped to 1..9999999 and mode to 0..1.
void ApplyTopN(TobgGrouper& grouper, int32_t& n, int32_t& mode, TobgCol& col);

// Shows again what ApplyTopN hid; nothing when no Top-N was applied.
void UnhideRows(TobgGrouper& grouper);

// A column whose group totals SummarizeInto copies, with the total it takes.
struct TobColToSummarize {
  TobgCol* Col = nullptr;
  TobTotalRequest Definition;
};
// The columns SummarizeInto totals in one pass, in the order of the record's cells.
using TobColListToSummarize = std::vector<TobColToSummarize>;

// Appends to target's data rows one row per group of groupCol below grouper (hidden groups too
// when includeHidden): a record in storage holding the key cells of the enclosing levels whose
// columns are in keyCols, the group's own value, and the group's total of every column of cols
// (indexes[i], when given, picks the group's summary row that total is asked for). The rows take
// the group's colour and font. keyCells holds the enclosing keys; it is as before on return,
// also when a step fails. EobGridException when target has no owning data-row list.
void SummarizeInto(TobgGrouper& grouper, TobCustomDBGrid& target, TobRAMStorage& storage, bool includeHidden,
                   const std::vector<int32_t>& indexes, const TobColListToSummarize& cols, TobgCol* groupCol,
                   std::vector<std::unique_ptr<TobDataCell>>& keyCells, const std::vector<TobgCol*>& keyCols);

}  // namespace dozo
