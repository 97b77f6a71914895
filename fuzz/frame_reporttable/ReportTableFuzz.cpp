// A report table's stream part comes from report files: any bytes are either refused with a
// read error, leaving the table as it was, or read into a field list that writes back as exactly
// the bytes read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FR_csDxTable.h"
#include "RtlStreams.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  if (size) in.WriteBuffer(data, static_cast<int32_t>(size));
  in.SetPosition(0);
  TfrdxStreamData d;
  try {
    d = ReadfrdxTableStream(in);
  } catch (const EReadError&) {
    // Refused input must leave a table untouched.
    TComponent owner;
    TfrdxTable t(&owner);
    t.Table()->FieldDefs().Add("Kept", ftInteger);
    TMemoryStream again;
    again.WriteBuffer(data, static_cast<int32_t>(size));
    again.SetPosition(0);
    try {
      t.LoadFromStream(again);
      std::abort();
    } catch (const EReadError&) {
    }
    if (t.Table()->FieldDefs().Count() != 1) std::abort();
    return 0;
  }
  if (d.Fields.size() > kfrdxMaxFields) std::abort();
  const int64_t used = in.Position();
  TMemoryStream out;
  WritefrdxTableStream(out, d);
  if (out.Size() != used) std::abort();
  std::string written(static_cast<size_t>(used), '\0');
  out.SetPosition(0);
  if (used) out.ReadBuffer(written.data(), static_cast<int32_t>(used));
  if (written.compare(0, std::string::npos, reinterpret_cast<const char*>(data), static_cast<size_t>(used)) != 0)
    std::abort();
  // Into a table, fix-ups resolved.
  TComponent owner;
  TfrdxTable t(&owner);
  in.SetPosition(0);
  t.LoadFromStream(in);
  t.Loaded();
  return 0;
}
