#include "uDSAConvertUtils.h"

#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "qelLNDataSet.h"
#include "qelLogger.h"
#include "uDSACacheDozo.h"

namespace dozo {

namespace {

const char16_t* const kRoot = u"COLUMNS_AND_FIELDS";

WideString IntText(int32_t v) { return AnsiToWide(std::to_string(v)); }
WideString BoolText(bool v) { return v ? u"-1" : u"0"; }

WideString Attr(TXmlNode e, const WideString& name, const WideString& def) {
  WideString v;
  return e.TryGetAttribute(name, v) ? v : def;
}

// LnDataType read as a model type: -1 when missing, not a number or outside 0..2.
int32_t TypeAttr(TXmlNode e) {
  WideString text;
  int32_t v = -1;
  if (!e.TryGetAttribute(u"LnDataType", text) || !TryStrToInt(text, v)) return -1;
  return (v >= 0 && v <= 2) ? v : -1;
}

TXmlNode ChildOf(TXmlNode e, const WideString& name) { return e ? e.FindChildElement(name) : TXmlNode(); }

void AppendFuncEntry(TXmlNode parent, const WideString& element, const TobColumnInfo& c) {
  TXmlNode e = parent.AppendElement(element);
  e.SetAttribute(u"Name", c.Name);
  e.SetAttribute(u"Formula", c.Formula);
  e.SetAttribute(u"Checked", BoolText(c.Checked));
  e.SetAttribute(u"LnDataType", IntText(c.DataType));
}

// An out-of-range model type on a definition is taken as text (the dataset's own fallback).
TqelLNDataType AsLnType(int32_t v) { return (v >= 0 && v <= 2) ? TqelLNDataType(v) : ldUnicode; }

void TraceStep(const AnsiString& step) { LogTrace(step); }

}  // namespace

int32_t LnDataTypeOfDozoType(uint8_t t) {
  if (t <= 3) return 0;
  if (t <= 6) return 1;
  if (t <= 8) return 2;
  if (t <= 10) return -1;
  if (t <= 14) return 0;
  if (t <= 17) return 1;
  if (t <= 20) return 2;
  return -1;
}

void GetFieldsnFuncsLn2DozoXML(const TobColumnInfoList& columns, const TobColumnInfoList& fields,
                               const TobColumnInfoList& formulas, TXmlDocument& model) {
  TraceStep("uDSAConvertUtils.GetFieldsnFuncsLn2DozoXML");
  model.Clear();
  TXmlNode root = model.CreateDocumentElement(kRoot);
  TXmlNode cols = root.AppendElement(u"COLUMNS");
  for (const TobColumnInfo& c : columns) {
    TXmlNode e = cols.AppendElement(u"COLUMN");
    e.SetAttribute(u"Name", c.Formula);
    if (!c.Name.empty()) e.SetAttribute(u"caption", c.Name);
    if (!c.Formula.empty()) e.SetAttribute(u"LnViewField", c.Formula);
    if (c.DataType != -1) e.SetAttribute(u"LnDataType", IntText(c.DataType));
  }
  TXmlNode flds = root.AppendElement(u"FIELDS");
  for (const TobColumnInfo& f : fields) {
    TXmlNode e = flds.AppendElement(u"FIELD");
    e.SetAttribute(u"LnViewField", f.Formula);
    e.SetAttribute(u"LnDataType", IntText(f.DataType));
  }
  TXmlNode funcs = root.AppendElement(u"FORMULAS");
  for (const TobColumnInfo& f : formulas) AppendFuncEntry(funcs, u"Formula", f);
  TXmlNode req = root.AppendElement(u"REQUESTED_FIELDS");
  for (const TobColumnInfo& f : fields) AppendFuncEntry(req, u"REQUESTED_FIELD", f);
  for (const TobColumnInfo& c : columns) AppendFuncEntry(req, u"REQUESTED_FIELD", c);
  TraceStep("uDSAConvertUtils.GetFieldsnFuncsLn2DozoXML - Terminate");
}

void GetLn2DozoXML(const IobGridColumnSource& grid, TXmlDocument& model) {
  TraceStep("uDSAConvertUtils.GetLn2DozoXML");
  model.Clear();
  TXmlNode root = model.CreateDocumentElement(kRoot);
  TXmlNode cols = root.AppendElement(u"COLUMNS");
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    if (!grid.IsDataColumn(i)) continue;
    const WideString name = grid.ColumnFieldName(i);
    const WideString caption = grid.ColumnCaption(i);
    TXmlNode e = cols.AppendElement(u"COLUMN");
    e.SetAttribute(u"Name", name);
    if (WideUpperCase(caption) != WideUpperCase(name)) e.SetAttribute(u"caption", caption);
    if (!name.empty()) e.SetAttribute(u"LnViewField", name);
    const int32_t type = LnDataTypeOfDozoType(grid.ColumnDozoType(i));
    if (type != -1) e.SetAttribute(u"LnDataType", IntText(type));
  }
  TraceStep("uDSAConvertUtils.GetLn2DozoXML - Terminate");
}

