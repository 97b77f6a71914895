#include "uDSACacheDozo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "CryptoDes.h"
#include "OB_Util.h"
#include "ZipArchive.h"
#include "uCommonLNDB.h"
#include "uDSA_LnConnectionMgr.h"

#include "RtlNumbers.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"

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

// The path set, else the client's data directory + "DSRudovidid4/DSACache.xml" once the client
// paths are installed; empty when neither is known.
AnsiString IndexFile() {
  {
    std::lock_guard<std::mutex> lock(gIndexMutex);
    if (!gIndexFile.empty()) return gIndexFile;
  }
  auto* paths = dynamic_cast<TCoreNotesConsts*>(gCCC());
  if (!paths) return {};
  AnsiString dir;
  try {
    dir = paths->GetNotesDataDir();
  } catch (const Exception&) {
    return {};
  }
  return dir.empty() ? AnsiString() : dir + kCacheFolder + "/DSACache.xml";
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
  // The entries whose data file is the view's: the server's own, and an entry with an empty
  // Server only for the local machine. The same path on a server is another database (it may
  // hold other documents), so the local copy's file, time or cache document never serves it.
  std::vector<TXmlNode> DataEntries(const WideString& server, const WideString& database,
                                    const WideString& view) const {
    std::vector<TXmlNode> out;
    const WideString s = Up(server), d = Up(database), v = Up(view);
    const bool local = s.empty() || s == u"LOCAL";
    for (TXmlNode e : Doc.Root().GetElementsByTagName(u"DSCache")) {
      const WideString es = Up(e.GetAttribute(u"Server"));
      if ((es == s || (es.empty() && local)) && Up(e.GetAttribute(u"DBName")) == d &&
          Up(e.GetAttribute(u"ViewName")) == v)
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

// The element that holds a layout's main grid: the node itself when it has the section, else its
// first "TABLE" child (where the frame's layout files keep the main grid).
static TXmlNode MainTableOf(TXmlNode layout, const char16_t* section) {
  if (!layout || layout.FindChildElement(section)) return layout;
  const TXmlNode table = layout.FindChildElement(u"TABLE");
  return table ? table : layout;
}

void GetLayoutFileColumns(const AnsiString& layoutFile, std::vector<WideString>& names, TobColumnInfoList& columns) {
  if (!IsFile(layoutFile)) return;
  columns.clear();
  try {
    TXmlDocument doc;
    doc.LoadFromFile(layoutFile);
    const TXmlNode root = MainTableOf(doc.DocumentElement(), u"COLUMNS");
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
  const TXmlNode options = MainTableOf(layout, u"V3-OPTIONS").FindChildElement(u"V3-OPTIONS");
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

// ---- the data-file cache -------------------------------------------------------------------

namespace {

std::mutex gTempMutex;
std::vector<AnsiString> gTempFiles;
std::function<AnsiString()> gPassPhraseRule;

bool InTempList(const AnsiString& file) {
  std::lock_guard<std::mutex> lock(gTempMutex);
  return std::find(gTempFiles.begin(), gTempFiles.end(), file) != gTempFiles.end();
}

AnsiString TempDir() {
  const AnsiString dir = WideToUtf8(GetTempDir());
  if (dir.empty()) throw EInOutError("The private temporary folder is not available");
  return dir;
}

// Minutes, seconds and milliseconds, each without leading zeros.
AnsiString TimeDigits(TDateTime t) {
  int h, n, sec, ms;
  DecodeTime(t, h, n, sec, ms);
  return std::to_string(n) + std::to_string(sec) + std::to_string(ms);
}

AnsiString CachedAtText(TDateTime t) {
  int y, m, d, h, n, sec, ms;
  DecodeDateTime(t, y, m, d, h, n, sec, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d.%02d.%02d", d, m, y, h, n, sec);
  return buf;
}

// The file part of a stored name, whichever separator it was written with; "" when that part
// cannot name a file.
AnsiString StoredFileName(const AnsiString& stored) { return TZipArchive::SafeEntryBaseName(stored); }

// base + ext, or base + "_" + n + ext for the first n that is free, created exclusively (the
// file is left empty and open nowhere). The name taken.
AnsiString CreateFreshFile(const AnsiString& base, const AnsiString& ext, int* fdOut = nullptr) {
  for (int n = 0; n < 1000; ++n) {
    const AnsiString name = n == 0 ? base + ext : base + "_" + std::to_string(n) + ext;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (fdOut) *fdOut = fd;
      else ::close(fd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  throw EFCreateError(Utf8ToWide("Cannot create a temporary file for " + base + ext));
}

// Copies source into the fresh file target (descriptor fd) through a small buffer, then syncs.
void CopyInto(const AnsiString& source, int fd) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    ::close(fd);
    throw EFOpenError(Utf8ToWide("Cannot open " + source));
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, buf.data(), buf.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t off = 0; off < got;) {
      const ssize_t put = ::write(fd, buf.data() + off, size_t(got - off));
      if (put < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      off += put;
    }
    if (!ok) break;
  }
  ::close(in);
  if (ok && ::fsync(fd) != 0) ok = false;
  ::close(fd);
  if (!ok) throw EWriteError(Utf8ToWide("Cannot copy " + source));
}

void ShowBox22(const Exception& e) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(u"#22: " + e.Message(), 2);
}

void MakeFolderOf(const AnsiString& file) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
}

}  // namespace

std::vector<AnsiString> CacheTempFiles() {
  std::lock_guard<std::mutex> lock(gTempMutex);
  return gTempFiles;
}

void AddCacheTempFile(const AnsiString& file) {
  if (file.empty()) return;
  std::lock_guard<std::mutex> lock(gTempMutex);
  if (std::find(gTempFiles.begin(), gTempFiles.end(), file) == gTempFiles.end()) gTempFiles.push_back(file);
}

void DeleteCacheTempFiles() {
  std::vector<WideString> files;
  {
    std::lock_guard<std::mutex> lock(gTempMutex);
    for (const AnsiString& f : gTempFiles) files.push_back(Utf8ToWide(f));
    gTempFiles.clear();
  }
  DeleteTempFiles(files);
}

AnsiString ReportPackagePassPhrase() {
  std::function<AnsiString()> rule;
  {
    std::lock_guard<std::mutex> lock(gTempMutex);
    rule = gPassPhraseRule;
  }
  if (rule) return rule();
  return LowerCase(Base64Encode(TCommonLNDB::GetCurrentUserName()));
}

void SetReportPackagePassPhraseRule(std::function<AnsiString()> rule) {
  std::lock_guard<std::mutex> lock(gTempMutex);
  gPassPhraseRule = std::move(rule);
}

bool WriteCacheEntry(const WideString& server, const WideString& database, const WideString& view,
                     const AnsiString& noteId, const AnsiString& cachedFile) {
  try {
    const AnsiString file = IndexFile();
    if (file.empty()) return false;
    TXmlDocument doc;
    doc.SetFormattedOutput(true);
    doc.SetWriteByteOrderMark(true);
    const WideString now = AnsiToWide(CachedAtText(Now()));
    TXmlNode parent;
    if (IsFile(file)) {
      // A file that does not load is left exactly as it is.
      doc.LoadFromFile(file);
      const WideString s = Up(server), d = Up(database), v = Up(view);
      for (TXmlNode e : doc.Root().GetElementsByTagName(u"DSCache")) {
        if (Up(e.GetAttribute(u"Server")) == s && Up(e.GetAttribute(u"DBName")) == d &&
            Up(e.GetAttribute(u"ViewName")) == v) {
          if (!cachedFile.empty()) e.SetAttribute(u"CachedDozo", Utf8ToWide(cachedFile));
          e.SetAttribute(u"CachedAt", now);
          if (!noteId.empty()) e.SetAttribute(u"NotesID", AnsiToWide(noteId));
          doc.SaveToFile(file);
          return true;
        }
      }
      std::vector<TXmlNode> roots = doc.Root().GetElementsByTagName(u"DSCacheInfo");
      if (roots.empty()) throw EConvertError(u"The cache index has no DSCacheInfo element");
      parent = roots.back();
    } else {
      MakeFolderOf(file);
      parent = doc.CreateDocumentElement(u"DSCacheInfo");
    }
    TXmlNode e = parent.AppendElement(u"DSCache");
    e.SetAttribute(u"Server", server);
    e.SetAttribute(u"DBName", database);
    e.SetAttribute(u"ViewName", view);
    e.SetAttribute(u"CachedDozo", Utf8ToWide(cachedFile));
    e.SetAttribute(u"CachedAt", now);
    if (!noteId.empty()) e.SetAttribute(u"NotesID", AnsiToWide(noteId));
    doc.SaveToFile(file);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool SaveCachedDozo(const AnsiString& sourceFile, const WideString& server, const WideString& database,
                    TDateTime cacheTime, const WideString& view) {
  AnsiString copy;
  try {
    const AnsiString base =
        TempDir() + SafeFileName(WideToUtf8(server + u"_" + database + u"_" + view)) + TimeDigits(cacheTime);
    int fd = -1;
    // Unpadded digits can give one name for two times: the next free suffix keeps both.
    copy = CreateFreshFile(base, ExtractFileExt(sourceFile), &fd);
    AddCacheTempFile(copy);
    CopyInto(sourceFile, fd);
  } catch (const Exception&) {
    if (!copy.empty()) ::unlink(copy.c_str());
    return false;
  }
  AnsiString oldId;
  GetOldCachedDozoDocumentFromNotes(server, database, view, oldId);
  TCommonLNDB* cache = GetCacheDatabase();
  const AnsiString newId =
      oldId.empty() ? cache->DBCache_SaveAttachment(copy) : cache->DBCache_ReplaceAttachment(copy, oldId);
  ::unlink(copy.c_str());
  const bool written = WriteCacheEntry(server, database, view, newId, copy);
  return !newId.empty() && written;
}

bool GetTheCachedDozoDetails(const WideString& server, const WideString& database, const WideString& view,
                             AnsiString& layoutFile, TDateTime& cacheTime, AnsiString& dataFile) {
  dataFile.clear();
  try {
    TCacheIndex index;
    if (!index.Load()) return false;
    std::vector<TXmlNode> entries = index.DataEntries(server, database, view);
    if (!entries.empty()) {
      TXmlNode e = entries.front();
      const AnsiString stored = WideToUtf8(e.GetAttribute(u"CachedDozo"));
      if (!stored.empty()) {
        const AnsiString name = StoredFileName(stored);
        if (name.empty()) throw EConvertError(Utf8ToWide("Cached file name cannot be used: " + stored));
        dataFile = TempDir() + name;
      }
      cacheTime = CacheTimeFromText(WideToUtf8(e.GetAttribute(u"CachedAt")));
      const AnsiString id = WideToUtf8(e.GetAttribute(u"NotesID"));
      // A file of that name is reused only when this session restored it.
      const bool restored = IsFile(dataFile) && InTempList(dataFile);
      if (!id.empty() && !dataFile.empty() && !restored) {
        AddCacheTempFile(dataFile);
        GetCacheDatabase()->DBCache_ExtractAttachment(id, dataFile);
      }
    }
    if (!dataFile.empty() && LowerCase(ExtractFileExt(dataFile)) == ".obwr" && IsFile(dataFile)) {
      TStringList files;
      UnpackReportPackage(dataFile, files);
      ::unlink(dataFile.c_str());
      dataFile = FindFileByExt(files, ".dozo");
      layoutFile = FindFileByExt(files, ".obwl");
      AddCacheTempFile(dataFile);
      AddCacheTempFile(layoutFile);
    }
    const bool result = IsFile(dataFile);
    if (!result) dataFile.clear();
    return result;
  } catch (const Exception& e) {
    ShowBox22(e);
    dataFile.clear();
    cacheTime = 0;
    return false;
  }
}

bool GetOldCachedDozoDocumentFromNotes(const WideString& server, const WideString& database, const WideString& view,
                                       AnsiString& noteId) {
  noteId.clear();
  TCacheIndex index;
  if (!index.Load()) return false;
  bool found = false;
  for (TXmlNode e : index.DataEntries(server, database, view)) {
    noteId = WideToUtf8(e.GetAttribute(u"NotesID"));
    found = true;
  }
  return found;
}

void GetTheCacheTimeForCurrentView(const WideString& server, const WideString& database, const WideString& view,
                                   bool wholeView, AnsiString& cacheTime, const WideString& subset) {
  TCoreCommonConsts::DebugTrace("GetTheCacheTimeForCurrentView: Fetching the Cache Time");
  cacheTime.clear();
  try {
    TCacheIndex index;
    if (index.Load()) {
      const WideString wanted = Up(subset);
      for (TXmlNode e : index.DataEntries(server, database, view)) {
        cacheTime = WideToUtf8(e.GetAttribute(u"CachedAt"));
        if (wholeView) continue;
        for (TXmlNode ids : Children(e, u"CachedNoteIds"))
          for (TXmlNode v : Children(ids, u"View"))
            if (Up(v.GetAttribute(u"Name")) == wanted) {
              cacheTime = WideToUtf8(v.GetAttribute(u"CachedAt"));
              break;
            }
      }
    }
  } catch (const Exception&) {
    // What was read stays.
  }
  TCoreCommonConsts::DebugTrace("GetTheCacheTimeForCurrentView: Fetched the Cache Time");
}

TDateTime CacheTimeFromText(const AnsiString& text) {
  auto part = [&](size_t from, size_t len) {
    int32_t v = 0;
    if (from >= text.size() || !TryStrToInt(text.substr(from, len), v)) return 0;
    return int(v);
  };
  return EncodeDate(part(6, 4), part(3, 2), part(0, 2)) + EncodeTime(part(11, 2), part(14, 2), part(17, 2), 0);
}

AnsiString SafeFileName(const AnsiString& text) {
  size_t a = 0, b = text.size();
  while (a < b && uint8_t(text[a]) <= ' ') ++a;
  while (b > a && uint8_t(text[b - 1]) <= ' ') --b;
  if (a == b || text.find("  ") != AnsiString::npos) return {};
  AnsiString out = text;
  for (char& c : out) {
    const uint8_t u = uint8_t(c);
    const bool ok = c == ' ' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                    (c >= 'a' && c <= 'z');
    if (!ok || u > 127) c = '_';
  }
  return out;
}

bool UnpackReportPackage(const AnsiString& packageFile, TStrings& files) {
  files.Clear();
  TZipArchive zip;
  try {
    zip.Open(packageFile);
  } catch (const Exception&) {
    return true;
  }
  bool encrypted = false;
  for (int i = 0; i < zip.Count(); ++i) encrypted = encrypted || zip.Entry(i).Encrypted;
  if (encrypted) zip.SetPassword(ReportPackagePassPhrase());
  for (int i = 0; i < zip.Count(); ++i) {
    const TZipEntry entry = zip.Entry(i);
    if (entry.IsFolder) continue;
    AnsiString written;
    int fd = -1;
    try {
      // Only the entry's base name is used, cut before its first "." with its last extension.
      const AnsiString base = TZipArchive::SafeEntryBaseName(entry.Name);
      if (base.empty()) throw EZipError(Utf8ToWide("Entry name cannot be used: " + entry.Name));
      const AnsiString ext = ExtractFileExt(base);
      const size_t dot = base.find('.');
      const AnsiString stem = dot == AnsiString::npos ? base : base.substr(0, dot);
      written = CreateFreshFile(TempDir() + TimeDigits(Now()) + stem, ext, &fd);
      AddCacheTempFile(written);
      zip.ExtractToFd(i, fd);
      ::fsync(fd);
      ::close(fd);
      fd = -1;
    } catch (const Exception&) {
      if (fd >= 0) ::close(fd);
      if (!written.empty()) ::unlink(written.c_str());
      written.clear();
    }
    files.Add(written);
  }
  return true;
}

AnsiString FindFileByExt(const TStrings& files, const AnsiString& extension) {
  const AnsiString want = LowerCase(extension);
  for (int i = 0; i < files.Count(); ++i)
    if (!files.Get(i).empty() && LowerCase(ExtractFileExt(files.Get(i))) == want) return files.Get(i);
  return {};
}

}  // namespace dozo
