#include "NotesValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "NotesApiInternal.h"

namespace dozo::nsf {

namespace {
void PutU16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& v, const void* p, size_t n) {
  if (n == 0) return;
  const size_t at = v.size();
  v.resize(at + n);
  std::memcpy(v.data() + at, p, n);
}
uint16_t U16(const uint8_t* p) {
  uint16_t x;
  std::memcpy(&x, p, 2);
  return x;
}
uint16_t TypeOf(const uint8_t* v, size_t n) { return n >= 2 ? U16(v) : 0xFFFF; }

// Record signatures of rich text (low byte: record type; high byte: 0xFF = 16-bit length follows,
// 0x00 = 32-bit length follows, else the record's length).
constexpr uint16_t kSigParagraph = 0x0281;
constexpr uint16_t kSigPabDefinition = 0xFF82;
constexpr uint16_t kSigPabReference = 0x0483;
constexpr uint16_t kSigText = 0xFF85;
}  // namespace

std::vector<uint8_t> EncodeText(std::string_view text, bool linesToParagraphs) {
  std::vector<uint8_t> v;
  v.reserve(text.size() + 2);
  PutU16(v, ntype::Text);
  if (!linesToParagraphs) {
    PutBytes(v, text.data(), text.size());
    return v;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      v.push_back(0);
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      v.push_back(0);
    } else {
      v.push_back(uint8_t(c));
    }
  }
  return v;
}

std::vector<uint8_t> EncodeTextList(const std::vector<std::string>& entries) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::TextList);
  PutU16(v, uint16_t(entries.size()));
  for (const auto& e : entries) PutU16(v, uint16_t(std::min<size_t>(e.size(), 0xFFFF)));
  for (const auto& e : entries) PutBytes(v, e.data(), std::min<size_t>(e.size(), 0xFFFF));
  return v;
}

std::vector<uint8_t> EncodeNumber(double value) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::Number);
  PutBytes(v, &value, 8);
  return v;
}

std::vector<uint8_t> EncodeNumberRange(const std::vector<double>& values) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::NumberRange);
  PutU16(v, uint16_t(values.size()));
  PutU16(v, 0);
  for (double d : values) PutBytes(v, &d, 8);
  return v;
}

std::vector<uint8_t> EncodeTime(const TIMEDATE& value) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::Time);
  PutBytes(v, &value, 8);
  return v;
}

std::vector<uint8_t> EncodeTimeRange(const std::vector<TIMEDATE>& values) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::TimeRange);
  PutU16(v, uint16_t(values.size()));
  PutU16(v, 0);
  for (const auto& t : values) PutBytes(v, &t, 8);
  return v;
}

std::vector<uint8_t> EncodeNoteRefList(const std::vector<UNID>& refs) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::NoteRefList);
  PutU16(v, uint16_t(refs.size()));
  for (const auto& u : refs) PutBytes(v, &u, 16);
  return v;
}

std::vector<uint8_t> FitValue(const uint8_t* v, size_t n, size_t budget) {
  if (n <= budget) return std::vector<uint8_t>(v, v + n);
  budget = std::max<size_t>(budget, 2);
  std::vector<uint8_t> out;
  switch (TypeOf(v, n)) {
    case ntype::Text: {
      size_t cut = budget;
      while (cut > 2 && (v[cut] & 0xC0) == 0x80) --cut;
      return std::vector<uint8_t>(v, v + cut);
    }
    case ntype::TextList: {
      if (n < 4) break;
      size_t count = U16(v + 2);
      if (4 + count * 2 > n) break;
      size_t keep = 0, size = 4, offset = 4 + count * 2;
      while (keep < count) {
        size_t len = U16(v + 4 + keep * 2);
        if (offset + len > n || size + 2 + len > budget) break;
        size += 2 + len;
        offset += len;
        ++keep;
      }
      if (keep == 0 && budget < 4) break;
      PutU16(out, ntype::TextList);
      PutU16(out, uint16_t(keep));
      PutBytes(out, v + 4, keep * 2);
      PutBytes(out, v + 4 + count * 2, offset - 4 - count * 2);
      return out;
    }
    case ntype::NumberRange:
    case ntype::TimeRange: {
      // Lists only (no pairs): header, then 8-byte entries.
      if (n < 6 || budget < 6) break;
      size_t count = std::min<size_t>(U16(v + 2), (n - 6) / 8);
      size_t keep = std::min(count, (budget - 6) / 8);
      PutBytes(out, v, 2);
      PutU16(out, uint16_t(keep));
      PutU16(out, 0);
      PutBytes(out, v + 6, keep * 8);
      return out;
    }
    default: break;
  }
  return EncodeText("");
}

