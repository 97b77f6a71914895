#include "xqQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "UiSystem.h"

namespace dozo::sqlengine {

DOZO_CLASS_IMPL(TxDataSetItem) {
  p.Prop("Alias", &TxDataSetItem::Alias, &TxDataSetItem::SetAlias);
  p.Prop("DataSet", &TxDataSetItem::DataSet, &TxDataSetItem::SetDataSet);
}
DOZO_CLASS_IMPL(TxDataSets) {}
DOZO_CLASS_IMPL(TCustomxQuery) {
  p.Prop("SQL", &TCustomxQuery::SQL, &TCustomxQuery::SetSQL);
  p.Prop("SQLScript", &TCustomxQuery::SQLScript, &TCustomxQuery::SetSQLScript);
  p.Prop("ParamCheck", &TCustomxQuery::ParamCheck).Default(true);
  p.Prop("DataSource", &TCustomxQuery::DataSource, &TCustomxQuery::SetDataSource);
  p.Prop("DateFormat", &TCustomxQuery::GetDateFormat, &TCustomxQuery::SetDateFormat);
  p.Prop("UseDisplayLabel", &TCustomxQuery::UseDisplayLabel).Default(false);
  p.Prop("ShowWaitCursor", &TCustomxQuery::ShowWaitCursor).Default(true);
  p.Prop("WhereOptimizeMethod", &TCustomxQuery::WhereOptimizeMethod).Default(omSetFilter);
  p.Prop("ActiveDataSetEvents", &TCustomxQuery::ActiveDataSetEvents).Default(true);
  p.Prop("AutoDisableControls", &TCustomxQuery::AutoDisableControls).Default(true);
  p.Prop("About", &TCustomxQuery::About, &TCustomxQuery::SetAbout);
  p.Prop("Filter", &TDataSet::Filter, &TCustomxQuery::SetFilter);
  p.Prop("Filtered", &TDataSet::Filtered, &TCustomxQuery::SetFiltered).Default(false);
}
DOZO_CLASS_IMPL(TxQuery) { p.Prop("DataSets", &TxQuery::DataSets, &TxQuery::SetDataSets); }

namespace {

TxqStatementRunner& RunnerSlot() {
  static TxqStatementRunner runner;
  return runner;
}

std::string ToUtf8(const AnsiString& s) { return WideToUtf8(AnsiToWide(s)); }
AnsiString FromUtf8(std::string_view s) { return WideToAnsi(Utf8ToWide(s)); }

bool IsTextType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid; }

// Whether the column is a reference to one field (its name may be qualified).
bool IsPlainReference(const TxqField& f) {
  if (f.SourceField) return true;
  const std::string& t = f.ColText;
  return t.size() >= 2 && t.front() == '\x01' && t.back() == '\x02' && t.find('\x01', 1) == std::string::npos;
}

std::string AfterFirstPoint(const std::string& name) {
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : StripBrackets(name.substr(dot + 1));
}

// The field definition of a result column.
void DefinitionOf(const TxqField& f, TFieldType& type, int& size) {
  size = 0;
  switch (f.CastType) {
    case _CHAR:
      type = ftWideString;
      size = std::max(f.CastLen, 1);
      return;
    case _INTEGER: type = ftInteger; return;
    case _BOOLEAN: type = ftBoolean; return;
    case _DATE: type = ftDate; return;
    case _TIME: type = ftTime; return;
    case _DATETIME: type = ftDateTime; return;
    case _FLOAT: type = ftFloat; return;
    case _MONEY: type = ftCurrency; return;
    default: break;
  }
  if (const TField* s = f.SourceField) {
    const TFieldType st = s->DataType();
    if (st == ftCurrency || st == ftBCD) {
      type = ftCurrency;
    } else if (st == ftFMTBcd || st == ftLargeint) {
      type = ftFloat;
    } else if (IsTextType(st)) {
      type = ftWideString;
      size = s->Size > 0 ? s->Size : 1;
    } else if (st == ftTimeStamp) {
      type = ftDateTime;
    } else if (st == ftAutoInc) {
      type = ftAutoInc;
    } else {
      type = st;
      if (s->IsBlob()) size = s->Size;
    }
    return;
  }
  switch (f.DataType()) {
    case dtString:
      type = ftWideString;
      size = std::max(f.DataSize, 1);
      break;
    case dtFloat: type = ftFloat; break;
    case dtInteger: type = ftLargeint; break;
    case dtBoolean: type = ftBoolean; break;
  }
}

WideString WidenText(std::string_view t) {
  for (unsigned char c : t)
    if (c >= 0x80) return Utf8ToWide(t);
  return WideString(t.begin(), t.end());
}

double DatePart(double v) { return std::trunc(v); }
double TimePart(double v) { return std::fabs(v - std::trunc(v)); }

// The stored-property text: fields separated by tabs, records by line ends; "\" escapes.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::vector<std::string> SplitEscaped(const std::string& line) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      parts.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      parts.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string VariantText(const Variant& v) {
  const TVarType t = v.VarType();
  if (v.IsNull() || v.IsEmpty()) return {};
  if (t == varDouble || t == varSingle || t == varCurrency || t == varDate) return FloatToText(v.AsDouble());
  if (t == varBoolean) return v.AsBoolean() ? "1" : "0";
  return WideToUtf8(v.AsWideString());
}

