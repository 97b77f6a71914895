#pragma once
// A painted tree of nodes with check boxes. Each node carries a fixed number of bytes of caller
// data; what a node shows (text, image) and how two nodes order come from hooks, so the tree
// keeps no texts of its own. Nodes can be hidden (not shown, still walked) and disabled (their
// check box cannot be toggled by the user). The user toggles a check box with a click on it or
// the space bar; only those toggles raise OnChecked, a state set through the API raises nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiControls.h"

namespace dozo {

class TCustomImageList;
class TPopupMenu;
class TCheckTree;

enum class TCheckType : uint8_t { ctNone, ctCheckBox };
enum class TCheckState : uint8_t { csUncheckedNormal, csCheckedNormal };

// One node. Its fields are the tree's business; callers use the tree's operations.
class TCheckTreeNode {
 public:
  TCheckTreeNode(const TCheckTreeNode&) = delete;
  TCheckTreeNode& operator=(const TCheckTreeNode&) = delete;

 private:
  friend class TCheckTree;
  TCheckTreeNode() = default;
  TCheckTreeNode* parent_ = nullptr;
  std::vector<TCheckTreeNode*> children_;  // owned
  size_t index_ = 0;                       // place among the parent's children
  std::unique_ptr<uint8_t[]> data_;
  TCheckType checkType_ = TCheckType::ctNone;
  TCheckState checkState_ = TCheckState::csUncheckedNormal;
  bool visible_ = true, disabled_ = false, expanded_ = false;
};

// Behaviour switches of the tree (bits of TCheckTree::Options).
namespace cto {
constexpr uint32_t CheckSupport = 0x1,       // check boxes are shown and can be toggled
    RightClickSelect = 0x2,                  // a right click focuses the node under the mouse
    ToggleOnDblClick = 0x4,                  // a double click expands or collapses
    AutoExpand = 0x8,                        // focusing a node expands it
    FullRepaintOnResize = 0x10, WheelPanning = 0x20, InitOnSave = 0x40, AutoTristateTracking = 0x80,
    AutoScrollOnExpand = 0x100, AutoDropExpand = 0x200, AutoDeleteMovedNodes = 0x400,
    AcceptDrop = 0x800;  // kept for the callers that set it; dropping is not supported
}  // namespace cto

// Header switches (bits of TCheckTreeHeader::Options).
namespace cho {
constexpr uint32_t Visible = 0x1, ColumnResize = 0x2, Drag = 0x4, AutoResize = 0x8;
}

struct TCheckTreeColumn {
  WideString Text;
  int32_t Width = 200;
};

struct TCheckTreeHeader {
  std::vector<TCheckTreeColumn> Columns;
  // The column that takes the width the others leave (with AutoResize); -1 none.
  int32_t AutoSizeIndex = -1;
  uint32_t Options = 0;
  int32_t Height = 18;
};

// Where a client point lies on a node.
enum class TCheckTreeHitPart { None, Indent, Button, CheckBox, Image, Label, Right };

class TCheckTree : public TCustomControl {
  DOZO_CLASS(TCheckTree, TCustomControl)
 public:
  explicit TCheckTree(TComponent* owner = nullptr);
  ~TCheckTree() override;

  // Bytes of caller data per node, zeroed when the node is made. Changing it with nodes
  // present raises EInvalidOperation.
  int32_t NodeDataSize() const { return dataSize_; }
  void SetNodeDataSize(int32_t size);
  void* GetNodeData(const TCheckTreeNode* node) const;

  // ---- structure ------------------------------------------------------------------------------
  // Appends a child (nullptr parent: a top-level node).
  TCheckTreeNode* AddChild(TCheckTreeNode* parent);
  // Deletes the node and its children (OnFreeNode runs for each, children first).
  void DeleteNode(TCheckTreeNode* node);
  // Deletes every node.
  void Clear();
  // Deleting everything while the tree is being destroyed.
  bool Destroying() const { return destroying_; }

  // nullptr parent: the top level.
  TCheckTreeNode* GetFirstChild(const TCheckTreeNode* parent) const;
  TCheckTreeNode* GetLastChild(const TCheckTreeNode* parent) const;
  TCheckTreeNode* GetNextSibling(const TCheckTreeNode* node) const;
  TCheckTreeNode* GetPreviousSibling(const TCheckTreeNode* node) const;
  // nullptr for a top-level node.
  TCheckTreeNode* NodeParent(const TCheckTreeNode* node) const { return node ? node->parent_ : nullptr; }
  int32_t ChildCount(const TCheckTreeNode* parent) const;
  // Every node in pre-order (the whole tree), for walks.
  std::vector<TCheckTreeNode*> AllNodes() const;
  int32_t TotalCount() const { return totalCount_; }

