#pragma once
// Value streams: the one binary encoding of every defined property of a report object and of
// stored records. A stream is a sequence of typed values, each a one-byte type tag followed by
// its payload (all integers little-endian):
//
//   tag  type            payload
//   0    vaNull          none: ends a list, a collection item or a collection
//   1    vaList          values up to vaNull
//   2    vaInt8          1 byte, signed
//   3    vaInt16         2 bytes, signed
//   4    vaInt32         4 bytes, signed
//   5    vaDouble        8 bytes, IEEE 754
//   7    vaIdent         1-byte length, then that many bytes (an identifier, ASCII)
//   8    vaFalse         none
//   9    vaTrue          none
//   10   vaBinary        4-byte length, then that many bytes
//   13   vaNil           none (no value)
//   14   vaCollection    items, each vaList + (ident name, value) pairs + vaNull; then vaNull
//   19   vaInt64         8 bytes, signed
//   20   vaUTF8String    4-byte length, then that many bytes of UTF-8
//
// The writer always picks the smallest integer form. The reader refuses a cut stream with
// EReadError "Stream read error", a value of the wrong type with EReadError "Invalid property
// value", and checks every length against what is left of the stream before allocating.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlTypInfo.h"

namespace dozo {

enum class TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaDouble = 5,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaNil = 13,
  vaCollection = 14,
  vaInt64 = 19,
  vaUTF8String = 20,
};
// Whether a byte is one of the tags above.
bool IsValueType(uint8_t tag);

// Writes values through a 4096-byte buffer. FlushBuffer hands the buffer to the stream and
// reports its errors; call it when done (the destructor flushes what is left, but cannot report).
class TWriter {
 public:
  static constexpr int32_t BufferSize = 4096;
  explicit TWriter(TStream& stream);
  ~TWriter();
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void FlushBuffer();
  // The bytes written so far, buffered ones included.
  int64_t Position() const { return stream_.Position() + used_; }

  void WriteValue(TValueType value);
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }
  void WriteInteger(int64_t value);
  void WriteFloat(double value);
  void WriteBoolean(bool value);
  // UTF-8 text; WideString is converted.
  void WriteUTF8String(std::string_view utf8);
  void WriteString(std::u16string_view text);
  // An identifier of at most 255 bytes; a longer one raises EWriteError.
  void WriteIdent(std::string_view ident);
  void WriteBinary(std::string_view bytes);
  void WriteNil() { WriteValue(TValueType::vaNil); }
  // The stored published properties of obj, each as an identifier and its value: integers,
  // floats, Booleans and enumerations in their own forms, everything else as its text form.
  // Object properties are not written.
  void WriteProperties(const TObject& obj);
  // A collection: every item by its published properties.
  void WriteCollection(const std::vector<const TObject*>& items);

  void Write(const void* data, int32_t count);

 private:
  TStream& stream_;
  uint8_t buffer_[BufferSize];
  int32_t used_ = 0;
};

// What a reader accepts before it refuses a stream.
struct TReaderLimits {
  int32_t MaxDepth = 256;               // nesting of lists and collections
  int64_t MaxValueLength = 64 << 20;    // bytes of one string or binary value
  int64_t MaxItems = 1 << 20;           // items of one collection
};

class TReader {
 public:
  explicit TReader(TStream& stream, TReaderLimits limits = {});

  // The type of the next value without reading it; EReadError at the end of the stream.
  TValueType NextValue();
  bool EndOfList() { return NextValue() == TValueType::vaNull; }
  // The type tag of the next value, consumed.
  TValueType ReadValue();
  void ReadListBegin() { CheckValue(TValueType::vaList); }
  void ReadListEnd() { CheckValue(TValueType::vaNull); }
  // Any integer form; ReadInteger refuses one outside 32 bits with "Invalid property value".
  int64_t ReadInt64();
  int32_t ReadInteger();
  // A double or any integer form.
  double ReadFloat();
  bool ReadBoolean();
  std::string ReadUTF8String();
  WideString ReadString() { return Utf8ToWide(ReadUTF8String()); }
  // An identifier; false, true and nil read as "False", "True" and "nil".
  std::string ReadIdent();
  std::string ReadBinary();
  void ReadNil() { CheckValue(TValueType::vaNil); }
  // Skips one value of any type, lists and collections with what they hold.
  void SkipValue();
  // (ident, value) pairs up to vaNull onto obj's published properties; an unknown name or a
  // value its property cannot take raises EReadError "Invalid property value" naming it.
  void ReadProperties(TObject& obj);
  // A collection; newItem makes the object each item's properties are read onto.
  void ReadCollection(const std::function<TObject&()>& newItem);

  void Read(void* data, int32_t count);

 private:
  void CheckValue(TValueType expected);
  int64_t ReadLength(int64_t length);
  void Enter();
  void Leave() { --depth_; }
  [[noreturn]] void InvalidValue();

  TStream& stream_;
  TReaderLimits limits_;
  int32_t depth_ = 0;
};

}  // namespace dozo
