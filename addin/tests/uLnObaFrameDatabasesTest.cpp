// The Notes-side frame's database menu, search, title states and modified mirror over the demo
// world: the favourites in the menu, adding by (server, path) pairs, the refusals of opening a
// favourite, opening the server's database, the search box, and the states of the active sheet.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "AUNDOLIST.h"
#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "DSRudovidid.h"
#include "DSRudovididExports.h"
#include "KelvraImpl.h"
#include "NotesApi.h"
#include "Class_LotusNotes.h"
#include "KelvraImplActions.h"
#include "NotesFixture.h"
#include "OBDBGrid.h"
#include "OB_Filter.h"
#include "OB_GridColumns.h"
#include "QELDoc.h"
#include "UiMenus.h"
#include "UiWindowHandles.h"
#include "obData.h"
#include "obDSACrossTab.h"
#include "obDSAGrid.h"
#include "obDSAStatusBar.h"
#include "obLnDSASideBar.h"
#include "qelPageControl.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "uDSASwitchTo.h"
#include "uDSATMSToolBar.h"
#include "uLnBrowseDlg.h"
#include "uMainLNForm.h"

using namespace dozo;
using namespace dozo::test;
namespace fs = std::filesystem;

namespace {

class LnObaFrameDatabasesTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    auto d = nsf::DemoWorldDescription(40);
    d["databases"].push_back({{"path", "secret.nsf"},
                              {"stock", "sales"},
                              {"count", 5},
                              {"acl", {{"-Default-", 0}, {"CN=Local User/O=Dozo", 0}}}});
    d["databases"].push_back({{"path", "noviews.nsf"}, {"stock", "empty"}});
    // A database whose first listed view has no name.
    using json = nlohmann::ordered_json;
    const auto view = [](const char* title) {
      return json{{"title", title},
                  {"selection", "SELECT Form = \"P\""},
                  {"columns", json::array({{{"item", "N"}, {"title", "N"}}})}};
    };
    d["databases"].push_back({{"path", "blankview.nsf"},
                              {"documents", json::array({{{"items", {{"Form", "P"}, {"N", 1}}}}})},
                              {"views", json::array({view(""), view("Second")})}});
    MakeAddinWorld(d);
    host = std::make_unique<QWidget>();
    host->resize(900, 600);
    host->show();
    form = std::make_unique<TfrmMainLNForm>(WindowHandleOf(host.get()), Services());
  }
  void TearDown() override {
    form.reset();
    host.reset();
    ResetLaunchState();
    TAddinDialogTest::TearDown();
  }
  TLnObaServices Services() { return TempServices(temp); }
  TLnObaFrame& Frame() { return *form->Frame(); }
  void Load() {
    form->ReloadView(u"", u"sales.nsf", u"By Region", u"", u"");
    ASSERT_NE(Frame().MainDBGrid(), nullptr);
  }
  static void Favourites(std::vector<std::array<const char16_t*, 3>> entries) {
    TWideStringList servers, paths, titles;
    for (const auto& e : entries) {
      servers.Add(e[0]);
      paths.Add(e[1]);
      titles.Add(e[2]);
    }
    SaveSwitchTo(u"", u"sales.nsf", nullptr, nullptr, &servers, &paths, &titles);
  }
  static std::vector<std::string> Captions(TPopupMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.Items()->Count(); ++i) out.push_back(WideToUtf8(menu.Items()->Items(i)->Caption()));
    return out;
  }
  static int VisibleRows(TobDBGrid& g) {
    int n = 0;
    for (TobgRow* r : g.IndexRoot->Rows->Raw()) n += r->GetVisible() ? 1 : 0;
    return n;
  }
  // How many documents of sales.nsf the client's own full-text search finds.
  static int ClientHits(const WideString& query) {
    TNotesDatabase db;
    db.Open(u"", u"sales.nsf");
    const int hits = db.FTSearchAll(query, 0, 0)->Count();
    db.Close();
    return hits;
  }
  // The toolbar's search as the user starts one: the mode, the text, then Enter.
  void Search(uint8_t mode, const WideString& text) {
    Frame().ToolBar->SetSearchMode(mode);
    Frame().ToolBar->SetSearchText(text);
    Frame().ApplySearch();
  }
  // Picks a database in the next browse dialog.
  static void Pick(int serverIndex, const char16_t* server, const char16_t* file) {
    OnModal<TLnBrowseDlg>([=](TLnBrowseDlg& b) {
      if (serverIndex > 0) {
        b.CBServer->SetItemIndex(serverIndex);
        b.CBServer->SetComboText(server);
      }
      b.EFileName->SetEditText(file);
      b.BtOpen->Click();
    });
  }
  std::unique_ptr<QWidget> host;
  TTempDir temp;
  std::unique_ptr<TfrmMainLNForm> form;
};

}  // namespace

