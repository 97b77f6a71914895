#include "UiTreeView.h"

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

int TTreeNode::Index() const {
  const auto& siblings = parent_ ? parent_->children_ : tree_->top_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return int(i);
  return -1;
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }
void TTreeNode::SetExpanded(bool value) { item_->setExpanded(value); }

// ---- TTreeView -------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner, new QTreeWidget()) {
  auto* w = As<QTreeWidget>(this);
  w->setHeaderHidden(true);
  w->setColumnCount(1);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 97);
  imagesLink_.OnChange = [this] { RefreshIcons(); };
  QObject::connect(w, &QTreeWidget::itemDoubleClicked, Widget(), [this](QTreeWidgetItem* item, int) {
    if (TTreeNode* node = NodeOfItem(item)) DoubleClickNode(node);
  });
  QObject::connect(w, &QTreeWidget::currentItemChanged, Widget(), [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    if (OnChange) OnChange(this);
  });
}

TTreeView::~TTreeView() {
  SetImages(nullptr);
  Clear();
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
  if (i >= 0) siblings.erase(siblings.begin() + i);
}

void TTreeView::Clear() {
  QSignalBlocker block(Widget());
  // Qt frees its items at once; the nodes only let go of them.
  for (auto& n : top_) n->Detach();
  top_.clear();
  As<QTreeWidget>(this)->clear();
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

TTreeNode* TTreeView::Selected() const { return NodeOfItem(As<QTreeWidget>(this)->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) {
  auto* w = As<QTreeWidget>(this);
  w->setCurrentItem(node ? node->item_ : nullptr);
}

void TTreeView::MakeVisible(TTreeNode* node) {
  if (!node) return;
  for (TTreeNode* p = node->parent_; p; p = p->parent_) p->SetExpanded(true);
  As<QTreeWidget>(this)->scrollToItem(node->item_);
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
  if (!images_ || node.imageIndex_ < 0 || node.imageIndex_ >= images_->Count()) {
    node.item_->setIcon(0, QIcon());
    return;
  }
  if (icons_.size() != size_t(images_->Count())) MakeIcons();
  node.item_->setIcon(0, icons_[size_t(node.imageIndex_)]);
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

void TTreeView::DoubleClickNode(TTreeNode* node) {
  if (node) SetSelected(node);
  if (OnDblClick) OnDblClick(this);
}

}  // namespace dozo
