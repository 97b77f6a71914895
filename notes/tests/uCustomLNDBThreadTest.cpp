#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "Util_LnApiErr.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "uCoreCommonConsts.h"
#include "uCustomLNDB.h"

using namespace dozo;

namespace {

class TTestDB : public TCustomLNDB {
  DOZO_CLASS(TTestDB, TCustomLNDB)
 public:
  std::atomic<int> freed{0};
  void DBFree() override {
    ++freed;
    TCustomLNDB::DBFree();
  }
};
DOZO_CLASS_IMPL(TTestDB) {}

class TTestThread : public TCustomLNDBThread {
  DOZO_CLASS(TTestThread, TCustomLNDBThread)
 public:
  TTestThread() : TCustomLNDBThread(TTestDB::StaticClass()) { Resume(); }
  ~TTestThread() override { TerminateAndWait(); }
  TTestDB* TestDB() const { return static_cast<TTestDB*>(DB()); }

  // parameters and results
  int In = 0;
  int Out = 0;
  WideString SeenServer, SeenDatabase;
  // the "Block" task holds until the gate opens or the worker is terminated
  TEvent Gate{true, true};
  TEvent Entered{true, false};
  // written on the main thread only
  std::vector<int> progress;
  AnsiString doneTask;
  std::thread::id doneOn;
  bool throwInDone = false;

 protected:
  bool InternalExecute(const AnsiString& task) override {
    SeenServer = DB()->FServer;
    SeenDatabase = DB()->FDatabase;
    if (task == "Double") Out = In * 2;
    else if (task == "Block") {
      Entered.SetEvent();
      while (Gate.WaitFor(1) != TWaitResult::wrSignaled)
        if (DB()->FTerminated.load()) return true;
    } else if (task == "Progress") {
      for (int i = 0; i < 3; ++i) Synchronize([this, i] { progress.push_back(i); });
    } else if (task == "Raise") {
      throw ELotusNotes(0x103, u"Error $0103: The database is not open");
    } else if (task == "Cancel") {
      throw ELnUserCancel(-1, u"Cancelled by the user");
    } else if (task == "Lost") {
      throw ELotusNotes(0x807, u"Error $0807: Server not responding");
    } else if (task == "Foreign") {
      throw std::runtime_error("boom");
    } else if (task == "NotAnException") {
      throw 42;
    } else {
      return false;
    }
    return true;
  }
  void TaskDone(const AnsiString& task) override {
    doneTask = task;
    doneOn = std::this_thread::get_id();
    if (throwInDone) throw EAbort("ignored");
  }
};
DOZO_CLASS_IMPL(TTestThread) {}

class TLines : public IDebugOutput {
 public:
  void Output(const AnsiString& line) override {
    std::lock_guard<std::mutex> lock(m_);
    lines_.push_back(line);
  }
  bool Contains(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_);
    for (const auto& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex m_;
  std::vector<AnsiString> lines_;
};

class CustomLNDB : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    RegisterCoreCommonConstsClass("TCoreCommonConsts", [] { return std::make_unique<TCoreCommonConsts>(); });
    gCCC()->FTraceOn = 1;
    lines = std::make_shared<TLines>();
    SetDebugOutput(lines);
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override {
    ShutdownCustomLNDB();
    SetDebugOutput(nullptr);
    SetDialogs(nullptr);
    ShutdownCoreCommonConsts();
  }
  // Runs a task the way every task wrapper does.
  static bool Run(TTestThread& t, const char* task, uint8_t mode) {
    if (!t.ExecuteLock(true)) return false;
    bool ok = false;
    try {
      ok = t.ExecuteTask(task, mode) && t.CheckTaskError();
    } catch (...) {
      t.ExecuteUnlock();
      throw;
    }
    t.ExecuteUnlock();
    return ok;
  }
  // Serves synchronised calls until the condition holds.
  template <class F>
  static void PumpUntil(F done) {
    while (!done()) CheckSynchronize(1);
  }
  std::shared_ptr<TLines> lines;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

}  // namespace

TEST_F(CustomLNDB, GlobalsAreNoneUntilClassesAreRegisteredThenTheLastRegistrationWins) {
  EXPECT_EQ(gLNDBT(), nullptr);
  EXPECT_EQ(gLNDB(), nullptr);
  EXPECT_THROW(RegisterLNDBClasses(TTestThread::StaticClass(), TTestThread::StaticClass()), EInvalidOperation);
  RegisterLNDBClasses(TCustomLNDB::StaticClass(), TCustomLNDBThread::StaticClass());
  RegisterLNDBClasses(TTestDB::StaticClass(), TTestThread::StaticClass());
  ASSERT_NE(gLNDB(), nullptr);
  EXPECT_EQ(gLNDB()->ClassName(), "TTestDB");
  TCustomLNDBThread* t = gLNDBT();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ClassName(), "TTestThread");
  EXPECT_EQ(t, gLNDBT());
  EXPECT_TRUE(t->FUseGlobalDB);
  EXPECT_TRUE(t->FOpenForOtherTasks);
}

