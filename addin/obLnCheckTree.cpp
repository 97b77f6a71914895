#include "obLnCheckTree.h"

#include <set>

#include "MorSystemUtils.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TobLnCheckTree) {}

namespace {

bool IsItemKind(TLnNodeKind k) { return k == TLnNodeKind::lnkColumn || k == TLnNodeKind::lnkField; }

WideString SourceSuffix(const WideString& server, const WideString& database, const WideString& view) {
  return u"\r\n\r\nServer = '" + server + u"'\r\nDB = '" + database + u"'\r\nView = '" + view + u"'";
}

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, 1);
}

// The node data's attribute: "Name" and the rest as TsfCheckData writes them.
void LoadNodeFromXML(TobLnCheckTree& tree, TCheckTreeNode* node, const TXmlNode& e) {
  if (TsfCheckData* d = tree.CheckData(node)) d->LoadFromXML(e);
}

}  // namespace

// ---- TsfCheckData ------------------------------------------------------------------------------

void TsfCheckData::LoadFromXML(const TXmlNode& e) {
  Name = e.GetAttribute(u"Name");
  Caption = ReadTextAttrW(e, u"caption", Caption);
  LnViewField = e.GetAttribute(u"LnViewField");
  LnViewFormula = e.GetAttribute(u"LnViewFormula");
}

void TsfCheckData::SaveToXML(const TXmlNode& element) const {
  TXmlNode e = element;
  e.SetAttribute(u"Name", Name);
  if (WideSameText(Caption, Name)) e.RemoveAttribute(u"caption");
  else e.SetAttribute(u"caption", Caption);
  WriteAttrW(e, u"LnViewField", LnViewField, u"");
  WriteAttrW(e, u"LnViewFormula", LnViewFormula, u"");
}

// ---- TobLnCheckBranch --------------------------------------------------------------------------

TobLnCheckBranch::TobLnCheckBranch(TobLnViewTree& tree, bool withHeader) : TobLnViewBranch(tree, withHeader) {
  tree.SetVisible(fieldsNode_, false);
  ColumnsSelectAll = tree.AddNode(columnsNode_, TLnNodeKind::lnkSelectAll);
  FieldsSelectAll = tree.AddNode(fieldsNode_, TLnNodeKind::lnkSelectAll);
}

TobLnCheckTree& TobLnCheckBranch::CheckTree() const { return static_cast<TobLnCheckTree&>(tree_); }

std::unique_ptr<TobLnViewBranch> TobLnCheckBranch::NewOfSameClass(TobLnViewTree& target, bool withHeader) const {
  return std::make_unique<TobLnCheckBranch>(target, withHeader);
}

TobLnViewBranch* TobLnCheckBranch::CloneInto(TobLnViewTree& target) const {
  auto* b = static_cast<TobLnCheckBranch*>(TobLnViewBranch::CloneInto(target));
  b->Server = Server;
  b->Database = Database;
  b->ViewName = ViewName;
  // A link's base node stays; its link node becomes the copy under the same group with the
  // same item and formula.
  for (const TsfLink& link : Links) {
    TCheckTreeNode* oldGroup = tree_.NodeParent(link.LinkNode);
    TCheckTreeNode* newGroup = oldGroup == fieldsNode_ ? b->FieldsNode() : b->ColumnsNode();
    const TsfData* od = tree_.NodeData(link.LinkNode);
    const auto* old = dynamic_cast<const TsfCheckData*>(od);
    if (!old) continue;
    for (TCheckTreeNode* n = target.GetFirstChild(newGroup); n; n = target.GetNextSibling(n)) {
      const auto* d = dynamic_cast<const TsfCheckData*>(target.NodeData(n));
      // As when loading checks: nodes with neither item nor formula are told apart by name.
      const bool byName = old->LnViewField.empty() && old->LnViewFormula.empty();
      if (d && d->LnViewField == old->LnViewField && d->LnViewFormula == old->LnViewFormula &&
          (!byName || d->Name == old->Name)) {
        b->Links.push_back(TsfLink{link.BaseNode, n});
        break;
      }
    }
  }
  return b;
}

