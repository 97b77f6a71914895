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
  if (Cursor == it->second.get()) Cursor = nullptr;  // never left pointing at a freed node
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
  Cursor = nullptr;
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

namespace dozo {

// ---- cursor over a cell tree ----

TobCellNode* TobCellTree::FindAnyInRow(const TobgRow* row) const {
  const uintptr_t key = reinterpret_cast<uintptr_t>(row);
  auto it = nodes_.lower_bound(Key{key, 0});
  return it != nodes_.end() && it->first.first == key ? it->second.get() : nullptr;
}

TobCellNode* TobCellTree::First() {
  cursorIndex_ = 0;
  Cursor = order_.empty() ? nullptr : order_.front();
  return Cursor;
}

TobCellNode* TobCellTree::Next() {
  if (!Cursor) return nullptr;
  // The remembered index holds unless nodes were removed in between.
  if (cursorIndex_ >= order_.size() || order_[cursorIndex_] != Cursor)
    cursorIndex_ = static_cast<size_t>(std::find(order_.begin(), order_.end(), Cursor) - order_.begin());
  ++cursorIndex_;
  Cursor = cursorIndex_ < order_.size() ? order_[cursorIndex_] : nullptr;
  return Cursor;
}

// ---- row sets ----

TobRowTree::TobRowTree(TNodeMaker maker) : maker_(std::move(maker)) {}

TobRowNode* TobRowTree::AddRow(TobgRow* row) {
  if (!row) return nullptr;
  const uintptr_t key = reinterpret_cast<uintptr_t>(row);
  auto it = nodes_.find(key);
  if (it != nodes_.end()) return it->second.get();
  std::unique_ptr<TobRowNode> node = maker_ ? maker_(row) : std::make_unique<TobRowNode>(row);
  TobRowNode* raw = node.get();
  raw->Row = row;
  raw->Prev = last_;
  if (last_)
    last_->Next = raw;
  else
    first_ = raw;
  last_ = raw;
  nodes_.emplace(key, std::move(node));
  return raw;
}

bool TobRowTree::Remove(const TobgRow* row) {
  auto it = nodes_.find(reinterpret_cast<uintptr_t>(row));
  if (it == nodes_.end()) return false;
  TobRowNode* n = it->second.get();
  (n->Prev ? n->Prev->Next : first_) = n->Next;
  (n->Next ? n->Next->Prev : last_) = n->Prev;
  nodes_.erase(it);
  return true;
}

TobRowNode* TobRowTree::Find(const TobgRow* row) const {
  auto it = nodes_.find(reinterpret_cast<uintptr_t>(row));
  return it == nodes_.end() ? nullptr : it->second.get();
}

void TobRowTree::Clear() {
  nodes_.clear();
  first_ = last_ = nullptr;
}

std::vector<TobgRow*> TobRowTree::Rows() const {
  std::vector<TobgRow*> out;
  out.reserve(nodes_.size());
  for (TobRowNode* n = first_; n; n = n->Next) out.push_back(n->Row);
  return out;
}

// ---- multi-value positions ----

TobMvNode* TobMvTree::Find(int32_t key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

TobMvNode* TobMvTree::SetValue(int32_t key, int32_t value) {
  auto [it, added] = nodes_.try_emplace(key, key, value);
  it->second.Value = value;
  return &it->second;
}

}  // namespace dozo