TEST_F(CustomLNDB, GlobalWorkerTakesServerAndDatabaseFromTheGlobalDatabaseObject) {
  RegisterLNDBClasses(TTestDB::StaticClass(), TTestThread::StaticClass());
  gLNDB()->SetServerDB(u"Srv/Org", u"sales.nsf");
  auto* t = static_cast<TTestThread*>(gLNDBT());
  t->In = 1;
  ASSERT_TRUE(Run(*t, "Double", 3));
  EXPECT_EQ(t->SeenServer, u"Srv/Org");
  EXPECT_EQ(t->SeenDatabase, u"sales.nsf");
  EXPECT_EQ(t->Description(), u" (Srv/Org/sales.nsf)");
}

TEST_F(CustomLNDB, TasksRunAndReturnTheirResultsInTheWaitingModes) {
  TTestThread t;
  for (uint8_t mode : {2, 3, 0, 2}) {
    t.In = mode + 10;
    ASSERT_TRUE(Run(t, "Double", mode)) << int(mode);
    EXPECT_EQ(t.Out, 2 * (mode + 10));
    EXPECT_TRUE(t.FDoneEvent.IsSet());
    EXPECT_FALSE(t.FTaskLock.IsHeld());
  }
  EXPECT_TRUE(Run(t, "NoSuchTask", 2));  // the base knows no task and raises nothing
}

TEST_F(CustomLNDB, ModesZeroAndThreeWaitForTheTaskAndOtherModesDoNot) {
  TTestThread t;
  struct Case {
    uint8_t mode;
    bool waited;
  } cases[] = {{0, true}, {3, true}, {7, false}};
  for (const Case& c : cases) {
    t.Gate.ResetEvent();
    t.Entered.ResetEvent();
    // A waiting request only returns once the task is let go; the other one returns before.
    std::thread opener([&] {
      t.Entered.WaitFor();
      if (c.waited) t.Gate.SetEvent();
    });
    ASSERT_TRUE(t.ExecuteLock(true));
    EXPECT_EQ(t.ExecuteTask("Block", c.mode), c.waited) << int(c.mode);
    t.ExecuteUnlock();
    opener.join();
    t.Gate.SetEvent();
    t.FDoneEvent.WaitFor();
  }
}

TEST_F(CustomLNDB, ModeOneReturnsAtOnceAndTaskDoneRunsOnTheMainThread) {
  TTestThread t;
  t.SetServerDB(u"", u"names.nsf");
  t.Gate.ResetEvent();
  ASSERT_TRUE(t.ExecuteLock(true));
  EXPECT_FALSE(t.ExecuteTask("Block", 1));
  t.ExecuteUnlock();
  t.Entered.WaitFor();
  // While it runs, a second request is refused with the busy line.
  EXPECT_FALSE(t.ExecuteLock(true));
  EXPECT_TRUE(lines->Contains("Lotus notes DB thread (Local/names.nsf) is busy. Current task: Block (exec)"));
  EXPECT_FALSE(t.ExecuteTask("Double", 3));
  EXPECT_TRUE(lines->Contains("Lotus notes DB thread (Local/names.nsf) is busy. Current task: Block (task)"));
  t.Gate.SetEvent();
  PumpUntil([&] { return !t.doneTask.empty(); });
  EXPECT_EQ(t.doneTask, "Block");
  EXPECT_EQ(t.doneOn, std::this_thread::get_id());
  t.FDoneEvent.WaitFor();
  t.In = 4;
  EXPECT_TRUE(Run(t, "Double", 2));
  EXPECT_EQ(t.Out, 8);
}

