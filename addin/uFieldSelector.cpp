#include "uFieldSelector.h"

#include "GuiCanvas.h"
#include "MorSystemUtils.h"
#include "OB_Util.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmFieldSelector) {}

namespace {

// The node icons: 0 text, 1 number, 2 date, 3 group, 4 view.
void FillNodeImages(TCustomImageList& list) {
  const struct {
    TColor Color;
    const char16_t* Letter;
  } glyphs[] = {{0x808080, u"a"}, {0x008000, u"#"}, {0x800000, u"d"}, {0x0080C0, u""}, {0x804000, u""}};
  for (const auto& g : glyphs) {
    TBitmap bmp;
    bmp.SetSize(16, 16);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(TRect{0, 0, 16, 16});
    c.Brush().SetColor(g.Color);
    c.FillRect(TRect{2, 3, 14, 13});
    if (*g.Letter) {
      c.SetBkMode(TBkMode::bmTransparent);
      c.SetTextColor(clWhite);
      c.TextOut(5, 1, g.Letter);
    }
    list.Add(bmp);
  }
}

TFont FrameFont() {
  TFont f;
  f.SetName(u"Arial Unicode MS");
  return f;
}

}  // namespace

TfrmFieldSelector::TfrmFieldSelector(TComponent* owner, bool option, bool columnsOnly)
    : TFrame(owner), columnsOnly_(columnsOnly), option_(option) {
  SetFont(FrameFont());
  SetBounds(0, 0, 452, 340);
  // A frame made without a parent shows inside its owner when that is a window.
  if (!Parent())
    if (auto* w = dynamic_cast<TWinControl*>(owner)) SetParent(w);
  CreateControls();
  pnlMaxDocs->Hide();
  CreateTree();
}

TfrmFieldSelector::~TfrmFieldSelector() {
  // The owned components go after this; none of their events may reach the frame any more.
  OnChange = nullptr;
  if (tree_) {
    tree_->OnChange = nullptr;
    tree_->OnChecked = nullptr;
  }
  if (edCaption) edCaption->OnExit = nullptr;
  if (lbColType) lbColType->OnSelectionChange = nullptr;
}

void TfrmFieldSelector::CreateControls() {
  Label15 = new TLabel(this);
  Label15->SetParent(this);
  Label15->SetBounds(4, 8, 217, 16);
  Label15->SetCaption(u"Select Fields:");

  pnlProps = new TPanel(this);
  pnlProps->SetParent(this);
  pnlProps->SetBounds(228, 26, 220, 302);

  Label2 = new TLabel(this);
  Label2->SetParent(pnlProps);
  Label2->SetBounds(4, 4, 200, 16);
  Label2->SetCaption(u"Caption :");
  edCaption = new TEdit(this);
  edCaption->SetParent(pnlProps);
  edCaption->SetBounds(4, 22, 210, 22);
  edCaption->OnExit = [this](TObject*) { CaptionExit(); };

  lblFieldOrFormula = new TLabel(this);
  lblFieldOrFormula->SetParent(pnlProps);
  lblFieldOrFormula->SetBounds(4, 50, 200, 16);
  lblFieldOrFormula->SetCaption(u"Field Description :");
  memDescription = new TMemo(this);
  memDescription->SetParent(pnlProps);
  memDescription->SetBounds(4, 68, 210, 70);
  memDescription->SetReadOnly(true);

  Label3 = new TLabel(this);
  Label3->SetParent(pnlProps);
  Label3->SetBounds(4, 144, 200, 16);
  Label3->SetCaption(u"Column Formatting :");
  lbColType = new TListBox(this);
  lbColType->SetParent(pnlProps);
  lbColType->SetBounds(4, 162, 210, 60);
  lbColType->OnSelectionChange = [this](TObject*) { ColTypeClick(); };

  pnlMaxDocs = new TPanel(this);
  pnlMaxDocs->SetParent(pnlProps);
  pnlMaxDocs->SetBounds(4, 228, 210, 70);
  gbMaxDocs = new TLabel(this);
  gbMaxDocs->SetParent(pnlMaxDocs);
  gbMaxDocs->SetBounds(4, 2, 200, 16);
  gbMaxDocs->SetCaption(u"Max records for preview ");
  seRecCount = new TEdit(this);
  seRecCount->SetParent(pnlMaxDocs);
  seRecCount->SetBounds(4, 22, 90, 22);
  seRecCount->SetEditText(u"1000");
  seRecCount->OnChange = [this](TObject*) {
    // Digits only; any change of the value is a change.
    WideString t = seRecCount->EditText(), digits;
    for (char16_t ch : t)
      if (ch >= u'0' && ch <= u'9') digits += ch;
    if (digits != t) {
      seRecCount->SetEditText(digits);
      return;
    }
    Changed();
  };
  cbAllRecs = new TCheckBox(this);
  cbAllRecs->SetParent(pnlMaxDocs);
  cbAllRecs->SetBounds(100, 22, 100, 22);
  cbAllRecs->SetCaption(u"All records");
  cbAllRecs->OnClick = [this](TObject*) { AllRecsClick(); };

  ActionList1 = new TActionList(this);
  const auto makeAction = [this](const char16_t* caption, bool visible, bool enabled) {
    auto* a = new TAction(this);
    a->SetActionList(ActionList1);
    a->SetCaption(caption);
    a->SetVisible(visible);
    a->SetEnabled(enabled);
    return a;
  };
  actSelectAll = makeAction(u"Select All", false, false);
  actSelectAll->OnExecute = [this](TObject*) { SelectAll(true); };
  actUnselectAll = makeAction(u"Unselect All", false, false);
  actUnselectAll->OnExecute = [this](TObject*) { SelectAll(false); };
  actDeleteLinkedView = makeAction(u"Delete Linked View", false, true);
  actEditLinkedView = makeAction(u"Edit Linked View", true, true);
  actAddOtherViews = makeAction(u"Add Other Views...", true, true);

  popupFieldTree = new TPopupMenu(this);
  for (TAction* a : {actSelectAll, actUnselectAll}) {
    auto* item = new TMenuItem(popupFieldTree);
    item->SetAction(a);
    popupFieldTree->Items()->Add(item);
  }
  popupFieldTree->OnPopup = [this](TObject*) { UpdateActions(); };

  ImgFormatExp = new TCustomImageList(this, 16, 16);
  FillNodeImages(*ImgFormatExp);
}

