// The web-browser control: the recording double and the least form over a Qt text browser.
#include "UiWebBrowser.h"

#include <QFile>
#include <QTextBrowser>
#include <QUrl>

#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiQtText.h"

namespace dozo {
using uiqt::Q;
using uiqt::W16;
namespace {

// The page control of the least form: a read-only rich-text view.
class TBrowserView : public TWinControl {
  DOZO_CLASS(TBrowserView, TWinControl)
 public:
  TBrowserView(TComponent* owner, TQtWebBrowser* browser) : TWinControl(owner, new QTextBrowser()), browser_(browser) {
    auto* view = static_cast<QTextBrowser*>(Widget());
    view->setOpenLinks(false);
    view->setReadOnly(true);
  }
  // The owner may free the view before the browser object goes: the browser forgets it.
  ~TBrowserView() override {
    if (browser_) browser_->ControlGone();
  }
  QTextBrowser* View() const { return static_cast<QTextBrowser*>(Widget()); }
  void Detach() { browser_ = nullptr; }

 private:
  TQtWebBrowser* browser_;
};
DOZO_CLASS_IMPL(TBrowserView) {}

bool StartsNoCase(const WideString& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && UpperCase(std::u16string_view(s).substr(0, prefix.size())) == UpperCase(prefix);
}

// The local path of a "file:" address or of a plain path; empty for anything else.
WideString LocalPathOf(const WideString& url) {
  if (StartsNoCase(url, u"file://")) {
    const QUrl q(Q(url));
    return q.isLocalFile() ? W16(q.toLocalFile()) : url.substr(7);
  }
  if (!url.empty() && url[0] == u'/') return url;
  return {};
}

TWebBrowserFactory& Factory() {
  static TWebBrowserFactory factory;
  return factory;
}

}  // namespace

void TRecordingWebBrowser::Navigate(const WideString& url) {
  if (OnDownloadBegin) OnDownloadBegin();
  Navigations.push_back(url);
  if (OnDownloadComplete) OnDownloadComplete();
}

TQtWebBrowser::TQtWebBrowser(TComponent* owner) : control_(new TBrowserView(owner, this)) {}

TQtWebBrowser::~TQtWebBrowser() {
  if (!control_) return;
  auto* view = static_cast<TBrowserView*>(control_);
  view->Detach();
  // An owned control goes with its owner; an unowned one goes with the browser.
  if (!control_->Owner()) delete control_;
}

void TQtWebBrowser::ControlGone() { control_ = nullptr; }

void TQtWebBrowser::Navigate(const WideString& url) {
  if (!control_) return;
  auto* view = static_cast<TBrowserView*>(control_)->View();
  if (OnDownloadBegin) OnDownloadBegin();
  if (url.empty() || UpperCase(url) == u"ABOUT:BLANK") {
    view->clear();
    current_ = u"about:blank";
  } else if (const WideString path = LocalPathOf(url); !path.empty()) {
    QFile file(Q(path));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.read(16 * 1024 * 1024);
      const QString ext = QString::fromStdString(WideToUtf8(UpperCase(ExtractFileExt(path))));
      if (ext == ".HTM" || ext == ".HTML")
        view->setHtml(QString::fromUtf8(bytes));
      else
        view->setPlainText(QString::fromUtf8(bytes));
      current_ = url;
    } else {
      view->clear();
      current_ = u"about:blank";
    }
  } else {
    // Remote pages are the desktop browser's business.
    Shell().OpenDocument(url);
  }
  if (OnDownloadComplete) OnDownloadComplete();
}

bool TQtWebBrowser::Visible() const { return control_ && control_->Visible(); }
void TQtWebBrowser::SetVisible(bool value) {
  if (control_) control_->SetVisible(value);
}
TWinControl* TQtWebBrowser::Parent() const { return control_ ? control_->Parent() : nullptr; }
void TQtWebBrowser::SetParent(TWinControl* parent) {
  if (control_) control_->SetParent(parent);
}
void TQtWebBrowser::SetAlign(TAlign align) {
  if (control_) control_->SetAlign(align);
}
TAlign TQtWebBrowser::Align() const { return control_ ? control_->Align() : alNone; }

std::unique_ptr<IWebBrowser> CreateWebBrowser(TComponent* owner) {
  if (Factory()) return Factory()(owner);
  return std::make_unique<TQtWebBrowser>(owner);
}

void SetWebBrowserFactory(TWebBrowserFactory factory) { Factory() = std::move(factory); }

}  // namespace dozo