TEST_F(CustomLNDB, RequestFromAnotherThreadIsRefusedWhileATaskRuns) {
  TTestThread t;
  t.Gate.ResetEvent();
  ASSERT_TRUE(t.ExecuteLock(true));
  EXPECT_FALSE(t.ExecuteTask("Block", 1));
  t.ExecuteUnlock();
  bool other = true;
  std::thread([&] { other = t.ExecuteTask("Double", 3); }).join();
  EXPECT_FALSE(other);
  t.Gate.SetEvent();
  PumpUntil([&] { return !t.doneTask.empty(); });
}

TEST_F(CustomLNDB, ExceptionInTaskDoneIsSwallowed) {
  TTestThread t;
  t.throwInDone = true;
  ASSERT_TRUE(t.ExecuteLock(false));
  EXPECT_FALSE(t.ExecuteTask("Double", 1));
  t.ExecuteUnlock();
  PumpUntil([&] { return !t.doneTask.empty(); });
  t.FDoneEvent.WaitFor();
  EXPECT_TRUE(Run(t, "Double", 2));
}

TEST_F(CustomLNDB, ModeTwoServesSynchronisedProgressCallsWhileItWaits) {
  TTestThread t;
  ASSERT_TRUE(Run(t, "Progress", 2));
  EXPECT_EQ(t.progress, (std::vector<int>{0, 1, 2}));
}

TEST_F(CustomLNDB, TaskErrorComesBackAsTheSameClassAndMessageWithCodeZero) {
  TTestThread t;
  try {
    Run(t, "Raise", 2);
    FAIL() << "no exception";
  } catch (const ELotusNotes& e) {
    EXPECT_STREQ(e.ClassName(), "ELotusNotes");
    EXPECT_EQ(e.Message(), u"Error $0103: The database is not open");
    EXPECT_EQ(e.Code(), 0);
  }
  EXPECT_EQ(t.FErrorClass, "ELotusNotes");
  try {
    Run(t, "Cancel", 3);
    FAIL() << "no exception";
  } catch (const ELnUserCancel& e) {
    EXPECT_EQ(e.Message(), u"Cancelled by the user");
    EXPECT_EQ(e.Code(), 0);
  }
  t.In = 5;
  EXPECT_TRUE(Run(t, "Double", 3));  // the error is cleared by the next task
  EXPECT_TRUE(t.CheckTaskError());
}

TEST_F(CustomLNDB, LostConnectionShowsTheInformationBoxInsteadOfRaising) {
  TTestThread t;
  EXPECT_FALSE(Run(t, "Lost", 3));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Connection to the Server cannot be established. Please try again later.");
  EXPECT_TRUE(dialogs->shown[0].flags & mb::IconInformation);
}

TEST_F(CustomLNDB, ForeignThrowEndsTheWorkerCleanlyWithAClearError) {
  for (const char* task : {"Foreign", "NotAnException"}) {
    TTestThread t;
    try {
      Run(t, task, 2);
      FAIL() << "no exception";
    } catch (const EThread& e) {
      EXPECT_NE(std::string(e.what()).find(task), std::string::npos) << e.what();
    }
    EXPECT_TRUE(t.FDoneEvent.IsSet());
    t.WaitFor();
    EXPECT_TRUE(t.WorkerEnded());
    EXPECT_GE(t.TestDB()->freed.load(), 1);
    EXPECT_FALSE(t.ExecuteLock(false));
    EXPECT_FALSE(t.ExecuteTask("Double", 3));  // refused instead of waiting for nobody
  }
}

TEST_F(CustomLNDB, TerminateEndsAModeTwoWait) {
  TTestThread t;
  t.Gate.ResetEvent();
  std::thread stopper([&] {
    t.Entered.WaitFor();
    t.Terminate();
  });
  ASSERT_TRUE(t.ExecuteLock(true));
  EXPECT_FALSE(t.ExecuteTask("Block", 2));
  t.ExecuteUnlock();
  stopper.join();
  EXPECT_TRUE(t.DB()->FTerminated.load());
  t.WaitFor();
  EXPECT_GE(t.TestDB()->freed.load(), 1);
  EXPECT_FALSE(t.ExecuteLock(false));
}

