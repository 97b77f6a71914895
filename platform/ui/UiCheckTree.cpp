#include "UiCheckTree.h"

#include <algorithm>
#include <cstring>

#include "GuiCanvas.h"
#include "RtlExceptions.h"
#include "UiImgList.h"
#include "UiKeys.h"
#include "UiMenus.h"

namespace dozo {

DOZO_CLASS_IMPL(TCheckTree) {}

namespace {
constexpr int32_t kCheckSize = 13;
constexpr int32_t kButtonSize = 9;
constexpr int32_t kMargin = 4;
constexpr uint32_t kUpdateScrollMessage = WM_USER + 0x71;  // private message of the control
}  // namespace

TCheckTree::TCheckTree(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetOpaque(true);
  SetScrollBars(TScrollStyle::ssVertical);
}

TCheckTree::~TCheckTree() {
  destroying_ = true;
  Clear();
}

void TCheckTree::SetNodeDataSize(int32_t size) {
  if (size < 0) throw EInvalidOperation("Node data size cannot be negative");
  if (totalCount_ > 0 && size != dataSize_) throw EInvalidOperation("Node data size cannot change while the tree has nodes");
  dataSize_ = size;
}

void* TCheckTree::GetNodeData(const TCheckTreeNode* node) const {
  return node && dataSize_ > 0 ? node->data_.get() : nullptr;
}

std::vector<TCheckTreeNode*>& TCheckTree::ChildrenOf(const TCheckTreeNode* parent) {
  return parent ? const_cast<TCheckTreeNode*>(parent)->children_ : roots_;
}

const std::vector<TCheckTreeNode*>& TCheckTree::ChildrenOf(const TCheckTreeNode* parent) const {
  return parent ? parent->children_ : roots_;
}

TCheckTreeNode* TCheckTree::AddChild(TCheckTreeNode* parent) {
  auto* node = new TCheckTreeNode();
  if (dataSize_ > 0) {
    node->data_ = std::make_unique<uint8_t[]>(size_t(dataSize_));
    std::memset(node->data_.get(), 0, size_t(dataSize_));
  }
  auto& list = ChildrenOf(parent);
  node->parent_ = parent;
  node->index_ = list.size();
  list.push_back(node);
  ++totalCount_;
  StructureChanged();
  return node;
}

void TCheckTree::FreeNode(TCheckTreeNode* node) {
  for (TCheckTreeNode* child : node->children_) FreeNode(child);
  node->children_.clear();
  if (OnFreeNode) OnFreeNode(*this, node);
  if (focused_ == node) focused_ = nullptr;
  if (lastClicked_ == node) lastClicked_ = nullptr;
  --totalCount_;
  delete node;
}

void TCheckTree::Renumber(TCheckTreeNode* parent) {
  auto& list = ChildrenOf(parent);
  for (size_t i = 0; i < list.size(); ++i) list[i]->index_ = i;
}

void TCheckTree::DeleteNode(TCheckTreeNode* node) {
  if (!node) return;
  const bool hadFocus = focused_ != nullptr;
  TCheckTreeNode* parent = node->parent_;
  auto& list = ChildrenOf(parent);
  list.erase(list.begin() + ptrdiff_t(node->index_));
  Renumber(parent);
  FreeNode(node);
  if (hadFocus && !focused_ && !destroying_ && OnChange) OnChange(*this, nullptr);
  StructureChanged();
}

void TCheckTree::Clear() {
  const bool hadFocus = focused_ != nullptr;
  std::vector<TCheckTreeNode*> roots;
  roots.swap(roots_);
  for (TCheckTreeNode* node : roots) FreeNode(node);
  focused_ = nullptr;
  top_ = 0;
  if (hadFocus && !destroying_ && OnChange) OnChange(*this, nullptr);
  if (!destroying_) StructureChanged();
}

TCheckTreeNode* TCheckTree::GetFirstChild(const TCheckTreeNode* parent) const {
  const auto& list = ChildrenOf(parent);
  return list.empty() ? nullptr : list.front();
}

TCheckTreeNode* TCheckTree::GetLastChild(const TCheckTreeNode* parent) const {
  const auto& list = ChildrenOf(parent);
  return list.empty() ? nullptr : list.back();
}

TCheckTreeNode* TCheckTree::GetNextSibling(const TCheckTreeNode* node) const {
  if (!node) return nullptr;
  const auto& list = ChildrenOf(node->parent_);
  return node->index_ + 1 < list.size() ? list[node->index_ + 1] : nullptr;
}

TCheckTreeNode* TCheckTree::GetPreviousSibling(const TCheckTreeNode* node) const {
  if (!node || node->index_ == 0) return nullptr;
  return ChildrenOf(node->parent_)[node->index_ - 1];
}

int32_t TCheckTree::ChildCount(const TCheckTreeNode* parent) const { return int32_t(ChildrenOf(parent).size()); }

std::vector<TCheckTreeNode*> TCheckTree::AllNodes() const {
  std::vector<TCheckTreeNode*> out;
  out.reserve(size_t(totalCount_));
  std::vector<TCheckTreeNode*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    TCheckTreeNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
  }
  return out;
}

