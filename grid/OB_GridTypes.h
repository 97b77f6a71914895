#pragma once
// The small types every grid unit shares: states, option sets with their caption tables, sizing
// modes, rebuild reasons, row kinds and the little enumerations of placement, selection and
// numbering. The numeric values are stored in saved grid states and undo texts, so they never
// change.
#include <cstdint>

#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "RtlTypInfo.h"

namespace dozo {

// Errors of the grid's object model; their messages are fixed English texts shown as they are.
DOZO_DECLARE_EXCEPTION(EobGridException, Exception);
// Raised by a row that ends a print page, to leave the print walk.
DOZO_DECLARE_EXCEPTION(EobgPrintingComplete, EobGridException);

enum TobGridState : uint8_t {
  gsNormal = 0,
  gsCreatingDefs = 1,
  gsLoadingData = 2,
  gsIndexing = 3,
  gsRowSizing = 4,
  gsRowMoving = 5,
  gsColSizing = 6,
  gsColMoving = 7,
  gsColAction = 8,
  gsColSelecting = 9,
  gsGroupedColSelecting = 10,
  gsBandSizing = 11,
  gsBandMoving = 12,
  gsBandSelecting = 13,
  gsHyperLink = 14,
  gsSaving = 15,
  gsSelecting = 16,
  gsCalculations = 17,
};
constexpr int kGridStateCount = 18;
// "Normal", "CreatingDefs", ... (the logging and undo texts); "" outside the table.
const char* GridStateCaption(TobGridState state);
// States 1 to 3 make the grid busy: input is ignored.
constexpr bool IsBusyState(TobGridState s) { return s >= gsCreatingDefs && s <= gsIndexing; }

enum TobShowOption : uint8_t {
  soVertLines = 0,
  soHorzLines = 1,
  soGroupingPanel = 2,
  soTitlePanel = 3,
  soColumnHeader = 4,
  soIndicator = 5,
  soSequenceNumber = 6,
  soSummaryMenus = 7,
  soSummaryBorder = 8,
  soBandMenus = 9,
  soButtonsHighlighting = 10,
  soColumnFooter = 11,
};
constexpr int kShowOptionCount = 12;
using TobShowOptions = TSet<TobShowOption>;
const char* ShowOptionCaption(TobShowOption option);

enum TobBehaviourOption : uint8_t {
  boRangeSelection = 0,
  boRowSelect = 1,
  boRowHeightAutoAdjust = 2,
  boRowSizing = 3,
  boRowEditing = 4,
  boColSizing = 5,
  boColMoving = 6,
  boColEditing = 7,
  boColFiltering = 8,
  boColSorting = 9,
  boColCalculations = 10,
  boNoSummariesForGroups = 11,
  boBandSizing = 12,
  boBandMoving = 13,
  boBandEditing = 14,
  boTabs = 15,
  boExpandGroupsWhenGrouping = 16,
  boOpenExportedFile = 17,
  boCellsSpanning = 18,
  boAlternateColor = 19,
  boRowMoving = 20,
  boShowAllFilterValues = 21,
  boGroupInsteadOfSorting = 22,
  boColumnTypeChanges = 23,
  boEntireGroupSelection = 24,
  boGroupClientExpand = 25,
  boCountNullValues = 26,
  boMultiValueGroups = 27,
  boPrimaryThreadChange = 28,
  boDragBeyondGrid = 29,
};
constexpr int kBehaviourOptionCount = 30;
using TobBehaviourOptions = TSet<TobBehaviourOption>;
const char* BehaviourOptionCaption(TobBehaviourOption option);

enum TobPrintOption : uint8_t {
  poGroupingPanel = 0,
  poTitlePanel = 1,
  poHeader = 2,
  poHeaderEveryPage = 3,
  poSummary = 4,
  poSummaryEveryPage = 5,
  poGroupedCols = 6,
  poGroupedColsEveryPage = 7,
  poButtons = 8,
  poWhiteBackground = 9,
};
constexpr int kPrintOptionCount = 10;
using TobPrintOptions = TSet<TobPrintOption>;
const char* PrintOptionCaption(TobPrintOption option);
// Names of the members as the code spells them ("poGroupingPanel", ...).
const char* PrintOptionName(TobPrintOption option);

enum TobSizingMode : uint8_t {
  smNone = 0,
  smAutoSize = 1,
  smBestFitColumn = 2,
  smBestFitGrid = 3,
  smLotusNotes = 4,
};
// "None", "Auto Size", "BestFitColumn", "BestFitGrid", "Lotus Notes".
const char* SizingModeName(uint8_t mode);

enum TobRebuildReason : uint8_t {
  obrrColOrderChanged = 0,
  obrrSortOrderChanged = 1,
  obrrSortByChanged = 2,
  obrrIndexingReset = 3,
  obrrMvModeChanged = 4,
};
const char* RebuildReasonName(TobRebuildReason reason);

// Row kinds; the grid keeps one standard height per kind.
enum TobRowKind : uint8_t {
  rkTitlePanel = 0,
  rkGroupingPanel = 1,
  rkGroupRoot = 2,  // also the column caption row
  rkGroup = 3,
  rkDataRow = 4,
  rkGroupSummary = 5,
  rkCrossTabTotal = 6,
  rkBandCaption = 7,
  rkReportFooter = 8,
};
constexpr int kRowKindCount = 9;
// Sets of row kinds are 16-bit sets (kinds 0 to 15).
using TobRowKinds = uint16_t;
constexpr TobRowKinds kAllRowKinds = 0x01FF;
constexpr TobRowKinds RowKindBit(int kind) { return kind >= 0 && kind < 16 ? TobRowKinds(1u << kind) : 0; }
constexpr bool RowKindIn(int kind, TobRowKinds kinds) { return (RowKindBit(kind) & kinds) != 0; }

enum TobScrollBarsKind : uint8_t { sbkNone = 0, sbkHorizontal = 1, sbkVertical = 2, sbkBoth = 3 };
enum TobVertPlacement : uint8_t { vpTop = 0, vpCenter = 1, vpBottom = 2 };
enum TobHorzPlacement : uint8_t { hpLeft = 0, hpRight = 1, hpCenter = 2 };
enum TobSelectionKind : uint8_t { skCells = 1, skRows = 2, skColumns = 3, skBands = 4 };
// Sort orders are foundation's TobSortOrder (AVLTree.h): 0 unsorted, 1 descending, 2 ascending.
enum TobNumberingMode : uint8_t { nmThrough = 0, nmPerGroup = 1, nmMultiLevel = 2 };
const char* NumberingModeCaption(uint8_t mode);
enum TobNumberingStyle : uint8_t { nsDefault = 0, nsArabic = 1, nsRoman = 2, nsLetters = 3 };
const char* NumberingStyleCaption(uint8_t style);
enum TobWidthUnit : uint8_t { wuPixels = 0, wuMillimetres = 1, wuInches = 2 };
const char* WidthUnitCaption(uint8_t unit);

// Scroll kinds of a vertical bar: 0 fixed side head, 1 grouped column, 2 scrolling.
enum TobScrollKind : uint8_t { skFixedSideHead = 0, skGrouped = 1, skScrolling = 2 };

// Grid progress kinds (elements of a 16-bit set).
enum TobProgressKind : uint8_t {
  pkDataGrid = 1,
  pkRowHeights = 2,
  pkSideHeadSizing = 3,
  pkFilling = 5,
  pkCrossTabBuild = 6,
  pkExport = 7,
  pkConditionFormats = 8,
  pkColumnFilters = 10,
};
using TobProgressKinds = uint16_t;

// Colours of the grid's "no colour / default colour" marker.
constexpr uint32_t kDefaultColorMarker = 0x1FFFFFFF;

}  // namespace dozo
