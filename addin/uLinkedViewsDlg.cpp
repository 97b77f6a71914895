#include "uLinkedViewsDlg.h"

#include <algorithm>

#include "MorSystemUtils.h"
#include "RtlStrUtils.h"
#include "qelDictionary.h"
#include "uDlgLinkOtherViews.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmLinkedViews) {}

namespace {

WideString Tr(const WideString& text) { return Translate(nullptr, text); }

std::vector<WideString> KeyLines(const WideString& text) {
  TStringList lines;
  lines.SetText(WideToAnsi(text));
  std::vector<WideString> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(AnsiToWide(lines.Get(i)));
  return out;
}

bool AmongKeys(const std::vector<WideString>& keys, const WideString& text) {
  return std::any_of(keys.begin(), keys.end(), [&](const WideString& k) { return WideSameText(k, text); });
}

// Key columns ticked and locked, the others free; with saved columns, a free column starts
// ticked exactly when its caption was saved.
void LockKeys(TobLnCheckTree& tree, TobLnCheckBranch& branch, const std::vector<WideString>& keys,
              const TobColumnInfoList& saved) {
  for (TCheckTreeNode* n = tree.GetFirstChild(branch.ColumnsNode()); n; n = tree.GetNextSibling(n)) {
    const TsfCheckData* d = tree.CheckData(n);
    if (tree.NodeKind(n) != TLnNodeKind::lnkColumn || !d) continue;
    const bool key = AmongKeys(keys, d->Name) || AmongKeys(keys, d->Caption);
    if (key) tree.SetChecked(n, true);
    tree.SetDisabled(n, key);
  }
  if (saved.empty()) return;
  for (TCheckTreeNode* n = tree.GetFirstChild(branch.ColumnsNode()); n; n = tree.GetNextSibling(n)) {
    const TsfCheckData* d = tree.CheckData(n);
    if (tree.NodeKind(n) != TLnNodeKind::lnkColumn || !d || tree.IsDisabled(n)) continue;
    tree.SetChecked(n, std::any_of(saved.begin(), saved.end(), [&](const TobColumnInfo& c) { return c.Name == d->Caption; }));
  }
}

}  // namespace

TfrmLinkedViews::TfrmLinkedViews(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Linked Views"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(460, 390);
  LinkTree = new TobLnCheckTree(this);
  LinkTree->SetParent(this);
  LinkTree->TWinControl::SetVisible(false);
  Panel1 = new TPanel(this);
  Panel1->SetCaption(u"");
  Panel1->SetBevelOuter(TBevelCut::bvNone);
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 350, 460, 40);
  OKBtn = new TButton(this);
  OKBtn->SetCaption(Tr(u"OK"));
  OKBtn->SetModalResult(mrOk);
  OKBtn->SetParent(Panel1);
  OKBtn->SetBounds(284, 6, 80, 25);
  CancelBtn = new TButton(this);
  CancelBtn->SetCaption(Tr(u"Cancel"));
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  CancelBtn->SetParent(Panel1);
  CancelBtn->SetBounds(372, 6, 80, 25);
}

TfrmLinkedViews::~TfrmLinkedViews() = default;

void TfrmLinkedViews::Prepare(const TobViewInfo& baseInfo, const TobViewInfo& linkInfo,
                              const TobColumnInfoList& savedBaseColumns, const TobColumnInfoList& savedLinkColumns) {
  if (baseInfo.View.empty()) return;
  TobColumnInfoList baseColumns, linkColumns;
  ReadViewColumns(baseInfo.Server, baseInfo.Database, baseInfo.View, baseColumns);
  OverlaySavedColumns(baseColumns, savedBaseColumns);
  if (!linkInfo.View.empty()) {
    ReadViewColumns(linkInfo.Server, linkInfo.Database, linkInfo.View, linkColumns);
    OverlaySavedColumns(linkColumns, savedLinkColumns);
  }
  // A selector of an earlier run goes with its tree.
  delete Selector;
  Selector = new TfrmFieldSelector(this, true, false);
  Selector->SetParent(this);
  Selector->SetBounds(4, 4, 452, 340);
  Selector->LoadView(baseInfo.Server, baseInfo.Database, baseInfo.View, baseColumns);
  const std::vector<WideString> baseKeys = KeyLines(baseInfo.LinkFields);
  const std::vector<WideString> linkKeys = KeyLines(linkInfo.LinkFields);
  TobLnCheckTree& tree = *Selector->Tree();
  if (!linkInfo.View.empty()) {
    LinkTree->Init(linkInfo.Server, linkInfo.Database, linkInfo.View);
    LinkTree->CheckBranch(0)->AddColumns(linkColumns);
    LinkTree->CheckBranch(0)->CloneInto(tree);
    tree.MarkLinkNodes();
    LockKeys(tree, *tree.CheckBranch(0), baseKeys, savedBaseColumns);
    LockKeys(tree, *tree.CheckBranch(1), linkKeys, savedLinkColumns);
  }
  for (TCheckTreeNode* n = tree.GetFirstChild(tree.CheckBranch(0)->ColumnsNode()); n; n = tree.GetNextSibling(n))
    if (tree.NodeKind(n) == TLnNodeKind::lnkColumn) {
      tree.SetFocusedNode(n);
      break;
    }
  tree.Invalidate();
}

bool TfrmLinkedViews::Execute(const TobViewInfo& baseInfo, const TobViewInfo& linkInfo,
                              const TobColumnInfoList& savedBaseColumns, const TobColumnInfoList& savedLinkColumns) {
  Prepare(baseInfo, linkInfo, savedBaseColumns, savedLinkColumns);

  return ShowModal() == mrOk;
}

void TfrmLinkedViews::GetCheckedColumns(TobLnCheckTree& tree, TCheckTreeNode* group, uint8_t viewKind,
                                        TobColumnInfoList& columns) {
  columns.clear();
  if (!group) return;
  if (tree.NodeKind(group) == TLnNodeKind::lnkColumn) group = tree.NodeParent(group);
  for (TCheckTreeNode* n = tree.GetFirstChild(group); n; n = tree.GetNextSibling(n)) {
    const TsfCheckData* d = tree.CheckData(n);
    if (tree.NodeKind(n) != TLnNodeKind::lnkColumn || !d || !tree.Checked(n)) continue;
    TobColumnInfo c;
    c.Name = d->Caption;
    c.Formula = d->Name;
    const WideString type = WideUpperCase(d->LnDataType);
    c.DataType = type == u"NUMBER" ? 0 : type == u"DATE" ? 1 : 2;
    c.Checked = true;
    c.ViewKind = viewKind;
    c.ColumnKind = 0;
    columns.push_back(std::move(c));
  }
}

}  // namespace dozo
