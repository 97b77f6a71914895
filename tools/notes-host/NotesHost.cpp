#include "NotesHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "ChartsStartup.h"
#include "DesignersStartup.h"
#include "DSRudovidid.h"
#include "DSRudovididExports.h"
#include "NotesApi.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiWindowHandles.h"
#include "uCoreCommonConsts.h"
#include "obGrExpt.h"
#include "uDSAStartup.h"
#include "OB_Print.h"

namespace dozo {

namespace {

std::string Names(const WideString& s, const WideString& d, const WideString& v, const WideString& sv,
                  const WideString& lv) {
  return WideToUtf8(s) + "|" + WideToUtf8(d) + "|" + WideToUtf8(v) + "|" + WideToUtf8(sv) + "|" + WideToUtf8(lv);
}

void Record(const std::string& line) {
  TRecordingMainLNForm::Calls().push_back(line);
  std::fprintf(stderr, "notes-host: form: %s\n", line.c_str());
}

// Boxes are printed and answered by their default button (or No when asked to).
class THostDialogs : public IDialogService {
 public:
  explicit THostDialogs(bool answerNo) : answerNo_(answerNo) {}
  int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) override {
    std::fprintf(stderr, "notes-host: box \"%s\": %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    const uint32_t buttons = flags & 0x0F;
    if (answerNo_ && (buttons == mb::YesNo || buttons == mb::YesNoCancel)) return id::No;
    return DefaultMessageBoxAnswer(flags);
  }

 private:
  bool answerNo_;
};

class TFileTrace : public IDebugOutput {
 public:
  explicit TFileTrace(const std::string& path) : out_(path, std::ios::app) {}
  void Output(const AnsiString& line) override { out_ << line << '\n' << std::flush; }

 private:
  std::ofstream out_;
};

constexpr uint32_t kMenuHandle = 0x00010001;

}  // namespace

struct TNotesHost::State {
  QPointer<QWidget> host;
  int32_t integrated = 0;
  bool integrateRan = false;
  std::vector<std::vector<uint32_t>> menuCalls;
  std::vector<WideString> executed;
  std::vector<std::pair<DBHANDLE, HCOLLECTION>> open;
  std::function<bool(const std::string&)> linkHandler;
  void MakeHostWindow();
};

// The client opening the add-in's database: a window whose descendant carries the title the
// add-in looks for, with a placeholder inside; the database's code then calls NotesIntegrate.
void TNotesHost::State::MakeHostWindow() {
  if (host) host->deleteLater();
  host = new QWidget;
  host->setWindowTitle("DSRudovidid4.nsf - Notes");
  // As in the client, the inner windows fill the window and follow its size; the add-in keeps
  // its form on the titled one's client area.
  const auto filled = [](QWidget* parent) {
    auto* child = new QWidget(parent);
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return child;
  };
  QWidget* frame = filled(host);
  QWidget* titled = filled(frame);
  titled->setWindowTitle("DSRudovidid v 4");
  auto* placeholder = new QLabel("Loading...", titled);
  placeholder->resize(800, 600);
  host->resize(800, 600);
  host->show();
  const intptr_t handle = WindowHandleOf(host);
  QTimer::singleShot(0, host, [this, handle] {
    integrated = NotesIntegrate(handle);
    integrateRan = true;
  });
}

namespace {

class THostShell : public IShellService {
 public:
  explicit THostShell(TNotesHost::State* state) : state_(state) {}
  bool OpenDocument(const WideString& pathOrUrl) override {
    const std::string address = WideToUtf8(pathOrUrl);
    std::fprintf(stderr, "notes-host: open %s\n", address.c_str());
    if (state_->linkHandler && TCoreCommonConsts::IsNotesURL(address)) return state_->linkHandler(address);
    return false;
  }
  bool Execute(const WideString& program, const std::vector<WideString>& args) override {
    std::string line = WideToUtf8(program);
    for (const auto& a : args) line.append(" ").append(WideToUtf8(a));
    std::fprintf(stderr, "notes-host: execute %s\n", line.c_str());
    state_->executed.push_back(program + (args.empty() ? WideString() : u" " + args[0]));
    const std::u16string nsf = u"DSRudovidid4.nsf";
    if (program == u"notes.exe" && args.size() == 1 && args[0].size() >= nsf.size() &&
        args[0].compare(args[0].size() - nsf.size(), nsf.size(), nsf) == 0) {
      state_->MakeHostWindow();
      return true;
    }
    return false;
  }
  WideString FindProgramFor(const WideString&) override { return u""; }

