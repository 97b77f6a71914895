#include "OB_GridCellTrees.h"

#include <algorithm>

#include "OB_UtilPaint.h"

namespace dozo {

TobCellNode* TobCellTree::Find(const TobgRow* row, const TobgCol* col) const {
  auto it = nodes_.find(KeyOf(row, col));
  return it == nodes_.end() ? nullptr : it->second.get();
}

TobCellNode* TobCellTree::FindOrAdd(TobgRow* row, TobgCol* col) {
  const Key key = KeyOf(row, col);
  auto it = nodes_.find(key);
  if (it != nodes_.end()) return it->second.get();
  auto node = NewNode(row, col);
  TobCellNode* raw = node.get();
  nodes_.emplace(key, std::move(node));
  order_.push_back(raw);
  return raw;
}

void TobCellTree::Erase(std::map<Key, std::unique_ptr<TobCellNode>>::iterator it) {
  order_.erase(std::find(order_.begin(), order_.end(), it->second.get()));
  nodes_.erase(it);
}

bool TobCellTree::Remove(const TobgRow* row, const TobgCol* col) {
  auto it = nodes_.find(KeyOf(row, col));
  if (it == nodes_.end()) return false;
  Erase(it);
  return true;
}

void TobCellTree::RemoveRow(const TobgRow* row) {
  for (TobCellNode* n : Nodes())
    if (n->Row == row) Remove(n->Row, n->Col);
}

void TobCellTree::RemoveCol(const TobgCol* col) {
  for (TobCellNode* n : Nodes())
    if (n->Col == col) Remove(n->Row, n->Col);
}

void TobCellTree::Clear() {
  order_.clear();
  nodes_.clear();
}

std::vector<TobCellNode*> TobCellTree::Nodes() const { return order_; }

void TobCellTree::Assign(const TobCellTree& source) {
  if (&source == this) return;
  Clear();
  for (const TobCellNode* n : source.order_) {
    auto copy = n->Copy();
    TobCellNode* raw = copy.get();
    nodes_.emplace(KeyOf(n->Row, n->Col), std::move(copy));
    order_.push_back(raw);
  }
}

std::unique_ptr<TobCellNode> TobColorCellNode::Copy() const {
  auto n = std::make_unique<TobColorCellNode>(Row, Col);
  n->Color = Color;
  return n;
}

std::unique_ptr<TobCellNode> TobFontCellNode::Copy() const {
  auto n = std::make_unique<TobFontCellNode>(Row, Col);
  if (Font) n->Font = std::make_unique<TFont>(*Font);
  return n;
}

bool TobFontCellNode::HasOtherFont(const TFont& base) const { return Font && !SameFontIgnoringColor(*Font, base); }

}  // namespace dozo