void TCheckTree::SetVisible(TCheckTreeNode* node, bool visible) {
  if (node->visible_ == visible) return;
  node->visible_ = visible;
  StructureChanged();
}

void TCheckTree::SetDisabled(TCheckTreeNode* node, bool disabled) {
  if (node->disabled_ == disabled) return;
  node->disabled_ = disabled;
  Invalidate();
}

void TCheckTree::SetCheckType(TCheckTreeNode* node, TCheckType type) {
  node->checkType_ = type;
  Invalidate();
}

void TCheckTree::SetCheckState(TCheckTreeNode* node, TCheckState state) {
  if (node->checkState_ == state) return;
  node->checkState_ = state;
  Invalidate();
}

void TCheckTree::SetExpanded(TCheckTreeNode* node, bool expanded) {
  if (node->expanded_ == expanded) return;
  node->expanded_ = expanded;
  StructureChanged();
}

void TCheckTree::FullExpand(TCheckTreeNode* node) { ExpandSubtrees(node, true); }

void TCheckTree::FullCollapse(TCheckTreeNode* node) { ExpandSubtrees(node, false); }

// The node and everything below it (all roots for none), in one structure change.
void TCheckTree::ExpandSubtrees(TCheckTreeNode* node, bool expanded) {
  std::vector<TCheckTreeNode*> stack;
  if (node) stack.push_back(node);
  else stack = roots_;
  while (!stack.empty()) {
    TCheckTreeNode* n = stack.back();
    stack.pop_back();
    n->expanded_ = expanded;
    stack.insert(stack.end(), n->children_.begin(), n->children_.end());
  }
  StructureChanged();
}

bool TCheckTree::IsShown(const TCheckTreeNode* node) const {
  if (!node || !node->visible_) return false;
  for (const TCheckTreeNode* p = node->parent_; p; p = p->parent_)
    if (!p->visible_ || !p->expanded_) return false;
  return true;
}

void TCheckTree::Sort(TCheckTreeNode* parent) {
  if (!OnCompareNodes) return;
  auto& list = ChildrenOf(parent);
  std::stable_sort(list.begin(), list.end(),
                   [this](TCheckTreeNode* a, TCheckTreeNode* b) { return OnCompareNodes(*this, a, b) < 0; });
  Renumber(parent);
  StructureChanged();
}

void TCheckTree::SetFocusedNode(TCheckTreeNode* node) {
  if (focused_ == node) return;
  focused_ = node;
  if (node && (options_ & cto::AutoExpand) && !node->children_.empty()) SetExpanded(node, true);
  if (node) ScrollIntoView(node);
  Invalidate();
  if (OnChange) OnChange(*this, node);
}

void TCheckTree::SetImages(TCustomImageList* images) {
  images_ = images;
  if (images_) nodeHeight_ = std::max<int32_t>(18, images_->Height() + 2);
  StructureChanged();
}

void TCheckTree::SetIndent(int32_t indent) {
  indent_ = std::max<int32_t>(0, indent);
  Invalidate();
}

void TCheckTree::SetOptions(uint32_t options) {
  options_ = options;
  Invalidate();
}

void TCheckTree::HeaderChanged() { StructureChanged(); }

int32_t TCheckTree::ColumnWidth() const {
  // The auto-size column takes what the other columns leave of the client width.
  if (header_.Columns.empty()) return ClientWidth();
  int32_t others = 0;
  for (size_t i = 0; i < header_.Columns.size(); ++i)
    if (int32_t(i) != header_.AutoSizeIndex) others += header_.Columns[i].Width;
  if (header_.AutoSizeIndex == 0 || (header_.AutoSizeIndex < 0 && header_.Columns.size() == 1))
    return std::max<int32_t>(0, ClientWidth() - others);
  return header_.Columns[0].Width;
}

