#pragma once

namespace dozo {

// Every library's start-up routine the add-in needs, in the documented order. Idempotent.
void StartupDSAddin();

}  // namespace dozo
