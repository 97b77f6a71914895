#include "UiStdCtrls.h"

#include "UiClipboardRich.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiKeys.h"
#include "UiQtText.h"

namespace dozo {

DOZO_CLASS_IMPL(TActionControl) {}
DOZO_CLASS_IMPL(TButton) {}
DOZO_CLASS_IMPL(TBitBtn) {}
DOZO_CLASS_IMPL(TEdit) {}
DOZO_CLASS_IMPL(TCheckBox) {}
DOZO_CLASS_IMPL(TRadioButton) {}
DOZO_CLASS_IMPL(TLabel) {}
DOZO_CLASS_IMPL(TComboBox) {}
DOZO_CLASS_IMPL(TPanel) {}
DOZO_CLASS_IMPL(TProgressBar) {}
DOZO_CLASS_IMPL(TStatusBar) {}
DOZO_CLASS_IMPL(TToolButton) {}
DOZO_CLASS_IMPL(TToolBar) {}

namespace {

using uiqt::As;
using uiqt::Q;
using uiqt::W16;

// Qt buttons that leave their checked state to us: the control's Click decides it.
template <class Base>
class TOwnCheck : public Base {
 protected:
  void nextCheckState() override {}
};

QPixmap ToPixmap(const TGraphic& g) {
  TBitmap b;
  b.Assign(g);
  return QPixmap::fromImage(b.Image());
}

}  // namespace

TForm* GetParentForm(TWinControl* control) {
  TWinControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TForm*>(c);
}

// ---- TActionControl ----------------------------------------------------------------------------

TActionControl::TActionControl(TComponent* owner, QWidget* widget) : TWinControl(owner, widget) {
  link_.OnChange = [this](TAction& a) { ActionChanged(a); };
}

void TActionControl::ActionChanged(TAction& a) {
  SetCaption(a.Caption());
  SetEnabled(a.Enabled());
  SetVisible(a.Visible());
  SetHint(a.Hint());
}

void TActionControl::Click() {
  if (Action()) {
    Action()->Execute();
    return;
  }
  TWinControl::Click();
}

void TActionControl::DefaultHandler(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED) TextChanged();
  TWinControl::DefaultHandler(m);
}

// ---- TButton -----------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TActionControl(owner, new QPushButton()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool v) {
  default_ = v;
  As<QPushButton>(this)->setDefault(v);
}

void TButton::Click() {
  if (!Enabled()) return;
  if (TForm* f = GetParentForm(this); f && modalResult_ != mrNone) f->SetModalResult(modalResult_);
  TActionControl::Click();
}

void TButton::TextChanged() { As<QPushButton>(this)->setText(Q(Text())); }

void TButton::KeyUp(uint16_t& key, TShiftState shift) {
  TActionControl::KeyUp(key, shift);
  if (key == vk::SPACE || key == vk::RETURN) Click();
}

void TButton::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY && Showing() && Enabled()) {
    if ((m.WParam == vk::RETURN && default_) || (m.WParam == vk::ESCAPE && cancel_)) {
      Click();
      m.Result = 1;
      return;
    }
  }
  TActionControl::WndProc(m);
}

void TBitBtn::SetGlyph(const TBitmap& glyph) {
  glyph_ = glyph;
  auto* b = As<QPushButton>(this);
  if (glyph_.Empty()) {
    b->setIcon(QIcon());
  } else {
    b->setIcon(QIcon(ToPixmap(glyph_)));
    b->setIconSize(QSize(glyph_.Width(), glyph_.Height()));
  }
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  struct K { const char16_t* caption; TModalResult result; };
  static const K kinds[] = {{u"", mrNone},       {u"OK", mrOk},       {u"Cancel", mrCancel}, {u"&Help", mrNone},
                            {u"&Yes", mrYes},    {u"&No", mrNo},      {u"&Close", mrNone},   {u"Abort", mrAbort},
                            {u"&Retry", mrRetry}, {u"&Ignore", mrIgnore}, {u"&All", mrAll}};
  if (kind == TBitBtnKind::bkCustom) return;
  SetCaption(kinds[int(kind)].caption);
  SetModalResult(kinds[int(kind)].result);
  if (kind == TBitBtnKind::bkOK || kind == TBitBtnKind::bkYes) SetDefault(true);
  if (kind == TBitBtnKind::bkCancel || kind == TBitBtnKind::bkNo) SetCancel(true);
}

