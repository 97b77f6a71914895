// Typed item values: decoding value buffers into Variants, chunked appends, NUL-separated text,
// the note wrapper's handle and the item wrapper.
#include <algorithm>
#include <cstring>

#include "Class_LotusNotes.h"
#include "RtlDateFormat.h"
#include "RtlNumbers.h"
#include "Util_LNApi.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {

uint16_t ReadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

double ReadDouble(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

TIMEDATE ReadTime(const uint8_t* p) {
  TIMEDATE t;
  std::memcpy(&t, p, 8);
  return t;
}

[[noreturn]] void UnknownStringMode() { throw Exception("Unknown error."); }

// A text's bytes read by the string mode: varString (modes 0 and 1) or varOleStr (mode 2).
Variant TextValue(const char* bytes, size_t length, bool multiLine, int mode) {
  if (mode < smode::LMBCS || mode > smode::Wide) UnknownStringMode();
  if (length == 0) return mode == smode::Wide ? Variant(WideString()) : Variant(AnsiString());
  if (multiLine) {
    AnsiString lines = NulTextToLines(bytes, length);
    switch (mode) {
      case smode::LMBCS: return Variant(std::move(lines));
      case smode::Native: return Variant(LMBCSToNative(lines));
      default: return Variant(LMBCSToWide(lines));
    }
  }
  switch (mode) {
    case smode::LMBCS: {
      const void* nul = std::memchr(bytes, 0, length);
      return Variant(AnsiString(bytes, nul ? static_cast<const char*>(nul) - bytes : length));
    }
    case smode::Native: return Variant(LMBCSBufToNative(bytes, length));
    default: return Variant(LMBCSBufToWide(bytes, length));
  }
}

double TextAsNumber(const Variant& text) {
  double d;
  return TryStrToFloat(text.AsWideString(), d) ? d : 0.0;
}

TDateTime TextAsDate(const Variant& text) {
  TDateTime d;
  return TryStrToDateTime(text.AsWideString(), d) ? d : 0.0;
}

// An array (0..n-1) of the element type from a function of the index.
template <class F>
Variant ArrayOf(size_t n, TVarType elementType, F&& element) {
  Variant a = VarArrayCreate(0, int(n) - 1, elementType);
  for (size_t i = 0; i < n; ++i) a.Put(int(i), element(i));
  return a;
}

// Entries of a LIST (after the type word) that lie wholly inside length bytes.
size_t ListEntriesWithin(const uint8_t* list, size_t length) {
  if (length < 2) return 0;
  size_t count = ListGetNumEntries(list, false);
  count = std::min(count, (length - 2) / 2);
  size_t text = 2 + 2 * count;
  for (size_t i = 0; i < count; ++i) {
    text += ReadU16(list + 2 + 2 * i);
    if (text > length) return i;
  }
  return count;
}

// Entries of a RANGE (after the type word) that lie wholly inside length bytes.
size_t RangeEntriesWithin(const uint8_t* range, size_t length, size_t entrySize, bool rangeWhenEmpty) {
  if (length < 4) return 0;
  size_t n = ReadU16(range);
  if (n == 0 && rangeWhenEmpty) n = ReadU16(range + 2);
  return std::min(n, (length - 4) / entrySize);
}

}  // namespace

// ---- value decoding ----------------------------------------------------------------------------

