#include "MorTreeView.h"

#include <QObject>

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "GuiRegion.h"
#include "GuiText.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorTreeView) {}

namespace {
constexpr int32_t kCheckWidth = 16;
constexpr int kNodeRole = Qt::UserRole + 1;
}  // namespace

// ---- rect and styles ---------------------------------------------------------------------------

void TMorPersistentRect::Set(int i, int32_t v) {
  if (v_[i] == v) return;
  v_[i] = v;
  if (OnChange) OnChange();
}

void TMorPersistentRect::Assign(const TMorPersistentRect& s) {
  std::copy(std::begin(s.v_), std::end(s.v_), v_);
  std::copy(std::begin(s.d_), std::end(s.d_), d_);
  if (OnChange) OnChange();
}

TMorTreeItemStyle::TMorTreeItemStyle() {
  font_.OnChange = [this] { Changed(); };
  pen_.OnChange = [this] { Changed(); };
}

void TMorTreeItemStyle::SetBgColor(TColor c) {
  if (c != bgColor_) bgColor_ = c, Changed();
}
void TMorTreeItemStyle::SetBgColorEnd(TColor c) {
  if (c != bgColorEnd_) bgColorEnd_ = c, Changed();
}
void TMorTreeItemStyle::SetBgGradientDirection(TGradientDirection d) {
  if (d != direction_) direction_ = d, Changed();
}
void TMorTreeItemStyle::Assign(const TMorTreeItemStyle& s) {
  bgColor_ = s.bgColor_;
  bgColorEnd_ = s.bgColorEnd_;
  font_.Assign(s.font_);
  pen_.Assign(s.pen_);
  Changed();
}

// ---- options -----------------------------------------------------------------------------------

TMorTreeOptions::TMorTreeOptions(TMorTreeView* tree) : tree_(tree) {
  auto relayout = [this] {
    if (tree_) tree_->Relayout();
  };
  auto repaint = [this] {
    if (tree_) tree_->TreeWidget()->viewport()->update();
  };
  ItemSpacingOuter.OnChange = relayout;
  ItemSpacingText.OnChange = relayout;
  ItemStyle.OnChange = relayout;
  ItemStyleFocused.OnChange = repaint;
  ItemStyleHot.OnChange = repaint;
}

void TMorTreeOptions::SetPopupButtons(TCustomImageList* list) {
  popupButtons_ = list;
  if (tree_) tree_->Relayout();
}

void TMorTreeOptions::SetPopupButtonsVisible(bool v) {
  popupButtonsVisible_ = v;
  if (tree_) tree_->TreeWidget()->viewport()->update();
}

int32_t TMorTreeOptions::PopupButtonWidth() const { return popupButtons_ ? popupButtons_->Width() : popupButtonWidth_; }

void TMorTreeOptions::SetPopupButtonWidth(int32_t w) {
  if (popupButtons_) return;
  popupButtonWidth_ = w;
  if (tree_) tree_->TreeWidget()->viewport()->update();
}

int32_t TMorTreeOptions::AutoRadius() const {
  return ((tree_ ? tree_->ItemHeight() : 22) - ItemSpacingOuter.Top() - ItemSpacingOuter.Bottom()) / 2;
}

void TMorTreeOptions::SetRadius(int32_t& r, int32_t v) {
  if (v < 0 || v == r) return;
  r = v;
  const int32_t a = AutoRadius();
  autoRounding_ = radiusX_ == a && radiusY_ == a;
  if (tree_) tree_->TreeWidget()->viewport()->update();
}

