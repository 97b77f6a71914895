#include "RtlRegistry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "RtlNumbers.h"
#include "RtlSafeSave.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

std::mutex gFolderMutex;
std::string gFolderOverride;

WideString Upper(std::u16string_view s) { return UpperCase(s); }

[[noreturn]] void BadLine(size_t line, const std::string& what) {
  throw ERegistryException("Settings line " + std::to_string(line) + ": " + what);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes control characters and the backslash; names also escape "=" and blanks at their ends
// so that a hand-edited "Name = value" can be trimmed.
std::string Escape(const WideString& text, bool name) {
  const std::string utf8 = WideToUtf8(text);
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Blanks at the ends would be lost to the trimming of hand-edited lines.
    const bool edgeBlank = (c == ' ' && ((name && i == 0) || i + 1 == utf8.size()));
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F || edgeBlank || (name && (c == '=' || c == '[' || c == ';' || c == '#'))) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

WideString Unescape(std::string_view s, size_t line) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) BadLine(line, "a backslash ends the text");
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) BadLine(line, "\\x needs two hexadecimal digits");
        out += char(hi * 16 + lo);
        i += 2;
        break;
      }
      default: BadLine(line, std::string("unknown escape \\") + s[i]);
    }
  }
  return Utf8ToWide(out);
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

TSettingsValue ParseValue(std::string_view text, size_t line) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) BadLine(line, "a value needs a type (str:, int:, bool: or bin:)");
  const std::string_view type = TrimView(text.substr(0, colon));
  const std::string_view body = text.substr(colon + 1);
  TSettingsValue v;
  if (type == "str") {
    v.Type = TRegDataType::rdString;
    v.Text = Unescape(body, line);
  } else if (type == "int" || type == "bool") {
    const std::string_view t = TrimView(body);
    if (type == "bool" && (t == "true" || t == "false")) {
      v.Integer = t == "true";
    } else {
      int64_t n = 0;
      bool neg = false;
      size_t i = 0;
      if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
      if (i == t.size()) BadLine(line, "the number is missing");
      for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') BadLine(line, "\"" + std::string(t) + "\" is not a whole number");
        n = n * 10 + (t[i] - '0');
        if (n > int64_t(INT32_MAX) + 1) BadLine(line, "the number is out of range");
      }
      if (neg) n = -n;
      if (n > INT32_MAX || n < INT32_MIN) BadLine(line, "the number is out of range");
      v.Integer = int32_t(n);
    }
    if (type == "bool") {
      if (v.Integer != 0 && v.Integer != 1) BadLine(line, "a Boolean is 0 or 1");
      v.Type = TRegDataType::rdBoolean;
    } else {
      v.Type = TRegDataType::rdInteger;
    }
  } else if (type == "bin") {
    const std::string_view t = TrimView(body);
    if (t.size() % 2) BadLine(line, "binary data needs pairs of hexadecimal digits");
    v.Type = TRegDataType::rdBinary;
    v.Binary.reserve(t.size() / 2);
    for (size_t i = 0; i < t.size(); i += 2) {
      int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
      if (hi < 0 || lo < 0) BadLine(line, "binary data needs pairs of hexadecimal digits");
      v.Binary.push_back(uint8_t(hi * 16 + lo));
    }
  } else {
    BadLine(line, "unknown type \"" + std::string(type) + "\"");
  }
  return v;
}

std::string Timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Loads a settings file. One that cannot be read as settings is renamed aside and reported, and
// the store starts empty.
TSettingsData LoadSettingsFile(const std::string& fileName) {
  std::string text;
  try {
    if (!ReadWholeFile(fileName, MaxSettingsFileSize, text)) return {};
    return ParseSettings(text);
  } catch (const Exception& e) {
    std::string aside = fileName + ".corrupt-" + Timestamp();
    for (int n = 2; std::filesystem::exists(aside) && n < 1000; ++n)
      aside = fileName + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    if (::rename(fileName.c_str(), aside.c_str()) != 0) {
      // Another process set it aside first (and reported it).
      if (!std::filesystem::exists(fileName)) return {};
      aside = "(could not be moved)";
    }
    PlatformAlert(u"The settings file " + Utf8ToWide(fileName) + u" could not be read (" + e.Message() +
                  u"); the defaults are used and the file was kept as " + Utf8ToWide(aside));
    return {};
  }
}

}  // namespace


std::string SettingsFolder() {
  {
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (!gFolderOverride.empty()) return gFolderOverride;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/dozo";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/dozo";
}

void OverrideSettingsFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gFolderMutex);
  gFolderOverride = folder;
}

std::string SettingsFileName(TRootKey root) {
  return SettingsFolder() + (root == TRootKey::HKEY_CURRENT_USER ? "/registry-user.ini" : "/registry-machine.ini");
}

