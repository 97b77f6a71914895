#include "SRF_Format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "RtlStrUtils.h"

namespace dozo {

namespace {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

template <class T>
T LoadLE(std::span<const uint8_t> bytes, size_t offset, std::string_view what) {
  return LoadLittleEndian<T>(bytes, offset, what);
}

template <class T>
void StoreLE(std::span<uint8_t> bytes, size_t offset, T v) {
  CheckDozoRange("store", offset, sizeof(T), bytes.size());
  for (size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

template <class T>
void PutLE(std::vector<uint8_t>& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads exactly count bytes or raises EDozoIncorrectHeader with the offset where the data ended.
void ReadHeaderBytes(TStream& s, void* buffer, size_t count) {
  const int64_t at = s.Position();
  if (count == 0) return;
  if (s.Read(buffer, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
    throw EDozoIncorrectHeader("DOZO header is truncated at offset " + std::to_string(at));
  }
}

template <class T>
T ReadHeaderLE(TStream& s) {
  uint8_t b[sizeof(T)];
  ReadHeaderBytes(s, b, sizeof b);
  return LoadLE<T>(b, 0, "header");
}

int64_t RemainingBytes(TStream& s) {
  const int64_t pos = s.Position();
  const int64_t size = s.Size();
  return size > pos ? size - pos : 0;
}

void CheckLength(size_t length, size_t max, std::string_view what) {
  if (length > max) {
    throw EDozoException(std::string(what) + " of " + std::to_string(length) + " bytes is too long (at most " +
                         std::to_string(max) + " bytes)");
  }
}

uint16_t AlignedHeaderSize(uint64_t blockStart, size_t fixedPart) {
  const uint64_t end = blockStart + fixedPart;
  const uint64_t aligned = (end + 3) & ~uint64_t{3};
  const uint64_t h = aligned - blockStart;
  if (h > 0xFFFF) throw EDozoException("Block header of " + std::to_string(h) + " bytes is too long");
  return static_cast<uint16_t>(h);
}

[[noreturn]] void BadBlock(TDozoBlockKind kind, std::string_view name, bool magic) {
  if (kind == TDozoBlockKind::Container && magic) {
    throw EDozoIncorrectHeader("Multivalue container for " + std::string(name) + " is corrupted");
  }
  throw EDozoIncorrectHeader("Incorrect index header for " + std::string(name));
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

// ---- loads and stores -------------------------------------------------------------------------

void RaiseDozoOutOfRange(std::string_view what, uint64_t offset, uint64_t size, uint64_t available) {
  throw EDozoException(std::string(what) + ": " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                       " lie outside the " + std::to_string(available) + " bytes available");
}

void StoreU16(std::span<uint8_t> b, size_t o, uint16_t v) { StoreLE(b, o, v); }
void StoreU32(std::span<uint8_t> b, size_t o, uint32_t v) { StoreLE(b, o, v); }
void StoreU64(std::span<uint8_t> b, size_t o, uint64_t v) { StoreLE(b, o, v); }
void StoreF64(std::span<uint8_t> b, size_t o, double v) { StoreLE(b, o, std::bit_cast<uint64_t>(v)); }

// ---- writer -----------------------------------------------------------------------------------

void TDozoByteWriter::PutU16(uint16_t v) { PutLE(*out_, v); }
void TDozoByteWriter::PutU32(uint32_t v) { PutLE(*out_, v); }
void TDozoByteWriter::PutU64(uint64_t v) { PutLE(*out_, v); }
void TDozoByteWriter::PutF64(double v) { PutLE(*out_, std::bit_cast<uint64_t>(v)); }
void TDozoByteWriter::PutBytes(std::span<const uint8_t> bytes) { out_->insert(out_->end(), bytes.begin(), bytes.end()); }

void TDozoByteWriter::PutShortText(std::string_view text) {
  CheckLength(text.size(), 0xFF, "Key");
  PutU8(static_cast<uint8_t>(text.size()));
  PutBytes(text.data(), text.size());
}

void TDozoByteWriter::PutAnsiText(std::string_view text) {
  CheckLength(text.size(), 0xFFFF, "Text");
  PutU16(static_cast<uint16_t>(text.size()));
  PutBytes(text.data(), text.size());
}

void TDozoByteWriter::PutEncodedText(std::u16string_view text, uint8_t encoding) {
  const std::vector<uint8_t> bytes = EncodeDozoWideText(text, encoding);
  CheckLength(bytes.size(), 0xFFFF, "Text");
  PutU16(static_cast<uint16_t>(bytes.size()));
  if (encoding == deUtf16Flagged) PutU8(0);
  PutBytes(bytes);
}

// ---- reader -----------------------------------------------------------------------------------

void TDozoByteReader::SetPosition(size_t pos) {
  CheckDozoRange(what_, pos, 0, bytes_.size());
  pos_ = pos;
}

uint8_t TDozoByteReader::GetU8() {
  const uint8_t v = LoadU8(bytes_, pos_, what_);
  pos_ += 1;
  return v;
}
uint16_t TDozoByteReader::GetU16() {
  const uint16_t v = LoadU16(bytes_, pos_, what_);
  pos_ += 2;
  return v;
}
uint32_t TDozoByteReader::GetU32() {
  const uint32_t v = LoadU32(bytes_, pos_, what_);
  pos_ += 4;
  return v;
}
uint64_t TDozoByteReader::GetU64() {
  const uint64_t v = LoadU64(bytes_, pos_, what_);
  pos_ += 8;
  return v;
}
double TDozoByteReader::GetF64() { return std::bit_cast<double>(GetU64()); }

std::span<const uint8_t> TDozoByteReader::GetBytes(size_t count) {
  CheckDozoRange(what_, pos_, count, bytes_.size());
  auto s = bytes_.subspan(pos_, count);
  pos_ += count;
  return s;
}

AnsiString TDozoByteReader::GetShortText() {
  const uint8_t n = GetU8();
  auto b = GetBytes(n);
  return AnsiString(reinterpret_cast<const char*>(b.data()), b.size());
}

AnsiString TDozoByteReader::GetAnsiText() {
  const uint16_t n = GetU16();
  auto b = GetBytes(n);
  return AnsiString(reinterpret_cast<const char*>(b.data()), b.size());
}

WideString TDozoByteReader::GetEncodedText(uint8_t encoding) {
  const uint16_t n = GetU16();
  uint8_t flag = 0;
  if (encoding == deUtf16Flagged) flag = GetU8();
  return DecodeDozoWideText(GetBytes(n), encoding, flag);
}

// ---- wide text --------------------------------------------------------------------------------

WideString WideFromBytes(std::span<const uint8_t> bytes, bool bigEndian) {
  WideString w(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < w.size(); ++i) {
    const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    w[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return w;
}

std::vector<uint8_t> WideToBytes(std::u16string_view text, bool bigEndian) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    const uint8_t lo = static_cast<uint8_t>(c), hi = static_cast<uint8_t>(c >> 8);
    if (bigEndian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeDozoWideText(std::u16string_view text, uint8_t encoding) {
  switch (encoding) {
    case deUtf8: {
      const Utf8String u = WideToUtf8(text);
      return std::vector<uint8_t>(u.begin(), u.end());
    }
    case deUtf16BE:
      return WideToBytes(text, true);
    case deUtf16LE:
    case deUtf16Flagged:
      return WideToBytes(text, false);
    default:
      throw EDozoException("Unknown text encoding " + std::to_string(encoding));
  }
}

WideString DecodeDozoWideText(std::span<const uint8_t> bytes, uint8_t encoding, uint8_t flag) {
  switch (encoding) {
    case deUtf8:
      return Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case deUtf16LE:
      return WideFromBytes(bytes, false);
    case deUtf16BE:
      return WideFromBytes(bytes, true);
    case deUtf16Flagged:
      return WideFromBytes(bytes, flag == 1);
    default:
      throw EDozoException("Unknown text encoding " + std::to_string(encoding));
  }
}

// ---- header -----------------------------------------------------------------------------------

bool HasDozoMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && std::equal(DozoMagic.begin(), DozoMagic.end(), bytes.begin());
}

void AppendDozoHeader(TDozoByteWriter& out, const TDozoHeader& header) {
  out.PutBytes(DozoMagic);
  out.PutU32(header.Version);
  out.PutU32(static_cast<uint32_t>(header.Fields.size()));
  out.PutU8(header.Encoding);
  for (const auto& f : header.Fields) {
    out.PutU16(f.TypeWord);
    out.PutAnsiText(f.Name);
  }
}

TDozoHeader ReadDozoHeader(TStream& stream) {
  uint8_t magic[4];
  if (stream.Read(magic, 4) != 4 || !HasDozoMagic(magic)) throw EDozoIncorrectHeader("Incorrect DOZO header");
  TDozoHeader h;
  h.Version = ReadHeaderLE<uint32_t>(stream);
  if (h.Version > DozoMaxVersion) throw EDozoIncorrectHeader("This DOZO file version is not supported");
  const uint32_t n = ReadHeaderLE<uint32_t>(stream);
  h.Encoding = ReadHeaderLE<uint8_t>(stream);
  if (!IsValidDozoEncoding(h.Encoding)) {
    throw EDozoIncorrectHeader("Unknown text encoding " + std::to_string(h.Encoding) + " in DOZO header");
  }
  // Each descriptor takes at least 4 bytes: a count the file cannot hold is refused before
  // anything is allocated for it.
  if (uint64_t{n} * 4 > static_cast<uint64_t>(RemainingBytes(stream))) {
    throw EDozoIncorrectHeader("DOZO header is truncated at offset " + std::to_string(stream.Position()) + " (" +
                               std::to_string(n) + " fields announced)");
  }
  h.Fields.resize(n);
  for (auto& f : h.Fields) {
    f.TypeWord = ReadHeaderLE<uint16_t>(stream);
    const uint16_t len = ReadHeaderLE<uint16_t>(stream);
    f.Name.resize(len);
    ReadHeaderBytes(stream, f.Name.data(), len);
  }
  return h;
}

// ---- header extension -------------------------------------------------------------------------

std::optional<TDozoExtKey> FindDozoExtKey(std::string_view name) {
  for (size_t i = 0; i < DozoExtKeyNames.size(); ++i) {
    if (SameText(name, DozoExtKeyNames[i])) return static_cast<TDozoExtKey>(i);
  }
  return std::nullopt;
}

TDozoExtForm DozoExtKeyForm(TDozoExtKey key) {
  switch (key) {
    case TDozoExtKey::Creator:
    case TDozoExtKey::CXRate:
    case TDozoExtKey::LayoutSrc:
      return TDozoExtForm::EncodedText;
    case TDozoExtKey::Generator:
    case TDozoExtKey::Locale:
      return TDozoExtForm::AnsiText;
    case TDozoExtKey::RowCount:
      return TDozoExtForm::UInt32;
    case TDozoExtKey::DisplayNames:
      return TDozoExtForm::FieldEncodedTexts;
    case TDozoExtKey::ColumnTags:
      return TDozoExtForm::FieldBytes;
    case TDozoExtKey::ColumnIndexes:
    case TDozoExtKey::URLIndexes:
    case TDozoExtKey::MvContainers:
      return TDozoExtForm::FieldPositions;
    case TDozoExtKey::IndexFiles:
    case TDozoExtKey::Formulas:
      return TDozoExtForm::FieldAnsiTexts;
  }
  return TDozoExtForm::AnsiText;
}

size_t AppendDozoExtEntry(TDozoByteWriter& out, TDozoExtKey key, const TDozoExtValue& value, uint32_t fieldCount,
                          uint8_t encoding) {
  const TDozoExtForm form = DozoExtKeyForm(key);
  if (value.index() != static_cast<size_t>(form)) {
    throw EDozoException("Value of header extension key \"" + std::string(DozoExtKeyName(key)) +
                         "\" has the wrong form");
  }
  auto checkCount = [&](size_t n) {
    if (n != fieldCount) {
      throw EDozoException("Header extension key \"" + std::string(DozoExtKeyName(key)) + "\" needs " +
                           std::to_string(fieldCount) + " items, not " + std::to_string(n));
    }
  };
  out.PutShortText(DozoExtKeyName(key));
  const size_t at = out.Size();
  switch (form) {
    case TDozoExtForm::EncodedText:
      out.PutEncodedText(std::get<WideString>(value), encoding);
      break;
    case TDozoExtForm::AnsiText:
      out.PutAnsiText(std::get<AnsiString>(value));
      break;
    case TDozoExtForm::UInt32:
      out.PutU32(std::get<uint32_t>(value));
      break;
    case TDozoExtForm::FieldEncodedTexts: {
      const auto& v = std::get<std::vector<WideString>>(value);
      checkCount(v.size());
      for (const auto& s : v) out.PutEncodedText(s, encoding);
      break;
    }
    case TDozoExtForm::FieldBytes: {
      const auto& v = std::get<std::vector<uint8_t>>(value);
      checkCount(v.size());
      out.PutBytes(v);
      break;
    }
    case TDozoExtForm::FieldPositions: {
      const auto& v = std::get<std::vector<uint64_t>>(value);
      checkCount(v.size());
      for (uint64_t p : v) out.PutU64(p);
      break;
    }
    case TDozoExtForm::FieldAnsiTexts: {
      const auto& v = std::get<std::vector<AnsiString>>(value);
      checkCount(v.size());
      for (const auto& s : v) out.PutAnsiText(s);
      break;
    }
  }
  return at;
}

size_t AppendDozoHeaderExt(TDozoByteWriter& out, std::span<const uint8_t> entries) {
  CheckLength(entries.size(), 0xFFFFFFFEu, "Header extension");
  out.PutU16(DozoExtStartMark);
  out.PutU32(static_cast<uint32_t>(entries.size()));
  const size_t at = out.Size();
  out.PutBytes(entries);
  out.PutU32(DozoExtEndMark);
  return at;
}

TDozoExtValue ReadDozoExtValue(TDozoByteReader& in, TDozoExtKey key, uint32_t fieldCount, uint8_t encoding) {
  // Per-field values need at least one byte per field: refuse a count the bytes cannot hold before
  // reserving anything.
  auto reserveFor = [&](auto& v, size_t minItemSize) {
    if (uint64_t{fieldCount} * minItemSize > in.Remaining()) throw EDozoException("overrun");
    v.reserve(fieldCount);
  };
  try {
    switch (DozoExtKeyForm(key)) {
      case TDozoExtForm::EncodedText:
        return in.GetEncodedText(encoding);
      case TDozoExtForm::AnsiText:
        return in.GetAnsiText();
      case TDozoExtForm::UInt32:
        return in.GetU32();
      case TDozoExtForm::FieldEncodedTexts: {
        std::vector<WideString> v;
        reserveFor(v, 2);
        for (uint32_t i = 0; i < fieldCount; ++i) v.push_back(in.GetEncodedText(encoding));
        return v;
      }
      case TDozoExtForm::FieldBytes: {
        auto b = in.GetBytes(fieldCount);
        return std::vector<uint8_t>(b.begin(), b.end());
      }
      case TDozoExtForm::FieldPositions: {
        std::vector<uint64_t> v;
        reserveFor(v, 8);
        for (uint32_t i = 0; i < fieldCount; ++i) v.push_back(in.GetU64());
        return v;
      }
      case TDozoExtForm::FieldAnsiTexts: {
        std::vector<AnsiString> v;
        reserveFor(v, 2);
        for (uint32_t i = 0; i < fieldCount; ++i) v.push_back(in.GetAnsiText());
        return v;
      }
    }
  } catch (const EDozoException&) {
    throw EDozoIncorrectHeaderExt("Incorrect header extension value of \"" + std::string(DozoExtKeyName(key)) +
                                  "\" key");
  }
  throw EDozoIncorrectHeaderExt("Incorrect header extension value of \"" + std::string(DozoExtKeyName(key)) + "\" key");
}

void ParseDozoExtEntries(std::span<const uint8_t> entries, uint32_t fieldCount, uint8_t encoding,
                         const TDozoExtEntryHandler& handler, const TDozoUnknownKeyQuestion& ask) {
  TDozoByteReader in(entries, "header extension");
  while (!in.AtEnd()) {
    AnsiString name;
    try {
      name = in.GetShortText();
    } catch (const EDozoException&) {
      throw EDozoIncorrectHeaderExt("Incorrect header extension key at offset " + std::to_string(in.Position()));
    }
    const auto key = FindDozoExtKey(name);
    if (!key) {
      const WideString problem = u"Incorrect key \"" + AnsiToWide(name) + u"\" in header extension.";
      if (ask && ask(problem + u"\nContinue?")) return;
      throw EDozoIncorrectHeaderExt(problem);
    }
    const TDozoExtValue value = ReadDozoExtValue(in, *key, fieldCount, encoding);
    if (handler) handler(*key, value);
  }
}

void ReadDozoHeaderExt(TStream& stream, uint32_t fieldCount, uint8_t encoding, const TDozoExtEntryHandler& handler,
                       const TDozoUnknownKeyQuestion& ask) {
  uint8_t mark[2];
  if (stream.Read(mark, 2) != 2 || LoadU16(mark, 0) != DozoExtStartMark) {
    throw EDozoIncorrectHeader("Incorrect Start-of-Header-Extention mark");
  }
  uint8_t sizeBytes[4];
  if (stream.Read(sizeBytes, 4) != 4) throw EDozoIncorrectHeader("Incorrect Start-of-Header-Extention mark");
  const uint32_t size = LoadU32(sizeBytes, 0);
  if (uint64_t{size} > static_cast<uint64_t>(RemainingBytes(stream))) {
    throw EDozoIncorrectHeader("Header extension of " + std::to_string(size) + " bytes runs past the end of the file");
  }
  std::vector<uint8_t> body(size);
  ReadHeaderBytes(stream, body.data(), size);
  const int64_t after = stream.Position();
  ParseDozoExtEntries(body, fieldCount, encoding, handler, ask);
  stream.SetPosition(after);
  uint8_t end[4];
  if (stream.Read(end, 4) != 4 || LoadU32(end, 0) != DozoExtEndMark) {
    throw EDozoIncorrectHeader("Incorrect End-Of-HeaderExt mark");
  }
}

// ---- slots ------------------------------------------------------------------------------------

uint8_t DozoValuePartSize(uint8_t type, bool dictionary, uint8_t encoding) {
  uint8_t n = DozoSlotSize(type, dictionary);
  if ((type & DozoTypeMask) == dzWideString && !dictionary && encoding == deUtf16Flagged) ++n;
  return n;
}

uint8_t DozoLinkPartSize(uint8_t type, bool linksIndexed) {
  if (linksIndexed) return 4;
  const uint8_t t = type & DozoTypeMask;
  return (t >= dzString && t <= dzBinary) ? 2 : 6;
}

uint32_t DozoFieldSlotSize(uint8_t type, bool dictionary, uint8_t encoding, bool hasLinks, bool linksIndexed,
                           bool calculated) {
  if (calculated) return 0;
  uint32_t n = DozoValuePartSize(type, dictionary, encoding);
  if (hasLinks) n += DozoLinkPartSize(type, linksIndexed);
  return n;
}

TDozoPlainSlot LoadDozoPlainSlot(std::span<const uint8_t> row, size_t slotOffset, uint8_t type, uint8_t encoding) {
  TDozoPlainSlot s;
  const uint8_t t = type & DozoTypeMask;
  s.Length = LoadU16(row, slotOffset + DozoSlotLengthAt, "slot");
  if (t == dzBinary) {
    s.Flag = LoadU8(row, slotOffset + DozoSlotBlobKindAt, "slot");
    s.Offset = LoadU32(row, slotOffset + DozoSlotBlobOffsetAt, "slot");
  } else {
    s.Offset = LoadU32(row, slotOffset + DozoSlotTextOffsetAt, "slot");
    if (t == dzWideString && encoding == deUtf16Flagged) s.Flag = LoadU8(row, slotOffset + DozoSlotWideFlagAt, "slot");
  }
  return s;
}

void StoreDozoPlainSlot(std::span<uint8_t> slot, uint8_t type, uint8_t encoding, const TDozoPlainSlot& v) {
  const uint8_t t = type & DozoTypeMask;
  StoreU16(slot, DozoSlotLengthAt, v.Length);
  if (t == dzBinary) {
    CheckDozoRange("slot", DozoSlotBlobKindAt, 1, slot.size());
    slot[DozoSlotBlobKindAt] = v.Flag;
    StoreU32(slot, DozoSlotBlobOffsetAt, v.Offset);
  } else {
    StoreU32(slot, DozoSlotTextOffsetAt, v.Offset);
    if (t == dzWideString && encoding == deUtf16Flagged) {
      CheckDozoRange("slot", DozoSlotWideFlagAt, 1, slot.size());
      slot[DozoSlotWideFlagAt] = v.Flag;
    }
  }
}

std::span<const uint8_t> DozoPlainBytes(std::span<const uint8_t> row, const TDozoPlainSlot& slot,
                                        std::string_view fieldName) {
  if (slot.Length == 0) return {};
  if (uint64_t{slot.Offset} + slot.Length > row.size()) {
    throw EDozoException("Value of field \"" + std::string(fieldName) + "\": " + std::to_string(slot.Length) +
                         " bytes at row offset " + std::to_string(slot.Offset) + " lie outside the row of " +
                         std::to_string(row.size()) + " bytes");
  }
  return row.subspan(slot.Offset, slot.Length);
}

TDozoLinkPart LoadDozoLinkPart(std::span<const uint8_t> row, size_t linkOffset, uint8_t type, bool linksIndexed) {
  TDozoLinkPart p;
  p.Indexed = linksIndexed;
  if (linksIndexed) {
    p.Reference = LoadU32(row, linkOffset, "link");
    return p;
  }
  p.Length = LoadU16(row, linkOffset, "link");
  const uint8_t t = type & DozoTypeMask;
  if (!(t >= dzString && t <= dzBinary)) p.Offset = LoadU32(row, linkOffset + 2, "link");
  return p;
}

void StoreDozoLinkPart(std::span<uint8_t> slot, size_t linkOffset, uint8_t type, const TDozoLinkPart& v) {
  if (v.Indexed) {
    StoreU32(slot, linkOffset, v.Reference);
    return;
  }
  StoreU16(slot, linkOffset, v.Length);
  const uint8_t t = type & DozoTypeMask;
  if (!(t >= dzString && t <= dzBinary)) StoreU32(slot, linkOffset + 2, v.Offset);
}

// ---- blocks -----------------------------------------------------------------------------------

uint16_t DainHeaderSize(uint64_t blockStart, size_t nameLength) { return AlignedHeaderSize(blockStart, nameLength + 24); }

uint16_t DamvHeaderSize(uint64_t blockStart, size_t nameLength, size_t separatorLength) {
  return AlignedHeaderSize(blockStart, nameLength + separatorLength + 21);
}

std::vector<uint8_t> EncodeDainHeader(uint64_t blockStart, std::string_view fieldName, uint64_t dataSize,
                                      uint32_t entryCount) {
  CheckLength(fieldName.size(), 0xFFFF, "Field name");
  const uint16_t h = DainHeaderSize(blockStart, fieldName.size());
  std::vector<uint8_t> out;
  TDozoByteWriter w(out);
  w.PutBytes(DainMagic);
  w.PutU32(DainVersion);
  w.PutU16(h);
  w.PutU64(dataSize);
  w.PutAnsiText(fieldName);
  w.PutU32(entryCount);
  out.resize(h, 0);
  return out;
}

std::vector<uint8_t> EncodeDamvHeader(uint64_t blockStart, std::string_view fieldName, std::string_view separator,
                                      uint64_t dataSize) {
  CheckLength(fieldName.size(), 0xFFFF, "Field name");
  CheckLength(separator.size(), 0xFF, "Separator");
  const uint16_t h = DamvHeaderSize(blockStart, fieldName.size(), separator.size());
  std::vector<uint8_t> out;
  TDozoByteWriter w(out);
  w.PutBytes(DamvMagic);
  w.PutU32(DamvVersion);
  w.PutU16(h);
  w.PutU64(dataSize);
  w.PutAnsiText(fieldName);
  w.PutShortText(separator);
  out.resize(h, 0);
  return out;
}

TDozoBlockHeader DecodeDozoBlockHeader(std::span<const uint8_t> bytes, TDozoBlockKind kind,
                                       std::string_view expectedName) {
  const auto& magic = kind == TDozoBlockKind::Dictionary ? DainMagic : DamvMagic;
  if (bytes.size() < 4 || !std::equal(magic.begin(), magic.end(), bytes.begin())) BadBlock(kind, expectedName, true);
  TDozoBlockHeader h;
  size_t fixedEnd = 0;
  try {
    TDozoByteReader in(bytes, "index header");
    in.Skip(4);
    h.Version = in.GetU32();
    h.HeaderSize = in.GetU16();
    h.DataSize = in.GetU64();
    h.FieldName = in.GetAnsiText();
    if (h.FieldName != expectedName) BadBlock(kind, expectedName, false);
    if (kind == TDozoBlockKind::Dictionary) {
      if (h.Version > 1) h.EntryCount = in.GetU32();
    } else {
      h.Separator = in.GetShortText();
    }
    fixedEnd = in.Position();
  } catch (const EDozoIncorrectHeader&) {
    throw;
  } catch (const EDozoException&) {
    BadBlock(kind, expectedName, true);
  }
  if (h.HeaderSize < fixedEnd) {
    throw EDozoIncorrectHeader("Incorrect index header for " + std::string(expectedName) + ": header size " +
                               std::to_string(h.HeaderSize) + " is smaller than its " + std::to_string(fixedEnd) +
                               " bytes");
  }
  return h;
}

TDozoBlockHeader ReadDozoBlockHeader(TStream& stream, uint64_t position, TDozoBlockKind kind,
                                     std::string_view expectedName) {
  const int64_t saved = stream.Position();
  struct Restore {
    TStream& s;
    int64_t at;
    ~Restore() {
      try {
        s.SetPosition(at);
      } catch (...) {
      }
    }
  } restore{stream, saved};

  const int64_t fileSize = stream.Size();
  std::vector<uint8_t> bytes;
  if (position < static_cast<uint64_t>(fileSize)) {
    // The fixed part tells H; the rest of the header (at most 64 KB) follows.
    const uint64_t avail = static_cast<uint64_t>(fileSize) - position;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(avail, DozoBlockFixedSize)));
    stream.SetPosition(static_cast<int64_t>(position));
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (bytes.size() == DozoBlockFixedSize) {
      const uint16_t h = LoadU16(bytes, 8);
      const size_t want = static_cast<size_t>(std::min<uint64_t>(avail, std::max<uint16_t>(h, 20)));
      if (want > bytes.size()) {
        const size_t had = bytes.size();
        bytes.resize(want);
        stream.ReadBuffer(bytes.data() + had, static_cast<int32_t>(want - had));
      }
    }
  }
  TDozoBlockHeader h = DecodeDozoBlockHeader(bytes, kind, expectedName);
  if (h.HeaderSize > bytes.size()) BadBlock(kind, expectedName, true);
  // The data area and its terminator must lie inside the file (a binary dictionary counts its
  // terminator in the size; the check is the same for it, only stricter by four bytes).
  const uint64_t dataStart = position + h.HeaderSize;
  const uint64_t tail = kind == TDozoBlockKind::Dictionary ? 0 : 4;
  if (dataStart > static_cast<uint64_t>(fileSize) || h.DataSize > static_cast<uint64_t>(fileSize) - dataStart ||
      tail > static_cast<uint64_t>(fileSize) - dataStart - h.DataSize) {
    throw EDozoIncorrectHeader("Data of the index of " + std::string(expectedName) + " at offset " +
                               std::to_string(position) + " runs past the end of the file");
  }
  return h;
}

void AppendDictTextEntry(TDozoByteWriter& out, std::span<const uint8_t> bytes) {
  CheckLength(bytes.size(), 0xFFFF, "Dictionary entry");
  out.PutU16(static_cast<uint16_t>(bytes.size()));
  out.PutBytes(bytes);
}

void AppendDictBinaryEntry(TDozoByteWriter& out, uint8_t kind, std::span<const uint8_t> bytes) {
  CheckLength(bytes.size(), 0xFFFF, "Binary value");
  out.PutU16(static_cast<uint16_t>(bytes.size()));
  out.PutU8(kind);
  out.PutBytes(bytes);
}

namespace {
[[noreturn]] void BadEntry(std::string_view what, std::string_view fieldName, uint64_t offset, uint64_t size) {
  throw EDozoException(std::string(what) + " of field \"" + std::string(fieldName) + "\" at offset " +
                       std::to_string(offset) + " lies outside its data area of " + std::to_string(size) + " bytes");
}
}  // namespace

std::span<const uint8_t> DictTextEntry(std::span<const uint8_t> data, uint32_t reference, std::string_view fieldName) {
  if (uint64_t{reference} + DictTextPrefixSize > data.size()) BadEntry("Dictionary entry", fieldName, reference, data.size());
  const uint16_t n = LoadU16(data, reference);
  if (uint64_t{reference} + DictTextPrefixSize + n > data.size()) {
    BadEntry("Dictionary entry", fieldName, reference, data.size());
  }
  return data.subspan(reference + DictTextPrefixSize, n);
}

TDozoDictBinary DictBinaryEntry(std::span<const uint8_t> data, uint32_t reference, std::string_view fieldName) {
  if (uint64_t{reference} + DictBinaryPrefixSize > data.size()) BadEntry("Binary entry", fieldName, reference, data.size());
  const uint16_t n = LoadU16(data, reference);
  if (uint64_t{reference} + DictBinaryPrefixSize + n > data.size()) {
    BadEntry("Binary entry", fieldName, reference, data.size());
  }
  return {data[reference + 2], data.subspan(reference + DictBinaryPrefixSize, n)};
}

TDozoMvValue DozoMvValueAt(std::span<const uint8_t> data, uint32_t offset, uint8_t itemSize,
                           std::string_view fieldName) {
  if (uint64_t{offset} + 2 > data.size()) BadEntry("Multi-value", fieldName, offset, data.size());
  TDozoMvValue v;
  v.Count = LoadU16(data, offset);
  const uint64_t bytes = uint64_t{v.Count} * itemSize;
  if (uint64_t{offset} + 2 + bytes > data.size()) BadEntry("Multi-value", fieldName, offset, data.size());
  v.Items = data.subspan(offset + 2, static_cast<size_t>(bytes));
  return v;
}

void AppendDozoMvValue(TDozoByteWriter& out, uint16_t count, std::span<const uint8_t> items) {
  out.PutU16(count);
  out.PutBytes(items);
}

// ---- side file --------------------------------------------------------------------------------

AnsiString DozoIndexFileName(std::string_view fieldName) { return AnsiString(fieldName) + AnsiString(DozoIndexFileSuffix); }

std::optional<WideString> ResolveDozoIndexFile(const WideString& dataFileName, std::string_view storedName,
                                               std::string_view fieldName) {
  if (storedName.empty()) return std::nullopt;
  const WideString folder = ExtractFilePath(std::u16string_view(dataFileName));
  if (!IsBareFileName(storedName) || dataFileName.empty()) {
    throw EDozoIncorrectHeaderExt("Index file " + Quoted(storedName) + " of field " + Quoted(fieldName) +
                                  " must be a file name in the folder of the data file");
  }
  const WideString path = folder + AnsiToWide(storedName);
  std::error_code ec;
  // Without its dictionary the field's slots would be read in the plain layout, and every later
  // field of the row with it.
  if (!std::filesystem::is_regular_file(std::filesystem::path(OsFileName(path)), ec))
    throw EDozoIncorrectHeaderExt("Index file " + Quoted(storedName) + " of field " + Quoted(fieldName) +
                                  " is missing from the folder of the data file");
  return path;
}

}  // namespace dozo
