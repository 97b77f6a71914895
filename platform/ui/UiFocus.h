#pragma once
// Which of our controls has the keyboard focus, as the command rules ask it.
namespace dozo {

class TWinControl;

// The control whose window has the keyboard focus, or nullptr (none, or not one of ours).
TWinControl* FocusedControl();
// The focused control is a text box (a one-line edit or a memo).
bool FocusedControlIsEdit();

}  // namespace dozo
