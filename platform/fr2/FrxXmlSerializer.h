#pragma once
// Report definitions as XML: the declaration <?xml version="1.0" standalone="yes"?>, then an
// element per object named by its registered class, its published properties as attributes in
// their text forms (those of an owned persistent as "Frame.Typ"), its defined properties as
// attributes holding their value stream in base64, and its children nested in order.
//
// Definitions come from packages, so reading is strict and bounded: only registered component
// classes are made, nesting, object counts and value lengths are limited, and a definition that
// fails leaves the report cleared, never half built.
#include <cstdint>
#include <string>
#include <string_view>

#include "FrxClass.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EfrxLoadError, EfrxError);

struct TfrxXmlLimits {
  int32_t MaxDepth = 64;             // nesting of objects below the report
  int32_t MaxObjects = 200000;
  int64_t MaxValueLength = 16 << 20;  // characters of one attribute
  size_t MaxInputSize = 64u << 20;    // bytes of the definition
};

// The definition of report and everything below it, as UTF-8 text.
std::string SaveReportToXml(const TfrxReport& report);
// Replaces report's contents with the definition. Raises EfrxLoadError naming what is wrong;
// the report is then cleared.
void LoadReportFromXml(TfrxReport& report, std::string_view xml, const TfrxXmlLimits& limits = {});

}  // namespace dozo
