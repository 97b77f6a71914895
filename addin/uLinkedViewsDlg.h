#pragma once
// "Linked Views", the second step of defining a linked view: the columns of the base view and of
// the linked view in the field selector's check tree, the key columns ticked and locked.
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "obLnCheckTree.h"
#include "uDSAUtil.h"
#include "uFieldSelector.h"

namespace dozo {

class TfrmLinkedViews : public TForm {
  DOZO_CLASS(TfrmLinkedViews, TForm)
 public:
  explicit TfrmLinkedViews(TComponent* owner = nullptr);
  ~TfrmLinkedViews() override;

  TfrmFieldSelector* Selector = nullptr;  // made per run, owned by the dialog
  TobLnCheckTree* LinkTree = nullptr;     // hidden; builds the linked branch
  TPanel* Panel1;
  TButton* OKBtn;
  TButton* CancelBtn;

  // Shows both views' columns; saved columns (an edited linked view's) decide which non-key
  // columns start ticked. True when closed with OK.
  bool Execute(const TobViewInfo& baseInfo, const TobViewInfo& linkInfo, const TobColumnInfoList& savedBaseColumns,
               const TobColumnInfoList& savedLinkColumns);

  // One description per checked column of the group (a column node stands for its group), with
  // the view kind given; every checked column comes back, however many.
  static void GetCheckedColumns(TobLnCheckTree& tree, TCheckTreeNode* group, uint8_t viewKind,
                                TobColumnInfoList& columns);

  // What Execute does before the dialog shows (the tests look at the tree it leaves).
  void Prepare(const TobViewInfo& baseInfo, const TobViewInfo& linkInfo, const TobColumnInfoList& savedBaseColumns,
               const TobColumnInfoList& savedLinkColumns);
};

}  // namespace dozo
