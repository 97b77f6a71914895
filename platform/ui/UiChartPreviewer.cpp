// The chart previewer's factory.
#include "UiChartPreviewer.h"

namespace dozo {
namespace {

// Without a chart library there is nothing to preview.
class TNoChartPreviewer : public IChartPreviewer {
 public:
  void SetChart(void*) override {}
  void SetTitle(const WideString&) override {}
  void Show() override {}
};

TChartPreviewerFactory& Factory() {
  static TChartPreviewerFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<IChartPreviewer> CreateChartPreviewer() {
  if (Factory()) return Factory()();
  return std::make_unique<TNoChartPreviewer>();
}

void SetChartPreviewerFactory(TChartPreviewerFactory factory) { Factory() = std::move(factory); }

}  // namespace dozo
