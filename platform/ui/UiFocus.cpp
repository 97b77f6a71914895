#include "UiFocus.h"

#include <QApplication>
#include <QWidget>

#include "UiControls.h"
#include "UiExtCtrls.h"
#include "UiStdCtrls.h"

namespace dozo {

TWinControl* FocusedControl() {
  for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (TWinControl* c = TWinControl::FromWidget(w)) return c;
  return nullptr;
}

bool FocusedControlIsEdit() {
  TWinControl* c = FocusedControl();
  return dynamic_cast<TEdit*>(c) || dynamic_cast<TMemo*>(c);
}

}  // namespace dozo
