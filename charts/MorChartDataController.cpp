#include "MorChartDataController.h"

#include "RtlNumbers.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDrillDownInfo) {
  p.Prop("Enabled", &TMorDrillDownInfo::Enabled, &TMorDrillDownInfo::SetEnabled).Default(false);
}
DOZO_CLASS_IMPL(TMorChartDataController) {}

TMorDrillDownInfo::TMorDrillDownInfo() : levelFilters_(new TWideStringList), levelFilterCaptions_(new TWideStringList) {}

TMorDrillDownInfo::~TMorDrillDownInfo() {
  delete levelFilterCaptions_;
  delete levelFilters_;
}

bool TMorDrillDownInfo::DrillDown(const WideString& filter, const WideString& caption) {
  const bool can = CanDrillDown();
  if (can) {
    drillLevel_ = levelFilters_->Add(filter);
    levelFilterCaptions_->Add(caption);
  }
  return can;
}

bool TMorDrillDownInfo::GoToLevel(int32_t level) {
  if (level < -1 || level >= drillLevel_) return false;
  for (int32_t i = drillLevel_; i > level; --i) {
    if (i < levelFilters_->Count()) levelFilters_->Delete(i);
    if (i < levelFilterCaptions_->Count()) levelFilterCaptions_->Delete(i);
  }
  drillLevel_ = level;
  return true;
}

WideString TMorDrillDownInfo::GetLevelFilter(int32_t i) const {
  return i >= 0 && i < levelFilters_->Count() ? levelFilters_->Get(i) : WideString();
}

WideString TMorDrillDownInfo::GetLevelFilterCaption(int32_t i) const {
  return i >= 0 && i < levelFilterCaptions_->Count() ? levelFilterCaptions_->Get(i) : WideString();
}

void TMorDrillDownInfo::SetLevelCount(int32_t n) {
  levelCount_ = n;
  if (drillLevel_ >= n) drillLevel_ = n - 1;
}

void TMorDrillDownInfo::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TMorDrillDownInfo*>(source)) {
    enabled_ = src->enabled_;
    drillLevel_ = src->drillLevel_;
    levelFilters_->Assign(src->levelFilters_);
    levelFilterCaptions_->Assign(src->levelFilterCaptions_);
    levelCount_ = src->levelCount_;
    return;
  }
  TPersistent::Assign(source);
}

void TMorDrillDownInfo::WriteCustom(TBaseWriter& writer, TXmlNode node, bool& handled) {
  writer.WriteValue(u"DrillLevel", TTypeKind::tkInteger, node, IntToStrW(drillLevel_));
  writer.WriteValue(u"LevelFilters", TTypeKind::tkWString, node, levelFilters_->Text());
  writer.WriteValue(u"LevelFilterCaptions", TTypeKind::tkWString, node, levelFilterCaptions_->Text());
}

void TMorDrillDownInfo::ReadCustom(TBaseReader& reader, TXmlNode node, bool& handled) {
  if (reader.HasProperty(node, u"DrillLevel")) {
    int32_t level = -1;
    if (!TryStrToInt(reader.ReadProperty(node, u"DrillLevel"), level)) level = -1;
    drillLevel_ = level;
  }
  if (reader.HasProperty(node, u"LevelFilters")) levelFilters_->SetText(reader.ReadProperty(node, u"LevelFilters"));
  if (reader.HasProperty(node, u"LevelFilterCaptions"))
    levelFilterCaptions_->SetText(reader.ReadProperty(node, u"LevelFilterCaptions"));
}

void StartupMorChartDataController() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TMorDrillDownInfo::StaticClass()});
}

}  // namespace dozo
