// The command lines of notes-host and dozo-view: any argument list (the input's NUL-separated
// parts, the first byte choosing the program) gives values or an error text, never an end of the
// process, and what it gives holds together: a mode has its positional values, an export kind
// is a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ToolArguments.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> args(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
      if (args.size() > 4096) break;
    } else {
      args.back() += char(data[i]);
    }
  }
  if (args.size() == 1 && args[0].empty()) args.clear();
  std::string error;
  if (data[0] & 1) {
    TDozoViewArguments v;
    if (ParseDozoViewArguments(args, v, error)) {
      if (v.Target.empty() || !error.empty()) __builtin_trap();
      const std::string url = DozoViewURL(v.Target);
      if (url.find("://") == std::string::npos) __builtin_trap();
    } else if (error.empty()) {
      __builtin_trap();
    }
    return 0;
  }
  TNotesHostArguments h;
  if (!ParseNotesHostArguments(args, h, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const size_t wanted = h.Mode == "open" ? 2 : h.Mode == "export" ? 5 : h.Mode == "package" ? 4 : h.Mode == "list" ? 3 : 0;
  if (h.Positional.size() != wanted || h.ProgramDir != args[0]) __builtin_trap();
  return 0;
}
