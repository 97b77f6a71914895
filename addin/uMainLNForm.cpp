#include "uMainLNForm.h"

#include "RtlSyncDrain.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "QELDoc.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiHints.h"
#include "UiWindowHandles.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uCustomLNDB.h"

namespace dozo {

namespace {

void Trace(const AnsiString& line) { TCoreCommonConsts::DebugTrace(line); }

bool FileThere(const WideString& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(name)), ec);
}

// The forms that installed the wake-up hook, in order; the newest living one gets the wake-ups,
// so that a freed form is never reached.
std::vector<TfrmMainLNForm*>& WakeForms() {
  static std::vector<TfrmMainLNForm*> forms;
  return forms;
}
std::mutex gWakeMutex;

void InstallWakeHook() {
  std::lock_guard<std::mutex> lock(gWakeMutex);
  if (WakeForms().empty()) {
    SetWakeMainThread(&WakeMainThread);
    return;
  }
  TfrmMainLNForm* form = WakeForms().back();
  const TWinHandle handle = form->Handle();
  // Posting by handle: a window that is gone takes no message.
  SetWakeMainThread([handle] { PostMessage(handle, kRunSynchronizedMessage); });
}

}  // namespace

DOZO_CLASS_IMPL(TfrmMainLNForm) {}

TfrmMainLNForm::TfrmMainLNForm(intptr_t parentWindow, TLnObaServices services)
    : TForm(nullptr), parentWindow_(parentWindow) {
  SetBorderStyle(bsNone);
  SetColor(clWhite);
  TFont font;
  font.Assign(Font());
  font.SetName(u"Arial Unicode MS");
  font.SetHeight(-12);
  SetFont(font);
  SetShowHint(true);
  SetClientSize(650, 222);
  if (QWidget* host = parentWindow ? WidgetOfWindowHandle(parentWindow) : nullptr) SetParentWindow(host);
  tmrWindowMonitor = new TClockTimer(this);
  tmrWindowMonitor->SetEnabled(false);
  tmrWindowMonitor->SetInterval(500);
  tmrWindowMonitor->OnTimer = [this](TObject*) { tmrWindowMonitorTimer(); };
  frame_ = new TLnObaFrame(this, this, std::move(services));
  FormCreate();
}

TfrmMainLNForm::~TfrmMainLNForm() {
  destroying_ = true;
  *alive_ = false;
  tmrWindowMonitor->SetEnabled(false);
  FormDestroy();
  // The frame goes before the form's windows, which its controls live in; while an open is on
  // the call stack it frees itself once that has returned.
  if (frame_->InRoad())
    frame_->Orphan();
  else
    delete frame_;
  frame_ = nullptr;
}

void TfrmMainLNForm::FormCreate() {
  HelpFile = Utf8ToWide(TCoreCommonConsts::GetModuleFolder()) + kHelpFileName;
  // Hints under Qt show whatever window is active: nothing to switch off.
  SetHintHidePause(2000);
  SetHintPause(500);
  if (!MainFrame()) SetMainFrame(frame_);
  frame_->CreateTaskPane();
  LoadFrameSettings();
  TranslateComponent(this);
  {
    std::lock_guard<std::mutex> lock(gWakeMutex);
    WakeForms().push_back(this);
  }
  InstallWakeHook();
}

void TfrmMainLNForm::FormDestroy() {
  {
    std::lock_guard<std::mutex> lock(gWakeMutex);
    std::erase(WakeForms(), this);
  }
  InstallWakeHook();
  try {
    StoreFrameSettings();
  } catch (const std::exception& e) {
    Trace(AnsiString("TfrmMainLNForm: settings not stored: ") + e.what());
  }
  // A task waited for on the stack still needs the worker: the orphaned frame frees it then.
  if (!frame_->InRoad()) TCustomLNDBThread::FreeGlobalThread();
}

void TfrmMainLNForm::LoadFrameSettings() {
  TRegistryIniFile key(kClientSettingsKey);
  frame_->Initialize(key.RegIniFile(), {});
}

void TfrmMainLNForm::StoreFrameSettings() {
  TRegistryIniFile key(kClientSettingsKey);
  frame_->SaveSettings(key.RegIniFile());
}

void TfrmMainLNForm::PostWakeMessage() {
  if (!destroying_) PostMessage(kRunSynchronizedMessage);
}

void TfrmMainLNForm::WndProc(TMessage& message) {
  if (message.Msg == kRunSynchronizedMessage) {
    WMRunSynchronized();
    return;
  }
  TForm::WndProc(message);
}

void TfrmMainLNForm::WMRunSynchronized() {
  try {
    // A call that throws is shown here once, and its worker still gets the exception back.
    CheckSynchronizeRaising(0);
  } catch (const Exception& e) {
    if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(e.Message(), 2);
    else Dialogs().MessageBox(e.Message(), Utf8ToWide(ProductName()), mb::OK | mb::IconError);
  }
}

void TfrmMainLNForm::tmrWindowMonitorTimer() {
  if (parentWindow_) {
    TRect r;
    if (GetClientRect(parentWindow_, &r)) SetBounds(0, 0, r.Right - r.Left, r.Bottom - r.Top);
  }
  if (!shownOnce_) Show();
  shownOnce_ = true;
}

