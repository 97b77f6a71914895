#pragma once
// The analysis frame: turns requests to open a document (command line, DDE, recent files, links,
// dialogs) into one deferred open, keeps the frame's settings and the busy indicator.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RtlClasses.h"
#include "RtlRegistry.h"
#include "RtlStrings.h"
#include "UiClockTimer.h"
#include "XmlDom.h"
#include "CFILESYSTEM.h"

namespace dozo {

class TFont;

inline constexpr char16_t kClientSettingsKey[] = u"Software\\Morvane\\Kelvra Client\\";
inline constexpr char16_t kFrameSection[] = u"Form\\TKelvraX";
inline constexpr int kMaxRecentFiles = 5;

// The frame's values under "Form\TKelvraX".
struct TFrameSettings {
  // Undo of view and grid commands is on unless the settings switch it off.
  bool EnableUNDO = true;
  bool Export2DOZO = false;
  int32_t InitResizeCountRec = 150000;
  WideString LogoFileName = u"cllogo.jpg";
  WideString Images;
  WideString DefFontName = u"Arial Unicode MS";
  int32_t DefFontSize = 8;
  uint8_t DefFontStyle = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
  WideString ConnectionString;
  int32_t DefPrecision = 2;
  int32_t IODelay = 0;
  bool SeriesItemColor = false;
  bool ShowDatabase = false;
  bool UseNewOnDDE = false;
};

// What the frame asks of the document framework while opening; the framework's own answers come
// with the document classes, tests answer with doubles.
class IFrameDocument {
 public:
  virtual ~IFrameDocument() = default;
  virtual void SetDocumentCaption(const WideString& url) = 0;
  // Reads a data file (grid kinds) or the package's report (kinds 2, 3, 6); false when it failed.
  virtual bool LoadData(const WideString& localFile) = 0;
  virtual bool LoadReport() = 0;
  // 0 none, 1 plain file, 2 report package, 3 report page layout, 4 data file.
  virtual int StorageKind() const { return 0; }
  // A master-detail document's detail data file, or the empty text.
  virtual WideString DetailDataFile() const { return {}; }
  // Free-form documents keep their own modified flag.
  virtual bool IsFreeform() const { return false; }
  virtual bool IsModified() const { return false; }
  virtual void SetModified(bool) {}
  virtual void SetSourceFlags(bool /*ado*/, bool /*dbisam*/) {}
  // The document's change notification (the frame's DocumentChanged).
  virtual void SetChangeHandler(std::function<void()>) {}
  virtual void SetConnectionString(const WideString&) {}
  virtual void SetMainViewName(const WideString&) {}
  virtual int RecordCount() const { return 0; }
  virtual void ResizeView(int /*width*/, int /*height*/) {}
  virtual void RestoreViews() {}
  // Removes every view but the main sheet and resets the grid wrappers to their defaults.
  virtual void ResetViews() {}
  virtual void SetDefaultFont(const WideString& /*name*/, int /*size*/, uint8_t /*style*/) {}
  // The current view's grid: sizing mode (0 none, 2 best fit per column, 3 best fit) and options.
  virtual void SetSizingMode(int) {}
  virtual uint32_t GridOptions() const { return 0; }
  virtual void SetGridOptions(uint32_t) {}
  virtual bool SaveLayout(const WideString& /*file*/) { return false; }
  virtual void SaveReportAs(bool /*askName*/) {}
  virtual void SilentPrint() {}
  // The main wrapper's predefined-filter column, and the display texts of a column of the main
  // grid (false when the grid has no such column).
  virtual WideString PredefinedFilterColumn() const { return {}; }
  virtual bool ColumnDisplayTexts(const WideString& /*column*/, std::vector<WideString>& /*texts*/) { return false; }
  virtual void LoadPredefinedFilters(const TXmlDocument&) {}

  // ---- report packages -----------------------------------------------------------------------
  // Saving (layout, report, package) is offered for this document.
  virtual bool CanSaveLayout() const { return false; }
  // Set by the status bar's stop panel: what runs for the document stops at its next report.
  virtual bool CancelRequested() const { return false; }
  virtual void WriteManifest(const WideString& /*file*/) {}
  // Writes the data file, a master-detail document also detailFile, and the layout with the
  // main sheet's caption. Raises when a file cannot be written.
  virtual void WritePackageFiles(const WideString& /*dataFile*/, const WideString& /*detailFile*/,
                                 const WideString& /*layoutFile*/) {
    throw Exception("This document cannot be written as a report package");
  }
  // The package carries view links: the main sheet becomes a master and a detail grid.
  virtual void SetupMasterDetail() {}
};

// The frame's parts that come with later units (status bar, action module, task pane, page
// control, link panel, the revert and preferences dialogs). Every operation does nothing until
// the owner installs its parts.
class IFrameParts {
 public:
  virtual ~IFrameParts() = default;
  virtual void ShowRecordCount(const WideString&) {}
  virtual void ShowStatusText(const WideString&) {}
  // The status bar's name and version panels.
  virtual void ShowNameAndVersion(const WideString& /*name*/, const WideString& /*version*/) {}
  virtual void UpdateInfoPanel() {}
  virtual void SetMainCaption(const WideString&) {}
  // The main grid's first band takes the caption when it has none.
  virtual void DocumentChanged(const WideString& /*mainBandCaption*/) {}
  virtual void UpdateActions(IFrameDocument*, int /*viewKind*/) {}
  virtual void UpdateFormatActions() {}
  virtual bool ActionVisible(const WideString&) const { return false; }
  virtual void SetActionVisible(const WideString&, bool) {}
  virtual void SetActionEnabled(const WideString&, bool) {}
  virtual void SetGridSheetsModified(bool) {}
  virtual void CreateTaskPane() {}
  virtual void BindTaskPane(bool /*toActiveWrapper*/) {}
  virtual void RefreshTaskPane() {}
  virtual void ApplyDateSettings() {}
  virtual void RefreshViews() {}
  virtual void ResetViewCounters() {}
  virtual void HideLinkPanel() {}
  virtual void ResetButtons() {}
  // True after OK.
  virtual bool ShowPreferences() { return false; }
  // The active page's view kind: 0 unless it is a grid sheet with a view node.
  virtual int ActiveViewKind() const { return 0; }
  virtual int ClientWidth() const { return 0; }
  virtual int ClientHeight() const { return 0; }
  virtual bool TaskPaneVisible() const { return false; }
  virtual int TaskPaneWidth() const { return 0; }
  virtual int StatusBarHeight() const { return 0; }
  virtual void SetPageControlBounds(int /*width*/, int /*height*/) {}
  virtual int ActivePageIndex() const { return -1; }
  virtual void ActivatePage(int) {}
  // After an open: the page control hidden, the last page active, every page and tab visible.
  virtual void ResetPagesAfterOpen() {}
  // After a load with the main form showing: the grid re-laid out, scrolled to the origin.
  virtual void ScrollGridHome() {}
  virtual void ShowDrillDownHint() {}
  // The "Revert View" dialog: 0 Cancel, 1 "Reload the file", 2 "Remove formatting only".
  virtual int AskRevertChoice(bool /*undoEnabled*/) { return 0; }

