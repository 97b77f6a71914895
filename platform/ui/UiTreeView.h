#pragma once
// A tree view over QTreeWidget: nodes with a wide caption, an image of the view's image list and
// a pointer of the caller's; whole-row selection, hot tracking and a kept selection are options.
// The nodes are our own objects (each mirrors one Qt item), so callers walk and compare them
// without touching Qt.
#include <cstdint>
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
  // The caller's pointer; not owned.
  void* Data = nullptr;

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int index) const { return children_.at(size_t(index)).get(); }
  // Position among its siblings.
  int Index() const;
  bool Expanded() const;
  void SetExpanded(bool value);
  TTreeView* Owner() const { return tree_; }

 private:
  friend class TTreeView;
  TTreeNode(TTreeView* tree, TTreeNode* parent);
  // From now on Qt's tree owns the items of this node and its descendants.
  void Detach();
  TTreeView* tree_;
  TTreeNode* parent_;
  WideString text_;
  int32_t imageIndex_ = -1;
  std::unique_ptr<QTreeWidgetItem> ownedItem_;  // while not inserted in Qt's tree
  QTreeWidgetItem* item_ = nullptr;
  bool detached_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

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
  // Every node in tree order (parents before their children).
  std::vector<TTreeNode*> AllNodes() const;
  void FullExpand();
  // Changes made inside the bracket are shown once, at its end.
  void BeginUpdate();
  void EndUpdate();

  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* node);
  void MakeVisible(TTreeNode* node);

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

  TNotifyEvent OnChange;

  // Stands in for the user's double click on a node (the same road as the mouse's).
  void DoubleClickNode(TTreeNode* node);

 private:
  friend class TTreeNode;
  TTreeNode* NodeOfItem(const QTreeWidgetItem* item) const;
  void ApplyIcon(TTreeNode& node);
  void RefreshIcons();
  void MakeIcons();
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : top_; }
  void Collect(const std::vector<std::unique_ptr<TTreeNode>>& nodes, std::vector<TTreeNode*>& out) const;

  std::vector<std::unique_ptr<TTreeNode>> top_;
  TCustomImageList* images_ = nullptr;
  TChangeLink imagesLink_;
  std::vector<QIcon> icons_;  // one per image of the list, made when the list changes
  bool hotTrack_ = false;
  int updates_ = 0;
};

}  // namespace dozo