void TMorTreeOptions::Assign(const TMorTreeOptions& s) {
  DelayedEditing = s.DelayedEditing;
  ItemEditorXOffset = s.ItemEditorXOffset;
  ItemEditorYOffset = s.ItemEditorYOffset;
  EnableUnicode = s.EnableUnicode;
  popupButtons_ = s.popupButtons_;
  popupButtonsVisible_ = s.popupButtonsVisible_;
  popupButtonWidth_ = s.popupButtonWidth_;
  radiusX_ = s.radiusX_;
  radiusY_ = s.radiusY_;
  autoRounding_ = s.autoRounding_;
  OnPopupButtonClick = s.OnPopupButtonClick;
  OnGetPopupButtonIndex = s.OnGetPopupButtonIndex;
  OnPopupButtonDraw = s.OnPopupButtonDraw;
  ItemSpacingOuter.Assign(s.ItemSpacingOuter);
  ItemSpacingText.Assign(s.ItemSpacingText);
  ItemStyle.Assign(s.ItemStyle);
  ItemStyleFocused.Assign(s.ItemStyleFocused);
  ItemStyleHot.Assign(s.ItemStyleHot);
}

// ---- nodes -------------------------------------------------------------------------------------

void TMorTreeNode::SetText(const WideString& t) {
  text_ = t;
  if (item_) item_->setText(0, QString::fromStdU16String(t));
}

void TMorTreeNode::SetStateIndex(int i) {
  if (i == stateIndex_) return;
  stateIndex_ = i;
  if (tree_ && item_) tree_->RepaintNode(this);
}

bool TMorTreeNode::Selected() const { return item_ && item_->isSelected(); }

// ---- the delegate ------------------------------------------------------------------------------

class TMorTreeDelegate : public QStyledItemDelegate {
 public:
  TMorTreeDelegate(TMorTreeView* tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* node = static_cast<TMorTreeNode*>(index.data(kNodeRole).value<void*>());
    if (!node) return;
    const int width = tree_->TreeWidget()->viewport()->width();
    QImage image(width, option.rect.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      TCanvas canvas(&image);
      const TMorItemState state = node == tree_->HotNode()     ? TMorItemState::isHot
                                  : (option.state & QStyle::State_Selected) ? TMorItemState::isSelected
                                                                           : TMorItemState::isNormal;
      tree_->DrawItem(canvas, node, Rect(option.rect.left(), 0, option.rect.right() + 1, option.rect.height()), state,
                      tree_->Enabled());
    }
    // The item stays at its level: left of it the tree draws the indentation and the buttons.
    painter->drawImage(QPoint(option.rect.left(), option.rect.top()), image,
                       QRect(option.rect.left(), 0, width - option.rect.left(), image.height()));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), tree_->ItemHeight()};
  }

 private:
  TMorTreeView* tree_;
};

// ---- the tree ----------------------------------------------------------------------------------

namespace {
class TViewportFilter : public QObject {
 public:
  explicit TViewportFilter(TMorTreeView* tree) : tree_(tree) {}
  bool eventFilter(QObject*, QEvent* event) override {
    tree_->ViewportEvent(event);
    return false;
  }

 private:
  TMorTreeView* tree_;
};
}  // namespace

TMorTreeView::TMorTreeView(TComponent* owner) : TWinControl(owner, new QTreeWidget()) {
  options_ = std::make_unique<TMorTreeOptions>(this);
  auto* t = TreeWidget();
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  t->setMouseTracking(true);
  t->setItemDelegate(new TMorTreeDelegate(this, t));
  t->setUniformRowHeights(true);
  viewportFilter_ = std::make_unique<TViewportFilter>(this);
  t->viewport()->installEventFilter(viewportFilter_.get());
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  Relayout();
}

TMorTreeView::~TMorTreeView() {
  TreeWidget()->viewport()->removeEventFilter(viewportFilter_.get());
  hotNode_ = hotCheckNode_ = hintNode_ = nullptr;
  TreeWidget()->clear();
}

QTreeWidget* TMorTreeView::TreeWidget() const { return static_cast<QTreeWidget*>(Widget()); }

void TMorTreeView::Relayout() {
  TCanvas measure;
  measure.SetFont(options_->ItemStyle.Font());
  const auto& o = options_->ItemSpacingOuter;
  const auto& t = options_->ItemSpacingText;
  int32_t h = measure.TextHeight(u"0") + t.Top() + t.Bottom() + o.Top() + o.Bottom();
  if (options_->PopupButtons()) h = std::max(h, o.Top() + options_->PopupButtons()->Height() + o.Bottom());
  if (h % 2) ++h;
  if (h != itemHeight_) {
    itemHeight_ = h;
    TreeWidget()->doItemsLayout();
  }
  if (options_->autoRounding_) options_->radiusX_ = options_->radiusY_ = options_->AutoRadius();
  TreeWidget()->viewport()->update();
}

