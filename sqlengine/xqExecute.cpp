#include "xqExecute.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "RtlCollation.h"
#include "RtlStrings.h"
#include "xqLexer.h"
#include "xqOptimize.h"
#include "xqPrepare.h"
#include "xqQuery.h"

namespace dozo::sqlengine {

namespace {

// A key that is equal for two values when "=" finds them equal (strings by collation without
// case, numbers as floats); false for NULL.
bool ValueKey(const TExprValue& v, std::string& key) {
  if (v.null) {
    key += 'n';
    return false;
  }
  switch (v.type) {
    case TExprType::ttString: {
      std::vector<uint8_t> k;
      CollateSortKeyW(Utf8ToWide(v.s), true, k);
      key += 's';
      const uint32_t n = static_cast<uint32_t>(k.size());
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      key.append(reinterpret_cast<const char*>(k.data()), k.size());
      return true;
    }
    case TExprType::ttBoolean: key += v.b ? "b1" : "b0"; return true;
    case TExprType::ttInteger:
    case TExprType::ttFloat: {
      double d = exprops::ToFloat(v);
      if (std::isnan(d) || d == 0) d = 0;
      key += 'f';
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      return true;
    }
  }
  return false;
}

TxqDataType ResultType(TExprType t) {
  switch (t) {
    case TExprType::ttString: return dtString;
    case TExprType::ttFloat: return dtFloat;
    case TExprType::ttInteger: return dtInteger;
    case TExprType::ttBoolean: return dtBoolean;
  }
  return dtString;
}

void WriteValue(TxqField& f, const TExprValue& v) {
  if (v.null) {
    f.SetNull();
    return;
  }
  switch (f.DataType()) {
    case dtString: f.SetAsString(exprops::ToString(v)); break;
    case dtFloat: f.SetAsFloat(exprops::ToFloat(v)); break;
    case dtInteger: f.SetAsInteger(exprops::ToInteger(v)); break;
    case dtBoolean: f.SetAsBoolean(exprops::ToBoolean(v)); break;
  }
}

// The datasets a statement reads come back where they were, also when the statement fails.
class TDataSetGuard {
 public:
  TDataSetGuard(TCustomxQuery& query) : query_(query) {}
  void Keep(TDataSet* ds) {
    for (const Saved& s : saved_)
      if (s.ds == ds) return;
    Saved s{ds, {}, false, {}, {}};
    if (ds->Active() && !ds->Eof()) s.bookmark = ds->GetBookmark();
    if (query_.AutoDisableControls) {
      ds->DisableControls();
      s.disabled = true;
    }
    if (!query_.ActiveDataSetEvents) {
      // Moving through the records must not run the application's scroll handlers.
      s.before = std::move(ds->BeforeScroll);
      s.after = std::move(ds->AfterScroll);
      ds->BeforeScroll = nullptr;
      ds->AfterScroll = nullptr;
    }
    saved_.push_back(std::move(s));
  }
  ~TDataSetGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      try {
        if (!it->bookmark.empty() && it->ds->Active()) it->ds->GotoBookmark(it->bookmark);
      } catch (...) {
        // The record may be gone; the dataset stays where it is.
      }
      if (!query_.ActiveDataSetEvents) {
        it->ds->BeforeScroll = std::move(it->before);
        it->ds->AfterScroll = std::move(it->after);
      }
      if (it->disabled) it->ds->EnableControls();
    }
  }

 private:
  struct Saved {
    TDataSet* ds;
    TBookmark bookmark;
    bool disabled;
    TDataSetNotifyEvent before, after;
  };
  TCustomxQuery& query_;
  std::vector<Saved> saved_;
};

struct TSubResult {
  bool ready = false;
  TExprType type = TExprType::ttString;
  int maxSize = 0;
  std::vector<TExprValue> values;
};

class TExecutor : public IJoinHost {
 public:
  TExecutor(TCustomxQuery& query, TSqlAnalizer& analizer, TDataSetGuard& guard)
      : query_(query), a_(analizer), guard_(guard), scope_(query) {}

  using TSink = std::function<void(const std::vector<TExprValue>& row)>;

