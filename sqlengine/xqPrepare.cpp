#include "xqPrepare.h"

#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "xqMiscel.h"
#include "xqQuery.h"

namespace dozo::sqlengine {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return WideSameText(Utf8ToWide(StripBrackets(a)), Utf8ToWide(StripBrackets(b)));
}

std::string FieldNameOf(const TField& f) { return WideToUtf8(AnsiToWide(f.FieldName)); }

}  // namespace

int TxqScope::FindTable(std::string_view name) const {
  for (int k = 0; k < static_cast<int>(Tables.size()); ++k) {
    const TxqTable& t = Tables[static_cast<size_t>(k)];
    if ((!t.Alias.empty() && SameName(t.Alias, name)) || (!t.Name.empty() && SameName(t.Name, name))) return k;
  }
  return -1;
}

bool TxqScope::IsFieldOfTable(int table, std::string_view name, int& field) const {
  const TFields& fields = Tables[static_cast<size_t>(table)].DataSet->Fields();
  const WideString wanted = Utf8ToWide(StripBrackets(name));
  for (int f = 0; f < fields.Count(); ++f)
    if (WideSameText(AnsiToWide(fields[f]->FieldName), wanted)) {
      field = f;
      return true;
    }
  return false;
}

int TxqScope::FindFieldInTables(std::string_view name, int& field) const {
  for (int k = 0; k < static_cast<int>(Tables.size()); ++k)
    if (IsFieldOfTable(k, name, field)) return k;
  return -1;
}

TField* TxqScope::SourceField(const TExprFieldRef& ref) const {
  return Tables[static_cast<size_t>(ref.dataset)].DataSet->Fields()[ref.field];
}

bool TxqScope::Bind(int table, int field, std::string_view name, TExprFieldRef& ref) const {
  const TField* fd = Tables[static_cast<size_t>(table)].DataSet->Fields()[field];
  ref.dataset = table;
  ref.field = field;
  ref.type = static_cast<TExprType>(FieldTypeToExprType(fd->DataType()));
  ref.maxSize = ref.type == TExprType::ttString ? fd->Size : 0;
  if (ref.name.empty()) ref.name = std::string(name);
  return true;
}

bool TxqScope::ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) {
  int f = -1;
  // "[dummy]" stands for the side of a join condition the statement left unqualified.
  if (table.empty() || SameName(table, "[dummy]")) {
    const int k = FindFieldInTables(field, f);
    return k >= 0 && Bind(k, f, field, ref);
  }
  const int k = FindTable(table);
  if (k >= 0) return IsFieldOfTable(k, field, f) && Bind(k, f, field, ref);
  // Not a table: a field name with a point in it.
  std::string whole(table);
  whole += '.';
  whole += field;
  const int w = FindFieldInTables(whole, f);
  return w >= 0 && Bind(w, f, whole, ref);
}

void TxqScope::ReadColumn(TxqTable& t, int field) {
  if (t.Columns.size() <= static_cast<size_t>(field)) {
    t.Columns.resize(static_cast<size_t>(field) + 1);
    t.ColumnRead.resize(static_cast<size_t>(field) + 1);
  }
  const TField& fd = *t.DataSet->Fields()[field];
  const TExprType type = static_cast<TExprType>(FieldTypeToExprType(fd.DataType()));
  std::vector<TExprValue>& column = t.Columns[static_cast<size_t>(field)];
  column.clear();
  column.reserve(t.Bookmarks.size());
  if (!t.NullRowOnly) {
    for (int64_t b : t.Bookmarks) {
      t.DataSet->GotoBookmark(BookmarkOfInt(b));
      column.push_back(FieldToExprValue(fd, type));
    }
  }
  t.ColumnRead[static_cast<size_t>(field)] = true;
}

TExprValue TxqScope::FieldValue(const TExprFieldRef& ref) {
  TxqTable& t = Tables[static_cast<size_t>(ref.dataset)];
  if (t.NullRow || t.NullRowOnly) return TExprValue::Null(ref.type);
  if (t.ColumnRead.size() <= static_cast<size_t>(ref.field) || !t.ColumnRead[static_cast<size_t>(ref.field)])
    ReadColumn(t, ref.field);
  return t.Columns[static_cast<size_t>(ref.field)][static_cast<size_t>(t.Current)];
}

