#include "uDlgLinkOtherViews.h"

#include <algorithm>

#include "GuiCanvas.h"
#include "GuiText.h"
#include "MorSystemUtils.h"
#include "RtlStrUtils.h"
#include "UiSystem.h"
#include "qelDictionary.h"
#include "uACLDlg.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSALNDB.h"
#include "uDSA_LnConnectionMgr.h"
#include "uLnBrowseDlg.h"

namespace dozo {

DOZO_CLASS_IMPL(TLinkPairGrid) {}
DOZO_CLASS_IMPL(TdlgLinkOtherViews) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

WideString TrimmedWide(const WideString& s) {
  const size_t a = s.find_first_not_of(u" \t\r\n");
  if (a == WideString::npos) return {};
  return s.substr(a, s.find_last_not_of(u" \t\r\n") - a + 1);
}

WideString LowerWide(const WideString& s) { return WideLowerCase(s); }

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(Tr(text), 1);
}

WideString RelativeToDataDir(const WideString& path) {
  auto* notes = dynamic_cast<TCoreNotesConsts*>(gCCC());
  return notes ? notes->StripDataDir(path) : path;
}

TFont UnicodeFont() {
  TFont f;
  f.SetName(u"Arial Unicode MS");
  return f;
}

// The remove mark drawn in the pair grid.
std::unique_ptr<TBitmap> RemoveMark() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(16, 16);
  TCanvas& c = bmp->Canvas();
  c.FillRectWith(TRect{0, 0, 16, 16}, clWhite);
  c.Brush().SetColor(TColor(0x0000C0));
  c.Pen().SetColor(TColor(0x0000C0));
  c.Ellipse(1, 1, 15, 15);
  c.Pen().SetColor(clWhite);
  c.Pen().SetWidth(2);
  c.MoveTo(5, 5);
  c.LineTo(11, 11);
  c.MoveTo(11, 5);
  c.LineTo(5, 11);
  return bmp;
}

}  // namespace

// ---- view questions ----------------------------------------------------------------------------

void ReadViewColumns(const WideString& server, const WideString& database, const WideString& view,
                     TobColumnInfoList& columns) {
  // The design question runs here with a database object of its own, as the worker's does.
  TDSALNDB db;
  db.SetServerDB(NotesServerName(server), database);
  db.GetViewColumns(columns, view);
}

void OverlaySavedColumns(TobColumnInfoList& columns, const TobColumnInfoList& saved) {
  for (TobColumnInfo& c : columns) {
    auto it = std::find_if(saved.begin(), saved.end(), [&](const TobColumnInfo& s) { return s.Formula == c.Formula; });
    if (it == saved.end()) continue;
    c.Name = it->Name;
    c.Formula = it->Formula;
    c.DataType = it->DataType;
    c.Checked = it->Checked;
  }
}

void ReadViewNames(const WideString& server, const WideString& database, bool includeHidden, TWideStrings& names) {
  TWideStringList titles;
  if (TobLNConnectionManager* m = gConnectionManager()) {
    m->GetConnection(NotesServerName(server), database)->GetListOfViews(titles, includeHidden);
  } else {
    TCommonLNDB db;
    db.SetServerDB(NotesServerName(server), database);
    db.GetListOfViews(titles, includeHidden);
  }
  names.Clear();
  for (int i = 0; i < titles.Count(); ++i) {
    const WideString t = titles.Get(i);
    names.Add(t.substr(0, t.find(u'|')));
  }
}

// ---- TLinkPairGrid -----------------------------------------------------------------------------

TLinkPairGrid::TLinkPairGrid(TComponent* owner) : TCustomControl(owner), colWidths_(5, 64) {
  SetOpaque(true);
  SetScrollBars(TScrollStyle::ssVertical);
}

void TLinkPairGrid::SetColCount(int count) {
  colWidths_.resize(size_t(std::max(1, count)), 64);
  Invalidate();
}

void TLinkPairGrid::SetRowCount(int count) {
  rowCount_ = std::max(1, count);
  topRow_ = std::min(topRow_, rowCount_ - 1);
  Invalidate();
}

void TLinkPairGrid::SetColWidth(int col, int width) {
  colWidths_.at(size_t(col)) = std::max(0, width);
  Invalidate();
}

