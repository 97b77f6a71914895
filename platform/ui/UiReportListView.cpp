#include "UiReportListView.h"

#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>

#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "UiKeys.h"
#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TReportListView) {}

namespace {
using uiqt::As;
using uiqt::Q;

constexpr int kItemRole = Qt::UserRole + 1;

// The application comes first: the tree widget is made before the control base runs.
QTreeWidget* NewTree() {
  EnsureUiApplication();
  return new QTreeWidget();
}

QColor QColorOf(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
}  // namespace

// The items' mouse events arrive at the tree's viewport; they reach the control as its mouse
// messages in the viewport's coordinates, then go on to Qt (check boxes, selection).
class TReportListView::TViewportFilter : public QObject {
 public:
  explicit TViewportFilter(TReportListView* view) : view_(view) {}
  bool eventFilter(QObject*, QEvent* event) override {
    try {
      switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
          auto* me = static_cast<QMouseEvent*>(event);
          const QPoint p = me->position().toPoint();
          const TShiftState shift = ShiftStateFromQt(uint32_t(me->modifiers()), uint32_t(me->buttons()));
          uint32_t msg = WM_MOUSEMOVE;
          if (event->type() != QEvent::MouseMove) {
            uint32_t base;
            switch (me->button()) {
              case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
              case Qt::RightButton: base = WM_RBUTTONDOWN; break;
              case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
              default: return false;
            }
            msg = event->type() == QEvent::MouseButtonPress      ? base
                  : event->type() == QEvent::MouseButtonDblClick ? base + 2
                                                                 : base + 1;
          }
          TMessage m{msg, ShiftToMouseKeys(shift), MakeLParam(p.x(), p.y()), 0, shift};
          view_->Perform(m);
          return false;
        }
        case QEvent::Resize: view_->ApplyColumnWidths(); return false;
        default: return false;
      }
    } catch (...) {
      HandleApplicationException(std::current_exception());
      return true;
    }
  }

 private:
  TReportListView* view_;
};

// ---- TReportListItem ---------------------------------------------------------------------------

void TReportListItem::SetCaption(const WideString& caption) {
  caption_ = caption;
  item_->setText(0, Q(caption));
  if (!view_->sorted_ || !inTree_) return;
  auto* t = As<QTreeWidget>(view_);
  QSignalBlocker block(t);
  const bool wasSelected = item_->isSelected(), wasCurrent = t->currentItem() == item_;
  t->takeTopLevelItem(t->indexOfTopLevelItem(item_));
  t->insertTopLevelItem(view_->SortedRow(caption, item_), item_);
  item_->setSelected(wasSelected);
  if (wasCurrent) t->setCurrentItem(item_, 0, QItemSelectionModel::NoUpdate);
}

void TReportListItem::ShowImage(int column, int32_t index) { item_->setIcon(column, view_->IconOf(index)); }

void TReportListItem::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  ShowImage(0, index);
}

