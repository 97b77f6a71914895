#pragma once
// The add-in's analysis frame: carries the current server, database and view, decides whether a
// view's data file comes from the cache or is generated anew on the client worker, opens it,
// and keeps the add-in's toolbar, status bar, side bar, splash and progress panel in step.
//
// What it asks of the client layer (worker, cache, connections) goes through ILnObaNotes, and
// what it shows while loading (splash, progress panel) through ILnObaFeedback, so that tests
// answer both with recorders. The operations of the other topics (smart views, fields and
// formulas, linked views, the database menu) are declared in their own sections below and
// implemented in uLnObaFrame<Topic>.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "KelvraImpl.h"
#include "RtlDateTime.h"
#include "RtlStrings.h"
#include "XmlDom.h"
#include "UnicodeUtils.h"
#include "uDSAAnalyzerDataModule.h"
#include "uDSALayout.h"
#include "uDSALinkViewData.h"
#include "uDSANotesFrameIntf.h"
#include "uDSAUtil.h"
#include "uDSA_LinkedView.h"
#include "UnicodeUtils.h"

namespace dozo {

class TNotesDocumentCollection;
class TWideStrings;
class TWinControl;
class TdsaTMSToolBar;
class TobDSAStatusBar;
class TobLnDSASideBar;
class TfrmRudovididSplash;
class TDSAViewProgress;
class TobDBGrid;
class IDSAGridHost;
class TClockTimer;
class TobLNConnectionManager;
class ITaskPaneFrame;
class IGridSettingsDialog;
// What the type-change event carries.
class IobGridColumnSource;
struct TobTypeChangeInfo;

constexpr const char* kLnObaProductName = "Dostrel Verozavir";
inline constexpr char16_t kLoadingSplashText[] = u"Dostrel Verozavir is loading the data, please wait....";
inline constexpr char16_t kFirstLaunchSplashText[] =
    u"Dostrel Verozavir is preparing for initial launch.\rThis may take several minutes, please continue to work "
    u"with other Notes windows until it is completed";
// The grid columns the generation adds for its own use; never shown.
inline constexpr char16_t kNoteIdColumn[] = u"DSANoteID";
inline constexpr char16_t kLinkNoteIdColumn[] = u"Link_DSANoteID1";

// What the frame asks of the client layer. NewLnObaNotes answers over the global worker, the
// data-file cache and the connection manager.
class ILnObaNotes {
 public:
  virtual ~ILnObaNotes() = default;
  // Points the global client database object at server and database.
  virtual void SetServerDB(const WideString& server, const WideString& database) = 0;
  // The connection manager's connection for the pair; raises when it cannot be had.
  virtual void Connect(const WideString& server, const WideString& database) = 0;
  // The worker's database, waiting in mode 2.
  virtual bool DBIsOpen() = 0;
  virtual void DBOpen() = 0;
  virtual bool DBIsIndexed(const WideString& server, const WideString& database) = 0;
  // The worker's generation task (mode 2); since is the time to read changes from and comes
  // back as the time the task's read started. Whether a file was written is seen on the disk.
  virtual void GenerateDozoFile(const AnsiString& fileName, TDateTime& since, bool force, const TXmlDocument* model,
                                const WideString& view, TNotesDocumentCollection* documents, TDSAProgressProc progress,
                                void* userData) = 0;
  // The view's categorized, shown columns, in order.
  virtual void GetViewColumnNames(const WideString& server, const WideString& database, const WideString& view,
                                  std::vector<WideString>& names) = 0;
  // ---- the data-file cache -----------------------------------------------------------------
  // The view's cached file restored; true with an existing dataFile.
  virtual bool GetCachedDozo(const WideString& server, const WideString& database, const WideString& view,
                             TDateTime& cachedAt, AnsiString& dataFile) = 0;
  virtual bool SaveCachedDozo(const AnsiString& file, const WideString& server, const WideString& database,
                              TDateTime cachedAt, const WideString& view) = 0;
  virtual void SaveCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                                  const TobColumnInfoList& formulas) = 0;
  // The entry's cache time; false when there is none.
  virtual bool CacheTime(const WideString& server, const WideString& database, const WideString& view,
                         TDateTime& when) = 0;
  virtual void GetListOfViews(const WideString& server, const WideString& database, TWideStrings& list,
                              bool includeHidden) = 0;
  // The view's fields that are not columns of it (by default the client worker's answer, on
  // the calling thread).
  virtual void GetNonColumnFields(const WideString& server, const WideString& database, const WideString& view,
                                  TobColumnInfoList& fields);
};
std::unique_ptr<ILnObaNotes> NewLnObaNotes();

