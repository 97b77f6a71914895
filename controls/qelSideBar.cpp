#include "qelSideBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPoint>
#include <QWidget>
#include <algorithm>

#include "RtlExceptions.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelTaskPaneHeader) {}
DOZO_CLASS_IMPL(TqelTaskPane) {}

namespace {
constexpr TColor kHeaderFace = TColor(0xFFF0F0);
constexpr TColor kTriangleNone = TColor(0x808080);
constexpr TColor kTriangleSome = TColor(0xFF0000);
}  // namespace

void TqelTaskPanePage::SetCaption(const WideString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (pane_->ActivePage() == this) pane_->Header()->Invalidate();
}

WideString TqelTaskPanePageMI::Caption() const { return page_->Caption(); }

void TqelTaskPanePageMI::Click() { page_->Pane()->SetActivePage(page_); }

// ---- header ---------------------------------------------------------------------------------

TqelTaskPaneHeader::TqelTaskPaneHeader(TqelTaskPane* pane) : TCustomControl(pane), pane_(pane) {
  SetParent(pane);
  SetParentFont(true);
  SetColor(pane->Color());
  SetAlign(alTop);
  UpdateHeight();
}

void TqelTaskPaneHeader::UpdateHeight() {
  TCanvas m;
  m.SetFont(Font());
  SetHeight(m.TextWidth(u"W") + 9);
}

void TqelTaskPaneHeader::FontChanged() {
  inherited::FontChanged();
  UpdateHeight();
}

void TqelTaskPaneHeader::Paint() {
  TCanvas& c = Canvas();
  const TRect r = ClientRect();
  c.FillRectWith(r, Color());
  c.Brush().SetColor(kHeaderFace);
  c.Pen().SetColor(kHeaderFace);
  // Only the lower corners show.
  c.RoundRect(r.Left, r.Top - 9, r.Right, r.Bottom, 9, 9);
  bool anyVisible = false;
  for (int32_t i = 0; i < pane_->PageCount(); ++i) anyVisible = anyVisible || pane_->Pages(i)->Visible();
  const TColor tri = anyVisible ? kTriangleSome : kTriangleNone;
  c.Brush().SetColor(tri);
  c.Pen().SetColor(tri);
  const int32_t x1 = r.Right - (r.Bottom - r.Top) - 7;
  const int32_t y1 = std::max(1, (r.Bottom - r.Top - 5) / 2);
  c.Polygon({Point(x1, y1), Point(x1 + 4, y1 + 5), Point(x1 + 8, y1)});
  if (TqelTaskPanePage* p = pane_->ActivePage()) {
    c.Brush().SetColor(kHeaderFace);
    TRect t = Rect(r.Left + 15, r.Top, x1 - 2, r.Bottom);
    c.DrawText(p->Caption(), t, dt::SINGLELINE | dt::VCENTER | dt::CENTER | dt::NOPREFIX);
  }
  if (OnPaint) OnPaint(this);
}

void TqelTaskPaneHeader::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseUp(button, shift, x, y);
  pane_->PopupPageMenu(ClientToScreen({x, y}));
}

// ---- pane -----------------------------------------------------------------------------------

TqelTaskPane::TqelTaskPane(TComponent* owner) : TWinControl(owner) {
  SetBounds(Left(), Top(), 255, 100);
  SetColor(TColor(0x00FFCAA6));
  header_ = new TqelTaskPaneHeader(this);
  placeholder_ = new TWinControl(this);
  placeholder_->SetParent(this);
  placeholder_->SetAlign(alClient);
  placeholder_->Widget()->raise();
}

TqelTaskPane::~TqelTaskPane() {
  destroying_ = true;
  for (auto& p : pages_) p->Control()->RemoveFreeNotification(this);
  pages_.clear();
  activePage_ = nullptr;
}

