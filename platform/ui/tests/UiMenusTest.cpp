#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "UiActions.h"
#include "UiApplication.h"
#include "UiImgList.h"
#include "UiMenus.h"
#include "UiStdCtrls.h"
#include "UiTestSupport.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class UiMenus : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

TMenuItem* NewItem(TMenuItem* parent, const char16_t* caption, int32_t tag) {
  auto* i = new TMenuItem();
  i->SetCaption(caption);
  i->SetTag(tag);
  parent->Add(i);
  return i;
}

QAction* ShownAction(QMenu* m, int index) {
  QList<QAction*> a = m->actions();
  return index < a.size() ? a[index] : nullptr;
}

void ClickAction(QMenu* m, QAction* a) {
  const QRect r = m->actionGeometry(a);
  QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

TEST_F(UiMenus, PopupMenuWithRadioAndCheckedItemsFiresOnClickWithItsTag) {
  TPopupMenu menu;
  std::vector<int32_t> clicked;
  auto onClick = [&](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Tag()); };
  TMenuItem* left = NewItem(menu.Items(), u"&Left", 28);
  TMenuItem* center = NewItem(menu.Items(), u"&Center", 29);
  TMenuItem* right = NewItem(menu.Items(), u"&Right", 30);
  for (TMenuItem* i : {left, center, right}) {
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
    i->SetAutoCheck(true);
    i->OnClick = onClick;
  }
  center->SetChecked(true);
  NewItem(menu.Items(), u"-", 0);
  TMenuItem* wrap = NewItem(menu.Items(), u"Wrap text", 31);
  wrap->SetChecked(true);
  wrap->SetAutoCheck(true);
  wrap->OnClick = onClick;
  TMenuItem* hidden = NewItem(menu.Items(), u"Hide", 40);
  hidden->SetVisible(false);
  TMenuItem* off = NewItem(menu.Items(), u"Stretch", 32);
  off->SetEnabled(false);
  off->OnClick = onClick;
  int popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };

  menu.Popup(50, 50);
  QMenu* shown = menu.ShownMenu();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(shown->actions().size(), 6);  // the hidden item is left out
  QAction* qLeft = ShownAction(shown, 0);
  EXPECT_EQ(qLeft->text().toStdString(), "&Left");
  EXPECT_TRUE(qLeft->isCheckable());
  EXPECT_FALSE(qLeft->isChecked());
  EXPECT_TRUE(ShownAction(shown, 1)->isChecked());
  ASSERT_NE(qLeft->actionGroup(), nullptr);
  EXPECT_TRUE(qLeft->actionGroup()->isExclusive());
  EXPECT_EQ(qLeft->actionGroup(), ShownAction(shown, 2)->actionGroup());
  EXPECT_TRUE(ShownAction(shown, 3)->isSeparator());
  EXPECT_TRUE(ShownAction(shown, 4)->isChecked());
  EXPECT_FALSE(ShownAction(shown, 5)->isEnabled());

  ClickAction(shown, qLeft);
  EXPECT_EQ(clicked, std::vector<int32_t>{28});
  EXPECT_TRUE(left->Checked());
  EXPECT_FALSE(center->Checked());  // the radio group moved

  menu.Popup(50, 50);
  ClickAction(menu.ShownMenu(), ShownAction(menu.ShownMenu(), 4));
  EXPECT_EQ(clicked, (std::vector<int32_t>{28, 31}));
  EXPECT_FALSE(wrap->Checked());
  menu.Popup(50, 50);
  ClickAction(menu.ShownMenu(), ShownAction(menu.ShownMenu(), 5));  // disabled: nothing
  EXPECT_EQ(clicked.size(), 2u);
  menu.CloseMenu();
}

