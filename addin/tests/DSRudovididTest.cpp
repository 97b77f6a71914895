// The entry functions with a recording main form, dialog and shell: the menu protocol's messages
// and records, view detection, selected documents (also through nested categories), NoteID lists,
// the "already running" question, the host-window search and the exception guards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AddinFrameTest.h"
#include "DSRudovidid.h"
#include "DSRudovididExports.h"
#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "UiApplication.h"
#include "UiWindowHandles.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace dozo {
DOZO_DECLARE_EXCEPTION(C, Exception);
}

namespace {

struct TEvents {
  std::vector<std::string> calls;
  std::vector<intptr_t> parents;
  bool throwExport = false;
  bool throwInit = false;
  int32_t exportResult = 1;
};

class TRecordingForm : public IDSAMainLNForm {
 public:
  TRecordingForm(TEvents& e, WideString view) : e_(e), view_(std::move(view)) {}
  ~TRecordingForm() override { e_.calls.push_back("free"); }
  WideString ViewName() const override { return view_; }
  void InitAddIn(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                 const WideString& lv) override {
    e_.calls.push_back("InitAddIn " + Names(s, d, v, sv, lv));
    if (e_.throwInit) throw C("init failed $0103");
    view_ = v;
  }
  void ReloadView(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                  const WideString& lv) override {
    e_.calls.push_back("ReloadView " + Names(s, d, v, sv, lv));
    view_ = v;
  }
  int32_t ExportView(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                     const WideString& lv, int32_t kind, const WideString& out) override {
    e_.calls.push_back("ExportView " + Names(s, d, v, sv, lv) + " " + std::to_string(kind) + " " + WideToUtf8(out));
    if (e_.throwExport) throw C("m");
    return e_.exportResult;
  }
  int32_t CreateReportPackage(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                              const WideString& lv, const WideString& out) override {
    e_.calls.push_back("CreateReportPackage " + Names(s, d, v, sv, lv) + " " + WideToUtf8(out));
    return e_.exportResult;
  }
  void StopWindowMonitor() override { e_.calls.push_back("StopWindowMonitor"); }

 private:
  static std::string Names(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                           const WideString& lv) {
    return WideToUtf8(s) + "|" + WideToUtf8(d) + "|" + WideToUtf8(v) + "|" + WideToUtf8(sv) + "|" + WideToUtf8(lv);
  }
  TEvents& e_;
  WideString view_;
};

json World() {
  json docs = json::array();
  const char* regions[] = {"East", "West"};
  const char* cities[] = {"Ash", "Birch"};
  for (const char* r : regions)
    for (const char* c : cities)
      for (int i = 0; i < 5; ++i) docs.push_back({{"items", {{"Form", "P"}, {"Region", r}, {"City", c}, {"N", i}}}});
  return json{
      {"databases",
       json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", 12}},
                    {{"path", "nested.nsf"},
                     {"documents", docs},
                     {"views", json::array({{{"title", "Nested|nest"},
                                             {"selection", "SELECT Form = \"P\""},
                                             {"columns", json::array({{{"item", "Region"}, {"title", "Region"},
                                                                       {"categorized", true}, {"sorted", true}},
                                                                      {{"item", "City"}, {"title", "City"},
                                                                       {"categorized", true}, {"sorted", true}},
                                                                      {{"item", "N"}, {"title", "N"}}})}}})}}})}};
}

struct TEntry {
  NOTEID id;
  uint16_t indent;
};

class DSRudovididTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupCoreNotesConsts();
    ShutdownCoreCommonConsts();
    OverrideModuleFilePath(u"/opt/dozo/addin/libDSRudovidid.so");
    dialogs_ = std::make_shared<TRecordingDialogService>();
    shell_ = std::make_shared<TRecordingShellService>();
    SetDialogs(dialogs_);
    SetShell(shell_);
    trace_ = std::make_shared<test::TTraceLines>();
    SetDebugOutput(trace_);
    gCCC()->FTraceOn = 1;
    SetDSAMainLNFormMaker([this](intptr_t parent) {
      events_.parents.push_back(parent);
      return std::make_unique<TRecordingForm>(events_, u"");
    });
    SetEnableMenuItemHook([this](uint32_t menu, uint32_t item, uint32_t flags) {
      menuCalls_.push_back({menu, item, flags});
    });
  }
  void TearDown() override {
    NIFSetReadBufferLimit(64000);
    for (auto& [db, coll] : open_) {
      NIFCloseCollection(coll);
      NSFDbClose(db);
    }
    ShutdownDSRudovidid();
    ShutdownDSAConsts();
    ShutdownDSALNConsts();
    SetDSAMainLNFormMaker(nullptr);
    SetEnableMenuItemHook(nullptr);
    SetDebugOutput(nullptr);
    SetDialogs(nullptr);
    SetShell(nullptr);
    ShutdownCoreCommonConsts();
  }

  // Opens the view; its database handle, view note and collection.
  void OpenView(const char* path, const char* view, DBHANDLE& db, NOTEID& viewId, HCOLLECTION& coll) {
    ASSERT_EQ(NSFDbOpen(path, &db), 0);
    ASSERT_EQ(NIFFindDesignNote(db, view, nclass::View, &viewId), 0);
    ASSERT_EQ(NIFOpenCollection(db, db, viewId, 0, &coll), 0);
    open_.push_back({db, coll});
  }
  static std::vector<TEntry> AllEntries(HCOLLECTION coll) {
    std::vector<TEntry> all;
    COLLECTIONPOSITION pos{};
    uint16_t flags;
    do {
      DHANDLE h = 0;
      uint32_t n = 0;
      flags = 0;
      EXPECT_EQ(NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId | readmask::IndentLevel,
                               &h, nullptr, &n, &flags),
                0);
      if (!h) break;
      auto* p = static_cast<const uint8_t*>(OSLockObject(h));
      for (uint32_t i = 0; i < n; ++i, p += 6) {
        NOTEID id;
        uint16_t indent;
        std::memcpy(&id, p, 4);
        std::memcpy(&indent, p + 4, 2);
        all.push_back({id, indent});
      }
      OSUnlockObject(h);
      OSMemFree(h);
    } while (flags & kSignalMoreToDo);
    return all;
  }
  // A command record as the client passes it, at an odd address to catch aligned reads.
  std::vector<uint8_t> Command(DBHANDLE db, NOTEID viewId, HCOLLECTION coll, uint32_t at18 = 1, uint32_t at86 = 1) {
    std::vector<uint8_t> rec(addinrec::MinCommandSize + 1, 0);
    uint8_t* r = rec.data() + 1;
    auto put32 = [&](size_t off, uint32_t v) {
      for (int i = 0; i < 4; ++i) r[off + i] = uint8_t(v >> (8 * i));
    };
    put32(addinrec::Menu, 0x4D454E55);
    put32(addinrec::ViewWindow, at18);
    put32(addinrec::Database, db);
    put32(addinrec::ViewNoteId, viewId);
    r[addinrec::Collection] = uint8_t(coll);
    r[addinrec::Collection + 1] = uint8_t(coll >> 8);
    put32(addinrec::ViewFrame, at86);
    return rec;
  }
  static std::vector<NOTEID> SelectedIds() {
    std::vector<NOTEID> ids;
    auto& c = *DSA_LN_Consts().NotesDocumentCollection;
    for (int i = 0; i < c.Count(); ++i) ids.push_back(c.GetNoteID(i));
    return ids;
  }
  bool Traced(const std::string& line) const {
    return std::any_of(trace_->lines.begin(), trace_->lines.end(),
                       [&](const std::string& l) { return l.find(line) != std::string::npos; });
  }
  size_t Count(const std::string& call) const {
    return size_t(std::count_if(events_.calls.begin(), events_.calls.end(),
                                [&](const std::string& c) { return c.rfind(call, 0) == 0; }));
  }
  void WriteSettings(const std::string& text) {
    const std::string path = world_.Data() + "/DSRudovidid4/DSRudovidid.ini";
    std::filesystem::create_directories(world_.Data() + "/DSRudovidid4");
    std::ofstream(path) << text;
  }

  test::TNotesTestWorld world_{World()};
  std::shared_ptr<TRecordingDialogService> dialogs_;
  std::shared_ptr<TRecordingShellService> shell_;
  std::shared_ptr<test::TTraceLines> trace_;
  TEvents events_;
  std::vector<std::array<uint32_t, 3>> menuCalls_;
  std::vector<std::pair<DBHANDLE, HCOLLECTION>> open_;
};

}  // namespace

