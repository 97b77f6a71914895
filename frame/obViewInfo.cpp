#include "obViewInfo.h"

#include <algorithm>

#include "OB_TabSheet.h"
#include "RtlNumbers.h"
#include "Util_XML.h"
#include "obPageControl.h"

namespace dozo::frame {

namespace {

struct TViewKindText {
  const char16_t* element;
  const char16_t* caption;
};
constexpr TViewKindText kKinds[kViewInfoKindCount] = {
    {u"UNKNOWN", u"UNKNOWN"},      {u"NEWVIEW", u"New View"},
    {u"CROSSTAB", u"Pivot Table"}, {u"CROSSCHART", u"Chart"},
    {u"CHART", u"Chart"},          {u"GRIDCHART", u"Tiled View"},
    {u"FREEFORM", u"Freeform"},    {u"DRILLDOWNCHART", u"Chart"},
    {u"MAPVIEW", u"Map View"},     {u"FUSIONCHART", u"Chart"},
    {u"FUSIONDRILLDOWNCHART", u"Chart"}};

TPageSetupFactory gPageSetupFactory = nullptr;
// The last id given; the root has 0, and the counter never gives 0 again.
int32_t gViewCounter = 0;
TobViewInfo* gRoot = nullptr;

int32_t NextViewId() {
  // Wraps like the 32-bit counter stored files were written with.
  gViewCounter = static_cast<int32_t>(static_cast<uint32_t>(gViewCounter) + 1u);
  if (gViewCounter == 0) gViewCounter = 1;
  return gViewCounter;
}

AnsiString JoinNames(const std::vector<AnsiString>& names) {
  AnsiString text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ',';
    text += names[i];
  }
  return text;
}

WideString IntText(int32_t value) { return AnsiToWide(std::to_string(value)); }

void WriteIds(TXmlNode e, const TobViewInfo& node, bool withGridIndex) {
  e.SetAttribute(u"parentid", IntText(node.ParentId));
  e.SetAttribute(u"viewid", IntText(node.ViewId()));
  if (withGridIndex) e.SetAttribute(u"parentgridindex", IntText(node.Content ? node.Content->ParentGridIndex() : 0));
}

WideString SheetCaption(const TobViewInfo& node) { return node.Content ? node.Content->SheetCaption() : node.Caption; }

void WriteGridView(TobViewInfo& node, TXmlNode views) {
  TXmlNode e = views.AppendElement(u"NEWVIEW");
  e.SetAttribute(u"caption", node.Caption);
  if (!node.GroupNames.empty()) e.SetAttribute(u"groupnames", AnsiToWide(node.GroupNamesText()));
  if (!node.HiddenColumns.empty()) e.SetAttribute(u"hiddencols", AnsiToWide(node.HiddenColumnsText()));
  e.SetAttribute(u"expandlevel", IntText(node.ExpandLevel));
  e.SetAttribute(u"expansion", IntText(node.Expansion));
  e.SetAttribute(u"startlevel", IntText(node.StartLevel));
  WriteBoolAttr(e, u"alive", node.Alive, true);
  WriteBoolAttr(e, u"shadownode", node.ShadowNode, false);
  e.SetAttribute(u"parentid", IntText(node.ParentId));
  e.SetAttribute(u"viewid", IntText(node.ViewId()));
  if (node.ShadowNode || !node.Alive) return;
  if (node.Content) node.Content->SaveXMLSettings(e);
  // A copy, not the node itself: the view may be saved again and must still have them.
  TXmlNode summaries = node.ParentSummaries;
  if (!summaries && node.ParentModel)
    if (TXmlNode parent = node.ParentModel->DocumentElement()) summaries = parent.FindChildElement(u"PARENT-SUMMARIES");
  if (summaries) e.AppendCopy(summaries);
  if (node.Content) {
    node.Content->SaveXMLBands(e, u"VIEW-");
    node.Content->SaveXMLColumns(e, u"VIEW-");
    node.Content->SaveXMLFilters(e, u"VIEW-");
    node.Content->SaveXMLGridState(e.AppendElement(u"V3-OPTIONS"));
  }
  if (node.PageSetup) node.PageSetup->SaveToXML(e);
}

void WritePivotView(TobViewInfo& node, TXmlNode views) {
  const WideString name = ViewElementName(node.Kind);
  TXmlNode e = views.AppendElement(name);
  e.SetAttribute(u"caption", SheetCaption(node));
  if (node.Content) node.Content->SaveXMLSettings(e);
  WriteIds(e, node, true);
  if (node.Content) node.Content->SaveDesigner(e);
  if (node.PageSetup) node.PageSetup->SaveToXML(e);
  if (node.Content) {
    node.Content->SaveXMLFilters(e, name + u"-");
    node.Content->SaveXMLGridState(e.AppendElement(u"V3-OPTIONS"));
    if (node.Kind == vkGridChart) node.Content->SaveChart(e);
  }
}

void WriteChartView(TobViewInfo& node, TXmlNode views) {
  const WideString name = ViewElementName(node.Kind);
  TXmlNode e = views.AppendElement(name);
  e.SetAttribute(u"caption", SheetCaption(node));
  if (node.Kind == vkChart) {
    WriteIds(e, node, false);
    if (node.Content) node.Content->SaveChart(e);
    return;
  }
  WriteIds(e, node, true);
  if (!node.Content) return;
  const bool fusion = node.Kind == vkFusionChart || node.Kind == vkFusionDrillDownChart;
  if (!fusion || node.Content->IsFlashChart()) node.Content->SaveChart(e);
  node.Content->SaveXMLFilters(e, name + u"-");
}

}  // namespace

