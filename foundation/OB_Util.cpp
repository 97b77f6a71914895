#include "OB_Util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "RtlDateFormat.h"
#include "RtlMath.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"

namespace dozo {

// ---- geometry -------------------------------------------------------------------------------

int32_t RectWidth(const TRect& r) { return std::max(0, r.Right - r.Left); }
int32_t RectHeight(const TRect& r) { return std::max(0, r.Bottom - r.Top); }
TPoint RectCenter(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TRect CenteredSquare(const TRect& r) {
  int32_t w = RectWidth(r), h = RectHeight(r), side = std::min(w, h);
  int32_t left = r.Left + (w - side) / 2, top = r.Top + (h - side) / 2;
  return {left, top, left + side, top + side};
}

namespace {
TRect CheckBoxRect(const TRect& r, bool right) {
  TRect band = r;
  if (RectHeight(r) > 13) {
    band.Top = r.Top + (RectHeight(r) - 13) / 2;
    band.Bottom = band.Top + 13;
  }
  int32_t h = RectHeight(band);
  if (h < RectWidth(band)) {
    if (right) return {band.Right - h, band.Top, band.Right, band.Bottom};
    return {band.Left, band.Top, band.Left + h, band.Bottom};
  }
  return CenteredSquare(band);
}
}  // namespace

TRect RightCheckBoxRect(const TRect& r) { return CheckBoxRect(r, true); }
TRect LeftCheckBoxRect(const TRect& r) { return CheckBoxRect(r, false); }
bool PointInRect(const TPoint& p, const TRect& r) { return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom; }

// ---- texts ----------------------------------------------------------------------------------

bool IsAsciiText(const WideString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 127; });
}

namespace {
template <class S>
S StripTagsT(S text) {
  for (;;) {
    size_t lt = text.find(typename S::value_type('<'));
    if (lt == S::npos) return text;
    size_t gt = text.find(typename S::value_type('>'), lt);
    if (gt == S::npos) return text;
    text.erase(lt, gt - lt + 1);
  }
}
}  // namespace

AnsiString StripTags(const AnsiString& text) { return StripTagsT(text); }
WideString StripTagsW(const WideString& text) { return StripTagsT(text); }

// ---- numbers and formats --------------------------------------------------------------------