TEST_F(DSRudovididTest, MessagesGiveTheirResultsAndRecordBytes) {
  std::vector<uint8_t> rec(64, 0xAA);
  EXPECT_EQ(AddinInit(0, rec.data()), 2);
  EXPECT_EQ(rec[4], 0);
  EXPECT_EQ(rec[5], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 6), "Dostrel Verozavir 4.0");
  EXPECT_EQ(rec[3], 0xAA);
  EXPECT_TRUE(Traced("AddinInit : Adding DSRudovidid menu item"));
  for (uint16_t m : {uint16_t(1), uint16_t(4), uint16_t(0xFFFF)}) {
    std::vector<uint8_t> untouched(64, 0x55);
    EXPECT_EQ(AddinInit(m, untouched.data()), 0) << m;
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0x55)) << m;
  }
  // 3 frees the embedded form; without one it does nothing.
  DSALaunch().MainLNForm = std::make_unique<TRecordingForm>(events_, u"All");
  EXPECT_EQ(AddinInit(3, nullptr), 0);
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"StopWindowMonitor", "free"}));
  EXPECT_FALSE(DSALaunch().MainLNForm);
  EXPECT_EQ(AddinInit(3, nullptr), 0);
  EXPECT_EQ(NotesDeIntegrate(), -1);
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(DSRudovididTest, ACommandFromANonViewWindowWarnsOnce) {
  DBHANDLE db;
  NOTEID viewId;
  HCOLLECTION coll;
  OpenView("sales.nsf", "All", db, viewId, coll);
  for (auto [at18, at86] : {std::pair{1u, 0u}, std::pair{0u, 1u}}) {
    dialogs_->shown.clear();
    auto rec = Command(db, viewId, coll, at18, at86);
    EXPECT_EQ(AddinInit(2, rec.data() + 1), 0);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text.rfind(u"This Program must be run from a View Window. \rIf you", 0), 0u);
    EXPECT_EQ(dialogs_->shown[0].flags & 0xF0, mb::IconWarning);
    EXPECT_FALSE(DSALaunch().Proceed);
  }
  EXPECT_TRUE(events_.calls.empty());
  EXPECT_TRUE(events_.parents.empty());
  EXPECT_TRUE(shell_->executed.empty());
  // The menu item was greyed by command each time.
  ASSERT_EQ(menuCalls_.size(), 2u);
  EXPECT_EQ(menuCalls_[0], (std::array<uint32_t, 3>{0x4D454E55, 0, 1}));
}

TEST_F(DSRudovididTest, ServerAndDatabaseOfACanonicalPath) {
  struct Case {
    const char16_t* path;
    const char16_t* server;
    const char16_t* database;
  } cases[] = {{u"CN=Srv/O=Dozo!!sales.nsf", u"Srv/Dozo", u"sales.nsf"},
               {u"sales.nsf", u"", u"sales.nsf"},
               {u"!!mail\\ann.nsf", u"", u"mail\\ann.nsf"},
               {u"CN=A/OU=B/O=C!!x!!y.nsf", u"A/B/C", u"x!!y.nsf"}};
  for (const Case& c : cases) {
    WideString server = u"old", database = u"old";
    ParseServerAndDB(c.path, server, database);
    EXPECT_EQ(server, c.server) << WideToUtf8(c.path);
    EXPECT_EQ(database, c.database) << WideToUtf8(c.path);
  }
  EXPECT_EQ(ViewNameOfTitle(u"All|orders"), u"All");
  EXPECT_EQ(ViewNameOfTitle(u"By Region"), u"By Region");
  EXPECT_EQ(ViewNameOfTitle(u"|x"), u"");
}