void ItemValueToVariant(const void* value, size_t length, uint16_t& dataType, Variant& result,
                        bool multiLine, int stringMode, int kind) {
  result = Variant::Null();
  const auto* p = static_cast<const uint8_t*>(value);
  size_t remaining = 0;
  if (!p || length < 2) {
    dataType = ntype::Text;  // nothing behind the type word: an empty text
  } else {
    dataType = ReadU16(p);
    remaining = length - 2;
    p += 2;
  }
  const uint16_t type = dataType;
  if (kind == vkind::Automatic) {
    switch (type) {
      case ntype::Number:
      case ntype::NumberRange: kind = vkind::Float; break;
      case ntype::Time:
      case ntype::TimeRange: kind = vkind::DateTime; break;
      case ntype::Text:
      case ntype::TextList: kind = stringMode == smode::Wide ? vkind::WideString : vkind::String; break;
      default: kind = vkind::Plain; break;
    }
  }
  if (kind == vkind::WideString && stringMode != smode::Wide) kind = vkind::String;
  if (stringMode == smode::Wide && kind != vkind::WideString) stringMode = smode::Native;
  const bool arrayKind = kind == vkind::String || kind == vkind::Float || kind == vkind::DateTime ||
                         kind == vkind::WideString;

  switch (type) {
    case ntype::Number: {
      if (remaining < 8) return;
      const double d = ReadDouble(p);
      if (kind == vkind::DateTime) result = VarArrayOfOne(Variant::FromDateTime(d));
      else if (arrayKind) result = VarArrayOfOne(Variant(d));
      else result = Variant(d);
      return;
    }
    case ntype::NumberRange: {
      const size_t n = RangeEntriesWithin(p, remaining, 8, false);
      if (n == 0) return;
      if (!arrayKind && n == 1) result = Variant(ReadDouble(p + 4));
      else result = ArrayOf(n, varDouble, [&](size_t i) { return Variant(ReadDouble(p + 4 + 8 * i)); });
      return;
    }
    case ntype::Time: {
      if (remaining < 8) return;
      const TDateTime dt = TIMEDATEToDateTime(ReadTime(p));
      if (kind == vkind::Float) result = VarArrayOfOne(Variant(dt));
      else if (arrayKind) result = VarArrayOfOne(Variant::FromDateTime(dt));
      else result = Variant::FromDateTime(dt);
      return;
    }
    case ntype::TimeRange: {
      const size_t n = RangeEntriesWithin(p, remaining, 8, false);
      if (n == 0) return;
      auto at = [&](size_t i) { return Variant::FromDateTime(TIMEDATEToDateTime(ReadTime(p + 4 + 8 * i))); };
      if (!arrayKind && n == 1) result = at(0);
      else result = ArrayOf(n, varDate, at);
      return;
    }
    case ntype::Text: {
      Variant text = TextValue(reinterpret_cast<const char*>(p), remaining, multiLine, stringMode);
      switch (kind) {
        case vkind::String:
        case vkind::WideString: result = VarArrayOfOne(Variant(text.AsWideString())); break;
        case vkind::Float: result = VarArrayOfOne(Variant(TextAsNumber(text))); break;
        case vkind::DateTime: result = VarArrayOfOne(Variant::FromDateTime(TextAsDate(text))); break;
        default: result = std::move(text); break;
      }
      return;
    }
    case ntype::TextList: {
      const size_t n = ListEntriesWithin(p, remaining);
      std::vector<Variant> texts;
      texts.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        const char* text = nullptr;
        uint16_t len = 0;
        if (ListGetText(p, false, uint16_t(i), &text, &len) != 0) break;
        texts.push_back(TextValue(text, len, multiLine, stringMode));
      }
      if (texts.empty()) {
        result = TextValue(nullptr, 0, false, stringMode);
        return;
      }
      switch (kind) {
        case vkind::Float:
          result = ArrayOf(texts.size(), varDouble, [&](size_t i) { return Variant(TextAsNumber(texts[i])); });
          break;
        case vkind::DateTime:
          result = ArrayOf(texts.size(), varDate,
                           [&](size_t i) { return Variant::FromDateTime(TextAsDate(texts[i])); });
          break;
        case vkind::String:
        case vkind::WideString:
          result = ArrayOf(texts.size(), varOleStr, [&](size_t i) { return texts[i]; });
          break;
        default:
          if (texts.size() == 1) result = std::move(texts[0]);
          else result = ArrayOf(texts.size(), varOleStr, [&](size_t i) { return texts[i]; });
          break;
      }
      return;
    }
    default:
      result = Variant();
      return;
  }
}

// ---- chunks, lines, arrays ---------------------------------------------------------------------

void ItemAppendChunked(NOTEHANDLE note, uint16_t flags, const AnsiString& name, const void* value,
                       size_t length, uint16_t dataType) {
  const auto* p = static_cast<const uint8_t*>(value);
  size_t pos = 0;
  do {
    const size_t n = std::min(kMaxItemChunk, length - pos);
    CheckNotesStatus(NSFItemAppend(note, flags, name.c_str(), uint16_t(name.size()), dataType, p + pos, uint32_t(n)));
    pos += n;
  } while (pos < length);
}

