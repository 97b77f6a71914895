#pragma once
// "Modify DSA Database": renames, reorders and removes the favourite databases; the list is
// written back only when the dialog closes with OK, which Apply or Delete enable.
#include "MorClasses.h"
#include "UiActions.h"
#include "UiForms.h"
#include "UiListView.h"
#include "UiStdCtrls.h"

namespace dozo {

class TDSAModifyDatabasedlg : public TForm {
  DOZO_CLASS(TDSAModifyDatabasedlg, TForm)
 public:
  explicit TDSAModifyDatabasedlg(TComponent* owner = nullptr);

  TLabel* Label2;
  TListView* lvFavoritesDB;
  TLabel* Label1;
  TEdit* edtCaption;
  TLabel* lblCreatedBy;
  TEdit* edtServer;
  TLabel* lblCreatedDate;
  TEdit* edtDatabasePath;
  TButton* btnListUp;
  TButton* btnListDown;
  TLabel* Label3;
  TButton* btnOk;
  TButton* btnCancel;
  TButton* btnApply;
  TButton* btnDelete;
  TAction* actDelete;
  TAction* actAddDatabase;

  TWideStringList FavServers;
  TWideStringList FavDatabases;
  TWideStringList FavCaptions;

  // One item per caption; the first selected.
  void Refill();
  int SelectedIndex() const;
  void ShowSelection();
  void EvaluateApply();
  void Apply();
  void DeleteSelected();
  // Moves the selected favourite one place up (-1) or down (+1).
  void MoveSelected(int by);
  void AddDatabase();

  bool Execute(const WideString& server, const WideString& database);

 protected:
  void DoShow() override;
};

}  // namespace dozo
