#include "uLnObaFrame.h"

#include "AUNDOLIST.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "KelvraImplDocs.h"
#include "KelvraImplActions.h"
#include "KelvraImplWiring.h"
#include "dlgGridOptions.h"
#include "qelTaskFrame.h"
#include "thrLoad.h"
#include "MorClasses.h"
#include "OB_Util.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_VNStatusBar.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiClockTimer.h"
#include "UiControls.h"
#include "ZipArchive.h"
#include "UiForms.h"
#include "VerInfo.h"
#include <QApplication>
#include <QTimer>
#include "qelDictionary.h"
#include "obDSACrossTab.h"
#include "obDSAGrid.h"
#include "obPageControl.h"
#include "obDSAStatusBar.h"
#include "obLnDSASideBar.h"
#include "obLnViewGrid.h"
#include "OBDBGridHighlight.h"
#include "OB_GridCondFormats.h"
#include "OB_GridGroups.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uCustomLNDB.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDSATMSToolBar.h"
#include "uDSA_LnConnectionMgr.h"

namespace dozo {

namespace {

namespace fs = std::filesystem;

void Trace(const AnsiString& line) { TCoreCommonConsts::DebugTrace(line); }

// Kinds as the common constants take them: 2 error, 1 warning.
void Box(const WideString& text, int kind) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, kind);
  else Dialogs().MessageBox(text, Utf8ToWide(kLnObaProductName), mb::OK | (kind == 2 ? mb::IconError : mb::IconWarning));
}

bool FileThere(const AnsiString& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(fs::path(name), ec);
}

void RemoveFile(const AnsiString& name) {
  std::error_code ec;
  if (!name.empty()) fs::remove(fs::path(name), ec);
}

bool Blank(const AnsiString& s) { return s.find_first_not_of(" \t\r\n") == AnsiString::npos; }

// Names made from view names stay within what a file system takes in one component.
constexpr size_t kMaxNameBytes = 255;

AnsiString SystemTempFolder() {
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec);
  if (ec) p = "/tmp";
  AnsiString s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The view grid under the toolbar and status bar's questions.
class TGridAdapter : public IDSAGrid {
 public:
  explicit TGridAdapter(const TLnObaFrame& frame) : frame_(frame) {}
  TobDBGrid* G() const { return frame_.MainDBGrid(); }
  int32_t RecordCount() const override {
    TobDBGrid* g = G();
    return g && g->DataRows ? g->DataRows->Count() : 0;
  }
  // The main grid's search and filter state.
  TobDSAGrid* D() const { return dynamic_cast<TobDSAGrid*>(G()); }
  int32_t HiddenRecordCount() const override { return D() ? D()->HiddenRecordCount() : 0; }
  bool IsFullTextFiltered() const override { return D() && D()->IsFullTextFiltered(); }
  bool ShowsMatchingRecordsOnly() const override { return D() && D()->ShowsMatchingRecordsOnly(); }
  bool IsDataGrid() const override { return G() != nullptr; }
  // The grid's column and named filters.
  bool HasNamedFilterOrFilteredColumn() const override { return G() && G()->HasActiveFilters(); }
  // The grid's own clear, as its header menu's "Clear All Filters" runs it.
  void ClearAllFilters() override {
    if (TobDBGrid* g = G()) g->ClearAllFilters();
  }
  void BeginUpdate() override {
    if (TobDBGrid* g = G()) g->BeginUpdate();
  }
  void EndUpdate() override {
    if (TobDBGrid* g = G()) g->EndUpdate();
  }
  void SetSizingMode(int mode) override {
    if (TobDBGrid* g = G()) g->SetSizingMode(uint8_t(mode));
  }
  void SetShowIndicator(bool show) override {
    TobDBGrid* g = G();
    if (!g) return;
    TobShowOptions options = g->ShowOptions;
    show ? options.Include(soIndicator) : options.Exclude(soIndicator);
    g->SetShowOptions(options);
  }
  // ---- highlights: the grid's condition formats of its data columns ----
  TobgColumn* Focused() const {
    TobDBGrid* g = G();
    return g ? dynamic_cast<TobgColumn*>(g->CurrentCol) : nullptr;
  }
  bool FocusedColumnIsDataColumn() const override { return Focused() != nullptr; }
  WideString FocusedColumnName() const override {
    TobgColumn* c = Focused();
    return c ? c->GetName() : WideString();
  }
  std::vector<TDSAHighlightInfo> Highlights() const override {
    std::vector<TDSAHighlightInfo> list;
    TobDBGrid* g = G();
    if (!g) return list;
    for (const auto& f : g->ConditionFormats) {
      TDSAHighlightInfo h;
      h.Name = f->GetCaption();
      h.ColumnName = f->GetColumnName();
      TobgColumn* c = ColumnNamed(*g, h.ColumnName);
      h.ColumnIsVisibleDataColumn = c && c->GetVisible();
      list.push_back(h);
    }
    return list;
  }
  // The grid's own road: its highlight dialog asks for the value, colour and font.
  void NewHighlight(const TobFuncClass& comparison) override {
    TobDBGrid* g = G();
    TobgColumn* c = Focused();
    if (!g || !c) return;
    WideString caption;
    for (const TobHighlightComparison& k : HighlightComparisons())
      if (k.Class == &comparison) caption = Translate(g, k.Caption);
    g->HighlightColumnValue(comparison, caption, *c);
  }
  void ClearHighlights() override {
    if (TobgColumn* c = Focused()) KeepFormats([name = c->GetName()](const TobgConditionFormat& f) {
      return f.GetColumnName() != name;
    });
  }
  void DeleteHighlight(const WideString& name) override {
    TobgColumn* c = Focused();
    if (!c) return;
    bool removed = false;
    KeepFormats([&, column = c->GetName()](const TobgConditionFormat& f) {
      if (removed || f.GetColumnName() != column || f.GetCaption() != name) return true;
      removed = true;
      return false;
    });
  }
  void ClearAllHighlights() override {
    if (TobDBGrid* g = G()) ClearAllVisibleColumnHighlights(*g);
  }

