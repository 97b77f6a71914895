#pragma once
// The side pane at the right of the analysis window: the open-report page, date analytics, grid
// styles, column properties and the design side bars of the pivot and chart views. The page
// contents come with the analysis dialogs and the designers; the pane reaches them through the
// small page classes below (their least forms do nothing), which those units derive from.
#include <functional>
#include <memory>
#include <vector>

#include "UiExtCtrls.h"
#include "qelSideBar.h"

namespace dozo {

class TobgWrapper;
class TobCustomDBGrid;
class TobGridStyle;
class TobOpenReportFrame;
class TThreadLoadSchema;

// ---- the page contents ------------------------------------------------------------------------
class TTaskDateSettingsPage : public TFrame {
  DOZO_CLASS(TTaskDateSettingsPage, TFrame)
 public:
  using TFrame::TFrame;
  // Loads (and reloads) the global date-analysis settings.
  virtual void LoadSettings() {}
  virtual void ReloadSettings() {}
};

// The gallery of grid styles; it asks the pane to edit a style or to add one.
class TTaskStyleBarPage : public TFrame {
  DOZO_CLASS(TTaskStyleBarPage, TFrame)
 public:
  using TFrame::TFrame;
  virtual void Fill() {}
  virtual void SetWrapper(TobgWrapper*) {}
  virtual void UpdateStyle(const TobGridStyle&) {}
  virtual void AddCustomStyle(const TobGridStyle&) {}
  std::function<void(TObject* stylist, TobGridStyle& style)> OnEditStyle, OnAddStyle;
};

class TTaskStyleEditorPage : public TFrame {
  DOZO_CLASS(TTaskStyleEditorPage, TFrame)
 public:
  using TFrame::TFrame;
  virtual void SetStyle(const TobGridStyle&) {}
  // A new style with what the editor holds (the caller owns it).
  virtual std::unique_ptr<TobGridStyle> GetStyle();
  virtual void SetButtonCaption(const WideString& caption) { ButtonCaption = caption; }
  virtual void SetButtonEnabled(bool enabled) { ButtonEnabled = enabled; }
  WideString ButtonCaption;
  bool ButtonEnabled = false;
  // The apply button; the pane installs it.
  TNotifyEvent OnApply;
};

// A date-analysis request of a view: the grid to analyse.
struct TDateAnalysisRequest {
  TobCustomDBGrid* Grid = nullptr;
};

class TTaskDateSideBarPage : public TFrame {
  DOZO_CLASS(TTaskDateSideBarPage, TFrame)
 public:
  using TFrame::TFrame;
  virtual void SetGrid(TobCustomDBGrid*) {}
  virtual void SetSource(const TDateAnalysisRequest*) {}
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

class TTaskColumnPage : public TFrame {
  DOZO_CLASS(TTaskColumnPage, TFrame)
 public:
  using TFrame::TFrame;
  virtual void SetGrid(TobCustomDBGrid*) {}
};

// Makes the contents of the pages; the least forms unless the dialogs' unit installs its own.
class ITaskPaneContents {
 public:
  virtual ~ITaskPaneContents() = default;
  virtual TTaskDateSettingsPage* CreateDateSettings(TComponent* owner) { return new TTaskDateSettingsPage(owner); }
  virtual TTaskStyleBarPage* CreateStyleBar(TComponent* owner) { return new TTaskStyleBarPage(owner); }
  virtual TTaskStyleEditorPage* CreateStyleEditor(TComponent* owner) { return new TTaskStyleEditorPage(owner); }
  virtual TTaskDateSideBarPage* CreateDateSideBar(TComponent* owner) { return new TTaskDateSideBarPage(owner); }
  virtual TTaskColumnPage* CreateColumnEditor(TComponent* owner) { return new TTaskColumnPage(owner); }
};

// A pivot or chart designer as the pane sees it: which side bar it goes to, and its tab sheet.
class ITaskPaneDesigner {
 public:
  virtual ~ITaskPaneDesigner() = default;
  virtual bool IsChartDesigner() const = 0;
  virtual TWinControl* DesignerSheet() const = 0;
};

// What the pane asks of the analysis window (its page control, document and actions).
class ITaskPaneFrame {
 public:
  virtual ~ITaskPaneFrame() = default;
  virtual bool LibraryMode() const { return false; }
  virtual bool HasDocument() const = 0;
  virtual bool HasReportWrapper() const = 0;
  virtual TWinControl* ActiveSheet() const = 0;
  virtual void SetActiveSheet(TWinControl* sheet) = 0;
  virtual TWinControl* MainSheet() const = 0;
  // The sheet exists and is shown.
  virtual bool SheetShown(TWinControl* sheet) const = 0;
  // The sheet's own visibility flag (its tab), and its caption.
  virtual bool SheetVisible(TWinControl* sheet) const = 0;
  virtual WideString SheetCaption(TWinControl* sheet) const = 0;
  virtual bool IsChartSheet(TWinControl* sheet) const = 0;
  // The chart sheet's property frame, or none.
  virtual TWinControl* ChartPropertyFrame(TWinControl* sheet) const { (void)sheet; return nullptr; }
  virtual bool IsCrossChartWrapper(TobgWrapper* wrapper) const { (void)wrapper; return false; }
  // actShowPane.
  virtual bool ShowPaneChecked() const = 0;
  virtual void SetShowPaneChecked(bool checked) = 0;
};

class TobTaskPane : public TqelTaskPane {
  DOZO_CLASS(TobTaskPane, TqelTaskPane)
 public:
  enum TPageIndex { tpOpenReport, tpDateSettings, tpGridStyles, tpStyle, tpDate, tpColumns, tpPivotDesign, tpChartDesign };
  explicit TobTaskPane(TComponent* owner = nullptr, ITaskPaneFrame* frame = nullptr,
                       std::shared_ptr<ITaskPaneContents> contents = nullptr);
  ~TobTaskPane() override;

