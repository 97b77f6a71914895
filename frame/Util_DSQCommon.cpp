#include "Util_DSQCommon.h"

#include <sys/stat.h>

#include <QImage>
#include <QString>

#include <array>
#include <cstdio>
#include <filesystem>

#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlMail.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "Util_Common.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && UpperCase(s.substr(0, prefix.size())) == UpperCase(prefix);
}

bool HasUrlScheme(std::u16string_view s) {
  return StartsWithNoCase(s, u"FILE://") || StartsWithNoCase(s, u"HTTP://") || StartsWithNoCase(s, u"HTTPS://");
}

bool Contains(std::u16string_view s, std::u16string_view sub) { return s.find(sub) != std::u16string_view::npos; }

WideString Caption(const char16_t* word) { return W(ProductName()) + u" - " + Translate(word); }

}  // namespace

WideString Translate(const WideString& text) { return TranslateText("Util_DSQCommon", text); }

WideString ToURL(const WideString& text) { return HasUrlScheme(text) ? text : u"FILE://" + text; }

void ParamToURL(const WideString& param, WideString& url) {
  const WideString upper = UpperCase(param);
  for (const char16_t* key : {u"/DATA=", u"/INPUT=", u"/REPORT="}) {
    if (!Contains(upper, key)) continue;
    url = ToURL(StringReplace(param, key, u"", rfReplaceAll | rfIgnoreCase));
    return;
  }
}

void MacroToURL(const WideString& line, WideString& url) {
  url.clear();
  constexpr std::u16string_view prefix = u"[Open(\"";
  if (!StartsWithNoCase(line, prefix)) return;
  WideString rest = line.substr(prefix.size());
  const size_t quote = rest.find(u'"');
  if (quote != WideString::npos) rest.resize(quote);
  const WideString upper = UpperCase(rest);
  url = (Contains(upper, u"FILE://") || Contains(upper, u"HTTP://") || Contains(upper, u"HTTPS://")) ? rest
                                                                                                       : u"FILE://" + rest;
}

WideString CombineRelative(const WideString& base, const WideString& ref) {
  if (ref.empty() || base.empty()) return ref;
  const bool relative = ref[0] == u'.' || ref[0] == u'/' || (ref.size() > 1 && ref[1] == u'/') ||
                        (ref.size() > 2 && ref[2] == u'/');
  if (!relative) return ref;
  const WideString upperBase = UpperCase(base);
  if (Contains(upperBase, u"HTTP") || Contains(upperBase, u"FILE")) return ref;
  WideString result = base;
  if (result.back() != u'/') result += u'/';
  return result + ref.substr(ref.find(u'/') + 1);
}

WideString DocumentTitle(const WideString& source) {
  if (Contains(UpperCase(source), u"HTTP://")) {
    WideString s = source.substr(0, source.find(u'?'));
    const size_t slash = s.rfind(u'/');
    if (slash != WideString::npos) s = s.substr(slash + 1);
    return s.empty() ? WideString(u"Untitled") : s;
  }
  return ChangeFileExt(ExtractFileName(source), u"");
}

WideString LinkTarget(const WideString& text) {
  const WideString upper = UpperCase(text);
  constexpr std::u16string_view tag = u"<A HREF=";
  const size_t at = upper.find(tag);
  if (at == WideString::npos) return {};
  const size_t close = upper.find(u'>');
  if (close == WideString::npos || close <= at + 12) return {};
  const WideString raw = text.substr(at + tag.size(), close - at - tag.size());
  WideString stripped = StringReplace(raw, u"\"", u"", rfReplaceAll);
  return stripped.empty() ? raw : stripped;
}

WideString BoolToFlag(bool value) { return value ? u"1" : u"0"; }
bool FlagToBool(const WideString& flag) { return flag == u"1"; }

