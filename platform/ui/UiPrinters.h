#pragma once
// The printers the system offers, as the print dialogs list them.
#include <vector>

#include "RtlStrings.h"

namespace dozo {

std::vector<WideString> PrinterNames();
// The index of the default printer in PrinterNames, -1 when there is none (a headless machine).
int DefaultPrinterIndex();

}  // namespace dozo
