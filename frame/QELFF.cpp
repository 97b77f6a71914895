#include "QELFF.h"

#include "FrReport.h"

namespace dozo {

void TFreeformDoc::Export(uint8_t kind, const WideString& fileName, bool, bool, IReportExportFilter*, int32_t) {
  if (kind == ekPDF) ExportData(fileName, 1);
}

TColor TFreeformDoc::GetSearchColor() { return kfrNoColor; }

}  // namespace dozo
