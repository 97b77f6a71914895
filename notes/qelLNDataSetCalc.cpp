// The view dataset's calculated fields: a descriptor's CalcExpression runs once per row, its
// CalcExprColumn once per pass to fill every row with an aggregate over groups of rows. Results
// go into the value cache, from where the fields read them like any other value.
#include <numeric>

#include "ScriptEngine.h"
#include "uCoreCommonConsts.h"
#include "RtlStrUtils.h"
#include "qelLNDataSet.h"

namespace dozo {

namespace {

AnsiString Utf8ToNative(const Utf8String& s) { return WideToAnsi(Utf8ToWide(s)); }
std::string Utf8(const AnsiString& native) { return WideToUtf8(AnsiToWide(native)); }

TFieldType FieldTypeOf(TqelLNDataType t) {
  switch (t) {
    case ldNumber: return ftFloat;
    case ldTime: return ftDateTime;
    default: return ftWideString;
  }
}

TVarType VarTypeOf(TqelLNDataType t) {
  switch (t) {
    case ldNumber: return varDouble;
    case ldTime: return varDate;
    default: return varOleStr;
  }
}

const char16_t* ScriptTypeOf(TqelLNDataType t) {
  switch (t) {
    case ldNumber: return u"Double";
    case ldTime: return u"TDateTime";
    default: return u"String";
  }
}

// A script's text argument; 8-bit texts are UTF-8 here, like every name inside the dataset.
WideString WideArg(const Variant& v) {
  if (v.VarType() == varString) return Utf8ToWide(v.RawAnsi());
  return VarToWideStr(v);
}

Utf8String Utf8Arg(const Variant& v) { return WideToUtf8(WideArg(v)); }

const Variant& Arg(const Variant& args, int i) { return args.Get(args.LowBound() + i); }

bool NoValue(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

}  // namespace

TDataSet* TqelLNDataSet::MasterDataSet() const {
  TDataSource* source = GetDataSource();
  return source ? source->DataSet() : nullptr;
}

AnsiString TqelLNDataSet::CalcName() const { return Name().empty() ? AnsiString(ClassName()) : Name(); }

Variant TqelLNDataSet::ScalarValue(TqelLNField* d, int32_t docIndex, int32_t rowKey,
                                   std::unique_ptr<TNotesDocument>& document) {
  Variant v;
  int32_t count = 0;
  bool cacheable = false;
  if (!GetFieldValue(docIndex, rowKey, d->Index(), d, count, cacheable, v, document, Utf8ToNative(d->Name()),
                     FieldTypeOf(d->DataType())))
    v = Variant();
  const TVarType vt = VarTypeOf(d->DataType());
  if (v.IsArray()) {
    // Lists of another element type are converted element by element.
    bool convert = false;
    for (int i = v.LowBound(); i <= v.HighBound() && !convert; ++i) {
      const Variant& e = v.Get(i);
      convert = !NoValue(e) && e.VarType() != vt;
    }
    if (convert) {
      try {
        Variant out = VarArrayCreate(0, v.HighBound() - v.LowBound(), varVariant);
        for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
          const Variant& e = v.Get(i);
          out.Put(i - v.LowBound(), NoValue(e) ? e : e.AsType(vt));
        }
        v = std::move(out);
      } catch (const EVariantError&) {
        if (ShowDataErrors) throw;
        v = Variant();
      }
    }
  }
  // The value the descriptor shows for the row: the list is already narrowed to the row's value
  // (one element) except for the separator kind, which takes them all.
  auto element = [&]() -> Variant {
    if (!v.IsArray()) return v;
    const int n = v.HighBound() - v.LowBound() + 1;
    const int at = d->MultiType() == lmValue && n > 1 ? int(d->MultiValue()) : 0;
    return at < n ? v.Get(v.LowBound() + at) : Variant();
  };
  switch (d->DataType()) {
    case ldNumber:
    case ldTime: {
      double x = 0;
      if (!NoValue(v) && d->MultiType() != lmSeparator) {
        const Variant e = element();
        x = NoValue(e) ? 0 : e.AsDouble();
      }
      return d->DataType() == ldNumber ? Variant(x) : Variant::FromDateTime(x);
    }
    default: {
      if (NoValue(v)) return WideString();
      if (!v.IsArray()) return VarToWideStr(v);
      if (d->MultiType() != lmSeparator) return VarToWideStr(element());
      const WideString sep = Utf8ToWide(d->MultiSeparator());
      WideString text;
      for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
        if (i > v.LowBound()) text += sep;
        text += VarToWideStr(v.Get(i));
      }
      return text;
    }
  }
}

