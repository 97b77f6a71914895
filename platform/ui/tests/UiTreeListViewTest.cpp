#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include "RtlExceptions.h"
#include "UiApplication.h"
#include "UiListView.h"
#include "UiRadioGroup.h"
#include "UiTreeView.h"

using namespace dozo;

namespace {
class UiTreeListView : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

std::vector<std::u16string> Captions(const TListView& v) {
  std::vector<std::u16string> out;
  for (int i = 0; i < v.Count(); ++i) out.push_back(v.Item(i)->Caption());
  return out;
}
}  // namespace

TEST_F(UiTreeListView, ExpandingAsksFirstAndALazyFolderExpandsOnlyWithChildren) {
  TTreeView tree;
  TTreeNode* folder = tree.AddChild(nullptr, u"mail");
  folder->SetHasChildren(true);
  TTreeNode* empty = tree.AddChild(nullptr, u"empty");
  empty->SetHasChildren(true);
  int asked = 0;
  tree.OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
    ++asked;
    if (node == folder && node->Count() == 0) tree.AddChild(node, u"a.nsf");
    allow = true;
  };
  EXPECT_TRUE(folder->Expand());
  EXPECT_TRUE(folder->Expanded());
  EXPECT_EQ(folder->Count(), 1);
  EXPECT_EQ(folder->Item(0)->Parent(), folder);
  EXPECT_FALSE(empty->Expand());  // read, nothing found
  EXPECT_FALSE(empty->Expanded());
  EXPECT_EQ(asked, 2);
  // The user's expansion goes through the same question; a refusal is undone.
  tree.OnExpanding = [&](TObject*, TTreeNode*, bool& allow) { allow = false; };
  folder->Collapse();
  auto* widget = static_cast<QTreeWidget*>(tree.Widget());
  widget->expandItem(widget->topLevelItem(0));
  EXPECT_FALSE(folder->Expanded());
}

TEST_F(UiTreeListView, SelectionFiresOnChangeOnceAndClearForgetsIt) {
  TTreeView tree;
  TTreeNode* a = tree.AddChild(nullptr, u"a");
  TTreeNode* b = tree.AddChild(a, u"b");
  std::vector<TTreeNode*> changes;
  tree.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
  tree.SetSelected(b);
  tree.SetSelected(b);
  EXPECT_EQ(tree.Selected(), b);
  EXPECT_TRUE(b->Selected());
  tree.Clear();
  EXPECT_EQ(tree.Selected(), nullptr);
  EXPECT_TRUE(tree.Empty());
  EXPECT_EQ(changes, (std::vector<TTreeNode*>{b, nullptr}));
}

TEST_F(UiTreeListView, DoubleClickTellsTheOwnerThenTogglesTheNode) {
  TTreeView tree;
  TTreeNode* folder = tree.AddChild(nullptr, u"f");
  tree.AddChild(folder, u"x.nsf");
  bool expandedWhenTold = true;
  tree.OnDblClick = [&](TObject*) { expandedWhenTold = folder->Expanded(); };
  tree.DblClickNode(folder);
  EXPECT_FALSE(expandedWhenTold);
  EXPECT_TRUE(folder->Expanded());
  EXPECT_EQ(tree.Selected(), folder);
  tree.DblClickNode(folder);
  EXPECT_FALSE(folder->Expanded());
  // A handler that empties the tree leaves nothing to toggle.
  tree.OnDblClick = [&](TObject*) { tree.Clear(); };
  tree.DblClickNode(folder);
  EXPECT_TRUE(tree.Empty());
}

TEST_F(UiTreeListView, ASortedListKeepsCaptionsInOrderWithoutCase) {
  TListView v;
  v.SetSortByText(true);
  for (const char16_t* c : {u"carla", u"Bob", u"ann", u"Dan"}) v.AddItem(c);
  EXPECT_EQ(Captions(v), (std::vector<std::u16string>{u"ann", u"Bob", u"carla", u"Dan"}));
  v.Item(0)->SetCaption(u"Zed");  // moves to its new place
  EXPECT_EQ(Captions(v), (std::vector<std::u16string>{u"Bob", u"carla", u"Dan", u"Zed"}));
  EXPECT_EQ(v.Item(3)->Index(), 3);
  TListView plain;
  for (const char16_t* c : {u"b", u"a"}) plain.AddItem(c);
  EXPECT_EQ(Captions(plain), (std::vector<std::u16string>{u"b", u"a"}));
}