void TobLnCheckBranch::ExpandColumns() { tree_.SetExpanded(columnsNode_, true); }

void TobLnCheckBranch::SetSource(const WideString& server, const WideString& database, const WideString& viewName) {
  Server = NotesServerName(server);
  Database = database;
  ViewName = viewName;
}

void TobLnCheckBranch::LoadChecks(const TXmlNode& caf, bool expand) {
  if (!caf) return;
  TobLnCheckTree& tree = CheckTree();
  if (TXmlNode columns = caf.FindChildElement(u"COLUMNS")) {
    const std::vector<TXmlNode> elements = columns.GetElementsByTagName(u"COLUMN");
    bool hasColumns = false;
    for (TCheckTreeNode* n = tree.GetFirstChild(columnsNode_); n; n = tree.GetNextSibling(n))
      if (tree.NodeKind(n) != TLnNodeKind::lnkSelectAll) hasColumns = true;
    if (!hasColumns) {
      for (const TXmlNode& e : elements) {
        TCheckTreeNode* n = tree.AddNode(columnsNode_, TLnNodeKind::lnkColumn);
        tree.SetChecked(n, true);
        LoadNodeFromXML(tree, n, e);
      }
    } else {
      for (TCheckTreeNode* n = tree.GetFirstChild(columnsNode_); n; n = tree.GetNextSibling(n)) {
        TsfCheckData* d = tree.CheckData(n);
        if (tree.NodeKind(n) == TLnNodeKind::lnkSelectAll || !d) continue;
        // Columns added from a view's column list carry neither an item nor a formula; matching
        // those two alone would give every such column the first saved column's data, so they
        // are matched by name.
        const bool byName = d->LnViewField.empty() && d->LnViewFormula.empty();
        const TXmlNode* found = nullptr;
        for (const TXmlNode& e : elements)
          if (e.GetAttribute(u"LnViewField") == d->LnViewField && e.GetAttribute(u"LnViewFormula") == d->LnViewFormula &&
              (!byName || e.GetAttribute(u"Name") == d->Name)) {
            found = &e;
            break;
          }
        if (found) d->LoadFromXML(*found);
        tree.SetChecked(n, found != nullptr);
      }
    }
  }
  if (TXmlNode fields = caf.FindChildElement(u"FIELDS")) {
    for (const TXmlNode& e : fields.GetElementsByTagName(u"FIELD")) {
      TCheckTreeNode* n = tree.AddNode(fieldsNode_, TLnNodeKind::lnkField);
      tree.SetChecked(n, true);
      LoadNodeFromXML(tree, n, e);
    }
  }
  if (expand) ExpandColumns();
}

void TobLnCheckBranch::AddColumns(const TobColumnInfoList& columns) {
  TobLnCheckTree& tree = CheckTree();
  const TCursor saved = ScreenCursor();
  SetScreenCursor(crHourGlass);
  for (const TobColumnInfo& c : columns) {
    TCheckTreeNode* n = tree.AddNode(columnsNode_, TLnNodeKind::lnkColumn);
    tree.SetChecked(n, true);
    TsfCheckData* d = tree.CheckData(n);
    d->Name = c.Formula;
    d->Caption = c.Name;
    switch (c.DataType) {
      case 0: d->LnDataType = u"NUMBER", d->TypeName = u"Integer"; break;
      case 1: d->LnDataType = u"DATE", d->TypeName = u"Date"; break;
      case 2: d->LnDataType = u"STRING", d->TypeName = u"String"; break;
      default: break;
    }
  }
  SetScreenCursor(saved);
  tree.SetEnabled(true);
}

// ---- TobLnCheckTree ----------------------------------------------------------------------------

