#pragma once
// The selection of an edit: its length, and selecting all or a part (what the edit's
// select message does).
#include <cstdint>

#include "UiStdCtrls.h"

namespace dozo {

int32_t EditSelStart(const TEdit& edit);
int32_t EditSelLength(const TEdit& edit);
// start 0 and length -1 select everything.
void EditSetSel(TEdit& edit, int32_t start, int32_t length);

}  // namespace dozo
