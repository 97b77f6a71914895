#include "obLnViewTree.h"

#include <algorithm>

#include "MorSystemUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TobLnViewTree) {}

// ---- TobLnViewBranch ---------------------------------------------------------------------------

TobLnViewBranch::TobLnViewBranch(TobLnViewTree& tree, bool withHeader) : tree_(tree) {
  if (withHeader)
    header_ = tree.AddNode(nullptr, tree.BranchCount() == 0 ? TLnNodeKind::lnkBaseView : TLnNodeKind::lnkLinkedView);
  columnsNode_ = tree.AddNode(header_, TLnNodeKind::lnkColumns);
  fieldsNode_ = tree.AddNode(header_, TLnNodeKind::lnkFields);
  tree.SetVisible(fieldsNode_, false);
}

TobLnViewBranch::~TobLnViewBranch() {
  if (tree_.TreeDestroying()) return;
  if (header_) {
    tree_.DeleteNode(header_);
  } else {
    tree_.DeleteNode(columnsNode_);
    tree_.DeleteNode(fieldsNode_);
  }
}

std::unique_ptr<TobLnViewBranch> TobLnViewBranch::NewOfSameClass(TobLnViewTree& target, bool withHeader) const {
  return std::make_unique<TobLnViewBranch>(target, withHeader);
}

TobLnViewBranch* TobLnViewBranch::CloneInto(TobLnViewTree& target) const {
  TobLnViewBranch* b = target.AdoptBranch(NewOfSameClass(target, header_ != nullptr));
  const auto copyGroup = [&](TCheckTreeNode* from, TCheckTreeNode* to) {
    for (TCheckTreeNode* n = tree_.GetFirstChild(from); n; n = tree_.GetNextSibling(n)) {
      const TLnNodeKind kind = tree_.NodeKind(n);
      if (kind != TLnNodeKind::lnkColumn && kind != TLnNodeKind::lnkField) continue;
      TCheckTreeNode* copy = target.AddNode(to, kind);
      target.SetCheckState(copy, tree_.CheckState(n));
      target.CopyNodeData(copy, n);
    }
  };
  copyGroup(columnsNode_, b->ColumnsNode());
  copyGroup(fieldsNode_, b->FieldsNode());
  target.SetExpanded(b->ColumnsNode(), true);
  target.SetExpanded(b->FieldsNode(), false);
  return b;
}

TCheckTreeNode* TobLnViewBranch::FindNodeByName(const WideString& name) const {
  for (TCheckTreeNode* group : {columnsNode_, fieldsNode_})
    for (TCheckTreeNode* n = tree_.GetFirstChild(group); n; n = tree_.GetNextSibling(n))
      if (TsfData* d = tree_.NodeData(n); d && d->GetName() == name) return n;
  return nullptr;
}

// ---- TobLnViewTree -----------------------------------------------------------------------------

TobLnViewTree::TobLnViewTree(TComponent* owner) : TCheckTree(owner) {
  SetNodeDataSize(int32_t(sizeof(TLnNodeData)));
  OnGetText = [](TCheckTree& t, TCheckTreeNode* n) { return static_cast<TobLnViewTree&>(t).GetNodeText(n); };
  OnGetImageIndex = [](TCheckTree& t, TCheckTreeNode* n) { return static_cast<TobLnViewTree&>(t).GetNodeImage(n); };
  OnCompareNodes = [](TCheckTree& t, TCheckTreeNode* a, TCheckTreeNode* b) {
    return static_cast<TobLnViewTree&>(t).CompareNodes(a, b);
  };
  // Freeing a node frees its data object.
  OnFreeNode = [](TCheckTree& t, TCheckTreeNode* n) {
    auto* d = static_cast<TLnNodeData*>(t.GetNodeData(n));
    delete d->Data;
    d->Data = nullptr;
  };
}

TobLnViewTree::~TobLnViewTree() {
  destroying_ = true;
  OnChange = nullptr;
  OnChecked = nullptr;
  branches_.clear();
  Clear();
}

void TobLnViewTree::CopyNodeData(TCheckTreeNode*, TCheckTreeNode*) {}

