#include "uDSACacheDozo.h"

#include <filesystem>
#include <mutex>

#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "uCoreCommonConsts.h"

namespace dozo {

namespace {

std::mutex gIndexMutex;
AnsiString gIndexFile;

// ---- attribute forms ----

WideString Attr(TXmlNode e, const WideString& name, const WideString& def) {
  WideString v;
  return e.TryGetAttribute(name, v) ? v : def;
}
bool BoolOf(const WideString& text) { return StrToBool(text); }
int32_t IntOf(const WideString& text) { return StrToInt(text); }
WideString BoolText(bool value) { return value ? u"-1" : u"0"; }
WideString IntText(int32_t value) { return AnsiToWide(std::to_string(value)); }

WideString Up(const WideString& s) { return WideUpperCase(s); }
bool SameUp(const WideString& a, const WideString& b) { return Up(a) == Up(b); }

void Show35(const Exception& e) {
  const WideString text = u"#35: " + e.Message();
  if (TCoreCommonConsts* c = gCCC()) {
    c->ShowMessageBox(text, 2);
  } else {
    TCoreCommonConsts plain;
    plain.ShowMessageBox(text, 2);
  }
}

std::vector<TXmlNode> Children(TXmlNode e, const WideString& name) {
  return e ? e.FindChildElements(name) : std::vector<TXmlNode>();
}

// ---- formula elements ----

TobColumnInfo ReadFormula(TXmlNode f, const WideString& checkedDefault) {
  TobColumnInfo c;
  c.Name = Attr(f, u"Name", u"");
  c.Formula = Attr(f, u"Formula", u"");
  c.Checked = BoolOf(Attr(f, u"Checked", checkedDefault));
  c.DataType = IntOf(Attr(f, u"LnDataType", u"2"));
  return c;
}

void AppendFormula(TXmlNode parent, const WideString& name, const WideString& formula, bool checked,
                   int32_t dataType) {
  TXmlNode f = parent.AppendElement(u"Formula");
  f.SetAttribute(u"Name", name);
  f.SetAttribute(u"Formula", formula);
  f.SetAttribute(u"Checked", BoolText(checked));
  f.SetAttribute(u"LnDataType", IntText(dataType));
}

// ---- the cache index ----

AnsiString IndexFile() {
  std::lock_guard<std::mutex> lock(gIndexMutex);
  return gIndexFile;
}

bool IsFile(const AnsiString& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

// The index loaded into a model for reading and writing; element names match exactly.
struct TCacheIndex {
  AnsiString File;
  TXmlDocument Doc;

  // False when there is no index file.
  bool Load() {
    File = IndexFile();
    if (!IsFile(File)) return false;
    Doc.LoadFromFile(File);
    return true;
  }
  void Save() const { Doc.SaveToFile(File); }

  // The DSCache entries of the view, in document order; an entry with an empty Server stands
  // for every server.
  std::vector<TXmlNode> Entries(const WideString& server, const WideString& database, const WideString& view) const {
    std::vector<TXmlNode> out;
    const WideString s = Up(server), d = Up(database), v = Up(view);
    for (TXmlNode e : Doc.Root().GetElementsByTagName(u"DSCache")) {
      const WideString es = Up(e.GetAttribute(u"Server"));
      if ((es.empty() || es == s) && Up(e.GetAttribute(u"DBName")) == d && Up(e.GetAttribute(u"ViewName")) == v)
        out.push_back(e);
    }
    return out;
  }
};

// Calls f(formula element) for every Formula of every FORMULAS of every matching entry.
template <class F>
void ForEachCachedFormula(const TCacheIndex& index, const WideString& server, const WideString& database,
                          const WideString& view, F&& f) {
  for (TXmlNode entry : index.Entries(server, database, view))
    for (TXmlNode formulas : Children(entry, u"FORMULAS"))
      for (TXmlNode formula : Children(formulas, u"Formula")) f(formula);
}

// The first Formula of a FORMULAS element whose name matches (upper-cased), or null.
TXmlNode FirstNamed(TXmlNode formulas, const WideString& name) {
  const WideString n = Up(name);
  for (TXmlNode formula : Children(formulas, u"Formula"))
    if (Up(formula.GetAttribute(u"Name")) == n) return formula;
  return TXmlNode();
}

// ---- linked-view definitions ----

// The model's text: its top-level nodes joined by CR LF.
WideString ModelText(const TXmlDocument& doc) {
  WideString text;
  bool first = true;
  for (TXmlNode n : doc.Root().ChildNodes()) {
    if (!first) text += u"\r\n";
    text += n.OuterXml(false);
    first = false;
  }
  return text;
}

void LoadDefinition(TXmlDocument& doc, const WideString& text) { doc.LoadFromWide(text); }

bool IsBaseDefinition(TXmlNode lv) { return Up(lv.GetAttribute(u"Type")) == u"BASE"; }

// Every LinkedView of type Base (of any LinkedViews element), in document order.
std::vector<TXmlNode> BaseDefinitions(const TXmlDocument& doc) {
  std::vector<TXmlNode> out;
  for (TXmlNode root : doc.Root().GetElementsByTagName(u"LinkedViews"))
    for (TXmlNode lv : Children(root, u"LinkedView"))
      if (IsBaseDefinition(lv)) out.push_back(lv);
  return out;
}

// The ViewName children of every base definition with that name (ignoring case).
std::vector<TXmlNode> NamedLinkSides(const TXmlDocument& doc, const WideString& name) {
  std::vector<TXmlNode> out;
  for (TXmlNode lv : BaseDefinitions(doc))
    if (SameUp(lv.GetAttribute(u"Name"), name))
      for (TXmlNode vn : Children(lv, u"ViewName")) out.push_back(vn);
  return out;
}

TobColumnInfo ReadDefinitionColumn(TXmlNode c) {
  TobColumnInfo info;
  info.Name = Attr(c, u"Caption", u"");
  info.Formula = Attr(c, u"FunctionDesc", u"");
  info.DataType = IntOf(Attr(c, u"FieldType", u"2"));
  info.Checked = BoolOf(Attr(c, u"Checked", u"-1"));
  return info;
}

TobColumnInfo ReadDefinitionFormula(TXmlNode f, uint8_t viewKind) {
  TobColumnInfo info;
  info.Name = Attr(f, u"Name", u"");
  info.Formula = Attr(f, u"Formula", u"");
  info.DataType = IntOf(Attr(f, u"LnDataType", u"2"));
  info.Checked = BoolOf(Attr(f, u"Checked", u"-1"));
  info.Server = Attr(f, u"ServerName", u"");
  info.Database = Attr(f, u"DBName", u"");
  info.View = Attr(f, u"ViewName", u"");
  info.ViewKind = viewKind;
  info.ColumnKind = 2;
  return info;
}

void ReadParentSide(TXmlNode li, TobViewInfo& info) {
  info.Server = li.GetAttribute(u"ParentServer");
  info.Database = li.GetAttribute(u"ParentDB");
  info.View = li.GetAttribute(u"ParentViewName");
  info.LinkFields = li.GetAttribute(u"LinkFieldParent");
}

void ReadLinkSide(TXmlNode li, TobViewInfo& info) {
  info.Server = li.GetAttribute(u"LinkServer");
  info.Database = li.GetAttribute(u"LinkDB");
  info.View = li.GetAttribute(u"LinkViewName");
  info.LinkFields = li.GetAttribute(u"LinkFieldChild");
}

void WriteDefinitionColumns(TXmlNode parent, const WideString& container, const TobColumnInfoList& columns) {
  TXmlNode holder = parent.AppendElement(container);
  for (const TobColumnInfo& c : columns) {
    TXmlNode e = holder.AppendElement(u"Column");
    e.SetAttribute(u"Caption", c.Name);
    e.SetAttribute(u"FunctionDesc", c.Formula);
    e.SetAttribute(u"FieldType", IntText(c.DataType));
    e.SetAttribute(u"Checked", BoolText(c.Checked));
  }
}

void WriteDefinitionFormulas(TXmlNode parent, const WideString& container,
                             const TobColumnInfoList& formulas) {
  TXmlNode holder = parent.AppendElement(container);
  for (const TobColumnInfo& c : formulas) {
    TXmlNode e = holder.AppendElement(u"Formula");
    e.SetAttribute(u"Name", c.Name);
    e.SetAttribute(u"Formula", c.Formula);
    e.SetAttribute(u"LnDataType", IntText(c.DataType));
    e.SetAttribute(u"Checked", BoolText(c.Checked));
    e.SetAttribute(u"ServerName", c.Server);
    e.SetAttribute(u"DBName", c.Database);
    e.SetAttribute(u"ViewName", c.View);
    e.SetAttribute(u"ViewType", IntText(c.ViewKind));
    e.SetAttribute(u"ColType", IntText(c.ColumnKind));
  }
}

// The Formula elements of side + "Formulas" of the named definition.
std::vector<TXmlNode> SideFormulas(const TXmlDocument& doc, const WideString& name, const WideString& side) {
  std::vector<TXmlNode> out;
  for (TXmlNode vn : NamedLinkSides(doc, name))
    for (TXmlNode holder : Children(vn, side + u"Formulas"))
      for (TXmlNode f : Children(holder, u"Formula")) out.push_back(f);
  return out;
}

// The first change (with a name) whose name equals the text exactly.
const TobTypeChangeInfo* FirstChange(const TobTypeChangesInfo& changes, const WideString& text) {
  for (const TobTypeChangeInfo& c : changes)
    if (!c.Name.empty() && AnsiToWide(c.Name) == text) return &c;
  return nullptr;
}

}  // namespace

AnsiString CacheIndexFileName() { return IndexFile(); }

void SetCacheIndexFileName(const AnsiString& fileName) {
  std::lock_guard<std::mutex> lock(gIndexMutex);
  gIndexFile = fileName;
}

// ---- formula columns in the cache index ----------------------------------------------------

void GetCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                       TobColumnInfoList& list) {
  list.clear();
  try {
    TCacheIndex index;
    if (!index.Load()) return;
    ForEachCachedFormula(index, server, database, view, [&](TXmlNode f) {
      TobColumnInfo c = ReadFormula(f, u"0");
      if (c.Name.empty()) return;
      c.Server = server;
      c.Database = database;
      c.View = view;
      list.push_back(std::move(c));
    });
  } catch (const Exception& e) {
    Dialogs().MessageBox(e.Message(), AnsiToWide(ProductName()), mb::OK);
  }
}

bool GetCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                      TobColumnInfoList& list, const WideString& name) {
  list.clear();
  if (DSAConnectionFailed()) return false;
  try {
    TCacheIndex index;
    if (!index.Load()) return false;
    for (TXmlNode entry : index.Entries(server, database, view))
      for (TXmlNode formulas : Children(entry, u"FORMULAS"))
        if (TXmlNode f = FirstNamed(formulas, name)) list.push_back(ReadFormula(f, u"0"));
    return !list.empty();
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

bool CachedFormulaNameExists(const WideString& server, const WideString& database, const WideString& view,
                             const WideString& name) {
  if (DSAConnectionFailed()) return false;
  try {
    TCacheIndex index;
    if (!index.Load()) return false;
    const WideString n = Up(name);
    bool found = false;
    ForEachCachedFormula(index, server, database, view,
                         [&](TXmlNode f) { found = found || Up(f.GetAttribute(u"Name")) == n; });
    return found;
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

bool CachedFormulaExists(const WideString& server, const WideString& database, const WideString& view,
                         const WideString& formulaText, const WideString& editedName) {
  if (DSAConnectionFailed()) return false;
  try {
    TCacheIndex index;
    if (!index.Load()) return false;
    const WideString text = Up(formulaText), edited = Up(editedName);
    bool found = false;
    ForEachCachedFormula(index, server, database, view, [&](TXmlNode f) {
      if (found || Up(f.GetAttribute(u"Formula")) != text) return;
      found = edited.empty() || Up(f.GetAttribute(u"Name")) != edited;
    });
    return found;
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

void AddCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                      const WideString& formulaText, const WideString& name) {
  if (DSAConnectionFailed()) return;
  try {
    TCacheIndex index;
    if (!index.Load()) return;
    bool placed = false;  // a formula of that name was found or added for this view
    for (TXmlNode entry : index.Entries(server, database, view)) {
      const std::vector<TXmlNode> all = Children(entry, u"FORMULAS");
      if (all.empty()) {
        if (!placed) {
          AppendFormula(entry.AppendElement(u"FORMULAS"), name, formulaText, false, 2);
          index.Save();
        }
        return;
      }
      for (size_t i = 0; i < all.size(); ++i) {
        bool found = false;
        const WideString n = Up(name);
        for (TXmlNode f : Children(all[i], u"Formula")) {
          if (Up(f.GetAttribute(u"Name")) != n) continue;
          f.SetAttribute(u"Formula", formulaText);
          found = true;
        }
        if (found) {
          placed = true;
          index.Save();
        } else if (i == 0 && !placed) {
          AppendFormula(all[i], name, formulaText, false, 2);
          placed = true;
          index.Save();
          break;
        }
      }
    }
  } catch (const Exception& e) {
    Show35(e);
  }
}

void SetCachedFormulaText(const WideString& server, const WideString& database, const WideString& view,
                          const WideString& formulaText, const WideString& name) {
  if (DSAConnectionFailed()) return;
  try {
    TCacheIndex index;
    if (!index.Load()) return;
    bool changed = false;
    for (TXmlNode entry : index.Entries(server, database, view))
      for (TXmlNode formulas : Children(entry, u"FORMULAS"))
        if (TXmlNode f = FirstNamed(formulas, name)) {
          f.SetAttribute(u"Formula", formulaText);
          changed = true;
        }
    if (changed) index.Save();
  } catch (const Exception& e) {
    Show35(e);
  }
}

void DeleteCachedFormula(const WideString& server, const WideString& database, const WideString& view,
                         const WideString& formulaText, const WideString& name) {
  if (DSAConnectionFailed()) return;
  try {
    TCacheIndex index;
    if (!index.Load()) return;
    const WideString n = Up(name), text = Up(formulaText);
    bool changed = false;
    for (TXmlNode entry : index.Entries(server, database, view))
      for (TXmlNode formulas : Children(entry, u"FORMULAS"))
        for (TXmlNode f : Children(formulas, u"Formula"))
          if (Up(f.GetAttribute(u"Name")) == n && Up(f.GetAttribute(u"Formula")) == text) {
            formulas.RemoveChild(f);
            changed = true;
            break;
          }
    if (changed) index.Save();
  } catch (const Exception& e) {
    Show35(e);
  }
}

void UpdateCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                          const TobColumnInfoList& columns, const TobTypeChangesInfo& typeChanges) {
  if (DSAConnectionFailed()) return;
  TCacheIndex index;
  if (!index.Load()) return;
  bool changed = false;
  for (TXmlNode entry : index.Entries(server, database, view)) {
    const std::vector<TXmlNode> all = Children(entry, u"FORMULAS");
    if (all.empty()) continue;
    if (!typeChanges.empty()) {
      for (const TobTypeChangeInfo& change : typeChanges)
        for (TXmlNode formulas : all)
          if (TXmlNode f = FirstNamed(formulas, AnsiToWide(change.Name))) {
            f.SetAttribute(u"LnDataType", IntText(change.NewType));
            changed = true;
          }
    } else {
      for (const TobColumnInfo& column : columns)
        for (TXmlNode formulas : all)
          if (TXmlNode f = FirstNamed(formulas, column.Name)) {
            f.SetAttribute(u"Formula", column.Formula);
            f.SetAttribute(u"Checked", BoolText(column.Checked));
            f.SetAttribute(u"LnDataType", IntText(column.DataType));
            changed = true;
          }
    }
  }
  if (changed) index.Save();
}

void SaveCachedFormulas(const WideString& server, const WideString& database, const WideString& view,
                        const TobColumnInfoList& columns) {
  try {
    TCacheIndex index;
    if (!index.Load()) return;
    if (DSAConnectionFailed()) {
      index.Save();
      return;
    }
    std::vector<TXmlNode> entries = index.Entries(server, database, view);
    if (entries.empty()) return;
    std::vector<TXmlNode> all = Children(entries[0], u"FORMULAS");
    if (all.empty()) all.push_back(entries[0].AppendElement(u"FORMULAS"));
    else
      for (TXmlNode formulas : all) formulas.RemoveAllChildren();
    for (TXmlNode formulas : all)
      for (const TobColumnInfo& c : columns) AppendFormula(formulas, c.Name, c.Formula, c.Checked, c.DataType);
    index.Save();
  } catch (const Exception& e) {
    Show35(e);
  }
}

// ---- layouts -------------------------------------------------------------------------------

void GetLayoutFileColumns(const AnsiString& layoutFile, std::vector<WideString>& names, TobColumnInfoList& columns) {
  if (!IsFile(layoutFile)) return;
  columns.clear();
  try {
    TXmlDocument doc;
    doc.LoadFromFile(layoutFile);
    const TXmlNode root = doc.DocumentElement();
    const TXmlNode cols = root ? root.FindChildElement(u"COLUMNS") : TXmlNode();
    for (TXmlNode c : Children(cols, u"COLUMN")) {
      const WideString name = c.GetAttribute(u"Name");
      names.push_back(name);
      if (BoolOf(Attr(c, u"LnFormulaColumn", u"0"))) continue;
      TobColumnInfo info;
      info.Name = name;
      info.Formula = name;
      info.Checked = BoolOf(Attr(c, u"visible", u"-1"));
      info.DataType = IntOf(Attr(c, u"LnDataType", u"2"));
      columns.push_back(std::move(info));
    }
  } catch (const Exception& e) {
    Show35(e);
  }
}

void GetLayoutFormulas(TXmlNode layout, TobColumnInfoList& list) {
  list.clear();
  if (!layout) return;
  const TXmlNode options = layout.FindChildElement(u"V3-OPTIONS");
  for (TXmlNode formulas : Children(options, u"FORMULAS"))
    for (TXmlNode f : Children(formulas, u"Formula")) {
      TobColumnInfo c = ReadFormula(f, u"0");
      if (!c.Name.empty()) list.push_back(std::move(c));
    }
}

void WriteLayoutFormulas(TXmlNode layout, const TobColumnInfoList& formulas) {
  if (!layout) return;
  const TXmlNode cols = layout.FindChildElement(u"COLUMNS");
  for (TXmlNode c : Children(cols, u"COLUMN")) {
    const WideString name = c.GetAttribute(u"Name");
    bool isFormula = false;
    for (const TobColumnInfo& f : formulas) isFormula = isFormula || f.Name == name;
    c.SetAttribute(u"LnFormulaColumn", BoolText(isFormula));
  }
  TXmlNode options = layout.FindChildElement(u"V3-OPTIONS");
  if (!options) options = layout.AppendElement(u"V3-OPTIONS");
  const TXmlNode holder = options.AppendElement(u"FORMULAS");
  for (const TobColumnInfo& f : formulas) AppendFormula(holder, f.Name, f.Formula, f.Checked, f.DataType);
}

// ---- linked-view definitions -----------------------------------------------------------------

void BuildLinkedViewXML(const WideString& name, const TobViewInfo& baseInfo, const TobViewInfo& linkInfo,
                        WideString& text, const TobColumnInfoList& linkFormulas, const TobColumnInfoList& baseFormulas,
                        const TobColumnInfoList& linkColumns, const TobColumnInfoList& baseColumns) {
  std::unique_ptr<TXmlDocument> doc = CreateXmlModel();
  TXmlNode root = doc->CreateDocumentElement(u"LinkedViews");
  TXmlNode lv = root.AppendElement(u"LinkedView");
  lv.SetAttribute(u"Name", name);
  lv.SetAttribute(u"Type", u"Base");
  lv.SetAttribute(u"Server", baseInfo.Server);
  lv.SetAttribute(u"DB", baseInfo.Database);
  lv.SetAttribute(u"ViewName", baseInfo.View);
  TXmlNode vn = lv.AppendElement(u"ViewName");
  vn.SetAttribute(u"Name", u"Link1");
  vn.SetAttribute(u"Type", u"Link");
  vn.SetAttribute(u"Server", linkInfo.Server);
  vn.SetAttribute(u"DB", linkInfo.Database);
  vn.SetAttribute(u"ViewName", linkInfo.View);
  TXmlNode li = vn.AppendElement(u"LinkInfo");
  li.SetAttribute(u"ParentServer", baseInfo.Server);
  li.SetAttribute(u"ParentDB", baseInfo.Database);
  li.SetAttribute(u"ParentViewName", baseInfo.View);
  li.SetAttribute(u"LinkFieldParent", baseInfo.LinkFields);
  li.SetAttribute(u"LinkServer", linkInfo.Server);
  li.SetAttribute(u"LinkDB", linkInfo.Database);
  li.SetAttribute(u"LinkViewName", linkInfo.View);
  li.SetAttribute(u"LinkFieldChild", linkInfo.LinkFields);
  WriteDefinitionColumns(vn, u"BaseCols", baseColumns);
  WriteDefinitionColumns(vn, u"LinkCols", linkColumns);
  WriteDefinitionFormulas(vn, u"BaseFormulas", baseFormulas);
  WriteDefinitionFormulas(vn, u"LinkFormulas", linkFormulas);
  text = ModelText(*doc);
}

bool ParseLinkedViewXML(const WideString& name, const WideString& text, TobColumnInfoList& linkFormulas,
                        TobColumnInfoList& baseFormulas, TobColumnInfoList& linkColumns, TobColumnInfoList& baseColumns,
                        TobViewInfo& linkInfo, TobViewInfo& baseInfo) {
  linkFormulas.clear();
  baseFormulas.clear();
  linkColumns.clear();
  baseColumns.clear();
  if (text.empty() || DSAConnectionFailed()) return false;
  bool result = false;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    for (TXmlNode lv : BaseDefinitions(doc)) {
      if (!SameUp(lv.GetAttribute(u"Name"), name)) continue;
      result = true;
      for (TXmlNode vn : Children(lv, u"ViewName")) {
        for (TXmlNode li : Children(vn, u"LinkInfo")) {
          ReadParentSide(li, baseInfo);
          ReadLinkSide(li, linkInfo);
        }
        for (TXmlNode h : Children(vn, u"BaseCols"))
          for (TXmlNode c : Children(h, u"Column")) baseColumns.push_back(ReadDefinitionColumn(c));
        for (TXmlNode h : Children(vn, u"LinkCols"))
          for (TXmlNode c : Children(h, u"Column")) linkColumns.push_back(ReadDefinitionColumn(c));
        for (TXmlNode h : Children(vn, u"BaseFormulas"))
          for (TXmlNode f : Children(h, u"Formula")) baseFormulas.push_back(ReadDefinitionFormula(f, 0));
        for (TXmlNode h : Children(vn, u"LinkFormulas"))
          for (TXmlNode f : Children(h, u"Formula")) linkFormulas.push_back(ReadDefinitionFormula(f, 1));
      }
    }
    return result;
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

void GetLinkedViewBaseInfos(const WideString& text, TobViewInfos& infos) {
  infos.clear();
  if (text.empty() || DSAConnectionFailed()) return;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    for (TXmlNode lv : BaseDefinitions(doc)) {
      TobViewInfo info;
      info.Server = lv.GetAttribute(u"Server");
      info.Database = lv.GetAttribute(u"DB");
      info.View = lv.GetAttribute(u"ViewName");
      info.LinkedViewName = lv.GetAttribute(u"Name");
      infos.push_back(std::move(info));
    }
  } catch (const Exception& e) {
    Show35(e);
  }
}

void GetAllLinkInfos(const std::vector<WideString>& definitions, TobViewInfos& infos) {
  infos.clear();
  TobViewInfos one;
  for (const WideString& d : definitions) {
    GetLinkedViewBaseInfos(d, one);
    infos.insert(infos.end(), one.begin(), one.end());
  }
}

void GetLinkedViewLinkInfos(const WideString& name, TobViewInfos& infos, const WideString& text,
                            const WideString& side) {
  infos.clear();
  if (text.empty() || DSAConnectionFailed()) return;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    for (TXmlNode vn : NamedLinkSides(doc, name))
      for (TXmlNode li : Children(vn, u"LinkInfo")) {
        TobViewInfo info;
        if (side == u"Base") ReadParentSide(li, info);
        else ReadLinkSide(li, info);
        info.LinkedViewName = name;
        infos.push_back(std::move(info));
      }
  } catch (const Exception& e) {
    Show35(e);
  }
}

void GetLinkedViewFormulas(const WideString& name, TobColumnInfoList& list, const WideString& text,
                           const WideString& side) {
  list.clear();
  if (text.empty() || DSAConnectionFailed()) return;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    const uint8_t kind = side == u"Base" ? 0 : 1;
    for (TXmlNode f : SideFormulas(doc, name, side)) list.push_back(ReadDefinitionFormula(f, kind));
  } catch (const Exception& e) {
    Show35(e);
  }
}

bool LinkedViewFormulaExists(const WideString& name, const WideString& text, const WideString& formulaText,
                             const WideString& side, const WideString& editedName) {
  if (text.empty() || DSAConnectionFailed()) return false;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    const WideString t = Up(formulaText), edited = Up(editedName);
    for (TXmlNode f : SideFormulas(doc, name, side))
      if (Up(f.GetAttribute(u"Formula")) == t && (edited.empty() || Up(f.GetAttribute(u"Name")) != edited))
        return true;
    return false;
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

bool LinkedViewFormulaNameExists(const WideString& name, const WideString& text, const WideString& side,
                                 const WideString& formulaName) {
  if (text.empty() || DSAConnectionFailed()) return false;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    const WideString n = Up(formulaName);
    for (TXmlNode f : SideFormulas(doc, name, side))
      if (Up(f.GetAttribute(u"Name")) == n) return true;
    return false;
  } catch (const Exception& e) {
    Show35(e);
    return false;
  }
}

void UpdateLinkedViewTypes(const WideString& name, WideString& outText, const WideString& text,
                           const TobTypeChangesInfo& changes) {
  outText.clear();
  if (text.empty()) return;
  try {
    TXmlDocument doc;
    LoadDefinition(doc, text);
    if (!DSAConnectionFailed()) {
      auto apply = [&](TXmlNode e, const WideString& matchText, const WideString& attribute) {
        if (const TobTypeChangeInfo* c = FirstChange(changes, matchText)) e.SetAttribute(attribute, IntText(c->NewType));
      };
      for (TXmlNode vn : NamedLinkSides(doc, name)) {
        for (TXmlNode h : Children(vn, u"BaseCols"))
          for (TXmlNode c : Children(h, u"Column")) apply(c, c.GetAttribute(u"FunctionDesc"), u"FieldType");
        for (TXmlNode h : Children(vn, u"LinkCols"))
          for (TXmlNode c : Children(h, u"Column"))
            apply(c, u"Link_" + c.GetAttribute(u"FunctionDesc"), u"FieldType");
        for (TXmlNode h : Children(vn, u"BaseFormulas"))
          for (TXmlNode f : Children(h, u"Formula")) apply(f, f.GetAttribute(u"Name"), u"LnDataType");
        for (TXmlNode h : Children(vn, u"LinkFormulas"))
          for (TXmlNode f : Children(h, u"Formula")) apply(f, u"Link_" + f.GetAttribute(u"Name"), u"LnDataType");
      }
    }
    outText = ModelText(doc);
  } catch (const Exception& e) {
    Show35(e);
    outText.clear();
  }
}

}  // namespace dozo