Variant VariantOf(int type, const std::string& text) {
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varBoolean: return Variant(text == "1");
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: {
      int64_t i = 0;
      if (!TextToInteger(text, i)) throw ExQueryError("Invalid integer value " + text);
      return Variant(static_cast<int32_t>(i));
    }
    case varInt64: {
      int64_t i = 0;
      if (!TextToInteger(text, i)) throw ExQueryError("Invalid integer value " + text);
      return Variant(i);
    }
    case varDouble: case varSingle: case varCurrency: case varDate: {
      double d = 0;
      if (!TextToFloat(text, d)) throw ExQueryError("Invalid floating point value " + text);
      return type == varDate ? Variant::FromDateTime(d) : Variant(d);
    }
    case varString: return Variant(FromUtf8(text));
    default: return Variant(Utf8ToWide(text));
  }
}

// The wait cursor while a statement runs, only where a screen exists (a process without an
// application object runs statements without one).
class TWaitCursor {
 public:
  explicit TWaitCursor(bool show) : active_(show && QCoreApplication::instance() != nullptr) {
    if (!active_) return;
    saved_ = ScreenCursor();
    SetScreenCursor(crSQLWait);
  }
  ~TWaitCursor() {
    if (active_) SetScreenCursor(saved_);
  }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool active_;
  TCursor saved_ = crDefault;
};

}  // namespace

void SetDefaultStatementRunner(TxqStatementRunner runner) { RunnerSlot() = std::move(runner); }
const TxqStatementRunner& DefaultStatementRunner() { return RunnerSlot(); }

// ---- registry -------------------------------------------------------------------------------------

TxDataSetItem::~TxDataSetItem() = default;

TCustomxQuery* TxDataSetItem::Query() const {
  auto* c = dynamic_cast<TxDataSets*>(Collection());
  return c ? c->Query() : nullptr;
}

void TxDataSetItem::SetAlias(const AnsiString& alias) {
  if (auto* c = Collection()) {
    for (int i = 0; i < c->Count(); ++i) {
      auto* other = static_cast<TxDataSetItem*>(c->Items(i));
      if (other != this && SameText(other->alias_, alias)) throw ExQueryError("Alias already exists");
    }
  }
  alias_ = alias;
}

void TxDataSetItem::SetDataSet(TDataSet* dataSet) {
  TCustomxQuery* q = Query();
  if (dataSet && dataSet == q) throw ExQueryError("Circular reference not allowed");
  auto* c = dynamic_cast<TxDataSets*>(Collection());
  if (dataSet && c && c->DataSetClass && !dataSet->InheritsFrom(c->DataSetClass))
    throw ExQueryError("DataSet is not of the expected class: " + dataSet->ClassName());
  if (dataSet && alias_.empty()) SetAlias(dataSet->Name());
  dataSet_ = dataSet;
  if (dataSet && q) dataSet->FreeNotification(q);
}

WideString TxDataSetItem::GetDisplayName() const {
  if (!dataSet_) return u"(not defined)";
  return AnsiToWide(dataSet_->Name()) + u" (" + AnsiToWide(alias_) + u")";
}

void TxDataSetItem::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TxDataSetItem*>(source)) {
    alias_ = s->alias_;
    SetDataSet(s->dataSet_);
    return;
  }
  TCollectionItem::Assign(source);
}

TxDataSets::TxDataSets(TCustomxQuery* query)
    : TOwnedCollection(query, TxDataSetItem::StaticClass()), DataSetClass(TDataSet::StaticClass()), query_(query) {}

// ---- the query: construction and properties -------------------------------------------------------

TCustomxQuery::TCustomxQuery(TComponent* owner)
    : TDataSet(owner),
      sql_(std::make_unique<TStringList>()),
      sqlScript_(std::make_unique<TStringList>()),
      params_(this),
      dataSets_(std::make_unique<TxDataSets>(this)),
      masterLink_(this) {
  sql_->OnChange = [this](TObject*) { SQLChanged(); };
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
}

TCustomxQuery::~TCustomxQuery() {
  try {
    if (Active()) Close();
  } catch (...) {
    // A destructor must not throw: what is left is freed below.
  }
  cursorOpen_ = false;
  FreeTemporaryEntries();
  resultSet_.reset();
  sql_->OnChange = nullptr;
}

AnsiString TCustomxQuery::About() const { return "SQL query engine 1.0"; }

void TCustomxQuery::SetSQL(TStringList* lines) {
  if (!lines || lines == sql_.get()) return;
  if (lines->Text() == sql_->Text()) return;
  sql_->Assign(lines);
}