  // ---- report packages -----------------------------------------------------------------------
  // The status bar's gauge (0..100) and the action module's switched-off features.
  virtual void SetGaugePosition(int) {}
  virtual void DisableFeatures(const WideString& /*keywords*/) {}
  // ---- downloads -----------------------------------------------------------------------------
  virtual void SetStopPanelEnabled(bool) {}
  virtual void SetGaugeIndeterminate(bool) {}
};

// View kinds 0..10: their names, undo captions and the sheet classes the add-in registers.
inline constexpr int kViewKindCount = 11;
const char16_t* ViewKindName(int kind);
const char16_t* ViewKindUndoCaption(int kind);
// Null for the kinds without a sheet class of their own (0, 1, 6, 8) and until one is registered.
const TClass* ViewKindSheetClass(int kind);
void SetViewKindSheetClass(int kind, const TClass* sheetClass);

// Library start and end: the default printer index, the random seed, the list of temporaries;
// at the end the cache folder goes and every registered temporary is deleted. Idempotent.
void StartupKelvraImpl();
void ShutdownKelvraImpl();
int SharedDefaultPrinterIndex();
// Files the frame made; deleted at the latest at library end.
void RegisterFrameTempFile(const WideString& fileName);
void UnregisterFrameTempFile(const WideString& fileName);
std::vector<WideString> FrameTempFiles();

class IFrameDocumentTypes {
 public:
  virtual ~IFrameDocumentTypes() = default;
  // The local file of a URL (downloaded or unpacked when needed), or the empty text.
  virtual WideString ResolveLocalFile(const WideString& url) = 0;
  // Type codes 1..6 (grid, report, free-form, DALI grid, map, newer report); others are unknown.
  virtual int DetectDocumentType(const WideString& localFile) = 0;
  virtual bool PackageHasEmptyData(const WideString& localFile) = 0;
  virtual std::unique_ptr<IFrameDocument> CreateDocument(int typeCode) = 0;
};

DOZO_DECLARE_EXCEPTION(EUserCanceled, Exception);
class TZipArchive;

// Fetches a URL into a local file for the frame; progress gets the bytes done and the announced
// total (0 when unknown), Abort stops a running Fetch.
class IFrameURLLoader {
 public:
  using TProgress = std::function<void(int64_t done, int64_t total)>;
  virtual ~IFrameURLLoader() = default;
  virtual bool Fetch(const WideString& url, const WideString& target, const TProgress& progress) = 0;
  virtual void Abort() = 0;
};
// The cached URL loader with base the given local file.
std::unique_ptr<IFrameURLLoader> NewCachedURLLoader(const WideString& baseFile);

// The names a package manifest may carry, in the reader's order; only "DisableUI" and
// "ReportType" change what an open does.
inline constexpr const char16_t* kManifestNames[] = {
    u"YorvaleURN", u"YorvaleProxyURL", u"YorvaleUploadEndpoint", u"Author", u"AuthorWorkgroup", u"AuthorOrg",
    u"DisableUI", u"Generator", u"MapView", u"PublishDate", u"ReportType", u"Transformer"};

// View pages, view creation, status bar, progress and link panel.
class TCustomDoc;
class TobPageControl;
class TobVNStatusBar;
class TqelTabSheet;
class TobgWrapper;
class TRichTextLabel;

// What a document offers the view commands; the document base implements it, and the frame
// knows it from AttachDocumentViews.
class IobViewDocument {
 public:
  virtual ~IobViewDocument() = default;
  virtual bool AllowsDrillDown() const { return false; }
  virtual bool HasFilteredRows() const { return false; }
  // Writes the grid's data for a chart-library view into a new file; false when none was written.
  virtual bool CreateChartData(WideString& /*fileName*/, bool /*allRows*/) { return false; }
  virtual bool HasWarning() { return false; }
  virtual WideString GetWarningText() { return {}; }
  virtual bool LayoutLoadFailed() const { return false; }
  // The stop panel: what runs for the document stops at its next progress report.
  virtual void RequestCancel() {}
  // The main grid's wrapper (the source of quick views' column positions).
  virtual TobgWrapper* MainGridWrapper() const { return nullptr; }
};

// The "Create Chart/Pivot Table" dialog's answer.
struct TobNewTabChoice {
  int Kind = 2;
  bool FilteredOnly = false;
  bool DrillDown = false;
};
class IobNewTabDlg {
 public:
  virtual ~IobNewTabDlg() = default;
  // True after OK.
  virtual bool Execute(bool allowDrillDown, TobNewTabChoice& choice) = 0;
};
// The warning box: a short note, and the text in its details memo.
class IobWarningBox {
 public:
  virtual ~IobWarningBox() = default;
  virtual void Show(bool poorlyFormatted, const WideString& details) = 0;
};
// The chart gallery: the first template of a category (0 column, 1 bar, 2 pie, 3 doughnut,
// 4 area, 5 line); -1 when it has none.
class IobChartGallery {
 public:
  virtual ~IobChartGallery() = default;
  virtual int FirstTemplate(int category) = 0;
};
// The gallery a frame without its own uses (the chart designers' start-up installs it; not owned).
void SetDefaultChartGallery(IobChartGallery* gallery);
IobChartGallery* DefaultChartGallery();
// Layout application and view recreation.
namespace frame {
class TobViewInfo;
}
class TCustomLayoutParser;
class TobgWrapper;

// The loading switches and report options a layout's main "SETTINGS" gives the document.
struct TLayoutLoadSwitches {
  bool LoadPDF = false, LoadHTML = false, LoadXML = false, LoadXLS = false, LoadTXT = false;
  WideString AddInName;
};

// The views of the open document as applying a layout sees them: pages by index (0 the main
// sheet), each with its view node and wrappers. The document's report wrapper answers; the
// pivot designer and the chart sheets keep their own content behind LoadDesigner/LoadChart.
class IFrameLayoutViews {
 public:
  virtual ~IFrameLayoutViews() = default;
  virtual int PageCount() const = 0;
  virtual void ActivatePage(int index) = 0;
  // The page showing the node's view, -1 when none does.
  virtual int PageOf(const frame::TobViewInfo& node) const = 0;
  virtual frame::TobViewInfo* PageNode(int page) const = 0;
  virtual WideString PageCaption(int page) const = 0;
  virtual void SetPageCaption(int page, const WideString& caption) = 0;
  virtual void FreePage(int page) = 0;
  // Wrapper index of a page (0 its main wrapper); nullptr for pages without grids.
  virtual int WrapperCount(int page) const { return 1; }
  virtual TobgWrapper* Wrapper(int page, int index) const { (void)page, (void)index; return nullptr; }
  virtual void BeginWrapperUpdate(int page, int index) { (void)page, (void)index; }
  // clearModified: the grid's modified flag is cleared as the bracket closes.
  virtual void EndWrapperUpdate(int page, int index, bool clearModified) { (void)page, (void)index, (void)clearModified; }
  virtual bool MasterDetail() const { return false; }
  // The main sheet's active grid: the main grid, or with detail the detail grid.
  virtual void SetMainActiveGrid(bool detail) { (void)detail; }
  // The parent grid before a drill-down is repeated: 0 expands, 1 collapses every group.
  virtual void SetParentExpansion(int page, uint8_t state) { (void)page, (void)state; }
  // The page's sheet forgets its parent filters; LoadParentFilters reads the named child of node
  // into the page's main wrapper and answers whether any filter was read.
  virtual void ClearParentFilters(int page) { (void)page; }
  virtual bool LoadParentFilters(int page, TXmlNode node, const WideString& elementName);
  // The parent page's grid opens its drill-down view as the last page. Raises on failure.
  virtual void OpenDrillDown(int page, int startLevel, int expandLevel, bool allRows) = 0;
  // A new view page of the kind; -1 when none was made.
  virtual int CreateView(int kind, bool allRows, int parentIndex, const WideString& caption, bool activate) = 0;
  // A grid view's own sections: settings, the "VIEW-" sections, and for a data grid the expansion.
  virtual void LoadViewSections(int page, TXmlNode node) { (void)page, (void)node; }
  // The wrapper's grid layout of a pivot or chart view element.
  virtual void LoadGridLayout(int page, int index, TXmlNode node) { (void)page, (void)index, (void)node; }
  virtual void LoadDesigner(int page, TXmlNode node) { (void)page, (void)node; }
  virtual bool IsChartSheet(int page) const { (void)page; return false; }
  virtual bool IsFlashChartSheet(int page) const { (void)page; return false; }
  // pass 1 or 2 of a chart sheet's settings.
  virtual void LoadChart(int page, TXmlNode node, int pass) { (void)page, (void)node, (void)pass; }
  virtual void LoadFlashChart(int page, TXmlNode node) { (void)page, (void)node; }
  virtual void BuildChart(int page) { (void)page; }
  virtual void SetupDrillFilters(int page) { (void)page; }
  // ---- the document's side --------------------------------------------------------------
  // The main table's "SETTINGS" into a wrapper (table 2 main, 3 detail); for the main table of
  // a master-detail document the detail wrapper then takes the default font.
  virtual void LoadSettings(TobgWrapper* wrapper, int table, TXmlNode node) { (void)wrapper, (void)table, (void)node; }
  virtual void SetLoadSwitches(const TLayoutLoadSwitches& switches) { (void)switches; }
  virtual void ApplyButtonSettings(TXmlNode node) { (void)node; }
  // The main view node's page setup reads the element.
  virtual void LoadPageSetup(TXmlNode node);
  virtual void LoadLinkingInfo(TXmlNode node) { (void)node; }
  // Applies a layout file (the document's LoadLayout); false when it was not applied.
  virtual bool LoadLayout(const WideString& file) { (void)file; return false; }
  virtual bool CanSaveLayout() const { return false; }
  // Writes the layout with caption; raises when it cannot be written.
  virtual void SaveLayout(const WideString& file, const WideString& caption) { (void)file, (void)caption; }
  // The main sheet's grid rows; pre-rendering is entered only when the grid can.
  virtual int MainRowCount() const { return 0; }
  virtual bool EnterPreRender() { return false; }
  virtual void LeavePreRender() {}
  virtual void RestoreViews() {}
  // The layout parser class the document names (nullptr: none).
  virtual std::unique_ptr<TCustomLayoutParser> NewLayoutParser();
};
// The filter elements of a view element by kind: its own filters, those inherited from its
// parent view, and its user filters.
const char16_t* ViewFiltersElement(int kind);
const char16_t* ViewParentFiltersElement(int kind);
const char16_t* ViewUserFiltersElement(int kind);
// Documents by type code.
class TCommonFrame;
class TWinControl;
// Makes the document of a type code for the frame. The document units register their classes
// at start-up (StartupFrameDocuments, KelvraImplDocs.h); a type without a class opens nothing.
using TFrameDocumentMaker = std::function<std::unique_ptr<IFrameDocument>(TCommonFrame& frame, int typeCode)>;
void RegisterFrameDocumentClass(int typeCode, TFrameDocumentMaker maker);
std::unique_ptr<IFrameDocument> CreateFrameDocument(TCommonFrame& frame, int typeCode);
// Predefined filters and server layouts.
class TobgWrapper;
// What the filter commands reach through the document and its pages (the page control, the
// document's layout file and the action module come with their own units; tests script them).
class IFrameFilterViews {
 public:
  virtual ~IFrameFilterViews() = default;
  // The main sheet's main wrapper, or none (also without a page control).
  virtual TobgWrapper* MainWrapper() = 0;
  // The action module's predefined-filter check flag: what the menu passed.
  virtual bool PredefinedFilterCheck() const = 0;
  virtual int PageCount() const = 0;
  virtual int PageTag(int page) const = 0;
  virtual bool IsMainSheet(int page) const = 0;
  virtual bool IsChartOrCrossTabSheet(int page) const = 0;
  // The sheet drops its parent filters and copies the main wrapper's filtered columns.
  virtual void CopyMainFilters(int page) = 0;
  virtual WideString PageCaption(int page) const = 0;
  virtual void SetPageCaption(int page, const WideString& caption) = 0;
  virtual int ActivePageIndex() const = 0;
  virtual void ActivatePage(int page) = 0;
  virtual void ClosePage(int page) = 0;
  // The document's layout with the given caption of the page in front; false when not written.
  virtual bool WriteLayout(const WideString& file, const WideString& frontCaption) = 0;
  // The document loads the layout again, recreating every view.
  virtual void LoadLayout(const WideString& file) = 0;
  // Applies a layout file as the layout dialog does.
  virtual void OpenLayoutDialog(const WideString& file) = 0;
  virtual void SetFrameVisible(bool visible) = 0;
  // The report ID of the last layout's web-service values.
  virtual WideString LastLayoutReportID() const { return {}; }
};

// One layout kept on the report server.
struct TServerLayout {
  WideString Name, URL;
  // What the server's list says of it; UserID is its owner, the only one who may change it.
  WideString Id, CreatedBy, CreatedOn, ModifiedBy, ModifiedOn, UserID;
  bool PublicView = false;
};

// The report server's layout forms and list (the server's own unit answers them).
class IServerLayouts {
 public:
  virtual ~IServerLayouts() = default;
  // True when the server returned a list.
  virtual bool ReadLayoutList(std::vector<TServerLayout>& list) = 0;
  virtual void ShowOrganizeDialog(const std::vector<TServerLayout>& list, const WideString& userID,
                                  const WideString& reportID) = 0;
  virtual void ShowLayoutListForm(const WideString& caption) = 0;
  // Whether the server's web service offers the named operation.
  virtual bool OffersOperation(const AnsiString& name) const = 0;
};

// One predefined filter read from its text: the last "FILTER" element counts, values decoded,
// missing attributes at their defaults. False when the text holds no "FILTER" element.
struct TPredefinedFilterValues {
  WideString Name, Column, Val1, Val2, Index1 = u"-1", Index2 = u"-1", Index3 = u"0", Check = u"0";
};
bool ReadPredefinedFilterText(const WideString& text, TPredefinedFilterValues& values);

// --- wire-actions ---
class TFrameActions;
// --- end wire-actions ---
class TCommonFrame : public TComponent {
  DOZO_CLASS(TCommonFrame, TComponent)
 public:
  explicit TCommonFrame(TComponent* owner = nullptr);
  ~TCommonFrame() override;