const WideString& TReportListItem::SubItem(int index) const {
  if (index < 0 || index >= SubItemCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return subItems_[size_t(index)].Text;
}

void TReportListItem::AddSubItem(const WideString& text, int32_t imageIndex) {
  subItems_.push_back({text, imageIndex});
  const int column = SubItemCount();
  item_->setText(column, Q(text));
  if (imageIndex >= 0) ShowImage(column, imageIndex);
  if (textColor_ != clDefault) item_->setForeground(column, QColorOf(textColor_));
}

void TReportListItem::SetSubItem(int index, const WideString& text) {
  SubItem(index);  // the bounds check
  subItems_[size_t(index)].Text = text;
  item_->setText(index + 1, Q(text));
}

int32_t TReportListItem::SubItemImage(int index) const {
  SubItem(index);
  return subItems_[size_t(index)].Image;
}

void TReportListItem::SetSubItemImage(int index, int32_t imageIndex) {
  SubItem(index);
  subItems_[size_t(index)].Image = imageIndex;
  ShowImage(index + 1, imageIndex);
}

void TReportListItem::SetChecked(bool value) {
  if (!view_->checkBoxes_) return;
  item_->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
  // An item in the tree has been reported through Qt's signal already; one still waiting for
  // the end of the update is reported here.
  view_->CheckChanged(item_);
}

bool TReportListItem::Selected() const { return item_->isSelected(); }

void TReportListItem::SetSelected(bool value) {
  view_->Flush();
  auto* t = As<QTreeWidget>(view_);
  {
    QSignalBlocker block(t);
    if (value) t->clearSelection();
    item_->setSelected(value);
  }
  view_->SelectionChanged();
}

void TReportListItem::SetFocused() {
  view_->Flush();
  auto* t = As<QTreeWidget>(view_);
  {
    QSignalBlocker block(t);
    t->setCurrentItem(item_, 0, QItemSelectionModel::NoUpdate);
  }
  view_->SelectionChanged();
}

bool TReportListItem::Focused() const { return inTree_ && As<QTreeWidget>(view_)->currentItem() == item_; }

uint32_t TReportListItem::State() const {
  uint32_t s = (focused_ ? lvis::Focused : 0) | (selected_ ? lvis::Selected : 0);
  if (view_->checkBoxes_) s |= checked_ ? lvis::Checked : lvis::Unchecked;
  return s;
}

void TReportListItem::SetTextColor(TColor color) {
  if (color == textColor_) return;
  textColor_ = color;
  for (int c = 0; c <= SubItemCount(); ++c) {
    if (color == clDefault) item_->setData(c, Qt::ForegroundRole, QVariant());
    else item_->setForeground(c, QColorOf(color));
  }
}

int TReportListItem::Index() const {
  view_->Flush();
  return As<QTreeWidget>(view_)->indexOfTopLevelItem(item_);
}

// ---- TReportListView ---------------------------------------------------------------------------

TReportListView::TReportListView(TComponent* owner) : TActionControl(owner, NewTree()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 250, 150);
  auto* t = As<QTreeWidget>(this);
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  t->setUniformRowHeights(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  t->header()->setStretchLastSection(false);
  t->header()->setMinimumSectionSize(0);
  t->header()->setSectionsMovable(false);
  t->header()->setSectionsClickable(true);
  t->setColumnCount(0);
  t->viewport()->setMouseTracking(true);
  viewportFilter_ = std::make_unique<TViewportFilter>(this);
  t->viewport()->installEventFilter(viewportFilter_.get());
  imagesLink_.OnChange = [this] { RebuildIcons(); };
  QObject::connect(t, &QTreeWidget::itemChanged, Widget(), [this](QTreeWidgetItem* item, int column) {
    if (column == 0) CheckChanged(item);
  });
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, Widget(), [this] { SelectionChanged(); });
  QObject::connect(t, &QTreeWidget::currentItemChanged, Widget(), [this] { SelectionChanged(); });
  QObject::connect(t->header(), &QHeaderView::sectionClicked, Widget(), [this](int column) {
    if (OnColumnClick) OnColumnClick(this, column);
  });
}

TReportListView::~TReportListView() {
  auto* t = As<QTreeWidget>(this);
  t->viewport()->removeEventFilter(viewportFilter_.get());
  QSignalBlocker block(Widget());
  for (TReportListItem* li : pending_) delete li->item_;
  t->clear();
  if (SmallImages()) SmallImages()->UnRegisterChanges(&imagesLink_);
}

void TReportListView::AddColumn(const WideString& caption, int32_t width, bool autoSize) {
  columns_.push_back({caption, width, autoSize});
  auto* t = As<QTreeWidget>(this);
  t->setColumnCount(ColumnCount());
  QStringList labels;
  for (const TListColumn& c : columns_) labels << Q(c.Caption);
  t->setHeaderLabels(labels);
  ApplyColumnWidths();
}

void TReportListView::SetColumnWidth(int index, int32_t width) {
  columns_.at(size_t(index)).Width = width;
  ApplyColumnWidths();
}

int32_t TReportListView::ColumnShownWidth(int index) const { return As<QTreeWidget>(this)->columnWidth(index); }

void TReportListView::ApplyColumnWidths() {
  auto* t = As<QTreeWidget>(this);
  int32_t fixed = 0;
  int autoCount = 0;
  for (const TListColumn& c : columns_) {
    if (c.AutoSize) ++autoCount;
    else fixed += std::max(0, c.Width);
  }
  const int32_t rest = autoCount ? std::max(0, t->viewport()->width() - fixed) / autoCount : 0;
  for (int i = 0; i < ColumnCount(); ++i) {
    const TListColumn& c = columns_[size_t(i)];
    t->setColumnWidth(i, c.AutoSize ? rest : std::max(0, c.Width));
  }
}

void TReportListView::Resize() {
  TActionControl::Resize();
  ApplyColumnWidths();
}

bool TReportListView::ShowColumnHeaders() const { return !As<QTreeWidget>(this)->isHeaderHidden(); }
void TReportListView::SetShowColumnHeaders(bool value) { As<QTreeWidget>(this)->setHeaderHidden(!value); }

