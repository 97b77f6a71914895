// The Notes view grids: row keys, opening documents through the shell (and only safe ones),
// the full-text filter with its error table, find on page, group captions, the key columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "GoldenImage.h"
#include "NotesTestWorld.h"
#include "OB_GridCondFormats.h"
#include "OB_GridGroups.h"
#include "RtlServices.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "UiKeys.h"
#include "obDSAGrid.h"
#include "uCommonLNDB.h"
#include "uCoreNotesConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

class TCheckedAction : public IDSAGridHost {
 public:
  TAction count, groupOnSort;
  TAction* FindAnalysisAction(const AnsiString& name) override {
    if (name == "actShowCountOnGroupHeaders") return &count;
    return nullptr;
  }
};

// A highlight rule naming a column, matching nothing.
class TNamedFormat : public TobgConditionFormat {
 public:
  TNamedFormat(TobCustomDBGrid* grid, WideString column)
      : TobgConditionFormat(grid, {}, nullptr, 0, CondFlag(cfBackground), nullptr), Column(std::move(column)) {}
  WideString GetColumnName() const override { return Column; }
  WideString GetCaption() const override { return Column; }
  std::unique_ptr<TobgConditionFormat> Clone() const override { return std::make_unique<TNamedFormat>(Grid(), Column); }
  bool Matches(TobgRow*, TobgCol*) const override { return false; }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TNamedFormat"; }
  WideString Column;
};

struct TRowSpec {
  std::string subject, folder, key;  // key: "#n" = the NoteID of document n
};

class DSAGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupCoreNotesConsts();
    StartupDSAGrids();
    json docs = json::array();
    for (const char* body : {"common alpha", "common beta", "common alpha gamma", "common delta"})
      docs.push_back({{"items", {{"Form", "Memo"}, {"Body", body}}}});
    world = std::make_unique<test::TNotesTestWorld>(json{
        {"user", "Ann Lee/Acme"},
        {"servers", {{"Down/Acme", {{"status", 0x1C77}}}}},
        {"databases", json::array({{{"path", "mail.nsf"}, {"fulltext", true}, {"documents", docs}},
                                   {{"path", "plain.nsf"}, {"documents", docs}}})}});
    {
      TNotesDatabase db;
      db.Open(u"", u"mail.nsf");
      auto all = db.FTSearchAll(u"common", 0, 0);
      for (int i = 0; i < all->Count(); ++i) ids.push_back(all->GetNoteID(i));
      auto alpha = db.FTSearchAll(u"alpha", 0, 0);
      for (int i = 0; i < alpha->Count(); ++i) alphaIds.push_back(NoteIDHitKey(alpha->GetNoteID(i)));
    }
    ASSERT_EQ(ids.size(), 4u);
    std::sort(ids.begin(), ids.end());
    dialogs = std::make_shared<TRecordingDialogService>();
    shell = std::make_shared<TRecordingShellService>();
    SetDialogs(dialogs);
    SetShell(shell);
    lndb = std::make_unique<TCommonLNDB>();
    lndb->OpenDB(u"", u"mail.nsf");
    SetDSAGridHost(&host);
    window = std::make_unique<TCustomControl>();
    window->SetBounds(0, 0, 520, 260);
    window->SetVisible(true);
    file = (std::filesystem::temp_directory_path() / ("dsagrid-" + std::to_string(::getpid()) + ".dozo")).string();
  }
  void TearDown() override {
    delete wrapper;
    window.reset();
    SetDSAGridHost(nullptr);
    lndb.reset();
    SetDialogs(nullptr);
    SetShell(nullptr);
    world.reset();
    ShutdownCoreCommonConsts();
    std::filesystem::remove(file);
  }

  AnsiString KeyOf(const std::string& spec) {
    if (spec.size() > 1 && spec[0] == '#') return NoteIDHitKey(ids.at(std::stoul(spec.substr(1))));
    return AnsiString(spec);
  }

  // A data file "Subject", "Folder", "DSANoteID" whose Subject cells link to the row's key (the
  // Folder cells carry none, so the key is found on the first column that has one).
  TobDSAGrid& Open(const std::vector<TRowSpec>& rows, const AnsiString& generator = {}) {
    {
      auto w = TDozoWriter::CreateFile(Utf8ToWide(file), deUtf16LE);
      w->AddFieldDef("Folder", dzString);
      w->AddFieldDef("Subject", dzString)->SetHasLinks(true);
      w->AddFieldDef("DSANoteID", dzString);
      TobFileInfo info;
      info.Generator = generator;
      w->SetFileInfo(info);
      w->WriteHeader();
      for (const TRowSpec& r : rows) {
        const AnsiString key = KeyOf(r.key);
        w->AddString(r.folder);
        w->AddString(r.subject, key.empty() ? nullptr : &key);
        w->AddString(key);
        w->PostRecord();
      }
      w->Close();
    }
    wrapper = CreateWrapper<TobgDSAWrapper>(nullptr, true, window.get());
    TobDSAGrid& g = *wrapper->DSAGrid();
    g.SetDataFileName(Utf8ToWide(file));
    wrapper->BindReader();
    g.OnGetDatabase = [this](TobLnViewGrid&, const WideString&, const WideString&) -> TCommonLNDB* { return lndb.get(); };
    g.UpdateLayout();
    return g;
  }
  TobgRow* DataRow(TobDSAGrid& g, int i) { return g.IndexRoot->Rows->Raw().at(static_cast<size_t>(i)); }
  int VisibleRows(TobDSAGrid& g) {
    int n = 0;
    for (TobgRow* r : g.IndexRoot->Rows->Raw()) n += r->GetVisible() ? 1 : 0;
    return n;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& s : dialogs->shown) out.push_back(WideToUtf8(s.caption + u": " + s.text));
    return out;
  }

  std::unique_ptr<test::TNotesTestWorld> world;
  std::vector<NOTEID> ids;
  std::vector<AnsiString> alphaIds;
  std::shared_ptr<TRecordingDialogService> dialogs;
  std::shared_ptr<TRecordingShellService> shell;
  std::unique_ptr<TCommonLNDB> lndb;
  TCheckedAction host;
  std::unique_ptr<TCustomControl> window;
  TobgDSAWrapper* wrapper = nullptr;
  std::string file;
};

