#include "UiRadioGroup.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "UiApplication.h"
#include "RtlExceptions.h"
#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TRadioGroup) {}

namespace {
using uiqt::As;
using uiqt::Q;
}  // namespace

TRadioGroup::TRadioGroup(TComponent* owner) : TActionControl(owner, new QGroupBox()) {
  SetBounds(0, 0, 185, 105);
  auto* box = As<QGroupBox>(this);
  new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName("items");
  QObject::connect(group, &QButtonGroup::idClicked, box, [this](int id) { CallFromQt([&] { ClickItem(id); }); });
}

void TRadioGroup::SetItems(const std::vector<WideString>& items) {
  auto* box = As<QGroupBox>(this);
  auto* group = box->findChild<QButtonGroup*>("items");
  for (QAbstractButton* b : group->buttons()) {
    group->removeButton(b);
    delete b;
  }
  items_ = items;
  index_ = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(Q(items_[i]), box);
    box->layout()->addWidget(b);
    group->addButton(b, int(i));
  }
}

void TRadioGroup::SetItemIndex(int index) {
  auto* group = As<QGroupBox>(this)->findChild<QButtonGroup*>("items");
  index_ = index >= 0 && index < ItemCount() ? index : -1;
  QSignalBlocker block(group);
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == index_);
  group->setExclusive(true);
}

void TRadioGroup::ClickItem(int index) {
  if (!Enabled()) return;
  if (index < 0 || index >= ItemCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  SetItemIndex(index);
  if (OnClick) OnClick(this);
}

void TRadioGroup::TextChanged() { As<QGroupBox>(this)->setTitle(Q(Text())); }

}  // namespace dozo