TobLnCheckTree* TfrmFieldSelector::TreeClass(TComponent* owner) { return new TobLnCheckTree(owner); }

void TfrmFieldSelector::CreateTree() {
  tree_ = TreeClass(this);
  tree_->SetImages(ImgFormatExp);
  tree_->SetParent(this);
  tree_->SetBounds(4, 26, 217, 302);
  tree_->OnChange = [this](TCheckTree&, TCheckTreeNode* node) { NodeChange(node); };
  tree_->OnChecked = [this](TCheckTree&, TCheckTreeNode* node) { NodeChecked(node); };
  tree_->SetPopupMenu(popupFieldTree);
}

void TfrmFieldSelector::LoadView(const WideString& server, const WideString& database, const WideString& viewName,
                                 const TobColumnInfoList& columns) {
  tree_->Init(server, database, viewName);
  tree_->MarkLinkNodes();
  tree_->CheckBranch(0)->AddColumns(columns);
  UpdateActions();
}

void TfrmFieldSelector::LoadFromXML(const TXmlNode& root) {
  tree_->LoadFromXML(root, columnsOnly_);
  tree_->MarkLinkNodes();
  modified_ = false;
  UpdateActions();
}

void TfrmFieldSelector::SaveToXML(const TXmlNode& root) {
  tree_->SaveToXML(root, false);
  modified_ = false;
}

bool TfrmFieldSelector::IsValid() { return tree_->Validate(false); }

WideString TfrmFieldSelector::GetDataFileName() { return IsValid() ? GetTempFileNameWithExt(u".dozo") : WideString(); }

void TfrmFieldSelector::UpdateActions() {
  actSelectAll->SetVisible(false);
  actUnselectAll->SetVisible(false);
  TCheckTreeNode* n = tree_->FocusedNode();
  if (!n) return;
  switch (tree_->NodeKind(n)) {
    case TLnNodeKind::lnkColumns:
    case TLnNodeKind::lnkFields:
    case TLnNodeKind::lnkColumn:
    case TLnNodeKind::lnkField:
      for (TAction* a : {actSelectAll, actUnselectAll}) {
        a->SetEnabled(true);
        a->SetVisible(true);
      }
      break;
    default: break;
  }
}

void TfrmFieldSelector::Changed() {
  modified_ = true;
  UpdateActions();
  if (OnChange) OnChange(this);
}

