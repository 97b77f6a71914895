// "Organize Layouts" as a user meets it: the frame's command opens the dialog over the server's
// layouts of the open file; rows are renamed, deleted and sorted with real mouse and key events,
// and only OK sends anything to the server, which is asked for its list again afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "FrameTestRoot.h"
#include "KelvraImplActions.h"
#include "RtlServices.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "UiMenus.h"
#include "obData.h"
#include "uOBOrgLayouts.h"

using namespace dozo;

namespace {

// The server: its list and every call it got.
struct TFakeStore : IServerLayoutStore {
  std::vector<TServerLayout> layouts;
  std::vector<std::string> calls;
  int loads = 0;
  bool LoadServerLayouts(std::vector<TServerLayout>& list) override {
    ++loads;
    list = layouts;
    return true;
  }
  bool RenameServerLayout(const WideString& id, const WideString& name, const WideString& user) override {
    calls.push_back("rename " + WideToUtf8(id) + " " + WideToUtf8(name) + " " + WideToUtf8(user));
    return true;
  }
  bool DeleteServerLayout(const WideString& user, const WideString& id) override {
    calls.push_back("delete " + WideToUtf8(user) + " " + WideToUtf8(id));
    return true;
  }
  bool OffersOperation(const AnsiString& name) const override { return name == "DelAnalyzeXML"; }
};

TServerLayout Layout(const char16_t* id, const char16_t* name, const char16_t* owner, const char16_t* created,
                     bool isPublic) {
  TServerLayout l;
  l.Id = id;
  l.Name = name;
  l.UserID = owner;
  l.CreatedBy = owner;
  l.CreatedOn = created;
  l.ModifiedBy = owner;
  l.ModifiedOn = created;
  l.PublicView = isPublic;
  return l;
}

class OrganizeLayouts : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-orglayouts"};
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TFakeStore store;
  std::unique_ptr<TServerLayoutForms> forms;
  std::unique_ptr<frametest::TShownFrameWindow> w;
  std::unique_ptr<TPopupMenu> menu;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    store.layouts = {Layout(u"L1", u"Mine", u"u1", u"2024-01-05 ", true),
                     Layout(u"L2", u"Theirs", u"u2", u" 2023-11-30", false),
                     Layout(u"L3", u"Also mine", u"u1", u"2024-02-01", false)};
    forms = std::make_unique<TServerLayoutForms>(store);
    w = std::make_unique<frametest::TShownFrameWindow>();
    w->Frame().InstallActions();
    w->Frame().SetServerLayouts(forms.get());
    ASSERT_TRUE(w->Open(dozo::test::WriteSalesFile(dirs.Doc("sales.dozo"), 6)));
    // The user a layout's web-service values name.
    w->Frame().UserID = u"u1";
    // The window's menu item bound to the frame's command, as a menu offers it.
    menu = std::make_unique<TPopupMenu>();
    auto* item = new TMenuItem(menu.get());
    item->SetAction(Action());
    menu->Items()->Add(item);
  }
  void TearDown() override {
    menu.reset();
    w.reset();
    forms.reset();
    SetDialogs(nullptr);
    dirs.Leave();
  }
  TAction* Action() const { return w->Frame().Actions()->Module().Action(TActionId::actOrganizeLayouts); }

  // Chooses the menu item; body runs inside the dialog once it shows.
  void Organize(std::function<void(TLayoutsDlg&)> body) {
    bool ran = false;
    RunInDialog([&](TLayoutsDlg& d) {
      ran = true;
      body(d);
      // A check that failed inside must not leave the dialog up.
      if (d.Visible() && d.ModalResult() == mrNone) d.SetModalResult(mrCancel);
    });
    menu->Popup(10, 10);
    QMenu* shown = menu->ShownMenu();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->actions().isEmpty());
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(shown->actions()[0]).center());
    QApplication::processEvents();
    EXPECT_TRUE(ran) << "the dialog never showed";
  }
  static void RunInDialog(std::function<void(TLayoutsDlg&)> body, int tries = 300) {
    QTimer::singleShot(10, qApp, [body = std::move(body), tries]() mutable {
      auto* d = dynamic_cast<TLayoutsDlg*>(TWinControl::FromWidget(QApplication::activeModalWidget()));
      if (d) body(*d);
      else if (tries > 0) RunInDialog(std::move(body), tries - 1);
      else ADD_FAILURE() << "no dialog";
    });
  }

  static QTreeWidget* Tree(TLayoutsDlg& d) { return static_cast<QTreeWidget*>(d.lvLayouts->Widget()); }
  static void ClickRow(TLayoutsDlg& d, int row, Qt::KeyboardModifiers mods = {}) {
    QTreeWidget* t = Tree(d);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, t->visualItemRect(t->topLevelItem(row)).center());
    QApplication::processEvents();
  }
  static void ClickButton(TButton* b) {
    QTest::mouseClick(b->Widget(), Qt::LeftButton, {}, b->Widget()->rect().center());
    QApplication::processEvents();
  }
  static void TypeCaption(TLayoutsDlg& d, const QString& text) {
    QWidget* e = d.edtCaption->Widget();
    QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(e, text);
    QApplication::processEvents();
  }
  // The list's pop-up menu, opened with a right click on the row, and its "Delete" chosen.
  static void DeleteWithPopup(TLayoutsDlg& d, int row) {
    QTreeWidget* t = Tree(d);
    const QPoint at = t->visualItemRect(t->topLevelItem(row)).center();
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, at);
    QApplication::processEvents();
    QMenu* shown = d.popupLayouts->ShownMenu();
    ASSERT_NE(shown, nullptr);
    QAction* del = shown->actions().value(0);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text().remove(u'&'), "Delete");
    EXPECT_TRUE(del->isEnabled());
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(del).center());
    QApplication::processEvents();
  }
  static std::vector<std::string> Captions(TLayoutsDlg& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.lvLayouts->Count(); ++i) out.push_back(WideToUtf8(d.lvLayouts->Item(i)->Caption()));
    return out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& s : dialogs->shown) out.push_back(WideToUtf8(s.text));
    return out;
  }
};

}  // namespace

