#pragma once
// A writer of compound files (structured storage, version 3: 512-byte sectors, a FAT, a
// directory, and a mini stream for streams under 4,096 bytes) holding named streams in the root
// storage.
//
// The file is written beside its target: each stream's bytes go straight to disk one stream after
// the other, Commit lays the allocation tables and the directory behind them and only then renames
// the file over the target. A failed or abandoned file leaves the target as it was, and memory
// stays small however large a stream grows.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo {

// Status codes of structured storage, numbered as the platform numbered them.
constexpr uint32_t STG_E_INVALIDFUNCTION = 0x80030001u;
constexpr uint32_t STG_E_FILENOTFOUND = 0x80030002u;
constexpr uint32_t STG_E_TOOMANYOPENFILES = 0x80030004u;
constexpr uint32_t STG_E_ACCESSDENIED = 0x80030005u;
constexpr uint32_t STG_E_INSUFFICIENTMEMORY = 0x80030008u;
constexpr uint32_t STG_E_INVALIDPOINTER = 0x80030009u;
constexpr uint32_t STG_E_WRITEFAULT = 0x8003001Du;
constexpr uint32_t STG_E_FILEALREADYEXISTS = 0x80030050u;
constexpr uint32_t STG_E_INVALIDPARAMETER = 0x80030057u;
constexpr uint32_t STG_E_MEDIUMFULL = 0x80030070u;
constexpr uint32_t STG_E_INVALIDNAME = 0x800300FCu;
constexpr uint32_t STG_E_INVALIDFLAG = 0x800300FFu;
constexpr uint32_t STG_E_REVERTED = 0x80030102u;
constexpr uint32_t STG_E_CANTSAVE = 0x80030103u;
constexpr uint32_t STG_E_OLDFORMAT = 0x80030104u;
constexpr uint32_t STG_E_OLDDLL = 0x80030105u;
// Any failure without a code of its own.
constexpr uint32_t STG_E_UNSPECIFIED = 0x80004005u;

// A storage failure with its status code.
class EStorageError : public EStreamError {
 public:
  EStorageError(uint32_t code, WideString message) : EStreamError(std::move(message)), code_(code) {}
  explicit EStorageError(WideString message) : EStorageError(STG_E_UNSPECIFIED, std::move(message)) {}
  const char* ClassName() const override { return "EStorageError"; }
  std::exception_ptr Recreate(const WideString& message) const override {
    return std::make_exception_ptr(EStorageError(code_, message));
  }
  uint32_t Code() const { return code_; }

 private:
  uint32_t code_;
};

// The status code of a failed creation's errno: EACCES (and EPERM, EROFS) access denied, ENOENT
// file not found, EMFILE and ENFILE too many open files, ENOMEM insufficient memory, ENAMETOOLONG
// invalid name; any other STG_E_UNSPECIFIED.
uint32_t StorageCodeOfErrno(int err);
// The status code of a failed write's errno: ENOSPC, EFBIG and EDQUOT medium full, any other
// write fault.
uint32_t StorageWriteCodeOfErrno(int err);

class TReplacingFile;
class TCompoundStream;

class TCompoundFile {
 public:
  // Starts the file beside fileName; nothing appears at fileName before Commit. Raises
  // EStorageError with the code of why the file cannot be created.
  explicit TCompoundFile(const WideString& fileName);
  // Without Commit the file beside the target is removed and the target stays as it was.
  ~TCompoundFile();
  TCompoundFile(const TCompoundFile&) = delete;
  TCompoundFile& operator=(const TCompoundFile&) = delete;

  // A new, empty stream of the root storage, written from position 0. Creating it closes the
  // stream before it (which can no longer be written). Names are 1 to 31 UTF-16 units without
  // '/', '\\', ':' or '!' (else STG_E_INVALIDNAME); a name taken (ignoring case) raises
  // STG_E_FILEALREADYEXISTS. The stream lives until the file is destroyed.
  TStream& CreateStream(const WideString& name);
  // Writes the tables and the directory and renames the file over the target. Raises
  // EStorageError (the target then is unchanged); a second call does nothing.
  void Commit();

  const WideString& FileName() const { return fileName_; }
  // The name of the file being written beside the target (empty once committed).
  std::string TempName() const;

 private:
  friend class TCompoundStream;
  void CloseCurrent();

  WideString fileName_;
  std::unique_ptr<TReplacingFile> file_;
  std::vector<std::unique_ptr<TCompoundStream>> streams_;
  uint32_t nextSector_ = 0;  // first data sector after the closed streams
  bool committed_ = false;
};

// A stream of a compound file. Writes are buffered; a failing write to disk raises
// EStorageError (STG_E_MEDIUMFULL or STG_E_WRITEFAULT). Reading gives back what was written.
class TCompoundStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return size_; }
  void SetSize(int64_t newSize) override;
  const WideString& Name() const { return name_; }
  // Writes the buffered bytes to disk.
  void Flush();

  TCompoundStream(TCompoundFile& owner, WideString name, uint32_t firstSector);
  ~TCompoundStream() override;

 private:
  friend class TCompoundFile;
  void PutAt(int64_t pos, const uint8_t* data, size_t count);

  TCompoundFile& owner_;
  WideString name_;
  uint32_t firstSector_;
  bool closed_ = false;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::vector<uint8_t> buffer_;
  int64_t bufferStart_ = 0;  // stream position of buffer_[0]
};

}  // namespace dozo
