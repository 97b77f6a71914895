#pragma once
// The chart gallery: series categories with their series definitions (which series class with
// which property values, and the chart element the chart writer starts from) and combination
// categories (which definitions may appear together in one chart, on which value axis). Read
// once from the compiled-in resource "MOR_CHART_GALLERY" and kept for the life of the process.
#include <memory>
#include <unordered_map>
#include <vector>

#include "MorContainers.h"
#include "MorSerializer.h"

namespace dozo {

class TMorChartSeries;

// Positions of the series categories in the gallery resource.
enum TMorGalleryCategoryIndex : int { gciColumn = 0, gciBar = 1, gciPie = 2, gciDoughnut = 3, gciArea = 4, gciLine = 5 };

inline constexpr const char16_t* kChartGalleryResource = u"MOR_CHART_GALLERY";

class TMorChartGalleryItem : public TMorImageItem {
  DOZO_CLASS(TMorChartGalleryItem, TMorImageItem)
};

class TMorChartSeriesDef : public TMorChartGalleryItem {
  DOZO_CLASS(TMorChartSeriesDef, TMorChartGalleryItem)
 public:
  const AnsiString& Description() const { return description_; }
  void SetDescription(const AnsiString& d) { description_ = d; }
  TXMLReader* Reader() const { return reader_; }
  // The "Series" element (the series' class and fixed properties) and the "chart" element.
  TXmlNode SeriesNode() const { return seriesNode_; }
  TXmlNode ChartNode() const { return chartNode_; }
  void SetTemplate(TXMLReader* reader, TXmlNode series, TXmlNode chart);

  // Identified by its Id.
  HResult GetObjectID(WideString& id) override;
  HResult GetIDProperty(WideString& idAttrName, WideString& linkAttrName, bool& writeId, bool& writeLink) override;
  void Assign(const TPersistent* source) override;

 private:
  AnsiString description_;
  TXMLReader* reader_ = nullptr;
  TXmlNode seriesNode_, chartNode_;
};

class TMorChartSeriesDefs : public TMorImageCollection {
  DOZO_CLASS(TMorChartSeriesDefs, TMorImageCollection)
 public:
  explicit TMorChartSeriesDefs(TPersistent* owner = nullptr)
      : TMorImageCollection(owner, TMorChartSeriesDef::StaticClass()) {}
  TMorChartSeriesDef* Items(int i) const { return static_cast<TMorChartSeriesDef*>(TCollection::Items(i)); }
  TMorChartSeriesDef* Add() { return static_cast<TMorChartSeriesDef*>(TCollection::Add()); }
};

class TMorSeriesCategory : public TMorChartGalleryItem {
  DOZO_CLASS(TMorSeriesCategory, TMorChartGalleryItem)
 public:
  TMorSeriesCategory();
  ~TMorSeriesCategory() override;
  TMorChartSeriesDefs* SeriesDefs() const { return seriesDefs_; }
  void SetSeriesDefs(TMorChartSeriesDefs* d) { seriesDefs_->Assign(d); }
  const AnsiString& DesignerClass() const { return designerClass_; }
  void SetDesignerClass(const AnsiString& c) { designerClass_ = c; }
  void Assign(const TPersistent* source) override;

 private:
  TMorChartSeriesDefs* seriesDefs_;
  AnsiString designerClass_;
};

class TMorSeriesCategories : public TMorImageCollection {
  DOZO_CLASS(TMorSeriesCategories, TMorImageCollection)
 public:
  explicit TMorSeriesCategories(TPersistent* owner = nullptr)
      : TMorImageCollection(owner, TMorSeriesCategory::StaticClass()) {}
  TMorSeriesCategory* Items(int i) const { return static_cast<TMorSeriesCategory*>(TCollection::Items(i)); }
  TMorSeriesCategory* Add() { return static_cast<TMorSeriesCategory*>(TCollection::Add()); }
};

class TMorSeriesCombiItem : public TMorChartGalleryItem {
  DOZO_CLASS(TMorSeriesCombiItem, TMorChartGalleryItem)
 public:
  TMorChartSeriesDef* SeriesDef() const { return seriesDef_; }
  void SetSeriesDef(TMorChartSeriesDef* d) { seriesDef_ = d; }
  int32_t Count() const { return count_; }
  void SetCount(int32_t c) { count_ = c; }
  int32_t YAxisNo() const { return yAxisNo_; }
  void SetYAxisNo(int32_t y) { yAxisNo_ = y; }
  void Assign(const TPersistent* source) override;

