#pragma once
// A custom control that records what reaches its handlers, for the window-layer tests.
#include <QWidget>
#include <string>
#include <vector>

#include "UiControls.h"

namespace dozo::uitest {

struct Event {
  std::string What;  // "down", "up", "move", "click", "dblclick", "key", "keyup", "char", "wheel", ...
  TShiftState Shift;
  int32_t X = 0, Y = 0;
  int32_t Value = 0;  // button, key, character, wheel delta, scroll code, timer id, message arguments
  int32_t Value2 = 0;
};

class TProbe : public TCustomControl {
 public:
  explicit TProbe(TComponent* owner = nullptr) : TCustomControl(owner) {}
  std::vector<Event> Events;
  std::vector<TRect> Painted;  // the bounding box of every paint
  std::vector<uint32_t> ScrollCodes;
  uint32_t DialogCode = 0;
  bool TakeDialogKeyCtrlTab = false;
  TCursor CursorLeftOfTen = crDefault;  // answers WM_SETCURSOR left of x = 10 with this cursor
  TPoint HitPoint;  // client point of the last hit test
  std::function<void(TProbe&)> PaintBody;
  std::function<void(TProbe&, TMessage&)> OnMessage;  // every message, before the default handling

  int Count(const std::string& what) const;
  const Event* Last(const std::string& what) const;
  void Clear() { Events.clear(); Painted.clear(); }

  void WndProc(TMessage& m) override;

 protected:
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override;
  void MouseMove(TShiftState s, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override;
  void Click() override;
  void DblClick() override;
  void KeyDown(uint16_t& key, TShiftState s) override;
  void KeyUp(uint16_t& key, TShiftState s) override;
  void KeyPress(char16_t& key) override;
  bool DoMouseWheel(TShiftState s, int32_t delta, TPoint pos) override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void FontChanged() override;
  void ShowingChanged() override;
  void Paint() override;
};

// Shows a top-level control of the given client size and waits until it is exposed.
void ShowWindow(TWinControl& c, int32_t width, int32_t height);
// Runs the event loop until pred holds or timeoutMs passes; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

}  // namespace dozo::uitest