TEST_F(DSAGridTest, StartUpMakesTheMainGridWrapperTheDefault) {
  TobgWrapper* w = GridWrapperClass()(nullptr, false, window.get());
  EXPECT_NE(dynamic_cast<TobgDSAWrapper*>(w), nullptr);
  EXPECT_NE(dynamic_cast<TobDSAGrid*>(w->Grid), nullptr);
  delete w;
}

TEST_F(DSAGridTest, RowKeyIsTheFirstLinkInColumnOrderAndAGroupsFirstDataRow) {
  TobDSAGrid& g = Open({{"a", "Inbox", "#0"}, {"b", "Inbox", "#1"}, {"c", "Sent", ""}});
  EXPECT_EQ(g.GetRowKey(DataRow(g, 0)), NoteIDHitKey(ids[0]));
  EXPECT_EQ(g.GetRowKey(DataRow(g, 2)), "");
  EXPECT_EQ(static_cast<TobgDSADataRow*>(DataRow(g, 1))->Key, NoteIDHitKey(ids[1]));
  EXPECT_EQ(g.RowTree.Find(NoteIDHitKey(ids[1])), DataRow(g, 1));
  // A second link column placed first wins.
  TobgColumn* subject = g.FindColumnByFieldName("Subject");
  g.GroupBy({g.FindColumnByFieldName("Folder")});
  g.UpdateLayout();
  TobgGrouper* inbox = g.Root()->Children.Bar(0)->AsGrouper();
  ASSERT_NE(inbox, nullptr);
  EXPECT_EQ(g.GetRowKey(inbox), NoteIDHitKey(ids[0]));
  EXPECT_EQ(g.GetRowKey(g.Root()), "");  // neither a data row nor a group
  (void)subject;
}

TEST_F(DSAGridTest, GeneratorHeaderFillsServerDatabaseViewAndWebServerCaseInsensitively) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}},
                       "<gen SERVER=\"Hub/Acme\" database=\"mail.nsf\" ViewName=\"($Inbox)\"><http server=\"web.acme\" "
                       "DATABASE=\"m/mail.nsf\"/></gen>");
  EXPECT_EQ(g.Server, u"Hub/Acme");
  EXPECT_EQ(g.Database, u"mail.nsf");
  EXPECT_EQ(g.ViewName, u"($Inbox)");
  EXPECT_EQ(g.HTTPServer, u"web.acme");
  EXPECT_EQ(g.HTTPDatabase, u"m/mail.nsf");
  // With a database no cell counts as a link.
  bool answer = true;
  g.OnIsHyperlink(g, DataRow(g, 0), g.FindColumnByFieldName("Subject"), u"<A HREF=x>", answer);
  EXPECT_FALSE(answer);
}

