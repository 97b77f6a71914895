// Connection strings come from documents and settings: reading one never fails or runs away,
// and a table name taken from one always stays a single quoted identifier.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DbAdo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const dozo::AnsiString text(reinterpret_cast<const char*>(data), size);
  const dozo::TConnectionStringParts parts(text);
  const dozo::AnsiString name = parts.Value("Table");
  (void)parts.Value("Data Source");
  (void)parts.Value("Password");
  // A value never holds more than the text did.
  if (name.size() > text.size()) std::abort();
  const dozo::AnsiString quoted = dozo::QuoteSqlIdentifier(name);
  // "..." with every inner quote doubled: reading it back gives the name.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  dozo::AnsiString back;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '"') {
      if (i + 2 >= quoted.size() || quoted[i + 1] != '"') std::abort();
      ++i;
    }
    back += quoted[i];
  }
  if (back != name) std::abort();
  return 0;
}