TReportListItem* TReportListView::ItemOf(QTreeWidgetItem* item) const {
  return item ? static_cast<TReportListItem*>(item->data(0, kItemRole).value<void*>()) : nullptr;
}

int TReportListView::SortedRow(const WideString& caption, const QTreeWidgetItem* skip) const {
  auto* t = As<QTreeWidget>(this);
  int lo = 0, hi = t->topLevelItemCount();
  // The first item whose caption sorts after this one (equal ones stay first).
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    QTreeWidgetItem* at = t->topLevelItem(mid);
    const TReportListItem* li = at == skip ? nullptr : ItemOf(at);
    if (li && WideCompareText(li->caption_, caption) > 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

const QIcon& TReportListView::IconOf(int32_t index) const {
  static const QIcon none;
  return index >= 0 && size_t(index) < icons_.size() ? icons_[size_t(index)] : none;
}

void TReportListView::RebuildIcons() {
  icons_.clear();
  if (TCustomImageList* images = SmallImages())
    for (int32_t i = 0; i < images->List().Count(); ++i)
      icons_.push_back(QIcon(QPixmap::fromImage(*images->List().ImageAt(i))));
  for (auto& li : items_) {
    li->ShowImage(0, li->imageIndex_);
    for (int s = 0; s < li->SubItemCount(); ++s)
      if (li->subItems_[size_t(s)].Image >= 0) li->ShowImage(s + 1, li->subItems_[size_t(s)].Image);
  }
}

void TReportListView::SetSmallImages(TCustomImageList* images) {
  if (SmallImages()) SmallImages()->UnRegisterChanges(&imagesLink_);
  if (images) images->RegisterChanges(&imagesLink_);
  RebuildIcons();
}

TReportListItem* TReportListView::AddItem(const WideString& caption) {
  items_.push_back(std::unique_ptr<TReportListItem>(new TReportListItem(this, caption)));
  TReportListItem* li = items_.back().get();
  auto* item = new QTreeWidgetItem();
  item->setText(0, Q(caption));
  item->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(li)));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (checkBoxes_) {
    flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(0, Qt::Unchecked);
  }
  item->setFlags(flags);
  li->item_ = item;
  // Inside an update the item waits, so that filling it sends no change signals through Qt's
  // model; the waiting items go into the tree together.
  if (updateCount_ > 0) {
    pending_.push_back(li);
    return li;
  }
  auto* t = As<QTreeWidget>(this);
  QSignalBlocker block(t);
  if (sorted_) t->insertTopLevelItem(SortedRow(caption, nullptr), item);
  else t->addTopLevelItem(item);
  li->inTree_ = true;
  return li;
}

void TReportListView::Flush() const {
  if (pending_.empty()) return;
  auto* t = As<QTreeWidget>(this);
  QSignalBlocker block(t);
  if (sorted_) {
    for (TReportListItem* li : pending_) {
      t->insertTopLevelItem(SortedRow(li->caption_, nullptr), li->item_);
      li->inTree_ = true;
    }
  } else {
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(pending_.size()));
    for (TReportListItem* li : pending_) {
      items.push_back(li->item_);
      li->inTree_ = true;
    }
    t->addTopLevelItems(items);
  }
  pending_.clear();
}

void TReportListView::Delete(TReportListItem* item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  Flush();
  auto* t = As<QTreeWidget>(this);
  {
    QSignalBlocker block(t);
    delete t->takeTopLevelItem(item->Index());
  }
  items_.erase(it);
  SelectionChanged();
}

void TReportListView::Clear() {
  {
    QSignalBlocker block(Widget());
    for (TReportListItem* li : pending_) delete li->item_;
    pending_.clear();
    As<QTreeWidget>(this)->clear();
  }
  items_.clear();
}

TReportListItem* TReportListView::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  Flush();
  return ItemOf(As<QTreeWidget>(this)->topLevelItem(index));
}

void TReportListView::BeginUpdate() {
  if (updateCount_++ == 0) Widget()->setUpdatesEnabled(false);
}

void TReportListView::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) {
    Flush();
    Widget()->setUpdatesEnabled(true);
  }
}

