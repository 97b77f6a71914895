#pragma once

// Shared set-up of the network tests: no proxy from the environment, a dialog service that records
// (and answers) instead of showing, and on request a scratch folder removed after each test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "NetHttp.h"
#include "NetTestServer.h"
#include "RtlServices.h"

namespace dozo::testnet {

// The whole content of a stream as bytes; "<none>" for no stream.
inline std::string Bytes(const TMemoryStream* s) {
  if (!s) return "<none>";
  return std::string(static_cast<const char*>(s->Memory()), static_cast<size_t>(const_cast<TMemoryStream*>(s)->Size()));
}
inline std::string Text(TMemoryStream& s) { return Bytes(&s); }

class FrameNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupNet();
    saved = NetSettings();
    TNetSettings s;
    s.UseEnvironmentProxy = false;
    SetNetSettings(s);
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override {
    SetNetSettings(saved);
    SetDialogs(nullptr);
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  // A fresh scratch folder for this process, named by tag so parallel test binaries never meet.
  void MakeRoot(const std::string& tag) {
    root = std::filesystem::temp_directory_path() / ("dozo-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (root / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TNetSettings saved;
  std::shared_ptr<TRecordingDialogService> dialogs;
  std::filesystem::path root;
};

}  // namespace dozo::testnet
