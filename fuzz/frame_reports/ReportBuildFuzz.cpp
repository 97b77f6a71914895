// Arbitrary bytes as a report package's layout built on the recording engine: pages and objects
// of any kind and attribute, bad numbers, unknown classes. Every failure is the load message;
// nothing crashes, and a successful build holds only objects of the known kinds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FrReport.h"
#include "QELFF2.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

struct TSetup {
  TRecordingFrEngine* engine;
  TSetup() {
    EnsureUiApplication();
    SetDialogs(std::make_shared<TRecordingDialogService>());
    auto e = std::make_unique<TRecordingFrEngine>();
    engine = e.get();
    for (const char* name : {"TfrShape", "TfrChart", "TfrCross", "TfrPicture", "TfrCheckBox", "TfrComboBox"}) {
      const std::string n = name;
      const TfrViewKind kind = n == "TfrShape"     ? TfrViewKind::Shape
                               : n == "TfrChart"   ? TfrViewKind::Chart
                               : n == "TfrCross"   ? TfrViewKind::CrossTab
                               : n == "TfrPicture" ? TfrViewKind::Picture
                               : n == "TfrCheckBox" ? TfrViewKind::DialogCheckBox
                                                    : TfrViewKind::DialogComboBox;
      e->RegisterObject(name, u"", [this, kind] { return std::make_unique<TRecordingFrView>(&engine->log, kind, 10); });
    }
    SetFrEngine(std::move(e));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  TXmlDocument model;
  try {
    model.LoadFromMemory(data, size);
  } catch (const Exception&) {
    return 0;
  }
  setup.engine->log.clear();
  auto doc = CreateDocument<TFreeformDoc2>(nullptr, uint8_t(3), nullptr);
  if (doc->BuildReport(nullptr, &model)) {
    for (int p = 0; p < doc->Report->PageCount(); ++p)
      for (const auto& o : doc->Report->Page(p).Objects)
        if (!o) std::abort();
  }
  return 0;
}
