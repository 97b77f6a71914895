// Compares a window grab with its golden image, pixel for pixel:
//   png-compare <written.png> <golden.png>
// With DOZO_UPDATE_GOLDEN set the written image replaces the golden one first.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <written.png> <golden.png>\n", argv[0]);
    return 2;
  }
  if (std::getenv("DOZO_UPDATE_GOLDEN")) {
    std::error_code ec;
    std::filesystem::copy_file(argv[1], argv[2], std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "png-compare: cannot write %s: %s\n", argv[2], ec.message().c_str());
      return 1;
    }
  }
  const QImage written(QString::fromLocal8Bit(argv[1]));
  const QImage golden(QString::fromLocal8Bit(argv[2]));
  if (written.isNull()) {
    std::fprintf(stderr, "png-compare: %s is no image\n", argv[1]);
    return 1;
  }
  if (golden.isNull()) {
    std::fprintf(stderr, "png-compare: no golden image %s (written: %s)\n", argv[2], argv[1]);
    return 1;
  }
  if (written.convertToFormat(QImage::Format_RGB32) != golden.convertToFormat(QImage::Format_RGB32)) {
    std::fprintf(stderr, "png-compare: %s differs from %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
