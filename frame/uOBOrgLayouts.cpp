#include "uOBOrgLayouts.h"

#include <algorithm>

#include "RtlServices.h"
#include "RtlStrings.h"
#include "UiApplication.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TLayoutsDlg) {}

namespace {

WideString Tr(const WideString& text) { return TranslateText("TLayoutsDlg", text); }

WideString Trimmed(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

void Warn(const WideString& text) { Dialogs().MessageBox(text, W(ProductName()), mb::OK | mb::IconWarning); }

// Two marks drawn in code: an open eye for layouts anyone sees, a lock for the owner's own.
TBitmap Mark(bool ownerOnly) {
  TBitmap b;
  b.SetSize(16, 16);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clWhite);
  c.FillRect(Rect(0, 0, 16, 16));
  c.Pen().SetColor(clBlack);
  if (ownerOnly) {
    c.Brush().SetColor(TColor(0x0000A0));
    c.Rectangle(3, 7, 13, 14);
    c.Brush().SetColor(clWhite);
    c.Rectangle(5, 2, 11, 8);
  } else {
    c.Brush().SetColor(TColor(0x008000));
    c.Ellipse(1, 4, 15, 12);
    c.Brush().SetColor(clBlack);
    c.Ellipse(6, 6, 10, 10);
  }
  return b;
}

}  // namespace

TLayoutsDlg::TLayoutsDlg(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Organize Layouts"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(560, 320);
  ImageList = new TCustomImageList(this, 16, 16);
  ImageList->Add(Mark(false));
  ImageList->Add(Mark(true));

  auto panel = [this](TAlign align, int32_t height) {
    auto* p = new TPanel(this);
    p->SetParent(this);
    p->SetCaption(u"");
    p->SetBevelOuter(TBevelCut::bvNone);
    p->SetHeight(height);
    p->SetAlign(align);
    return p;
  };
  auto button = [this](TPanel* parent, const char16_t* caption, int32_t x, int32_t y, int32_t w) {
    auto* b = new TButton(this);
    b->SetParent(parent);
    b->SetCaption(Tr(caption));
    b->SetBounds(x, y, w, 25);
    return b;
  };
  pnlTop = panel(alTop, 36);
  lblCaption = new TLabel(this);
  lblCaption->SetParent(pnlTop);
  lblCaption->SetCaption(Tr(u"Caption:"));
  lblCaption->SetBounds(8, 10, 56, 16);
  edtCaption = new TEdit(this);
  edtCaption->SetParent(pnlTop);
  edtCaption->SetBounds(68, 7, 380, 22);
  btnApply = button(pnlTop, u"Apply ", 456, 6, 96);
  btnApply->SetHint(Tr(u"Apply"));
  btnApply->SetEnabled(false);

  pnlBottom = panel(alBottom, 40);
  btnOk = button(pnlBottom, u"OK", 372, 8, 86);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetEnabled(false);
  CancelBtn = button(pnlBottom, u"Cancel", 466, 8, 86);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  actDelete = new TAction(this);
  actDelete->SetCaption(Tr(u"Delete"));
  popupLayouts = new TPopupMenu(this);
  auto* item = new TMenuItem(popupLayouts);
  item->SetAction(actDelete);
  popupLayouts->Items()->Add(item);

  lvLayouts = new TReportListView(this);
  lvLayouts->SetParent(this);
  lvLayouts->SetAlign(alClient);
  lvLayouts->SetMultiSelect(true);
  lvLayouts->SetRowSelect(true);
  lvLayouts->SetSmallImages(ImageList);
  lvLayouts->SetPopupMenu(popupLayouts);
  lvLayouts->AddColumn(Tr(u"Layout Name"), 0, true);
  lvLayouts->AddColumn(Tr(u"Created By"), 0, true);
  lvLayouts->AddColumn(Tr(u"Created Date"), 110);
  lvLayouts->AddColumn(Tr(u"Modified By"), 90);
  lvLayouts->AddColumn(Tr(u"Modified Date"), 110);
  lvLayouts->AddColumn(u"UserID", 0);

  lvLayouts->OnItemStateChange = [this](TObject*, TReportListItem* row, uint32_t, uint32_t) { RowChanged(row); };
  lvLayouts->OnColumnClick = [this](TObject*, int column) { SortBy(column); };
  edtCaption->OnChange = [this](TObject*) { EvaluateApply(); };
  edtCaption->OnEnter = [this](TObject*) { EvaluateApply(); };
  edtCaption->OnKeyPress = [this](TObject*, char16_t& key) {
    if (key == u'\r' && btnApply->Enabled()) {
      key = 0;
      ApplyCaption();
    }
  };
  btnApply->OnClick = [this](TObject*) { ApplyCaption(); };
  popupLayouts->OnPopup = [this](TObject*) { actDelete->SetEnabled(lvLayouts->Selected() != nullptr); };
  actDelete->OnExecute = [this](TObject*) { DeleteSelected(); };
}

int TLayoutsDlg::RecordIndex(const TReportListItem* row) {
  return static_cast<int>(reinterpret_cast<intptr_t>(row->Data));
}

WideString TLayoutsDlg::RowUser(const TReportListItem* row) { return row->SubItem(kColUserID - 1); }

