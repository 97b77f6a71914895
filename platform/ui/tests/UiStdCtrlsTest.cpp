#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "UiActions.h"
#include "UiApplication.h"
#include "UiMenus.h"
#include "UiStdCtrls.h"
#include "UiClipboardRich.h"
#include "UiTestSupport.h"

using namespace dozo;

namespace {

class UiStdCtrls : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

std::string U8(const WideString& w) { return WideToUtf8(w); }

// A small dialog: an edit, OK (default) and Cancel (cancel) buttons.
struct TTestDialog {
  TForm form;
  TEdit* edit = new TEdit(&form);
  TButton* ok = new TButton(&form);
  TButton* cancel = new TButton(&form);
  TTestDialog() {
    form.SetBounds(0, 0, 240, 120);
    for (TWinControl* c : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(ok),
                           static_cast<TWinControl*>(cancel)})
      c->SetParent(&form);
    edit->SetBounds(8, 8, 200, 22);
    ok->SetCaption(u"OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(8, 60, 75, 25);
    cancel->SetCaption(u"Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(90, 60, 75, 25);
  }
};

}  // namespace

TEST_F(UiStdCtrls, AModalFormReturnsTheModalResultOfTheButtonPressed) {
  TTestDialog d;
  int clicks = 0;
  d.ok->OnClick = [&](TObject*) { ++clicks; };
  QTimer::singleShot(0, qApp, [&] { QTest::mouseClick(d.ok->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(d.ok->Widget()->property("text").toString().toStdString(), "OK");

  // Escape in the edit presses the cancel button, Enter the default button.
  QTimer::singleShot(0, qApp, [&] {
    d.edit->SetFocus();
    QTest::keyClick(d.edit->Widget(), Qt::Key_Escape);
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
  QTimer::singleShot(0, qApp, [&] {
    d.edit->SetFocus();
    QTest::keyClick(d.edit->Widget(), Qt::Key_Return);
  });
  EXPECT_EQ(d.form.ShowModal(), mrOk);
  EXPECT_EQ(clicks, 2);

  // A disabled button is not pressed.
  d.ok->SetEnabled(false);
  QTimer::singleShot(0, qApp, [&] {
    d.ok->Click();
    QTimer::singleShot(10, qApp, [&] { d.cancel->Click(); });
  });
  EXPECT_EQ(d.form.ShowModal(), mrCancel);
}

TEST_F(UiStdCtrls, AnActionsUpdateEventDisablesTheButtonsAndMenuItemsLinkedToIt) {
  TActionList list;
  TAction save;
  save.SetActionList(&list);
  save.SetCaption(u"&Save");
  save.SetHint(u"Save the layout");
  bool available = false;
  save.OnUpdate = [&](TObject* s) { static_cast<TAction*>(s)->SetEnabled(available); };
  int executed = 0;
  save.OnExecute = [&](TObject*) { ++executed; };

  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  auto* tool = new TToolButton(&form);
  tool->SetParent(bar);
  TPopupMenu menu(&form);
  auto* item = new TMenuItem();
  menu.Items()->Add(item);
  button->SetAction(&save);
  tool->SetAction(&save);
  item->SetAction(&save);
  EXPECT_EQ(U8(button->Caption()), "&Save");
  EXPECT_EQ(U8(tool->Caption()), "&Save");
  EXPECT_EQ(U8(item->Caption()), "&Save");

  UpdateAllActions();
  EXPECT_FALSE(save.Enabled());
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(button->Widget()->isEnabled());
  EXPECT_FALSE(tool->Enabled());
  EXPECT_FALSE(item->Enabled());
  form.Show();
  QTest::mouseClick(button->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(executed, 0);

  available = true;
  list.UpdateActions();
  EXPECT_TRUE(button->Enabled());
  EXPECT_TRUE(tool->Enabled());
  EXPECT_TRUE(item->Enabled());
  QTest::mouseClick(button->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  tool->Click();
  EXPECT_EQ(executed, 2);
  save.SetVisible(false);
  EXPECT_FALSE(button->Visible());
  EXPECT_FALSE(item->Visible());
  save.SetCaption(u"Save &As");
  EXPECT_EQ(U8(button->Caption()), "Save &As");
}

TEST_F(UiStdCtrls, CheckedStateFollowsActionsAndRadioButtonsExcludeEachOther) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  TAction pane;
  pane.SetAutoCheck(true);
  pane.SetChecked(true);
  auto* box = new TCheckBox(&form);
  box->SetParent(&form);
  box->SetAction(&pane);
  EXPECT_TRUE(box->Checked());
  box->Click();
  EXPECT_FALSE(pane.Checked());
  EXPECT_FALSE(box->Checked());

  auto* plain = new TCheckBox(&form);
  plain->SetParent(&form);
  plain->SetBounds(0, 30, 100, 20);
  int clicks = 0;
  plain->OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  QTest::mouseClick(plain->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(plain->Checked());  // toggled once, not twice
  EXPECT_TRUE(static_cast<QAbstractButton*>(plain->Widget())->isChecked());
  EXPECT_EQ(clicks, 1);

  TPanel group(&form);
  group.SetParent(&form);
  auto* a = new TRadioButton(&form);
  auto* b = new TRadioButton(&form);
  a->SetParent(&group);
  b->SetParent(&group);
  a->Click();
  b->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
}

TEST_F(UiStdCtrls, EditsComboBoxesAndProgressBars) {
  TForm form;
  form.SetBounds(0, 0, 300, 100);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetPasswordChar(u'*');
  EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->echoMode(), QLineEdit::Password);
  form.Show();
  edit->SetFocus();
  QTest::keyClicks(edit->Widget(), "pw1");
  EXPECT_EQ(U8(edit->Text()), "pw1");
  EXPECT_EQ(changes, 3);
  edit->SetText(u"set");
  EXPECT_EQ(U8(edit->EditText()), "set");
  EXPECT_EQ(changes, 4);
  edit->SetMaxLength(2);
  EXPECT_EQ(edit->MaxLength(), 2);

  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  int comboChanges = 0;
  combo->OnChange = [&](TObject*) { ++comboChanges; };
  for (const char16_t* s : {u"Through", u"Per group", u"Multi-level"}) combo->AddItem(s);
  EXPECT_EQ(combo->ItemCount(), 3);
  EXPECT_EQ(combo->ItemIndex(), -1);  // adding items selects none
  combo->SetItemIndex(2);
  EXPECT_EQ(U8(combo->Items(combo->ItemIndex())), "Multi-level");
  EXPECT_EQ(comboChanges, 0);  // set by the program: no event
  static_cast<QComboBox*>(combo->Widget())->setCurrentIndex(1);  // as the user picks it
  EXPECT_EQ(comboChanges, 1);
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_THROW(combo->Items(5), EListError);

  TProgressBar bar(&form);
  bar.SetRange(0, 25);
  bar.SetPosition(40);
  EXPECT_EQ(bar.Position(), 25);
  bar.SetPosition(20);
  bar.StepIt();  // 30 is past the end: it starts again from the beginning
  EXPECT_EQ(bar.Position(), 5);
  EXPECT_THROW(bar.SetRange(5, 1), EInvalidOperation);
}

TEST_F(UiStdCtrls, StatusBarPanelsAndToolBarImages) {
  TStatusBar status;
  status.SetBounds(0, 0, 300, 20);
  status.AddPanel().Width = 100;
  status.AddPanel().Width = 60;
  status.AddPanel().Width = 10;
  EXPECT_EQ(status.PanelRect(0), Rect(0, 0, 100, 20));
  EXPECT_EQ(status.PanelRect(1), Rect(100, 0, 160, 20));
  EXPECT_EQ(status.PanelRect(2), Rect(160, 0, 300, 20));  // the last takes the rest
  std::vector<int> drawn;
  status.OnDrawPanel = [&](TStatusBar*, TCanvas&, int panel, const TRect&) { drawn.push_back(panel); };
  status.SetPanelText(0, u"1,234 records");
  status.Show();
  uitest::ShowWindow(status, 300, 20);
  status.Repaint();
  EXPECT_FALSE(drawn.empty());
  EXPECT_THROW(status.Panels(3), EListError);

  TCustomImageList images(nullptr, 16, 16);
  TToolBar bar;
  auto* b = new TToolButton(&bar);
  b->SetParent(&bar);
  b->SetImageIndex(0);
  bar.SetImages(&images);
  auto* qb = static_cast<QToolButton*>(b->Widget());
  EXPECT_TRUE(qb->icon().isNull());
  TBitmap glyph(16, 16);
  images.Add(glyph);  // the change link refreshes the button
  EXPECT_FALSE(qb->icon().isNull());
  auto* second = new TToolButton(&bar);
  second->SetParent(&bar);
  bar.Arrange();
  EXPECT_EQ(second->Left(), bar.ButtonWidth);
}

TEST_F(UiStdCtrls, ClipboardKeepsTextHtmlAndImages) {
  Clipboard().SetAsText(u"a\tb\r\nc");
  EXPECT_TRUE(Clipboard().HasText());
  EXPECT_EQ(U8(Clipboard().AsText()), "a\tb\r\nc");
  Clipboard().SetHtml(u"<table><tr><td>1</td></tr></table>", u"1");
  EXPECT_TRUE(Clipboard().HasHtml());
  EXPECT_NE(U8(Clipboard().Html()).find("<td>1</td>"), std::string::npos);
  EXPECT_EQ(U8(Clipboard().AsText()), "1");
  TBitmap b(3, 2);
  b.Canvas().SetPixel(1, 1, clRed);
  Clipboard().SetImage(b);
  ASSERT_TRUE(Clipboard().HasImage());
  TBitmap back = Clipboard().Image();
  ASSERT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(back.Canvas().Pixel(0, 0), clWhite);
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().HasText());
}

TEST_F(UiStdCtrls, ClipboardKeepsRichTextBesideItsPlainText) {
  EXPECT_FALSE(ClipboardHasRichText());
  EXPECT_EQ(ClipboardRichText(), "");
  // RTF is 8-bit: a byte above 127 comes back as it went.
  const std::string rtf = "{\\rtf1 caf\\u233\xe9}";
  SetClipboardRichText(rtf, u"caf\u00e9");
  ASSERT_TRUE(ClipboardHasRichText());
  EXPECT_EQ(ClipboardRichText(), rtf);
  EXPECT_EQ(Clipboard().AsText(), u"caf\u00e9");
  Clipboard().SetAsText(u"plain");
  EXPECT_FALSE(ClipboardHasRichText());
}

TEST_F(UiStdCtrls, BitButtonKindsBringCaptionAndModalResult) {
  TBitBtn b;
  b.SetKind(TBitBtnKind::bkCancel);
  EXPECT_EQ(U8(b.Caption()), "Cancel");
  EXPECT_EQ(b.ModalResult(), mrCancel);
  EXPECT_TRUE(b.Cancel());
  TBitmap glyph(16, 16);
  b.SetGlyph(glyph);
  EXPECT_FALSE(static_cast<QAbstractButton*>(b.Widget())->icon().isNull());
}
