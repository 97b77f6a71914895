#include "obHTMLViewer.h"

#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <cmath>

#include "GuiApplication.h"
#include "GuiRegion.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

QColor ToQColor(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

bool IsExistingFile(const std::string& name) {
  struct stat st{};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// A scheme: letters, digits, "+", "-" or "." before the first ":", starting with a letter and
// not looking like a host name (no "." unless "//" follows).
bool HasScheme(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return url.compare(colon, 3, "://") == 0 || url.substr(0, colon).find('.') == std::string::npos;
}

}  // namespace

// The viewer control: a rich-text document whose resources come from the owner's event only
// (never from the file system behind the document's back).
class TobHTMLViewer::TDocument : public QTextDocument {
 public:
  explicit TDocument(TobHTMLViewer& owner) : owner_(owner) {}

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (!owner_.OnImageRequest) return {};
    std::optional<std::string> bytes;
    try {
      bytes = owner_.OnImageRequest(name.toString().toStdString());
    } catch (...) {
      return {};
    }
    if (!bytes) return {};
    const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (type == QTextDocument::ImageResource) {
      QImage image;
      if (!image.loadFromData(data)) return {};
      return image;
    }
    return QString::fromUtf8(data);
  }

 private:
  TobHTMLViewer& owner_;
};

TobHTMLViewer::TobHTMLViewer(TComponent* owner, TWinControl* parent) : TobHTMLRender(owner, parent) {
  EnsureGuiApplication();
  doc_ = std::make_unique<TDocument>(*this);
  doc_->setDocumentMargin(0);
  defaultBackground_ = clWhite;
  DefaultBackground = ViewerColor();
}

TobHTMLViewer::~TobHTMLViewer() = default;

std::unique_ptr<TobHTMLRender> TobHTMLViewer::Create(TComponent* owner, TWinControl* parent) {
  return std::make_unique<TobHTMLViewer>(owner, parent);
}

QTextDocument& TobHTMLViewer::Viewer() { return *doc_; }

TColor TobHTMLViewer::ViewerColor() const {
  const QBrush own = doc_->rootFrame()->frameFormat().background();
  return own.style() != Qt::NoBrush ? FromQColor(own.color()) : defaultBackground_;
}

void TobHTMLViewer::SetHTML(const AnsiString& text) {
  TobHTMLRender::SetHTML(text);
  try {
    defaultBackground_ = clWhite;
    doc_->setHtml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    NeedsLayout = true;
    DefaultBackground = ViewerColor();
    if (color_ != clNone) defaultBackground_ = color_;
  } catch (...) {
    // A page that cannot be loaded shows nothing.
  }
}

void TobHTMLViewer::SetColor(TColor color) {
  if (color != color_) TobHTMLRender::SetColor(color);
  if (ViewerColor() != color) defaultBackground_ = color != clNone ? color : DefaultBackground;
}

void TobHTMLViewer::LayOut(int32_t width) {
  // Setting the width lays everything out again, even for the same width.
  if (doc_->textWidth() != width) doc_->setTextWidth(width);
  (void)doc_->documentLayout()->documentSize();  // lays the whole content out now
}

void TobHTMLViewer::Paint(TCanvas& canvas, const TRect& area, const TRect& target) {
  if (area.Width() <= 0 || area.Height() <= 0 || target.Width() <= 0 || target.Height() <= 0) return;
  LastArea = area;
  const int32_t formatWidth = area.Width() - 51, imageWidth = area.Width() - 1, imageHeight = area.Height() + 5;
  if (formatWidth < 1 || imageWidth < 1) return;  // too narrow to make a picture of
  QPaintDevice* device = canvas.Image() ? static_cast<QPaintDevice*>(canvas.Image()) : canvas.Device();
  try {
    QPicture picture;
    {
      QPainter p(&picture);
      p.fillRect(QRect(0, 0, imageWidth, imageHeight), ToQColor(ViewerColor()));
      LayOut(formatWidth);
      NeedsLayout = true;  // the viewer's own layout is another one
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = QRectF(0, 0, imageWidth, imageHeight);
      context.palette.setColor(QPalette::Text, ToQColor(textColor_));
      // No clip is recorded: replaying one would replace the canvas's clip. What runs past the
      // picture is cut by the target's clip.
      doc_->documentLayout()->draw(&p, context);
    }
    if (!device) return;
    TRegion savedClip;
    const bool hadClip = canvas.GetClipRgn(savedClip);
    canvas.IntersectClipRect(target);
    const uint32_t align = canvas.TextAlign();
    try {
      TRegion clip;
      const bool clipped = canvas.GetClipRgn(clip);
      canvas.ReleasePainter();
      QPainter p(device);
      if (clipped) p.setClipRegion(clip.AsQRegion());
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.translate(target.Left, target.Top);
      p.scale(static_cast<double>(target.Width()) / imageWidth, static_cast<double>(target.Height()) / imageHeight);
      p.drawPicture(0, 0, picture);
    } catch (...) {
    }
    canvas.SetTextAlign(align);
    canvas.SelectClipRgn(hadClip ? &savedClip : nullptr);
  } catch (...) {
    // Nothing is drawn.
  }
}

bool TobHTMLViewer::HotSpotAt(int32_t x, int32_t y, AnsiString& url) {
  const TSize size{LastArea.Width(), LastArea.Height()};
  if (!(ViewerSize == size)) {
    ViewerSize = size;
    NeedsLayout = true;
  }
  try {
    if (NeedsLayout) {
      // The layout Paint drew, so a click hits the link that was painted there.
      LayOut(std::max(1, ViewerSize.cx - 51));
      NeedsLayout = false;
    }
    QAbstractTextDocumentLayout* layout = doc_->documentLayout();
    HotSpot = layout->anchorAt(QPointF(-1, -1)).toStdString();
    HotSpot.clear();
    // Hits only within the first 6000 pixels, as far as the viewer lays out.
    if (y < 6000) HotSpot = layout->anchorAt(QPointF(x, y)).toStdString();
  } catch (...) {
    HotSpot.clear();
  }
  if (HotSpot.empty()) return false;
  url = HotSpot;
  const std::string host = url.substr(0, url.find('/'));
  if (!HasScheme(url) && !IsExistingFile(url) && host.find(':') == std::string::npos) url = "http://" + url;
  return true;
}

TPoint TobHTMLViewer::MeasureContent(int32_t width) {
  if (width < 1) return TPoint{0, 0};
  try {
    LayOut(width);
    NeedsLayout = true;
    return TPoint{static_cast<int32_t>(std::ceil(doc_->idealWidth())),
                  static_cast<int32_t>(std::ceil(doc_->size().height()))};
  } catch (...) {
    return TPoint{0, 0};
  }
}

void TobHTMLViewer::SetFont(const TFont& font) {
  doc_->setDefaultFont(font.ToQFont());
  textColor_ = font.Color();
  const std::string name = WideToUtf8(font.Name());
  std::string quoted;
  for (char c : name)
    if (c != '"' && c != '\\' && c != '<' && c != '>') quoted += c;
  doc_->setDefaultStyleSheet(QString::fromUtf8("pre, tt, code, kbd, samp { font-family: \"" + quoted + "\"; }"));
  SetHTML(html_);
}

void StartupHTMLViewer() { SetHTMLRenderClass(&TobHTMLViewer::Create); }

}  // namespace dozo
