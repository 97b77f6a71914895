#pragma once
// A stand-in of the client program for the add-in: it sets its process up as the client does,
// links the add-in and calls its entry points directly, builds the menu command's record from a
// view with selected documents, and answers the add-in's request to open its database with a
// host window that calls NotesIntegrate once the current call has returned.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NotesApiTypes.h"
#include "RtlStrings.h"
#include "uDSAMainLNFormIntf.h"

class QWidget;

namespace dozo {

struct TNotesHostOptions {
  std::string programDir;  // the client's program folder (notes.ini)
  std::string moduleDir;   // the add-in's folder; empty: the host program's folder
  std::string traceFile;   // empty: standard error
  bool traceOn = false;    // trace from the start (otherwise the add-in's WriteLog decides)
  bool answerNo = false;   // Yes/No boxes are answered No instead of their default button
  // The add-in's own main form instead of the recording one.
  bool realForm = false;
};

// A main form that records what the add-in asks of it, as a plain child widget of its parent.
class TRecordingMainLNForm : public IDSAMainLNForm {
 public:
  explicit TRecordingMainLNForm(intptr_t parentWindow);
  ~TRecordingMainLNForm() override;
  WideString ViewName() const override { return view_; }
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
  QWidget* Widget() const { return widget_; }
  // Every call, one line each ("InitAddIn server|database|view|smart|linked", ...).
  static std::vector<std::string>& Calls();

 private:
  QWidget* widget_;
  WideString view_;
};

class TNotesHost {
 public:
  explicit TNotesHost(const TNotesHostOptions& options);
  ~TNotesHost();
  TNotesHost(const TNotesHost&) = delete;
  TNotesHost& operator=(const TNotesHost&) = delete;

  // Message 0: the add-in's menu item text; empty when the add-in declined.
  std::string AddMenuItem();
  // Opens the view of the local database, selects the documents and sends message 2.
  void MenuCommand(const std::string& database, const std::string& view, const std::vector<NOTEID>& selected);
  // The view's documents in view order (no categories).
  std::vector<NOTEID> ViewDocuments(const std::string& database, const std::string& view);
  // Runs posted work (the host window's NotesIntegrate) for up to the given time.
  void ProcessEvents(int milliseconds);
  // Message 3.
  void Unload();

  // What the client does with a "Notes://" address the add-in asks the shell to open (the
  // client's window shows the document); without a handler the address is only printed.
  void SetLinkHandler(std::function<bool(const std::string&)> handler);
  QWidget* HostWindow() const;
  int32_t IntegrateResult() const;
  // (menu, item, flags) of every EnableMenuItem the add-in asked for; nothing is switched.
  const std::vector<std::vector<uint32_t>>& MenuItemCalls() const;
  const std::vector<WideString>& Executed() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dozo