TEST_F(UiMenus, OwnerDrawnItemsAreMeasuredAndPaintedThroughTheHook) {
  TPopupMenu menu;
  menu.SetOwnerDraw(true);
  std::vector<std::pair<int32_t, bool>> drawn;  // tag, selected
  int measured = 0;
  auto measure = [&](TObject* sender, TCanvas&, int32_t& w, int32_t& h) {
    ++measured;
    auto* item = static_cast<TMenuItem*>(sender);
    w = 120;
    h = item->IsLine() ? 4 : 20;
  };
  auto draw = [&](TObject* sender, TCanvas& c, TRect r, bool selected) {
    auto* item = static_cast<TMenuItem*>(sender);
    drawn.emplace_back(item->Tag(), selected);
    c.Brush().SetColor(selected ? RGB(0xC1, 0xD2, 0xEE) : clWhite);
    c.FillRect(r);
    c.Brush().SetColor(RGB(0xE0, 0xE0, 0xE0));  // the icon column
    c.FillRect(Rect(r.Left, r.Top, r.Left + 24, r.Bottom));
    if (item->IsLine()) {
      c.Pen().SetColor(clGray);
      c.MoveTo(r.Left + 31, r.Top + 2);
      c.LineTo(r.Right, r.Top + 2);
      return;
    }
    if (selected) {
      c.Pen().SetColor(RGB(0x31, 0x6A, 0xC5));
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.Rectangle(Rect(r.Left, r.Top + 1, r.Right, r.Bottom - 1));
      c.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    if (item->Checked()) {
      c.Pen().SetColor(RGB(0x31, 0x6A, 0xC5));
      c.Brush().SetColor(RGB(0xE1, 0xE8, 0xF7));
      c.Rectangle(Rect(r.Left + 7, r.Top + 5, r.Left + 17, r.Top + 15));
    }
    // A bar standing for the caption, as long as the caption.
    c.Brush().SetColor(item->Enabled() ? clBlack : clGray);
    c.FillRect(Rect(r.Left + 31, r.Top + 8, r.Left + 31 + 6 * int32_t(item->Caption().size()), r.Top + 12));
  };
  int32_t tag = 1;
  for (const char16_t* caption : {u"Ascending", u"Descending", u"-", u"Wrap text", u"Hide"}) {
    TMenuItem* i = NewItem(menu.Items(), caption, tag++);
    i->OnMeasureItem = measure;
    i->OnDrawItem = draw;
  }
  menu.Items()->Items(3)->SetChecked(true);
  menu.Items()->Items(4)->SetEnabled(false);

  menu.Popup(10, 10);
  QMenu* shown = menu.ShownMenu();
  ASSERT_NE(shown, nullptr);
  shown->setActiveAction(ShownAction(shown, 1));
  QImage image = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
  menu.CloseMenu();
  EXPECT_GE(measured, 5);
  EXPECT_EQ(image.width(), 120);
  EXPECT_EQ(image.height(), 4 * 20 + 4);
  bool sawSelected = false, sawPlain = false;
  for (auto [t, sel] : drawn) {
    if (t == 2 && sel) sawSelected = true;
    if (t == 1 && !sel) sawPlain = true;
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_TRUE(sawPlain);

  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path golden = fs::path(data) / "owner-drawn-menu.png";
  if (std::getenv("DOZO_UPDATE_GOLDEN")) image.save(QString::fromStdString(golden.string()));
  QImage expect(QString::fromStdString(golden.string()));
  ASSERT_FALSE(expect.isNull()) << golden;
  EXPECT_EQ(image, expect.convertToFormat(QImage::Format_RGB32));
}

TEST_F(UiMenus, ItemsOwnTheirSubItemsAndRefuseBadIndexes) {
  TPopupMenu menu;
  TMenuItem* sub = NewItem(menu.Items(), u"Numbering mode", 7);
  TMenuItem* a = NewItem(sub, u"Through", 8);
  NewItem(sub, u"Per group", 9);
  EXPECT_EQ(sub->Count(), 2);
  EXPECT_EQ(a->Parent(), sub);
  EXPECT_EQ(a->GetParentMenu(), &menu);
  EXPECT_THROW(sub->Items(2), EMenuError);
  auto spare = std::make_unique<TMenuItem>();
  EXPECT_THROW(sub->Insert(5, spare.get()), EMenuError);
  EXPECT_THROW(menu.Items()->Add(a), EMenuError);  // already placed
  delete a;  // leaves its parent
  EXPECT_EQ(sub->Count(), 1);
  EXPECT_EQ(sub->Items(0)->Tag(), 9);
  sub->Delete(0);
  EXPECT_EQ(sub->Count(), 0);
  // A component owner gives its item up to the tree it is added to.
  TComponent owner;
  auto* owned = new TMenuItem(&owner);
  sub->Add(owned);
  EXPECT_EQ(owner.ComponentCount(), 0);

  // Sub-menus show as sub-menus.
  menu.Popup(0, 0);
  ASSERT_NE(menu.ShownMenu(), nullptr);
  EXPECT_NE(ShownAction(menu.ShownMenu(), 0)->menu(), nullptr);
  menu.CloseMenu();
}

TEST_F(UiMenus, MenuItemsFollowTheirActionAndExecuteIt) {
  TActionList list;
  TAction action;
  action.SetActionList(&list);
  action.SetCaption(u"&Save");
  action.SetShortCut(TShortCut(scCtrl | 'S'));
  int executed = 0;
  action.OnExecute = [&](TObject*) { ++executed; };
  bool available = true;
  action.OnUpdate = [&](TObject* s) { static_cast<TAction*>(s)->SetEnabled(available); };
  TPopupMenu menu;
  TMenuItem* item = NewItem(menu.Items(), u"x", 0);
  item->SetAction(&action);
  EXPECT_EQ(WideToUtf8(item->Caption()), "&Save");
  EXPECT_EQ(item->ShortCut(), TShortCut(scCtrl | 'S'));

  available = false;
  list.UpdateActions();
  EXPECT_FALSE(item->Enabled());
  available = true;
  menu.Popup(0, 0);  // showing the menu runs the update first
  EXPECT_TRUE(item->Enabled());
  QAction* qa = ShownAction(menu.ShownMenu(), 0);
  EXPECT_TRUE(qa->isEnabled());
  EXPECT_EQ(qa->shortcut().toString().toStdString(), "Ctrl+S");
  ClickAction(menu.ShownMenu(), qa);
  EXPECT_EQ(executed, 1);
}

TEST_F(UiMenus, ActionsCheckInGroupsAndTheListSeesEveryExecute) {
  TActionList list;
  TAction a, b;
  for (TAction* x : {&a, &b}) {
    x->SetActionList(&list);
    x->SetGroupIndex(22);
    x->SetAutoCheck(true);
  }
  std::vector<TAction*> seen;
  list.OnExecute = [&](TAction* x, bool& handled) {
    seen.push_back(x);
    handled = false;
  };
  a.SetChecked(true);
  EXPECT_TRUE(b.Execute());
  EXPECT_TRUE(b.Checked());
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Execute());  // a checked group member stays checked
  EXPECT_TRUE(b.Checked());
  EXPECT_EQ(seen, (std::vector<TAction*>{&b, &b}));
  b.SetEnabled(false);
  EXPECT_FALSE(b.Execute());
  // A list that handles the command keeps the action's own handler out.
  int own = 0;
  a.OnExecute = [&](TObject*) { ++own; };
  list.OnExecute = [&](TAction*, bool& handled) { handled = true; };
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(own, 0);
  // Freeing an action unlinks its clients.
  TMenuItem item;
  {
    TAction gone;
    item.SetAction(&gone);
    EXPECT_EQ(item.Action(), &gone);
  }
  EXPECT_EQ(item.Action(), nullptr);
}

TEST_F(UiMenus, ShortCutsReadAndWriteAsKeyNames) {
  struct Case {
    TShortCut sc;
    const char16_t* text;
  } cases[] = {{TShortCut(scCtrl | 'S'), u"Ctrl+S"},
               {TShortCut(scShift | 0x2E), u"Shift+Del"},
               {TShortCut(0x74), u"F5"},
               {TShortCut(scCtrl | scAlt | 0x25), u"Ctrl+Alt+Left"},
               {scNone, u""}};
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(ShortCutToText(c.sc)), WideToUtf8(c.text));
    EXPECT_EQ(TextToShortCut(c.text), c.sc);
  }
  EXPECT_EQ(TextToShortCut(u"ctrl+s"), TShortCut(scCtrl | 'S'));
  EXPECT_EQ(TextToShortCut(u"Ctrl+"), scNone);
  EXPECT_EQ(TextToShortCut(u"Hyper+Q"), scNone);
}

