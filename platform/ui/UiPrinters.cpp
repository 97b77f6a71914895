#include "UiPrinters.h"

#include <QPrinterInfo>

#include "UiQtText.h"

namespace dozo {

std::vector<WideString> PrinterNames() {
  std::vector<WideString> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(uiqt::W16(n));
  return names;
}

int DefaultPrinterIndex() {
  const QString def = QPrinterInfo::defaultPrinterName();
  if (def.isEmpty()) return -1;
  const QStringList names = QPrinterInfo::availablePrinterNames();
  return static_cast<int>(names.indexOf(def));
}

}  // namespace dozo
