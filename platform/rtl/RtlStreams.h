#pragma once
// Byte streams: the abstract TStream with the platform's Read/Write/Seek contract, a growable
// memory stream and a file stream.
//
// File names are WideString as everywhere in the system; at the operating-system boundary they
// become UTF-8 and '\\' becomes '/', so names written the platform's way work on this system.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

// Seek origins, numbered as the platform numbered them.
enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// Open modes and share modes of TFileStream, as the platform numbered them. The access mode is
// the low two bits, the share mode bits 4..6; fmCreate creates (or empties) the file and opens it
// for reading and writing, and may be combined with a share mode.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// The operating system's form of a file name: UTF-8 with '/' separators.
std::string OsFileName(const WideString& fileName);

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes at the position and advances it; returns the number read (0 at the
  // end or for count <= 0).
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Writes up to count bytes at the position and advances it; returns the number written.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Moves the position; returns the new position. Seeking before the start is an error of the
  // stream kind (EStreamError); seeking past the end is allowed (memory and file streams grow
  // when written there).
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize);

  // Read/Write all or raise EReadError "Stream read error" / EWriteError "Stream write error".
  // Inline: writers call these per field.
  void ReadBuffer(void* buffer, int32_t count) {
    if (count != 0 && Read(buffer, count) != count) ReadError();
  }
  void WriteBuffer(const void* buffer, int32_t count) {
    if (count != 0 && Write(buffer, count) != count) WriteError();
  }
  // Copies count bytes from the source's position; count 0 copies the whole source from its
  // start. Returns the number of bytes copied; a short source raises EReadError.
  int64_t CopyFrom(TStream& source, int64_t count);

 private:
  [[noreturn]] static void ReadError();
  [[noreturn]] static void WriteError();
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(int64_t initialCapacity);

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return size_; }
  // Grows (zero-filled) or shrinks; the position is kept unless it is beyond the new end.
  void SetSize(int64_t newSize) override;

  // The bytes; valid until the next call that changes the size or capacity.
  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  int64_t Capacity() const { return static_cast<int64_t>(data_.size()); }
  void SetCapacity(int64_t capacity);
  void Clear();

  // The whole of the source (from its start) or the file replaces the contents; position 0.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const WideString& fileName);
  // Writes the whole contents (regardless of the position).
  void SaveToStream(TStream& dest);
  void SaveToFile(const WideString& fileName);

 private:
  void Reserve(int64_t needed);
  std::vector<uint8_t> data_;  // capacity bytes; the first size_ are the contents
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

// A stream over an open file. Opening failures raise EFOpenError "Cannot open file \"%s\". %s"
// and creating failures EFCreateError "Cannot create file \"%s\". %s", where the second part is
// the system's reason. Share modes are kept with advisory locks: exclusive takes a lock that no
// other share mode gets past, deny-write and deny-read a shared one that keeps out exclusive
// openers; deny-none and compat take none.
class TFileStream : public TStream {
 public:
  TFileStream(const WideString& fileName, uint16_t mode);
  // rights: the permission bits for a created file (default 0666 less the umask).
  TFileStream(const WideString& fileName, uint16_t mode, uint32_t rights);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const WideString& FileName() const { return fileName_; }
  int Handle() const { return fd_; }

 private:
  WideString fileName_;
  int fd_ = -1;
};

// A read-only view of the whole of an open file as it is when mapped; Bytes() is empty when the
// file is empty or cannot be mapped (the caller then reads through the stream). The file must not
// shrink while the view lives: hold it open with a share mode that keeps writers out.
class TReadOnlyFileMap {
 public:
  explicit TReadOnlyFileMap(const TFileStream& file);
  ~TReadOnlyFileMap();
  TReadOnlyFileMap(const TReadOnlyFileMap&) = delete;
  TReadOnlyFileMap& operator=(const TReadOnlyFileMap&) = delete;
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace dozo