TqelTaskPanePage* TqelTaskPane::Pages(int32_t index) const {
  if (index < 0 || index >= PageCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return pages_[size_t(index)].get();
}

TqelTaskPanePage* TqelTaskPane::AddPage(TWinControl* control) {
  pages_.push_back(std::make_unique<TqelTaskPanePage>(this, control));
  TqelTaskPanePage* page = pages_.back().get();
  control->SetParent(this);
  control->SetAlign(alClient);
  control->FreeNotification(this);
  if (control->Visible()) SetActivePage(page);
  header_->Invalidate();
  return page;
}

void TqelTaskPane::DeletePage(int32_t index) {
  TqelTaskPanePage* page = Pages(index);
  if (page == activePage_) ActivateNextVisible();
  if (page == activePage_) activePage_ = nullptr;  // it was the only visible one
  page->Control()->RemoveFreeNotification(this);
  pages_.erase(pages_.begin() + index);
  header_->Invalidate();
}

void TqelTaskPane::SetActivePage(TqelTaskPanePage* page) {
  if (page == activePage_) return;
  activePage_ = page;
  header_->Invalidate();
  (page ? page->Control() : placeholder_)->Widget()->raise();
  DoPageChange();
}

void TqelTaskPane::ActivateNextVisible() {
  const int32_t n = PageCount();
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.get() == activePage_; });
  const int32_t a = it == pages_.end() ? 0 : int32_t(it - pages_.begin());
  for (int32_t k = 1; k < n; ++k) {
    TqelTaskPanePage* p = pages_[size_t((a + k) % n)].get();
    if (p->Visible()) {
      SetActivePage(p);
      return;
    }
  }
  SetActivePage(nullptr);
}

void TqelTaskPane::SetHeaderVisible(bool value) { header_->SetVisible(value); }

void TqelTaskPane::DoPageChange() {
  if (OnPageChange) OnPageChange(this);
}

void TqelTaskPane::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != TOperation::opRemove || destroying_) return;
  // The control is being freed: its page goes, handing over first when it was the active one.
  for (int32_t i = PageCount() - 1; i >= 0; --i) {
    TqelTaskPanePage* p = pages_[size_t(i)].get();
    if (p->Control() != component) continue;
    if (p == activePage_) {
      const int32_t n = PageCount();
      TqelTaskPanePage* next = nullptr;
      for (int32_t k = 1; k < n && !next; ++k) {
        TqelTaskPanePage* q = pages_[size_t((i + k) % n)].get();
        if (q->Control() != component && q->Visible()) next = q;
      }
      SetActivePage(next);
    }
    pages_.erase(pages_.begin() + i);
  }
  header_->Invalidate();
}

std::vector<std::unique_ptr<TqelTaskPanePageMI>> TqelTaskPane::BuildPageMenu() {
  std::vector<std::unique_ptr<TqelTaskPanePageMI>> items;
  for (auto& p : pages_)
    if (p->Visible()) items.push_back(std::make_unique<TqelTaskPanePageMI>(p.get(), p.get() == activePage_));
  return items;
}

void TqelTaskPane::PopupPageMenu(TPoint screenPoint) {
  auto items = BuildPageMenu();
  TqelTaskPanePageMI* chosen = nullptr;
  if (ShowPageMenu) {
    chosen = ShowPageMenu(items, screenPoint);
  } else {
    QMenu menu(Widget());
    auto* group = new QActionGroup(&menu);
    for (auto& item : items) {
      QAction* a = menu.addAction(QString::fromStdU16String(item->Caption()));
      a->setCheckable(true);
      a->setChecked(item->Checked());
      a->setData(QVariant::fromValue<void*>(item.get()));
      group->addAction(a);
    }
    if (QAction* a = menu.exec(QPoint(screenPoint.X, screenPoint.Y)))
      chosen = static_cast<TqelTaskPanePageMI*>(a->data().value<void*>());
  }
  if (chosen) chosen->Click();
}

}  // namespace dozo

// ---- side bar ---------------------------------------------------------------------------------

#include <QScrollArea>
#include <algorithm>

#include "GuiGraphic.h"
#include "GuiText.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelContainer) {}
DOZO_CLASS_IMPL(TqelScrollingPane) {}
DOZO_CLASS_IMPL(TqelSideBarHeader) {}
DOZO_CLASS_IMPL(TqelSideBarControlHeader) {}
DOZO_CLASS_IMPL(TqelNestedSideBar) {}
DOZO_CLASS_IMPL(TqelSideBarScrollingHeader) {}
DOZO_CLASS_IMPL(TqelSideBarContainer) {}
DOZO_CLASS_IMPL(TqelSideBarButton) {}
DOZO_CLASS_IMPL(TqelSideBar) {}

namespace {
constexpr TColor kHeaderFrame = 0xFFF0F0;
}  // namespace

// ---- container -------------------------------------------------------------------------------

TqelContainer::TqelContainer(TComponent* owner) : TCustomControl(owner) { SetParentFont(true); }
TqelContainer::~TqelContainer() = default;

void TqelContainer::SetBackGround(const TqelBackGround* value) {
  if (!value) {
    backGround_.reset();
  } else {
    if (!backGround_) backGround_ = std::make_unique<TqelBackGround>();
    backGround_->Assign(*value);
  }
  Invalidate();
}

