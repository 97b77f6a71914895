#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "OB_Util.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "uCoreNotesConsts.h"
#include "uFieldSelector.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

TobColumnInfo Col(const WideString& caption, const WideString& field, int32_t type) {
  TobColumnInfo c;
  c.Name = caption;
  c.Formula = field;
  c.DataType = type;
  return c;
}

class FieldSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    StartupCoreNotesConsts();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    frame = std::make_unique<TfrmFieldSelector>(nullptr, false, false);
    frame->OnChange = [this](TObject*) { ++changes; };
    frame->LoadView(u"Local", u"sales/sales.nsf", u"By Region",
                    {Col(u"Region", u"Region", 2), Col(u"Total", u"Amount", 0), Col(u"When", u"Date", 1)});
    frame->Show();
    tree = frame->Tree();
    base = tree->CheckBranch(0);
  }
  void TearDown() override {
    frame.reset();
    SetDialogs(nullptr);
  }
  // What a user click on a node's check box does.
  void ClickCheck(TCheckTreeNode* n) {
    tree->ScrollIntoView(n);
    const TRect r = tree->CheckBoxRect(n);
    ASSERT_NE(r.Right, r.Left);
    const intptr_t at = MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    tree->Perform(wm::WM_LBUTTONDOWN, 0x1, at);
    tree->Perform(wm::WM_LBUTTONUP, 0, at);
  }
  std::vector<TCheckTreeNode*> Columns() {
    std::vector<TCheckTreeNode*> out;
    for (TCheckTreeNode* n = tree->GetNextSibling(base->ColumnsSelectAll); n; n = tree->GetNextSibling(n)) out.push_back(n);
    return out;
  }

  std::shared_ptr<TRecordingDialogService> dialogs;
  std::unique_ptr<TfrmFieldSelector> frame;
  TobLnCheckTree* tree = nullptr;
  TobLnCheckBranch* base = nullptr;
  int changes = 0;
};

TEST_F(FieldSelector, CreatesItsTreeAndHidesTheRecordPanel) {
  EXPECT_EQ(tree->Parent(), frame.get());
  EXPECT_EQ(tree->BoundsRect(), Bounds(4, 26, 217, 302));
  EXPECT_EQ(tree->Images(), frame->ImgFormatExp);
  EXPECT_EQ(tree->PopupMenu(), frame->popupFieldTree);
  EXPECT_FALSE(frame->pnlMaxDocs->Visible());
  EXPECT_EQ(frame->Label15->Caption(), u"Select Fields:");
  EXPECT_EQ(Columns().size(), 3u);
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(changes, 0);
  // Made by a window without a parent, a frame shows inside that window.
  TPanel host;
  TfrmFieldSelector inside(&host, false, false);
  EXPECT_EQ(inside.Parent(), &host);
}

TEST_F(FieldSelector, UncheckingClearsSelectAllButCheckingTheLastDoesNotSetIt) {
  const auto cols = Columns();
  ClickCheck(base->ColumnsSelectAll);  // tick select-all: everything stays ticked
  ASSERT_TRUE(tree->Checked(base->ColumnsSelectAll));
  EXPECT_EQ(changes, 1);
  ClickCheck(cols[1]);
  EXPECT_FALSE(tree->Checked(cols[1]));
  EXPECT_FALSE(tree->Checked(base->ColumnsSelectAll));
  EXPECT_TRUE(frame->Modified());
  ClickCheck(cols[1]);
  EXPECT_TRUE(tree->Checked(cols[1]));
  EXPECT_FALSE(tree->Checked(base->ColumnsSelectAll));
  EXPECT_EQ(changes, 3);
}

TEST_F(FieldSelector, SelectAllNodeAndActionsSkipDisabledNodes) {
  const auto cols = Columns();
  tree->SetDisabled(cols[0], true);  // a key
  tree->SetChecked(cols[0], true);
  // Untick the select-all node (checked first, then toggled off by the user).
  tree->SetChecked(base->ColumnsSelectAll, true);
  ClickCheck(base->ColumnsSelectAll);
  EXPECT_TRUE(tree->Checked(cols[0]));
  EXPECT_FALSE(tree->Checked(cols[1]));
  EXPECT_FALSE(tree->Checked(cols[2]));

  tree->SetFocusedNode(cols[2]);
  frame->popupFieldTree->OnPopup(frame->popupFieldTree);  // what opening the menu does
  EXPECT_TRUE(frame->actSelectAll->Visible());
  EXPECT_TRUE(frame->actSelectAll->Enabled());
  tree->SetChecked(cols[0], false);
  const int before = changes;
  frame->actSelectAll->Execute();
  EXPECT_FALSE(tree->Checked(cols[0]));  // disabled: kept as it was
  EXPECT_TRUE(tree->Checked(cols[1]));
  EXPECT_TRUE(tree->Checked(cols[2]));
  EXPECT_TRUE(tree->Checked(base->ColumnsSelectAll));
  EXPECT_EQ(changes, before + 1);
  frame->actUnselectAll->Execute();
  EXPECT_FALSE(tree->Checked(cols[1]));
  EXPECT_FALSE(tree->Checked(base->ColumnsSelectAll));

  // On a header the actions are hidden.
  tree->SetFocusedNode(base->Header());
  frame->popupFieldTree->OnPopup(frame->popupFieldTree);
  EXPECT_FALSE(frame->actSelectAll->Visible());
  EXPECT_FALSE(frame->actUnselectAll->Visible());
}

