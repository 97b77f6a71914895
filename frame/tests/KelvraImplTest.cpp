#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "OB_GridState.h"
#include "RtlTempFolder.h"
#include "RtlFormatSettings.h"
#include "OB_Util.h"
#include "uCoreCommonConsts.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "UiControls.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

// A frame whose open is answered by the test.
class TFakeFrame : public TCommonFrame {
 public:
  using TCommonFrame::TCommonFrame;
  std::vector<WideString> opened;
  std::vector<bool> closed;
  std::function<bool()> onOpen = [] { return true; };
  int afterLoaded = 0;

 protected:
  bool OpenDocument() override {
    opened.push_back(PendingURL());
    return onOpen();
  }
  void CloseDocument(bool failed) override { closed.push_back(failed); }
  void AfterDocumentLoaded() override { ++afterLoaded; }
};

struct Env {
  fs::path root = fs::temp_directory_path() / ("dozo-frame-" + std::to_string(::getpid()));
  std::shared_ptr<TManualTimerClock> clock = std::make_shared<TManualTimerClock>();
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  Env() {
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    OverrideSettingsFolder((root / "settings").string());
    fs::create_directories(root / "tmp");
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    SetTimerClock(clock);
    SetDialogs(dialogs);
  }
  ~Env() {
    SetDialogs(nullptr);
    SetTimerClock(nullptr);
    OverrideSettingsFolder("");
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
  WideString File(const std::string& name) {
    const fs::path p = root / name;
    std::ofstream(p) << "x";
    return W(p.string());
  }
};

TEST(FrameCommandLine, KeysIgnoreCaseValuesKeepCase) {
  Env env;
  TFakeFrame f;
  f.ParseCommandLine({u"/layout=/a b/x.obwl", u"/PAGEINDEX=abc", u"/data=\"/home/u/First.dozo\"",
                      u"/Report=/home/u/Second.obwr"});
  EXPECT_EQ(f.LayoutFile(), u"FILE:///a b/x.obwl");
  EXPECT_EQ(f.PageIndex(), -1);
  EXPECT_EQ(f.PendingURL(), u"FILE:///home/u/Second.obwr");  // a later data key wins
  f.ParseCommandLine({u"/PageIndex=3", u"/DATA=http://h/r.obwd"});
  EXPECT_EQ(f.PageIndex(), 3);
  EXPECT_EQ(f.PendingURL(), u"http://h/r.obwd");
  f.ParseCommandLine({u"/PAGEINDEX=2x"});
  EXPECT_EQ(f.PageIndex(), -1);
}

TEST(FrameDde, MacroGuardAndPrefix) {
  Env env;
  TFakeFrame f;
  f.Timer()->SetInterval(100);
  f.OBServerExecuteMacro(u"Open(\"/x.dozo\")");
  EXPECT_TRUE(f.PendingURL().empty());
  f.OBServerExecuteMacro(u"[Open(\"/a.dozo\")]\r\n[Open(\"/b.dozo\")]");
  EXPECT_EQ(f.PendingURL(), u"FILE:///a.dozo");  // the rest of the macro is ignored
  env.clock->Advance(100);
  f.OBServerExecuteMacro(u"[Open(\"/c.dozo\")]");  // within 150 ms
  env.clock->Advance(200);
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0], u"FILE:///a.dozo");
  f.OBServerExecuteMacro(u"[Open(\"/d.dozo\")]");  // the guard has run out
  env.clock->Advance(200);
  ASSERT_EQ(f.opened.size(), 2u);
  EXPECT_EQ(f.opened[1], u"FILE:///d.dozo");
}

TEST(FrameRecent, ListRulesAndLinks) {
  Env env;
  TFakeFrame f;
  std::vector<WideString> shown;
  f.OnShowRecentFiles = [&](const std::vector<WideString>& list) { shown = list; };
  std::vector<WideString> files;
  for (int i = 0; i < 6; ++i) files.push_back(env.File("r" + std::to_string(i) + ".dozo"));
  for (int i = 0; i < 6; ++i) f.AddRecentFile(u"FILE://" + files[i]);
  ASSERT_EQ(f.RecentFiles().size(), 5u);
  EXPECT_EQ(f.RecentFiles().front(), files[5]);
  EXPECT_EQ(f.RecentFiles().back(), files[1]);  // the oldest dropped
  f.AddRecentFile(files[3]);
  EXPECT_EQ(f.RecentFiles().front(), files[3]);
  EXPECT_EQ(f.RecentFiles().size(), 5u);
  EXPECT_EQ(shown, f.RecentFiles());
  f.AddRecentFile(u"/home/u/.mozilla/firefox/x/Cache/a.dozo");
  f.AddRecentFile(u"/nowhere/missing.dozo");
  EXPECT_EQ(f.RecentFiles().size(), 5u);

  // A recent file deleted from disk: "File not found." and it leaves the list.
  fs::remove(WideToUtf8(files[3]));
  EnsureUiApplication();
  TWinControl button;
  button.SetHint(files[3]);
  f.OpenLinkLater(&button);
  env.clock->Advance(50);
  ASSERT_EQ(env.dialogs->shown.size(), 1u);
  EXPECT_EQ(env.dialogs->shown[0].text, u"File not found.");
  EXPECT_EQ(f.RecentFiles().size(), 4u);
  EXPECT_EQ(f.RecentFiles().front(), files[5]);

  // An existing one opens by absolute path after the link timer, without entering the list.
  button.SetHint(files[2]);
  f.OpenLinkLater(&button);
  env.clock->Advance(50 + 300);
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0], u"FILE://" + files[2]);

  // Link panel: files and http(s) only.
  f.LinksAnchorClick(u"ADO://server/table");
  EXPECT_TRUE(f.PendingURL() == u"FILE://" + files[2]);
  f.LinksAnchorClick(files[1]);
  EXPECT_TRUE(f.LinkFlag());
  env.clock->Advance(100);
  EXPECT_EQ(f.opened.back(), u"FILE://" + files[1]);
  EXPECT_FALSE(f.LinkFlag());
}