  // ---- node state ----------------------------------------------------------------------------
  bool IsVisible(const TCheckTreeNode* node) const { return node->visible_; }
  void SetVisible(TCheckTreeNode* node, bool visible);
  bool IsDisabled(const TCheckTreeNode* node) const { return node->disabled_; }
  void SetDisabled(TCheckTreeNode* node, bool disabled);
  TCheckType CheckType(const TCheckTreeNode* node) const { return node->checkType_; }
  void SetCheckType(TCheckTreeNode* node, TCheckType type);
  TCheckState CheckState(const TCheckTreeNode* node) const { return node->checkState_; }
  bool Checked(const TCheckTreeNode* node) const { return node->checkState_ == TCheckState::csCheckedNormal; }
  // Sets the state without raising OnChecked (what code does; the user's toggles raise it).
  void SetCheckState(TCheckTreeNode* node, TCheckState state);
  void SetChecked(TCheckTreeNode* node, bool checked) {
    SetCheckState(node, checked ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal);
  }
  bool Expanded(const TCheckTreeNode* node) const { return node->expanded_; }
  void SetExpanded(TCheckTreeNode* node, bool expanded);
  // The node and everything below it (nullptr: the whole tree).
  void FullExpand(TCheckTreeNode* node = nullptr);
  void FullCollapse(TCheckTreeNode* node = nullptr);
  // Visible with every ancestor visible and expanded.
  bool IsShown(const TCheckTreeNode* node) const;

  // Sorts the children of parent (nullptr: the top level) by OnCompareNodes (stable).
  void Sort(TCheckTreeNode* parent);

  // ---- focus ----------------------------------------------------------------------------------
  TCheckTreeNode* FocusedNode() const { return focused_; }
  // Focuses (and selects) the node; OnChange runs when the focus changed.
  void SetFocusedNode(TCheckTreeNode* node);

  // ---- look -----------------------------------------------------------------------------------
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  int32_t Indent() const { return indent_; }
  void SetIndent(int32_t indent);
  int32_t NodeHeight() const { return nodeHeight_; }
  uint32_t Options() const { return options_; }
  void SetOptions(uint32_t options);
  TCheckTreeHeader& Header() { return header_; }
  // Re-reads the header (after changing Header()).
  void HeaderChanged();
  TPopupMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(TPopupMenu* menu) { popup_ = menu; }

  // ---- geometry -------------------------------------------------------------------------------
  // The row rectangle of a shown node (empty when not shown).
  TRect GetDisplayRect(const TCheckTreeNode* node) const;
  // The shown node at a client point, or nullptr; part tells where on it.
  TCheckTreeNode* GetNodeAt(int32_t x, int32_t y, TCheckTreeHitPart* part = nullptr) const;
  // The rectangle of a node's check box (empty when it has none or is not shown).
  TRect CheckBoxRect(const TCheckTreeNode* node) const;
  // Scrolls so the node's row is inside the client area.
  void ScrollIntoView(const TCheckTreeNode* node);
  int32_t TopOffset() const { return top_; }

  // ---- hooks ----------------------------------------------------------------------------------
  std::function<WideString(TCheckTree& sender, TCheckTreeNode* node)> OnGetText;
  std::function<int32_t(TCheckTree& sender, TCheckTreeNode* node)> OnGetImageIndex;  // -1 none
  std::function<int32_t(TCheckTree& sender, TCheckTreeNode* a, TCheckTreeNode* b)> OnCompareNodes;
  std::function<void(TCheckTree& sender, TCheckTreeNode* node)> OnFreeNode;
  // After the user toggled a node's check box.
  std::function<void(TCheckTree& sender, TCheckTreeNode* node)> OnChecked;
  // After the focused node changed (nullptr: none).
  std::function<void(TCheckTree& sender, TCheckTreeNode* node)> OnChange;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void DblClick() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos) override;
  void WndProc(TMessage& message) override;
  void ClientSizeChanged() override;
  // A toggle by the user; disabled nodes and nodes without a check box do nothing.
  void UserToggle(TCheckTreeNode* node);

 private:
  void FreeNode(TCheckTreeNode* node);
  void Renumber(TCheckTreeNode* parent);
  std::vector<TCheckTreeNode*>& ChildrenOf(const TCheckTreeNode* parent);
  const std::vector<TCheckTreeNode*>& ChildrenOf(const TCheckTreeNode* parent) const;
  void ShownRows(std::vector<TCheckTreeNode*>& rows) const;
  void ExpandSubtrees(TCheckTreeNode* node, bool expanded);
  int32_t Level(const TCheckTreeNode* node) const;
  int32_t RowsTop() const;
  void StructureChanged();
  void UpdateScrollBar();
  void SetTop(int32_t top);
  int32_t ColumnWidth() const;

  int32_t dataSize_ = 0;
  std::vector<TCheckTreeNode*> roots_;
  int32_t totalCount_ = 0;
  TCheckTreeNode* focused_ = nullptr;
  TCheckTreeNode* lastClicked_ = nullptr;
  TCustomImageList* images_ = nullptr;
  TPopupMenu* popup_ = nullptr;
  int32_t indent_ = 18, nodeHeight_ = 18, top_ = 0;
  uint32_t options_ = cto::CheckSupport | cto::ToggleOnDblClick;
  TCheckTreeHeader header_;
  bool destroying_ = false;
  bool scrollPending_ = false;  // a scroll-bar update is queued
};

}  // namespace dozo