TEST_F(LnObaFrameDatabasesTest, TheMenuOffersAddModifyAndTheFavouritesInFileOrder) {
  Favourites({{u"Srv/Dozo", u"sales.nsf", u"Server sales"}, {u"", u"apps\\", u""}, {u"", u"names.nsf", u""}});
  Frame().ViewName = u"By Region";
  TPopupMenu menu;
  Frame().BuildDatabaseMenu(menu);
  Frame().BuildDatabaseMenu(menu);  // built again from nothing
  // A favourite without a title shows the last part of its path (the favourites file's rule),
  // and its path when that part is empty.
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Add Database", "Modify Database", "-", "Server sales", "apps\\",
                                                      "names.nsf"}));
  EXPECT_EQ(menu.Items()->Items(0)->ImageIndex(), 148);
  EXPECT_EQ(menu.Items()->Items(1)->ImageIndex(), 163);
  auto* item = dynamic_cast<TViewMenuItem*>(menu.Items()->Items(3));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Server, u"Srv/Dozo");
  EXPECT_EQ(item->Database, u"sales.nsf");
  EXPECT_EQ(item->ViewName, u"By Region");
  EXPECT_EQ(item->WideCaption(), u"Server sales");
  EXPECT_EQ(item->ImageIndex(), 148);
}

TEST_F(LnObaFrameDatabasesTest, AddingComparesServerAndPathPairs) {
  Frame().ServerName = u"";
  Frame().DatabaseName = u"sales.nsf";
  Favourites({{u"", u"sales.nsf", u"Sales"}, {u"Srv/Dozo", u"other.nsf", u"Other"}});
  // The path is listed (locally) and the server is listed (for another path): still a new pair.
  Pick(1, u"Srv/Dozo", u"sales.nsf");
  Frame().AddDatabase();
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(),
            "The selected DB has been added to Verozavir.\rYou can access the DB using the Open Database drop "
            "down\r(in the top left corner of the Verozavir Screen)");
  TWideStringList servers, paths, titles;
  LoadSwitchTo(u"", u"sales.nsf", nullptr, &servers, &paths, &titles);
  ASSERT_EQ(paths.Count(), 3);
  EXPECT_EQ(servers.Get(2), u"Srv/Dozo");
  EXPECT_EQ(paths.Get(2), u"sales.nsf");
  EXPECT_EQ(titles.Get(2), u"sales.nsf");
  // The same pair again, the path in another case: refused.
  Pick(1, u"Srv/Dozo", u"SALES.NSF");
  Frame().AddDatabase();
  EXPECT_EQ(Messages().back(), "The Selected DB has already been added to Verozavir");
  TWideStringList s2, p2, t2;
  LoadSwitchTo(u"", u"sales.nsf", nullptr, &s2, &p2, &t2);
  EXPECT_EQ(p2.Count(), 3);
}

TEST_F(LnObaFrameDatabasesTest, OpeningAFavouriteRefusesWithTheMessageOfWhatIsWrong) {
  Load();
  {
    // The nameless view is there and listed first.
    TNotesDatabase db;
    db.Open(u"", u"blankview.nsf");
    ASSERT_EQ(db.Views().Count(), 2);
    EXPECT_EQ(db.Views().Get(0), "");
  }
  const size_t before = dialogs->shown.size();
  struct Case {
    const char16_t* server;
    const char16_t* path;
    const char* message;
    uint32_t icon;
  } cases[] = {
      {u"", u"absent.nsf", "Database  (absent.nsf) not found", mb::IconWarning},
      {u"", u"secret.nsf", "You are not authorized to access this Database", mb::IconWarning},
      {u"Down/Dozo", u"sales.nsf", "Connection to the Server cannot be established. Please try again later.",
       mb::IconInformation},
      {u"", u"noviews.nsf", "No Views in the selected Database \"noviews.nsf\"", mb::IconWarning},
      {u"", u"blankview.nsf", "No Views in the selected Database \"blankview.nsf\"", mb::IconWarning},
  };
  for (const Case& c : cases) {
    TViewMenuItem item;
    item.Server = c.server;
    item.Database = c.path;
    item.SetWideCaption(u"Fav");
    Frame().OpenDatabaseFromMenu(item);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), c.message);
    EXPECT_EQ(dialogs->shown.back().flags & 0xF0, c.icon) << c.message;
    // The frame stays on its view.
    EXPECT_EQ(Frame().ServerName, u"");
    EXPECT_EQ(Frame().DatabaseName, u"sales.nsf");
    EXPECT_EQ(Frame().ViewName, u"By Region");
    EXPECT_EQ(Frame().BusyState(), 0);
  }
  EXPECT_EQ(dialogs->shown.size(), before + std::size(cases));
}