Variant TqelLNDataSet::ScriptGet(const WideString& wideName) {
  const Utf8String name = WideToUtf8(wideName);
  AnsiString dataSetName, fieldName = name;
  const size_t mark = name.find(".\"");
  if (mark != Utf8String::npos) {
    dataSetName = name.substr(0, mark);
    fieldName = name.substr(mark + 2);
    if (!fieldName.empty()) fieldName.pop_back();
  }
  auto notFound = [](const AnsiString& what, const AnsiString& n) {
    DatabaseError(Utf8ToWide(what + " '" + n + "' not found"));
  };
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  const size_t eq = name.find('=');
  if (dataSetName.empty() && (quoted || eq != Utf8String::npos)) {
    // A link condition: this field against a field of the master's current record.
    AnsiString masterField;
    if (quoted) {
      fieldName = name.substr(1, name.size() - 2);
      masterField = fieldName;
    } else {
      fieldName = name.substr(0, eq);
      masterField = name.substr(eq + 1);
    }
    if (OnTranslateName) OnTranslateName(this, dataSetName, fieldName);
    TDataSet* master = MasterDataSet();
    if (auto* lnMaster = dynamic_cast<TqelLNDataSet*>(master); lnMaster && lnMaster->OnTranslateName) {
      AnsiString masterName = Utf8(lnMaster->Name());
      lnMaster->OnTranslateName(lnMaster, masterName, masterField);
    }
    TqelLNField* d = dataFields_->FindByName(fieldName);
    if (!d) notFound("Field", fieldName);
    if (!master) notFound("Master dataset", dataSetName);
    const Variant mine = ScalarValue(d, calcDoc_, calcRowKey_, calcDocument_);
    const Variant theirs = master->FieldByName(Utf8ToNative(masterField))->Value();
    return VarSameValue(mine, theirs);
  }
  const bool named = !dataSetName.empty();
  const AnsiString ownName = Utf8(Name());
  if (!named) dataSetName = ownName;
  if (OnTranslateName) OnTranslateName(this, dataSetName, fieldName);
  if (named && dataSetName != ownName) {
    TDataSet* master = MasterDataSet();
    if (auto* lnMaster = dynamic_cast<TqelLNDataSet*>(master); lnMaster && lnMaster->OnTranslateName)
      lnMaster->OnTranslateName(lnMaster, dataSetName, fieldName);
    if (!master || dataSetName != Utf8(master->Name())) notFound("Master dataset", dataSetName);
    return master->FieldByName(Utf8ToNative(fieldName))->Value();
  }
  TqelLNField* d = dataFields_->FindByName(fieldName);
  if (!d) notFound("Field", fieldName);
  return ScalarValue(d, calcDoc_, calcRowKey_, calcDocument_);
}

Variant TqelLNDataSet::ScriptCall(const WideString& upperName, const Variant& args) {
  if (upperName == u"GET") return ScriptGet(WideArg(Arg(args, 0)));
  if (upperName == u"IIF") {
    const Variant& e = Arg(args, 0);
    return !NoValue(e) && e.AsBoolean() ? Arg(args, 1) : Arg(args, 2);
  }
  if (upperName == u"CALCFORMULA") {
    if (!calcDocument_ && calcDoc_ >= 0 && calcDoc_ < documents_->Count())
      calcDocument_ = documents_->OpenDocumentAt(calcDoc_);
    uint16_t notesType = 0;
    Variant v;
    EvaluateFormula(calcDocument_.get(), WideArg(Arg(args, 0)), notesType, v, FixCRLF, smode::Wide,
                    vkind::WideString);
    const WideString sep = WideArg(Arg(args, 1));
    if (sep.empty()) return v;
    if (!v.IsArray()) return v.IsEmpty() ? Variant(WideString()) : Variant(VarToWideStr(v));
    WideString text;
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) {
      if (i > v.LowBound()) text += sep;
      text += VarToWideStr(v.Get(i));
    }
    return text;
  }
  CalcColumn(upperName, args);
  return Variant();
}