void TLinkPairGrid::SetDefaultRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  Invalidate();
}

TRect TLinkPairGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < topRow_ || row >= rowCount_) return {};
  int x = 0;
  for (int i = 0; i < col; ++i) x += colWidths_[size_t(i)];
  const int y = (row - topRow_) * rowHeight_;
  return TRect{x, y, x + colWidths_[size_t(col)], y + rowHeight_};
}

bool TLinkPairGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = row = -1;
  if (x < 0 || y < 0) return false;
  const int r = topRow_ + y / rowHeight_;
  if (r >= rowCount_) return false;
  int left = 0;
  for (int i = 0; i < ColCount(); ++i) {
    if (x < left + colWidths_[size_t(i)]) {
      col = i;
      row = r;
      return true;
    }
    left += colWidths_[size_t(i)];
  }
  return false;
}

void TLinkPairGrid::Paint() {
  TCanvas& c = Canvas();
  c.FillRectWith(ClientRect(), Color());
  for (int row = topRow_; row < rowCount_; ++row)
    for (int col = 0; col < ColCount(); ++col) {
      const TRect r = CellRect(col, row);
      if (r.Top >= ClientHeight()) return;
      if (OnDrawCell) OnDrawCell(*this, col, row, r);
    }
}

bool TLinkPairGrid::DoMouseWheel(TShiftState, int32_t wheelDelta, TPoint) {
  const int before = topRow_;
  topRow_ = std::clamp(topRow_ - wheelDelta / 120, 0, rowCount_ - 1);
  if (topRow_ != before) Invalidate();
  return true;
}

// ---- TdlgLinkOtherViews ------------------------------------------------------------------------

