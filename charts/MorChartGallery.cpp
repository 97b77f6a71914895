#include "MorChartGallery.h"

#include <algorithm>
#include <utility>

#include "MorChart.h"
#include "MorResources.h"
#include "RtlSystem.h"
#include "UiAnimate.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorChartGalleryItem) {}
DOZO_CLASS_IMPL(TMorChartSeriesDef) {
  p.Prop("Description", &TMorChartSeriesDef::Description, &TMorChartSeriesDef::SetDescription);
}
DOZO_CLASS_IMPL(TMorChartSeriesDefs) {}
DOZO_CLASS_IMPL(TMorSeriesCategory) {
  p.Prop("SeriesDefs", &TMorSeriesCategory::SeriesDefs, &TMorSeriesCategory::SetSeriesDefs);
  p.Prop("DesignerClass", &TMorSeriesCategory::DesignerClass, &TMorSeriesCategory::SetDesignerClass);
}
DOZO_CLASS_IMPL(TMorSeriesCategories) {}
DOZO_CLASS_IMPL(TMorSeriesCombiItem) {
  p.Prop("SeriesDef", &TMorSeriesCombiItem::SeriesDef, &TMorSeriesCombiItem::SetSeriesDef);
  p.Prop("Count", &TMorSeriesCombiItem::Count, &TMorSeriesCombiItem::SetCount);
  p.Prop("YAxisNo", &TMorSeriesCombiItem::YAxisNo, &TMorSeriesCombiItem::SetYAxisNo);
}
DOZO_CLASS_IMPL(TMorSeriesCombiItems) {}
DOZO_CLASS_IMPL(TMorSeriesCombiDef) {
  p.Prop("CountYAxes", &TMorSeriesCombiDef::CountYAxes, &TMorSeriesCombiDef::SetCountYAxes);
  p.Prop("Series", &TMorSeriesCombiDef::Series, &TMorSeriesCombiDef::SetSeries);
}
DOZO_CLASS_IMPL(TMorSeriesCombiDefs) {}
DOZO_CLASS_IMPL(TMorCombiCategory) {
  p.Prop("CombiDefs", &TMorCombiCategory::CombiDefs, &TMorCombiCategory::SetCombiDefs);
}
DOZO_CLASS_IMPL(TMorCombiCategories) {}
DOZO_CLASS_IMPL(TMorChartGallery) {
  p.ReadOnly("DefaultSeriesDef", &TMorChartGallery::DefaultSeriesDef);
  p.ReadOnly("SeriesCategories", &TMorChartGallery::SeriesCategories);
  p.ReadOnly("CombinationCategories", &TMorChartGallery::CombinationCategories);
}

// ---- items -------------------------------------------------------------------------------------

void TMorChartSeriesDef::SetTemplate(TXMLReader* reader, TXmlNode series, TXmlNode chart) {
  reader_ = reader;
  seriesNode_ = series;
  chartNode_ = chart;
}

HResult TMorChartSeriesDef::GetObjectID(WideString& id) {
  id = AnsiToWide(Id());
  return S_OK;
}

HResult TMorChartSeriesDef::GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId,
                                          bool& writeLink) {
  idAttrName = u"Id";
  linkAttrName = u"SeriesDef";
  writeId = false;  // Id is a property of its own
  writeLink = true;
  return S_OK;
}

void TMorChartSeriesDef::Assign(const TPersistent* source) {
  TMorChartGalleryItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorChartSeriesDef*>(source)) {
    description_ = src->description_;
    reader_ = src->reader_;
    seriesNode_ = src->seriesNode_;
    chartNode_ = src->chartNode_;
  }
}

TMorSeriesCategory::TMorSeriesCategory() : seriesDefs_(new TMorChartSeriesDefs(this)) {}
TMorSeriesCategory::~TMorSeriesCategory() { delete seriesDefs_; }

