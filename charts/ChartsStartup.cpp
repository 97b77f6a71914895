#include "ChartsStartup.h"

#include "MorAggregator.h"
#include "MorChart.h"
#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "MorDataController.h"
#include "MorDataDefs.h"
#include "MorDataMngr.h"
#include "MorFilters.h"

namespace dozo {

void StartupCharts() {
  StartupMorAggregator();
  StartupMorDataDefs();
  StartupMorFilters();
  StartupMorDataController();
  StartupMorDataMngr();
  StartupMorChart();
  StartupMorChartGallery();
  StartupMorChartMngr();
}

}  // namespace dozo
