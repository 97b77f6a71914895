#include "xqOptimize.h"

#include "RtlStrings.h"
#include "xqMiscel.h"
#include "xqQuery.h"

namespace dozo::sqlengine {

namespace {

// A reference's name without its table.
std::string Unqualified(const std::string& name) {
  bool bracket = false;
  for (size_t k = 0; k < name.size(); ++k) {
    if (name[k] == '[') bracket = true;
    if (name[k] == ']') bracket = false;
    if (name[k] == '.' && !bracket) return name.substr(k + 1);
  }
  return name;
}

// Whether a comparison of the field stands in the WHERE at its top (alone or as an AND
// operand): a comparison under OR or NOT says nothing about which records can qualify.
bool TopLevelComparisonOf(const TExpression& e, int node, const std::string& field) {
  const TExprNode& n = e.Nodes()[static_cast<size_t>(node)];
  if (n.kind == TExprNodeKind::Chain && n.ops[0] == TExprOp::And) {
    for (int k : n.kids)
      if (TopLevelComparisonOf(e, k, field)) return true;
    return false;
  }
  if (n.kind != TExprNodeKind::Compare) return false;
  for (int k : n.kids) {
    const TExprNode& kid = e.Nodes()[static_cast<size_t>(k)];
    if (kid.kind == TExprNodeKind::Field &&
        WideSameText(Utf8ToWide(StripBrackets(Unqualified(kid.field.name))), Utf8ToWide(StripBrackets(Unqualified(field)))))
      return true;
  }
  return false;
}

bool HasKind(const TExpression& e, TExprNodeKind kind) {
  for (const TExprNode& n : e.Nodes())
    if (n.kind == kind) return true;
  return false;
}

// A bound as the host reads it: a parameter's value as text (a "." decimal point, dates as day
// numbers), anything else as written.
std::string BoundText(TCustomxQuery& query, const std::string& bound) {
  if (bound.size() < 2 || bound[0] != ':') return bound;
  const TParam* p = query.Params().FindParam(bound.substr(1));
  if (!p) throw ExQueryError("Parameter '" + bound.substr(1) + "' not found");
  const Variant& v = p->Value;
  if (v.IsNull() || v.IsEmpty()) return {};
  switch (v.VarType() & varTypeMask) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return std::to_string(v.AsInt64());
    case varSingle: case varDouble: case varCurrency: case varDate: return FloatToText(v.AsDouble());
    case varBoolean: return v.AsBoolean() ? "True" : "False";
    default: return WideToUtf8(v.AsWideString());
  }
}

}  // namespace

std::string StripMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\x01') {
      out += text[k];
      continue;
    }
    const size_t end = text.find('\x02', k + 1);
    if (end == std::string::npos) {
      out.append(text, k + 1, std::string::npos);
      break;
    }
    out += Unqualified(text.substr(k + 1, end - k - 1));
    k = end;
  }
  return out;
}

bool TxqWhereOptimizer::Begin() {
  begun_ = true;
  auto* xq = dynamic_cast<TxQuery*>(&query_);
  const TExpression* where = a_.WhereResolver ? a_.WhereResolver->Expression() : nullptr;
  bool handled = false;
  // The filter: one table, no subquery and no parameter (the host's filter knows neither).
  if (xq && query_.WhereOptimizeMethod == omSetFilter && xq->OnSetFilter && where && single_ &&
      a_.SubQueryList.empty() && !HasKind(*where, TExprNodeKind::Placeholder) &&
      !HasKind(*where, TExprNodeKind::Param)) {
    a_.WhereFilterStr = StripMarkers(a_.WhereStr);
    xq->OnSetFilter(&query_, def_, a_.WhereFilterStr, false, handled);
    if (handled) {
      filtered_ = true;
      a_.WhereOptimizeList.Clear();
      a_.WhereStr.clear();
      a_.WhereResolver.reset();
    }
  }
  if (!a_.UserRange.StartValues.empty() && query_.OnSetUserRange) {
    query_.OnSetUserRange(&query_, def_, a_.UserRange.UsingIndex, a_.UserRange.ForFields, a_.UserRange.StartValues,
                          a_.UserRange.EndValues);
    userRange_ = true;
  }
  if (xq && query_.WhereOptimizeMethod == omSetRange && a_.JoinList.Count() == 0 && single_) {
    bool inUse = false;
    if (a_.WhereOptimizeList.Count() > 0 && xq->OnIndexNeededFor && xq->OnSetRange) {
      if (a_.WhereOptimizeList.Count() > 1) a_.WhereOptimizeList.Clear();
      if (a_.WhereOptimizeList.Count() == 1) {
        TWhereOptimizeItem& item = a_.WhereOptimizeList.Items(0);
        item.DataSet = def_;
        const std::string field = StripMarkers(item.FieldNames);
        item.CanOptimize = where && TopLevelComparisonOf(*where, where->Root(), field) &&
                           item.RangeStart.find("(Subquery") == std::string::npos &&
                           item.RangeEnd.find("(Subquery") == std::string::npos;
        if (item.CanOptimize) {
          bool accept = true;
          xq->OnIndexNeededFor(&query_, def_, field, false, false, accept);
          item.CanOptimize = accept;
          inUse = accept;
        }
      }
    } else if (a_.OrderByList.Count() > 0 && xq->OnIndexNeededFor) {
      std::string names;
      bool ascending = true;
      for (int k = 0; k < a_.OrderByList.Count(); ++k) {
        const TOrderByItem& o = a_.OrderByList.Items(k);
        if (o.Desc) ascending = false;
        std::string alias = o.Alias;
        if (o.ColIndex >= 0 && o.ColIndex < a_.ColumnList.Count()) alias = a_.ColumnList.Items(o.ColIndex).AsAlias;
        if (k) names += ';';
        names += StripMarkers(alias);
      }
      if (ascending) {
        bool accept = false;
        xq->OnIndexNeededFor(&query_, def_, names, true, false, accept);
        if (accept) {
          a_.WhereOptimizeList.Clear();
          a_.OrderByList.Clear();
        }
      }
    }
    if (inUse) {
      TWhereOptimizeItem& item = a_.WhereOptimizeList.Items(0);
      const std::string field = StripMarkers(item.FieldNames);
      bool accept = true;
      xq->OnIndexNeededFor(&query_, def_, field, true, false, accept);
      item.CanOptimize = accept;
      if (accept) {
        xq->OnSetRange(&query_, item.RelOperator, def_, field, BoundText(query_, item.RangeStart),
                       BoundText(query_, item.RangeEnd), false);
        ranged_ = true;
        rangeDataSet_ = def_;
      }
    }
  }
  return handled;
}

void TxqWhereOptimizer::End() {
  if (!begun_) return;
  begun_ = false;
  auto* xq = dynamic_cast<TxQuery*>(&query_);
  if (filtered_ && xq && xq->OnCancelFilter) xq->OnCancelFilter(&query_, def_, false);
  if (userRange_ && query_.OnCancelUserRange) query_.OnCancelUserRange(&query_, def_);
  if (ranged_ && xq && xq->OnCancelRange) xq->OnCancelRange(&query_, rangeDataSet_, false);
  filtered_ = userRange_ = ranged_ = false;
}

TxqWhereOptimizer::~TxqWhereOptimizer() {
  try {
    End();
  } catch (...) {
    // A failing cancel handler must not replace the statement's own error.
  }
}

}  // namespace dozo::sqlengine
