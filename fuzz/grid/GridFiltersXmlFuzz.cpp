// Named filters read from a grid's saved state: any text either fails to parse as XML or loads
// (unreadable filters dropped) without failing; the loaded filters written back load into the
// same keys and equal functions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OB_Filter.h"
#include "OB_Grid.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "XmlDom.h"

using namespace dozo;

namespace {

class TFuzzGrid : public TobCustomDBGrid {
 public:
  TobShowOptions DefaultShowOptions() const override { return {}; }
  TobBehaviourOptions DefaultBehaviourOptions() const override { return {}; }
  TobPrintOptions DefaultPrintOptions() const override { return {}; }
  TobPrintOptions GetAvailablePrintOptions() const override { return {}; }
  void PaintContent() override {}
  void ExpandAll() override {}
  void CollapseAll() override {}
};

void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureUiApplication();
  StartupFormulaFunctions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(AnsiString(reinterpret_cast<const char*>(data), size), *doc);
  } catch (const Exception&) {
    return 0;
  }
  const TXmlNode root = doc->DocumentElement();
  if (root.IsNull()) return 0;
  std::unique_ptr<TFuzzGrid> grid(CreateGrid<TFuzzGrid>());
  grid->LoadFiltersFromXML(root);
  auto out = CreateXmlModel(false);
  TXmlNode state = out->CreateDocumentElement(u"GRID");
  grid->SaveFiltersToXML(state);
  std::unique_ptr<TFuzzGrid> again(CreateGrid<TFuzzGrid>());
  again->LoadFiltersFromXML(state);
  if (again->NamedFilters.Count() != grid->NamedFilters.Count()) __builtin_trap();
  for (int32_t i = 0; i < grid->NamedFilters.Count(); ++i) {
    TobFilter* a = grid->NamedFilters.GetItem(i);
    TobFilter* b = again->NamedFilters.GetItem(i);
    if (a->Key != b->Key) __builtin_trap();
    if (!a->Func != !b->Func || (a->Func && !a->Func->IsEqual(b->Func.get()))) __builtin_trap();
  }
  return 0;
}