void TMorSeriesCategory::Assign(const TPersistent* source) {
  TMorChartGalleryItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorSeriesCategory*>(source)) {
    seriesDefs_->Assign(src->seriesDefs_);
    designerClass_ = src->designerClass_;
  }
}

void TMorSeriesCombiItem::Assign(const TPersistent* source) {
  TMorChartGalleryItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorSeriesCombiItem*>(source)) {
    yAxisNo_ = src->yAxisNo_;
    count_ = src->count_;
    seriesDef_ = src->seriesDef_;
  }
}

TMorSeriesCombiDef::TMorSeriesCombiDef() : series_(new TMorSeriesCombiItems(this)) {}
TMorSeriesCombiDef::~TMorSeriesCombiDef() { delete series_; }

TMorSeriesCombiItem* TMorSeriesCombiDef::FindSlot(const TMorChartSeriesDef* def) const {
  for (int i = 0; i < series_->Count(); ++i)
    if (series_->Items(i)->SeriesDef() == def) return series_->Items(i);
  return nullptr;
}

void TMorSeriesCombiDef::Assign(const TPersistent* source) {
  TMorChartGalleryItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorSeriesCombiDef*>(source)) {
    series_->Assign(src->series_);
    countYAxes_ = src->countYAxes_;
  }
}

TMorCombiCategory::TMorCombiCategory() : combiDefs_(new TMorSeriesCombiDefs(this)) {}
TMorCombiCategory::~TMorCombiCategory() { delete combiDefs_; }

void TMorCombiCategory::Assign(const TPersistent* source) {
  TMorChartGalleryItem::Assign(source);
  if (auto* src = dynamic_cast<const TMorCombiCategory*>(source)) combiDefs_->Assign(src->combiDefs_);
}

// ---- the gallery -------------------------------------------------------------------------------

TMorChartGallery::TMorChartGallery()
    : reader_(std::make_unique<TXMLReader>()),
      seriesCategories_(new TMorSeriesCategories(this)),
      combinationCategories_(new TMorCombiCategories(this)) {
  reader_->CreateOwnDOM();
  reader_->SetIgnoreCase(true);
}

TMorChartGallery::~TMorChartGallery() {
  delete combinationCategories_;
  delete seriesCategories_;
  reader_.reset();
}

bool TMorChartGallery::LoadFromResource(const WideString& name) {
  const auto bytes = FindResource(kMainModule, u"RCDATA", name);
  if (!bytes) throw EResNotFound(u"Resource " + name + u" not found");
  return LoadFromXml(std::string(*bytes));
}

bool TMorChartGallery::LoadFromXml(const std::string& xml) {
  auto reader = std::make_unique<TXMLReader>();
  reader->CreateOwnDOM();
  reader->SetIgnoreCase(true);
  try {
    reader->LoadFromString(xml);
  } catch (const Exception&) {
    return false;
  }
  if (!reader->DocumentElement()) return false;
  // The old document goes only once the collections no longer point into it.
  std::unique_ptr<TXMLReader> old = std::exchange(reader_, std::move(reader));
  Restore();
  return true;
}

