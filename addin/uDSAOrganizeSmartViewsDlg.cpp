#include "uDSAOrganizeSmartViewsDlg.h"

#include <algorithm>

#include "RtlDateFormat.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uDSADlgLayout.h"

namespace dozo {

DOZO_CLASS_IMPL(TuDSAOrganizeSmartViewsdlg) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

WideString Trimmed(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

WideString DateText(TDateTime t) { return t == 0 ? WideString() : DateToStr(t); }

// Two small marks drawn in code: an open one for public smart views, a closed one for the rest.
TBitmap Mark(bool restricted) {
  TBitmap b;
  b.SetSize(16, 16);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clWhite);
  c.FillRect(Rect(0, 0, 16, 16));
  c.Brush().SetColor(restricted ? TColor(0x0000A0) : TColor(0x008000));
  c.Pen().SetColor(clBlack);
  c.Rectangle(3, 6, 13, 14);
  c.Brush().SetColor(clWhite);
  c.Rectangle(5, restricted ? 2 : 1, 11, 7);
  return b;
}

}  // namespace

TuDSAOrganizeSmartViewsdlg::TuDSAOrganizeSmartViewsdlg(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Manage Smart Views"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(460, 300);
  const TDSADlgLayout ui(*this);
  auto edit = [&](int y) {
    auto* e = new TEdit(this);
    e->SetEnabled(false);
    ui.Place(e, 290, y, 160, 22);
    return e;
  };
  ImageList = new TCustomImageList(this, 16, 16);
  ImageList->Add(Mark(false));
  ImageList->Add(Mark(true));
  Label2 = ui.Label(u"Smart View Names", 8, 8, 180);
  lvLayouts = new TListView(this);
  lvLayouts->SetMultiSelect(true);
  lvLayouts->SetSmallImages(ImageList);
  ui.Place(lvLayouts, 8, 26, 180, 230);
  Label1 = ui.Label(u"Caption:", 196, 28, 90);
  edtCaption = new TEdit(this);
  ui.Place(edtCaption, 290, 26, 160, 22);
  ui.Label(u"Created  By:", 196, 62, 90);
  edtCreatedBy = edit(60);
  ui.Label(u"Created Date:", 196, 92, 90);
  edtCreatedDate = edit(90);
  ui.Label(u"Modified By:", 196, 122, 90);
  edtModifiedBy = edit(120);
  ui.Label(u"Modified Date:", 196, 152, 90);
  edtModifieddate = edit(150);
  btnApply = ui.Button(u"Apply ", 290, 184, 76);
  btnApply->SetHint(Tr(u"Apply"));
  btnApply->SetEnabled(false);
  actDelete = new TAction(this);
  actDelete->SetCaption(Tr(u"Delete"));
  btnDelete = ui.Button(u"", 374, 184, 76);
  btnDelete->SetAction(actDelete);
  btnOk = ui.Button(u"OK", 290, 266, 76);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetEnabled(false);
  CancelBtn = ui.Button(u"Cancel", 374, 266, 76);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  lvLayouts->OnSelectItem = [this](TObject*, TListItem*, bool) { ShowDetails(); };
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
}

void TuDSAOrganizeSmartViewsdlg::Fill(const TdsaLayoutRecords& layouts, const WideString& viewName) {
  lvLayouts->Clear();
  for (int i = 0; i < layouts.Count(); ++i) {
    TdsaLayoutRecord* r = layouts.GetItem(i);
    if (!WideSameText(r->ViewName, viewName)) continue;
    TListItem* item = lvLayouts->AddItem(Tr(r->LayoutName));
    item->Data = r;
    const bool everybody = r->DefaultLayout != 0 || AccessListHas(r->Readers, "*");
    item->SetImageIndex(everybody ? kImagePublic : kImageRestricted);
  }
}

TdsaLayoutRecord* TuDSAOrganizeSmartViewsdlg::SelectedRecord() const {
  TListItem* item = lvLayouts->Selected();
  return item ? static_cast<TdsaLayoutRecord*>(item->Data) : nullptr;
}

bool TuDSAOrganizeSmartViewsdlg::Editable() const {
  const TdsaLayoutRecord* r = SelectedRecord();
  return r && r->DefaultLayout == 0 && AnsiSameText(r->CreatedBy, TCommonLNDB::GetCurrentUserName());
}