WideString TfrmMainLNForm::ViewName() const { return frame_->EffectiveViewName(); }

void TfrmMainLNForm::InitAddIn(const WideString& server, const WideString& database, const WideString& view,
                               const WideString& smartView, const WideString& linkedView) {
  Trace("Enter TfrmMainLNForm.InitAddIn");
  tmrWindowMonitor->SetEnabled(true);
  frame_->InitAddIn(server, database, view, smartView, linkedView);
  BringToFront();
  Trace("Exit TfrmMainLNForm.InitAddIn");
}

void TfrmMainLNForm::StopWindowMonitor() { tmrWindowMonitor->SetEnabled(false); }

bool TfrmMainLNForm::HostWindowClosed() const { return parentWindow_ && !IsWindowVisible(parentWindow_); }

void TfrmMainLNForm::ReloadView(const WideString& server, const WideString& database, const WideString& view,
                                const WideString& smartView, const WideString& linkedView) {
  if (OpenView(server, database, view, smartView, linkedView, true)) frame_->TimerTimer();
}

// The open of both roads; false when the window was closed during it (the frame is gone then).
bool TfrmMainLNForm::OpenView(const WideString& server, const WideString& database, const WideString& view,
                              const WideString& smartView, const WideString& linkedView, bool interactive) {
  frame_->InteractiveLoad = interactive;
  // An earlier open's failure must not stop this one (the linked road has no road mark of its own).
  DSaConsts().Aborted = false;
  frame_->SetServerDBView(server, database, view);
  frame_->LinkedViewMode = linkedView.empty() ? 1 : 2;
  frame_->LinkedViewName = linkedView;
  // A linked view is generated by its own road; the plain one would cache the base view under
  // the linked view's key.
  const std::shared_ptr<bool> alive = alive_;
  TLnObaFrame* frame = frame_;
  if (!linkedView.empty())
    frame->OpenLinkedView(linkedView);
  else
    frame->OpenCurrentView_Normal(smartView, {}, nullptr, !smartView.empty(), false);
  return *alive;
}

uint8_t TfrmMainLNForm::ExportKindOf(int32_t kind) {
  switch (kind) {
    case 2: return 3;   // .xls
    case 3: return 7;   // .csv
    case 4: return 8;   // .rtf
    case 5: return 10;  // .jpg
    case 6: return 9;   // .bmp
    case 7: return 11;  // .tif
    case 8: return 2;   // .xml
    case 9: return 0;   // .htm
    default: return 5;  // .pdf
  }
}

void TfrmMainLNForm::OpenForExport(const WideString& server, const WideString& database, const WideString& view,
                                   const WideString& smartView, const WideString& linkedView) {
  if (!OpenView(server, database, view, smartView, linkedView, false))
    throw EAbort("The add-in's window was closed during the open.");
  frame_->TimerTimer();
}

int32_t TfrmMainLNForm::ExportView(const WideString& server, const WideString& database, const WideString& view,
                                   const WideString& smartView, const WideString& linkedView, int32_t kind,
                                   const WideString& outputFile) {
  const uint8_t exportKind = ExportKindOf(kind);
  OpenForExport(server, database, view, smartView, linkedView);
  if (outputFile.empty()) return 0;  // a save dialog in an unattended call
  if (TobDBGrid* grid = frame_->MainDBGrid()) {
    if (grid->DataRows && grid->DataRows->Count() > 0) grid->SetCurrentRow((*grid->DataRows)[grid->DataRows->Count() - 1]);
    TobgColumn* last = nullptr;
    for (TobgVerticalBar* bar : grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->Visible) last = c;
    if (last) grid->SetCurrentCol(last);
  }
  TCustomDoc* doc = FrameDocumentObject(*frame_);
  if (!doc) return 0;
  // Not data only, all cells, no filter, the PDF option off, not opened afterwards.
  TExportRequest request;
  request.Kind = exportKind;
  request.FileName = outputFile;
  request.DataOnly = false;
  request.AllCells = true;
  request.Filter = nullptr;
  request.PdfOption = 0;
  request.OpenAfter = false;
  doc->ExportToFile(request);
  return FileThere(outputFile) ? 1 : 0;
}

int32_t TfrmMainLNForm::CreateReportPackage(const WideString& server, const WideString& database,
                                            const WideString& view, const WideString& smartView,
                                            const WideString& linkedView, const WideString& outputFile) {
  if (outputFile.empty()) return 0;
  // The old package stays until the new one is whole: the copy is written beside it and renamed
  // over it, and only that rename counts as success (a stale file never does).
  OpenForExport(server, database, view, smartView, linkedView);
  const WideString source = DocumentFileOf(frame_->PendingURL());
  if (source.empty() || !FileThere(source)) return 0;
  return CopyFileRetry(WideToUtf8(source), WideToUtf8(outputFile)) ? 1 : 0;
}

WideString TfrmMainLNForm::DocumentFileOf(const WideString& address) {
  return StringReplace(address, u"FILE://", u"", rfReplaceAll | rfIgnoreCase);
}

void StartupMainLNForm() {
  SetDSAMainLNFormMaker([](intptr_t parent) -> std::unique_ptr<IDSAMainLNForm> {
    return std::make_unique<TfrmMainLNForm>(parent);
  });
}

}  // namespace dozo
