#include "UiTreeView.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TTreeView) {}

namespace {
using uiqt::As;
using uiqt::Q;

// The node of an item travels in the item's user data.
constexpr int kNodeRole = Qt::UserRole + 1;
}  // namespace

// ---- TTreeNode ---------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView* view, TTreeNode* parent, const WideString& text)
    : view_(view), parent_(parent), text_(text) {}

void TTreeNode::SetText(const WideString& text) {
  text_ = text;
  item_->setText(0, Q(text));
}

void TTreeNode::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  UpdateIcon();
}

void TTreeNode::SetSelectedIndex(int32_t index) {
  selectedIndex_ = index;
  UpdateIcon();
}

void TTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  item_->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }

bool TTreeNode::Expand() { return view_->TryExpand(this); }

void TTreeNode::Collapse() { item_->setExpanded(false); }

bool TTreeNode::Selected() const { return view_->Selected() == this; }

void TTreeNode::UpdateIcon() {
  TCustomImageList* images = view_->Images();
  const int32_t index = Selected() ? selectedIndex_ : imageIndex_;
  const QImage* img = images ? images->List().ImageAt(index) : nullptr;
  item_->setIcon(0, img ? QIcon(QPixmap::fromImage(*img)) : QIcon());
}

// ---- TTreeView ---------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner) : TActionControl(owner, new QTreeWidget()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 97);
  auto* t = As<QTreeWidget>(this);
  t->setColumnCount(1);
  t->header()->hide();
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setExpandsOnDoubleClick(false);  // DblClickNode toggles after OnDblClick
  imagesLink_.OnChange = [this] {
    for (TTreeNode* n : nodes_) n->UpdateIcon();
  };
  QObject::connect(t, &QTreeWidget::currentItemChanged, Widget(), [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    TTreeNode* node = NodeOf(current);
    if (node == lastSelected_) return;
    TTreeNode* old = lastSelected_;
    lastSelected_ = node;
    if (old) old->UpdateIcon();
    if (node) node->UpdateIcon();
    if (OnChange) OnChange(this, node);
  });
  QObject::connect(t, &QTreeWidget::itemExpanded, Widget(), [this](QTreeWidgetItem* item) {
    TTreeNode* node = NodeOf(item);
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
    if (TTreeNode* node = NodeOf(item); node && OnCollapsed) OnCollapsed(this, node);
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, Widget(),
                   [this](QTreeWidgetItem* item, int) { DblClickNode(NodeOf(item)); });
}

TTreeView::~TTreeView() {
  // The widget deletes the items; the nodes only point at them.
  QSignalBlocker block(Widget());
  As<QTreeWidget>(this)->clear();
}

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) const {
  return item ? static_cast<TTreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const WideString& text) {
  owned_.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, text)));
  TTreeNode* node = owned_.back().get();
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

void TTreeView::Clear() {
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

void TTreeView::BeginUpdate() {
  if (updateCount_++ == 0) Widget()->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Widget()->setUpdatesEnabled(true);
}

TTreeNode* TTreeView::Selected() const { return lastSelected_; }

void TTreeView::SetSelected(TTreeNode* node) {
  auto* t = As<QTreeWidget>(this);
  if (node) {
    t->setCurrentItem(node->item_);
    t->scrollToItem(node->item_);
  } else {
    t->setCurrentItem(nullptr);
  }
}

void TTreeView::DblClickNode(TTreeNode* node) {
  if (!node) return;
  SetSelected(node);
  if (OnDblClick) OnDblClick(this);
  // The owner may have emptied the tree in its handler.
  for (TTreeNode* n : nodes_) {
    if (n != node) continue;
    if (node->Expanded()) node->Collapse();
    else if (node->HasChildren() || node->Count() > 0) node->Expand();
    break;
  }
}

bool TTreeView::TryExpand(TTreeNode* node) {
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

void TTreeView::SetImages(TCustomImageList* images) {
  if (Images()) Images()->UnRegisterChanges(&imagesLink_);
  if (images) images->RegisterChanges(&imagesLink_);
  for (TTreeNode* n : nodes_) n->UpdateIcon();
}

int32_t TTreeView::Indent() const { return As<QTreeWidget>(this)->indentation(); }
void TTreeView::SetIndent(int32_t indent) { As<QTreeWidget>(this)->setIndentation(indent); }

}  // namespace dozo