void TMorTreeView::InitNode(TMorTreeNode* node) {
  node->tree_ = this;
  node->item_->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  node->item_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (checkBoxes_) node->stateIndex_ = 1 + CheckOffset(nullptr);
}

TMorTreeNode* TMorTreeView::AddChild(TMorTreeNode* parent, const WideString& text, void* data) {
  auto node = std::make_unique<TMorTreeNode>();
  TMorTreeNode* n = node.get();
  n->parent_ = parent;
  n->text_ = text;
  n->Data = data;
  n->item_ = parent ? new QTreeWidgetItem(parent->item_) : new QTreeWidgetItem(TreeWidget());
  n->item_->setText(0, QString::fromStdU16String(text));
  InitNode(n);
  (parent ? parent->children_ : roots_).push_back(std::move(node));
  return n;
}

void TMorTreeView::DeleteNode(TMorTreeNode* node) {
  if (!node) return;
  std::function<void(TMorTreeNode*)> forget = [&](TMorTreeNode* n) {
    if (hotNode_ == n) hotNode_ = nullptr;
    if (hintNode_ == n) hintNode_ = nullptr, hintText_.clear();
    if (hotCheckNode_ == n) hotCheckNode_ = nullptr;
    for (auto& c : n->children_) forget(c.get());
  };
  forget(node);
  auto& list = node->parent_ ? node->parent_->children_ : roots_;
  delete node->item_;  // takes the child items along
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == node) {
      list.erase(it);
      break;
    }
}

