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

AnsiString TqelTaskPanePageMI::Caption() const { return WideToAnsi(page_->Caption()); }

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
      QAction* a = menu.addAction(QString::fromStdU16String(AnsiToWide(item->Caption())));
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
