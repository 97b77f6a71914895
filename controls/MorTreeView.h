#pragma once
// The tree of the analysis panels: items drawn as rounded, optionally gradient-filled boxes with
// per-state styles (normal, selected, hot), a popup button at the right end of each item, hints
// for clipped texts, hot tracking and check boxes with a three-state cycle. It runs over a Qt
// tree widget whose item delegate paints through our canvas.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "UiControls.h"
#include "UiImgList.h"

class QObject;
class QTreeWidget;
class QTreeWidgetItem;

namespace dozo {

enum class TGradientDirection { gdVertical, gdHorizontal };
using enum TGradientDirection;

// Four numbers with the defaults they started from; every change is reported.
class TMorPersistentRect {
 public:
  TMorPersistentRect(int32_t l, int32_t t, int32_t r, int32_t b) : v_{l, t, r, b}, d_{l, t, r, b} {}
  int32_t Left() const { return v_[0]; }
  int32_t Top() const { return v_[1]; }
  int32_t Right() const { return v_[2]; }
  int32_t Bottom() const { return v_[3]; }
  void SetLeft(int32_t v) { Set(0, v); }
  void SetTop(int32_t v) { Set(1, v); }
  void SetRight(int32_t v) { Set(2, v); }
  void SetBottom(int32_t v) { Set(3, v); }
  // Whether a value differs from its default (only those are stored).
  bool IsStored(int which) const { return v_[which] != d_[which]; }
  void Assign(const TMorPersistentRect& s);
  std::function<void()> OnChange;

 private:
  void Set(int i, int32_t v);
  int32_t v_[4], d_[4];
};

class TMorTreeItemStyle {
 public:
  TMorTreeItemStyle();
  TColor BgColor() const { return bgColor_; }
  void SetBgColor(TColor c);
  TColor BgColorEnd() const { return bgColorEnd_; }
  void SetBgColorEnd(TColor c);
  TGradientDirection BgGradientDirection() const { return direction_; }
  void SetBgGradientDirection(TGradientDirection d);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  TPen& RectStyle() { return pen_; }
  const TPen& RectStyle() const { return pen_; }
  void Assign(const TMorTreeItemStyle& s);
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  TColor bgColor_ = clWindow, bgColorEnd_ = clNone;
  TGradientDirection direction_ = gdVertical;
  TFont font_;
  TPen pen_;
};

class TMorTreeNode;
class TMorTreeView;

class TMorTreeOptions {
 public:
  explicit TMorTreeOptions(TMorTreeView* tree);
  bool DelayedEditing = true;
  int32_t ItemEditorXOffset = 0, ItemEditorYOffset = 0;
  bool EnableUnicode = true;
  TCustomImageList* PopupButtons() const { return popupButtons_; }
  void SetPopupButtons(TCustomImageList* list);
  bool PopupButtonsVisible() const { return popupButtonsVisible_; }
  void SetPopupButtonsVisible(bool v);
  // The image list's width when one is set (then it cannot be set).
  int32_t PopupButtonWidth() const;
  void SetPopupButtonWidth(int32_t w);
  int32_t ItemCornerRoundingX() const { return radiusX_; }
  int32_t ItemCornerRoundingY() const { return radiusY_; }
  // Negative values are ignored; automatic mode holds while both equal the automatic value.
  void SetItemCornerRoundingX(int32_t v) { SetRadius(radiusX_, v); }
  void SetItemCornerRoundingY(int32_t v) { SetRadius(radiusY_, v); }
  bool AutoRounding() const { return autoRounding_; }
  TMorPersistentRect ItemSpacingOuter{0, 2, 2, 1};
  TMorPersistentRect ItemSpacingText{3, 3, 0, 2};
  TMorTreeItemStyle ItemStyle, ItemStyleFocused, ItemStyleHot;
  std::function<void(TObject* sender, TMorTreeNode* node)> OnPopupButtonClick;
  std::function<void(TObject* sender, TMorTreeNode* node, int& index)> OnGetPopupButtonIndex;
  std::function<void(TObject* sender, TMorTreeNode* node, TRect rect)> OnPopupButtonDraw;
  void Assign(const TMorTreeOptions& s);

 private:
  friend class TMorTreeView;
  void SetRadius(int32_t& r, int32_t v);
  int32_t AutoRadius() const;
  TMorTreeView* tree_;
  TCustomImageList* popupButtons_ = nullptr;
  bool popupButtonsVisible_ = false;
  int32_t popupButtonWidth_ = 16;
  int32_t radiusX_ = 0, radiusY_ = 0;
  bool autoRounding_ = true;
};

class TMorTreeNode {
 public:
  const WideString& Text() const { return text_; }
  void SetText(const WideString& t);
  void* Data = nullptr;
  TMorTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TMorTreeNode* Item(int i) const { return children_.at(size_t(i)).get(); }
  // The check state: 0 none, 1 unchecked, 2 checked, 3 partly checked.
  int CheckState() const { return stateIndex_ < 0 ? 0 : stateIndex_ % 4; }
  // The state image: check state + 4 while the tree is disabled, + 8 under the mouse.
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int i);
  bool Selected() const;
  TMorTreeView* Tree() const { return tree_; }
  QTreeWidgetItem* Item() const { return item_; }

