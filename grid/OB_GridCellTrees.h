#pragma once
// Sets of cells keyed by (row, column): the per-cell colours and fonts of a grid and the cells a
// condition format matched; sets of rows and of multi-value positions. Walking visits the
// members in the order they were added.
#include <cstdint>
#include <functional>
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
  TobgRow* GetRow() const { return Row; }
  TobgCol* GetCol() const { return Col; }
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

  // ---- iteration with a cursor, in insertion order ----
  // The node of the cell, added when missing.
  TobCellNode* Add(TobgRow* row, TobgCol* col) { return FindOrAdd(row, col); }
  // Some node of the row, nullptr when the row has none.
  TobCellNode* FindAnyInRow(const TobgRow* row) const;
  // The cursor goes to the first node (nullptr when empty) and is returned.
  TobCellNode* First();
  // The cursor goes to its successor (nullptr after the last); nothing without a cursor.
  TobCellNode* Next();
  TobCellNode* Cursor = nullptr;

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
  size_t cursorIndex_ = 0;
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

// ---- sets of rows and multi-value positions ----

// A node of a row set; subclasses given to the set add what a row carries.
class TobRowNode {
 public:
  explicit TobRowNode(TobgRow* row) : Row(row) {}
  virtual ~TobRowNode() = default;
  TobgRow* GetRow() const { return Row; }
  // The next node in insertion order, nullptr after the last.
  TobRowNode* GetNext() const { return Next; }
  TobgRow* Row;

 private:
  friend class TobRowTree;
  TobRowNode* Prev = nullptr;
  TobRowNode* Next = nullptr;
};

// Rows keyed by their reference; walking (GetFirst, GetNext) visits them in the order they
// were added, not in display order.
class TobRowTree {
 public:
  using TNodeMaker = std::function<std::unique_ptr<TobRowNode>(TobgRow* row)>;
  // Nodes of the class the maker makes (TobRowNode without one).
  explicit TobRowTree(TNodeMaker maker = nullptr);
  TobRowTree(const TobRowTree&) = delete;
  TobRowTree& operator=(const TobRowTree&) = delete;
  // nullptr for a nil row; otherwise the row's node, added when missing.
  TobRowNode* AddRow(TobgRow* row);
  bool Remove(const TobgRow* row);
  TobRowNode* Find(const TobgRow* row) const;
  TobRowNode* GetFirst() const { return first_; }
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }
  bool Empty() const { return nodes_.empty(); }
  // The rows in insertion order.
  std::vector<TobgRow*> Rows() const;

 private:
  TNodeMaker maker_;
  std::map<uintptr_t, std::unique_ptr<TobRowNode>> nodes_;
  TobRowNode* first_ = nullptr;
  TobRowNode* last_ = nullptr;
};

// A value per column key (a data row's multi-value positions); copies carry the value.
class TobMvNode {
 public:
  TobMvNode(int32_t key, int32_t value) : Key(key), Value(value) {}
  int32_t Key;
  int32_t Value;
};

class TobMvTree {
 public:
  TobMvTree() = default;
  TobMvTree(const TobMvTree& other) = default;
  TobMvTree& operator=(const TobMvTree& other) = default;
  TobMvNode* Find(int32_t key);
  // Finds or adds the node of key and stores the value.
  TobMvNode* SetValue(int32_t key, int32_t value);
  int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }

 private:
  std::map<int32_t, TobMvNode> nodes_;
};

}  // namespace dozo