void TqelLNDataSet::CalcColumn(const WideString& upperName, const Variant& args) {
  TCoreCommonConsts::DebugTrace("TqelLNDataset.DoCalcColumns");
  AnsiString agg, valueName, groupName;
  if (upperName == u"CALCCOLAGG") {
    agg = UpperCase(Utf8ToNative(Utf8Arg(Arg(args, 0))));
    valueName = Utf8Arg(Arg(args, 1));
    groupName = Utf8Arg(Arg(args, 2));
  } else if (upperName == u"CALCCOLCNT") {
    agg = "CNT";
    groupName = Utf8Arg(Arg(args, 0));
  } else {
    agg = WideToAnsi(upperName.substr(7));  // CALCCOLSUM and its kin
    valueName = Utf8Arg(Arg(args, 0));
    groupName = Utf8Arg(Arg(args, 1));
  }
  enum { SUM, MIN, MAX, AVG, CNT } kind = CNT;
  if (agg == "SUM") kind = SUM;
  else if (agg == "MIN") kind = MIN;
  else if (agg == "MAX") kind = MAX;
  else if (agg == "AVG") kind = AVG;
  TqelLNField* valueField = nullptr;
  if (kind != CNT) {
    valueField = dataFields_->FindByName(valueName);
    if (!valueField) return;
  }
  const TVarType resultType = valueField ? VarTypeOf(valueField->DataType()) : varDouble;
  TqelLNField* groupField = dataFields_->FindByName(groupName);
  if (!groupField) return;
  DoSortAgg(groupField, afterFilter_);
  const int32_t range = afterFilter_ && !filterList_.empty() ? int32_t(filterList_.size()) : int32_t(rowDocs_.size());
  Status("Calculate columns");
  DoProgressStart(8, range);
  const bool numeric = resultType != varOleStr;
  double sum = 0;
  Variant best;
  int32_t count = 0;
  int32_t groupStart = 0;
  auto finish = [&](int32_t end) {
    Variant acc;
    switch (kind) {
      case SUM: acc = sum; break;
      case AVG: acc = count ? sum / count : 0.0; break;
      case CNT: acc = double(count); break;
      default: acc = best; break;
    }
    if (resultType == varDate && kind != MIN && kind != MAX) acc = Variant::FromDateTime(acc.AsDouble());
    const Variant list = MakeVarArray(resultType, acc.IsEmpty() ? acc : acc.AsType(resultType));
    for (int32_t p = groupStart; p < end; ++p)
      Share().Cache.Put(calcPosition_, rowDocs_[size_t(groupOrder_[size_t(p)])], list);
  };
  for (int32_t i = 0; i <= range; ++i) {
    DoProgress(8, i, range);
    const bool newGroup = i == 0 || i == range || groupIds_[size_t(i)] != groupIds_[size_t(i - 1)];
    if (newGroup && i > 0) finish(i);
    if (i == range) break;
    if (newGroup) {
      sum = 0;
      best = Variant();
      count = 0;
      groupStart = i;
    }
    Variant v;
    if (kind != CNT) {
      calcRowKey_ = groupOrder_[size_t(i)];
      calcDoc_ = rowDocs_[size_t(calcRowKey_)];
      std::unique_ptr<TNotesDocument> document;
      try {
        v = ScalarValue(valueField, calcDoc_, calcRowKey_, document);
      } catch (...) {
        ReleaseDocument(calcDoc_, calcRowKey_, document);
        throw;
      }
      ReleaseDocument(calcDoc_, calcRowKey_, document);
    }
    switch (kind) {
      case SUM:
      case AVG: sum += numeric ? v.AsDouble() : (NoValue(v) || VarToWideStr(v).empty() ? 0 : v.AsDouble()); break;
      case MIN:
        if (i == groupStart || VarCompareValue(best, v) == vrGreaterThan) best = v;
        break;
      case MAX:
        if (i == groupStart || VarCompareValue(best, v) == vrLessThan) best = v;
        break;
      case CNT: break;
    }
    ++count;
  }
  DoProgressEnd(8);
}

