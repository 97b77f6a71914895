#pragma once
// Asks for the name and the access of a smart view about to be saved; refuses a name the view
// already has a smart view of.
#include "RtlClasses.h"
#include "UiForms.h"
#include "UiRadioGroup.h"
#include "UiStdCtrls.h"
#include "uDSALayout.h"

namespace dozo {

class TfrmSaveLayout : public TForm {
  DOZO_CLASS(TfrmSaveLayout, TForm)
 public:
  explicit TfrmSaveLayout(TComponent* owner = nullptr);

  // Access choices of the group.
  static constexpr int kOnlyMe = 0, kAnyone = 1, kCustom = 2;

  TLabel* Label1;
  TEdit* edtName;
  TPanel* gbDashboard;
  TLabel* lblServer;
  TEdit* edServerName;
  TLabel* lblDatabase;
  TEdit* edDatabasePath;
  TButton* btnSelect;
  TRadioGroup* rgAccessRights;
  TButton* btnACL;
  TButton* btnOk;
  TButton* btnCancel;

  TStringList Readers;
  TStringList Authors;
  const TdsaLayoutRecords* Layouts = nullptr;
  WideString ViewName;

  // The name as it is compared and returned: the typed text, trimmed.
  WideString CheckName() const;
  // OK is enabled exactly when a name and a database are given.
  void EvaluateOk();
  // Whether the view already has a smart view of the check name (without case).
  bool NameExists() const;
  // Picks the location through the browse dialog (the location group is hidden by default).
  void SelectLocation();

  bool Execute(const WideString& server, const WideString& database, const WideString& viewName,
               const TdsaLayoutRecords& layouts, WideString& name, int& access, TStrings& readers, TStrings& authors);

 protected:
  bool CloseQuery() override;
};

}  // namespace dozo