  void Prepare();
  void Run(const TSink& sink);
  int ColumnCount() const { return a_.ColumnList.Count(); }
  TExprType ColumnType(int c) const { return a_.ColumnList.Items(c).Resolver->Expression()->GetExprType(); }
  int ColumnMaxString(int c) const { return a_.ColumnList.Items(c).Resolver->Expression()->GetMaxString(); }
  TField* ColumnSource(int c) const {
    const TExprParser& p = *a_.ColumnList.Items(c).Resolver;
    return p.IsSingleField() && !p.Fields().empty() ? scope_.SourceField(p.Fields()[0]) : nullptr;
  }
  TxqScope& Scope() override { return scope_; }
  TDataSet* FirstDataSet() const { return scope_.Tables.empty() ? nullptr : scope_.Tables[0].DataSet; }
  int64_t FirstBookmark() const {
    const TxqTable& t = scope_.Tables[0];
    return t.NullRowOnly ? 0 : t.Bookmarks[static_cast<size_t>(t.Current)];
  }
  bool Stopped() override { return stop_; }
  void Stop() { stop_ = true; }

  // IJoinHost
  int RecordCount(int table) override { return scope_.Tables[static_cast<size_t>(table)].RecordCount(); }
  void GoToRecord(int table, int record) override { scope_.Tables[static_cast<size_t>(table)].Current = record; }
  void SetNullRow(int table, bool isNull) override { scope_.Tables[static_cast<size_t>(table)].NullRow = isNull; }
  bool AcceptRow() override;
  void AddThisRecord() override;

 private:
  std::unique_ptr<TExprParser> NewParser();
  TSubResult& Subquery(int column, int n);
  TExprValue EvalWhere(const TExpression& e, int node);
  void DeriveJoins();
  void WalkDerived(size_t k);

  TCustomxQuery& query_;
  TSqlAnalizer& a_;
  TDataSetGuard& guard_;
  TxqScope scope_;
  const TSink* sink_ = nullptr;
  int currentColumn_ = -1;  // the column whose placeholders are being read; -1 the WHERE's
  std::map<std::pair<int, int>, TSubResult> subqueries_;
  bool stop_ = false;
  int rows_ = 0;
  int64_t tried_ = 0;
  std::unordered_set<std::string> distinct_;
  // Joins taken from the WHERE's equalities between tables: per table after the first, its key
  // fields, the earlier tables' fields they equal, and its records by key.
  struct TDerived {
    std::vector<TExprFieldRef> own, earlier;
    std::unordered_map<std::string, std::vector<int>> index;
  };
  std::vector<TDerived> derived_;
  std::unique_ptr<TxqWhereOptimizer> optimizer_;
};

std::unique_ptr<TExprParser> TExecutor::NewParser() {
  auto p = std::make_unique<TExprParser>(&scope_);
  if (query_.OnUDFCheck) {
    TCustomxQuery* q = &query_;
    p->OnUDFCheck = [q](const std::string& name, const std::vector<TExprType>& args, TExprType& result,
                        int& maxString) {
      TParameterList params;
      for (TExprType t : args) params.push_back(TExprValue::Null(t));
      bool accept = false;
      q->OnUDFCheck(q, name, params, result, maxString, accept);
      return accept;
    };
  }
  if (query_.OnUDFSolve) {
    TCustomxQuery* q = &query_;
    p->OnUDFSolve = [q](const std::string& name, const TParameterList& args) {
      Variant v;
      q->OnUDFSolve(q, name, args, v);
      return VariantToExprValue(v, VariantExprType(v, ftUnknown));
    };
  }
  return p;
}

TSubResult& TExecutor::Subquery(int column, int n) {
  TSubResult& r = subqueries_[{column, n}];
  if (r.ready) return r;
  std::vector<std::shared_ptr<TSqlAnalizer>>& list =
      column >= 0 ? a_.ColumnList.Items(column).SubqueryList : a_.SubQueryList;
  if (n < 0 || n >= static_cast<int>(list.size()) || !list[static_cast<size_t>(n)])
    throw ExQueryError("Subquery " + std::to_string(n) + " not found");
  TExecutor sub(query_, *list[static_cast<size_t>(n)], guard_);
  sub.Prepare();
  if (sub.ColumnCount() < 1) throw ExQueryError("A subquery must give one column");
  r.type = sub.ColumnType(0);
  r.maxSize = sub.ColumnMaxString(0);
  // A column subquery is one value: its first row.
  const bool scalar = column >= 0;
  TSink collect = [&r, &sub, scalar](const std::vector<TExprValue>& row) {
    r.values.push_back(row[0]);
    if (scalar) sub.Stop();
  };
  sub.Run(collect);
  r.ready = true;
  return r;
}

