#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "GuiGraphic.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

// A small picture with distinct pixels (no text, so it does not depend on fonts).
TBitmap Pattern(int w = 6, int h = 4) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Canvas().SetPixel(x, y, RGB(uint8_t(x * 40), uint8_t(y * 60), uint8_t(200 - x * 20)));
  return b;
}

bool SamePixels(const QImage& a, const QImage& b, int tolerance = 0) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance)
        return false;
    }
  return true;
}

fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("dozo_gui_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

WideString W16(const fs::path& p) { return Utf8ToWide(p.string()); }

// Two frames of 1 x 1 pixel: red, then blue.
const TBytes kAnimatedGif = {
    'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,  // screen, 2 colours
    0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,                                      // red, blue
    0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,                          // frame delay
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,              // image 1
    0x02, 0x02, 0x44, 0x01, 0x00,                                            // index 0
    0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,              // image 2
    0x02, 0x02, 0x4C, 0x01, 0x00,                                            // index 1
    0x3B};

}  // namespace

TEST(GuiGraphic, FormatsAreJudgedBySignatureAndExtension) {
  TBytes emf(44, 0);
  emf[0] = 1;
  emf[40] = ' '; emf[41] = 'E'; emf[42] = 'M'; emf[43] = 'F';
  struct Case { TBytes bytes; TPictureFormat f; } cases[] = {
      {{'B', 'M', 0, 0}, TPictureFormat::pfBitmap},
      {{0xFF, 0xD8, 0xFF, 0xE0}, TPictureFormat::pfJpeg},
      {{'G', 'I', 'F', '8', '7', 'a'}, TPictureFormat::pfGif},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, TPictureFormat::pfPng},
      {{0, 0, 1, 0, 1, 0}, TPictureFormat::pfIcon},
      {{'I', 'I', 0x2A, 0}, TPictureFormat::pfTiff},
      {{'M', 'M', 0, 0x2A}, TPictureFormat::pfTiff},
      {{0xD7, 0xCD, 0xC6, 0x9A}, TPictureFormat::pfWmf},
      {emf, TPictureFormat::pfEmf},
      {{'G', 'I', 'F'}, TPictureFormat::pfUnknown},
      {{}, TPictureFormat::pfUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectPictureFormat(c.bytes), c.f);
  EXPECT_EQ(PictureFormatOfExtension(u".JPG"), TPictureFormat::pfJpeg);
  EXPECT_EQ(PictureFormatOfExtension(u"tiff"), TPictureFormat::pfTiff);
  EXPECT_EQ(PictureFormatOfExtension(u"txt"), TPictureFormat::pfUnknown);
}

TEST(GuiGraphic, LosslessFormatsRoundTripThroughBytes) {
  TBitmap src = Pattern();
  for (TPictureFormat f : {TPictureFormat::pfBitmap, TPictureFormat::pfPng, TPictureFormat::pfIcon,
                           TPictureFormat::pfTiff}) {
    std::unique_ptr<TGraphic> g = CreateGraphic(f);
    g->SetImage(src.Image());
    TBytes bytes = g->SaveToBytes();
    EXPECT_EQ(DetectPictureFormat(bytes), f);
    TPicture pic;
    pic.LoadFromBytes(bytes);
    ASSERT_NE(pic.Graphic(), nullptr);
    EXPECT_EQ(pic.Graphic()->Format(), f);
    EXPECT_TRUE(SamePixels(pic.Graphic()->Image(), src.Image())) << int(f);
  }
  TJPEGImage jpeg;
  jpeg.SetQuality(100);
  TBitmap big(32, 16);  // blocks of one colour on the coder's 16-pixel grid stay close
  big.Canvas().Brush().SetColor(RGB(200, 40, 40));
  big.Canvas().FillRect(Rect(0, 0, 16, 16));
  big.Canvas().Brush().SetColor(RGB(40, 40, 200));
  big.Canvas().FillRect(Rect(16, 0, 32, 16));
  jpeg.SetImage(big.Image());
  TPicture pic;
  pic.LoadFromBytes(jpeg.SaveToBytes());
  EXPECT_EQ(pic.Graphic()->Format(), TPictureFormat::pfJpeg);
  const QImage& back = pic.Graphic()->Image();
  ASSERT_EQ(back.size(), big.Image().size());
  for (QPoint p : {QPoint(4, 8), QPoint(28, 8)})  // away from the edge the coder blurs
    EXPECT_TRUE(SamePixels(back.copy(p.x(), p.y(), 1, 1), big.Image().copy(p.x(), p.y(), 1, 1), 8));
}

