#include "RtlIniFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "RtlExceptions.h"
#include "RtlNumbers.h"
#include "RtlSafeSave.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {
namespace {

std::string Key(const AnsiString& section, const AnsiString& ident) {
  return UpperCase(Trim(section)) + "\n" + UpperCase(Trim(ident));
}

struct TIniLines {
  std::vector<std::string> lines;
  std::string eol = "\r\n";
};

// Lines end at CR LF, LF or a lone CR, as the reader sees them.
TIniLines SplitLines(const std::string& text) {
  TIniLines out;
  if (text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos) out.eol = "\n";
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out.lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) out.lines.push_back(std::move(line));
  return out;
}

std::string JoinLines(const TIniLines& l) {
  std::string out;
  for (const std::string& line : l.lines) out += line + l.eol;
  return out;
}

// The section a header line names (upper-cased, trimmed), or false for any other line.
bool HeaderOf(const std::string& line, std::string& section) {
  AnsiString t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  section = UpperCase(Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
  return true;
}

// The name of a "Name=Value" line (upper-cased, trimmed), or false.
bool NameOf(const std::string& line, std::string& name) {
  AnsiString t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  name = UpperCase(Trim(std::string_view(t).substr(0, eq)));
  return true;
}

void CheckPart(const AnsiString& part, const char* what, const char* forbidden) {
  if (part.find_first_of(forbidden) != std::string::npos || (what[0] != 'v' && Trim(part) != part) ||
      (what[0] != 'v' && part.empty()))
    throw EInOutError(std::string("The settings ") + what + " \"" + part + "\" cannot be written to a settings file");
}

}  // namespace

std::string ChangeIniText(const std::string& text, const AnsiString& section, const AnsiString& ident,
                          const AnsiString* value) {
  CheckPart(section, "section", "\r\n]");
  CheckPart(ident, "name", "\r\n=");
  if (value) CheckPart(*value, "value", "\r\n");
  const std::string sec = UpperCase(section), name = UpperCase(ident);
  TIniLines l = SplitLines(text);
  bool inSection = false;
  ptrdiff_t lastValue = -1, sectionEnd = -1;
  std::vector<size_t> matches;
  std::string s, n;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    if (HeaderOf(l.lines[i], s)) {
      inSection = s == sec;
      if (inSection) sectionEnd = ptrdiff_t(i);
      continue;
    }
    if (!inSection) continue;
    if (!Trim(l.lines[i]).empty()) sectionEnd = ptrdiff_t(i);
    if (NameOf(l.lines[i], n) && n == name) {
      lastValue = ptrdiff_t(i);
      matches.push_back(i);
    }
  }
  if (!value) {
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) l.lines.erase(l.lines.begin() + ptrdiff_t(*it));
    return JoinLines(l);
  }
  const std::string line = ident + "=" + *value;
  if (lastValue >= 0) {
    l.lines[size_t(lastValue)] = line;
  } else if (sectionEnd >= 0) {
    l.lines.insert(l.lines.begin() + sectionEnd + 1, line);
  } else {
    if (!l.lines.empty() && !Trim(l.lines.back()).empty()) l.lines.push_back("");
    l.lines.push_back("[" + section + "]");
    l.lines.push_back(line);
  }
  return JoinLines(l);
}

std::string EraseIniSection(const std::string& text, const AnsiString& section) {
  const std::string sec = UpperCase(Trim(section));
  TIniLines l = SplitLines(text);
  std::vector<std::string> kept;
  bool inSection = false;
  std::string s;
  for (std::string& line : l.lines) {
    if (HeaderOf(line, s)) inSection = s == sec;
    if (!inSection) kept.push_back(std::move(line));
  }
  l.lines = std::move(kept);
  return JoinLines(l);
}

TMemIniFile::TMemIniFile(const std::string& fileName) : fileName_(fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Cannot open the settings file " + fileName);
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) throw EInOutError("Cannot read the settings file " + fileName);
  if (static_cast<uint64_t>(size) > MaxIniFileSize)
    throw EInOutError("The settings file " + fileName + " is larger than " + std::to_string(MaxIniFileSize) +
                      " bytes");
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(text.data(), size)) throw EInOutError("Cannot read the settings file " + fileName);
  SetText(text);
}

void TMemIniFile::SetText(const std::string& text) {
  values_.clear();
  std::string section;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    AnsiString line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // A repeated name: the last line wins, as the client itself reads the file.
    values_[Key(section, line.substr(0, eq))] = Trim(std::string_view(line).substr(eq + 1));
  }
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) const {
  auto it = values_.find(Key(section, ident));
  return it == values_.end() ? def : it->second;
}

int32_t TMemIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t def) const {
  auto it = values_.find(Key(section, ident));
  return it == values_.end() ? def : StrToIntDef(it->second, def);
}

bool TMemIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TMemIniFile::SectionExists(const AnsiString& section) const {
  const std::string prefix = UpperCase(Trim(section)) + "\n";
  auto it = values_.lower_bound(prefix);
  return it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

bool TMemIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
  return values_.count(Key(section, ident)) != 0;
}

// ---- TIniFile ---------------------------------------------------------------------------------

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {
  std::string text;
  Load(text);
  values_.SetText(text);
}

bool TIniFile::Load(std::string& text) {
  try {
    return ReadWholeFile(fileName_, MaxIniFileSize, text);
  } catch (const Exception& e) {
    text.clear();
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
      aside = fileName_ + ".unreadable-" + std::to_string(n);
      if (!std::filesystem::exists(aside)) break;
    }
    const bool moved = ::rename(fileName_.c_str(), aside.c_str()) == 0;
    PlatformAlert(Utf8ToWide(e.what()) + u"; the defaults are used" +
                  (moved ? u" and the file was kept as " + Utf8ToWide(aside) : WideString()));
    if (!moved && std::filesystem::exists(fileName_))
      throw EInOutError("The settings file " + fileName_ + " can neither be read nor set aside");
    return false;
  }
}

template <class Edit>
void TIniFile::Change(Edit edit) {
  TFileLock lock(fileName_);
  std::string text;
  Load(text);
  text = edit(text);
  if (text.size() > MaxIniFileSize)
    throw EInOutError("The settings file " + fileName_ + " would be larger than " + std::to_string(MaxIniFileSize) +
                      " bytes");
  SaveFileAtomically(fileName_, text);
  values_.SetText(text);
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  Change([&](const std::string& t) { return ChangeIniText(t, section, ident, &value); });
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  Change([&](const std::string& t) { return ChangeIniText(t, section, ident, nullptr); });
}

void TIniFile::EraseSection(const AnsiString& section) {
  Change([&](const std::string& t) { return EraseIniSection(t, section); });
}

}  // namespace dozo
