#include "qelPageControl.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "GuiGraphic.h"
#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiKeys.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelTabSheet) {}
DOZO_CLASS_IMPL(TqelCustomPageControl) {}
DOZO_CLASS_IMPL(TqelPageControl) {}

namespace {

constexpr uint32_t kScrollTimerId = 1;
constexpr uint32_t kScrollRepeatMs = 150;

bool Horizontal(TqelTabPosition p) { return p == qeltpTop || p == qeltpBottom; }

TRect Shrunk(TRect r, int32_t by) {
  InflateRect(r, -by, -by);
  return r;
}

void Edge(TCanvas& c, TRect r, uint32_t edge, uint32_t sides) { DrawEdge(c, r, edge, sides); }

TWinControl* FocusedControl() { return TWinControl::FromWidget(QApplication::focusWidget()); }

}  // namespace

TRect AdjustRectForPosition(const TRect& r, TqelTabPosition position, int32_t dStart, int32_t dOuter, int32_t dEnd,
                            int32_t dInner) {
  switch (position) {
    case qeltpTop: return Rect(r.Left + dStart, r.Top + dOuter, r.Right + dEnd, r.Bottom + dInner);
    case qeltpBottom: return Rect(r.Left + dStart, r.Top - dInner, r.Right + dEnd, r.Bottom - dOuter);
    case qeltpLeft: return Rect(r.Left + dOuter, r.Top + dStart, r.Right + dInner, r.Bottom + dEnd);
    case qeltpRight: return Rect(r.Left - dInner, r.Top + dStart, r.Right - dOuter, r.Bottom + dEnd);
  }
  return r;
}

// ---- row breaking ---------------------------------------------------------------------------

namespace {

int32_t RowSum(const std::vector<TqelMultiLineRecord>& list, const std::vector<size_t>& group, int32_t row) {
  int32_t s = 0;
  for (size_t i : group)
    if (list[i].Row == row) s += list[i].Width;
  return s;
}

void FlushGroup(std::vector<TqelMultiLineRecord>& list, std::vector<size_t>& group, int32_t maxLength, bool ragged) {
  if (group.empty()) return;
  if (!ragged) {
    const int32_t f = list[group.front()].Row, l = list[group.back()].Row;
    if (l > f) {
      bool moved = true;
      while (moved) {
        moved = false;
        for (int32_t r = f; r < l; ++r) {
          size_t last = SIZE_MAX;
          int count = 0;
          for (size_t i : group)
            if (list[i].Row == r) {
              last = i;
              ++count;
            }
          // A row keeps at least one tab, so a run of empty tabs cannot drain it.
          if (count < 2) continue;
          if (RowSum(list, group, r) - list[last].Width >= RowSum(list, group, r + 1)) {
            list[last].Row = r + 1;
            moved = true;
          }
        }
      }
    }
    for (int32_t r = f; r <= l; ++r) {
      int32_t shortfall = maxLength - RowSum(list, group, r);
      bool any = false;
      for (size_t i : group) any = any || list[i].Row == r;
      while (any && shortfall > 0)
        for (size_t i : group)
          if (list[i].Row == r && shortfall > 0) {
            ++list[i].Width;
            --shortfall;
          }
    }
  }
  group.clear();
}

}  // namespace

int32_t BreakIntoRows(std::vector<TqelMultiLineRecord>& list, int32_t maxLength, bool ragged) {
  if (list.empty()) return 0;
  std::vector<size_t> group;
  int32_t row = 1, acc = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    TqelMultiLineRecord& rec = list[i];
    // Two neighbours that cannot share a row close the run before them. A pair that fills the
    // row exactly must not share it either: the first one has just been justified to the full
    // length, so the second starts a new row.
    const bool pairBreak = i > 0 && rec.Width < maxLength && rec.Width + list[i - 1].Width >= maxLength;
    if (rec.Width >= maxLength || pairBreak) FlushGroup(list, group, maxLength, ragged);
    if (pairBreak && !ragged && acc > 0 && acc + rec.Width <= maxLength) {
      ++row;
      acc = 0;
    }
    if (rec.Width < maxLength) {
      group.push_back(i);
      if (acc + rec.Width > maxLength) {
        ++row;
        acc = rec.Width;
      } else {
        acc += rec.Width;
      }
      rec.Row = row;
    } else {
      rec.Width = maxLength;
      if (acc > 0) ++row;
      rec.Row = row;
      ++row;
      acc = 0;
    }
  }
  FlushGroup(list, group, maxLength, ragged);
  return list.back().Row;
}

TColor LightBrushColor(TColor buttonFace) {
  const uint32_t c = uint32_t(ColorToRGB(buttonFace));
  auto ch = [&](int shift) { return uint8_t(std::max(0, int((c >> shift) & 0xFF) - 20)); };
  return RGB(ch(0), ch(8), ch(16));
}

// ---- tab sheet ------------------------------------------------------------------------------

TqelTabSheet::TqelTabSheet(TComponent* owner) : TWinControl(owner) {
  SetAlign(alClient);
  SetVisible(false);
  if (auto* pc = dynamic_cast<TqelCustomPageControl*>(owner)) SetPageControl(pc);
}

TqelTabSheet::~TqelTabSheet() {
  if (pageControl_) {
    if (pageControl_->undockingSheet_ == this) pageControl_->undockingSheet_ = nullptr;
    pageControl_->RemovePage(this);
  }
}

void TqelTabSheet::SetPageControl(TqelCustomPageControl* control) {
  if (control == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  SetParent(control);
  if (control) {
    control->InsertPage(this);
    if (!control->ActivePage()) control->SetActivePage(this);
  }
}

int32_t TqelTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& p = pageControl_->pages_;
  auto it = std::find(p.begin(), p.end(), this);
  return it == p.end() ? -1 : int32_t(it - p.begin());
}