AnsiString NulTextToLines(const char* bytes, size_t length) {
  AnsiString out;
  if (!bytes) return out;
  out.reserve(length + length / 16);
  size_t pos = 0;
  while (pos < length) {
    const void* nul = std::memchr(bytes + pos, 0, length - pos);
    const size_t end = nul ? size_t(static_cast<const char*>(nul) - bytes) : length;
    out.append(bytes + pos, end - pos);
    pos = end + 1;
    if (pos < length) out += "\r\n";
  }
  return out;
}

void LinesToNulText(std::string_view text, std::vector<char>& buffer, bool& multiLine) {
  buffer.clear();
  buffer.reserve(text.size() + 2);
  multiLine = false;
  for (char c : text) {
    if (c == '\n') continue;
    if (c == '\r') {
      multiLine = true;
      c = 0;
    }
    buffer.push_back(c);
  }
  buffer.push_back(0);
  if (multiLine) buffer.push_back(0);
}

namespace {
TVarType OneElementType(const Variant& value) {
  TVarType t = value.VarType();
  if (t == varString) t = varOleStr;
  if (value.IsEmpty() || value.IsNull() || value.IsArray()) t = varVariant;
  return t;
}
}  // namespace

Variant VarArrayOfOne(const Variant& value) {
  Variant a = VarArrayCreate(0, 0, OneElementType(value));
  a.Put(0, value);
  return a;
}

Variant VarArrayOfOne(Variant&& value) {
  Variant a = VarArrayCreate(0, 0, OneElementType(value));
  a.Put(0, std::move(value));
  return a;
}

// ---- items -------------------------------------------------------------------------------------

TNotesItem::TNotesItem(TNotesNote* note, AnsiString name, int32_t occurrence)
    : FNote(note), FName(std::move(name)), FOccurrence(occurrence) {}

TNotesItem::TNotesItem(TNotesNote* note, const AnsiString& name) : TNotesItem(note, name, 0) {
  FMultiLine = true;
  Locate(NULLBLOCKID);
}

TNotesItem::~TNotesItem() {
  delete FLines;
  delete FWideLines;
}

TNotesItem* TNotesItem::CreateNew(TNotesNote* note, const AnsiString& name) {
  auto* item = new TNotesItem(note, name, 0);
  item->FFlags = iflag::Summary;
  return item;
}

TNotesItem* TNotesItem::CreateNext(const TNotesItem& item) {
  std::unique_ptr<TNotesItem> next(new TNotesItem(item.FNote, item.FName, item.FOccurrence + 1));
  next->FMultiLine = item.FMultiLine;
  next->FStringMode = item.FStringMode;
  next->Locate(item.FItemBlock);
  return next.release();
}

void TNotesItem::Locate(const BLOCKID& previous) {
  const NOTEHANDLE h = FNote ? FNote->Handle() : NULLHANDLE;
  BLOCKID itemBlock = NULLBLOCKID, valueBlock = NULLBLOCKID;
  uint16_t type = 0;
  uint32_t length = 0;
  const uint16_t nameLength = uint16_t(std::min<size_t>(FName.size(), 0xFFFF));
  if (IsNullBlock(previous))
    CheckNotesStatus(NSFItemInfo(h, FName.c_str(), nameLength, &itemBlock, &type, &valueBlock, &length));
  else
    CheckNotesStatus(NSFItemInfoNext(h, previous, FName.c_str(), nameLength, &itemBlock, &type, &valueBlock, &length));
  char name[255];
  uint16_t got = 0, flags = 0;
  CheckNotesStatus(NSFItemQuery(h, itemBlock, name, sizeof name, &got, &flags, &type, &valueBlock, &length));
  FItemBlock = itemBlock;
  FValueBlock = valueBlock;
  FFlags = flags;
  FDataType = type;
  FValueLength = length;
  FLocated = true;
  delete FLines;
  FLines = nullptr;
  delete FWideLines;
  FWideLines = nullptr;
}

bool TNotesItem::EnsureLocated() {
  if (FLocated) return true;
  if (!FNote || !ItemExists(FNote->Handle(), FName.c_str(), uint16_t(std::min<size_t>(FName.size(), 0xFFFF))))
    return false;
  Locate(NULLBLOCKID);
  return FLocated;
}