// The command shows only when the server offers deleting; the dialog lists the server's records
// with their owners' marks and details, the first row chosen.
TEST_F(OrganizeLayouts, TheCommandShowsTheServersLayoutsInTheDialog) {
  ASSERT_TRUE(Action()->Visible());
  Organize([&](TLayoutsDlg& d) {
    EXPECT_EQ(d.Caption(), u"Organize Layouts");
    EXPECT_EQ(Captions(d), (std::vector<std::string>{"Mine", "Theirs", "Also mine"}));
    TReportListItem* theirs = d.lvLayouts->Item(1);
    EXPECT_EQ(theirs->ImageIndex(), TLayoutsDlg::kImageOwnerOnly);
    EXPECT_EQ(d.lvLayouts->Item(0)->ImageIndex(), TLayoutsDlg::kImagePublic);
    EXPECT_EQ(theirs->SubItem(0), u"u2");
    EXPECT_EQ(theirs->SubItem(1), u"2023-11-30");  // trimmed
    EXPECT_EQ(d.lvLayouts->ColumnShownWidth(TLayoutsDlg::kColUserID), 0);
    EXPECT_TRUE(d.lvLayouts->Item(0)->Selected());
    EXPECT_EQ(d.edtCaption->EditText(), u"Mine");
    EXPECT_TRUE(d.btnApply->Enabled());
    EXPECT_FALSE(d.btnOk->Enabled());
    ClickButton(d.CancelBtn);
  });
  EXPECT_TRUE(store.calls.empty());
  EXPECT_EQ(store.loads, 2);  // the list for the dialog, and again afterwards
}

