// Typed values into Variants from untrusted bytes: summary buffers and formula results come from
// stored databases of other people. The first byte picks the kind, string mode and multi-line flag.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Class_LotusNotes.h"
#include "FuzzNotesRuntime.h"
#include "NotesWorld.h"

using namespace dozo;

namespace {
bool StartRuntime() {
  // The conversions need a started runtime.
  fuzz::StartFuzzNotesRuntime("notesfuzz");
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRuntime();
  (void)started;
  if (size < 1) return 0;
  static const int kKinds[] = {vkind::Plain, vkind::String, vkind::Float, vkind::DateTime, vkind::WideString,
                               vkind::Automatic, 5, 16};
  const uint8_t pick = data[0];
  const int kind = kKinds[pick & 7];
  const int mode = (pick >> 3) & 3;  // 3 is an unknown mode
  const bool multiLine = (pick & 0x20) != 0;
  const uint8_t* value = data + 1;
  const size_t length = size - 1;
  uint16_t type = 0;
  Variant v;
  try {
    ItemValueToVariant(value, length, type, v, multiLine, mode, kind);
  } catch (const Exception&) {
    if (mode != 3) std::abort();  // only an unknown string mode may raise
  }
  if (v.IsArray()) (void)VarToWideStr(v.Get(v.LowBound()));
  const AnsiString lines = NulTextToLines(reinterpret_cast<const char*>(value), length);
  std::vector<char> buffer;
  bool multi = false;
  LinesToNulText(lines, buffer, multi);
  if (buffer.empty() || buffer.back() != 0) std::abort();
  (void)LMBCSToWide(std::string_view(reinterpret_cast<const char*>(value), length));
  return 0;
}
