#include "ChartsStartup.h"

#include "MorAggregator.h"
#include "MorChart.h"
#include "MorChartGallery.h"
#include "MorDataDefs.h"
#include "MorFilters.h"

namespace dozo {

void StartupCharts() {
  StartupMorAggregator();
  StartupMorDataDefs();
  StartupMorFilters();
  StartupMorChart();
  StartupMorChartGallery();
}

}  // namespace dozo
