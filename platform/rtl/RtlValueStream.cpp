#include "RtlValueStream.h"

#include <bit>
#include <cstring>
#include <limits>

namespace dozo {

namespace {

template <class T>
void PutLittle(uint8_t* out, T value) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T GetLittle(const uint8_t* in) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
  return static_cast<T>(u);
}

bool IsOrdinalNumber(TTypeKind kind) {
  return kind == TTypeKind::tkInteger || kind == TTypeKind::tkChar || kind == TTypeKind::tkWChar ||
         kind == TTypeKind::tkInt64;
}

}  // namespace

bool IsValueType(uint8_t tag) {
  switch (static_cast<TValueType>(tag)) {
    case TValueType::vaNull: case TValueType::vaList: case TValueType::vaInt8:
    case TValueType::vaInt16: case TValueType::vaInt32: case TValueType::vaDouble:
    case TValueType::vaIdent: case TValueType::vaFalse: case TValueType::vaTrue:
    case TValueType::vaBinary: case TValueType::vaNil: case TValueType::vaCollection:
    case TValueType::vaInt64: case TValueType::vaUTF8String:
      return true;
  }
  return false;
}

// ---- writer

TWriter::TWriter(TStream& stream) : stream_(stream) {}

TWriter::~TWriter() {
  try {
    FlushBuffer();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; FlushBuffer does
  }
}

void TWriter::FlushBuffer() {
  if (used_ == 0) return;
  const int32_t n = used_;
  used_ = 0;
  stream_.WriteBuffer(buffer_, n);
}

void TWriter::Write(const void* data, int32_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (used_ == BufferSize) FlushBuffer();
    const int32_t n = std::min(count, BufferSize - used_);
    std::memcpy(buffer_ + used_, p, static_cast<size_t>(n));
    used_ += n;
    p += n;
    count -= n;
  }
}

void TWriter::WriteValue(TValueType value) {
  const auto tag = static_cast<uint8_t>(value);
  Write(&tag, 1);
}

void TWriter::WriteInteger(int64_t value) {
  uint8_t b[9];
  int32_t n;
  if (value >= INT8_MIN && value <= INT8_MAX) {
    b[0] = static_cast<uint8_t>(TValueType::vaInt8);
    PutLittle<int8_t>(b + 1, static_cast<int8_t>(value));
    n = 2;
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    b[0] = static_cast<uint8_t>(TValueType::vaInt16);
    PutLittle<int16_t>(b + 1, static_cast<int16_t>(value));
    n = 3;
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    b[0] = static_cast<uint8_t>(TValueType::vaInt32);
    PutLittle<int32_t>(b + 1, static_cast<int32_t>(value));
    n = 5;
  } else {
    b[0] = static_cast<uint8_t>(TValueType::vaInt64);
    PutLittle<int64_t>(b + 1, value);
    n = 9;
  }
  Write(b, n);
}

void TWriter::WriteFloat(double value) {
  uint8_t b[9];
  b[0] = static_cast<uint8_t>(TValueType::vaDouble);
  PutLittle<uint64_t>(b + 1, std::bit_cast<uint64_t>(value));
  Write(b, 9);
}

void TWriter::WriteBoolean(bool value) {
  WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse);
}

