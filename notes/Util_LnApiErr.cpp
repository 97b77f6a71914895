#include "Util_LnApiErr.h"

#include <cstdio>

namespace dozo {

void CheckNotesStatus(uint32_t status) {
  if ((status & 0xFFFF) == 0) return;
  const STATUS number = STATUS(status & kStatusMask);
  char buffer[254];
  OSLoadString(0, number, buffer, sizeof buffer);
  AnsiString text = LMBCSToNative(buffer);
  if (text.empty()) text = "General Notes Error";
  char head[16];
  std::snprintf(head, sizeof head, "Error $%04X:", unsigned(number));
  throw ELotusNotes(number, AnsiToWide(head + text));
}

}  // namespace dozo
