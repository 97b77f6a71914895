#include "RtlIniFiles.h"

#include <fstream>
#include <iterator>

#include "RtlExceptions.h"
#include "RtlStrUtils.h"

namespace dozo {
namespace {

std::string Key(const AnsiString& section, const AnsiString& ident) {
  return UpperCase(Trim(section)) + "\n" + UpperCase(Trim(ident));
}

}  // namespace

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

bool TMemIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
  return values_.count(Key(section, ident)) != 0;
}

}  // namespace dozo
