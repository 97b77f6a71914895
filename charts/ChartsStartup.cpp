#include "ChartsStartup.h"

#include "MorAggregator.h"
#include "MorDataDefs.h"
#include "MorFilters.h"

namespace dozo {

void StartupCharts() {
  StartupMorAggregator();
  StartupMorDataDefs();
  StartupMorFilters();
}

}  // namespace dozo
