#pragma once
// What the dialog tests stand on: a client world made from a description, the services that
// record message boxes and standard dialogs, and a way to act inside a modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "UiControls.h"

namespace dozo::test {

class TAddinDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the world (program folder, data and server folders) and makes it current.
  void MakeWorld(const nlohmann::ordered_json& description);
  // The same, with the whole add-in started over it (StartupDSAddin) from the launch state of a
  // fresh start (ResetLaunchState).
  void MakeAddinWorld(const nlohmann::ordered_json& description);
  std::shared_ptr<TRecordingDialogService> dialogs;
  std::unique_ptr<TNotesTestWorld> world;
  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const;
  // The names in the private temp folder this process made (they carry its id); TearDown
  // fails a test after which, once the library ended, one is there that was not before.
  static std::vector<std::string> OwnTempEntries();
  std::vector<std::string> tempBefore;
};

// Runs fn from the event loop once the next modal loop runs.
inline void Later(std::function<void()> fn, int ms = 0) { QTimer::singleShot(ms, qApp, std::move(fn)); }

// The modal dialog now showing, as T (nullptr when it is not one).
template <class T>
T* ActiveModal() {
  return dynamic_cast<T*>(TWinControl::FromWidget(QApplication::activeModalWidget()));
}

// Runs body inside the next modal dialog of class T once it shows (asked every few
// milliseconds, since work before the modal loop may run the event loop); a dialog that never
// shows fails the test after five seconds.
template <class T>
void OnModal(std::function<void(T&)> body, int triesLeft = 500) {
  Later([body = std::move(body), triesLeft]() mutable {
    if (T* dlg = ActiveModal<T>()) {
      body(*dlg);
    } else if (triesLeft > 0) {
      OnModal<T>(std::move(body), triesLeft - 1);
    } else {
      ADD_FAILURE() << "no modal dialog showed";
    }
  }, triesLeft == 500 ? 0 : 10);
}

}  // namespace dozo::test