TEST_F(LnObaFrameDatabasesTest, TheServersSalesAddedAsAFavouriteOpensAtItsFirstView) {
  Load();
  Pick(1, u"Srv/Dozo", u"sales.nsf");
  Frame().AddDatabase();
  TPopupMenu menu;
  Frame().BuildDatabaseMenu(menu);
  ASSERT_EQ(menu.Items()->Count(), 4);
  auto* item = dynamic_cast<TViewMenuItem*>(menu.Items()->Items(3));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Server, u"Srv/Dozo");
  item->Click();
  Frame().TimerTimer();  // the frame's timer runs the pending open
  EXPECT_EQ(Frame().ServerName, u"Srv/Dozo");
  EXPECT_EQ(Frame().DatabaseName, u"sales.nsf");
  EXPECT_FALSE(Frame().ViewName.empty());
  EXPECT_EQ(Frame().LinkedViewMode, 0);
  TobDBGrid* grid = Frame().MainDBGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->DataRows ? grid->DataRows->Count() : 0, 200);
  EXPECT_EQ(Frame().StatusBar->Panels(0).Text, u"sales.nsf");
  EXPECT_EQ(Frame().ToolBar->btnMailArchives->Hint(), u"sales.nsf");
  EXPECT_EQ(Frame().ToolBar->btnMailArchives->ImageIndex(), 148);
  EXPECT_EQ(Frame().BusyState(), 0);
  // Back to the local copy of the same path: its own rows (each copy cached apart).
  TViewMenuItem local;
  local.Database = u"sales.nsf";
  const WideString longCaption(300, u'S');
  local.SetWideCaption(longCaption);
  Frame().OpenDatabaseFromMenu(local);
  Frame().TimerTimer();
  // A caption wider than the database button is cut to it with "...".
  const WideString shown = Frame().ToolBar->btnMailArchives->Caption();
  EXPECT_LT(shown.size(), longCaption.size());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(Frame().ServerName, u"");
  ASSERT_NE(Frame().MainDBGrid(), nullptr);
  EXPECT_EQ(Frame().MainDBGrid()->DataRows->Count(), 40);
  EXPECT_EQ(Frame().StatusBar->Panels(0).Text, u"sales.nsf");
  // And the server's again, now from its own cache entry.
  item->Click();
  Frame().TimerTimer();
  EXPECT_EQ(Frame().ServerName, u"Srv/Dozo");
  EXPECT_EQ(Frame().MainDBGrid()->DataRows->Count(), 200);
  EXPECT_EQ(Frame().StatusBar->Panels(0).Text, u"sales.nsf");
}

TEST_F(LnObaFrameDatabasesTest, ASearchBoxHoldingOnlyItsPromptSearchesNothing) {
  Load();
  TobDBGrid* grid = Frame().MainDBGrid();
  TdsaTMSToolBar& bar = *Frame().ToolBar;
  const int all = VisibleRows(*grid);
  ASSERT_GT(all, 0);
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    Search(mode, TdsaTMSToolBar::SearchPrompt(mode));
    EXPECT_EQ(VisibleRows(*grid), all) << int(mode);
    EXPECT_FALSE(grid->ShowMatchingOnly) << int(mode);
    EXPECT_EQ(bar.SearchText(), TdsaTMSToolBar::SearchPrompt(mode));
    bar.SetSearchText(u"   ");
    Frame().ApplySearch();
    EXPECT_EQ(bar.SearchText(), TdsaTMSToolBar::SearchPrompt(mode));
  }
  EXPECT_TRUE(Messages().empty());  // the prompt is never searched for
}

