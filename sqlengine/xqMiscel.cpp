#include "xqMiscel.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "RtlTempFolder.h"

namespace dozo::sqlengine {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The expression language's 26 reserved words, then SQL keywords that break a statement when a
// field carries their name.
constexpr std::array<std::string_view, 26> kExprWords = {
    "AND",  "OR",    "NOT",   "MOD",    "DIV",     "SHL",        "SHR",    "CASE",  "WHEN",
    "THEN", "ELSE",  "END",   "TRUE",   "FALSE",   "YEAR",       "MONTH",  "DAY",   "HOUR",
    "MIN",  "SEC",   "COPY",  "LENGTH", "SQLTRIM", "SQLNOTLIKE", "SQLLIKE", "ISNULL"};
constexpr std::array<std::string_view, 60> kSqlWords = {
    "SELECT", "FROM",     "WHERE",    "GROUP",   "BY",       "ORDER",   "HAVING",  "AS",
    "ASC",    "DESC",     "DISTINCT", "JOIN",    "INNER",    "LEFT",    "RIGHT",   "FULL",
    "OUTER",  "ON",       "UNION",    "ALL",     "INSERT",   "INTO",    "VALUES",  "UPDATE",
    "SET",    "DELETE",   "CREATE",   "TABLE",   "DROP",     "ALTER",   "INDEX",   "IN",
    "IS",     "NULL",     "LIKE",     "BETWEEN", "ESCAPE",   "TOP",     "DATE",    "TIME",
    "CAST",   "TRIM",     "EXTRACT",  "SUBSTRING", "FOR",    "EXISTS",  "ANY",     "SOME",
    "TRANSFORM", "PIVOT", "PACK",     "ZAP",     "REINDEX",  "INTEGER", "FLOAT",   "CHAR",
    "BOOLEAN", "NOW",     "MAX",      "SUM"};

bool IsPlainName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

}  // namespace

bool IsReservedWord(std::string_view word) {
  for (auto w : kExprWords)
    if (SameNoCase(w, word)) return true;
  for (auto w : kSqlWords)
    if (SameNoCase(w, word)) return true;
  return false;
}

std::string BracketName(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return std::string(name);
  if (IsPlainName(name) && !IsReservedWord(name)) return std::string(name);
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  out += ']';
  return out;
}

std::string BracketQualifiedName(std::string_view text) {
  // A point inside brackets belongs to the name.
  size_t dot = std::string_view::npos;
  bool inBracket = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') inBracket = true;
    else if (text[i] == ']') inBracket = false;
    else if (text[i] == '.' && !inBracket) {
      dot = i;
      break;
    }
  }
  if (dot == std::string_view::npos) return BracketName(text);
  return BracketName(text.substr(0, dot)) + "." + BracketName(text.substr(dot + 1));
}

std::string StripBrackets(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::string(text);
  std::string out;
  std::string_view inner = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == ']' && i + 1 < inner.size() && inner[i + 1] == ']') ++i;
  }
  return out;
}

std::string StripQuotes(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

void ReplaceText(std::string& text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty() || SameNoCase(oldText, newText)) return;
  std::string out;
  size_t i = 0;
  // One pass left to right: the replacement is never searched again, so a new text that holds
  // the old one cannot loop.
  while (i < text.size()) {
    if (i + oldText.size() <= text.size() && SameNoCase(std::string_view(text).substr(i, oldText.size()), oldText)) {
      out += newText;
      i += oldText.size();
    } else {
      out += text[i++];
    }
  }
  text = std::move(out);
}

std::string TempFileName(const std::string& prefix) {
  std::string name;
  const int fd = CreateUniqueFile(std::string(), prefix, ".tmp", name);
  if (fd < 0) throw ExQueryError("Cannot create a temporary file");
  ::close(fd);
  return name;
}

int FieldTypeToExprType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return 2;
    case ftBoolean: return 3;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftFMTBcd: return 1;
    default: return 0;
  }
}

void TParamsAsFieldsItem::SetName(const std::string& name) {
  if (owner_) {
    TParamsAsFieldsItem* other = owner_->Find(name);
    if (other && other != this) throw ExQueryError("ParamsAsFields: duplicate name");
  }
  name_ = name;
}

TParamsAsFieldsItem& TParamsAsFields::Add() {
  items_.push_back(std::unique_ptr<TParamsAsFieldsItem>(new TParamsAsFieldsItem(this)));
  return *items_.back();
}

TParamsAsFieldsItem* TParamsAsFields::Find(const std::string& name) {
  for (auto& item : items_)
    if (SameNoCase(item->name_, name)) return item.get();
  return nullptr;
}

void TParamsAsFields::Assign(const TParamsAsFields& other) {
  items_.clear();
  for (const auto& item : other.items_) {
    TParamsAsFieldsItem& copy = Add();
    copy.name_ = item->name_;
    copy.Value = item->Value;
  }
}

Variant VarMin(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrLessThan ? a : b; }

Variant VarMax(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrGreaterThan ? a : b; }

TFormatSettings SaveFormatSettings() { return DefaultFormatSettings(); }

void RestoreFormatSettings(const TFormatSettings& saved) { SetDefaultFormatSettings(saved); }

bool TReferencedDatasetList::Contains(int dataset) const {
  return std::find(items_.begin(), items_.end(), dataset) != items_.end();
}

bool TReferencedDatasetList::Add(int dataset) {
  if (Contains(dataset)) return false;
  items_.push_back(dataset);
  return true;
}

}  // namespace dozo::sqlengine
