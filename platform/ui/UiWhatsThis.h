#pragma once
// The What's-This mode of the application: the help cursor over every window until a left
// button press (which names the control under it), Escape, or the application's quit ends it.
// An application event filter stands in for a message hook and its own message loop.
#include "UiApplication.h"
#include "UiTypes.h"

namespace dozo {

class TWinControl;

struct TWhatsThisResult {
  bool Clicked = false;            // ended by a left press (not by Escape or quit)
  TWinControl* Control = nullptr;  // the control under the press, or none
  TPoint ScreenPos{};
  bool QuitRequested = false;      // the application's quit arrived; it was posted again
};

// Runs the mode on the main thread and returns when it ends; false at once when the mode is
// already running (the result is then untouched). The screen cursor is back as it was on every
// way out, errors included.
bool RunWhatsThisMode(TWhatsThisResult& result);
bool WhatsThisModeActive();

}  // namespace dozo
