// Settings files are edited by hand: any text either reads as settings or is refused with
// ERegistryException (never another failure), and what reads must write back to text that reads
// as the same values. An INI change of parsed text must keep the other values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RtlIniFiles.h"
#include "RtlRegistry.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TSettingsData parsed = ParseSettings(text);
    TSettingsData again = ParseSettings(FormatSettings(parsed));
    if (again.size() != parsed.size()) std::abort();
    for (const auto& [k, key] : parsed) {
      auto it = again.find(k);
      if (it == again.end() || it->second.Values != key.Values) std::abort();
    }
  } catch (const ERegistryException&) {
  }

  // The same bytes as an INI file: setting one value leaves the rest readable as before.
  TMemIniFile before;
  before.SetText(text);
  const AnsiString value = "fuzz value";
  std::string changed;
  try {
    changed = ChangeIniText(text, "Properties", "WriteLog", &value);
  } catch (const EInOutError&) {
    std::abort();  // section, name and value are all writable
  }
  TMemIniFile after;
  after.SetText(changed);
  if (after.ReadString("Properties", "WriteLog", "") != value) std::abort();
  for (const char* name : {"DSFontName", "AllFields", "LimitedFieldCount"})
    if (after.ReadString("Grid Font", name, "\x01") != before.ReadString("Grid Font", name, "\x01")) std::abort();
  return 0;
}
