#include "GuiGraphic.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <climits>
#include <cstring>

#include "GuiApplication.h"
#include "RtlFileReplace.h"

namespace dozo {

namespace {

WideString Quoted(const WideString& path) { return u"\"" + path + u"\""; }

TBytes ReadStreamBytes(TStream& stream) {
  int64_t left = stream.Size() - stream.Position();
  if (left < 0) left = 0;
  if (left > INT_MAX) throw EInvalidGraphic("Picture data is too large");
  TBytes bytes(static_cast<size_t>(left));
  stream.ReadBuffer(bytes.data(), static_cast<int32_t>(left));
  return bytes;
}

TBytes ReadFileBytes(const WideString& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  return ReadStreamBytes(file);
}

void WriteStreamBytes(TStream& stream, const TBytes& bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw EInvalidGraphic("Picture data is too large");
  stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void WriteFileBytes(const WideString& path, const TBytes& bytes) {
  TReplacingFile file(OsFileName(path));
  WriteStreamBytes(file.Stream(), bytes);
  file.Commit();
}

QByteArray ToByteArray(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw EInvalidGraphic("Picture data is too large");
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

bool HasReader(const char* qtFormat) {
  EnsureGuiApplication();
  return QImageReader::supportedImageFormats().contains(QByteArray(qtFormat));
}

bool StartsWith(std::span<const uint8_t> b, std::initializer_list<uint8_t> sig, size_t at = 0) {
  if (b.size() < at + sig.size()) return false;
  size_t i = at;
  for (uint8_t c : sig)
    if (b[i++] != c) return false;
  return true;
}

}  // namespace

TPictureFormat DetectPictureFormat(std::span<const uint8_t> b) {
  if (StartsWith(b, {0x42, 0x4D})) return TPictureFormat::pfBitmap;
  if (StartsWith(b, {0xFF, 0xD8, 0xFF})) return TPictureFormat::pfJpeg;
  if (StartsWith(b, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(b, {'G', 'I', 'F', '8', '9', 'a'}))
    return TPictureFormat::pfGif;
  if (StartsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return TPictureFormat::pfPng;
  if (StartsWith(b, {0x00, 0x00, 0x01, 0x00})) return TPictureFormat::pfIcon;
  if (StartsWith(b, {'I', 'I', 0x2A, 0x00}) || StartsWith(b, {'M', 'M', 0x00, 0x2A})) return TPictureFormat::pfTiff;
  if (StartsWith(b, {0x01, 0x00, 0x00, 0x00}) && StartsWith(b, {' ', 'E', 'M', 'F'}, 40)) return TPictureFormat::pfEmf;
  if (StartsWith(b, {0xD7, 0xCD, 0xC6, 0x9A}) || StartsWith(b, {0x01, 0x00, 0x09, 0x00}) ||
      StartsWith(b, {0x02, 0x00, 0x09, 0x00}))
    return TPictureFormat::pfWmf;
  return TPictureFormat::pfUnknown;
}

TPictureFormat PictureFormatOfExtension(const WideString& extension) {
  std::string e;
  for (char16_t c : extension) {
    if (c == u'.' && e.empty()) continue;
    if (c > 127) return TPictureFormat::pfUnknown;
    e += static_cast<char>((c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c);
  }
  if (e == "bmp" || e == "dib") return TPictureFormat::pfBitmap;
  if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif") return TPictureFormat::pfJpeg;
  if (e == "gif") return TPictureFormat::pfGif;
  if (e == "png") return TPictureFormat::pfPng;
  if (e == "ico") return TPictureFormat::pfIcon;
  if (e == "tif" || e == "tiff") return TPictureFormat::pfTiff;
  if (e == "wmf") return TPictureFormat::pfWmf;
  if (e == "emf") return TPictureFormat::pfEmf;
  return TPictureFormat::pfUnknown;
}

// ---- TGraphic ----------------------------------------------------------------------------------

TGraphic::TGraphic() : image_(std::make_unique<QImage>()) {}
TGraphic::TGraphic(const TGraphic& other)
    : image_(std::make_unique<QImage>(other.Image().copy())), transparent_(other.transparent_) {}
TGraphic& TGraphic::operator=(const TGraphic& other) {
  if (this != &other) {
    *image_ = other.Image().copy();
    transparent_ = other.transparent_;
  }
  return *this;
}
TGraphic::~TGraphic() = default;

int32_t TGraphic::Width() const { return image_->width(); }
int32_t TGraphic::Height() const { return image_->height(); }
const QImage& TGraphic::Image() const { return *image_; }
void TGraphic::SetImage(const QImage& image) {
  *image_ = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image.convertToFormat(QImage::Format_RGB32);
}

void TGraphic::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  const QImage& img = Image();
  TRect src{0, 0, img.width(), img.height()};
  if (transparent_ && img.hasAlphaChannel()) canvas.BlendImage(dest, img, src);
  else canvas.CopyImage(dest, img, src, canvas.CopyMode());
}

void TGraphic::LoadFromBytes(std::span<const uint8_t>) {
  throw EInvalidGraphicOperation("This picture kind cannot be loaded");
}
TBytes TGraphic::SaveToBytes() const { throw EInvalidGraphicOperation("This picture kind cannot be saved"); }

void TGraphic::LoadFromFile(const WideString& path) {
  TBytes bytes = ReadFileBytes(path);
  LoadFromBytes(bytes);
}

void TGraphic::SaveToFile(const WideString& path) const {
  TBytes bytes = SaveToBytes();  // encode first, so a failure leaves any old file alone
  WriteFileBytes(path, bytes);
}

void TGraphic::LoadFromStream(TStream& stream) {
  TBytes bytes = ReadStreamBytes(stream);
  LoadFromBytes(bytes);
}

void TGraphic::SaveToStream(TStream& stream) const { WriteStreamBytes(stream, SaveToBytes()); }

namespace {
// Each class loads only its own format: the decoder would otherwise detect another format in
// the bytes and load it under the wrong class.
void CheckSignature(std::span<const uint8_t> bytes, TPictureFormat format, const char* displayName) {
  if (DetectPictureFormat(bytes) != format) throw EInvalidGraphic(std::string(displayName) + " image is not valid");
}
}  // namespace

void TGraphic::DecodeWith(std::span<const uint8_t> bytes, const char* qtFormat, const char* displayName) {
  if (!HasReader(qtFormat)) throw EInvalidGraphic(std::string(displayName) + " pictures are not supported");
  CheckSignature(bytes, Format(), displayName);
  QImage img;
  if (bytes.empty() || !img.loadFromData(ToByteArray(bytes), qtFormat) || img.isNull())
    throw EInvalidGraphic(std::string(displayName) + " image is not valid");
  SetImage(img);
}

TBytes TGraphic::EncodeWith(const char* qtFormat, int quality) const {
  const QImage& img = Image();
  if (img.isNull()) throw EInvalidGraphicOperation("Cannot save an empty picture");
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, qtFormat, quality))
    throw EInvalidGraphicOperation(std::string("Cannot write the picture as ") + qtFormat);
  return TBytes(data.begin(), data.end());
}

// ---- TBitmap -----------------------------------------------------------------------------------

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(image_.get())) {}

TBitmap::TBitmap(int32_t width, int32_t height) : TBitmap() { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other)
    : TGraphic(other), canvas_(std::make_unique<TCanvas>(image_.get())), transparentColor_(other.transparentColor_) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    canvas_->ReleasePainter();
    TGraphic::operator=(other);
    transparentColor_ = other.transparentColor_;
  }
  return *this;
}