void TReportListView::SetCheckBoxes(bool value) {
  if (value == checkBoxes_) return;
  checkBoxes_ = value;
  QSignalBlocker block(Widget());
  for (auto& li : items_) {
    li->item_->setFlags(value ? li->item_->flags() | Qt::ItemIsUserCheckable
                              : li->item_->flags() & ~Qt::ItemIsUserCheckable);
    if (value) li->item_->setCheckState(0, Qt::Unchecked);
    else li->item_->setData(0, Qt::CheckStateRole, QVariant());
    li->checked_ = false;
  }
}

void TReportListView::SetSortByText(bool value) {
  Flush();
  sorted_ = value;
  if (!value || Count() < 2) return;
  std::vector<TReportListItem*> order;
  for (int i = 0; i < Count(); ++i) order.push_back(Item(i));
  std::stable_sort(order.begin(), order.end(), [](const TReportListItem* a, const TReportListItem* b) {
    return WideCompareText(a->caption_, b->caption_) < 0;
  });
  auto* t = As<QTreeWidget>(this);
  QSignalBlocker block(t);
  while (t->topLevelItemCount()) t->takeTopLevelItem(0);
  for (TReportListItem* i : order) t->addTopLevelItem(i->item_);
}

void TReportListView::SetMultiSelect(bool value) {
  multiSelect_ = value;
  As<QTreeWidget>(this)->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
}

void TReportListView::CustomSort(const std::function<int(const TReportListItem*, const TReportListItem*)>& compare) {
  Flush();
  if (Count() < 2) return;
  std::vector<TReportListItem*> order;
  for (int i = 0; i < Count(); ++i) order.push_back(Item(i));
  std::stable_sort(order.begin(), order.end(),
                   [&](const TReportListItem* a, const TReportListItem* b) { return compare(a, b) < 0; });
  auto* t = As<QTreeWidget>(this);
  QTreeWidgetItem* current = t->currentItem();
  std::vector<QTreeWidgetItem*> selected;
  for (TReportListItem* li : order)
    if (li->item_->isSelected()) selected.push_back(li->item_);
  {
    QSignalBlocker block(t);
    while (t->topLevelItemCount()) t->takeTopLevelItem(0);
    for (TReportListItem* li : order) t->addTopLevelItem(li->item_);
    if (current) t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
  }
  SelectionChanged();
}

TReportListItem* TReportListView::Selected() const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Selected()) return Item(i);
  return nullptr;
}

TReportListItem* TReportListView::HitTest(int32_t x, int32_t y, int* column) const {
  Flush();
  auto* t = As<QTreeWidget>(this);
  TReportListItem* li = ItemOf(t->itemAt(QPoint(x, y)));
  int c = li ? t->header()->logicalIndexAt(x) : -1;
  if (c >= 0 && t->columnWidth(c) == 0) c = -1;
  if (column) *column = li ? c : -1;
  return c >= 0 ? li : nullptr;
}

TRect TReportListView::CellRect(const TReportListItem* item, int column) const {
  Flush();
  auto* t = As<QTreeWidget>(this);
  const QRect row = t->visualItemRect(item->item_);
  const int left = t->header()->sectionViewportPosition(column);
  return TRect{left, row.top(), left + t->columnWidth(column), row.bottom() + 1};
}

void TReportListView::Report(TReportListItem* item, uint32_t oldState) {
  const uint32_t now = item->State();
  if (now != oldState && OnItemStateChange) OnItemStateChange(this, item, oldState, now);
}

void TReportListView::CheckChanged(QTreeWidgetItem* item) {
  TReportListItem* li = ItemOf(item);
  if (!li || !checkBoxes_) return;
  const bool now = item->checkState(0) == Qt::Checked;
  if (now == li->checked_) return;
  const uint32_t old = li->State();
  li->checked_ = now;
  Report(li, old);
}

void TReportListView::SelectionChanged() {
  // Like the platform's list view: one report per item whose selection or focus changed, the
  // ones losing them first.
  auto* t = As<QTreeWidget>(this);
  QTreeWidgetItem* current = t->currentItem();
  std::vector<std::pair<TReportListItem*, uint32_t>> losing, winning;
  for (auto& p : items_) {
    TReportListItem* li = p.get();
    const bool sel = li->item_->isSelected(), foc = li->item_ == current;
    if (sel == li->selected_ && foc == li->focused_) continue;
    const uint32_t old = li->State();
    ((sel && !li->selected_) || (foc && !li->focused_) ? winning : losing).push_back({li, old});
    li->selected_ = sel;
    li->focused_ = foc;
  }
  for (auto& [li, old] : losing) Report(li, old);
  for (auto& [li, old] : winning) Report(li, old);
}

}  // namespace dozo