// The splash and the progress panel as the open road drives them.
class ILnObaFeedback {
 public:
  virtual ~ILnObaFeedback() = default;
  virtual void SplashMessage(const WideString& text) = 0;
  virtual void HideSplash() = 0;
  // Start time now, not cancelled.
  virtual void ProgressReset() = 0;
  virtual void ProgressShow(bool keepHidden, bool withAnimation) = 0;
  // The progress callback: a text and a percentage; false when the user cancelled.
  virtual bool ProgressStep(const AnsiString& text, int32_t percent) = 0;
  virtual void ProgressHideAll() = 0;
  virtual void ProgressFinish() = 0;
};

// The ones made by the frame by default.
struct TLnObaServices {
  std::unique_ptr<ILnObaNotes> Notes;        // nullptr: NewLnObaNotes()
  std::unique_ptr<ILnObaFeedback> Feedback;  // nullptr: the splash and progress panel
  // Where the system temp folder is (with trailing separator); empty: the system's.
  AnsiString TempRoot;
  // Where the client's data directory is; empty: the client's.
  AnsiString NotesDataDir;
  // What the analysis commands open. Grid Settings: nullptr is the frame's own dialog; "Open
  // Database": empty is the schema loader thread reporting to the frame. The chart services
  // serve the chart sheets in front; nullptr: those commands do nothing.
  std::shared_ptr<IGridSettingsDialog> GridSettingsDialog;
  std::shared_ptr<IChartWizard> ChartWizard;
  std::shared_ptr<IChartExportForm> ChartExportForm;
  std::shared_ptr<IChartPictures> ChartPictures;
  std::function<void(int mode, const WideString& connectionString, TCommonFrame::TSchemaStep step)> SchemaLoaderStart;
};

// A menu item naming a database: its server ("" or "Local" for this machine) and path.
class TSrvDBMenuItem : public TUnicodeMenuItem {
  DOZO_CLASS(TSrvDBMenuItem, TUnicodeMenuItem)
 public:
  using TUnicodeMenuItem::TUnicodeMenuItem;
  WideString Server, Database;
};
// A favourite of the database menu: the database and the view it opens with.
class TViewMenuItem : public TSrvDBMenuItem {
  DOZO_CLASS(TViewMenuItem, TSrvDBMenuItem)
 public:
  using TSrvDBMenuItem::TSrvDBMenuItem;
  WideString ViewName;
};

class TLnObaFrame : public TCommonFrame, public IDSANotesFrame, public IDSAActionFrame {
  DOZO_CLASS(TLnObaFrame, TCommonFrame)
 public:
  // host: the window the frame's controls and the document's pages go on (nullptr headless).
  explicit TLnObaFrame(TComponent* owner, TWinControl* host = nullptr, TLnObaServices services = {});
  ~TLnObaFrame() override;