  // ---- the frame's own virtual operations, in slot order -------------------------------------
  // "Remove formatting only" without asking.
  virtual void ResetView();
  // The open of the pending URL: true when a document was loaded. Raises on failure.
  virtual bool OpenDocument();
  virtual void AfterDocumentLoaded();
  virtual void SetDocumentCaption(const WideString& url);
  virtual void DocumentChanged();
  virtual bool IsModified();
  virtual void UpdateUI(bool modified);
  virtual void CreateTaskPane();
  // Start-up with the registry opened on the client's key and the host's command-line
  // parameters (without the program name): the exception hook, hint timing, settings, recent
  // files, command line, and the first open 300 ms later.
  virtual void Initialize(TRegistry& settings, const std::vector<WideString>& params);
  // Writes the frame's values and the recent files.
  virtual void SaveSettings(TRegistry& settings);
  virtual void FinishLinksText();
  virtual void UpdateTitle();
  virtual void OpenServerLayout(int menuIndex);
  virtual void ShowPreferences();
  virtual void CloseDocument(bool full);
  virtual void AutoSize();
  virtual void BestFitAll();
  virtual void SaveReportAs(bool askName);

  // "Reload the file" or "Remove formatting only"; asks unless withoutAsking.
  void RevertView(bool withoutAsking);
  // Asks to save a modified layout when saving is offered, then clears the modified state.
  void AskSaveLayoutChanges();
  void UpdateRecordCount();
  void ArrangeViews();
  void DateSettingsChanged();
  // --- wire-actions: the owner's parts go behind the action module once it is installed ---
  void SetParts(IFrameParts* parts);
  // Makes the frame's action module (once) and puts it in front of the owner's parts.
  TFrameActions& InstallActions();
  TFrameActions* Actions() const { return actions_.get(); }
  // --- end wire-actions ---
  int ViewKind() const { return viewKind_; }
  bool TitleUpdatesSuppressed() const { return titleSuppressed_; }
  bool DocumentOpen() const { return documentOpen_; }
  int StorageKind() const { return storageKind_; }
  bool AdoFlag() const { return ado_; }
  bool DbisamFlag() const { return dbisam_; }
  bool LayoutModified() const { return layoutModified_; }
  bool Modified() const { return modified_; }
  void SetLayoutPageIndex(int index) { layoutPageIndex_ = index; }
  int LayoutPageIndex() const { return layoutPageIndex_; }
  WideString SilentPrintRequest, AutoSaveLayoutFile, WSDLPath, UserID = u"-1";
  bool ColumnCalc = true, ColumnEdit = true, BandEdit = true;
  WideString MainBandCaption;
  // Set by the owner while the application ends: loads then skip their view work.
  bool Terminating = false;
  // The translated "Version" and ": %s  %s %s" of the three version texts.
  static WideString VersionLine(const WideString& a, const WideString& b, const WideString& c);
  // The version line the status bar shows; the owner composes it from its version information.
  WideString VersionText;
  // With a name, opens "FILE://" + name; without, asks with the open dialog. True with a file.
  bool OpenDataDialog(const WideString& fileName);