TEST(GuiGraphic, AnimatedGifDrawsItsFirstFrame) {
  TGIFImage gif;
  gif.LoadFromBytes(kAnimatedGif);
  EXPECT_EQ(gif.FrameCount(), 2);
  EXPECT_EQ(gif.Width(), 1);
  TBitmap dest(3, 3);
  dest.Canvas().StretchDraw(Rect(0, 0, 3, 3), gif);
  EXPECT_EQ(dest.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(gif.SaveToBytes(), kAnimatedGif);
}

TEST(GuiGraphic, BadAndUnsupportedDataIsRefusedAndLosesNothing) {
  TPicture pic;
  TPngImage png;
  png.SetImage(Pattern().Image());
  TBytes good = png.SaveToBytes();
  pic.LoadFromBytes(good);
  TGraphic* before = pic.Graphic();

  TBytes truncated(good.begin(), good.begin() + 20);
  EXPECT_THROW(pic.LoadFromBytes(truncated), EInvalidGraphic);
  EXPECT_EQ(pic.Graphic(), before);
  try {
    pic.LoadFromBytes(TBytes{'x', 'y', 'z'});
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Unknown picture format");
  }
  try {
    pic.LoadFromBytes(TBytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0});
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(WideToUtf8(e.Message()), "Metafile pictures are not supported");
  }
  EXPECT_EQ(pic.Graphic(), before);
  TBitmap bmp = Pattern();
  EXPECT_THROW(bmp.LoadFromBytes(good), EInvalidGraphic);  // a PNG is not a bitmap file
  EXPECT_TRUE(SamePixels(bmp.Image(), Pattern().Image()));
  // Every class refuses the other formats, whatever the decoder could make of them.
  TJPEGImage jpeg;
  jpeg.SetImage(Pattern().Image());
  const TBytes jpegBytes = jpeg.SaveToBytes();
  const TBytes bmpBytes = Pattern().SaveToBytes();
  const std::vector<std::pair<const char*, TBytes>> samples{
      {"gif", kAnimatedGif}, {"png", good}, {"jpeg", jpegBytes}, {"bmp", bmpBytes}};
  for (const auto& [name, bytes] : samples) {
    std::vector<std::unique_ptr<TGraphic>> classes;
    classes.push_back(std::make_unique<TBitmap>());
    classes.push_back(std::make_unique<TJPEGImage>());
    classes.push_back(std::make_unique<TGIFImage>());
    classes.push_back(std::make_unique<TPngImage>());
    classes.push_back(std::make_unique<TIcon>());
    classes.push_back(std::make_unique<TTIFFImage>());
    for (auto& g : classes) {
      SCOPED_TRACE(std::string(name) + " into " + std::to_string(static_cast<int>(g->Format())));
      if (g->Format() == DetectPictureFormat(bytes)) {
        EXPECT_NO_THROW(g->LoadFromBytes(bytes));
      } else {
        EXPECT_THROW(g->LoadFromBytes(bytes), EInvalidGraphic);
      }
    }
  }
}