TEST_F(DSRudovididTest, ACommandOpensTheAddinDatabaseWithTheSelectedDocuments) {
  DBHANDLE db;
  NOTEID viewId;
  HCOLLECTION coll;
  OpenView("sales.nsf", "All", db, viewId, coll);
  std::vector<NOTEID> docs;
  for (const TEntry& e : AllEntries(coll)) docs.push_back(e.id);
  ASSERT_GE(docs.size(), 3u);
  auto rec = Command(db, viewId, coll);

  // None selected, one selected: the whole view.
  for (uint32_t n : {0u, 1u}) {
    ASSERT_EQ(NIFSetSelectedEntries(coll, docs.data() + 2, n), 0);
    AddinInit(2, rec.data() + 1);
    EXPECT_TRUE(SelectedIds().empty()) << n;
  }
  EXPECT_EQ(DSALaunch().View, u"All");
  EXPECT_EQ(DSALaunch().Server, u"");
  EXPECT_EQ(DSALaunch().Database, u"sales.nsf");
  EXPECT_TRUE(Traced("Server: database: sales.nsf View: All"));
  EXPECT_TRUE(Traced("Exit ExecMenuCommand"));
  EXPECT_FALSE(DSaConsts().ExternalLaunch);
  ASSERT_EQ(shell_->executed.size(), 2u);
  EXPECT_EQ(shell_->executed[0].first, u"notes.exe");
  EXPECT_EQ(shell_->executed[0].second, (std::vector<WideString>{u"/opt/dozo/addin/DSRudovidid4.nsf"}));

  // Two: both, in view order.
  const NOTEID two[] = {docs[2], docs[0]};
  ASSERT_EQ(NIFSetSelectedEntries(coll, two, 2), 0);
  AddinInit(2, rec.data() + 1);
  EXPECT_EQ(SelectedIds(), (std::vector<NOTEID>{docs[0], docs[2]}));
  EXPECT_TRUE(dialogs_->shown.empty());
  EXPECT_TRUE(events_.calls.empty());
}

TEST_F(DSRudovididTest, ASelectedCategoryGivesItsDocumentsThroughNestedCategories) {
  DBHANDLE db;
  NOTEID viewId;
  HCOLLECTION coll;
  OpenView("nested.nsf", "Nested", db, viewId, coll);
  const std::vector<TEntry> all = AllEntries(coll);
  ASSERT_EQ(all.size(), 2u + 4u + 20u);
  ASSERT_TRUE(all[0].id & kCategoryBit);
  // The documents under the first top-level category, in view order.
  std::vector<NOTEID> east;
  size_t i = 1;
  for (; i < all.size() && all[i].indent > 0; ++i)
    if (!(all[i].id & kCategoryBit)) east.push_back(all[i].id);
  ASSERT_EQ(east.size(), 10u);
  const NOTEID westDoc = all.back().id;

  NIFSetReadBufferLimit(64);  // one entry per read: the walk has to continue
  const NOTEID selected[] = {all[0].id, westDoc};
  ASSERT_EQ(NIFSetSelectedEntries(coll, selected, 2), 0);
  auto rec = Command(db, viewId, coll);
  AddinInit(2, rec.data() + 1);
  std::vector<NOTEID> want = east;
  want.push_back(westDoc);
  EXPECT_EQ(SelectedIds(), want);
  EXPECT_EQ(DSALaunch().View, u"Nested");
  char hex[12];
  std::snprintf(hex, sizeof hex, "%08X", east[7]);
  EXPECT_TRUE(Traced(hex));
}

