#include "UiSpin.h"

#include <QSpinBox>
#include <algorithm>

#include "UiApplication.h"
#include "UiQtText.h"

namespace dozo {

using uiqt::As;

DOZO_CLASS_IMPL(TSpinEdit) {}

TSpinEdit::TSpinEdit(TComponent* owner) : TActionControl(owner, new QSpinBox()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 22);
  auto* box = As<QSpinBox>(this);
  box->setRange(min_, max_);
  QObject::connect(box, &QSpinBox::valueChanged, Widget(), [this](int) {
    if (OnChange) CallFromQt([this] { OnChange(this); });
  });
}

void TSpinEdit::SetRange(int32_t minValue, int32_t maxValue) {
  min_ = minValue;
  max_ = std::max(minValue, maxValue);
  As<QSpinBox>(this)->setRange(min_, max_);
}

int32_t TSpinEdit::Value() const { return As<QSpinBox>(this)->value(); }

void TSpinEdit::SetValue(int32_t value) { As<QSpinBox>(this)->setValue(std::clamp(value, min_, max_)); }

void TSpinEdit::StepBy(int32_t steps) {
  const int64_t v = int64_t{Value()} + steps;
  SetValue(static_cast<int32_t>(std::clamp<int64_t>(v, min_, max_)));
}

}  // namespace dozo