int32_t TCheckTree::Level(const TCheckTreeNode* node) const {
  int32_t level = 0;
  for (const TCheckTreeNode* p = node->parent_; p; p = p->parent_) ++level;
  return level;
}

void TCheckTree::ShownRows(std::vector<TCheckTreeNode*>& rows) const {
  rows.clear();
  std::vector<TCheckTreeNode*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    TCheckTreeNode* n = stack.back();
    stack.pop_back();
    if (!n->visible_) continue;
    rows.push_back(n);
    if (n->expanded_) stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
  }
}

int32_t TCheckTree::RowsTop() const { return (header_.Options & cho::Visible) ? header_.Height : 0; }

void TCheckTree::StructureChanged() {
  if (destroying_) return;
  // Filling a tree adds nodes one by one; the scroll range is worked out once afterwards.
  if (!scrollPending_) scrollPending_ = PostMessage(kUpdateScrollMessage);
  if (!scrollPending_) UpdateScrollBar();
  Invalidate();
}

void TCheckTree::UpdateScrollBar() {
  scrollPending_ = false;
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  const int32_t total = int32_t(rows.size()) * nodeHeight_;
  const int32_t page = std::max<int32_t>(0, ClientHeight() - RowsTop());
  const int32_t maxTop = std::max<int32_t>(0, total - page);
  if (top_ > maxTop) top_ = maxTop;
  TScrollInfo info;
  info.fMask = sif::RANGE | sif::PAGE | sif::POS;
  info.nMin = 0;
  info.nMax = std::max<int32_t>(0, total - 1);
  info.nPage = uint32_t(page);
  info.nPos = top_;
  SetScrollInfo(sb::VERT, info);
}

void TCheckTree::SetTop(int32_t top) {
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  const int32_t page = std::max<int32_t>(0, ClientHeight() - RowsTop());
  const int32_t maxTop = std::max<int32_t>(0, int32_t(rows.size()) * nodeHeight_ - page);
  top = std::clamp<int32_t>(top, 0, maxTop);
  if (top == top_) return;
  top_ = top;
  UpdateScrollBar();
  Invalidate();
}

void TCheckTree::ScrollIntoView(const TCheckTreeNode* node) {
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  auto it = std::find(rows.begin(), rows.end(), node);
  if (it == rows.end()) return;
  const int32_t y = int32_t(it - rows.begin()) * nodeHeight_;
  const int32_t page = std::max<int32_t>(nodeHeight_, ClientHeight() - RowsTop());
  if (y < top_) SetTop(y);
  else if (y + nodeHeight_ > top_ + page) SetTop(y + nodeHeight_ - page);
}

void TCheckTree::ClientSizeChanged() {
  TCustomControl::ClientSizeChanged();
  UpdateScrollBar();
}

TRect TCheckTree::GetDisplayRect(const TCheckTreeNode* node) const {
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  auto it = std::find(rows.begin(), rows.end(), node);
  if (it == rows.end()) return {};
  const int32_t y = RowsTop() + int32_t(it - rows.begin()) * nodeHeight_ - top_;
  return TRect{0, y, ColumnWidth(), y + nodeHeight_};
}

// Row layout from the left: indent per level, the expand button's cell, the check box, the
// image, the text.
namespace {
struct TRowLayout {
  int32_t ButtonLeft, CheckLeft, ImageLeft, TextLeft;
};
}  // namespace

TRect TCheckTree::CheckBoxRect(const TCheckTreeNode* node) const {
  if (!node || node->checkType_ == TCheckType::ctNone || !(options_ & cto::CheckSupport)) return {};
  const TRect r = GetDisplayRect(node);
  if (r.Bottom == r.Top) return {};
  const int32_t left = kMargin + Level(node) * indent_ + indent_;
  const int32_t top = r.Top + (nodeHeight_ - kCheckSize) / 2;
  return TRect{left, top, left + kCheckSize, top + kCheckSize};
}