int32_t ChartColor(bool fixed, bool black, int index) {
  static const std::array<int32_t, ChartColorCount> table = [] {
    constexpr int base[8][3] = {{99, 125, 165}, {222, 121, 115}, {123, 178, 115}, {255, 166, 74},
                                {239, 215, 0},  {156, 138, 165}, {0, 148, 112},   {39, 117, 139}};
    std::array<int32_t, ChartColorCount> t{};
    for (int i = 0; i < ChartColorCount; ++i) {
      // Later rounds repeat the eight hues, alternately lighter and darker, so neighbours differ.
      const int round = i / 8;
      const int step = (round + 1) / 2 * 5;  // up to 80 %
      const bool lighter = round % 2 == 1;
      int rgb[3];
      for (int c = 0; c < 3; ++c) {
        const int v = base[i % 8][c];
        rgb[c] = lighter ? v + (255 - v) * step / 100 : v - v * step / 100;
      }
      t[i] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    return t;
  }();
  if (fixed) return black ? 0x000000 : 0xFFFFFF;
  const int i = ((index % ChartColorCount) + ChartColorCount) % ChartColorCount;
  return table[i];
}

bool ShellOpen(const WideString& target) {
  if (StartsWithNoCase(target, u"http://") || StartsWithNoCase(target, u"https://") ||
      StartsWithNoCase(target, u"mailto:"))
    return Shell().OpenDocument(target);
  WideString path = target;
  if (StartsWithNoCase(path, u"FILE://")) path = path.substr(7);
  struct stat st{};
  const std::string p = WideToUtf8(path);
  if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A program or a desktop entry would be run, not shown.
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
  if (UpperCase(ExtractFileExt(path)) == u".DESKTOP") return false;
  return Shell().OpenDocument(W(std::filesystem::absolute(p).string()));
}

int SendMail(const WideString& attachment1, const WideString& attachment2) {
  std::vector<WideString> files;
  for (const WideString* a : {&attachment1, &attachment2})
    if (!a->empty()) files.push_back(*a);
  if (Mail().Compose(files)) return 0;
  Dialogs().MessageBox(Translate(u"Error sending mail"), W(ProductName()), mb::OK | mb::IconError);
  return 1;
}

void ClearCacheFolder() {
  std::string temp;
  if (!TryPrivateTempFolder(temp)) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::path(temp) / "OBCache";
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) || it->is_symlink(ignored)) fs::remove(it->path(), ignored);
  }
}

void SaveFileDialog(const WideString& fileName, const WideString& defaultName, int kind, WideString& result,
                    bool layoutMode) {
  result = fileName;
  if (!fileName.empty()) return;
  TFileChoice c;
  c.InitialDir = GetLastUsedFolder();
  c.OverwritePrompt = true;
  c.Title = Caption(layoutMode ? u"Save Layout" : u"Save");
  c.FileName = ExtractFileName(defaultName);
  if (layoutMode) {
    c.DefaultExt = u"obwl";
    c.Filter = u"Layout File (*.obwl)|*.obwl";
  } else if (kind == 1) {
    c.DefaultExt = u"obwd";
    c.Filter = u"Report Data File (*.obwd)|*.obwd|XML File (*.xml)|*.xml";
    c.FileName.clear();
  } else if (kind == 2 || kind == 3) {
    c.DefaultExt = u"obwr";
    c.Filter = u"Report File (*.obwr)|*.obwr";
  } else if (kind == 4) {
    c.DefaultExt = u"obwd";
    c.Filter = u"Report DOZO File (*.dozo)|*.dozo|Report Data File (*.obwd)|*.obwd|XML File (*.xml)|*.xml";
  }
  if (!Dialogs().SaveDialog(c) || c.FileName.empty()) return;
  result = c.FileName;
  SetLastUsedFolder(ExtractFilePath(c.FileName));
}