TdlgLinkOtherViews::TdlgLinkOtherViews(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Link other views and Add columns"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(560, 500);
  const TFont unicode = UnicodeFont();
  const auto place = [](TWinControl* c, TWinControl* parent, int x, int y, int w, int h) {
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
  };
  const auto label = [&](const char16_t* caption, TWinControl* parent, int x, int y, int w = 80) {
    auto* l = new TLabel(this);
    l->SetCaption(Tr(caption));
    place(l, parent, x, y, w, 16);
    return l;
  };
  const auto edit = [&](TWinControl* parent, int x, int y, int w, bool enabled) {
    auto* e = new TEdit(this);
    e->SetFont(unicode);
    e->SetEnabled(enabled);
    place(e, parent, x, y, w, 22);
    return e;
  };
  const auto combo = [&](TWinControl* parent, int x, int y, int w) {
    auto* c = new TComboBox(this);
    c->SetStyle(TComboBoxStyle::csDropDownList);
    c->SetFont(unicode);
    place(c, parent, x, y, w, 22);
    return c;
  };
  // A group box: a lowered panel with its caption as a label in its top left corner.
  const auto group = [&](const char16_t* caption, int x, int y, int w, int h) {
    auto* p = new TPanel(this);
    p->SetCaption(u"");
    p->SetBevelOuter(TBevelCut::bvLowered);
    place(p, this, x, y, w, h);
    if (*caption) label(caption, p, 6, 2, w - 12);
    return p;
  };

  Label9 = label(u"View Name", this, 8, 10);
  edViewName = edit(this, 90, 8, 462, true);

  grpDataSource = group(u" Base View ", 8, 38, 270, 110);
  label(u"Server", grpDataSource, 8, 22, 60);
  edBaseServer = edit(grpDataSource, 70, 20, 190, false);
  label(u"Database", grpDataSource, 8, 50, 60);
  edBaseDB = edit(grpDataSource, 70, 48, 190, false);
  label(u"View", grpDataSource, 8, 78, 60);
  edBaseView = edit(grpDataSource, 70, 76, 190, false);

  GroupBox1 = group(u" Linked View ", 282, 38, 270, 110);
  label(u"Server", GroupBox1, 8, 22, 60);
  edLinkServer = edit(GroupBox1, 70, 20, 190, false);
  label(u"Database", GroupBox1, 8, 50, 60);
  edLinkDB = edit(GroupBox1, 70, 48, 160, false);
  btnSelectLinkDB = new TButton(this);
  btnSelectLinkDB->SetCaption(u"...");
  btnSelectLinkDB->SetHint(Tr(u"Select link DB"));
  btnSelectLinkDB->SetShowHint(true);
  place(btnSelectLinkDB, GroupBox1, 234, 48, 26, 22);
  label(u"View", GroupBox1, 8, 78, 60);
  cbLinkViews = combo(GroupBox1, 70, 76, 190);

  GroupBox2 = group(u"", 8, 154, 544, 200);
  label(u"Key Column", GroupBox2, 8, 6, 120);
  cbBaseKey = combo(GroupBox2, 8, 26, 230);
  memBaseKey = new TMemo(this);
  memBaseKey->SetReadOnly(true);
  memBaseKey->SetEnabled(false);
  place(memBaseKey, GroupBox2, 8, 52, 230, 26);
  label(u"Key Column", GroupBox2, 306, 6, 120);
  cbLinkKey = combo(GroupBox2, 306, 26, 230);
  memLinkKey = new TMemo(this);
  memLinkKey->SetReadOnly(true);
  memLinkKey->SetEnabled(false);
  place(memLinkKey, GroupBox2, 306, 52, 230, 26);
  btnAdd = new TButton(this);
  btnAdd->SetCaption(Tr(u"&Add"));
  btnAdd->SetEnabled(false);
  place(btnAdd, GroupBox2, 242, 26, 60, 25);

  imgRemoveLink = new TImage(this);
  imgRemoveLink->Picture().SetGraphic(RemoveMark());
  imgRemoveLink->PictureChanged();
  place(imgRemoveLink, GroupBox2, 0, 0, 16, 16);
  imgRemoveLink->SetVisible(false);

  dgLinks = new TLinkPairGrid(this);
  dgLinks->SetColCount(4);
  dgLinks->SetRowCount(1);
  dgLinks->SetColor(clWhite);
  place(dgLinks, GroupBox2, 8, 82, 528, 110);
  dgLinks->SetColWidth(2, 30);
  dgLinks->SetColWidth(3, imgRemoveLink->Picture().Width() + 2);
  {
    const int rest = dgLinks->ClientWidth() - 30 - dgLinks->ColWidth(3);
    dgLinks->SetColWidth(0, rest / 2);
    dgLinks->SetColWidth(1, rest - rest / 2);
  }

  pnlACL = new TPanel(this);
  pnlACL->SetCaption(u"");
  pnlACL->SetBevelOuter(TBevelCut::bvNone);
  place(pnlACL, this, 8, 360, 544, 96);
  rgAccessrights = new TRadioGroup(this);
  rgAccessrights->SetCaption(Tr(u"Linked View Access"));
  rgAccessrights->SetItems({Tr(u"OnlyMe"), Tr(u"AnyOne"), Tr(u"Custom")});
  rgAccessrights->SetItemIndex(kOnlyMe);
  place(rgAccessrights, pnlACL, 0, 0, 440, 92);
  btnACL = new TButton(this);
  btnACL->SetCaption(Tr(u"ACL..."));
  btnACL->SetVisible(false);
  place(btnACL, pnlACL, 452, 60, 80, 25);

  Panel1 = new TPanel(this);
  Panel1->SetCaption(u"");
  Panel1->SetBevelOuter(TBevelCut::bvNone);
  place(Panel1, this, 8, 460, 544, 34);
  BtnEdit = new TButton(this);
  BtnEdit->SetCaption(Tr(u"Edit"));
  BtnEdit->SetEnabled(false);
  BtnEdit->SetVisible(false);
  place(BtnEdit, Panel1, 280, 4, 80, 25);
  OKBtn = new TButton(this);
  OKBtn->SetCaption(Tr(u"Next"));
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetEnabled(false);
  place(OKBtn, Panel1, 372, 4, 80, 25);
  CancelBtn = new TButton(this);
  CancelBtn->SetCaption(Tr(u"Cancel"));
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  place(CancelBtn, Panel1, 460, 4, 80, 25);

  cbBaseKey->OnChange = [this](TObject*) { BaseKeyChange(); };
  cbLinkKey->OnChange = [this](TObject*) { LinkKeyChange(); };
  cbLinkViews->OnChange = [this](TObject*) { LinkViewsChange(); };
  cbLinkViews->OnExit = [this](TObject*) { LinkViewsExit(); };
  btnSelectLinkDB->OnClick = [this](TObject*) { SelectLinkDB(); };
  btnAdd->OnClick = [this](TObject*) { AddClick(); };
  rgAccessrights->OnClick = [this](TObject*) { AccessClick(); };
  btnACL->OnClick = [this](TObject*) { EditACL(Readers, Authors); };
  dgLinks->OnDrawCell = [this](TLinkPairGrid&, int col, int row, const TRect& r) { DrawLinkCell(col, row, r); };
  dgLinks->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { LinksMouseDown(x, y); };
  dgLinks->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { LinksMouseMove(x, y); };
}

