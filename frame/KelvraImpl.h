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

inline constexpr char16_t kClientSettingsKey[] = u"Software\\Morvane\\Kelvra Client\\";
inline constexpr char16_t kFrameSection[] = u"Form\\TKelvraX";
inline constexpr int kMaxRecentFiles = 5;

// The frame's values under "Form\TKelvraX".
struct TFrameSettings {
  bool EnableUNDO = false;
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
  virtual void FinishLinksText(const WideString& /*recordCountText*/) {}
  virtual void HideLinkPanel() {}
  virtual void ResetButtons() {}
  virtual void OpenServerLayout(int /*menuIndex*/) {}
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

// --- issue-67: predefined filters and server layouts ---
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
};

// One predefined filter read from its text: the last "FILTER" element counts, values decoded,
// missing attributes at their defaults. False when the text holds no "FILTER" element.
struct TPredefinedFilterValues {
  WideString Name, Column, Val1, Val2, Index1 = u"-1", Index2 = u"-1", Index3 = u"0", Check = u"0";
};
bool ReadPredefinedFilterText(const WideString& text, TPredefinedFilterValues& values);
// --- end issue-67 ---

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
  void SetParts(IFrameParts* parts) { parts_ = parts ? parts : &noParts_; }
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
  // The load timer's run.
  void TimerTimer();
  bool Opening() const { return opening_; }
  const WideString& PendingURL() const { return pendingURL_; }
  // Arms the first open (300 ms).
  void StartLoadTimer();

  // ---- command line, DDE, recent files, links ---------------------------------------------
  void ParseCommandLine(const std::vector<WideString>& params);
  const WideString& LayoutFile() const { return layoutFile_; }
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

  // --- issue-67: predefined filters and server layouts ---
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
  // --- end issue-67 ---

  // ---- type detection and report packages -----------------------------------------------
  // Type code 0..6 of file; storage kind and Linked follow it, a data package's data entry is
  // unpacked and becomes localFile. Leaves WorkingZip open on a package and XpDoc holding its
  // layout when one was read. A layout page of an unknown type raises EAbort (a silent end).
  int DetectDocumentType(const WideString& file, bool& linked, WideString& localFile);
  // An entry "*.dozo" of the open package is stored with 0 bytes.
  bool PackageHasEmptyData() const;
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

 protected:
  IFrameParts& Parts() const { return *parts_; }
  WideString pendingURL_;
  bool loaded_ = false;
  std::unique_ptr<IFrameDocument> document_;
  IFrameDocumentTypes* types_ = nullptr;
  int typeCode_ = 0;
  WideString localFile_;
  std::vector<WideString> temporaries_;

 private:
  void ReadRecentFiles(TRegistry& section);
  void ReadDefaultFont(TRegistry& section);
  IFrameParts noParts_;
  IFrameParts* parts_ = &noParts_;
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
  // --- issue-67: predefined filters and server layouts ---
  IFrameFilterViews* filterViews_ = nullptr;
  IServerLayouts* serverLayouts_ = nullptr;
  // --- end issue-67 ---
};

// "Remove formatting only": the grid options without bits 0x0001 and 0x0020.
constexpr uint32_t RevertedGridOptions(uint32_t options) { return options & 0xFFDE; }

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