namespace {
bool PictureToBitmap(const WideString& source, const WideString& target, bool sourceIsTemporary, const char* format) {
  bool ok = false;
  const std::string src = WideToUtf8(source), dst = WideToUtf8(target);
  QImage image;
  if (image.load(QString::fromStdString(src), format)) {
    QImage bitmap = image.convertToFormat(QImage::Format_RGB32);
    const std::string temp = dst + ".~part";
    ok = bitmap.save(QString::fromStdString(temp), "BMP");
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, dst, ec);
    if (!ok || ec) {
      std::filesystem::remove(temp, ec);
      ok = false;
    }
  }
  if (sourceIsTemporary) {
    std::error_code ec;
    std::filesystem::remove(src, ec);
  }
  return ok;
}
}  // namespace

bool JpegToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary) {
  return PictureToBitmap(source, target, sourceIsTemporary, "JPEG");
}
bool GifToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary) {
  return PictureToBitmap(source, target, sourceIsTemporary, "GIF");
}

bool PictureToBitmapFile(const WideString& source, const WideString& target, bool sourceIsTemporary) {
  const std::string src = WideToUtf8(source), dst = WideToUtf8(target);
  char magic[2] = {};
  {
    FILE* f = std::fopen(src.c_str(), "rb");
    if (!f) return false;
    const size_t n = std::fread(magic, 1, 2, f);
    std::fclose(f);
    if (n != 2) magic[0] = 0;
  }
  if (magic[0] != 'B' || magic[1] != 'M') return PictureToBitmap(source, target, sourceIsTemporary, nullptr);
  std::error_code ec;
  if (sourceIsTemporary) {
    std::filesystem::rename(src, dst, ec);
    if (!ec) return true;
  }
  const std::string temp = dst + ".~part";
  bool ok = std::filesystem::copy_file(src, temp, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
  if (ok) std::filesystem::rename(temp, dst, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    ok = false;
  }
  if (sourceIsTemporary) std::filesystem::remove(src, ec);
  return ok;
}

bool IsGifFile(const WideString& name) { return UpperCase(ExtractFileExt(name)) == u".GIF"; }
bool IsJpegFile(const WideString& name) {
  const WideString e = UpperCase(ExtractFileExt(name));
  return e == u".JPG" || e == u".JPEG";
}

// ---- dates from text ------------------------------------------------------------------------

int ExpandTwoDigitYear(int year) { return year < 50 ? 2000 + year : 1900 + year; }

TDateOrder LocaleDateOrder(const TFormatSettings& fs) {
  const WideString f = UpperCase(fs.ShortDateFormat);
  const size_t d = f.find(u'D'), m = f.find(u'M'), y = f.find(u'Y');
  if (y != WideString::npos && (d == WideString::npos || y < d) && (m == WideString::npos || y < m))
    return TDateOrder::YMD;
  if (d != WideString::npos && m != WideString::npos && d < m) return TDateOrder::DMY;
  return TDateOrder::MDY;
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads up to maxDigits digits at pos; false when there are none.
bool ReadNumber(std::u16string_view s, size_t& pos, int maxDigits, int& value, int* digits = nullptr) {
  int n = 0;
  value = 0;
  while (pos < s.size() && IsDigit(s[pos]) && n < maxDigits) value = value * 10 + (s[pos++] - u'0'), ++n;
  if (digits) *digits = n;
  return n > 0;
}

bool IsDateSeparator(char16_t c) { return c == u'-' || c == u'/' || c == u'.'; }

}  // namespace

bool ParseTimeText(std::u16string_view s, TDateTime& value) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  if (s.empty()) return false;
  int h = 0, m = 0, sec = 0, ms = 0;
  // hh.mm.ss.zzz at fixed positions, as some exports write it.
  if (s.size() >= 8 && s[2] == u'.' && s[5] == u'.') {
    auto two = [&](size_t at, int& v) { return IsDigit(s[at]) && IsDigit(s[at + 1]) && (v = (s[at] - u'0') * 10 + (s[at + 1] - u'0'), true); };
    if (!two(0, h) || !two(3, m) || !two(6, sec)) return false;
    if (s.size() > 9) {
      size_t p = 9;
      int digits = 0;
      if (!ReadNumber(s, p, 3, ms, &digits) || p != s.size()) return false;
      while (digits++ < 3) ms *= 10;
    } else if (s.size() != 8) {
      return false;
    }
    return TryEncodeTime(h, m, sec, ms, value);
  }
  size_t p = 0;
  if (!ReadNumber(s, p, 2, h) || p >= s.size() || s[p] != u':') return false;
  ++p;
  if (!ReadNumber(s, p, 2, m)) return false;
  if (p < s.size() && s[p] == u':') {
    ++p;
    if (!ReadNumber(s, p, 2, sec)) return false;
    if (p < s.size() && (s[p] == u'.' || s[p] == u',')) {
      ++p;
      int digits = 0;
      if (!ReadNumber(s, p, 3, ms, &digits)) return false;
      while (digits++ < 3) ms *= 10;
    }
  }
  while (p < s.size() && s[p] == u' ') ++p;
  if (p < s.size()) {
    const WideString ampm = UpperCase(s.substr(p));
    if (ampm != u"AM" && ampm != u"PM") return false;
    if (h < 1 || h > 12) return false;
    if (ampm == u"PM" && h != 12) h += 12;
    if (ampm == u"AM" && h == 12) h = 0;
  }
  return TryEncodeTime(h, m, sec, ms, value);
}