TdlgLinkOtherViews::~TdlgLinkOtherViews() {
  // The controls go after this; none of their events may reach the dialog any more.
  for (TComboBox* c : {cbBaseKey, cbLinkKey, cbLinkViews}) {
    c->OnChange = nullptr;
    c->OnExit = nullptr;
  }
  dgLinks->OnDrawCell = nullptr;
  dgLinks->OnMouseDown = nullptr;
  dgLinks->OnMouseMove = nullptr;
}

void TdlgLinkOtherViews::Reset() {
  cbBaseKey->ClearItems();
  BaseKeyChange();
  cbLinkKey->ClearItems();
  LinkKeyChange();
  cbLinkViews->SetItemIndex(-1);
  LinkViewsChange();
}

void TdlgLinkOtherViews::FillLinkViews(const WideString& server, const WideString& database) {
  TWideStringList names;
  ReadViewNames(server, database, IncludeHidden, names);
  cbLinkViews->ClearItems();
  for (int i = 0; i < names.Count(); ++i) cbLinkViews->AddItem(names.Get(i));
  cbLinkViews->SetItemIndex(-1);
}

void TdlgLinkOtherViews::SetBaseView(const WideString& server, const WideString& database,
                                     const TWideStrings& viewNames, const WideString& viewName) {
  const WideString shown = TrimmedWide(server).empty() ? WideString(u"Local") : server;
  edBaseServer->SetEditText(shown);
  edLinkServer->SetEditText(shown);
  edBaseDB->SetEditText(RelativeToDataDir(database));
  if (edLinkDB->EditText().empty()) edLinkDB->SetEditText(RelativeToDataDir(database));
  edBaseView->SetEditText(viewName);
  if (viewNames.Count() > 0) {
    cbLinkViews->ClearItems();
    ViewNames.Clear();
    for (int i = 0; i < viewNames.Count(); ++i) {
      cbLinkViews->AddItem(viewNames.Get(i));
      ViewNames.Add(viewNames.Get(i));
    }
  }
  cbLinkViews->SetItemIndex(-1);
}

void TdlgLinkOtherViews::SetLinkView(const WideString& server, const WideString& database,
                                     const TobColumnInfoList& savedColumns, const WideString& viewName) {
  edLinkServer->SetEditText(TrimmedWide(server).empty() ? WideString(u"Local") : server);
  edLinkDB->SetEditText(RelativeToDataDir(database));
  FillLinkViews(server, database);
  if (!viewName.empty()) {
    ReadViewColumns(server, database, viewName, LinkColumns);
    OverlaySavedColumns(LinkColumns, savedColumns);
    cbLinkKey->ClearItems();
    for (const TobColumnInfo& c : LinkColumns) cbLinkKey->AddItem(c.Name);
    for (int i = 0; i < cbLinkViews->ItemCount(); ++i)
      if (cbLinkViews->Items(i) == viewName) cbLinkViews->SetItemIndex(i);
  }
  cbLinkKey->SetEnabled(cbLinkViews->ItemIndex() >= 0);
  if (LinkKeys.Count() > 0) {
    const WideString key = AnsiToWide(LinkKeys.Get(0));
    for (size_t i = 0; i < LinkColumns.size(); ++i)
      if (LinkColumns[i].Formula == key) {
        cbLinkKey->SetItemIndex(int(i));
        break;
      }
  }
  LinkKeyChange();
  RefreshLinks();
}

