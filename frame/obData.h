#pragma once
// The action module of the analysis window: every command of the window as one action in one
// list, with the rules that decide after each change which commands are available, the feature
// switches a report package can turn off and the toolbar and grid preferences kept in the
// registry. Handlers are thin calls into the frame (IDataModuleClient); what the rules need to
// know of the document, the grid and the frame comes through the small interfaces below, which
// the document classes and the frame answer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RtlClasses.h"
#include "RtlRegistry.h"
#include "RtlStrings.h"
#include "UiActions.h"

namespace dozo {

class TCustomImageList;
class TXmlElement;

// The actions in creation order (the module's list holds them in this order).
#define DOZO_OBDATA_ACTIONS(X) \
  X(actFilters) \
  X(actSearch) \
  X(actChart) \
  X(actColumns) \
  X(actToolbars) \
  X(actShowSearch) \
  X(actSelectTheme) \
  X(actShowButtons) \
  X(actPredefinedFilters) \
  X(actShowChartsbar) \
  X(actShowPane) \
  X(actShowFR3Tools) \
  X(actFileNew) \
  X(actOpen) \
  X(actChartsGallery) \
  X(actFileClose) \
  X(actExport) \
  X(actEmail) \
  X(actPrint) \
  X(actPageSetup) \
  X(actPrintPreview) \
  X(actOpenData) \
  X(actOpenLayout) \
  X(actSave) \
  X(actSaveDataLayout) \
  X(actSaveLayout) \
  X(actHelpAbout) \
  X(actHelpUsing) \
  X(actAutoSize) \
  X(actBestFitAll) \
  X(actFullCollapse) \
  X(actFullExpand) \
  X(actSwapTiles) \
  X(actDefFont) \
  X(actFindNext) \
  X(actColorsMore) \
  X(actClearSearch) \
  X(actColorSearch) \
  X(actExit) \
  X(actOCXTools) \
  X(actChartExport) \
  X(actChartEditTitles) \
  X(actShowMatching) \
  X(actGridSettings) \
  X(actAxisWizard) \
  X(actExportChart) \
  X(actSaveAs) \
  X(actRevertOptions) \
  X(actEdit) \
  X(actEditCut) \
  X(actEditCopy) \
  X(actEditPaste) \
  X(actChartRefresh) \
  X(actConditionalFormat) \
  X(actFormatBold) \
  X(actFormatItalic) \
  X(actFormatUnderline) \
  X(actFormatLeft) \
  X(actFormatCenter) \
  X(actFormatRight) \
  X(actFormatCurrency) \
  X(actFormatComma) \
  X(actViewNewTab) \
  X(actFileOpenDatabase) \
  X(actWhatsThis) \
  X(actEditUndo) \
  X(actEditRedo) \
  X(actTranspose) \
  X(actHTMLViewClose) \
  X(actHTMLViewOpen) \
  X(actFR3Outline) \
  X(actFR3DragTool) \
  X(actFR3ZoomTool) \
  X(actFR3FirstPage) \
  X(actFR3PriorPage) \
  X(actFR3PageNumber) \
  X(actFR3NextPage) \
  X(actFR3LastPage) \
  X(actZoomPageWidth) \
  X(actZoomWholePage) \
  X(actZoomPage100) \
  X(actZoomTwoPages) \
  X(actZoom) \
  X(actReopen) \
  X(actDateAnalitics) \
  X(actDateAnaliticsSettings) \
  X(actIncrementDec) \
  X(actDecrementDec) \
  X(actDateRudovidid) \
  X(actRefresh) \
  X(actPieChart) \
  X(actColumnChart) \
  X(actFormatfrm) \
  X(actChartNew) \
  X(actSetGrouponSort) \
  X(actAutoSummary) \
  X(actShowGroupFooter) \
  X(actshowColumnFooter) \
  X(actBarChart) \
  X(actAreaChart) \
  X(actLineChart) \
  X(actDoughnut) \
  X(actDynamicPivot) \
  X(actShowCountOnGroupHeaders) \
  X(actSaveLayoutLocalAs) \
  X(actSaveLayoutAs) \
  X(actSaveLayoutLocal) \
  X(actSmartphoneOthers) \
  X(actSendiPhone) \
  X(actRefreshView) \
  X(actOrganizeLayouts) \
  X(actOtherSettings) \
  X(actAutoSynchronize) \
  X(actQuickStartGuide) \
  X(actGettingStarted) \
  X(actReferFriend)

enum class TActionId : uint8_t {
#define DOZO_OBDATA_ENUM(n) n,
  DOZO_OBDATA_ACTIONS(DOZO_OBDATA_ENUM)
#undef DOZO_OBDATA_ENUM
  Count
};
inline constexpr int kDataModuleActionCount = int(TActionId::Count);

// How an action's execution is handled: the shared empty handler (menu and drop-down parents
// stay enabled), no handler at all (the action stays disabled), or its own.
enum THandlerKind : uint8_t { hkEmpty, hkNone, hkOwn };

struct TActionDef {
  const char16_t* Name;
  const char16_t* Category;
  const char16_t* Caption;
  const char16_t* Hint;
  const char16_t* ShortCut;  // key names, "" for none
  int16_t HelpContext;
  int16_t ImageIndex;  // -1 none
  bool AutoCheck;
  int8_t GroupIndex;
  int16_t Tag;
  bool Checked, Hidden, Disabled;  // the state the action starts with
  THandlerKind Handler;
};
const std::array<TActionDef, kDataModuleActionCount>& DataModuleActionDefs();
// TActionId::Count when there is no action of that name (exact spelling).
TActionId FindActionId(const WideString& name);

// What the availability rules ask of the grid of the view shown.
class IActionGrid {
 public:
  virtual ~IActionGrid() = default;
  virtual bool IsCrossTab() const { return false; }
  virtual int GroupColumnCount() const { return 0; }
  // Field-type ordinals of the columns, in order (RtlFieldTypes).
  virtual int ColumnCount() const { return 0; }
  virtual int ColumnFieldType(int /*index*/) const { return 0; }
  virtual int PredefinedFilterCount() const { return 0; }
  virtual bool ShowsMatchingOnly() const { return false; }
  virtual bool NoGroupSummaries() const { return false; }  // behaviour option "no summaries for groups"
  virtual bool ColCalculations() const { return false; }   // behaviour option "col calculations"
  virtual bool HasKeyboardFocus() const { return false; }
  // The focused column (false: none) and what the format actions show of it.
  virtual bool HasFocusedColumn() const { return false; }
  virtual uint8_t FocusedFontStyle() const { return 0; }  // 1 bold, 2 italic, 4 underline
  virtual int FocusedAlignment() const { return 0; }      // 0 left, 1 right, 2 centre
  virtual int FocusedFieldType() const { return 0; }
  virtual WideString FocusedDisplayFormat() const { return {}; }
  // Cross-tab grids: the data definitions and the first one's field type.
  virtual int DataDefinitionCount() const { return 0; }
  virtual int FirstDefinitionFieldType() const { return 0; }
  virtual int SizingMode() const { return 0; }  // 2 auto-size, 3 best fit
  // The grid wrapper's own action update, when the grid's owner is a wrapper.
  virtual void UpdateWrapperActions() {}
};

// What the rules ask of the open document.
class IActionDocument {
 public:
  virtual ~IActionDocument() = default;
  virtual bool HasReportWrapper() const { return true; }
  virtual bool ExportAvailable() const { return true; }
  virtual bool CanPrint() const { return true; }
  virtual bool CanPrintPreview() const { return true; }
  virtual bool HasZoom() const { return false; }
  // A report-engine (version 3) free-form document, and its preview's position.
  virtual bool IsReportEngine3() const { return false; }
  virtual bool PreviewOnFirstPage() const { return true; }
  virtual bool PreviewOnLastPage() const { return true; }
  virtual bool MainHasFilteredColumns() const { return false; }
};

// The frame's state the rules read (filled by the frame before each UpdateActions).
struct TActionFrameState {
  int TypeCode = 0;       // 0 none, 1..6
  int ContainerKind = 0;  // 0 none, 1 plain file, 2 report package, 3 report page layout
  bool Opening = false;
  bool Modified = false;
  bool MainPageActive = false;      // the page control exists and its first page is in front
  bool TiledMainIsDataGrid = false;  // view kind 5: the tiled sheet's main control is a data grid
  bool ChartAutoRefresh = false;    // the sheet in front is a grid tab sheet with automatic refresh
  bool SearchTextEmpty = true;
  bool FocusIsEdit = false;
  bool ClipboardHasText = false;
  int PrinterIndex = -1;
  // Fills FocusIsEdit and ClipboardHasText from the desktop.
  void ReadFocusAndClipboard();
};

// The frame side of the handlers: the action → frame operation dispatch, the six optional
// toolbar events and the services the module uses.
class IDataModuleClient {
 public:
  virtual ~IDataModuleClient() = default;
  // An action with its own handler ran (auto-check already toggled).
  virtual void ActionExecuted(TActionId /*id*/, TAction& /*action*/) {}
  virtual void ShowTaskPane(bool /*visible*/) {}
};

class TobaDataModule : public TComponent {
  DOZO_CLASS(TobaDataModule, TComponent)
 public:
  explicit TobaDataModule(TComponent* owner = nullptr);
  ~TobaDataModule() override;