TEST_F(LnObaFrameDatabasesTest, TheActiveSheetDecidesPreferencesSizingAndTheSideBar) {
  Load();
  TLnObaFrame& f = Frame();
  TqelCustomPageControl* pages = FramePageControl();
  ASSERT_NE(pages, nullptr);
  TAction* autoSize = f.Actions()->Module().actAutoSize;
  TAction* bestFit = f.Actions()->Module().actBestFitAll;
  ASSERT_TRUE(autoSize && bestFit && f.DataModule->actPreferences);
  TqelTabSheet* mainSheet = pages->ActivePage();
  f.UpdateTitle();
  EXPECT_TRUE(f.DataModule->actPreferences->Enabled());
  EXPECT_TRUE(autoSize->Enabled());
  EXPECT_TRUE(bestFit->Enabled());
  EXPECT_TRUE(f.ToolBar->AdvBtnMore->Enabled());
  EXPECT_TRUE(f.SideBar->Visible());
  // A pivot sheet in front.
  auto* pivot = new TDSACrossTabSheet(pages);
  pivot->SetPageControl(pages);
  pages->SetActivePage(pivot);
  f.UpdateTitle();
  EXPECT_FALSE(f.DataModule->actPreferences->Enabled());
  EXPECT_TRUE(autoSize->Enabled());
  EXPECT_TRUE(bestFit->Enabled());
  EXPECT_TRUE(f.ToolBar->AdvBtnMore->Enabled());
  EXPECT_FALSE(f.SideBar->Visible());
  (void)mainSheet;
}

TEST_F(LnObaFrameDatabasesTest, TheModifiedStateIsMirroredForTheLaunchQuestion) {
  Load();
  Frame().UpdateUI(true);
  EXPECT_TRUE(DSaConsts().DocumentModified);
  Frame().UpdateUI(false);
  EXPECT_FALSE(DSaConsts().DocumentModified);
  DSaConsts().DocumentModified = true;
  EXPECT_EQ(Frame().IsModified(), DSaConsts().DocumentModified);
}

// The opened view's grid is the add-in's own grid, so the toolbar's full-text search reaches the
// client's index: only the hits' rows stay, and clearing the box shows every row again.
TEST_F(LnObaFrameDatabasesTest, AFullTextSearchShowsOnlyTheHitsRowsUntilCleared) {
  Load();
  auto* grid = dynamic_cast<TobDSAGrid*>(Frame().MainDBGrid());
  ASSERT_NE(grid, nullptr);
  const int all = VisibleRows(*grid);
  const int hits = ClientHits(u"East");
  ASSERT_GT(hits, 0);
  ASSERT_LT(hits, all);
  TdsaTMSToolBar& bar = *Frame().ToolBar;
  Search(0, u"East");
  EXPECT_TRUE(grid->IsFullTextFiltered());
  EXPECT_EQ(VisibleRows(*grid), hits);
  EXPECT_TRUE(Messages().empty());
  Frame().ClearSearch();
  EXPECT_FALSE(grid->IsFullTextFiltered());
  EXPECT_EQ(VisibleRows(*grid), all);
  EXPECT_EQ(bar.SearchText(), TdsaTMSToolBar::SearchPrompt(0));
}