TExprType VariantExprType(const Variant& v, TFieldType declared) {
  if (declared != ftUnknown) return static_cast<TExprType>(FieldTypeToExprType(declared));
  switch (v.VarType() & varTypeMask) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return TExprType::ttInteger;
    case varSingle: case varDouble: case varCurrency: case varDate: return TExprType::ttFloat;
    case varBoolean: return TExprType::ttBoolean;
    default: return TExprType::ttString;
  }
}

TExprValue VariantToExprValue(const Variant& v, TExprType type) {
  if (v.IsNull() || v.IsEmpty()) return TExprValue::Null(type);
  switch (type) {
    case TExprType::ttInteger: return TExprValue::Int(v.AsInt64());
    case TExprType::ttFloat: return TExprValue::Float(v.AsDouble());
    case TExprType::ttBoolean: return TExprValue::Bool(v.AsBoolean());
    case TExprType::ttString: return TExprValue::Str(WideToUtf8(v.AsWideString()));
  }
  return TExprValue::Null(type);
}

bool TxqScope::ResolveParam(std::string_view name, TExprType& type) {
  const TParam* p = query_.Params().FindParam(name);
  if (!p) throw ExQueryError("Parameter '" + std::string(name) + "' not found");
  type = VariantExprType(p->Value, p->DataType);
  return true;
}

TExprValue TxqScope::ParamValue(std::string_view name) {
  const TParam* p = query_.Params().FindParam(name);
  if (!p) throw ExQueryError("Parameter '" + std::string(name) + "' not found");
  return VariantToExprValue(p->Value, VariantExprType(p->Value, p->DataType));
}

bool TxqScope::ResolvePlaceholder(bool aggregate, int n, TExprType& type) {
  if (aggregate || !OnResolveSubquery) return false;
  return OnResolveSubquery(n, type);
}

TExprValue TxqScope::PlaceholderValue(bool aggregate, int n) {
  if (aggregate || !OnSubqueryValue) return TExprValue::Null();
  return OnSubqueryValue(n);
}

void PrepareTables(TCustomxQuery& query, TSqlAnalizer& analizer, TxqScope& scope,
                   const std::function<void(TDataSet*)>& keep) {
  for (int i = 0; i < analizer.TableList.Count(); ++i) {
    TTableItem& item = analizer.TableList.Items(i);
    if (item.NumSubquery >= 0) throw ExQueryError("Subqueries in FROM are not supported");
    TDataSet* ds = query.DataSetByAlias(item.TableName);
    if (!ds && item.Alias != item.TableName) ds = query.DataSetByAlias(item.Alias);
    std::string name = item.TableName;
    if (!ds && query.OnResolveDataset) {
      // The engine opens no path itself: the handler decides what the name means.
      std::string tableName = item.Alias;
      query.OnResolveDataset(&query, item.TableName, tableName, ds);
      if (ds) {
        TxDataSetItem* e = query.DataSets()->Add();
        e->IsTemporary = true;
        e->SetDataSet(ds);
        if (!tableName.empty() && !query.DataSetByAlias(tableName)) e->SetAlias(AnsiString(tableName));
      }
    }
    if (!ds) throw ExQueryError("DataSet " + item.TableName + " doesn't exists");
    if (keep) keep(ds);
    if (!ds->Active()) ds->Open();
    item.DataSet = ds;
    TxqTable t;
    t.DataSet = ds;
    t.Name = item.TableName;
    t.Alias = item.Alias;
    t.NullRowOnly = query.IsNullRowDataSet(ds);
    scope.Tables.push_back(std::move(t));
  }
  if (!scope.Tables.empty()) analizer.DefDataSet = scope.Tables[0].DataSet;
}

