#include "UiExtCtrls.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "UiApplication.h"
#include "RtlExceptions.h"
#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TImage) {}
DOZO_CLASS_IMPL(TMemo) {}
DOZO_CLASS_IMPL(TListBox) {}
DOZO_CLASS_IMPL(TSpinButton) {}
DOZO_CLASS_IMPL(TScrollBox) {}
DOZO_CLASS_IMPL(TSplitter) {}
DOZO_CLASS_IMPL(TFrame) {}

namespace {

using uiqt::As;
using uiqt::Q;
using uiqt::W16;

constexpr uint32_t kSpinTimer = 1;

}  // namespace

// ---- TImage ------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 105, 105); }

void TImage::PictureChanged() {
  if (AutoSize && picture_.Width() > 0) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Invalidate();
}

void TImage::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  TGraphic* g = picture_.Graphic();
  if (g && !g->Empty()) {
    if (Stretch)
      c.StretchDraw(ClientRect(), *g);
    else if (Center)
      c.Draw((ClientWidth() - g->Width()) / 2, (ClientHeight() - g->Height()) / 2, *g);
    else
      c.Draw(0, 0, *g);
  }
  if (OnPaint) OnPaint(this);
}

// ---- TMemo -------------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TActionControl(owner, new QPlainTextEdit()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 185, 89);
  QObject::connect(As<QPlainTextEdit>(this), &QPlainTextEdit::textChanged, Widget(), [this] {
    if (setting_) return;
    setting_ = true;
    SetText(MemoText());
    setting_ = false;
    if (OnChange) CallFromQt([this] { OnChange(this); });
  });
}

WideString TMemo::MemoText() const { return W16(As<QPlainTextEdit>(this)->toPlainText()); }

std::vector<WideString> TMemo::Lines() const {
  std::vector<WideString> lines;
  const WideString t = MemoText();
  if (t.empty()) return lines;
  size_t pos = 0;
  for (;;) {
    size_t end = t.find(u'\n', pos);
    lines.push_back(t.substr(pos, end == WideString::npos ? WideString::npos : end - pos));
    if (end == WideString::npos) break;
    pos = end + 1;
  }
  return lines;
}

void TMemo::SetLines(const std::vector<WideString>& lines) {
  WideString t;
  for (size_t i = 0; i < lines.size(); ++i) t += (i ? u"\n" : u"") + lines[i];
  SetText(t);
}

void TMemo::TextChanged() {
  if (setting_) return;
  setting_ = true;
  // Line ends of any kind become the widget's own.
  WideString t;
  for (size_t i = 0; i < Text().size(); ++i) {
    if (Text()[i] == u'\r') {
      if (i + 1 < Text().size() && Text()[i + 1] == u'\n') ++i;
      t += u'\n';
    } else {
      t += Text()[i];
    }
  }
  As<QPlainTextEdit>(this)->setPlainText(Q(t));
  setting_ = false;
  if (OnChange) OnChange(this);
}