// ---- TEdit -------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TActionControl(owner, new QLineEdit()) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 121, 21);
  QObject::connect(As<QLineEdit>(this), &QLineEdit::textChanged, Widget(), [this](const QString& t) {
    if (settingText_) return;
    settingText_ = true;
    SetText(W16(t));
    settingText_ = false;
    if (OnChange) CallFromQt([this] { OnChange(this); });
  });
}

WideString TEdit::EditText() const { return W16(As<QLineEdit>(this)->text()); }

void TEdit::SetEditText(const WideString& text) { SetText(text); }

void TEdit::TextChanged() {
  if (settingText_) return;
  settingText_ = true;
  As<QLineEdit>(this)->setText(Q(Text()));
  settingText_ = false;
  if (OnChange) OnChange(this);
}

void TEdit::SetPasswordChar(char16_t c) {
  passwordChar_ = c;
  // Qt shows its own mask character; any non-zero character hides the text.
  As<QLineEdit>(this)->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

bool TEdit::ReadOnly() const { return As<QLineEdit>(this)->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { As<QLineEdit>(this)->setReadOnly(v); }
int32_t TEdit::MaxLength() const {
  const int m = As<QLineEdit>(this)->maxLength();
  return m == 32767 ? 0 : m;
}
void TEdit::SetMaxLength(int32_t v) { As<QLineEdit>(this)->setMaxLength(v > 0 ? v : 32767); }
void TEdit::SelectAll() { As<QLineEdit>(this)->selectAll(); }

// ---- check boxes and radio buttons -------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TCheckBox(owner, new TOwnCheck<QCheckBox>()) {}

TCheckBox::TCheckBox(TComponent* owner, QWidget* widget) : TActionControl(owner, widget) {
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  As<QAbstractButton>(this)->setCheckable(true);
  SetBounds(0, 0, 97, 17);
}

bool TCheckBox::Checked() const { return As<QAbstractButton>(this)->isChecked(); }
void TCheckBox::SetChecked(bool v) {
  QSignalBlocker block(Widget());
  As<QAbstractButton>(this)->setChecked(v);
}

void TCheckBox::Click() {
  if (!Enabled()) return;
  if (!Action() || !Action()->AutoCheck()) SetChecked(!Checked());
  TActionControl::Click();
}

void TCheckBox::KeyUp(uint16_t& key, TShiftState shift) {
  TActionControl::KeyUp(key, shift);
  if (key == vk::SPACE) Click();
}

void TCheckBox::ActionChanged(TAction& a) {
  TActionControl::ActionChanged(a);
  SetChecked(a.Checked());
}

void TCheckBox::TextChanged() { As<QAbstractButton>(this)->setText(Q(Text())); }

TRadioButton::TRadioButton(TComponent* owner) : TCheckBox(owner, new TOwnCheck<QRadioButton>()) {
  // The grouping is ours (the radio buttons of one parent).
  As<QAbstractButton>(this)->setAutoExclusive(false);
}

void TRadioButton::Click() {
  if (!Enabled()) return;
  SetChecked(true);
  if (Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this) r->SetChecked(false);
  TActionControl::Click();
}

// ---- TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TActionControl(owner, new QLabel()) {
  SetBounds(0, 0, 65, 13);
  As<QLabel>(this)->setTextFormat(Qt::PlainText);
}
bool TLabel::WordWrap() const { return As<QLabel>(this)->wordWrap(); }
void TLabel::SetWordWrap(bool value) {
  As<QLabel>(this)->setWordWrap(value);
  ApplyAlignment();
}
void TLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  ApplyAlignment();
}
void TLabel::ApplyAlignment() {
  auto* l = As<QLabel>(this);
  const Qt::Alignment across = alignment_ == TAlignment::taCenter        ? Qt::AlignHCenter
                               : alignment_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
  l->setAlignment(across | (l->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
}
void TLabel::TextChanged() {
  // A caption marks its accelerator with "&" and writes a real "&" as "&&".
  const WideString& t = Text();
  WideString shown;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'&' && i + 1 < t.size()) ++i;
    // A lone carriage return breaks the line, as the platform's text drawing does.
    shown += t[i] == u'\r' && (i + 1 == t.size() || t[i + 1] != u'\n') ? u'\n' : t[i];
  }
  As<QLabel>(this)->setText(Q(shown));
}
void TLabel::FontChanged() {
  // Only a font given to the label itself: labels that follow their parent keep the look they
  // always had.
  if (ParentFont()) return;
  auto* l = As<QLabel>(this);
  l->setFont(Font().ToQFont());
  QPalette pal = l->palette();
  const TColor rgb = ColorToRGB(Font().Color());
  pal.setColor(QPalette::WindowText, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  l->setPalette(pal);
}

// ---- TComboBox ---------------------------------------------------------------------------------

// Tells its control when the list opens and closes.
class TComboBoxWidget : public QComboBox {
 public:
  TComboBox* control = nullptr;
  void showPopup() override {
    if (control && !control->dropped_) {
      if (control->OnDropDown) control->OnDropDown(control);
      control->dropped_ = true;
    }
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (control && control->dropped_) {
      control->dropped_ = false;
      if (control->OnCloseUp) control->OnCloseUp(control);
    }
  }
};

TComboBox::TComboBox(TComponent* owner) : TActionControl(owner, new TComboBoxWidget()) {
  static_cast<TComboBoxWidget*>(Widget())->control = this;
  SetTabStop(true);
  Widget()->setFocusPolicy(Qt::StrongFocus);
  SetBounds(0, 0, 145, 21);
  QObject::connect(As<QComboBox>(this), &QComboBox::currentIndexChanged, Widget(), [this](int) {
    if (OnChange) CallFromQt([this] { OnChange(this); });
  });
}

void TComboBox::SetStyle(TComboBoxStyle style) { As<QComboBox>(this)->setEditable(style == TComboBoxStyle::csDropDown); }
int TComboBox::ItemCount() const { return As<QComboBox>(this)->count(); }
WideString TComboBox::Items(int index) const {
  if (index < 0 || index >= ItemCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return W16(As<QComboBox>(this)->itemText(index));
}
void TComboBox::AddItem(const WideString& text) {
  QSignalBlocker block(Widget());
  auto* c = As<QComboBox>(this);
  const int before = c->currentIndex();
  c->addItem(Q(text));
  c->setCurrentIndex(before);  // adding selects nothing new
}
void TComboBox::ClearItems() {
  QSignalBlocker block(Widget());
  As<QComboBox>(this)->clear();
}
WideString TComboBox::ComboText() const { return W16(As<QComboBox>(this)->currentText()); }
void TComboBox::SetComboText(const WideString& text) {
  QSignalBlocker block(Widget());
  auto* c = As<QComboBox>(this);
  if (c->isEditable()) c->setEditText(Q(text));
  else c->setCurrentIndex(c->findText(Q(text)));
}
void TComboBox::DropDown() { As<QComboBox>(this)->showPopup(); }
void TComboBox::CloseUp() { As<QComboBox>(this)->hidePopup(); }
bool TComboBox::DroppedDown() const { return dropped_; }
int TComboBox::ItemIndex() const { return As<QComboBox>(this)->currentIndex(); }
void TComboBox::SetItemIndex(int index) {
  QSignalBlocker block(Widget());
  As<QComboBox>(this)->setCurrentIndex(index >= 0 && index < ItemCount() ? index : -1);
}

// ---- TPanel ------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetOpaque(true);
}

void TPanel::SetCaption(const WideString& c) {
  SetText(c);
  Invalidate();
}
void TPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  Invalidate();
}
void TPanel::SetBorderWidth(int32_t w) {
  borderWidth_ = std::max(0, w);
  Invalidate();
}

void TPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush().SetColor(Color());
  c.FillRect(r);
  if (bevelOuter_ == TBevelCut::bvRaised) Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  else if (bevelOuter_ == TBevelCut::bvLowered) Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
  if (!Text().empty()) {
    c.SetFont(Font());
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int32_t w = c.TextWidth(Text()), h = c.TextHeight(Text());
    c.TextOut((ClientWidth() - w) / 2, (ClientHeight() - h) / 2, Text());
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  if (OnPaint) OnPaint(this);
}

// ---- TProgressBar ------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TActionControl(owner, new QProgressBar()) {
  As<QProgressBar>(this)->setTextVisible(false);
  SetBounds(0, 0, 150, 16);
  Apply();
}

void TProgressBar::Apply() {
  auto* p = As<QProgressBar>(this);
  // Qt repaints a moved bar at once; marking it lets a burst of steps paint once.
  const bool updates = p->updatesEnabled();
  p->setUpdatesEnabled(false);
  p->setRange(min_, max_);
  p->setValue(position_);
  p->setUpdatesEnabled(updates);
  if (updates) p->update();
}

void TProgressBar::SetPosition(int32_t pos) {
  position_ = std::clamp(pos, min_, max_);
  Apply();
}

void TProgressBar::SetRange(int32_t min, int32_t max) {
  if (max < min) throw EInvalidOperation("The progress bar's maximum is below its minimum");
  min_ = min;
  max_ = max;
  position_ = std::clamp(position_, min_, max_);
  Apply();
}