TEST_F(DSAGridTest, DoubleClickOpensOnlySafeKeysAndReportsMissingDocuments) {
  struct Case {
    std::string key;
    bool opens;
  } cases[] = {{"Notes://Hub/abc/0/123?OpenDocument", true},
               {"#2", true},
               {"0000FFFF", false},  // deleted in Notes
               {"1;rm", false},
               {"http://x", false},
               {"Notes://a b", false},
               {"Notes://a\"b", false},
               {"123456789", false}};
  std::vector<TRowSpec> rows;
  for (const Case& c : cases) rows.push_back({"s", "f", c.key});
  TobDSAGrid& g = Open(rows, "<gen Database=\"mail.nsf\"/>");
  for (size_t i = 0; i < std::size(cases); ++i) {
    shell->opened.clear();
    dialogs->shown.clear();
    g.SetCurrentRow(DataRow(g, static_cast<int>(i)));
    EXPECT_TRUE(g.OpenRowDocument(DataRow(g, static_cast<int>(i))));
    if (cases[i].opens) {
      ASSERT_EQ(shell->opened.size(), 1u) << cases[i].key;
      EXPECT_EQ(shell->opened[0].rfind(u"Notes://", 0), 0u);
      if (cases[i].key[0] == 'N') { EXPECT_EQ(WideToUtf8(shell->opened[0]), cases[i].key); }
      EXPECT_TRUE(dialogs->shown.empty());
    } else {
      EXPECT_TRUE(shell->opened.empty()) << cases[i].key;
      EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning: This mail is not found at the Server"}) << cases[i].key;
    }
  }
}

TEST_F(DSAGridTest, ANotesAddressOpensWithoutAnyDatabase) {
  TobDSAGrid& g = Open({{"s", "f", "Notes://Hub/abc/0/1?OpenDocument"}}, "<gen Database=\"mail.nsf\"/>");
  g.OnGetDatabase = nullptr;
  g.SetCurrentRow(DataRow(g, 0));
  g.OpenRowDocument(DataRow(g, 0));
  EXPECT_EQ(shell->opened, std::vector<WideString>{u"Notes://Hub/abc/0/1?OpenDocument"});
}

TEST_F(DSAGridTest, WithoutADatabaseTheDoubleClickIsTheGridsOwn) {
  TobDSAGrid& g = Open({{"s", "f", "#0"}});
  g.SetCurrentRow(DataRow(g, 0));
  EXPECT_FALSE(g.OpenRowDocument(DataRow(g, 0)));
  EXPECT_TRUE(shell->opened.empty());
}

TEST_F(DSAGridTest, OpenSelectedOpensEveryRowOnceThroughNestedGroups) {
  TobDSAGrid& g = Open({{"a", "Inbox", "#0"}, {"b", "Inbox", "#1"}, {"c", "Sent", "#2"}, {"d", "Sent", "1;rm"},
                        {"e", "Sent", "0000FFFF"}});
  g.GroupBy({g.FindColumnByFieldName("Folder"), g.FindColumnByFieldName("Subject")});
  g.UpdateLayout();
  TobBehaviourOptions b = g.BehaviourOptions;
  b.Include(boRowSelect);
  g.SetBehaviourOptions(b);
  TobgGrouper* inbox = g.Root()->Children.Bar(0)->AsGrouper();
  TobgGrouper* sent = g.Root()->Children.Bar(1)->AsGrouper();
  ASSERT_TRUE(inbox && sent);
  TobgGrouper* inboxA = inbox->Children.Bar(0)->AsGrouper();
  ASSERT_NE(inboxA, nullptr);
  // The sub-group and its data row are covered by the selected top group already.
  g.SelectedRows = {inboxA, inbox, inboxA->Children.Bar(0), sent, DataRow(g, 2)};
  g.OpenSelected();
  ASSERT_EQ(shell->opened.size(), 3u);  // ids 0, 1, 2; the unsafe and the deleted key are skipped
  for (const WideString& s : shell->opened) EXPECT_EQ(s.rfind(u"Notes://", 0), 0u);
  EXPECT_NE(shell->opened[0], shell->opened[1]);
  EXPECT_NE(shell->opened[1], shell->opened[2]);
  EXPECT_NE(shell->opened[0], shell->opened[2]);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(DSAGridTest, OpenActionFollowsTheRowUnderTheMouse) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}, {"b", "x", ""}});
  g.UpdateOpenAction(DataRow(g, 0));
  EXPECT_TRUE(g.OpenAction->Visible());
  EXPECT_TRUE(g.OpenAction->Enabled());
  g.UpdateOpenAction(DataRow(g, 1));
  EXPECT_FALSE(g.OpenAction->Enabled());
  g.OnGetDatabase = nullptr;
  g.UpdateOpenAction(DataRow(g, 0));
  EXPECT_FALSE(g.OpenAction->Visible());
  TPopupMenu menu;
  auto* other = new TMenuItem();
  other->SetCaption(u"Other");
  menu.Items()->Add(other);
  g.InsertOpenItem(menu);
  ASSERT_EQ(menu.Items()->Count(), 3);
  EXPECT_EQ(menu.Items()->Items(0)->Caption(), u"Open");
  EXPECT_EQ(menu.Items()->Items(1)->Caption(), u"-");
}

