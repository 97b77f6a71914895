#pragma once

namespace dozo {

// The shared library's first call: a QApplication (offscreen) when the process has none, this
// thread as the main thread, the client stand-in, the start-up routines and the module folder
// (the library's own file). Once per process; later calls return at once.
void EnsureSharedLibraryProcess();

}  // namespace dozo