TobLnCheckTree::TobLnCheckTree(TComponent* owner) : TobLnViewTree(owner) {
  Header().Columns.push_back({u"", 200});
  Header().AutoSizeIndex = 0;
  Header().Options = cho::ColumnResize | cho::Drag | cho::AutoResize;
  HeaderChanged();
  SetIndent(15);
  SetOptions(cto::AutoDropExpand | cto::AutoExpand | cto::AutoScrollOnExpand | cto::AutoTristateTracking |
             cto::AutoDeleteMovedNodes | cto::AcceptDrop | cto::CheckSupport | cto::FullRepaintOnResize |
             cto::InitOnSave | cto::ToggleOnDblClick | cto::WheelPanning | cto::RightClickSelect);
}

TCheckTreeNode* TobLnCheckTree::AddNode(TCheckTreeNode* parent, TLnNodeKind kind) {
  TCheckTreeNode* n = TobLnViewTree::AddNode(parent, kind);
  if (IsItemKind(kind)) SetNodeDataObject(n, CreateNodeData().release());
  if (IsItemKind(kind) || kind == TLnNodeKind::lnkSelectAll) SetCheckType(n, TCheckType::ctCheckBox);
  return n;
}

TobLnViewBranch* TobLnCheckTree::NewBranch(bool withHeader) {
  return AdoptBranch(std::make_unique<TobLnCheckBranch>(*this, withHeader));
}

std::unique_ptr<TsfCheckData> TobLnCheckTree::CreateNodeData() { return std::make_unique<TsfCheckData>(); }

void TobLnCheckTree::CopyNodeData(TCheckTreeNode* target, TCheckTreeNode* source) {
  // The source may lie in another view tree; every view tree lays its node data out alike.
  TsfCheckData* t = CheckData(target);
  TsfData* sd = source ? static_cast<const TLnNodeData*>(GetNodeData(source))->Data : nullptr;
  const auto* src = dynamic_cast<const TsfCheckData*>(sd);
  if (!t || !src) return;
  t->Name = src->Name;
  t->Caption = src->Caption;
  t->LnDataType = src->LnDataType;
  t->TypeName = src->TypeName;
  t->LnViewField = src->LnViewField;
  t->LnViewFormula = src->LnViewFormula;
}

void TobLnCheckTree::Init(const WideString& server, const WideString& database, const WideString& viewName) {
  ClearAll();
  auto* base = static_cast<TobLnCheckBranch*>(NewBranch(true));
  try {
    base->SetSource(server, database, viewName);
  } catch (Exception& e) {
    e.SetMessage(e.Message() + SourceSuffix(server, database, viewName));
    throw;
  }
  FullExpand();
}

void TobLnCheckTree::LoadFromXML(const TXmlNode& root, bool columnsOnly) {
  if (!root) return;
  TobLnCheckBranch* base = CheckBranch(0);
  if (!base) throw EInvalidOperation("The check tree has no base view");
  base->LoadChecks(root.FindChildElement(u"COLUMNS_AND_FIELDS"), columnsOnly);
  for (const TXmlNode& lv : root.GetElementsByTagName(u"LN_VIEW")) {
    auto* b = static_cast<TobLnCheckBranch*>(NewBranch(true));
    const WideString readServer = lv.GetAttribute(u"Server");
    const WideString readDatabase = lv.GetAttribute(u"Database");
    const WideString view = lv.GetAttribute(u"ViewName");
    WideString server = readServer, database;
    if (readServer.empty() && (readDatabase.empty() || readDatabase == base->Database)) server = base->Server;
    if (readDatabase.empty()) database = base->Database;
    else if (!ExtractFilePath(readDatabase).empty()) database = readDatabase;
    else database = ExtractFilePath(base->Database) + readDatabase;
    WideString error;
    try {
      b->SetSource(server, database, view);
      b->LoadChecks(lv.FindChildElement(u"COLUMNS_AND_FIELDS"), columnsOnly);
      b->Links.clear();
      for (const TXmlNode& le : lv.GetElementsByTagName(u"LINK")) {
        TCheckTreeNode* bn = base->FindNodeByName(le.GetAttribute(u"Base"));
        TCheckTreeNode* ln = b->FindNodeByName(le.GetAttribute(u"Link"));
        if (bn && ln) b->Links.push_back(TsfLink{bn, ln});
      }
      continue;
    } catch (const Exception& e) {
      error = e.Message();
    } catch (const std::exception& e) {
      error = Utf8ToWide(e.what());
    }
    Warn(error + SourceSuffix(server, database, view));
    RemoveBranch(b);
  }
  if (!columnsOnly) FullExpand();
}