bool ParseDateText(std::u16string_view s, TDateOrder order, TDateTime& value, bool* hasTime) {
  if (hasTime) *hasTime = false;
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  std::u16string_view timePart;
  if (const size_t blank = s.find(u' '); blank != std::u16string_view::npos) {
    timePart = s.substr(blank + 1);
    s = s.substr(0, blank);
  }
  if (!s.empty() && IsDateSeparator(s.back())) s.remove_suffix(1);
  int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  size_t p = 0;
  char16_t sep = 0;
  for (int i = 0; i < 3; ++i) {
    if (!ReadNumber(s, p, 4, parts[i], &digits[i])) return false;
    if (i < 2) {
      if (p >= s.size() || !IsDateSeparator(s[p])) return false;
      if (i == 0) sep = s[p];
      else if (s[p] != sep) return false;  // "1/2.2023" is no date
      ++p;
    }
  }
  if (p != s.size()) return false;
  int y, m, d, yDigits;
  switch (order) {
    case TDateOrder::MDY: m = parts[0], d = parts[1], y = parts[2], yDigits = digits[2]; break;
    case TDateOrder::DMY: d = parts[0], m = parts[1], y = parts[2], yDigits = digits[2]; break;
    default: y = parts[0], m = parts[1], d = parts[2], yDigits = digits[0]; break;
  }
  // Day and month take at most two digits; the year one, two or four.
  for (int i = 0; i < 3; ++i)
    if (&parts[i] != (order == TDateOrder::YMD ? &parts[0] : &parts[2]) && digits[i] > 2) return false;
  if (yDigits == 3) return false;
  if (yDigits <= 2) y = ExpandTwoDigitYear(y);
  TDateTime date;
  if (!TryEncodeDate(y, m, d, date)) return false;
  if (!timePart.empty()) {
    TDateTime t;
    if (!ParseTimeText(timePart, t)) return false;
    date += t;
    if (hasTime) *hasTime = true;
  }
  value = date;
  return true;
}

namespace {

// Each way gives the text it set the field from, or the empty text when it did not apply.
bool SetField(TField* field, TDateTime value) {
  try {
    field->SetAsDateTime(value);
    return true;
  } catch (const std::exception&) {
    return false;  // a field that takes no dates
  }
}

bool CompactDate(std::u16string_view s, TDateTime& value) {
  // yyyymmdd, optionally followed by a blank and hh:mm:ss.
  if (s.size() < 8) return false;
  for (int i = 0; i < 8; ++i)
    if (!IsDigit(s[i])) return false;
  auto num = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[at + i] - u'0');
    return v;
  };
  TDateTime d;
  if (!TryEncodeDate(num(0, 4), num(4, 2), num(6, 2), d)) return false;
  if (s.size() > 8) {
    if (s[8] != u' ' || s.size() <= 10) return false;
    TDateTime t;
    if (!ParseTimeText(s.substr(9, 8), t)) return false;
    d += t;
  }
  value = d;
  return true;
}

