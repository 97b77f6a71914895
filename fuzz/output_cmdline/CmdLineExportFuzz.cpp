// The command line's export and print keys: any argument list (the input's NUL-separated parts,
// read as UTF-16 code units two bytes at a time) gives one request that holds together: empty,
// a print marker with at most one printer name of at most 1024 characters in double quotes, or
// an output file without quotes; "1" or nothing as the silent flag.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CEXPORT.h"
#include "RtlStrings.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WideString> args(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (c == 0) {
      args.emplace_back();
      if (args.size() > 4096) break;
    } else {
      args.back() += c;
    }
  }
  TobCmdLineExportMgr m(args);
  if (!m.Silent.empty() && m.Silent != u"1") __builtin_trap();
  // A print key keeps the main form of a program of its own hidden.
  if (m.Silent == u"1" && !m.HideMainForm) __builtin_trap();
  const WideString& job = m.Job;
  auto startsWith = [&](const char16_t* marker) { return job.rfind(marker, 0) == 0; };
  size_t head = 0;
  if (startsWith(u"#PRINTSET#")) head = 10;
  else if (startsWith(u"#PRINT#")) head = 7;
  if (head) {
    const WideString rest = job.substr(head);
    if (!rest.empty()) {
      if (rest.size() < 2 || rest.front() != u'"' || rest.back() != u'"') __builtin_trap();
      const WideString name = rest.substr(1, rest.size() - 2);
      if (name.size() > kCmdLinePrinterNameMax || name.find(u'"') != WideString::npos) __builtin_trap();
    }
  } else if (job.find(u'"') != WideString::npos) {
    __builtin_trap();
  }
  const int kind = ExportKindOfFile(job);
  if (kind < -1 || kind > 12) __builtin_trap();
  return 0;
}
