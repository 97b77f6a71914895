// The database menu of the toolbar's database button (favourites, adding and modifying them,
// opening another database's first view), the search box (the client's full-text search or find
// on this page), the title's part of the side bar and action states, and the preferences.
#include <filesystem>
#include <system_error>

#include "KelvraImplActions.h"
#include "KelvraImplDocs.h"
#include "MorClasses.h"
#include "OBDBGrid.h"
#include "QELDoc.h"
#include "obData.h"
#include "qelPageControl.h"
#include "OB_UtilPaint.h"
#include "OB_Wrapper.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiMenus.h"
#include "qelDictionary.h"
#include "qelInet.h"
#include "obDSACrossTab.h"
#include "obDSAGrid.h"
#include "obDSAStatusBar.h"
#include "obLnDSASideBar.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAModifyDatabaseDlg.h"
#include "uDSAPreferences.h"
#include "uDSASwitchTo.h"
#include "uDSATMSToolBar.h"
#include "uLnObaFrame.h"

namespace dozo {

DOZO_CLASS_IMPL(TSrvDBMenuItem) {}
DOZO_CLASS_IMPL(TViewMenuItem) {}

namespace {

namespace fs = std::filesystem;

constexpr int32_t kAddDatabaseImage = 148, kModifyDatabaseImage = 163, kFavouriteImage = 148;

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

// The settings' message box: kinds 0 and 2 error, 1 warning, 3 information.
void Box(const WideString& text, int kind) {
  if (TCoreCommonConsts* c = gCCC()) return c->ShowMessageBox(text, kind);
  const uint32_t icon = kind == 3 ? mb::IconInformation : kind == 1 ? mb::IconWarning : mb::IconError;
  Dialogs().MessageBox(Tr(text), Utf8ToWide(kLnObaProductName), mb::OK | icon);
}
constexpr int kError = 0, kWarning = 1, kInformation = 3;

bool IsLocal(const WideString& server) { return server.empty() || WideSameText(server, u"Local"); }

WideString Trimmed(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

// A local path that exists as given or below the client's data directory.
bool LocalDatabaseExists(const WideString& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::string p = WideToUtf8(path);
  if (fs::is_regular_file(p, ec)) return true;
  AnsiString dataDir;
  if (auto* notes = dynamic_cast<TCoreNotesConsts*>(gCCC())) dataDir = notes->GetNotesDataDir();
  if (dataDir.empty()) return false;
  std::string relative = p;
  for (char& c : relative)
    if (c == '\\') c = '/';
  return fs::is_regular_file(fs::path(dataDir) / relative, ec);
}

// The same database: the path without case, the server in its client form.
bool SamePair(const WideString& serverA, const WideString& pathA, const WideString& serverB, const WideString& pathB) {
  return WideSameText(pathA, pathB) && WideSameText(NotesServerName(serverA), NotesServerName(serverB));
}

// Runs fn inside an update bracket of the grid.
template <class Fn>
void InGridUpdate(TobDBGrid& grid, Fn&& fn) {
  grid.BeginUpdate();
  try {
    fn();
  } catch (...) {
    grid.EndUpdate();
    throw;
  }
  grid.EndUpdate();
}

}  // namespace

// ---- the database menu ----------------------------------------------------------------------------

void TLnObaFrame::BuildDatabaseMenu(TPopupMenu& menu) {
  TMenuItem* root = menu.Items();
  root->Clear();
  auto add = [&](const WideString& caption, int32_t image, std::function<void()> run) {
    auto* item = new TUnicodeMenuItem();
    item->SetWideCaption(Tr(caption));
    item->SetCaption(item->WideCaption());
    item->SetImageIndex(image);
    item->OnClick = [run = std::move(run)](TObject*) { run(); };
    root->Add(item);
  };
  add(u"Add Database", kAddDatabaseImage, [this] { AddDatabase(); });
  add(u"Modify Database", kModifyDatabaseImage, [this] { ModifyDatabase(); });
  auto* separator = new TMenuItem();
  separator->SetCaption(u"-");
  root->Add(separator);
  TWideStringList servers, paths, titles;
  LoadSwitchTo(ServerName, DatabaseName, nullptr, &servers, &paths, &titles);
  for (int i = 0; i < paths.Count(); ++i) {
    auto* item = new TViewMenuItem();
    const WideString title = i < titles.Count() ? titles.Get(i) : WideString();
    item->SetWideCaption(title.empty() ? paths.Get(i) : title);
    item->SetCaption(item->WideCaption());
    item->Server = i < servers.Count() ? servers.Get(i) : WideString();
    item->Database = paths.Get(i);
    item->ViewName = ViewName;
    item->SetImageIndex(kFavouriteImage);
    item->OnClick = [this, item](TObject*) { OpenDatabaseFromMenu(*item); };
    root->Add(item);
  }
}

void TLnObaFrame::AddDatabase() {
  if (!IsLocal(ServerName) && !qelInet::IsOnline()) {
    Box(u"Please Check your Network connection", kWarning);
    return;
  }
  TWideStringList servers, paths, titles;
  LoadSwitchTo(ServerName, DatabaseName, nullptr, &servers, &paths, &titles);
  WideString server, path;
  if (!AddFavoriteDB(server, path)) return;
  // The same path on another server is another database: pairs are compared, at one index.
  for (int i = 0; i < paths.Count(); ++i)
    if (SamePair(i < servers.Count() ? servers.Get(i) : WideString(), paths.Get(i), server, path)) {
      Box(u"The Selected DB has already been added to Verozavir", kInformation);
      return;
    }
  servers.Add(server);
  paths.Add(path);
  titles.Add(path);
  SaveSwitchTo(ServerName, DatabaseName, nullptr, nullptr, &servers, &paths, &titles);
  Box(u"The selected DB has been added to Verozavir.\rYou can access the DB using the Open Database drop down\r(in "
      u"the top left corner of the Verozavir Screen)",
      kInformation);
}

void TLnObaFrame::ModifyDatabase() {
  TDSAModifyDatabasedlg dlg;
  dlg.Execute(ServerName, DatabaseName);
}

void TLnObaFrame::OpenDatabaseFromMenu(TViewMenuItem& item) {
  if (!qelInet::IsOnline()) return;
  const WideString server = item.Server, path = item.Database, caption = item.WideCaption();
  const int32_t image = item.ImageIndex();
  ClearSearch();
  Feedback().SplashMessage(kLoadingSplashText);
  // 2. The database must be there: a server's, or a local file.
  if (IsLocal(server) && !LocalDatabaseExists(path)) {
    Feedback().HideSplash();
    Box(u"Database  (" + path + u") not found", kWarning);
    return;
  }
  // 3. The user's access to it.
  try {
    if (TCommonLNDB::GetAccessLevelForDB(server, path) == 0) {
      Feedback().HideSplash();
      Box(u"You are not authorized to access this Database", kWarning);
      return;
    }
  } catch (const Exception& e) {
    Feedback().HideSplash();
    if (e.Message().find(u"$1C77") != WideString::npos)
      Box(u"Connection to the Server cannot be established. Please try again later.", kInformation);
    else
      Box(u"#25: " + e.Message(), kError);
    return;
  }
  // 4. Its first view.
  TWideStringList views;
  try {
    Notes().GetListOfViews(server, path, views, SideBar && SideBar->ShowHiddenViewsChecked());
  } catch (const Exception& e) {
    Feedback().HideSplash();
    Box(u"#25: " + e.Message(), kError);
    return;
  }
  if (views.Count() == 0 || views.Get(0).empty()) {
    Feedback().HideSplash();
    Box(u"No Views in the selected Database \"" + path + u"\"", kWarning);
    return;
  }
  const WideString view = views.Get(0);
  // 5. Switch to it.
  SetBusyState(2);
  LinkedViewName.clear();
  LinkedViewMode = 0;
  if (TobDBGrid* g = MainDBGrid()) g->ClearAllFilters();
  if (auto& selected = DSA_LN_Consts().NotesDocumentCollection) selected->Clear();
  SetServerDBView(server, path, view);
  OpenCurrentView_Normal();
  // 6. The toolbar, the status bar and the side bar show the new database.
  if (ToolBar && ToolBar->btnMailArchives) {
    TMorAdvToolBarButton& button = *ToolBar->btnMailArchives;
    button.SetCaption(EllipsizeText(button.Font(), Tr(caption), button.Width()));
    button.SetHint(path);
    button.SetImageIndex(image);
  }
  if (StatusBar) StatusBar->SetDatabase(server, caption, view, true);
  LoadSmartViews();
  if (SideBar) {
    TobViewInfos linkInfos;
    GetAllLinkInfos(LinkedViewRecords.Definitions(), linkInfos);
    SideBar->Refresh(ServerName, DatabaseName, linkInfos, &LayoutRecords, SideBar->ShowHiddenViewsChecked());
  }
}

// ---- search -----------------------------------------------------------------------------------

void TLnObaFrame::ApplySearch() {
  TobDBGrid* g = MainDBGrid();
  if (!g || !ToolBar) return;
  const WideString text = Trimmed(ToolBar->SearchText());
  // An empty box, or one showing only its prompt, searches nothing.
  if (text.empty() || text == TdsaTMSToolBar::SearchPrompt(ToolBar->SearchMode())) {
    ClearSearch();
    return;
  }
  auto* dsa = dynamic_cast<TobDSAGrid*>(g);
  bool found = false;
  InGridUpdate(*g, [&] {
    if (!dsa) return;
    found = ToolBar->SearchMode() == 1 ? dsa->FindOnPage(text) : dsa->FullTextSearch(ServerName, DatabaseName, text, true);
  });
  if (found) ToolBar->SearchChanged();
  else ClearSearch();
  if (StatusBar) StatusBar->SetRecordCount(MainGrid());
}

void TLnObaFrame::ClearSearch() {
  TobDBGrid* g = MainDBGrid();
  if (!g) return;
  if (ToolBar) ToolBar->SetSearchText(TdsaTMSToolBar::SearchPrompt(ToolBar->SearchMode()));
  g->ClearSearch();
  if (auto* dsa = dynamic_cast<TobDSAGrid*>(g)) dsa->ClearFullTextSearch();
  g->SetShowMatchingRecordsOnly(false);
  if (StatusBar) StatusBar->SetRecordCount(MainGrid());
  if (ToolBar) ToolBar->SearchChanged();
}

void TLnObaFrame::UpdateSearchModeForDatabase() {
  if (!ToolBar) return;
  bool indexed = false;
  try {
    indexed = Notes().DBIsIndexed(ServerName, DatabaseName);
  } catch (const Exception&) {
    indexed = false;  // a database that cannot be asked is searched on the page
  }
  ToolBar->SetSearchMode(indexed ? 0 : 1);
}

// ---- the title's states ----------------------------------------------------------------------------

void TLnObaFrame::UpdateSheetStates() {
  TqelCustomPageControl* pages = FramePageControl();
  TqelTabSheet* active = pages ? pages->ActivePage() : nullptr;
  // The main sheet holds the main grid; without pages the grid is all there is.
  TCustomDoc* doc = FrameDocumentObject(*this);
  TqelTabSheet* mainSheet = doc && doc->ReportWrapper ? doc->ReportWrapper->MainSheet : nullptr;
  const bool mainActive = MainDBGrid() && (!pages || (active && active == mainSheet));
  const bool sized = mainActive || dynamic_cast<TDSACrossTabSheet*>(active) != nullptr;
  if (DataModule && DataModule->actPreferences) DataModule->actPreferences->SetEnabled(mainActive);
  if (TFrameActions* actions = Actions()) {
    if (TAction* a = actions->Module().actAutoSize) a->SetEnabled(sized);
    if (TAction* a = actions->Module().actBestFitAll) a->SetEnabled(sized);
  }
  if (ToolBar && ToolBar->AdvBtnMore) ToolBar->AdvBtnMore->SetEnabled(sized);
  if (SideBar) SideBar->SetVisible(mainActive);
}

// ---- preferences ------------------------------------------------------------------------------

void TLnObaFrame::ShowAddInPreferences() {
  TfrmDSAPreferences form;
  if (!form.Execute()) return;
  const bool fields = DSaConsts().ShowNotesFieldsAndFormulae;
  if (SideBar) SideBar->ShowFieldsPage(fields);
  if (fields) RefreshFieldsExplorer();
}

}  // namespace dozo