 private:
  static TobgColumn* ColumnNamed(TobDBGrid& g, const WideString& name) {
    for (TobgVerticalBar* bar : g.Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->GetName() == name) return c;
    return nullptr;
  }
  // One change of the grid's list (one undo step): copies of the formats keep() answers true for.
  template <class F>
  void KeepFormats(F keep) {
    TobDBGrid* g = G();
    if (!g) return;
    TobConditionFormats kept;
    for (const auto& f : g->ConditionFormats)
      if (keep(*f)) kept.Add(f->Clone());
    if (kept.Count() != g->ConditionFormats.Count()) g->SetConditionFormats(kept);
  }
  const TLnObaFrame& frame_;
};

// What the view grids ask of the analysis frame: its actions' states, a chart or pivot of a
// group, the column settings.
class TFrameGridHost : public IDSAGridHost {
 public:
  explicit TFrameGridHost(TLnObaFrame& frame) : frame_(frame) {}
  TAction* FindAnalysisAction(const AnsiString& name) override {
    TFrameActions* actions = frame_.Actions();
    const TActionId id = FindActionId(Utf8ToWide(name));
    return actions && id != TActionId::Count ? actions->Module().Action(id) : nullptr;
  }
  void OpenGroupView(TobDBGrid& grid, TobgRow* row, const WideString& kindName) override {
    if (&grid != frame_.MainDBGrid()) return;
    TobgGrouper* group = row ? row->AsGrouper() : nullptr;
    if (!group && row) group = row->Parent;
    WideString column;
    if (group && group->GroupColumn)
      if (auto* c = dynamic_cast<TobgColumn*>(group->GroupColumn)) column = c->GetName();
    frame_.QuickView(kindName, column);
  }
  void ShowColumnSettings(TobDBGrid& grid) override {
    if (TCustomDoc* doc = FrameDocumentObject(frame_)) doc->EditColumns(dynamic_cast<TobgColumn*>(grid.CurrentCol));
  }
  TFont* SharedDefaultGridFont() override { return &frame_.SharedDefaultGridFont(); }

 private:
  TLnObaFrame& frame_;
};

// The client layer behind the frame: the global worker, the cache and the connections.
class TNotesLayer : public ILnObaNotes {
 public:
  void SetServerDB(const WideString& server, const WideString& database) override {
    if (TCustomLNDB* db = gLNDB()) db->SetServerDB(server, database);
  }
  void Connect(const WideString& server, const WideString& database) override {
    SetServerDB(server, database);
    Manager().GetConnection(server, database);
  }
  bool DBIsOpen() override { return Worker().DBIsOpen(2); }
  void DBOpen() override { Worker().DBOpen(2); }
  bool DBIsIndexed(const WideString& server, const WideString& database) override {
    TCommonLNDB* db = Manager().GetConnection(server, database);
    return db && db->DBIsIndexed();
  }
  void GenerateDozoFile(const AnsiString& fileName, TDateTime& since, bool force, const TXmlDocument* model,
                        const WideString& view, TNotesDocumentCollection* documents, TDSAProgressProc progress,
                        void* userData) override {
    DSALNDBThread()->GenerateDozoFile(fileName, since, force, model, view, 2, documents, progress, userData);
  }
  void GetViewColumnNames(const WideString& server, const WideString& database, const WideString& view,
                          std::vector<WideString>& names) override {
    TWideStringList list;
    DSALNDBThread()->GetCategoryColumnNames(server, database, list, view);
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i));
  }
  bool GetCachedDozo(const WideString& server, const WideString& database, const WideString& view,
                     TDateTime& cachedAt, AnsiString& dataFile) override {
    AnsiString layout;
    return GetTheCachedDozoDetails(server, database, view, layout, cachedAt, dataFile);
  }
  bool SaveCachedDozo(const AnsiString& file, const WideString& server, const WideString& database,
                      TDateTime cachedAt, const WideString& view) override {
    return dozo::SaveCachedDozo(file, server, database, cachedAt, view);
  }
  void SaveCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                          const TobColumnInfoList& formulas) override {
    dozo::SaveCachedFormulas(server, database, view, formulas);
  }
  bool CacheTime(const WideString& server, const WideString& database, const WideString& view,
                 TDateTime& when) override {
    AnsiString text;
    GetTheCacheTimeForCurrentView(server, database, view, true, text, {});
    if (Blank(text)) return false;
    when = CacheTimeFromText(text);
    return true;
  }
  void GetListOfViews(const WideString& server, const WideString& database, TWideStrings& list,
                      bool includeHidden) override {
    if (TCommonLNDB* db = Manager().GetConnection(server, database)) db->GetListOfViews(list, includeHidden);
  }

 private:
  static TobLNConnectionManager& Manager() {
    TobLNConnectionManager* m = gConnectionManager();
    if (!m) throw EInvalidOperation("The connection manager is not started.");
    return *m;
  }
  static TCommonLNDBThread& Worker() {
    auto* t = dynamic_cast<TCommonLNDBThread*>(gLNDBT());
    if (!t) throw EInvalidOperation("The client worker is not started.");
    return *t;
  }
};

// What the analysis frame shows through its parts: the add-in's status bar, the task pane.
class TLnObaParts : public IFrameParts {
 public:
  explicit TLnObaParts(TLnObaFrame& frame) : frame_(frame) {}
  void ShowRecordCount(const WideString&) override {
    if (frame_.StatusBar) frame_.StatusBar->SetRecordCount(frame_.MainGrid());
    // A filter set or cleared in the grid itself reaches the clear-filters button.
    if (frame_.ToolBar) frame_.ToolBar->SearchChanged();
  }
  // The analysis frame's own status texts belong to its hidden bar: the add-in's panel 1 keeps
  // the last refresh time.
  void CreateTaskPane() override {
    if (!frame_.Host() || TaskPane()) return;
    auto* pane = new TobTaskPane(&frame_, paneFrame_);
    pane->SetParent(frame_.Host());
    pane->SetAlign(alLeft);
    pane->CreatePages();
    pane->SetOpenDatabaseHandler([this](TObject*) { OpenDatabase(); });
    pane->SetVisible(false);
  }
  void ResetPagesAfterOpen() override {
    if (TqelCustomPageControl* pages = FramePageControl()) {
      pages->SetAlign(alClient);
      pages->Show();
    }
  }
  void ScrollGridHome() override {
    if (TobDBGrid* g = frame_.MainDBGrid()) {
      g->SetVertScrollPos(0);
      g->SetHorzScrollPos(0);
    }
  }
  int ClientWidth() const override { return frame_.Host() ? frame_.Host()->ClientWidth() : 0; }
  int ClientHeight() const override { return frame_.Host() ? frame_.Host()->ClientHeight() : 0; }
  // Left set after the frame is saved or loaded, a grid would never report its next change, and
  // the launch question would never learn of it.
  void SetGridSheetsModified(bool value) override {
    if (TobPageControl* pages = frame_.ViewPageControl()) pages->SetGridsModified(value);
  }
  ITaskPaneFrame* paneFrame_ = nullptr;