const char16_t* ViewElementName(int kind) {
  return kKinds[kind >= 0 && kind < kViewInfoKindCount ? kind : 0].element;
}
const char16_t* ViewDefaultCaption(int kind) {
  return kKinds[kind >= 0 && kind < kViewInfoKindCount ? kind : 0].caption;
}
int ViewKindOfElement(const WideString& name) {
  for (int k = 0; k < kViewInfoKindCount; ++k)
    if (name == kKinds[k].element) return k;
  return -1;
}

std::unique_ptr<IobPageSetup> TobKeptPageSetup::Clone() const {
  auto copy = std::make_unique<TobKeptPageSetup>();
  if (TXmlNode e = kept_.DocumentElement()) copy->LoadFromXML(e);
  return copy;
}
void TobKeptPageSetup::SaveToXML(TXmlNode parent) const {
  if (!parent) return;
  if (TXmlNode e = kept_.DocumentElement())
    parent.AppendCopy(e);
  else
    parent.AppendElement(u"PAGESETUP");
}
void TobKeptPageSetup::LoadFromXML(TXmlNode element) {
  kept_.Clear();
  if (element) kept_.Root().AppendCopy(element);
}

void SetPageSetupFactory(TPageSetupFactory factory) { gPageSetupFactory = factory; }

namespace {
std::unique_ptr<IobPageSetup> NewPageSetup() {
  return gPageSetupFactory ? gPageSetupFactory() : std::make_unique<TobKeptPageSetup>();
}
}  // namespace

TobViewInfo::TobViewInfo(uint8_t kind) : Kind(kind), PageSetup(NewPageSetup()), viewId_(NextViewId()) {}

TobViewInfo::TobViewInfo(uint8_t kind, RootTag) : Kind(kind), PageSetup(NewPageSetup()), viewId_(0) {}

TobViewInfo::~TobViewInfo() = default;

void TobViewInfo::SetViewId(int32_t id) {
  viewId_ = id;
  gViewCounter = std::max(gViewCounter, id);
}

AnsiString TobViewInfo::GroupNamesText() const { return JoinNames(GroupNames); }
AnsiString TobViewInfo::HiddenColumnsText() const { return JoinNames(HiddenColumns); }

TXmlNode TobViewInfo::NewParentModel() {
  ParentModel = std::make_unique<TXmlDocument>();
  ParentSummaries = TXmlNode();
  return ParentModel->CreateDocumentElement(u"PARENT");
}

TobViewInfo& TobViewInfo::Root() {
  if (!gRoot) gRoot = new TobViewInfo(vkNewView, RootTag{});
  return *gRoot;
}

TobViewInfo* TobViewInfo::Append(std::unique_ptr<TobViewInfo> node) {
  TobViewInfo* last = &Root();
  while (last->Next) last = last->Next;
  last->Next = node.release();
  last->Next->Next = nullptr;
  return last->Next;
}

TobViewInfo* TobViewInfo::AddView(const TobViewInfo& parent, const TobViewInfo* levels) {
  auto node = Create(vkNewView);
  node->ParentId = parent.ViewId();
  if (levels) {
    node->StartLevel = levels->StartLevel;
    node->ExpandLevel = levels->ExpandLevel;
  }
  return Append(std::move(node));
}

TobViewInfo* TobViewInfo::FindView(int32_t viewId) {
  for (TobViewInfo* n = &Root(); n; n = n->Next)
    if (n->ViewId() == viewId) return n;
  return nullptr;
}

TobViewInfo* TobViewInfo::FindSheet(const TqelTabSheet* sheet) {
  if (!sheet) return nullptr;
  for (TobViewInfo* n = &Root(); n; n = n->Next)
    if (n->Sheet && static_cast<const TqelTabSheet*>(n->Sheet) == sheet) return n;
  return nullptr;
}

TobViewInfo* TobViewInfo::FindShadow(TobViewInfo* start, int32_t parentId) {
  for (TobViewInfo* n = start; n; n = n->Next)
    if (n->ParentId == parentId && n->ShadowNode) return n;
  return nullptr;
}