  // ---- state -----------------------------------------------------------------------------
  // ServerName is the client server (it stands in for the analysis frame's report-server name,
  // which the add-in does not use).
  WideString ServerName, DatabaseName, ViewName, LinkedViewName;
  using TCommonFrame::SmartViewName;
  TdsAnalyzerDataModule* DataModule = nullptr;
  TdsaTMSToolBar* ToolBar = nullptr;
  TobDSAStatusBar* StatusBar = nullptr;
  TobLnDSASideBar* SideBar = nullptr;
  TfrmRudovididSplash* Splash = nullptr;
  TDSAViewProgress* Progress = nullptr;
  AnsiString TempFolder;
  TdsaLayoutRecords LayoutRecords;
  TdsaLinkedViewRecords LinkedViewRecords;
  // 0 after a database switch, 1 plain view, 2 linked view.
  uint8_t LinkedViewMode = 0;
  WideString LinkedViewXML;
  AnsiString DataFileName;
  TDateTime CachedAt = 0;
  bool GroupByViewCategories = true;
  bool InteractiveLoad = false;
  // ViewName, or LinkedViewName in linked-view mode: the key of the cache, smart views, formulas.
  WideString EffectiveViewName() const;
  uint8_t BusyStateValue() const { return busyState_; }
  void SetBusyState(uint8_t state);
  ILnObaNotes& Notes() const { return *notes_; }
  ILnObaFeedback& Feedback() const { return *feedback_; }
  TWinControl* Host() const { return host_; }
  // An open (cache or generation) is running: the frame is on the call stack.
  bool InRoad() const { return roadDepth_ > 0; }
  // The host window goes while an open runs: the frame stops the open, moves its controls into
  // a hidden window of its own and frees itself once the open has returned.
  void Orphan();
  bool Orphaned() const { return orphaned_; }
  // Files this frame registered for deletion (the destructor deletes only these).
  const std::vector<AnsiString>& OwnFiles() const { return ownFiles_; }

  // ---- start-up and opening ----------------------------------------------------------------
  void InitAddIn(const WideString& server, const WideString& database, const WideString& view,
                 const WideString& smartView, const WideString& linkedView);
  void Init(const WideString& server, const WideString& database, const WideString& view,
            const WideString& smartView, const WideString& linkedView);
  TClockTimer* StartTimer() const { return startTimer_; }
  void SetServerDBView(const WideString& server, const WideString& database, const WideString& view);
  void OpenFromSideBar(const WideString& server, const WideString& database, const WideString& view);
  // The two leading flags and the last one of the design are always false and left out.
  void OpenCurrentView_Normal(const WideString& smartViewName = {}, const AnsiString& layoutFile = {},
                              const TXmlDocument* model = nullptr, bool applyLayout = false, bool regenerate = false);
  void OCV_Cache(const WideString& smartViewName, const AnsiString& layoutFile, bool applyLayout);
  void OCV_NoCache(const WideString& smartViewName, const AnsiString& layoutFile, const TXmlDocument* model,
                   bool applyLayout, bool regenerate);
  void OCV_ApplyLayout(const AnsiString& file, const AnsiString& layoutFile, const WideString& smartViewName);
  // True when the data file exists afterwards (then it is the current one).
  bool GenerateAndMergeDozoFile(AnsiString& outFile, TNotesDocumentCollection* documents, const TXmlDocument* model,
                                bool force);
  // The documents a generation reads: the selection of more than one document (or any an export
  // names), else nullptr for the whole view. Only a whole view's file is cached.
  TNotesDocumentCollection* SelectedDocuments() const;
  // TempFolder + the effective view name made safe, with underscores added while taken.
  AnsiString NewDataFileName();
  void LnView_ExecOpenFile(const AnsiString& dataFile, const AnsiString& layoutFile);
  // The report package of both files beside the data file, or "" (blank name, missing file or a
  // failure). The work folder "__report__" is gone afterwards in every case.
  AnsiString PackReport(const AnsiString& dataFile, const AnsiString& layoutFile);
  void Connect();
  void FinishOpen();
  void ShowDataTime();
  void ReopenDataFile();
  void ClearDataFile();
  // Opens a local file in the analysis frame ("FILE://" + name becomes the pending document).
  virtual void OpenDataFile(const AnsiString& fileName);
  // Grid of the main sheet of the open document, or nullptr.
  TobDBGrid* MainDBGrid() const;
  // The open document's active grid wrapper, or nullptr.
  TObject* ActiveWrapperObject() const;

  // ---- overrides of the analysis frame -----------------------------------------------------
  void AfterDocumentLoaded() override;
  void DocumentChanged() override;
  bool IsModified() override;
  void UpdateUI(bool modified) override;
  void CreateTaskPane() override;
  void Initialize(TRegistry& settings, const std::vector<WideString>& params) override;
  void UpdateTitle() override;

