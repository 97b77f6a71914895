#include "obDSViewPage.h"

#include <algorithm>

#include "MorSystemUtils.h"
#include "RtlStrUtils.h"
#include "obDSAImages.h"
#include "qelDictionary.h"
#include "uDSALayout.h"

namespace dozo {

DOZO_CLASS_IMPL(TobDSViewPage) {}

namespace {
const WideString kSmartViews = u"SmartViews";
const WideString kNotesViews = u"Notes Views";
const WideString kLinkedViews = u"Linked Views";

WideString Tr(const WideString& text) { return TranslateText("TobDSViewPage", text); }
}  // namespace

WideString ViewNameWithoutAlias(const WideString& name) {
  const size_t bar = name.find(u'|');
  return bar == WideString::npos ? name : name.substr(0, bar);
}

TobDSViewPage::TobDSViewPage(TComponent* owner) : TCustomControl(owner) {
  SetOpaque(true);
  SetColor(TColor(0xF3EEEB));
  TFont f;
  f.SetName(u"Arial Unicode MS");
  f.SetSize(9);
  SetParentFont(false);
  SetFont(f);
  SetBounds(0, 0, 260, 400);

  titlePane_ = new TobTitlePane(this, true);
  titlePane_->SetParent(this);
  titlePane_->SetHeight(28);

  showHiddenBox_ = new TCheckBox(this);
  showHiddenBox_->SetParent(titlePane_);
  showHiddenBox_->SetCaption(Tr(u"Show hidden Views"));
  showHiddenBox_->SetBounds(4, 4, 180, 17);
  showHiddenBox_->SetChecked(false);
  showHiddenBox_->OnClick = [this](TObject*) { ShowHiddenClick(); };

  tree_ = new TTreeView(this);
  tree_->SetParent(this);
  tree_->SetAlign(alClient);
  tree_->ReadOnly = true;
  tree_->SetBorder(false);
  tree_->SetImages(&DSAImages().TreeImages);
  tree_->SetRowSelect(true);
  tree_->SetHideSelection(false);
  tree_->SetHotTrack(true);
  tree_->OnDblClick = [this](TObject*) { TreeDblClick(); };
}

TobDSViewPage::~TobDSViewPage() {
  // The nodes point at the view details; they go first.
  tree_->Clear();
}

TTreeNode* TobDSViewPage::FindNode(const WideString& text, bool makeVisible) const {
  const WideString wanted = WideUpperCase(text);
  for (TTreeNode* n : tree_->AllNodes()) {
    if (WideUpperCase(n->Text()) != wanted) continue;
    if (makeVisible) tree_->MakeVisible(n);
    return n;
  }
  return nullptr;
}

TTreeNode* TobDSViewPage::DatabaseRoot() {
  // Looked for at the top level only: a view may carry the database's name.
  const WideString wanted = WideUpperCase(database_);
  for (int i = 0; i < tree_->TopCount(); ++i)
    if (WideUpperCase(tree_->TopItem(i)->Text()) == wanted) return tree_->TopItem(i);
  TTreeNode* root = tree_->AddChild(nullptr, database_);
  root->SetImageIndex(vniDatabase);
  return root;
}

TTreeNode* TobDSViewPage::Branch(const WideString& caption, int32_t image) {
  // Among the database's children only: a view or smart view may carry a branch's caption.
  TTreeNode* root = DatabaseRoot();
  const WideString wanted = WideUpperCase(caption);
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* n = root->Item(i);
    if (n->ImageIndex() == image && !n->Data && WideUpperCase(n->Text()) == wanted) return n;
  }
  return nullptr;
}

void TobDSViewPage::DeleteBranch(const WideString& caption, int32_t image) {
  if (TTreeNode* n = Branch(caption, image)) tree_->Delete(n);
}

void TobDSViewPage::FillSmartViews(const TdsaLayoutRecords* smartViews) {
  std::vector<TdsaLayoutRecord*> records;
  if (smartViews)
    for (int i = 0; i < smartViews->Count(); ++i) records.push_back(smartViews->GetItem(i));
  // By name, case taken into account; a missing record first.
  std::stable_sort(records.begin(), records.end(), [](const TdsaLayoutRecord* a, const TdsaLayoutRecord* b) {
    if (!a || !b) return !a && b;
    return WideCompareStr(a->LayoutName, b->LayoutName) < 0;
  });
  const WideString caption = Tr(kSmartViews);
  DeleteBranch(caption, vniSmartViews);
  TTreeNode* branch = tree_->AddChildFirst(DatabaseRoot(), caption);
  branch->SetImageIndex(vniSmartViews);
  for (TdsaLayoutRecord* r : records) {
    if (!r) continue;  // nothing to show or open
    TTreeNode* n = tree_->AddChild(branch, r->LayoutName);
    n->SetImageIndex(vniSmartView);
    n->Data = r;
  }
}

