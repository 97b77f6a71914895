#include "ChartsStartup.h"

#include "MorAggregator.h"
#include "MorApplication.h"
#include "MorChart.h"
#include "MorChartGallery.h"
#include "MorChartMngr.h"
#include "MorChartPack.h"
#include "MorDataController.h"
#include "MorDataDefs.h"
#include "MorDataMngr.h"
#include "MorFilters.h"
#include "MorResources.h"
#include "RtlSystem.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

// The framework's application with the chart side's managers, once per process, until the
// report subsystem's registration takes this over. An application already initialised by
// someone else is left alone.
void InitializeApplicationOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  TMorApplication* app = MorApplication::GetApplication();
  if (app->ManagerCount() > 0) return;
  StartupMorFramework();
  // The module's path as it is now, not the add-in's cached one: a host may name the module later.
  app->Initialize(ExtractFilePath(WideToUtf8(ModuleFilePath())) + "VEDudarida.ias",
                  {TMorResourceMngr::StaticClass(), TMorChartMngr::StaticClass(), TMorDataMngr::StaticClass()});
}

}  // namespace

void StartupCharts() {
  StartupMorAggregator();
  StartupMorDataDefs();
  StartupMorFilters();
  StartupMorDataController();
  StartupMorDataMngr();
  StartupMorChart();
  StartupMorChartGallery();
  StartupMorChartMngr();
  StartupMorChartPack();
  InitializeApplicationOnce();
}

}  // namespace dozo