TEST_F(UiMenus, ImageListTellsItsChangeLinks) {
  TCustomImageList images(nullptr, 16, 16);
  int changes = 0;
  {
    TChangeLink link;
    link.OnChange = [&] { ++changes; };
    images.RegisterChanges(&link);
    EXPECT_EQ(link.Sender(), &images);
    TBitmap b(16, 16);
    EXPECT_EQ(images.Add(b), 0);
    images.Clear();
    EXPECT_EQ(changes, 2);
  }
  // The link is gone: no call reaches it.
  images.SetSize(8, 8);
  EXPECT_EQ(changes, 2);
  TChangeLink outlives;
  {
    TCustomImageList shortLived;
    shortLived.RegisterChanges(&outlives);
  }
  EXPECT_EQ(outlives.Sender(), nullptr);
}

TEST_F(UiMenus, AnItemMayShowItsMenuAgainOrFreeItFromItsHandler) {
  auto* menu = new TPopupMenu();
  TMenuItem* again = NewItem(menu->Items(), u"Again", 1);
  TMenuItem* gone = NewItem(menu->Items(), u"Gone", 2);
  int agains = 0;
  again->OnClick = [&](TObject*) {
    ++agains;
    menu->Popup(5, 5);
  };
  bool freed = false;
  gone->OnClick = [&](TObject*) {
    delete menu;
    freed = true;
  };
  menu->Popup(5, 5);
  ClickAction(menu->ShownMenu(), ShownAction(menu->ShownMenu(), 0));
  EXPECT_EQ(agains, 1);
  ASSERT_NE(menu->ShownMenu(), nullptr);
  ClickAction(menu->ShownMenu(), ShownAction(menu->ShownMenu(), 1));
  EXPECT_TRUE(freed);
  QApplication::processEvents();
}

