#pragma once
// The start-up of the chart and cross-tab designers: the Flash chart sheet classes for the view
// kinds 9 and 10 and the chart gallery every frame's quick charts take their templates from.
#include "KelvraImpl.h"

namespace dozo {

// The gallery's definitions numbered across its categories in order; a category's first template
// is the number of its first definition (-1 when the category is missing or empty).
class TMorChartGalleryService : public IobChartGallery {
 public:
  int FirstTemplate(int category) override;
};

// Registers the sheet classes and installs the gallery service. Runs after StartupCharts;
// idempotent.
void StartupDesigners();

}  // namespace dozo
