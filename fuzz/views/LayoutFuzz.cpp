// Layouts are files users keep and exchange. Any document must apply to a data grid's wrapper
// (main and detail table, a view element's sections, the selection) and to a pivot wrapper's
// settings without a crash or a hang, failing only with an error of ours; the state it leaves
// is written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_LayoutParser.h"
#include "OB_WrapperCrossTab.h"
#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiControls.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

using namespace dozo;

namespace {

const char* const kNames[] = {"Region", "Product", "Amount"};

std::unique_ptr<TobRAMStorage> MakeTable() {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftString);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftInteger);
  const char* regions[] = {"North", "South", "West"};
  for (int32_t r = 0; r < 12; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    rec->Add(TobDozoCell::CreateFromString(regions[r % 3]));
    rec->Add(TobDozoCell::CreateFromString(r % 2 ? "Figs" : "Pears"));
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s->AddRecord(std::move(rec));
  }
  return s;
}

TCustomControl* Window() {
  static TCustomControl* w = [] {
    auto* c = new TCustomControl();
    c->SetBounds(0, 0, 640, 400);
    return c;
  }();
  return w;
}

std::unique_ptr<TobgWrapper> MakeDataWrapper() {
  std::unique_ptr<TobgWrapper> w(CreateWrapper<TobgWrapper>(nullptr, true, Window()));
  TobDBGrid& g = *w->DBGrid();
  g.Storage = MakeTable();
  g.FromReader = true;
  for (int32_t f = 0; f < 3; ++f) {
    TobDataStorage& s = *g.Storage;
    const TobgColumnClass* cls = ColumnClassForDozoType(s.GetDozoType(f));
    TobgColumn* c = (cls ? *cls : VariantColumnClass()).CreateForType(&g, s.GetFieldType(f), f, &s);
    c->FieldName = kNames[f];
    c->SetCaption(AnsiToWide(kNames[f]));
    g.Cols.Add(c);
  }
  g.AddBand();
  g.LoadRows();
  return w;
}

std::unique_ptr<TobgWrapperCrossTab> MakePivotWrapper() {
  std::unique_ptr<TobgWrapperCrossTab> w(CreateWrapper<TobgWrapperCrossTab>(nullptr, true, Window()));
  TobCustomCrossTabGrid& p = *w->CrossTab();
  p.SetSourceData(MakeTable(), {"Region", "Product", "Amount"});
  p.SetDesign({"Region"}, {"Product"});
  p.DefineData("Amount", obtkSum, 0, 0, 0);
  return w;
}

// Our errors (a duplicate band identifier, a value that is not a number, a bad function) end the
// application; anything else escapes and is a finding.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  StartupDatafileLibrary();
  StartupEvaluatorFunctions();
  StartupXMLToolsV3();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(std::string(reinterpret_cast<const char*>(data), size), *doc);
  } catch (const Exception&) {
    return 0;
  }
  const TXmlNode root = doc->DocumentElement();
  if (!root) return 0;

  std::unique_ptr<TobgWrapper> w = MakeDataWrapper();
  TXMLLayoutParser parser;
  parser.Model = doc.get();
  parser.OnSettings = [](TCustomLayoutParser&, TobgWrapper& wrapper, int32_t, TXmlNode s) { wrapper.LoadXMLSettings(s); };
  Guarded([&] { parser.ApplyToWrapper(*w, true); });
  Guarded([&] { parser.ApplyToWrapper(*w, false); });
  Guarded([&] { w->LoadXMLViewSections(root, u"VIEW-"); });
  Guarded([&] { w->LoadXMLSelection(*doc); });
  {
    auto out = CreateXmlModel(false);
    Guarded([&] { w->SaveXMLLayout(out->CreateDocumentElement(u"TABLE")); });
  }

  std::unique_ptr<TobgWrapperCrossTab> p = MakePivotWrapper();
  const TXmlNode table = root.FindFirstElement(u"TABLE");
  Guarded([&] { p->LoadXMLPivotSettings(table ? table : root, nullptr, nullptr); });
  {
    auto out = CreateXmlModel(false);
    Guarded([&] { p->SaveXMLSettings(out->CreateDocumentElement(u"VIEW")); });
  }
  parser.Model = nullptr;
  return 0;
}
