// The memory table's stream form is read back from temporary files: a bad stream is refused with
// an error and leaves the table as it was; a stream that loads writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DbMemDataSet.h"
#include "RtlStreams.h"

namespace {

std::string Save(dozo::TMemoryDataSet& table) {
  dozo::TMemoryStream s;
  table.SaveToStream(s);
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dozo::TMemoryDataSet table;
  table.FieldDefs().Add("Keep", dozo::ftInteger);
  table.Open();
  table.AppendRecord({dozo::Variant(int32_t(5))});
  const std::string before = Save(table);
  dozo::TMemoryStream in;
  if (size) in.WriteBuffer(data, static_cast<int32_t>(size));
  in.SetPosition(0);
  try {
    table.LoadFromStream(in);
  } catch (const dozo::EDatabaseError&) {
    if (Save(table) != before) std::abort();
    return 0;
  }
  // Loaded: writing and reading again gives the same table.
  const std::string once = Save(table);
  dozo::TMemoryDataSet again;
  dozo::TMemoryStream s;
  s.WriteBuffer(once.data(), static_cast<int32_t>(once.size()));
  s.SetPosition(0);
  again.LoadFromStream(s);
  if (Save(again) != once) std::abort();
  return 0;
}