bool TdlgLinkOtherViews::Execute(const TobColumnInfoList& savedBaseColumns, int& access, TStrings& readers,
                                 TStrings& authors, bool editMode) {
  EditMode = editMode;
  Readers.Assign(&readers);
  Authors.Assign(&authors);
  if (rgAccessrights->ItemIndex() != access) {
    rgAccessrights->SetItemIndex(access);
    AccessClick();
  }
  cbBaseKey->ClearItems();
  ReadViewColumns(edBaseServer->EditText(), edBaseDB->EditText(), edBaseView->EditText(), BaseColumns);
  OverlaySavedColumns(BaseColumns, savedBaseColumns);
  for (const TobColumnInfo& c : BaseColumns) cbBaseKey->AddItem(c.Name);
  if (BaseKeys.Count() > 0) {
    const WideString key = AnsiToWide(BaseKeys.Get(0));
    for (size_t i = 0; i < BaseColumns.size(); ++i)
      if (BaseColumns[i].Formula == key) {
        cbBaseKey->SetItemIndex(int(i));
        break;
      }
    BaseKeyChange();
  }
  UpdateButtons();
  RefreshLinks();
  if (ShowModal() != mrOk) return false;
  access = rgAccessrights->ItemIndex();
  readers.Assign(&Readers);
  authors.Assign(&Authors);
  return true;
}

void TdlgLinkOtherViews::AccessClick() {
  const bool custom = rgAccessrights->ItemIndex() == kCustom;
  btnACL->SetVisible(custom);
  if (!custom) {
    Readers.Clear();
    Authors.Clear();
  }
}

void TdlgLinkOtherViews::SelectLinkDB() {
  WideString server = edLinkServer->EditText(), path = edLinkDB->EditText();
  if (!BrowseForDatabase(server, path, edLinkDB->EditText(), AddressBookServerList())) return;
  if (TCommonLNDB::GetAccessLevelForDB(NotesServerName(server), path) < 2) {
    Warn(u"You are not authorized to perform this operation.");
  } else {
    edLinkServer->SetEditText(TrimmedWide(server).empty() ? WideString(u"local") : server);
    edLinkDB->SetEditText(path);
    FillLinkViews(server, path);
  }
  LinkViewsChange();
}

void TdlgLinkOtherViews::LinkViewsChange() {
  cbLinkKey->ClearItems();
  BaseKeys.Clear();
  LinkKeys.Clear();
  RefreshLinks();
  cbLinkKey->SetEnabled(cbLinkViews->ItemIndex() >= 0);
  LinkKeyChange();
}

void TdlgLinkOtherViews::LinkViewsExit() {
  const int index = cbLinkViews->ItemIndex();
  if (index >= 0) {
    ReadViewColumns(edLinkServer->EditText(), edLinkDB->EditText(), cbLinkViews->Items(index), LinkColumns);
    cbLinkKey->ClearItems();
    for (const TobColumnInfo& c : LinkColumns) cbLinkKey->AddItem(c.Name);
  }
  cbLinkKey->SetEnabled(index >= 0);
  LinkKeyChange();
}

void TdlgLinkOtherViews::BaseKeyChange() {
  const int i = cbBaseKey->ItemIndex();
  memBaseKey->SetLines(i >= 0 && size_t(i) < BaseColumns.size() ? std::vector<WideString>{BaseColumns[size_t(i)].Formula}
                                                                 : std::vector<WideString>{});
  UpdateButtons();
}

void TdlgLinkOtherViews::LinkKeyChange() {
  const int i = cbLinkKey->ItemIndex();
  memLinkKey->SetLines(i >= 0 && size_t(i) < LinkColumns.size() ? std::vector<WideString>{LinkColumns[size_t(i)].Formula}
                                                                 : std::vector<WideString>{});
  UpdateButtons();
}

int TdlgLinkOtherViews::HasLinks() const {
  if (cbBaseKey->ItemIndex() < 0 || cbLinkKey->ItemIndex() < 0) return 0;
  return BaseKeys.Count();
}

void TdlgLinkOtherViews::UpdateButtons() {
  const int b = cbBaseKey->ItemIndex(), l = cbLinkKey->ItemIndex();
  bool add = b >= 0 && l >= 0 && size_t(b) < BaseColumns.size() && size_t(l) < LinkColumns.size();
  if (add) {
    const TobColumnInfo& base = BaseColumns[size_t(b)];
    const TobColumnInfo& link = LinkColumns[size_t(l)];
    add = BaseKeys.IndexOf(WideToAnsi(base.Formula)) < 0 && LinkKeys.IndexOf(WideToAnsi(link.Formula)) < 0 &&
          base.DataType == link.DataType;
  }
  btnAdd->SetEnabled(add);
  OKBtn->SetEnabled(HasLinks() > 0);
}

