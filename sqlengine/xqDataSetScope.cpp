#include "xqDataSetScope.h"

#include "RtlStrUtils.h"
#include "RtlStrings.h"

namespace dozo::sqlengine {

int TDataSetScope::AddDataSet(TDataSet* dataSet, std::string name, std::string alias) {
  sets_.push_back(Entry{dataSet, std::move(name), std::move(alias)});
  return Count() - 1;
}

bool TDataSetScope::Find(int k, std::string_view field, TExprFieldRef& ref) const {
  // Field names are in the ANSI code page, expression names in UTF-8: compared as UTF-16 texts.
  const WideString wanted = Utf8ToWide(field);
  const TFields& fields = sets_[k].dataSet->Fields();
  for (int f = 0; f < fields.Count(); ++f) {
    const TField* fd = fields[f];
    if (!WideSameText(AnsiToWide(fd->FieldName), wanted)) continue;
    ref.dataset = k;
    ref.field = f;
    ref.type = static_cast<TExprType>(FieldTypeToExprType(fd->DataType()));
    ref.maxSize = ref.type == TExprType::ttString ? fd->Size : 0;
    return true;
  }
  return false;
}

bool TDataSetScope::ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) {
  if (sets_.empty()) return false;
  if (table.empty()) return Find(0, field, ref);
  for (int k = 0; k < Count(); ++k) {
    const Entry& e = sets_[k];
    if ((!e.name.empty() && WideSameText(Utf8ToWide(e.name), Utf8ToWide(table))) ||
        (!e.alias.empty() && WideSameText(Utf8ToWide(e.alias), Utf8ToWide(table))))
      return Find(k, field, ref);
  }
  std::string whole(table);
  whole += '.';
  whole += field;
  return Find(0, whole, ref);
}

TExprValue TDataSetScope::FieldValue(const TExprFieldRef& ref) {
  const Entry& e = sets_[ref.dataset];
  if (e.nullRow) return TExprValue::Null(ref.type);
  return FieldToExprValue(*e.dataSet->Fields()[ref.field], ref.type);
}

TExprValue FieldToExprValue(const TField& field, TExprType type) {
  // The record's value in place when the dataset keeps one, so a text is converted without
  // another copy of the variant.
  const Variant* in = field.ValueRef();
  Variant copy;
  if (!in) {
    copy = field.Value();
    in = &copy;
  }
  const Variant& v = *in;
  if (v.IsNull() || v.IsEmpty()) return TExprValue::Null(type);
  switch (type) {
    case TExprType::ttInteger: return TExprValue::Int(v.AsInt64());
    case TExprType::ttFloat: return TExprValue::Float(v.AsDouble());
    case TExprType::ttBoolean: return TExprValue::Bool(v.AsBoolean());
    case TExprType::ttString: return TExprValue::Str(WideToUtf8(field.AsWideString()));
  }
  return TExprValue::Null(type);
}

}  // namespace dozo::sqlengine