void TqelTabSheet::SetPageIndex(int32_t index) {
  if (!pageControl_) return;
  auto& p = pageControl_->pages_;
  if (index < 0 || index >= int32_t(p.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  p.erase(p.begin() + PageIndex());
  p.insert(p.begin() + index, this);
  if (tabShowing_) pageControl_->Painter().MoveTab(this);
}

int32_t TqelTabSheet::TabIndex() const {
  if (!tabShowing_) return -1;
  int32_t n = 0;
  for (TqelTabSheet* s : pageControl_->pages_) {
    if (s == this) return n;
    if (s->tabShowing_) ++n;
  }
  return -1;
}

void TqelTabSheet::SetTabVisible(bool value) {
  if (value == tabVisible_) return;
  tabVisible_ = value;
  UpdateTabShowing();
}

void TqelTabSheet::UpdateTabShowing() {
  const bool showing = pageControl_ && tabVisible_;
  if (showing == tabShowing_) return;
  tabShowing_ = showing;
  if (showing) {
    pageControl_->Painter().InsertTab(this, true);
  } else {
    pageControl_->Painter().RemoveTab(this, true);
    pageControl_->UpdateActivePage();
  }
}

void TqelTabSheet::SetImageIndex(int32_t index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  if (pageControl_ && tabShowing_) pageControl_->RecalcTabs();
}

void TqelTabSheet::SetHighlighted(bool value) {
  highlighted_ = value;
  if (pageControl_) pageControl_->RecalcTabs();
}

void TqelTabSheet::SetTabCaption(const WideString& caption) {
  if (caption == tabCaption_) return;
  tabCaption_ = caption;
  if (pageControl_ && tabShowing_) pageControl_->RecalcTabs();
}

void TqelTabSheet::WndProc(TMessage& m) {
  inherited::WndProc(m);
  if (m.Msg == CM_TEXTCHANGED && pageControl_ && tabShowing_) pageControl_->RecalcTabs();
}

void TqelTabSheet::ShowingChanged() {
  inherited::ShowingChanged();
  // A failing handler must not break the page switch that showed or hid the sheet.
  try {
    if (Showing()) {
      if (OnShow) OnShow(this);
    } else if (OnHide) {
      OnHide(this);
    }
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

// ---- tab ------------------------------------------------------------------------------------

TqelCustomPageControl* TqelPageTab::Control() const { return owner_->Control(); }
bool TqelPageTab::IsActive() const { return Control()->ActivePage() == page_; }
bool TqelPageTab::IsFocused() const { return IsActive() && Control()->Focused(); }
bool TqelPageTab::IsHot() const { return owner_->HotTab() == this; }
int32_t TqelPageTab::Length() const {
  return Horizontal(owner_->Position()) ? Rect.Right - Rect.Left : Rect.Bottom - Rect.Top;
}
int32_t TqelPageTab::Breadth() const {
  return Horizontal(owner_->Position()) ? Rect.Bottom - Rect.Top : Rect.Right - Rect.Left;
}
WideString TqelPageTab::Caption() const {
  if (!page_->TabCaption().empty()) return page_->TabCaption();
  if (!page_->Text().empty()) return page_->Text();
  return u" ";
}
bool TqelPageTab::HasCloseButton() const { return page_->PageControl() && Control()->HasCloseButton(page_); }

int32_t TqelPageTab::Measure() {
  TqelCustomPageControl* c = Control();
  int32_t len;
  if (c->TabWidth() != 0) {
    len = c->TabWidth();
    if (c->Images()) len = std::max(len, owner_->ImageSpace());
  } else {
    TCanvas m;
    m.SetFont(c->Font());
    len = m.TextWidth(Caption()) + 10 + owner_->ImageSpace();
  }
  if (HasCloseButton()) len += GetSystemMetrics(sm::CYVSCROLL);
  Width = len;
  return len;
}

TRect TqelPageTab::TextRect() const {
  return AdjustRectForPosition(Rect, owner_->Position(), owner_->ImageSpace(), 0,
                               HasCloseButton() ? -GetSystemMetrics(sm::CYVSCROLL) : 0, 0);
}

TRect TqelPageTab::ImageRect() const {
  return AdjustRectForPosition(Rect, owner_->Position(), 0, 0, owner_->ImageSpace() - Length(), 0);
}

int32_t TqelPageTab::ImageIndex() const {
  int32_t index = page_->ImageIndex();
  if (Control()->OnGetImageIndex) Control()->OnGetImageIndex(Control(), page_->PageIndex(), index);
  return index;
}

void TqelPageTab::DrawText(TCanvas& canvas, const TRect& r) {
  TRect box = r;
  box.Left += 2;
  box.Top += 2;
  const WideString text = Caption();
  canvas.SetBkMode(TBkMode::bmTransparent);
  const int32_t saved = canvas.SaveDC();
  if (IsHot()) canvas.SetTextColor(clHotLight);
  const TqelTabPosition pos = owner_->Position();
  if (Horizontal(pos)) {
    canvas.DrawText(text, box, dt::SINGLELINE | dt::END_ELLIPSIS | dt::CENTER | dt::VCENTER | dt::NOPREFIX);
  } else {
    canvas.IntersectClipRect(r);
    TCanvas m;
    m.SetFont(Control()->Font());
    const TSize ext = m.TextExtent(text);
    const int32_t bw = box.Right - box.Left, bh = box.Bottom - box.Top;
    if (pos == qeltpLeft)
      canvas.TextOut(box.Left + (bw - ext.cy) / 2, box.Top + (bh + ext.cx) / 2, text);
    else
      canvas.TextOut(box.Left + (bw + ext.cy) / 2, box.Top + (bh - ext.cx) / 2, text);
  }
  canvas.RestoreDC(saved);
}

void TqelPageTab::DrawImage(TCanvas& canvas, const TRect& r) {
  TImageList* images = Control()->Images();
  if (!images) return;
  const int32_t index = ImageIndex();
  const int32_t iw = images->Width(), ih = images->Height();
  if (index >= 0 && index < images->Count())
    images->Draw(canvas, r.Left + (r.Right - r.Left - iw) / 2 + 4, r.Top + (r.Bottom - r.Top - ih) / 2 + 1, index);
  // Image 3 of the list is the close glyph of the active tab (never on the first tab).
  TqelPageTab* active = owner_->ActiveTab();
  if (active && owner_->Count() > 0 && active != owner_->Tab(0))
    images->Draw(canvas, active->Rect.Right - iw, active->Rect.Top + (r.Bottom - r.Top - ih) / 2, 3);
}

// ---- painter base ---------------------------------------------------------------------------

TqelPageTabs::TqelPageTabs(TqelCustomPageControl* control) : control_(control) {}
TqelPageTabs::~TqelPageTabs() = default;

TqelTabPosition TqelPageTabs::Position() const { return control_->TabPosition(); }

int32_t TqelPageTabs::TextHeight() const {
  TCanvas m;
  m.SetFont(control_->Font());
  return m.TextHeight(u"Wt");
}
int32_t TqelPageTabs::ImageHeight() const {
  return control_->Images() ? control_->Images()->Height() + 2 * Spacing() : 0;
}
int32_t TqelPageTabs::ImageSpace() const {
  return control_->Images() ? control_->Images()->Width() + 2 * Spacing() : 0;
}
int32_t TqelPageTabs::ControlLength() const {
  return Horizontal(Position()) ? control_->Width() : control_->Height();
}
int32_t TqelPageTabs::ControlBreadth() const {
  return Horizontal(Position()) ? control_->Height() : control_->Width();
}

TRect TqelPageTabs::StripRect() const {
  const int32_t w = control_->Width(), h = control_->Height(), d = GetStripDepth();
  switch (Position()) {
    case qeltpTop: return Rect(0, 0, w, d);
    case qeltpBottom: return Rect(0, h - d, w, h);
    case qeltpLeft: return Rect(0, 0, d, h);
    case qeltpRight: return Rect(w - d, 0, w, h);
  }
  return {};
}

int32_t TqelPageTabs::GetTabHeight() const {
  if (control_->TabHeight() != 0) return control_->TabHeight();
  return std::max(TextHeight() + 3 * Spacing(), ImageHeight());
}
int32_t TqelPageTabs::GetRowCount() const { return control_->MultiLine() ? rowCount_ : 1; }
int32_t TqelPageTabs::GetStripDepth() const {
  if (tabs_.empty() || control_->HideButtons()) return 0;
  return (GetTabHeight() + Spacing()) * GetRowCount();
}
int32_t TqelPageTabs::GetAvailableLength() const { return ControlLength() - 2 * GetEndMargin(); }
void TqelPageTabs::GetFrameWidths(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
  left = top = right = bottom = 0;
}

void TqelPageTabs::PaintBackground(TCanvas& canvas) { canvas.FillRectWith(StripRect(), control_->Color()); }

void TqelPageTabs::Layout() {
  MeasureTabs();
  ComputeRows();
  PlaceTabs();
  PlaceScrollButtons();
}

void TqelPageTabs::MeasureTabs() {
  if (control_->MultiLine()) {
    for (auto& t : tabs_) t->Measure();
    return;
  }
  for (auto& t : tabs_) {
    t->Rect = TRect{};
    t->Width = 0;
    t->Row = 1;
  }
  int32_t sum = 0;
  const int32_t avail = GetAvailableLength();
  for (int32_t i = firstVisible_; i < Count(); ++i) {
    sum += tabs_[size_t(i)]->Measure();
    if (sum >= avail) break;
  }
}

void TqelPageTabs::ComputeRows() {
  rowCount_ = 1;
  if (!control_->MultiLine()) return;
  firstVisible_ = 0;
  std::vector<TqelMultiLineRecord> recs(tabs_.size());
  for (size_t i = 0; i < tabs_.size(); ++i) recs[i].Width = tabs_[i]->Width;
  rowCount_ = std::max(1, BreakIntoRows(recs, GetAvailableLength(), control_->RaggedRight()));
  for (size_t i = 0; i < tabs_.size(); ++i) {
    tabs_[i]->Width = recs[i].Width;
    tabs_[i]->Row = recs[i].Row;
  }
  // The active tab's row goes next to the page; the rows keep their cyclic order.
  TqelPageTab* active = ActiveTab();
  if (active && RotatesRows()) {
    const int32_t d = rowCount_ - active->Row;
    if (d > 0)
      for (auto& t : tabs_) t->Row = ((t->Row + d - 1) % rowCount_) + 1;
  }
}

void TqelPageTabs::PlaceTabs() {
  const int32_t rowH = GetTabHeight() + Spacing();
  const TRect strip = StripRect();
  const int32_t depth = GetStripDepth(), len = ControlLength(), avail = GetAvailableLength();
  for (int32_t i = firstVisible_; i < Count(); ++i) {
    TqelPageTab* t = tabs_[size_t(i)].get();
    const int32_t nearEdge = (t->Row - 1) * rowH + control_->TabTopMargin();
    int32_t start = GetEndMargin() + control_->TabLeftMargin();
    for (int32_t j = firstVisible_; j < i; ++j)
      if (tabs_[size_t(j)]->Row == t->Row) start += tabs_[size_t(j)]->Width;
    t->Rect = AdjustRectForPosition(strip, Position(), start, nearEdge, start + t->Width - len,
                                    nearEdge + rowH - depth);
    if (!control_->MultiLine() && start + t->Width >= avail) break;
  }
}

bool TqelPageTabs::ScrollButtonsNeeded() const {
  if (tabs_.empty() || control_->MultiLine()) return false;
  const TqelPageTab* first = tabs_.front().get();
  const TqelPageTab* last = tabs_.back().get();
  return !(first->IsVisible() && last->IsVisible() && control_->Width() >= last->Rect.Right);
}

void TqelPageTabs::PlaceScrollButtons() {
  if (!ScrollButtonsNeeded()) {
    PrevButtonRect = NextButtonRect = TRect{};
    return;
  }
  const int32_t u = Spacing();
  const TRect r = AdjustRectForPosition(StripRect(), Position(), 0, GetTabHeight() - TextHeight() - 2 * u, 0, -u);
  const int32_t h = r.Bottom - r.Top;
  NextButtonRect = Rect(r.Right - h, r.Top, r.Right, r.Bottom);
  PrevButtonRect = Rect(NextButtonRect.Left - 1 - h, r.Top, NextButtonRect.Left, r.Bottom);
}

void TqelPageTabs::AdjustClientRect(TRect& rect) const {
  int32_t l, t, r, b;
  GetFrameWidths(l, t, r, b);
  rect.Left += l;
  rect.Top += t;
  rect.Right -= r;
  rect.Bottom -= b;
  rect = AdjustRectForPosition(rect, Position(), 0, GetStripDepth(), 0, 0);
}

TPoint TqelPageTabs::ScreenToWindow(TPoint screenPoint) const { return control_->ScreenToClient(screenPoint); }

void TqelPageTabs::RebuildTabs() {
  tabs_.clear();
  hotTab_ = nullptr;
  for (int32_t i = 0; i < control_->TabCount(); ++i) InsertTab(control_->PageForTabIndex(i), false);
  control_->RecalcTabs();
}

void TqelPageTabs::InsertTab(TqelTabSheet* page, bool recalc) {
  if (!page || TabForPage(page)) return;
  const int32_t at = page->TabIndex();
  auto tab = NewTab(page);
  if (at < 0 || at >= Count())
    tabs_.push_back(std::move(tab));
  else
    tabs_.insert(tabs_.begin() + at, std::move(tab));
  if (recalc) control_->RecalcTabs();
}

void TqelPageTabs::RemoveTab(TqelTabSheet* page, bool recalc) {
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
    if ((*it)->Page() == page) {
      if (hotTab_ == it->get()) hotTab_ = nullptr;
      tabs_.erase(it);
      break;
    }
  if (pressPage_ == page) pressPage_ = nullptr;
  firstVisible_ = std::max(0, std::min(firstVisible_, Count() - 1));
  if (recalc) control_->RecalcTabs();
}

void TqelPageTabs::MoveTab(TqelTabSheet* page) {
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
    if ((*it)->Page() == page) {
      auto tab = std::move(*it);
      tabs_.erase(it);
      const int32_t at = std::clamp(page->TabIndex(), 0, Count());
      tabs_.insert(tabs_.begin() + at, std::move(tab));
      break;
    }
  control_->RecalcTabs();
}

TqelPageTab* TqelPageTabs::TabAt(TPoint p) const {
  for (const auto& t : tabs_)
    if (PtInRect(t->Rect, p)) return t.get();
  return nullptr;
}

TqelPageTab* TqelPageTabs::TabForPage(const TqelTabSheet* page) const {
  for (const auto& t : tabs_)
    if (t->Page() == page) return t.get();
  return nullptr;
}

TqelPageTab* TqelPageTabs::ActiveTab() const { return control_->ActivePage() ? TabForPage(control_->ActivePage()) : nullptr; }

void TqelPageTabs::ScrollActiveIntoView() {
  if (control_->MultiLine()) return;
  int32_t a = -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (tabs_[size_t(i)].get() == ActiveTab()) a = i;
  if (firstVisible_ >= a) {
    if (a > -1) firstVisible_ = a;
    return;
  }
  const int32_t avail = GetAvailableLength();
  int32_t sum = 0;
  for (auto& t : tabs_) {
    sum += t->Measure();
    if (sum > avail) {
      sum = -1;
      break;
    }
  }
  // When not all tabs fit, the two scroll buttons take twice the strip depth.
  int32_t room = avail - (sum == -1 ? 2 * GetStripDepth() : 0);
  int32_t i = a;
  while (room > 0 && i >= firstVisible_) {
    room -= tabs_[size_t(i)]->Measure();
    if (room > 0) --i;
  }
  if (i >= firstVisible_) firstVisible_ = i + (room < 0 ? 1 : 0);
  if (firstVisible_ > a) firstVisible_ = a;
}

void TqelPageTabs::ScrollTo(int32_t index) {
  if (tabs_.empty()) return;
  index = std::clamp(index, 0, Count() - 1);
  const TqelPageTab* last = tabs_.back().get();
  // Forward scrolling stops once every remaining tab fits before the buttons.
  if (index > firstVisible_ && last->IsVisible() && last->Rect.Right < PrevButtonRect.Left) return;
  if (index != firstVisible_) {
    firstVisible_ = index;
    control_->RecalcTabs();
  }
}

void TqelPageTabs::MouseDown(int32_t x, int32_t y) {
  const TPoint p{x, y};
  if (PtInRect(PrevButtonRect, p)) {
    SetScrollState(1);
    ScrollTo(firstVisible_ - 1);
    return;
  }
  if (PtInRect(NextButtonRect, p)) {
    SetScrollState(2);
    ScrollTo(firstVisible_ + 1);
    return;
  }
  pressPage_ = control_->ActivePage();
  if (TqelPageTab* t = TabAt(p)) {
    if (t->Page() != control_->ActivePage())
      control_->SetActivePage(t->Page());
    else if (ClickFocusesControl() && !control_->Focused() && control_->CanFocus())
      control_->SetFocus();
  }
}

void TqelPageTabs::MouseUp(TPoint screenPoint) {
  if (scrollState_ == 0) {
    const TPoint p = ScreenToWindow(screenPoint);
    TqelPageTab* t = TabAt(p);
    if (t && t->HasCloseButton() && t->Page() == control_->ActivePage() && t->Page() == pressPage_) {
      const TRect& r = t->Rect;
      if (PtInRect(Rect(r.Right - (r.Bottom - r.Top), r.Top, r.Right, r.Bottom), p) &&
          control_->OnCloseButtonClick)
        control_->OnCloseButtonClick(control_, t->Page());
    }
  }
  SetScrollState(0);
}

void TqelPageTabs::MouseMove(TPoint p) {
  if (control_->HotTrack() && scrollState_ == 0) SetHotTab(TabAt(p));
  if (TracksScrollButtons() && (scrollState_ == 0 || scrollState_ == 5 || scrollState_ == 6))
    SetScrollState(PtInRect(PrevButtonRect, p) ? 5 : PtInRect(NextButtonRect, p) ? 6 : 0);
}

void TqelPageTabs::SetScrollState(uint8_t state) {
  if (state == scrollState_) return;
  scrollState_ = state;
  RepaintScrollButtons();
  if (timerId_ == -1 && (state == 1 || state == 2)) {
    control_->SetTimer(kScrollTimerId, kScrollRepeatMs);
    timerId_ = int32_t(kScrollTimerId);
  }
  if (state == 0 && timerId_ != -1) {
    control_->KillTimer(kScrollTimerId);
    timerId_ = -1;
  }
}

void TqelPageTabs::TimerTick() {
  if (scrollState_ == 0) {
    control_->KillTimer(kScrollTimerId);
    timerId_ = -1;
    return;
  }
  // The button pauses while the held mouse is off it and goes on when it comes back.
  const TPoint p = control_->lastMouse_;
  switch (scrollState_) {
    case 1: if (!PtInRect(PrevButtonRect, p)) SetScrollState(3); break;
    case 3: if (PtInRect(PrevButtonRect, p)) SetScrollState(1); break;
    case 2: if (!PtInRect(NextButtonRect, p)) SetScrollState(4); break;
    case 4: if (PtInRect(NextButtonRect, p)) SetScrollState(2); break;
    default: break;
  }
  if (scrollState_ == 1) ScrollTo(firstVisible_ - 1);
  else if (scrollState_ == 2) ScrollTo(firstVisible_ + 1);
}

void TqelPageTabs::SetHotTab(TqelPageTab* tab) {
  if (tab == hotTab_) return;
  TqelPageTab* old = hotTab_;
  hotTab_ = tab;
  for (TqelPageTab* t : {old, tab})
    if (t) control_->InvalidateRect(RepaintsWholeHotTab() ? t->Rect : t->TextRect());
}

void TqelPageTabs::RepaintScrollButtons() {
  control_->InvalidateRect(Rect(PrevButtonRect.Left, PrevButtonRect.Top, NextButtonRect.Right, PrevButtonRect.Bottom));
}

void TqelPageTabs::PrepareCanvas(TCanvas& canvas) {
  canvas.SetFont(control_->Font());
  const int32_t esc = Position() == qeltpLeft ? 900 : Position() == qeltpRight ? -900 : 0;
  if (canvas.Font().Escapement() != esc) {
    canvas.Font().SetEscapement(esc);
    canvas.Font().SetOrientation(esc);
  }
  canvas.Brush().SetColor(control_->Color());
  canvas.Pen().SetColor(clBlack);
}

void TqelPageTabs::ExcludeScrollButtons(TCanvas& canvas) {
  const TRect s = StripRect();
  if (Horizontal(Position()))
    canvas.ExcludeClipRect(Rect(PrevButtonRect.Left, s.Top, s.Right, s.Bottom));
  else
    canvas.ExcludeClipRect(Rect(s.Left, PrevButtonRect.Top, s.Right, s.Bottom));
}

void TqelPageTabs::PaintNonClient(TCanvas& canvas) {
  if (control_->HideButtons()) {
    PaintBackground(canvas);
    PaintFrame(canvas);
  } else {
    PaintStrip(canvas);
  }
}

void TqelPageTabs::PaintStrip(TCanvas& canvas) {
  PrepareCanvas(canvas);
  PaintBackground(canvas);
  PaintFrame(canvas);
  PaintScrollButtons(canvas);
  // The active tab last, so that it lies on top of its neighbours.
  TqelPageTab* active = ActiveTab();
  for (auto& t : tabs_)
    if (t->IsVisible() && t.get() != active) DrawTab(canvas, t.get());
  if (active && active->IsVisible()) DrawTab(canvas, active);
}

void TqelPageTabs::DrawTab(TCanvas& canvas, TqelPageTab* tab) {
  TqelCustomPageControl* c = control_;
  if (c->OnDrawTabEx) {
    TqelDrawTabExRecord rec;
    rec.Page = tab->Page();
    rec.Font.Assign(c->Font());
    c->OnDrawTabEx(c, rec);
    canvas.Font().SetName(rec.Font.Name());
    canvas.Font().SetHeight(rec.Font.Height());
    canvas.Font().SetStyle(rec.Font.Style());
  }
  if (c->OwnerDraw() && c->OnDrawTab)
    c->OnDrawTab(c, canvas, tab->Page()->TabIndex(), tab->Rect, tab->IsActive());
  else
    tab->Draw(canvas);
  if (c->OnDrawTabEx) PrepareCanvas(canvas);
}

// ---- styles ---------------------------------------------------------------------------------

namespace {

class TqelPageControlStandardButton : public TqelPageTab {
 public:
  using TqelPageTab::TqelPageTab;
  void Draw(TCanvas& canvas) override {
    const int32_t s = Owner()->Spacing();
    const TqelTabPosition pos = Owner()->Position();
    const bool single = Owner()->GetRowCount() <= 1;
    TRect b;
    if (IsActive()) {
      b = AdjustRectForPosition(Rect, pos, -s, single ? 0 : -s, s, s - 1);
      if (pos == qeltpBottom || pos == qeltpRight) b = AdjustRectForPosition(b, pos, 0, 0, 0, 1);
    } else {
      b = AdjustRectForPosition(Rect, pos, 0, single ? s : 0, 0, 0);
    }
    canvas.FillRectWith(b, IsActive() ? RGB(223, 232, 247) : RGB(188, 215, 236));
    const int32_t W = b.Right - b.Left, H = b.Bottom - b.Top;
    struct E { int32_t l, t, r, bb; uint32_t edge, side; };
    std::vector<E> rows;
    switch (pos) {
      case qeltpTop:
        rows = {{0, 3, 0, 0, 4, bf::LEFT}, {1, 1, 3 - W, 0, 4, bf::TOP}, {2, 0, -2, 0, 4, bf::TOP},
                {0, 3, 0, 0, 4, bf::RIGHT}, {W - 3, 1, -1, 0, 4, bf::TOP}};
        break;
      case qeltpBottom:
        rows = {{0, 0, 0, -2, 4, bf::LEFT}, {0, 0, 0, -2, 5, bf::RIGHT}, {1, 1, 2 - W, -1, 2, bf::BOTTOM},
                {2, 0, -2, 0, 5, bf::BOTTOM}, {W - 2, 0, -1, -1, 1, bf::BOTTOM}};
        break;
      case qeltpLeft:
        rows = {{3, 0, 0, 0, 5, bf::BOTTOM},     {2, 0, 3 - W, 0, 4, bf::BOTTOM}, {2, 0, 3 - W, -1, 1, bf::BOTTOM},
                {1, 0, 2 - W, -1, 4, bf::BOTTOM}, {0, 2, 0, -2, 4, bf::LEFT},     {1, 1, 0, 2 - H, 4, bf::LEFT},
                {2, 0, 0, 0, 4, bf::TOP}};
        break;
      case qeltpRight:
        rows = {{0, 0, -2, 0, 4, bf::TOP},  {W - 2, 1, -1, 0, 4, bf::TOP},   {0, 2, 0, -2, 5, bf::RIGHT},
                {0, 2, -2, 0, 5, bf::BOTTOM}, {W - 2, 0, -1, -1, 1, bf::BOTTOM}};
        break;
    }
    for (const E& e : rows) Edge(canvas, dozo::Rect(b.Left + e.l, b.Top + e.t, b.Right + e.r, b.Bottom + e.bb), e.edge, e.side);
    DrawImage(canvas, ImageRect());
    TRect t = TextRect();
    if (IsActive()) t = AdjustRectForPosition(t, pos, -s, -s, -s, -s);
    DrawText(canvas, t);
    if (IsFocused()) canvas.DrawFocusRect(Shrunk(b, 3));
  }
};

class TqelPageBtnTab : public TqelPageTab {
 public:
  using TqelPageTab::TqelPageTab;
  void Draw(TCanvas& canvas) override {
    TRect r = Shrunk(Rect, 1);
    Edge(canvas, r, IsActive() ? bdr::EDGE_SUNKEN : bdr::EDGE_RAISED, bf::RECT);
    if (IsActive()) {
      const TRect in = Shrunk(r, 2);
      canvas.FillRectWith(in, LightBrushColor());
      if (IsFocused()) canvas.DrawFocusRect(in);
    }
    DrawImage(canvas, ImageRect());
    DrawText(canvas, TextRect());
  }
};

class TqelPageFlatBtnTab : public TqelPageTab {
 public:
  using TqelPageTab::TqelPageTab;
  int32_t Measure() override {
    int32_t len = TqelPageTab::Measure();
    if (Control()->TabWidth() == 0) len += 4 * Owner()->Spacing();
    Width = len;
    return len;
  }
  void Draw(TCanvas& canvas) override {
    const int32_t s = Owner()->Spacing();
    const TqelTabPosition pos = Owner()->Position();
    const TRect f = AdjustRectForPosition(Rect, pos, s, 0, -3 * s, 0);
    if (IsActive()) {
      Edge(canvas, f, bdr::EDGE_SUNKEN, bf::RECT);
      const TRect in = Shrunk(f, 2);
      canvas.FillRectWith(in, LightBrushColor());
      if (IsFocused()) canvas.DrawFocusRect(in);
    } else if (IsHot()) {
      Edge(canvas, f, bdr::RAISEDINNER, bf::RECT);
    }
    const uint32_t side = Horizontal(pos) ? bf::RIGHT : pos == qeltpLeft ? bf::TOP : bf::BOTTOM;
    Edge(canvas, Shrunk(Rect, 1), bdr::EDGE_ETCHED, side);
    DrawImage(canvas, AdjustRectForPosition(ImageRect(), pos, s, 0, 0, 0));
    DrawText(canvas, AdjustRectForPosition(TextRect(), pos, s, 0, -3 * s, 0));
  }
};

class TqelPageNetFlatTab : public TqelPageTab {
 public:
  using TqelPageTab::TqelPageTab;
  void Draw(TCanvas& canvas) override {
    const int32_t s = Owner()->Spacing();
    const TqelTabPosition pos = Owner()->Position();
    const int32_t len = Length(), th = Breadth(), wd = Width;
    const TColor edge = pos == qeltpTop || pos == qeltpLeft ? clWhite : clBtnText;
    auto fill = [&](int32_t a, int32_t b, int32_t c, int32_t d, TColor color) {
      canvas.FillRectWith(AdjustRectForPosition(Rect, pos, a, b, c, d), color);
    };
    if (IsActive()) {
      fill(-1, s, 0, 0, clBtnFace);
      fill(len - 1, 2, 0, -2, clBtnText);
      fill(-1, 2, -len, -2, clWhite);
    } else {
      fill(len - 1, 2, 0, -4, clBtnFace);
      if (Owner()->Count() > 0 && Owner()->Tab(Owner()->Count() - 1) == this) fill(len - 1, 2, 0, -2, clBtnText);
      fill(-1, 2, -len, -2, clGray);
    }
    fill(0, 2, 0, 3 - th, edge);
    fill(-s, th - s - 1, -wd, -s, edge);
    DrawImage(canvas, ImageRect());
    const TRect t = AdjustRectForPosition(TextRect(), pos, 0, 2 * s, 0, -1);
    DrawText(canvas, t);
    if (HasCloseButton()) {
      // A square at the end of the text, across the strip's breadth; on side strips the end is
      // the text's lower edge.
      const TRect box = Horizontal(pos) ? dozo::Rect(t.Right, t.Top, t.Right + (t.Bottom - t.Top) - 2, t.Bottom - 2)
                                        : dozo::Rect(t.Left, t.Bottom, t.Right - 2, t.Bottom + (t.Right - t.Left) - 2);
      DrawFrameControl(canvas, box, dfc::CAPTION, dfcs::CAPTIONCLOSE | dfcs::FLAT | (IsActive() ? 0 : dfcs::INACTIVE));
    }
  }
};

class TqelPageStandardTabs : public TqelPageTabs {
 public:
  using TqelPageTabs::TqelPageTabs;
  void GetFrameWidths(int32_t& l, int32_t& t, int32_t& r, int32_t& b) const override {
    l = 1;
    t = 1;
    r = 2;
    b = 2;
  }
  void PaintFrame(TCanvas& canvas) override {
    TRect r = AdjustRectForPosition(Rect(-1, -1, control_->Width(), control_->Height()), Position(), 0,
                                    GetStripDepth(), 0, 0);
    Edge(canvas, r, bdr::EDGE_BUMP, bf::RECT);
  }
  void PaintScrollButtons(TCanvas& canvas) override {
    if (!ScrollButtonsNeeded()) return;
    DrawFrameControl(canvas, PrevButtonRect, dfc::SCROLL, dfcs::SCROLLLEFT | (scrollState_ == 1 ? dfcs::PUSHED : 0));
    DrawFrameControl(canvas, NextButtonRect, dfc::SCROLL, dfcs::SCROLLRIGHT | (scrollState_ == 2 ? dfcs::PUSHED : 0));
    ExcludeScrollButtons(canvas);
  }
  std::unique_ptr<TqelPageTab> NewTab(TqelTabSheet* page) override {
    return std::make_unique<TqelPageControlStandardButton>(this, page);
  }
};

class TqelPageBtnTabs : public TqelPageStandardTabs {
 public:
  using TqelPageStandardTabs::TqelPageStandardTabs;
  int32_t GetTabHeight() const override {
    return TqelPageTabs::GetTabHeight() + (control_->TabHeight() == 0 ? 2 * Spacing() : 0);
  }
  int32_t GetEndMargin() const override { return 0; }
  void GetFrameWidths(int32_t& l, int32_t& t, int32_t& r, int32_t& b) const override { l = t = r = b = 0; }
  void PaintFrame(TCanvas&) override {}
  bool RotatesRows() const override { return false; }
  std::unique_ptr<TqelPageTab> NewTab(TqelTabSheet* page) override { return std::make_unique<TqelPageBtnTab>(this, page); }
};

class TqelPageFlatBtnTabs : public TqelPageBtnTabs {
 public:
  using TqelPageBtnTabs::TqelPageBtnTabs;
  bool RepaintsWholeHotTab() const override { return true; }
  std::unique_ptr<TqelPageTab> NewTab(TqelTabSheet* page) override {
    return std::make_unique<TqelPageFlatBtnTab>(this, page);
  }
};

class TqelPageNetFlatTabs : public TqelPageTabs {
 public:
  using TqelPageTabs::TqelPageTabs;
  int32_t GetTabHeight() const override {
    return TqelPageTabs::GetTabHeight() + (control_->TabHeight() == 0 ? Spacing() : 0);
  }
  int32_t GetEndMargin() const override { return 3 * Spacing(); }
  void PaintBackground(TCanvas& canvas) override { canvas.FillRectWith(StripRect(), LightBrushColor()); }
  void PaintFrame(TCanvas& canvas) override {
    const int32_t u = Spacing(), depth = GetStripDepth();
    const TqelTabPosition pos = Position();
    const TColor outer = pos == qeltpTop || pos == qeltpLeft ? clWhite : clBtnText;
    for (int32_t k = 0; k < rowCount_; ++k) {
      const int32_t a = (GetTabHeight() + u) * (rowCount_ - k);
      const TRect band = AdjustRectForPosition(StripRect(), pos, 0, a - 3, 0, a - depth);
      canvas.FillRectWith(AdjustRectForPosition(band, pos, 0, 1, 0, 0), clBtnFace);
      canvas.FillRectWith(AdjustRectForPosition(band, pos, 0, 0, 0, -2), outer);
    }
  }
  bool ClickFocusesControl() const override { return false; }
  bool TracksScrollButtons() const override { return true; }
  void PlaceScrollButtons() override {
    if (!ScrollButtonsNeeded()) {
      PrevButtonRect = NextButtonRect = TRect{};
      return;
    }
    const int32_t u = Spacing();
    const TRect r = AdjustRectForPosition(StripRect(), Position(), 0, GetTabHeight() - 15 - 2 * u, 0, -2 * u);
    const int32_t h = r.Bottom - r.Top;
    NextButtonRect = Rect(r.Right - h, r.Top, r.Right, r.Bottom);
    PrevButtonRect = Rect(NextButtonRect.Left - 2 * u - h, r.Top, NextButtonRect.Left - 2 * u, r.Bottom);
  }
  void PaintScrollButtons(TCanvas& canvas) override {
    if (!ScrollButtonsNeeded()) return;
    const uint8_t st = scrollState_;
    if (st == 1 || st == 5) {
      const int32_t w = PrevButtonRect.Right - PrevButtonRect.Left;
      Edge(canvas, Shrunk(AdjustRectForPosition(PrevButtonRect, Position(), w / 3, 0, w / 3, 0), 2),
           st == 1 ? bdr::SUNKENINNER : bdr::RAISEDOUTER, bf::RECT);
    }
    Arrow(canvas, Shrunk(PrevButtonRect, 1), false, st == 1);
    if (st == 2 || st == 6)
      Edge(canvas, Shrunk(NextButtonRect, 2), st == 2 ? bdr::SUNKENINNER : bdr::RAISEDOUTER, bf::RECT);
    Arrow(canvas, Shrunk(NextButtonRect, 1), true, st == 2);
    ExcludeScrollButtons(canvas);
  }
  std::unique_ptr<TqelPageTab> NewTab(TqelTabSheet* page) override {
    return std::make_unique<TqelPageNetFlatTab>(this, page);
  }

 private:
  static void Arrow(TCanvas& canvas, const TRect& r, bool right, bool pressed) {
    const int32_t n = r.Bottom - r.Top - 6;
    const int32_t k = std::max(3, (n % 2 != 0 ? 1 : 0) + (n - 1) / 2);
    const int32_t y0 = (r.Top + r.Bottom - 2 * k + 1) / 2;
    const TColor color = GetSysColor(pressed ? syscolor::HighlightText : syscolor::BtnText);
    canvas.Brush().SetColor(color);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Pen().SetColor(color);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    if (right) {
      const int32_t x0 = (r.Left + r.Right - k) / 2;
      canvas.Polygon({Point(x0, y0), Point(x0, y0 + 2 * k - 2), Point(x0 + k - 1, y0 + k - 1)});
    } else {
      const int32_t x0 = (r.Left + r.Right - k) / 2 + 2 * k;
      canvas.Polygon({Point(x0, y0), Point(x0, y0 + 2 * k - 2), Point(x0 - k + 1, y0 + k - 1)});
    }
  }
};

// Follows a docked client's visibility: its sheet's tab shows while the client does.
class TDockWatcher : public QObject {
 public:
  TDockWatcher(TqelCustomPageControl* control, TWinControl* client)
      : QObject(client->Widget()), control_(control), client_(client) {
    client->Widget()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
      for (int32_t i = 0; i < control_->PageCount(); ++i) {
        TqelTabSheet* s = control_->Pages(i);
        if (client_->Parent() == s) s->SetTabVisible(client_->Visible());
      }
    }
    return false;
  }

 private:
  TqelCustomPageControl* control_;
  TWinControl* client_;
};

}  // namespace

TColor LightBrushColor() { return LightBrushColor(clBtnFace); }

// ---- page control ---------------------------------------------------------------------------

TqelCustomPageControl::TqelCustomPageControl(TComponent* owner) : TCustomControl(owner) {
  SetBounds(Left(), Top(), 200, 200);
  SetOpaque(true);
  SetTabStop(true);
  RecreateTabPainter();
}

TqelCustomPageControl::~TqelCustomPageControl() {
  destroying_ = true;
  // The sheets are children and go with the window; they must not call back into this control.
  for (TqelTabSheet* s : pages_) {
    s->pageControl_ = nullptr;
    s->tabShowing_ = false;
  }
  pages_.clear();
  activePage_ = nullptr;
  KillTimer(kScrollTimerId);
}

TqelTabSheet* TqelCustomPageControl::Pages(int32_t index) const {
  if (index < 0 || index >= PageCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return pages_[size_t(index)];
}

int32_t TqelCustomPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TqelCustomPageControl::SetActivePageIndex(int32_t index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr);
}

int32_t TqelCustomPageControl::TabCount() const {
  int32_t n = 0;
  for (TqelTabSheet* s : pages_)
    if (s->TabShowing()) ++n;
  return n;
}

TqelTabSheet* TqelCustomPageControl::PageForTabIndex(int32_t tabIndex) const {
  if (tabIndex < 0) return nullptr;
  for (TqelTabSheet* s : pages_)
    if (s->TabShowing() && tabIndex-- == 0) return s;
  return nullptr;
}

int32_t TqelCustomPageControl::ActiveTabIndex() const {
  if (!activePage_) return -1;
  if (activePage_->TabShowing()) return activePage_->TabIndex();
  const int32_t a = activePage_->PageIndex();
  for (int32_t i = a + 1; i < PageCount(); ++i)
    if (pages_[size_t(i)]->TabShowing()) return pages_[size_t(i)]->TabIndex();
  for (int32_t i = a - 1; i >= 0; --i)
    if (pages_[size_t(i)]->TabShowing()) return pages_[size_t(i)]->TabIndex();
  return -1;
}

TqelTabSheet* TqelCustomPageControl::FindNextPage(TqelTabSheet* current, bool goForward, bool checkTabVisible) const {
  const int32_t n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), current);
  const int32_t start = it != pages_.end() ? int32_t(it - pages_.begin()) : goForward ? n - 1 : 0;
  int32_t i = start;
  do {
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TqelTabSheet* p = pages_[size_t(i)];
    if (!checkTabVisible || p->TabVisible()) return p;
  } while (i != start);
  return nullptr;
}

void TqelCustomPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TqelTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  if (page && page != activePage_ && CanChange(page)) {
    SetActivePage(page);
    ChangeFirstStep();
  }
}