  // ---- settings ----------------------------------------------------------------------------
  // Reads the values from the section under settings (opened on the client's key); missing or
  // mistyped values keep their defaults. Also reads the recent files.
  void LoadSettings(TRegistry& settings);
  TFrameSettings Settings;
  // The grid font the frame's grids share: the settings' default font (DefFontName, DefFontSize,
  // DefFontStyle) until a grid with a font of its own gives it that font, which later grids copy.
  TFont& SharedDefaultGridFont();
  // "installroot" of "Software\Morvane\Vantrel Plugin", the machine scope first: the folder the
  // libraries are loaded from by absolute path; empty when none names a folder. The
  // environment is never changed.
  static WideString ReadInstallRoot();
  // Read at start-up.
  const WideString& InstallRoot() const { return installRoot_; }

  // ---- busy indicator ----------------------------------------------------------------------
  void SetBusy(bool on);
  int BusyCount() const { return busy_; }
  std::function<void(bool running)> OnThrobber;

  // ---- opening -----------------------------------------------------------------------------
  // Asks for a deferred open of url (the load timer, 100 ms; 300 ms for the first after start).
  virtual void OpenURL(const WideString& url);
  // The load timer's run. In console mode a document that opened gets the command line's
  // export or print request (CommandLineRunner); CommandLineEnded then tells that the program
  // should end, CommandLineFailed that the request went wrong.
  void TimerTimer();
  bool CommandLineEnded = false, CommandLineFailed = false;
  bool Opening() const { return opening_; }
  const WideString& PendingURL() const { return pendingURL_; }
  // Arms the first open (300 ms).
  void StartLoadTimer();

  // ---- command line, DDE, recent files, links ---------------------------------------------
  void ParseCommandLine(const std::vector<WideString>& params);
  const WideString& LayoutFile() const { return layoutFile_; }
  // The copy of the layout as loaded, in the private temp folder (empty before a document loads).
  const WideString& LayoutCopy() const { return layoutCopy_; }
  // --- wire-docs: the command line's layout goes to the document that opens next, once ---
  WideString TakeCommandLineLayout();
  IFrameFilterViews* FilterViews() const { return filterViews_; }
  // --- end wire-docs ---
  int PageIndex() const { return pageIndex_; }
  void OBServerExecuteMacro(const WideString& macros);
  void OpenLinkLater(TObject* sender);
  void timerLinkTimer();
  void LinksAnchorClick(const WideString& link);
  bool LinkFlag() const { return linkFlag_; }
  void AddRecentFile(const WideString& url);
  void RemoveRecentFile(const WideString& file);
  void RefreshRecentFiles(bool fromList);
  const std::vector<WideString>& RecentFiles() const { return recent_; }
  // The task pane's open-report frame shows these buttons.
  std::function<void(const std::vector<WideString>& files)> OnShowRecentFiles;

  // Files the frame itself made (downloads, unpacked data, the default layout): deleted when the
  // document closes. A user's file is never deleted, whatever its name.
  void RegisterTemporaryFile(const WideString& fileName);
  bool Loaded() const { return loaded_; }
  IFrameDocument* Document() const { return document_.get(); }
  int TypeCode() const { return typeCode_; }
  const WideString& LocalFile() const { return localFile_; }
  void SetDocumentTypes(IFrameDocumentTypes* types) { types_ = types; }

  // ---- the add-in toolbar's slots: each is inert while unassigned -------------------------
  struct TToolbarSlots {
    std::function<void(int menuIndex)> NewLayoutChosen;
    std::function<void(const WideString& caption)> SmartViewCaption;
    std::function<WideString()> GetSearchText;
    std::function<void(const WideString& text)> SetSearchText;
    std::function<void(TObject* wrapper)> WrapperChanged;
    std::function<void()> DocumentShown;
    std::function<void(TObject* pageControl)> PageControlCreated;
    std::function<void()> UpdateButtons;
    std::function<int()> ToolbarHeight;
  } Toolbar;
  void RaiseNewLayoutChosen(int menuIndex) { if (Toolbar.NewLayoutChosen) Toolbar.NewLayoutChosen(menuIndex); }
  void RaiseSmartViewCaption(const WideString& c) { if (Toolbar.SmartViewCaption) Toolbar.SmartViewCaption(c); }
  WideString SearchText() const { return Toolbar.GetSearchText ? Toolbar.GetSearchText() : WideString(); }
  void SetSearchText(const WideString& t) { if (Toolbar.SetSearchText) Toolbar.SetSearchText(t); }
  void RaiseWrapperChanged(TObject* w) { if (Toolbar.WrapperChanged) Toolbar.WrapperChanged(w); }
  void RaiseDocumentShown() { if (Toolbar.DocumentShown) Toolbar.DocumentShown(); }
  void RaisePageControlCreated(TObject* pc) { if (Toolbar.PageControlCreated) Toolbar.PageControlCreated(pc); }
  void RaiseUpdateButtons() { if (Toolbar.UpdateButtons) Toolbar.UpdateButtons(); }
  int ToolbarHeight() const { return Toolbar.ToolbarHeight ? Toolbar.ToolbarHeight() : 0; }
  // Fields the add-in sets: the cross-tab sheet class and its build option byte, the current
  // smart-view name, the throbber colour.
  const TClass* CrossTabSheetClass = nullptr;
  uint8_t CrossTabBuildOption = 0;
  WideString SmartViewName;
  int32_t ThrobberColor = 0;