bool TMemo::ReadOnly() const { return As<QPlainTextEdit>(this)->isReadOnly(); }
void TMemo::SetReadOnly(bool v) { As<QPlainTextEdit>(this)->setReadOnly(v); }
bool TMemo::WordWrap() const { return As<QPlainTextEdit>(this)->lineWrapMode() != QPlainTextEdit::NoWrap; }
void TMemo::SetWordWrap(bool v) {
  As<QPlainTextEdit>(this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SelectAll() { As<QPlainTextEdit>(this)->selectAll(); }

WideString TMemo::SelText() const {
  // The text edit's selection separates paragraphs with U+2029; give them back as line breaks.
  QString text = As<QPlainTextEdit>(this)->textCursor().selectedText();
  text.replace(QChar(0x2029), QChar('\n'));
  return W16(text);
}

// ---- TListBox ----------------------------------------------------------------------------------

TListBox::TListBox(TComponent* owner) : TActionControl(owner, new QListWidget()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 97);
  QObject::connect(As<QListWidget>(this), &QListWidget::itemSelectionChanged, Widget(), [this] {
    if (OnSelectionChange) CallFromQt([this] { OnSelectionChange(this); });
  });
}

int TListBox::ItemCount() const { return As<QListWidget>(this)->count(); }

WideString TListBox::Items(int index) const {
  if (index < 0 || index >= ItemCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return W16(As<QListWidget>(this)->item(index)->text());
}

void TListBox::AddItem(const WideString& text) {
  QSignalBlocker block(Widget());
  As<QListWidget>(this)->addItem(Q(text));
}

void TListBox::ClearItems() {
  QSignalBlocker block(Widget());
  As<QListWidget>(this)->clear();
}

int TListBox::ItemIndex() const { return As<QListWidget>(this)->currentRow(); }

void TListBox::SetItemIndex(int index) {
  QSignalBlocker block(Widget());
  auto* l = As<QListWidget>(this);
  if (index < 0 || index >= ItemCount()) {
    l->setCurrentRow(-1);
    l->clearSelection();
  } else {
    l->setCurrentRow(index);
  }
}

bool TListBox::MultiSelect() const {
  return As<QListWidget>(this)->selectionMode() == QAbstractItemView::ExtendedSelection;
}
void TListBox::SetMultiSelect(bool v) {
  As<QListWidget>(this)->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
  if (index < 0 || index >= ItemCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return As<QListWidget>(this)->item(index)->isSelected();
}

void TListBox::SetSelected(int index, bool v) {
  if (index < 0 || index >= ItemCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  QSignalBlocker block(Widget());
  As<QListWidget>(this)->item(index)->setSelected(v);
}

// ---- TSpinButton -------------------------------------------------------------------------------

TSpinButton::TSpinButton(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 15, 21);
  SetOpaque(true);
}

void TSpinButton::Paint() {
  TCanvas& c = Canvas();
  const int32_t half = ClientHeight() / 2;
  for (int part = 0; part < 2; ++part) {
    TRect r = part == 0 ? Rect(0, 0, ClientWidth(), half) : Rect(0, half, ClientWidth(), ClientHeight());
    c.Brush().SetColor(clBtnFace);
    c.FillRect(r);
    const bool down = pressed_ == part + 1;
    TRect frame = r;
    Frame3D(c, frame, down ? clBtnShadow : clBtnHighlight, down ? clBtnHighlight : clBtnShadow, 1);
    // The arrow: a small triangle pointing up or down.
    c.Pen().SetColor(Enabled() ? clBtnText : clGrayText);
    const int32_t cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
    for (int i = 0; i < 3; ++i) {
      const int32_t y = part == 0 ? cy - 1 + i : cy + 1 - i;
      c.MoveTo(cx - i, y);
      c.LineTo(cx + i + 1, y);
    }
  }
  if (OnPaint) OnPaint(this);
}

void TSpinButton::Fire() {
  if (pressed_ == 1 && OnUpClick) OnUpClick(this);
  if (pressed_ == 2 && OnDownClick) OnDownClick(this);
}

void TSpinButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  pressed_ = y < ClientHeight() / 2 ? 1 : 2;
  Invalidate();
  Fire();
  SetTimer(kSpinTimer, RepeatDelay);
}

void TSpinButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  KillTimer(kSpinTimer);
  pressed_ = 0;
  Invalidate();
}

void TSpinButton::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER && m.WParam == kSpinTimer) {
    if (pressed_ == 0) {
      KillTimer(kSpinTimer);
      return;
    }
    SetTimer(kSpinTimer, RepeatInterval);
    Fire();
    return;
  }
  TCustomControl::WndProc(m);
}

// ---- TScrollBox --------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* owner) : TActionControl(owner, new QScrollArea()) {
  SetBounds(0, 0, 185, 41);
  content_ = new TCustomControl(this);
  auto* area = As<QScrollArea>(this);
  area->setWidgetResizable(false);
  area->setWidget(content_->Widget());
  content_->Widget()->show();
}

TScrollBox::~TScrollBox() {
  // The scroll area gives the content's widget back, so that the content frees it once.
  As<QScrollArea>(this)->takeWidget();
  delete content_;
}

void TScrollBox::SetAutoScroll(bool on) {
  autoScroll_ = on;
  auto* area = As<QScrollArea>(this);
  area->setWidgetResizable(!on);
  const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  area->setHorizontalScrollBarPolicy(policy);
  area->setVerticalScrollBarPolicy(policy);
  if (!on) {
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
  }
}

bool TScrollBox::BorderVisible() const { return As<QScrollArea>(this)->frameShape() != QFrame::NoFrame; }

void TScrollBox::SetBorderVisible(bool on) {
  As<QScrollArea>(this)->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TScrollBox::SetContentSize(int32_t width, int32_t height) {
  content_->Widget()->resize(std::max(0, width), std::max(0, height));
}

TPoint TScrollBox::ScrollPos() const {
  auto* area = As<QScrollArea>(this);
  return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

void TScrollBox::ScrollInView(TWinControl* control) {
  if (control && content_->ContainsControl(control)) As<QScrollArea>(this)->ensureWidgetVisible(control->Widget(), 0, 0);
}

// ---- TSplitter ---------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Control) return;
  dragging_ = true;
  const TPoint p = ClientToScreen({x, y});
  startPos_ = Vertical ? p.X : p.Y;
  startSize_ = Vertical ? Control->Width() : Control->Height();
}

void TSplitter::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!dragging_ || !Control) return;
  const TPoint p = ClientToScreen({x, y});
  const int32_t size = std::max(MinSize, startSize_ + (Vertical ? p.X : p.Y) - startPos_);
  if (Vertical) {
    Control->SetBounds(Control->Left(), Control->Top(), size, Control->Height());
    SetBounds(Control->Left() + size, Top(), Width(), Height());
  } else {
    Control->SetBounds(Control->Left(), Control->Top(), Control->Width(), size);
    SetBounds(Left(), Control->Top() + size, Width(), Height());
  }
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  dragging_ = false;
  if (OnMoved) OnMoved(this);
}

void TSplitter::Paint() {
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(ClientRect());
  if (OnPaint) OnPaint(this);
}

// ---- TFrame ------------------------------------------------------------------------------------

TFrame::TFrame(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 320, 240);
  if (auto* parent = dynamic_cast<TWinControl*>(owner)) SetParent(parent);
}

}  // namespace dozo
