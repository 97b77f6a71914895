#include "UiTreeView.h"

#include "UiApplication.h"

#include <algorithm>

#include <QHeaderView>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TTreeView) {}

using namespace uiqt;

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

// ---- TTreeNode -------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView* tree, TTreeNode* parent)
    : tree_(tree), parent_(parent), ownedItem_(std::make_unique<QTreeWidgetItem>()) {
  item_ = ownedItem_.get();
  item_->setData(0, kNodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
}

void TTreeNode::Detach() {
  detached_ = true;
  for (auto& c : children_) c->Detach();
}

TTreeNode::~TTreeNode() {
  // The children's Qt items go with ours: they need not be taken out one by one.
  for (auto& c : children_) c->Detach();
  children_.clear();
  if (!ownedItem_ && !detached_) {
    // Inserted: take the item out of Qt's tree and let it go with us.
    if (QTreeWidgetItem* p = item_->parent()) p->removeChild(item_);
    else if (QTreeWidget* w = item_->treeWidget()) w->takeTopLevelItem(w->indexOfTopLevelItem(item_));
    delete item_;
  }
}

void TTreeNode::SetText(const WideString& text) {
  text_ = text;
  item_->setText(0, Q(text));
}

void TTreeNode::SetImageIndex(int32_t index) {
  imageIndex_ = index;
  tree_->ApplyIcon(*this);
}

void TTreeNode::SetSelectedIndex(int32_t index) {
  selectedIndex_ = index;
  tree_->ApplyIcon(*this);
}

void TTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  item_->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

int TTreeNode::Index() const {
  const auto& siblings = parent_ ? parent_->children_ : tree_->top_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return int(i);
  return -1;
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }
bool TTreeNode::Expand() { return tree_->TryExpand(this); }
void TTreeNode::Collapse() { item_->setExpanded(false); }
bool TTreeNode::Selected() const { return tree_->Selected() == this; }

// ---- TTreeView -------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner, new QTreeWidget()) {
  auto* w = As<QTreeWidget>(this);
  w->setHeaderHidden(true);
  w->setColumnCount(1);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setExpandsOnDoubleClick(false);  // DblClickNode toggles after OnDblClick
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 97);
  imagesLink_.OnChange = [this] { RefreshIcons(); };
  // Qt calls these from its signals; what a handler lets escape is shown, not unwound through Qt.
  QObject::connect(w, &QTreeWidget::itemDoubleClicked, Widget(), [this](QTreeWidgetItem* item, int) {
    CallFromQt([&] { DblClickNode(NodeOfItem(item)); });
  });
  QObject::connect(w, &QTreeWidget::currentItemChanged, Widget(), [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    CallFromQt([&] { SelectionMoved(NodeOfItem(current)); });
  });
  QObject::connect(w, &QTreeWidget::itemExpanded, Widget(), [this](QTreeWidgetItem* item) {
    CallFromQt([&] {
      TTreeNode* node = NodeOfItem(item);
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
  });
  QObject::connect(w, &QTreeWidget::itemCollapsed, Widget(), [this](QTreeWidgetItem* item) {
    CallFromQt([&] {
      if (TTreeNode* node = NodeOfItem(item); node && OnCollapsed) OnCollapsed(this, node);
    });
  });
}

TTreeView::~TTreeView() {
  // The owner may be half gone: it hears nothing of the nodes going.
  OnChange = nullptr;
  Clear();
  SetImages(nullptr);
}

void TTreeView::SelectionMoved(TTreeNode* node) {
  if (node == selected_) return;
  TTreeNode* old = selected_;
  selected_ = node;
  if (old) ApplyIcon(*old);
  if (node) ApplyIcon(*node);
  if (OnChange) OnChange(this, node);
}

TTreeNode* TTreeView::NodeOfItem(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  return reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
}

TTreeNode* TTreeView::InsertChild(TTreeNode* parent, int index, const WideString& text) {
  auto& siblings = SiblingsOf(parent);
  index = std::clamp(index, 0, int(siblings.size()));
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent));
  TTreeNode* n = node.get();
  n->SetText(text);
  QTreeWidgetItem* item = n->ownedItem_.release();
  if (parent) parent->item_->insertChild(index, item);
  else As<QTreeWidget>(this)->insertTopLevelItem(index, item);
  siblings.insert(siblings.begin() + index, std::move(node));
  ApplyIcon(*n);
  return n;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const WideString& text) {
  return InsertChild(parent, int(SiblingsOf(parent).size()), text);
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const WideString& text) { return InsertChild(parent, 0, text); }

