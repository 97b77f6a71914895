// Parameter marks of a selection formula: any text splits into marks without reading past its
// end, and replacing every mark by a fixed text leaves the text between the marks untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qelLNDataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dozo::AnsiString text(reinterpret_cast<const char*>(data), size);
  const auto names = dozo::FormulaMarkNames(text);
  size_t marks = 0;
  const dozo::AnsiString out = dozo::ReplaceFormulaMarks(text, [&](const dozo::AnsiString& name, bool) {
    if (marks >= names.size() || names[marks] != name) std::abort();
    ++marks;
    return dozo::AnsiString();
  });
  if (marks != names.size() || out.size() > text.size()) std::abort();
  if (text.find('{') == dozo::AnsiString::npos && out != text) std::abort();
  return 0;
}