TBitmap::~TBitmap() { canvas_->ReleasePainter(); }

TCanvas& TBitmap::Canvas() { return *canvas_; }
const TCanvas& TBitmap::Canvas() const { return *canvas_; }

const QImage& TBitmap::Image() const {
  canvas_->ReleasePainter();
  return *image_;
}

QImage& TBitmap::MutableImage() {
  canvas_->ReleasePainter();
  return *image_;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == image_->width() && height == image_->height() && !image_->isNull()) return;
  canvas_->ReleasePainter();
  if (width == 0 || height == 0) {
    *image_ = QImage();
    return;
  }
  QImage next(width, height, QImage::Format_RGB32);
  next.fill(0xFFFFFFFFu);
  if (!image_->isNull()) {
    const int w = std::min(width, image_->width()), h = std::min(height, image_->height());
    for (int y = 0; y < h; ++y)
      std::memcpy(next.scanLine(y), image_->constScanLine(y), static_cast<size_t>(w) * 4);
  }
  *image_ = std::move(next);
}

void TBitmap::SetImage(const QImage& image) {
  canvas_->ReleasePainter();
  if (image.hasAlphaChannel()) {
    // Pictures with transparency are flattened onto white, as the platform drew them on a
    // fresh bitmap.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(0xFFFFFFFFu);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    p.end();
    *image_ = std::move(flat);
  } else {
    *image_ = image.convertToFormat(QImage::Format_RGB32);
  }
}