void GetFieldTypeChanged(TXmlNode columnsNode, TobTypeChanges& changes) {
  TraceStep("uDSAConvertUtils.GetFieldTypeChanged");
  changes.clear();
  if (columnsNode)
    for (TXmlNode c : columnsNode.FindChildElements(u"COLUMN")) {
      WideString name;
      if (!c.TryGetAttribute(u"LnViewField", name)) name = Attr(c, u"Name", u"");
      changes.push_back({WideToUtf8(name), TypeAttr(c)});
    }
  TraceStep("uDSAConvertUtils.GetFieldTypeChanged - Terminate");
}

void AddNewFields(TXmlNode fieldsNode, TobTypeChanges& changes) {
  TraceStep("uDSAConvertUtils.AddNewFields");
  changes.clear();
  if (fieldsNode)
    for (TXmlNode f : fieldsNode.FindChildElements(u"FIELD"))
      changes.push_back({WideToUtf8(Attr(f, u"LnViewField", u"")), TypeAttr(f)});
  TraceStep("uDSAConvertUtils.AddNewFields - Terminate");
}

void GetFuncListFromXML(const WideString& elementName, TXmlNode node, TobColumnInfoList& list) {
  TraceStep("uDSAConvertUtils.GetFuncListFromXML");
  list.clear();
  if (node)
    for (TXmlNode e : node.FindChildElements(elementName)) {
      TobColumnInfo c;
      c.Name = Attr(e, u"Name", u"");
      c.Formula = Attr(e, u"Formula", u"");
      if (c.Name.empty() || c.Formula.empty()) continue;
      c.Checked = StrToBool(Attr(e, u"Checked", u"0"));
      c.DataType = StrToInt(Attr(e, u"LnDataType", u"2"));
      list.push_back(std::move(c));
    }
  TraceStep("uDSAConvertUtils.GetFuncListFromXML - Terminate");
}

bool FindRequested(const TobColumnInfoList& list, const WideString& fieldName, TobColumnInfo& info) {
  for (const TobColumnInfo& c : list)
    if (c.Formula == fieldName) {
      info.Name = c.Name;
      info.Formula = c.Formula;
      info.DataType = c.DataType;
      return true;
    }
  return false;
}

