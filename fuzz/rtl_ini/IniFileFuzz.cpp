// The client's notes.ini is edited by hand and by other programs: any text must read as some
// set of values, and a value read back must be one that a "Name=Value" line of the text holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RtlIniFiles.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TMemIniFile ini;
  ini.SetText(text);
  for (const char* name : {"Directory", "NAMES", "MailFile", "EDITIMP1"}) {
    AnsiString v = ini.ReadString("Notes", name, "\x01");
    if (v != "\x01" && text.find(v) == std::string::npos) std::abort();
    if (v.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  return 0;
}