void TobViewInfo::RemoveView(TobViewInfo* node) {
  if (!node || node == gRoot || !gRoot) return;
  for (TobViewInfo* prev = gRoot; prev->Next; prev = prev->Next) {
    if (prev->Next == node) {
      prev->Next = node->Next;
      delete node;
      return;
    }
  }
}

void TobViewInfo::CloseView(TobViewInfo& node) {
  if (TobViewInfo* same = FindView(node.ViewId())) same->Alive = false;
  node.Alive = false;
  if (node.Kind != vkNewView) return;
  auto shadow = Create(vkNewView);
  shadow->ParentId = node.ViewId();
  shadow->ShadowNode = true;
  shadow->Caption = node.Caption;
  Append(std::move(shadow));
}

void TobViewInfo::ReopenView(TobViewInfo& node) {
  node.Alive = true;
  if (TobViewInfo* shadow = FindShadow(&Root(), node.ViewId())) RemoveView(shadow);
}

void TobViewInfo::ClearViews() {
  TobViewInfo& root = Root();
  TobViewInfo* n = root.Next;
  root.Next = nullptr;
  while (n) {
    TobViewInfo* next = n->Next;
    delete n;
    n = next;
  }
  gViewCounter = 1;
}

int32_t TobViewInfo::ViewCount() {
  int32_t count = 0;
  for (TobViewInfo* n = &Root(); n; n = n->Next) ++count;
  return count;
}

void TobViewInfo::ShutdownViews() {
  if (gRoot) {
    ClearViews();
    delete gRoot;
    gRoot = nullptr;
  }
  gViewCounter = 0;
}

int32_t TobViewInfo::CounterValue() { return gViewCounter; }

void TobViewInfo::StepCounterBack() {
  // Never back to the root's 0.
  if (gViewCounter > 1) --gViewCounter;
}

namespace {

class TViewInfoNodes : public IobViewNodes {
 public:
  int NodeId(const TqelTabSheet* sheet) const override {
    const TobViewInfo* n = TobViewInfo::FindSheet(sheet);
    return n ? n->ViewId() : 0;
  }
  WideString Caption(const TqelTabSheet* sheet) const override {
    const TobViewInfo* n = TobViewInfo::FindSheet(sheet);
    return n ? n->Caption : WideString();
  }
  void SetCaption(const TqelTabSheet* sheet, const WideString& caption) override {
    if (TobViewInfo* n = TobViewInfo::FindSheet(sheet)) n->Caption = caption;
  }
  void SetClosed(const TqelTabSheet* sheet, bool closed) override {
    TobViewInfo* n = TobViewInfo::FindSheet(sheet);
    if (!n || n == &TobViewInfo::Root()) return;
    if (closed)
      TobViewInfo::CloseView(*n);
    else
      TobViewInfo::ReopenView(*n);
  }
  void Remove(const TqelTabSheet* sheet) override {
    TobViewInfo* n = TobViewInfo::FindSheet(sheet);
    if (!n) return;
    // A closed grid view's shadow goes with it.
    if (TobViewInfo* shadow = TobViewInfo::FindShadow(&TobViewInfo::Root(), n->ViewId()); shadow && n->ViewId() != 0)
      TobViewInfo::RemoveView(shadow);
    TobViewInfo::RemoveView(n);
  }
  void Append(int kind, const TqelTabSheet* after, TqelTabSheet* sheet) override {
    const TobViewInfo* parent = TobViewInfo::FindSheet(after);
    if (!parent) parent = &TobViewInfo::Root();
    auto node = TobViewInfo::Create(static_cast<uint8_t>(kind));
    node->ParentId = parent->ViewId();
    node->Sheet = dynamic_cast<TobTabSheet*>(sheet);
    if (sheet) node->Caption = sheet->Text();
    if (parent->PageSetup) node->PageSetup = parent->PageSetup->Clone();
    TobViewInfo::Append(std::move(node));
  }
  int CounterValue() const override { return TobViewInfo::CounterValue(); }
  void StepCounterBack() override { TobViewInfo::StepCounterBack(); }
};

}  // namespace

IobViewNodes& ViewInfoNodes() {
  static TViewInfoNodes nodes;
  return nodes;
}

void TobViewInfo::WriteView(TobViewInfo& node, TXmlNode views) {
  if (!views) return;
  switch (node.Kind) {
    case vkNewView:
      WriteGridView(node, views);
      return;
    case vkUnknown:
    case vkFreeform:
    case vkMapView:
      return;
    default:
      break;
  }
  if (!node.Alive) return;
  switch (node.Kind) {
    case vkCrossTab:
    case vkGridChart:
      WritePivotView(node, views);
      return;
    case vkCrossChart:
    case vkChart:
    case vkDrillDownChart:
    case vkFusionChart:
    case vkFusionDrillDownChart:
      WriteChartView(node, views);
      return;
    default:
      return;
  }
}

}  // namespace dozo::frame
