#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RtlExceptions.h"
#include "RtlFileReplace.h"
#include "RtlStrings.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::string Folder() {
  std::string f = ::testing::TempDir() + "replace-" + std::to_string(::getpid());
  fs::remove_all(f);
  fs::create_directories(f);
  return f;
}

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Entries(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

pid_t DeadProcess() {
  pid_t p = ::fork();
  if (p == 0) ::_exit(0);
  ::waitpid(p, nullptr, 0);
  return p;
}

}  // namespace

TEST(ReplacingFile, NewContentReplacesTheWholeFileAndKeepsItsMode) {
  const std::string folder = Folder();
  const std::string target = folder + "/settings.ias";
  ReplaceFileContents(target, "first version, rather long");
  EXPECT_EQ(ReadAll(target), "first version, rather long");
  ::chmod(target.c_str(), 0640);
  ReplaceFileContents(target, "second");
  EXPECT_EQ(ReadAll(target), "second");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(folder), 1u);
  fs::remove_all(folder);
}

TEST(ReplacingFile, AnUncommittedWriteLeavesTheTargetAndNoTemporary) {
  const std::string folder = Folder();
  const std::string target = folder + "/data.xml";
  ReplaceFileContents(target, "old");
  {
    TReplacingFile f(target);
    f.Stream().WriteBuffer("new and half", 12);
    EXPECT_EQ(f.TempName().rfind(folder + "/" + ReplacingTempPrefix(target), 0), 0u);
    EXPECT_EQ(Entries(folder), 2u);
  }
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(Entries(folder), 1u);
  try {
    ReplaceFileContents(folder + "/missing/x.xml", "x");
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(u"missing/x.xml\""), WideString::npos);
  }
  fs::remove_all(folder);
}

TEST(ReplacingFile, AWriteSweepsTemporariesOfItsTargetLeftByDeadProcessesOnly) {
  const std::string folder = Folder();
  const std::string target = folder + "/view.dozo";
  const std::string prefix = folder + "/" + ReplacingTempPrefix(target);
  const std::string gone = prefix + "~P" + std::to_string(DeadProcess()) + "~0001.tmp";
  pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string running = prefix + "~P" + std::to_string(live) + "~0002.tmp";
  const std::string other = folder + "/.other.dozo.~P" + std::to_string(DeadProcess()) + "~0003.tmp";
  for (const std::string& f : {gone, running, other}) std::ofstream(f) << "partial";
  ReplaceFileContents(target, "complete");
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(SweepReplacingTemps(target), 1u);  // its owner is gone now
  fs::remove_all(folder);
}
