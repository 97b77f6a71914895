#include "DCImageInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>


namespace dozo {
namespace {

// Reads at any offset through one window, so the byte-wise JPEG scan costs one stream read per
// window rather than one per byte. A read that would pass the end fails; the readers then clear.
class TWindowReader {
 public:
  explicit TWindowReader(TStream& s) : stream_(s), size_(std::max<int64_t>(s.Size(), 0)) {}

  int64_t Size() const { return size_; }

  bool Bytes(int64_t offset, uint8_t* out, int count) {
    if (offset < 0 || count < 0 || offset > size_ - count) return false;
    if (offset < start_ || offset + count > start_ + int64_t(window_.size())) {
      // Reading on from the window's end is a scan and takes a whole window; a jump (a skipped
      // segment, a directory elsewhere) takes only a small one.
      const bool onward = offset >= start_ && offset <= start_ + int64_t(window_.size());
      if (!Fill(offset, onward ? kWindow : std::max<int64_t>(count, kJump))) return false;
    }
    std::copy_n(window_.data() + (offset - start_), count, out);
    return true;
  }
  // The first offset at or after From where the bytes FF D8 FF start, or -1.
  int64_t FindJpegStart(int64_t from) {
    for (int64_t pos = from; pos <= size_ - 3;) {
      if (pos < start_ || pos >= start_ + int64_t(window_.size())) {
        if (!Fill(pos, kWindow)) return -1;
      }
      const uint8_t* base = window_.data() + (pos - start_);
      const size_t left = window_.size() - size_t(pos - start_);
      const void* hit = std::memchr(base, 0xFF, left);
      if (!hit) {
        pos += int64_t(left);
        continue;
      }
      pos += static_cast<const uint8_t*>(hit) - base;
      uint8_t sig[3];
      if (!Bytes(pos, sig, 3)) return -1;
      if (sig[1] == 0xD8 && sig[2] == 0xFF) return pos;
      ++pos;
    }
    return -1;
  }
  bool U8(int64_t offset, uint32_t& v) {
    uint8_t b;
    if (!Bytes(offset, &b, 1)) return false;
    v = b;
    return true;
  }
  bool U16(int64_t offset, bool bigEndian, uint32_t& v) {
    uint8_t b[2];
    if (!Bytes(offset, b, 2)) return false;
    v = bigEndian ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
    return true;
  }
  bool U32(int64_t offset, bool bigEndian, uint32_t& v) {
    uint8_t b[4];
    if (!Bytes(offset, b, 4)) return false;
    v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                  : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return true;
  }

 private:
  static constexpr int64_t kWindow = 64 * 1024;
  static constexpr int64_t kJump = 4 * 1024;

  bool Fill(int64_t offset, int64_t want) {
    const int64_t count = std::min(want, size_ - offset);
    window_.resize(size_t(count));
    start_ = offset;
    if (stream_.Seek(offset, soFromBeginning) != offset) return Fail();
    int64_t done = 0;
    while (done < count) {
      const int32_t got = stream_.Read(window_.data() + done, int32_t(count - done));
      if (got <= 0) return Fail();
      done += got;
    }
    return true;
  }
  bool Fail() {
    window_.clear();
    start_ = 0;
    return false;
  }