TEST_F(CustomLNDB, AThreadNeverStartedRefusesTasksAndIsFreedAtOnce) {
  auto t = std::make_unique<TCustomLNDBThread>();
  EXPECT_FALSE(t->ExecuteLock(false));
  EXPECT_FALSE(t->ExecuteTask("Anything", 3));
  t.reset();
}

TEST(CustomLNDBStatic, ServerDBDiffers) {
  struct Case {
    const char16_t *oldServer, *newServer, *newDb, *oldDb;
    bool differs;
  } cases[] = {
      {u"", u"", u"a.nsf", u"a.nsf", false},
      {u"Local", u"", u"a.nsf", u"a.nsf", false},
      {u" LOCAL\t", u"", u"a.nsf", u"a.nsf", false},
      {u"Srv/Org", u"srv/org", u"Mail\\A.NSF", u"mail\\a.nsf", false},
      {u"\x01Srv ", u"Srv", u" a.nsf\n", u"a.nsf", false},
      {u"Srv", u"Other", u"a.nsf", u"a.nsf", true},
      {u"Srv", u"", u"a.nsf", u"a.nsf", true},
      {u"", u"", u"a.nsf", u"b.nsf", true},
      {u"Local Server", u"", u"a.nsf", u"a.nsf", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TCustomLNDB::ServerDBDiffers(c.oldServer, c.newServer, c.newDb, c.oldDb), c.differs)
        << WideToUtf8(c.oldServer) << " / " << WideToUtf8(c.newServer);
}

TEST(CustomLNDBStatic, SetServerDBKeepsTheOldSpellingWhenOnlyCaseDiffers) {
  TCustomLNDB db;
  db.SetServerDB(u"Srv/Org", u"Sales.nsf");
  db.SetServerDB(u"srv/org", u"sales.nsf");
  EXPECT_EQ(db.FServer, u"Srv/Org");
  EXPECT_EQ(db.FDatabase, u"Sales.nsf");
  db.DBFree();
  EXPECT_EQ(db.FServer, u"");
  EXPECT_EQ(db.FDatabase, u"");
}

TEST(CustomLNDBStatic, IsVisibleViewName) {
  EXPECT_TRUE(IsVisibleViewName(u"By Region"));
  EXPECT_FALSE(IsVisibleViewName(u"(Lookup)"));
  EXPECT_TRUE(IsVisibleViewName(u" (x)"));
  EXPECT_TRUE(IsVisibleViewName(u""));
}

namespace {

// A concrete worker starts the client runtime on its thread around the loop and opens a
// database in a task.
class TNotesWorker : public TCustomLNDBThread {
 public:
  TNotesWorker() { Resume(); }
  ~TNotesWorker() override { TerminateAndWait(); }
  int Level = -1;

 protected:
  void Execute() override {
    InitNotesThread();
    TCustomLNDBThread::Execute();
    TermNotesThread();
  }
  bool InternalExecute(const AnsiString& task) override {
    if (task != "Access") return false;
    DBHANDLE db = 0;
    CheckNotesStatus(NSFDbOpen(WideToUtf8(NetPath(DB()->FServer, DB()->FDatabase)).c_str(), &db));
    uint16_t level = 0, flags = 0;
    STATUS s = NSFDbAccessGet(db, &level, &flags);
    NSFDbClose(db);
    CheckNotesStatus(s);
    Level = level;
    return true;
  }
};

}  // namespace

TEST_F(CustomLNDB, WorkerRunsClientCallsAndHandsTheirErrorsBack) {
  test::TNotesTestWorld world(nlohmann::ordered_json{
      {"databases", nlohmann::ordered_json::array({{{"path", "w.nsf"}}})}});
  InitNotes();
  TNotesWorker t;
  t.SetServerDB(u"", u"w.nsf");
  ASSERT_TRUE(t.ExecuteLock(true));
  EXPECT_TRUE(t.ExecuteTask("Access", 2) && t.CheckTaskError());
  t.ExecuteUnlock();
  EXPECT_EQ(t.Level, 6);  // the local user manages a database without access list
  t.SetServerDB(u"", u"missing.nsf");
  ASSERT_TRUE(t.ExecuteLock(true));
  EXPECT_TRUE(t.ExecuteTask("Access", 2));
  EXPECT_THROW(t.CheckTaskError(), ELotusNotes);
  t.ExecuteUnlock();
}