TCheckTreeNode* TobLnViewTree::AddNode(TCheckTreeNode* parent, TLnNodeKind kind) {
  TCheckTreeNode* n = AddChild(parent);
  *static_cast<TLnNodeData*>(GetNodeData(n)) = TLnNodeData{kind, nullptr};
  return n;
}

TobLnViewBranch* TobLnViewTree::NewBranch(bool withHeader) {
  return AdoptBranch(std::make_unique<TobLnViewBranch>(*this, withHeader));
}

TobLnViewBranch* TobLnViewTree::AdoptBranch(std::unique_ptr<TobLnViewBranch> branch) {
  branches_.push_back(std::move(branch));
  return branches_.back().get();
}

void TobLnViewTree::ClearAll() {
  branches_.clear();
  Clear();
}

TobLnViewBranch* TobLnViewTree::Branch(int index) const {
  return index >= 0 && index < BranchCount() ? branches_[size_t(index)].get() : nullptr;
}

void TobLnViewTree::RemoveBranch(TobLnViewBranch* branch) {
  auto it = std::find_if(branches_.begin(), branches_.end(), [&](const auto& b) { return b.get() == branch; });
  if (it == branches_.end()) return;
  std::unique_ptr<TobLnViewBranch> gone = std::move(*it);
  branches_.erase(it);
}

TobLnViewBranch* TobLnViewTree::BranchOfHeader(const TCheckTreeNode* node) const {
  for (const auto& b : branches_)
    if (b->Header() && b->Header() == node) return b.get();
  return nullptr;
}

TobLnViewBranch* TobLnViewTree::BranchOfNode(const TCheckTreeNode* node) const {
  for (; node; node = NodeParent(node))
    for (const auto& b : branches_)
      if (b->Header() == node || b->ColumnsNode() == node || b->FieldsNode() == node) return b.get();
  return nullptr;
}

TLnNodeKind TobLnViewTree::NodeKind(const TCheckTreeNode* node) const {
  return static_cast<const TLnNodeData*>(GetNodeData(node))->Kind;
}

TsfData* TobLnViewTree::NodeData(const TCheckTreeNode* node) const {
  return node ? static_cast<const TLnNodeData*>(GetNodeData(node))->Data : nullptr;
}

void TobLnViewTree::SetNodeDataObject(TCheckTreeNode* node, TsfData* data) {
  static_cast<TLnNodeData*>(GetNodeData(node))->Data = data;
}

WideString TobLnViewTree::GetNodeText(TCheckTreeNode* node) {
  switch (NodeKind(node)) {
    case TLnNodeKind::lnkBaseView:
    case TLnNodeKind::lnkLinkedView:
      if (TobLnViewBranch* b = BranchOfHeader(node)) return BranchCaption(*b);
      return {};
    case TLnNodeKind::lnkColumns: return u"View Columns";
    case TLnNodeKind::lnkFields: return u"Fields";
    case TLnNodeKind::lnkLoading: return u"Loading...";
    case TLnNodeKind::lnkColumn:
    case TLnNodeKind::lnkField:
      if (TsfData* d = NodeData(node)) {
        WideString caption = d->GetCaption();
        return caption.empty() ? d->GetName() : caption;
      }
      return {};
    case TLnNodeKind::lnkSelectAll: return u" [ Select All ] ";
  }
  return {};
}

int32_t TobLnViewTree::GetNodeImage(TCheckTreeNode* node) {
  switch (NodeKind(node)) {
    case TLnNodeKind::lnkBaseView:
    case TLnNodeKind::lnkLinkedView: return 4;
    case TLnNodeKind::lnkColumns:
    case TLnNodeKind::lnkFields: return 3;
    case TLnNodeKind::lnkColumn:
    case TLnNodeKind::lnkField: return 0;
    default: return -1;
  }
}

int32_t TobLnViewTree::CompareNodes(TCheckTreeNode* a, TCheckTreeNode* b) {
  const bool aAll = NodeKind(a) == TLnNodeKind::lnkSelectAll, bAll = NodeKind(b) == TLnNodeKind::lnkSelectAll;
  if (aAll != bAll) return aAll ? -1 : 1;
  return WideCompareText(GetNodeText(a), GetNodeText(b));
}

}  // namespace dozo
