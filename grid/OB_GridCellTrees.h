#pragma once
// Sets of cells keyed by (row, column): the per-cell colours and fonts of a grid and the cells a
// condition format matched. Walking visits the cells in the order they were added.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "GuiFont.h"
#include "GuiTypes.h"

namespace dozo {

class TobgRow;
class TobgCol;

// A node of a cell tree; descendants add what a cell carries.
class TobCellNode {
 public:
  TobCellNode(TobgRow* row, TobgCol* col) : Row(row), Col(col) {}
  virtual ~TobCellNode() = default;
  // A copy of the node for another tree.
  virtual std::unique_ptr<TobCellNode> Copy() const { return std::make_unique<TobCellNode>(Row, Col); }
  TobgRow* Row;
  TobgCol* Col;
};

class TobCellTree {
 public:
  TobCellTree() = default;
  virtual ~TobCellTree() = default;
  TobCellTree(const TobCellTree&) = delete;
  TobCellTree& operator=(const TobCellTree&) = delete;

  TobCellNode* Find(const TobgRow* row, const TobgCol* col) const;
  // The node of the cell, added when missing.
  TobCellNode* FindOrAdd(TobgRow* row, TobgCol* col);
  bool Contains(const TobgRow* row, const TobgCol* col) const { return Find(row, col) != nullptr; }
  // True when a node was removed.
  bool Remove(const TobgRow* row, const TobgCol* col);
  // Removes every node of the row (or of the column).
  void RemoveRow(const TobgRow* row);
  void RemoveCol(const TobgCol* col);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(order_.size()); }
  bool Empty() const { return order_.empty(); }
  // The nodes in insertion order.
  std::vector<TobCellNode*> Nodes() const;
  void Assign(const TobCellTree& source);

 protected:
  virtual std::unique_ptr<TobCellNode> NewNode(TobgRow* row, TobgCol* col) const {
    return std::make_unique<TobCellNode>(row, col);
  }

 private:
  // Keys compare the references as unsigned 32-bit values first, so the order does not depend
  // on where the allocator put the objects beyond that.
  using Key = std::pair<uintptr_t, uintptr_t>;
  static Key KeyOf(const TobgRow* row, const TobgCol* col) {
    return {reinterpret_cast<uintptr_t>(row), reinterpret_cast<uintptr_t>(col)};
  }
  void Erase(std::map<Key, std::unique_ptr<TobCellNode>>::iterator it);
  std::map<Key, std::unique_ptr<TobCellNode>> nodes_;
  std::vector<TobCellNode*> order_;
};

class TobColorCellNode : public TobCellNode {
 public:
  using TobCellNode::TobCellNode;
  std::unique_ptr<TobCellNode> Copy() const override;
  TColor Color = 0;
};

class TobColorCellTree : public TobCellTree {
 public:
  TobColorCellNode* FindColor(const TobgRow* row, const TobgCol* col) const {
    return static_cast<TobColorCellNode*>(Find(row, col));
  }

 protected:
  std::unique_ptr<TobCellNode> NewNode(TobgRow* row, TobgCol* col) const override {
    return std::make_unique<TobColorCellNode>(row, col);
  }
};

class TobFontCellNode : public TobCellNode {
 public:
  using TobCellNode::TobCellNode;
  std::unique_ptr<TobCellNode> Copy() const override;
  // The node's font differs from base (colour ignored); a node without a font does not.
  bool HasOtherFont(const TFont& base) const;
  std::unique_ptr<TFont> Font;  // nullptr until set
};

class TobFontCellTree : public TobCellTree {
 public:
  TobFontCellNode* FindFont(const TobgRow* row, const TobgCol* col) const {
    return static_cast<TobFontCellNode*>(Find(row, col));
  }

 protected:
  std::unique_ptr<TobCellNode> NewNode(TobgRow* row, TobgCol* col) const override {
    return std::make_unique<TobFontCellNode>(row, col);
  }
};

}  // namespace dozo
