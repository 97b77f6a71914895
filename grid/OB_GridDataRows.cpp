#include "OB_GridDataRows.h"

namespace dozo {

void TTreeVarNode::FreeData() {
  Next.reset();
  TDozoNode::FreeData();
}

TTreeVarTree::TTreeVarTree(uint8_t valueType) : TDozoTree(valueType) { SetNodeClass(NodeClassOf<TTreeVarNode>()); }

std::unique_ptr<TAVLTree> TTreeVarTree::CreateNew() const { return std::make_unique<TTreeVarTree>(ValueType()); }

bool TTreeVarTree::AddCombination(std::span<const TDozoVariant> values, std::span<const uint8_t> types) {
  TTreeVarTree* level = this;
  bool added = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const int32_t before = level->Count();
    TTreeVarNode* node = level->Add(values[i]);
    const bool isNew = level->Count() != before;
    added = added || isNew;
    if (i + 1 == values.size()) break;
    if (!node->Next) node->Next = std::make_unique<TTreeVarTree>(i + 1 < types.size() ? types[i + 1] : values[i + 1].DataType);
    level = node->Next.get();
  }
  return added;
}

}  // namespace dozo
