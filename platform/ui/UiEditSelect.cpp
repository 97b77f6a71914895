#include "UiEditSelect.h"

#include <QLineEdit>

#include "UiQtText.h"

namespace dozo {

using namespace uiqt;

int32_t EditSelStart(const TEdit& edit) {
  const auto* e = As<QLineEdit>(&edit);
  return e->hasSelectedText() ? int32_t(e->selectionStart()) : int32_t(e->cursorPosition());
}

int32_t EditSelLength(const TEdit& edit) { return int32_t(As<QLineEdit>(&edit)->selectionLength()); }

void EditSetSel(TEdit& edit, int32_t start, int32_t length) {
  auto* e = As<QLineEdit>(&edit);
  const int32_t size = int32_t(e->text().size());
  start = std::clamp(start, 0, size);
  if (length < 0 || start + length > size) length = size - start;
  if (length == 0) e->setCursorPosition(start);
  else e->setSelection(start, length);
}

}  // namespace dozo