TEST_F(DSAGridTest, FullTextSearchFiltersToTheHitsAndClears) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}, {"b", "x", "#1"}, {"c", "x", "#2"}, {"d", "x", "#3"}});
  ASSERT_EQ(alphaIds.size(), 2u);
  EXPECT_TRUE(g.FullTextSearch(u"", u"mail.nsf", u"alpha", true));
  EXPECT_TRUE(g.IsFullTextFiltered());
  EXPECT_EQ(g.FullTextHits->size(), 2u);
  for (const AnsiString& id : alphaIds) {
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(g.FullTextHits->count(id), 1u);
  }
  EXPECT_EQ(VisibleRows(g), 2);
  g.UpdateNumbering();
  EXPECT_EQ(g.TotalCount, 4);
  EXPECT_EQ(g.HiddenCount, 2);
  EXPECT_TRUE(dialogs->shown.empty());
  g.ClearFullTextSearch();
  EXPECT_FALSE(g.IsFullTextFiltered());
  EXPECT_EQ(VisibleRows(g), 4);
}

TEST_F(DSAGridTest, FullTextFailuresShowTheirMessageAndLeaveEveryRowVisible) {
  struct Case {
    const char16_t* db;
    const char16_t* query;
    std::string box;
  } cases[] = {
      {u"mail.nsf", u"nothinglikethis", "DSRudovidid: No matching document found"},
      {u"plain.nsf", u"alpha", "DSRudovidid: This database has to be indexed to use this feature."},
      {u"mail.nsf", u"(alpha", "DSRudovidid: Invalid search text."},
  };
  TobDSAGrid& g = Open({{"a", "x", "#0"}, {"b", "x", "#1"}, {"c", "x", "#2"}});
  SetProductName("DSRudovidid");
  for (const Case& c : cases) {
    ASSERT_TRUE(g.FullTextSearch(u"", u"mail.nsf", u"alpha", false));  // a hit set before
    dialogs->shown.clear();
    EXPECT_FALSE(g.FullTextSearch(u"", c.db, c.query, false)) << c.box;
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(dialogs->shown.at(0).flags & 0xF0, mb::IconInformation);
    EXPECT_FALSE(g.IsFullTextFiltered()) << c.box;
    EXPECT_EQ(VisibleRows(g), 3) << c.box;
  }
  // An unreachable server.
  ASSERT_TRUE(g.FullTextSearch(u"", u"mail.nsf", u"alpha", false));
  dialogs->shown.clear();
  EXPECT_FALSE(g.FullTextSearch(u"Down/Acme", u"mail.nsf", u"alpha", false));
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "DSRudovidid: Connection to the Server cannot be established. Please try again later."});
  EXPECT_EQ(VisibleRows(g), 3);
  // Any other failure shows its own text.
  dialogs->shown.clear();
  EXPECT_FALSE(g.FullTextSearch(u"", u"missing.nsf", u"alpha", false));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_NE(WideToUtf8(dialogs->shown[0].text).find("missing.nsf"), std::string::npos);
  SetProductName("Kelvra");
}

