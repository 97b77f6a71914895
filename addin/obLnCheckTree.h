#pragma once
// The field and formula check tree: a view tree with check boxes and a " [ Select All ] " node
// heading each group, the view identity (server, database, view) of each branch, the key links
// between a linked branch's node and a base-branch node, validation, a description per node and
// the whole selection as XML (COLUMNS_AND_FIELDS, LN_VIEW, LINK).
#include <memory>
#include <vector>

#include "XmlDom.h"
#include "obLnViewTree.h"
#include "uDSAUtil.h"

namespace dozo {

class TsfCheckData : public TsfData {
 public:
  WideString Caption;
  WideString Name;           // key of links and of the saved XML
  WideString LnViewField;    // the item the column shows (empty for a computed column)
  WideString LnViewFormula;  // the column's formula (empty for an item column)
  WideString LnDataType;     // "NUMBER"/"DATE"/"STRING" from a view, "Number"/"Date"/"String" when chosen
  WideString TypeName;       // "Integer", "Date" or "String": the icon

  WideString GetName() const override { return Name; }
  void SetName(const WideString& v) override { Name = v; }
  WideString GetCaption() const override { return Caption; }
  void SetCaption(const WideString& v) override { Caption = v; }
  WideString GetDataType() const override { return LnDataType; }
  void SetDataType(const WideString& v) override { LnDataType = v; }
  WideString GetTypeName() const override { return TypeName; }
  void SetTypeName(const WideString& v) override { TypeName = v; }

  // Name, caption (entities decoded; kept when missing), LnViewField, LnViewFormula. The type is
  // not stored.
  virtual void LoadFromXML(const TXmlNode& e);
  // "caption" is left out when it equals the name without regard to case, the two item
  // attributes when empty.
  virtual void SaveToXML(const TXmlNode& e) const;
  // Called once per saved node when the caller of the tree's SaveToXML asks for it.
  virtual void AfterSaveToXML(const TXmlNode& root, TsfCheckData& data) { (void)root, (void)data; }
};

struct TsfLink {
  TCheckTreeNode* BaseNode = nullptr;  // a column or field of the base branch
  TCheckTreeNode* LinkNode = nullptr;  // a column or field of the linked branch
};
using TsfLinks = std::vector<TsfLink>;

class TobLnCheckTree;

class TobLnCheckBranch : public TobLnViewBranch {
 public:
  TobLnCheckBranch(TobLnViewTree& tree, bool withHeader);

  WideString Server;  // as the client calls want it: "Local" is stored as empty
  WideString Database;
  TsfLinks Links;
  TCheckTreeNode* ColumnsSelectAll = nullptr;
  TCheckTreeNode* FieldsSelectAll = nullptr;
  WideString ViewName;

  TobLnViewBranch* CloneInto(TobLnViewTree& target) const override;
  std::unique_ptr<TobLnViewBranch> NewOfSameClass(TobLnViewTree& target, bool withHeader) const override;

  virtual void ExpandColumns();
  virtual void SetSource(const WideString& server, const WideString& database, const WideString& viewName);
  // Loads a COLUMNS_AND_FIELDS element (nothing for null): new columns when the branch has
  // none, else only the check marks and data of the existing ones; fields are always added.
  virtual void LoadChecks(const TXmlNode& columnsAndFields, bool expand);

  // Adds one checked column node per column description (the caption, the field name as name,
  // the type by the client type code).
  void AddColumns(const TobColumnInfoList& columns);

  TobLnCheckTree& CheckTree() const;
};

class TobLnCheckTree : public TobLnViewTree {
  DOZO_CLASS(TobLnCheckTree, TobLnViewTree)
 public:
  explicit TobLnCheckTree(TComponent* owner = nullptr);

  TCheckTreeNode* AddNode(TCheckTreeNode* parent, TLnNodeKind kind) override;
  TobLnViewBranch* NewBranch(bool withHeader) override;
  void CopyNodeData(TCheckTreeNode* target, TCheckTreeNode* source) override;
  virtual std::unique_ptr<TsfCheckData> CreateNodeData();

  TobLnCheckBranch* CheckBranch(int index) const { return static_cast<TobLnCheckBranch*>(Branch(index)); }
  TsfCheckData* CheckData(const TCheckTreeNode* node) const { return static_cast<TsfCheckData*>(NodeData(node)); }

  // Starts over with one base branch of that view; an error of SetSource is raised again with
  // the server, database and view appended to its message.
  virtual void Init(const WideString& server, const WideString& database, const WideString& viewName);
  // Reads a selection (Init first). A linked view that cannot be loaded costs only its branch
  // (a warning names it).
  virtual void LoadFromXML(const TXmlNode& root, bool columnsOnly);
  void SaveToXML(const TXmlNode& root, bool callAfterSave);
  // Every branch has a checked column or field (select-all nodes do not count).
  bool Validate(bool showMessage);
  // Nodes used by any key link are checked and disabled, the others enabled; the linked
  // branches' field groups are hidden.
  void MarkLinkNodes();
  TsfLinks& Links(int branchIndex) const;
  virtual WideString GetDescription(TCheckTreeNode* node);

  WideString GetNodeText(TCheckTreeNode* node) override;
  int32_t GetNodeImage(TCheckTreeNode* node) override;

 protected:
  WideString BranchCaption(const TobLnViewBranch& branch) const override;

 private:
  void WriteBranch(const TobLnCheckBranch& branch, const TXmlNode& columnsAndFields, const TXmlNode& root,
                   bool callAfterSave);
};

}  // namespace dozo
