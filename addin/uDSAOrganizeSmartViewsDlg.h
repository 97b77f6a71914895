#pragma once
// "Manage Smart Views": renames and deletes the current view's smart views. Only one's own
// smart views that are not the default one can be changed; nothing reaches the database before
// OK.
#include <vector>

#include "Class_LotusNotes.h"
#include "UiActions.h"
#include "UiForms.h"
#include "UiImgList.h"
#include "UiListView.h"
#include "UiStdCtrls.h"
#include "uDSALayout.h"

namespace dozo {

class TuDSAOrganizeSmartViewsdlg : public TForm {
  DOZO_CLASS(TuDSAOrganizeSmartViewsdlg, TForm)
 public:
  explicit TuDSAOrganizeSmartViewsdlg(TComponent* owner = nullptr);

  // Images of the list: everybody may read the smart view, or only some.
  static constexpr int kImagePublic = 0, kImageRestricted = 1;

  TLabel* Label2;
  TListView* lvLayouts;
  TLabel* Label1;
  TEdit* edtCaption;
  TEdit* edtCreatedBy;
  TEdit* edtCreatedDate;
  TEdit* edtModifiedBy;
  TEdit* edtModifieddate;
  TButton* btnOk;
  TButton* CancelBtn;
  TButton* btnApply;
  TButton* btnDelete;
  TAction* actDelete;
  TCustomImageList* ImageList;

  // The records removed in the dialog (the list still owns them).
  std::vector<TdsaLayoutRecord*> Deleted;

  // One item per smart view of the view, in list order.
  void Fill(const TdsaLayoutRecords& layouts, const WideString& viewName);
  // The selected item's record, or none.
  TdsaLayoutRecord* SelectedRecord() const;
  // The selection is one's own smart view and not the default one.
  bool Editable() const;
  void ShowDetails();
  void EvaluateApply();
  void Apply();
  void DeleteSelected();
  // Renames and deletes in the database what the dialog changed (after OK).
  void WriteChanges(TNotesDatabase& database, TdsaLayoutRecords& layouts);

  bool Execute(TNotesDatabase& database, TdsaLayoutRecords& layouts, const WideString& viewName);

 protected:
  void DoShow() override;
};

}  // namespace dozo
