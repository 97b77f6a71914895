#include "uCustomLNDB.h"

#include <memory>

#include "RtlExceptions.h"
#include "RtlFormat.h"
#include "RtlStrUtils.h"
#include "qelLogger.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TCustomLNDB) {}
DOZO_CLASS_IMPL(TCustomLNDBThread) {}

namespace {

TClassRef gDBClass = nullptr;
TClassRef gThreadClass = nullptr;
std::unique_ptr<TCustomLNDB> gDB;
std::unique_ptr<TCustomLNDBThread> gThread;

WideString NormalServer(const WideString& server) {
  WideString s = WideLowerCase(Trim(server));
  return s == u"local" ? WideString() : s;
}

template <class T>
std::unique_ptr<T> CreateAs(TClassRef cls) {
  std::unique_ptr<TObject> obj(cls->Create());
  auto* typed = dynamic_cast<T*>(obj.get());
  if (!typed) throw EInvalidOperation("Class " + cls->ClassName() + " cannot be used here");
  obj.release();
  return std::unique_ptr<T>(typed);
}

}  // namespace

// ---- TCustomLNDB ---------------------------------------------------------------------------

void TCustomLNDB::Reset() { SetServerDB(u"", u""); }

void TCustomLNDB::DBFree() { Reset(); }

void TCustomLNDB::SetServerDB(const WideString& server, const WideString& database) {
  if (ServerDBDiffers(FServer, server, database, FDatabase)) {
    LogDebugFmt("TCustomLNDB.SetServerDB(%s, %s)", {WideToUtf8(server), WideToUtf8(database)});
    FServer = server;
    FDatabase = database;
  }
}

bool TCustomLNDB::ServerDBDiffers(const WideString& oldServer, const WideString& newServer,
                                  const WideString& newDatabase, const WideString& oldDatabase) {
  if (NormalServer(oldServer) != NormalServer(newServer)) return true;
  return WideLowerCase(Trim(oldDatabase)) != WideLowerCase(Trim(newDatabase));
}

void TCustomLNDB::FreeGlobalDB() {
  if (!gDB) return;
  LogBeginFmt("uCustomLNDB.gLNDB.Free(%s)", {gDB->ClassName()});
  std::string name = gDB->ClassName();
  gDB.reset();
  LogEndFmt("uCustomLNDB.gLNDB.Free(%s)", {name});
}

// ---- TCustomLNDBThread ---------------------------------------------------------------------

TCustomLNDBThread::TCustomLNDBThread(TClassRef dbClass) : TThread(/*createSuspended*/ true) {
  FDB = CreateAs<TCustomLNDB>(dbClass ? dbClass : DBClass());
  SetServerDB(u"", u"");
}

TCustomLNDBThread::~TCustomLNDBThread() { TerminateAndWait(); }

void TCustomLNDBThread::Terminate() {
  FDB->FTerminated.store(1);
  TThread::Terminate();
  FStartEvent.SetEvent();
}

void TCustomLNDBThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

void TCustomLNDBThread::SetServerDB(const WideString& server, const WideString& database) {
  std::lock_guard<std::mutex> lock(FInfoMutex);
  if (TCustomLNDB::ServerDBDiffers(FServer, server, database, FDatabase)) {
    LogDebugFmt("TCustomLNDBThread.SetServerDB(%s, %s)", {WideToUtf8(server), WideToUtf8(database)});
    FServer = server;
    FDatabase = database;
  }
}

WideString TCustomLNDBThread::Description() {
  std::lock_guard<std::mutex> lock(FInfoMutex);
  WideString server = Trim(FServer).empty() ? WideString(u"Local") : FServer;
  return u" (" + server + u"/" + FDatabase + u")";
}

void TCustomLNDBThread::Busy(const char* where) {
  AnsiString task;
  {
    std::lock_guard<std::mutex> lock(FInfoMutex);
    task = FTaskName;
  }
  TCoreCommonConsts::DebugTrace(Format("Lotus notes DB thread%s is busy. Current task: %s (%s)",
                                       {WideToUtf8(Description()), task, where}));
}

bool TCustomLNDBThread::ExecuteLock(bool showBusy) {
  bool free = false;
  if (Started() && !FWorkerEnded.load() && !Terminated() && FDoneEvent.WaitFor(2) == TWaitResult::wrSignaled &&
      FTaskLock.TryEnter()) {
    FTaskLock.Leave();
    free = true;
  }
  if (free && FParamLock.TryEnter()) {
    LogMessage("TCustomLNDBThread.ExecuteLock");
    return true;
  }
  if (showBusy) Busy("exec");
  return false;
}

void TCustomLNDBThread::ExecuteUnlock() {
  FParamLock.Leave();
  LogMessage("TCustomLNDBThread.ExecuteUnlock");
}

bool TCustomLNDBThread::ExecuteTask(const AnsiString& taskName, uint8_t mode) {
  LogBeginFmt("TCustomLNDBThread.ExecuteTask(%s, Mode=%d)", {taskName, static_cast<int>(mode)});
  // A worker that has ended would never answer: refuse instead of waiting forever.
  if (!Started() || FWorkerEnded.load() || Terminated() || HasFinished()) return false;
  if (!FTaskLock.TryEnter()) {
    Busy("task");
    return false;
  }
  FMode.store(mode);
  {
    std::lock_guard<std::mutex> lock(FInfoMutex);
    FTaskName = taskName;
  }
  FErrorClass.clear();
  FErrorMessage.clear();
  FErrorRecreated = nullptr;
  try {
    PrepareTask();
  } catch (...) {
    FTaskLock.Leave();
    throw;
  }
  FDoneEvent.ResetEvent();
  FStartEvent.SetEvent();
  if (mode == 1) return false;  // the worker releases the task lock after TaskDone
  if (mode == 2) {
    WaitForEventProcessing(FDoneEvent, [this] { return Terminated(); });
  } else if (mode == 3 || mode == 0) {
    FDoneEvent.WaitFor(INFINITE);
  }
  bool ended = FDoneEvent.IsSet() && !Terminated();
  FTaskLock.Leave();
  LogEndFmt("TCustomLNDBThread.ExecuteTask", {});
  return ended;
}

