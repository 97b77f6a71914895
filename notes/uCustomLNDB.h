#pragma once
// The one background worker that runs the long client-database work of the add-in, one named
// task at a time, and the database object the tasks work on. Concrete classes add the tasks and
// register themselves (RegisterLNDBClasses); gLNDB()/gLNDBT() are made from the last classes
// registered.
//
// A task wrapper follows one pattern:
//   if (!t->ExecuteLock(true)) return false;
//   try { fill parameters; if (t->ExecuteTask("Name", 2)) { read results; t->CheckTaskError(); } }
//   catch (...) { t->ExecuteUnlock(); throw; }
//   t->ExecuteUnlock();
//
// Wait modes of ExecuteTask: 1 returns false at once (the worker calls TaskDone on the main
// thread when the task has ended); 2 waits in 1 ms steps serving the main thread's synchronised
// calls; 3 and 0 block; any other does not wait.
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

#include "RtlStrings.h"
#include "RtlSyncObjs.h"
#include "RtlThread.h"
#include "RtlTypInfo.h"

namespace dozo {

class TCustomLNDB : public TObject {
  DOZO_CLASS(TCustomLNDB, TObject)
 public:
  TCustomLNDB() = default;
  ~TCustomLNDB() override = default;

  // Set by the worker's Terminate; a running task polls it and stops early. Only goes 0 -> 1.
  std::atomic<uint8_t> FTerminated{0};
  AnsiString FTracePrefix;  // the worker's thread id and a blank
  WideString FServer;       // "" = local
  WideString FDatabase;

  virtual void Reset();   // SetServerDB("", "")
  virtual void DBFree();  // base: Reset; subclasses close their database first
  void SetServerDB(const WideString& server, const WideString& database);
  // Servers are trimmed, lower-cased and "local" counts as ""; equal servers compare the trimmed,
  // lower-cased paths. (The argument order is the one every caller uses.)
  static bool ServerDBDiffers(const WideString& oldServer, const WideString& newServer,
                              const WideString& newDatabase, const WideString& oldDatabase);
  static void FreeGlobalDB();
};

class TCustomLNDBThread : public TObject, public TThread {
  DOZO_CLASS(TCustomLNDBThread, TObject)
 public:
  // Created suspended at the lowest priority; FDB is made from dbClass (null: DBClass()).
  // A concrete class starts the thread (Resume) at the end of its own constructor.
  explicit TCustomLNDBThread(TClassRef dbClass = nullptr);
  // Terminates, waits for the worker, then frees the database object. A subclass whose tasks
  // use its own members calls TerminateAndWait() in its destructor.
  ~TCustomLNDBThread() override;

  static TClassRef DBClass() { return TCustomLNDB::StaticClass(); }

  // Takes the parameter lock when the worker is idle; otherwise (showBusy) logs the busy line.
  bool ExecuteLock(bool showBusy);
  void ExecuteUnlock();
  bool ExecuteTask(const AnsiString& taskName, uint8_t mode);
  // True when the last task ended without error. A lost connection ("$1C77", "$1C63", "$0807"
  // in the message) shows the information box and gives false; any other error is raised again
  // as a new exception of the same class with the same message.
  bool CheckTaskError();
  // Stops the worker: the database object's flag, the thread's flag, and a wake-up.
  void Terminate();
  void TerminateAndWait();
  void SetServerDB(const WideString& server, const WideString& database);
  // " (" + server or "Local" + "/" + database + ")", for the busy line.
  virtual WideString Description();
  static void FreeGlobalThread();

  TCustomLNDB* DB() const { return FDB.get(); }
  // True once the worker has ended for good (terminated, or ended by a foreign exception).
  bool WorkerEnded() const { return FWorkerEnded.load(); }

  TEvent FStartEvent{true, false};
  TEvent FDoneEvent{true, true};
  TTryLock FTaskLock;
  TTryLock FParamLock;
  std::atomic<uint8_t> FMode{0};
  AnsiString FTaskName;
  WideString FErrorMessage;
  AnsiString FTracePrefix;
  AnsiString FErrorClass;             // class name of the last task's exception, or ""
  std::exception_ptr FErrorRecreated;  // a new exception of that class with only its message
  uint8_t FOpenForOtherTasks = 0;
  uint8_t FUseGlobalDB = 0;
  WideString FServer;
  WideString FDatabase;

 protected:
  void Execute() override;
  // Runs a task on the worker; false when the name is not a task of the class.
  virtual bool InternalExecute(const AnsiString& taskName);
  // On the main thread after a mode 1 task.
  virtual void TaskDone(const AnsiString& taskName);
  virtual void PrepareTask();

  std::unique_ptr<TCustomLNDB> FDB;

 private:
  void Busy(const char* where);
  std::mutex FInfoMutex;  // task name, server and database as the busy line reads them
  std::atomic<bool> FWorkerEnded{false};
};

// Hidden view names start with "(".
bool IsVisibleViewName(const WideString& name);

// Stores the classes gLNDB()/gLNDBT() are made from; the last call wins. The classes must
// derive from TCustomLNDB / TCustomLNDBThread (EInvalidOperation otherwise).
void RegisterLNDBClasses(TClassRef dbClass, TClassRef threadClass);
// The global instances, made on first use from the registered classes (main thread); null
// while no class is registered. The global worker takes its server and database from gLNDB()
// before each task and opens the database for a task name it does not know.
TCustomLNDB* gLNDB();
TCustomLNDBThread* gLNDBT();
// Frees the worker, then the database object.
void ShutdownCustomLNDB();

}  // namespace dozo
