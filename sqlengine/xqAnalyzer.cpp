#include "xqAnalyzer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dozo::sqlengine {

TSqlAnalizer::TSqlAnalizer(TSqlAnalizer* parent, IxqQuery* query, bool readsText)
    : ParentAnalizer(parent), Query(query) {
  if (query && readsText) InputStream = query->SQLText();
  Lexer = std::make_unique<TxqLexer>(InputStream);
  if (query) Lexer->DateFormat = query->DateFormat();
  Parser = std::make_unique<TxqParser>(Lexer.get(), readsText ? this : nullptr);
}

TSqlAnalizer::~TSqlAnalizer() { ClearSQL(); }

void TSqlAnalizer::ClearSQL() {
  ColumnList.Clear();
  TableList.Clear();
  OrderByList.Clear();
  GroupByList.Clear();
  JoinList.Clear();
  UpdateColumnList.Clear();
  WhereOptimizeList.Clear();
  CreateTableList.Clear();
  for (auto& sub : SubQueryList)
    if (sub) sub->ClearSQL();
  SubQueryList.clear();
  SubQueryKindList.clear();
}

TSqlAnalizer& TSqlAnalizer::Outermost() {
  TSqlAnalizer* a = this;
  while (a->ParentAnalizer) a = a->ParentAnalizer;
  return *a;
}

void TSqlAnalizer::AddReferencedName(const std::string& name) {
  TSqlAnalizer& top = Outermost();
  if (!top.Query) return;
  auto same = [&name](const std::string& other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](unsigned char x, unsigned char y) {
             return std::tolower(x) == std::tolower(y);
           });
  };
  if (std::any_of(top.referenced_.begin(), top.referenced_.end(), same)) return;
  top.referenced_.push_back(name);
  top.Query->AddReferencedName(name);
}

}  // namespace dozo::sqlengine