TNotesDocument* TNotesItem::Document() const { return dynamic_cast<TNotesDocument*>(FNote); }

AnsiString TNotesItem::NameNative() const { return LMBCSToNative(FName); }

std::string_view TNotesItem::ValueBytes(std::vector<uint8_t>& copy) {
  copy = GetBuffer();
  return std::string_view(reinterpret_cast<const char*>(copy.data()), copy.size());
}

std::vector<uint8_t> TNotesItem::GetBuffer() {
  std::vector<uint8_t> bytes;
  if (!EnsureLocated()) return bytes;
  const auto* p = static_cast<const uint8_t*>(LockBlock(FValueBlock));
  if (p) {
    uint32_t size = 0;
    OSMemGetSize(FValueBlock.pool, &size);
    const size_t available = size > FValueBlock.block ? size - FValueBlock.block : 0;
    bytes.assign(p, p + std::min<size_t>(FValueLength, available));
    UnlockBlock(FValueBlock);
  }
  return bytes;
}

double TNotesItem::GetNumber() {
  double d = 0;
  if (!FNote || !NSFItemGetNumber(FNote->Handle(), FName.c_str(), &d)) return 0;
  return d;
}

TDateTime TNotesItem::GetTime() {
  TIMEDATE td;
  if (!FNote || !NSFItemGetTime(FNote->Handle(), FName.c_str(), &td)) return 0;
  return TIMEDATEToDateTime(td);
}

void TNotesItem::GetValues(Variant& values) {
  values = Variant::Null();
  if (!EnsureLocated()) return;
  std::vector<uint8_t> copy;
  const std::string_view v = ValueBytes(copy);
  if (v.size() < 2) return;
  const auto* p = reinterpret_cast<const uint8_t*>(v.data()) + 2;
  const size_t length = v.size() - 2;
  switch (FDataType) {
    case ntype::NumberRange: {
      const size_t n = RangeEntriesWithin(p, length, 8, false);
      if (n) values = ArrayOf(n, varDouble, [&](size_t i) { return Variant(ReadDouble(p + 4 + 8 * i)); });
      return;
    }
    case ntype::TimeRange: {
      const size_t n = RangeEntriesWithin(p, length, 8, true);
      if (n)
        values = ArrayOf(n, varDate, [&](size_t i) {
          return Variant::FromDateTime(TIMEDATEToDateTime(ReadTime(p + 4 + 8 * i)));
        });
      return;
    }
    case ntype::TextList: {
      if (FStringMode < smode::LMBCS || FStringMode > smode::Wide) UnknownStringMode();
      if (FStringMode == smode::Wide) {
        TWideStringList list;
        GetTextListWide(list);
        if (list.Count())
          values = ArrayOf(size_t(list.Count()), varOleStr, [&](size_t i) { return Variant(list.Get(int(i))); });
      } else {
        TStringList list;
        if (FStringMode == smode::LMBCS) GetTextList(list);
        else GetTextListNative(list);
        if (list.Count())
          values = ArrayOf(size_t(list.Count()), varString, [&](size_t i) { return Variant(list.Get(int(i))); });
      }
      return;
    }
    default: return;
  }
}

Variant TNotesItem::GetNumberRange() {
  if (!EnsureLocated() || FDataType != ntype::NumberRange) return Variant(int32_t(0));
  Variant v;
  GetValues(v);
  return v;
}

Variant TNotesItem::GetTimeRange() {
  if (!EnsureLocated() || FDataType != ntype::TimeRange) return Variant::Null();
  Variant v;
  GetValues(v);
  return v;
}

UNID TNotesItem::GetNoteRef() {
  UNID unid{};
  if (!EnsureLocated()) return unid;
  std::vector<uint8_t> copy;
  const std::string_view v = ValueBytes(copy);
  if (v.size() >= 4 + sizeof(UNID)) std::memcpy(&unid, v.data() + 4, sizeof(UNID));
  return unid;
}