  TClockTimer* Timer() const { return timer_; }
  TClockTimer* TimerLink() const { return timerLink_; }
  TClockTimer* MacroTimer() const { return macroTimer_; }

  // Predefined filters and server layouts.
  void SetFilterViews(IFrameFilterViews* views) { filterViews_ = views; }
  void SetServerLayouts(IServerLayouts* server) { serverLayouts_ = server; }
  int GetPredefinedFilterCount() const;
  WideString GetPredefinedFilterName(int index) const;
  bool IsPredefinedFilterChecked(int index) const;
  // Switches filter index on or off by the action module's check flag.
  void ApplyPredefinedFilter(int index);
  void SynchronizeFilters(bool withoutAsking);
  void OrganizeServerLayouts();
  void SaveServerLayoutAs();
  // The server-layouts menu's records in menu order, and the layout last opened from the server.
  std::vector<TServerLayout> ServerLayouts;
  std::unique_ptr<TServerLayout> ServerLayout;

  // ---- type detection and report packages -----------------------------------------------
  // Type code 0..6 of file; storage kind and Linked follow it, a data package's data entry is
  // unpacked and becomes localFile. Leaves WorkingZip open on a package and XpDoc holding its
  // layout when one was read. A layout page of an unknown type raises EAbort (a silent end).
  int DetectDocumentType(const WideString& file, bool& linked, WideString& localFile);
  // An entry "*.dozo" of the open package is stored with 0 bytes.
  bool PackageHasEmptyData() const;
  // The base name of the open package's layout: its first entry "*.obwl", whatever its name;
  // empty when it has none.
  WideString PackageLayoutEntry() const;
  // The entry (found by base name, ignoring case) unpacked into a new registered temporary
  // "~OBD....TMP"; empty when the package has no such entry. A failed unpacking raises with
  // "Load failed. Error was:" and the reason; a cancel raises EUserCanceled.
  WideString ExtractPackageEntry(const WideString& name);
  // The document as a package: manifest, "__report__/gridquery.dozo", "__report__/layout.obwl"
  // and, for master-detail documents, "__report__/detail.dozo". The old file is kept aside and
  // comes back when writing fails.
  void WritePackage(const WideString& file);
  // Replaces only the layout entry of the open package.
  void UpdatePackageLayout();
  void SaveDataAndLayout(const WideString& name, bool withLayout);
  // Progress of unpacking (and writing) a package: the document's cancel flag raises
  // EUserCanceled, else the gauge moves.
  void UnzipProgress(int percent);
  TZipArchive& WorkingZip();
  TXmlDocument& XpDoc() { return xpDoc_; }

  // Layout application and view recreation.
  void SetLayoutViews(IFrameLayoutViews* views) { layoutViews_ = views; }
  IFrameLayoutViews* LayoutViews() const { return layoutViews_; }
  // Applies file (asked with the open dialog when empty); true when one was applied.
  bool OpenLayoutDialog(const WideString& file);
  // Writes the current layout (asked for with askName or an empty file); true when written,
  // also when the document keeps no layout.
  bool SaveLayout(const WideString& file, bool askName);
  // A new layout parser of the document with the frame's handlers; nullptr without a class.
  std::unique_ptr<TCustomLayoutParser> AttachLayoutParser();
  void ApplySettingsElement(TobgWrapper* wrapper, int table, TXmlNode node);
  // Off while a layout is opened from the dialog.
  bool Enabled() const { return enabled_; }
  void ApplyChartElement(TXmlNode node, bool isChartFile);
  void PreRenderLargeGrid();
  void RecreateViews(TXmlDocument& model);
  void ReadWebServiceInfo(TXmlDocument& model);
  static void ApplyGrouping(TobgWrapper& wrapper, const AnsiString& oldNames, const AnsiString& newNames);
  static void ApplyHiddenColumns(TobgWrapper& wrapper, const AnsiString& oldNames, const AnsiString& newNames);
  void LoadViewFilters(int page, int index, TXmlNode node, int kind);
  bool ApplyLayoutKey(const WideString& key, const WideString& value);
  WideString ReportID = u"-1", CompanyID = u"-1", UserDetails;
  bool DataEncode = false;
  WideString ServerName;
  bool OpenLayoutVisible = true;
  // The pause between the grid layout's progress steps (50 ms); tests move their clock instead.
  std::function<void(int ms)> LayoutPause;
  // The memo message box; tests answer it.
  std::function<void(const WideString& caption, const WideString& text)> ShowMemoMessageHook;
  // The first layout of an open takes the web-service path, user id and encoding.
  bool FirstLayoutLoad() const { return firstLayoutLoad_; }
  void SetFirstLayoutLoad(bool on) { firstLayoutLoad_ = on; }

  // ---- file resolution and downloads ----------------------------------------------------------
  TqelFileSystem& FileSystem();
  // Downloads url into the file target with progress and the stop panel; true on success, else
  // target is deleted.
  bool DownloadURL(const WideString& url, const WideString& target);
  // The local file of a name a document refers to, downloaded when it is a web name that is not
  // there; empty when it cannot be had.
  WideString ResolveLinkedFile(const WideString& name);
  void DownloadProgress(int64_t done, int64_t total);
  // The stop panel: aborts a running download.
  void AbortDownload();
  bool Downloading() const { return loader_ != nullptr; }
  // Makes the loader of each download; the cached URL loader unless replaced.
  std::function<std::unique_ptr<IFrameURLLoader>(const WideString& baseFile)> LoaderFactory = NewCachedURLLoader;

  // The document's page control; hooks its change, task-pane and tab-menu reports to the frame.
  TobPageControl* ViewPageControl() const { return viewPages_; }
  void SetViewPageControl(TobPageControl* pageControl);
  // A new view sheet of the kind, or nullptr (a failure is shown once and leaves no sheet).
  TqelTabSheet* CreateView(int kind, bool allRows, int parentIndex, const WideString& caption, bool initDesigner,
                           bool activate);
  void NewViewDialog();
  // "PIVOT": a cross-tab; any other name a drill-down chart of that gallery category.
  void QuickView(const WideString& name, const WideString& column = {});
  void WireGridEvents(TobgWrapper* wrapper);
  void CloseActivePage();
  void RenameTabsheet();
  // The end of every open: the last page in front and every page's tab shown.
  void ShowPagesAfterOpen();
  // Views created per kind since the document opened.
  int ViewCounter(int kind) const { return kind >= 0 && kind < 11 ? viewCounters_[kind] : 0; }
  void ResetViewKindCounters();
  struct TViewServices {
    IobNewTabDlg* NewTabDialog = nullptr;
    IobWarningBox* WarningBox = nullptr;
    IobChartGallery* ChartGallery = nullptr;
    // The task pane registers a sheet's designer under its view name, and updates a page's entry.
    std::function<void(TqelTabSheet*, const WideString& viewName)> RegisterDesigner;
    std::function<void(TqelTabSheet*)> UpdateTaskPaneEntry;
    std::function<void(int screenX, int screenY)> ShowTabMenu;
    std::function<void()> UpdateMatchingCaption;
    // The cross-tab flag views are built with (the add-in's frame sets it).
    bool CrossTabFlag = false;
  } Views;