TMorTreeNode* TMorTreeView::Selected() const {
  QTreeWidgetItem* item = TreeWidget()->currentItem();
  return item ? static_cast<TMorTreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

void TMorTreeView::Select(TMorTreeNode* node) {
  TreeWidget()->setCurrentItem(node ? node->item_ : nullptr);
}

void TMorTreeView::Expand(TMorTreeNode* node) {
  if (node) node->item_->setExpanded(true);
}

void TMorTreeView::ForEach(const std::function<void(TMorTreeNode*)>& fn) {
  std::function<void(TMorTreeNode*)> walk = [&](TMorTreeNode* n) {
    fn(n);
    for (auto& c : n->children_) walk(c.get());
  };
  for (auto& r : roots_) walk(r.get());
}

int32_t TMorTreeView::CheckOffset(TMorTreeNode* node) const {
  if (!Enabled()) return 4;
  return node && node == hotCheckNode_ ? 8 : 0;
}

void TMorTreeView::SetCheckBoxes(bool v) {
  if (v == checkBoxes_) return;
  checkBoxes_ = v;
  ForEach([&](TMorTreeNode* n) { n->stateIndex_ = v ? 1 + (Enabled() ? 0 : 4) : -1; });
  hotCheckNode_ = nullptr;
  TreeWidget()->viewport()->update();
}

void TMorTreeView::EnabledChanged() {
  TWinControl::EnabledChanged();
  if (!checkBoxes_) return;
  hotCheckNode_ = nullptr;
  ForEach([&](TMorTreeNode* n) { n->stateIndex_ = n->CheckState() + (Enabled() ? 0 : 4); });
  TreeWidget()->viewport()->update();
}

void TMorTreeView::SetHotTrack(bool v) {
  hotTrack_ = v;
  if (!v) SetHotNode(nullptr);
}

void TMorTreeView::SetToolTips(bool v) {
  toolTips_ = v;
  if (!v) {
    hintNode_ = nullptr;
    hintText_.clear();
  }
}

TRect TMorTreeView::ItemRectOf(const TRect& row) const {
  const auto& o = options_->ItemSpacingOuter;
  const int32_t left = row.Left + (checkBoxes_ ? kCheckWidth : 0);
  return Rect(left + o.Left(), row.Top + o.Top(), TreeWidget()->viewport()->width() - o.Right(), row.Bottom - o.Bottom());
}

TRect TMorTreeView::ButtonRect(const TRect& r) const {
  return Rect(r.Right - options_->PopupButtonWidth(), r.Top, TreeWidget()->viewport()->width() - options_->ItemSpacingOuter.Right(),
              r.Bottom);
}

TRect TMorTreeView::TextRect(const TRect& r) const {
  const auto& t = options_->ItemSpacingText;
  return Rect(r.Left + t.Left(), r.Top + t.Top(), r.Right - t.Right(), r.Bottom - t.Bottom());
}

TRect TMorTreeView::RowRect(TMorTreeNode* node) const {
  if (!node || !node->item_) return {};
  const QRect r = TreeWidget()->visualItemRect(node->item_);
  if (r.isEmpty()) return {};
  return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

TMorTreeNode* TMorTreeView::NodeAt(TPoint p) const {
  QTreeWidgetItem* item = TreeWidget()->itemAt(QPoint(p.X, p.Y));
  return item ? static_cast<TMorTreeNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

int TMorTreeView::PopupButtonIndex(TMorTreeNode* node) {
  if (!options_->OnGetPopupButtonIndex || !options_->PopupButtons()) return -1;
  int index = -1;
  options_->OnGetPopupButtonIndex(this, node, index);
  return index >= options_->PopupButtons()->Count() ? -1 : index;
}

void TMorTreeView::RepaintNode(TMorTreeNode* node) {
  if (node && node->item_) TreeWidget()->viewport()->update(TreeWidget()->visualItemRect(node->item_));
}

void TMorTreeView::CheckClick(TMorTreeNode* node) {
  if (!node) return;
  int state = node->CheckState();
  switch (state) {
    case 1: state = AllowGrayed ? 3 : 2; break;
    case 2: state = 1; break;
    case 3: state = 2; break;
    default: state = 0; break;
  }
  node->SetStateIndex(state + CheckOffset(node));
  if (AutoUpdateChecks) {
    std::function<void(TMorTreeNode*)> down = [&](TMorTreeNode* n) {
      for (auto& c : n->children_) {
        c->SetStateIndex(state + CheckOffset(c.get()));
        down(c.get());
      }
    };
    down(node);
    for (TMorTreeNode* p = node->parent_; p; p = p->parent_) {
      int common = p->children_.empty() ? p->CheckState() : p->children_.front()->CheckState();
      for (auto& c : p->children_)
        if (c->CheckState() != common) common = 3;
      p->SetStateIndex(common + CheckOffset(p));
    }
  }
  if (OnCheckClick) OnCheckClick(this, node);
}

void TMorTreeView::SetHotNode(TMorTreeNode* node) {
  if (!hotTrack_) node = nullptr;
  if (node == hotNode_) return;
  TMorTreeNode* old = hotNode_;
  hotNode_ = node;
  RepaintNode(old);
  RepaintNode(node);
}

void TMorTreeView::SetHotCheckNode(TMorTreeNode* node) {
  if (node == hotCheckNode_) return;
  TMorTreeNode* old = hotCheckNode_;
  hotCheckNode_ = node;
  if (old) old->SetStateIndex(old->CheckState() + CheckOffset(old));
  if (node) node->SetStateIndex(node->CheckState() + CheckOffset(node));
}

bool TMorTreeView::NeedsHint(TMorTreeNode* node, const TRect& textRect) const {
  TCanvas measure;
  measure.SetFont(options_->ItemStyle.Font());
  return !(textRect.Left >= 0 && textRect.Right - textRect.Left >= measure.TextWidth(node->Text()));
}

void TMorTreeView::MouseOver(TPoint p) {
  TMorTreeNode* node = NodeAt(p);
  const TRect row = RowRect(node);
  const TRect item = node ? ItemRectOf(row) : TRect{};
  if (checkBoxes_) {
    const bool onBox = node && p.X >= row.Left && p.X < row.Left + kCheckWidth;
    if (Enabled()) SetHotCheckNode(onBox ? node : nullptr);
  }
  const bool inside = node && p.X >= item.Left && p.X < item.Right && p.Y >= item.Top && p.Y < item.Bottom;
  if (!inside) node = nullptr;
  SetHotNode(node);
  if (toolTips_ && node != hintNode_) {
    hintNode_ = node;
    hintText_.clear();
    ActivateHint(u"", ClientToScreen(p));
    if (node) {
      TRect text = TextRect(item);
      if (options_->PopupButtonsVisible()) text.Right -= options_->PopupButtonWidth();
      if (NeedsHint(node, text)) {
        hintText_ = node->Text();
        ActivateHint(hintText_, ClientToScreen(TPoint{p.X, p.Y + 20}));
      }
    }
  }
  const bool onButton = node && options_->PopupButtonsVisible() && p.X >= ButtonRect(item).Left;
  TreeWidget()->viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TMorTreeView::MouseGone() {
  SetHotNode(nullptr);
  SetHotCheckNode(nullptr);
  if (hintNode_) ActivateHint(u"", {});
  hintNode_ = nullptr;
  hintText_.clear();
}

void TMorTreeView::MouseClick(TPoint p) {
  TMorTreeNode* node = NodeAt(p);
  if (!node) return;
  const TRect row = RowRect(node);
  if (checkBoxes_ && p.X >= row.Left && p.X < row.Left + kCheckWidth) {
    CheckClick(node);
    return;
  }
  const TRect item = ItemRectOf(row);
  if (p.X < item.Left || p.X >= item.Right || p.Y < item.Top || p.Y >= item.Bottom) return;
  Select(node);
  if (options_->PopupButtonsVisible() && p.X >= ButtonRect(item).Left && options_->OnPopupButtonClick)
    options_->OnPopupButtonClick(this, node);
}

void TMorTreeView::ViewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      MouseOver({p.x(), p.y()});
      break;
    }
    case QEvent::Leave: MouseGone(); break;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        const QPoint p = me->position().toPoint();
        MouseClick({p.x(), p.y()});
      }
      break;
    }
    default: break;
  }
}