void TuDSAOrganizeSmartViewsdlg::DoShow() {
  if (lvLayouts->Count() > 0) {
    TListItem* first = lvLayouts->Item(0);
    first->SetSelected(true);
    first->SetFocused(true);
  }
  ShowDetails();
  TForm::DoShow();
}

void TuDSAOrganizeSmartViewsdlg::ShowDetails() {
  TListItem* item = lvLayouts->Selected();
  if (!item) {
    for (TEdit* e : {edtCaption, edtCreatedBy, edtCreatedDate, edtModifiedBy, edtModifieddate}) e->SetEditText(u"");
  } else {
    const auto* r = static_cast<const TdsaLayoutRecord*>(item->Data);
    edtCaption->SetEditText(Tr(item->Caption()));
    edtCreatedBy->SetEditText(AnsiToWide(TCommonLNDB::TranslateUserName(r->CreatedBy, false)));
    edtCreatedDate->SetEditText(DateText(r->CreatedDate));
    edtModifiedBy->SetEditText(AnsiToWide(TCommonLNDB::TranslateUserName(r->ModifiedBy, false)));
    edtModifieddate->SetEditText(DateText(r->ModifiedDate));
  }
  const bool editable = Editable();
  actDelete->SetEnabled(editable);
  edtCaption->SetEnabled(editable);
  EvaluateApply();
}

void TuDSAOrganizeSmartViewsdlg::EvaluateApply() {
  const WideString text = edtCaption->EditText();
  bool can = edtCaption->Focused() && !text.empty() && Editable();
  const WideString upper = WideUpperCase(Tr(text));
  for (int i = 0; can && i < lvLayouts->Count(); ++i)
    if (WideUpperCase(lvLayouts->Item(i)->Caption()) == upper) can = false;
  btnApply->SetEnabled(can);
}

void TuDSAOrganizeSmartViewsdlg::Apply() {
  const WideString text = Trimmed(edtCaption->EditText());
  TListItem* item = lvLayouts->Selected();
  if (text.empty() || !item) return;
  item->SetCaption(Tr(text));
  EvaluateApply();
  btnOk->SetEnabled(true);
}

void TuDSAOrganizeSmartViewsdlg::DeleteSelected() {
  std::vector<TListItem*> selected;
  for (int i = 0; i < lvLayouts->Count(); ++i)
    if (lvLayouts->Item(i)->Selected()) selected.push_back(lvLayouts->Item(i));
  for (TListItem* item : selected) {
    Deleted.push_back(static_cast<TdsaLayoutRecord*>(item->Data));
    lvLayouts->Delete(item);
  }
  TListItem* now = lvLayouts->Selected();
  edtCaption->SetEditText(now ? Tr(now->Caption()) : WideString());
  ShowDetails();
  btnOk->SetEnabled(true);
}

void TuDSAOrganizeSmartViewsdlg::WriteChanges(TNotesDatabase& database, TdsaLayoutRecords& layouts) {
  for (int i = 0; i < lvLayouts->Count(); ++i) {
    TListItem* item = lvLayouts->Item(i);
    auto* r = static_cast<TdsaLayoutRecord*>(item->Data);
    if (Tr(r->LayoutName) == Tr(item->Caption())) continue;
    r->LayoutName = item->Caption();
    r->MarkModified();
    r->Save(database);
  }
  for (TdsaLayoutRecord* r : Deleted) {
    try {
      const AnsiString id = WideToUtf8(r->NoteID);
      if (!NoteExists(database, id)) continue;
      CheckNotesStatus(NSFNoteDelete(database.Handle(), NoteIDFromText(id), kUpdateNoCommit));
      for (int i = 0; i < layouts.Count(); ++i)
        if (layouts.GetItem(i) == r) {
          layouts.Delete(i);
          break;
        }
    } catch (const Exception& e) {
      // Refused deletes are told once per record; anything else leaves the record as it is.
      if (e.Message().find(u"$0246") != WideString::npos) {
        const WideString text = Tr(u"You are not authorized to perform Delete operation");
        if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, 3);
        else Dialogs().MessageBox(text, Utf8ToWide(ProductName()), mb::OK | mb::IconInformation);
      }
    }
  }
  Deleted.clear();
}

bool TuDSAOrganizeSmartViewsdlg::Execute(TNotesDatabase& database, TdsaLayoutRecords& layouts,
                                         const WideString& viewName) {
  Deleted.clear();
  Fill(layouts, viewName);
  if (ShowModal() != mrOk) {
    Deleted.clear();
    return false;
  }
  WriteChanges(database, layouts);
  return true;
}

}  // namespace dozo