void TCustomxQuery::SetSQLScript(TStringList* lines) {
  if (lines && lines != sqlScript_.get()) sqlScript_->Assign(lines);
}

void TCustomxQuery::SetParams(const TParams& params) { params_.AssignValues(params); }

void TCustomxQuery::SetDataSets(TxDataSets* source) {
  if (!source || source == dataSets_.get()) return;
  dataSets_->Clear();
  for (int i = 0; i < source->Count(); ++i) dataSets_->Add()->Assign(source->GetItem(i));
}

void TCustomxQuery::SetDataSource(TDataSource* source) {
  // The master chain must not lead back to this query.
  int guard = 0;
  for (TDataSource* s = source; s && s->DataSet() && guard < 1000; s = s->DataSet()->GetDataSource(), ++guard)
    if (s->DataSet() == this) throw ExQueryError("Circular data link");
  if (source) source->FreeNotification(this);
  masterLink_.SetDataSource(source);
}

std::string TCustomxQuery::SQLText() const {
  std::string text;
  for (int i = 0; i < sql_->Count(); ++i) {
    if (i) text += '\n';
    text += ToUtf8(sql_->Get(i));
  }
  return text;
}

void TCustomxQuery::AddReferencedName(const std::string& name) {
  for (const auto& n : ReferencedNames)
    if (WideSameText(Utf8ToWide(n), Utf8ToWide(name))) return;
  ReferencedNames.push_back(name);
}

void TCustomxQuery::SQLChanged() {
  if (ComponentState().Contains(TComponentStateItem::csReading)) return;
  if (Active()) Close();
  if (ParamCheck || ComponentState().Contains(TComponentStateItem::csDesigning)) {
    TParams fresh(nullptr);
    fresh.ParseSQL(SQLText(), true);
    fresh.AssignValues(params_);
    params_.Assign(&fresh);
  }
  DataEvent(dePropertyChange);
}

TDataSet* TCustomxQuery::DataSetByAlias(std::string_view name) const {
  const std::string wanted = StripBrackets(name);
  const WideString w = Utf8ToWide(wanted);
  for (int i = 0; i < dataSets_->Count(); ++i) {
    const TxDataSetItem* e = dataSets_->GetItem(i);
    if (e->DataSet() && WideSameText(AnsiToWide(e->Alias()), w)) return e->DataSet();
  }
  return nullptr;
}

bool TCustomxQuery::IsNullRowDataSet(const TDataSet* dataSet) const {
  if (NullRowDataSets.empty()) return false;
  return std::find(NullRowDataSets.begin(), NullRowDataSets.end(), dataSet) != NullRowDataSets.end();
}

void TCustomxQuery::SetResultSet(std::unique_ptr<TResultSet> resultSet) {
  CheckInactive();
  resultSet_ = std::move(resultSet);
}

void TCustomxQuery::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  for (int i = dataSets_->Count() - 1; i >= 0; --i)
    if (dataSets_->GetItem(i)->DataSet() == component) dataSets_->Delete(i);
  NullRowDataSets.erase(std::remove(NullRowDataSets.begin(), NullRowDataSets.end(), component),
                        NullRowDataSets.end());
}

void TCustomxQuery::FreeTemporaryEntries() {
  for (;;) {
    TDataSet* ds = nullptr;
    for (int i = dataSets_->Count() - 1; i >= 0 && !ds; --i) {
      const TxDataSetItem* e = dataSets_->GetItem(i);
      if (e->IsTemporary && e->DataSet()) ds = e->DataSet();
    }
    if (!ds) return;
    for (int i = 0; i < dataSets_->Count(); ++i)
      if (dataSets_->GetItem(i)->DataSet() == ds) {
        dataSets_->Delete(i);
        break;
      }
    delete ds;  // its free notice removes any further entry that names it
  }
}

// ---- open and close -------------------------------------------------------------------------------