  void CreatePages();
  void SetOpenDatabaseHandler(TNotifyEvent handler);
  void ShowPage(TqelTaskPanePage* page);
  void BindWrapper(TobgWrapper* wrapper);
  void ShowDateRudovidid(const TDateAnalysisRequest* source);
  void ShowDateRudovididSettings();
  void ReloadDateRudovididSettings();
  void RefreshDateRudovidid();
  void SchemaLoaded(TThreadLoadSchema& thread, const WideString& kind, const WideString& name);
  void RegisterDesigner(TWinControl* designer, const WideString& caption);
  void SheetChanged(TWinControl* sheet);

  bool Binding() const { return binding_; }
  TobgWrapper* BoundWrapper() const { return wrapper_; }
  TqelTaskPanePage* Page(TPageIndex index) const { return pagesByIndex_[index]; }
  TobOpenReportFrame* OpenReportFrame() const { return openReport_; }
  TTaskDateSettingsPage* DateSettings() const { return dateSettings_; }
  TTaskStyleBarPage* StyleBar() const { return styleBar_; }
  TTaskStyleEditorPage* StyleEditor() const { return styleEditor_; }
  TTaskDateSideBarPage* DateSideBar() const { return dateSideBar_; }
  TTaskColumnPage* ColumnEditor() const { return columnEditor_; }
  TqelSideBar* PivotSideBar() const { return pivotBar_; }
  TqelSideBar* ChartSideBar() const { return chartBar_; }
  // The header a designer was registered with, or none.
  TqelSideBarControlHeader* HeaderOfDesigner(TWinControl* designer) const;
  // Shows or hides the pane and tells actShowPane.
  void SetPaneVisible(bool visible);

 protected:
  void DoPageChange() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct TDesignerHeader {
    TWinControl* designer;
    TWinControl* sheet;
    TqelSideBarControlHeader* header;
    TqelSideBar* bar;
  };
  TDesignerHeader* RecordOfSheet(TWinControl* sheet);
  TDesignerHeader* RecordOfHeader(TqelSideBarHeader* header);
  void HeaderStateChanged(TqelSideBarHeader* header);
  void RemoveRecord(size_t index);
  // Hides the design page of bar when none of its headers is visible.
  void HideEmptyDesignPage(TqelSideBar* bar);
  TqelTaskPanePage* PageOfBar(TqelSideBar* bar) const;
  void EditStyle(TobGridStyle& style, bool add);
  TqelTaskPanePage* AddContent(TWinControl* control, const WideString& caption, TPageIndex index);

  ITaskPaneFrame* frame_;
  std::shared_ptr<ITaskPaneContents> contents_;
  TobgWrapper* wrapper_ = nullptr;
  bool binding_ = false;
  TqelTaskPanePage* pagesByIndex_[8] = {};
  TobOpenReportFrame* openReport_ = nullptr;
  TTaskDateSettingsPage* dateSettings_ = nullptr;
  TTaskStyleBarPage* styleBar_ = nullptr;
  TTaskStyleEditorPage* styleEditor_ = nullptr;
  TTaskDateSideBarPage* dateSideBar_ = nullptr;
  TTaskColumnPage* columnEditor_ = nullptr;
  TqelSideBar* pivotBar_ = nullptr;
  TqelSideBar* chartBar_ = nullptr;
  std::vector<TDesignerHeader> designers_;
  bool destroying_ = false;
};

// The one task pane (set by the first made, cleared by its destructor).
TobTaskPane* TaskPane();

}  // namespace dozo