void TqelLNDataSet::DoCalcFields(bool afterFilter) {
  CheckDocuments();
  if (!CacheValues() || !Working()) return;
  bool any = false;
  for (int i = 0; i < dataFields_->Count() && !any; ++i) {
    const TqelLNField* d = dataFields_->Items(i);
    any = !d->CalcExpression().empty() || !d->CalcExprColumn().empty();
  }
  if (!any) return;
  TqelLNIndex rows;
  if (afterFilter && !filterList_.empty()) {
    rows = filterList_;
  } else {
    rows.resize(rowDocs_.size());
    std::iota(rows.begin(), rows.end(), 0);
  }
  const int32_t n = int32_t(rows.size());
  Status("Calculate fields");
  TScript script(&GlobalScriptUnit());
  afterFilter_ = afterFilter;
  groupOrder_.clear();
  groupIds_.clear();
  groupName_.clear();
  auto callback = [this](const WideString& name, const Variant& args) { return ScriptCall(name, args); };
  const AnsiString owner = CalcName();
  struct Reset {
    TqelLNDataSet* ds;
    ~Reset() {
      ds->calcDoc_ = -1;
      ds->calcRowKey_ = -1;
      ds->calcPosition_ = -1;
      ds->calcDocument_.reset();
    }
  } reset{this};
  for (int i = 0; i < dataFields_->Count(); ++i) {
    TqelLNField* d = dataFields_->Items(i);
    if (d->CalcAfterFilter() != afterFilter || (d->CalcExpression().empty() && d->CalcExprColumn().empty())) continue;
    calcPosition_ = i;
    script.Clear();
    if (!d->CalcExpression().empty()) {
      DoProgressStart(7, n);
      script.AddMethod(u"function Get(Name: String): Variant", callback);
      script.AddMethod(u"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", callback);
      script.AddMethod(u"function CalcFormula(Formula: Variant; Separator: Variant = ''): Variant", callback);
      script.SetLines(u"function __frxDS_Filter: " + WideString(ScriptTypeOf(d->DataType())) + u"; " + u"begin " +
                      u"Result := " + Utf8ToWide(d->CalcExpression()) + u"; " + u"end; " + u"begin " + u"end.");
      if (!script.Compile()) {
        TCoreCommonConsts::DebugTrace("Calculate field compile: " + WideToAnsi(script.ErrorMsg()) +
                                      "  Field: " + Utf8ToNative(d->Name()));
        throw EqelLNException(Utf8(owner) + ".CalcField: " + WideToUtf8(script.ErrorMsg()));
      }
      const TVarType vt = VarTypeOf(d->DataType());
      for (int32_t r = 0; r < n; ++r) {
        DoProgress(7, r, n);
        calcRowKey_ = rows[size_t(r)];
        calcDoc_ = rowDocs_.at(size_t(calcRowKey_));
        calcDocument_.reset();
        Variant result;
        try {
          result = script.CallFunction(u"__frxDS_Filter");
        } catch (Exception& e) {
          ReleaseDocument(calcDoc_, calcRowKey_, calcDocument_);
          e.SetMessage(AnsiToWide(owner) + u".CalcField: " + e.Message());
          throw;
        } catch (...) {
          ReleaseDocument(calcDoc_, calcRowKey_, calcDocument_);
          throw;
        }
        ReleaseDocument(calcDoc_, calcRowKey_, calcDocument_);
        if (!result.IsNull() && !result.IsArray()) result = MakeVarArray(vt, result);
        Share().Cache.Put(i, calcDoc_, result);
      }
      DoProgressEnd(7);
    } else {
      script.AddMethod(u"procedure CalcColAgg(AggFunc, FieldName: String; GroupField: String = '')", callback);
      script.AddMethod(u"procedure CalcColSum(FieldName: String; GroupField: String = '')", callback);
      script.AddMethod(u"procedure CalcColMin(FieldName: String; GroupField: String = '')", callback);
      script.AddMethod(u"procedure CalcColMax(FieldName: String; GroupField: String = '')", callback);
      script.AddMethod(u"procedure CalcColAvg(FieldName: String; GroupField: String = '')", callback);
      script.AddMethod(u"procedure CalcColCnt(GroupField: String = ''; DontReset: Boolean = False)", callback);
      script.SetLines(u"function __frxDS_Filter: Boolean; begin " + Utf8ToWide(d->CalcExprColumn()) + u"; " +
                      u"Result := True; " + u"end; " + u"begin " + u"end.");
      if (!script.Compile()) {
        TCoreCommonConsts::DebugTrace("Calculate field compile: " + WideToAnsi(script.ErrorMsg()) +
                                      "  Field: " + Utf8ToNative(d->Name()));
        throw EqelLNException(Utf8(owner) + ".CalcColumn: " + WideToUtf8(script.ErrorMsg()));
      }
      try {
        script.CallFunction(u"__frxDS_Filter");
      } catch (Exception& e) {
        e.SetMessage(AnsiToWide(owner) + u".CalcColumn: " + e.Message());
        throw;
      }
    }
  }
}

}  // namespace dozo