void TProgressBar::StepIt() {
  // Stepping past the end starts again at the beginning, as the platform's bar does.
  int64_t next = int64_t(position_) + Step;
  if (next > max_) next = max_ > min_ ? min_ + (next - min_) % (int64_t(max_) - min_) : min_;
  position_ = int32_t(next);
  Apply();
}

// ---- TStatusBar --------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 200, 19);
  SetOpaque(true);
}

TStatusBar::TStatusPanel& TStatusBar::Panels(int index) {
  if (index < 0 || index >= PanelCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return panels_[size_t(index)];
}

TStatusBar::TStatusPanel& TStatusBar::AddPanel() {
  panels_.emplace_back();
  Invalidate();
  return panels_.back();
}

void TStatusBar::SetPanelText(int index, const WideString& text) {
  Panels(index).Text = text;
  InvalidateRect(PanelRect(index));
}

TRect TStatusBar::PanelRect(int index) const {
  int32_t left = 0;
  for (int i = 0; i < index && i < PanelCount(); ++i) left += panels_[size_t(i)].Width;
  const bool last = index == PanelCount() - 1;
  const int32_t right = last ? std::max(left, ClientWidth()) : left + panels_[size_t(index)].Width;
  return Rect(left, 0, right, ClientHeight());
}

void TStatusBar::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  c.SetFont(Font());
  auto drawText = [&](const TRect& r, const WideString& text, TAlignment a) {
    const int32_t w = c.TextWidth(text), h = c.TextHeight(text);
    const int32_t x = a == TAlignment::taLeftJustify ? r.Left + 3
                      : a == TAlignment::taRightJustify ? r.Right - w - 3
                                                        : r.Left + (r.Width() - w) / 2;
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.TextRect(r, x, r.Top + (r.Height() - h) / 2, text);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  };
  if (SimplePanel) {
    drawText(ClientRect(), SimpleText, TAlignment::taLeftJustify);
    return;
  }
  for (int i = 0; i < PanelCount(); ++i) {
    TRect r = PanelRect(i);
    TRect frame = r;
    Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
    if (OnDrawPanel)
      OnDrawPanel(this, c, i, frame);
    else
      drawText(frame, panels_[size_t(i)].Text, panels_[size_t(i)].Alignment);
  }
}

// ---- tool bar ----------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* owner) : TActionControl(owner, new TOwnCheck<QToolButton>()) {
  As<QToolButton>(this)->setAutoRaise(true);
  SetBounds(0, 0, 23, 22);
}

void TToolButton::SetImageIndex(int32_t i) {
  imageIndex_ = i;
  UpdateIcon();
}