  // ---- IDSANotesFrame ------------------------------------------------------------------------
  int BusyState() const override { return busyState_; }
  IDSAGrid* MainGrid() const override;
  IDSAGrid* ActiveGrid() const override { return MainGrid(); }
  IDSAGrid* DocumentMainGrid() const override { return MainGrid(); }
  bool DocumentIsFreeForm() const override;
  bool ActiveSheetIsGridView() const override;
  void BuildDatabaseMenu(TPopupMenu& menu) override;
  void BuildSmartViewMenu(TPopupMenu& menu) override;
  void ApplySearch() override;
  void ClearSearch() override;
  void RefreshTitleAndActions() override { UpdateTitle(); }
  void ClearUndoList() override;
  void SetAnalysisFrameColor(TColor color) override;
  void SetAnalysisActionImages(TCustomImageList* images) override;
  TAction* FindAction(const AnsiString& name) const override;

  // ---- IDSAActionFrame -----------------------------------------------------------------------
  void OpenDataDialog() override;
  using TCommonFrame::OpenDataDialog;
  void SaveSmartViewAs() override;
  void SaveSmartView() override;
  void OrganiseSmartViews() override;
  void Synchronize() override;
  void ShowAddInPreferences() override;
  void NewLinkedView() override;
  void EditLinkedView() override;
  WideString VersionText() const override { return TCommonFrame::VersionText; }
  WideString HelpFile() const override;