static void WriteLong(TWriter& w, TValueType type, std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError(u"Stream write error");
  uint8_t b[5];
  b[0] = static_cast<uint8_t>(type);
  PutLittle<uint32_t>(b + 1, static_cast<uint32_t>(bytes.size()));
  w.Write(b, 5);
  w.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TWriter::WriteUTF8String(std::string_view utf8) { WriteLong(*this, TValueType::vaUTF8String, utf8); }

void TWriter::WriteString(std::u16string_view text) { WriteUTF8String(WideToUtf8(text)); }

void TWriter::WriteBinary(std::string_view bytes) { WriteLong(*this, TValueType::vaBinary, bytes); }

void TWriter::WriteIdent(std::string_view ident) {
  if (ident.size() > 255) throw EWriteError(u"Stream write error: identifier longer than 255 bytes");
  uint8_t b[2] = {static_cast<uint8_t>(TValueType::vaIdent), static_cast<uint8_t>(ident.size())};
  Write(b, 2);
  Write(ident.data(), static_cast<int32_t>(ident.size()));
}

void TWriter::WriteProperties(const TObject& obj) {
  for (const TPropInfo* p : obj.ClassType()->Properties()) {
    if (!p->IsReadable() || !p->IsWritable() || !p->IsStored(obj)) continue;
    if (p->Kind == TTypeKind::tkClass || p->Kind == TTypeKind::tkMethod) continue;
    if ((IsOrdinalNumber(p->Kind) || p->Kind == TTypeKind::tkEnumeration ||
         p->Kind == TTypeKind::tkSet) && p->HasDefault && p->GetOrd && p->GetOrd(obj) == p->Default)
      continue;
    WriteIdent(p->Name);
    if (IsOrdinalNumber(p->Kind) && p->GetOrd) {
      WriteInteger(p->GetOrd(obj));
    } else if (p->Kind == TTypeKind::tkFloat && p->GetFloat) {
      WriteFloat(p->GetFloat(obj));
    } else if (p->Kind == TTypeKind::tkEnumeration && p->IsBoolean && p->GetOrd) {
      WriteBoolean(p->GetOrd(obj) != 0);
    } else if (p->Kind == TTypeKind::tkEnumeration) {
      WriteIdent(WideToUtf8(GetPropText(obj, *p)));
    } else {
      WriteString(GetPropText(obj, *p));
    }
  }
  WriteListEnd();
}

void TWriter::WriteCollection(const std::vector<const TObject*>& items) {
  WriteValue(TValueType::vaCollection);
  for (const TObject* item : items) {
    WriteListBegin();
    WriteProperties(*item);
  }
  WriteListEnd();
}

// ---- reader

TReader::TReader(TStream& stream, TReaderLimits limits) : stream_(stream), limits_(limits) {}

void TReader::Read(void* data, int32_t count) { stream_.ReadBuffer(data, count); }

void TReader::InvalidValue() { throw EReadError(u"Invalid property value"); }

TValueType TReader::NextValue() {
  const TValueType v = ReadValue();
  stream_.Seek(-1, soCurrent);
  return v;
}

TValueType TReader::ReadValue() {
  uint8_t tag;
  Read(&tag, 1);
  if (!IsValueType(tag)) InvalidValue();
  return static_cast<TValueType>(tag);
}

void TReader::CheckValue(TValueType expected) {
  if (ReadValue() != expected) InvalidValue();
}

void TReader::Enter() {
  if (++depth_ > limits_.MaxDepth) {
    --depth_;
    throw EReadError(u"Invalid property value: values nested too deeply");
  }
}

int64_t TReader::ReadLength(int64_t length) {
  // Checked against the stream before anything is allocated for it.
  if (length < 0 || length > stream_.Size() - stream_.Position())
    throw EReadError(u"Stream read error");
  if (length > limits_.MaxValueLength) throw EReadError(u"Invalid property value: value too long");
  return length;
}

int64_t TReader::ReadInt64() {
  uint8_t b[8];
  switch (ReadValue()) {
    case TValueType::vaInt8: Read(b, 1); return GetLittle<int8_t>(b);
    case TValueType::vaInt16: Read(b, 2); return GetLittle<int16_t>(b);
    case TValueType::vaInt32: Read(b, 4); return GetLittle<int32_t>(b);
    case TValueType::vaInt64: Read(b, 8); return GetLittle<int64_t>(b);
    default: InvalidValue();
  }
}

int32_t TReader::ReadInteger() {
  const int64_t v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) InvalidValue();
  return static_cast<int32_t>(v);
}

double TReader::ReadFloat() {
  if (NextValue() != TValueType::vaDouble) return static_cast<double>(ReadInt64());
  ReadValue();
  uint8_t b[8];
  Read(b, 8);
  return std::bit_cast<double>(GetLittle<uint64_t>(b));
}

bool TReader::ReadBoolean() {
  const TValueType v = ReadValue();
  if (v == TValueType::vaTrue) return true;
  if (v == TValueType::vaFalse) return false;
  InvalidValue();
}

static std::string ReadBytes(TReader& r, int64_t length) {
  std::string s(static_cast<size_t>(length), '\0');
  r.Read(s.data(), static_cast<int32_t>(length));
  return s;
}

