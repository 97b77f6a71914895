#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DCImageInfo.h"
#include "RtlStrings.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v, bool big) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at + (big ? 1 : 0)] = uint8_t(v);
  b[at + (big ? 0 : 1)] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v, bool big) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + (big ? 3 - i : i)] = uint8_t(v >> (8 * i));
}
void Put8(Bytes& b, size_t at, uint8_t v) {
  if (b.size() <= at) b.resize(at + 1);
  b[at] = v;
}

Bytes Png(uint32_t w, uint32_t h, uint8_t bitDepth, uint8_t colourType) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Put32(b, 8, 13, true);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  Put32(b, 16, w, true);
  Put32(b, 20, h, true);
  Put8(b, 24, bitDepth);
  Put8(b, 25, colourType);
  Put8(b, 28, 0);
  return b;
}
Bytes Gif(uint16_t w, uint16_t h, uint8_t flags) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(b, 6, w, false);
  Put16(b, 8, h, false);
  Put8(b, 10, flags);
  Put8(b, 12, 0);
  return b;
}
Bytes Bmp(int32_t w, int32_t h, uint8_t depth) {
  Bytes b = {'B', 'M'};
  Put32(b, 18, uint32_t(w), false);
  Put32(b, 22, uint32_t(h), false);
  Put8(b, 28, depth);
  Put8(b, 40, 0);
  return b;
}
Bytes Pcx(uint16_t xMin, uint16_t yMin, uint16_t xMax, uint16_t yMax, uint8_t bits, uint8_t planes) {
  Bytes b = {0x0A, 5, 1};
  Put8(b, 3, bits);
  Put16(b, 4, xMin, false);
  Put16(b, 6, yMin, false);
  Put16(b, 8, xMax, false);
  Put16(b, 10, yMax, false);
  Put8(b, 65, planes);
  Put8(b, 127, 0);
  return b;
}
struct TiffEntry { uint16_t tag, type; uint32_t value; };
Bytes Tiff(bool big, const std::vector<TiffEntry>& entries) {
  // The byte-order mark, then 42 in that byte order.
  Bytes b = big ? Bytes{'M', 'M', 0, '*'} : Bytes{'I', 'I', '*', 0};
  Put32(b, 4, 8, big);
  Put16(b, 8, uint32_t(entries.size()), big);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = 10 + 12 * i;
    Put16(b, at, entries[i].tag, big);
    Put16(b, at + 2, entries[i].type, big);
    Put32(b, at + 4, 1, big);
    if (entries[i].type == 1) Put8(b, at + 8, uint8_t(entries[i].value)), Put8(b, at + 11, 0);
    else if (entries[i].type == 3) Put16(b, at + 8, entries[i].value, big), Put16(b, at + 10, 0, big);
    else Put32(b, at + 8, entries[i].value, big);
  }
  Put32(b, 10 + 12 * entries.size(), 0, big);
  return b;
}
Bytes Jpeg(uint16_t w, uint16_t h, uint8_t components, uint8_t frameMarker = 0xC0) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0};
  Put16(b, 4, 16, true);  // an APP0 segment of 16 bytes
  b.resize(4 + 16, 0);
  b.insert(b.end(), {0xFF, 0xFF, 0xFF});  // fill bytes before the next marker
  b.insert(b.end(), {0xFF, frameMarker});
  const size_t frame = b.size() - 2;
  Put16(b, frame + 2, 17, true);
  Put8(b, frame + 4, 8);
  Put16(b, frame + 5, h, true);
  Put16(b, frame + 7, w, true);
  Put8(b, frame + 9, components);
  b.resize(frame + 19, 0);
  return b;
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

TDCImageInfo Read(const Bytes& b) {
  TMemoryStream s;
  if (!b.empty()) s.Write(b.data(), int32_t(b.size()));
  TDCImageInfo info;
  info.Width = info.Height = info.Depth = 99;  // proves Clear runs first
  info.ReadImageInfo(s);
  return info;
}

struct Expect { uint8_t type; int32_t w, h, depth; };

void Check(const char* what, const Bytes& bytes, Expect e) {
  SCOPED_TRACE(what);
  const TDCImageInfo info = Read(bytes);
  EXPECT_EQ(info.ImageType, e.type);
  EXPECT_EQ(info.Width, e.w);
  EXPECT_EQ(info.Height, e.h);
  EXPECT_EQ(info.Depth, e.depth);
  EXPECT_EQ(info.FileSize, int32_t(bytes.size()));
}