 private:
  TMorChartSeriesDef* seriesDef_ = nullptr;
  int32_t count_ = 0;
  int32_t yAxisNo_ = 0;
};

class TMorSeriesCombiItems : public TMorImageCollection {
  DOZO_CLASS(TMorSeriesCombiItems, TMorImageCollection)
 public:
  explicit TMorSeriesCombiItems(TPersistent* owner = nullptr)
      : TMorImageCollection(owner, TMorSeriesCombiItem::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorSeriesCombiItem* Items(int i) const { return static_cast<TMorSeriesCombiItem*>(TCollection::Items(i)); }
  TMorSeriesCombiItem* Add() { return static_cast<TMorSeriesCombiItem*>(TCollection::Add()); }
};

class TMorSeriesCombiDef : public TMorChartGalleryItem {
  DOZO_CLASS(TMorSeriesCombiDef, TMorChartGalleryItem)
 public:
  TMorSeriesCombiDef();
  ~TMorSeriesCombiDef() override;
  int32_t CountYAxes() const { return countYAxes_; }
  void SetCountYAxes(int32_t c) { countYAxes_ = c; }
  TMorSeriesCombiItems* Series() const { return series_; }
  void SetSeries(TMorSeriesCombiItems* s) { series_->Assign(s); }
  // The first slot for a series definition, or none.
  TMorSeriesCombiItem* FindSlot(const TMorChartSeriesDef* def) const;
  void Assign(const TPersistent* source) override;

 private:
  int32_t countYAxes_ = 0;
  TMorSeriesCombiItems* series_;
};

class TMorSeriesCombiDefs : public TMorImageCollection {
  DOZO_CLASS(TMorSeriesCombiDefs, TMorImageCollection)
 public:
  explicit TMorSeriesCombiDefs(TPersistent* owner = nullptr)
      : TMorImageCollection(owner, TMorSeriesCombiDef::StaticClass()) {
    SetDuplicateMode(TDuplicates::dupAccept);
  }
  TMorSeriesCombiDef* Items(int i) const { return static_cast<TMorSeriesCombiDef*>(TCollection::Items(i)); }
  TMorSeriesCombiDef* Add() { return static_cast<TMorSeriesCombiDef*>(TCollection::Add()); }
};

class TMorCombiCategory : public TMorChartGalleryItem {
  DOZO_CLASS(TMorCombiCategory, TMorChartGalleryItem)
 public:
  TMorCombiCategory();
  ~TMorCombiCategory() override;
  TMorSeriesCombiDefs* CombiDefs() const { return combiDefs_; }
  void SetCombiDefs(TMorSeriesCombiDefs* d) { combiDefs_->Assign(d); }
  void Assign(const TPersistent* source) override;

 private:
  TMorSeriesCombiDefs* combiDefs_;
};

class TMorCombiCategories : public TMorImageCollection {
  DOZO_CLASS(TMorCombiCategories, TMorImageCollection)
 public:
  explicit TMorCombiCategories(TPersistent* owner = nullptr)
      : TMorImageCollection(owner, TMorCombiCategory::StaticClass()) {}
  TMorCombiCategory* Items(int i) const { return static_cast<TMorCombiCategory*>(TCollection::Items(i)); }
  TMorCombiCategory* Add() { return static_cast<TMorCombiCategory*>(TCollection::Add()); }
};

class TMorChartGallery : public TPersistent {
  DOZO_CLASS(TMorChartGallery, TPersistent)
 public:
  TMorChartGallery();
  ~TMorChartGallery() override;

  TMorChartSeriesDef* DefaultSeriesDef() const { return GetDefaultSeriesDef(); }
  TMorSeriesCategories* SeriesCategories() const { return seriesCategories_; }
  TMorCombiCategories* CombinationCategories() const { return combinationCategories_; }
  TXMLReader* Reader() const { return reader_.get(); }

  // The compiled-in resource of that name. Raises EResNotFound when there is none; false (and
  // nothing changed) when its XML does not load.
  bool LoadFromResource(const WideString& name);
  // The same from XML text (UTF-8).
  bool LoadFromXml(const std::string& xml);
  // Reads the document's "MorChartGallery" element into the gallery.
  void Restore();
  bool IsEmpty() const { return seriesCategories_->Count() == 0; }
  TMorChartSeriesDef* GetDefaultSeriesDef() const;
  // The registered class named by the definition's "Series" element ("TMorBarSeries" when it
  // names none); none for an unknown name or no definition.
  TClassRef GetSeriesClass(const TMorChartSeriesDef* def) const;
  void ApplySeriesDef(TMorChartSeriesDef* def, TMorChartSeries* series) const;
  bool MatchesSeriesDef(const TMorChartSeriesDef* def, TMorChartSeries* series) const;
  TMorChartSeriesDef* FindSeriesDef(TMorChartSeries* series) const;
  void AllCombinations(std::vector<TMorSeriesCombiDef*>& list) const;
  void FindMatchingCombinations(const std::vector<TMorChartSeriesDef*>& defs,
                                std::vector<TMorSeriesCombiDef*>& result) const;
  TMorSeriesCombiDef* FindCombinationForSeries(const std::vector<TMorChartSeries*>& series) const;

 private:
  std::unique_ptr<TXMLReader> reader_;
  TMorSeriesCategories* seriesCategories_;
  TMorCombiCategories* combinationCategories_;
  TMorChartSeriesDef* defaultSeriesDef_ = nullptr;
  // The definitions of each series class, in gallery order.
  mutable std::unordered_map<TClassRef, std::vector<TMorChartSeriesDef*>> byClass_;
};

// The gallery resource's bytes (compiled in).
std::string_view ChartGalleryResourceBytes();

// Registers the gallery classes, their image category and the resource. Idempotent.
void StartupMorChartGallery();

}  // namespace dozo
