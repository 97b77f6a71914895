#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "RtlTempFolder.h"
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
