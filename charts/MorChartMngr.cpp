#include "MorChartMngr.h"

#include <utility>
#include <vector>

#include "MorApplication.h"
#include "UiControls.h"
#include "XmlDom.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorChartSourceSettingsItem) {
  p.Prop("SortOrder", &TMorChartSourceSettingsItem::SortOrder, &TMorChartSourceSettingsItem::SetSortOrder)
      .Default(soNone);
}
DOZO_CLASS_IMPL(TMorChartSourceSettings) {}
DOZO_CLASS_IMPL(TMorChartPreviwer) {
  p.Event("OnPreview");
  p.Event("OnClosePreview");
  p.Event("OnChangeDrillLevel");
}
DOZO_CLASS_IMPL(TMorChartMngr) {
  p.Prop("ChartSrcSettings", &TMorChartMngr::ChartSrcSettings, &TMorChartMngr::SetChartSrcSettings);
  p.Prop("FieldsSortOrder", &TMorChartMngr::FieldsSortOrder, &TMorChartMngr::SetFieldsSortOrder);
  p.Prop("ExportMethod", &TMorChartMngr::ExportMethod, &TMorChartMngr::SetExportMethod);
  p.Prop("RenderingTime", &TMorChartMngr::RenderingTime, &TMorChartMngr::SetRenderingTime);
}

namespace {

TMorChartMngr*& GlobalManager() {
  static TMorChartMngr* m = nullptr;
  return m;
}

// Sets a chart's serialization flag for the duration, cleared also when an exception passes.
class TFlagScope {
 public:
  TFlagScope(TMorChart* chart, uint32_t flag) : chart_(chart), flag_(flag) {
    chart_->SetSerializationFlags(chart_->SerializationFlags() | flag_);
  }
  ~TFlagScope() { chart_->SetSerializationFlags(chart_->SerializationFlags() & ~flag_); }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  TMorChart* chart_;
  uint32_t flag_;
};

// A series' value axis is written as the axis' name on the series element, never in full: the
// chart's own axes are.
void SetUpWriting(TClassSerializer& s) {
  s.ExportDefaultProperties = true;
  s.OnObjectNode = [](TClassSerializer&, TObject* obj, bool&, TXmlNode node, TBaseWriter&) {
    auto* series = dynamic_cast<TMorChartSeries*>(obj);
    if (series && series->ValueAxis() && node) node.SetAttribute(u"ValueAxis", series->ValueAxis()->Name());
  };
  s.OnWriteProperty = [](TClassSerializer&, TObject* obj, int& action, const WideString& name) {
    if (dynamic_cast<TMorChartSeries*>(obj) && name == u"ValueAxis") action = 1;
    // References to components of this run mean nothing in another.
    if (dynamic_cast<TMorChart*>(obj) && (name == u"PreviewControl" || name == u"DataController")) action = 1;
  };
}

void Write(TMorChart* chart, TXMLWriter& writer) {
  TFlagScope flag(chart, kChartWriting);
  TClassSerializer s;
  SetUpWriting(s);
  s.SerializeObject(writer, u"MorFusionChart", chart);
}

}  // namespace

// ---- settings -----------------------------------------------------------------------------

void TMorChartSourceSettingsItem::Assign(const TPersistent* source) {
  TMorNamedItem::Assign(source);
  if (auto* s = dynamic_cast<const TMorChartSourceSettingsItem*>(source)) sortOrder_ = s->sortOrder_;
}

// ---- previewer ----------------------------------------------------------------------------

void TMorChartPreviwer::ShowPreview(bool updateDrillLimit) {
  if (showing_ || !chart_ || !chart_->PreviewControl()) return;
  showing_ = true;
  chart_->OnChangeDrillLevel = OnChangeDrillLevel;
  if (auto* c = dynamic_cast<TWinControl*>(chart_->PreviewControl())) c->Show();
  if (OnPreview) OnPreview(this);
  chart_->RefreshChart(updateDrillLimit);
}

void TMorChartPreviwer::HidePreview() {
  if (!showing_) return;
  showing_ = false;
  if (chart_) chart_->OnChangeDrillLevel = nullptr;
  if (OnClosePreview) OnClosePreview(this);
}

// ---- manager ------------------------------------------------------------------------------

TMorChartMngr::TMorChartMngr() : settings_(new TMorChartSourceSettings(this)), previewer_(new TMorChartPreviwer()) {}

TMorChartMngr::~TMorChartMngr() {
  if (GlobalManager() == this) GlobalManager() = nullptr;
  delete previewer_;
  delete settings_;
}

void TMorChartMngr::Initialize(TMorApplication* application, TXmlDocument* document) {
  TMorManager::Initialize(application, document);
  if (!GlobalManager()) GlobalManager() = this;
}

TMorChartSourceSettingsItem* TMorChartMngr::FindOrAddSourceSettings(TMorChartSourceSettings* settings,
                                                                    const WideString& name) {
  if (!settings) return nullptr;
  if (auto* found = dynamic_cast<TMorChartSourceSettingsItem*>(settings->FindItem(name, kKeyName))) return found;
  TMorChartSourceSettingsItem* item = settings->Add();
  item->SetName(name);
  return item;
}

void TMorChartMngr::SaveChart(TMorChart* chart, TXmlDocument& document) {
  if (!chart) return;
  TXMLWriter writer;
  writer.SetDOM(&document);
  writer.ClearDocument();
  writer.SaveClassType = false;
  writer.AutoCreateProccessingInstructions = true;
  Write(chart, writer);
}