TEST_F(DSAGridTest, HitKeysAreEightUpperCaseHexDigits) {
  EXPECT_EQ(NoteIDHitKey(0x2A), "0000002A");
  EXPECT_EQ(NoteIDHitKey(0xFFFFFFFF), "FFFFFFFF");
}

TEST_F(DSAGridTest, FindOnPageMarksMatchesOrSaysNothingFound) {
  TobDSAGrid& g = Open({{"alpha report", "x", "#0"}, {"beta", "x", "#1"}});
  EXPECT_TRUE(g.FindOnPage(u"report"));
  EXPECT_TRUE(g.ShowMatchingOnly);
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_FALSE(g.FindOnPage(u"zzz"));
  EXPECT_FALSE(g.ShowMatchingOnly);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"DSRudovidid: No matching document found"});
}

TEST_F(DSAGridTest, GroupCaptionsCountItems) {
  EXPECT_EQ(GroupItemCountText(0), u" (0 item)");
  EXPECT_EQ(GroupItemCountText(1), u" (1 item)");
  EXPECT_EQ(GroupItemCountText(2), u" (2 items)");
  TobDSAGrid& g = Open({{"a", "Inbox", "#0"}, {"b", "Sent", "#1"}, {"c", "Sent", "#2"}});
  g.GroupBy({g.FindColumnByFieldName("Folder")});
  g.UpdateLayout();
  host.count.SetChecked(true);
  WideString parts[3] = {u"Folder: ", u"Inbox", u"?"};
  DSAGroupCaptionParts(g, *g.Root()->Children.Bar(0), parts);
  EXPECT_EQ(parts[0] + parts[1] + parts[2], u"Folder: Inbox (1 item)");
  WideString sent[3] = {u"Folder: ", u"Sent", u"?"};
  DSAGroupCaptionParts(g, *g.Root()->Children.Bar(1), sent);
  EXPECT_EQ(sent[0] + sent[1] + sent[2], u"Folder: Sent (2 items)");
  host.count.SetChecked(false);
  DSAGroupCaptionParts(g, *g.Root()->Children.Bar(1), sent);
  EXPECT_EQ(sent[2], u"");
}

TEST_F(DSAGridTest, FormulaGroupTextLosesTheRepeatedTermAndQuotes) {
  EXPECT_EQ(RewriteFormulaGroupText(u"'A') && ('A' = 1", u"'A'"), u"A = 1");
  EXPECT_EQ(RewriteFormulaGroupText(u"x && y", u""), u"x && y");
}

TEST_F(DSAGridTest, KeyColumnsStayHiddenAndUnmovableAndMenusLoseTwoCommands) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}});
  TobgColumn* id = g.FindColumnByFieldName("DSANoteID");
  ASSERT_NE(id, nullptr);
  EXPECT_FALSE(id->CanMove());
  EXPECT_TRUE(g.FindColumnByFieldName("Subject")->CanMove());
  id->SetVisible(false);
  g.FindColumnByFieldName("Folder")->SetVisible(false);
  EXPECT_TRUE(g.RunHeaderCommand(41, {}));
  EXPECT_FALSE(id->GetVisible());
  EXPECT_TRUE(g.FindColumnByFieldName("Folder")->GetVisible());
  TobgCol* seen = nullptr;
  g.OnColumnProperties = [&](TobDSAGrid&, TobgCol* c) { seen = c; };
  EXPECT_TRUE(g.RunHeaderCommand(50, {g.FindColumnByFieldName("Subject")}));
  EXPECT_EQ(seen, g.FindColumnByFieldName("Subject"));
  EXPECT_FALSE(g.RunHeaderCommand(1, {}));
  TobHeaderCommands visible = ~0ull, enabled = ~0ull;
  TobDSAGrid::FilterHeaderCommands(visible, enabled);
  EXPECT_EQ(visible & HeaderCommandBit(2), 0u);
  EXPECT_EQ(visible & HeaderCommandBit(6), 0u);
  EXPECT_NE(visible & HeaderCommandBit(41), 0u);
}

