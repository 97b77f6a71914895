#include "uSaveLayoutDlg.h"

#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiDialogs.h"
#include "qelDictionary.h"
#include "uACLDlg.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSAUtil.h"
#include "uLnBrowseDlg.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmSaveLayout) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

WideString TrimmedWide(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

WideString ServerShown(const WideString& server) { return TrimmedWide(server).empty() ? WideString(u"Local") : server; }

}  // namespace

TfrmSaveLayout::TfrmSaveLayout(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(Utf8ToWide(ProductName())));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(330, 260);
  auto place = [](TWinControl* c, TWinControl* parent, int x, int y, int w, int h) {
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
  };
  auto label = [&](const char16_t* caption, TWinControl* parent, int x, int y) {
    auto* l = new TLabel(this);
    l->SetCaption(Tr(caption));
    place(l, parent, x, y, 150, 16);
    return l;
  };
  Label1 = label(u"&Smart View Name", this, 8, 8);
  edtName = new TEdit(this);
  TFont arial;
  arial.SetName(u"Arial Unicode MS");
  edtName->SetFont(arial);
  place(edtName, this, 8, 26, 314, 22);
  gbDashboard = new TPanel(this);
  gbDashboard->SetCaption(u"");
  place(gbDashboard, this, 8, 56, 314, 80);
  label(u"Location", gbDashboard, 6, 2);
  lblServer = label(u"S&erver", gbDashboard, 6, 22);
  edServerName = new TEdit(this);
  edServerName->SetFont(arial);
  edServerName->SetEnabled(false);
  place(edServerName, gbDashboard, 70, 20, 150, 22);
  lblDatabase = label(u"&Database", gbDashboard, 6, 50);
  edDatabasePath = new TEdit(this);
  edDatabasePath->SetFont(arial);
  edDatabasePath->SetEnabled(false);
  place(edDatabasePath, gbDashboard, 70, 48, 150, 22);
  btnSelect = new TButton(this);
  btnSelect->SetCaption(Tr(u"&Select..."));
  place(btnSelect, gbDashboard, 228, 48, 80, 25);
  btnSelect->SetVisible(false);
  gbDashboard->SetVisible(false);
  rgAccessRights = new TRadioGroup(this);
  rgAccessRights->SetCaption(Tr(u"Smart View Access "));
  rgAccessRights->SetItems({Tr(u"&Only Me"), Tr(u"&Anyone"), Tr(u"&Custom")});
  rgAccessRights->SetItemIndex(kOnlyMe);
  place(rgAccessRights, this, 8, 56, 200, 110);
  btnACL = new TButton(this);
  btnACL->SetCaption(Tr(u"ACL "));
  btnACL->SetEnabled(false);
  place(btnACL, this, 216, 140, 80, 25);
  btnOk = new TButton(this);
  btnOk->SetCaption(Tr(u"OK"));
  btnOk->SetModalResult(mrOk);
  btnOk->SetEnabled(false);
  place(btnOk, this, 156, 226, 80, 25);
  btnCancel = new TButton(this);
  btnCancel->SetCaption(Tr(u"Cancel"));
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  place(btnCancel, this, 242, 226, 80, 25);

  edtName->OnChange = [this](TObject*) { EvaluateOk(); };
  edtName->OnExit = [this](TObject*) { EvaluateOk(); };
  rgAccessRights->OnClick = [this](TObject*) {
    const bool custom = rgAccessRights->ItemIndex() == kCustom;
    btnACL->SetEnabled(custom);
    if (!custom) {
      Readers.Clear();
      Authors.Clear();
    }
  };
  btnACL->OnClick = [this](TObject*) { EditACL(Readers, Authors); };
  btnSelect->OnClick = [this](TObject*) { SelectLocation(); };
}

WideString TfrmSaveLayout::CheckName() const { return TrimmedWide(edtName->EditText()); }

void TfrmSaveLayout::EvaluateOk() {
  btnOk->SetEnabled(!CheckName().empty() && !edDatabasePath->EditText().empty());
}

bool TfrmSaveLayout::NameExists() const {
  if (!Layouts) return false;
  const WideString name = CheckName();
  for (int i = 0; i < Layouts->Count(); ++i) {
    const TdsaLayoutRecord* r = Layouts->GetItem(i);
    if (WideSameText(r->LayoutName, name) && WideSameText(r->ViewName, ViewName)) return true;
  }
  return false;
}

bool TfrmSaveLayout::CloseQuery() {
  if (ModalResult() == mrOk && NameExists()) {
    const WideString text = Tr(u"Smart View already exists");
    if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, 1);
    else Dialogs().MessageBox(text, Tr(Utf8ToWide(ProductName())), mb::OK | mb::IconWarning);
    return false;
  }
  return TForm::CloseQuery();
}

void TfrmSaveLayout::SelectLocation() {
  try {
    WideString server = edServerName->EditText(), path;
    if (!BrowseForDatabase(server, path, u"", AddressBookServerList())) return;
    if (TCommonLNDB::GetAccessLevelForDB(NotesServerName(server), path) < 3) {
      ShowMessage(Tr(u"NoDBRights"));
      return;
    }
    auto* notes = dynamic_cast<TCoreNotesConsts*>(gCCC());
    edServerName->SetEditText(ServerShown(server));
    edDatabasePath->SetEditText(notes ? notes->StripDataDir(path) : path);
    EvaluateOk();
  } catch (const Exception&) {
    ShowMessage(Tr(u"NoDBAvailable"));
  }
}

bool TfrmSaveLayout::Execute(const WideString& server, const WideString& database, const WideString& viewName,
                             const TdsaLayoutRecords& layouts, WideString& name, int& access, TStrings& readers,
                             TStrings& authors) {
  rgAccessRights->SetItemIndex(kOnlyMe);
  btnACL->SetEnabled(false);
  Readers.Assign(&readers);
  Authors.Assign(&authors);
  edServerName->SetEditText(ServerShown(server));
  edDatabasePath->SetEditText(database);
  Layouts = &layouts;
  ViewName = viewName;
  EvaluateOk();
  if (ShowModal() != mrOk) return false;
  name = CheckName();
  access = rgAccessRights->ItemIndex();
  readers.Assign(&Readers);
  authors.Assign(&Authors);
  return true;
}

}  // namespace dozo