void TqelCustomPageControl::SetActivePage(TqelTabSheet* page) {
  if (page && page->PageControl() != this) return;
  if (!CanChange(page)) return;
  ChangeActivePage(page);
  painter_->ScrollActiveIntoView();
  RecalcTabs();
}

void TqelCustomPageControl::ChangeActivePage(TqelTabSheet* page) {
  if (activePage_ == page) return;
  TWinControl* focused = FocusedControl();
  const bool focusInOld = activePage_ && focused && activePage_->ContainsControl(focused);
  if (page) {
    page->Widget()->raise();
    page->SetVisible(true);
  }
  if (focusInOld) {
    // The focus moves with the page: to the new page's first child that takes it, or to the
    // control itself.
    TWinControl* target = nullptr;
    if (page)
      for (int32_t i = 0; i < page->ControlCount() && !target; ++i)
        if (page->Controls(i)->CanFocus() && page->Controls(i)->TabStop()) target = page->Controls(i);
    if (!target) target = page && page->CanFocus() ? static_cast<TWinControl*>(page) : this;
    if (target->CanFocus()) target->SetFocus();
  }
  TqelTabSheet* old = activePage_;
  activePage_ = page;
  if (old) old->SetVisible(false);
  Change();
}

bool TqelCustomPageControl::CanChange(TqelTabSheet* newPage) {
  bool allow = true;
  if (OnChanging) OnChanging(this, newPage, allow);
  return allow;
}

