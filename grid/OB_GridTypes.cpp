#include "OB_GridTypes.h"

#include <iterator>

namespace dozo {

namespace {
template <size_t N>
const char* Pick(const char* const (&table)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? table[index] : "";
}

const char* const kStates[] = {"Normal",         "CreatingDefs", "LoadingData", "Indexing",     "RowSizing",
                               "RowMoving",      "ColSizing",    "ColMoving",   "ColAction",    "ColSelecting",
                               "GroupedColSelecting", "BandSizing", "BandMoving", "BandSelecting", "HyperLink",
                               "Saving",         "Selecting",    "Calculations"};
const char* const kShow[] = {"vert lines",    "horiz lines",    "Grouping Panel", "title panel",
                             "Column Header", "Indicator",      "Sequence Number", "summary menus",
                             "Summary Border", "band menus",    "buttons highlighting", "Column Footer"};
const char* const kBehaviour[] = {"range selection",
                                  "row select",
                                  "row height auto adjust",
                                  "row sizing",
                                  "row editing",
                                  "col sizing",
                                  "col moving",
                                  "col editing",
                                  "col filtering",
                                  "col sorting",
                                  "col calculations",
                                  "no summaries for groups",
                                  "band sizing",
                                  "band moving",
                                  "band editing",
                                  "tabs",
                                  "expand groups when grouping",
                                  "open a file being exported",
                                  "cells spanning",
                                  "Alternate color",
                                  "Allow row moving",
                                  "Show all values in filter dialog",
                                  "Group instead of sorting",
                                  "Allow changes of column types",
                                  "Entire group selection",
                                  "Group client Expand/collapse",
                                  "Count null values",
                                  "MultiValue groups",
                                  "Allow primary thread change",
                                  "Allow draging to beyond the grid"};
const char* const kPrint[] = {"Print grouping panel", "Print title panel",  "Print column header",
                              "Column header on every page", "Print summary", "Summary on every page",
                              "Print sidehead",       "Sidehead on every page", "Draw buttons", "Black and white"};
const char* const kPrintNames[] = {"poGroupingPanel", "poTitlePanel",  "poHeader",        "poHeaderEveryPage",
                                   "poSummary",       "poSummaryEveryPage", "poGroupedCols", "poGroupedColsEveryPage",
                                   "poButtons",       "poWhiteBackground"};
const char* const kSizing[] = {"None", "Auto Size", "BestFitColumn", "BestFitGrid", "Lotus Notes"};
const char* const kRebuild[] = {"obrrColOrderChanged", "obrrSortOrderChanged", "obrrSortByChanged",
                                "obrrIndexingReset", "obrrMvModeChanged"};
const char* const kNumberingModes[] = {"Through", "Per group", "Multi-level"};
const char* const kNumberingStyles[] = {"Default", "1,2,3...", "I,V,X,...", "a,b,c,..."};
const char* const kWidthUnits[] = {"Pixels", "Millimetres", "Inches"};

static_assert(std::size(kStates) == kGridStateCount);
static_assert(std::size(kShow) == kShowOptionCount);
static_assert(std::size(kBehaviour) == kBehaviourOptionCount);
static_assert(std::size(kPrint) == kPrintOptionCount);
}  // namespace

const char* GridStateCaption(TobGridState state) { return Pick(kStates, state); }
const char* ShowOptionCaption(TobShowOption option) { return Pick(kShow, option); }
const char* BehaviourOptionCaption(TobBehaviourOption option) { return Pick(kBehaviour, option); }
const char* PrintOptionCaption(TobPrintOption option) { return Pick(kPrint, option); }
const char* PrintOptionName(TobPrintOption option) { return Pick(kPrintNames, option); }
const char* SizingModeName(uint8_t mode) { return Pick(kSizing, mode); }
const char* RebuildReasonName(TobRebuildReason reason) { return Pick(kRebuild, reason); }
const char* NumberingModeCaption(uint8_t mode) { return Pick(kNumberingModes, mode); }
const char* NumberingStyleCaption(uint8_t style) { return Pick(kNumberingStyles, style); }
const char* WidthUnitCaption(uint8_t unit) { return Pick(kWidthUnits, unit); }

}  // namespace dozo