void TCustomxQuery::InternalOpen() {
  FreeTemporaryEntries();
  RowsAffected = 0;
  if (!ResultSetSupplied) {
    const std::string text = SQLText();
    if (Trim(std::string_view(text)).empty()) throw ExQueryError("SQL statement cannot be empty");
    resultSet_.reset();
    if (TDataSet* master = masterLink_.DataSet(); master && master->Active()) {
      for (int i = 0; i < params_.Count(); ++i) {
        TParam* p = params_.Items(i);
        if (p->Bound) continue;
        if (TField* f = master->FindField(p->Name)) {
          p->Value = f->Value();
          p->DataType = f->DataType();
        }
      }
    }
    RunStatement();
  }
  if (!resultSet_) throw ExQueryError("The query has no result set");
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  CreateFields();
  for (TField* f : Fields()) {
    if (f->FieldKind != fkData) continue;
    const TFieldDef* d = FieldDefs().Find(f->FieldName);
    if (!d || d->FieldNo < 1 || d->FieldNo > resultSet_->Fields().Count()) continue;
    const TxqField* x = resultSet_->Fields().Items(d->FieldNo - 1);
    const TField* s = x->SourceField;
    if (!s) continue;
    if (x->UseDisplayLabel) f->DisplayLabel = s->DisplayLabel;
    if (auto* to = dynamic_cast<TNumericField*>(f)) {
      if (auto* from = dynamic_cast<const TNumericField*>(s)) {
        to->DisplayFormat = from->DisplayFormat;
        to->EditFormat = from->EditFormat;
      }
    } else if (auto* to = dynamic_cast<TDateTimeField*>(f)) {
      if (auto* from = dynamic_cast<const TDateTimeField*>(s)) to->DisplayFormat = from->DisplayFormat;
    }
  }
  BindFields(true);
  current_ = -1;
  ForgetFiltered();
  filter_.reset();
  filterText_.clear();
  cursorOpen_ = true;
  if (Filtered() && !Filter.empty()) ParseFilter();
}

void TCustomxQuery::RunStatement() {
  auto analizer = std::make_unique<TSqlAnalizer>(nullptr, this);
  ReferencedNames.clear();
  if (analizer->Parse() != 0) {
    const std::string message = analizer->Parser->ErrorMessage;
    const std::string token = analizer->Lexer->Text;
    const int line = analizer->Lexer->LineNo;
    const int column = analizer->Lexer->ColNo - static_cast<int>(Utf8ToWide(token).size()) - 1;
    analizer.reset();
    if (OnSyntaxError) {
      OnSyntaxError(this, message, token, line, column, static_cast<int>(Utf8ToWide(token).size()));
      throw EAbort("");
    }
    throw ExQueryError(" " + message + " at line : " + std::to_string(line) + ", Column: " + std::to_string(column) +
                       ", token: " + token);
  }
  if (analizer->Statement != stSelect && analizer->Statement != stUnion)
    throw ExQueryError("You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !");
  const TxqStatementRunner& runner = StatementRunner ? StatementRunner : DefaultStatementRunner();
  if (!runner) throw ExQueryError("The statement cannot run: no statement runner is installed");
  std::unique_ptr<TResultSet> rows;
  {
    TWaitCursor wait(ShowWaitCursor);
    rows = runner(*this, *analizer);
  }
  if (!rows) throw ExQueryError("The statement gave no result set");
  resultSet_ = std::move(rows);
}

void TCustomxQuery::SetActive(bool value) {
  try {
    TDataSet::SetActive(value);
  } catch (const EAbort&) {
    // A syntax error handed to OnSyntaxError ends the open silently.
  }
}

void TCustomxQuery::InternalInitFieldDefs() {
  FieldDefs().Clear();
  if (!resultSet_) return;
  const TxqFields& xf = resultSet_->Fields();
  if (Fields().Count() > 0) {
    // Persistent fields: the data fields take the result columns in their order.
    int column = 0;
    for (TField* f : Fields()) {
      if (f->FieldKind != fkData) continue;
      if (++column > xf.Count())
        throw ExQueryError("Field " + ToUtf8(f->FieldName) + " has no column in the result");
      TFieldDef* d = FieldDefs().AddFieldDef();
      d->Name = f->FieldName;
      d->DataType = f->DataType();
      d->Size = f->Size;
      d->Required = f->Required;
    }
    return;
  }
  std::vector<std::string> names;
  auto taken = [&](const std::string& n) {
    const WideString w = Utf8ToWide(n);
    for (const auto& k : names)
      if (WideSameText(Utf8ToWide(k), w)) return true;
    return false;
  };
  for (int i = 0; i < xf.Count(); ++i) {
    const TxqField& f = *xf.Items(i);
    std::string first = StripBrackets(f.FieldName);
    if (first.empty()) first = "NULL";
    if (OnQueryFieldName) OnQueryFieldName(this, i, first);
    const bool plain = IsPlainReference(f);
    std::string name = plain ? AfterFirstPoint(first) : first;
    for (int k = 1; taken(name); ++k) {
      name = first + "_" + std::to_string(k);
      if (plain) name = AfterFirstPoint(name);
    }
    names.push_back(name);
    TFieldType type = ftUnknown;
    int size = 0;
    DefinitionOf(f, type, size);
    TFieldDef* d = FieldDefs().AddFieldDef();
    d->Name = FromUtf8(name);
    d->DataType = type;
    d->Size = size;
    d->Required = false;
  }
}

void TCustomxQuery::InternalClose() {
  resultSet_.reset();
  FreeTemporaryEntries();
  filter_.reset();
  filterText_.clear();
  ForgetFiltered();
  current_ = -1;
  cursorOpen_ = false;
}