TEST(GuiGraphic, FilesLoadBySignatureAndSaveByExtension) {
  fs::path dir = TempDir();
  TPicture pic;
  auto bmp = std::make_unique<TBitmap>(Pattern());
  pic.SetGraphic(std::move(bmp));
  pic.SaveToFile(W16(dir / "a.png"));
  pic.SaveToFile(W16(dir / "b.bmp"));
  // a PNG under a misleading name still loads as PNG
  fs::copy_file(dir / "a.png", dir / "c.jpg", fs::copy_options::overwrite_existing);
  for (const char* name : {"a.png", "b.bmp", "c.jpg"}) {
    TPicture back;
    back.LoadFromFile(W16(dir / name));
    EXPECT_TRUE(SamePixels(back.Graphic()->Image(), Pattern().Image())) << name;
  }
  TPicture back;
  back.LoadFromFile(W16(dir / "c.jpg"));
  EXPECT_EQ(back.Graphic()->Format(), TPictureFormat::pfPng);
  EXPECT_THROW(back.LoadFromFile(W16(dir / "missing.png")), EFOpenError);
  EXPECT_THROW(pic.SaveToFile(W16(dir / "x.wmf")), EInvalidGraphic);
  EXPECT_THROW(pic.SaveToFile(W16(dir / "x.txt")), EInvalidGraphic);
  fs::remove_all(dir);
}

TEST(GuiGraphic, StreamsHoldPicturesFromTheirPosition) {
  TMemoryStream ms;
  const char prefix[] = "head";
  ms.WriteBuffer(prefix, 4);
  TPngImage png;
  png.SetImage(Pattern().Image());
  png.SaveToStream(ms);
  ms.SetPosition(4);
  TPicture pic;
  pic.LoadFromStream(ms);
  EXPECT_EQ(pic.Graphic()->Format(), TPictureFormat::pfPng);
  EXPECT_TRUE(SamePixels(pic.Graphic()->Image(), Pattern().Image()));
  ms.SetPosition(0);  // the prefix is no picture
  EXPECT_THROW(pic.LoadFromStream(ms), EInvalidGraphic);
  TBitmap bmp;
  ms.SetPosition(4);
  EXPECT_THROW(bmp.LoadFromStream(ms), EInvalidGraphic);
}

TEST(GuiGraphic, BitmapResizeKeepsPixelsAndWhitensNewOnes) {
  TBitmap b = Pattern(4, 4);
  TColor keep = b.Canvas().Pixel(3, 3);
  b.SetSize(6, 5);
  EXPECT_EQ(b.Canvas().Pixel(3, 3), keep);
  EXPECT_EQ(b.Canvas().Pixel(5, 4), clWhite);
  EXPECT_EQ(b.Image().format(), QImage::Format_RGB32);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect(Rect(0, 0, 6, 5));  // the canvas still draws after the resize
  EXPECT_EQ(b.Canvas().Pixel(5, 4), clRed);
  TBitmap copy(b);
  copy.Canvas().SetPixel(0, 0, clBlue);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clRed);  // copies are deep
}

