#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "ControlsTestSupport.h"
#include "GuiApplication.h"
#include "GuiCanvas.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "obHTMLViewer.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

TColor At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

std::string PngOf(TColor color) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class HTMLViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    StartupHTMLViewer();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    font.SetName(u"DejaVu Sans");
    font.SetSize(10);
    font.SetColor(clBlack);
  }
  void TearDown() override { SetDialogs(nullptr); }
  std::unique_ptr<TobHTMLViewer> Viewer(const std::string& html) {
    auto v = std::make_unique<TobHTMLViewer>(nullptr, nullptr);
    v->SetFont(font);
    v->SetHTML(html);
    return v;
  }
  std::shared_ptr<TRecordingDialogService> dialogs;
  TFont font;
};

TEST_F(HTMLViewerTest, ClassReferenceAndTheMissingRendererMessage) {
  SetHTMLRenderClass(nullptr);
  try {
    CheckHTMLRenderInitialized();
    ADD_FAILURE() << "no error";
  } catch (const dozo::Exception& e) {
    EXPECT_EQ(e.Message(), u"HTML render not initialized.");
  }
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"HTML render not initialized.");
  StartupHTMLViewer();
  auto render = CreateHTMLRender(nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TobHTMLViewer*>(render.get()), nullptr);
  EXPECT_EQ(render->Color(), clNone);
  EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(HTMLViewerTest, EmptyTargetDrawsNothingAndKeepsLastArea) {
  auto v = Viewer("<p>text</p>");
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  const QImage before = image.copy();
  TCanvas canvas(&image);
  v->Paint(canvas, Rect(0, 0, 300, 200), Rect(0, 0, 200, 100));
  const TRect painted = v->LastArea;
  EXPECT_EQ(painted, Rect(0, 0, 300, 200));
  image.fill(Qt::magenta);
  for (TRect target : {Rect(10, 10, 10, 50), Rect(10, 10, 50, 10), Rect(0, 0, 0, 0)}) {
    v->Paint(canvas, Rect(0, 0, 120, 80), target);
    canvas.ReleasePainter();
    EXPECT_EQ(image, before);
    EXPECT_EQ(v->LastArea, painted);
  }
  v->Paint(canvas, Rect(5, 5, 5, 5), Rect(0, 0, 100, 100));
  canvas.ReleasePainter();
  EXPECT_EQ(image, before);
  EXPECT_EQ(v->LastArea, painted);
}

TEST_F(HTMLViewerTest, MeasureContent) {
  auto v = Viewer("<p>one two three four five six seven eight nine ten</p>");
  EXPECT_EQ(v->MeasureContent(0), (TPoint{0, 0}));
  EXPECT_EQ(v->MeasureContent(-5), (TPoint{0, 0}));
  const TPoint wide = v->MeasureContent(2000);
  const TPoint narrow = v->MeasureContent(80);
  EXPECT_GT(wide.X, 100);
  EXPECT_LT(wide.X, 2000);  // the widest line, not the width asked for
  EXPECT_GT(wide.Y, 5);
  EXPECT_LE(narrow.X, 80);
  EXPECT_GT(narrow.Y, wide.Y * 3);
}

