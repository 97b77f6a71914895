// Arbitrary bytes as a rich-text value: the record walk and the text conversion must refuse what
// does not fit, never read past the value or the memory object.
#include <cstdint>
#include <cstring>

#include "FuzzNotesWorld.h"

using namespace dozo;

namespace {
STATUS Count(const uint8_t*, uint16_t, uint32_t, void* ctx) {
  ++*static_cast<size_t*>(ctx);
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string world = fuzz::StartNotesWorld("fuzz-composite", {{"databases", nlohmann::ordered_json::array()}});
  if (size < 2 || size > (1u << 20)) return 0;
  // The first two bytes place the value inside the memory object (a value need not start at 0).
  const uint32_t offset = data[0] % 8;
  const uint32_t slack = data[1] % 8;
  DHANDLE mem;
  const uint32_t total = uint32_t(size - 2) + offset + slack + 2;
  if (OSMemAlloc(0, total, &mem) != 0) return 0;
  auto p = static_cast<uint8_t*>(OSLockObject(mem));
  std::memset(p, 0, total);
  const uint16_t type = ntype::Composite;
  std::memcpy(p + offset, &type, 2);
  std::memcpy(p + offset + 2, data + 2, size - 2);
  OSUnlockObject(mem);
  const BLOCKID block{mem, uint16_t(offset)};
  const uint32_t length = uint32_t(size - 2) + 2 + (data[1] & 0x80 ? slack : 0);  // may claim more
  size_t records = 0;
  (void)EnumCompositeBuffer(block, length, Count, &records);
  DHANDLE text = 0;
  uint32_t textLength = 0;
  if (ConvertItemToText(block, length, "\n", &text, &textLength) == 0 && text) OSMemFree(text);
  OSMemFree(mem);
  return 0;
}