void TExecutor::Prepare() {
  if (a_.Statement != stSelect || a_.UnionAnalizer) throw ExQueryError("UNION is not supported yet");
  if (a_.GroupByList.Count() > 0 || a_.HavingCol >= 0) throw ExQueryError("GROUP BY is not supported yet");
  if (!a_.PivotStr.empty() || a_.TransformColumnList.Count() > 0) throw ExQueryError("TRANSFORM is not supported yet");
  if (!a_.IntoTable.empty()) throw ExQueryError("INTO is not supported yet");
  if (a_.TableList.Count() == 0) throw ExQueryError("No tables in the statement");
  PrepareTables(query_, a_, scope_, [this](TDataSet* ds) { guard_.Keep(ds); });
  ExpandSelectAll(a_, scope_);
  scope_.OnResolveSubquery = [this](int n, TExprType& type) {
    TSubResult& r = Subquery(currentColumn_, n);
    type = r.type;
    return true;
  };
  scope_.OnSubqueryValue = [this](int n) {
    TSubResult& r = Subquery(currentColumn_, n);
    return r.values.empty() ? TExprValue::Null(r.type) : r.values.front();
  };
  for (int c = 0; c < a_.ColumnList.Count(); ++c) {
    TColumnItem& col = a_.ColumnList.Items(c);
    if (col.AggregateList && col.AggregateList->Count() > 0) throw ExQueryError("Aggregate functions are not supported yet");
    currentColumn_ = c;
    col.Resolver = NewParser();
    col.Resolver->ParseExpression(col.ColumnExpr);
  }
  currentColumn_ = -1;
  if (!a_.WhereStr.empty()) {
    a_.WhereStr = ResolveNames(a_.WhereStr, a_.ColumnList);
    a_.WhereResolver = NewParser();
    a_.WhereResolver->ParseExpression(a_.WhereStr);
    if (a_.WhereResolver->Expression()->GetExprType() != TExprType::ttBoolean)
      throw ExQueryError("Expresion is not of boolean type !");
  }
  optimizer_ = std::make_unique<TxqWhereOptimizer>(query_, a_, scope_.Tables[0].DataSet, scope_.Tables.size() == 1);
  optimizer_->Begin();
  if (a_.OrderByList.Count() > 0) throw ExQueryError("ORDER BY is not supported yet");
  for (TxqTable& t : scope_.Tables) ReadRecords(t);
  if (a_.JoinList.Count() > 0) {
    if (a_.JoinList.Count() + 1 != static_cast<int>(scope_.Tables.size()))
      throw ExQueryError("More than one table but no JOINing defined");
    a_.JoinList.PrepareJoins(*this);
  } else if (scope_.Tables.size() > 1) {
    DeriveJoins();
  }
}

void TExecutor::DeriveJoins() {
  derived_.assign(scope_.Tables.size(), {});
  // Only top-level AND conjuncts join: an equality under OR or NOT is an ordinary condition.
  if (a_.WhereResolver) {
    const TExpression& e = *a_.WhereResolver->Expression();
    const auto& nodes = e.Nodes();
    std::vector<int> conjuncts;
    const TExprNode& root = nodes[static_cast<size_t>(e.Root())];
    if (root.kind == TExprNodeKind::Chain && root.ops[0] == TExprOp::And) {
      conjuncts = root.kids;
    } else {
      conjuncts.push_back(e.Root());
    }
    for (int c : conjuncts) {
      const TExprNode& n = nodes[static_cast<size_t>(c)];
      if (n.kind != TExprNodeKind::Compare || n.ops[0] != TExprOp::Eq) continue;
      const TExprNode& l = nodes[static_cast<size_t>(n.kids[0])];
      const TExprNode& r = nodes[static_cast<size_t>(n.kids[1])];
      if (l.kind != TExprNodeKind::Field || r.kind != TExprNodeKind::Field) continue;
      if (l.field.dataset == r.field.dataset) continue;
      const bool leftLater = l.field.dataset > r.field.dataset;
      const TExprFieldRef& later = leftLater ? l.field : r.field;
      const TExprFieldRef& earlier = leftLater ? r.field : l.field;
      derived_[static_cast<size_t>(later.dataset)].own.push_back(later);
      derived_[static_cast<size_t>(later.dataset)].earlier.push_back(earlier);
    }
  }
  for (size_t k = 1; k < derived_.size(); ++k) {
    TDerived& d = derived_[k];
    if (d.own.empty()) throw ExQueryError("More than one table but no JOINing defined");
    TxqTable& t = scope_.Tables[k];
    std::string key;
    for (int r = 0; r < t.RecordCount(); ++r) {
      t.Current = r;
      key.clear();
      bool ok = true;
      for (const TExprFieldRef& f : d.own) ok = ValueKey(scope_.FieldValue(f), key) && ok;
      if (ok) d.index[key].push_back(r);
    }
  }
}