TEST(FrameSettings, ReadCapsAndRoundTrip) {
  Env env;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
    r.WriteInteger(u"IODelay", 25);
    r.WriteInteger(u"DefFontStyle", 1 + 4);
    r.WriteString(u"ConnectionString", u"Provider=x;Password=secret");  // plain, from before
    r.WriteBool(u"ShowDatabase", true);
  }
  const WideString file = env.File("kept.dozo");
  TFakeFrame f;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f.LoadSettings(r);
  }
  EXPECT_EQ(f.Settings.IODelay, 10);
  EXPECT_EQ(f.Settings.DefFontStyle, 5);
  EXPECT_TRUE(f.Settings.ShowDatabase);
  EXPECT_EQ(f.Settings.InitResizeCountRec, 150000);
  EXPECT_EQ(f.Settings.ConnectionString, u"Provider=x;Password=secret");
  f.AddRecentFile(file);
  f.Settings.DefFontName = u"DejaVu Sans";
  f.Settings.DefPrecision = 4;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    f.SaveSettings(r);
  }
  {
    TRegistry r;
    r.OpenKeyReadOnly(WideString(kClientSettingsKey) + kFrameSection);
    EXPECT_EQ(r.ReadString(u"ConnectionString").find(u"secret"), WideString::npos);  // sealed
    EXPECT_EQ(r.ReadInteger(u"MRUCount"), 1);
    EXPECT_EQ(r.ReadString(u"MRUFile0"), file);
  }
  TFakeFrame g;
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
    g.LoadSettings(r);
  }
  EXPECT_EQ(g.Settings.ConnectionString, u"Provider=x;Password=secret");
  EXPECT_EQ(g.Settings.DefFontName, u"DejaVu Sans");
  EXPECT_EQ(g.Settings.DefPrecision, 4);
  EXPECT_EQ(g.Settings.DefFontStyle, 5);
  EXPECT_EQ(g.Settings.IODelay, 10);
  EXPECT_EQ(g.RecentFiles(), std::vector<WideString>{file});
  {
    TRegistry r;
    r.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true);
    r.WriteInteger(u"IODelay", -3);
  }
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  g.LoadSettings(r);
  EXPECT_EQ(g.Settings.IODelay, 1);
}

TEST(FrameBusy, NestsAndNeverGoesNegative) {
  Env env;
  TFakeFrame f;
  std::vector<bool> throbber;
  f.OnThrobber = [&](bool on) { throbber.push_back(on); };
  f.SetBusy(true);
  f.SetBusy(true);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  for (int i = 0; i < 3; ++i) f.SetBusy(false);
  EXPECT_EQ(f.BusyCount(), 0);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(throbber.front(), true);
  EXPECT_EQ(throbber.back(), false);
  f.SetBusy(true);
  EXPECT_EQ(f.BusyCount(), 1);
  f.SetBusy(false);
}

TEST(FrameOpen, TimingFailuresAndReentry) {
  Env env;
  TFakeFrame f;
  const WideString a = env.File("a.dozo"), b = env.File("b.dozo");
  f.OpenURL(u"FILE://" + a);
  env.clock->Advance(299);
  EXPECT_TRUE(f.opened.empty());
  env.clock->Advance(1);  // first open 300 ms after start
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.afterLoaded, 1);
  EXPECT_EQ(f.RecentFiles().front(), a);
  EXPECT_EQ(f.BusyCount(), 0);

  // An open requested from the load's progress waits for the load to end.
  f.onOpen = [&] {
    if (f.opened.size() == 2) {
      f.OpenURL(u"FILE://" + b);
      env.clock->Advance(100);  // progress pumps the timer
    }
    return true;
  };
  f.OpenURL(u"FILE://" + a);
  env.clock->Advance(99);
  EXPECT_EQ(f.opened.size(), 1u);
  env.clock->Advance(1);  // later opens 100 ms after the request
  EXPECT_EQ(f.opened.size(), 2u);
  env.clock->Advance(100);
  ASSERT_EQ(f.opened.size(), 3u);
  EXPECT_EQ(f.opened[2], u"FILE://" + b);

  // A file-open error closes the document as failed and tells the user; others are silent.
  f.onOpen = []() -> bool { throw EFOpenError("Cannot open file \"/x\""); };
  f.OpenURL(u"FILE:///x");
  env.clock->Advance(100);
  EXPECT_EQ(f.closed.back(), true);
  ASSERT_EQ(env.dialogs->shown.size(), 1u);
  f.onOpen = []() -> bool { throw Exception("other"); };
  f.OpenURL(u"FILE:///y");
  env.clock->Advance(100);
  EXPECT_EQ(f.closed.back(), true);
  EXPECT_EQ(env.dialogs->shown.size(), 1u);
  EXPECT_EQ(f.BusyCount(), 0);
  EXPECT_EQ(f.afterLoaded, 3);
}

}  // namespace