void TqelCustomPageControl::ChangeFirstStep() {
  if (ActiveTabIndex() >= 0) UpdateActivePage();
}

void TqelCustomPageControl::Change() {
  ChangeFirstStep();
  if (!ComponentState().Contains(TComponentStateItem::csLoading) && OnChange) OnChange(this);
}

void TqelCustomPageControl::UpdateActivePage() {
  const int32_t t = ActiveTabIndex();
  SetActivePage(t == -1 ? nullptr : PageForTabIndex(t));
}

void TqelCustomPageControl::InsertPage(TqelTabSheet* sheet) {
  pages_.push_back(sheet);
  sheet->pageControl_ = this;
  sheet->UpdateTabShowing();
}

void TqelCustomPageControl::RemovePage(TqelTabSheet* sheet) {
  TqelTabSheet* next = FindNextPage(sheet, true, !ComponentState().Contains(TComponentStateItem::csDesigning));
  if (next == sheet) next = nullptr;
  const bool wasActive = activePage_ == sheet;
  sheet->pageControl_ = nullptr;
  sheet->tabShowing_ = false;
  pages_.erase(std::remove(pages_.begin(), pages_.end(), sheet), pages_.end());
  painter_->RemoveTab(sheet, false);
  // Only the active page hands over; a page that goes away cannot stay active even when
  // OnChanging refuses.
  if (wasActive) {
    SetActivePage(next);
    if (activePage_ == sheet) {
      activePage_ = nullptr;
      ChangeActivePage(next);
    }
  }
  RecalcTabs();
}

