#include <gtest/gtest.h>

#include <memory>

#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "UiToolBar.h"

using namespace dozo;

namespace {

class ToolBarRow : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 500, 100);
    row = new TToolBarRow(form.get());
    row->SetParent(form.get());
    row->SetBounds(0, 0, 400, 28);
  }
  TDropDownToolButton* Button(int32_t width) {
    auto* b = new TDropDownToolButton(form.get());
    b->SetParent(row);
    b->SetBounds(0, 0, width, 24);
    return b;
  }
  std::unique_ptr<TForm> form;
  TToolBarRow* row = nullptr;
};

}  // namespace

TEST_F(ToolBarRow, ButtonsGoLeftToRightAndAtRightFromTheEnd) {
  TDropDownToolButton* a = Button(50);
  TDropDownToolButton* b = Button(30);
  TDropDownToolButton* help = Button(20);
  help->AtRight = true;
  TDropDownToolButton* hidden = Button(40);
  hidden->SetVisible(false);
  TDropDownToolButton* c = Button(10);
  row->Arrange();
  EXPECT_EQ(a->Left(), row->Margin);
  EXPECT_EQ(b->Left(), row->Margin + 50 + row->Spacing);
  EXPECT_EQ(c->Left(), b->Left() + 30 + row->Spacing);
  EXPECT_EQ(help->Left() + help->Width(), 400 - row->Margin);
  EXPECT_EQ(a->Top(), 2);  // centred in the row
  row->SetWidth(300);
  EXPECT_EQ(help->Left() + help->Width(), 300 - row->Margin);
}

TEST_F(ToolBarRow, TheDropDownStripDropsTheMenuAndIsNoClick) {
  TDropDownToolButton* b = Button(60);
  TPopupMenu menu;
  menu.Items()->Add(new TMenuItem());
  b->DropDownMenu = &menu;
  b->SetDropDownButton(true);
  EXPECT_EQ(b->DropDownRect(), Rect(48, 0, 60, 24));
  b->VerticalBar = true;
  EXPECT_EQ(b->DropDownRect(), Rect(0, 12, 60, 24));
  b->VerticalBar = false;
  int clicks = 0, drops = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnDropDown = [&](TObject*) { ++drops; };
  form->Show();
  ProcessMessages();
  b->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(55, 5));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(55, 5));
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_NE(menu.ShownMenu(), nullptr);
  EXPECT_EQ(menu.PopupComponent(), b);
  menu.CloseMenu();
  b->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(10, 5));
  b->Perform(WM_LBUTTONUP, 0, MakeLParam(10, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(drops, 1);
  // A menu-only button drops from its face too; a disabled one does nothing.
  b->MenuOnClick = true;
  b->Click();
  EXPECT_EQ(drops, 2);
  menu.CloseMenu();
  b->SetEnabled(false);
  b->Click();
  b->DropDown();
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ToolBarRow, ButtonsFollowTheirAction) {
  TDropDownToolButton* b = Button(60);
  TActionList list;
  TAction action(&list);
  action.SetActionList(&list);
  action.SetCaption(u"Print");
  action.SetHint(u"Print the view");
  action.SetImageIndex(3);
  int runs = 0;
  action.OnExecute = [&](TObject*) { ++runs; };
  b->SetAction(&action);
  EXPECT_EQ(b->Caption(), u"Print");
  EXPECT_EQ(b->Hint(), u"Print the view");
  EXPECT_EQ(b->ImageIndex(), 3);
  b->Click();
  EXPECT_EQ(runs, 1);
  action.SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  action.SetChecked(true);
  EXPECT_TRUE(b->Down());
  action.SetVisible(false);
  EXPECT_FALSE(b->Visible());
}
