#include "uACLDlg.h"

#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmACL) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

// The object that marks a local address book's entry.
TObject gLocalBook;

int IndexOfText(const TListBox& box, const WideString& text) {
  for (int i = 0; i < box.ItemCount(); ++i)
    if (WideSameText(box.Items(i), text)) return i;
  return -1;
}

// The first value of a column value (a list gives its first entry).
WideString FirstText(const Variant& v) {
  if (!VarIsArray(v)) return VarToWideStr(v);
  const int low = VarArrayLowBound(v);
  if (VarArrayHighBound(v) < low) return {};
  return VarToWideStr(VarArrayGet(v, low));
}

}  // namespace

WideString AbbreviatedNotesName(const WideString& name) {
  return LMBCSToWide(TNotesName::ConvertName(WideToLMBCS(name), false));
}

WideString CanonicalNotesName(const WideString& name) {
  return LMBCSToWide(TNotesName::ConvertName(WideToLMBCS(name), true));
}

TfrmACL::TfrmACL(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"ACL for Format"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(520, 430);
  auto place = [](TWinControl* c, TWinControl* parent, int x, int y, int w, int h) {
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
  };
  auto group = [&](const char16_t* caption, int x, int y, int w, int h) {
    auto* p = new TPanel(this);
    p->SetCaption(u"");
    p->SetBevelOuter(TBevelCut::bvLowered);
    place(p, this, x, y, w, h);
    auto* l = new TLabel(this);
    l->SetCaption(Tr(caption));
    place(l, p, 6, 2, w - 12, 16);
    return p;
  };
  auto button = [&](const char16_t* caption, TWinControl* parent, int x, int y, int w) {
    auto* b = new TButton(this);
    b->SetCaption(Tr(caption));
    place(b, parent, x, y, w, 25);
    return b;
  };
  gbNames = group(u" Names ", 8, 8, 250, 370);
  cbAB = new TComboBox(this);
  cbAB->SetStyle(TComboBoxStyle::csDropDownList);
  place(cbAB, gbNames, 8, 22, 234, 22);
  lvNamesList = new TListView(this);
  lvNamesList->SetSortByText(true);
  place(lvNamesList, gbNames, 8, 50, 234, 282);
  edtFastName = new TEdit(this);
  place(edtFastName, gbNames, 8, 338, 234, 22);

  gbAdd = group(u" Add ", 266, 8, 246, 110);
  rbSelectedUsers = new TRadioButton(this);
  rbSelectedUsers->SetCaption(Tr(u"Selected user(s)"));
  place(rbSelectedUsers, gbAdd, 8, 22, 230, 18);
  rbSelectedUsers->SetChecked(true);
  rbThisUser = new TRadioButton(this);
  rbThisUser->SetCaption(Tr(u"This user"));
  place(rbThisUser, gbAdd, 8, 44, 80, 18);
  edtThisUser = new TEdit(this);
  place(edtThisUser, gbAdd, 90, 42, 148, 22);
  btnReaders = button(u"Add to Readers", gbAdd, 8, 76, 110);
  btnAuthors = button(u"Add to Authors", gbAdd, 128, 76, 110);
  btnReaders->SetEnabled(false);
  btnAuthors->SetEnabled(false);

  gbReaders = group(u" Readers ", 266, 124, 246, 126);
  lbReaders = new TListBox(this);
  place(lbReaders, gbReaders, 8, 22, 150, 96);
  btnRemoveReader = button(u"Remove", gbReaders, 164, 22, 76);
  btnRemoveReaders = button(u"Remove All", gbReaders, 164, 52, 76);
  gbAuthors = group(u" Authors ", 266, 254, 246, 126);
  lbAuthors = new TListBox(this);
  place(lbAuthors, gbAuthors, 8, 22, 150, 96);
  btnRemoveAuthor = button(u"Remove", gbAuthors, 164, 22, 76);
  btnRemoveAuthors = button(u"Remove All", gbAuthors, 164, 52, 76);
  for (TButton* b : {btnRemoveReader, btnRemoveReaders, btnRemoveAuthor, btnRemoveAuthors}) b->SetEnabled(false);

  btnOK = button(u"OK", this, 350, 386, 76);
  btnOK->SetModalResult(mrOk);
  btnCancel = button(u"Cancel", this, 434, 386, 76);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  btnCancel->SetDefault(true);
  sbACL = new TStatusBar(this);
  sbACL->SetParent(this);
  sbACL->SetAlign(alBottom);
  sbACL->AddPanel().Width = 50;

  cbAB->OnChange = [this](TObject*) { LoadNames(); };
  lvNamesList->OnSelectItem = [this](TObject*, TListItem*, bool) { EvaluateAddButtons(); };
  edtFastName->OnKeyPress = [this](TObject*, char16_t& key) { QuickSearch(key); };
  rbSelectedUsers->OnClick = [this](TObject*) { EvaluateAddButtons(); };
  rbThisUser->OnClick = [this](TObject*) { ChooseThisUser(); };
  edtThisUser->OnEnter = [this](TObject*) {
    if (!rbThisUser->Checked()) ChooseThisUser();
  };
  edtThisUser->OnChange = [this](TObject*) { EvaluateAddButtons(); };
  btnReaders->OnClick = [this](TObject*) { AddTo(lbReaders, btnRemoveReader, btnRemoveReaders); };
  btnAuthors->OnClick = [this](TObject*) { AddTo(lbAuthors, btnRemoveAuthor, btnRemoveAuthors); };
  auto readers = [this](TObject*) { EvaluateRemoveButtons(lbReaders, btnRemoveReader, btnRemoveReaders); };
  auto authors = [this](TObject*) { EvaluateRemoveButtons(lbAuthors, btnRemoveAuthor, btnRemoveAuthors); };
  lbReaders->OnClick = readers;
  lbReaders->OnSelectionChange = readers;
  lbAuthors->OnClick = authors;
  lbAuthors->OnSelectionChange = authors;
  btnRemoveReader->OnClick = [this](TObject*) { RemoveSelected(lbReaders, btnRemoveReader, btnRemoveReaders); };
  btnRemoveAuthor->OnClick = [this](TObject*) { RemoveSelected(lbAuthors, btnRemoveAuthor, btnRemoveAuthors); };
  btnRemoveReaders->OnClick = [this](TObject*) {
    lbReaders->ClearItems();
    EvaluateRemoveButtons(lbReaders, btnRemoveReader, btnRemoveReaders);
  };
  btnRemoveAuthors->OnClick = [this](TObject*) {
    lbAuthors->ClearItems();
    EvaluateRemoveButtons(lbAuthors, btnRemoveAuthor, btnRemoveAuthors);
  };
}

