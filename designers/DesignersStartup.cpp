#include "DesignersStartup.h"

#include "FusionChartPictures.h"
#include "FusionChartTabSheet.h"
#include "KelvraImplActions.h"
#include "MorChart.h"
#include "MorChartGallery.h"

namespace dozo {

int TMorChartGalleryService::FirstTemplate(int category) {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  if (category < 0 || category >= cats->Count()) return -1;
  int at = 0;
  for (int c = 0; c < category; ++c) at += cats->Items(c)->SeriesDefs()->Count();
  return cats->Items(category)->SeriesDefs()->Count() > 0 ? at : -1;
}

void StartupDesigners() {
  static TMorChartGalleryService gallery;
  StartupMorChartGallery();
  if (GetChartGallery()->IsEmpty()) GetChartGallery()->LoadFromResource(kChartGalleryResource);
  SetViewKindSheetClass(9, TFusionChartTabSheet::StaticClass());
  SetViewKindSheetClass(10, TFusionDrillTabSheet::StaticClass());
  SetDefaultChartGallery(&gallery);
  SetChartPicturesClass(TFusionChartPictures::ForActions);
}

}  // namespace dozo
