#pragma once

namespace dozo {

// Every library's start-up routine the add-in needs, in the documented order, and the online
// test answered by the client world. Idempotent.
void StartupDSAddin();
// Unloading, in order: the main form and the launch state, the temp files and the settings, the
// selected documents.
// The analysis frame's library ends right after the main form (ShutdownLnObaFrame): the files
// registered with it go with it.
void ShutdownDSAddin();

}  // namespace dozo