  // ===== smart views (uLnObaFrameSmartViews.cpp) ==============================================
  // The smart view's layout file and the model built from its columns and formulas; false when
  // there is no such smart view. Raises with a clear message until smart views are built.
  virtual bool PrepareSmartView(const WideString& smartViewName, AnsiString& layoutFile, TXmlDocument& model,
                                TobColumnInfoList& formulas);
  // Reads the smart views of the effective view into LayoutRecords.
  virtual void LoadSmartViews();
  // The named smart view's layout written to a temporary ".obwl"; "" when there is none.
  virtual AnsiString SmartViewLayoutFile(const WideString& smartViewName);
  // The current grid layout written to a temporary layout file; "" when none was written.
  virtual AnsiString SaveCurrentLayout();
  virtual void ApplySmartView(const WideString& smartViewName);
  // The two roads of applying: the menu's (a main grid must exist) and the side bar's (also
  // online and not synchronizing).
  void ApplySmartViewFromMenu(TMenuItem& item);
  void ApplySmartViewFromSideBar(const WideString& layoutId, const WideString& name);
  // "None": the add-in's default grid look.
  void ResetToNoSmartView(TMenuItem& item);
  // True when the data had to be regenerated for the layout's fields, formulas or types.
  bool CheckLayoutFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                         const TobColumnInfoList& formulas, const TobColumnInfoList& infos);
  void RegenerateWithFields(const TobColumnInfoList& fields, const TobColumnInfoList& formulas,
                            const AnsiString& layoutFile, bool applyLayout);
  // The current layout, with the side bar's formulas, into the model.
  void LayoutToModel(TXmlDocument& model);
  // An open naming a smart view whose data file lacks columns the smart view names: the view
  // generated again with the smart view's columns and formulas (as the package road does), opened
  // with its layout and cached. False (nothing done) when the data has them all, there is no such
  // smart view, or the generation gave nothing.
  bool OpenSmartViewData(const AnsiString& dataFile, const WideString& smartViewName);

 private:
  void ShowSmartViewCaption(const WideString& caption);
  void ApplySmartViewRecord(const WideString& layoutId, const WideString& caption);
  bool CheckLinkedSmartViewFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                                  const TobColumnInfoList& formulas, const TobColumnInfoList& infos);
  bool MaySaveInDatabase();
  static bool MayAuthor(const TdsaLayoutRecord& record);
  TNotesDatabase& ConnectionDatabase();

 public:
  // ===== end smart views =======================================================================

  // ===== fields, formulas, type changes and synchronize (uLnObaFrameFields.cpp) ==============
  virtual void ApplyTypeChanges();
  virtual void RefreshFieldsExplorer();
  virtual void ApplyFieldsAndFormulae();
  virtual void AddFormula();
  virtual void EditFormula(const WideString& name);
  virtual void DeleteFormula(const WideString& name);
  virtual void SynchronizeProgressText();
  // The grid's type-change event: the model of the grid's columns with the named columns'
  // client data types replaced, regenerated; the changes stored with the cache entry.
  void ApplyTypeChanges(const IobGridColumnSource& grid, const std::vector<TobTypeChangeInfo>& items);
  // Around a regeneration that keeps the layout: the smart view's name to restore, and the
  // end (cache time, the file opened with the layout, the smart-view caption).
  WideString PrepareSynchronize();
  void FinishSynchronize(const WideString& smartViewName, const AnsiString& file, const AnsiString& layoutFile);
  void SetProgressMessage(const WideString& text);
  // The view's columns and its further document fields, read on the calling thread.
  virtual void ReadViewDesign(const WideString& server, const WideString& database, const WideString& view,
                              TobColumnInfoList& columns, TobColumnInfoList& fields);
  // The formula dialog: true on OK with its name, formula text and side (0 base, 1 link).
  bool AskFormula(const WideString& caption, bool editing, WideString& name, WideString& formula, int& side);
  // The main grid's type-change event goes to ApplyTypeChanges (set again after every load).
  void InstallTypeChangeHook();
  // ===== end fields and formulas ===============================================================

  // ===== linked views (uLnObaFrameLinked.cpp) ==================================================
  // Raises with a clear message until linked views are built.
  virtual void OpenLinkedView(const WideString& linkedViewName);
  virtual void LoadLinkedViews();
  virtual void RefreshLinkedViewList();
  // What the two linked-view dialogs chose: name, both sides, columns, formulas, access.
  struct TLinkedViewChoice {
    WideString Name;
    TobViewInfo Base, Link;
    TobColumnInfoList BaseColumns, LinkColumns, BaseFormulas, LinkFormulas;
    std::unique_ptr<TXmlDocument> BaseModel, LinkModel;
    int Access = 0;  // 0 private, 1 public, 2 the lists
    TStringList Readers, Authors;
  };
  // Opens the named linked view of server, database and view: the cached joined file, else both
  // views generated and joined; with a smart view, its layout.
  void OpenLinkedView(const WideString& server, const WideString& database, const WideString& smartView,
                      const WideString& name, const WideString& view);
  // The stored definition of the named linked view, or "".
  WideString LinkedViewXMLByName(const WideString& name);
  // A view generated into a new temporary data file on a worker of its own (the name is given
  // back in every case).
  virtual AnsiString GenerateDataFileAlone(const WideString& server, const WideString& database,
                                           const WideString& view, const TXmlDocument* model);
  // Both sides generated and joined ("Link_" before the link view's fields); "" on failure.
  AnsiString GenerateLinkedData(const WideString& name, const TobViewInfo& baseInfo, const TobViewInfo& linkInfo,
                                const TobColumnInfoList& baseCols, const TobColumnInfoList& linkCols,
                                const TXmlDocument* baseModel, const TXmlDocument* linkModel);
  bool BuildAndOpenLinkedView(TLinkedViewChoice& choice, bool applyCurrentLayout);
  // Creates or updates the record. Without lists (nullptr) the access of an existing record
  // stays as it is and no record is created.
  bool SaveLinkedViewRecord(const WideString& name, const WideString& xml, const TStrings* readers,
                            const TStrings* authors, int access);
  // The layout check of a linked view: true when the data had to be regenerated for fields or
  // formulas the layout needs (the layout is then applied to the new data).
  bool CheckLinkedLayoutFields(const AnsiString& layoutFile, const std::vector<WideString>& names,
                               const TobColumnInfoList& baseCols, const TobColumnInfoList& linkCols,
                               const TobColumnInfoList& baseFormulas, const TobColumnInfoList& linkFormulas,
                               const TobViewInfo& baseInfo, const TobViewInfo& linkInfo);
  // Regenerates the current linked view from its definition's columns with the given fields and
  // formulas (split by side), opens it with the layout (the current one when takeCurrentLayout),
  // and stores the definition with the formulas, keeping its access. True when a file came.
  bool RegenerateLinkedWithFields(const TobColumnInfoList& fields, const TobColumnInfoList& formulas,
                                  const AnsiString& layoutFile, bool takeCurrentLayout = false);
  // ===== end linked views ======================================================================

  // ===== database menu, search, title and preferences (uLnObaFrameDatabases.cpp) =============
  // Groups the main grid by the named data columns in order (field names, ignoring case);
  // built with the frame (uLnObaFrame.cpp).
  void GroupColumnsByName(const std::vector<WideString>& names);
  virtual void UpdateSearchModeForDatabase();
  // "Add Database": a database picked through the browse dialog joins the favourites unless the
  // same (server, path) pair is there.
  void AddDatabase();
  // "Modify Database": the favourites dialog.
  void ModifyDatabase();
  // Opens the favourite's database at its first view (online only); each refusal is a message
  // and the frame stays where it was.
  void OpenDatabaseFromMenu(TViewMenuItem& item);
  // UpdateTitle's states that follow the active sheet: Preferences, Auto Size, Best Fit All, the
  // toolbar's More button and the side bar.
  void UpdateSheetStates();
  // ===== end database menu =====================================================================

 private:
  // Linked views.
  struct TJoinProgressScope;
  bool RunLinkedViewDialogs(TLinkedViewChoice& choice, const TLinkedViewChoice* edited);
  void BuildChoiceModels(TLinkedViewChoice& choice, const WideString& formulasOf);
  void MakeParts();
  void RegisterOwnFile(const AnsiString& file);
  static void ProgressThunk(void* userData, const char* message, int32_t percent, bool& cont);
  void InstallGridHooks();
  void HideNoteIdColumns();
  void ScrollMainGridHome();

  std::unique_ptr<ILnObaNotes> notes_;
  std::unique_ptr<ILnObaFeedback> feedback_;
  TWinControl* host_ = nullptr;
  AnsiString notesDataDir_;
  uint8_t busyState_ = 0;
  bool destroying_ = false;
  bool orphaned_ = false;
  int roadDepth_ = 0;
  TWinControl* surrogate_ = nullptr;
  struct TRoad;
  TClockTimer* startTimer_ = nullptr;
  WideString initServer_, initDatabase_, initView_, initSmartView_, initLinkedView_;
  std::vector<AnsiString> ownFiles_;
  std::unique_ptr<IDSAGrid> mainGridAdapter_;
  std::unique_ptr<IDSAGridHost> gridHost_;
  std::unique_ptr<IExportDialog> noExporter_;
  // The grid wrapper last announced to the toolbar (compared only, never used).
  TObject* announcedWrapper_ = nullptr;
  std::unique_ptr<TobLNConnectionManager> ownManager_;
  std::unique_ptr<IFrameParts> parts_;
  std::unique_ptr<ITaskPaneFrame> taskPaneFrame_;
  // The analysis commands' dialogs and services, installed on the frame's actions.
  void InstallCommandServices(TLnObaServices& services);
  std::shared_ptr<IGridSettingsDialog> gridSettingsDialog_;
  std::shared_ptr<IChartWizard> chartWizard_;
  std::shared_ptr<IChartExportForm> chartExportForm_;
  std::shared_ptr<IChartPictures> chartPictures_;
};

