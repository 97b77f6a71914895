#pragma once
// Golden images beside the tests: the image is saved under the temp folder and compared pixel
// for pixel with tests/data/<name> (DOZO_UPDATE_GOLDEN=1 rewrites the golden one).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>
#include <QString>

namespace dozo::addintest {

inline std::string CompareGolden(const QImage& image, const std::string& name) {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return "DOZO_TEST_DATA is not set";
  const auto golden = std::filesystem::path(data) / name;
  const auto dir = std::filesystem::temp_directory_path() / "dozo-addin-golden";
  std::filesystem::create_directories(dir);
  const auto out = dir / name;
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  actual.save(QString::fromStdString(out.string()), "PNG");
  if (std::getenv("DOZO_UPDATE_GOLDEN"))
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  const QImage expect = QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGB32);
  if (expect.isNull()) return "no golden image " + golden.string();
  if (expect != actual) return "pixels differ from " + golden.string() + " (written: " + out.string() + ")";
  std::filesystem::remove(out);
  return {};
}

}  // namespace dozo::addintest