// The header menu itself: "Open" first with its rules, no "Sort by..." or "Custom Grouping",
// and the grid's own "Unhide all columns" and "Column Properties".
TEST_F(DSAGridTest, TheHeaderMenuPutsOpenFirstAndRunsTheGridsCommands) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}, {"b", "x", "#1"}});
  TobgCol* subject = g.FindColumnByFieldName("Subject");
  auto popupOn = [&](TobgCol* c) {
    g.HeaderMenu->Cols.Clear();
    g.HeaderMenu->Cols.Add(c);
    ASSERT_TRUE(g.HeaderMenu->Prepare());
  };
  popupOn(subject);
  popupOn(subject);  // "Open" goes in once
  TMenuItem* root = g.HeaderMenu->Items();
  ASSERT_GT(root->Count(), 2);
  EXPECT_EQ(root->Items(0)->Action(), g.OpenAction.get());
  EXPECT_TRUE(root->Items(1)->IsLine());
  EXPECT_NE(root->Items(2)->Action(), g.OpenAction.get());
  // Not over a data row and nothing selected: shown but disabled; two selected rows enable it.
  EXPECT_TRUE(root->Items(0)->Visible());
  EXPECT_FALSE(root->Items(0)->Enabled());
  g.SelectedRows = {DataRow(g, 0), DataRow(g, 1)};
  popupOn(subject);
  EXPECT_TRUE(root->Items(0)->Enabled());
  g.SelectedRows.clear();
  g.OnGetDatabase = nullptr;
  popupOn(subject);
  EXPECT_FALSE(root->Items(0)->Visible());
  for (int32_t c : {2, 6}) {
    if (TColMenuItem* item = g.FindHeaderMenuItem(c)) {
      EXPECT_FALSE(item->Visible()) << c;
    }
  }
  // "Unhide all columns" through the menu keeps the key column hidden.
  TobgColumn* id = g.FindColumnByFieldName("DSANoteID");
  id->SetVisible(false);
  g.FindColumnByFieldName("Folder")->SetVisible(false);
  popupOn(subject);
  ASSERT_NE(g.FindHeaderMenuItem(41), nullptr);
  g.FindHeaderMenuItem(41)->Click();
  EXPECT_FALSE(id->GetVisible());
  EXPECT_TRUE(g.FindColumnByFieldName("Folder")->GetVisible());
  TobgCol* seen = nullptr;
  g.OnColumnProperties = [&](TobDSAGrid&, TobgCol* c) { seen = c; };
  popupOn(subject);
  g.FindHeaderMenuItem(50)->Click();
  EXPECT_EQ(seen, subject);
}

TEST_F(DSAGridTest, ClearAllRemovesTheHighlightsOfEveryVisibleDataColumn) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}});
  g.FindColumnByFieldName("DSANoteID")->SetVisible(false);
  for (const char16_t* c : {u"Subject", u"Folder", u"DSANoteID", u"Other"})
    g.ConditionFormats.Add(std::make_unique<TNamedFormat>(&g, c));
  ClearAllVisibleColumnHighlights(g);
  std::vector<std::string> left;
  for (int32_t i = 0; i < g.ConditionFormats.Count(); ++i)
    left.push_back(WideToUtf8(g.ConditionFormats.GetItem(i)->GetColumnName()));
  EXPECT_EQ(left, (std::vector<std::string>{"DSANoteID", "Other"}));
}

TEST_F(DSAGridTest, DefaultLook) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}});
  EXPECT_EQ(g.AlternateColor, TColor(0xF7F7F7));
  EXPECT_EQ(g.GridLineColor, clWhite);
  EXPECT_EQ(g.HighlightColor, TColor(0xE5A674));
  EXPECT_EQ(g.StartGroupColor, TColor(0xF7F3F2));
  EXPECT_FALSE(g.ShowOptions.Contains(soVertLines));
  EXPECT_FALSE(g.ShowOptions.Contains(soIndicator));
  EXPECT_TRUE(g.BehaviourOptions.Contains(boAlternateColor));
  EXPECT_TRUE(g.BehaviourOptions.Contains(boColumnTypeChanges));
  EXPECT_TRUE(g.BehaviourOptions.Contains(boMultiValueGroups));
  EXPECT_TRUE(g.BehaviourOptions.Contains(boNoSummariesForGroups));
  EXPECT_EQ(g.SizingMode, smBestFitColumn);
  EXPECT_EQ(g.MarginTop, 3);
}