void TMorChartGallery::Restore() {
  TXmlNode root = reader_->DocumentElement();
  if (root && !reader_->NamesEqual(reader_->GetNodeName(root), u"MorChartGallery"))
    root = reader_->FindNode(u"MorChartGallery");
  seriesCategories_->Clear();
  combinationCategories_->Clear();
  defaultSeriesDef_ = nullptr;
  byClass_.clear();
  if (!root) return;

  TClassSerializer serializer;
  std::vector<std::pair<TMorSeriesCombiItem*, WideString>> links;
  TXMLReader* reader = reader_.get();
  serializer.OnReadObject = [reader](TClassSerializer&, TObject*& obj, bool&, TXmlNode node, TBaseReader&) {
    if (auto* def = dynamic_cast<TMorChartSeriesDef*>(obj))
      def->SetTemplate(reader, reader->FindChildElement(node, u"Series"), reader->FindChildElement(node, u"chart"));
  };
  serializer.OnReadProperty = [this, &links](TClassSerializer&, TBaseReader& r, bool& handled, const WideString& value,
                                             const WideString& name, TXmlNode, TObject* obj) {
    if (auto* def = dynamic_cast<TMorChartSeriesDef*>(obj); def && r.NamesEqual(name, u"Default")) {
      defaultSeriesDef_ = def;
      handled = true;
    } else if (auto* slot = dynamic_cast<TMorSeriesCombiItem*>(obj); slot && r.NamesEqual(name, u"SeriesDef")) {
      links.emplace_back(slot, value);  // resolved by definition Id below
      handled = true;
    }
  };
  // The collections are published read-only: they are read in place.
  for (TXmlNode child = reader->FirstChild(root); child; child = reader->NextSibling(child)) {
    const WideString n = reader->GetNodeName(child);
    if (reader->NamesEqual(n, u"SeriesCategories"))
      serializer.DeserializeObject(child, *reader, nullptr, n, seriesCategories_);
    else if (reader->NamesEqual(n, u"CombinationCategories"))
      serializer.DeserializeObject(child, *reader, nullptr, n, combinationCategories_);
  }
  for (auto& [slot, id] : links) {
    TMorChartSeriesDef* target = nullptr;
    for (int c = 0; c < seriesCategories_->Count() && !target; ++c) {
      TMorChartSeriesDefs* defs = seriesCategories_->Items(c)->SeriesDefs();
      for (int d = 0; d < defs->Count() && !target; ++d)
        if (AnsiToWide(defs->Items(d)->Id()) == id) target = defs->Items(d);
    }
    slot->SetSeriesDef(target);
  }
}

TMorChartSeriesDef* TMorChartGallery::GetDefaultSeriesDef() const {
  if (defaultSeriesDef_) return defaultSeriesDef_;
  for (int c = 0; c < seriesCategories_->Count(); ++c)
    if (seriesCategories_->Items(c)->SeriesDefs()->Count() > 0) return seriesCategories_->Items(c)->SeriesDefs()->Items(0);
  return nullptr;
}

TClassRef TMorChartGallery::GetSeriesClass(const TMorChartSeriesDef* def) const {
  if (!def) return nullptr;
  WideString name;
  if (def->Reader() && def->SeriesNode()) name = def->Reader()->ReadProperty(def->SeriesNode(), u"Class");
  if (name.empty()) name = u"TMorBarSeries";
  return GetClass(WideToUtf8(name));
}

void TMorChartGallery::ApplySeriesDef(TMorChartSeriesDef* def, TMorChartSeries* series) const {
  if (!series) return;
  series->SetSeriesDef(def);
  if (!def || !def->Reader() || !def->SeriesNode()) return;
  TClassSerializer serializer;
  serializer.DeserializeObject(def->SeriesNode(), *def->Reader(), nullptr, Utf8ToWide(series->ClassName()), series);
}

bool TMorChartGallery::MatchesSeriesDef(const TMorChartSeriesDef* def, TMorChartSeries* series) const {
  if (!def || !series || !def->Reader()) return false;
  if (GetSeriesClass(def) != series->ClassType()) return false;
  if (!def->SeriesNode()) return true;
  TClassSerializer serializer;
  serializer.SkipPropertyAssignment = true;
  return serializer.CompareObject(def->SeriesNode(), *def->Reader(), Utf8ToWide(series->ClassName()), series);
}

TMorChartSeriesDef* TMorChartGallery::FindSeriesDef(TMorChartSeries* series) const {
  if (!series) return nullptr;
  if (byClass_.empty()) {
    for (int c = 0; c < seriesCategories_->Count(); ++c) {
      TMorChartSeriesDefs* defs = seriesCategories_->Items(c)->SeriesDefs();
      for (int d = 0; d < defs->Count(); ++d)
        if (TClassRef cls = GetSeriesClass(defs->Items(d))) byClass_[cls].push_back(defs->Items(d));
    }
  }
  auto it = byClass_.find(series->ClassType());
  if (it == byClass_.end()) return nullptr;
  for (TMorChartSeriesDef* def : it->second)
    if (MatchesSeriesDef(def, series)) return def;
  return nullptr;
}

