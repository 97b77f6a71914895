// Runtime start, the exception family, character-set, path and time conversions.
#include "Class_LotusNotes.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"

namespace dozo {

static_assert(std::endian::native == std::endian::little,
              "wide text crosses the interface as UTF-16LE and is copied as it is");

// ---- exceptions ------------------------------------------------------------------------------

ELnFormulaCompile::ELnFormulaCompile(const ELotusNotes& caught, uint32_t compileError,
                                     uint16_t errorOffset, uint16_t errorLength)
    : ELotusNotes(caught.Code(), WideString()),
      compileError_(compileError),
      errorOffset_(errorOffset),
      errorLength_(errorLength) {
  char buffer[255];
  OSLoadString(0, STATUS(compileError), buffer, 254);
  buffer[254] = 0;
  compileErrorText_ = LMBCSToNative(buffer);
  char tail[32];
  std::snprintf(tail, sizeof tail, " (at %d:%d)", int(errorOffset), int(errorLength));
  SetMessage(caught.Message() + u": " + AnsiToWide(compileErrorText_) + AnsiToWide(tail));
}

// ---- runtime ---------------------------------------------------------------------------------

void InitNotes() {
  STATUS s = NotesInit();
  if (s != 0) throw ELotusNotes(int32_t(s), "Initialization error");
}

void InitNotesThread() { CheckNotesStatus(NotesInitThread()); }

void TermNotesThread() { NotesTermThread(); }

// ---- character sets --------------------------------------------------------------------------

namespace {
void CutAtNul(AnsiString& s) {
  const size_t nul = s.find('\0');
  if (nul != AnsiString::npos) s.resize(nul);
}

// Translates in one call into an output buffer of outBytes bytes.
AnsiString Translate(uint16_t mode, const char* in, size_t inBytes, size_t outBytes) {
  if (!in || inBytes == 0 || outBytes == 0 || outBytes > UINT32_MAX || inBytes > UINT32_MAX) return {};
  std::string out(outBytes, '\0');
  uint32_t n = OSTranslate(mode, in, uint32_t(inBytes), out.data(), uint32_t(outBytes));
  out.resize(std::min<size_t>(n, outBytes));
  CutAtNul(out);
  return out;
}
}  // namespace

AnsiString LMBCSBufToNative(const char* buffer, size_t length) {
  return Translate(xlate::OwnToNative, buffer, length, length);
}

AnsiString LMBCSToNative(std::string_view lmbcs) { return LMBCSBufToNative(lmbcs.data(), lmbcs.size()); }

WideString LMBCSBufToWide(const char* buffer, size_t length) {
  if (!buffer || length == 0 || length > UINT32_MAX / 2) return {};
  WideString w(length, u'\0');  // 2 bytes per input byte
  const uint32_t n = OSTranslate(xlate::OwnToUnicode, buffer, uint32_t(length), reinterpret_cast<char*>(w.data()),
                                 uint32_t(2 * length));
  w.resize(std::min<size_t>(n / 2, length));
  const size_t nul = w.find(u'\0');
  if (nul != WideString::npos) w.resize(nul);
  return w;
}

WideString LMBCSToWide(std::string_view lmbcs) { return LMBCSBufToWide(lmbcs.data(), lmbcs.size()); }

AnsiString NativeToLMBCS(std::string_view native) {
  return Translate(xlate::NativeToOwn, native.data(), native.size(), 4 * native.size());
}

AnsiString WideToLMBCS(std::u16string_view wide) {
  AnsiString result;
  size_t pos = 0;
  while (pos < wide.size()) {
    size_t n = std::min(kWidePiece, wide.size() - pos);
    // A high surrogate at the end of a piece belongs with the next piece's first character.
    if (pos + n < wide.size() && n > 1 && (wide[pos + n - 1] & 0xFC00) == 0xD800) --n;
    const AnsiString piece = Translate(xlate::UnicodeToOwn, reinterpret_cast<const char*>(wide.data() + pos),
                                       2 * n, 3 * n);
    result += piece;
    if (std::u16string_view(wide.data() + pos, n).find(u'\0') != std::u16string_view::npos)
      return result;  // the text ended at a NUL
    pos += n;
  }
  return result;
}

// ---- paths, ids, comparison ------------------------------------------------------------------

WideString NetPath(const WideString& server, const WideString& path) {
  AnsiString s = WideToLMBCS(server), p = WideToLMBCS(path);
  char buffer[1024];
  buffer[0] = 0;
  CheckNotesStatus(OSPathNetConstruct(nullptr, s.c_str(), p.c_str(), buffer, sizeof buffer));
  return LMBCSToWide(buffer);
}

AnsiString NotesDataDirectory() {
  char buffer[256];
  if (!OSGetEnvironmentString("Directory", buffer, sizeof buffer)) return {};
  buffer[sizeof buffer - 1] = 0;
  AnsiString dir = buffer;
  if (dir.empty()) return dir;
  return IncludeTrailingPathDelimiter(dir);
}

AnsiString UNIDToText(const UNID& unid, bool separated) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, separated ? "%08X:%08X-%08X:%08X" : "%08X%08X%08X%08X",
                unsigned(unid.File.Innards[1]), unsigned(unid.File.Innards[0]),
                unsigned(unid.Note.Innards[1]), unsigned(unid.Note.Innards[0]));
  return buffer;
}

WideChar* WideStrLCopy(WideChar* dest, const WideChar* source, size_t count) {
  if (!dest) return dest;
  size_t i = 0;
  if (source)
    for (; i < count && source[i] != 0; ++i) dest[i] = source[i];
  dest[i] = 0;
  return dest;
}

// ---- times -----------------------------------------------------------------------------------

TIMEDATE DateTimeToTIMEDATE(TDateTime dt) {
  TIME t{};
  int y, m, d, h, mi, s, ms;
  DecodeDateTime(dt, y, m, d, h, mi, s, ms);
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.hundredth = ms / 10;
  OSCurrentTimeZone(&t.zone, &t.dst);
  TimeLocalToGM(&t);  // status ignored: an unconvertible value keeps the zero GMT part
  return t.GM;
}

TDateTime TIMEDATEToDateTime(const TIMEDATE& td) {
  TIME t{};
  t.GM = td;
  OSCurrentTimeZone(&t.zone, &t.dst);
  return TimeToDateTime(t);
}

TDateTime TimeToDateTime(const TIME& time) {
  TIME local = time;
  STATUS s = TimeGMToLocalZone(&local);
  const bool wildDate = local.year == -1 || local.month == -1 || local.day == -1;
  if (s != 0 || wildDate) {
    if (wildDate) local = time;
    if (TimeGMToLocal(&local) != 0) return 0;
  }
  TDateTime result = 0;
  const bool hasDate = local.year != -1 && local.month != -1 && local.day != -1;
  if (hasDate) {
    TDateTime date;
    if (!TryEncodeDate(local.year, local.month, local.day, date)) return result;
    result = date;
  }
  auto part = [](int32_t v) { return v == -1 ? 0 : int(v); };
  TDateTime tod;
  if (!TryEncodeTime(part(local.hour), part(local.minute), part(local.second), part(local.hundredth) * 10, tod))
    return result;
  // Before 1899-12-30 the time of day counts away from zero (1899-12-29 06:00 is -1.25), so the
  // date and the time are joined by the date-time encoder, not added.
  TDateTime both;
  if (hasDate && TryEncodeDateTime(local.year, local.month, local.day, part(local.hour), part(local.minute),
                                   part(local.second), part(local.hundredth) * 10, both))
    return both;
  return result + tod;
}

}  // namespace dozo
