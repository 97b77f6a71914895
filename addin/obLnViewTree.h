#pragma once
// A tree of typed nodes grouped into branches, one branch per view: the first branch is the base
// view, every further one a linked view. Each branch has a "View Columns" and a "Fields" group
// whose children are the view's columns and further document fields. No check logic here; the
// check tree (obLnCheckTree.h) adds it.
#include <cstdint>
#include <memory>
#include <vector>

#include "RtlStrings.h"
#include "UiCheckTree.h"

namespace dozo {

enum class TLnNodeKind : uint8_t {
  lnkBaseView,    // branch header of the base view
  lnkLinkedView,  // branch header of a linked view
  lnkColumns,     // group of view columns
  lnkFields,      // group of further document fields
  lnkLoading,     // placeholder
  lnkColumn,      // one view column
  lnkField,       // one document field
  lnkSelectAll,   // first child of a group in a check tree
};

// The data object of a column or field node.
class TsfData {
 public:
  virtual ~TsfData() = default;
  virtual WideString GetName() const = 0;
  virtual void SetName(const WideString&) {}
  virtual WideString GetCaption() const = 0;
  virtual void SetCaption(const WideString&) {}
  virtual WideString GetDataType() const { return {}; }
  virtual void SetDataType(const WideString&) {}
  virtual WideString GetTypeName() const { return {}; }
  virtual void SetTypeName(const WideString&) {}
};

// What every node carries: its kind and its data object (owned by the node; may be null).
struct TLnNodeData {
  TLnNodeKind Kind;
  TsfData* Data;
};

class TobLnViewTree;

class TobLnViewBranch {
 public:
  // Makes the group nodes (under a new header when withHeader). The tree's branch list owns
  // branches: make them with TobLnViewTree::NewBranch (the tree's class) or AdoptBranch.
  TobLnViewBranch(TobLnViewTree& tree, bool withHeader);
  virtual ~TobLnViewBranch();
  TobLnViewBranch(const TobLnViewBranch&) = delete;
  TobLnViewBranch& operator=(const TobLnViewBranch&) = delete;

  TobLnViewTree& Tree() const { return tree_; }
  TCheckTreeNode* Header() const { return header_; }
  TCheckTreeNode* ColumnsNode() const { return columnsNode_; }
  TCheckTreeNode* FieldsNode() const { return fieldsNode_; }

  // A branch of the same class in target with copies of the column and field nodes (check
  // state and data through the target tree's CopyNodeData).
  virtual TobLnViewBranch* CloneInto(TobLnViewTree& target) const;
  // A new branch of this branch's class in target (not yet in its list).
  virtual std::unique_ptr<TobLnViewBranch> NewOfSameClass(TobLnViewTree& target, bool withHeader) const;
  // The first column, then field, whose data name equals name exactly; null when none.
  TCheckTreeNode* FindNodeByName(const WideString& name) const;

 protected:
  TobLnViewTree& tree_;
  TCheckTreeNode* header_ = nullptr;
  TCheckTreeNode* columnsNode_ = nullptr;
  TCheckTreeNode* fieldsNode_ = nullptr;
};

class TobLnViewTree : public TCheckTree {
  DOZO_CLASS(TobLnViewTree, TCheckTree)
 public:
  explicit TobLnViewTree(TComponent* owner = nullptr);
  ~TobLnViewTree() override;

  virtual void CopyNodeData(TCheckTreeNode* target, TCheckTreeNode* source);
  // Appends a child of the kind (null parent: the top level) with no data object.
  virtual TCheckTreeNode* AddNode(TCheckTreeNode* parent, TLnNodeKind kind);
  // A new branch of the tree's branch class, added to the list.
  virtual TobLnViewBranch* NewBranch(bool withHeader);
  // Appends a branch to the list; returns it.
  TobLnViewBranch* AdoptBranch(std::unique_ptr<TobLnViewBranch> branch);

  // Empties the branch list (their nodes go), then the tree.
  void ClearAll();
  int BranchCount() const { return int(branches_.size()); }
  TobLnViewBranch* Branch(int index) const;
  // Deletes a branch (and its nodes).
  void RemoveBranch(TobLnViewBranch* branch);
  // The branch whose header is node, or null.
  TobLnViewBranch* BranchOfHeader(const TCheckTreeNode* node) const;
  // The branch a node lies in, or null.
  TobLnViewBranch* BranchOfNode(const TCheckTreeNode* node) const;

  TLnNodeKind NodeKind(const TCheckTreeNode* node) const;
  // The data object of a node, or null.
  TsfData* NodeData(const TCheckTreeNode* node) const;
  bool TreeDestroying() const { return destroying_; }

  // The text, image index and order of nodes (what the tree shows).
  virtual WideString GetNodeText(TCheckTreeNode* node);
  virtual int32_t GetNodeImage(TCheckTreeNode* node);
  int32_t CompareNodes(TCheckTreeNode* a, TCheckTreeNode* b);

 protected:
  // The text of a branch header: empty in a plain tree.
  virtual WideString BranchCaption(const TobLnViewBranch&) const { return {}; }
  void SetNodeDataObject(TCheckTreeNode* node, TsfData* data);

 private:
  friend class TobLnViewBranch;
  std::vector<std::unique_ptr<TobLnViewBranch>> branches_;
  bool destroying_ = false;
};

}  // namespace dozo