void TMorTreeView::KeyPress(char16_t& key) {
  TWinControl::KeyPress(key);
  if (key == u' ' && checkBoxes_ && Selected()) {
    CheckClick(Selected());
    key = 0;
  }
}

void TMorTreeView::GradientFill(TCanvas& canvas, const TRect& rect, TColor from, TColor to, TGradientDirection dir) {
  const uint32_t a = uint32_t(ColorToRGB(from)), b = uint32_t(ColorToRGB(to));
  const int32_t length = dir == gdVertical ? rect.Bottom - rect.Top : rect.Right - rect.Left;
  if (length <= 0) return;
  double step[3], start[3];
  for (int ch = 0; ch < 3; ++ch) {
    start[ch] = double((a >> (8 * ch)) & 0xFF);
    step[ch] = (double((b >> (8 * ch)) & 0xFF) - start[ch]) / 256.0;
  }
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  for (int k = 1; k <= 256; ++k) {
    const int32_t p0 = int32_t(std::lround((k - 1) * double(length) / 256.0));
    const int32_t p1 = int32_t(std::lround(k * double(length) / 256.0));
    if (p1 <= p0) continue;
    uint32_t c = 0;
    for (int ch = 0; ch < 3; ++ch)
      c |= uint32_t(std::clamp(int(start[ch] + std::lround(k * step[ch])), 0, 255)) << (8 * ch);
    canvas.Brush().SetColor(TColor(c));
    canvas.FillRect(dir == gdVertical ? Rect(rect.Left, rect.Top + p0, rect.Right, rect.Top + p1)
                                      : Rect(rect.Left + p0, rect.Top, rect.Left + p1, rect.Bottom));
  }
}

