#pragma once
// The field selector: the field and formula check tree beside a small property panel (caption,
// description, data type). The user ticks the columns of a base view and its linked views,
// renames a column and picks its type; every change is told to the owner through OnChange.
#include <memory>

#include "UiActions.h"
#include "UiExtCtrls.h"
#include "UiImgList.h"
#include "UiMenus.h"
#include "UiStdCtrls.h"
#include "XmlDom.h"
#include "obLnCheckTree.h"

namespace dozo {

class TfrmFieldSelector : public TFrame {
  DOZO_CLASS(TfrmFieldSelector, TFrame)
 public:
  // option is passed on to the tree (which does not use it); columnsOnly is the flag of every
  // selection loaded from XML.
  TfrmFieldSelector(TComponent* owner, bool option, bool columnsOnly);
  ~TfrmFieldSelector() override;

  TNotifyEvent OnChange;
  bool Modified() const { return modified_; }
  bool ColumnsOnly() const { return columnsOnly_; }
  bool Option() const { return option_; }
  TobLnCheckTree* Tree() const { return tree_; }

  virtual void SaveToXML(const TXmlNode& root);
  virtual void LoadFromXML(const TXmlNode& root);
  // A new temporary ".dozo" file when the selection is valid, else "".
  virtual WideString GetDataFileName();
  // Starts over with the view and its columns as the base branch.
  virtual void LoadView(const WideString& server, const WideString& database, const WideString& viewName,
                        const TobColumnInfoList& columns);
  bool IsValid();

  // The handlers (public so the owner and tests can drive them as the controls do).
  void NodeChange(TCheckTreeNode* node);
  void NodeChecked(TCheckTreeNode* node);
  void ColTypeClick();
  void CaptionExit();
  void AllRecsClick();
  void SelectAll(bool checked);
  void UpdateActions();

  // The components, named as on the form.
  TLabel* Label15 = nullptr;
  TPanel* pnlProps = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* edCaption = nullptr;
  TLabel* lblFieldOrFormula = nullptr;
  TMemo* memDescription = nullptr;
  TLabel* Label3 = nullptr;
  TListBox* lbColType = nullptr;
  TPanel* pnlMaxDocs = nullptr;
  TLabel* gbMaxDocs = nullptr;
  TEdit* seRecCount = nullptr;
  TCheckBox* cbAllRecs = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* actSelectAll = nullptr;
  TAction* actUnselectAll = nullptr;
  TAction* actDeleteLinkedView = nullptr;
  TAction* actEditLinkedView = nullptr;
  TAction* actAddOtherViews = nullptr;
  TPopupMenu* popupFieldTree = nullptr;
  TCustomImageList* ImgFormatExp = nullptr;

 protected:
  // A new tree (owned by owner) of the class the frame shows.
  virtual TobLnCheckTree* TreeClass(TComponent* owner);
  void Changed();

 private:
  void CreateControls();
  void CreateTree();
  bool modified_ = false;
  bool columnsOnly_ = false;
  bool option_ = false;
  TobLnCheckTree* tree_ = nullptr;  // owned through the component tree
};

}  // namespace dozo
