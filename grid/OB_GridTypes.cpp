#include "OB_GridTypes.h"

#include <iterator>

#include "OB_CONSTS.h"

namespace dozo {

namespace {
template <size_t N>
const char* Pick(const char* const (&table)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? table[index] : "";
}
// The foundation's caption tables hold literals, so their views end in a zero.
template <size_t N>
const char* Pick(const std::array<std::string_view, N>& table, int index) {
  return index >= 0 && index < static_cast<int>(N) ? table[index].data() : "";
}

const char* const kSizing[] = {"None", "Auto Size", "BestFitColumn", "BestFitGrid", "Lotus Notes"};
const char* const kRebuild[] = {"obrrColOrderChanged", "obrrSortOrderChanged", "obrrSortByChanged",
                                "obrrIndexingReset", "obrrMvModeChanged"};

static_assert(GridStateNames.size() == kGridStateCount);
static_assert(GridShowOptionCaptions.size() == kShowOptionCount);
static_assert(GridBehaviourOptionCaptions.size() == kBehaviourOptionCount);
static_assert(PrintOptionCaptions.size() == kPrintOptionCount);
}  // namespace

const char* GridStateCaption(TobGridState state) { return Pick(GridStateNames, state); }
const char* ShowOptionCaption(TobShowOption option) { return Pick(GridShowOptionCaptions, option); }
const char* BehaviourOptionCaption(TobBehaviourOption option) { return Pick(GridBehaviourOptionCaptions, option); }
const char* PrintOptionCaption(TobPrintOption option) { return Pick(PrintOptionCaptions, option); }
const char* PrintOptionName(TobPrintOption option) { return Pick(PrintOptionNames, option); }
const char* SizingModeName(uint8_t mode) { return Pick(kSizing, mode); }
const char* RebuildReasonName(TobRebuildReason reason) { return Pick(kRebuild, reason); }
const char* NumberingModeCaption(uint8_t mode) { return Pick(NumberingModeCaptions, mode); }
const char* NumberingStyleCaption(uint8_t style) { return Pick(NumberingStyleCaptions, style); }
const char* WidthUnitCaption(uint8_t unit) { return Pick(WidthUnitCaptions, unit); }

}  // namespace dozo