 private:
  TNotesHost::State* state_;
};

}  // namespace

TRecordingMainLNForm::TRecordingMainLNForm(intptr_t parentWindow) {
  QWidget* parent = WidgetOfWindowHandle(parentWindow);
  widget_ = new QWidget(parent);
  widget_->setObjectName("DSRudovididMainForm");
  if (parent) {
    widget_->resize(parent->size());
    widget_->show();
  }
  Record("create " + std::string(parent ? "child" : "hidden"));
}

TRecordingMainLNForm::~TRecordingMainLNForm() {
  delete widget_;
  Record("free");
}

std::vector<std::string>& TRecordingMainLNForm::Calls() {
  static std::vector<std::string> calls;
  return calls;
}

void TRecordingMainLNForm::InitAddIn(const WideString& s, const WideString& d, const WideString& v,
                                     const WideString& sv, const WideString& lv) {
  view_ = v;
  Record("InitAddIn " + Names(s, d, v, sv, lv));
}

void TRecordingMainLNForm::ReloadView(const WideString& s, const WideString& d, const WideString& v,
                                      const WideString& sv, const WideString& lv) {
  view_ = v;
  Record("ReloadView " + Names(s, d, v, sv, lv));
}

int32_t TRecordingMainLNForm::ExportView(const WideString& s, const WideString& d, const WideString& v,
                                         const WideString& sv, const WideString& lv, int32_t kind,
                                         const WideString& out) {
  Record("ExportView " + Names(s, d, v, sv, lv) + " " + std::to_string(kind) + " " + WideToUtf8(out));
  return 0;
}

int32_t TRecordingMainLNForm::CreateReportPackage(const WideString& s, const WideString& d, const WideString& v,
                                                  const WideString& sv, const WideString& lv, const WideString& out) {
  Record("CreateReportPackage " + Names(s, d, v, sv, lv) + " " + WideToUtf8(out));
  return 0;
}

void TRecordingMainLNForm::StopWindowMonitor() { Record("StopWindowMonitor"); }

TNotesHost::TNotesHost(const TNotesHostOptions& options) : state_(std::make_shared<State>()) {
  // The order the client sets itself up in: its program folder and the client library, the
  // application and its main thread, the add-in's start-up, then the add-in's folder.
  NotesWorld::SetProgramDirectory(options.programDir);
  if (STATUS s = NotesInit()) throw EDSAAddin("NotesInit failed with status " + std::to_string(s));
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetMainThread();
  EnsureUiApplication();
  StartupDSAddin();
  StartupOutputExport();
  StartupOutputPrint();
  StartupCharts();
  StartupDesigners();
  std::string moduleDir = options.moduleDir;
  if (moduleDir.empty()) moduleDir = WideToUtf8(ExtractFilePath(ExecutableFilePath()));
  if (!moduleDir.empty() && moduleDir.back() != '/') moduleDir += '/';
  OverrideModuleFilePath(Utf8ToWide(moduleDir + "libDSRudovidid.so"));
  if (!options.traceFile.empty()) SetDebugOutput(std::make_shared<TFileTrace>(options.traceFile));
  if (options.traceOn && gCCC()) gCCC()->FTraceOn = 1;
  SetDialogs(std::make_shared<THostDialogs>(options.answerNo));
  SetShell(std::make_shared<THostShell>(state_.get()));
  State* st = state_.get();
  SetEnableMenuItemHook([st](uint32_t menu, uint32_t item, uint32_t flags) {
    st->menuCalls.push_back({menu, item, flags});
  });
  // The add-in's start-up installed its own form.
  if (!options.realForm)
    SetDSAMainLNFormMaker([](intptr_t parent) { return std::make_unique<TRecordingMainLNForm>(parent); });
}

TNotesHost::~TNotesHost() {
  ShutdownDSAddin();
  for (auto& [db, coll] : state_->open) {
    NIFCloseCollection(coll);
    NSFDbClose(db);
  }
  delete state_->host.data();
  SetDSAMainLNFormMaker(nullptr);
  SetEnableMenuItemHook(nullptr);
  SetShell(nullptr);
  SetDialogs(nullptr);
  SetDebugOutput(nullptr);
}

std::string TNotesHost::AddMenuItem() {
  std::vector<uint8_t> rec(256, 0);
  if (AddinInit(0, rec.data()) != 2) return "";
  rec.back() = 0;
  return reinterpret_cast<const char*>(rec.data() + addinrec::InitText);
}

namespace {

void OpenView(TNotesHost::State& st, const std::string& database, const std::string& view, DBHANDLE& db,
              NOTEID& viewId, HCOLLECTION& coll) {
  if (STATUS s = NSFDbOpen(database.c_str(), &db)) throw EDSAAddin("cannot open " + database + ": " + std::to_string(s));
  if (STATUS s = NIFFindDesignNote(db, view.c_str(), nclass::View, &viewId)) {
    NSFDbClose(db);
    throw EDSAAddin("no view " + view + ": " + std::to_string(s));
  }
  if (STATUS s = NIFOpenCollection(db, db, viewId, 0, &coll)) {
    NSFDbClose(db);
    throw EDSAAddin("cannot open the view " + view + ": " + std::to_string(s));
  }
  st.open.push_back({db, coll});
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<NOTEID> TNotesHost::ViewDocuments(const std::string& database, const std::string& view) {
  DBHANDLE db;
  NOTEID viewId;
  HCOLLECTION coll;
  OpenView(*state_, database, view, db, viewId, coll);
  std::vector<NOTEID> ids;
  COLLECTIONPOSITION pos{};
  uint16_t flags;
  do {
    DHANDLE h = NULLHANDLE;
    uint32_t n = 0;
    flags = 0;
    if (NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId, &h, nullptr, &n, &flags) ||
        !h)
      break;
    const auto* p = static_cast<const uint8_t*>(OSLockObject(h));
    for (uint32_t i = 0; i < n; ++i) {
      NOTEID id;
      std::memcpy(&id, p + 4 * i, 4);
      if (!(id & kCategoryBit)) ids.push_back(id);
    }
    OSUnlockObject(h);
    OSMemFree(h);
  } while (flags & kSignalMoreToDo);
  return ids;
}

void TNotesHost::MenuCommand(const std::string& database, const std::string& view,
                             const std::vector<NOTEID>& selected) {
  DBHANDLE db;
  NOTEID viewId;
  HCOLLECTION coll;
  OpenView(*state_, database, view, db, viewId, coll);
  if (STATUS s = NIFSetSelectedEntries(coll, selected.data(), uint32_t(selected.size())))
    throw EDSAAddin("cannot select the documents: " + std::to_string(s));
  std::vector<uint8_t> rec(addinrec::MinCommandSize, 0);
  Put32(&rec[addinrec::Menu], kMenuHandle);
  Put32(&rec[addinrec::ViewWindow], 1);
  Put32(&rec[addinrec::Database], db);
  Put32(&rec[addinrec::ViewNoteId], viewId);
  rec[addinrec::Collection] = uint8_t(coll);
  rec[addinrec::Collection + 1] = uint8_t(coll >> 8);
  Put32(&rec[addinrec::ViewFrame], 1);
  AddinInit(2, rec.data());
}

void TNotesHost::ProcessEvents(int milliseconds) {
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    CheckSynchronize();
  } while (t.elapsed() < milliseconds);
}

void TNotesHost::Unload() { AddinInit(3, nullptr); }

void TNotesHost::SetLinkHandler(std::function<bool(const std::string&)> handler) {
  state_->linkHandler = std::move(handler);
}

QWidget* TNotesHost::HostWindow() const { return state_->host.data(); }
int32_t TNotesHost::IntegrateResult() const { return state_->integrated; }
const std::vector<std::vector<uint32_t>>& TNotesHost::MenuItemCalls() const { return state_->menuCalls; }
const std::vector<WideString>& TNotesHost::Executed() const { return state_->executed; }

}  // namespace dozo
