// The add-in's own form in the stand-in client, driven as a user drives the client's windows:
// the embedded form follows its window's size, and after the user closed the add-in's window,
// the menu item and the script open it again.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QWidget>

#include "DSRudovidid.h"
#include "NotesClientWindow.h"
#include "NotesFixture.h"
#include "NotesHost.h"
#include "NotesTestWorld.h"
#include "uMainLNForm.h"

using namespace dozo;

namespace {

QWidget* TitledWindow(QWidget* host) {
  for (QWidget* w : host->findChildren<QWidget*>())
    if (w->windowTitle() == "DSRudovidid v 4") return w;
  return nullptr;
}

// The add-in's form: the titled window's child that is not the client's placeholder.
QWidget* EmbeddedForm(TNotesHost& host) {
  QWidget* titled = host.HostWindow() ? TitledWindow(host.HostWindow()) : nullptr;
  if (!titled) return nullptr;
  for (QWidget* w : titled->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!qobject_cast<QLabel*>(w)) return w;
  return nullptr;
}

class ClientRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    nsf::FixtureBuilder(dir_.Path()).Build(nsf::DemoWorldDescription(60));
    TNotesHostOptions options;
    options.programDir = dir_.Path();
    options.realForm = true;
    host_ = std::make_unique<TNotesHost>(options);
  }
  void TearDown() override {
    if (host_) host_->Unload();
    host_.reset();
  }
  // Waits (the form's window monitor ticks every 500 ms) until the form is shown.
  QWidget* ShownForm() {
    for (int i = 0; i < 40; ++i) {
      host_->ProcessEvents(50);
      if (QWidget* f = EmbeddedForm(*host_); f && f->isVisible()) return f;
    }
    return nullptr;
  }
  test::TTempDir dir_;
  std::unique_ptr<TNotesHost> host_;
};

}  // namespace

TEST_F(ClientRoads, TheEmbeddedFormFollowsItsWindowsSize) {
  host_->MenuCommand("sales.nsf", "By Region", {});
  QWidget* form = ShownForm();
  ASSERT_NE(form, nullptr);
  QWidget* window = host_->HostWindow();
  for (QSize size : {QSize(1000, 700), QSize(640, 480)}) {
    window->resize(size);
    host_->ProcessEvents(700);
    EXPECT_EQ(TitledWindow(window)->size(), size);
    EXPECT_EQ(form->size(), size);
  }
}

TEST_F(ClientRoads, AfterTheAddinsWindowIsClosedTheMenuItemAndTheScriptOpenItAgain) {
  TNotesClientWindow client(*host_);
  client.OpenDatabase("sales.nsf");
  client.OpenView("By Region");
  ASSERT_NE(client.AddinItem(), nullptr);
  client.AddinItem()->trigger();
  ASSERT_NE(ShownForm(), nullptr);
  for (QAction* item : {client.AddinItem(), client.ScriptItem()}) {
    // The user closes the add-in's window.
    ASSERT_TRUE(host_->HostWindow()->close());
    host_->ProcessEvents(50);
    item->trigger();
    QWidget* form = ShownForm();
    ASSERT_NE(form, nullptr) << item->text().toStdString();
    EXPECT_TRUE(host_->HostWindow()->isVisible());
    EXPECT_EQ(form->window(), host_->HostWindow());
  }
}
