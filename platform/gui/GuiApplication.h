#pragma once
// The Qt application object that fonts and text drawing need.

namespace dozo {

// Creates a QGuiApplication when none exists yet (for tests and headless use). Without a
// display and without QT_QPA_PLATFORM set, the "offscreen" platform is chosen. Safe to call
// often and from any thread; the first call should come from the main thread. Raises
// EInvalidOperation when a QCoreApplication that is not a QGuiApplication already exists.
void EnsureGuiApplication();
// Without XDG_RUNTIME_DIR, sets it to a folder "runtime" (0700) of the private temp folder, so
// that Qt finds a runtime folder; an existing setting is kept. Runs before the application is made.
void EnsureRuntimeFolder();

}  // namespace dozo
