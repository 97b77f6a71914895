#pragma once
// The printers as the print code sees them: the list, the current and default printer, the
// system's printer set-up dialog and the warning beep. Printer failures raise EPrinter.
#include <memory>
#include <vector>

#include "RtlClasses.h"
#include "RtlStrings.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EPrinter, Exception);

class IPrinterList {
 public:
  virtual ~IPrinterList() = default;
  virtual std::vector<WideString> Printers() = 0;
  // -1 when there is no printer.
  virtual int PrinterIndex() = 0;
  virtual void SetPrinterIndex(int index) = 0;
  virtual int DefaultPrinterIndex() = 0;
  // True after OK.
  virtual bool SetupDialog() = 0;
  virtual void Beep() = 0;
};

// A list the tests fill; records set-up dialogs and beeps.
class TRecordingPrinterList : public IPrinterList {
 public:
  std::vector<WideString> Names;
  int Current = -1, Default = -1;
  int SetupDialogs = 0, Beeps = 0;
  bool SetupAnswer = false;
  std::vector<WideString> Printers() override { return Names; }
  int PrinterIndex() override { return Current; }
  // EPrinter outside the list, as the system says "Printer selected is not valid".
  void SetPrinterIndex(int index) override;
  int DefaultPrinterIndex() override { return Default; }
  bool SetupDialog() override { ++SetupDialogs; return SetupAnswer; }
  void Beep() override { ++Beeps; }
};

// The print system's printers (PrintSystem.h) unless a test installs another list (nullptr restores).
IPrinterList& PrinterList();
void SetPrinterList(IPrinterList* list);

}  // namespace dozo