  TStream& stream_;
  int64_t size_;
  int64_t start_ = 0;
  std::vector<uint8_t> window_;
};

int32_t Clamp32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Each reader answers false on an error, and the caller then clears the fields.
bool ReadPNG(TWindowReader& r, TDCImageInfo& info) {
  uint32_t bitDepth, colourType, w, h;
  if (!r.U8(24, bitDepth) || !r.U8(25, colourType)) return false;
  switch (colourType) {
    case 0: info.Depth = int32_t(bitDepth); break;
    case 2: info.Depth = int32_t(3 * bitDepth); break;
    case 3: info.Depth = 8; break;
    case 4: info.Depth = int32_t(2 * bitDepth); break;
    case 6: info.Depth = int32_t(4 * bitDepth); break;
    default: return false;
  }
  // The header's full 32-bit sizes: a picture over 65,535 pixels keeps its real width.
  if (!r.U32(16, true, w) || !r.U32(20, true, h)) return false;
  info.Width = Clamp32(w);
  info.Height = Clamp32(h);
  info.ImageType = TDCImageInfo::itPNG;
  return true;
}

bool ReadGIF(TWindowReader& r, TDCImageInfo& info) {
  uint32_t w, h, flags;
  if (!r.U16(6, false, w) || !r.U16(8, false, h) || !r.U8(10, flags)) return false;
  info.Width = int32_t(w);
  info.Height = int32_t(h);
  info.Depth = int32_t(flags & 7) + 1;
  info.ImageType = TDCImageInfo::itGIF;
  return true;
}

bool ReadBMP(TWindowReader& r, TDCImageInfo& info) {
  uint32_t w, h, depth;
  if (!r.U32(18, false, w) || !r.U32(22, false, h) || !r.U8(28, depth)) return false;
  // Signed 32-bit sizes; a top-down picture stores a negative height.
  info.Width = Clamp32(int32_t(w));
  info.Height = Clamp32(std::llabs(int64_t(int32_t(h))));
  info.Depth = int32_t(depth);
  info.ImageType = TDCImageInfo::itBMP;
  return true;
}

bool ReadPCX(TWindowReader& r, TDCImageInfo& info) {
  uint32_t bits, xMin, yMin, xMax, yMax, planes;
  if (!r.U8(3, bits) || !r.U16(4, false, xMin) || !r.U16(6, false, yMin) || !r.U16(8, false, xMax) ||
      !r.U16(10, false, yMax) || !r.U8(65, planes))
    return false;
  info.Width = int32_t(xMax) - int32_t(xMin) + 1;
  info.Height = int32_t(yMax) - int32_t(yMin) + 1;
  info.Depth = int32_t(planes * bits);
  info.ImageType = TDCImageInfo::itPCX;
  return true;
}

bool ReadTIFF(TWindowReader& r, TDCImageInfo& info, bool bigEndian) {
  uint32_t dir, count;
  if (!r.U32(4, bigEndian, dir) || !r.U16(dir, bigEndian, count)) return false;
  int32_t width = 0, height = 0, depth = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t entry = int64_t(dir) + 2 + 12 * int64_t(i);
    uint32_t tag, type;
    if (!r.U16(entry, bigEndian, tag)) return false;
    if (tag != 256 && tag != 257 && tag != 258) continue;
    if (!r.U16(entry + 2, bigEndian, type)) return false;
    uint32_t v = 0;
    bool ok = true;
    switch (type) {
      case 1: ok = r.U8(entry + 8, v); break;
      case 3: ok = r.U16(entry + 8, bigEndian, v); break;
      case 4: ok = r.U32(entry + 8, bigEndian, v); break;
      default: v = 0; break;
    }
    if (!ok) return false;
    (tag == 256 ? width : tag == 257 ? height : depth) = Clamp32(v);
  }
  if (width < 1 || height < 1 || depth < 1) return false;
  info.Width = width;
  info.Height = height;
  info.Depth = depth;
  info.ImageType = TDCImageInfo::itTIFF;
  return true;
}

bool ReadJPEG(TWindowReader& r, TDCImageInfo& info) {
  int64_t pos = r.FindJpegStart(0);
  if (pos < 0) return false;
  ++pos;
  for (;;) {
    uint8_t m[2];
    if (!r.Bytes(pos, m, 2)) return false;
    if (m[0] != 0xFF || m[1] == 0xFF) {
      ++pos;
      continue;
    }
    if (m[1] >= 0xC0 && m[1] <= 0xC3) break;
    uint32_t length;
    if (!r.U16(pos + 2, true, length)) return false;
    // A length below 2 would never move on: the picture is corrupt.
    if (length < 2) return false;
    pos += length;
  }
  uint32_t h, w, components;
  if (!r.U16(pos + 5, true, h) || !r.U16(pos + 7, true, w) || !r.U8(pos + 9, components)) return false;
  info.Height = int32_t(h);
  info.Width = int32_t(w);
  info.Depth = int32_t(8 * components);
  info.ImageType = TDCImageInfo::itJPEG;
  return true;
}

}  // namespace

void TDCImageInfo::Clear() {
  ImageType = itUnknown;
  Width = 0;
  Height = 0;
  Depth = 0;
}

void TDCImageInfo::ReadImageInfo(const WideString& fileName) {
  Clear();
  FileSize = 0;
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    ReadImageInfo(stream);
  } catch (...) {
    Clear();
  }
}

void TDCImageInfo::ReadImageInfo(TStream& stream) {
  Clear();
  try {
    TWindowReader r(stream);
    FileSize = Clamp32(r.Size());
    uint8_t sig[3];
    if (!r.Bytes(0, sig, 3)) return;
    auto run = [&](bool (*reader)(TWindowReader&, TDCImageInfo&)) {
      if (!reader(r, *this)) Clear();
    };
    if (sig[0] == 0x89 && sig[1] == 'P' && sig[2] == 'N') run(ReadPNG);
    if (sig[0] == 'G' && sig[1] == 'I' && sig[2] == 'F') run(ReadGIF);
    if (sig[0] == 'B' && sig[1] == 'M') run(ReadBMP);
    if (sig[0] == 0x0A) run(ReadPCX);
    if (sig[0] == 'I' && sig[1] == 'I' && sig[2] == '*' && !ReadTIFF(r, *this, false)) Clear();
    // Big-endian files store 42 as 00 2A, so their third byte is 0; "MM*" is taken as well.
    uint8_t fourth = 0;
    const bool bigTiff = sig[0] == 'M' && sig[1] == 'M' &&
                         (sig[2] == '*' || (sig[2] == 0 && r.Bytes(3, &fourth, 1) && fourth == '*'));
    if (bigTiff && !ReadTIFF(r, *this, true)) Clear();
    if (ImageType == itUnknown) run(ReadJPEG);
  } catch (...) {
    Clear();
  }
}

}  // namespace dozo