void TLayoutsDlg::Fill(const std::vector<TServerLayout>& list, const WideString& userID) {
  userID_ = userID;
  lvLayouts->BeginUpdate();
  lvLayouts->Clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const TServerLayout& r = list[i];
    TReportListItem* row = lvLayouts->AddItem(r.Name);
    row->Data = reinterpret_cast<void*>(static_cast<intptr_t>(i));
    row->SetImageIndex(r.PublicView ? kImagePublic : kImageOwnerOnly);
    row->AddSubItem(r.CreatedBy);
    row->AddSubItem(Trimmed(r.CreatedOn));
    row->AddSubItem(r.ModifiedBy);
    row->AddSubItem(Trimmed(r.ModifiedOn));
    row->AddSubItem(r.UserID);
  }
  lvLayouts->EndUpdate();
}

void TLayoutsDlg::DoShow() {
  TForm::DoShow();
  btnApply->SetEnabled(lvLayouts->Count() > 0);
  if (lvLayouts->Count() > 0) {
    TReportListItem* first = lvLayouts->Item(0);
    first->SetSelected(true);
    first->SetFocused();
  }
  if (lvLayouts->CanFocus()) lvLayouts->SetFocus();
}

void TLayoutsDlg::RowChanged(TReportListItem* row) {
  if (!row) return;
  edtCaption->SetEditText(row->Caption());
  btnApply->SetEnabled(true);
}

void TLayoutsDlg::EvaluateApply() {
  const WideString text = edtCaption->EditText();
  bool on = edtCaption->Focused() && lvLayouts->Selected() != nullptr && !text.empty();
  for (int i = 0; on && i < lvLayouts->Count(); ++i)
    if (lvLayouts->Item(i)->Caption() == text) on = false;
  btnApply->SetEnabled(on);
}

void TLayoutsDlg::ApplyCaption() {
  TReportListItem* row = lvLayouts->Selected();
  if (!row || Trimmed(edtCaption->EditText()).empty()) return;
  if (RowUser(row) != userID_) {
    Warn(Tr(u"This user is not privileged to rename this Layout."));
    return;
  }
  row->SetCaption(edtCaption->EditText());
  EvaluateApply();
  lvLayouts->Invalidate();
  btnOk->SetEnabled(true);
}

void TLayoutsDlg::DeleteSelected() {
  std::vector<TReportListItem*> rows;
  for (int i = 0; i < lvLayouts->Count(); ++i) {
    TReportListItem* row = lvLayouts->Item(i);
    if (!row->Selected()) continue;
    if (RowUser(row) != userID_) {
      Warn(Tr(u"This user is not privileged to delete this Layout : ") + u"\n" + row->Caption());
      return;
    }
    rows.push_back(row);
  }
  if (rows.empty()) return;
  for (TReportListItem* row : rows) {
    deleted_.push_back(RecordIndex(row));
    lvLayouts->Delete(row);
  }
  TReportListItem* now = lvLayouts->Selected();
  edtCaption->SetEditText(now ? now->Caption() : WideString());
  if (lvLayouts->Count() == 0) btnApply->SetEnabled(false);
  btnOk->SetEnabled(true);
}

void TLayoutsDlg::SortBy(int column) {
  if (column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  const TCursor before = ScreenCursor();
  SetScreenCursor(crHourGlass);
  struct TRestore {
    TCursor cursor;
    ~TRestore() { SetScreenCursor(cursor); }
  } restore{before};
  const int col = sortColumn_;
  const bool up = ascending_;
  // Ordinal and case-sensitive on the 8-bit texts: dates sort as the server wrote them.
  auto text = [col](const TReportListItem* row) {
    return WideToAnsi(col == 0 ? row->Caption() : row->SubItem(col - 1));
  };
  lvLayouts->CustomSort([&](const TReportListItem* a, const TReportListItem* b) {
    const int c = text(a).compare(text(b));
    const int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
    return up ? sign : -sign;
  });
}

void TLayoutsDlg::SendChanges(std::vector<TServerLayout>& list, IServerLayoutStore& store) {
  for (int index = int(list.size()) - 1; index >= 0; --index) {
    TServerLayout& record = list[size_t(index)];
    for (int i = 0; i < lvLayouts->Count(); ++i) {
      TReportListItem* row = lvLayouts->Item(i);
      if (RecordIndex(row) != index) continue;
      record.Name = row->Caption();
      store.RenameServerLayout(record.Id, record.Name, userID_);
      break;
    }
    if (std::find(deleted_.begin(), deleted_.end(), index) != deleted_.end())
      store.DeleteServerLayout(userID_, record.Id);
  }
}

bool ShowOrganizeLayouts(std::vector<TServerLayout>& list, const WideString& userID, IServerLayoutStore& store) {
  // The list is the server's again on every way out, also when showing or sending fails.
  struct TReload {
    std::vector<TServerLayout>& list;
    IServerLayoutStore& store;
    bool done = false;
    void Run() {
      done = true;
      list.clear();
      store.LoadServerLayouts(list);
    }
    ~TReload() {
      if (done) return;
      try {
        Run();
      } catch (...) {
        // The failure that brought us here is the one to report.
      }
    }
  } reload{list, store};
  bool ok = false;
  {
    TLayoutsDlg dlg;
    dlg.Fill(list, userID);
    ok = dlg.ShowModal() == mrOk;
    if (ok) dlg.SendChanges(list, store);
  }
  reload.Run();
  return ok;
}

void TServerLayoutForms::ShowOrganizeDialog(const std::vector<TServerLayout>& list, const WideString& userID,
                                            const WideString&) {
  layouts_ = list;
  ShowOrganizeLayouts(layouts_, userID, store_);
}

}  // namespace dozo