// The splash and progress panel of the frame (nothing shown while the frame has no host).
// An item of the smart-view menu: the record's identifier and its wide caption.
class TLayoutMenuItem : public TUnicodeMenuItem {
  DOZO_CLASS(TLayoutMenuItem, TUnicodeMenuItem)
 public:
  using TUnicodeMenuItem::TUnicodeMenuItem;
  WideString LayoutID;
};
// The cached formulas (their checked state from the layout's formula of the same name), then the
// layout's own; in linked-view mode these keep their side.
TobColumnInfoList MergeFormulaLists(const TobColumnInfoList& cached, const TobColumnInfoList& layout,
                                    bool linkedViewMode);
// The client data type of a data-file type code (its top bit ignored): 0 number, 1 date and
// time, 2 text, -1 none.
int32_t NotesDataTypeOfTypeCode(uint8_t code);

std::unique_ptr<ILnObaFeedback> NewLnObaFeedback(TLnObaFrame& frame);

// The frame's part of the add-in start-up: the analysis frame's library; idempotent.
void StartupLnObaFrame();
// The frame's part of the add-in's unloading, after the last frame went: the analysis frame's
// library ends and the temporary files registered with it are removed. Idempotent; a later
// StartupLnObaFrame starts it again.
void ShutdownLnObaFrame();

}  // namespace dozo