void TobLnCheckTree::WriteBranch(const TobLnCheckBranch& branch, const TXmlNode& caf, const TXmlNode& root,
                                 bool callAfterSave) {
  RemoveChildren(caf, u"COLUMNS", false);
  RemoveChildren(caf, u"FIELDS", false);
  if (TXmlNode formulas = caf.FindChildElement(u"FORMULAS"); formulas)
    for (const TXmlNode& f : formulas.FindChildElements(u"Formula"))
      if (!ReadBoolAttr(f, u"Dozo", false)) formulas.RemoveChild(f);
  const auto writeGroup = [&](TCheckTreeNode* group, const char16_t* listName, const char16_t* itemName,
                              TLnNodeKind kind) {
    if (!GetFirstChild(group)) return;
    TXmlNode list = FindOrAddChild(caf, listName);
    RemoveChildren(list, itemName, false);
    for (TCheckTreeNode* n = GetFirstChild(group); n; n = GetNextSibling(n)) {
      if (NodeKind(n) != kind || !Checked(n)) continue;
      TsfCheckData* d = CheckData(n);
      if (!d) continue;
      d->SaveToXML(list.AppendElement(itemName));
      if (callAfterSave) d->AfterSaveToXML(root, *d);
    }
  };
  writeGroup(branch.ColumnsNode(), u"COLUMNS", u"COLUMN", TLnNodeKind::lnkColumn);
  writeGroup(branch.FieldsNode(), u"FIELDS", u"FIELD", TLnNodeKind::lnkField);
}

void TobLnCheckTree::SaveToXML(const TXmlNode& rootElement, bool callAfterSave) {
  TXmlNode root = rootElement;
  if (!root) return;
  TobLnCheckBranch* base = CheckBranch(0);
  if (base) WriteBranch(*base, FindOrAddChild(root, u"COLUMNS_AND_FIELDS"), root, callAfterSave);
  RemoveChildren(root, u"LN_VIEW", false);
  for (int i = 1; i < BranchCount(); ++i) {
    const TobLnCheckBranch& b = *CheckBranch(i);
    TXmlNode lv = root.AppendElement(u"LN_VIEW");
    WriteAttrW(lv, u"Server", NotesServerName(b.Server), u"");
    WriteAttrW(lv, u"Database", b.Database, u"");
    WriteAttrW(lv, u"ViewName", b.ViewName, u"");
    if (NotesServerName(b.Server) == NotesServerName(base->Server) && b.Database == base->Database) {
      lv.RemoveAttribute(u"Server");
      lv.RemoveAttribute(u"Database");
    }
    RemoveChildren(lv, u"LINK", false);
    for (const TsfLink& link : b.Links) {
      TXmlNode le = lv.AppendElement(u"LINK");
      const TsfData* bd = NodeData(link.BaseNode);
      const TsfData* ld = NodeData(link.LinkNode);
      le.SetAttribute(u"Base", bd ? bd->GetName() : WideString());
      le.SetAttribute(u"Link", ld ? ld->GetName() : WideString());
    }
    WriteBranch(b, lv.AppendElement(u"COLUMNS_AND_FIELDS"), root, callAfterSave);
  }
}

