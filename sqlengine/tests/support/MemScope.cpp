#include "MemScope.h"

#include "RtlStrUtils.h"

namespace dozo::sqlengine::test {

bool MemScope::ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) {
  for (size_t t = 0; t < tables.size(); ++t) {
    const MemTable& mt = tables[t];
    if (table.empty() ? t != 0 : !(SameText(mt.name, table) || (!mt.alias.empty() && SameText(mt.alias, table))))
      continue;
    for (size_t c = 0; c < mt.columns.size(); ++c) {
      if (SameText(mt.columns[c].name, field)) {
        ref.dataset = static_cast<int>(t);
        ref.field = static_cast<int>(c);
        ref.type = mt.columns[c].type;
        ref.maxSize = mt.columns[c].maxSize;
        return true;
      }
    }
  }
  return false;
}

TExprValue MemScope::FieldValue(const TExprFieldRef& ref) {
  const MemTable& t = tables[ref.dataset];
  if (t.nullRow) return TExprValue::Null(ref.type);
  return t.rows[t.current][ref.field];
}

bool MemScope::ResolveParam(std::string_view name, TExprType& type) {
  auto it = params.find(std::string(name));
  if (it == params.end()) return false;
  type = it->second.type;
  return true;
}

TExprValue MemScope::ParamValue(std::string_view name) { return params.at(std::string(name)); }

bool MemScope::ResolvePlaceholder(bool aggregate, int n, TExprType& type) {
  auto it = placeholders.find({aggregate, n});
  if (it == placeholders.end()) return false;
  type = it->second.type;
  return true;
}

TExprValue MemScope::PlaceholderValue(bool aggregate, int n) { return placeholders.at({aggregate, n}); }

void MemScope::ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) {
  const MemTable& t = tables[ref.dataset];
  using Kind = TExprColumn::Kind;
  const Kind kind = ref.type == TExprType::ttInteger ? Kind::Int
                    : ref.type == TExprType::ttFloat ? Kind::Float
                    : ref.type == TExprType::ttBoolean ? Kind::Bool
                    : textViews                        ? Kind::Text
                                                       : Kind::Generic;
  out.Reset(kind, count);
  for (int r = 0; r < count; ++r) {
    const TExprValue& v = t.rows[first + r][ref.field];
    switch (kind) {
      case Kind::Int: out.null[r] = v.null; out.i[r] = v.i; break;
      case Kind::Float: out.null[r] = v.null; out.f[r] = v.f; break;
      case Kind::Bool: out.null[r] = v.null; out.b[r] = v.b; break;
      case Kind::Text: out.null[r] = v.null; out.s[r] = v.s; break;
      case Kind::Generic: out.g[r] = v; break;
    }
  }
}

}  // namespace dozo::sqlengine::test