// The toolbar and the status bar ask the frame's main grid for its search state: the full-text
// filter, find on page's matching rows and the rows they hide, each gone again when cleared.
TEST_F(LnObaFrameDatabasesTest, TheMainGridAnswersItsSearchStateToTheToolbarAndStatusBar) {
  Load();
  TLnObaFrame& f = Frame();
  auto* grid = dynamic_cast<TobDSAGrid*>(f.MainDBGrid());
  ASSERT_NE(grid, nullptr);
  IDSAGrid* main = f.MainGrid();
  ASSERT_NE(main, nullptr);
  TdsaTMSToolBar& bar = *f.ToolBar;
  const int all = VisibleRows(*grid);
  ASSERT_EQ(main->RecordCount(), all);
  const auto records = [&] { return WideToUtf8(f.StatusBar->Panels(2).Text); };
  const auto expectCleared = [&](const char* after) {
    EXPECT_FALSE(main->IsFullTextFiltered()) << after;
    EXPECT_FALSE(main->ShowsMatchingRecordsOnly()) << after;
    EXPECT_EQ(main->HiddenRecordCount(), 0) << after;
    EXPECT_FALSE(bar.btnClearAllFilters->Enabled()) << after;
    EXPECT_EQ(records(), std::to_string(all) + " records") << after;
  };
  f.ClearSearch();
  expectCleared("the load");

  // Full text: the client's hits only.
  const int hits = ClientHits(u"East");
  ASSERT_GT(hits, 0);
  ASSERT_LT(hits, all);
  Search(0, u"East");
  EXPECT_TRUE(main->IsFullTextFiltered());
  EXPECT_FALSE(main->ShowsMatchingRecordsOnly());
  EXPECT_EQ(main->HiddenRecordCount(), all - hits);
  EXPECT_TRUE(bar.btnClearAllFilters->Enabled());
  EXPECT_EQ(records(), std::to_string(hits) + "/" + std::to_string(all) + " records");
  f.ClearSearch();
  expectCleared("the full-text search");

  // Find on page: the rows with a matching cell only.
  Search(1, u"East");
  EXPECT_FALSE(main->IsFullTextFiltered());
  EXPECT_TRUE(main->ShowsMatchingRecordsOnly());
  const int shown = VisibleRows(*grid);
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, all);
  EXPECT_EQ(main->HiddenRecordCount(), all - shown);
  EXPECT_TRUE(bar.btnClearAllFilters->Enabled());
  EXPECT_EQ(records(), std::to_string(shown) + "/" + std::to_string(all) + " records");
  f.ClearSearch();
  expectCleared("find on page");
  EXPECT_TRUE(Messages().empty());
}

// A column filter and a named filter set in the grid itself each enable the toolbar's
// clear-filters button and show in the status bar; the button clears them through the grid's own
// clear, which leaves the undo history as the grid's header command does.
TEST_F(LnObaFrameDatabasesTest, TheClearFiltersButtonFollowsAndClearsTheGridsColumnAndNamedFilters) {
  Load();
  TLnObaFrame& f = Frame();
  auto* grid = dynamic_cast<TobDSAGrid*>(f.MainDBGrid());
  ASSERT_NE(grid, nullptr);
  IDSAGrid* main = f.MainGrid();
  ASSERT_NE(main, nullptr);
  TdsaTMSToolBar& bar = *f.ToolBar;
  f.ClearSearch();
  const int all = VisibleRows(*grid);
  ASSERT_GT(all, 0);
  TobgColumn* region = grid->FindColumnByFieldName("Region");
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->Filter, nullptr);
  const auto records = [&] { return WideToUtf8(f.StatusBar->Panels(2).Text); };
  const auto expectFiltered = [&](const char* what) {
    const int shown = VisibleRows(*grid);
    EXPECT_GT(shown, 0) << what;
    EXPECT_LT(shown, all) << what;
    EXPECT_TRUE(main->HasNamedFilterOrFilteredColumn()) << what;
    EXPECT_EQ(main->HiddenRecordCount(), all - shown) << what;
    EXPECT_TRUE(bar.btnClearAllFilters->Enabled()) << what;
    EXPECT_EQ(records(), std::to_string(shown) + "/" + std::to_string(all) + " records") << what;
  };
  const auto expectCleared = [&](const char* what) {
    EXPECT_FALSE(main->HasNamedFilterOrFilteredColumn()) << what;
    EXPECT_FALSE(region->IsFiltered()) << what;
    EXPECT_EQ(grid->NamedFilters.Count(), 0) << what;
    EXPECT_EQ(VisibleRows(*grid), all) << what;
    EXPECT_EQ(main->HiddenRecordCount(), 0) << what;
    EXPECT_FALSE(bar.btnClearAllFilters->Enabled()) << what;
    EXPECT_EQ(records(), std::to_string(all) + " records") << what;
    EXPECT_EQ(bar.SearchText(), TdsaTMSToolBar::SearchPrompt(bar.SearchMode())) << what;
  };
  const auto filterColumn = [&] { region->Filter->SetFunction(region->CreateCondition(0, false, u"East")); };
  const auto addNamedFilter = [&] {
    auto filter = std::make_unique<TobFilter>(TobCustomDBGrid::NamedFilterKey(grid->NewId()));
    TobFilter* raw = filter.get();
    raw->OnChange = [grid](TobFilter& changed) { grid->ApplyFilter(nullptr, changed); };
    grid->NamedFilters.Add(std::move(filter));
    raw->SetFunction(region->CreateCondition(1, false, u"East"));
  };
  expectCleared("the load");

  filterColumn();
  expectFiltered("a column filter");
  bar.btnClearAllFilters->Click();
  expectCleared("clearing the column filter");

  addNamedFilter();
  expectFiltered("a named filter");
  bar.btnClearAllFilters->Click();
  expectCleared("clearing the named filter");

  // Both at once, cleared by the grid's own command and by the button: the same undo history.
  const auto undoSteps = [&](const std::function<void()>& clear) {
    filterColumn();
    addNamedFilter();
    EXPECT_EQ(VisibleRows(*grid), 0);
    const int before = UndoList().Count();
    clear();
    return UndoList().Count() - before;
  };
  const int byGrid = undoSteps([&] { grid->ClearAllFilters(); });
  expectCleared("the grid's own clear");
  const int byButton = undoSteps([&] { bar.btnClearAllFilters->Click(); });
  expectCleared("the button's clear");
  EXPECT_EQ(byButton, byGrid);
  EXPECT_TRUE(Messages().empty());
}