void TqelContainer::ShowingChanged() {
  TCustomControl::ShowingChanged();
  if (Showing() && !initialized_) InitControls();
}

void TqelContainer::Paint() {
  if (!backGround_) {
    TCustomControl::Paint();
    return;
  }
  const TRect r = ClientRect();
  backGround_->Paint(Canvas(), 0, 0, true, r, r);
}

// ---- scrolling pane --------------------------------------------------------------------------

TqelScrollingPane::TqelScrollingPane(TComponent* owner) : TScrollBox(owner) {
  auto* area = static_cast<QScrollArea*>(Widget());
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Content()->SetColor(TColor(0xFFF0F0));
}

// ---- headers ---------------------------------------------------------------------------------

TqelSideBarHeader::TqelSideBarHeader(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 100, 17); }

TqelSideBarHeader::~TqelSideBarHeader() {
  destroying_ = true;
  if (sideBar_) sideBar_->HeaderGone(this);
  if (control_) {
    TWinControl* c = control_;
    control_ = nullptr;
    if (OwnsControl())
      delete c;
    else
      c->SetParent(nullptr);
  }
}

void TqelSideBarHeader::SetCaption(const WideString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void TqelSideBarHeader::SetContent(TWinControl* control) {
  control_ = control;
  if (!control_) return;
  control_->SetVisible(expanded_);
  if (sideBar_) control_->SetParent(sideBar_);
}

void TqelSideBarHeader::SetExpanded(bool value) {
  if (value == expanded_) return;
  expanded_ = value;
  if (control_) {
    control_->SetVisible(value);
    if (value) {
      RequestAlign();
      if (sideBar_ && sideBar_->Showing() && control_->CanFocus()) control_->SetFocus();
    }
  }
  Invalidate();
  if (sideBar_) sideBar_->HeaderStateChanged(this);
}

void TqelSideBarHeader::AdjustHeight() {
  TCanvas measure;
  measure.SetFont(Font());
  const int32_t h = std::max(measure.TextWidth(u"W") + 6, 17);
  if (h != ClientHeight()) SetHeight(h + Height() - ClientHeight());
  if (sideBar_) sideBar_->Restack();
}

void TqelSideBarHeader::RequestAlign() {
  if (destroying_ || !sideBar_) return;
  if (sideBar_->updateCount_ > 0) {
    sideBar_->needRealign_ = true;
    return;
  }
  AlignControl();
}

void TqelSideBarHeader::PlaceContent() {
  if (!control_ || !sideBar_) return;
  control_->SetBounds(sideBar_->MarginLeft + Left(), control_->Top(), Width() - sideBar_->MarginLeft - sideBar_->MarginRight,
                      control_->Height());
}

void TqelSideBarHeader::AlignControl() {
  PlaceContent();
  if (sideBar_) sideBar_->Restack();
}

void TqelSideBarHeader::Attached() {
  if (control_) control_->SetParent(sideBar_);
  AdjustHeight();
  sideBar_->FollowWidth(this);
}

void TqelSideBarHeader::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  SetExpanded(!expanded_);
}

void TqelSideBarHeader::FontChanged() {
  TCustomControl::FontChanged();
  AdjustHeight();
}

void TqelSideBarHeader::Resize() {
  TCustomControl::Resize();
  RequestAlign();
}

void TqelSideBarHeader::Paint() {
  TCanvas& c = Canvas();
  const TRect r = ClientRect();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(r);
  c.Brush().SetColor(kHeaderFrame);
  c.Pen().SetColor(kHeaderFrame);
  c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 6, 6);
  c.Pen().SetColor(sideBar_ ? sideBar_->Color() : Color());
  const int32_t x0 = r.Right - 30, y0 = std::max(1, (r.Bottom - r.Top - 15) / 2);
  c.Ellipse(x0, y0, x0 + 15, y0 + 15);
  if (expanded_) {
    c.Polyline({TPoint{x0 + 4, y0 + 10}, TPoint{x0 + 7, y0 + 7}, TPoint{x0 + 11, y0 + 11}});
    c.Polyline({TPoint{x0 + 4, y0 + 6}, TPoint{x0 + 7, y0 + 3}, TPoint{x0 + 11, y0 + 7}});
  } else {
    c.Polyline({TPoint{x0 + 4, y0 + 4}, TPoint{x0 + 7, y0 + 7}, TPoint{x0 + 11, y0 + 3}});
    c.Polyline({TPoint{x0 + 4, y0 + 8}, TPoint{x0 + 7, y0 + 11}, TPoint{x0 + 11, y0 + 7}});
  }
  if (!caption_.empty()) {
    c.Font().Assign(Font());
    c.Brush().SetStyle(TBrushStyle::bsClear);
    TRect text = Rect(r.Left + 15, r.Top, x0 - 2, r.Bottom);
    c.DrawText(caption_, text, dt::CENTER | dt::SINGLELINE | dt::VCENTER | dt::NOPREFIX);
  }
}

