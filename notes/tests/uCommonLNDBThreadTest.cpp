// The concrete worker: its tasks run the database object's operations on the worker thread in
// the waiting modes, and a task it does not know opens the database for a subclass.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "NotesFileFixtures.h"
#include "NotesServicesTest.h"
#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "uCommonLNDB.h"
#include "uCoreNotesConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

// A later unit's worker: it runs its own task on the database the base opened for it.
class TLaterThread : public TCommonLNDBThread {
  DOZO_CLASS(TLaterThread, TCommonLNDBThread)
 public:
  TLaterThread() : TCommonLNDBThread(nullptr, false) { Resume(); }
  ~TLaterThread() override { TerminateAndWait(); }
  bool OpenSeen = false;

 protected:
  bool InternalExecute(const AnsiString& task) override {
    if (TCommonLNDBThread::InternalExecute(task)) return true;
    if (task != "Later") return false;
    OpenSeen = CommonDB()->DBIsOpen();
    return true;
  }
};
DOZO_CLASS_IMPL(TLaterThread) {}

class CommonLNDBThread : public test::TCommonLNDBServicesTest {
 protected:
  // Runs a cache task the way a task wrapper does.
  static bool Run(TCommonLNDBThread& t, const char* task) {
    if (!t.ExecuteLock(true)) return false;
    bool ok = false;
    try {
      ok = t.ExecuteTask(task, 2) && t.CheckTaskError();
    } catch (...) {
      t.ExecuteUnlock();
      throw;
    }
    t.ExecuteUnlock();
    return ok;
  }
  test::TNotesTestWorld world{json{{"user", "Ann Lee/Acme"},
                                   {"databases", json::array({{{"path", "cache.nsf"}}})}}};
  test::TTempDir tmp;
};

}  // namespace

TEST_F(CommonLNDBThread, OpenAndTestThroughTheWorker) {
  InitNotes();
  TCommonLNDBThread t;
  t.SetServerDB(u"", u"cache.nsf");
  EXPECT_FALSE(t.DBIsOpen(2));
  t.DBOpen(2);
  EXPECT_TRUE(t.DBIsOpen(2));
  EXPECT_TRUE(t.DBIsOpen(3));
  // Mode 1 delivers no answer.
  EXPECT_FALSE(t.DBIsOpen(1));
  while (!t.ExecuteLock(false)) CheckSynchronize(1);
  t.ExecuteUnlock();
  t.SetServerDB(u"", u"missing.nsf");
  EXPECT_THROW(t.DBOpen(2), ELotusNotes);
  EXPECT_FALSE(t.DBIsOpen(2));
}

TEST_F(CommonLNDBThread, CacheTasksStoreExtractAndReplace) {
  InitNotes();
  const std::string file = tmp.Path() + "/cached.dozo", out = tmp.Path() + "/out.dozo";
  std::ofstream(file, std::ios::binary) << "one";
  TCommonLNDBThread t;
  t.SetServerDB(u"", u"cache.nsf");
  t.FFileName = file;
  ASSERT_TRUE(Run(t, "DBCache_SaveAttachment"));
  const AnsiString id = t.FResultNoteID;
  ASSERT_EQ(id.size(), 8u);

  t.FNoteID = id;
  t.FFileName = tmp.Path() + "/CACHED.DOZO";
  ASSERT_TRUE(Run(t, "DBCache_ExtractAttachment"));
  EXPECT_TRUE(t.FResult);
  EXPECT_EQ(ReadTextFile(tmp.Path() + "/CACHED.DOZO"), "one");

  std::ofstream(file, std::ios::binary | std::ios::trunc) << "two";
  t.FFileName = file;
  t.FNoteID = id;
  ASSERT_TRUE(Run(t, "DBCache_ReplaceAttachment"));
  EXPECT_EQ(t.FResultNoteID, id);

  // The same document, read directly on the main thread.
  TCommonLNDB direct;
  direct.OpenDB(u"", u"cache.nsf");
  EXPECT_TRUE(direct.DBCache_ExtractAttachment(id, file));
  EXPECT_EQ(ReadTextFile(file), "two");

  t.FNoteID = "not-hex";
  EXPECT_THROW(Run(t, "DBCache_ExtractAttachment"), ELotusNotes);
}

TEST_F(CommonLNDBThread, UnknownTaskOnTheGlobalWorkerOpensTheDatabaseAndIsNotRun) {
  InitNotes();
  StartupCommonLNDB();
  RegisterLNDBClasses(TCommonLNDB::StaticClass(), TLaterThread::StaticClass());
  gLNDB()->SetServerDB(u"", u"cache.nsf");
  auto* t = dynamic_cast<TLaterThread*>(gLNDBT());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Run(*t, "Later"));
  EXPECT_TRUE(t->OpenSeen);
  EXPECT_TRUE(Run(*t, "Nobody"));  // not an error: only nothing ran
  EXPECT_TRUE(t->CommonDB()->DBIsOpen());
}