TqelTabSheet* TqelCustomPageControl::PageAtScreenPoint(TPoint screenPoint) const {
  TqelPageTab* t = painter_->TabAt(painter_->ScreenToWindow(screenPoint));
  return t ? t->Page() : nullptr;
}

bool TqelCustomPageControl::HasCloseButton(TqelTabSheet* page) {
  bool has = true;
  if (OnHasCloseButton) OnHasCloseButton(this, page, has);
  return has;
}

void TqelCustomPageControl::RecreateTabPainter() {
  if (painter_ && painter_->TimerRunning()) KillTimer(kScrollTimerId);
  switch (style_) {
    case dxtsTabs: painter_ = std::make_unique<TqelPageStandardTabs>(this); break;
    case dxtsButtons: painter_ = std::make_unique<TqelPageBtnTabs>(this); break;
    case dxtsFlatButtons: painter_ = std::make_unique<TqelPageFlatBtnTabs>(this); break;
    case dxtsFlat: painter_ = std::make_unique<TqelPageNetFlatTabs>(this); break;
  }
  painter_->RebuildTabs();
}

void TqelCustomPageControl::RecalcTabs() {
  if (destroying_ || !painter_) return;
  painter_->Layout();
  Realign();
  Invalidate();
}

void TqelCustomPageControl::SetImages(TImageList* images) {
  if (images == images_) return;
  images_ = images;
  RecalcTabs();
}

