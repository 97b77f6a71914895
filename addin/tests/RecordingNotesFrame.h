#pragma once
// Doubles for the add-in's UI tests: a Notes-side frame that records what is asked of it and
// holds named actions, and a grid whose answers the test sets.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiActions.h"
#include "UiApplication.h"
#include "uDSANotesFrameIntf.h"

namespace dozo::addintest {

class TRecordingGrid : public IDSAGrid {
 public:
  int32_t Records = 0, Hidden = 0;
  bool DataGrid = true, FullText = false, MatchingOnly = false, NamedFilter = false;
  bool FocusedData = true;
  WideString FocusedName = u"Subject";
  std::vector<TDSAHighlightInfo> HighlightList;
  std::vector<std::string> Calls;
  std::vector<const TobFuncClass*> NewHighlights;
  int SizingMode = -1;
  bool Indicator = true;
  int UpdateDepth = 0;

  int32_t RecordCount() const override { return Records; }
  int32_t HiddenRecordCount() const override { return Hidden; }
  bool IsDataGrid() const override { return DataGrid; }
  bool IsFullTextFiltered() const override { return FullText; }
  bool ShowsMatchingRecordsOnly() const override { return MatchingOnly; }
  bool HasNamedFilterOrFilteredColumn() const override { return NamedFilter; }
  void BeginUpdate() override { ++UpdateDepth; Calls.push_back("BeginUpdate"); }
  void EndUpdate() override { --UpdateDepth; Calls.push_back("EndUpdate"); }
  void ClearAllFilters() override {
    Calls.push_back(UpdateDepth > 0 ? "ClearAllFilters(in update)" : "ClearAllFilters");
    if (CursorSeen) *CursorSeen = ScreenCursor();
  }
  TCursor* CursorSeen = nullptr;
  void SetSizingMode(int mode) override { SizingMode = mode; }
  void SetShowIndicator(bool show) override {
    Indicator = show;
    Calls.push_back(UpdateDepth > 0 ? "SetShowIndicator(in update)" : "SetShowIndicator");
  }
  bool FocusedColumnIsDataColumn() const override { return FocusedData; }
  WideString FocusedColumnName() const override { return FocusedName; }
  std::vector<TDSAHighlightInfo> Highlights() const override { return HighlightList; }
  void NewHighlight(const TobFuncClass& comparison) override { NewHighlights.push_back(&comparison); }
  void ClearHighlights() override { Calls.push_back("ClearHighlights"); }
  void DeleteHighlight(const WideString& name) override { Calls.push_back("DeleteHighlight " + WideToUtf8(name)); }
  void ClearAllHighlights() override { Calls.push_back("ClearAllHighlights"); }
};

class TRecordingNotesFrame : public IDSANotesFrame {
 public:
  TRecordingNotesFrame() {
    for (const char* name :
         {"actSaveLayoutLocal", "actSaveLayoutAs", "actOrganizeLayouts", "actChartNew", "actPieChart", "actColumnChart",
          "actBarChart", "actDoughnut", "actAreaChart", "actLineChart", "actDynamicPivot", "actConditionalFormat",
          "actColumns", "actGridSettings", "actDateRudovidid", "actShowGroupFooter", "actshowColumnFooter",
          "actSetGrouponSort", "actAutoSummary", "actShowCountOnGroupHeaders", "actPreferences", "actGettingStarted",
          "actQuickStartGuide", "actHelpUsing", "actReferFriend", "actHelpAbout", "actPrint", "actPageSetup",
          "actPrintPreview", "actExport", "actEmail", "actSynchronize", "actAutoSize", "actBestFitAll",
          "actFullExpand", "actFullCollapse", "actAddLinkedView", "actEditLinkedView", "actSmartphoneOthers",
          "actSendiPhone", "actFormatBold", "actFormatItalic", "actFormatUnderline", "actFormatLeft",
          "actFormatCenter", "actFormatRight", "actDefFont", "actFormatCurrency", "actFormatComma",
          "actIncrementDec", "actDecrementDec"}) {
      auto* a = new TAction(&list_);
      a->SetActionList(&list_);
      a->SetCaption(Utf8ToWide(name));
      actions_[name] = a;
    }
  }
  TAction* Action(const std::string& name) const { return actions_.at(name); }

  int Busy = 0;
  TRecordingGrid* Main = nullptr;
  TRecordingGrid* Active = nullptr;
  TRecordingGrid* DocumentGrid = nullptr;
  bool FreeForm = false, GridView = true;
  TColor FrameColor = clNone;
  std::vector<std::string> Calls;

  int BusyState() const override { return Busy; }
  IDSAGrid* MainGrid() const override { return Main; }
  IDSAGrid* ActiveGrid() const override { return Active; }
  IDSAGrid* DocumentMainGrid() const override { return DocumentGrid; }
  bool DocumentIsFreeForm() const override { return FreeForm; }
  bool ActiveSheetIsGridView() const override { return GridView; }
  void BuildDatabaseMenu(TPopupMenu&) override { Calls.push_back("BuildDatabaseMenu"); }
  void BuildSmartViewMenu(TPopupMenu&) override { Calls.push_back("BuildSmartViewMenu"); }
  void ApplySearch() override { Calls.push_back("ApplySearch"); }
  void ClearSearch() override { Calls.push_back("ClearSearch"); }
  void RefreshTitleAndActions() override { Calls.push_back("RefreshTitleAndActions"); }
  void ClearUndoList() override { Calls.push_back("ClearUndoList"); }
  void SetAnalysisFrameColor(TColor color) override { FrameColor = color; }
  void SetAnalysisActionImages(TCustomImageList* images) override { ActionImages = images; }
  TCustomImageList* ActionImages = nullptr;
  TAction* FindAction(const AnsiString& name) const override {
    auto it = actions_.find(std::string(name));
    return it == actions_.end() ? nullptr : it->second;
  }

 private:
  TActionList list_;
  std::map<std::string, TAction*> actions_;
};

}  // namespace dozo::addintest