namespace {

TEST(FramePredefinedFilters, PartsInOrderAndValuesSurvive) {
  const std::vector<WideString> parts = CollectFilterParts({u"A, B", u"B,C", u"", u" C ,A"});
  EXPECT_EQ(parts, (std::vector<WideString>{u"A", u"B", u"C"}));
  TXmlDocument doc;
  BuildPredefinedFilters(doc, u"Region", parts);
  const auto filters = doc.DocumentElement().FindChildElements(u"FILTER");
  ASSERT_EQ(filters.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(filters[i].GetAttribute(u"Val1"), u"*" + parts[i] + u"*");
    EXPECT_EQ(filters[i].GetAttribute(u"Column"), u"Region");
    EXPECT_EQ(filters[i].GetAttribute(u"Index1"), u"2");
  }
  // Quotes, angle brackets and ampersands come back as they went in after a save and reload.
  const std::vector<WideString> odd = CollectFilterParts({u"say \"hi\", a<b & c>d, x'y"});
  ASSERT_EQ(odd.size(), 3u);
  BuildPredefinedFilters(doc, u"Col \"1\" & <2>", odd);
  TXmlDocument back;
  back.LoadFromUtf8(doc.SaveToUtf8());
  const auto again = back.DocumentElement().FindChildElements(u"FILTER");
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again[i].GetAttribute(u"Name"), odd[i]);
    EXPECT_EQ(again[i].GetAttribute(u"Column"), u"Col \"1\" & <2>");
  }
}

}  // namespace

namespace {

// The document framework answered by doubles: a type-4 (DALI grid) document that records its load.
struct TFakeDoc : IFrameDocument {
  std::vector<WideString>* log;
  bool result = true;
  WideString detail;
  explicit TFakeDoc(std::vector<WideString>* l) : log(l) {}
  void SetDocumentCaption(const WideString& url) override { log->push_back(u"caption " + url); }
  bool LoadData(const WideString& file) override {
    log->push_back(u"load " + file);
    return result;
  }
  bool LoadReport() override { return false; }
  WideString DetailDataFile() const override { return detail; }
};

struct TFakeTypes : IFrameDocumentTypes {
  std::vector<WideString> log;
  int type = 4;
  bool emptyData = false;
  bool loadResult = true;
  WideString detail;
  WideString ResolveLocalFile(const WideString& url) override {
    return url.rfind(u"FILE://", 0) == 0 ? url.substr(7) : url;
  }
  int DetectDocumentType(const WideString&) override { return type; }
  bool PackageHasEmptyData(const WideString&) override { return emptyData; }
  std::unique_ptr<IFrameDocument> CreateDocument(int code) override {
    log.push_back(u"create " + W(std::to_string(code)));
    auto d = std::make_unique<TFakeDoc>(&log);
    d->result = loadResult;
    d->detail = detail;
    return d;
  }
};

// The frame with its own open road; only the documents are doubles.
class TRoadFrame : public TCommonFrame {
 public:
  using TCommonFrame::TCommonFrame;
  int after = 0;

 protected:
  void AfterDocumentLoaded() override {
    TCommonFrame::AfterDocumentLoaded();
    ++after;
  }
};

TEST(FrameOpenRoad, FakeTypeFourDocument) {
  Env env;
  TFakeTypes types;
  TRoadFrame f;
  f.SetDocumentTypes(&types);
  EXPECT_TRUE(UndoList().IsSuspended());  // recording starts with the first open
  const WideString file = env.File("data.obwd");
  f.OpenURL(u"FILE://" + file);
  env.clock->Advance(300);
  EXPECT_TRUE(f.Loaded());
  EXPECT_EQ(f.TypeCode(), 4);
  EXPECT_EQ(types.log, (std::vector<WideString>{u"create 4", u"caption FILE://" + file, u"load " + file}));
  EXPECT_EQ(f.after, 1);
  EXPECT_EQ(f.BusyCount(), 0);
  EXPECT_EQ(f.RecentFiles().front(), file);
  EXPECT_FALSE(UndoList().IsSuspended());

  // Unknown type: the message, and the file leaves the recent files.
  types.type = 9;
  f.OpenURL(u"FILE://" + file);
  env.clock->Advance(100);
  EXPECT_FALSE(f.Loaded());
  ASSERT_EQ(env.dialogs->shown.size(), 1u);
  EXPECT_EQ(env.dialogs->shown[0].text, u"Unknown file type.");
  EXPECT_TRUE(f.RecentFiles().empty());

  // A package without data: "No data to display." after AfterDocumentLoaded.
  types.type = 2;
  types.emptyData = true;
  f.OpenURL(u"FILE://" + file);
  env.clock->Advance(100);
  EXPECT_EQ(f.after, 2);
  EXPECT_EQ(env.dialogs->shown.back().text, u"No data to display.");
  EXPECT_FALSE(f.Loaded());

  // A missing file: not loaded, not busy, no document made.
  types.emptyData = false;
  types.type = 4;
  types.log.clear();
  f.OpenURL(u"FILE://" + W((env.root / "gone.obwd").string()));
  env.clock->Advance(100);
  EXPECT_FALSE(f.Loaded());
  EXPECT_EQ(f.BusyCount(), 0);
  EXPECT_TRUE(types.log.empty());
  EXPECT_EQ(f.Document(), nullptr);
}

TEST(FrameOpenRoad, ClosingDeletesRegisteredTemporariesOnly) {
  Env env;
  TFakeTypes types;
  TRoadFrame f;
  f.SetDocumentTypes(&types);
  const WideString users = env.File("~data.tmp");  // the user's own file with a temporary's name
  const WideString ours = env.File("dl.obwd");
  const WideString detail = env.File("~detail.tmp");
  f.RegisterTemporaryFile(ours);
  f.RegisterTemporaryFile(detail);
  f.OpenURL(u"FILE://" + users);
  env.clock->Advance(300);
  ASSERT_TRUE(f.Loaded());
  types.detail = detail;
  f.OpenURL(u"FILE://" + ours);  // closes the first
  env.clock->Advance(100);
  EXPECT_TRUE(fs::exists(WideToUtf8(users)));
  ASSERT_TRUE(f.Loaded());
  f.SetDocumentTypes(nullptr);
  f.OpenURL(u"FILE://" + users);  // closes ours and its detail file
  env.clock->Advance(100);
  EXPECT_FALSE(fs::exists(WideToUtf8(ours)));
  EXPECT_FALSE(fs::exists(WideToUtf8(detail)));
  EXPECT_TRUE(fs::exists(WideToUtf8(users)));
}

}  // namespace