void TqelCustomPageControl::SetTabPosition(TqelTabPosition value) {
  if (value == tabPosition_) return;
  tabPosition_ = value;
  if (!Horizontal(value)) multiLine_ = true;
  RecalcTabs();
}

void TqelCustomPageControl::SetMultiLine(bool value) {
  if (value == multiLine_ || !Horizontal(tabPosition_)) return;
  multiLine_ = value;
  RecalcTabs();
}

void TqelCustomPageControl::SetRaggedRight(bool value) {
  if (value == raggedRight_) return;
  raggedRight_ = value;
  if (multiLine_) RecalcTabs();
}

void TqelCustomPageControl::SetScrollOpposite(bool value) {
  if (value == scrollOpposite_) return;
  scrollOpposite_ = value;
  if (multiLine_) RecalcTabs();
}

void TqelCustomPageControl::SetStyle(TqelTabStyle value) {
  if (value == style_) return;
  style_ = value;
  RecreateTabPainter();
}

void TqelCustomPageControl::SetHideButtons(bool value) {
  if (value == hideButtons_) return;
  hideButtons_ = value;
  RecalcTabs();
}

void TqelCustomPageControl::SetOwnerDraw(bool value) {
  if (value == ownerDraw_) return;
  ownerDraw_ = value;
  RecalcTabs();
}