void TdlgLinkOtherViews::AddClick() {
  const int b = cbBaseKey->ItemIndex(), l = cbLinkKey->ItemIndex();
  if (b < 0 || l < 0 || size_t(b) >= BaseColumns.size() || size_t(l) >= LinkColumns.size()) return;
  BaseKeys.Add(WideToAnsi(BaseColumns[size_t(b)].Formula));
  LinkKeys.Add(WideToAnsi(LinkColumns[size_t(l)].Formula));
  RefreshLinks();
}

void TdlgLinkOtherViews::RefreshLinks() {
  dgLinks->SetRowCount(std::max(1, HasLinks()));
  dgLinks->Repaint();
  UpdateButtons();
}

void TdlgLinkOtherViews::DrawLinkCell(int col, int row, const TRect& rect) {
  TCanvas& c = dgLinks->Canvas();
  c.FillRectWith(rect, dgLinks->Color());
  if (row >= HasLinks()) return;
  if (col == 0 || col == 1) {
    TFont f = UnicodeFont();
    f.SetSize(9);
    c.SetFont(f);
    c.SetBkMode(TBkMode::bmTransparent);
    const AnsiString& text = col == 0 ? BaseKeys.Get(row) : LinkKeys.Get(row);
    TRect r{rect.Left + 4, rect.Top, rect.Right - 4, rect.Bottom};
    c.DrawText(AnsiToWide(text), r, dt::LEFT | dt::VCENTER | dt::SINGLELINE | dt::NOPREFIX);
  } else if (col == 3) {
    if (const TGraphic* g = imgRemoveLink->Picture().Graphic())
      c.Draw(rect.Left + (rect.Width() - g->Width()) / 2, rect.Top + (rect.Height() - g->Height()) / 2, *g);
  }
}

void TdlgLinkOtherViews::LinksMouseDown(int x, int y) {
  int col, row;
  if (!dgLinks->MouseToCell(x, y, col, row) || col != 3 || row >= HasLinks()) return;
  BaseKeys.Delete(row);
  LinkKeys.Delete(row);
  RefreshLinks();
}

void TdlgLinkOtherViews::LinksMouseMove(int x, int y) {
  int col, row;
  const bool onRemove = dgLinks->MouseToCell(x, y, col, row) && col == 3 && row < HasLinks();
  dgLinks->SetCursor(onRemove ? crHandPoint : crDefault);
}

bool TdlgLinkOtherViews::CheckName() {
  const WideString typed = edViewName->EditText();
  const WideString name = TrimmedWide(typed);
  WideString refusal;
  if (typed.empty()) {
    refusal = Tr(u"Please enter a View name");
  } else if (LowerWide(name) == LowerWide(TrimmedWide(edBaseView->EditText())) ||
             [&] {
               for (int i = 0; i < ViewNames.Count(); ++i)
                 if (WideSameText(ViewNames.Get(i), name)) return true;
               return false;
             }()) {
    refusal = typed + Tr(u" already exists, please rename");
  } else if (!EditMode && LinkedViews && LinkedViews->IndexOfName(name) >= 0) {
    refusal = typed + Tr(u" already exists.");
  }
  if (refusal.empty()) return true;
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(refusal, 1);
  if (edViewName->CanFocus()) edViewName->SetFocus();
  return false;
}

bool TdlgLinkOtherViews::CloseQuery() {
  if (ModalResult() == mrOk) {
    if (HasLinks() <= 0 || !CheckName()) return false;
    BaseView.Server = NotesServerName(edBaseServer->EditText());
    BaseView.Database = edBaseDB->EditText();
    BaseView.View = edBaseView->EditText();
    BaseView.LinkFields = AnsiToWide(BaseKeys.Text());
    LinkView.Server = NotesServerName(edLinkServer->EditText());
    LinkView.Database = edLinkDB->EditText();
    const int i = cbLinkViews->ItemIndex();
    LinkView.View = i >= 0 ? cbLinkViews->Items(i) : WideString();
    LinkView.LinkFields = AnsiToWide(LinkKeys.Text());
  }
  return TForm::CloseQuery();
}

}  // namespace dozo