TCheckTreeNode* TCheckTree::GetNodeAt(int32_t x, int32_t y, TCheckTreeHitPart* part) const {
  if (part) *part = TCheckTreeHitPart::None;
  if (y < RowsTop()) return nullptr;
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  const int32_t row = (y - RowsTop() + top_) / nodeHeight_;
  if (row < 0 || row >= int32_t(rows.size())) return nullptr;
  TCheckTreeNode* node = rows[size_t(row)];
  if (part) {
    const int32_t buttonLeft = kMargin + Level(node) * indent_;
    int32_t x0 = buttonLeft + indent_;
    const bool hasCheck = node->checkType_ != TCheckType::ctNone && (options_ & cto::CheckSupport);
    const int32_t checkRight = hasCheck ? x0 + kCheckSize + 2 : x0;
    int32_t image = OnGetImageIndex && images_ ? const_cast<TCheckTree*>(this)->OnGetImageIndex(*const_cast<TCheckTree*>(this), node) : -1;
    const int32_t imageRight = image >= 0 ? checkRight + images_->Width() + 2 : checkRight;
    if (x < buttonLeft) *part = TCheckTreeHitPart::Indent;
    else if (x < x0) *part = node->children_.empty() ? TCheckTreeHitPart::Indent : TCheckTreeHitPart::Button;
    else if (x < checkRight) *part = TCheckTreeHitPart::CheckBox;
    else if (x < imageRight) *part = TCheckTreeHitPart::Image;
    else if (x < ColumnWidth()) *part = TCheckTreeHitPart::Label;
    else *part = TCheckTreeHitPart::Right;
  }
  return node;
}

void TCheckTree::Paint() {
  TCanvas& c = Canvas();
  c.SetFont(Font());
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  const int32_t width = ColumnWidth();
  if (header_.Options & cho::Visible) {
    TRect hr{0, 0, ClientWidth(), header_.Height};
    c.Brush().SetColor(clBtnFace);
    c.FillRect(hr);
    TRect edge = hr;
    DrawEdge(c, edge, bdr::RAISEDINNER, bf::RECT);
    if (!header_.Columns.empty()) {
      c.SetBkMode(TBkMode::bmTransparent);
      c.TextRect(TRect{2, 0, width, header_.Height}, 4, 2, header_.Columns[0].Text);
    }
  }
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  const int32_t first = top_ / nodeHeight_;
  for (int32_t i = std::max(0, first); i < int32_t(rows.size()); ++i) {
    const int32_t y = RowsTop() + i * nodeHeight_ - top_;
    if (y >= ClientHeight()) break;
    TCheckTreeNode* node = rows[size_t(i)];
    const int32_t level = Level(node);
    int32_t x = kMargin + level * indent_;
    if (!node->children_.empty()) {
      // The expand button: a small box with a minus when expanded, a plus when collapsed.
      const int32_t bx = x + (indent_ - kButtonSize) / 2, by = y + (nodeHeight_ - kButtonSize) / 2;
      c.Brush().SetColor(clWindow);
      c.Pen().SetColor(clGrayText);
      c.Rectangle(bx, by, bx + kButtonSize, by + kButtonSize);
      c.Pen().SetColor(clWindowText);
      c.MoveTo(bx + 2, by + kButtonSize / 2);
      c.LineTo(bx + kButtonSize - 2, by + kButtonSize / 2);
      if (!node->expanded_) {
        c.MoveTo(bx + kButtonSize / 2, by + 2);
        c.LineTo(bx + kButtonSize / 2, by + kButtonSize - 2);
      }
    }
    x += indent_;
    if (node->checkType_ != TCheckType::ctNone && (options_ & cto::CheckSupport)) {
      const int32_t cy = y + (nodeHeight_ - kCheckSize) / 2;
      uint32_t state = dfcs::BUTTONCHECK | dfcs::FLAT;
      if (node->checkState_ == TCheckState::csCheckedNormal) state |= dfcs::CHECKED;
      if (node->disabled_) state |= dfcs::INACTIVE;
      DrawFrameControl(c, TRect{x, cy, x + kCheckSize, cy + kCheckSize}, dfc::BUTTON, state);
      x += kCheckSize + 2;
    }
    const int32_t image = OnGetImageIndex && images_ ? OnGetImageIndex(*this, node) : -1;
    if (image >= 0) {
      images_->Draw(c, x, y + (nodeHeight_ - images_->Height()) / 2, image);
      x += images_->Width() + 2;
    }
    const WideString text = OnGetText ? OnGetText(*this, node) : WideString();
    const int32_t textWidth = c.TextWidth(text) + 4;
    const TRect textRect{x, y, std::min(width, x + textWidth), y + nodeHeight_};
    if (node == focused_) {
      c.Brush().SetColor(Focused() ? clHighlight : clBtnFace);
      c.FillRect(textRect);
      c.SetTextColor(Focused() ? clHighlightText : clWindowText);
    } else {
      c.SetTextColor(node->disabled_ ? clGrayText : Font().Color());
    }
    c.SetBkMode(TBkMode::bmTransparent);
    c.TextRect(textRect, x + 2, y + (nodeHeight_ - c.TextHeight(u"Ag")) / 2, text);
  }
}