void ReadRecords(TxqTable& t) {
  t.Bookmarks.clear();
  t.Columns.clear();
  t.ColumnRead.clear();
  if (t.NullRowOnly) return;
  TDataSet* ds = t.DataSet;
  // One walk reads every field but the blobs (those are read by bookmark when asked for), so no
  // record is sought again.
  const TFields& fields = ds->Fields();
  std::vector<TExprType> types;
  t.Columns.resize(static_cast<size_t>(fields.Count()));
  t.ColumnRead.assign(static_cast<size_t>(fields.Count()), false);
  for (int f = 0; f < fields.Count(); ++f) {
    types.push_back(static_cast<TExprType>(FieldTypeToExprType(fields[f]->DataType())));
    t.ColumnRead[static_cast<size_t>(f)] = !fields[f]->IsBlob();
  }
  ds->First();
  while (!ds->Eof()) {
    t.Bookmarks.push_back(BookmarkToInt(ds->GetBookmark()));
    for (int f = 0; f < fields.Count(); ++f)
      if (t.ColumnRead[static_cast<size_t>(f)])
        t.Columns[static_cast<size_t>(f)].push_back(FieldToExprValue(*fields[f], types[static_cast<size_t>(f)]));
    ds->Next();
  }
}

std::string ResolveNames(const std::string& where, const TColumnList& columns) {
  std::string out;
  out.reserve(where.size());
  for (size_t k = 0; k < where.size(); ++k) {
    const size_t end = where[k] == '\x01' ? where.find('\x02', k + 1) : std::string::npos;
    if (end == std::string::npos) {
      out += where[k];
      continue;
    }
    const std::string name = where.substr(k + 1, end - k - 1);
    const TColumnItem* alias = nullptr;
    for (int c = 0; c < columns.Count() && !alias; ++c) {
      const TColumnItem& col = columns.Items(c);
      if (col.IsAsExplicit && !col.ColumnExpr.empty() && SameName(col.AsAlias, name)) alias = &col;
    }
    if (alias && alias->ColumnExpr != where.substr(k, end - k + 1)) {
      out += "(" + alias->ColumnExpr + ")";
    } else {
      out.append(where, k, end - k + 1);
    }
    k = end;
  }
  return out;
}

void ExpandSelectAll(TSqlAnalizer& analizer, const TxqScope& scope) {
  std::vector<int> tables;
  if (analizer.DoSelectAll) {
    for (int k = 0; k < static_cast<int>(scope.Tables.size()); ++k) tables.push_back(k);
  } else {
    for (const std::string& name : analizer.TableAllFields) {
      const int k = scope.FindTable(name);
      if (k < 0) throw ExQueryError("DataSet " + name + " doesn't exists");
      tables.push_back(k);
    }
  }
  if (tables.empty()) return;
  // The expanded columns come first; the statement's own columns follow.
  TColumnList own;
  const bool qualified = scope.Tables.size() > 1 || !analizer.TableAllFields.empty();
  for (int k : tables) {
    const TxqTable& t = scope.Tables[static_cast<size_t>(k)];
    const std::string table = t.Alias.empty() ? t.Name : t.Alias;
    const TFields& fields = t.DataSet->Fields();
    for (int f = 0; f < fields.Count(); ++f) {
      const std::string field = FieldNameOf(*fields[f]);
      TColumnItem& c = own.Add();
      c.ColumnExpr = "\x01" + BracketName(table) + "." + BracketName(field) + "\x02";
      c.AsAlias = qualified ? t.Name + "." + field : field;
    }
  }
  for (int i = 0; i < analizer.ColumnList.Count(); ++i) {
    TColumnItem& from = analizer.ColumnList.Items(i);
    TColumnItem& to = own.Add();
    to.ColumnExpr = std::move(from.ColumnExpr);
    to.AsAlias = std::move(from.AsAlias);
    to.IsAsExplicit = from.IsAsExplicit;
    to.IsTemporaryCol = from.IsTemporaryCol;
    to.CastType = from.CastType;
    to.CastLen = from.CastLen;
    to.AggregateList = std::move(from.AggregateList);
    to.SubqueryList = std::move(from.SubqueryList);
  }
  analizer.ColumnList = std::move(own);
  analizer.DoSelectAll = false;
  analizer.TableAllFields.clear();
}

}  // namespace dozo::sqlengine
