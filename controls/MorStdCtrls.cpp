#include "MorStdCtrls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QString>

#include "UiWindowRgn.h"

namespace dozo {

namespace {
QString ToQ(const WideString& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
WideString FromQ(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }
constexpr uint32_t kHintFlags = dt::WORDBREAK | dt::NOPREFIX;

// The edit's own password character, answered as the style's.
class TPasswordStyle : public QProxyStyle {
 public:
  char16_t Char = u'*';
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return Char;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};
}  // namespace

// ---- TMorCustomUnicodeEdit ----

TMorCustomUnicodeEdit::TMorCustomUnicodeEdit(TComponent* owner)
    : TWinControl(owner, new QLineEdit()), edit_(static_cast<QLineEdit*>(Widget())) {
  TFont f = Font();
  f.SetName(u"Arial");
  SetFont(f);
  edit_->setFont(f.ToQFont());
  SetTabStop(true);
  QObject::connect(edit_, &QLineEdit::textChanged, [this](const QString& text) {
    TWinControl::SetText(FromQ(text));
    if (OnChange) OnChange(this);
  });
}

TMorCustomUnicodeEdit::~TMorCustomUnicodeEdit() { QObject::disconnect(edit_, nullptr, nullptr, nullptr); }

WideString TMorCustomUnicodeEdit::Text() const { return FromQ(edit_->text()); }

void TMorCustomUnicodeEdit::SetText(const WideString& text) {
  if (text == Text()) return;
  edit_->setText(ToQ(text));
}

WideChar TMorCustomUnicodeEdit::PasswordChar() {
  if (AnsiFormOf(passwordChar_) != ansiPasswordChar_) {
    passwordChar_ = static_cast<WideChar>(static_cast<unsigned char>(ansiPasswordChar_));
    ApplyPasswordChar();
  }
  return passwordChar_;
}

void TMorCustomUnicodeEdit::SetPasswordChar(WideChar c) {
  if (c == passwordChar_ && AnsiFormOf(c) == ansiPasswordChar_) return;
  passwordChar_ = c;
  ansiPasswordChar_ = AnsiFormOf(c);
  ApplyPasswordChar();
  Invalidate();
}

void TMorCustomUnicodeEdit::SetAnsiPasswordChar(char c) {
  if (c == ansiPasswordChar_) return;
  ansiPasswordChar_ = c;
  passwordChar_ = static_cast<WideChar>(static_cast<unsigned char>(c));
  ApplyPasswordChar();
}

void TMorCustomUnicodeEdit::ApplyPasswordChar() {
  if (passwordChar_ == 0) {
    edit_->setEchoMode(QLineEdit::Normal);
    return;
  }
  // the edit reads the style's password character when its style changes
  auto* style = edit_->findChild<TPasswordStyle*>(QString(), Qt::FindDirectChildrenOnly);
  if (!style) {
    style = new TPasswordStyle();
    style->setParent(edit_);
    style->Char = passwordChar_;
    edit_->setStyle(style);
  } else {
    style->Char = passwordChar_;
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(edit_, &changed);
  }
  edit_->setEchoMode(QLineEdit::Password);
}

int32_t TMorCustomUnicodeEdit::MaxLength() const {
  return edit_->maxLength() >= 32767 ? 0 : edit_->maxLength();
}

void TMorCustomUnicodeEdit::SetMaxLength(int32_t length) { edit_->setMaxLength(length <= 0 ? 32767 : length); }

bool TMorCustomUnicodeEdit::ReadOnly() const { return edit_->isReadOnly(); }

void TMorCustomUnicodeEdit::SetReadOnly(bool value) { edit_->setReadOnly(value); }

// ---- TMorUniHintWindow ----

TMorUniHintWindow::TMorUniHintWindow(TComponent* owner) : TCustomControl(owner) {
  SetPopupWindow(*this, true);
  Hide();
  SetColor(clInfoBk);
}

void TMorUniHintWindow::SetCaption(const Utf8String& utf8) {
  caption_ = utf8;
  const WideString text = Utf8ToWide(utf8);
  TWinControl::SetText(text);
  const TSize extent = Canvas().TextExtent(text);
  SetBounds(Left(), Top(), extent.cx + 6, extent.cy + 4);
  Invalidate();
}

TRect TMorUniHintWindow::CalcHintRect(int32_t maxWidth, const Utf8String& hint) {
  TRect r{0, 0, maxWidth, 0};
  Canvas().DrawText(Utf8ToWide(hint), r, kHintFlags | dt::CALCRECT);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void TMorUniHintWindow::ActivateHint(const TRect& rect, const Utf8String& hint) {
  SetCaption(hint);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  Show();
  BringWindowToFront(*this);
}

void TMorUniHintWindow::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  r.Left += 2;
  r.Top += 2;
  c.Font().SetColor(clInfoText);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.DrawText(Utf8ToWide(caption_), r, kHintFlags);
}

}  // namespace dozo