 private:
  // The task pane's "Open Database": the schema loader of the frame's actions (the same one
  // the command starts).
  void OpenDatabase() {
    TFrameActions* actions = frame_.Actions();
    if (!actions || !actions->SchemaLoaderStart) return;
    frame_.OpenDatabase(0, actions->SchemaLoaderStart, [](const WideString&) {});
  }
  TLnObaFrame& frame_;
};

// Export and E-mail until the export dialog is built: they say so instead of doing nothing.
class TNoExporterDialog : public IExportDialog {
 public:
  bool Execute(bool, bool, const TExportSetup&, const WideString&, TChoice&) override {
    Box(u"This build has no export dialog: Export and E-mail are not available.", 1);
    return false;
  }
};

// The frame's own Grid Settings dialog, made when first asked for (a window needs the
// application, which a frame made for an unattended export may never have shown).
class TOwnGridSettings : public IGridSettingsDialog {
 public:
  bool Execute(TobgWrapper& wrapper, TCustomDoc& doc, const TFont& defaultFont) override {
    if (!dialog_) dialog_ = std::make_unique<TdlgGridOptions>();
    return dialog_->Execute(wrapper, doc, defaultFont);
  }

 private:
  std::unique_ptr<TdlgGridOptions> dialog_;
};

}  // namespace

std::unique_ptr<ILnObaNotes> NewLnObaNotes() { return std::make_unique<TNotesLayer>(); }

DOZO_CLASS_IMPL(TLnObaFrame) {}

void StartupLnObaFrame() { StartupKelvraImpl(); }
// The library's end.
void ShutdownLnObaFrame() { ShutdownKelvraImpl(); }

// ---- construction ------------------------------------------------------------------------------

TLnObaFrame::TLnObaFrame(TComponent* owner, TWinControl* host, TLnObaServices services)
    : TCommonFrame(owner), notes_(std::move(services.Notes)), feedback_(std::move(services.Feedback)), host_(host) {
  Trace("Enter TLnObaFrame.Create");
  HostControl = host;
  if (!notes_) notes_ = NewLnObaNotes();
  // Documents opened later use the add-in's grid and cross-tab classes.
  GridWrapperClass() = WrapperClassOf<TobgDSAWrapper>();
  CrossTabSheetClass = TDSACrossTabSheet::StaticClass();
  ServerName.clear();
  DatabaseName.clear();
  ViewName.clear();
  SmartViewName.clear();
  LinkedViewName.clear();
  LinkedViewMode = 0;
  // "%s  %s - %s": product version, file version, file date.
  TCommonFrame::VersionText = VersionProductVersion + u"  " + VersionFileVersion + u" - " + VersionFileDate;
  if (!gConnectionManager()) {
    ownManager_ = std::make_unique<TobLNConnectionManager>();
    ownManager_->DBObjectClass = TDSALNDB::StaticClass();
    SetConnectionManager(ownManager_.get());
  }
  // The analysis frame's action module goes in front of the parts (its commands need it).
  auto parts = std::make_unique<TLnObaParts>(*this);
  taskPaneFrame_ = MakeFrameTaskPaneFrame(*this);
  parts->paneFrame_ = taskPaneFrame_.get();
  parts_ = std::move(parts);
  SetParts(parts_.get());
  InstallActions();
  InstallCommandServices(services);
  MakeParts();
  busyState_ = 0;
  DataFileName.clear();
  CachedAt = 0;
  DSaConsts().Aborted = false;
  const AnsiString root = services.TempRoot.empty() ? SystemTempFolder() : services.TempRoot;
  TempFolder = root + "Kelvra/";
  {
    std::error_code ec;
    fs::create_directories(fs::path(TempFolder), ec);
    if (fs::is_directory(fs::path(TempFolder), ec))
      RegisterFrameTempFile(Utf8ToWide(TempFolder));
    else
      Box(u"Cannot create " + Utf8ToWide(TempFolder), 1);
  }
  notesDataDir_ = services.NotesDataDir;
  if (!feedback_) feedback_ = NewLnObaFeedback(*this);
  GroupByViewCategories = true;
  CrossTabBuildOption = 1;
  Views.CrossTabFlag = true;
  mainGridAdapter_ = std::make_unique<TGridAdapter>(*this);
  // The grids made from now on follow this frame's actions.
  gridHost_ = std::make_unique<TFrameGridHost>(*this);
  SetDSAGridHost(gridHost_.get());
}

void TLnObaFrame::InstallCommandServices(TLnObaServices& services) {
  gridSettingsDialog_ = services.GridSettingsDialog;
  if (!gridSettingsDialog_) gridSettingsDialog_ = std::make_shared<TOwnGridSettings>();
  chartWizard_ = services.ChartWizard;
  chartExportForm_ = services.ChartExportForm;
  chartPictures_ = services.ChartPictures;
  TFrameActions& actions = *Actions();
  actions.GridSettingsDialog = gridSettingsDialog_.get();
  actions.ChartWizard = chartWizard_.get();
  actions.ChartExportForm = chartExportForm_.get();
  actions.ChartPictures = chartPictures_.get();
  actions.SchemaLoaderStart = services.SchemaLoaderStart;
  if (!actions.ExportDialogService) {
    noExporter_ = std::make_unique<TNoExporterDialog>();
    actions.ExportDialogService = noExporter_.get();
  }
  if (!actions.SchemaLoaderStart)
    actions.SchemaLoaderStart = [this](int mode, const WideString& cs, TCommonFrame::TSchemaStep) {
      // The loader thread frees itself; its items reach the frame and the task pane.
      auto* loader = new TThreadLoadSchema(0, mode != 0, cs);
      loader->OnSchemaItem = FrameSchemaHandler(*this);
      loader->Resume();
    };
}