AnsiString TNotesItem::GetText() {
  if (!EnsureLocated()) return {};
  const NOTEHANDLE h = FNote->Handle();
  switch (FDataType) {
    case ntype::Text: {
      const size_t size = std::min<size_t>(std::max<size_t>(size_t(FValueLength) + 1, 2048), 0xFFFF);
      std::vector<char> buffer(size);
      const uint16_t n = NSFItemGetText(h, FName.c_str(), buffer.data(), uint16_t(size));
      if (FMultiLine) return NulTextToLines(buffer.data(), n);
      return AnsiString(buffer.data(), n);
    }
    case ntype::Composite: {
      DHANDLE text = NULLHANDLE;
      uint32_t length = 0;
      CheckNotesStatus(ConvertItemToText(FValueBlock, FValueLength, "\r\n", &text, &length));
      AnsiString result;
      if (const auto* p = static_cast<const char*>(OSLockObject(text))) {
        uint32_t size = 0;
        OSMemGetSize(text, &size);
        result.assign(p, std::min(length, size));
        OSUnlockObject(text);
      }
      OSMemFree(text);
      return result;
    }
    default: {
      std::vector<char> buffer(60000);
      const uint16_t n = NSFItemConvertToText(h, FName.c_str(), buffer.data(), uint16_t(buffer.size()), ';');
      AnsiString result(buffer.data(), std::min<size_t>(n, buffer.size()));
      const size_t nul = result.find('\0');
      if (nul != AnsiString::npos) result.resize(nul);
      return result;
    }
  }
}

AnsiString TNotesItem::GetTextNative() { return LMBCSToNative(GetText()); }

WideString TNotesItem::GetTextWide() { return LMBCSToWide(GetText()); }

void TNotesItem::GetValue(Variant& value) {
  value = Variant::Null();
  if (!EnsureLocated()) return;
  auto byMode = [&](auto&& lmbcs) -> Variant {
    switch (FStringMode) {
      case smode::LMBCS: return Variant(lmbcs());
      case smode::Native: return Variant(LMBCSToNative(lmbcs()));
      case smode::Wide: return Variant(LMBCSToWide(lmbcs()));
      default: UnknownStringMode();
    }
  };
  switch (FDataType) {
    case ntype::NoteRefList: value = Variant(UNIDToText(GetNoteRef(), true)); break;
    case ntype::Number: value = Variant(GetNumber()); break;
    case ntype::NumberRange: value = GetNumberRange(); break;
    case ntype::Time: value = Variant::FromDateTime(GetTime()); break;
    case ntype::TimeRange: value = GetTimeRange(); break;
    case ntype::Text: value = byMode([&] { return GetText(); }); break;
    case ntype::TextList: GetValues(value); break;
    default:
      value = byMode([&] {
        std::vector<char> buffer(62000);
        const uint16_t n = NSFItemConvertValueToText(FDataType, FValueBlock, FValueLength, buffer.data(),
                                                     uint16_t(buffer.size()), 0);
        AnsiString r(buffer.data(), std::min<size_t>(n, buffer.size()));
        const size_t nul = r.find('\0');
        if (nul != AnsiString::npos) r.resize(nul);
        return r;
      });
      break;
  }
}

void TNotesItem::GetTextList(TStrings& list) {
  list.Clear();
  if (!EnsureLocated()) return;
  switch (FDataType) {
    case ntype::TextList: {
      const NOTEHANDLE h = FNote->Handle();
      const uint16_t count = NSFItemGetTextListEntries(h, FName.c_str());
      // Each entry's buffer is sized to the entry, so long entries arrive whole.
      std::vector<uint8_t> copy;
      const std::string_view v = ValueBytes(copy);
      const auto* p = reinterpret_cast<const uint8_t*>(v.data());
      const size_t within = v.size() >= 2 ? ListEntriesWithin(p + 2, v.size() - 2) : 0;
      std::vector<char> buffer;
      for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = i < within ? ReadU16(p + 4 + 2 * i) : 2047;
        buffer.resize(std::min<size_t>(entry + 1, 0xFFFF));
        const uint16_t n = NSFItemGetTextListEntry(h, FName.c_str(), i, buffer.data(), uint16_t(buffer.size()));
        list.Add(AnsiString(buffer.data(), std::min<size_t>(n, buffer.size())));
      }
      return;
    }
    case ntype::NumberRange:
    case ntype::TimeRange: {
      Variant values;
      GetValues(values);
      if (values.IsArray())
        for (int i = values.LowBound(); i <= values.HighBound(); ++i) list.Add(VarToStr(values.Get(i)));
      return;
    }
    default: list.SetText(GetText()); return;
  }
}