  TobVNStatusBar* StatusBar() const { return statusBar_; }
  void SetStatusBar(TobVNStatusBar* bar);
  void SetStatusText(const WideString& text);
  void StatusBarPanels1Click();
  void StatusBarPanels2Click();
  // The information panel: shown while the document has a warning or its layout failed.
  void RefreshInfoPanel();
  // Progress of a wrapper's load and of the layout load. Step handlers repaint the bar at most
  // every 50 ms or when the percentage changes, and never run inside themselves.
  void WrapperLoadStart(const WideString& text);
  void WrapperLoadStep(int n);
  void WrapperLoadEnd(bool continuesInBackground);
  // The wrapper's grid reports its load progress to the three handlers above.
  void WireLoadProgress(TobgWrapper* wrapper);
  void LayoutLoadStep(int n);
  void LayoutLoadEnd();
  // Milliseconds of a monotonic clock, and the pause after a layout load; replaceable by tests.
  std::function<uint64_t()> ProgressClock;
  std::function<void(int ms)> ProgressSleep;
  int ProgressPumps() const { return progressPumps_; }
  // The link panel's HTML lines (document texts escaped).
  void BeginLinks();
  void AddLinkTitle(const WideString& text);
  void AddLink(const WideString& target, const WideString& text);
  void FinishLinkLines(const WideString& recordCountText);
  void ShowLinks();
  const std::vector<WideString>& LinkLines() const { return linkLines_; }
  bool HasLinks() const { return hasLinks_; }
  // The link panel; its link clicks open their targets (LinksAnchorClick).
  void SetLinksPanel(TRichTextLabel* panel);
  TRichTextLabel* LinksPanel() const { return linksPanel_; }

 private:
  IobViewDocument* ViewDocument() const;
  TqelTabSheet* CreateViewSheet(int kind, bool allRows, int parentIndex, const WideString& caption, bool initDesigner,
                                bool activate);
  void AfterViewCreated(TqelTabSheet* sheet, int oldIndex, bool initDesigner, bool allRows, int kind);
  void PumpProgress(bool changed);
  TobPageControl* viewPages_ = nullptr;
  TobVNStatusBar* statusBar_ = nullptr;
  TRichTextLabel* linksPanel_ = nullptr;
  int viewCounters_[11] = {};
  std::vector<WideString> linkLines_;
  bool hasLinks_ = false;
  bool inProgress_ = false;
  uint64_t lastPump_ = 0;
  bool pumpedOnce_ = false;
  int progressPumps_ = 0;

 public:
  // The control a document's page control goes on (the owner's window); nullptr headless.
  TWinControl* HostControl = nullptr;
  // The frame made this file (a download or an unpacked entry), so it may delete it.
  bool IsOwnTemporary(const WideString& fileName) const;
  // The parts the owner installed (status bar, gauge, panels), for the document services.
  IFrameParts& FrameParts() const { return *parts_; }
  // "Open Database": asks to save layout changes, closes the document, then starts the schema
  // loader (the task pane's, through start); each step it reports goes to the task pane (toPane)
  // and an "OPEN" step (any case) makes its connection string the frame's.
  using TSchemaStep = std::function<void(const WideString& step, const WideString& connectionString)>;
  void OpenDatabase(int mode, const std::function<void(int mode, const WideString& connectionString, TSchemaStep)>& start,
                    const std::function<void(const WideString& step)>& toPane);
  // The title of the open document for report and print titles.
  WideString GetDocumentTitle(const WideString& documentURL) const;
  // --- integ-frame: a document's views wired to the frame ---
  // Connects the document's page control, view nodes and view commands, the layout application
  // over its views (with CreateView as their view factory) and its layout parser's handlers to
  // the frame; a document attached before is detached first, nullptr only detaches. The
  // document detaches itself when it goes.
  void AttachDocumentViews(TCustomDoc* doc);
  // Detaches doc when it is the attached one.
  void DetachDocumentViews(const TCustomDoc* doc);
  // What the view commands and the information panel ask (AttachDocumentViews sets it).
  void SetViewDocument(IobViewDocument* doc) { viewDocument_ = doc; }

 private:
  IobViewDocument* viewDocument_ = nullptr;
  std::unique_ptr<IFrameLayoutViews> documentViews_;

 public:
  // --- end integ-frame ---

 protected:
  IFrameParts& Parts() const { return *parts_; }
  WideString pendingURL_;
  bool loaded_ = false;
  std::unique_ptr<IFrameDocument> document_;
  IFrameDocumentTypes* types_ = nullptr;
  int typeCode_ = 0;
  WideString localFile_;
  std::vector<WideString> temporaries_;
  WideString layoutCopy_;

