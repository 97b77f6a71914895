#pragma once
// The add-in's only top-level form: a borderless child of the client's window that follows its
// client area (or hidden, for one unattended export), owning the Notes-side frame, starting it,
// and running the worker threads' synchronised calls when the wake-up message arrives.
#include <cstdint>
#include <atomic>
#include <memory>

#include "RtlStrings.h"
#include "UiClockTimer.h"
#include "UiForms.h"
#include "uDSAMainLNFormIntf.h"
#include "uLnObaFrame.h"

namespace dozo {

// The message the wake-up hook posts: the first user message plus one.
constexpr uint32_t kRunSynchronizedMessage = 0x0400 + 1;
inline constexpr char16_t kHelpFileName[] = u"DostrelRudovidid.chm";

class TfrmMainLNForm : public TForm, public IDSAMainLNForm {
  DOZO_CLASS(TfrmMainLNForm, TForm)
 public:
  // parentWindow: the host window the form is embedded in; 0 makes a hidden form.
  // services: what the frame is made with (tests record; empty: the client layer).
  explicit TfrmMainLNForm(intptr_t parentWindow = 0, TLnObaServices services = {});
  ~TfrmMainLNForm() override;

  TLnObaFrame* Frame() const { return frame_; }
  TClockTimer* tmrWindowMonitor = nullptr;
  bool ShownOnce() const { return shownOnce_; }
  WideString HelpFile;

  // IDSAMainLNForm
  WideString ViewName() const override;
  void InitAddIn(const WideString& server, const WideString& database, const WideString& view,
                 const WideString& smartView, const WideString& linkedView) override;
  void ReloadView(const WideString& server, const WideString& database, const WideString& view,
                  const WideString& smartView, const WideString& linkedView) override;
  int32_t ExportView(const WideString& server, const WideString& database, const WideString& view,
                     const WideString& smartView, const WideString& linkedView, int32_t kind,
                     const WideString& outputFile) override;
  int32_t CreateReportPackage(const WideString& server, const WideString& database, const WideString& view,
                              const WideString& smartView, const WideString& linkedView,
                              const WideString& outputFile) override;
  void StopWindowMonitor() override;
  bool HostWindowClosed() const override;

  void tmrWindowMonitorTimer();
  // Any thread: posts the wake-up message unless the form is going.
  void PostWakeMessage();
  // Runs the queued synchronised calls; an exception of ours is shown and goes no further.
  void WMRunSynchronized();
  // The document's export kind of a kind given to the export function (PDF for unknown ones).
  static uint8_t ExportKindOf(int32_t kind);
  // The document address without any "FILE://" (any case).
  static WideString DocumentFileOf(const WideString& address);

 protected:
  void WndProc(TMessage& message) override;

 private:
  void FormCreate();
  void FormDestroy();
  void LoadFrameSettings();
  void StoreFrameSettings();
  // Opens the view now, for the unattended calls (steps shared by export and package).
  bool OpenView(const WideString& server, const WideString& database, const WideString& view,
                const WideString& smartView, const WideString& linkedView, bool interactive);
  void OpenForExport(const WideString& server, const WideString& database, const WideString& view,
                     const WideString& smartView, const WideString& linkedView);
  intptr_t parentWindow_ = 0;
  TLnObaFrame* frame_ = nullptr;
  bool shownOnce_ = false;
  std::atomic<bool> destroying_{false};
  // False once the form is gone: a call that was running meanwhile returns without touching it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Installs the maker the entry functions use (the add-in's start-up calls it).
void StartupMainLNForm();

}  // namespace dozo
