#pragma once
// Small services of the query engine: its exception, name bracketing and quoting helpers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <vector>

#include "RtlExceptions.h"
#include "RtlFieldTypes.h"
#include "RtlFormatSettings.h"
#include "RtlVariant.h"

namespace dozo::sqlengine {

// Every failure of the engine that is not the platform's own.
DOZO_DECLARE_EXCEPTION(ExQueryError, Exception);

// True for the expression language's reserved words and the SQL keywords a field name would
// clash with (compared without case).
bool IsReservedWord(std::string_view word);
// The name in square brackets when it is a reserved word, contains a character other than
// letters, digits and "_", or starts with a digit; "]" inside is doubled. Bracketed names stay.
std::string BracketName(std::string_view name);
// BracketName applied to the parts before and after the first ".".
std::string BracketQualifiedName(std::string_view text);
// Undoes BracketName: one pair of enclosing brackets removed, "]]" read as "]".
std::string StripBrackets(std::string_view text);
// One pair of enclosing single or double quotes removed (text of at least two characters).
std::string StripQuotes(std::string_view text);
// Every occurrence of oldText, found without case (ASCII letters), replaced by newText; nothing
// when the two are equal without case.
void ReplaceText(std::string& text, std::string_view oldText, std::string_view newText);

inline int IMax(int a, int b) { return a > b ? a : b; }
inline int IMin(int a, int b) { return a < b ? a : b; }

// The expression type of a dataset field type: 0 string (also binary, BLOB and unlisted types),
// 1 float (floats, currency, BCD, dates and times), 2 integer, 3 boolean (TExprType's order).
int FieldTypeToExprType(TFieldType type);

// Parameters that the analyzer reads as fields: named string values, names unique without case.
class TParamsAsFields;
class TParamsAsFieldsItem {
 public:
  const std::string& Name() const { return name_; }
  // "ParamsAsFields: duplicate name" when another item has it.
  void SetName(const std::string& name);
  std::string Value;

 private:
  friend class TParamsAsFields;
  explicit TParamsAsFieldsItem(TParamsAsFields* owner) : owner_(owner) {}
  TParamsAsFields* owner_;
  std::string name_;
};

class TParamsAsFields {
 public:
  TParamsAsFields() = default;
  TParamsAsFields(const TParamsAsFields& other) { Assign(other); }
  TParamsAsFields& operator=(const TParamsAsFields& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  TParamsAsFieldsItem& Items(int k) { return *items_[k]; }
  TParamsAsFieldsItem& Add();
  TParamsAsFieldsItem* Find(const std::string& name);
  void Clear() { items_.clear(); }
  void Assign(const TParamsAsFields& other);

 private:
  std::vector<std::unique_ptr<TParamsAsFieldsItem>> items_;
};

// The smaller (VarMin) or larger (VarMax) of two values by VarCompareValue; the second when they
// compare equal or cannot be ordered (a Null against a value).
Variant VarMin(const Variant& a, const Variant& b);
Variant VarMax(const Variant& a, const Variant& b);

// A copy of the process-wide number, currency, date and time settings, and putting such a copy
// back. The engine itself converts with fixed settings and calls neither.
TFormatSettings SaveFormatSettings();
void RestoreFormatSettings(const TFormatSettings& saved);

// The distinct datasets (the scope's numbers) that parsed expressions reference. A parser given
// one adds each dataset of every expression it parses that the list does not hold yet; the
// caller clears it.
class TReferencedDatasetList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  int Items(int k) const { return items_[k]; }
  bool Contains(int dataset) const;
  // False when the list held it already.
  bool Add(int dataset);
  void Clear() { items_.clear(); }

 private:
  std::vector<int> items_;
};

// A new unique file in the temporary folder, its name starting with prefix ("~xq").
std::string TempFileName(const std::string& prefix = "~xq");

}  // namespace dozo::sqlengine