TEST(GuiGraphic, PicturesWithAlphaBlendAndImageListsDraw) {
  QImage half(2, 1, QImage::Format_ARGB32);
  half.setPixel(0, 0, qRgba(255, 0, 0, 255));
  half.setPixel(1, 0, qRgba(0, 0, 0, 0));
  TPngImage png;
  png.SetImage(half);
  TBitmap dest(2, 1);
  dest.Canvas().Brush().SetColor(clGreen);
  dest.Canvas().FillRect(Rect(0, 0, 2, 1));
  dest.Canvas().Draw(0, 0, png);
  EXPECT_EQ(dest.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(dest.Canvas().Pixel(1, 0), clGreen);

  TImageList list(2, 1);
  EXPECT_EQ(list.Add(png), 0);
  TBitmap d2(4, 1);
  EXPECT_TRUE(list.Draw(d2.Canvas(), 2, 0, 0));
  EXPECT_FALSE(list.Draw(d2.Canvas(), 0, 0, 1));
  EXPECT_EQ(d2.Canvas().Pixel(2, 0), clRed);
  EXPECT_EQ(d2.Canvas().Pixel(3, 0), clWhite);
}

// A composed picture (fills, hatch, frames, edges, lines, XOR, masks, transparency, clipping)
// saved as PNG must match the committed golden image pixel for pixel. Set DOZO_UPDATE_GOLDEN=1
// to rewrite it after an intended change.
TEST(GuiGraphic, ComposedPictureMatchesTheGoldenImage) {
  TBitmap b(64, 48);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clBtnFace);
  c.FillRect(Rect(0, 0, 64, 48));
  TRect r = Rect(2, 2, 30, 22);
  DrawEdge(c, r, bdr::EDGE_RAISED, bf::RECT | bf::ADJUST);
  c.Brush().SetColor(clSkyBlue);
  c.FillRect(r);
  TRect f = Rect(34, 2, 62, 22);
  Frame3D(c, f, clWhite, clGray, 2);
  c.Brush().SetStyle(TBrushStyle::bsDiagCross);
  c.Brush().SetColor(clNavy);
  c.FillRect(f);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Pen().SetColor(clMaroon);
  c.Brush().SetColor(clYellow);
  c.Rectangle(4, 26, 26, 44);
  c.Pen().SetColor(clGreen);
  c.Polyline({Point(30, 44), Point(40, 26), Point(50, 44), Point(60, 26)});
  c.Pen().SetMode(TPenMode::pmXor);
  c.Pen().SetColor(clWhite);
  c.MoveTo(0, 35);
  c.LineTo(64, 35);
  c.Pen().SetMode(TPenMode::pmCopy);
  TBitmap mask(5, 5), glyph(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      bool on = x >= y;
      mask.Canvas().SetPixel(x, y, on ? clBlack : clWhite);
      glyph.Canvas().SetPixel(x, y, on ? clRed : clBlack);
    }
  c.SetCopyMode(SRCAND);
  c.Draw(8, 30, mask);
  c.SetCopyMode(SRCPAINT);
  c.Draw(8, 30, glyph);
  c.SetCopyMode(SRCCOPY);
  glyph.SetTransparent(true);
  glyph.SetTransparentColor(clBlack);
  c.StretchDraw(Rect(16, 30, 26, 40), glyph);
  c.SelectClipRgn(TRegion(Rect(52, 30, 60, 38)));
  c.Brush().SetColor(clPurple);
  c.FillRect(Rect(40, 20, 64, 48));
  c.SelectClipRgn(nullptr);

  TPicture pic;
  pic.SetGraphic(std::make_unique<TBitmap>(b));
  fs::path dir = TempDir();
  pic.SaveToFile(W16(dir / "composed.png"));
  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  fs::path golden = fs::path(data) / "composed.png";
  if (std::getenv("DOZO_UPDATE_GOLDEN")) fs::copy_file(dir / "composed.png", golden, fs::copy_options::overwrite_existing);
  TPicture expect, actual;
  expect.LoadFromFile(W16(golden));
  actual.LoadFromFile(W16(dir / "composed.png"));
  EXPECT_TRUE(SamePixels(actual.Graphic()->Image(), expect.Graphic()->Image()));
  fs::remove_all(dir);
}

// A canvas over a PDF writer (the way pages reach paper and files) draws shapes, text and
// pictures; raster operations fall back to plain copies there.
TEST(GuiGraphic, CanvasDrawsOntoAPdfDevice) {
  EnsureGuiApplication();
  fs::path dir = TempDir();
  fs::path file = dir / "page.pdf";
  {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setResolution(96);
    TCanvas c(static_cast<QPaintDevice*>(&pdf));
    EXPECT_GT(c.DeviceWidth(), 0);
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, c.DeviceWidth(), c.DeviceHeight()));
    c.Brush().SetColor(clSilver);
    c.Rectangle(10, 10, 200, 60);
    c.Font().SetName(u"Arial");
    c.Font().SetSize(12);
    TRect r = Rect(20, 20, 190, 50);
    EXPECT_GT(c.DrawText(u"Page text", r, dt::SINGLELINE | dt::VCENTER), 0);
    c.SetCopyMode(SRCAND);
    TBitmap logo = Pattern();
    c.StretchDraw(Rect(10, 80, 70, 120), logo);
    c.ReleasePainter();
  }
  std::ifstream in(file, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_GT(fs::file_size(file), 500u);
  fs::remove_all(dir);
}