TfrmACL::~TfrmACL() {
  // The view reads from its database: it goes first.
  PeopleView.reset();
  PeopleDatabase.reset();
}

void TfrmACL::LoadAddressBooks() {
  AddressBooks.Clear();
  TStringList books;
  try {
    GetAddressBooks("", books, true);
  } catch (const Exception&) {
    books.Clear();  // no local book: names can still be typed
  }
  for (int i = 0; i < books.Count(); ++i) AddressBooks.AddObject(books.Get(i), &gLocalBook);
  const AnsiString mailServer = GetMailServer();
  if (!mailServer.empty()) {
    books.Clear();
    try {
      GetAddressBooks(NativeToLMBCS(mailServer), books, true);
    } catch (const Exception&) {
      books.Clear();  // the mail server cannot be reached: its books are not offered
    }
    for (int i = 0; i < books.Count(); ++i) AddressBooks.Add(books.Get(i));
  }
  cbAB->ClearItems();
  for (int i = 0; i < AddressBooks.Count(); ++i) cbAB->AddItem(AnsiToWide(AddressBooks.ValueFromIndex(i)));
  if (cbAB->ItemCount() > 0) cbAB->SetItemIndex(0);
  LoadNames();
}

void TfrmACL::LoadNames() {
  sbACL->SetPanelText(0, u"");
  lvNamesList->Clear();
  EvaluateAddButtons();
  const int book = cbAB->ItemIndex();
  if (book < 0 || book >= AddressBooks.Count()) return;
  TCursor old = Cursor();
  SetCursor(crHourGlass);
  struct Restore {
    TfrmACL* f;
    TCursor c;
    ~Restore() { f->SetCursor(c); }
  } restore{this, old};
  PeopleView.reset();
  PeopleDatabase.reset();
  try {
    const WideString path = AnsiToWide(AddressBooks.Names(book));
    const WideString server = AddressBooks.Objects(book) ? WideString() : AnsiToWide(GetMailServer());
    PeopleDatabase = std::make_unique<TNotesDatabase>();
    PeopleDatabase->Open(server, path);
    PeopleView = std::make_unique<TNotesView>(PeopleDatabase.get(), u"($People)");
  } catch (const Exception& e) {
    PeopleView.reset();
    PeopleDatabase.reset();
    sbACL->SetPanelText(0, e.Message());
    return;
  }
  lvNamesList->BeginUpdate();
  int column = -1;
  for (int i = 0; i < PeopleView->Count(); ++i) {
    Variant value;
    if (!PeopleView->GetValue(i, "FullName", value, column)) continue;
    const WideString name = FirstText(value);
    if (!name.empty()) lvNamesList->AddItem(AbbreviatedNotesName(name));
  }
  lvNamesList->EndUpdate();
}