void TExecutor::WalkDerived(size_t k) {
  if (stop_) return;
  if (k == derived_.size()) {
    if (AcceptRow()) AddThisRecord();
    return;
  }
  TDerived& d = derived_[k];
  std::string key;
  bool ok = true;
  for (const TExprFieldRef& f : d.earlier) ok = ValueKey(scope_.FieldValue(f), key) && ok;
  if (!ok) return;
  auto it = d.index.find(key);
  if (it == d.index.end()) return;
  for (int r : it->second) {
    scope_.Tables[k].Current = r;
    WalkDerived(k + 1);
    if (stop_) return;
  }
}

TExprValue TExecutor::EvalWhere(const TExpression& e, int node) {
  const TExprNode& n = e.Nodes()[static_cast<size_t>(node)];
  if (n.kind == TExprNodeKind::Chain && (n.ops[0] == TExprOp::And || n.ops[0] == TExprOp::Or)) {
    TExprValue v = EvalWhere(e, n.kids[0]);
    for (size_t k = 1; k < n.kids.size(); ++k) {
      // A settled value needs no more operands.
      if (!v.null && (n.ops[k - 1] == TExprOp::And ? !v.b : v.b)) continue;
      v = exprops::Logic(n.ops[k - 1], v, EvalWhere(e, n.kids[k]));
    }
    return v;
  }
  if (n.kind == TExprNodeKind::Not) return exprops::NotOf(EvalWhere(e, n.kids[0]));
  if (n.kind == TExprNodeKind::Compare) {
    const auto& nodes = e.Nodes();
    int sub = -1, other = -1;
    TExprOp op = n.ops[0];
    const TExprNode& r = nodes[static_cast<size_t>(n.kids[1])];
    const TExprNode& l = nodes[static_cast<size_t>(n.kids[0])];
    if (r.kind == TExprNodeKind::Placeholder && !r.aggregate) {
      sub = r.number;
      other = n.kids[0];
    } else if (l.kind == TExprNodeKind::Placeholder && !l.aggregate) {
      sub = l.number;
      other = n.kids[1];
      switch (op) {  // the subquery on the left: the same test seen from the other side
        case TExprOp::Lt: op = TExprOp::Gt; break;
        case TExprOp::Gt: op = TExprOp::Lt; break;
        case TExprOp::Le: op = TExprOp::Ge; break;
        case TExprOp::Ge: op = TExprOp::Le; break;
        default: break;
      }
    }
    if (sub >= 0) {
      TSubResult& s = Subquery(-1, sub);
      const bool all = sub < static_cast<int>(a_.SubQueryKindList.size()) && a_.SubQueryKindList[static_cast<size_t>(sub)] == 1;
      const TExprValue x = e.Eval(other);
      bool sawNull = false;
      for (const TExprValue& v : s.values) {
        const TExprValue c = exprops::Compare(op, x, v);
        if (c.null) {
          sawNull = true;
        } else if (c.b != all) {
          return TExprValue::Bool(!all);
        }
      }
      return sawNull ? TExprValue::Null(TExprType::ttBoolean) : TExprValue::Bool(all);
    }
  }
  return e.Eval(node);
}

bool TExecutor::AcceptRow() {
  if (stop_) return false;
  // A join that finds few rows among many combinations can still be cancelled.
  if (++tried_ % 1024 == 0 && query_.OnCancelQuery) {
    bool cancel = false;
    query_.OnCancelQuery(&query_, cancel);
    if (cancel) {
      stop_ = true;
      return false;
    }
  }
  if (!a_.WhereResolver) return true;
  const TExpression& e = *a_.WhereResolver->Expression();
  const TExprValue v = EvalWhere(e, e.Root());
  return !v.null && exprops::ToBoolean(v);
}