TEST_F(HTMLViewerTest, HotSpotsAreCompletedOnlyWhenTheyNeedIt) {
  const fs::path file = fs::temp_directory_path() / ("dozo-hotspot-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "x";
  struct Case { std::string href, url; } cases[] = {
      {"www.x.com", "http://www.x.com"},
      {"www.x.com/a/b.html", "http://www.x.com/a/b.html"},
      {"http://y.org/", "http://y.org/"},
      {"mailto:a@b.example", "mailto:a@b.example"},
      {file.string(), file.string()},
      {"host.example:8080/a", "host.example:8080/a"},
  };
  for (const Case& c : cases) {
    auto v = Viewer("<p><a href=\"" + c.href + "\">LINKLINKLINK</a> and then plain text</p>");
    QImage image(400, 100, QImage::Format_RGB32);
    TCanvas canvas(&image);
    v->Paint(canvas, Rect(0, 0, 400, 100), Rect(0, 0, 400, 100));
    AnsiString url = "unchanged";
    ASSERT_TRUE(v->HotSpotAt(10, 6, url)) << c.href;
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(v->HotSpot, c.href);
    url = "unchanged";
    EXPECT_FALSE(v->HotSpotAt(300, 6, url));
    EXPECT_FALSE(v->HotSpotAt(10, 90, url));
    EXPECT_EQ(url, "unchanged");
  }
  fs::remove(file);
}

TEST_F(HTMLViewerTest, BackgroundNoneShowsTheViewersOwn) {
  QImage image(200, 60, QImage::Format_RGB32);
  TCanvas canvas(&image);
  auto paint = [&](TobHTMLViewer& v) {
    image.fill(Qt::magenta);
    v.Paint(canvas, Rect(0, 0, 200, 60), Rect(0, 0, 200, 60));
    canvas.ReleasePainter();
    return At(image, 190, 50);
  };
  auto plain = Viewer("<p>x</p>");
  EXPECT_EQ(paint(*plain), clWhite);
  EXPECT_EQ(plain->DefaultBackground, clWhite);
  plain->SetColor(RGB(255, 0, 0));
  EXPECT_EQ(paint(*plain), RGB(255, 0, 0));
  plain->SetColor(clNone);
  EXPECT_EQ(paint(*plain), clWhite);
  auto own = Viewer("<body bgcolor=\"#00ff00\"><p>x</p></body>");
  EXPECT_EQ(paint(*own), RGB(0, 255, 0));
  EXPECT_EQ(own->DefaultBackground, RGB(0, 255, 0));
  // A colour set before the HTML becomes the default background of what is loaded next.
  auto colored = std::make_unique<TobHTMLViewer>(nullptr, nullptr);
  colored->SetColor(RGB(0, 0, 255));
  colored->SetHTML("<p>x</p>");
  EXPECT_EQ(paint(*colored), RGB(0, 0, 255));
  EXPECT_EQ(colored->DefaultBackground, clWhite);
}

TEST_F(HTMLViewerTest, PaintKeepsClipAndAlignmentAndStaysInsideTheTarget) {
  auto v = Viewer("<body bgcolor=\"#0000ff\"><p>x</p></body>");
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  canvas.SetTextAlign(ta::RIGHT | ta::BOTTOM);
  canvas.IntersectClipRect(Rect(0, 0, 150, 200));
  TRegion before;
  ASSERT_TRUE(canvas.GetClipRgn(before));
  v->Paint(canvas, Rect(0, 0, 200, 100), Rect(100, 50, 200, 150));
  canvas.ReleasePainter();
  TRegion after;
  ASSERT_TRUE(canvas.GetClipRgn(after));
  EXPECT_TRUE(after == before);
  EXPECT_EQ(canvas.TextAlign(), ta::RIGHT | ta::BOTTOM);
  EXPECT_EQ(At(image, 120, 100), RGB(0, 0, 255));  // inside target and clip
  EXPECT_EQ(At(image, 160, 100), clWhite);         // inside target, outside the clip
  EXPECT_EQ(At(image, 90, 100), clWhite);          // left of the target
  EXPECT_EQ(At(image, 120, 160), clWhite);         // below the target
  // Without a clip before, none after.
  TCanvas fresh(&image);
  v->Paint(fresh, Rect(0, 0, 200, 100), Rect(0, 0, 50, 50));
  EXPECT_FALSE(fresh.HasClip());
}

TEST_F(HTMLViewerTest, PicturesComeFromTheImageRequest) {
  auto v = std::make_unique<TobHTMLViewer>(nullptr, nullptr);
  std::vector<std::string> asked;
  v->OnImageRequest = [&](const AnsiString& name) -> std::optional<std::string> {
    asked.push_back(name);
    if (name == "red.png") return PngOf(RGB(255, 0, 0));
    return std::nullopt;
  };
  v->SetHTML("<p><img src=\"red.png\" width=\"40\" height=\"40\"><img src=\"none.png\" width=\"40\" height=\"40\"></p>");
  QImage image(200, 60, QImage::Format_RGB32);
  TCanvas canvas(&image);
  v->Paint(canvas, Rect(0, 0, 200, 60), Rect(0, 0, 200, 60));
  canvas.ReleasePainter();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "red.png"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "none.png"), asked.end());
  EXPECT_EQ(At(image, 20, 20), RGB(255, 0, 0));
}

TEST_F(HTMLViewerTest, SetFontReloadsWithItsColour) {
  auto v = Viewer("<p style=\"font-size:40px\">MMMM</p>");
  QImage image(300, 80, QImage::Format_RGB32);
  TCanvas canvas(&image);
  auto countRed = [&] {
    image.fill(Qt::white);
    v->Paint(canvas, Rect(0, 0, 300, 80), Rect(0, 0, 300, 80));
    canvas.ReleasePainter();
    int red = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 300; ++x) {
        const TColor c = At(image, x, y);
        red += GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60;
      }
    return red;
  };
  EXPECT_EQ(countRed(), 0);
  TFont red = font;
  red.SetColor(RGB(255, 0, 0));
  v->SetFont(red);
  EXPECT_GT(countRed(), 50);
  EXPECT_EQ(v->HTML(), "<p style=\"font-size:40px\">MMMM</p>");
}

TEST_F(HTMLViewerTest, GoldenFragment) {
  auto v = Viewer(
      "<h3>Quarter sales</h3>"
      "<p>Total <b>1,234.50</b> in <i>three</i> regions. <a href=\"http://example.org/\">Details</a></p>"
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
      "<tr><th>Region</th><th>Amount</th></tr>"
      "<tr><td>North</td><td align=\"right\">400.00</td></tr>"
      "<tr><td bgcolor=\"#ffe080\">South</td><td align=\"right\">834.50</td></tr></table>"
      "<ul><li>first</li><li>second</li></ul>");
  QImage image(320, 260, QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  TCanvas canvas(&image);
  v->Paint(canvas, Rect(0, 0, 350, 250), Rect(10, 5, 310, 255));
  canvas.ReleasePainter();
  const std::string diff = ctltest::CompareGolden(image, "html_viewer_fragment.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