void TMorChartGallery::AllCombinations(std::vector<TMorSeriesCombiDef*>& list) const {
  for (int c = 0; c < combinationCategories_->Count(); ++c) {
    TMorSeriesCombiDefs* defs = combinationCategories_->Items(c)->CombiDefs();
    for (int d = 0; d < defs->Count(); ++d) list.push_back(defs->Items(d));
  }
}

void TMorChartGallery::FindMatchingCombinations(const std::vector<TMorChartSeriesDef*>& defs,
                                                std::vector<TMorSeriesCombiDef*>& result) const {
  result.clear();
  if (defs.empty()) return;
  std::vector<std::pair<TMorChartSeriesDef*, int>> distinct;
  for (TMorChartSeriesDef* d : defs) {
    auto it = std::find_if(distinct.begin(), distinct.end(), [d](const auto& e) { return e.first == d; });
    if (it == distinct.end())
      distinct.emplace_back(d, 1);
    else
      ++it->second;
  }
  std::vector<TMorSeriesCombiDef*> all;
  AllCombinations(all);
  for (TMorSeriesCombiDef* combi : all) {
    bool match = true;
    for (const auto& [def, occurs] : distinct) {
      TMorSeriesCombiItem* slot = combi->FindSlot(def);
      if (!slot || (slot->Count() != 0 && slot->Count() != occurs)) {
        match = false;
        break;
      }
    }
    for (int i = 0; match && i < combi->Series()->Count(); ++i) {
      TMorSeriesCombiItem* slot = combi->Series()->Items(i);
      if (slot->Count() == 0) continue;
      match = std::any_of(distinct.begin(), distinct.end(), [slot](const auto& e) { return e.first == slot->SeriesDef(); });
    }
    if (match) result.push_back(combi);
  }
}

TMorSeriesCombiDef* TMorChartGallery::FindCombinationForSeries(const std::vector<TMorChartSeries*>& series) const {
  if (series.empty() || !series.front()) return nullptr;
  TMorChart* chart = series.front()->OwnerChart();
  if (!chart) return nullptr;
  const int valueAxes = chart->CountValueAxes();
  std::vector<TMorChartSeriesDef*> defs;
  for (TMorChartSeries* s : series) defs.push_back(s ? s->SeriesDef() : nullptr);
  std::vector<TMorSeriesCombiDef*> matches;
  FindMatchingCombinations(defs, matches);
  for (TMorSeriesCombiDef* m : matches)
    if (m->CountYAxes() == valueAxes || m->CountYAxes() == 0) return m;
  return nullptr;
}

void StartupMorChartGallery() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorChartSeries();
  RegisterClasses({TMorChartGalleryItem::StaticClass(), TMorChartSeriesDef::StaticClass(),
                   TMorChartSeriesDefs::StaticClass(), TMorSeriesCategory::StaticClass(),
                   TMorSeriesCategories::StaticClass(), TMorSeriesCombiItem::StaticClass(),
                   TMorSeriesCombiItems::StaticClass(), TMorSeriesCombiDef::StaticClass(),
                   TMorSeriesCombiDefs::StaticClass(), TMorCombiCategory::StaticClass(),
                   TMorCombiCategories::StaticClass(), TMorChartGallery::StaticClass()});
  const std::string_view bytes = ChartGalleryResourceBytes();
  RegisterResource(kMainModule, u"RCDATA", kChartGalleryResource, bytes);
  if (IMorResourceProvider* provider = GetResourceProvider())
    provider->RegisterClasses({TMorChartSeriesDef::StaticClass(), TMorSeriesCategory::StaticClass(),
                               TMorSeriesCombiDef::StaticClass(), TMorCombiCategory::StaticClass()},
                              nullptr, u"TMorChartGallery");
}

}  // namespace dozo