 private:
  void ReadRecentFiles(TRegistry& section);
  void ReadDefaultFont(TRegistry& section);
  IFrameParts noParts_;
  IFrameParts* parts_ = &noParts_;
  // --- wire-actions ---
  std::unique_ptr<TFrameActions> actions_;
  // --- end wire-actions ---
  int viewKind_ = 0;
  int storageKind_ = 0;
  int layoutPageIndex_ = -1;
  bool ado_ = false, dbisam_ = false;
  bool titleSuppressed_ = false;
  bool documentOpen_ = false;
  bool layoutModified_ = false;
  bool modified_ = false;
  bool firstLayoutLoad_ = true;
  bool delAnalyzeXML_ = false, getReportLayouts1_ = false;
  WideString savedShortDateFormat_;
  int busy_ = 0;
  bool opening_ = false;
  bool requestedDuringOpen_ = false;
  bool undoReleased_ = false;
  WideString installRoot_;
  bool linkFlag_ = false;
  WideString layoutFile_;
  int pageIndex_ = -1;
  WideString pendingLink_;
  std::vector<WideString> recent_;
  TClockTimer* timer_;
  TClockTimer* timerLink_;
  TClockTimer* macroTimer_;
  // report packages
  std::unique_ptr<TZipArchive> workingZip_;
  TXmlDocument xpDoc_;
  // downloads
  std::unique_ptr<TqelFileSystem> fileSystem_;
  std::unique_ptr<IFrameURLLoader> loader_;
  bool inDownloadProgress_ = false;
  // Layout application.
  IFrameLayoutViews* layoutViews_ = nullptr;
  bool enabled_ = true;
  WideString lastLayoutFolder_;
  // Predefined filters and server layouts.
  IFrameFilterViews* filterViews_ = nullptr;
  std::unique_ptr<TFont> sharedGridFont_;
  IServerLayouts* serverLayouts_ = nullptr;
};

// Frame commands, export and e-mail.
class TAction;
class TBitmap;
class TWinControl;
class IChartPictures;
struct TFormatSettings;
enum class TActionId : uint8_t;

// The frame operation each command of the action module runs (what the frame's action handler
// dispatches on); foNone for commands the module handles itself or that do nothing.
enum class TFrameOp : uint8_t {
  foNone, foDefFont, foColumns, foEditCopy, foConditionalFormat, foPageSetup, foPrint, foPrintPreview,
  foRevertOptions, foColorSearch, foGridSettings, foTranspose, foFullCollapse, foFullExpand, foShowMatching,
  foFindText, foClearSearch, foFontStyle, foAlignment, foFormatComma, foFormatCurrency, foIncrementDec,
  foDecrementDec, foShowCountOnGroupHeaders, foAutoSummary, foSwapTiles, foHTMLViewOpen, foHTMLViewClose,
  foFirstPage, foPriorPage, foNextPage, foLastPage, foPreviewOutline, foPreviewDragTool, foPreviewZoomTool,
  foZoom, foDateAnalytics, foDateAnalyticsSettings, foDateSettingsDialog, foOpenDatabase, foWhatsThis,
  foChartEditTitles, foChooseChartType, foChartRefresh, foExportChart, foExit, foCloseDocument, foOpenData,
  foOpenLayout, foSave, foSaveAs, foSaveDataLayout, foSaveLayout, foSaveLayoutAs, foSaveLayoutLocalAs,
  foAutoSize, foBestFitAll, foNewView, foQuickChart, foQuickPivot, foAbout, foHelpContents, foUndo, foRedo,
  foShowGroupFooter, foShowColumnFooter, foGroupOnSort, foOrganizeLayouts, foPreferences, foSendToPhone,
  foToolbarEvent,  // one of the frame's optional toolbar and layout events
};
TFrameOp FrameOpOf(TActionId id);

// ---- number-format shortcuts over the number-format texts ----
// The currency text: currency symbol, "0.", one "0" per currency decimal, ",".
WideString CurrencyFormatText(const TFormatSettings& fs);
WideString FormatCommaDefinition(const WideString& format);
WideString FormatCommaColumn(const WideString& format, const TFormatSettings& fs);
WideString FormatCurrencyDefinition(const WideString& format, const TFormatSettings& fs);
WideString FormatCurrencyColumn(const WideString& format, const TFormatSettings& fs);
WideString IncreaseDecimals(const WideString& format);
WideString DecreaseDecimals(const WideString& format);

// The numeric definitions of a cross-tab or the numeric, summable columns of another grid, as
// the number-format shortcuts see them.
class INumberFormatGrid {
 public:
  virtual ~INumberFormatGrid() = default;
  virtual bool IsCrossTab() const = 0;
  virtual int FormatItemCount() const = 0;
  virtual WideString ItemFormat(int index) const = 0;
  virtual void SetItemFormat(int index, const WideString& format) = 0;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};
enum class TNumberShortcut : uint8_t { nsComma, nsCurrency, nsIncrease, nsDecrease };
// Applies the shortcut to every item inside an update bracket; true when the last item changed
// ends with a format (what the Currency and Comma actions show as checked).
bool ApplyNumberShortcut(INumberFormatGrid& grid, TNumberShortcut shortcut, const TFormatSettings& fs);

// The focused column's font style (1 bold, 2 italic, 4 underline, 8 strike-out) and alignment.
class IFocusedColumn {
 public:
  virtual ~IFocusedColumn() = default;
  virtual bool HasFocusedColumn() const = 0;
  virtual uint8_t FontStyle() const = 0;
  virtual void SetFontStyle(uint8_t style) = 0;
  virtual void SetAlignment(int alignment) = 0;
  // Cross-tab grids: the first data definition takes the alignment too.
  virtual bool IsCrossTab() const { return false; }
  virtual void SetFirstDefinitionAlignment(int) {}
};
void ToggleFontStyle(IFocusedColumn& grid, bool on, uint8_t style);
void SetAlignment(IFocusedColumn& grid, int alignment);

// Automatic summaries: the grid's switch, then the total kind of every column from the second on,
// for the grand total (level -1) and, once a group column was met, for that group's level.
class IAutoSummaryGrid {
 public:
  virtual ~IAutoSummaryGrid() = default;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void SetAutoSummary(bool on) = 0;
  virtual int ColumnCount() const = 0;
  virtual bool AllowsSum(int column) const = 0;
  virtual bool AllowsCount(int column) const = 0;
  virtual bool IsGroupColumn(int column) const = 0;
  virtual void SetTotalInfo(int column, int groupColumn, int totalKind) = 0;
};
void AutoSummary(IAutoSummaryGrid& grid, bool on);

// The "Conditional Formatting" dialog and the grid it edits: after OK the complete rules, in
// order, replace the grid's.
class IConditionFormatsEditor {
 public:
  virtual ~IConditionFormatsEditor() = default;
  virtual bool Execute() = 0;
  virtual int RuleCount() const = 0;
  virtual bool RuleComplete(int index) const = 0;
  // The grid takes the dialog's rules at these indexes, in this order (one undo step).
  virtual void ApplyRules(const std::vector<int>& indexes) = 0;
};
bool EditConditionFormats(IConditionFormatsEditor& editor);

// Zoom of the report previews: a zoom mode (1..3) or a percentage, for the preview by engine.
struct TZoomRequest {
  bool Engine3 = false;  // the report-engine 3 preview (else the report-engine 2 one)
  int Mode = 0;          // 1..3, or 0 for a percentage
  double Percent = 0;    // the engine 2 preview's percentage, or the engine 3 preview's factor
};
TZoomRequest ZoomRequestFor(int kind, bool reportEngine3Document);

// The search of the find command and the search box, and the clearing of it.
class ISearchTarget {
 public:
  virtual ~ISearchTarget() = default;
  // The document's search from the search box or the find command; true when found.
  virtual bool Find(const WideString& text, bool fromSearchBox) = 0;
  virtual bool IsPageLayout() const = 0;
  virtual void ClearSearch() = 0;
  // The current wrapper's grid shows all records again.
  virtual void ShowAllRecords() = 0;
  virtual void SetBusy(bool) {}
};
class TobaDataModule;
// Searches, enables Show Matching when something was found outside a page layout with a text,
// and shows all records again; returns the search flag.
bool FindText(ISearchTarget& target, TobaDataModule& actions, const WideString& text, bool fromSearchBox);
// The Clear Search command: the search box emptied (clearBox), find and clear off, colour on,
// the document's search cleared and Show Matching off.
void ClearSearch(ISearchTarget& target, TobaDataModule& actions, const std::function<void()>& clearBox);

// "(filtered data)" appended once to a chart title (trimmed title, then the text).
WideString FilteredChartTitle(const WideString& title);

// The chart sheet in front (QELDoc.h).
class IChartSheet;
// A one-page chart wizard: page name and its parameters; true after OK.
class IChartWizard {
 public:
  virtual ~IChartWizard() = default;
  virtual bool Run(const WideString& page, bool showPreview, bool showSeries) = 0;
};
// Chart Properties on a Flash chart sheet with a model; after OK updateUI, the custom-titles flag
// (unless every title is empty) and the rebuild. True after OK.
bool EditChartTitles(IChartSheet& sheet, IChartWizard& wizard, const std::function<void()>& updateUI);
// Chart Types on a Flash chart sheet: the "Chart Types" page with the preview.
bool ChooseChartType(IChartSheet& sheet, IChartWizard& wizard, const std::function<void()>& updateUI);
// Refresh: the filtered flag inverted (the action shows it), the data reloaded, "(filtered data)"
// on the title of a sheet whose title is not fixed while the grid has filtered columns.
bool ToggleChartFilter(IChartSheet& sheet, TAction* action, bool gridHasFilteredColumns);
// The chart component's own export form: caption "Export Chart", proposed "<product>-Chart".
class IChartExportForm {
 public:
  virtual ~IChartExportForm() = default;
  // beforeExport runs before the form writes (the sheet rebuilds its chart for the export).
  virtual void Show(const WideString& caption, const WideString& proposedName, const std::function<void()>& beforeExport) = 0;
};
void ExportChart(IChartSheet& sheet, IChartExportForm& form, IChartPictures& pictures);

// What's This: nothing while the mode runs; otherwise the action is checked for the mode's
// length, and a left press shows the help topic of the control under it (contextOf gives it, 0
// for none): as a topic with show type 1, else as a pop-up at the press. True when help was shown.
bool ContextHelpMode(TAction* action, const std::function<int32_t(TWinControl* control)>& contextOf,
                     const WideString& helpFile, int showType);
// What the form's context-help handler answers for a kind of control: the control's own help
// context, 7 for the print preview grid, a label's or speed button's tag.
enum class TWhatsThisKind : uint8_t { wkOther, wkDataGrid, wkEdit, wkPrintPreviewGrid, wkReportPreview, wkLabel,
                                      wkSpeedButton, wkAction };
int32_t WhatsThisContext(TWhatsThisKind kind, int32_t helpContext, int32_t tag);

// ---- export, e-mail and chart pictures ----
// The arguments of the export dialog's format list.
struct TExportSetup {
  bool ReportDocument = false, PageLayout = false, FlashChart = false, NotCrossTab = false, DataFile = false;
  bool operator==(const TExportSetup&) const = default;
};
TExportSetup ExportDialogSetup(bool reportEngine3Document, int storageKind, bool flashChartInFront,
                               bool crossTabInFront, bool export2Dozo, int typeCode);
// The file an e-mailed export goes into: the temporary file itself, or, when the document's file
// name has a ".", the temporary file's folder, the document's name up to its first "." and ext.
WideString ExportMailFileName(const WideString& tempFile, const WideString& documentFile, const WideString& ext);
// The picture writer's JPEG name: "1" before the extension ("c.jpg" -> "c1.jpg").
WideString JpegWriterFileName(const WideString& fileName);
// Every "animation=1" of a chart's variables becomes "animation=0", ignoring case.
WideString DisableChartAnimation(const WideString& flashVars);
struct TChartPictureSize {
  int Width = 0, Height = 0;
  bool operator==(const TChartPictureSize&) const = default;
};
// The printer-proportional picture size: 76 % of the page width, the height in proportion.
TChartPictureSize CaptureTargetSize(int bitmapWidth, int bitmapHeight, int printerPageWidth);
// "%s - %s": the product name and the file name of the document URL.
WideString GetDocumentTitle(const WideString& productName, const WideString& url);

// A report engine's export filter (QELDoc.h): the export dialog's item for a report document.
class IReportExportFilter;
// What the export commands ask of the open document.
class IExportTarget {
 public:
  virtual ~IExportTarget() = default;
  virtual WideString LocalFileName() const = 0;
  virtual WideString ExportExtension(int kind) const = 0;
  // Writes the export into fileName (not opened afterwards).
  virtual void ExportToFile(const WideString& fileName, int kind, bool saveDataOnly, IReportExportFilter* filter,
                            bool embedFonts, bool allRecords) = 0;
};
// The export dialog (its format list set up by ExportDialogSetup) and what the user chose.
class IExportDialog {
 public:
  struct TChoice {
    int Kind = 0;
    bool SaveDataOnly = false, EmbedFonts = false, FilteredOnly = false, OpenExported = false;
    // The chosen item's export filter: a report document exports through its engine's filter;
    // null for the grid kinds.
    IReportExportFilter* Filter = nullptr;
  };
  virtual ~IExportDialog() = default;
  virtual bool Execute(bool emailMode, bool showSaveDataOnly, const TExportSetup& setup,
                       const WideString& instruction, TChoice& choice) = 0;
};
// The chart export form, the picture writers and the chart controls behind the chart commands.
class IChartPictures {
 public:
  virtual ~IChartPictures() = default;
  // The form: caption, export (true) or e-mail mode; the chosen file and format (0 PDF, 1 BMP, 2 JPEG).
  virtual bool ShowExportForm(const WideString& caption, bool exportMode, WideString& fileName, int& format) = 0;
  // Paints the chart of the sheet in front (24 bit).
  virtual void PaintChart(TBitmap& bitmap) = 0;
  virtual void WritePdf(const TBitmap& bitmap, const WideString& fileName) = 0;
  virtual void WriteBmp(const TBitmap& bitmap, const WideString& fileName) = 0;
  // Writes JpegWriterFileName(fileName).
  virtual void WriteJpeg(const TBitmap& bitmap, const WideString& fileName) = 0;
  // A non-animated copy of the chart at this size (variables rewritten by DisableChartAnimation)
  // painted into bitmap; false when none can be made.
  virtual bool PaintStillChart(int width, int height, TBitmap& bitmap) = 0;
  // The printer's page width in pixels, 0 without a printer.
  virtual int PrinterPageWidth() const = 0;
};

// "Choose a format to email into, then click Finish." in e-mail mode; after OK the export to a
// file of the document's choosing, or ExportAndMail.
void ExportDialog(IExportTarget& doc, IExportDialog& dialog, bool emailMode, bool canExportDataOnly,
                  const TExportSetup& setup, const std::function<void(const IExportDialog::TChoice&)>& exportToFile);
// Exports into the mail file, registers it (kept until library end: the mail program reads it
// later) and mails it when it exists; an XML export takes its ".xsl" along when there is one.
// True when a mail was composed.
bool ExportAndMail(IExportTarget& doc, int kind, bool saveDataOnly, IReportExportFilter* filter, bool embedFonts,
                   bool allRecords);
// Writes a picture in the chosen format; a JPEG ends under exactly fileName.
void WriteChartPicture(IChartPictures& pictures, const TBitmap& bitmap, int format, const WideString& fileName);
// "Export Chart": writes the picture and opens it with the shell. False when cancelled.
bool ExportChartImage(IChartPictures& pictures);
// "Email Chart <product>": the picture into a registered mail file, mailed (errors ignored).
bool EmailChart(IChartPictures& pictures, const WideString& documentFile);
// Asks "Confirm Send To ?"; Yes captures the still picture, writes it as JPEG and mails it.
bool SendChartToPhone(IChartPictures& pictures, const WideString& documentFile, int width, int height);
// bitmap holds a chart's picture; with a printer it is painted again from a still copy at the
// printer-proportional size (the picture comes from that prepared copy).
void CapturePicture(IChartPictures& pictures, TBitmap& bitmap);

// "Remove formatting only": the grid options without bits 0x0001 and 0x0020.
constexpr uint32_t RevertedGridOptions(uint32_t options) { return options & 0xFFDE; }

// Carries out the command line's request on the frame's open document; filled by the export
// library's start-up. True when the program should end now (a request other than a print
// set-up was handled); failed when the request could not be carried out.
using TCommandLineRunner = std::function<bool(TCommonFrame& frame, bool& failed)>;
void SetCommandLineRunner(TCommandLineRunner runner);
const TCommandLineRunner& CommandLineRunner();

// The one analysis frame (the first made sets it; its destructor clears it).
TCommonFrame* MainFrame();
void SetMainFrame(TCommonFrame* frame);

// The distinct parts of a column's display texts split at "," and trimmed, in order of first
// appearance (exact comparison); empty parts are skipped.
std::vector<WideString> CollectFilterParts(const std::vector<WideString>& displayTexts);
// The "PREDEFINEDFILTERS" element with one "FILTER" per part ("Val1" the part between asterisks),
// built as a tree so that any character of a value survives.
void BuildPredefinedFilters(TXmlDocument& doc, const WideString& column, const std::vector<WideString>& parts);

// The connection string as stored: sealed with the credential encryption; a plain value from
// before is still read.
WideString SealConnectionString(const WideString& plain);
WideString UnsealConnectionString(const WideString& stored);

}  // namespace dozo