// A pivot made through the frame's own view command (an add-in cross-tab sheet) comes to front:
// Auto Size and Best Fit All stay, Preferences and the side bar go; bringing the main sheet back
// restores them, each time by the page control's change alone.
TEST_F(LnObaFrameDatabasesTest, APivotInFrontAndTheMainSheetBackSetTheStatesThroughThePages) {
  Load();
  TLnObaFrame& f = Frame();
  TqelCustomPageControl* pages = FramePageControl();
  ASSERT_NE(pages, nullptr);
  TqelTabSheet* mainSheet = pages->ActivePage();
  ASSERT_NE(mainSheet, nullptr);
  TAction* autoSize = f.Actions()->Module().actAutoSize;
  TAction* bestFit = f.Actions()->Module().actBestFitAll;
  TAction* preferences = f.DataModule->actPreferences;
  ASSERT_TRUE(autoSize && bestFit && preferences);
  const auto expectStates = [&](bool mainInFront, const char* when) {
    EXPECT_EQ(preferences->Enabled(), mainInFront) << when;
    EXPECT_TRUE(autoSize->Enabled()) << when;
    EXPECT_TRUE(bestFit->Enabled()) << when;
    EXPECT_TRUE(f.ToolBar->AdvBtnMore->Enabled()) << when;
    EXPECT_EQ(f.SideBar->Visible(), mainInFront) << when;
  };
  expectStates(true, "loaded");
  TqelTabSheet* pivot = f.CreateView(2, true, -1, {}, false, true);
  ASSERT_NE(pivot, nullptr);
  ASSERT_NE(dynamic_cast<TDSACrossTabSheet*>(pivot), nullptr);
  ASSERT_EQ(pages->ActivePage(), pivot);
  expectStates(false, "the pivot in front");
  pages->SetActivePage(mainSheet);
  ASSERT_EQ(pages->ActivePage(), mainSheet);
  expectStates(true, "the main sheet back");
  pages->SetActivePage(pivot);
  expectStates(false, "the pivot again");
}

namespace {
// A menu command record of the client for a view window, at an odd address.
std::vector<uint8_t> MenuCommand(DBHANDLE db, NOTEID viewId, HCOLLECTION coll) {
  std::vector<uint8_t> rec(addinrec::MinCommandSize + 1, 0);
  uint8_t* r = rec.data() + 1;
  auto put32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[off + i] = uint8_t(v >> (8 * i));
  };
  put32(addinrec::Menu, 0x4D454E55);
  put32(addinrec::ViewWindow, 1);
  put32(addinrec::Database, db);
  put32(addinrec::ViewNoteId, viewId);
  r[addinrec::Collection] = uint8_t(coll);
  r[addinrec::Collection + 1] = uint8_t(coll >> 8);
  put32(addinrec::ViewFrame, 1);
  return rec;
}
}  // namespace

