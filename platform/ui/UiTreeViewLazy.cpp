#include "UiTreeViewLazy.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TLazyTreeView) {}

namespace {
using uiqt::As;
using uiqt::Q;

// The node of an item travels in the item's user data.
constexpr int kNodeRole = Qt::UserRole + 1;
}  // namespace

// ---- TLazyTreeNode ---------------------------------------------------------------------------------

TLazyTreeNode::TLazyTreeNode(TLazyTreeView* view, TLazyTreeNode* parent, const WideString& text)
    : view_(view), parent_(parent), text_(text) {}

void TLazyTreeNode::SetText(const WideString& text) {
  text_ = text;
  item_->setText(0, Q(text));
}

void TLazyTreeNode::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  UpdateIcon();
}

void TLazyTreeNode::SetSelectedIndex(int32_t index) {
  selectedIndex_ = index;
  UpdateIcon();
}

void TLazyTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  item_->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool TLazyTreeNode::Expanded() const { return item_->isExpanded(); }

bool TLazyTreeNode::Expand() { return view_->TryExpand(this); }

void TLazyTreeNode::Collapse() { item_->setExpanded(false); }

bool TLazyTreeNode::Selected() const { return view_->Selected() == this; }

void TLazyTreeNode::UpdateIcon() {
  TCustomImageList* images = view_->Images();
  const int32_t index = Selected() ? selectedIndex_ : imageIndex_;
  const QImage* img = images ? images->List().ImageAt(index) : nullptr;
  item_->setIcon(0, img ? QIcon(QPixmap::fromImage(*img)) : QIcon());
}

// ---- TLazyTreeView ---------------------------------------------------------------------------------

TLazyTreeView::TLazyTreeView(TComponent* owner) : TActionControl(owner, new QTreeWidget()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 97);
  auto* t = As<QTreeWidget>(this);
  t->setColumnCount(1);
  t->header()->hide();
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setExpandsOnDoubleClick(false);  // DblClickNode toggles after OnDblClick
  imagesLink_.OnChange = [this] {
    for (TLazyTreeNode* n : nodes_) n->UpdateIcon();
  };
  QObject::connect(t, &QTreeWidget::currentItemChanged, Widget(), [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    TLazyTreeNode* node = NodeOf(current);
    if (node == lastSelected_) return;
    TLazyTreeNode* old = lastSelected_;
    lastSelected_ = node;
    if (old) old->UpdateIcon();
    if (node) node->UpdateIcon();
    if (OnChange) OnChange(this, node);
  });
  QObject::connect(t, &QTreeWidget::itemExpanded, Widget(), [this](QTreeWidgetItem* item) {
    TLazyTreeNode* node = NodeOf(item);
    if (!node || expanding_) return;
    // Expanded by the user: the owner may still refuse (and reads the children first).
    bool allow = true;
    if (OnExpanding) OnExpanding(this, node, allow);
    if (!allow || node->Count() == 0) {
      QSignalBlocker block(Widget());
      item->setExpanded(false);
      return;
    }
    if (OnExpanded) OnExpanded(this, node);
  });
  QObject::connect(t, &QTreeWidget::itemCollapsed, Widget(), [this](QTreeWidgetItem* item) {
    if (TLazyTreeNode* node = NodeOf(item); node && OnCollapsed) OnCollapsed(this, node);
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, Widget(),
                   [this](QTreeWidgetItem* item, int) { DblClickNode(NodeOf(item)); });
}

TLazyTreeView::~TLazyTreeView() {
  // The widget deletes the items; the nodes only point at them.
  QSignalBlocker block(Widget());
  As<QTreeWidget>(this)->clear();
}

TLazyTreeNode* TLazyTreeView::NodeOf(QTreeWidgetItem* item) const {
  return item ? static_cast<TLazyTreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

TLazyTreeNode* TLazyTreeView::AddChild(TLazyTreeNode* parent, const WideString& text) {
  owned_.push_back(std::unique_ptr<TLazyTreeNode>(new TLazyTreeNode(this, parent, text)));
  TLazyTreeNode* node = owned_.back().get();
  auto* item = new QTreeWidgetItem();
  item->setText(0, Q(text));
  item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  node->item_ = item;
  {
    QSignalBlocker block(Widget());
    if (parent) {
      parent->item_->addChild(item);
      parent->children_.push_back(node);
    } else {
      As<QTreeWidget>(this)->addTopLevelItem(item);
      roots_.push_back(node);
    }
  }
  nodes_.push_back(node);
  return node;
}

void TLazyTreeView::Clear() {
  const bool hadSelection = lastSelected_ != nullptr;
  {
    QSignalBlocker block(Widget());
    As<QTreeWidget>(this)->clear();
  }
  lastSelected_ = nullptr;
  nodes_.clear();
  roots_.clear();
  owned_.clear();
  if (hadSelection && OnChange) OnChange(this, nullptr);
}

void TLazyTreeView::BeginUpdate() {
  if (updateCount_++ == 0) Widget()->setUpdatesEnabled(false);
}

void TLazyTreeView::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Widget()->setUpdatesEnabled(true);
}

TLazyTreeNode* TLazyTreeView::Selected() const { return lastSelected_; }

void TLazyTreeView::SetSelected(TLazyTreeNode* node) {
  auto* t = As<QTreeWidget>(this);
  if (node) {
    t->setCurrentItem(node->item_);
    t->scrollToItem(node->item_);
  } else {
    t->setCurrentItem(nullptr);
  }
}

void TLazyTreeView::DblClickNode(TLazyTreeNode* node) {
  if (!node) return;
  SetSelected(node);
  if (OnDblClick) OnDblClick(this);
  // The owner may have emptied the tree in its handler.
  for (TLazyTreeNode* n : nodes_) {
    if (n != node) continue;
    if (node->Expanded()) node->Collapse();
    else if (node->HasChildren() || node->Count() > 0) node->Expand();
    break;
  }
}

bool TLazyTreeView::TryExpand(TLazyTreeNode* node) {
  if (node->Expanded()) return true;
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  if (!allow || node->Count() == 0) return false;
  expanding_ = true;
  node->item_->setExpanded(true);
  expanding_ = false;
  if (OnExpanded) OnExpanded(this, node);
  return true;
}

void TLazyTreeView::SetImages(TCustomImageList* images) {
  if (Images()) Images()->UnRegisterChanges(&imagesLink_);
  if (images) images->RegisterChanges(&imagesLink_);
  for (TLazyTreeNode* n : nodes_) n->UpdateIcon();
}

int32_t TLazyTreeView::Indent() const { return As<QTreeWidget>(this)->indentation(); }
void TLazyTreeView::SetIndent(int32_t indent) { As<QTreeWidget>(this)->setIndentation(indent); }

}  // namespace dozo
