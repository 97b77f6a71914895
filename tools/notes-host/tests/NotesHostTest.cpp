// The host core on the demo world, headless: the menu item, a command from "By Region" with two
// selected documents, the host window it opens, and NotesIntegrate embedding the form there.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <filesystem>

#include "DSRudovidid.h"
#include "NotesFixture.h"
#include "NotesHost.h"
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
