#pragma once
// The frame's commands: the action module the frame owns, its rules fed from the open document
// and the grid in front, and each command's frame operation run on the real document and grid.
// The document base and the grid wrappers are shown to the rules and the commands through
// adapters here, so that the views below the frame know nothing of the frame's interfaces.
#include <memory>

#include "KelvraImpl.h"
#include "QELDoc.h"
#include "obData.h"

namespace dozo {

class TobgWrapper;
class TobCustomDBGrid;
class TobgColumn;
class TobCustomCrossTabGrid;

// A grid wrapper as the rules, the format shortcuts, the font and alignment commands and the
// automatic summaries see it. The commands change the grid through its own setters, so each
// change is recorded on the undo list like an edit made in the grid.
class TWrapperActionGrid : public IActionGrid,
                           public INumberFormatGrid,
                           public IFocusedColumn,
                           public IAutoSummaryGrid {
 public:
  explicit TWrapperActionGrid(TobgWrapper& wrapper);
  TobCustomDBGrid& Grid() const;

  // IActionGrid
  bool IsCrossTab() const override { return crossTab_ != nullptr; }
  int DataDefinitionCount() const override;
  int FirstDefinitionFieldType() const override;
  int GroupColumnCount() const override;
  int ColumnCount() const override;
  int ColumnFieldType(int index) const override;
  int PredefinedFilterCount() const override;
  bool ShowsMatchingOnly() const override;
  bool NoGroupSummaries() const override;
  bool HasKeyboardFocus() const override;
  bool HasFocusedColumn() const override;
  uint8_t FocusedFontStyle() const override;
  int FocusedAlignment() const override;
  int FocusedFieldType() const override;
  WideString FocusedDisplayFormat() const override;
  int SizingMode() const override;
  bool ColCalculations() const override;

  // INumberFormatGrid: a cross-tab's data definitions, else the numeric columns that can be summed.
  int FormatItemCount() const override;
  WideString ItemFormat(int index) const override;
  void SetItemFormat(int index, const WideString& format) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  // IFocusedColumn
  uint8_t FontStyle() const override { return FocusedFontStyle(); }
  void SetFontStyle(uint8_t style) override;
  void SetAlignment(int alignment) override;
  void SetFirstDefinitionAlignment(int alignment) override;

  // IAutoSummaryGrid (columns in the grid's list order)
  void SetAutoSummary(bool on) override;
  bool AllowsSum(int column) const override;
  bool AllowsCount(int column) const override;
  bool IsGroupColumn(int column) const override;
  void SetTotalInfo(int column, int groupColumn, int totalKind) override;

 private:
  TobgColumn* FocusedColumn() const;
  TobgColumn* ColumnAt(int index) const;
  TobgWrapper& wrapper_;
  TobCustomCrossTabGrid* crossTab_ = nullptr;
  std::vector<TobgColumn*> numeric_;
};

// The "Grid Settings" dialog on a wrapper, with the document and its default font; after OK it
// has applied its settings. True after OK.
class IGridSettingsDialog {
 public:
  virtual ~IGridSettingsDialog() = default;
  virtual bool Execute(TobgWrapper& wrapper, TCustomDoc& doc, const TFont& defaultFont) = 0;
};
// A document whose report preview zooms (the report documents implement it).
class IPreviewZoom {
 public:
  virtual ~IPreviewZoom() = default;
  virtual bool IsReportEngine3() const { return false; }
  virtual void Zoom(const TZoomRequest& request) = 0;
};

// The document base as the rules, the search commands and the export commands see it.
class TDocumentActionTarget : public IActionDocument, public ISearchTarget, public IExportTarget {
 public:
  TDocumentActionTarget(TCommonFrame& frame, TCustomDoc& doc) : frame_(frame), doc_(doc) {}

