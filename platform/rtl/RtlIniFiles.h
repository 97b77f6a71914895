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
  int32_t ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t def) const;
  // "1" / "0" as the platform writes them; any other number is true; no number gives def.
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const;
  bool SectionExists(const AnsiString& section) const;
  // Parses settings text (what the constructor does with the file's bytes).
  void SetText(const std::string& text);

 private:
  std::string fileName_;
  std::map<std::string, std::string> values_;  // "SECTION\nNAME" -> value
};

// Settings text with one value changed, every other line kept as it was: the value's line is
// replaced (the last one when the name repeats), or a line is added at the end of the section, or
// the section is added at the end. A null value removes the value's lines. Raises EInOutError
// for a section, name or value that a line cannot hold (line breaks, "]" in a section, "=" in a
// name, blanks at the ends).
std::string ChangeIniText(const std::string& text, const AnsiString& section, const AnsiString& ident,
                          const AnsiString* value);
// Settings text without the section (its header and its lines).
std::string EraseIniSection(const std::string& text, const AnsiString& section);

// A settings file that is changed value by value, as the platform's INI object does: every write
// locks the file against other writers, re-reads it, changes the one line and replaces the file
// atomically. A missing file reads as empty and is created by the first write. A file that
// cannot be read (too large, not a file) keeps the defaults, is reported through PlatformAlert
// and renamed aside ("<name>.unreadable-<n>") before a write makes a new one.
class TIniFile {
 public:
  explicit TIniFile(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) const {
    return values_.ReadString(section, ident, def);
  }
  int32_t ReadInteger(const AnsiString& section, const AnsiString& ident, int32_t def) const {
    return values_.ReadInteger(section, ident, def);
  }
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool def) const {
    return values_.ReadBool(section, ident, def);
  }
  bool ValueExists(const AnsiString& section, const AnsiString& ident) const {
    return values_.ValueExists(section, ident);
  }
  bool SectionExists(const AnsiString& section) const { return values_.SectionExists(section); }
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, int32_t value);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  void DeleteKey(const AnsiString& section, const AnsiString& ident);
  void EraseSection(const AnsiString& section);

 private:
  // Reads the file into text; false (text empty) when it is missing or was set aside.
  bool Load(std::string& text);
  template <class Edit>
  void Change(Edit edit);
  std::string fileName_;
  TMemIniFile values_;
};

}  // namespace dozo