WideString NormalizeKeyPath(std::u16string_view path) {
  WideString out;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == u'\\') ++i;
    size_t end = path.find(u'\\', i);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > i) {
      if (!out.empty()) out += u'\\';
      out.append(path.substr(i, end - i));
    }
    i = end;
  }
  if (out.size() > MaxSettingsKeyLength)
    throw ERegistryException("The settings key is longer than " + std::to_string(MaxSettingsKeyLength) +
                             " characters");
  for (char16_t c : out)
    if (c < 0x20) throw ERegistryException("A settings key holds a control character");
  return out;
}

TSettingsData ParseSettings(std::string_view text) {
  if (text.size() > MaxSettingsFileSize)
    throw ERegistryException("The settings text is larger than " + std::to_string(MaxSettingsFileSize) + " bytes");
  TSettingsData data;
  TSettingsKey* key = nullptr;
  size_t pos = 0, line = 0;
  while (pos < text.size()) {
    ++line;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    const std::string_view t = TrimView(l);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']') BadLine(line, "a key line ends with \"]\"");
      // Key paths hold no control characters, so they stand in the file as they are.
      const WideString path = NormalizeKeyPath(Utf8ToWide(TrimView(t.substr(1, t.size() - 2))));
      if (path.empty()) BadLine(line, "the key is empty");
      TSettingsKey& k = data[Upper(path)];
      if (k.Path.empty()) k.Path = path;
      key = &k;
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) BadLine(line, "expected [key] or name=type:value");
    if (!key) BadLine(line, "a value comes before the first [key]");
    TSettingsValue v = ParseValue(t.substr(eq + 1), line);
    v.Name = Unescape(TrimView(t.substr(0, eq)), line);
    if (v.Name.size() > MaxSettingsNameLength) BadLine(line, "the value name is too long");
    key->Values[Upper(v.Name)] = std::move(v);  // a repeated name: the later line wins
  }
  return data;
}

std::string FormatSettings(const TSettingsData& data) {
  std::string out = "; Settings of the program. One [key] per block; values are name=type:value.\n";
  for (const auto& [upper, key] : data) {
    out += "\n[" + WideToUtf8(key.Path) + "]\n";
    for (const auto& [un, v] : key.Values) {
      out += Escape(v.Name, true) + "=";
      switch (v.Type) {
        case TRegDataType::rdString: out += "str:" + Escape(v.Text, false); break;
        case TRegDataType::rdInteger: out += "int:" + std::to_string(v.Integer); break;
        case TRegDataType::rdBoolean: out += v.Integer ? "bool:1" : "bool:0"; break;
        case TRegDataType::rdBinary: {
          out += "bin:";
          static const char* hex = "0123456789ABCDEF";
          for (uint8_t b : v.Binary) {
            out += hex[b >> 4];
            out += hex[b & 15];
          }
          break;
        }
        case TRegDataType::rdUnknown: break;
      }
      out += "\n";
    }
  }
  return out;
}

// ---- TRegistry ---------------------------------------------------------------------------------

void TRegistry::SetRootKey(TRootKey root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
  loaded_ = false;
}

namespace {
template <class Stamp>
Stamp StampOf(const std::string& file) {
  Stamp s;
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = uint64_t(st.st_ino);
  s.size = uint64_t(st.st_size);
  s.sec = int64_t(st.st_mtim.tv_sec);
  s.nsec = int64_t(st.st_mtim.tv_nsec);
  return s;
}
}  // namespace

void TRegistry::Reload() const {
  const std::string file = SettingsFileName(root_);
  // The stamp is taken first: a replacement while we read is seen at the next look.
  stamp_ = StampOf<FileStamp>(file);
  data_ = LoadSettingsFile(file);
  loaded_ = true;
}

void TRegistry::Refresh() const {
  if (!loaded_ || !(StampOf<FileStamp>(SettingsFileName(root_)) == stamp_)) Reload();
}

WideString TRegistry::Resolve(const WideString& key) const {
  if (!key.empty() && key[0] == u'\\') return NormalizeKeyPath(key);
  if (open_ && !current_.empty()) return NormalizeKeyPath(current_ + u"\\" + key);
  return NormalizeKeyPath(key);
}

