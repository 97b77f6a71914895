// The printer list over the system's printers, and the test list.
#include "UiPrinterList.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "PrintSystem.h"
#include "UiPrinters.h"

namespace dozo {
namespace {

// The print system's printers, in its order; the current one is the application printer.
class TSystemPrinterList : public IPrinterList {
 public:
  std::vector<WideString> Printers() override {
    std::vector<WideString> names;
    for (const TPrinterModel& p : PrintSystem().Printers()) names.push_back(AnsiToWide(p.Device));
    return names;
  }
  int PrinterIndex() override { return PrintSystem().PrinterIndex(); }
  void SetPrinterIndex(int index) override {
    try {
      PrintSystem().SetPrinterIndex(index);
    } catch (const EPrintSystem&) {
      throw EPrinter("Printer selected is not valid");
    }
  }
  int DefaultPrinterIndex() override { return PrintSystem().Printers().empty() ? -1 : 0; }
  bool SetupDialog() override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QPrinter printer;
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
  }
  void Beep() override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  }
};

IPrinterList* gInstalled = nullptr;

}  // namespace

void TRecordingPrinterList::SetPrinterIndex(int index) {
  if (index < -1 || index >= static_cast<int>(Names.size())) throw EPrinter("Printer selected is not valid");
  Current = index;
}

IPrinterList& PrinterList() {
  static TSystemPrinterList system;
  return gInstalled ? *gInstalled : system;
}

void SetPrinterList(IPrinterList* list) { gInstalled = list; }

}  // namespace dozo