namespace {

TEST(FrameStart, InitializeOpensTheCommandLineFileAfter300Ms) {
  Env env;
  TFakeTypes types;
  TRoadFrame f;
  f.SetDocumentTypes(&types);
  const WideString file = env.File("Start Data.obwd");
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  f.Initialize(r, {u"/data=\"" + file + u"\"", u"/pageindex=2"});
  EXPECT_EQ(f.PageIndex(), 2);
  env.clock->Advance(299);
  EXPECT_FALSE(f.Loaded());
  env.clock->Advance(1);
  EXPECT_TRUE(f.Loaded());
  EXPECT_EQ(f.LocalFile(), file);
  EXPECT_EQ(TCommonFrame::VersionLine(u"1.2", u"build 7", u"x64"), u"Version: 1.2  build 7 x64");

  // The dialog without a name asks; Cancel opens nothing.
  EXPECT_FALSE(f.OpenDataDialog(u""));
  EXPECT_TRUE(f.OpenDataDialog(file));
  EXPECT_EQ(f.PendingURL(), u"FILE://" + file);

  // With the frame reference cleared, a request does nothing.
  SetMainFrame(nullptr);
  f.OpenURL(u"FILE:///other.obwd");
  EXPECT_EQ(f.PendingURL(), u"FILE://" + file);
  SetMainFrame(&f);
}

}  // namespace

namespace {

TEST(FrameStart, InstallRootMachineScopeFirstEnvironmentUntouched) {
  Env env;
  fs::create_directories(env.root / "machine-root");
  fs::create_directories(env.root / "user-root");
  const char* pathBefore = std::getenv("PATH");
  const std::string path = pathBefore ? pathBefore : "";
  auto write = [&](TRootKey root, const std::string& value) {
    TRegistry r;
    r.SetRootKey(root);
    ASSERT_TRUE(r.OpenKey(u"Software\\Morvane\\Vantrel Plugin", true));
    r.WriteString(u"installroot", W(value));
  };
  EXPECT_EQ(TCommonFrame::ReadInstallRoot(), u"");
  write(TRootKey::HKEY_CURRENT_USER, (env.root / "user-root").string());
  EXPECT_EQ(TCommonFrame::ReadInstallRoot(), W((env.root / "user-root").string()));
  write(TRootKey::HKEY_LOCAL_MACHINE, (env.root / "machine-root").string());
  EXPECT_EQ(TCommonFrame::ReadInstallRoot(), W((env.root / "machine-root").string()));
  write(TRootKey::HKEY_LOCAL_MACHINE, (env.root / "no-such-folder").string());  // names no folder
  TRoadFrame f;
  TRegistry r;
  ASSERT_TRUE(r.OpenKey(kClientSettingsKey, true));
  f.Initialize(r, {});
  EXPECT_EQ(f.InstallRoot(), W((env.root / "user-root").string()));
  const char* pathAfter = std::getenv("PATH");
  EXPECT_EQ(pathAfter ? std::string(pathAfter) : std::string(), path);
}

}  // namespace

namespace {

TEST(FrameToolbar, SlotsAreInertUntilAssigned) {
  Env env;
  TFakeFrame f;
  f.RaiseNewLayoutChosen(2);
  f.RaiseSmartViewCaption(u"x");
  f.SetSearchText(u"y");
  f.RaiseWrapperChanged(nullptr);
  f.RaiseDocumentShown();
  f.RaisePageControlCreated(nullptr);
  f.RaiseUpdateButtons();
  EXPECT_EQ(f.SearchText(), u"");
  EXPECT_EQ(f.ToolbarHeight(), 0);
  WideString search;
  int chosen = -1;
  f.Toolbar.SetSearchText = [&](const WideString& t) { search = t; };
  f.Toolbar.GetSearchText = [&] { return search; };
  f.Toolbar.NewLayoutChosen = [&](int i) { chosen = i; };
  f.Toolbar.ToolbarHeight = [] { return 26; };
  f.SetSearchText(u"north");
  f.RaiseNewLayoutChosen(3);
  EXPECT_EQ(f.SearchText(), u"north");
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(f.ToolbarHeight(), 26);
  EXPECT_EQ(RevertedGridOptions(0xFFFF), 0xFFDEu);
  EXPECT_EQ(RevertedGridOptions(0x0021), 0u);
}

}  // namespace

