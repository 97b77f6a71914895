#pragma once
// Data rows: the grid's view of one record of its storage, with its sequence number, colour and
// font, the filters that reject it, its Top-N flag and, with multi-values shown one per row, its
// clone rows. Also the tree of value combinations with which rows are made distinct.
#include <cstdint>
#include <memory>
#include <span>

#include "DozoTree.h"
#include "OB_CONSTS.h"

namespace dozo {

class TTreeVarTree;

// A value of one level of a distinct walk, with the values of the next column seen after it.
class TTreeVarNode : public TDozoNode {
 public:
  std::unique_ptr<TTreeVarTree> Next;
  void FreeData() override;
};

// One level of a tree of value combinations: one node per value of its column, each with the
// tree of the next column's values.
class TTreeVarTree : public TDozoTree {
 public:
  explicit TTreeVarTree(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TTreeVarNode* Add(const TDozoVariant& value) { return static_cast<TTreeVarNode*>(TDozoTree::Add(value)); }

  // Walks the levels with one value per column (types[i] is the value type of column i, the
  // type of the next level's tree) and adds what is missing; true when the combination is new.
  bool AddCombination(std::span<const TDozoVariant> values, std::span<const uint8_t> types);
};

}  // namespace dozo