std::string TReader::ReadUTF8String() {
  CheckValue(TValueType::vaUTF8String);
  uint8_t b[4];
  Read(b, 4);
  return ReadBytes(*this, ReadLength(GetLittle<uint32_t>(b)));
}

std::string TReader::ReadBinary() {
  CheckValue(TValueType::vaBinary);
  uint8_t b[4];
  Read(b, 4);
  return ReadBytes(*this, ReadLength(GetLittle<uint32_t>(b)));
}

std::string TReader::ReadIdent() {
  switch (ReadValue()) {
    case TValueType::vaIdent: {
      uint8_t n;
      Read(&n, 1);
      return ReadBytes(*this, ReadLength(n));
    }
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    default: InvalidValue();
  }
}

void TReader::SkipValue() {
  switch (NextValue()) {
    case TValueType::vaNull: InvalidValue();
    case TValueType::vaList:
      ReadValue();
      Enter();
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      Leave();
      return;
    case TValueType::vaCollection: {
      ReadValue();
      Enter();
      int64_t items = 0;
      while (!EndOfList()) {
        if (++items > limits_.MaxItems) throw EReadError(u"Invalid property value: too many items");
        ReadListBegin();
        while (!EndOfList()) {
          ReadIdent();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      Leave();
      return;
    }
    case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32:
    case TValueType::vaInt64: ReadInt64(); return;
    case TValueType::vaDouble: ReadFloat(); return;
    case TValueType::vaIdent: case TValueType::vaFalse: case TValueType::vaTrue:
    case TValueType::vaNil: ReadIdent(); return;
    case TValueType::vaBinary: ReadBinary(); return;
    case TValueType::vaUTF8String: ReadUTF8String(); return;
  }
}

void TReader::ReadProperties(TObject& obj) {
  while (!EndOfList()) {
    const std::string name = ReadIdent();
    const TPropInfo* p = obj.ClassType()->FindProperty(std::string_view(name));
    auto bad = [&]() -> void {
      throw EReadError(u"Invalid property value: " + Utf8ToWide(obj.ClassName()) + u"." +
                       Utf8ToWide(name));
    };
    if (!p || !p->IsWritable() || p->Kind == TTypeKind::tkClass || p->Kind == TTypeKind::tkMethod)
      bad();
    try {
      switch (NextValue()) {
        case TValueType::vaInt8: case TValueType::vaInt16: case TValueType::vaInt32:
        case TValueType::vaInt64: {
          const int64_t v = ReadInt64();
          if (IsOrdinalNumber(p->Kind) && p->SetOrd) p->SetOrd(obj, v);
          else if (p->Kind == TTypeKind::tkFloat && p->SetFloat) p->SetFloat(obj, static_cast<double>(v));
          else SetPropText(obj, *p, Utf8ToWide(std::to_string(v)));
          break;
        }
        case TValueType::vaDouble: {
          const double v = ReadFloat();
          if (p->Kind != TTypeKind::tkFloat || !p->SetFloat) bad();
          p->SetFloat(obj, v);
          break;
        }
        case TValueType::vaFalse: case TValueType::vaTrue: {
          const bool v = ReadBoolean();
          if (p->IsBoolean && p->SetOrd) p->SetOrd(obj, v ? 1 : 0);
          else SetPropText(obj, *p, v ? u"True" : u"False");
          break;
        }
        case TValueType::vaIdent: SetPropText(obj, *p, Utf8ToWide(ReadIdent())); break;
        case TValueType::vaUTF8String: SetPropText(obj, *p, ReadString()); break;
        default: bad();
      }
    } catch (const EPropertyConvertError&) {
      bad();
    } catch (const EPropertyError&) {
      bad();
    }
  }
  ReadListEnd();
}

void TReader::ReadCollection(const std::function<TObject&()>& newItem) {
  CheckValue(TValueType::vaCollection);
  Enter();
  int64_t items = 0;
  while (!EndOfList()) {
    if (++items > limits_.MaxItems) throw EReadError(u"Invalid property value: too many items");
    ReadListBegin();
    ReadProperties(newItem());
  }
  ReadListEnd();
  Leave();
}

}  // namespace dozo