namespace {

// The later units answered by one recorder: each call leaves a line.
struct TRecordingParts : IFrameParts {
  std::vector<WideString> log;
  int activeKind = 1, activePage = 0, revertChoice = 0;
  bool saveVisible = true, paneVisible = true, preferencesOk = true;
  void Note(const WideString& s) { log.push_back(s); }
  bool Has(const WideString& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  void ShowRecordCount(const WideString& t) override { Note(u"count " + t); }
  void ShowStatusText(const WideString& t) override { Note(u"status " + t); }
  void ShowNameAndVersion(const WideString& n, const WideString& v) override { Note(u"name " + n + u"|" + v); }
  void SetMainCaption(const WideString& c) override { Note(u"caption " + c); }
  void DocumentChanged(const WideString& c) override { Note(u"band " + c); }
  void UpdateActions(IFrameDocument* d, int kind) override {
    Note(u"actions " + W(std::to_string(kind)) + (d ? u" doc" : u""));
  }
  void UpdateFormatActions() override { Note(u"format actions"); }
  bool ActionVisible(const WideString& a) const override { return a == u"actSave" && saveVisible; }
  void SetActionVisible(const WideString& a, bool v) override { Note(a + (v ? u" shown" : u" hidden")); }
  void SetActionEnabled(const WideString& a, bool v) override { Note(a + (v ? u" on" : u" off")); }
  void ApplyDateSettings() override { Note(u"date settings"); }
  void RefreshTaskPane() override { Note(u"task pane"); }
  void RefreshViews() override { Note(u"views"); }
  bool ShowPreferences() override { return preferencesOk; }
  int ActiveViewKind() const override { return activeKind; }
  int ClientWidth() const override { return 800; }
  int ClientHeight() const override { return 600; }
  bool TaskPaneVisible() const override { return paneVisible; }
  int TaskPaneWidth() const override { return 200; }
  int StatusBarHeight() const override { return 20; }
  void SetPageControlBounds(int w, int h) override { Note(u"bounds " + W(std::to_string(w) + "x" + std::to_string(h))); }
  int ActivePageIndex() const override { return activePage; }
  void ActivatePage(int i) override { Note(u"page " + W(std::to_string(i))); }
  int AskRevertChoice(bool) override { return revertChoice; }
};

// A document that keeps what the frame did to it.
struct TStateDoc : IFrameDocument {
  int storage = 4;
  bool modified = false, loadResult = true, throwOpenError = false;
  uint32_t options = 0xFFFF;
  int sizing = -1, records = 42, resetViews = 0, saveReportAs = 0;
  WideString font, viewName, connection, filterColumn;
  std::vector<WideString> columnTexts;
  std::vector<WideString> filters;
  bool ado = false, dbisam = false;
  std::pair<int, int> resized{0, 0};
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString&) override {
    if (throwOpenError) throw EFOpenError("Cannot open file \"x\"");
    return loadResult;
  }
  bool LoadReport() override { return loadResult; }
  int StorageKind() const override { return storage; }
  bool IsModified() const override { return modified; }
  void SetModified(bool m) override { modified = m; }
  void SetSourceFlags(bool a, bool d) override { ado = a, dbisam = d; }
  std::function<void()> changed;
  void SetChangeHandler(std::function<void()> h) override { changed = std::move(h); }
  void SetConnectionString(const WideString& c) override { connection = c; }
  void SetMainViewName(const WideString& n) override { viewName = n; }
  int RecordCount() const override { return records; }
  void ResizeView(int w, int h) override { resized = {w, h}; }
  void ResetViews() override { ++resetViews; }
  void SetDefaultFont(const WideString& n, int, uint8_t) override { font = n; }
  void SetSizingMode(int m) override { sizing = m; }
  uint32_t GridOptions() const override { return options; }
  void SetGridOptions(uint32_t o) override { options = o; }
  bool SaveLayout(const WideString& f) override {
    std::ofstream(WideToUtf8(f)) << "<layout/>";
    return true;
  }
  void SaveReportAs(bool) override { ++saveReportAs; }
  WideString PredefinedFilterColumn() const override { return filterColumn; }
  bool ColumnDisplayTexts(const WideString& c, std::vector<WideString>& t) override {
    if (c != filterColumn) return false;
    t = columnTexts;
    return true;
  }
  void LoadPredefinedFilters(const TXmlDocument& xml) override {
    for (const TXmlNode& f : xml.DocumentElement().FindChildElements(u"FILTER")) filters.push_back(f.GetAttribute(u"Val1"));
  }
};

struct TStateTypes : IFrameDocumentTypes {
  int type = 4;
  TStateDoc* last = nullptr;
  std::function<void(TStateDoc&)> setup = [](TStateDoc&) {};
  std::vector<int> created;
  WideString ResolveLocalFile(const WideString& url) override {
    return url.rfind(u"FILE://", 0) == 0 ? url.substr(7) : WideString();
  }
  int DetectDocumentType(const WideString&) override { return type; }
  bool PackageHasEmptyData(const WideString&) override { return false; }
  std::unique_ptr<IFrameDocument> CreateDocument(int code) override {
    created.push_back(code);
    auto d = std::make_unique<TStateDoc>();
    setup(*d);
    last = d.get();
    return d;
  }
};

struct Road {
  Env env;
  TStateTypes types;
  TRecordingParts parts;
  TCommonFrame f;
  Road() {
    f.SetDocumentTypes(&types);
    f.SetParts(&parts);
  }
  TStateDoc* Open(const WideString& url, uint32_t ms = 300) {
    f.OpenURL(url);
    env.clock->Advance(ms);
    return f.Document() ? static_cast<TStateDoc*>(f.Document()) : nullptr;
  }
};

TEST(FrameViewKinds, TablesAndSheetClasses) {
  struct Row { int kind; const char16_t* name; const char16_t* undo; };
  const Row rows[] = {{0, u"Unknown", u"UNKNOWN"},  {1, u"Grid", u"New View"},    {2, u"CrossTab", u"Pivot Table"},
                      {3, u"Chart", u"Chart"},      {4, u"ChartDLL", u"Chart"},   {5, u"GridChart", u"Tiled View"},
                      {6, u"FreeForm", u"Freeform"}, {7, u"Chart", u"Chart"},     {8, u"MapView", u"Map View"},
                      {9, u"Chart", u"Chart"},      {10, u"Chart", u"Chart"},     {11, u"Unknown", u"UNKNOWN"},
                      {-1, u"Unknown", u"UNKNOWN"}};
  for (const Row& r : rows) {
    EXPECT_EQ(WideString(ViewKindName(r.kind)), r.name) << r.kind;
    EXPECT_EQ(WideString(ViewKindUndoCaption(r.kind)), r.undo) << r.kind;
  }
  SetViewKindSheetClass(2, TCommonFrame::StaticClass());
  SetViewKindSheetClass(1, TCommonFrame::StaticClass());  // the main grid sheet has no class
  EXPECT_EQ(ViewKindSheetClass(2), TCommonFrame::StaticClass());
  EXPECT_EQ(ViewKindSheetClass(1), nullptr);
  EXPECT_EQ(ViewKindSheetClass(11), nullptr);
  SetViewKindSheetClass(2, nullptr);
}

TEST(FrameOpenRoad, StepsOverTheParts) {
  Road r;
  r.f.Settings.ConnectionString = u"Provider=x";
  r.f.Settings.DefFontName = u"Liberation Sans";
  std::vector<WideString> progress;
  SetReportProgressHandler([&](void*, const WideString& m) { progress.push_back(m); });
  const WideString file = r.env.File("sales.obwd");
  TStateDoc* d = r.Open(u"FILE://" + file);
  SetReportProgressHandler(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(progress, (std::vector<WideString>{u"Opening file " + file}));
  EXPECT_EQ(d->font, u"Liberation Sans");  // the shared default font
  EXPECT_TRUE(r.f.Loaded());
  EXPECT_TRUE(r.f.DocumentOpen());
  EXPECT_EQ(r.f.StorageKind(), 4);
  EXPECT_EQ(d->viewName, u"Main");
  EXPECT_TRUE(r.parts.Has(u"status Loading"));
  EXPECT_TRUE(r.parts.Has(u"actOpenData off"));
  EXPECT_TRUE(r.parts.Has(u"caption sales.obwd"));
  EXPECT_TRUE(r.parts.Has(u"actions 1 doc"));
  EXPECT_TRUE(r.parts.Has(u"actOrganizeLayouts hidden"));  // no report server offers it yet
  EXPECT_TRUE(d->connection.empty());
  EXPECT_FALSE(r.f.TitleUpdatesSuppressed());
  // The layout as loaded sits in our temp folder under a name of this process's own (another
  // add-in process of the user shares the folder), registered for deletion.
  const WideString layout = r.f.LayoutCopy();
  ASSERT_FALSE(layout.empty());
  EXPECT_EQ(layout.rfind(GetTempDir() + u"DefaultLayout~P" + AnsiToWide(std::to_string(::getpid())) + u"~", 0), 0u)
      << WideToUtf8(layout);
  EXPECT_TRUE(fs::exists(WideToUtf8(layout)));
  const auto temps = FrameTempFiles();
  EXPECT_NE(std::find(temps.begin(), temps.end(), layout), temps.end());

  // ADO opens without a local file and takes the connection string; ".dat" makes a grid document.
  r.types.created.clear();
  d = r.Open(u"ADO://server/table", 100);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->ado);
  EXPECT_EQ(d->connection, u"Provider=x");
  EXPECT_EQ(r.f.TypeCode(), 1);
  r.types.setup = [](TStateDoc& doc) { doc.loadResult = false; };
  d = r.Open(u"FILE:///nowhere/x.DAT", 100);
  EXPECT_EQ(d, nullptr);  // its load failed: freed
  EXPECT_EQ(r.types.created, (std::vector<int>{1, 1}));
  EXPECT_FALSE(r.f.Loaded());
  EXPECT_FALSE(r.f.DocumentOpen());
  EXPECT_EQ(r.f.BusyCount(), 0);

  // A file-open error from the load: closed fully, its message shown once, nothing left busy.
  r.types.setup = [](TStateDoc& doc) { doc.throwOpenError = true; };
  r.Open(u"FILE://" + file, 100);
  EXPECT_EQ(r.f.Document(), nullptr);
  ASSERT_EQ(r.env.dialogs->shown.size(), 1u);
  EXPECT_EQ(r.env.dialogs->shown[0].text, u"Cannot open file \"x\"");
  EXPECT_EQ(r.f.BusyCount(), 0);
  EXPECT_FALSE(UndoList().IsSuspended());
}

TEST(FrameOpenRoad, PredefinedFiltersAndShortDateRestored) {
  Road r;
  r.types.setup = [](TStateDoc& doc) {
    doc.filterColumn = u"Region";
    doc.columnTexts = {u"A, B", u"B,C"};
  };
  TFormatSettings fs = DefaultFormatSettings();
  const WideString before = fs.ShortDateFormat;
  TStateDoc* d = r.Open(u"FILE://" + r.env.File("f.obwd"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->filters, (std::vector<WideString>{u"*A*", u"*B*", u"*C*"}));
  // The document's load may change the short date format; closing brings the old one back.
  fs.ShortDateFormat = u"yyyy-MM-dd";
  SetDefaultFormatSettings(fs);
  r.f.SaveSettings(*std::make_unique<TRegistry>());
  EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, before);
  EXPECT_EQ(r.f.Document(), nullptr);
  EXPECT_EQ(r.f.LayoutPageIndex(), -1);
}

TEST(FrameTitle, ViewKindsRecordCountAndArrange) {
  Road r;
  r.f.UpdateTitle();
  EXPECT_EQ(r.f.ViewKind(), 0);  // no document
  struct Case { int type; int storage; int active; int kind; bool counted; };
  const Case cases[] = {{4, 4, 2, 2, true}, {3, 3, 2, 6, false}, {5, 4, 2, 8, false}, {1, 1, 12, 0, true}};
  for (const Case& c : cases) {
    r.types.type = c.type;
    r.types.setup = [&](TStateDoc& doc) { doc.storage = c.storage; };
    r.parts.activeKind = c.active;
    r.Open(u"FILE://" + r.env.File("t.obwd"), 300);
    ASSERT_TRUE(r.f.Loaded()) << c.type;
    r.parts.log.clear();
    r.f.UpdateTitle();
    EXPECT_EQ(r.f.ViewKind(), c.kind) << c.type;
    r.f.UpdateRecordCount();
    EXPECT_EQ(r.parts.Has(u"count 42 records"), c.counted) << c.type;
  }
  // Page control beside the visible task pane and above the status bar; the layout's page.
  r.parts.log.clear();
  r.f.SetLayoutPageIndex(3);
  r.f.ArrangeViews();
  EXPECT_EQ(r.parts.log, (std::vector<WideString>{u"bounds 600x580", u"page 2"}));
  r.parts.paneVisible = false;
  r.parts.activePage = 2;
  r.parts.log.clear();
  r.f.ArrangeViews();
  EXPECT_EQ(r.parts.log, (std::vector<WideString>{u"bounds 800x580"}));
  r.types.type = 6;
  r.types.setup = [](TStateDoc&) {};
  TStateDoc* d = r.Open(u"FILE://" + r.env.File("ff.obwr"), 100);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->resized, std::make_pair(800, 580));  // a newer report sizes its own view too
}