void TNotesItem::GetTextListNative(TStrings& list) {
  GetTextList(list);
  if (FDataType == ntype::NumberRange || FDataType == ntype::TimeRange) return;
  for (int i = 0; i < list.Count(); ++i) list.Put(i, LMBCSToNative(list.Get(i)));
}

void TNotesItem::GetTextListWide(TWideStrings& list) {
  TStringList lmbcs;
  GetTextList(lmbcs);
  list.Clear();
  const bool asIs = FDataType == ntype::NumberRange || FDataType == ntype::TimeRange;
  for (int i = 0; i < lmbcs.Count(); ++i) list.Add(asIs ? AnsiToWide(lmbcs.Get(i)) : LMBCSToWide(lmbcs.Get(i)));
}

TStrings& TNotesItem::Lines() {
  if (!FLines) {
    auto lines = std::make_unique<TStringList>();
    lines->SetText(GetTextNative());
    FLines = lines.release();
  }
  return *FLines;
}

TWideStrings& TNotesItem::WideLines() {
  if (!FWideLines) {
    auto lines = std::make_unique<TWideStringList>();
    lines->Add(GetTextWide());
    FWideLines = lines.release();
  }
  return *FWideLines;
}

// ---- writing -----------------------------------------------------------------------------------

void TNotesItem::DeleteAll() {
  // Every item of the name goes: a value once written in several chunks must not leave its tail
  // behind as the first item of the name.
  const uint16_t nameLength = uint16_t(std::min<size_t>(FName.size(), 0xFFFF));
  while (NSFItemDelete(FNote->Handle(), FName.c_str(), nameLength) == 0) {
  }
  FLocated = false;
}

void TNotesItem::WriteValue(uint16_t dataType, uint16_t flags, size_t length, const void* value) {
  DeleteAll();
  ItemAppendChunked(FNote->Handle(), flags, FName, value, length, dataType);
  FDataType = dataType;
}

void TNotesItem::SetFlag(uint16_t flags, bool on) {
  if (on) FFlags = uint16_t(FFlags | flags);
  else FFlags = uint16_t(FFlags & ~flags);
}

void TNotesItem::SetNumber(double value) {
  SetFlag(iflag::Summary, true);
  CheckNotesStatus(NSFItemSetNumber(FNote->Handle(), FName.c_str(), &value));
  Locate(NULLBLOCKID);
}

void TNotesItem::SetTime(TDateTime value) {
  if (value == 0) {
    SetTextLMBCS(AnsiString());
    return;
  }
  const TIMEDATE td = DateTimeToTIMEDATE(value);
  CheckNotesStatus(NSFItemSetTime(FNote->Handle(), FName.c_str(), &td));
  Locate(NULLBLOCKID);
  FDataType = ntype::Time;
}

void TNotesItem::SetTextLMBCS(const AnsiString& text) {
  std::vector<char> buffer;
  bool multiLine = false;
  LinesToNulText(text, buffer, multiLine);
  WriteValue(ntype::Text, FFlags, buffer.size() - 1, buffer.data());
  // The value length stays what the lookup found (type word included), so GetBuffer gives the
  // whole first item.
  Locate(NULLBLOCKID);
}

void TNotesItem::SetText(const AnsiString& native) { SetTextLMBCS(NativeToLMBCS(native)); }

void TNotesItem::SetTextWide(const WideString& text) { SetTextLMBCS(WideToLMBCS(text)); }

void TNotesItem::SetTextList(const TStrings& list) {
  if (list.Count() == 0) {
    SetText(AnsiString());
    return;
  }
  Variant values = VarArrayCreate(0, list.Count() - 1, varString);
  for (int i = 0; i < list.Count(); ++i) values.Put(i, Variant(list.Get(i)));
  SetArray(values);
  FDataType = ntype::TextList;
}

void TNotesItem::SetValue(const Variant& value) {
  const TVarType t = value.VarType();
  if (value.IsArray()) {
    SetArray(value);
  } else if (t == varBoolean) {
    SetNumber(value.AsBoolean() ? 1.0 : 0.0);
  } else if (t == varDate) {
    SetTime(value.AsDateTime());
  } else if (VarIsNumeric(value)) {
    SetNumber(value.AsDouble());
  } else if (t == varOleStr) {
    SetTextWide(value.AsWideString());  // keeps what the ANSI code page cannot hold
  } else if (t == varString) {
    SetText(value.AsAnsiString());
  } else {
    EnsureLocated();  // Empty, Null: nothing to write
    return;
  }
  if (!FLocated) Locate(NULLBLOCKID);
}