TEST_F(DSRudovididTest, NoteIdListsAndTheCallRoad) {
  LoadDSA4("Srv", "sales.nsf", "All", "Smart", "Linked", "1a2;zz;3F");
  EXPECT_EQ(SelectedIds(), (std::vector<NOTEID>{0x1A2, 0x3F}));
  EXPECT_TRUE(Traced("NoteID count: 3"));
  EXPECT_TRUE(Traced("SmartView Name: Smart"));
  EXPECT_TRUE(Traced("Exit LoadDSA4"));
  EXPECT_TRUE(DSaConsts().ExternalLaunch);
  ASSERT_EQ(shell_->executed.size(), 1u);
  // Null texts read as empty.
  LoadDSA4(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(SelectedIds().empty());
  EXPECT_EQ(DSALaunch().Server, u"");
  EXPECT_TRUE(Traced("NoteID count: 0"));
  // With a form: reloaded with the five names.
  DSALaunch().MainLNForm = std::make_unique<TRecordingForm>(events_, u"All");
  LoadDSA4("Srv", "sales.nsf", "By Region", "", "L", "");
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"ReloadView Srv|sales.nsf|By Region||L"}));
}

TEST_F(DSRudovididTest, TheAlreadyRunningQuestionOnlyForAModifiedForm) {
  DSALaunch().MainLNForm = std::make_unique<TRecordingForm>(events_, u"All");
  DSALaunch().View = u"All";
  LoadDSA4("", "sales.nsf", "By Region", "", "", "");  // not modified: no question
  EXPECT_TRUE(dialogs_->shown.empty());
  EXPECT_EQ(Count("ReloadView"), 1u);

  DSaConsts().DocumentModified = true;
  trace_->lines.clear();
  dialogs_->QueueAnswer(id::No);
  LoadDSA4("", "sales.nsf", "(Lookup)", "", "", "");
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text,
            u"Dostrel Verozavir is already running. Do you want to update with this View \"(Lookup)\".");
  EXPECT_EQ(dialogs_->shown[0].flags & 0x0F, mb::YesNo);
  EXPECT_EQ(Count("ReloadView"), 1u);
  EXPECT_EQ(DSALaunch().View, u"By Region");
  EXPECT_FALSE(DSALaunch().Proceed);
  EXPECT_FALSE(Traced("Exit LoadDSA4"));

  dialogs_->QueueAnswer(id::Yes);
  LoadDSA4("", "sales.nsf", "(Lookup)", "", "", "");
  EXPECT_EQ(Count("ReloadView"), 2u);
  EXPECT_TRUE(Traced("Exit LoadDSA4"));

  // The export road asks too, and No frees nothing it did not make.
  dialogs_->QueueAnswer(id::No);
  EXPECT_EQ(DSAExport("", "sales.nsf", "All", "", "", 9, "/tmp/x.html", ""), 0);
  EXPECT_EQ(Count("ExportView"), 0u);
  EXPECT_EQ(Count("free"), 0u);
}

TEST_F(DSRudovididTest, ExportsWorkOnAHiddenFormAndSwallowErrors) {
  EXPECT_EQ(DSAExport("Srv", "sales.nsf", "All", "", "", 2, "/tmp/out.xls", "a;b"), 1);
  EXPECT_EQ(events_.parents, (std::vector<intptr_t>{0}));
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"ExportView Srv|sales.nsf|All|| 2 /tmp/out.xls", "free"}));
  EXPECT_TRUE(Traced("Exported To: /tmp/out.xls"));
  EXPECT_TRUE(Traced("Exit DSAExport"));
  EXPECT_FALSE(DSALaunch().MainLNForm);

  events_.exportResult = 0;
  EXPECT_EQ(DSACreateOBWRfromView("", "sales.nsf", "All", "", "", "/tmp/p.obwr", ""), 0);
  EXPECT_TRUE(Traced("Unable to create: /tmp/p.obwr"));
  EXPECT_TRUE(Traced("Exit DSACreateOBWRfromView"));

  events_.throwExport = true;
  events_.calls.clear();
  EXPECT_EQ(DSAExport("", "sales.nsf", "All", "", "", 0, "/tmp/o.pdf", ""), 0);
  EXPECT_TRUE(Traced("#45: DSAExport: C::m"));
  EXPECT_EQ(events_.calls.back(), "free");
  // A form that cannot be made: logged, 0.
  SetDSAMainLNFormMaker(nullptr);
  EXPECT_EQ(DSAExport("", "sales.nsf", "All", "", "", 0, "/tmp/o.pdf", ""), 0);
  EXPECT_TRUE(Traced("#45: DSAExport: EDSAAddin::"));
}