namespace {

// Records where its context menus were asked for; a child with no menu of its own.
class TContextControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<TPoint> asked;

 protected:
  TPopupMenu* ContextMenuAt(TPoint client) override {
    asked.push_back(client);
    return TCustomControl::ContextMenuAt(client);
  }
};

QStringList OpenItems() {
  QStringList out;
  if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
    for (QAction* a : m->actions()) out << a->text();
  return out;
}

void CloseOpenMenus() {
  while (QWidget* w = QApplication::activePopupWidget()) w->close();
}

}  // namespace

TEST_F(UiMenus, ARightClickTheMenuKeyAndShiftF10OpenTheControlsPopupMenu) {
  TCustomControl window;
  auto* child = new TContextControl(&window);
  child->SetParent(&window);
  child->SetBounds(10, 10, 200, 100);
  child->SetTabStop(true);
  uitest::ShowWindow(window, 300, 200);
  TPopupMenu menu;
  NewItem(menu.Items(), u"Open", 1);
  child->SetPopupMenu(&menu);

  QTest::mouseClick(child->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(30, 40));
  QApplication::processEvents();
  EXPECT_EQ(OpenItems(), QStringList{"Open"});
  ASSERT_EQ(child->asked.size(), 1u);
  EXPECT_EQ(child->asked[0].X, 30);
  EXPECT_EQ(child->asked[0].Y, 40);
  EXPECT_EQ(menu.PopupComponent(), child);
  CloseOpenMenus();
  // A left click opens nothing.
  QTest::mouseClick(child->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  QApplication::processEvents();
  EXPECT_TRUE(OpenItems().isEmpty());

  // From the keyboard the menu is asked for at the client origin.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {{Qt::Key_Menu, Qt::NoModifier, true},
                        {Qt::Key_F10, Qt::ShiftModifier, true},
                        {Qt::Key_F10, Qt::NoModifier, false},
                        {Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false}};
  for (const Case& c : cases) {
    child->asked.clear();
    QTest::keyClick(child->Widget(), c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(!OpenItems().isEmpty(), c.opens) << c.key << " " << int(c.modifiers);
    if (c.opens) {
      ASSERT_EQ(child->asked.size(), 1u);
      EXPECT_EQ(child->asked[0].X, 0);
      EXPECT_EQ(child->asked[0].Y, 0);
    }
    CloseOpenMenus();
  }
}

TEST_F(UiMenus, AControlWithoutAMenuPassesTheRequestToItsParentAndAFreedMenuIsForgotten) {
  TContextControl window;
  auto* child = new TContextControl(&window);
  child->SetParent(&window);
  child->SetBounds(10, 10, 200, 100);
  uitest::ShowWindow(window, 300, 200);
  auto menu = std::make_unique<TPopupMenu>();
  NewItem(menu->Items(), u"Parent's", 1);
  window.SetPopupMenu(menu.get());
  QTest::mouseClick(child->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  QApplication::processEvents();
  EXPECT_EQ(OpenItems(), QStringList{"Parent's"});
  // The parent is asked at the same point of the screen, in its own coordinates.
  ASSERT_EQ(window.asked.size(), 1u);
  EXPECT_EQ(window.asked[0].X, 15);
  EXPECT_EQ(window.asked[0].Y, 16);
  CloseOpenMenus();
  menu.reset();
  EXPECT_EQ(window.PopupMenu(), nullptr);
  QTest::mouseClick(child->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  QApplication::processEvents();
  EXPECT_TRUE(OpenItems().isEmpty());
}

TEST_F(UiMenus, AnEditKeepsItsOwnContextMenuUnlessItIsGivenOne) {
  TContextControl window;
  auto* edit = new TEdit(&window);
  edit->SetParent(&window);
  edit->SetBounds(10, 10, 150, 24);
  uitest::ShowWindow(window, 300, 200);
  TPopupMenu parents;
  NewItem(parents.Items(), u"Parent's", 1);
  window.SetPopupMenu(&parents);
  // The window system's own edit menu answers: the parent is not asked.
  edit->Perform(WM_CONTEXTMENU, uintptr_t(edit->Handle()), MakeLParam(-1, -1));
  QApplication::processEvents();
  EXPECT_TRUE(window.asked.empty());
  EXPECT_TRUE(OpenItems().isEmpty());
  // A menu of its own replaces the standard one.
  TPopupMenu own;
  NewItem(own.Items(), u"Edit's", 1);
  edit->SetPopupMenu(&own);
  QTest::mouseClick(edit->Widget(), Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
  QApplication::processEvents();
  EXPECT_EQ(OpenItems(), QStringList{"Edit's"});
  CloseOpenMenus();
}