void TCheckTree::UserToggle(TCheckTreeNode* node) {
  if (!node || node->disabled_ || node->checkType_ == TCheckType::ctNone || !(options_ & cto::CheckSupport)) return;
  node->checkState_ = node->checkState_ == TCheckState::csCheckedNormal ? TCheckState::csUncheckedNormal
                                                                        : TCheckState::csCheckedNormal;
  Invalidate();
  if (OnChecked) OnChecked(*this, node);
}

void TCheckTree::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (CanFocus() && !Focused()) SetFocus();
  TCheckTreeHitPart part;
  TCheckTreeNode* node = GetNodeAt(x, y, &part);
  lastClicked_ = node;
  if (button == mbLeft) {
    if (!node) return;
    if (part == TCheckTreeHitPart::Button) {
      SetExpanded(node, !node->expanded_);
      return;
    }
    if (part == TCheckTreeHitPart::CheckBox) {
      UserToggle(node);
      return;
    }
    SetFocusedNode(node);
  } else if (button == mbRight) {
    if (node && (options_ & cto::RightClickSelect)) SetFocusedNode(node);
    if (popup_) {
      const TPoint p = ClientToScreen(TPoint{x, y});
      popup_->SetPopupComponent(this);
      popup_->Popup(p.X, p.Y);
    }
  }
}

void TCheckTree::DblClick() {
  TCustomControl::DblClick();
  if (lastClicked_ && (options_ & cto::ToggleOnDblClick) && !lastClicked_->children_.empty())
    SetExpanded(lastClicked_, !lastClicked_->expanded_);
}

void TCheckTree::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  std::vector<TCheckTreeNode*> rows;
  ShownRows(rows);
  auto it = std::find(rows.begin(), rows.end(), focused_);
  const bool has = it != rows.end();
  switch (key) {
    case vk::SPACE:
      if (focused_) UserToggle(focused_);
      break;
    case vk::UP:
      if (has && it != rows.begin()) SetFocusedNode(*(it - 1));
      else if (!has && !rows.empty()) SetFocusedNode(rows.front());
      break;
    case vk::DOWN:
      if (has && it + 1 != rows.end()) SetFocusedNode(*(it + 1));
      else if (!has && !rows.empty()) SetFocusedNode(rows.front());
      break;
    case vk::HOME:
      if (!rows.empty()) SetFocusedNode(rows.front());
      break;
    case vk::END:
      if (!rows.empty()) SetFocusedNode(rows.back());
      break;
    case vk::LEFT:
      if (focused_) {
        if (focused_->expanded_ && !focused_->children_.empty()) SetExpanded(focused_, false);
        else if (focused_->parent_) SetFocusedNode(focused_->parent_);
      }
      break;
    case vk::RIGHT:
      if (focused_ && !focused_->children_.empty()) SetExpanded(focused_, true);
      break;
    default:
      return;
  }
}

bool TCheckTree::DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  SetTop(top_ - wheelDelta / 120 * 3 * nodeHeight_);
  return true;
}

void TCheckTree::WndProc(TMessage& message) {
  if (message.Msg == kUpdateScrollMessage) {
    scrollPending_ = false;
    UpdateScrollBar();
    return;
  }
  if (message.Msg == WM_VSCROLL) {
    const uint32_t code = uint32_t(message.WParam & 0xFFFF);
    const int32_t page = std::max<int32_t>(nodeHeight_, ClientHeight() - RowsTop());
    switch (code) {
      case sb::LINEUP: SetTop(top_ - nodeHeight_); break;
      case sb::LINEDOWN: SetTop(top_ + nodeHeight_); break;
      case sb::PAGEUP: SetTop(top_ - page); break;
      case sb::PAGEDOWN: SetTop(top_ + page); break;
      case sb::TOP: SetTop(0); break;
      case sb::BOTTOM: SetTop(INT32_MAX / 2); break;
      case sb::THUMBPOSITION:
      case sb::THUMBTRACK: {
        TScrollInfo info;
        info.fMask = sif::TRACKPOS;
        if (GetScrollInfo(sb::VERT, info)) SetTop(info.nTrackPos);
        break;
      }
      default: break;
    }
    message.Result = 0;
    return;
  }
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = dlgc::WANTARROWS;
    return;
  }
  TCustomControl::WndProc(message);
}

}  // namespace dozo