void TLnObaFrame::MakeParts() {
  DataModule = new TdsAnalyzerDataModule(this, this);
  StatusBar = new TobDSAStatusBar(this, this);
  if (host_) StatusBar->SetParent(host_);
  StatusBar->SetAlign(alBottom);
  StatusBar->SetVisible(true);
  SideBar = new TobLnDSASideBar(this);
  if (host_) SideBar->SetParent(host_);
  SideBar->SetAlign(alRight);
  SideBar->OnOpenView = [this](const WideString& s, const WideString& d, const WideString& v) {
    OpenFromSideBar(s, d, v);
  };
  SideBar->OnOpenLinkedView = [this](const WideString&, const WideString&, const WideString&,
                                     const WideString& name, const WideString&) { OpenLinkedView(name); };
  SideBar->OnOpenSmartView = [this](TdsaLayoutRecord* record) {
    if (record) ApplySmartView(record->LayoutName);
  };
  SideBar->OnApply = [this](const TobColumnInfoList&, const TobColumnInfoList&) { ApplyFieldsAndFormulae(); };
  SideBar->OnAddFormula = [this] { AddFormula(); };
  SideBar->OnEditFormula = [this](const TobColumnInfo& formula) { EditFormula(formula.Name); };
  SideBar->OnDeleteFormula = [this](const TobColumnInfo& formula) { DeleteFormula(formula.Name); };
  SideBar->OnShowHiddenViews = [this](bool) { RefreshLinkedViewList(); };
  SideBar->OnGetViewList = [this](const WideString& s, const WideString& d, bool hidden, TWideStrings& list) {
    Notes().GetListOfViews(s, d, list, hidden);
  };
  SideBar->SetVisible(true);
}

TLnObaFrame::~TLnObaFrame() {
  destroying_ = true;
  // The toolbar hooks itself into the analysis frame this object is: it goes while that is whole,
  // not later among the owned components, when only the component base is left.
  delete ToolBar;
  ToolBar = nullptr;
  // The services go with this object; the analysis frame's actions outlive it a little.
  if (TFrameActions* a = Actions()) {
    a->GridSettingsDialog = nullptr;
    a->ChartWizard = nullptr;
    a->ChartExportForm = nullptr;
    a->ChartPictures = nullptr;
    a->SchemaLoaderStart = nullptr;
    if (a->ExportDialogService == noExporter_.get()) a->ExportDialogService = nullptr;
  }
  // Only what this process made: another add-in process of the user shares the folder.
  for (const AnsiString& f : ownFiles_) {
    RemoveFile(f);
    UnregisterFrameTempFile(Utf8ToWide(f));
  }
  // A file of a folder of its own in our temp folder takes the folder with it.
  {
    std::vector<WideString> own;
    for (const AnsiString& f : ownFiles_) own.push_back(Utf8ToWide(f));
    DeleteTempFiles(own);
  }
  // The generated data files and packages of the add-in's folder in the data directory.
  AnsiString dataDir = notesDataDir_;
  if (dataDir.empty()) {
    try {
      if (TCoreNotesConsts* c = CoreNotesConsts()) dataDir = c->GetNotesDataDir();
    } catch (const std::exception&) {
    }
  }
  if (!dataDir.empty()) {
    std::error_code ec;
    const fs::path folder = fs::path(dataDir) / kCacheFolder;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string ext = LowerCase(AnsiString(it->path().extension().string()));
      if ((ext == ".dozo" || ext == ".obwr") && it->is_regular_file(ec)) fs::remove(it->path(), ec);
    }
  }
  if (startTimer_) startTimer_->SetEnabled(false);
  feedback_.reset();
  if (&DSAGridHost() == gridHost_.get()) SetDSAGridHost(nullptr);
  if (ownManager_ && gConnectionManager() == ownManager_.get()) SetConnectionManager(nullptr);
}

void TLnObaFrame::RegisterOwnFile(const AnsiString& file) {
  if (file.empty()) return;
  if (std::find(ownFiles_.begin(), ownFiles_.end(), file) == ownFiles_.end()) ownFiles_.push_back(file);
  RegisterFrameTempFile(Utf8ToWide(file));
}

// Marks the frame on the stack; the last one out frees an orphaned frame, from the event loop.
struct TLnObaFrame::TRoad {
  TLnObaFrame& f;
  explicit TRoad(TLnObaFrame& frame) : f(frame) {
    // A new open starts afresh: the failure of an earlier one must not skip this one's connection
    // (the embedded frame lives on between opens). Nested roads keep the flag of their open.
    if (f.roadDepth_++ == 0) DSaConsts().Aborted = false;
  }
  ~TRoad() {
    if (--f.roadDepth_ == 0 && f.orphaned_) {
      TLnObaFrame* frame = &f;
      QTimer::singleShot(0, qApp, [frame] {
        TWinControl* surrogate = frame->surrogate_;
        delete frame;
        delete surrogate;
        // What the closed form left to do once nothing waited on the worker any more.
        TCustomLNDBThread::FreeGlobalThread();
      });
    }
  }
};

void TLnObaFrame::Orphan() {
  if (orphaned_) return;
  orphaned_ = true;
  destroying_ = true;
  if (startTimer_) startTimer_->SetEnabled(false);
  auto* surrogate = new TForm(nullptr);
  surrogate_ = surrogate;
  if (host_)
    while (host_->ControlCount() > 0) host_->Controls(host_->ControlCount() - 1)->SetParent(surrogate);
  host_ = surrogate;
  HostControl = surrogate;
  if (Owner()) Owner()->RemoveComponent(this);
}

WideString TLnObaFrame::EffectiveViewName() const { return LinkedViewMode == 2 ? LinkedViewName : ViewName; }

void TLnObaFrame::SetBusyState(uint8_t state) {
  if (destroying_ || state == busyState_) return;
  busyState_ = state;
  if (ToolBar) ToolBar->UpdateButtons();
}

// ---- analysis-frame overrides -----------------------------------------------------------------

void TLnObaFrame::CreateTaskPane() {
  TCommonFrame::CreateTaskPane();
  ToolBar = new TdsaTMSToolBar(this, this, this);
  if (host_) ToolBar->SetParent(host_);
  ToolBar->SetAlign(alTop);
  // The add-in's status bar replaces the analysis frame's own.
  if (TCommonFrame::StatusBar()) TCommonFrame::StatusBar()->SetVisible(false);
}