void TqelCustomPageControl::SetTabHeight(int32_t value) {
  value = std::max(0, value);
  if (value == tabHeight_) return;
  tabHeight_ = value;
  RecalcTabs();
}

void TqelCustomPageControl::SetTabWidth(int32_t value) {
  value = std::max(0, value);
  if (value == tabWidth_) return;
  tabWidth_ = value;
  RecalcTabs();
}

void TqelCustomPageControl::AdjustClientRect(TRect& rect) {
  if (painter_) painter_->AdjustClientRect(rect);
}

void TqelCustomPageControl::Paint() {
  TCanvas& c = Canvas();
  const int32_t saved = c.SaveDC();
  TRect page = ClientRect();
  AdjustClientRect(page);
  c.FillRectWith(ClientRect(), Color());
  painter_->PaintNonClient(c);
  c.RestoreDC(saved);
  if (OnPaint) OnPaint(this);
}

void TqelCustomPageControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseDown(button, shift, x, y);
  lastMouse_ = {x, y};
  if (button == mbLeft) painter_->MouseDown(x, y);
}

void TqelCustomPageControl::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  inherited::MouseMove(shift, x, y);
  lastMouse_ = {x, y};
  painter_->MouseMove({x, y});
}

void TqelCustomPageControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  const TPoint screen = ClientToScreen({x, y});
  // A right click on the strip reports screen coordinates: the owner opens its tab menu there.
  if (button == mbRight && PtInRect(painter_->StripRect(), {x, y})) {
    TShiftState s;
    s.Include(ssRight);
    inherited::MouseUp(button, s, screen.X, screen.Y);
    return;
  }
  inherited::MouseUp(button, shift, x, y);
  if (button == mbLeft) painter_->MouseUp(screen);
}