  TActionList* Actions;
#define DOZO_OBDATA_FIELD(n) TAction* n = nullptr;
  DOZO_OBDATA_ACTIONS(DOZO_OBDATA_FIELD)
#undef DOZO_OBDATA_FIELD
  TAction* Action(TActionId id) const { return byId_[size_t(id)]; }
  TCustomImageList* Images() const { return images_; }

  bool FeatureOpenFile = true, FeatureOpenLayout = true, FeatureSaveFile = true, FeatureExport = true,
       FeatureEmail = true, FeaturePrint = true, FeatureChart = true, FeaturePivotTable = true;
  bool ColumnsHidden = false;
  bool PredefinedFilterChecked = false;
  // The module runs inside a host process (the add-in always does).
  bool LibraryMode = true;
  // What LoadSettings takes from the frame's settings.
  bool ShowDatabase = false;
  bool UndoSwitch = false;

  void SetClient(IDataModuleClient* client) { client_ = client; }
  IDataModuleClient* Client() const { return client_; }

  // settings is open on the client's key; the values live under "Form\TKelvraX".
  void LoadSettings(TRegistry& settings);
  void SaveSettings(TRegistry& settings);
  // An empty name or a missing or unreadable file changes nothing.
  void LoadActionImages(const WideString& fileName);
  void UpdateActions(IActionDocument* document, int viewKind, IActionGrid* grid, const TActionFrameState& frame);
  void UpdatePrintActions(IActionDocument* document, int printerIndex);
  void UpdateUndoActions(bool canUndo, bool canRedo, const WideString& undoCaption, const WideString& redoCaption);
  void EnableSearchActions(bool enabled);
  void DisableFeatures(const WideString& list);
  // attribute gives a layout settings attribute's text, or false when it is missing.
  void ApplyButtonSettings(const std::function<bool(const WideString& name, WideString& value)>& attribute);
  void ResetButtons();
  void UpdateMatchingCaption(IActionGrid& grid);
  void UpdateFormatActions(IActionGrid& grid);