void TfrmACL::QuickSearch(char16_t key) {
  WideString text = edtFastName->EditText();
  if (key == u'\b') {
    if (!text.empty()) text.pop_back();
  } else {
    text += key;
  }
  lvNamesList->ClearSelection();
  for (int i = 0; i < lvNamesList->Count(); ++i) {
    TListItem* item = lvNamesList->Item(i);
    const WideString& caption = item->Caption();
    if (caption.size() >= text.size() && WideSameText(caption.substr(0, text.size()), text)) {
      item->SetSelected(true);
      item->SetFocused(true);
      item->MakeVisible();
      break;
    }
  }
}

void TfrmACL::ChooseThisUser() {
  rbThisUser->SetChecked(true);
  rbSelectedUsers->SetChecked(false);
  if (edtThisUser->CanFocus()) edtThisUser->SetFocus();
  EvaluateAddButtons();
}

void TfrmACL::EvaluateAddButtons() {
  const bool can = (rbThisUser->Checked() && !edtThisUser->EditText().empty()) ||
                   (rbSelectedUsers->Checked() && lvNamesList->Selected() != nullptr);
  btnReaders->SetEnabled(can);
  btnAuthors->SetEnabled(can);
}

void TfrmACL::EvaluateRemoveButtons(TListBox* box, TButton* remove, TButton* removeAll) {
  remove->SetEnabled(box->ItemIndex() >= 0);
  removeAll->SetEnabled(box->ItemCount() > 0);
}

void TfrmACL::AddTo(TListBox* box, TButton* remove, TButton* removeAll) {
  WideString name;
  if (rbThisUser->Checked()) name = edtThisUser->EditText();
  else if (TListItem* item = lvNamesList->Selected()) name = item->Caption();
  if (name.empty()) return;
  int index = IndexOfText(*box, name);
  if (index < 0) {
    box->AddItem(name);
    index = box->ItemCount() - 1;
  }
  box->SetItemIndex(index);
  EvaluateRemoveButtons(box, remove, removeAll);
}

void TfrmACL::RemoveSelected(TListBox* box, TButton* remove, TButton* removeAll) {
  const int index = box->ItemIndex();
  if (index >= 0) {
    // The list box has no single delete: it is filled again without the entry.
    std::vector<WideString> keep;
    for (int i = 0; i < box->ItemCount(); ++i)
      if (i != index) keep.push_back(box->Items(i));
    box->ClearItems();
    for (const auto& k : keep) box->AddItem(k);
    box->SetItemIndex(-1);
  }
  EvaluateRemoveButtons(box, remove, removeAll);
}

void TfrmACL::AddCurrentUser() {
  const WideString user = AbbreviatedNotesName(AnsiToWide(TCommonLNDB::GetCurrentUserName()));
  if (lbReaders->ItemCount() > 0 && IndexOfText(*lbReaders, user) < 0) lbReaders->AddItem(user);
  if (IndexOfText(*lbAuthors, user) < 0) lbAuthors->AddItem(user);
}

bool EditACL(TStrings& readers, TStrings& authors) {
  auto dlg = std::make_unique<TfrmACL>(nullptr);
  for (int i = 0; i < readers.Count(); ++i) dlg->lbReaders->AddItem(AbbreviatedNotesName(AnsiToWide(readers.Get(i))));
  for (int i = 0; i < authors.Count(); ++i) dlg->lbAuthors->AddItem(AbbreviatedNotesName(AnsiToWide(authors.Get(i))));
  dlg->LoadAddressBooks();
  if (dlg->ShowModal() != mrOk) return false;
  dlg->AddCurrentUser();
  readers.Clear();
  for (int i = 0; i < dlg->lbReaders->ItemCount(); ++i)
    readers.Add(WideToAnsi(CanonicalNotesName(dlg->lbReaders->Items(i))));
  authors.Clear();
  for (int i = 0; i < dlg->lbAuthors->ItemCount(); ++i)
    authors.Add(WideToAnsi(CanonicalNotesName(dlg->lbAuthors->Items(i))));
  return true;
}

}  // namespace dozo