bool TRegistry::OpenKey(const WideString& key, bool canCreate) {
  const WideString path = Resolve(key);
  Reload();
  if (!data_.count(Upper(path))) {
    if (!canCreate || path.empty()) {
      if (!path.empty()) return false;
    } else {
      TFileLock lock(SettingsFileName(root_));
      Reload();
      TSettingsKey& k = data_[Upper(path)];
      if (k.Path.empty()) k.Path = path;
      SaveFileAtomically(SettingsFileName(root_), FormatSettings(data_));
    }
  }
  current_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const WideString& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(const WideString& key) {
  Refresh();
  return data_.count(Upper(Resolve(key))) != 0;
}

bool TRegistry::DeleteKey(const WideString& key) {
  const WideString path = Upper(Resolve(key));
  if (path.empty()) return false;
  TFileLock lock(SettingsFileName(root_));
  Reload();
  bool any = false;
  for (auto it = data_.begin(); it != data_.end();) {
    if (it->first == path || (it->first.size() > path.size() && it->first.compare(0, path.size(), path) == 0 &&
                              it->first[path.size()] == u'\\')) {
      it = data_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) SaveFileAtomically(SettingsFileName(root_), FormatSettings(data_));
  return any;
}

std::vector<WideString> TRegistry::GetKeyNames() {
  Refresh();
  std::vector<WideString> names;
  const WideString prefix = current_.empty() ? WideString() : Upper(current_) + u"\\";
  for (const auto& [upper, key] : data_) {
    if (upper.compare(0, prefix.size(), prefix) != 0 || upper.size() == prefix.size()) continue;
    const size_t sep = upper.find(u'\\', prefix.size());
    // The sub-key's own spelling comes from the first key below it.
    WideString name = key.Path.substr(prefix.size(), sep == WideString::npos ? WideString::npos : sep - prefix.size());
    bool seen = false;
    for (const WideString& n : names) seen = seen || SameText(n, name);
    if (!seen) names.push_back(name);
  }
  return names;
}

std::vector<WideString> TRegistry::GetValueNames() {
  Refresh();
  std::vector<WideString> names;
  auto it = data_.find(Upper(current_));
  if (it != data_.end())
    for (const auto& [un, v] : it->second.Values) names.push_back(v.Name);
  return names;
}

const TSettingsValue* TRegistry::Find(const WideString& key, const WideString& name) const {
  Refresh();
  auto it = data_.find(Upper(key));
  if (it == data_.end()) return nullptr;
  auto v = it->second.Values.find(Upper(name));
  return v == it->second.Values.end() ? nullptr : &v->second;
}

bool TRegistry::ValueExists(const WideString& name) const { return open_ && Find(current_, name) != nullptr; }

TRegDataType TRegistry::GetDataType(const WideString& name) const {
  const TSettingsValue* v = open_ ? Find(current_, name) : nullptr;
  return v ? v->Type : TRegDataType::rdUnknown;
}

namespace {
[[noreturn]] void InvalidType(const WideString& name) {
  throw ERegistryException(u"Invalid data type for '" + name + u"'");
}
}  // namespace

WideString TRegistry::ReadString(const WideString& name) const {
  const TSettingsValue* v = open_ ? Find(current_, name) : nullptr;
  if (!v) return {};
  if (v->Type != TRegDataType::rdString) InvalidType(name);
  return v->Text;
}

int32_t TRegistry::ReadInteger(const WideString& name) const {
  const TSettingsValue* v = open_ ? Find(current_, name) : nullptr;
  if (!v || (v->Type != TRegDataType::rdInteger && v->Type != TRegDataType::rdBoolean)) InvalidType(name);
  return v->Integer;
}

bool TRegistry::ReadBool(const WideString& name) const { return ReadInteger(name) != 0; }

std::vector<uint8_t> TRegistry::ReadBinaryData(const WideString& name) const {
  const TSettingsValue* v = open_ ? Find(current_, name) : nullptr;
  if (!v || v->Type != TRegDataType::rdBinary) InvalidType(name);
  return v->Binary;
}

void TRegistry::Write(const WideString& key, TSettingsValue value) {
  if (!open_) throw ERegistryException("No settings key is open");
  if (readOnly_) throw ERegistryException(u"The settings key " + key + u" is open for reading only");
  if (value.Name.size() > MaxSettingsNameLength) throw ERegistryException(u"The value name is too long: " + value.Name);
  const std::string file = SettingsFileName(root_);
  TFileLock lock(file);
  Reload();
  TSettingsKey& k = data_[Upper(key)];
  if (k.Path.empty()) k.Path = key;
  auto it = k.Values.find(Upper(value.Name));
  if (it != k.Values.end()) value.Name = it->second.Name;  // keep the spelling already there
  k.Values[Upper(value.Name)] = std::move(value);
  std::string text = FormatSettings(data_);
  if (text.size() > MaxSettingsFileSize)
    throw ERegistryException("The settings would exceed " + std::to_string(MaxSettingsFileSize) + " bytes");
  SaveFileAtomically(file, text);
}

void TRegistry::WriteString(const WideString& name, const WideString& value) {
  TSettingsValue v;
  v.Name = name;
  v.Type = TRegDataType::rdString;
  v.Text = value;
  Write(current_, std::move(v));
}

void TRegistry::WriteInteger(const WideString& name, int32_t value) {
  TSettingsValue v;
  v.Name = name;
  v.Type = TRegDataType::rdInteger;
  v.Integer = value;
  Write(current_, std::move(v));
}

void TRegistry::WriteBool(const WideString& name, bool value) {
  TSettingsValue v;
  v.Name = name;
  v.Type = TRegDataType::rdBoolean;
  v.Integer = value ? 1 : 0;
  Write(current_, std::move(v));
}

void TRegistry::WriteBinaryData(const WideString& name, const std::vector<uint8_t>& value) {
  TSettingsValue v;
  v.Name = name;
  v.Type = TRegDataType::rdBinary;
  v.Binary = value;
  Write(current_, std::move(v));
}

bool TRegistry::DeleteValue(const WideString& name) {
  if (!open_ || readOnly_) return false;
  const std::string file = SettingsFileName(root_);
  TFileLock lock(file);
  Reload();
  auto it = data_.find(Upper(current_));
  if (it == data_.end() || it->second.Values.erase(Upper(name)) == 0) return false;
  SaveFileAtomically(file, FormatSettings(data_));
  return true;
}

// ---- TRegistryIniFile --------------------------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const WideString& key, TRootKey root) : key_(NormalizeKeyPath(key)) {
  reg_.SetRootKey(root);
  reg_.OpenKey(u"\\" + key_, false);  // a missing key opens on the first write
}

WideString TRegistryIniFile::Key(const WideString& section) const {
  return section.empty() ? key_ : NormalizeKeyPath(key_ + u"\\" + section);
}

WideString TRegistryIniFile::ReadString(const WideString& section, const WideString& ident, const WideString& def) {
  const TSettingsValue* v = reg_.Find(Key(section), ident);
  if (!v) return def;
  switch (v->Type) {
    case TRegDataType::rdString: return v->Text;
    case TRegDataType::rdInteger:
    case TRegDataType::rdBoolean: return IntToStrW(v->Integer);
    default: return def;
  }
}

int32_t TRegistryIniFile::ReadInteger(const WideString& section, const WideString& ident, int32_t def) {
  const TSettingsValue* v = reg_.Find(Key(section), ident);
  if (!v) return def;
  if (v->Type == TRegDataType::rdInteger || v->Type == TRegDataType::rdBoolean) return v->Integer;
  if (v->Type == TRegDataType::rdString) return StrToIntDef(v->Text, def);
  return def;
}

bool TRegistryIniFile::ReadBool(const WideString& section, const WideString& ident, bool def) {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

std::vector<uint8_t> TRegistryIniFile::ReadBinary(const WideString& section, const WideString& ident) {
  const TSettingsValue* v = reg_.Find(Key(section), ident);
  return v && v->Type == TRegDataType::rdBinary ? v->Binary : std::vector<uint8_t>();
}

void TRegistryIniFile::WriteString(const WideString& section, const WideString& ident, const WideString& value) {
  reg_.OpenKey(u"\\" + Key(section), true);
  reg_.WriteString(ident, value);
}

void TRegistryIniFile::WriteInteger(const WideString& section, const WideString& ident, int32_t value) {
  reg_.OpenKey(u"\\" + Key(section), true);
  reg_.WriteInteger(ident, value);
}

void TRegistryIniFile::WriteBool(const WideString& section, const WideString& ident, bool value) {
  reg_.OpenKey(u"\\" + Key(section), true);
  reg_.WriteBool(ident, value);
}

void TRegistryIniFile::WriteBinary(const WideString& section, const WideString& ident,
                                   const std::vector<uint8_t>& value) {
  reg_.OpenKey(u"\\" + Key(section), true);
  reg_.WriteBinaryData(ident, value);
}

bool TRegistryIniFile::ValueExists(const WideString& section, const WideString& ident) {
  return reg_.Find(Key(section), ident) != nullptr;
}

bool TRegistryIniFile::SectionExists(const WideString& section) { return reg_.KeyExists(u"\\" + Key(section)); }

void TRegistryIniFile::DeleteKey(const WideString& section, const WideString& ident) {
  if (!reg_.OpenKey(u"\\" + Key(section), false)) return;
  reg_.DeleteValue(ident);
}

void TRegistryIniFile::EraseSection(const WideString& section) { reg_.DeleteKey(u"\\" + Key(section)); }

std::vector<WideString> TRegistryIniFile::ReadSection(const WideString& section) {
  reg_.Refresh();
  std::vector<WideString> names;
  if (auto it = reg_.data_.find(UpperCase(Key(section))); it != reg_.data_.end())
    for (const auto& [un, v] : it->second.Values) names.push_back(v.Name);
  return names;
}

}  // namespace dozo