namespace dozo::sqlengine {

namespace {

std::string Shown(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == kRefOpen) {
      out += "\\f\"";
    } else if (c == kRefClose) {
      out += '"';
    } else {
      out += c;
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (size_t k = 0; k < list.size(); ++k) {
    if (k) out += " | ";
    out += Shown(list[k]);
  }
  return out;
}

void ModelText(const TSqlAnalizer& a, const std::string& pad, std::string& out) {
  auto line = [&](const std::string& text) {
    out += pad;
    out += text;
    out += '\n';
  };
  auto num = [](long long v) { return std::to_string(v); };
  line("Statement " + num(a.Statement));
  if (a.TopN) line("TopN " + num(a.TopN));
  if (a.TopNPerGroup) line("TopNPerGroup " + num(a.TopNPerGroup));
  if (a.IsDistinct) line("IsDistinct");
  if (a.DoSelectAll) line("DoSelectAll");
  if (!a.TableAllFields.empty()) line("TableAllFields " + Joined(a.TableAllFields));
  if (!a.IntoTable.empty()) line("IntoTable " + a.IntoTable);
  auto columns = [&](const char* title, const TColumnList& list) {
    for (int k = 0; k < list.Count(); ++k) {
      const TColumnItem& c = list.Items(k);
      std::string s = std::string(title) + " " + num(k) + ": " + Shown(c.ColumnExpr) + " AS [" +
                      c.AsAlias + "]";
      if (c.IsAsExplicit) s += " explicit";
      if (c.IsTemporaryCol) s += " temporary";
      if (c.CastType) s += " cast " + num(c.CastType) + "/" + num(c.CastLen);
      line(s);
      for (int g = 0; g < c.AggregateList->Count(); ++g) {
        const TAggregateItem& ag = c.AggregateList->Items(g);
        line("  aggregate " + num(g) + ": kind " + num(ag.Aggregate) + " " +
             Shown(ag.AggregateStr) + (ag.IsDistinctAg ? " distinct" : ""));
      }
      for (size_t q = 0; q < c.SubqueryList.size(); ++q) {
        line("  subquery " + num(static_cast<long long>(q)) + ":");
        if (c.SubqueryList[q]) ModelText(*c.SubqueryList[q], pad + "    ", out);
      }
    }
  };
  columns("Column", a.ColumnList);
  columns("TransformColumn", a.TransformColumnList);
  if (a.HavingCol != -1) line("HavingCol " + num(a.HavingCol));
  for (int k = 0; k < a.TableList.Count(); ++k) {
    const TTableItem& t = a.TableList.Items(k);
    std::string s = "Table " + num(k) + ": " + t.TableName + " alias " + t.Alias;
    if (t.IsFullPath) s += " file";
    if (t.NumSubquery != -1) s += " subquery " + num(t.NumSubquery);
    line(s);
  }
  auto& joins = const_cast<TJOINOnList&>(a.JoinList);
  for (int k = 0; k < joins.Count(); ++k) {
    const TJOINOnItem& j = joins.Items(k);
    line("Join " + num(k) + ": kind " + num(j.JoinKind) + " " + j.JoinExpr + " [" +
         j.LeftRefField + "] [" + j.RightRefField + "]");
  }
  if (!a.WhereStr.empty()) line("Where " + Shown(a.WhereStr));
  static const char* const kOps[] = {"BETWEEN", "GT", "GE", "LT", "LE", "NEQ"};
  for (int k = 0; k < a.WhereOptimizeList.Count(); ++k) {
    const TWhereOptimizeItem& w = a.WhereOptimizeList.Items(k);
    line("WhereOptimize " + num(k) + ": " + Shown(w.FieldNames) + " " +
         kOps[static_cast<int>(w.RelOperator)] + " [" + w.RangeStart + "] [" + w.RangeEnd + "]");
  }
  for (size_t k = 0; k < a.LJoinCandidates.size(); ++k)
    line("JoinCandidate " + Shown(a.LJoinCandidates[k]) + " = " +
         Shown(k < a.RJoinCandidates.size() ? a.RJoinCandidates[k] : std::string()));
  auto order = [&](const char* title, const TOrderByList& list) {
    for (int k = 0; k < list.Count(); ++k) {
      const TOrderByItem& o = list.Items(k);
      line(std::string(title) + " " + num(k) + ": " +
           (o.ColIndex >= 0 ? "column " + num(o.ColIndex) : Shown(o.Alias)) +
           (o.Desc ? " DESC" : ""));
    }
  };
  order("GroupBy", a.GroupByList);
  order("OrderBy", a.OrderByList);
  if (!a.UserRange.UsingIndex.empty() || !a.UserRange.ForFields.empty())
    line("UserRange " + a.UserRange.UsingIndex + " fields " + Joined(a.UserRange.ForFields) +
         " from " + Joined(a.UserRange.StartValues) + " to " + Joined(a.UserRange.EndValues));
  if (a.UpdateColumnList.UsingSubquery) line("UpdateUsingSubquery");
  for (int k = 0; k < a.UpdateColumnList.Count(); ++k) {
    const TUpdateItem& u = a.UpdateColumnList.Items(k);
    line("Set " + u.ColName + " = " + (u.ColExpr.empty() ? "NULL" : Shown(u.ColExpr)));
  }
  for (int k = 0; k < a.InsertList.Count(); ++k) {
    const TInsertItem& i = a.InsertList.Items(k);
    line("Insert " + num(k) + ": " + i.TableName + (i.IsFullPath ? " file" : "") + " fields " +
         Joined(i.FieldNames) + " values " + Joined(i.ExprList));
  }
  auto tables = [&](const char* title, const TCreateTableList& list) {
    for (int k = 0; k < list.Count(); ++k) {
      const TCreateTableItem& t = list.Items(k);
      line(std::string(title) + " " + num(k) + ": " + t.TableName +
           (t.PrimaryKey.empty() ? "" : " primary key " + Joined(t.PrimaryKey)));
      for (int f = 0; f < t.Fields.Count(); ++f) {
        const TCreateField& d = t.Fields.Items(f);
        line("  field " + d.FieldName + " type " + num(d.FieldType) + " size " + num(d.Size) +
             " precision " + num(d.Precision) + " scale " + num(d.Scale) + " blob " +
             num(d.BlobType) + (d.MustDrop ? " drop" : ""));
      }
    }
  };
  tables("CreateTable", a.CreateTableList);
  tables("AlterTable", a.AlterTableList);
  if (!a.IndexName.empty() || !a.IndexTableName.empty())
    line("Index " + a.IndexName + " on " + a.IndexTableName +
         (a.IndexUnique ? " unique" : "") + (a.IndexDescending ? " desc" : "") + " columns " +
         Joined(a.IndexColumnList));
  if (!a.PivotStr.empty()) line("Pivot " + Shown(a.PivotStr));
  if (!a.PivotInList.empty()) line("PivotIn " + Joined(a.PivotInList));
  if (a.PivotInSubquery) line("PivotInSubquery");
  for (size_t k = 0; k < a.SubQueryList.size(); ++k) {
    std::string s = "Subquery " + num(static_cast<long long>(k));
    if (k < a.SubQueryKindList.size()) s += a.SubQueryKindList[k] ? " ALL" : " ANY";
    line(s + ":");
    if (a.SubQueryList[k]) ModelText(*a.SubQueryList[k], pad + "  ", out);
  }
  if (a.UnionAnalizer) {
    line("Union:");
    ModelText(*a.UnionAnalizer, pad + "  ", out);
  }
}

}  // namespace

std::string XqModelText(const TSqlAnalizer& analizer) {
  std::string out;
  ModelText(analizer, "", out);
  return out;
}

}  // namespace dozo::sqlengine

namespace dozo::sqlengine {

namespace {
class TextQuery : public IxqQuery {
 public:
  TextQuery(std::string_view sql, std::string dateFormat)
      : sql_(sql), dateFormat_(std::move(dateFormat)) {}
  std::string SQLText() const override { return sql_; }
  std::string DateFormat() const override { return dateFormat_; }
  bool DummyBooleans() const override { return false; }
  bool HasParam(const std::string&) const override { return false; }
  void AddReferencedName(const std::string& name) override { names.push_back(name); }
  std::vector<std::string> names;

 private:
  std::string sql_;
  std::string dateFormat_;
};
}  // namespace

std::string XqDescribeStatement(std::string_view sql, const std::string& dateFormat) {
  TextQuery query(sql, dateFormat);
  TSqlAnalizer analizer(nullptr, &query);
  if (analizer.Parse() != 0) {
    return "Error: " + analizer.Parser->ErrorMessage + " at line " +
           std::to_string(analizer.Lexer->LineNo) + ", column " +
           std::to_string(analizer.Lexer->ColNo) + ", token: " + analizer.Lexer->Text + "\n";
  }
  std::string out = XqModelText(analizer);
  if (!query.names.empty()) out += "ReferencedNames " + Joined(query.names) + "\n";
  return out;
}

}  // namespace dozo::sqlengine