TEST(FrameRevert, ChoicesAndOptionsMask) {
  Road r;
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(WideString(kClientSettingsKey) + kFrameSection, true));
    reg.WriteString(u"DefFontName", u"DejaVu Sans");
  }
  const WideString file = r.env.File("v.obwd");
  TStateDoc* d = r.Open(u"FILE://" + file);
  ASSERT_NE(d, nullptr);
  r.parts.revertChoice = 0;  // Cancel
  r.f.RevertView(false);
  EXPECT_EQ(d->resetViews, 0);
  r.f.ResetView();  // without asking: remove formatting only
  EXPECT_EQ(d->resetViews, 1);
  EXPECT_EQ(d->options, 0xFFDEu);
  EXPECT_EQ(d->sizing, 0);
  EXPECT_EQ(d->font, u"DejaVu Sans");  // the default font read again
  EXPECT_TRUE(d->modified);
  EXPECT_TRUE(r.f.Modified());
  EXPECT_EQ(RevertedGridOptions(0x0021), 0u);
  EXPECT_EQ(RevertedGridOptions(0x10022), 0x0002u);
  // "Reload the file" opens the same URL again on the load timer.
  r.types.created.clear();
  r.parts.revertChoice = 1;
  r.parts.saveVisible = false;
  r.f.RevertView(false);
  r.env.clock->Advance(100);
  EXPECT_EQ(r.types.created.size(), 1u);
  EXPECT_TRUE(r.f.Loaded());
}