  // IActionDocument
  bool HasReportWrapper() const override { return doc_.ReportWrapper != nullptr; }
  bool ExportAvailable() const override { return doc_.ExportAvailable(); }
  bool CanPrint() const override { return doc_.CanPrint(); }
  bool CanPrintPreview() const override { return doc_.CanPrintPreview(); }
  bool HasZoom() const override { return doc_.HasZoom(); }
  bool MainHasFilteredColumns() const override { return doc_.MainHasFilteredColumns(); }

  // ISearchTarget
  bool Find(const WideString& text, bool fromSearchBox) override;
  bool IsPageLayout() const override { return frame_.StorageKind() == 3; }
  void ClearSearch() override { doc_.ClearSearch(); }
  void ShowAllRecords() override;
  void SetBusy(bool on) override { frame_.SetBusy(on); }

  // IExportTarget
  WideString LocalFileName() const override { return frame_.LocalFile(); }
  WideString ExportExtension(int kind) const override { return ExportKindExtension(kind); }
  void ExportToFile(const WideString& fileName, int kind, bool saveDataOnly, IReportExportFilter* filter,
                    bool embedFonts, bool allRecords) override;

 private:
  TCommonFrame& frame_;
  TCustomDoc& doc_;
};

// The export dialog's choice on the document's own road (its save dialog, unless the chosen
// item's filter writes the file): kind, filter, data only, all records unless filtered only,
// embedded fonts, opened afterwards. True when a file was written.
bool ExportChoiceToFile(TCustomDoc& doc, const IExportDialog::TChoice& choice);

// The frame's action module and its dispatch. Installed on a frame (TCommonFrame::InstallActions)
// it stands between the frame and the parts the owner installed: the action hooks of the parts
// (UpdateActions, UpdateFormatActions, ResetButtons, DisableFeatures, the action states by name)
// go to the module, then every call goes on to the owner's parts.
// The export dialog every frame's actions start with, one per frame (the export library's
// start-up installs its dialog); empty: none.
using TExportDialogClass = std::function<std::unique_ptr<IExportDialog>()>;
void SetExportDialogClass(TExportDialogClass dialogClass);
class TFrameActions;
// The chart picture services every new frame's actions make for themselves (the chart designers'
// start-up installs the class); a frame given its own replaces them.
using TChartPicturesClass = std::function<std::unique_ptr<IChartPictures>(TFrameActions& actions)>;
void SetChartPicturesClass(TChartPicturesClass picturesClass);
// The writers of chart pictures (PDF, BMP, JPEG) the chart side hands its bitmaps to; the export
// library's start-up installs them.
using TChartPictureWritersClass = std::function<std::unique_ptr<IChartPictures>()>;
void SetChartPictureWritersClass(TChartPictureWritersClass writersClass);
const TChartPictureWritersClass& ChartPictureWritersClass();
const TExportDialogClass& ExportDialogClass();

class TFrameActions : public IFrameParts, public IDataModuleClient {
 public:
  explicit TFrameActions(TCommonFrame& frame);
  ~TFrameActions() override;
  TobaDataModule& Module() const { return *module_; }
  void SetNext(IFrameParts* next) { next_ = next ? next : &noNext_; }
  IFrameParts& Next() const { return *next_; }

  // The dialogs the commands open; a command whose dialog is missing does nothing.
  IExportDialog* ExportDialogService = nullptr;
  IConditionFormatsEditor* ConditionFormatsEditor = nullptr;
  // The other commands' dialogs and services.
  IGridSettingsDialog* GridSettingsDialog = nullptr;
  IChartWizard* ChartWizard = nullptr;
  IChartExportForm* ChartExportForm = nullptr;
  IChartPictures* ChartPictures = nullptr;
  // Starts the schema loader of "Open Database" (the task pane's; none: the command does nothing).
  std::function<void(int mode, const WideString& connectionString, TCommonFrame::TSchemaStep)> SchemaLoaderStart;
  // The sheet in front when it shows a chart; null otherwise.
  IChartSheet* ChartSheetInFront() const;

