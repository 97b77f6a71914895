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

class TLazyTreeView;

class TLazyTreeNode {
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
  TLazyTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TLazyTreeNode* Item(int index) const { return children_.at(size_t(index)); }
  bool Selected() const;
  TLazyTreeView* TreeView() const { return view_; }
  void* Data = nullptr;
  // Free for the owner (e.g. "children were read").
  int32_t StateIndex = -1;

 private:
  friend class TLazyTreeView;
  TLazyTreeNode(TLazyTreeView* view, TLazyTreeNode* parent, const WideString& text);
  void UpdateIcon();
  TLazyTreeView* view_;
  TLazyTreeNode* parent_;
  std::vector<TLazyTreeNode*> children_;
  QTreeWidgetItem* item_ = nullptr;
  WideString text_;
  int32_t imageIndex_ = -1, selectedIndex_ = -1;
  bool hasChildren_ = false;
};

using TLazyTVChangedEvent = std::function<void(TObject* sender, TLazyTreeNode* node)>;
using TLazyTVExpandingEvent = std::function<void(TObject* sender, TLazyTreeNode* node, bool& allowExpansion)>;
using TLazyTVExpandedEvent = std::function<void(TObject* sender, TLazyTreeNode* node)>;

class TLazyTreeView : public TActionControl {
  DOZO_CLASS(TLazyTreeView, TActionControl)
 public:
  explicit TLazyTreeView(TComponent* owner = nullptr);
  ~TLazyTreeView() override;

  // A new last child of parent (nullptr: a root node).
  TLazyTreeNode* AddChild(TLazyTreeNode* parent, const WideString& text);
  void Clear();
  int RootCount() const { return int(roots_.size()); }
  TLazyTreeNode* Root(int index) const { return roots_.at(size_t(index)); }
  // Every node, parents before their children.
  int NodeCount() const { return int(nodes_.size()); }
  bool Empty() const { return nodes_.empty(); }

  // Repaints wait for the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  TLazyTreeNode* Selected() const;
  // Selects the node (nullptr: none) and fires OnChange when the selection changed.
  void SetSelected(TLazyTreeNode* node);
  // What a double click on the node does.
  void DblClickNode(TLazyTreeNode* node);

  TCustomImageList* Images() const { return imagesLink_.Sender(); }
  void SetImages(TCustomImageList* images);
  int32_t Indent() const;
  void SetIndent(int32_t indent);

  TLazyTVChangedEvent OnChange;
  TLazyTVExpandingEvent OnExpanding;
  // After a node was expanded or collapsed (the image handlers' moment).
  TLazyTVExpandedEvent OnExpanded, OnCollapsed;

 private:
  friend class TLazyTreeNode;
  TLazyTreeNode* NodeOf(QTreeWidgetItem* item) const;
  // A user's or a scripted expansion: asks OnExpanding and undoes a refused one.
  bool TryExpand(TLazyTreeNode* node);
  std::vector<std::unique_ptr<TLazyTreeNode>> owned_;
  std::vector<TLazyTreeNode*> nodes_, roots_;
  TLazyTreeNode* lastSelected_ = nullptr;
  TChangeLink imagesLink_;
  int updateCount_ = 0;
  bool expanding_ = false;
};

}  // namespace dozo