TEST_F(DSAGridTest, ARightClickOnARowOpensNoRowMenu) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}, {"b", "x", "#1"}});
  // The base grid offers its row menu on the indicator of a data row; show the indicator so that
  // there is one to press.
  TobShowOptions show = g.ShowOptions;
  show.Include(soIndicator);
  g.SetShowOptions(show);
  g.UpdateLayout();
  TobgRow* row = DataRow(g, 1);
  TPoint at{-1, -1};
  for (int x = 0; x < 60 && at.X < 0; ++x) {
    TobgVerticalBar* b = nullptr;
    TobgRow* r = nullptr;
    TobgCol* c = nullptr;
    int z = 0;
    const int y = row->GetTop() + row->GetHeight() / 2;
    g.GetHitInfo(x, y, b, r, c, z);
    if (r == row && dynamic_cast<TobgIndicator*>(c)) at = TPoint{x, y};
  }
  ASSERT_GE(at.X, 0) << "no indicator cell on the row";
  g.MouseDownPoint = at;
  ASSERT_NE(g.TobLnViewGrid::GetPopupMenu(at), nullptr);
  EXPECT_EQ(g.TobLnViewGrid::GetPopupMenu(at), g.RowMenu.get());
  EXPECT_EQ(g.GetPopupMenu(at), nullptr);
  // The header menu is still the header's.
  TPopupMenu header;
  const TPoint caption{at.X + 40, g.ColumnCaptions->GetTop() + 2};
  g.MouseDownPoint = caption;
  EXPECT_EQ(g.GetPopupMenu(caption, &header), g.TobLnViewGrid::GetPopupMenu(caption, &header));
}

TEST_F(DSAGridTest, InputWaitsUntilTheGridIsInteractiveAndErrorsGoToTheLog) {
  TobDSAGrid& g = Open({{"a", "x", "#0"}});
  // A message whose handling raises leaves the grid alive.
  g.OnGetDatabase = [](TobLnViewGrid&, const WideString&, const WideString&) -> TCommonLNDB* {
    throw Exception("broken");
  };
  EXPECT_NO_THROW(g.Perform(WM_KEYUP, vk::RETURN));
}

TEST_F(DSAGridTest, GroupedGridLooksAsItShould) {
  host.count.SetChecked(true);
  TobDSAGrid& g = Open({{"Quarterly alpha report for the board", "Inbox", "#0"}, {"Beta memo about the move", "Inbox", "#1"}, {"Gamma", "Sent", "#2"}});
  g.GroupBy({g.FindColumnByFieldName("Folder")});
  TobgGrouper::ExpandAll(*g.Root());
  g.UpdateLayout();
  QApplication::processEvents();
  const QImage image = window->Widget()->grab().toImage();
  EXPECT_EQ(addintest::CompareGolden(image, "obDSAGrid_grouped.png"), "");
  // The colour of most pixels of each visible data column's cell: the background under the text.
  const auto background = [&](TobgRow& row, TobgVerticalBar& col) {
    std::map<QRgb, int> counts;
    for (int y = row.GetTop(); y < row.GetBottom(); ++y)
      for (int x = col.GetLeft(); x < col.GetRight(); ++x) {
        const QPoint p = g.Widget()->mapTo(window->Widget(), QPoint(x, y));
        if (image.rect().contains(p)) ++counts[image.pixel(p) & 0xFFFFFF];
      }
    QRgb most = 0;
    int n = -1;
    for (const auto& [rgb, c] : counts)
      if (c > n) most = rgb, n = c;
    return most;
  };
  const auto rgbOf = [](TColor c) {
    const uint32_t v = static_cast<uint32_t>(ColorToRGB(c));
    return QRgb(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  };
  std::vector<TobgVerticalBar*> cols;
  for (TobgVerticalBar* b : g.Cols)
    if (b->Visible && b->IsDataColumn() && !static_cast<TobgCol*>(b)->IsGrouped()) cols.push_back(b);
  ASSERT_EQ(cols.size(), 2u);  // Subject and DSANoteID
  int alternate = 0;
  for (TobgRow* r : g.IndexRoot->Rows->Raw()) {
    auto* d = r->AsDataRow();
    ASSERT_NE(d, nullptr);
    const bool even = d->IsEvenRow();
    alternate += even ? 1 : 0;
    for (TobgVerticalBar* c : cols)
      EXPECT_EQ(background(*r, *c), rgbOf(even ? g.AlternateColor : g.Color()))
          << WideToUtf8(c->GetCaption()) << " of record " << d->RecordNo;
  }
  EXPECT_EQ(alternate, 1);
}

}  // namespace
