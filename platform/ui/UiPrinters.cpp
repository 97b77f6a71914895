#include "UiPrinters.h"

#include "PrintSystem.h"

namespace dozo {

// One list of printers: the print system's.
std::vector<WideString> PrinterNames() {
  std::vector<WideString> names;
  for (const TPrinterModel& p : PrintSystem().Printers()) names.push_back(AnsiToWide(p.Device));
  return names;
}

int DefaultPrinterIndex() { return PrintSystem().Printers().empty() ? -1 : 0; }

}  // namespace dozo
