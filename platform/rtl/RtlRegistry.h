#pragma once
// The settings store: keys of typed values (string, integer, Boolean, binary) in the shape of
// the desktop registry, kept per root in one text file under the user's configuration folder
// ($XDG_CONFIG_HOME/dozo, else ~/.config/dozo): "registry-user.ini" for the current user,
// "registry-machine.ini" for the machine-wide root.
//
// The file is readable and editable by hand:
//   [Software\Morvane\Kelvra Client\Form\TKelvraX]
//   DefFontName=str:Arial Unicode MS
//   DefFontSize=int:8
//   EnableUNDO=bool:1
//   Blob=bin:00FF7A
// Strings are UTF-8 with \\, \n, \r, \t and \xHH escapes. Key paths and value names compare
// without regard to case (a..z).
//
// Reads see the file as it is now (it is read again when another writer replaced it). Every
// write locks the file against other writers, re-reads it, changes the one value and
// replaces the file atomically (SaveFileAtomically), so two processes never corrupt it and the
// later write of a value wins. A file that cannot be read as settings is renamed aside
// ("<name>.corrupt-<time>"), reported once through PlatformAlert, and reads as empty: every
// value keeps its default.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RtlExceptions.h"
#include "RtlStrings.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(ERegistryException, Exception);

inline constexpr size_t MaxSettingsFileSize = 4u << 20;
inline constexpr size_t MaxSettingsKeyLength = 1024;   // characters of a key path
inline constexpr size_t MaxSettingsNameLength = 255;   // characters of a value name

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBoolean, rdBinary };

enum class TRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The folder of the settings files; tests point it elsewhere (an empty text restores the
// environment's).
std::string SettingsFolder();
void OverrideSettingsFolder(const std::string& folder);
std::string SettingsFileName(TRootKey root);

// The parsed content of a settings file.
struct TSettingsValue {
  WideString Name;  // as first written
  TRegDataType Type = TRegDataType::rdUnknown;
  WideString Text;              // rdString
  int32_t Integer = 0;          // rdInteger, rdBoolean (0 / 1)
  std::vector<uint8_t> Binary;  // rdBinary
  bool operator==(const TSettingsValue&) const = default;
};
struct TSettingsKey {
  WideString Path;  // as first written, without leading or trailing "\"
  std::map<WideString, TSettingsValue> Values;  // by upper-cased name
};
using TSettingsData = std::map<WideString, TSettingsKey>;  // by upper-cased path

// Reads settings text; raises ERegistryException naming the line when the text is not settings
// (or breaks a limit). Empty text is an empty store.
TSettingsData ParseSettings(std::string_view text);
std::string FormatSettings(const TSettingsData& data);
// "A\\B\" -> "A\B"; raises ERegistryException for an empty segment or a path that is too long.
WideString NormalizeKeyPath(std::u16string_view path);

class TRegistry {
 public:
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const { return root_; }
  void SetRootKey(TRootKey root);
  // Opens a key (relative to the current key when one is open and key does not start with
  // "\"). With canCreate a missing key is created (written at once); otherwise false.
  bool OpenKey(const WideString& key, bool canCreate);
  bool OpenKeyReadOnly(const WideString& key);
  void CloseKey();
  const WideString& CurrentPath() const { return current_; }
  bool KeyExists(const WideString& key);
  bool DeleteKey(const WideString& key);  // the key, its values and its sub-keys
  std::vector<WideString> GetKeyNames();  // direct sub-keys of the current key
  std::vector<WideString> GetValueNames();

  bool ValueExists(const WideString& name) const;
  TRegDataType GetDataType(const WideString& name) const;
  // Reading a missing value or one of another type raises ERegistryException
  // "Invalid data type for '<name>'", as the platform's registry object does; ReadString of a
  // missing value gives the empty text.
  WideString ReadString(const WideString& name) const;
  int32_t ReadInteger(const WideString& name) const;
  bool ReadBool(const WideString& name) const;
  std::vector<uint8_t> ReadBinaryData(const WideString& name) const;

  void WriteString(const WideString& name, const WideString& value);
  void WriteInteger(const WideString& name, int32_t value);
  void WriteBool(const WideString& name, bool value);
  void WriteBinaryData(const WideString& name, const std::vector<uint8_t>& value);
  bool DeleteValue(const WideString& name);

 private:
  friend class TRegistryIniFile;
  const TSettingsValue* Find(const WideString& key, const WideString& name) const;
  void Write(const WideString& key, TSettingsValue value);
  WideString Resolve(const WideString& key) const;
  void Reload() const;
  // Reloads when another writer replaced the file since it was read.
  void Refresh() const;

  TRootKey root_ = TRootKey::HKEY_CURRENT_USER;
  WideString current_;
  bool open_ = false;
  bool readOnly_ = false;
  mutable bool loaded_ = false;
  mutable TSettingsData data_;
  struct FileStamp {
    uint64_t inode = 0, size = 0;
    int64_t sec = 0, nsec = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
  };
  mutable FileStamp stamp_;
};

// The registry seen as an INI file: sections are sub-keys of the file's key. Reads of a missing
// value or one that does not convert give the default.
class TRegistryIniFile {
 public:
  explicit TRegistryIniFile(const WideString& key, TRootKey root = TRootKey::HKEY_CURRENT_USER);
  const WideString& FileName() const { return key_; }
  TRegistry& RegIniFile() { return reg_; }

  WideString ReadString(const WideString& section, const WideString& ident, const WideString& def);
  int32_t ReadInteger(const WideString& section, const WideString& ident, int32_t def);
  bool ReadBool(const WideString& section, const WideString& ident, bool def);
  std::vector<uint8_t> ReadBinary(const WideString& section, const WideString& ident);
  void WriteString(const WideString& section, const WideString& ident, const WideString& value);
  void WriteInteger(const WideString& section, const WideString& ident, int32_t value);
  void WriteBool(const WideString& section, const WideString& ident, bool value);
  void WriteBinary(const WideString& section, const WideString& ident, const std::vector<uint8_t>& value);
  bool ValueExists(const WideString& section, const WideString& ident);
  bool SectionExists(const WideString& section);
  void DeleteKey(const WideString& section, const WideString& ident);
  void EraseSection(const WideString& section);
  std::vector<WideString> ReadSection(const WideString& section);  // value names

 private:
  WideString Key(const WideString& section) const;
  WideString key_;
  TRegistry reg_;
};

}  // namespace dozo