TEST_F(UiTreeListView, SelectItemReportsWhatLostAndWhatWonTheSelection) {
  TListView v;
  v.SetMultiSelect(true);
  TListItem* a = v.AddItem(u"a");
  TListItem* b = v.AddItem(u"b");
  TListItem* c = v.AddItem(u"c");
  std::vector<std::pair<TListItem*, bool>> events;
  v.OnSelectItem = [&](TObject*, TListItem* i, bool s) { events.emplace_back(i, s); };
  a->SetSelected(true);
  b->SetSelected(true);
  EXPECT_EQ(v.SelCount(), 2);
  EXPECT_EQ(v.Selected(), a);
  v.Delete(a);  // a selected item that goes is reported by nobody: it is gone
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Selected(), b);
  v.ClearSelection();
  EXPECT_EQ(v.Selected(), nullptr);
  EXPECT_EQ(events, (std::vector<std::pair<TListItem*, bool>>{{a, true}, {b, true}, {b, false}}));
  // A single-selection list keeps one.
  TListView single;
  TListItem* x = single.AddItem(u"x");
  TListItem* y = single.AddItem(u"y");
  x->SetSelected(true);
  y->SetSelected(true);
  EXPECT_FALSE(x->Selected());
  EXPECT_EQ(single.SelCount(), 1);
  (void)c;
}

TEST_F(UiTreeListView, AComboBoxTellsWhenItsListOpensAndClosesAndKeepsItsEditedText) {
  TComboBox box;
  box.SetStyle(TComboBoxStyle::csDropDown);
  box.AddItem(u"Local");
  box.AddItem(u"Srv/Dozo");
  std::vector<std::string> events;
  box.OnDropDown = [&](TObject*) { events.push_back(box.DroppedDown() ? "down twice" : "down"); };
  box.OnCloseUp = [&](TObject*) { events.push_back("up"); };
  box.DropDown();
  box.DropDown();
  EXPECT_TRUE(box.DroppedDown());
  box.CloseUp();
  box.CloseUp();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  box.SetComboText(u"Other/Dozo");
  EXPECT_EQ(box.ComboText(), u"Other/Dozo");
  box.SetItemIndex(1);
  EXPECT_EQ(box.ComboText(), u"Srv/Dozo");
  // A list-only box shows the item of that text, or none.
  TComboBox list;
  list.AddItem(u"a");
  list.SetComboText(u"a");
  EXPECT_EQ(list.ItemIndex(), 0);
  list.SetComboText(u"zz");
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(UiTreeListView, ARadioGroupChoosesOneItemAndTellsOnlyOfClicks) {
  TRadioGroup group;
  group.SetCaption(u"Access");
  group.SetItems({u"&Only Me", u"&Anyone", u"&Custom"});
  int clicks = 0;
  group.OnClick = [&](TObject*) { ++clicks; };
  EXPECT_EQ(group.ItemIndex(), -1);
  group.SetItemIndex(0);
  EXPECT_EQ(clicks, 0);
  group.ClickItem(2);
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  // The user's click on a button arrives the same way.
  auto buttons = group.Widget()->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  buttons[1]->click();
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_FALSE(buttons[2]->isChecked());
  group.SetItemIndex(7);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_THROW(group.ClickItem(3), EListError);
  group.SetItems({u"a"});
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_EQ(group.Widget()->findChildren<QRadioButton*>().size(), 1);
}

TEST_F(UiTreeListView, ALabelShowsItsCaptionWithoutTheAcceleratorMarks) {
  TLabel label;
  struct Case {
    const char16_t* caption;
    const char* shown;
  } cases[] = {{u"&Server", "Server"}, {u"&Directories && Databases", "Directories & Databases"},
               {u"Plain", "Plain"}, {u"End&", "End&"}, {u"<b>x</b>", "<b>x</b>"}};
  for (const auto& c : cases) {
    label.SetCaption(c.caption);
    EXPECT_EQ(static_cast<QLabel*>(label.Widget())->text().toStdString(), c.shown);
    EXPECT_EQ(label.Caption(), c.caption);
  }
}

// A handler that Qt calls from a signal may fail: the failure goes to the application's handler
// (one box), the control stays usable, and nothing unwinds through Qt's frames.
TEST_F(UiTreeListView, AFailingHandlerFromASignalGoesToTheApplicationHandler) {
  std::vector<std::string> seen;
  SetApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      seen.push_back(x.what());
    }
  });
  TTreeView tree;
  TTreeNode* root = tree.AddChild(nullptr, u"root");
  tree.AddChild(root, u"leaf");
  tree.OnChange = [](TObject*, TTreeNode*) { throw EInvalidOperation("change failed"); };
  tree.OnExpanding = [](TObject*, TTreeNode*, bool&) { throw EInvalidOperation("expand failed"); };
  tree.OnDblClick = [](TObject*) { throw EInvalidOperation("double click failed"); };
  auto* w = static_cast<QTreeWidget*>(tree.Widget());
  w->setCurrentItem(w->topLevelItem(0));
  w->topLevelItem(0)->setExpanded(true);
  emit w->itemDoubleClicked(w->topLevelItem(0), 0);
  EXPECT_EQ(tree.Selected(), root);

  TListView list;
  list.AddItem(u"a");
  list.OnSelectItem = [](TObject*, TListItem*, bool) { throw EInvalidOperation("select failed"); };
  auto* l = static_cast<QListWidget*>(list.Widget());
  l->setCurrentRow(0);
  SetApplicationExceptionHandler(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"change failed", "expand failed", "double click failed", "select failed"}));
  EXPECT_EQ(list.Selected(), list.Item(0));
}
