// The merge thread and its base: the done callback runs on the main thread, where the creator
// reads the results of a thread that freed itself.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DatafileStartup.h"
#include "NotesFileFixtures.h"
#include "SRF_Writer.h"
#include "uDSAMailMerge.h"
#include "uDSAUtil.h"

namespace dozo {
namespace {

class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    StartupDatafileLibrary();
    SetMainThread();
  }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

struct DoneSeen {
  bool called = false;
  bool onMain = false;
  bool succeeded = true;
  AnsiString message;
  int value = 0;
};

// Runs the main thread's synchronised calls until the flag is set (or a few seconds passed).
void PumpUntil(const bool& flag) {
  for (int i = 0; i < 5000 && !flag; ++i) CheckSynchronize(1);
}

class TValueThread : public TobMailThread {
 public:
  TValueThread() { FreeOnTerminate = true; }
  ~TValueThread() override { TerminateAndWait(); }
  int Value = 0;

 protected:
  void Execute() override { Value = 42; }
};

TEST(MailThread, OnDoneSeesTheResultOnTheMainThread) {
  DoneSeen seen;
  auto* t = new TValueThread();
  t->OnDone = [&](TobMailThread& sender) {
    seen.called = true;
    seen.onMain = IsMainThread();
    seen.value = static_cast<TValueThread&>(sender).Value;
  };
  t->Resume();
  PumpUntil(seen.called);
  EXPECT_TRUE(seen.called);
  EXPECT_TRUE(seen.onMain);
  EXPECT_EQ(seen.value, 42);
}

TEST(MailThread, FreeOnTheMainThreadRunsOnDoneDirectly) {
  DoneSeen seen;
  auto* t = new TValueThread();
  t->FreeOnTerminate = false;
  t->OnDone = [&](TobMailThread&) {
    seen.called = true;
    seen.onMain = IsMainThread();
  };
  t->Free();
  EXPECT_TRUE(seen.called);
  EXPECT_TRUE(seen.onMain);
}

TEST(MailMergeThread, AFailingMergeReportsItsMessage) {
  TTestFolder folder;
  DoneSeen seen;
  auto* t = new TobMailMergeThread();
  EXPECT_FALSE(t->Succeeded);
  t->BaseFile = folder.File("missing.dozo");
  t->DeltaFile = folder.File("missing-delta.dozo");
  t->OutputFile = folder.File("out.dozo");
  t->OnDone = [&](TobMailThread& sender) {
    auto& m = static_cast<TobMailMergeThread&>(sender);
    seen.called = true;
    seen.onMain = IsMainThread();
    seen.succeeded = m.Succeeded;
    seen.message = m.ErrorMessage;
  };
  t->Resume();
  PumpUntil(seen.called);
  EXPECT_TRUE(seen.called);
  EXPECT_TRUE(seen.onMain);
  EXPECT_FALSE(seen.succeeded);
  EXPECT_NE(seen.message.find("missing-delta.dozo"), AnsiString::npos) << seen.message;
}

TEST(MailMergeThread, ASuccessfulMergeWritesTheOutput) {
  TTestFolder folder;
  auto write = [](const std::string& path, int32_t value) {
    WriteDozoFile(path, [value](TDozoWriter& w) {
      w.AddFieldDef("V", dzInteger)->SetHasLinks(true);
      w.WriteHeader();
      const AnsiString key = "K" + std::to_string(value);
      w.AddInteger(value, &key);
      w.PostRecord();
    });
  };
  write(folder.File("base.dozo"), 1);
  write(folder.File("delta.dozo"), 2);
  DoneSeen seen;
  auto* t = new TobMailMergeThread();
  t->BaseFile = folder.File("base.dozo");
  t->DeltaFile = folder.File("delta.dozo");
  t->OutputFile = folder.File("out.dozo");
  t->OnDone = [&](TobMailThread& sender) {
    seen.called = true;
    seen.succeeded = static_cast<TobMailMergeThread&>(sender).Succeeded;
  };
  t->Resume();
  PumpUntil(seen.called);
  EXPECT_TRUE(seen.succeeded);
  EXPECT_EQ(ReadDozoRows(folder.File("out.dozo")), (std::vector<std::vector<AnsiString>>{{"2"}, {"1"}}));
}

}  // namespace
}  // namespace dozo