TEST_F(DSRudovididTest, NotesIntegrateWithNoneOneAndTwoMatchingWindows) {
  WriteSettings("[Properties]\nWriteLog=0\n");
  auto host = std::make_unique<QWidget>();
  auto* panel = new QWidget(host.get());
  host->show();

  // None: a warning, no form.
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), 0);
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text, u"DSRudovidid v 4 window is not found");
  EXPECT_TRUE(events_.parents.empty());

  // Two, one inside the other: the inner one comes first, the outer one is used.
  auto* outer = new QLabel("DSRudovidid v 4", panel);
  auto* inner = new QLabel("DSRudovidid v 4", outer);
  auto* placeholder = new QWidget(outer);
  outer->show();
  DSALaunch().Proceed = true;
  DSALaunch().View = u"All";
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), -1);
  EXPECT_EQ(events_.parents, (std::vector<intptr_t>{WindowHandleOf(outer)}));
  EXPECT_EQ(DSALaunch().HostWindow, WindowHandleOf(outer));
  EXPECT_FALSE(placeholder->isVisible());  // the top-most child is hidden
  EXPECT_TRUE(inner->isVisible());
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"InitAddIn ||All||"}));
  EXPECT_EQ(ProductName(), "DSRudovidid v 4");
  // WriteLog off: tracing went off with this call.
  EXPECT_FALSE(gCCC()->FTraceOn);
  trace_->lines.clear();
  ParseNoteIDList(u"1");  // would trace its count
  EXPECT_TRUE(trace_->lines.empty());
  // A second call does nothing.
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), 0);
  EXPECT_EQ(events_.parents.size(), 1u);
  NotesDeIntegrate();

  // One, with logging switched on in the file meanwhile: "**DSAV**" lines.
  delete inner;
  WriteSettings("[Properties]\nWriteLog=1\n");
  trace_->lines.clear();
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), -1);
  EXPECT_EQ(events_.parents.back(), WindowHandleOf(outer));
  ASSERT_FALSE(trace_->lines.empty());
  for (const std::string& l : trace_->lines) EXPECT_EQ(l.rfind("**DSAV**", 0), 0u) << l;
  EXPECT_TRUE(Traced("DSAM - Window - Handle:"));
  EXPECT_TRUE(Traced("Exit NotesIntegrate"));
}

TEST_F(DSRudovididTest, NotesIntegrateShowsTheConnectionTexts) {
  auto host = std::make_unique<QWidget>();
  new QLabel("DSRudovidid v 4", host.get());
  SetDSASupportDeskAddress("help@example.org");
  DSALaunch().Database = u"mail.nsf";
  DSALaunch().Proceed = true;
  events_.throwInit = true;
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), 0);
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  const WideString& t = dialogs_->shown[0].text;
  EXPECT_EQ(t.rfind(u"Verozavir could not locate the db (mail.nsf) specified", 0), 0u);
  EXPECT_NE(t.find(u"Pellora Support Desk at help@example.org"), WideString::npos);
  EXPECT_EQ(dialogs_->shown[0].flags & 0xF0, mb::IconError);
  EXPECT_FALSE(DSALaunch().MainLNForm);  // freed after the failed start
  EXPECT_EQ(events_.calls.back(), "free");
  SetDSASupportDeskAddress("support@dozo.example");

  // A refused launch makes no form.
  events_.throwInit = false;
  DSALaunch().Proceed = false;
  EXPECT_EQ(NotesIntegrate(WindowHandleOf(host.get())), 0);
  EXPECT_FALSE(DSALaunch().MainLNForm);
}

TEST_F(DSRudovididTest, InvalidBytesOfTheClientCharacterSetBecomeReplacementCharacters) {
  LoadDSA4("", "sales.nsf", "Or\xFF" "ders", "", "", "");
  EXPECT_EQ(DSALaunch().View, u"Or\uFFFDders");
  EXPECT_EQ(DSALaunch().Database, u"sales.nsf");
}