// ---- header kinds ------------------------------------------------------------------------------

void TqelSideBarControlHeader::SetControl(TWinControl* control) {
  if (control == control_) return;
  if (control_ && sideBar_) control_->SetParent(nullptr);
  control_ = control;
  if (control_) {
    control_->SetAlign(alNone);
    control_->SetBounds(control_->Left(), 0, control_->Width(), control_->Height());
    control_->SetParent(sideBar_ ? static_cast<TWinControl*>(sideBar_) : Parent());
    control_->SetVisible(expanded_);
  }
  RequestAlign();
}

void TqelSideBarControlHeader::AlignControl() {
  PlaceContent();
  if (control_ && sideBar_) control_->SetHeight(std::min(sideBar_->AvailableHeight(), control_->Height()));
  if (sideBar_) sideBar_->Restack();
}

TqelNestedSideBar::TqelNestedSideBar(TComponent* owner) : TqelSideBarHeader(owner) { CreateControl(); }

void TqelNestedSideBar::CreateControl() {
  auto* bar = new TqelSideBar(Owner());
  bar->SetAlign(alNone);
  SetContent(bar);
  RequestAlign();
}

TqelSideBar* TqelNestedSideBar::GetSideBar() const { return static_cast<TqelSideBar*>(control_); }

void TqelNestedSideBar::AlignControl() {
  PlaceContent();
  if (control_ && sideBar_) control_->SetBounds(Left(), control_->Top(), Width(), sideBar_->AvailableHeight());
  if (sideBar_) sideBar_->Restack();
}

TqelSideBarScrollingHeader::TqelSideBarScrollingHeader(TComponent* owner) : TqelSideBarHeader(owner) { CreateControl(); }

void TqelSideBarScrollingHeader::CreateControl() { SetContent(new TqelScrollingPane(Owner())); }

TqelScrollingPane* TqelSideBarScrollingHeader::Pane() const { return static_cast<TqelScrollingPane*>(control_); }

void TqelSideBarScrollingHeader::AddControl(TWinControl* control) {
  control->SetParent(Pane()->Content());
  RequestAlign();
}

void TqelSideBarScrollingHeader::AlignControl() {
  PlaceContent();
  if (control_ && sideBar_)
    control_->SetBounds(control_->Left(), control_->Top(), Width() - control_->Left(), expanded_ ? sideBar_->AvailableHeight() : 0);
  if (sideBar_) sideBar_->Restack();
}

TqelSideBarContainer::TqelSideBarContainer(TComponent* owner) : TqelSideBarHeader(owner) { CreateControl(); }

void TqelSideBarContainer::CreateControl() { SetContent(new TqelContainer(Owner())); }

TqelContainer* TqelSideBarContainer::GetContainer() const { return static_cast<TqelContainer*>(control_); }

TqelSideBarButton::TqelSideBarButton(TComponent* owner) : TqelSideBarHeader(owner), button_(new TBitBtn(this)) {
  button_->SetParent(this);
  button_->SetBounds(1, 1, 75, 23);
  TFont f = button_->Font();
  f.SetColor(TColor(0xFF0000));
  button_->SetFont(f);
  button_->OnClick = [this](TObject*) {
    if (OnButtonClick) OnButtonClick(this);
  };
  AdjustHeight();
}

void TqelSideBarButton::SetCaption(const WideString& caption) {
  TqelSideBarHeader::SetCaption(caption);
  button_->SetCaption(caption);
  RequestAlign();
}

void TqelSideBarButton::SetKind(TBitBtnKind kind) { button_->SetKind(kind); }

void TqelSideBarButton::EnabledChanged() {
  TqelSideBarHeader::EnabledChanged();
  button_->SetEnabled(Enabled());
}

void TqelSideBarButton::AdjustHeight() {
  if (!button_) return;
  const int32_t h = button_->Height() + 2;
  if (h != ClientHeight()) SetHeight(h + Height() - ClientHeight());
  if (sideBar_) sideBar_->Restack();
}

void TqelSideBarButton::AlignControl() {
  button_->SetBounds(std::max(1, (ClientWidth() - button_->Width()) / 2), 1, button_->Width(), button_->Height());
  if (sideBar_) sideBar_->Restack();
}