void TCustomxQuery::InternalRefresh() {
  // The statement runs again over the same layout; a supplied result set stays as it is.
  if (!ResultSetSupplied) {
    const int columns = resultSet_ ? resultSet_->Fields().Count() : 0;
    FreeTemporaryEntries();
    RowsAffected = 0;
    std::unique_ptr<TResultSet> old = std::move(resultSet_);
    try {
      RunStatement();
    } catch (...) {
      resultSet_ = std::move(old);
      throw;
    }
    if (resultSet_->Fields().Count() != columns) {
      resultSet_ = std::move(old);
      throw ExQueryError("The statement's columns changed: close and open the query");
    }
  }
  ForgetFiltered();
}

// ---- records --------------------------------------------------------------------------------------

TGetResult TCustomxQuery::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  if (!resultSet_) {
    if (doCheck) throw ExQueryError("GetRecord: Invalid record");
    return grError;
  }
  const int32_t count = RowCount();
  switch (mode) {
    case gmCurrent:
      if (current_ >= count) return grEOF;
      if (current_ < 0) return grBOF;
      break;
    case gmNext:
      if (current_ < count - 1) {
        ++current_;
      } else {
        current_ = count;
        return grEOF;
      }
      break;
    case gmPrior: {
      const int32_t i = std::min(current_, count) - 1;
      if (i < 0) {
        current_ = -1;
        return grBOF;
      }
      current_ = i;
      break;
    }
  }
  buffer.Data.clear();
  SetBookmarkInt(buffer.Bookmark, current_);
  buffer.BookmarkFlag = bfCurrent;
  buffer.RecNo = current_ + 1;
  buffer.Tag = current_;
  return grOK;
}

void TCustomxQuery::InternalInitRecord(TRecordBuffer& buffer) {
  buffer.Data.clear();
  buffer.Calc.assign(static_cast<size_t>(Fields().Count()), Variant::Null());
}

void TCustomxQuery::CheckCanInsert() { throw ExQueryError("Rows cannot be added to a query result"); }

void TCustomxQuery::InternalEdit() {
  // Empty: not edited; the row's value is read.
  ActiveBuffer().Data.assign(static_cast<size_t>(StoredValueCount()), Variant());
}

void TCustomxQuery::InternalPost() {
  TRecordBuffer& b = ActiveBuffer();
  const int32_t row = static_cast<int32_t>(b.Tag);
  if (!resultSet_ || row < 0 || row >= RowCount()) throw ExQueryError("GetRecord: Invalid record");
  resultSet_->SetRecNo(row + 1);
  for (TField* f : Fields()) {
    const int32_t n = f->FieldNo();
    if (f->FieldKind != fkData || n < 1 || static_cast<size_t>(n) > b.Data.size()) continue;
    const Variant& v = b.Data[static_cast<size_t>(n - 1)];
    if (v.IsEmpty() || n > resultSet_->Fields().Count()) continue;
    TxqField* x = resultSet_->Fields().Items(n - 1);
    if (v.IsNull()) {
      x->Clear();
      continue;
    }
    switch (f->DataType()) {
      case ftString: case ftFixedChar: case ftWideString: case ftGuid: case ftMemo:
        x->SetAsString(WideToUtf8(v.AsWideString()));
        break;
      case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: x->SetAsInteger(v.AsInt64()); break;
      case ftBoolean: x->SetAsBoolean(v.AsBoolean()); break;
      case ftDate: x->SetAsFloat(DatePart(v.AsDateTime())); break;
      case ftTime: x->SetAsFloat(TimePart(v.AsDateTime())); break;
      case ftDateTime: case ftTimeStamp: x->SetAsFloat(v.AsDateTime()); break;
      default: x->SetAsFloat(v.AsDouble()); break;
    }
  }
  b.Data.clear();
  ForgetFiltered();
}

void TCustomxQuery::InternalDelete() {
  const int32_t row = static_cast<int32_t>(ActiveBuffer().Tag);
  if (!resultSet_ || row < 0 || row >= RowCount()) throw ExQueryError("GetRecord: Invalid record");
  resultSet_->SetRecNo(row + 1);
  resultSet_->Delete();
  ForgetFiltered();
  current_ = row;  // the next row now stands here
}

bool TCustomxQuery::GetFieldData(TField* field, Variant& value) {
  if (field->FieldKind != fkData) return TDataSet::GetFieldData(field, value);
  const int32_t n = field->FieldNo();
  if (n < 1 || !resultSet_) return false;
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b) return false;
  if (b->Data.size() >= static_cast<size_t>(n) && !b->Data[static_cast<size_t>(n - 1)].IsEmpty()) {
    value = b->Data[static_cast<size_t>(n - 1)];
    return !value.IsNull();
  }
  return ReadRowValue(field, static_cast<int32_t>(b->Tag), value);
}

