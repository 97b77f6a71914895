#include "ControlsTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "GuiFont.h"

namespace dozo::ctltest {

int32_t TStyleMeasurer::TextWidth(const TFont& font, std::u16string_view text) const {
  const int32_t w = font.Size() + ((font.Style() & fsBold) ? 2 : 0);
  return static_cast<int32_t>(text.size()) * w;
}

TTextMetric TStyleMeasurer::Metrics(const TFont& font) const {
  TTextMetric m;
  m.Height = font.Size() * 2;
  m.Descent = font.Size() / 2;
  m.Ascent = m.Height - m.Descent;
  m.AveCharWidth = font.Size();
  return m;
}

std::filesystem::path TempDir(const char* name) {
  auto d = std::filesystem::temp_directory_path() /
           (std::string("dozo_controls_") + name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

bool SamePixels(const QImage& a, const QImage& b, int tolerance) {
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

std::string CompareGolden(const QImage& image, const std::string& name) {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return "DOZO_TEST_DATA is not set";
  const auto golden = std::filesystem::path(data) / name;
  const auto out = TempDir("golden") / name;
  image.save(QString::fromStdString(out.string()), "PNG");
  if (std::getenv("DOZO_UPDATE_GOLDEN"))
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  QImage expect(QString::fromStdString(golden.string()));
  if (expect.isNull()) return "no golden image " + golden.string();
  QImage actual(QString::fromStdString(out.string()));
  if (!SamePixels(actual.convertToFormat(QImage::Format_RGB32), expect.convertToFormat(QImage::Format_RGB32)))
    return "pixels differ from " + golden.string() + " (written: " + out.string() + ")";
  std::filesystem::remove(out);
  return {};
}

}  // namespace dozo::ctltest
