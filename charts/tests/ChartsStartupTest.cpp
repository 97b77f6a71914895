#include <gtest/gtest.h>

#include "ChartsStartup.h"
#include "MorApplication.h"
#include "MorChartMngr.h"
#include "MorDataMngr.h"
#include "MorResources.h"
#include "UiApplication.h"

using namespace dozo;

TEST(ChartsStartup, InitialisesTheApplicationWithTheChartManagersOnce) {
  EnsureUiApplication();
  StartupCharts();
  StartupCharts();
  TMorApplication* app = MorApplication::GetApplication();
  TMorResourceMngr* resources = app->FindManager<TMorResourceMngr>();
  ASSERT_NE(resources, nullptr);
  TMorChartMngr* charts = GetChartManager(app);
  ASSERT_NE(charts, nullptr);
  EXPECT_EQ(GetChartManager(), charts);  // the global reference
  ASSERT_NE(GetDataMngr(app), nullptr);
  // In that order, after the framework's own.
  int r = -1, c = -1, d = -1;
  for (int i = 0; i < app->ManagerCount(); ++i) {
    if (app->Managers(i) == resources) r = i;
    if (app->Managers(i) == charts) c = i;
    if (app->Managers(i) == GetDataMngr(app)) d = i;
  }
  EXPECT_LT(r, c);
  EXPECT_LT(c, d);
  // The data manager's start-up procedure gave its class the connection-type images.
  TImageList* images = resources->GetImageList(TMorDataMngr::StaticClass());
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 2);
  EXPECT_EQ(images->Width(), 15);
  EXPECT_EQ(images->Height(), 15);
  int categories = 0;
  for (int i = 0; i < resources->Categories().Count(); ++i)
    if (resources->Categories().Items(i)->Name() == u"ConnectionType") ++categories;
  EXPECT_EQ(categories, 1);
}
