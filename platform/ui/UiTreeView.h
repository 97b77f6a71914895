#pragma once
// A tree view over QTreeWidget: nodes with a wide caption, an image and a selected image of the
// view's image list, and a pointer of the caller's; whole-row selection, hot tracking and a kept
// selection are options. A node may show its expand button before its children are read:
// expanding asks OnExpanding first, which may read them or refuse. A double click fires
// OnDblClick and then toggles the node. The nodes are our own objects (each mirrors one Qt item),
// so callers walk and compare them without touching Qt.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QIcon>

#include "RtlStrings.h"
#include "UiControls.h"
#include "UiImgList.h"

class QTreeWidgetItem;

namespace dozo {

class TTreeView;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  ~TTreeNode();

  const WideString& Text() const { return text_; }
  void SetText(const WideString& text);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  // Shown while the node is selected; -1: the node's image.
  int32_t SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int32_t index);
  // The caller's pointer; not owned.
  void* Data = nullptr;
  // Free for the caller (e.g. "children were read").
  int32_t StateIndex = -1;

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int index) const { return children_.at(size_t(index)).get(); }
  // Position among its siblings.
  int Index() const;
  // The expand button, also while the node has no children yet.
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool value);
  bool Expanded() const;
  // Asks OnExpanding; true when the node is expanded afterwards.
  bool Expand();
  void Collapse();
  bool Selected() const;
  TTreeView* TreeView() const { return tree_; }

 private:
  friend class TTreeView;
  TTreeNode(TTreeView* tree, TTreeNode* parent);
  // From now on Qt's tree owns the items of this node and its descendants.
  void Detach();
  TTreeView* tree_;
  TTreeNode* parent_;
  WideString text_;
  int32_t imageIndex_ = -1, selectedIndex_ = -1;
  bool hasChildren_ = false;
  std::unique_ptr<QTreeWidgetItem> ownedItem_;  // while not inserted in Qt's tree
  QTreeWidgetItem* item_ = nullptr;
  bool detached_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVExpandingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;

class TTreeView : public TWinControl {
  DOZO_CLASS(TTreeView, TWinControl)
 public:
  explicit TTreeView(TComponent* owner = nullptr);
  ~TTreeView() override;

  // ---- nodes --------------------------------------------------------------------------------
  // parent nullptr: at the top level.
  TTreeNode* AddChild(TTreeNode* parent, const WideString& text);
  TTreeNode* AddChildFirst(TTreeNode* parent, const WideString& text);
  TTreeNode* InsertChild(TTreeNode* parent, int index, const WideString& text);
  // Frees the node and everything under it.
  void Delete(TTreeNode* node);
  void Clear();
  int TopCount() const { return int(top_.size()); }
  TTreeNode* TopItem(int index) const { return top_.at(size_t(index)).get(); }
  bool Empty() const { return top_.empty(); }
  // Every node in tree order (parents before their children).
  std::vector<TTreeNode*> AllNodes() const;
  void FullExpand();
  // Changes made inside the bracket are shown once, at its end.
  void BeginUpdate();
  void EndUpdate();

  TTreeNode* Selected() const { return selected_; }
  // Selects the node (nullptr: none) and fires OnChange when the selection changed.
  void SetSelected(TTreeNode* node);
  void MakeVisible(TTreeNode* node);
  // What the user's double click on a node does (the same road as the mouse's).
  void DblClickNode(TTreeNode* node);

  // ---- options ------------------------------------------------------------------------------
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  bool ReadOnly = true;
  void SetRowSelect(bool value);
  void SetHotTrack(bool value);
  bool HotTrack() const { return hotTrack_; }
  // Keeps the selection drawn while the tree is not focused.
  void SetHideSelection(bool value);
  void SetBorder(bool value);
  int32_t Indent() const;
  void SetIndent(int32_t indent);

  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  // After a node was expanded or collapsed (the image handlers' moment).
  TTVExpandedEvent OnExpanded, OnCollapsed;

 private:
  friend class TTreeNode;
  TTreeNode* NodeOfItem(const QTreeWidgetItem* item) const;
  // A user's or a scripted expansion: asks OnExpanding and undoes a refused one.
  bool TryExpand(TTreeNode* node);
  // Follows Qt's current item: new icons for the old and new selection, then OnChange.
  void SelectionMoved(TTreeNode* node);
  void ApplyIcon(TTreeNode& node);
  void RefreshIcons();
  void MakeIcons();
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : top_; }
  void Collect(const std::vector<std::unique_ptr<TTreeNode>>& nodes, std::vector<TTreeNode*>& out) const;

  std::vector<std::unique_ptr<TTreeNode>> top_;
  TTreeNode* selected_ = nullptr;
  TCustomImageList* images_ = nullptr;
  TChangeLink imagesLink_;
  std::vector<QIcon> icons_;  // one per image of the list, made when the list changes
  bool hotTrack_ = false;
  bool expanding_ = false;
  int updates_ = 0;
};

}  // namespace dozo