void TLnObaFrame::Initialize(TRegistry& settings, const std::vector<WideString>& params) {
  TCommonFrame::Initialize(settings, params);
  SetProductName(kLnObaProductName);
  if (StatusBar) StatusBar->ShowVersion();
}

bool TLnObaFrame::IsModified() {
  const bool m = TCommonFrame::IsModified();
  DSaConsts().DocumentModified = m;
  return m;
}

void TLnObaFrame::UpdateUI(bool modified) {
  TCommonFrame::UpdateUI(modified);
  DSaConsts().DocumentModified = modified;
}

namespace {
// The grid opens documents of the view's database through the shared connections.
void ConnectDatabaseHook(TobDBGrid* main) {
  if (auto* grid = dynamic_cast<TobLnViewGrid*>(main))
    grid->OnGetDatabase = [](TobLnViewGrid&, const WideString& server, const WideString& database) -> TCommonLNDB* {
      TobLNConnectionManager* m = gConnectionManager();
      return m ? m->GetConnection(server, database) : nullptr;
    };
}
}  // namespace

void TLnObaFrame::DocumentChanged() {
  TCommonFrame::DocumentChanged();
  ConnectDatabaseHook(MainDBGrid());
}

void TLnObaFrame::UpdateTitle() {
  TCommonFrame::UpdateTitle();
  if (destroying_ || !StatusBar) return;
  StatusBar->SetDatabase(u"", DatabaseName, ViewName, true);
  if (MainDBGrid()) {
    StatusBar->SetRecordCount(MainGrid());
    HideNoteIdColumns();
  }
  // The states that follow the active sheet.
  UpdateSheetStates();
  // Another sheet in front: its grid is the toolbar's now. Then the toolbar's rules run.
  if (TObject* w = ActiveWrapperObject(); w != announcedWrapper_) RaiseWrapperChanged(announcedWrapper_ = w);
  RaiseUpdateButtons();
}

TObject* TLnObaFrame::ActiveWrapperObject() const {
  TCustomDoc* doc = FrameDocumentObject(*this);
  return doc && doc->ReportWrapper ? doc->ReportWrapper->GetActiveWrapper() : nullptr;
}

// ---- start-up ---------------------------------------------------------------------------------

void TLnObaFrame::InitAddIn(const WideString& server, const WideString& database, const WideString& view,
                            const WideString& smartView, const WideString& linkedView) {
  Trace("Enter TLnObaFrame.InitAddIn");
  ServerName = server;
  DatabaseName = database;
  ViewName = view;
  SmartViewName = smartView;
  if (!linkedView.empty()) LinkedViewMode = 2;
  LinkedViewName = linkedView;
  initServer_ = server;
  initDatabase_ = database;
  initView_ = view;
  initSmartView_ = smartView;
  initLinkedView_ = linkedView;
  if (SideBar) {
    SideBar->SetServer(ServerName);
    SideBar->SetDatabase(DatabaseName);
    SideBar->SetView(EffectiveViewName());
    SideBar->HandleNeeded();
  }
  if (!startTimer_) {
    startTimer_ = new TClockTimer(this);
    startTimer_->SetInterval(100);
    startTimer_->OnTimer = [this](TObject*) {
      startTimer_->SetEnabled(false);
      Init(initServer_, initDatabase_, initView_, initSmartView_, initLinkedView_);
    };
  }
  startTimer_->SetEnabled(true);
  Trace("Exit TLnObaFrame.InitAddIn");
}

void TLnObaFrame::Init(const WideString& server, const WideString& database, const WideString& view,
                       const WideString& smartView, const WideString& linkedView) {
  (void)view;
  if (destroying_) return;
  TRoad road(*this);
  try {
    Trace("Enter TLnObaFrame.Init");
    Trace("Init: Calling Open DB");
    InteractiveLoad = true;
    SetServerDBView(server, database, ViewName);
    Trace("Init: SetUpFtSearch");
    LinkedViewMode = 1;
    if (!linkedView.empty()) {
      LinkedViewMode = 2;
      LinkedViewName = linkedView;
      OpenLinkedView(linkedView);
    } else {
      Trace("Init: Calling OpenCurrentView_Normal");
      OpenCurrentView_Normal(smartView, {}, nullptr, !smartView.empty(), false);
      Trace("Init: UpdateSrvInfoPanel");
    }
  } catch (...) {
    DSaConsts().Aborted = true;
    // Nothing was opened: the toolbar must not stay disabled.
    SetBusyState(0);
    throw;
  }
  Trace("Exit TLnObaFrame.Init");
}

void TLnObaFrame::SetServerDBView(const WideString& server, const WideString& database, const WideString& view) {
  try {
    if (TCustomLNDB::ServerDBDiffers(ServerName, server, database, DatabaseName)) ServerName = server;
    DatabaseName = database;
    Notes().SetServerDB(ServerName, database);
    ViewName = view;
    RaiseSmartViewCaption(u"Smart Views");
  } catch (const Exception& e) {
    Box(e.Message(), 2);
  }
}

void TLnObaFrame::OpenFromSideBar(const WideString& server, const WideString& database, const WideString& view) {
  if (busyState_ == 1) return;
  SetBusyState(2);
  LinkedViewName.clear();
  LinkedViewMode = 1;
  if (auto& c = DSA_LN_Consts().NotesDocumentCollection) c->Clear();
  SetServerDBView(server, database, view);
  OpenCurrentView_Normal();
  if (StatusBar) StatusBar->SetRecordCount(MainGrid());
}

// ---- the open road ------------------------------------------------------------------------------

