#include "ChartsStartup.h"

#include "MorAggregator.h"
#include "MorDataDefs.h"

namespace dozo {

void StartupCharts() {
  StartupMorAggregator();
  StartupMorDataDefs();
}

}  // namespace dozo