  // Start-up and the frame's save: the module's values and the images strip.
  void LoadSettings(TRegistry& settings);
  void SaveSettings(TRegistry& settings);
  // The undo list's change: the undo and redo commands follow it.
  void UndoChanged();

  // The document object and the grid in front; null when there is none.
  TCustomDoc* Document() const;
  TobgWrapper* ActiveWrapper() const;
  // Runs the command's frame operation; false when it has none here.
  bool RunFrameOp(TFrameOp op, TAction& action);

  // IDataModuleClient
  void ActionExecuted(TActionId id, TAction& action) override;
  void ShowTaskPane(bool visible) override;

  // IFrameParts: the action hooks
  void UpdateActions(IFrameDocument* document, int viewKind) override;
  void UpdateFormatActions() override;
  bool ActionVisible(const WideString& name) const override;
  void SetActionVisible(const WideString& name, bool visible) override;
  void SetActionEnabled(const WideString& name, bool enabled) override;
  void ResetButtons() override;
  void DisableFeatures(const WideString& keywords) override;
  // IFrameParts: the others only pass on.
  void ShowRecordCount(const WideString& t) override { next_->ShowRecordCount(t); }
  void ShowStatusText(const WideString& t) override { next_->ShowStatusText(t); }
  void ShowNameAndVersion(const WideString& n, const WideString& v) override { next_->ShowNameAndVersion(n, v); }
  void UpdateInfoPanel() override { next_->UpdateInfoPanel(); }
  void SetMainCaption(const WideString& c) override { next_->SetMainCaption(c); }
  void DocumentChanged(const WideString& c) override { next_->DocumentChanged(c); }
  void SetGridSheetsModified(bool m) override { next_->SetGridSheetsModified(m); }
  void CreateTaskPane() override { next_->CreateTaskPane(); }
  void BindTaskPane(bool a) override { next_->BindTaskPane(a); }
  void RefreshTaskPane() override { next_->RefreshTaskPane(); }
  void ApplyDateSettings() override { next_->ApplyDateSettings(); }
  void RefreshViews() override { next_->RefreshViews(); }
  void ResetViewCounters() override { next_->ResetViewCounters(); }
  void HideLinkPanel() override { next_->HideLinkPanel(); }
  bool ShowPreferences() override { return next_->ShowPreferences(); }
  int ActiveViewKind() const override { return next_->ActiveViewKind(); }
  int ClientWidth() const override { return next_->ClientWidth(); }
  int ClientHeight() const override { return next_->ClientHeight(); }
  bool TaskPaneVisible() const override { return next_->TaskPaneVisible(); }
  int TaskPaneWidth() const override { return next_->TaskPaneWidth(); }
  int StatusBarHeight() const override { return next_->StatusBarHeight(); }
  void SetPageControlBounds(int w, int h) override { next_->SetPageControlBounds(w, h); }
  int ActivePageIndex() const override { return next_->ActivePageIndex(); }
  void ActivatePage(int i) override { next_->ActivatePage(i); }
  void ResetPagesAfterOpen() override { next_->ResetPagesAfterOpen(); }
  void ScrollGridHome() override { next_->ScrollGridHome(); }
  void ShowDrillDownHint() override { next_->ShowDrillDownHint(); }
  int AskRevertChoice(bool u) override { return next_->AskRevertChoice(u); }
  void SetGaugePosition(int p) override { next_->SetGaugePosition(p); }
  void SetStopPanelEnabled(bool e) override { next_->SetStopPanelEnabled(e); }
  void SetGaugeIndeterminate(bool i) override { next_->SetGaugeIndeterminate(i); }

 private:
  TAction* Named(const WideString& name) const;
  TActionFrameState FrameState(int viewKind) const;
  TCommonFrame& frame_;
  std::unique_ptr<TobaDataModule> module_;
  std::unique_ptr<IExportDialog> ownExportDialog_;
  std::unique_ptr<IChartPictures> ownChartPictures_;
  IFrameParts noNext_;
  IFrameParts* next_ = &noNext_;
};

}  // namespace dozo
