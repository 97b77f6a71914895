// The wrapper's layout filters: column filters as function trees, the older condition form, and
// the grid's predefined filters (small records of values and operator numbers).
#include <array>
#include <exception>

#include "OB_Filter.h"
#include "OB_FunctionStrings.h"
#include "OB_Wrapper.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "SRF_Types.h"
#include "qelAlert.h"

namespace dozo {
namespace {

// Joins the items pairwise so that a list of thousands stays a shallow tree (depth log2 n): a
// deep chain would pass the readers' nesting limits and be lost on reload.
TobFunctionPtr JoinBalanced(std::vector<TobFunctionPtr>& items, size_t first, size_t count, bool useOr) {
  if (count == 1) return std::move(items[first]);
  const size_t half = count / 2;
  TobFunctionPtr left = JoinBalanced(items, first, half, useOr);
  TobFunctionPtr right = JoinBalanced(items, first + half, count - half, useOr);
  if (useOr) return std::make_unique<TobOr>(std::move(left), std::move(right));
  return std::make_unique<TobAnd>(std::move(left), std::move(right));
}

TobFunctionPtr JoinAll(std::vector<TobFunctionPtr>& items, bool useOr) {
  return items.empty() ? nullptr : JoinBalanced(items, 0, items.size(), useOr);
}

template <class T>
TobFunctionPtr Binary(TobFunctionPtr a, TobFunctionPtr b) {
  return std::make_unique<T>(std::move(a), std::move(b));
}

template <class T>
TobFunctionPtr Unary(TobFunctionPtr a) {
  return std::make_unique<T>(std::move(a));
}

TobFunctionPtr Like(TobFunctionPtr text, const WideString& pattern, bool caseSensitive) {
  return std::make_unique<TobLike>(std::move(text), std::make_unique<TobWideStringConst>(pattern), caseSensitive);
}

bool IsTextColumn(const TobgColumn& column) {
  switch (column.GetTypeClass() & DozoTypeMask) {
    case dzString:
    case dzWideString:
    case dzMvString:
    case dzMvWideString:
    case dzMvUtf8:
      return true;
    default:
      return false;
  }
}

TobFunctionPtr CellOf(TobgColumn& column, bool asText) {
  TobFunctionPtr cell = column.CreateCellFunction(asText);
  if (!cell) throw Exception(u"The column " + AnsiToWide(column.FieldName) + u" has no cell reference");
  return cell;
}

int32_t IntOf(const WideString& text, int32_t fallback) {
  return StrToIntDef(std::u16string_view(Trim(text)), fallback);
}

WideString Attr(TXmlNode e, const char16_t* name, const char16_t* fallback) {
  WideString v;
  return e.TryGetAttribute(name, v) ? v : WideString(fallback);
}

// One predefined condition for one item and operator; nullptr for an operator that gives none.
TobFunctionPtr PredefinedCondition(TobgColumn& column, const WideString& v, int32_t op) {
  if (!v.empty() && op != 8 && op != 9) {
    const bool text = IsTextColumn(column);
    auto value = [&] { return TobFunctionPtr(std::make_unique<TobWideStringConst>(v)); };
    switch (op) {
      case 0:
        return text ? Like(CellOf(column, true), v, true) : Binary<TobEqual>(CellOf(column, false), value());
      case 1:
        return text ? Unary<TobNot>(Like(CellOf(column, true), v, true))
                    : Binary<TobNotEqual>(CellOf(column, false), value());
      case 2: return Like(CellOf(column, true), v, false);
      case 3: return Unary<TobNot>(Like(CellOf(column, true), v, false));
      case 4: return Binary<TobGreater>(CellOf(column, false), value());
      case 5: return Binary<TobGreaterOrEqual>(CellOf(column, false), value());
      case 6: return Binary<TobLess>(CellOf(column, false), value());
      case 7: return Binary<TobLessOrEqual>(CellOf(column, false), value());
      default: return nullptr;
    }
  }
  if (op == 8) return Unary<TobIsBlank>(CellOf(column, false));
  if (op == 9) return Unary<TobIsNotBlank>(CellOf(column, false));
  return nullptr;
}

// The conditions of one comma-separated list, joined with OR.
TobFunctionPtr Conditions(TobgColumn& column, const WideString& list, int32_t op) {
  std::vector<TobFunctionPtr> items;
  WideString rest = Trim(list);
  if (rest.empty()) {
    if (auto c = PredefinedCondition(column, WideString(), op)) items.push_back(std::move(c));
  }
  while (!rest.empty()) {
    const size_t comma = rest.find(u',');
    const WideString item = Trim(rest.substr(0, comma));
    rest = comma == WideString::npos ? WideString() : Trim(rest.substr(comma + 1));
    if (item.empty()) continue;
    if (auto c = PredefinedCondition(column, item, op)) items.push_back(std::move(c));
  }
  return JoinAll(items, true);
}

WideString EscapeAttribute(const WideString& value) {
  WideString out;
  out.reserve(value.size());
  for (char16_t c : value) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr const char16_t* kPredefinedNames[8] = {u"Name", u"Column", u"Val1", u"Val2", u"Index1", u"Index2", u"Index3", u"Check"};
constexpr const char16_t* kPredefinedDefaults[8] = {u"", u"", u"", u"", u"-1", u"-1", u"0", u"0"};

std::array<WideString, 8> ReadPredefined(TXmlNode e) {
  std::array<WideString, 8> v;
  for (size_t i = 0; i < 8; ++i) v[i] = Attr(e, kPredefinedNames[i], kPredefinedDefaults[i]);
  return v;
}

}  // namespace

WideString BuildPredefinedFilter(const WideString& name, const WideString& column, const WideString& val1,
                                 const WideString& val2, const WideString& index1, const WideString& index2,
                                 const WideString& index3, const WideString& check) {
  const WideString* values[8] = {&name, &column, &val1, &val2, &index1, &index2, &index3, &check};
  WideString s = u"<FILTER";
  for (size_t i = 0; i < 8; ++i)
    s.append(u" ").append(kPredefinedNames[i]).append(u"=\"").append(EscapeAttribute(*values[i])).append(u"\"");
  return s + u"/>";
}

void TobgWrapper::SaveXMLFilters(TXmlNode layout, const WideString& prefix) {
  SaveXMLPredefinedFilters(layout, prefix);
  TXmlNode e = layout.FindChildElement(prefix + u"FILTERS");
  if (!e) e = layout.AppendElement(prefix + u"FILTERS");
  for (TXmlNode f : e.FindChildElements(prefix + u"FILTER")) e.RemoveChild(f);
  if (!DBGrid()) return;  // the pivot wrappers write their own fields' filters
  for (int32_t i = 0; i < Grid->Cols.Count(); ++i) {
    auto* column = dynamic_cast<TobgColumn*>(Grid->Cols[i]);
    if (!column || !column->IsFiltered()) continue;
    if (ContainsMasterReference && ContainsMasterReference(*column->Filter->Func)) continue;
    WriteFilter(e, LayoutFieldName(*column), column->Filter->Func.get(), prefix);
  }
}

void TobgWrapper::WriteFilter(TXmlNode element, const WideString& name, const TobFunction* filter,
                              const WideString& prefix) {
  TXmlNode f = element.AppendElement(prefix + u"FILTER");
  f.SetAttribute(u"Name", name);
  CreateFuncSaver()->SaveFunction(f, filter);
}

void TobgWrapper::LoadXMLFilters(TXmlNode element, const WideString& prefix) {
  TGridUpdateBracket update(Grid);
  Grid->ClearAllFilters();
  for (int32_t i = 0; i < Grid->Cols.Count(); ++i)
    if (auto* column = dynamic_cast<TobgColumn*>(Grid->Cols[i])) column->ClearFilter();
  std::unique_ptr<TobFuncLoader> loader = CreateFuncLoader();
  for (TXmlNode f : element.FindChildElements(prefix + u"FILTER")) {
    try {
      const WideString name = Attr(f, u"Name", u"");
      if (name.empty()) continue;
      TobFunctionPtr function;
      try {
        function = loader->LoadFunction(f);
      } catch (const std::exception&) {
        function = nullptr;  // an unreadable tree may still be the older condition form
      }
      TobgColumn* column = FindLayoutColumn(name);
      if (!function && column) {
        try {
          function = ConditionsToFilter(*column, f, prefix);
        } catch (const std::exception&) {
          function = nullptr;
        }
      }
      if (function && column && column->Filter) column->Filter->SetFunction(std::move(function));
    } catch (const std::exception& e) {
      const WideString why = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message()
                                                                : Utf8ToWide(e.what());
      Alert(EAlertWarning(why), nullptr, "TobgWrapper.LoadXMLFilters");
    }
  }
}

bool TobgWrapper::LoadXMLFiltersFrom(const WideString& childName, TXmlNode layout, const WideString& prefix) {
  TXmlNode e = layout.FindChildElement(childName);
  if (!e) return false;
  LoadXMLFilters(e, prefix);
  return true;
}

TobFunctionPtr TobgWrapper::ConditionsToFilter(TobgColumn& column, TXmlNode filter, const WideString& prefix) {
  const bool useOr = IntOf(Attr(filter, u"junction", u"0"), 0) != 0;
  TXmlNode list = filter.FindChildElement(prefix + u"CONDITIONS");
  if (!list) return nullptr;
  std::vector<TobFunctionPtr> items;
  const bool textColumn = IsTextColumn(column);
  for (TXmlNode c : list.FindChildElements(prefix + u"CONDITION")) {
    const int32_t sign = IntOf(Attr(c, u"sign", u"0"), 0);
    const WideString value = Attr(c, u"val", u"0");
    const int32_t attrib = IntOf(Attr(c, u"attrib", u"0"), 0);
    const bool exact = (attrib & 2) != 0;
    TobFunctionPtr node;
    if (sign == 0 || (sign >= 2 && sign <= 5)) {
      TobFunctionPtr cell, constant;
      if (!exact && textColumn) {
        cell = Unary<TobWideUpper>(CellOf(column, true));
        constant = Unary<TobWideUpper>(std::make_unique<TobWideStringConst>(value));
      } else {
        cell = CellOf(column, false);
        constant = std::make_unique<TobWideStringConst>(value);
      }
      switch (sign) {
        case 0: node = Binary<TobEqual>(std::move(cell), std::move(constant)); break;
        case 2: node = Binary<TobGreater>(std::move(cell), std::move(constant)); break;
        case 3: node = Binary<TobGreaterOrEqual>(std::move(cell), std::move(constant)); break;
        case 4: node = Binary<TobLess>(std::move(cell), std::move(constant)); break;
        default: node = Binary<TobLessOrEqual>(std::move(cell), std::move(constant)); break;
      }
    } else if (sign == 1) {
      node = Like(CellOf(column, true), value, exact);
    } else if (sign == 6) {
      node = Unary<TobIsBlank>(CellOf(column, false));
    } else {
      node = std::make_unique<TobBooleanConst>(true);
    }
    if (attrib & 1) node = Unary<TobNot>(std::move(node));
    items.push_back(std::move(node));
  }
  return JoinAll(items, useOr);
}

void TobgWrapper::SaveXMLPredefinedFilters(TXmlNode layout, const WideString& prefix) {
  for (TXmlNode e : layout.FindChildElements(prefix + u"PREDEFINEDFILTERS")) layout.RemoveChild(e);
  if (Grid->PredefinedFilters.empty()) return;
  TXmlNode list = layout.AppendElement(prefix + u"PREDEFINEDFILTERS");
  for (const WideString& text : Grid->PredefinedFilters) {
    TXmlDocument doc;
    doc.LoadFromUtf8(WideToUtf8(text));
    TXmlNode target = list.AppendElement(prefix + u"FILTER");
    for (TXmlNode f : doc.Root().GetElementsByTagName(u"FILTER")) {
      const std::array<WideString, 8> v = ReadPredefined(f);
      for (size_t i = 0; i < 8; ++i) target.SetAttribute(kPredefinedNames[i], v[i]);
    }
  }
}

void TobgWrapper::LoadXMLPredefinedFilters(TXmlNode element, const WideString& prefix) {
  for (TXmlNode f : element.FindChildElements(prefix + u"FILTER")) {
    const std::array<WideString, 8> v = ReadPredefined(f);
    Grid->PredefinedFilters.push_back(BuildPredefinedFilter(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
  }
}

void TobgWrapper::ApplyPredefinedFilter(TobgColumn& column, const WideString& val1, const WideString& /*check*/,
                                        const WideString& index3, const WideString& index2,
                                        const WideString& index1, const WideString& val2) {
  column.ClearFilter();
  TobFunctionPtr first = Conditions(column, val1, IntOf(index1, -1));
  TobFunctionPtr second = Conditions(column, val2, IntOf(index2, -1) - 1);
  TobFunctionPtr result;
  if (first && second) {
    result = IntOf(index3, 0) != 0 ? Binary<TobOr>(std::move(first), std::move(second))
                                    : Binary<TobAnd>(std::move(first), std::move(second));
  } else {
    // A missing first condition leaves the second alone; both missing clear the filter.
    result = first ? std::move(first) : std::move(second);
  }
  if (result && column.Filter) column.Filter->SetFunction(std::move(result));
}

}  // namespace dozo