void TqelSideBarButton::Resize() {
  TqelSideBarHeader::Resize();
  AdjustHeight();
  AlignControl();
}

// ---- the stack -------------------------------------------------------------------------------

TqelSideBar::TqelSideBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 255, 100);
  SetColor(TColor(0x00FFCAA6));
}

TqelSideBar::~TqelSideBar() {
  destroying_ = true;
  ClearHeaders();
}

void TqelSideBar::FollowWidth(TqelSideBarHeader* h) {
  h->SetBounds(MarginLeft, h->Top(), std::max(0, ClientWidth() - MarginRight - MarginLeft), h->Height());
}

void TqelSideBar::AddHeader(TqelSideBarHeader* header) {
  if (!header || std::find(headers_.begin(), headers_.end(), header) != headers_.end()) return;
  if (onlyOneExpanded_ && std::any_of(headers_.begin(), headers_.end(), [](auto* h) { return h->Expanded(); })) {
    header->expanded_ = false;
    if (header->control_) header->control_->SetVisible(false);
  }
  headers_.push_back(header);
  header->sideBar_ = this;
  header->SetParent(this);
  header->Attached();
  Realign();
}

void TqelSideBar::HeaderGone(TqelSideBarHeader* header) {
  auto it = std::find(headers_.begin(), headers_.end(), header);
  if (it == headers_.end()) return;
  headers_.erase(it);
  if (!destroying_) Restack();
}

void TqelSideBar::DeleteHeader(int index) {
  TqelSideBarHeader* h = headers_.at(size_t(index));
  headers_.erase(headers_.begin() + index);
  h->sideBar_ = nullptr;
  delete h;
  Restack();
}

void TqelSideBar::RemoveHeader(TqelSideBarHeader* header) {
  auto it = std::find(headers_.begin(), headers_.end(), header);
  if (it != headers_.end()) DeleteHeader(int(it - headers_.begin()));
}

void TqelSideBar::ClearHeaders() {
  while (!headers_.empty()) {
    TqelSideBarHeader* h = headers_.back();
    headers_.pop_back();
    h->sideBar_ = nullptr;
    delete h;
  }
  if (!destroying_) Restack();
}

void TqelSideBar::CollapseAll() {
  for (auto* h : headers_) {
    h->expanded_ = false;
    if (h->control_) h->control_->SetVisible(false);
    h->Invalidate();
  }
  Restack();
}

void TqelSideBar::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && needRealign_ && !realigning_) Realign();
}

void TqelSideBar::SetOnlyOneExpanded(bool value) {
  if (value == onlyOneExpanded_) return;
  onlyOneExpanded_ = value;
  bool seen = false;
  for (auto* h : headers_) {
    if (h->expanded_ && !seen) {
      seen = true;
      continue;
    }
    h->expanded_ = false;
    if (h->control_) h->control_->SetVisible(false);
    h->Invalidate();
  }
  Realign();
}

void TqelSideBar::HeaderStateChanged(TqelSideBarHeader* header) {
  if (header->Expanded() && onlyOneExpanded_)
    for (auto* h : headers_)
      if (h != header && h->expanded_) {
        h->expanded_ = false;
        if (h->control_) h->control_->SetVisible(false);
        h->Invalidate();
      }
  Realign();
  if (OnHeaderStateChanged) OnHeaderStateChanged(this, header);
}

void TqelSideBar::Realign() {
  if (realigning_) return;
  realigning_ = true;
  needRealign_ = false;
  for (auto* h : headers_) {
    FollowWidth(h);
    h->RequestAlign();
  }
  realigning_ = false;
  Restack();
}

void TqelSideBar::Restack() {
  int32_t y = MarginTop;
  for (auto* h : headers_) {
    h->SetBounds(h->Left(), y, h->Width(), h->Height());
    TWinControl* c = h->control_;
    if (c) c->SetBounds(c->Left(), y + h->Height() + MarginTop, c->Width(), c->Height());
    if (h->Visible()) {
      y += h->Height();
      if (h->expanded_ && c) y += c->Height() + MarginTop;
      y += MarginBottom;
    }
  }
}

int32_t TqelSideBar::AvailableHeight() const {
  int32_t h = ClientHeight() - MarginTop - MarginBottom;
  for (auto* header : headers_)
    if (header->Visible()) h -= header->Height() + MarginTop;
  return std::max(h, 24);
}

void TqelSideBar::Resize() {
  TCustomControl::Resize();
  Realign();
}

}  // namespace dozo