void TBitmap::Assign(const TGraphic& source) {
  if (&source == this) return;
  SetImage(source.Image());
}

TColor TBitmap::TransparentColor() const {
  if (transparentColor_ != clDefault) return transparentColor_;
  const QImage& img = Image();
  if (img.isNull()) return clBlack;
  QRgb p = img.pixel(0, img.height() - 1);
  return RGB(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  const QImage& img = Image();
  TRect src{0, 0, img.width(), img.height()};
  if (!transparent_) {
    canvas.CopyImage(dest, img, src, canvas.CopyMode());
    return;
  }
  TColor tc = ColorToRGB(TransparentColor());
  const uint32_t key = 0xFF000000u | (uint32_t(GetRValue(tc)) << 16) | (uint32_t(GetGValue(tc)) << 8) | GetBValue(tc);
  QImage masked = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < masked.height(); ++y) {
    uint32_t* line = reinterpret_cast<uint32_t*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  canvas.BlendImage(dest, masked, src);
}

void TBitmap::LoadFromBytes(std::span<const uint8_t> bytes) { DecodeWith(bytes, "bmp", "Bitmap"); }
TBytes TBitmap::SaveToBytes() const { return EncodeWith("bmp"); }

// ---- other pictures ----------------------------------------------------------------------------

void TJPEGImage::LoadFromBytes(std::span<const uint8_t> bytes) { DecodeWith(bytes, "jpeg", "JPEG"); }
TBytes TJPEGImage::SaveToBytes() const { return EncodeWith("jpeg", quality_); }

void TGIFImage::LoadFromBytes(std::span<const uint8_t> bytes) {
  if (!HasReader("gif")) throw EInvalidGraphic("GIF pictures are not supported");
  CheckSignature(bytes, TPictureFormat::pfGif, "GIF");
  QByteArray data = ToByteArray(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  int frames = reader.imageCount();
  QImage first = reader.read();
  if (first.isNull()) throw EInvalidGraphic("GIF image is not valid");
  SetImage(first);
  frameCount_ = frames > 0 ? frames : 1;
  original_.assign(bytes.begin(), bytes.end());
  transparent_ = first.hasAlphaChannel();
}

TBytes TGIFImage::SaveToBytes() const {
  if (original_.empty()) throw EInvalidGraphicOperation("GIF pictures can only be saved as they were loaded");
  return original_;
}

void TPngImage::LoadFromBytes(std::span<const uint8_t> bytes) { DecodeWith(bytes, "png", "PNG"); }
TBytes TPngImage::SaveToBytes() const { return EncodeWith("png"); }

void TIcon::LoadFromBytes(std::span<const uint8_t> bytes) {
  if (!HasReader("ico")) throw EInvalidGraphic("Icon pictures are not supported");
  CheckSignature(bytes, TPictureFormat::pfIcon, "Icon");
  QByteArray data = ToByteArray(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QImage best;
  do {
    QImage img = reader.read();
    if (img.isNull()) break;
    if (best.isNull() || int64_t(img.width()) * img.height() > int64_t(best.width()) * best.height()) best = img;
  } while (reader.jumpToNextImage());
  if (best.isNull()) throw EInvalidGraphic("Icon image is not valid");
  SetImage(best);
}

TBytes TIcon::SaveToBytes() const { return EncodeWith("ico"); }

void TTIFFImage::LoadFromBytes(std::span<const uint8_t> bytes) { DecodeWith(bytes, "tiff", "TIFF"); }
TBytes TTIFFImage::SaveToBytes() const { return EncodeWith("tiff"); }

void TMetafile::LoadFromBytes(std::span<const uint8_t>) {
  throw EInvalidGraphic("Metafile pictures are not supported");
}
TBytes TMetafile::SaveToBytes() const { throw EInvalidGraphic("Metafile pictures are not supported"); }

std::unique_ptr<TGraphic> CreateGraphic(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::pfBitmap: return std::make_unique<TBitmap>();
    case TPictureFormat::pfJpeg: return std::make_unique<TJPEGImage>();
    case TPictureFormat::pfGif: return std::make_unique<TGIFImage>();
    case TPictureFormat::pfPng: return std::make_unique<TPngImage>();
    case TPictureFormat::pfIcon: return std::make_unique<TIcon>();
    case TPictureFormat::pfTiff: return std::make_unique<TTIFFImage>();
    case TPictureFormat::pfWmf: return std::make_unique<TMetafile>(false);
    case TPictureFormat::pfEmf: return std::make_unique<TMetafile>(true);
    case TPictureFormat::pfUnknown: break;
  }
  return nullptr;
}

// ---- TPicture ----------------------------------------------------------------------------------

void TPicture::LoadFromBytes(std::span<const uint8_t> bytes) {
  std::unique_ptr<TGraphic> g = CreateGraphic(DetectPictureFormat(bytes));
  if (!g) throw EInvalidGraphic("Unknown picture format");
  g->LoadFromBytes(bytes);
  graphic_ = std::move(g);
}

void TPicture::LoadFromStream(TStream& stream) {
  TBytes bytes = ReadStreamBytes(stream);
  LoadFromBytes(bytes);
}

void TPicture::LoadFromFile(const WideString& path) {
  TBytes bytes = ReadFileBytes(path);
  TPictureFormat f = DetectPictureFormat(bytes);
  if (f == TPictureFormat::pfUnknown) {
    size_t dot = path.rfind(u'.');
    if (dot != WideString::npos) f = PictureFormatOfExtension(path.substr(dot + 1));
  }
  std::unique_ptr<TGraphic> g = CreateGraphic(f);
  if (!g) throw EInvalidGraphic(u"Unknown picture format in file " + Quoted(path));
  g->LoadFromBytes(bytes);
  graphic_ = std::move(g);
}

void TPicture::SaveToFile(const WideString& path) const {
  if (!graphic_ || graphic_->Empty()) throw EInvalidGraphic("There is no picture to save");
  size_t dot = path.rfind(u'.');
  TPictureFormat f = dot == WideString::npos ? TPictureFormat::pfUnknown : PictureFormatOfExtension(path.substr(dot + 1));
  if (f == TPictureFormat::pfUnknown) throw EInvalidGraphic(u"No picture format is known for file " + Quoted(path));
  if (f == graphic_->Format()) {
    graphic_->SaveToFile(path);
    return;
  }
  std::unique_ptr<TGraphic> g = CreateGraphic(f);
  if (f == TPictureFormat::pfGif || f == TPictureFormat::pfWmf || f == TPictureFormat::pfEmf)
    throw EInvalidGraphic(u"Pictures cannot be converted for file " + Quoted(path));
  g->SetImage(graphic_->Image());
  g->SaveToFile(path);
}

// ---- TImageList --------------------------------------------------------------------------------

int32_t TImageList::Add(const TGraphic& image) {
  QImage img = image.Image().convertToFormat(QImage::Format_ARGB32);
  if (img.width() != width_ || img.height() != height_)
    img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(std::make_shared<QImage>(std::move(img)));
  return Count() - 1;
}

int32_t TImageList::AddMasked(const TBitmap& bitmap, TColor maskColor) {
  const TColor tc = ColorToRGB(maskColor);
  const uint32_t key = 0xFF000000u | (uint32_t(GetRValue(tc)) << 16) | (uint32_t(GetGValue(tc)) << 8) | GetBValue(tc);
  QImage img = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  if (img.width() != width_ || img.height() != height_)
    img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  images_.push_back(std::make_shared<QImage>(std::move(img)));
  return Count() - 1;
}

void TImageList::SetSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  images_.clear();
}

const QImage* TImageList::ImageAt(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return images_[static_cast<size_t>(index)].get();
}

bool TImageList::Draw(TCanvas& canvas, int32_t x, int32_t y, int32_t index) const {
  const QImage* img = ImageAt(index);
  if (!img) return false;
  canvas.BlendImage(Bounds(x, y, width_, height_), *img, {0, 0, width_, height_});
  return true;
}

}  // namespace dozo