CDPABDEFINITION DefaultPabDefinition() {
  CDPABDEFINITION pab{};
  pab.Signature = kSigPabDefinition;
  pab.Length = sizeof pab;
  pab.PABID = 1;
  pab.LeftMargin = 1440;
  pab.FirstLineLeftMargin = 1440;
  pab.Tab[0] = 720;
  return pab;
}

std::vector<uint8_t> EncodeRichText(std::string_view plain) {
  std::vector<uint8_t> v;
  PutU16(v, ntype::Composite);
  // Laid out as the rich-text writer lays it out.
  CDPABDEFINITION pab = DefaultPabDefinition();
  PutBytes(v, &pab, sizeof pab);
  PutU16(v, kSigPabReference);
  PutU16(v, 1);
  size_t start = 0;
  while (true) {
    size_t nl = plain.find('\n', start);
    std::string_view line = plain.substr(start, nl == std::string_view::npos ? plain.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PutU16(v, kSigParagraph);
    // Text runs hold at most what a 16-bit record length allows.
    size_t pos = 0;
    do {
      size_t n = std::min<size_t>(line.size() - pos, 60000);
      PutU16(v, kSigText);
      PutU16(v, uint16_t(8 + n));
      PutU32(v, kDefaultFontId);
      PutBytes(v, line.data() + pos, n);
      if (n % 2) v.push_back(0);
      pos += n;
    } while (pos < line.size());
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return v;
}

std::vector<uint8_t> EncodeFileObject(uint32_t objectId, std::string_view name, uint16_t encoding,
                                      uint64_t size, const TIMEDATE& created) {
  std::vector<uint8_t> v(fileobj::NameOffset + name.size(), 0);
  auto put16 = [&](uint32_t at, uint16_t x) { std::memcpy(v.data() + at, &x, 2); };
  put16(fileobj::TypeOffset, ntype::Object);
  put16(fileobj::ObjectTypeOffset, 1);
  std::memcpy(v.data() + fileobj::ObjectIdOffset, &objectId, 4);
  put16(fileobj::NameLengthOffset, uint16_t(name.size()));
  put16(fileobj::EncodingOffset, encoding);
  std::memcpy(v.data() + fileobj::SizeOffset, &size, 8);
  std::memcpy(v.data() + fileobj::CreatedOffset, &created, 8);
  if (!name.empty()) std::memcpy(v.data() + fileobj::NameOffset, name.data(), name.size());
  return v;
}

std::vector<std::string> DecodeTextList(const uint8_t* v, size_t n) {
  std::vector<std::string> out;
  uint16_t type = TypeOf(v, n);
  if (type == ntype::Text) {
    out.emplace_back(reinterpret_cast<const char*>(v + 2), n - 2);
    return out;
  }
  if (type != ntype::TextList || n < 4) return out;
  uint16_t count = U16(v + 2);
  size_t pos = 4 + size_t(count) * 2;
  if (pos > n) return out;
  out.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t len = U16(v + 4 + i * 2);
    if (pos + len > n) break;
    out.emplace_back(reinterpret_cast<const char*>(v + pos), len);
    pos += len;
  }
  return out;
}

std::vector<double> DecodeNumberRange(const uint8_t* v, size_t n) {
  std::vector<double> out;
  uint16_t type = TypeOf(v, n);
  if (type == ntype::Number && n >= 10) {
    double d;
    std::memcpy(&d, v + 2, 8);
    out.push_back(d);
  } else if (type == ntype::NumberRange && n >= 6) {
    uint16_t count = U16(v + 2);
    for (uint16_t i = 0; i < count && 6 + (size_t(i) + 1) * 8 <= n; ++i) {
      double d;
      std::memcpy(&d, v + 6 + size_t(i) * 8, 8);
      out.push_back(d);
    }
  }
  return out;
}

std::vector<TIMEDATE> DecodeTimeRange(const uint8_t* v, size_t n) {
  std::vector<TIMEDATE> out;
  uint16_t type = TypeOf(v, n);
  if (type == ntype::Time && n >= 10) {
    TIMEDATE t;
    std::memcpy(&t, v + 2, 8);
    out.push_back(t);
  } else if (type == ntype::TimeRange && n >= 6) {
    uint16_t count = U16(v + 2);
    for (uint16_t i = 0; i < count && 6 + (size_t(i) + 1) * 8 <= n; ++i) {
      TIMEDATE t;
      std::memcpy(&t, v + 6 + size_t(i) * 8, 8);
      out.push_back(t);
    }
  }
  return out;
}

std::string DecodeRichText(const uint8_t* v, size_t n) {
  std::string out;
  if (TypeOf(v, n) != ntype::Composite) return out;
  size_t pos = 2;
  bool firstParagraph = true;
  while (pos + 2 <= n) {
    uint16_t sig = U16(v + pos);
    uint8_t high = uint8_t(sig >> 8);
    size_t len;
    if (high == 0xFF) {
      if (pos + 4 > n) break;
      len = std::max<size_t>(U16(v + pos + 2), 4);
    } else if (high == 0) {
      if (pos + 6 > n) break;
      uint32_t l;
      std::memcpy(&l, v + pos + 2, 4);
      len = std::max<size_t>(l, 6);
    } else {
      len = std::max<size_t>(high, 2);
    }
    if (pos + len > n) break;
    if (sig == kSigParagraph) {
      if (!firstParagraph) out += "\r\n";
      firstParagraph = false;
    } else if (sig == kSigText && len >= 8) {
      out.append(reinterpret_cast<const char*>(v + pos + 8), len - 8);
    }
    pos += len + (len % 2);
  }
  return out;
}

STATUS CheckValue(uint16_t type, const uint8_t* d, size_t n) {
  switch (type) {
    case ntype::Number:
    case ntype::Time:
      return n == 8 ? 0 : nerr::BadValue;
    case ntype::NumberRange:
    case ntype::TimeRange: {
      if (n < 4) return nerr::BadValue;
      size_t need = 4 + size_t(U16(d)) * 8 + size_t(U16(d + 2)) * 16;
      return n >= need ? 0 : nerr::BadValue;
    }
    case ntype::TextList: {
      if (n < 2) return nerr::BadValue;
      uint16_t count = U16(d);
      size_t need = 2 + size_t(count) * 2;
      if (n < need) return nerr::BadValue;
      for (uint16_t i = 0; i < count; ++i) need += U16(d + 2 + i * 2);
      return n >= need ? 0 : nerr::BadValue;
    }
    case ntype::NoteRefList:
      return n >= 2 && n >= 2 + size_t(U16(d)) * 16 ? 0 : nerr::BadValue;
    default:
      return 0;
  }
}

std::string FormatNumber(double d) {
  if (std::isnan(d)) return "NaN";
  char buf[40];
  int prec = 1;
  for (; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  // Whole-number digits are never traded for an exponent (10 is "10", not "1e+01").
  double a = std::fabs(d);
  if (a >= 1 && a < 1e17) {
    int digits = int(std::floor(std::log10(a))) + 1;
    if (digits > prec && digits <= 17) std::snprintf(buf, sizeof buf, "%.*g", digits, d);
  }
  return buf;
}

std::string ValueToText(const uint8_t* v, size_t n, char separator) {
  if (separator == 0) separator = ';';
  std::string sep(1, separator);
  auto join = [&](const auto& list, auto fmt) {
    std::string r;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) r += sep;
      r += fmt(list[i]);
    }
    return r;
  };
  switch (TypeOf(v, n)) {
    case ntype::Text: return std::string(reinterpret_cast<const char*>(v + 2), n - 2);
    case ntype::TextList: return join(DecodeTextList(v, n), [](const std::string& s) { return s; });
    case ntype::Number:
    case ntype::NumberRange: return join(DecodeNumberRange(v, n), FormatNumber);
    case ntype::Time:
    case ntype::TimeRange: return join(DecodeTimeRange(v, n), TimeDateToText);
    case ntype::Composite: return DecodeRichText(v, n);
    case ntype::NoteRefList: {
      std::string r;
      if (n < 4) return r;
      uint16_t count = U16(v + 2);
      for (uint16_t i = 0; i < count && 4 + (size_t(i) + 1) * 16 <= n; ++i) {
        UNID u;
        std::memcpy(&u, v + 4 + size_t(i) * 16, 16);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08X:%08X-%08X:%08X", u.File.Innards[1], u.File.Innards[0],
                      u.Note.Innards[1], u.Note.Innards[0]);
        if (i) r += sep;
        r += buf;
      }
      return r;
    }
    default: return "";
  }
}

}  // namespace dozo::nsf
