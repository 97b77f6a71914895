#include "UiListView.h"

#include "UiApplication.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <algorithm>

#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TListView) {}

namespace {
using uiqt::As;
using uiqt::Q;

constexpr int kItemRole = Qt::UserRole + 1;
}  // namespace

// ---- TListItem ---------------------------------------------------------------------------------

void TListItem::SetCaption(const WideString& caption) {
  caption_ = caption;
  item_->setText(Q(caption));
  if (!view_->sorted_) return;
  auto* l = As<QListWidget>(view_);
  QSignalBlocker block(l);
  const bool wasSelected = item_->isSelected(), wasCurrent = l->currentItem() == item_;
  l->takeItem(l->row(item_));
  l->insertItem(view_->SortedRow(caption, item_), item_);
  item_->setSelected(wasSelected);
  if (wasCurrent) l->setCurrentItem(item_, QItemSelectionModel::NoUpdate);
}

void TListItem::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  UpdateIcon();
}

void TListItem::UpdateIcon() {
  TCustomImageList* images = view_->SmallImages();
  const QImage* img = images ? images->List().ImageAt(imageIndex_) : nullptr;
  item_->setIcon(img ? QIcon(QPixmap::fromImage(*img)) : QIcon());
}

int TListItem::Index() const { return As<QListWidget>(view_)->row(item_); }
bool TListItem::Selected() const { return item_->isSelected(); }

void TListItem::SetSelected(bool value) {
  {
    QSignalBlocker block(view_->Widget());
    if (value && !view_->MultiSelect()) As<QListWidget>(view_)->clearSelection();
    item_->setSelected(value);
  }
  view_->SelectionChanged();
}

bool TListItem::Focused() const { return As<QListWidget>(view_)->currentItem() == item_; }

void TListItem::SetFocused(bool value) {
  QSignalBlocker block(view_->Widget());
  As<QListWidget>(view_)->setCurrentItem(value ? item_ : nullptr, QItemSelectionModel::NoUpdate);
}

void TListItem::MakeVisible() { As<QListWidget>(view_)->scrollToItem(item_); }

// ---- TListView ---------------------------------------------------------------------------------

TListView::TListView(TComponent* owner) : TActionControl(owner, new QListWidget()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 250, 150);
  auto* l = As<QListWidget>(this);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setEditTriggers(QAbstractItemView::NoEditTriggers);
  imagesLink_.OnChange = [this] {
    for (auto& i : items_) i->UpdateIcon();
  };
  // A handler's exception is shown, not unwound through Qt.
  QObject::connect(l, &QListWidget::itemSelectionChanged, Widget(), [this] { CallFromQt([this] { SelectionChanged(); }); });
}

TListView::~TListView() {
  QSignalBlocker block(Widget());
  As<QListWidget>(this)->clear();
}

TListItem* TListView::ItemOf(QListWidgetItem* item) const {
  return item ? static_cast<TListItem*>(item->data(kItemRole).value<void*>()) : nullptr;
}

int TListView::SortedRow(const WideString& caption, const QListWidgetItem* skip) const {
  auto* l = As<QListWidget>(this);
  int lo = 0, hi = l->count();
  // Binary search for the first item whose caption sorts after this one (equal ones stay first).
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const QListWidgetItem* at = l->item(mid);
    const TListItem* li = at == skip ? nullptr : ItemOf(const_cast<QListWidgetItem*>(at));
    if (li && WideCompareText(li->caption_, caption) > 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

TListItem* TListView::AddItem(const WideString& caption) {
  items_.push_back(std::unique_ptr<TListItem>(new TListItem(this, caption)));
  TListItem* li = items_.back().get();
  auto* item = new QListWidgetItem(Q(caption));
  item->setData(kItemRole, QVariant::fromValue(static_cast<void*>(li)));
  li->item_ = item;
  QSignalBlocker block(Widget());
  auto* l = As<QListWidget>(this);
  l->insertItem(sorted_ ? SortedRow(caption, nullptr) : l->count(), item);
  return li;
}

void TListView::Delete(TListItem* item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  const bool wasSelected = item->Selected();
  {
    QSignalBlocker block(Widget());
    delete As<QListWidget>(this)->takeItem(item->Index());
  }
  selected_.erase(std::remove(selected_.begin(), selected_.end(), item), selected_.end());
  items_.erase(it);
  if (wasSelected) SelectionChanged();
}

void TListView::Clear() {
  {
    QSignalBlocker block(Widget());
    As<QListWidget>(this)->clear();
  }
  selected_.clear();
  items_.clear();
}

int TListView::Count() const { return As<QListWidget>(this)->count(); }

TListItem* TListView::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return ItemOf(As<QListWidget>(this)->item(index));
}

void TListView::BeginUpdate() {
  if (updateCount_++ == 0) Widget()->setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Widget()->setUpdatesEnabled(true);
}

TListItem* TListView::Selected() const {
  auto* l = As<QListWidget>(this);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->isSelected()) return ItemOf(l->item(i));
  return nullptr;
}

int TListView::SelCount() const { return int(As<QListWidget>(this)->selectedItems().size()); }

void TListView::ClearSelection() {
  {
    QSignalBlocker block(Widget());
    As<QListWidget>(this)->clearSelection();
  }
  SelectionChanged();
}

TListItem* TListView::ItemFocused() const { return ItemOf(As<QListWidget>(this)->currentItem()); }

bool TListView::MultiSelect() const {
  return As<QListWidget>(this)->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListView::SetMultiSelect(bool value) {
  As<QListWidget>(this)->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
}

void TListView::SetSortByText(bool value) {
  sorted_ = value;
  if (!value || Count() < 2) return;
  std::vector<TListItem*> order;
  for (int i = 0; i < Count(); ++i) order.push_back(Item(i));
  std::stable_sort(order.begin(), order.end(),
                   [](const TListItem* a, const TListItem* b) { return WideCompareText(a->caption_, b->caption_) < 0; });
  auto* l = As<QListWidget>(this);
  QSignalBlocker block(l);
  for (TListItem* i : order) l->takeItem(l->row(i->item_));
  for (TListItem* i : order) l->addItem(i->item_);
}

void TListView::SetSmallImages(TCustomImageList* images) {
  if (SmallImages()) SmallImages()->UnRegisterChanges(&imagesLink_);
  if (images) images->RegisterChanges(&imagesLink_);
  for (auto& i : items_) i->UpdateIcon();
}

void TListView::SelectionChanged() {
  // Reports, like the platform's list view, each item that lost its selection and each that won it.
  std::vector<TListItem*> now;
  auto* l = As<QListWidget>(this);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->isSelected()) now.push_back(ItemOf(l->item(i)));
  const std::vector<TListItem*> before = std::move(selected_);
  selected_ = now;
  if (!OnSelectItem) return;
  for (TListItem* b : before)
    if (std::find(now.begin(), now.end(), b) == now.end()) OnSelectItem(this, b, false);
  for (TListItem* n : now)
    if (std::find(before.begin(), before.end(), n) == before.end()) OnSelectItem(this, n, true);
}

}  // namespace dozo
