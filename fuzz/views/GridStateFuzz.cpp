// Grid states and view links come from layouts other installations wrote. Any document must read
// into a data grid, a cross-tab or a linker without a crash or a hang, failing only with the
// conversion and function errors the reader names; a state that reads is written, read again and
// written again, which gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "RtlExceptions.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "XMLToolsV3.h"

using namespace dozo;

namespace {

class TFuzzRule : public TobgConditionFormat {
 public:
  TFuzzRule(TobCustomDBGrid* grid, const AnsiString& text, const TFont* font, TColor color, TobCondFormatFlags flags,
            TobFunctionPtr condition, WideString column)
      : TobgConditionFormat(grid, text, font, color, flags, std::move(condition)), column_(std::move(column)) {}
  WideString GetColumnName() const override { return column_; }
  WideString GetCaption() const override { return u"rule"; }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TFuzzRule>(Grid(), FormatText, &Font, Color, Flags, Condition ? Condition->Clone() : nullptr,
                                       column_);
  }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TFuzzRule"; }

 private:
  WideString column_;
};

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

const char* const kNames[] = {"Region", "Product", "Amount"};

TobDBGrid* MakeDataGrid() {
  auto* g = CreateGrid<TobDBGrid>(nullptr);
  g->Storage = MakeTable();
  g->FromReader = true;
  for (int32_t f = 0; f < 3; ++f) {
    TobDataStorage& s = *g->Storage;
    const TobgColumnClass* cls = ColumnClassForDozoType(s.GetDozoType(f));
    TobgColumn* c = (cls ? *cls : VariantColumnClass()).CreateForType(g, s.GetFieldType(f), f, &s);
    c->FieldName = kNames[f];
    c->SetCaption(AnsiToWide(kNames[f]));
    g->Cols.Add(c);
  }
  g->LoadRows();
  g->GroupBy({g->FindColumnByFieldName("Region")});
  return g;
}

TobCrossTabGrid* MakePivot() {
  auto* p = CreateGrid<TobCrossTabGrid>(nullptr);
  p->SetSourceData(MakeTable(), {"Region", "Product", "Amount"});
  p->SetDesign({"Region"}, {"Product"});
  p->DefineData("Amount", obtkSum, 0, 0, 0);
  return p;
}

WideString Written(TobCustomDBGrid& g) {
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"V3-OPTIONS");
  WriteGridState(g, root, 3);
  return root.OuterXml();
}

bool Read(TobCustomDBGrid& g, const TXmlNode& node) {
  try {
    ReadGridState(g, node);
    return true;
  } catch (const EConvertError&) {
  } catch (const EBadFunction&) {  // a side head's filter
  } catch (const EFuncException&) {  // a cell reference of the wrong type
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  StartupDatafileLibrary();
  StartupXMLToolsV3();
  TobStateCondFormatMakers m;
  m.Column = [](TobDBGrid& g, const AnsiString& text, const TFont* font, TColor color, TobCondFormatFlags flags,
                TobFunctionPtr condition, const WideString& column) -> std::unique_ptr<TobgConditionFormat> {
    return std::make_unique<TFuzzRule>(&g, text, font, color, flags, std::move(condition), column);
  };
  SetStateCondFormatMakers(m);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const uint8_t kind = data[0] % 3;
  auto doc = CreateXmlReader();
  try {
    LoadXmlFromString(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), *doc);
  } catch (const Exception&) {
    return 0;
  }
  const TXmlNode root = doc->DocumentElement();
  if (!root) return 0;
  if (kind == 2) {
    std::unique_ptr<TobDBGrid> master(MakeDataGrid()), detail(MakeDataGrid());
    TobMDViewLinker linker;
    linker.Load(root);
    for (const auto& link : linker.Links) {
      linker.AttachGrid(link->Master, master.get());
      linker.AttachGrid(link->Detail, detail.get());
    }
    master->SelectedRows.assign(master->DataRows->begin(), master->DataRows->end());
    master->SetBehaviourOptions(TobBehaviourOptions(master->BehaviourOptions).Include(boRowSelect));
    master->SelectionChanged();
    auto out = CreateXmlModel(false);
    linker.Save(out->CreateDocumentElement(u"LINKING_INFO"));
    return 0;
  }
  std::unique_ptr<TobCustomDBGrid> grid(kind == 0 ? static_cast<TobCustomDBGrid*>(MakeDataGrid()) : MakePivot());
  if (!Read(*grid, root)) return 0;
  const WideString first = Written(*grid);
  auto again = CreateXmlReader();
  LoadXmlFromWideString(first, *again);
  if (!Read(*grid, again->DocumentElement())) std::abort();
  if (Written(*grid) != first) std::abort();
  return 0;
}