void TLnObaFrame::OpenCurrentView_Normal(const WideString& smartViewName, const AnsiString& layoutFile,
                                         const TXmlDocument* model, bool applyLayout, bool regenerate) {
  Trace("Enter TLnObaFrame.OpenCurrentView_Normal");
  if (destroying_) return;
  TRoad road(*this);
  Feedback().SplashMessage(kLoadingSplashText);
  if (SideBar) {
    SideBar->SetServer(ServerName);
    SideBar->SetDatabase(DatabaseName);
    SideBar->SetView(EffectiveViewName());
  }
  Feedback().ProgressReset();
  TDSaConsts& consts = DSaConsts();
  auto& selected = DSA_LN_Consts().NotesDocumentCollection;
  const int selectedCount = selected ? selected->Count() : 0;
  try {
    if (consts.ExternalLaunch && !smartViewName.empty()) {
      AnsiString smartLayout;
      TXmlDocument smartModel;
      TobColumnInfoList formulas;
      PrepareSmartView(smartViewName, smartLayout, smartModel, formulas);
      OCV_NoCache(smartViewName, smartLayout, &smartModel, applyLayout, regenerate);
      if (!formulas.empty()) Notes().SaveCachedFormulas(ServerName, DatabaseName, EffectiveViewName(), formulas);
    } else if (consts.ExternalLaunch || selectedCount > 1) {
      OCV_NoCache(smartViewName, layoutFile, model, applyLayout, regenerate);
    } else {
      AnsiString cached;
      TDateTime at = 0;
      // The look-up decides the file: none found, the last view's file is not reopened.
      if (Notes().GetCachedDozo(ServerName, DatabaseName, EffectiveViewName(), at, cached)) CachedAt = at;
      DataFileName = cached;
      if (regenerate) DataFileName.clear();
      if (!DataFileName.empty())
        OCV_Cache(smartViewName, layoutFile, applyLayout);
      else
        OCV_NoCache(smartViewName, layoutFile, model, applyLayout, regenerate);
    }
  } catch (...) {
    // A failed open leaves nothing half-open: panels hidden, the toolbar usable again.
    Feedback().ProgressHideAll();
    Feedback().HideSplash();
    SetBusyState(0);
    throw;
  }
  Trace("Exit TLnObaFrame.OpenCurrentView_Normal");
}

void TLnObaFrame::OCV_Cache(const WideString& smartViewName, const AnsiString& layoutFile, bool applyLayout) {
  Trace("TLnObaFrame.OpenCurrentView_Normal: Enter OCV_Cache");
  Connect();
  const AnsiString file = DataFileName;
  Trace("Check point 1 : TLnObaFrame.OpenCurrentView_Normal: Enter OCV_Cache");
  ShowDataTime();
  if (!file.empty()) {
    if (applyLayout) {
      OCV_ApplyLayout(file, layoutFile, smartViewName);
      Trace("Check point 2 : TLnObaFrame.OpenCurrentView_Normal: Enter OCV_Cache");
    } else {
      OpenDataFile(file);
      Trace("Check point 3 : TLnObaFrame.OpenCurrentView_Normal: Enter OCV_Cache");
    }
  }
  Feedback().SplashMessage(kLoadingSplashText);
  FinishOpen();
  Trace("TLnObaFrame.OpenCurrentView_Normal: Exit OCV_Cache");
}