void TobDSViewPage::FillNotesViews(bool showHidden) {
  const WideString caption = Tr(kNotesViews);
  DeleteBranch(caption, vniNotesViews);
  {
    // Setting the box is no click of the user's.
    auto handler = std::move(showHiddenBox_->OnClick);
    showHiddenBox_->OnClick = nullptr;
    showHiddenBox_->SetChecked(showHidden);
    showHiddenBox_->OnClick = std::move(handler);
  }
  notesViewItems_.clear();
  TWideStringList names;
  if (OnGetViewList) OnGetViewList(server_, database_, showHidden, names);
  TTreeNode* branch = tree_->AddChild(DatabaseRoot(), caption);
  branch->SetImageIndex(vniNotesViews);
  for (int i = 0; i < names.Count(); ++i) {
    auto details = std::make_unique<TViewDetails>();
    details->Server = server_;
    details->Database = database_;
    details->View = ViewNameWithoutAlias(names.Get(i));
    TTreeNode* n = tree_->AddChild(branch, details->View);
    n->SetImageIndex(vniNotesView);
    n->Data = details.get();
    notesViewItems_.push_back(std::move(details));
  }
}

void TobDSViewPage::FillLinkedViews(const TobViewInfos& linkedViews) {
  std::vector<const TobViewInfo*> infos;
  for (const TobViewInfo& v : linkedViews) infos.push_back(&v);
  if (!infos.empty()) {
    std::vector<void*> items(infos.size());
    for (size_t i = 0; i < infos.size(); ++i) items[i] = const_cast<TobViewInfo*>(infos[i]);
    MorSystemUtils::QuickSortPointers(items, 0, int(items.size()) - 1, [](void* a, void* b) {
      return WideCompareText(static_cast<TobViewInfo*>(a)->LinkedViewName, static_cast<TobViewInfo*>(b)->LinkedViewName);
    });
    for (size_t i = 0; i < infos.size(); ++i) infos[i] = static_cast<const TobViewInfo*>(items[i]);
  }
  const WideString caption = Tr(kLinkedViews);
  DeleteBranch(caption, vniLinkedViews);
  TTreeNode* branch = tree_->AddChild(DatabaseRoot(), caption);
  branch->SetImageIndex(vniLinkedViews);
  linkedViewItems_.clear();
  for (const TobViewInfo* info : infos) {
    auto details = std::make_unique<TViewDetails>();
    details->Server = info->Server;
    details->Database = info->Database;
    details->View = info->View;
    details->Name = info->LinkedViewName;
    TTreeNode* n = tree_->AddChild(branch, ViewNameWithoutAlias(info->LinkedViewName));
    n->SetImageIndex(vniLinkedView);
    n->Data = details.get();
    linkedViewItems_.push_back(std::move(details));
  }
}

void TobDSViewPage::FillAll(const WideString& server, const WideString& database, const TobViewInfos& linkedViews,
                            const TdsaLayoutRecords* smartViews, bool showHidden) {
  server_ = server;
  database_ = database;
  tree_->BeginUpdate();
  tree_->Clear();
  FillSmartViews(smartViews);
  FillNotesViews(showHidden);
  FillLinkedViews(linkedViews);
  tree_->FullExpand();
  if (tree_->TopCount() > 0) tree_->SetSelected(tree_->TopItem(0));
  tree_->EndUpdate();
}

void TobDSViewPage::RefreshSmartViews(const TdsaLayoutRecords* smartViews) {
  tree_->BeginUpdate();
  FillSmartViews(smartViews);
  if (TTreeNode* branch = Branch(Tr(kSmartViews), vniSmartViews)) branch->Expand();
  tree_->EndUpdate();
}

void TobDSViewPage::TreeDblClick() {
  TTreeNode* node = tree_->Selected();
  if (!node || !node->Data) return;
  switch (node->ImageIndex()) {
    case vniSmartView:
      if (OnOpenSmartView) OnOpenSmartView(static_cast<TdsaLayoutRecord*>(node->Data));
      break;
    case vniNotesView:
    case vniLinkedView: {
      const auto* d = static_cast<const TViewDetails*>(node->Data);
      if (d->Name.empty()) {
        if (OnOpenView) OnOpenView(d->Server, d->Database, d->View);
      } else if (OnOpenLinkedView) {
        OnOpenLinkedView(d->Server, d->Database, WideString(), d->Name, d->View);
      }
      break;
    }
    default:
      break;
  }
}

void TobDSViewPage::ShowHiddenClick() {
  if (OnShowHiddenViews) OnShowHiddenViews(showHiddenBox_->Checked());
}

}  // namespace dozo