TEST(FrameLayoutChanges, AskOnlyWhenModifiedAndSaveOffered) {
  struct Case { bool modified; bool saveVisible; int answer; bool asked; int saved; };
  const Case cases[] = {{false, true, id::Yes, false, 0}, {true, false, id::Yes, false, 0},
                        {true, true, id::No, true, 0},    {true, true, id::Yes, true, 1}};
  for (const Case& c : cases) {
    Road r;
    TStateDoc* d = r.Open(u"FILE://" + r.env.File("m.obwd"));
    ASSERT_NE(d, nullptr);
    d->modified = c.modified;
    r.parts.saveVisible = c.saveVisible;
    r.env.dialogs->QueueAnswer(c.answer);
    r.f.AskSaveLayoutChanges();
    EXPECT_EQ(r.env.dialogs->shown.size(), c.asked ? 1u : 0u);
    if (c.asked) { EXPECT_EQ(r.env.dialogs->shown[0].text, u"Do you wish to save your changes to the layout?"); }
    EXPECT_EQ(d->saveReportAs, c.saved);
    EXPECT_FALSE(r.f.IsModified());
  }
  // Sizing marks the layout modified; date settings mark the document modified.
  Road r;
  TStateDoc* d = r.Open(u"FILE://" + r.env.File("s.obwd"));
  ASSERT_NE(d, nullptr);
  r.f.AutoSize();
  EXPECT_EQ(d->sizing, 3);
  EXPECT_TRUE(r.f.LayoutModified());
  r.f.BestFitAll();
  EXPECT_EQ(d->sizing, 2);
  r.f.UpdateUI(false);
  EXPECT_FALSE(r.f.IsModified());
  r.parts.log.clear();
  r.f.DateSettingsChanged();
  EXPECT_TRUE(d->modified);
  ASSERT_GE(r.parts.log.size(), 4u);
  EXPECT_EQ(std::vector<WideString>(r.parts.log.begin(), r.parts.log.begin() + 4),
            (std::vector<WideString>{u"date settings", u"task pane", u"views", u"actions 1 doc"}));
}

