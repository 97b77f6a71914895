// The printer list over the system's printers, and the test list.
#include "UiPrinterList.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "UiPrinters.h"

namespace dozo {
namespace {

class TSystemPrinterList : public IPrinterList {
 public:
  std::vector<WideString> Printers() override { return PrinterNames(); }
  int PrinterIndex() override {
    if (current_ < 0) current_ = DefaultPrinterIndex();
    return current_;
  }
  void SetPrinterIndex(int index) override {
    const int count = static_cast<int>(PrinterNames().size());
    if (index < -1 || index >= count) throw EPrinter("Printer selected is not valid");
    current_ = index;
  }
  int DefaultPrinterIndex() override { return ::dozo::DefaultPrinterIndex(); }
  bool SetupDialog() override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QPrinter printer;
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
  }
  void Beep() override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
  }

 private:
  int current_ = -2;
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
