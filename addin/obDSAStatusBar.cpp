#include "obDSAStatusBar.h"

#include <algorithm>

#include "RtlDateFormat.h"
#include "RtlStrUtils.h"
#include "VerInfo.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TobDSAStatusBar) {}

TobDSAStatusBar::TobDSAStatusBar(TComponent* owner, IDSANotesFrame* frame) : TStatusBar(owner), frame_(frame) {
  SetAlign(alBottom);
  for (int32_t w : {kDatabaseWidth, 0, kCountWidth, kVersionWidth}) AddPanel().Width = w;
  Panels(2).Alignment = TAlignment::taRightJustify;
  LastRefreshed = Now();
  OnDrawPanel = [this](TStatusBar*, TCanvas& c, int panel, const TRect& r) { DrawPanel(c, panel, r); };
  LayoutPanels();
}

TobDSAStatusBar::~TobDSAStatusBar() { destroying_ = true; }

void TobDSAStatusBar::Notification(TComponent* component, TOperation operation) {
  TStatusBar::Notification(component, operation);
  if (operation == TOperation::opRemove && component == Overlay) Overlay = nullptr;
}

void TobDSAStatusBar::LayoutPanels() {
  int32_t others = 0;
  for (int i = 0; i < PanelCount(); ++i)
    if (i != 1) others += Panels(i).Width;
  Panels(1).Width = std::max(0, ClientWidth() - others);
}

void TobDSAStatusBar::Resize() {
  TStatusBar::Resize();
  LayoutPanels();
  Invalidate();
}

void TobDSAStatusBar::Paint() {
  LayoutPanels();
  TStatusBar::Paint();
}

void TobDSAStatusBar::DrawPanel(TCanvas& c, int panel, const TRect& rect) {
  c.SetFont(Font());
  c.Font().SetColor(clBlack);
  c.Font().SetStyle(panel == 3 ? TFontStyles(0) : TFontStyles(fsBold));
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(rect);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  const WideString& text = Panels(panel).Text;
  if (panel == 2) {
    Panels(2).Width = kCountWidth;
    const int32_t blank = c.TextWidth(u" ");
    TRect r = Rect(rect.Left, rect.Top, rect.Right - blank, rect.Bottom);
    c.DrawText(text, r, dt::SINGLELINE | dt::VCENTER | dt::RIGHT | dt::NOPREFIX);
  } else if (panel == 3) {
    TRect r = Rect(rect.Left + 2, rect.Top, rect.Right, rect.Bottom);
    c.DrawText(text, r, dt::SINGLELINE | dt::VCENTER | dt::NOPREFIX);
  } else {
    // The wide-text panels, in the wide panel font.
    TFont f;
    f.Assign(c.Font());
    f.SetName(u"Arial Unicode MS");
    f.SetSize(9);
    c.SetFont(f);
    TRect r = Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom);
    c.DrawText(text, r, dt::SINGLELINE | dt::VCENTER | dt::END_ELLIPSIS | dt::NOPREFIX);
    if (panel == 1 && Overlay) {
      // The progress panel covers panel 1 at the same left, top and width.
      const TRect whole = PanelRect(1);
      const TPoint p = Overlay->Parent() && Overlay->Parent() != this
                           ? Overlay->Parent()->ScreenToClient(ClientToScreen(Point(whole.Left, whole.Top)))
                           : Point(whole.Left, whole.Top);
      if (Overlay->Left() != p.X || Overlay->Top() != p.Y || Overlay->Width() != whole.Width())
        Overlay->SetBounds(p.X, p.Y, whole.Width(), Overlay->Height());
    }
  }
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

void TobDSAStatusBar::SetDatabase(const WideString&, const WideString& database, const WideString&, bool) {
  if (destroying_) return;
  Panels(0).Text = database;
  LayoutPanels();
  Invalidate();
}

void TobDSAStatusBar::SetLastRefreshed(TDateTime when) {
  LastRefreshed = when;
  SetPanelText(1, Trim(TranslateText("TobDSAStatusBar", u"Last Refreshed: ") +
                       FormatDateTime(u"dd mmm yyyy hh:mm AM/PM", when)));
}

void TobDSAStatusBar::SetStatusText(const WideString& text) { SetPanelText(1, text); }

void TobDSAStatusBar::SetRecordCount(IDSAGrid* grid) {
  if (!grid) {
    Panels(2).Text = u"      ";
    Panels(0).Text.clear();
    Panels(1).Text.clear();
    Invalidate();
    return;
  }
  if (frame_ && frame_->ActiveGrid() != grid) {
    SetPanelText(0, WideString());
    return;
  }
  const int32_t n = grid->RecordCount(), hidden = grid->HiddenRecordCount();
  const auto num = [](int64_t v) { return Utf8ToWide(std::to_string(v)); };
  SetPanelText(2, hidden > 0 ? num(int64_t(n) - hidden) + u"/" + num(n) + u" records" : num(n) + u" records");
}

void TobDSAStatusBar::ShowVersion() { SetPanelText(3, VersionProductVersion); }

}  // namespace dozo