void TMorChartMngr::SaveChartToNode(TMorChart* chart, TXmlNode node) {
  if (!chart || !node) return;
  if (TXmlNode old = node.FindChildElement(u"MorFusionChart")) node.RemoveChild(old);
  TXMLWriter writer;
  writer.CreateOwnDOM();
  writer.SaveClassType = false;
  Write(chart, writer);
  node.AppendCopy(writer.DOM()->DocumentElement());
}

namespace {

// Reads the element into the chart; the first problem met, or empty when the whole element read.
WideString ReadChart(TMorChart* chart, TXmlDocument& document, const TXmlNode& root) {
  WideString error;
  std::vector<std::pair<TMorChartSeries*, WideString>> axisLinks;
  {
    TFlagScope flag(chart, kChartReading);
    TClassSerializer s;
    s.OnError = [&error](TClassSerializer&, const WideString& message) {
      if (error.empty()) error = message;
    };
    s.OnReadProperty = [&axisLinks](TClassSerializer&, TBaseReader& r, bool& handled, const WideString& value,
                                    const WideString& name, TXmlNode, TObject* obj) {
      auto* series = dynamic_cast<TMorChartSeries*>(obj);
      if (series && r.NamesEqual(name, u"ValueAxis")) {
        axisLinks.emplace_back(series, value);
        handled = true;
      } else if (dynamic_cast<TMorChart*>(obj) &&
                 (r.NamesEqual(name, u"PreviewControl") || r.NamesEqual(name, u"DataController"))) {
        handled = true;
      }
    };
    TXMLReader reader;
    reader.SaveClassType = false;
    reader.SetDOM(&document);
    s.DeserializeObject(root, reader, nullptr, u"MorFusionChart", chart);
  }
  if (!error.empty()) return error;
  for (auto& [series, name] : axisLinks) {
    auto* axis = dynamic_cast<TMorChartAxis*>(chart->Axes()->FindItem(name, kKeyName));
    if (!axis) return u"series \"" + series->Name() + u"\" names the unknown axis \"" + name + u"\"";
    series->SetValueAxis(axis);
  }
  return {};
}

}  // namespace

void TMorChartMngr::LoadChart(TMorChart* chart, TXmlDocument& document) {
  if (!chart) return;
  const TXmlNode root = document.DocumentElement();
  if (!root) throw EMorChartError(u"The chart document is empty");
  // A scratch chart first: a document that does not read whole leaves the chart as it was. A copy
  // would not do for the chart itself (copying names items' display names), so the element is
  // then read again into it, which cannot fail where the first read did not.
  {
    TMorChart scratch;
    const WideString error = ReadChart(&scratch, document, root);
    if (!error.empty()) throw EMorChartError(u"The chart cannot be read: " + error);
  }
  const WideString error = ReadChart(chart, document, root);
  if (!error.empty()) throw EMorChartError(u"The chart cannot be read: " + error);
  AfterChartLoaded(chart);
}

void TMorChartMngr::AfterChartLoaded(TMorChart* chart) {
  if (!chart) return;
  SplitMultiValueSeries(chart);
  chart->RebuildChildLists();
  for (int i = 0; i < chart->Series()->Count(); ++i) chart->Series()->Items(i)->UpdateMandatorySources();
}

void TMorChartMngr::SplitMultiValueSeries(TMorChart* chart) {
  if (!chart) return;
  chart->ValidateSeriesDefs();
  const int count = chart->Series()->Count();
  for (int i = 0; i < count; ++i) {
    TMorChartSeries* series = chart->Series()->Items(i);
    if (series->Sources()->Count() < 2) continue;
    TMorChartSource* value = series->Sources()->Items(1);
    std::vector<TMorChartSource*> children;
    for (int k = 0; k < series->Sources()->Count(); ++k) {
      TMorChartSource* s = series->Sources()->Items(k);
      if (s != value && !value->Name().empty() && s->ParentName() == value->Name()) children.push_back(s);
    }
    if (children.empty()) continue;
    const WideString valueName = value->Name();
    for (TMorChartSource* child : children) {
      TMorChartSeries* copy = series->CloneAsChild();
      if (!copy || copy->Sources()->Count() < 2) continue;
      TMorChartSource* target = copy->Sources()->Items(1);
      // The copy's own value children go first, so that the copied child's name is free.
      for (int k = copy->Sources()->Count() - 1; k >= 0; --k)
        if (copy->Sources()->Items(k) != target && copy->Sources()->Items(k)->ParentName() == valueName)
          delete copy->Sources()->Items(k);
      target->SetName(u"");
      target->Assign(child);
      target->SetName(valueName);
      target->SetParentName({});
    }
    for (int k = static_cast<int>(children.size()) - 1; k >= 0; --k) delete children[static_cast<size_t>(k)];
  }
}

TMorChartMngr* GetChartManager(TMorApplication* application) {
  if (application) return application->FindManager<TMorChartMngr>();
  return GlobalManager();
}

void StartupMorChartMngr() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TMorChartSourceSettingsItem::StaticClass(), TMorChartSourceSettings::StaticClass(),
                   TMorChartPreviwer::StaticClass(), TMorChartMngr::StaticClass()});
}

}  // namespace dozo