 private:
  friend class TMorTreeView;
  TMorTreeView* tree_ = nullptr;
  TMorTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<TMorTreeNode>> children_;
  WideString text_;
  int stateIndex_ = -1;
  QTreeWidgetItem* item_ = nullptr;
};

// The kind of look an item is drawn with.
enum class TMorItemState { isNormal, isSelected, isHot };

class TMorTreeView : public TWinControl {
  DOZO_CLASS(TMorTreeView, TWinControl)
 public:
  explicit TMorTreeView(TComponent* owner = nullptr);
  ~TMorTreeView() override;

  TMorTreeOptions& Options() { return *options_; }
  // Nodes: parent nullptr adds at the root.
  TMorTreeNode* AddChild(TMorTreeNode* parent, const WideString& text, void* data = nullptr);
  void DeleteNode(TMorTreeNode* node);
  int RootCount() const { return int(roots_.size()); }
  TMorTreeNode* Root(int i) const { return roots_.at(size_t(i)).get(); }
  TMorTreeNode* Selected() const;
  void Select(TMorTreeNode* node);
  void Expand(TMorTreeNode* node);

  bool AllowGrayed = false, AutoUpdateChecks = false, ReadOnly = true;
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool v);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);
  bool ToolTips() const { return toolTips_; }
  void SetToolTips(bool v);
  std::function<void(TObject* sender, TMorTreeNode* node)> OnCheckClick;

  // The row height from the item font and spacings (even).
  int32_t ItemHeight() const { return itemHeight_; }
  void Relayout();
  // Item, popup button and text rectangles of a node from its row rectangle (client coordinates).
  TRect ItemRectOf(const TRect& row) const;
  TRect ButtonRect(const TRect& itemRect) const;
  TRect TextRect(const TRect& itemRect) const;
  // The node's row in client coordinates; empty when it is not shown.
  TRect RowRect(TMorTreeNode* node) const;
  TMorTreeNode* NodeAt(TPoint client) const;
  int PopupButtonIndex(TMorTreeNode* node);
  // The check cycle of one click, with the automatic update of children and parents.
  void CheckClick(TMorTreeNode* node);
  TMorTreeNode* HotNode() const { return hotNode_; }
  void SetHotNode(TMorTreeNode* node);
  TMorTreeNode* HotCheckNode() const { return hotCheckNode_; }
  void SetHotCheckNode(TMorTreeNode* node);
  // Whether a node's text needs a hint: its text rectangle is narrower than the text.
  bool NeedsHint(TMorTreeNode* node, const TRect& textRect) const;
  TMorTreeNode* HintNode() const { return hintNode_; }
  const WideString& HintShown() const { return hintText_; }
  // What the mouse does over the tree (client coordinates).
  void MouseOver(TPoint client);
  void MouseGone();
  void MouseClick(TPoint client);

  // Draws one item into canvas in the given row.
  void DrawItem(TCanvas& canvas, TMorTreeNode* node, const TRect& row, TMorItemState state, bool enabled);
  // A 256-band gradient from one colour to another over rect.
  static void GradientFill(TCanvas& canvas, const TRect& rect, TColor from, TColor to, TGradientDirection dir);

  QTreeWidget* TreeWidget() const;
  void RepaintNode(TMorTreeNode* node);

 protected:
  void EnabledChanged() override;
  void KeyPress(char16_t& key) override;

 public:
  // The tree's viewport events (mouse and leave), before the tree widget sees them.
  void ViewportEvent(QEvent* event);

 private:
  void InitNode(TMorTreeNode* node);
  void ForEach(const std::function<void(TMorTreeNode*)>& fn);
  int32_t CheckOffset(TMorTreeNode* node) const;
  std::unique_ptr<TMorTreeOptions> options_;
  std::vector<std::unique_ptr<TMorTreeNode>> roots_;
  int32_t itemHeight_ = 22;
  bool checkBoxes_ = false, hotTrack_ = true, toolTips_ = true;
  TMorTreeNode *hotNode_ = nullptr, *hotCheckNode_ = nullptr, *hintNode_ = nullptr;
  WideString hintText_;
  std::unique_ptr<QObject> viewportFilter_;
};

}  // namespace dozo
