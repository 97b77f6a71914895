#include "uLnBrowseDlg.h"

#include "MorClasses.h"
#include "RtlStrUtils.h"
#include "UiKeys.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"
#include "uDSADlgLayout.h"

namespace dozo {

DOZO_CLASS_IMPL(TLnBrowseDlg) {}

namespace {

// The mark of a folder whose children were read.
int gListedMark = 0;

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

// The part of a node's text that belongs to the path: what stands in "[...]", when it has it.
WideString PathPart(const WideString& text) {
  const size_t open = text.find(u'[');
  if (open == WideString::npos) return text;
  const size_t close = text.find(u']', open + 1);
  return text.substr(open + 1, close == WideString::npos ? WideString::npos : close - open - 1);
}

// The dialog shows the hourglass while it reads a directory.
class TBusyCursor {
 public:
  explicit TBusyCursor(TWinControl& c) : c_(c), old_(c.Cursor()) {
    c_.SetCursor(crHourGlass);
    c_.ShowCursorShape(crHourGlass);
  }
  ~TBusyCursor() { c_.SetCursor(old_); }

 private:
  TWinControl& c_;
  TCursor old_;
};

// The tree's icons, drawn in code: a database, a closed and an open folder.
TBitmap Blank() {
  TBitmap b;
  b.SetSize(16, 16);
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(Rect(0, 0, 16, 16));
  return b;
}

TBitmap DatabaseIcon() {
  TBitmap b = Blank();
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(TColor(0x804000));
  c.Brush().SetColor(TColor(0xE0B060));
  c.Rectangle(3, 4, 13, 14);
  c.Brush().SetColor(TColor(0xF0D8A0));
  c.Ellipse(3, 1, 13, 7);
  return b;
}

TBitmap FolderIcon(bool open) {
  TBitmap b = Blank();
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(TColor(0x0080A0));
  c.Brush().SetColor(TColor(0x40C8F0));
  c.Rectangle(1, 3, 7, 6);
  c.Rectangle(1, 5, 15, 14);
  if (open) {
    c.Brush().SetColor(TColor(0x90E0FF));
    c.Polygon({Point(3, 8), Point(16, 8), Point(14, 14), Point(1, 14)});
  }
  return b;
}

}  // namespace

TLnBrowseDlg::TLnBrowseDlg(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Open Database"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(380, 370);
  const TDSADlgLayout ui(*this);
  ImageList1 = new TCustomImageList(this, 16, 16);
  ImageList1->Add(DatabaseIcon());
  ImageList1->Add(FolderIcon(false));
  ImageList1->Add(FolderIcon(true));
  Label1 = new TLabel(this);
  Label1->SetCaption(Tr(u"&Server"));
  ui.Place(Label1, 8, 8, 100, 16);
  CBServer = new TComboBox(this);
  CBServer->SetStyle(TComboBoxStyle::csDropDown);
  TFont arial;
  arial.SetName(u"Arial Unicode MS");
  CBServer->SetFont(arial);
  ui.Place(CBServer, 8, 26, 270, 22);
  Label2 = new TLabel(this);
  Label2->SetCaption(Tr(u"&Directories && Databases"));
  ui.Place(Label2, 8, 56, 200, 16);
  DBdirectoryTree = new TTreeView(this);
  DBdirectoryTree->SetImages(ImageList1);
  DBdirectoryTree->SetIndent(19);
  ui.Place(DBdirectoryTree, 8, 74, 270, 230);
  Label3 = new TLabel(this);
  Label3->SetCaption(Tr(u"&File name"));
  ui.Place(Label3, 8, 312, 100, 16);
  EFileName = new TEdit(this);
  ui.Place(EFileName, 8, 330, 270, 22);
  BtOpen = new TButton(this);
  BtOpen->SetCaption(Tr(u"Open"));
  BtOpen->SetModalResult(mrOk);
  ui.Place(BtOpen, 292, 26, 80, 25);
  BtCancel = new TButton(this);
  BtCancel->SetCaption(Tr(u"Cancel"));
  BtCancel->SetModalResult(mrCancel);
  BtCancel->SetCancel(true);
  ui.Place(BtCancel, 292, 58, 80, 25);
  BtBrowse = new TButton(this);
  BtBrowse->SetCaption(Tr(u"&Browse..."));
  ui.Place(BtBrowse, 292, 98, 80, 25);
  BtRefresh = new TButton(this);
  BtRefresh->SetCaption(Tr(u"&Refresh"));
  ui.Place(BtRefresh, 292, 130, 80, 25);
  OpenDialog = new TOpenDialog(this);
  OpenDialog->DefaultExt = u".ntf";
  OpenDialog->Filter = u"Notes database (*.nsf)|*.nsf|Notes template (*.ntf)|*.ntf|All files (*.*)|*.*";
  Directory = std::make_unique<TNotesDirectory>();

  CBServer->OnDropDown = [this](TObject*) {
    FillServers();
    if (CBServer->ItemCount() > 0) CBServer->SetItemIndex(0);
    RefreshTree();
  };
  CBServer->OnCloseUp = [this](TObject*) { ServerCloseUp(); };
  CBServer->OnClick = [this](TObject*) { ServerCloseUp(); };
  CBServer->OnKeyPress = [this](TObject*, char16_t& key) {
    if (key == u'\r') RefreshTree();
  };
  DBdirectoryTree->OnChange = [this](TObject*, TTreeNode* node) {
    if (node) EFileName->SetEditText(NodePath(node));
  };
  DBdirectoryTree->OnExpanding = [this](TObject*, TTreeNode* node, bool& allow) {
    if (!IsFolder(node)) {
      allow = false;
      return;
    }
    if (Listed(node)) {
      allow = node->Count() > 0;
      return;
    }
    // Marked first: selecting a child while listing makes it visible, which expands this folder
    // again from inside.
    node->Data = &gListedMark;
    Populate(node);
    node->SetHasChildren(node->Count() > 0);
    allow = node->Count() > 0;
  };
  auto folderImage = [this](TTreeNode* node, int image) {
    if (!IsFolder(node)) return;
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
  };
  DBdirectoryTree->OnExpanded = [folderImage](TObject*, TTreeNode* node) { folderImage(node, kImageOpenFolder); };
  DBdirectoryTree->OnCollapsed = [folderImage](TObject*, TTreeNode* node) { folderImage(node, kImageFolder); };
  DBdirectoryTree->OnDblClick = [this](TObject*) {
    TTreeNode* node = DBdirectoryTree->Selected();
    if (node && !IsFolder(node)) Confirm();
  };
  DBdirectoryTree->OnKeyPress = [this](TObject*, char16_t& key) {
    if (key == u'\r') Confirm();
  };
  EFileName->OnKeyPress = [this](TObject*, char16_t& key) {
    if (key == u'\r') Confirm();
  };
  BtOpen->OnClick = [this](TObject*) { Confirm(); };
  BtRefresh->OnClick = [this](TObject*) { RefreshTree(); };
  BtBrowse->OnClick = [this](TObject*) {
    if (!OpenDialog->Execute()) return;
    CBServer->SetComboText(u"");
    DBdirectoryTree->Clear();
    EFileName->SetEditText(OpenDialog->FileName);
  };
}

TLnBrowseDlg::~TLnBrowseDlg() = default;

WideString TLnBrowseDlg::NodePath(const TTreeNode* node) {
  WideString path;
  for (const TTreeNode* n = node; n; n = n->Parent()) path = PathPart(n->Text()) + (path.empty() ? u"" : u"\\") + path;
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

bool TLnBrowseDlg::IsFolder(const TTreeNode* node) const { return node && node->ImageIndex() != kImageDatabase; }

bool TLnBrowseDlg::Listed(const TTreeNode* node) const { return node->Data == &gListedMark; }

void TLnBrowseDlg::FillServers() {
  CBServer->ClearItems();
  if (!ServerListProc) return;
  TWideStringList list;
  ServerListProc(list);
  for (int i = 0; i < list.Count(); ++i) CBServer->AddItem(list.Get(i));
}

void TLnBrowseDlg::DoShow() {
  FillServers();
  int index = CBServer->ItemCount() > 0 ? 0 : -1;
  for (int i = 0; i < CBServer->ItemCount(); ++i)
    if (WideSameText(CBServer->Items(i), StartServer)) {
      index = i;
      break;
    }
  if (index >= 0) CBServer->SetItemIndex(index);
  RefreshTree();
  TForm::DoShow();
}

void TLnBrowseDlg::ServerCloseUp() {
  DBdirectoryTree->BeginUpdate();
  DBdirectoryTree->Clear();
  DBdirectoryTree->EndUpdate();
  EFileName->SetEditText(u"");
  RefreshTree();
}

void TLnBrowseDlg::RefreshTree() {
  DBdirectoryTree->Clear();
  Populate(nullptr);
}

void TLnBrowseDlg::Populate(TTreeNode* node) {
  TBusyCursor busy(*this);
  DBdirectoryTree->BeginUpdate();
  struct EndUpdate {
    TTreeView* t;
    ~EndUpdate() { t->EndUpdate(); }
  } end{DBdirectoryTree};
  const WideString folder = NodePath(node);
  TNotesDirEntry entry;
  bool more = false;
  try {
    more = Directory->Open(CBServer->ComboText(), folder, entry,
                           TNotesDirectory::kAnyDatabase | TNotesDirectory::kFolders);
  } catch (const Exception&) {
    Directory->Close();
    ShowMessage(Tr(u"The server's Domino Directory does not contain any cross certificates capable of authenticating you."));
    return;
  }
  const WideString file = EFileName->EditText();
  TTreeNode *database = nullptr, *databaseNoCase = nullptr, *folderExact = nullptr, *folderNoCase = nullptr;
  for (; more; more = Directory->Next(entry)) {
    TTreeNode* child = DBdirectoryTree->AddChild(node, entry.Title);
    const WideString path = NodePath(child);
    if (entry.IsDir) {
      child->SetImageIndex(kImageFolder);
      child->SetSelectedIndex(kImageFolder);
      child->SetHasChildren(true);
      if (!file.empty()) {
        const WideString prefix = path + u"\\";
        if (file.compare(0, prefix.size(), prefix) == 0) folderExact = child;
        else if (file.size() >= prefix.size() && WideSameText(file.substr(0, prefix.size()), prefix)) folderNoCase = child;
      }
    } else {
      child->SetImageIndex(kImageDatabase);
      child->SetSelectedIndex(kImageDatabase);
      if (file == path) database = child;
      else if (WideSameText(file, path)) databaseNoCase = child;
    }
  }
  Directory->Close();
  TTreeNode* pick = database ? database : databaseNoCase ? databaseNoCase : folderExact ? folderExact : folderNoCase;
  if (!pick) return;
  // The exact folder is opened, which lists it and goes on looking one level down.
  if (pick == folderExact) pick->Expand();
  if (!DBdirectoryTree->Selected()) {
    DBdirectoryTree->SetSelected(pick);
    if (DBdirectoryTree->CanFocus()) DBdirectoryTree->SetFocus();
  }
}

void TLnBrowseDlg::Confirm() {
  SetModalResult(mrOk);
  try {
    const bool treeEmpty = DBdirectoryTree->Empty();
    const bool noFile = EFileName->EditText().empty();
    if (treeEmpty && noFile) {
      SetModalResult(mrNone);
      Populate(nullptr);
    } else if (!treeEmpty && (noFile || IsFolder(DBdirectoryTree->Selected()))) {
      ShowMessage(Tr(u"Please select a Database or Click cancel"));
      SetModalResult(mrNone);
    }
  } catch (...) {
    SetModalResult(mrNone);
    throw;
  }
}

bool BrowseForDatabase(WideString& server, WideString& fileName, const WideString& initialText,
                       const TServerListProc& serverList) {
  auto dlg = std::make_unique<TLnBrowseDlg>(nullptr);
  dlg->ServerListProc = serverList;
  dlg->StartServer = server;
  dlg->CBServer->SetComboText(server);
  dlg->EFileName->SetEditText(initialText);
  dlg->OpenDialog->InitialDir = initialText;
  if (dlg->ShowModal() != mrOk) return false;
  server = dlg->CBServer->ComboText();
  fileName = dlg->EFileName->EditText();
  return true;
}

TServerListProc AddressBookServerList() {
  return [](TWideStrings& list) { gDBNamesL()->DBNames_GetListOfservers(list); };
}

}  // namespace dozo