AnsiString NumberText(int32_t number, int32_t style) {
  switch (style) {
    case 1:
      return std::to_string(number);
    case 2: {
      static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
      static const char* symbols[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
      AnsiString out;
      int n = number;
      for (int i = 0; i < 13 && n > 0; ++i)
        for (int k = n / values[i]; k > 0; --k) out += symbols[i], n -= values[i];
      return out;
    }
    case 3: {
      if (number < 1) return {};
      return AnsiString(static_cast<size_t>((number - 1) / 26 + 1), static_cast<char>('a' + (number - 1) % 26));
    }
    default:
      return {};
  }
}

int32_t DecimalsOfFormat(const WideString& format) {
  int32_t best = 0;
  size_t start = 0;
  while (start <= format.size()) {
    size_t end = format.find(u';', start);
    if (end == WideString::npos) end = format.size();
    WideString section = format.substr(start, end - start);
    size_t dot = section.find(u'.');
    if (dot != WideString::npos) {
      int32_t n = 0;
      for (size_t i = dot + 1; i < section.size() && section[i] == u'0'; ++i) ++n;
      best = std::max(best, n);
    }
    start = end + 1;
  }
  return std::max(best, 2);
}

void ParseFormatSpec(const WideString& text, int32_t precision, TobFormatRec& rec) {
  rec = DefaultFormatRec;
  size_t eq = text.find(u'=');
  if (eq != WideString::npos) {
    rec.Prefix = text.substr(0, eq + 1);
    rec.Format = text.substr(eq + 1);
  } else {
    rec.Format = text;
  }
  rec.Precision = precision < 0 ? DecimalsOfFormat(rec.Format) : precision;
}

bool SameFormatRec(const TobFormatRec& a, const TobFormatRec& b) {
  return a.Prefix == b.Prefix && a.Format == b.Format && a.Precision == b.Precision && a.ByteScale == b.ByteScale &&
         a.MvSeparator == b.MvSeparator;
}

double RoundByteSize(double bytes) {
  if (bytes >= 1048576.0) return static_cast<double>(Round(bytes / 1048576.0)) * 1048576.0;
  if (bytes >= 1024.0) return static_cast<double>(Round(bytes / 1024.0)) * 1024.0;
  return 1024.0;
}

WideString FormatByteSize(double bytes) {
  if (bytes >= 1048576.0) return Utf8ToWide(std::to_string(Round(bytes / 1048576.0)) + " M");
  if (bytes >= 1024.0) return Utf8ToWide(std::to_string(Round(bytes / 1024.0)) + " K");
  return u"1 K";
}

WideString FormatByteSizeInt(int64_t bytes) { return FormatByteSize(static_cast<double>(bytes)); }

TobKindValue MakeKindValue(uint8_t kind, int32_t value) { return {kind, value}; }
bool SameKindValue(const TobKindValue& a, const TobKindValue& b) { return a.Kind == b.Kind && a.Value == b.Value; }

// ---- dates ----------------------------------------------------------------------------------

TDateTime WeekStart(TDateTime date, bool mondayFirst) {
  TDateTime d = std::trunc(date);
  int dow = DayOfWeek(d);  // 1 Sunday
  return mondayFirst ? d - ((dow + 5) % 7) : d - (dow - 1);
}

namespace {
bool InLastMonthRange(TDateTime d, TDateTime today) {
  int ty, tm, td, y, m, dd;
  DecodeDate(today, ty, tm, td);
  DecodeDate(d, y, m, dd);
  if (!(y == ty || (y == ty - 1 && tm == 1))) return false;
  TDateTime firstOfPrev = tm == 1 ? EncodeDate(ty - 1, 12, 1) : EncodeDate(ty, tm - 1, 1);
  return d >= firstOfPrev;
}
}  // namespace

int32_t RelativeDateGroup(bool mondayFirst, bool pastOnly, TDateTime date) {
  const TDateTime d = std::trunc(date);
  const TDateTime t = std::trunc(Today());
  const int64_t diff = static_cast<int64_t>(std::trunc(d - t));
  const TDateTime w = WeekStart(t, mondayFirst);
  int ty, tm, td, y, m, dd;
  DecodeDate(t, ty, tm, td);
  DecodeDate(d, y, m, dd);
  const bool sameMonth = y == ty && m == tm;
  if (pastOnly) {
    if (d > t) return 0;
    if (diff == -1) return 5;
    if (diff == 0) return 4;
    if (d >= w) return 6;
    if (d >= w - 7) return 7;
    if (sameMonth) return 8;
    if (InLastMonthRange(d, t)) return 9;
    return 10;
  }
  if (diff == -1) return 5;
  if (diff == 0) return 4;
  if (diff == 1) return 3;
  const int64_t k = static_cast<int64_t>(std::trunc(d - w));
  if (k >= -7 && k < 0) return 7;
  if (k >= 0 && k < 7) return 6;
  if (k >= 7 && k < 14) return 2;
  if (sameMonth) return 8;
  if (d > t) {
    TDateTime lastOfNext = tm == 12 ? EncodeDate(ty + 1, 1, 31) : EndOfTheMonth(EncodeDate(ty, tm + 1, 1));
    if ((y == ty || (y == ty + 1 && tm == 12)) && d <= std::trunc(lastOfNext)) return 1;
    return 0;
  }
  return InLastMonthRange(d, t) ? 9 : 10;
}

bool TryStrToDateEx(const WideString& text, TDateTime& date) { return TryStrToDateEx(text, date, DefaultFormatSettings()); }

bool TryStrToDateEx(const WideString& text, TDateTime& date, const TFormatSettings& fs) {
  if (TryStrToDate(text, date, fs)) return true;
  const WideString lowerFormat = LowerCase(fs.ShortDateFormat);
  size_t p = lowerFormat.find(u"mmm");
  if (p == WideString::npos) return false;
  size_t run = 0;
  while (p + run < lowerFormat.size() && lowerFormat[p + run] == u'm') ++run;
  if (p >= text.size()) return false;
  const WideString part = text.substr(p, run);
  const auto& names = run == 3 ? fs.ShortMonthNames : fs.LongMonthNames;
  for (int i = 0; i < 12; ++i) {
    if (WideCompareText(part, names[i]) == 0) {
      WideString number = Utf8ToWide((i < 9 ? "0" : "") + std::to_string(i + 1));
      WideString changed = text.substr(0, p) + number + text.substr(p + part.size());
      return TryStrToDate(changed, date, fs);
    }
  }
  return false;
}

TDateTime StrToDateEx(const WideString& text) {
  TDateTime d;
  if (!TryStrToDateEx(text, d)) throw EConvertError(u"'" + text + u"' is not a valid date");
  return d;
}

bool TryStrToDateTimeEx(const WideString& text, TDateTime& value) {
  return TryStrToDateTimeEx(text, value, DefaultFormatSettings());
}

bool TryStrToDateTimeEx(const WideString& text, TDateTime& value, const TFormatSettings& fs) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] != u' ') continue;
    TDateTime d, t;
    if (TryStrToDateEx(text.substr(0, i), d, fs) && TryStrToTime(text.substr(i + 1), t, fs)) {
      value = d + (d < 0 ? -t : t);
      return true;
    }
  }
  return TryStrToDateEx(text, value, fs);
}