bool TCustomxQuery::ReadRowValue(TField* field, int32_t row, Variant& value) {
  const int32_t n = field->FieldNo();
  if (row < 0 || row >= RowCount() || n < 1 || n > resultSet_->Fields().Count()) return false;
  resultSet_->SetRecNo(row + 1);
  const TxqField& x = *resultSet_->Fields().Items(n - 1);
  if (field->IsBlob()) {
    // Blobs stay in the source dataset: the row's source record gives them.
    TField* s = x.SourceField;
    TDataSet* ds = s ? s->DataSet() : nullptr;
    const int64_t mark = resultSet_->GetSourceBookmark();
    if (!ds || !ds->Active() || mark <= 0) return false;
    const TBookmark bm = BookmarkOfInt(mark);
    if (ds->GetBookmark() != bm) ds->GotoBookmark(bm);
    value = s->Value();
    return !value.IsNull();
  }
  if (x.DataType() == dtString) {
    // Texts are most of a walk's work: read once, widened without decoding when ASCII.
    std::string_view t;
    if (!resultSet_->ReadText(x, t)) return false;
    if (field->DataType() == ftWideString) {
      WideString w = WidenText(t);
      if (field->Size > 0 && w.size() > static_cast<size_t>(field->Size)) w.resize(static_cast<size_t>(field->Size));
      value = Variant(std::move(w));
      return true;
    }
  } else if (x.IsNull()) {
    return false;
  }
  switch (field->DataType()) {
    case ftString: case ftFixedChar: case ftGuid: case ftWideString: {
      WideString w = x.DataType() == dtString ? WidenText(static_cast<const TxqStringField&>(x).Text())
                                              : Utf8ToWide(x.GetAsString());
      if (field->Size > 0 && w.size() > static_cast<size_t>(field->Size)) w.resize(static_cast<size_t>(field->Size));
      if (field->DataType() == ftWideString)
        value = Variant(std::move(w));
      else
        value = Variant(WideToAnsi(w));
      return true;
    }
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
      value = Variant(static_cast<int32_t>(x.GetAsInteger()));
      return true;
    case ftLargeint: value = Variant(x.GetAsInteger()); return true;
    case ftBoolean: value = Variant(x.GetAsBoolean()); return true;
    case ftDate: value = Variant::FromDateTime(DatePart(x.GetAsFloat())); return true;
    case ftTime: value = Variant::FromDateTime(TimePart(x.GetAsFloat())); return true;
    case ftDateTime: case ftTimeStamp: value = Variant::FromDateTime(x.GetAsFloat()); return true;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: value = Variant(x.GetAsFloat()); return true;
    default: value = x.GetAsVariant(); return !value.IsNull();
  }
}

// ---- counts, positions and bookmarks --------------------------------------------------------------

const std::vector<int32_t>& TCustomxQuery::AcceptedRows() {
  if (acceptedValid_) return accepted_;
  accepted_.clear();
  TRecordBuffer b;
  const int32_t n = RowCount();
  for (int32_t i = 0; i < n; ++i) {
    b.Data.clear();
    b.Calc.clear();
    SetBookmarkInt(b.Bookmark, i);
    b.RecNo = i + 1;
    b.Tag = i;
    if (RecordAccepted(b)) accepted_.push_back(i);
  }
  acceptedValid_ = true;
  return accepted_;
}

int32_t TCustomxQuery::GetRecordCount() {
  if (!resultSet_) return 0;
  if (!Filtered() || !(OnFilterRecord || FiltersRecords())) return RowCount();
  return static_cast<int32_t>(AcceptedRows().size());
}

int32_t TCustomxQuery::GetRecNo() {
  TRecordBuffer* b = ActiveRecordBuffer();
  if (!b || !resultSet_) return 0;
  const auto row = static_cast<int32_t>(b->Tag);
  if (!Filtered() || !(OnFilterRecord || FiltersRecords())) return row + 1;
  const auto& acc = AcceptedRows();
  const auto it = std::lower_bound(acc.begin(), acc.end(), row);
  return it != acc.end() && *it == row ? static_cast<int32_t>(it - acc.begin()) + 1 : 0;
}

void TCustomxQuery::SetRecNoImpl(int32_t value) {
  CheckBrowseMode();
  if (!resultSet_) return;
  if (!Filtered() || !(OnFilterRecord || FiltersRecords())) {
    if (value >= 1 && value <= RowCount() && value != GetRecNo()) GotoBookmark(BookmarkOfInt(value - 1));
    return;
  }
  const auto& acc = AcceptedRows();
  if (value >= 1 && value <= static_cast<int32_t>(acc.size())) GotoBookmark(BookmarkOfInt(acc[static_cast<size_t>(value - 1)]));
}

void TCustomxQuery::InternalGotoBookmark(const TBookmark& bookmark) {
  const int64_t row = BookmarkToInt(bookmark);
  if (bookmark.size() != sizeof(int64_t) || row < 0 || row >= RowCount())
    throw ExQueryError("Bookmark " + std::to_string(row) + " not found");
  current_ = static_cast<int32_t>(row);
}

