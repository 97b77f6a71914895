#pragma once
// A settings file of "[Section]" headers and "Name=Value" lines, read once into memory.
// Sections and names compare without regard to case (a..z); values are trimmed; lines starting
// with ";" are comments. Files larger than MaxIniFileSize are refused (EInOutError).
#include <cstddef>
#include <map>
#include <string>

#include "RtlStrings.h"

namespace dozo {

inline constexpr size_t MaxIniFileSize = 4u << 20;

class TMemIniFile {
 public:
  TMemIniFile() = default;  // no file; SetText fills it
  // Reads the file now; a missing or unreadable file raises EInOutError naming it.
  explicit TMemIniFile(const std::string& fileName);
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) const;
  bool ValueExists(const AnsiString& section, const AnsiString& ident) const;
  // Parses settings text (what the constructor does with the file's bytes).
  void SetText(const std::string& text);

 private:
  std::string fileName_;
  std::map<std::string, std::string> values_;  // "SECTION\nNAME" -> value
};

}  // namespace dozo