void TfrmFieldSelector::NodeChecked(TCheckTreeNode* node) {
  const TLnNodeKind kind = tree_->NodeKind(node);
  if (kind == TLnNodeKind::lnkSelectAll) {
    for (TCheckTreeNode* n = node; n; n = tree_->GetNextSibling(n))
      if (!tree_->IsDisabled(n)) tree_->SetCheckState(n, tree_->CheckState(node));
    tree_->Invalidate();
  } else if ((kind == TLnNodeKind::lnkColumn || kind == TLnNodeKind::lnkField) && !tree_->Checked(node)) {
    TCheckTreeNode* first = tree_->GetFirstChild(tree_->NodeParent(node));
    if (first && tree_->NodeKind(first) == TLnNodeKind::lnkSelectAll && tree_->Checked(first)) {
      tree_->SetChecked(first, false);
      tree_->Invalidate();
    }
  }
  Changed();
}

void TfrmFieldSelector::SelectAll(bool checked) {
  TCheckTreeNode* group = tree_->FocusedNode();
  if (!group) return;
  const TLnNodeKind kind = tree_->NodeKind(group);
  if (kind == TLnNodeKind::lnkColumn || kind == TLnNodeKind::lnkField) group = tree_->NodeParent(group);
  for (TCheckTreeNode* n = tree_->GetFirstChild(group); n; n = tree_->GetNextSibling(n))
    if (!tree_->IsDisabled(n)) tree_->SetChecked(n, checked);
  tree_->Invalidate();
  Changed();
}

void TfrmFieldSelector::NodeChange(TCheckTreeNode* node) {
  if (!node) {
    edCaption->SetEditText(u"");
    edCaption->SetEnabled(false);
    lblFieldOrFormula->SetCaption(u"");
    memDescription->SetLines({});
    lbColType->SetItemIndex(-1);
    lbColType->SetEnabled(false);
    return;
  }
  const TLnNodeKind kind = tree_->NodeKind(node);
  const bool item = kind == TLnNodeKind::lnkColumn || kind == TLnNodeKind::lnkField;
  lbColType->SetEnabled(item);
  edCaption->SetEnabled(item);
  TsfCheckData* d = tree_->CheckData(node);
  edCaption->SetEditText(d ? d->Caption : WideString());
  switch (kind) {
    case TLnNodeKind::lnkBaseView: lblFieldOrFormula->SetCaption(u"View :"); break;
    case TLnNodeKind::lnkLinkedView: lblFieldOrFormula->SetCaption(u"Linked View :"); break;
    case TLnNodeKind::lnkColumn:
    case TLnNodeKind::lnkField:
      lblFieldOrFormula->SetCaption(d && !d->LnViewFormula.empty() ? u"Field Description :" : u"Field :");
      break;
    default: lblFieldOrFormula->SetCaption(u""); break;
  }
  memDescription->SetLines({edCaption->EditText()});
  if (!d) {
    lbColType->SetItemIndex(-1);
    return;
  }
  if (d->LnDataType.empty()) {
    lbColType->ClearItems();
  } else {
    if (lbColType->ItemCount() == 0)
      for (const char16_t* t : {u"Number", u"Date", u"String"}) lbColType->AddItem(t);
    int found = -1;
    for (int i = 0; i < lbColType->ItemCount(); ++i)
      if (WideSameText(lbColType->Items(i), d->LnDataType)) found = i;
    lbColType->SetItemIndex(found);
  }
  lbColType->Invalidate();
}

void TfrmFieldSelector::ColTypeClick() {
  const int index = lbColType->ItemIndex();
  TCheckTreeNode* node = tree_->FocusedNode();
  TsfCheckData* d = tree_->CheckData(node);
  if (index < 0 || !d) return;
  const WideString text = lbColType->Items(index);
  d->LnDataType = text;
  d->TypeName = text == u"Number" ? WideString(u"Integer") : text;
  tree_->Invalidate();
  Changed();
}

void TfrmFieldSelector::CaptionExit() {
  TsfCheckData* d = tree_->CheckData(tree_->FocusedNode());
  if (!d) return;
  const WideString text = edCaption->EditText();
  if (text == d->Caption) return;
  d->Caption = text;
  tree_->Invalidate();
  Changed();
}

void TfrmFieldSelector::AllRecsClick() {
  seRecCount->SetEnabled(!cbAllRecs->Checked());
  Changed();
}

}  // namespace dozo