bool TCustomxQuery::BookmarkValid(const TBookmark& bookmark) {
  const int64_t row = BookmarkToInt(bookmark);
  return bookmark.size() == sizeof(int64_t) && row >= 0 && row < RowCount();
}

// ---- filter ---------------------------------------------------------------------------------------

void TCustomxQuery::ParseFilter() {
  filter_.reset();
  filterText_ = Filter;
  ForgetFiltered();
  if (Filter.empty()) return;
  filterScope_ = TDataSetScope();
  filterScope_.AddDataSet(this);
  auto parser = std::make_unique<TExprParser>(&filterScope_);
  parser->ParseExpression(ToUtf8(Filter));
  filter_ = std::move(parser);
}

bool TCustomxQuery::FiltersRecords() const { return filter_ != nullptr || (!Filter.empty() && Filter != filterText_); }

bool TCustomxQuery::FilterAccepts() {
  if (Filter != filterText_) ParseFilter();
  if (!filter_ || !filter_->Expression()) return true;
  const TExprValue v = filter_->Expression()->Evaluate();
  return !v.null && exprops::ToBoolean(v);
}

void TCustomxQuery::SetFilter(const AnsiString& text) {
  if (Active() && Filtered()) {
    CheckBrowseMode();
    Filter = text;
    ParseFilter();
    First();
    return;
  }
  Filter = text;
  ForgetFiltered();
}

void TCustomxQuery::SetFiltered(bool value) {
  if (value == Filtered()) return;
  if (Active()) {
    CheckBrowseMode();
    if (value) ParseFilter();
  }
  ForgetFiltered();
  TDataSet::SetFiltered(value);
}

void TCustomxQuery::SetBlockReadSize(int32_t value) {
  const bool ending = (value == 0 || value == -1) && BlockReadSize() != 0;
  TDataSet::SetBlockReadSize(value);
  if (ending && Active()) Resync();
}

std::string TCustomxQuery::CleanFilterText(const std::string& text) {
  std::string s = text;
  const std::string_view open = "DummyDate(";
  size_t from = 0;
  for (;;) {
    size_t at = std::string::npos;
    for (size_t i = from; i + open.size() <= s.size(); ++i)
      if (SameText(std::string_view(s).substr(i, open.size()), open)) {
        at = i;
        break;
      }
    if (at == std::string::npos) break;
    const size_t close = s.find(')', at + open.size());
    if (close == std::string::npos) break;
    s = s.substr(0, at) + s.substr(at + open.size(), close - at - open.size()) + s.substr(close + 1);
    from = at;
  }
  ReplaceText(s, "DummyBoolean(True)", "True");
  ReplaceText(s, "DummyBoolean(False)", "False");
  return s;
}

// ---- search and blobs -----------------------------------------------------------------------------

int TCustomxQuery::FindRow(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options) {
  if (!resultSet_ || fields.empty()) return -1;
  std::vector<const TxqField*> xs;
  std::vector<Variant> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    const int32_t n = fields[i]->FieldNo();
    if (fields[i]->FieldKind != fkData || n < 1 || n > resultSet_->Fields().Count())
      throw ExQueryError("Field " + ToUtf8(fields[i]->FieldName) + " cannot be searched");
    xs.push_back(resultSet_->Fields().Items(n - 1));
    keys.push_back(fields.size() == 1 && !keyValues.IsArray()
                       ? keyValues
                       : keyValues.Get(keyValues.LowBound() + static_cast<int>(i)));
  }
  std::vector<WideString> texts(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    if (xs[i]->DataType() == dtString && !keys[i].IsNull() && !keys[i].IsEmpty()) texts[i] = keys[i].AsWideString();
  const bool partial = (options & loPartialKey) != 0;
  const bool noCase = (options & loCaseInsensitive) != 0;
  const int32_t n = RowCount();
  for (int32_t row = 0; row < n; ++row) {
    resultSet_->SetRecNo(row + 1);
    bool all = true;
    for (size_t i = 0; i < xs.size() && all; ++i) {
      const TxqField& x = *xs[i];
      const Variant& k = keys[i];
      if (k.IsNull() || k.IsEmpty()) {
        all = x.IsNull();
        continue;
      }
      switch (x.DataType()) {
        case dtString: {
          WideString have = Utf8ToWide(static_cast<const TxqStringField&>(x).Text());
          const WideString& want = texts[i];
          if (partial) {
            if (have.size() < want.size()) {
              all = false;
              break;
            }
            have.resize(want.size());
          }
          all = noCase ? WideSameText(have, want) : have == want;
          break;
        }
        case dtFloat: all = x.GetAsFloat() == k.AsDouble(); break;
        case dtInteger: all = x.GetAsInteger() == k.AsInt64(); break;
        case dtBoolean: all = x.GetAsBoolean() == k.AsBoolean(); break;
      }
    }
    if (all) return row;
  }
  return -1;
}