TEST(DCImageInfo, HeadersOfEachFormatAndByteOrder) {
  const Expect none{0, 0, 0, 0};
  struct Case { const char* what; Bytes bytes; Expect e; };
  const std::vector<Case> cases = {
      {"png grey 8", Png(640, 480, 8, 0), {3, 640, 480, 8}},
      {"png rgb 8", Png(2, 3, 8, 2), {3, 2, 3, 24}},
      {"png palette", Png(5, 6, 4, 3), {3, 5, 6, 8}},
      {"png grey alpha 16", Png(7, 8, 16, 4), {3, 7, 8, 32}},
      {"png rgba 8", Png(9, 10, 8, 6), {3, 9, 10, 32}},
      // The full 32-bit width, not its low half.
      {"png wider than 16 bits", Png(70000, 3, 8, 6), {3, 70000, 3, 32}},
      {"png unknown colour type", Png(9, 10, 8, 5), none},
      {"gif", Gif(320, 200, 0xF7), {1, 320, 200, 8}},
      {"gif 1 bit", Gif(1, 1, 0x80), {1, 1, 1, 1}},
      {"bmp", Bmp(800, 600, 24), {4, 800, 600, 24}},
      // A top-down picture stores its height negative.
      {"bmp top-down", Bmp(800, -600, 32), {4, 800, 600, 32}},
      {"bmp wide", Bmp(100000, 2, 8), {4, 100000, 2, 8}},
      {"pcx", Pcx(10, 20, 109, 69, 8, 3), {5, 100, 50, 24}},
      {"tiff little-endian", Tiff(false, {{256, 3, 1024}, {257, 4, 768}, {258, 3, 8}}), {6, 1024, 768, 8}},
      {"tiff big-endian", Tiff(true, {{256, 4, 70000}, {257, 3, 5}, {258, 1, 16}}), {6, 70000, 5, 16}},
      {"tiff big-endian, third byte '*'", [] {
         Bytes b = Tiff(true, {{256, 3, 6}, {257, 3, 7}, {258, 3, 8}});
         b[2] = '*';
         return b;
       }(), {6, 6, 7, 8}},
      {"tiff other tags skipped", Tiff(false, {{254, 4, 0}, {256, 3, 4}, {257, 3, 5}, {258, 3, 1}, {262, 3, 2}}),
       {6, 4, 5, 1}},
      // A rational width reads as 0, and a size below 1 clears the fields.
      {"tiff width of type 5", Tiff(false, {{256, 5, 1024}, {257, 3, 5}, {258, 3, 8}}), none},
      {"tiff without depth", Tiff(true, {{256, 3, 4}, {257, 3, 5}}), none},
      {"jpeg baseline", Jpeg(1920, 1080, 3), {2, 1920, 1080, 24}},
      {"jpeg progressive grey", Jpeg(16, 9, 1, 0xC2), {2, 16, 9, 8}},
      // The start is searched for: after stray FF bytes, and across the reader's 64 KB window.
      {"jpeg after junk", [] {
         Bytes b(65535, 0xFF);
         b[100] = 0xD8;  // FF D8 without the third FF is no start
         b[101] = 0x00;
         const Bytes j = Jpeg(640, 400, 3);
         b.insert(b.end(), j.begin(), j.end());
         return b;
       }(), {2, 640, 400, 24}},
  };
  for (const Case& c : cases) Check(c.what, c.bytes, c.e);
}

TEST(DCImageInfo, DamagedAndForeignFilesGiveZeros) {
  const Expect none{0, 0, 0, 0};
  Bytes text(5000, 'a');
  Bytes jpegZeroLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0x00, 0x00};
  jpegZeroLength.resize(64, 0);
  Bytes jpegLengthOne = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01};
  jpegLengthOne.resize(64, 0xFF);
  Bytes tiffBadDir = Tiff(false, {{256, 3, 4}});
  Put32(tiffBadDir, 4, 0xFFFFFFF0u, false);
  Bytes tiffManyEntries = Tiff(false, {{256, 3, 4}});
  Put16(tiffManyEntries, 8, 0xFFFF, false);  // the entries run past the end
  struct Case { const char* what; Bytes bytes; };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"two bytes", {'B', 'M'}},
      {"plain text", text},
      {"png cut in the header", Cut(Png(4, 4, 8, 2), 20)},
      {"gif cut", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}},
      {"bmp cut", Cut(Bmp(4, 4, 8), 25)},
      {"pcx cut", Cut(Pcx(0, 0, 3, 3, 8, 1), 40)},
      {"tiff directory outside", tiffBadDir},
      {"tiff entries outside", tiffManyEntries},
      {"jpeg cut before the frame", Cut(Jpeg(4, 4, 3), 24)},
      {"jpeg segment length 0", jpegZeroLength},
      {"jpeg segment length 1", jpegLengthOne},
  };
  for (const Case& c : cases) Check(c.what, c.bytes, none);
}

TEST(DCImageInfo, ReadsFilesWrittenByTheImageLibrary) {
  const fs::path dir = fs::temp_directory_path() / ("dozo-imageinfo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  QImage img(37, 21, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  struct Case { const char* format; uint8_t type; int32_t depth; };
  int checked = 0;
  for (const Case& c : std::vector<Case>{{"png", 3, 24}, {"bmp", 4, 32}, {"jpg", 2, 24}, {"gif", 1, 8}}) {
    if (!QImageWriter::supportedImageFormats().contains(c.format)) continue;
    const fs::path file = dir / (std::string("picture.") + c.format);
    QImage toWrite = std::string(c.format) == "png" ? img.convertToFormat(QImage::Format_RGB888) : img;
    ASSERT_TRUE(toWrite.save(QString::fromStdString(file.string()), c.format)) << c.format;
    TDCImageInfo info;
    info.ReadImageInfo(Utf8ToWide(file.string()));
    SCOPED_TRACE(c.format);
    EXPECT_EQ(info.ImageType, c.type);
    EXPECT_EQ(info.Width, 37);
    EXPECT_EQ(info.Height, 21);
    EXPECT_GT(info.Depth, 0);
    EXPECT_EQ(info.FileSize, int32_t(fs::file_size(file)));
    ++checked;
  }
  EXPECT_GE(checked, 2);  // png and bmp are always there

  TDCImageInfo missing;
  missing.Width = 5;
  missing.ReadImageInfo(Utf8ToWide((dir / "nothing.png").string()));
  EXPECT_EQ(missing.Width, 0);
  EXPECT_EQ(missing.ImageType, 0);
  fs::remove_all(dir);
}

}  // namespace