void TTreeView::Delete(TTreeNode* node) {
  if (!node) return;
  auto& siblings = SiblingsOf(node->parent_);
  const int i = node->Index();
  if (i < 0) return;
  bool selectionGoes = false;
  for (const TTreeNode* n = selected_; n && !selectionGoes; n = n->parent_) selectionGoes = n == node;
  if (!selectionGoes) {
    siblings.erase(siblings.begin() + i);
    return;
  }
  // Qt moves its current item while the nodes go; the new selection is told once they are gone.
  {
    QSignalBlocker block(Widget());
    selected_ = nullptr;
    siblings.erase(siblings.begin() + i);
  }
  selected_ = NodeOfItem(As<QTreeWidget>(this)->currentItem());
  if (selected_) ApplyIcon(*selected_);
  if (OnChange) OnChange(this, selected_);
}

void TTreeView::Clear() {
  const bool hadSelection = selected_ != nullptr;
  {
    QSignalBlocker block(Widget());
    selected_ = nullptr;
    // Qt frees its items at once; the nodes only let go of them.
    for (auto& n : top_) n->Detach();
    top_.clear();
    As<QTreeWidget>(this)->clear();
  }
  if (hadSelection && OnChange) OnChange(this, nullptr);
}

void TTreeView::Collect(const std::vector<std::unique_ptr<TTreeNode>>& nodes, std::vector<TTreeNode*>& out) const {
  for (const auto& n : nodes) {
    out.push_back(n.get());
    Collect(n->children_, out);
  }
}

std::vector<TTreeNode*> TTreeView::AllNodes() const {
  std::vector<TTreeNode*> out;
  Collect(top_, out);
  return out;
}

void TTreeView::FullExpand() { As<QTreeWidget>(this)->expandAll(); }

void TTreeView::BeginUpdate() {
  if (updates_++ == 0) Widget()->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  if (updates_ > 0 && --updates_ == 0) Widget()->setUpdatesEnabled(true);
}

void TTreeView::SetSelected(TTreeNode* node) {
  auto* w = As<QTreeWidget>(this);
  w->setCurrentItem(node ? node->item_ : nullptr);
  if (node) w->scrollToItem(node->item_);
}

void TTreeView::MakeVisible(TTreeNode* node) {
  if (!node) return;
  for (TTreeNode* p = node->parent_; p; p = p->parent_) p->Expand();
  As<QTreeWidget>(this)->scrollToItem(node->item_);
}

void TTreeView::DblClickNode(TTreeNode* node) {
  if (!node) return;
  SetSelected(node);
  if (OnDblClick) OnDblClick(this);
  // The owner may have emptied the tree in its handler.
  const std::vector<TTreeNode*> nodes = AllNodes();
  if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) return;
  if (node->Expanded()) node->Collapse();
  else if (node->HasChildren() || node->Count() > 0) node->Expand();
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
  if (images_ == images) return;
  if (images_) images_->UnRegisterChanges(&imagesLink_);
  images_ = images;
  if (images_) {
    images_->RegisterChanges(&imagesLink_);
    As<QTreeWidget>(this)->setIconSize(QSize(images_->Width(), images_->Height()));
  }
  RefreshIcons();
}

void TTreeView::ApplyIcon(TTreeNode& node) {
  const int32_t index = selected_ == &node && node.selectedIndex_ >= 0 ? node.selectedIndex_ : node.imageIndex_;
  if (!images_ || index < 0 || index >= images_->Count()) {
    node.item_->setIcon(0, QIcon());
    return;
  }
  if (icons_.size() != size_t(images_->Count())) MakeIcons();
  node.item_->setIcon(0, icons_[size_t(index)]);
}

void TTreeView::MakeIcons() {
  icons_.clear();
  if (!images_) return;
  for (int32_t i = 0; i < images_->Count(); ++i) {
    TBitmap cell(images_->Width(), images_->Height());
    images_->Draw(cell.Canvas(), 0, 0, i);
    icons_.emplace_back(QPixmap::fromImage(cell.Image()));
  }
}

void TTreeView::RefreshIcons() {
  MakeIcons();
  for (TTreeNode* n : AllNodes()) ApplyIcon(*n);
}

void TTreeView::SetRowSelect(bool value) {
  As<QTreeWidget>(this)->setSelectionBehavior(value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TTreeView::SetHotTrack(bool value) {
  hotTrack_ = value;
  As<QTreeWidget>(this)->setMouseTracking(value);
  As<QTreeWidget>(this)->viewport()->setAttribute(Qt::WA_Hover, value);
}

void TTreeView::SetHideSelection(bool value) {
  QPalette p = Widget()->palette();
  if (!value) {
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  }
  Widget()->setPalette(p);
}

void TTreeView::SetBorder(bool value) {
  As<QTreeWidget>(this)->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
}

int32_t TTreeView::Indent() const { return As<QTreeWidget>(this)->indentation(); }
void TTreeView::SetIndent(int32_t indent) { As<QTreeWidget>(this)->setIndentation(indent); }

}  // namespace dozo