bool TobLnCheckTree::Validate(bool showMessage) {
  if (BranchCount() == 0) return false;
  for (int i = 0; i < BranchCount(); ++i) {
    const TobLnCheckBranch& b = *CheckBranch(i);
    bool ok = false;
    for (TCheckTreeNode* group : {b.ColumnsNode(), b.FieldsNode()})
      for (TCheckTreeNode* n = GetFirstChild(group); n && !ok; n = GetNextSibling(n))
        if (NodeKind(n) != TLnNodeKind::lnkSelectAll && Checked(n)) ok = true;
    if (!ok) {
      if (showMessage) Warn(b.ViewName + u": Please select at least one field");
      return false;
    }
  }
  return true;
}

void TobLnCheckTree::MarkLinkNodes() {
  std::set<const TCheckTreeNode*> used;
  for (int i = 0; i < BranchCount(); ++i)
    for (const TsfLink& link : CheckBranch(i)->Links) {
      used.insert(link.BaseNode);
      used.insert(link.LinkNode);
    }
  for (int i = 0; i < BranchCount(); ++i) {
    TobLnCheckBranch& b = *CheckBranch(i);
    for (TCheckTreeNode* group : {b.ColumnsNode(), b.FieldsNode()})
      for (TCheckTreeNode* n = GetFirstChild(group); n; n = GetNextSibling(n)) {
        if (NodeKind(n) == TLnNodeKind::lnkSelectAll) continue;
        const bool isKey = used.count(n) != 0;
        if (isKey) SetChecked(n, true);
        SetDisabled(n, isKey);
      }
    if (i >= 1) SetVisible(b.FieldsNode(), false);
  }
}

TsfLinks& TobLnCheckTree::Links(int branchIndex) const {
  TobLnCheckBranch* b = CheckBranch(branchIndex);
  if (!b) throw EListError("Branch index out of bounds (" + std::to_string(branchIndex) + ")");
  return b->Links;
}

WideString TobLnCheckTree::GetDescription(TCheckTreeNode* node) {
  if (!node) return {};
  const TLnNodeKind kind = NodeKind(node);
  if (kind == TLnNodeKind::lnkBaseView || kind == TLnNodeKind::lnkLinkedView) {
    auto* b = static_cast<TobLnCheckBranch*>(BranchOfHeader(node));
    if (!b) return {};
    const TobLnCheckBranch& shown = kind == TLnNodeKind::lnkBaseView ? *CheckBranch(0) : *b;
    WideString text = u"Server = " + shown.Server + u"\r\nDB = " + shown.Database + u"\r\nView = " + shown.ViewName;
    if (kind == TLnNodeKind::lnkLinkedView)
      for (const TsfLink& link : b->Links) {
        const TsfData* bd = NodeData(link.BaseNode);
        const TsfData* ld = NodeData(link.LinkNode);
        text += u"\r\n" + (bd ? bd->GetCaption() : WideString()) + u" = " + (ld ? ld->GetCaption() : WideString());
      }
    return text;
  }
  if (IsItemKind(kind))
    if (const TsfCheckData* d = CheckData(node)) return d->LnViewFormula.empty() ? d->LnViewField : d->LnViewFormula;
  return {};
}

WideString TobLnCheckTree::BranchCaption(const TobLnViewBranch& branch) const {
  return static_cast<const TobLnCheckBranch&>(branch).ViewName;
}

WideString TobLnCheckTree::GetNodeText(TCheckTreeNode* node) { return TobLnViewTree::GetNodeText(node); }

int32_t TobLnCheckTree::GetNodeImage(TCheckTreeNode* node) {
  if (IsItemKind(NodeKind(node))) {
    const TsfCheckData* d = CheckData(node);
    const WideString type = d ? d->TypeName : WideString();
    if (type == u"Integer") return 1;
    if (type == u"Date") return 2;
    return 0;
  }
  return TobLnViewTree::GetNodeImage(node);
}

}  // namespace dozo