  // The predefined filters of the main grid, through the frame.
  std::function<int()> GetPredefinedFilterCount;
  std::function<WideString(int)> GetPredefinedFilterName;
  std::function<void(int)> ApplyPredefinedFilter;
  std::function<bool(int)> IsPredefinedFilterChecked;

  // The export and e-mail commands: a Flash chart sheet in front of a document that is not a
  // report-engine free-form one goes to the chart commands, anything else to the export dialog.
  // An export error is shown in an OK box captioned with the product name.
  std::function<bool()> ChartSheetInFront;  // Flash chart sheet, and not a report-engine document
  std::function<void()> ExportChartImage, EmailChart;
  std::function<void(bool emailMode)> ExportDialog;
  void RunExport(bool email);

 private:
  void ListExecute(TAction* action, bool& handled);
  void ActionExecute(TActionId id, TAction* action);
  void RunToolbarHandlers();
  std::array<TAction*, kDataModuleActionCount> byId_{};
  TCustomImageList* images_ = nullptr;
  IDataModuleClient noClient_;
  IDataModuleClient* client_ = &noClient_;
};

// The one module (the frame makes it); null when there is none.
TobaDataModule* DataModule();
void SetDataModule(TobaDataModule* module);

// The feature keywords the list switches off, in the order of TobaDataModule's switches.
inline constexpr const char16_t* kFeatureKeywords[] = {u"OPENFILE", u"OPENLAYOUT", u"SAVEFILE", u"EXPORT",
                                                        u"EMAIL",    u"PRINT",      u"CHART",    u"PIVOTTABLE"};
// The keywords of a "DisableUI" list: upper-cased, cut at ";" (else ",", else "|"), empty pieces
// skipped.
std::vector<WideString> SplitFeatureList(const WideString& list);

}  // namespace dozo
