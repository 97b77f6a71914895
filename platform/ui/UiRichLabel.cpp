#include "UiRichLabel.h"

#include <QLabel>
#include <QTextDocument>

#include "UiApplication.h"
#include "UiQtText.h"

namespace dozo {
using uiqt::As;
using uiqt::Q;
using uiqt::W16;

DOZO_CLASS_IMPL(TRichTextLabel) {}

TRichTextLabel::TRichTextLabel(TComponent* owner) : TWinControl(owner, new QLabel()) {
  SetBounds(0, 0, 200, 20);
  auto* l = As<QLabel>(this);
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The owner decides what a link does.
  l->setOpenExternalLinks(false);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  QObject::connect(l, &QLabel::linkActivated, l, [this](const QString& link) {
    if (OnAnchorClick) CallFromQt([&] { OnAnchorClick(this, W16(link)); });
  });
}

void TRichTextLabel::SetHTMLText(const WideString& html) {
  html_ = html;
  As<QLabel>(this)->setText(Q(html));
  if (autoSizing_) Fit();
}

void TRichTextLabel::SetAutoSizing(bool on) {
  autoSizing_ = on;
  if (on) Fit();
}

int32_t TRichTextLabel::TextHeightNeeded() const {
  const auto* l = As<QLabel>(this);
  return l->heightForWidth(std::max(1, Width()));
}

WideString TRichTextLabel::PlainText() const {
  QTextDocument d;
  d.setHtml(Q(html_));
  return W16(d.toPlainText());
}

void TRichTextLabel::Fit() { SetBounds(Left(), Top(), Width(), std::max(1, TextHeightNeeded())); }

}  // namespace dozo