// A running program saves grid state and filters with their column references: starting the
// library installs the readers and writers (no test helper does it for it).
TEST(FrameLibrary, StartInstallsTheGridStateFormulas) {
  Env env;
  StartupKelvraImpl();
  EXPECT_TRUE(GridStateHooks().Write);
  EXPECT_TRUE(GridStateHooks().Read);
  ShutdownKelvraImpl();
}

TEST(FrameLibrary, EndDeletesRegisteredTemporariesAndTheCache) {
  Env env;
  StartupKelvraImpl();
  StartupKelvraImpl();  // idempotent
  EXPECT_GE(SharedDefaultPrinterIndex(), -1);
  const std::string temp = WideToUtf8(GetTempDir());
  ASSERT_FALSE(temp.empty());
  const fs::path ours = fs::path(temp) / "~dl1.tmp", loose = fs::path(temp) / "~other.tmp";
  std::ofstream(ours) << "x";
  std::ofstream(loose) << "x";
  fs::create_directories(fs::path(temp) / "OBCache" / "sub");
  std::ofstream(fs::path(temp) / "OBCache" / "sub" / "c.bin") << "x";
  const WideString users = env.File("~data.tmp");  // outside our folder: never touched
  RegisterFrameTempFile(W(ours.string()));
  RegisterFrameTempFile(users);
  ShutdownKelvraImpl();
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(loose));  // not registered
  EXPECT_TRUE(fs::exists(WideToUtf8(users)));
  EXPECT_FALSE(fs::exists(fs::path(temp) / "OBCache"));
  EXPECT_TRUE(FrameTempFiles().empty());
}

// A frame registers its temporaries whether or not anyone started the library; its end removes
// them (and a folder of their own) all the same, and stays harmless when called again.
TEST(FrameLibrary, EndWithoutAStartStillDeletesRegisteredTemporaries) {
  Env env;
  ShutdownKelvraImpl();  // nothing started, nothing registered
  const std::string temp = WideToUtf8(GetTempDir());
  ASSERT_FALSE(temp.empty());
  const fs::path file = fs::path(temp) / "~end1.tmp", folder = fs::path(temp) / "~end2";
  std::ofstream(file) << "x";
  fs::create_directories(folder);
  std::ofstream(folder / "layout.obwl") << "x";
  const WideString users = env.File("~kept.tmp");  // outside our folder: never touched
  RegisterFrameTempFile(W(file.string()));
  RegisterFrameTempFile(W((folder / "layout.obwl").string()));
  RegisterFrameTempFile(users);
  ShutdownKelvraImpl();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(WideToUtf8(users)));
  EXPECT_TRUE(FrameTempFiles().empty());
  ShutdownKelvraImpl();
  EXPECT_TRUE(fs::exists(WideToUtf8(users)));
}

}  // namespace

namespace {

TEST(FrameStart, InitializeShowsNameVersionAndTitle) {
  Road r;
  const AnsiString before = ProductName();
  r.f.VersionText = TCommonFrame::VersionLine(u"2.1", u"build 5", u"x64");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kClientSettingsKey, true));
  r.f.Initialize(reg, {});
  EXPECT_TRUE(r.parts.Has(u"name Dostrel Parvoline| Version: 2.1  build 5 x64"));
  EXPECT_EQ(r.f.MainBandCaption, u"Dostrel Parvoline");
  EXPECT_TRUE(r.parts.Has(u"actions 0"));  // the title refreshed without a document
  EXPECT_TRUE(r.f.ColumnCalc && r.f.ColumnEdit && r.f.BandEdit);
  SetProductName(before);
}

}  // namespace

namespace {

TEST(FrameSlots, ChangeNotificationPreferencesAndLinks) {
  Road r;
  TStateDoc* d = r.Open(u"FILE://" + r.env.File("c.obwd"));
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->changed);
  r.parts.log.clear();
  d->changed();  // the document's change reaches the main band's caption
  EXPECT_EQ(r.parts.log, (std::vector<WideString>{u"band " + r.f.MainBandCaption}));
  r.f.BeginLinks();
  r.f.FinishLinksText();
  ASSERT_FALSE(r.f.LinkLines().empty());
  EXPECT_EQ(r.f.LinkLines().back(), u"</P></FONT>");
  EXPECT_TRUE(r.parts.Has(u"status  42 records"));
  // No server layouts listed: the menu index names none and nothing is fetched.
  r.f.OpenServerLayout(3);
  EXPECT_EQ(r.f.ServerLayout, nullptr);
  r.parts.preferencesOk = false;
  r.f.ShowPreferences();  // Cancel: nothing changes
  EXPECT_FALSE(d->modified);
  r.parts.preferencesOk = true;
  r.f.ShowPreferences();
  EXPECT_TRUE(d->modified);
  EXPECT_TRUE(r.f.IsModified());
}

}  // namespace