void TExecutor::AddThisRecord() {
  if (stop_) return;
  std::vector<TExprValue> row;
  row.reserve(static_cast<size_t>(a_.ColumnList.Count()));
  for (int c = 0; c < a_.ColumnList.Count(); ++c) {
    currentColumn_ = c;
    row.push_back(a_.ColumnList.Items(c).Resolver->Expression()->Evaluate());
  }
  currentColumn_ = -1;
  if (a_.IsDistinct) {
    // Keyed on the columns the user sees.
    std::string key;
    for (int c = 0; c < a_.ColumnList.Count(); ++c)
      if (!a_.ColumnList.Items(c).IsTemporaryCol) ValueKey(row[static_cast<size_t>(c)], key);
    if (!distinct_.insert(key).second) return;
  }
  (*sink_)(row);
  ++rows_;
  if (a_.TopN > 0 && rows_ >= a_.TopN) stop_ = true;
  if (!stop_ && rows_ % 1024 == 0 && query_.OnCancelQuery) {
    bool cancel = false;
    query_.OnCancelQuery(&query_, cancel);
    if (cancel) stop_ = true;
  }
}

void TExecutor::Run(const TSink& sink) {
  sink_ = &sink;
  TxqTable& first = scope_.Tables[0];
  const int n = first.RecordCount();
  const bool top = a_.ParentAnalizer == nullptr;
  if (top && query_.OnProgress) query_.OnProgress(&query_, psXStart, 0, n, 0);
  for (int r = 0; r < n && !stop_; ++r) {
    first.Current = r;
    if (top && query_.OnProgress && n > 1) query_.OnProgress(&query_, psXProgress, 0, 100, r * 100 / (n - 1));
    if (top && query_.OnCancelQuery) {
      bool cancel = false;
      query_.OnCancelQuery(&query_, cancel);
      if (cancel) break;
    }
    if (a_.JoinList.Count() > 0) {
      a_.JoinList.DoJoin(*this);
    } else if (!derived_.empty()) {
      WalkDerived(1);
    } else if (AcceptRow()) {
      AddThisRecord();
    }
  }
  if (top && query_.OnProgress) query_.OnProgress(&query_, psXEnd, 0, n, n);
  sink_ = nullptr;
  optimizer_->End();
}

}  // namespace

std::unique_ptr<TResultSet> ExecuteSelect(TCustomxQuery& query, TSqlAnalizer& analizer) {
  TDataSetGuard guard(query);
  if (query.OnBeforeQuery) query.OnBeforeQuery(&query);
  TExecutor ex(query, analizer, guard);
  ex.Prepare();
  std::unique_ptr<TResultSet> rs;
  if (query.KeepResultInMemory) {
    rs = std::make_unique<TMemResultSet>();
  } else {
    rs = std::make_unique<TFileResultSet>(query.ResultMapSize);
  }
  rs->SourceDataSet = ex.FirstDataSet();
  std::vector<TxqField*> fields;
  for (int c = 0; c < analizer.ColumnList.Count(); ++c) {
    const TColumnItem& col = analizer.ColumnList.Items(c);
    if (col.IsTemporaryCol) {
      fields.push_back(nullptr);
      continue;
    }
    TField* source = ex.ColumnSource(c);
    const TExprType type = ex.ColumnType(c);
    int size = type == TExprType::ttString ? std::max(ex.ColumnMaxString(c), 1) : 0;
    if (source && type == TExprType::ttString && source->Size > size) size = source->Size;
    if (source && source->IsBlob()) size = std::max(size, 1 << 20);
    fields.push_back(rs->AddField(col.AsAlias, col.ColumnExpr, query.UseDisplayLabel, col.CastLen, col.CastType, source,
                                  size, ResultType(type)));
  }
  TExecutor::TSink write = [&](const std::vector<TExprValue>& row) {
    rs->Insert();
    rs->SetSourceBookmark(ex.FirstBookmark());
    for (size_t c = 0; c < row.size(); ++c)
      if (fields[c]) WriteValue(*fields[c], row[c]);
  };
  ex.Run(write);
  if (query.OnAfterQuery) query.OnAfterQuery(&query);
  return rs;
}

void StartupSqlExecution() { SetDefaultStatementRunner(&ExecuteSelect); }

}  // namespace dozo::sqlengine