// The launch question reads the frame's modified state: a change made in the grid makes the next
// menu command of the client ask before the view is replaced; No keeps the view, and once the
// change is saved away the next command replaces the view without asking.
TEST_F(LnObaFrameDatabasesTest, AModifiedGridMakesTheNextMenuCommandAskBeforeReplacingTheView) {
  Load();
  DSALaunch().View = u"By Region";
  DSALaunch().MainLNForm = std::move(form);
  struct Release {
    ~Release() { ShutdownDSRudovidid(); }
  } release;
  auto* main = dynamic_cast<TfrmMainLNForm*>(DSALaunch().MainLNForm.get());
  ASSERT_NE(main, nullptr);
  TLnObaFrame& f = *main->Frame();
  DBHANDLE db = 0;
  NOTEID viewId = 0;
  HCOLLECTION coll = 0;
  ASSERT_EQ(NSFDbOpen("sales.nsf", &db), 0);
  ASSERT_EQ(NIFFindDesignNote(db, "All", nclass::View, &viewId), 0);
  ASSERT_EQ(NIFOpenCollection(db, db, viewId, 0, &coll), 0);
  auto rec = MenuCommand(db, viewId, coll);

  // A change of the grid through the window's own command.
  ASSERT_FALSE(DSaConsts().DocumentModified);
  TAction* collapse = f.Actions()->Module().actFullCollapse;
  ASSERT_NE(collapse, nullptr);
  ASSERT_TRUE(collapse->Execute());
  EXPECT_TRUE(DSaConsts().DocumentModified);
  EXPECT_TRUE(f.IsModified());

  const size_t before = dialogs->shown.size();
  dialogs->QueueAnswer(id::No);
  AddinInit(2, rec.data() + 1);
  ASSERT_EQ(dialogs->shown.size(), before + 1);
  EXPECT_EQ(WideToUtf8(dialogs->shown.back().text),
            "Dostrel Verozavir is already running. Do you want to update with this View \"All\".");
  EXPECT_EQ(dialogs->shown.back().flags & 0xF0, mb::IconQuestion);
  EXPECT_EQ(f.ViewName, u"By Region");  // No: the view stays
  EXPECT_EQ(DSALaunch().View, u"By Region");

  // A change made in the grid itself (its line colour, as the grid settings make it) counts too,
  // also after the state was cleared.
  f.UpdateUI(false);
  EXPECT_FALSE(DSaConsts().DocumentModified);
  TobDBGrid* grid = f.MainDBGrid();
  ASSERT_NE(grid, nullptr);
  grid->SetGridLineColor(grid->GridLineColor == clRed ? clBlue : clRed);
  EXPECT_TRUE(DSaConsts().DocumentModified);
  dialogs->QueueAnswer(id::No);
  AddinInit(2, rec.data() + 1);
  ASSERT_EQ(dialogs->shown.size(), before + 2);
  EXPECT_EQ(f.ViewName, u"By Region");

  // A change made after visiting a pivot and coming back counts as well: the page changes leave
  // the grid able to report its next change.
  TobPageControl* pages = f.ViewPageControl();
  ASSERT_NE(pages, nullptr);
  TqelTabSheet* mainSheet = pages->ActivePage();
  TqelTabSheet* pivot = f.CreateView(2, true, -1, {}, false, true);
  ASSERT_NE(pivot, nullptr);
  f.UpdateUI(false);
  pages->SetActivePage(mainSheet);
  pages->SetActivePage(pivot);
  pages->SetActivePage(mainSheet);
  ASSERT_EQ(pages->ActivePage(), mainSheet);
  EXPECT_FALSE(DSaConsts().DocumentModified);  // visiting pages is no change
  grid = f.MainDBGrid();
  ASSERT_NE(grid, nullptr);
  grid->SetGridLineColor(grid->GridLineColor == clRed ? clBlue : clRed);
  EXPECT_TRUE(DSaConsts().DocumentModified);
  dialogs->QueueAnswer(id::No);
  AddinInit(2, rec.data() + 1);
  ASSERT_EQ(dialogs->shown.size(), before + 3);
  EXPECT_EQ(WideToUtf8(dialogs->shown.back().text),
            "Dostrel Verozavir is already running. Do you want to update with this View \"All\".");
  EXPECT_EQ(f.ViewName, u"By Region");

  // Saved away: no question, the view is replaced.
  f.UpdateUI(false);
  EXPECT_FALSE(DSaConsts().DocumentModified);
  AddinInit(2, rec.data() + 1);
  EXPECT_EQ(dialogs->shown.size(), before + 3);
  f.TimerTimer();
  EXPECT_EQ(f.ViewName, u"All");
  NIFCloseCollection(coll);
  NSFDbClose(db);
}
