#pragma once
// "Organize Layouts": renames and deletes the layouts the report server keeps for the open
// report. A user changes only the layouts he owns; nothing goes to the server before OK, and the
// list is read from the server again on every way out.
#include <functional>
#include <vector>

#include "KelvraImpl.h"
#include "UiActions.h"
#include "UiForms.h"
#include "UiImgList.h"
#include "UiMenus.h"
#include "UiReportListView.h"
#include "UiStdCtrls.h"

namespace dozo {

// The server's calls the dialog makes. Each reports its own failures to the user; a failed call
// does not stop the ones after it.
class IServerLayoutStore {
 public:
  virtual ~IServerLayoutStore() = default;
  // Fills list with the open report's layouts; true when the server answered.
  virtual bool LoadServerLayouts(std::vector<TServerLayout>& list) = 0;
  virtual bool RenameServerLayout(const WideString& id, const WideString& newName, const WideString& userID) = 0;
  virtual bool DeleteServerLayout(const WideString& userID, const WideString& id) = 0;
  // Whether the server's web service offers the named operation.
  virtual bool OffersOperation(const AnsiString& name) const = 0;
};

class TLayoutsDlg : public TForm {
  DOZO_CLASS(TLayoutsDlg, TForm)
 public:
  explicit TLayoutsDlg(TComponent* owner = nullptr);

  // Images of the list: anyone may see the layout, or only its owner.
  static constexpr int kImagePublic = 0, kImageOwnerOnly = 1;
  // The list's columns.
  static constexpr int kColName = 0, kColCreatedBy = 1, kColCreatedDate = 2, kColModifiedBy = 3,
                       kColModifiedDate = 4, kColUserID = 5;

  TPanel* pnlTop;
  TLabel* lblCaption;
  TEdit* edtCaption;
  TButton* btnApply;
  TReportListView* lvLayouts;
  TPopupMenu* popupLayouts;
  TAction* actDelete;
  TPanel* pnlBottom;
  TButton* btnOk;
  TButton* CancelBtn;
  TCustomImageList* ImageList;

  // One row per record in list order; a row's Data is its record's index.
  void Fill(const std::vector<TServerLayout>& list, const WideString& userID);
  // Renames the selected row in the dialog (its owner only).
  void ApplyCaption();
  // Removes the selected rows, all or none: one that is not the user's stops it with a message.
  void DeleteSelected();
  // Sorts by a column; the same column again turns the order round.
  void SortBy(int column);
  // After OK: every remaining row's name goes to the server, every removed one is deleted there.
  void SendChanges(std::vector<TServerLayout>& list, IServerLayoutStore& store);

  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  // Record indexes removed in the dialog.
  const std::vector<int>& Deleted() const { return deleted_; }

 protected:
  void DoShow() override;

 private:
  static int RecordIndex(const TReportListItem* row);
  static WideString RowUser(const TReportListItem* row);
  void EvaluateApply();
  void RowChanged(TReportListItem* row);

  WideString userID_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  std::vector<int> deleted_;
};

// Shows the dialog over list (the records LoadServerLayouts gave) for the user; true when it was
// closed with OK. On return list holds the server's layouts as read again afterwards, whatever
// the way out.
bool ShowOrganizeLayouts(std::vector<TServerLayout>& list, const WideString& userID, IServerLayoutStore& store);

// The frame's server-layout forms over a store: the list comes from it and the organising dialog
// sends its changes to it. The save form is the store's own.
class TServerLayoutForms : public IServerLayouts {
 public:
  explicit TServerLayoutForms(IServerLayoutStore& store, std::function<void(const WideString&)> showListForm = {})
      : store_(store), showListForm_(std::move(showListForm)) {}
  bool ReadLayoutList(std::vector<TServerLayout>& list) override { return store_.LoadServerLayouts(list); }
  void ShowOrganizeDialog(const std::vector<TServerLayout>& list, const WideString& userID,
                          const WideString& reportID) override;
  void ShowLayoutListForm(const WideString& caption) override {
    if (showListForm_) showListForm_(caption);
  }
  bool OffersOperation(const AnsiString& name) const override { return store_.OffersOperation(name); }
  // The list as the last dialog left it (read from the server again).
  const std::vector<TServerLayout>& Layouts() const { return layouts_; }

 private:
  IServerLayoutStore& store_;
  std::function<void(const WideString&)> showListForm_;
  std::vector<TServerLayout> layouts_;
};

}  // namespace dozo