TqelLNDataSet* UpdateDataSet(TqelLNDataSet* ds, const TXmlDocument* model, TStringList& captions) {
  TraceStep("uDSAConvertUtils.UpdateDataSet");
  if (!ds || !model) return ds;
  const TXmlNode root = model->DocumentElement();
  if (!root) return ds;
  WideString server;
  WideString database;
  if (TLnDatabase* db = ds->Database()) {
    server = NotesServerName(db->ServerName());
    database = db->DatabaseName();
  }
  TqelLNFields* docFields = ds->GetDocsFieldsCached();
  TqelLNFields& fields = ds->DataFields();
  // A copy of a document field joins DataFields; the cache's own definition stays untouched.
  auto addDocField = [&](const TqelLNField& source, int32_t type) {
    TqelLNField* f = fields.Add();
    f->Assign(&source);
    if (type != -1) f->SetDataType(TqelLNDataType(type));
  };

  TraceStep("uDSAConvertUtils.UpdateDataSet.Check if formula field");
  if (TXmlNode cols = ChildOf(root, u"COLUMNS")) {
    TobTypeChanges changes;
    GetFieldTypeChanged(cols, changes);
    for (const TobTypeChange& c : changes) {
      if (c.DataType == -1) continue;
      if (TqelLNField* f = fields.FindByName(c.FieldName)) {
        if (f->DataType() != c.DataType) f->SetDataType(TqelLNDataType(c.DataType));
      } else if (TqelLNField* d = docFields ? docFields->FindByName(c.FieldName) : nullptr) {
        addDocField(*d, c.DataType);
      } else {
        TobColumnInfoList found;
        if (GetCachedFormula(server, database, ds->DocsView(), found, Utf8ToWide(c.FieldName)) && !found.empty()) {
          TqelLNField* f = fields.Add();
          f->SetName(WideToUtf8(found.front().Name));
          f->SetFormula(WideToUtf8(found.front().Formula));
          f->SetDataType(TqelLNDataType(c.DataType));
          f->SetVisible(true);
        }
      }
    }
  }
  TraceStep("uDSAConvertUtils.UpdateDataSet.Check if formula field - Terminate");

  TraceStep("uDSAConvertUtils.UpdateDataSet.Show Requested Fields Only");
  if (TXmlNode req = ChildOf(root, u"REQUESTED_FIELDS")) {
    TobColumnInfoList requested;
    GetFuncListFromXML(u"REQUESTED_FIELD", req, requested);
    TraceStep("uDSAConvertUtils.UpdateDataSet.ShowRequestedFields");
    captions.Clear();
    for (int i = 0; i < fields.Count(); ++i) {
      TqelLNField* f = fields.Items(i);
      TobColumnInfo info;
      const bool wanted = FindRequested(requested, Utf8ToWide(f->Name()), info);
      f->SetVisible(wanted);
      if (!wanted) continue;
      f->SetDataType(AsLnType(info.DataType));
      captions.Add(WideToUtf8(info.Name));
    }
    TraceStep("uDSAConvertUtils.UpdateDataSet.ShowRequestedFields - Terminate");
  }
  TraceStep("uDSAConvertUtils.UpdateDataSet.Show Requested Fields Only - Terminate");

  TraceStep("uDSAConvertUtils.UpdateDataSet.Show New Fields");
  if (TXmlNode flds = ChildOf(root, u"FIELDS")) {
    TobTypeChanges changes;
    AddNewFields(flds, changes);
    for (const TobTypeChange& c : changes) {
      if (c.FieldName.empty() || fields.FindByName(c.FieldName)) continue;
      if (TqelLNField* d = docFields ? docFields->FindByName(c.FieldName) : nullptr) addDocField(*d, c.DataType);
    }
  }
  TraceStep("uDSAConvertUtils.UpdateDataSet.Show New Fields - Terminate");

  TraceStep("uDSAConvertUtils.UpdateDataSet.Show Formulae");
  if (TXmlNode funcs = ChildOf(root, u"FORMULAS")) {
    TobColumnInfoList list;
    GetFuncListFromXML(u"Formula", funcs, list);
    TraceStep("uDSAConvertUtils.UpdateDataSet.AddFunctionsToDataSet");
    for (const TobColumnInfo& c : list) {
      if (!c.Checked) continue;
      TqelLNField* f = fields.Add();
      f->SetName(WideToUtf8(c.Name));
      f->SetFormula(WideToUtf8(c.Formula));
      f->SetDataType(AsLnType(c.DataType));
      f->SetVisible(true);
    }
    TraceStep("uDSAConvertUtils.UpdateDataSet.AddFunctionsToDataSet - Terminate");
  }
  TraceStep("uDSAConvertUtils.UpdateDataSet.Show Formulae - Terminate");

  ds->Open();
  TraceStep("uDSAConvertUtils.UpdateDataSet - Terminate");
  return ds;
}

}  // namespace dozo