void TNotesItem::SetArray(const Variant& values) {
  const int low = values.LowBound(), high = values.HighBound();
  const size_t n = size_t(std::max(0, high - low + 1));
  if (n > 0xFFFF)
    throw ELotusNotes(0, "Too many values for one item: " + std::to_string(n) + " (at most 65535)");
  TVarType element = values.VarType() & varTypeMask;
  if (element == varVariant && n > 0) element = values.Get(low).VarType();
  DeleteAll();
  const NOTEHANDLE h = FNote->Handle();
  const uint16_t nameLength = uint16_t(std::min<size_t>(FName.size(), 0xFFFF));
  if (element == varOleStr || element == varString) {
    DHANDLE list = NULLHANDLE;
    void* address = nullptr;
    uint16_t size = 0;
    CheckNotesStatus(ListAllocate(0, 0, false, &list, &address, &size));
    OSUnlockObject(list);
    struct FreeList {
      DHANDLE h;
      ~FreeList() { OSMemFree(h); }  // in every case
    } freeList{list};
    for (size_t i = 0; i < n; ++i) {
      const Variant& v = values.Get(low + int(i));
      const AnsiString text = v.VarType() == varOleStr ? WideToLMBCS(v.AsWideString()) : NativeToLMBCS(v.AsAnsiString());
      if (text.size() > 0xFFFF) throw ELotusNotes(0, "Text list entry longer than 65535 bytes");
      CheckNotesStatus(ListAddEntry(list, false, &size, uint16_t(i), text.data(), uint16_t(text.size())));
    }
    const void* bytes = OSLockObject(list);
    const STATUS s = NSFItemAppend(h, FFlags, FName.c_str(), nameLength, ntype::TextList, bytes, size);
    OSUnlockObject(list);
    CheckNotesStatus(s);
    FDataType = ntype::TextList;
  } else {
    const bool dates = element == varDate;
    std::vector<uint8_t> buffer(n * 8 + 4, 0);
    const uint16_t count = uint16_t(n);
    std::memcpy(buffer.data(), &count, 2);
    for (size_t i = 0; i < n; ++i) {
      const Variant& v = values.Get(low + int(i));
      if (dates) {
        const TIMEDATE td = DateTimeToTIMEDATE(v.AsDateTime());
        std::memcpy(buffer.data() + 4 + 8 * i, &td, 8);
      } else {
        const double d = v.VarType() == varBoolean ? (v.AsBoolean() ? 1.0 : 0.0) : v.AsDouble();
        std::memcpy(buffer.data() + 4 + 8 * i, &d, 8);
      }
    }
    const uint16_t type = dates ? ntype::TimeRange : ntype::NumberRange;
    CheckNotesStatus(NSFItemAppend(h, iflag::Summary, FName.c_str(), nameLength, type, buffer.data(),
                                   uint32_t(buffer.size())));
    FDataType = type;
  }
  Locate(NULLBLOCKID);
}

void TNotesItem::SetRichText(const AnsiString& lmbcs) {
  DeleteAll();
  DHANDLE compound = NULLHANDLE;
  CheckNotesStatus(CompoundTextCreate(FNote->Handle(), FName.c_str(), &compound));
  STATUS s = CompoundTextAddText(compound, lmbcs.data(), uint32_t(lmbcs.size()), DefaultFontID());
  const STATUS closed = CompoundTextClose(compound);
  CheckNotesStatus(s);
  CheckNotesStatus(closed);
  EnsureLocated();
}

void TNotesItem::SetRichTextFromStrings(const TStrings& lines) { SetRichText(NativeToLMBCS(lines.Text())); }

void TNotesItem::SaveWideLines() {
  WideString text;
  TWideStrings& lines = WideLines();
  for (int i = 0; i < lines.Count(); ++i) text += u"\r\n" + lines.Get(i);
  SetRichText(WideToLMBCS(text));
}

}  // namespace dozo
