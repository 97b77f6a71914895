#pragma once
// The tree view over Qt's tree widget: nodes with a text, image and selected-image indexes, an
// expand button that may show before the children are read, and caller data. Expanding asks
// OnExpanding first (which may read the children and refuse); a double click fires OnDblClick
// and then toggles the node, as the platform's tree does.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiImgList.h"
#include "UiStdCtrls.h"

class QTreeWidgetItem;

namespace dozo {

class TTreeView;

class TTreeNode {
 public:
  const WideString& Text() const { return text_; }
  void SetText(const WideString& text);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  int32_t SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int32_t index);
  // The expand button, also while the node has no children yet.
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool value);
  bool Expanded() const;
  // Asks OnExpanding; true when the node is expanded afterwards.
  bool Expand();
  void Collapse();
  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int index) const { return children_.at(size_t(index)); }
  bool Selected() const;
  TTreeView* TreeView() const { return view_; }
  void* Data = nullptr;
  // Free for the owner (e.g. "children were read").
  int32_t StateIndex = -1;

 private:
  friend class TTreeView;
  TTreeNode(TTreeView* view, TTreeNode* parent, const WideString& text);
  void UpdateIcon();
  TTreeView* view_;
  TTreeNode* parent_;
  std::vector<TTreeNode*> children_;
  QTreeWidgetItem* item_ = nullptr;
  WideString text_;
  int32_t imageIndex_ = -1, selectedIndex_ = -1;
  bool hasChildren_ = false;
};

using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVExpandingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;

class TTreeView : public TActionControl {
  DOZO_CLASS(TTreeView, TActionControl)
 public:
  explicit TTreeView(TComponent* owner = nullptr);
  ~TTreeView() override;

  // A new last child of parent (nullptr: a root node).
  TTreeNode* AddChild(TTreeNode* parent, const WideString& text);
  void Clear();
  int RootCount() const { return int(roots_.size()); }
  TTreeNode* Root(int index) const { return roots_.at(size_t(index)); }
  // Every node, parents before their children.
  int NodeCount() const { return int(nodes_.size()); }
  bool Empty() const { return nodes_.empty(); }

  // Repaints wait for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  TTreeNode* Selected() const;
  // Selects the node (nullptr: none) and fires OnChange when the selection changed.
  void SetSelected(TTreeNode* node);
  // What a double click on the node does.
  void DblClickNode(TTreeNode* node);

  TCustomImageList* Images() const { return imagesLink_.Sender(); }
  void SetImages(TCustomImageList* images);
  int32_t Indent() const;
  void SetIndent(int32_t indent);

  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  // After a node was expanded or collapsed (the image handlers' moment).
  TTVExpandedEvent OnExpanded, OnCollapsed;

 private:
  friend class TTreeNode;
  TTreeNode* NodeOf(QTreeWidgetItem* item) const;
  // A user's or a scripted expansion: asks OnExpanding and undoes a refused one.
  bool TryExpand(TTreeNode* node);
  std::vector<std::unique_ptr<TTreeNode>> owned_;
  std::vector<TTreeNode*> nodes_, roots_;
  TTreeNode* lastSelected_ = nullptr;
  TChangeLink imagesLink_;
  int updateCount_ = 0;
  bool expanding_ = false;
};

}  // namespace dozo