void TToolButton::UpdateIcon() {
  auto* bar = dynamic_cast<TToolBar*>(Parent());
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  auto* b = As<QToolButton>(this);
  const QImage* img = images ? images->List().ImageAt(imageIndex_) : nullptr;
  if (img) {
    b->setIcon(QIcon(QPixmap::fromImage(*img)));
    b->setIconSize(img->size());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    b->setIcon(QIcon());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

bool TToolButton::Down() const { return As<QToolButton>(this)->isChecked(); }
void TToolButton::SetDown(bool v) {
  auto* b = As<QToolButton>(this);
  b->setCheckable(v || AutoCheck || Grouped || b->isCheckable());
  QSignalBlocker block(b);
  b->setChecked(v);
}

void TToolButton::Click() {
  if (!Enabled()) return;
  const bool down = Down();
  if (AutoCheck && !(Action() && Action()->AutoCheck())) SetDown(!down);
  TActionControl::Click();
}

void TToolButton::ActionChanged(TAction& a) {
  TActionControl::ActionChanged(a);
  SetImageIndex(a.ImageIndex());
  if (a.Checked() || Down()) SetDown(a.Checked());
  Widget()->setToolTip(Q(a.Hint()));
}

void TToolButton::TextChanged() { As<QToolButton>(this)->setText(Q(Text())); }

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 150, 29);
  imagesLink_.OnChange = [this] {
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) b->UpdateIcon();
  };
}

TToolBar::~TToolBar() = default;

void TToolBar::SetImages(TCustomImageList* images) {
  if (images_) images_->UnRegisterChanges(&imagesLink_);
  images_ = images;
  if (images_) images_->RegisterChanges(&imagesLink_);
  imagesLink_.OnChange();
}

void TToolBar::Arrange() {
  int32_t x = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TWinControl* c = Controls(i);
    if (!c->Visible()) continue;
    c->SetBounds(x, 2, dynamic_cast<TToolButton*>(c) ? ButtonWidth : c->Width(), ButtonHeight);
    x += c->Width();
  }
}

// ---- clipboard ---------------------------------------------------------------------------------

namespace {
QClipboard* Board() {
  EnsureUiApplication();
  return QGuiApplication::clipboard();
}
}  // namespace

WideString TClipboard::AsText() const { return W16(Board()->text()); }
void TClipboard::SetAsText(const WideString& text) { Board()->setText(Q(text)); }
bool TClipboard::HasText() const {
  const QMimeData* m = Board()->mimeData();
  return m && m->hasText();
}
void TClipboard::SetHtml(const WideString& html, const WideString& plainText) {
  auto* m = new QMimeData();
  m->setHtml(Q(html));
  m->setText(Q(plainText));
  Board()->setMimeData(m);
}
void SetClipboardRichText(const std::string& rtf, const WideString& plainText) {
  auto* m = new QMimeData();
  m->setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), qsizetype(rtf.size())));
  m->setText(Q(plainText));
  Board()->setMimeData(m);
}
std::string ClipboardRichText() {
  const QMimeData* m = Board()->mimeData();
  if (!m || !m->hasFormat(QStringLiteral("text/rtf"))) return std::string();
  const QByteArray bytes = m->data(QStringLiteral("text/rtf"));
  return std::string(bytes.constData(), size_t(bytes.size()));
}
bool ClipboardHasRichText() {
  const QMimeData* m = Board()->mimeData();
  return m && m->hasFormat(QStringLiteral("text/rtf"));
}
WideString TClipboard::Html() const {
  const QMimeData* m = Board()->mimeData();
  return m && m->hasHtml() ? W16(m->html()) : WideString();
}
bool TClipboard::HasHtml() const {
  const QMimeData* m = Board()->mimeData();
  return m && m->hasHtml();
}
void TClipboard::SetImage(const TGraphic& picture) {
  TBitmap b;
  b.Assign(picture);
  Board()->setImage(b.Image());
}
bool TClipboard::HasImage() const {
  const QMimeData* m = Board()->mimeData();
  return m && m->hasImage();
}
TBitmap TClipboard::Image() const {
  const QImage img = Board()->image();
  if (img.isNull()) return TBitmap();
  TBitmap out(img.width(), img.height());
  QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      out.Canvas().SetPixel(x, y, RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))));
    }
  return out;
}
void TClipboard::Clear() { Board()->clear(); }

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

}  // namespace dozo
