// The host core on the demo world, headless: the menu item, a command from "By Region" with two
// selected documents, the host window it opens, and NotesIntegrate embedding the form there.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "DSRudovidid.h"
#include "NotesFixture.h"
#include "NotesClientWindow.h"
#include "NotesHost.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "uCommonLNDB.h"
#include "NotesTestWorld.h"
#include "uDSALNConsts.h"

using namespace dozo;

TEST(NotesHostTest, TheMenuRoadEmbedsTheFormInTheHostWindow) {
  test::TTempDir dir;
  nsf::FixtureBuilder(dir.Path()).Build(nsf::DemoWorldDescription(60));
  TNotesHostOptions options;
  options.programDir = dir.Path();
  options.moduleDir = "/opt/dozo/addin";
  TNotesHost host(options);

  EXPECT_EQ(host.AddMenuItem(), "Dostrel Verozavir 4.0");
  std::vector<NOTEID> docs = host.ViewDocuments("sales.nsf", "By Region");
  ASSERT_GE(docs.size(), 4u);
  const std::vector<NOTEID> two = {docs[1], docs[3]};
  TRecordingMainLNForm::Calls().clear();
  host.MenuCommand("sales.nsf", "By Region", two);

  // AddinInit returned before the host window called back.
  EXPECT_EQ(host.Executed(), (std::vector<WideString>{u"notes.exe /opt/dozo/addin/DSRudovidid4.nsf"}));
  ASSERT_NE(host.HostWindow(), nullptr);
  EXPECT_TRUE(TRecordingMainLNForm::Calls().empty());
  auto& selected = *DSA_LN_Consts().NotesDocumentCollection;
  ASSERT_EQ(selected.Count(), 2);
  EXPECT_EQ(selected.GetNoteID(0), two[0]);
  EXPECT_EQ(selected.GetNoteID(1), two[1]);
  ASSERT_EQ(host.MenuItemCalls().size(), 1u);
  EXPECT_EQ(host.MenuItemCalls()[0][1], 0u);
  EXPECT_EQ(host.MenuItemCalls()[0][2], 1u);

  host.ProcessEvents(50);
  EXPECT_EQ(host.IntegrateResult(), -1);
  EXPECT_EQ(TRecordingMainLNForm::Calls(),
            (std::vector<std::string>{"create child", "InitAddIn |sales.nsf|By Region||"}));
  QWidget* titled = nullptr;
  for (QWidget* w : host.HostWindow()->findChildren<QWidget*>())
    if (w->windowTitle() == "DSRudovidid v 4") titled = w;
  ASSERT_NE(titled, nullptr);
  QWidget* form = titled->findChild<QWidget*>("DSRudovididMainForm", Qt::FindDirectChildrenOnly);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  auto* placeholder = titled->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_FALSE(placeholder->isVisible());

  host.Unload();
  EXPECT_FALSE(DSALaunch().MainLNForm);
  EXPECT_EQ(TRecordingMainLNForm::Calls().back(), "free");
}

// The client's own window.
TEST(NotesClientWindowTest, TheWindowListsTheWorldAndItsItemsDriveTheAddin) {
  test::TTempDir dir;
  nsf::FixtureBuilder(dir.Path()).Build(nsf::DemoWorldDescription(60));
  TNotesHostOptions options;
  options.programDir = dir.Path();
  options.moduleDir = "/opt/dozo/addin";
  TNotesHost host(options);
  TRecordingMainLNForm::Calls().clear();
  {
    TNotesClientWindow window(host);
    const std::vector<std::string> dbs = TNotesClientWindow::WorldDatabases();
    EXPECT_NE(std::find(dbs.begin(), dbs.end(), "sales.nsf"), dbs.end());
    EXPECT_NE(std::find(dbs.begin(), dbs.end(), "names.nsf"), dbs.end());
    EXPECT_EQ(window.DatabaseList()->count(), int(dbs.size()));
    ASSERT_NE(window.AddinItem(), nullptr);
    EXPECT_EQ(window.AddinItem()->text().toStdString(), "Dostrel Verozavir 4.0");

    window.OpenDatabase("sales.nsf");
    std::vector<std::string> views;
    for (int i = 0; i < window.ViewList()->count(); ++i) views.push_back(window.ViewList()->item(i)->text().toStdString());
    EXPECT_NE(std::find(views.begin(), views.end(), "By Region"), views.end());
    EXPECT_NE(std::find(views.begin(), views.end(), "All"), views.end());

    window.OpenView("By Region");
    QTreeWidget* tree = window.ViewWindow();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    // Categories hold the documents and cannot be selected themselves.
    int documents = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* category = tree->topLevelItem(i);
      EXPECT_FALSE(category->flags() & Qt::ItemIsSelectable);
      EXPECT_FALSE(category->text(0).isEmpty());
      documents += category->childCount();
    }
    EXPECT_EQ(documents, 60);
    QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem* other = tree->topLevelItem(1)->child(0);
    first->setSelected(true);
    other->setSelected(true);
    tree->topLevelItem(0)->setSelected(true);
    const std::vector<NOTEID> selected = window.SelectedNotes();
    ASSERT_EQ(selected.size(), 2u);
    const std::vector<NOTEID> all = host.ViewDocuments("sales.nsf", "By Region");
    for (NOTEID id : selected) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end());

    // The add-in's item sends the menu command with the selection; the host window embeds the form.
    window.AddinItem()->trigger();
    EXPECT_EQ(DSA_LN_Consts().NotesDocumentCollection->Count(), 2);
    host.ProcessEvents(50);
    EXPECT_EQ(host.IntegrateResult(), -1);
    ASSERT_FALSE(TRecordingMainLNForm::Calls().empty());
    EXPECT_EQ(TRecordingMainLNForm::Calls().back(), "InitAddIn |sales.nsf|By Region||");

    // "Script" goes through LoadDSA4: the open form reloads the view.
    window.ScriptItem()->trigger();
    EXPECT_EQ(TRecordingMainLNForm::Calls().back(), "ReloadView |sales.nsf|By Region||");
    EXPECT_EQ(DSA_LN_Consts().NotesDocumentCollection->Count(), 2);

    // A link the add-in makes for a document shows that document's items.
    TCommonLNDB lndb;
    lndb.OpenDB(u"", u"sales.nsf");
    const AnsiString url = lndb.GenOpenLnDocCmd(NoteIDToText(selected[0]));
    ASSERT_EQ(url.rfind("Notes:///", 0), 0u) << url;
    const std::vector<std::string> items = TNotesClientWindow::NoteItemsOfLink(url);
    EXPECT_FALSE(items.empty());
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const std::string& l) { return l.rfind("Region: ", 0) == 0; }));
    // The add-in opens such a link through the shell: the client's window shows it.
    EXPECT_TRUE(Shell().OpenDocument(Utf8ToWide(url)));
    ASSERT_NE(window.LinkWindow(), nullptr);
    EXPECT_EQ(window.LinkWindow()->findChild<QListWidget*>("NoteItems")->count(), int(items.size()));
    EXPECT_TRUE(TNotesClientWindow::NoteItemsOfLink("Notes:///0123456789ABCDEF/0/00000000000000000000000000000000").empty());
    EXPECT_TRUE(TNotesClientWindow::NoteItemsOfLink("Notes:///garbage").empty());

    // Closing the window ends the embedding; quitting unloads the add-in.
    window.Quit();
    EXPECT_EQ(host.IntegrateResult(), -1);
    EXPECT_FALSE(DSALaunch().MainLNForm);
    EXPECT_EQ(TRecordingMainLNForm::Calls().back(), "free");
  }
}
