#include "uDSAModifyDatabaseDlg.h"

#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "uDSADlgLayout.h"
#include "uDSASwitchTo.h"
#include "uDSAUtil.h"

namespace dozo {

DOZO_CLASS_IMPL(TDSAModifyDatabasedlg) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

WideString Trimmed(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

void Swap(TWideStrings& list, int a, int b) {
  if (a < list.Count() && b < list.Count()) list.Exchange(a, b);
}

}  // namespace

TDSAModifyDatabasedlg::TDSAModifyDatabasedlg(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Modify DSA Database"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(480, 300);
  const TDSADlgLayout ui(*this);
  Label2 = ui.Label(u"DSA Database", 8, 8, 180);
  lvFavoritesDB = new TListView(this);
  ui.Place(lvFavoritesDB, 8, 26, 180, 220);
  btnListUp = ui.Button(u"\u25B2", 192, 26, 24);
  btnListDown = ui.Button(u"\u25BC", 192, 56, 24);
  Label1 = ui.Label(u"Caption:", 224, 28, 90);
  edtCaption = new TEdit(this);
  ui.Place(edtCaption, 318, 26, 154, 22);
  lblCreatedBy = ui.Label(u"Server Name:", 224, 62, 90);
  edtServer = new TEdit(this);
  edtServer->SetEnabled(false);
  ui.Place(edtServer, 318, 60, 154, 22);
  lblCreatedDate = ui.Label(u"Database Path:", 224, 92, 90);
  edtDatabasePath = new TEdit(this);
  edtDatabasePath->SetReadOnly(true);
  edtDatabasePath->SetShowHint(true);
  ui.Place(edtDatabasePath, 318, 90, 154, 22);
  Label3 = ui.Label(u"", 224, 156, 248);
  Label3->SetHeight(48);
  Label3->SetWordWrap(true);
  Label3->SetCaption(Tr(u"Press Apply to keep the changes of the selected DSA Database before you select another one."));
  btnApply = ui.Button(u"Apply ", 318, 120, 74);
  btnApply->SetHint(Tr(u"Apply"));
  btnApply->SetEnabled(false);
  actDelete = new TAction(this);
  actDelete->SetCaption(Tr(u"Delete"));
  btnDelete = ui.Button(u"", 398, 120, 74);
  btnDelete->SetAction(actDelete);
  actAddDatabase = new TAction(this);
  actAddDatabase->SetVisible(false);
  btnOk = ui.Button(u"OK", 318, 266, 74);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetEnabled(false);
  btnCancel = ui.Button(u"Cancel", 398, 266, 74);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  lvFavoritesDB->OnSelectItem = [this](TObject*, TListItem*, bool) { ShowSelection(); };
  edtCaption->OnChange = [this](TObject*) { EvaluateApply(); };
  edtCaption->OnEnter = [this](TObject*) { EvaluateApply(); };
  edtCaption->OnKeyPress = [this](TObject*, char16_t& key) {
    if (key == u'\r' && btnApply->Enabled()) {
      key = 0;
      btnApply->Click();
    }
  };
  btnApply->OnClick = [this](TObject*) { Apply(); };
  actDelete->OnExecute = [this](TObject*) { DeleteSelected(); };
  btnListUp->OnClick = [this](TObject*) { MoveSelected(-1); };
  btnListDown->OnClick = [this](TObject*) { MoveSelected(1); };
  actAddDatabase->OnExecute = [this](TObject*) { AddDatabase(); };
}

void TDSAModifyDatabasedlg::Refill() {
  lvFavoritesDB->Clear();
  for (int i = 0; i < FavCaptions.Count(); ++i) lvFavoritesDB->AddItem(FavCaptions.Get(i));
  if (lvFavoritesDB->Count() > 0) {
    lvFavoritesDB->Item(0)->SetSelected(true);
    lvFavoritesDB->Item(0)->SetFocused(true);
  }
  ShowSelection();
}

void TDSAModifyDatabasedlg::DoShow() {
  Refill();
  TForm::DoShow();
}

int TDSAModifyDatabasedlg::SelectedIndex() const {
  TListItem* item = lvFavoritesDB->Selected();
  return item ? item->Index() : -1;
}

void TDSAModifyDatabasedlg::ShowSelection() {
  const int index = SelectedIndex();
  edtCaption->SetEditText(index >= 0 ? lvFavoritesDB->Item(index)->Caption() : WideString());
  if (index >= 0) {
    edtServer->SetEditText(index < FavServers.Count() ? FavServers.Get(index) : WideString());
    const WideString db = index < FavDatabases.Count() ? FavDatabases.Get(index) : WideString();
    edtDatabasePath->SetEditText(db);
    edtDatabasePath->SetHint(db);
  }
  EvaluateApply();
}

void TDSAModifyDatabasedlg::EvaluateApply() {
  const WideString text = edtCaption->EditText();
  bool can = edtCaption->Focused() && SelectedIndex() >= 0 && !text.empty();
  const WideString upper = WideUpperCase(text);
  for (int i = 0; can && i < lvFavoritesDB->Count(); ++i)
    if (WideUpperCase(lvFavoritesDB->Item(i)->Caption()) == upper) can = false;
  btnApply->SetEnabled(can);
}

void TDSAModifyDatabasedlg::Apply() {
  const WideString text = Trimmed(edtCaption->EditText());
  const int index = SelectedIndex();
  if (text.empty() || index < 0) return;
  lvFavoritesDB->Item(index)->SetCaption(text);
  if (index < FavCaptions.Count()) FavCaptions.Put(index, text);
  EvaluateApply();
  btnOk->SetEnabled(true);
}

void TDSAModifyDatabasedlg::DeleteSelected() {
  const int index = SelectedIndex();
  if (index < 0) return;
  for (TWideStrings* list : {static_cast<TWideStrings*>(&FavServers), static_cast<TWideStrings*>(&FavDatabases),
                             static_cast<TWideStrings*>(&FavCaptions)})
    if (index < list->Count()) list->Delete(index);
  lvFavoritesDB->Delete(lvFavoritesDB->Item(index));
  if (lvFavoritesDB->Selected()) {
    ShowSelection();
  } else {
    for (TEdit* e : {edtCaption, edtServer, edtDatabasePath}) e->SetEditText(u"");
    EvaluateApply();
  }
  if (lvFavoritesDB->Count() == 0) btnApply->SetEnabled(false);
  btnOk->SetEnabled(true);
}

void TDSAModifyDatabasedlg::MoveSelected(int by) {
  const int index = SelectedIndex();
  const int other = index + by;
  if (index < 0 || other < 0 || other >= lvFavoritesDB->Count()) return;
  Swap(FavServers, index, other);
  Swap(FavDatabases, index, other);
  Swap(FavCaptions, index, other);
  TListItem* a = lvFavoritesDB->Item(index);
  TListItem* b = lvFavoritesDB->Item(other);
  const WideString ca = a->Caption();
  a->SetCaption(b->Caption());
  b->SetCaption(ca);
  lvFavoritesDB->ClearSelection();
  b->SetSelected(true);
  b->SetFocused(true);
  b->MakeVisible();
  btnApply->SetEnabled(true);
}

void TDSAModifyDatabasedlg::AddDatabase() {
  WideString server, database;
  if (!AddFavoriteDB(server, database)) return;
  // The same path on another server is another database: pairs are compared, the path without
  // case and the server in its client form.
  for (int i = 0; i < FavDatabases.Count(); ++i)
    if (WideSameText(FavDatabases.Get(i), database) && i < FavServers.Count() &&
        WideSameText(NotesServerName(FavServers.Get(i)), NotesServerName(server)))
      return;
  FavServers.Add(server);
  FavDatabases.Add(database);
  FavCaptions.Add(LastPathPart(database));
  Refill();
}

bool TDSAModifyDatabasedlg::Execute(const WideString& server, const WideString& database) {
  LoadSwitchTo(server, database, nullptr, &FavServers, &FavDatabases, &FavCaptions);
  if (ShowModal() != mrOk) return false;
  SaveSwitchTo(server, database, nullptr, nullptr, &FavServers, &FavDatabases, &FavCaptions);
  return true;
}

}  // namespace dozo
