#pragma once
// The status check every client call whose failure matters goes through.
#include <cstdint>

#include "Class_LotusNotes.h"

namespace dozo {

// Returns when the low 16 bits of status are 0; otherwise raises ELotusNotes with Code = the
// error number (status & 0x3FFF) and the message "Error $XXXX:text" (four upper-case hex digits,
// the client's text of the number, "General Notes Error" when it has none).
void CheckNotesStatus(uint32_t status);

}  // namespace dozo