void TLnObaFrame::OCV_NoCache(const WideString& smartViewName, const AnsiString& layoutFile,
                              const TXmlDocument* model, bool applyLayout, bool regenerate) {
  Trace("TLnObaFrame.OpenCurrentView_Normal: Enter OCV_NoCache");
  Feedback().ProgressShow(false, false);
  if (!DSaConsts().Aborted) Connect();
  Feedback().SplashMessage(kFirstLaunchSplashText);
  if (DSaConsts().Aborted) {
    FinishOpen();
    SetBusyState(0);
    return;
  }
  ClearDataFile();
  TNotesDocumentCollection* source = SelectedDocuments();
  Trace("Check point 1 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
  AnsiString newFile;
  const bool produced = GenerateAndMergeDozoFile(newFile, source, model, regenerate);
  Trace("Check point 2 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache");
  // The host went during the generation: nothing more is opened or cached.
  if (destroying_) return;
  if (!DataFileName.empty()) ShowDataTime();
  Trace("Check point 3 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
  if (!DataFileName.empty() && produced) {
    Trace("Check point 4 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
    if (applyLayout) {
      OCV_ApplyLayout(DataFileName, layoutFile, smartViewName);
      Trace("Check point 5 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
    } else {
      OpenDataFile(DataFileName);
      Trace("Check point 6 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
    }
    // Only the whole view is the view's entry: a file of a few documents would stand in for it
    // on every later open.
    if (!source) Notes().SaveCachedDozo(DataFileName, ServerName, DatabaseName, CachedAt, EffectiveViewName());
    Trace("Check point 7 : TLnObaFrame.OpenCurrentView_Normal: OCV_NoCache ");
  } else {
    // Nothing to open: no load will follow to make the toolbar usable again.
    Feedback().HideSplash();
    SetBusyState(0);
  }
  FinishOpen();
  Trace("TLnObaFrame.OpenCurrentView_Normal: Exit OCV_NoCache");
}

void TLnObaFrame::OCV_ApplyLayout(const AnsiString& file, const AnsiString& layoutFile,
                                  const WideString& smartViewName) {
  Trace("TLnObaFrame.OpenCurrentView_Normal: Enter OCV_ApplyLayout");
  if (!layoutFile.empty()) {
    LnView_ExecOpenFile(file, layoutFile);
  } else if (!smartViewName.empty()) {
    LoadSmartViews();
    // Data without the smart view's columns is generated again with them.
    if (OpenSmartViewData(file, smartViewName)) {
      Trace("TLnObaFrame.OpenCurrentView_Normal: Exit OCV_ApplyLayout");
      return;
    }
    const AnsiString layout = SmartViewLayoutFile(smartViewName);
    if (FileThere(layout))
      LnView_ExecOpenFile(file, layout);
    else
      OpenDataFile(file);
  } else {
    LnView_ExecOpenFile(file, SaveCurrentLayout());
  }
  Trace("TLnObaFrame.OpenCurrentView_Normal: Exit OCV_ApplyLayout");
}

void TLnObaFrame::ProgressThunk(void* userData, const char* message, int32_t percent, bool& cont) {
  auto* self = static_cast<TLnObaFrame*>(userData);
  cont = self && !self->destroying_ && self->feedback_ ? self->feedback_->ProgressStep(message ? message : "", percent)
                                                       : false;
}

TNotesDocumentCollection* TLnObaFrame::SelectedDocuments() const {
  auto& selected = DSA_LN_Consts().NotesDocumentCollection;
  const int count = selected ? selected->Count() : 0;
  // The menu command always names the document under the caret: one document alone is the whole
  // view, as the cache look-up takes it. An export names exactly the documents it wants.
  if (count > 1 || (count == 1 && DSaConsts().ExternalLaunch)) return selected.get();
  return nullptr;
}

bool TLnObaFrame::GenerateAndMergeDozoFile(AnsiString& outFile, TNotesDocumentCollection* documents,
                                           const TXmlDocument* model, bool force) {
  Trace("Enter TLnObaFrame.GenerateAndMergeDozoFile");
  TDateTime since = CachedAt;
  if (!Notes().DBIsOpen()) {
    Feedback().ProgressStep("Connecting", 0);
    Notes().DBOpen();
  }
  Feedback().ProgressStep("Loading", 0);
  Trace("Check point 1:  TLnObaFrame.GenerateAndMergeDozoFile");
  outFile = NewDataFileName();
  Notes().GenerateDozoFile(outFile, since, force, model, ViewName, documents, &TLnObaFrame::ProgressThunk, this);
  Trace("Check point 2:  TLnObaFrame.GenerateAndMergeDozoFile");
  CachedAt = since;
  if (!destroying_) Feedback().ProgressStep("", 100);
  Trace("Check point 7:  TLnObaFrame.GenerateAndMergeDozoFile");
  // Produced means the file is there; a failed task leaves nothing to open or cache.
  const bool produced = FileThere(outFile);
  if (produced) {
    if (DataFileName != outFile) RemoveFile(DataFileName);
    DataFileName = outFile;
  }
  Trace("Exit TLnObaFrame.GenerateAndMergeDozoFile");
  return produced;
}

AnsiString TLnObaFrame::NewDataFileName() {
  // File names are UTF-8 here, as the generation and the frame open them.
  AnsiString base = WideToUtf8(EffectiveViewName());
  for (char& c : base)
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '.' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|')
      c = '_';
  // Leaves room for the underscores of taken names and the extension.
  const size_t room = kMaxNameBytes - 5 - 16;
  if (base.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    base.resize(cut);
  }
  AnsiString name = TempFolder + base;
  for (int extra = 0; FileThere(name + ".dozo") && extra < 16; ++extra) name += "_";
  name += ".dozo";
  RegisterOwnFile(name);
  return name;
}

void TLnObaFrame::LnView_ExecOpenFile(const AnsiString& dataFile, const AnsiString& layoutFile) {
  Trace("Enter TLnObaFrame.LnView_ExecOpenFile");
  if (StatusBar) StatusBar->SetStatusText(Translate(nullptr, u"Loading..."));
  AnsiString package;
  if (!Blank(layoutFile)) {
    package = PackReport(dataFile, layoutFile);
    RegisterOwnFile(dataFile);
    RegisterOwnFile(layoutFile);
  }
  Trace("Check point 1:  TLnObaFrame.LnView_ExecOpenFile");
  if (!MainFrame()) return;
  Trace("Check point 2:  TLnObaFrame.LnView_ExecOpenFile");
  if (package.empty()) {
    package = dataFile;
    RegisterOwnFile(dataFile);
  }
  Trace("Check point 3:  TLnObaFrame.LnView_ExecOpenFile");
  OpenDataFile(package);
  if (busyState_ != 1) SetBusyState(0);
  Trace("Check point 4:  TLnObaFrame.LnView_ExecOpenFile");
  UpdateTitle();
  Trace("Check point 5:  TLnObaFrame.LnView_ExecOpenFile");
  Trace("Exit TLnObaFrame.LnView_ExecOpenFile");
}

AnsiString TLnObaFrame::PackReport(const AnsiString& dataFile, const AnsiString& layoutFile) {
  if (Blank(dataFile) || Blank(layoutFile) || !FileThere(dataFile) || !FileThere(layoutFile)) return {};
  const fs::path data(dataFile);
  const AnsiString package = (fs::path(data).replace_extension(".obwr")).string();
  RegisterOwnFile(package);
  const fs::path work = data.parent_path() / "__report__";
  const fs::path dataCopy = work / "gridquery.dozo", layoutCopy = work / "layout.obwl";
  AnsiString result;
  std::error_code ec;
  try {
    fs::create_directories(work, ec);
    if (ec) throw Exception("Cannot create " + work.string());
    // The data file can be large: a second name for it beside it serves as well as a copy (the
    // work folder is on the same file system); a copy where links are not to be had.
    fs::remove(dataCopy, ec);
    fs::create_hard_link(data, dataCopy, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(data, dataCopy, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) throw Exception("Cannot copy " + dataFile + ": " + ec.message());
    fs::copy_file(fs::path(layoutFile), layoutCopy, fs::copy_options::overwrite_existing, ec);
    if (ec) throw Exception("Cannot copy " + layoutFile + ": " + ec.message());
    RegisterOwnFile(layoutCopy.string());
    RegisterOwnFile(layoutFile);
    // A new package beside the old one, renamed over it once complete.
    const AnsiString temp = package + ".tmp";
    RemoveFile(temp);
    {
      TZipArchive zip;
      zip.Open(temp, true);
      zip.AddFileAtLevel("__report__/gridquery.dozo", dataCopy.string(), 1);
      zip.AddFileAtLevel("__report__/layout.obwl", layoutCopy.string(), 1);
      zip.Commit();
    }
    fs::rename(fs::path(temp), fs::path(package), ec);
    if (ec) {
      RemoveFile(temp);
      throw Exception("Cannot write " + package + ": " + ec.message());
    }
    result = package;
  } catch (const std::exception& e) {
    Trace(AnsiString("PackReport: ") + e.what());
    result.clear();
  }
  fs::remove(dataCopy, ec);
  fs::remove(layoutCopy, ec);
  fs::remove(work, ec);
  return result;
}

void TLnObaFrame::Connect() {
  try {
    Notes().Connect(ServerName, DatabaseName);
  } catch (...) {
    DSaConsts().Aborted = true;
    throw;
  }
}

void TLnObaFrame::FinishOpen() {
  if (destroying_) return;
  LayoutRecords.Clear();
  LinkedViewRecords.Clear();
  Feedback().ProgressHideAll();
  if (StatusBar) StatusBar->SetDatabase(ServerName, DatabaseName, ViewName, true);
  UpdateSearchModeForDatabase();
}

void TLnObaFrame::ShowDataTime() {
  if (DSaConsts().NormalViewMode) return;
  try {
    TDateTime when = 0;
    if (!Notes().CacheTime(ServerName, DatabaseName, EffectiveViewName(), when)) when = CachedAt;
    if (StatusBar) StatusBar->SetLastRefreshed(when);
  } catch (const Exception& e) {
    Box(e.Message(), 2);
  }
}

void TLnObaFrame::ReopenDataFile() {
  if (!DataFileName.empty()) OpenDataFile(DataFileName);
}

void TLnObaFrame::ClearDataFile() {
  RemoveFile(DataFileName);
  DataFileName.clear();
  CachedAt = 0;
}

void TLnObaFrame::OpenDataFile(const AnsiString& fileName) { TCommonFrame::OpenDataDialog(Utf8ToWide(fileName)); }

TobDBGrid* TLnObaFrame::MainDBGrid() const {
  TCustomDoc* doc = FrameDocumentObject(*this);
  TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
  return wrapper ? wrapper->DBGrid() : nullptr;
}

IDSAGrid* TLnObaFrame::MainGrid() const { return MainDBGrid() ? mainGridAdapter_.get() : nullptr; }

// ---- after a load -----------------------------------------------------------------------------

void TLnObaFrame::AfterDocumentLoaded() {
  SetBusyState(2);
  struct TIdle {
    TLnObaFrame& f;
    ~TIdle() {
      if (!f.destroying_) {
        f.Feedback().HideSplash();
        f.SetBusyState(0);
        // Once idle the toolbar hears of the new document's grid (Format and More follow it)
        // and of the document.
        f.RaiseWrapperChanged(f.announcedWrapper_ = f.ActiveWrapperObject());
        f.RaiseDocumentShown();
      }
    }
  } idle{*this};
  TCommonFrame::AfterDocumentLoaded();
  // The load's "Loading..." gives way to the time of the data again.
  if (StatusBar) StatusBar->SetLastRefreshed(StatusBar->LastRefreshed);
  Feedback().SplashMessage(kLoadingSplashText);
  if (SideBar) {
    SideBar->SetServer(ServerName);
    SideBar->SetDatabase(DatabaseName);
    SideBar->SetView(EffectiveViewName());
  }
  LoadSmartViews();
  LoadLinkedViews();
  TobViewInfos linkInfos;
  GetAllLinkInfos(LinkedViewRecords.Definitions(), linkInfos);
  if (!InteractiveLoad) return;
  if (SideBar) {
    SideBar->Refresh(ServerName, DatabaseName, linkInfos, &LayoutRecords, SideBar->ShowHiddenViewsChecked());
    SideBar->ShowFieldsPage(DSaConsts().ShowNotesFieldsAndFormulae);
  }
  InstallGridHooks();
  HideNoteIdColumns();
  if (GroupByViewCategories) {
    std::vector<WideString> names;
    Notes().GetViewColumnNames(ServerName, DatabaseName, ViewName, names);
    GroupColumnsByName(names);
  }
  GroupByViewCategories = true;
  RefreshFieldsExplorer();
  if (TobDBGrid* g = MainDBGrid()) {
    g->BeginUpdate();
    try {
      ApplySearch();
    } catch (...) {
      g->EndUpdate();
      throw;
    }
    g->EndUpdate();
  }
  ScrollMainGridHome();
}

void TLnObaFrame::InstallGridHooks() {
  // The type-change, search-state and shown-rows hooks come with the grid's own notifications;
  // the record count follows every load here.
  if (StatusBar && MainDBGrid()) StatusBar->SetRecordCount(MainGrid());
  // The analysis frame reports a change only once the document is edited; a freshly loaded grid
  // needs its database hook already.
  ConnectDatabaseHook(MainDBGrid());
  // The type-change hook.
  InstallTypeChangeHook();
}

void TLnObaFrame::HideNoteIdColumns() {
  TobDBGrid* g = MainDBGrid();
  if (!g) return;
  for (const char16_t* name : {kNoteIdColumn, kLinkNoteIdColumn})
    if (TobgColumn* c = g->FindColumnByFieldName(WideToAnsi(name))) c->Visible = false;
}

void TLnObaFrame::ScrollMainGridHome() { Parts().ScrollGridHome(); }

void TLnObaFrame::GroupColumnsByName(const std::vector<WideString>& names) {
  TobDBGrid* g = MainDBGrid();
  if (names.empty() || !g) return;
  std::vector<TobgColumn*> columns;
  for (const WideString& n : names)
    if (TobgColumn* c = g->FindColumnByFieldName(WideToAnsi(n)))
      if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
  if (columns.empty()) return;
  g->BeginUpdate();
  try {
    g->GroupBy(columns);
  } catch (...) {
    g->EndUpdate();
    throw;
  }
  g->EndUpdate();
}

// ---- what the toolbar and actions ask -----------------------------------------------------------

bool TLnObaFrame::DocumentIsFreeForm() const { return Document() && Document()->IsFreeform(); }
bool TLnObaFrame::ActiveSheetIsGridView() const { return MainDBGrid() != nullptr; }
void TLnObaFrame::ClearUndoList() { UndoList().Clear(); }
void TLnObaFrame::SetAnalysisFrameColor(TColor color) {
  // The area around the document's pages: the host and the page control.
  if (host_) host_->SetColor(color);
  if (TobPageControl* pages = ViewPageControl()) pages->SetColor(color);
}
// The frame's actions draw their images from the toolbar's list, which keeps the frame's image
// numbers; a strip that the "Images" setting loaded stays the frame's own.
void TLnObaFrame::SetAnalysisActionImages(TCustomImageList* images) {
  TFrameActions* actions = Actions();
  if (!actions || !images) return;
  TobaDataModule& module = actions->Module();
  if (module.Images() && module.Images()->Count() > 0) return;
  module.Actions->SetImages(images);
}
TAction* TLnObaFrame::FindAction(const AnsiString& name) const {
  // The add-in's own module first (its about box, help and preferences), then the analysis
  // frame's list, which holds the grid, print, export and chart commands.
  if (TAction* a = DataModule ? DataModule->FindAction(name) : nullptr) return a;
  if (TFrameActions* actions = Actions()) {
    const TActionId id = FindActionId(Utf8ToWide(name));
    if (id != TActionId::Count) return actions->Module().Action(id);
  }
  return nullptr;
}
void TLnObaFrame::OpenDataDialog() { TCommonFrame::OpenDataDialog(WideString()); }
WideString TLnObaFrame::HelpFile() const {
  return Utf8ToWide(TCoreCommonConsts::GetModuleFolder()) + u"DostrelRudovidid.chm";
}

}  // namespace dozo