void TMorTreeView::DrawItem(TCanvas& c, TMorTreeNode* node, const TRect& row, TMorItemState state, bool enabled) {
  const TRect item = ItemRectOf(row);
  const auto& o = options_->ItemSpacingOuter;
  const TColor background = enabled ? clWindow : clBtnFace;
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(background);
  c.FillRect(Rect(row.Left, item.Top - o.Top(), item.Right + o.Right() + 1, item.Bottom + o.Bottom() + 1));
  if (checkBoxes_) {
    // The check box: a framed square, ticked, or filled grey for partly checked.
    const int s = node->CheckState();
    const int32_t x = row.Left + 2, y = row.Top + (row.Bottom - row.Top - 12) / 2;
    const TColor frame = !enabled ? clGrayText : node == hotCheckNode_ ? TColor(0xC08000) : TColor(0x808080);
    if (s > 0) {
      c.Brush().SetColor(enabled ? clWindow : clBtnFace);
      c.FillRect(Rect(x, y, x + 12, y + 12));
      c.Brush().SetColor(frame);
      c.FrameRect(Rect(x, y, x + 12, y + 12));
      c.Pen().SetColor(enabled ? clWindowText : clGrayText);
      if (s == 2) {
        c.Polyline({TPoint{x + 3, y + 6}, TPoint{x + 5, y + 8}, TPoint{x + 9, y + 3}});
        c.Polyline({TPoint{x + 3, y + 7}, TPoint{x + 5, y + 9}, TPoint{x + 9, y + 4}});
      } else if (s == 3) {
        c.Brush().SetColor(TColor(0xA0A0A0));
        c.FillRect(Rect(x + 3, y + 3, x + 9, y + 9));
      }
    }
  }
  const TMorTreeItemStyle& style = state == TMorItemState::isHot        ? options_->ItemStyleHot
                                   : state == TMorItemState::isSelected ? options_->ItemStyleFocused
                                                                        : options_->ItemStyle;
  c.Pen().Assign(style.RectStyle());
  if (style.RectStyle().Color() == clNone) c.Pen().SetStyle(TPenStyle::psClear);
  bool gradient = false;
  if (!enabled) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clBtnFace);
  } else if (style.BgColor() == clNone) {
    c.Brush().SetStyle(TBrushStyle::bsClear);
  } else if (style.BgColorEnd() == clNone || style.BgColorEnd() == style.BgColor()) {
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(style.BgColor());
  } else {
    gradient = true;
  }
  const int32_t rx = options_->ItemCornerRoundingX(), ry = options_->ItemCornerRoundingY();
  if (gradient) {
    QPainterPath path;
    path.addRoundedRect(QRectF(item.Left, item.Top, item.Right - item.Left, item.Bottom - item.Top), rx / 2.0, ry / 2.0);
    c.SelectClipRgn(TRegion(QRegion(path.toFillPolygon().toPolygon())));
    GradientFill(c, item, style.BgColor(), style.BgColorEnd(), style.BgGradientDirection());
    c.SelectClipRgn(nullptr);
    c.Brush().SetStyle(TBrushStyle::bsClear);
  }
  c.RoundRect(item.Left, item.Top, item.Right, item.Bottom, rx, ry);
  if (style.Font().Color() != clNone) {
    c.Font().Assign(style.Font());
    if (!enabled) c.Font().SetColor(clGrayText);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    TRect text = TextRect(item);
    if (options_->PopupButtonsVisible()) text.Right -= options_->PopupButtonWidth();
    c.DrawText(node->Text(), text, dt::SINGLELINE | dt::VCENTER | dt::END_ELLIPSIS | dt::NOPREFIX | dt::NOCLIP);
  }
  if (options_->PopupButtonsVisible()) {
    const TRect b = ButtonRect(item);
    const int index = PopupButtonIndex(node);
    if (options_->OnPopupButtonDraw) {
      options_->OnPopupButtonDraw(this, node, b);
    } else if (index >= 0) {
      options_->PopupButtons()->Draw(c, b.Left, b.Top + (b.Bottom - b.Top - options_->PopupButtons()->Height()) / 2, index);
    } else {
      // The arrow: a small filled triangle pointing down, centred.
      const int32_t cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
      c.Pen().SetStyle(TPenStyle::psSolid);
      c.Pen().SetColor(enabled ? clWindowText : clGrayText);
      for (int i = 0; i < 3; ++i) c.Polyline({TPoint{cx - 3 + i, cy - 1 + i}, TPoint{cx + 4 - i, cy - 1 + i}});
    }
  }
}

}  // namespace dozo
