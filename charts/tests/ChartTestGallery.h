#pragma once
// The chart model and its gallery as the chart tests start them.

#include <gtest/gtest.h>

#include "MorChart.h"
#include "MorChartGallery.h"
#include "UiApplication.h"

namespace dozo::charttest {

inline void Start() {
  EnsureUiApplication();
  StartupMorChart();
  StartupMorChartGallery();
  if (GetChartGallery()->IsEmpty()) {
    ASSERT_TRUE(GetChartGallery()->LoadFromResource(kChartGalleryResource));
  }
}

// The gallery's series definition of this id (a test failure when there is none).
inline TMorChartSeriesDef* Def(const char* id) {
  TMorSeriesCategories* cats = GetChartGallery()->SeriesCategories();
  for (int c = 0; c < cats->Count(); ++c)
    for (int d = 0; d < cats->Items(c)->SeriesDefs()->Count(); ++d)
      if (cats->Items(c)->SeriesDefs()->Items(d)->Id() == id) return cats->Items(c)->SeriesDefs()->Items(d);
  ADD_FAILURE() << "no definition " << id;
  return nullptr;
}

}  // namespace dozo::charttest
