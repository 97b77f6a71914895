#pragma once
// The Qt application behind the windows, the main thread's event loop and the hand-over of
// worker threads' synchronised calls to it.
#include <cstdint>

#include "UiSystem.h"
#include "UiTypes.h"
#include "RtlThread.h"

namespace dozo {

using TWinHandle = uint64_t;

// Creates the QApplication when none exists (headless: the "offscreen" platform when there is no
// display), makes the calling thread the main thread and hooks the main thread's wake-up: a
// worker's Synchronize posts an event to the Qt loop, whose handling runs the queued calls.
// Idempotent; call it on the main thread before the first window. Raises EInvalidOperation when
// a Qt application without widgets already exists.
void EnsureUiApplication();

// The wake-up that EnsureUiApplication installs (a host window may install its own instead):
// posts one wake event to the Qt loop unless one is already on its way. Any thread.
void WakeMainThread();

// ProcessMessages (RtlThread.h) runs the queued synchronised calls and then one pass of the Qt
// event loop, which EnsureUiApplication installs as its pump; on a worker it does nothing.
// Waits up to timeoutMs for an event or a synchronised call, then does one pass as above.
void HandleMessage(int timeoutMs = 50);

// Queues a message for a window; it arrives later on the main thread, in posting order with the
// other posted messages. Any thread. False when there is no such window.
bool PostMessage(TWinHandle window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// Sends a message to a window at once and returns its result (0 when there is no such window).
// Main thread only.
intptr_t SendMessage(TWinHandle window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// The mouse position in screen coordinates, and the modifier keys held now.
TPoint GetCursorPos();
TShiftState GetKeyboardShiftState();

// The cursor shown over every window of the application; crDefault gives each window its own.
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();

}  // namespace dozo

#include <exception>
#include <functional>

namespace dozo {

// Where an exception that escapes a message handler goes (the event loop itself never sees it).
// The default shows the message with the error icon through Dialogs(); EAbort, the silent
// exception, shows nothing.
void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler);
void HandleApplicationException(std::exception_ptr error);
// Runs a handler that Qt calls from one of its signals (a typed key, a clicked item): an
// exception it lets escape goes to HandleApplicationException here, since unwinding through Qt's
// frames skips their clean-up.
template <class F>
void CallFromQt(F&& handler) {
  try {
    handler();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

class TWinControl;
// The control whose window lies under a screen point (disabled ones included), or nullptr.
TWinControl* FindControlAtScreenPoint(TPoint screenPos);

namespace uidetail {
// The window registry behind handles (used by the controls).
TWinHandle RegisterWindow(TWinControl* control);
void UnregisterWindow(TWinHandle handle);
TWinControl* LookupWindow(TWinHandle handle);
}  // namespace uidetail

}  // namespace dozo