bool TCustomLNDBThread::CheckTaskError() {
  if (!FErrorRecreated) return true;
  for (const char16_t* code : {u"$1C77", u"$1C63", u"$0807"}) {
    if (FErrorMessage.find(code) != WideString::npos) {
      if (TCoreCommonConsts* c = gCCC())
        c->ShowMessageBox(u"Connection to the Server cannot be established. Please try again later.", 3);
      return false;
    }
  }
  std::rethrow_exception(FErrorRecreated);
}

bool TCustomLNDBThread::InternalExecute(const AnsiString& /*taskName*/) { return false; }

void TCustomLNDBThread::TaskDone(const AnsiString& /*taskName*/) {}

void TCustomLNDBThread::PrepareTask() {
  if (FUseGlobalDB) {
    if (TCustomLNDB* db = gLNDB()) SetServerDB(db->FServer, db->FDatabase);
  }
  WideString server, database;
  {
    std::lock_guard<std::mutex> lock(FInfoMutex);
    server = FServer;
    database = FDatabase;
  }
  FDB->SetServerDB(server, database);
}

void TCustomLNDBThread::Execute() {
  SetCurrentThreadPriorityLowest();
  FTracePrefix = std::to_string(CurrentThreadId()) + " ";
  FDB->FTracePrefix = FTracePrefix;
  LogMessage("TCustomLNDBThread.Execute - Resume");
  AnsiString task;
  try {
    for (;;) {
      if (Terminated()) {
        LogMessage("TCustomLNDBThread.Execute - Terminate");
        break;
      }
      FStartEvent.WaitFor(INFINITE);
      FStartEvent.ResetEvent();
      if (Terminated()) break;
      {
        std::lock_guard<std::mutex> lock(FInfoMutex);
        task = FTaskName;
      }
      LogBeginFmt("TCustomLNDBThread.InternalExecute(%s)", {task});
      try {
        InternalExecute(task);
      } catch (const Exception& e) {
        FErrorClass = e.ClassName();
        FErrorMessage = e.Message();
        FErrorRecreated = e.Recreate(e.Message());
      }
      LogEndFmt("TCustomLNDBThread.InternalExecute(%s)", {task});
      if (!Terminated() && FMode.load() == 1) {
        try {
          Synchronize([this, &task] { TaskDone(task); });
        } catch (...) {
          // What TaskDone raises is dropped: nobody waits for a mode 1 task.
        }
        FTaskLock.Leave();
      }
      FDoneEvent.SetEvent();
    }
  } catch (...) {
    // Anything but our own exceptions ends the worker; the requester of the task gets a clear
    // error instead of a result, and later requests are refused.
    std::string what = "unknown exception";
    try {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    FErrorClass = "EThread";
    FErrorMessage = Utf8ToWide("The client database worker ended in task " + task + ": " + what);
    FErrorRecreated = std::make_exception_ptr(EThread(FErrorMessage));
    FWorkerEnded.store(true);
  }
  FWorkerEnded.store(true);
  FDoneEvent.SetEvent();
  FDB->DBFree();
}

void TCustomLNDBThread::FreeGlobalThread() {
  if (!gThread) return;
  std::string name = gThread->ClassName();
  LogBeginFmt("uCustomLNDB.gLNDBT.Free(%s)", {name});
  gThread.reset();
  LogEndFmt("uCustomLNDB.gLNDBT.Free(%s)", {name});
}

// ---- globals -------------------------------------------------------------------------------

bool IsVisibleViewName(const WideString& name) { return name.empty() || name[0] != u'('; }

void RegisterLNDBClasses(TClassRef dbClass, TClassRef threadClass) {
  if (!dbClass || !dbClass->InheritsFrom(TCustomLNDB::StaticClass()))
    throw EInvalidOperation("The database class must derive from TCustomLNDB");
  if (!threadClass || !threadClass->InheritsFrom(TCustomLNDBThread::StaticClass()))
    throw EInvalidOperation("The worker class must derive from TCustomLNDBThread");
  gDBClass = dbClass;
  gThreadClass = threadClass;
}

TCustomLNDB* gLNDB() {
  if (!gDB && gDBClass) {
    LogBeginFmt("uCustomLNDB.gLNDB(%s)", {gDBClass->ClassName()});
    gDB = CreateAs<TCustomLNDB>(gDBClass);
    LogEndFmt("uCustomLNDB.gLNDB(%s)", {gDBClass->ClassName()});
  }
  return gDB.get();
}

TCustomLNDBThread* gLNDBT() {
  if (!gThread && gThreadClass) {
    LogBeginFmt("uCustomLNDB.gLNDBT(%s)", {gThreadClass->ClassName()});
    gThread = CreateAs<TCustomLNDBThread>(gThreadClass);
    gThread->FUseGlobalDB = 1;
    gThread->FOpenForOtherTasks = 1;
    LogEndFmt("uCustomLNDB.gLNDBT(%s)", {gThreadClass->ClassName()});
  }
  return gThread.get();
}

void ShutdownCustomLNDB() {
  TCustomLNDBThread::FreeGlobalThread();
  TCustomLNDB::FreeGlobalDB();
}

}  // namespace dozo