// Renaming one's own layout and deleting another of one's own reach the server after OK: every
// remaining row is renamed, last record first, and the removed one is deleted.
TEST_F(OrganizeLayouts, OkSendsTheRenamesAndTheDeletions) {
  Organize([&](TLayoutsDlg& d) {
    ClickRow(d, 0);
    TypeCaption(d, "Mine, renamed");
    EXPECT_TRUE(d.btnApply->Enabled());
    QTest::keyClick(d.edtCaption->Widget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Captions(d)[0], "Mine, renamed");
    // The same text again may not be applied: a row already carries it.
    EXPECT_FALSE(d.btnApply->Enabled());
    EXPECT_TRUE(d.btnOk->Enabled());
    DeleteWithPopup(d, 2);
    EXPECT_EQ(Captions(d), (std::vector<std::string>{"Mine, renamed", "Theirs"}));
    ClickButton(d.btnOk);
  });
  EXPECT_EQ(store.calls, (std::vector<std::string>{"delete u1 L3", "rename L2 Theirs u1", "rename L1 Mine, renamed u1"}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(store.loads, 2);
}

// Another user's layout is neither renamed nor deleted, also not as part of a selection with
// one's own; Cancel after a rename sends nothing.
TEST_F(OrganizeLayouts, AnotherUsersLayoutIsRefusedAndCancelSendsNothing) {
  Organize([&](TLayoutsDlg& d) {
    ClickRow(d, 1);
    TypeCaption(d, "Hijacked");
    ClickButton(d.btnApply);
    EXPECT_EQ(Captions(d)[1], "Theirs");
    ClickRow(d, 0);
    ClickRow(d, 1, Qt::ControlModifier);
    DeleteWithPopup(d, 1);
    EXPECT_EQ(d.lvLayouts->Count(), 3);
    EXPECT_FALSE(d.btnOk->Enabled());
    ClickRow(d, 2);
    TypeCaption(d, "Renamed");
    ClickButton(d.btnApply);
    EXPECT_EQ(Captions(d)[2], "Renamed");
    ClickButton(d.CancelBtn);
  });
  EXPECT_EQ(Messages(), (std::vector<std::string>{"This user is not privileged to rename this Layout.",
                                                  "This user is not privileged to delete this Layout : \nTheirs"}));
  EXPECT_TRUE(store.calls.empty());
}

// A header click sorts by that column, ordinally on the texts; a second click turns it round. The
// records keep their identity: OK renames each by its own id.
TEST_F(OrganizeLayouts, HeaderClicksSortTheRows) {
  Organize([&](TLayoutsDlg& d) {
    QHeaderView* header = Tree(d)->header();
    auto clickHeader = [&](int column) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
      QApplication::processEvents();
    };
    clickHeader(TLayoutsDlg::kColName);
    EXPECT_EQ(Captions(d), (std::vector<std::string>{"Also mine", "Mine", "Theirs"}));
    clickHeader(TLayoutsDlg::kColName);
    EXPECT_EQ(Captions(d), (std::vector<std::string>{"Theirs", "Mine", "Also mine"}));
    clickHeader(TLayoutsDlg::kColCreatedDate);
    EXPECT_EQ(Captions(d), (std::vector<std::string>{"Theirs", "Mine", "Also mine"}));
    EXPECT_TRUE(d.SortAscending());
    ClickRow(d, 2);
    TypeCaption(d, "Third");
    ClickButton(d.btnApply);
    ClickButton(d.btnOk);
  });
  EXPECT_EQ(store.calls,
            (std::vector<std::string>{"rename L3 Third u1", "rename L2 Theirs u1", "rename L1 Mine u1"}));
}

// The dialog comes up over the frame's window, not wherever the screen's centre is.
TEST_F(OrganizeLayouts, TheDialogComesUpOverTheFramesWindow) {
  w->Form().SetBounds(ScreenWorkArea().Left, ScreenWorkArea().Top, 360, 260);
  w->Form().Activate();
  QApplication::setActiveWindow(w->Form().Widget());
  w->Pump(10);
  Organize([&](TLayoutsDlg& d) {
    const QPoint centre = d.Widget()->frameGeometry().center();
    EXPECT_TRUE(w->Form().Widget()->frameGeometry().contains(centre))
        << centre.x() << "," << centre.y();
    ClickButton(d.CancelBtn);
  });
}