bool TCustomxQuery::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  const auto fields = GetFieldList(keyFields);
  const int row = FindRow(fields, keyValues, options);
  if (row < 0) return false;
  GotoBookmark(BookmarkOfInt(row));
  return true;
}

Variant TCustomxQuery::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  CheckBrowseMode();
  const auto fields = GetFieldList(keyFields);
  const auto results = GetFieldList(resultFields);
  const int row = FindRow(fields, keyValues, 0);
  if (row < 0) return Variant::Null();
  std::vector<Variant> values;
  for (TField* f : results) {
    Variant v;
    if (f->FieldKind != fkData || !ReadRowValue(f, row, v)) v = Variant::Null();
    values.push_back(std::move(v));
  }
  return values.size() == 1 ? values[0] : VarArrayOf(values);
}

std::unique_ptr<TStream> TCustomxQuery::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TxqBlobStream>(*this, field, mode);
}

TxqBlobStream::TxqBlobStream(TCustomxQuery& query, TField* field, TBlobStreamMode mode) {
  TResultSet* rs = query.ResultSet();
  if (mode != bmRead || !rs || !field || field->FieldNo() < 1 || field->FieldNo() > rs->Fields().Count()) return;
  const int32_t row = query.ActiveRow();
  if (row < 0 || row >= rs->GetRecordCount()) return;
  rs->SetRecNo(row + 1);
  TField* s = rs->Fields().Items(field->FieldNo() - 1)->SourceField;
  TDataSet* ds = s ? s->DataSet() : nullptr;
  const int64_t mark = rs->GetSourceBookmark();
  if (!ds || !ds->Active() || mark <= 0) return;
  const TBookmark bm = BookmarkOfInt(mark);
  if (ds->GetBookmark() != bm) ds->GotoBookmark(bm);
  const AnsiString bytes = s->AsString();
  if (!bytes.empty()) Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  SetPosition(0);
}

int32_t TCustomxQuery::ActiveRow() {
  const TRecordBuffer* b = ActiveRecordBuffer();
  return b ? static_cast<int32_t>(b->Tag) : -1;
}

// ---- master link ----------------------------------------------------------------------------------

void TCustomxQuery::MasterChanged() {
  if (!Active()) return;
  TDataSet* master = masterLink_.DataSet();
  if (!master || !master->Active() || master->State() == dsInsert || master->State() == dsSetKey) return;
  DisableControls();
  try {
    Close();
    Open();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

// ---- stored parameters ----------------------------------------------------------------------------

AnsiString TCustomxQuery::GetDefinedProperties() const {
  if (params_.Count() == 0 && ParamsAsFields.Count() == 0) return {};
  std::string out;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam* p = params_.Items(i);
    out += "ParamData\t" + Escape(ToUtf8(p->Name)) + "\t" + std::to_string(static_cast<int>(p->DataType)) + "\t" +
           std::to_string(static_cast<int>(p->ParamType)) + "\t" + (p->Bound ? "1" : "0") + "\t" +
           std::to_string(static_cast<int>(p->Value.VarType())) + "\t" + Escape(VariantText(p->Value)) + "\n";
  }
  auto& fields = const_cast<TParamsAsFields&>(ParamsAsFields);
  for (int i = 0; i < fields.Count(); ++i)
    out += "ParamsAsFields\t" + Escape(fields.Items(i).Name()) + "\t" + Escape(fields.Items(i).Value) + "\n";
  return FromUtf8(out);
}

void TCustomxQuery::SetDefinedProperties(const AnsiString& text) {
  TParams params(nullptr);
  TParamsAsFields fields;
  const std::string all = ToUtf8(text);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const auto parts = SplitEscaped(all.substr(start, end - start));
    start = end + 1;
    if (parts[0] == "ParamData" && parts.size() == 7) {
      int64_t type = 0, kind = 0, vt = 0;
      if (!TextToInteger(parts[2], type) || !TextToInteger(parts[3], kind) || !TextToInteger(parts[5], vt) ||
          type < 0 || type > 100 || kind < 0 || kind > ptResult)
        throw ExQueryError("Invalid stored parameter " + parts[1]);
      TParam* p = params.CreateParam(static_cast<TFieldType>(type), FromUtf8(parts[1]), static_cast<TParamType>(kind));
      p->Value = VariantOf(static_cast<int>(vt), parts[6]);
      p->Bound = parts[4] == "1";
    } else if (parts[0] == "ParamsAsFields" && parts.size() == 3) {
      TParamsAsFieldsItem& item = fields.Add();
      item.SetName(parts[1]);
      item.Value = parts[2];
    } else if (!(parts.size() == 1 && parts[0].empty())) {
      throw ExQueryError("Invalid stored query properties");
    }
  }
  params_.Assign(&params);
  ParamsAsFields = fields;
}

void StartupSqlEngine() {
  StartupDbLibrary();
  RegisterClasses({TxQuery::StaticClass(), TxDataSets::StaticClass(), TxDataSetItem::StaticClass()});
}

}  // namespace dozo::sqlengine
