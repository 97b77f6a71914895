#pragma once
// What the entry functions need of the add-in's main form, and how they make one. The form
// itself lives in a higher layer, which installs its maker at start-up; tests install recorders.
#include <cstdint>
#include <functional>
#include <memory>

#include "RtlStrings.h"

namespace dozo {

class IDSAMainLNForm {
 public:
  virtual ~IDSAMainLNForm() = default;
  // The view the form shows (the effective view name).
  virtual WideString ViewName() const = 0;
  virtual void InitAddIn(const WideString& server, const WideString& database, const WideString& view,
                         const WideString& smartView, const WideString& linkedView) = 0;
  virtual void ReloadView(const WideString& server, const WideString& database, const WideString& view,
                          const WideString& smartView, const WideString& linkedView) = 0;
  // 1 when the output file exists afterwards, else 0.
  virtual int32_t ExportView(const WideString& server, const WideString& database, const WideString& view,
                             const WideString& smartView, const WideString& linkedView, int32_t kind,
                             const WideString& outputFile) = 0;
  virtual int32_t CreateReportPackage(const WideString& server, const WideString& database, const WideString& view,
                                      const WideString& smartView, const WideString& linkedView,
                                      const WideString& outputFile) = 0;
  // Stops the timer that watches the host window.
  virtual void StopWindowMonitor() = 0;
  // The window the form was embedded in has been closed: the embedding is over, and a later
  // launch embeds a new form in a window opened anew.
  virtual bool HostWindowClosed() const { return false; }
};

// Makes the form as a child of the window handle, or hidden without owner and parent for 0.
using TDSAMainLNFormMaker = std::function<std::unique_ptr<IDSAMainLNForm>(intptr_t parentWindow)>;
void SetDSAMainLNFormMaker(TDSAMainLNFormMaker maker);
// Raises EDSAAddin when no maker is installed.
std::unique_ptr<IDSAMainLNForm> MakeDSAMainLNForm(intptr_t parentWindow);

}  // namespace dozo