TEST_F(FieldSelector, TypeListShowsAndStoresTheChosenType) {
  const auto cols = Columns();
  tree->SetFocusedNode(cols[1]);  // "NUMBER" from the view
  ASSERT_EQ(frame->lbColType->ItemCount(), 3);
  EXPECT_EQ(frame->lbColType->Items(frame->lbColType->ItemIndex()), u"Number");
  EXPECT_TRUE(frame->lbColType->Enabled());
  struct Case {
    int Index;
    WideString DataType, TypeName;
    int32_t Image;
  } cases[] = {{1, u"Date", u"Date", 2}, {2, u"String", u"String", 0}, {0, u"Number", u"Integer", 1}};
  for (const Case& c : cases) {
    const int before = changes;
    frame->lbColType->SetItemIndex(c.Index);
    frame->ColTypeClick();
    EXPECT_EQ(tree->CheckData(cols[1])->LnDataType, c.DataType);
    EXPECT_EQ(tree->CheckData(cols[1])->TypeName, c.TypeName);
    EXPECT_EQ(tree->GetNodeImage(cols[1]), c.Image);
    EXPECT_EQ(changes, before + 1);
  }
  // A node without a data type empties the list.
  tree->CheckData(cols[0])->LnDataType.clear();
  tree->SetFocusedNode(cols[0]);
  EXPECT_EQ(frame->lbColType->ItemCount(), 0);
}

TEST_F(FieldSelector, NodePanelFollowsTheFocusedNode) {
  const auto cols = Columns();
  tree->CheckData(cols[2])->LnViewFormula = u"@Today";
  struct Case {
    TCheckTreeNode* Node;
    WideString Label;
    bool Editable;
    WideString Caption;
  } cases[] = {
      {base->Header(), u"View :", false, u""},
      {base->ColumnsNode(), u"", false, u""},
      {cols[0], u"Field :", true, u"Region"},
      {cols[2], u"Field Description :", true, u"When"},
  };
  for (const Case& c : cases) {
    tree->SetFocusedNode(c.Node);
    EXPECT_EQ(frame->lblFieldOrFormula->Caption(), c.Label);
    EXPECT_EQ(frame->edCaption->Enabled(), c.Editable);
    EXPECT_EQ(frame->lbColType->Enabled(), c.Editable);
    EXPECT_EQ(frame->edCaption->EditText(), c.Caption);
    EXPECT_EQ(frame->memDescription->MemoText(), c.Caption);
  }
  auto* linked = static_cast<TobLnCheckBranch*>(tree->NewBranch(true));
  tree->SetFocusedNode(linked->Header());
  EXPECT_EQ(frame->lblFieldOrFormula->Caption(), u"Linked View :");
  tree->SetFocusedNode(nullptr);
  EXPECT_FALSE(frame->edCaption->Enabled());
  EXPECT_FALSE(frame->lbColType->Enabled());
  EXPECT_EQ(frame->lbColType->ItemIndex(), -1);
  EXPECT_EQ(frame->lblFieldOrFormula->Caption(), u"");
}

TEST_F(FieldSelector, CaptionEditNotifiesOnlyARealChange) {
  const auto cols = Columns();
  tree->SetFocusedNode(cols[0]);
  frame->CaptionExit();
  EXPECT_EQ(changes, 0);
  frame->edCaption->SetEditText(u"Area");
  frame->CaptionExit();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree->CheckData(cols[0])->Caption, u"Area");
  EXPECT_EQ(tree->GetNodeText(cols[0]), u"Area");
  frame->CaptionExit();
  EXPECT_EQ(changes, 1);
}

TEST_F(FieldSelector, LoadingAndSavingClearModifiedAndKeepKeysLocked) {
  const auto cols = Columns();
  ClickCheck(cols[0]);
  EXPECT_TRUE(frame->Modified());
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"ROOT");
  frame->SaveToXML(root);
  EXPECT_FALSE(frame->Modified());
  TXmlNode lv = root.AppendElement(u"LN_VIEW");
  lv.SetAttribute(u"ViewName", u"Customers");
  TXmlNode col = lv.AppendElement(u"COLUMNS_AND_FIELDS").AppendElement(u"COLUMNS").AppendElement(u"COLUMN");
  col.SetAttribute(u"Name", u"Cust");
  TXmlNode link = lv.AppendElement(u"LINK");
  link.SetAttribute(u"Base", u"Amount");
  link.SetAttribute(u"Link", u"Cust");
  ClickCheck(cols[2]);
  frame->LoadFromXML(root);
  EXPECT_FALSE(frame->Modified());
  ASSERT_EQ(tree->BranchCount(), 2);
  EXPECT_FALSE(tree->Checked(cols[0]));  // as saved
  EXPECT_TRUE(tree->Checked(cols[1]));
  EXPECT_TRUE(tree->IsDisabled(cols[1]));  // the key
}

TEST_F(FieldSelector, DataFileNameOnlyForAValidSelection) {
  const WideString name = frame->GetDataFileName();
  EXPECT_EQ(ExtractFileExt(name), u".dozo");
  std::error_code ec;
  fs::remove(fs::path(WideToUtf8(name)), ec);
  for (TCheckTreeNode* n : Columns()) tree->SetChecked(n, false);
  EXPECT_FALSE(frame->IsValid());
  EXPECT_EQ(frame->GetDataFileName(), u"");
  EXPECT_TRUE(dialogs->shown.empty());  // no message from the check
}

TEST_F(FieldSelector, AllRecordsDisablesTheCount) {
  frame->cbAllRecs->SetChecked(true);
  frame->AllRecsClick();
  EXPECT_FALSE(frame->seRecCount->Enabled());
  EXPECT_EQ(changes, 1);
  frame->seRecCount->SetEditText(u"12a");
  EXPECT_EQ(frame->seRecCount->EditText(), u"12");
}

}  // namespace