WideString FieldText(TField* field) {
  try {
    return field->IsNull() ? WideString() : field->AsWideString();
  } catch (const std::exception&) {
    return {};
  }
}

WideString RunWay(int way, TField* field, const WideString& text, const TFormatSettings& fs) {
  TDateTime v = 0;
  bool hasTime = false;
  switch (way) {
    case 0:
      if (!TryStrToDateTime(text, v, fs) || !SetField(field, v)) return {};
      return DateTimeToStr(v, fs);
    case 1:
      if (!CompactDate(text, v) || !SetField(field, v)) return {};
      return DateToStr(v, fs);
    case 2:
      if (!TryStrToDate(text, v, fs) || !SetField(field, v)) return {};
      return DateToStr(v, fs);
    case 3:
      if (!ParseDateText(text, LocaleDateOrder(fs), v, &hasTime) || v == 0 || !SetField(field, v)) return {};
      return DateToStr(v, fs);
    case 4:
    case 5:
    case 6: {
      const TDateOrder order = way == 4 ? TDateOrder::MDY : way == 5 ? TDateOrder::DMY : TDateOrder::YMD;
      if (!ParseDateText(text, order, v, &hasTime) || !SetField(field, v)) return {};
      return DateToStr(v, fs);
    }
    case 7:
      try {
        field->SetAsWideString(text);
      } catch (const std::exception&) {
        return {};
      }
      return FieldText(field);
    default:
      return {};
  }
}

void RunWay8(TField* field, const WideString& text, const WideString& previous) {
  const std::u16string_view s = text;
  const size_t blank = s.find(u' ');
  const std::u16string_view datePart = s.substr(0, blank);
  TDateTime date = 0;
  bool found = false;
  for (TDateOrder order : {TDateOrder::MDY, TDateOrder::DMY, TDateOrder::YMD})
    if (ParseDateText(datePart, order, date)) {
      found = true;
      break;
    }
  if (!found) return;
  if (field->DataType() == ftDateTime) {
    TDateTime t = 0;
    if (blank != std::u16string_view::npos && ParseTimeText(s.substr(blank + 1), t)) {
      date += t;
    } else if (!previous.empty() && previous != text) {
      // The field already held a time: a date alone does not wipe it.
      try {
        const TDateTime old = field->AsDateTime();
        date += old - static_cast<double>(static_cast<int64_t>(old));
      } catch (const std::exception&) {
      }
    }
  }
  SetField(field, date);
}

}  // namespace

void SetDateFieldFromText(TField* field, const WideString& text, int& format, bool& empty,
                          const TFormatSettings& fs) {
  if (field == nullptr) return;
  const bool wasEmpty = empty;
  if (format >= 0 && format <= 7) {
    if (RunWay(format, field, text, fs).empty()) field->Clear();
  } else if (format == 8) {
    RunWay8(field, text, FieldText(field));
  } else {
    bool done = false;
    for (int way = 0; way <= 7 && !done; ++way)
      if (!RunWay(way, field, text, fs).empty()) format = way, done = true;
    if (!done) {
      field->Clear();
      RunWay8(field, text, {});
      double value = 0;
      try {
        value = field->IsNull() ? 0 : field->AsDateTime();
      } catch (const std::exception&) {
      }
      if (value > 0) format = 8;
      else field->Clear();
    }
  }
  if (!wasEmpty && FieldText(field).empty()) empty = true;
}

void SetDateFieldFromText(TField* field, const WideString& text, int& format, bool& empty) {
  SetDateFieldFromText(field, text, format, empty, DefaultFormatSettings());
}

}  // namespace dozo