TDateTime StrToDateTimeEx(const WideString& text) {
  TDateTime v;
  if (!TryStrToDateTimeEx(text, v)) throw EConvertError(u"'" + text + u"' is not a valid date and time");
  return v;
}

// ---- files, shell ---------------------------------------------------------------------------

WideString ModuleFileName() { return ModuleFilePath(); }

WideString GetTempDir() {
  std::string folder;
  if (!TryPrivateTempFolder(folder)) return {};
  return Utf8ToWide(folder) + u"/";
}

WideString GetTempFileNameWithExt(const WideString& extension) {
  std::string ext = WideToUtf8(extension);
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  std::string name;
  int fd = CreateUniqueFile("", "~", ext, name);
  if (fd < 0) throw EInOutError("Cannot create a temporary file");
  close(fd);
  return Utf8ToWide(name);
}

namespace {

// The real path of a folder, or empty.
std::string RealFolder(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string NativePath(const WideString& path) {
  std::string p = WideToUtf8(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

}  // namespace

void DeleteTempFiles(const std::vector<WideString>& fileNames) {
  std::string temp;
  if (!TryPrivateTempFolder(temp)) return;
  const std::string tempReal = RealFolder(temp);
  if (tempReal.empty()) return;
  for (const auto& name : fileNames) {
    const std::string file = NativePath(name);
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) continue;
    // The folder holding the file, resolved: the file itself may be a link, but its folder must
    // really lie inside our temp folder.
    const std::string dir = RealFolder(file.substr(0, slash));
    if (dir.empty() || (dir != tempReal && !IsInside(dir, tempReal))) continue;
    const std::string target = dir + file.substr(slash);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(target.c_str());
    if (dir != tempReal) {
      struct stat ds;
      if (lstat(dir.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode)) {
        try {
          DeleteFolder(Utf8ToWide(dir));
        } catch (const Exception&) {
          // Left for the next clean-up; a temp folder that cannot be emptied loses nothing.
        }
      }
    }
  }
}

void DeleteFolder(const WideString& folder) {
  const std::string dir = NativePath(ExcludeTrailingBackslash(folder));
  DIR* d = opendir(dir.c_str());
  if (!d) throw EInOutError(u"Cannot read folder \"" + folder + u"\": " + Utf8ToWide(std::strerror(errno)));
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  for (const auto& n : names) {
    if (n.empty() || n[0] == '.') continue;
    const std::string path = dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
      throw EInOutError(u"Cannot read \"" + Utf8ToWide(path) + u"\": " + Utf8ToWide(std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) rmdir(path.c_str());  // only empty subfolders go
    else unlink(path.c_str());                     // a link is removed, never followed
  }
  rmdir(dir.c_str());
}

WideString IncludeTrailingBackslash(const WideString& path) {
  WideString p = Trim(path);
  if (!p.empty() && (p.back() == u'\\' || p.back() == u'/')) return p;
  return p + u"/";
}

WideString ExcludeTrailingBackslash(const WideString& path) {
  WideString p = Trim(path);
  if (!p.empty() && (p.back() == u'\\' || p.back() == u'/')) p.pop_back();
  return p;
}

WideString SafeFileName(const WideString& text) {
  WideString out = text;
  for (auto& c : out)
    if (std::u16string_view(u"\\/:*.?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
  return out;
}

namespace {
template <class S>
void SplitAtEqualsT(const S& text, S& head, S& tail) {
  size_t p = text.find(typename S::value_type('='));
  if (p == S::npos) {
    head.clear();
    tail = text;
  } else {
    head = text.substr(0, p + 1);
    tail = text.substr(p + 1);
  }
}
}  // namespace

void SplitAtEquals(const AnsiString& text, AnsiString& head, AnsiString& tail) { SplitAtEqualsT(text, head, tail); }
void SplitAtEqualsW(const WideString& text, WideString& head, WideString& tail) { SplitAtEqualsT(text, head, tail); }

bool IsUrl(const WideString& text) {
  return text.find(u"://") != WideString::npos || text.find(u"mailto:") != WideString::npos;
}

bool ShellOpenDocument(const WideString& fileOrUrl, bool throughExecutable) {
  if (!throughExecutable) return Shell().OpenDocument(fileOrUrl);
  WideString program = Trim(Shell().FindProgramFor(fileOrUrl));
  if (program.empty()) return false;
  return Shell().Execute(program, {fileOrUrl});
}

namespace {
std::mutex gProgressMutex;
TReportProgressHandler gProgress;
}  // namespace

void SetReportProgressHandler(TReportProgressHandler handler) {
  std::lock_guard<std::mutex> lock(gProgressMutex);
  gProgress = std::move(handler);
}

void ReportProgress(void* sender, const WideString& message) {
  TReportProgressHandler h;
  {
    std::lock_guard<std::mutex> lock(gProgressMutex);
    h = gProgress;
  }
  if (h) h(sender, message);
}

// ---- TobExpansionInfo -----------------------------------------------------------------------

void TobExpansionInfo::SetBitCount(int32_t n) {
  data_.assign(static_cast<size_t>(std::max(n, 0) + 7) / 8, 0);
  bitCount_ = std::max(n, 0);
  Position = 0;
}

bool TobExpansionInfo::GetBit(int32_t index) const {
  if (index < 0 || index >= bitCount_) throw EobWrongExpansion("Wrong expansion info");
  return (data_[index / 8] >> (index % 8)) & 1;
}

void TobExpansionInfo::SetBit(int32_t index, bool flag) {
  if (index < 0 || index >= bitCount_) throw EobWrongExpansion("Wrong expansion info");
  if (flag) data_[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
  else data_[index / 8] &= static_cast<uint8_t>(~(1u << (index % 8)));
}

void TobExpansionInfo::Clear() {
  data_.clear();
  bitCount_ = 0;
  Position = 0;
}

WideString TobExpansionInfo::ToHex() const {
  static const char16_t digits[] = u"0123456789ABCDEF";
  WideString out;
  for (size_t i = 0; i < (static_cast<size_t>(bitCount_) + 7) / 8; ++i) {
    out.push_back(digits[data_[i] >> 4]);
    out.push_back(digits[data_[i] & 15]);
  }
  return out;
}

void TobExpansionInfo::FromHex(const WideString& text) {
  auto nibble = [&](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    throw EConvertError(u"'" + text + u"' is not a valid hexadecimal text");
  };
  // Parse before touching the state, so a bad text loses nothing.
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
  SetBitCount(static_cast<int32_t>(text.size() * 8));
  std::copy(bytes.begin(), bytes.end(), data_.begin());
}

}  // namespace dozo
