// Report definitions come in packages from elsewhere: any text must either load or fail with a
// load error that leaves the report empty, and what loads must save and load back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FrxXmlSerializer.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartupFrxClasses();
    return true;
  }();
  (void)started;
  const std::string xml(reinterpret_cast<const char*>(data), size);
  TfrxReport report;
  try {
    LoadReportFromXml(report, xml);
  } catch (const EfrxLoadError&) {
    if (!report.Objects().empty() || !report.ScriptText.empty()) std::abort();
    return 0;
  }
  const std::string saved = SaveReportToXml(report);
  TfrxReport again;
  LoadReportFromXml(again, saved);  // what was saved must load: any error here is a fault
  if (SaveReportToXml(again) != saved) std::abort();
  return 0;
}