void TqelCustomPageControl::MouseLeave() {
  inherited::MouseLeave();
  painter_->MouseMove({-1, -1});
}

void TqelCustomPageControl::KeyDown(uint16_t& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (key != vk::LEFT && key != vk::RIGHT) return;
  // By page position, without wrapping, hidden tabs included.
  const int32_t i = ActivePageIndex() + (key == vk::LEFT ? -1 : 1);
  if (i >= 0 && i < PageCount()) SetActivePageIndex(i);
  key = 0;
}

void TqelCustomPageControl::FontChanged() {
  inherited::FontChanged();
  RecalcTabs();
}

void TqelCustomPageControl::Resize() {
  inherited::Resize();
  RecalcTabs();
}

void TqelCustomPageControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = dlgc::WANTARROWS | dlgc::WANTALLKEYS; return;
    case WM_TIMER:
      if (m.WParam == kScrollTimerId) {
        painter_->TimerTick();
        return;
      }
      break;
    case CM_DIALOGKEY: {
      TWinControl* f = FocusedControl();
      if (m.WParam == vk::TAB && m.Shift.Contains(ssCtrl) && f && ContainsControl(f)) {
        SelectNextPage(!m.Shift.Contains(ssShift), true);
        m.Result = 1;
        return;
      }
      break;
    }
    case CM_COLORCHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      inherited::WndProc(m);
      RecalcTabs();
      return;
    default: break;
  }
  inherited::WndProc(m);
}

// ---- docking --------------------------------------------------------------------------------

TqelTabSheet* TqelCustomPageControl::SheetOfClient(const TWinControl* client) const {
  for (TqelTabSheet* s : pages_)
    if (client && client->Parent() == s) return s;
  return nullptr;
}

TqelTabSheet* TqelCustomPageControl::DockClient(TWinControl* client) {
  // Not a dock site, or the client already sits in one of the sheets: nothing docks.
  if (!dockSite_ || !client || SheetOfClient(client) || client->ContainsControl(this)) return nullptr;
  auto* sheet = new TqelTabSheet(this);
  dockingSheet_ = sheet;
  TWinControl* from = client->Parent();
  try {
    if (!from) sheet->SetText(client->Text());  // a window of its own brings its caption along
    sheet->SetPageControl(this);
    client->SetParent(sheet);
  } catch (...) {
    dockingSheet_ = nullptr;
    delete sheet;
    throw;
  }
  docked_[client] = Docked{from, sheet};
  // Either one may be freed while docked: the entry must not point at it then.
  client->FreeNotification(this);
  if (from) from->FreeNotification(this);
  new TDockWatcher(this, client);  // owned by the client's widget
  sheet->SetTabVisible(client->Visible());
  if (client->Visible()) SetActivePage(sheet);
  client->SetAlign(alClient);
  dockingSheet_ = nullptr;
  return sheet;
}

void TqelCustomPageControl::UndockClient(TWinControl* client, TWinControl* newParent) {
  TqelTabSheet* sheet = SheetOfClient(client);
  if (!sheet) return;
  undockingSheet_ = sheet;
  client->SetAlign(alNone);
  if (auto* w = client->Widget()->findChild<TDockWatcher*>(QString(), Qt::FindDirectChildrenOnly)) {
    client->Widget()->removeEventFilter(w);
    delete w;
  }
  auto it = docked_.find(client);
  TWinControl* back = newParent ? newParent : it != docked_.end() ? it->second.from : nullptr;
  if (it != docked_.end()) docked_.erase(it);
  client->SetParent(back);
  if (!destroying_) {
    SelectNextPage(true, true);
    if (undockingSheet_ == sheet) {
      undockingSheet_ = nullptr;
      delete sheet;
    }
  }
}

void TqelCustomPageControl::DockNotification(TWinControl* client, uint32_t msg) {
  TqelTabSheet* sheet = SheetOfClient(client);
  if (!sheet) return;
  if (msg == CM_TEXTCHANGED) {
    const WideString& text = client->Text();
    sheet->SetText(text.substr(0, text.find_first_of(u"\r\n")));
  } else if (msg == CM_VISIBLECHANGED) {
    sheet->SetTabVisible(client->Visible());
  }
}

void TqelCustomPageControl::ShowControl(TWinControl* control) {
  for (TqelTabSheet* s : pages_)
    if (s == control) SetActivePage(s);
}

void TqelCustomPageControl::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != TOperation::opRemove || destroying_) return;
  for (auto& [client, d] : docked_)
    if (d.from == component) d.from = nullptr;
  auto it = docked_.find(component);
  if (it == docked_.end()) return;
  // A docked client that is freed takes its sheet along, unless the sheet is what freed it.
  TqelTabSheet* sheet = it->second.sheet;
  docked_.erase(it);
  if (std::find(pages_.begin(), pages_.end(), sheet) == pages_.end()) return;
  if (activePage_ == sheet) SelectNextPage(true, true);
  delete sheet;
}

}  // namespace dozo
