// The database object over a database component and its worker: one open per database, a reopen
// on another one, and one close whether it is freed or destroyed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "NotesServicesTest.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "uCommonNotesDB.h"
#include "uCoreNotesConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

class CommonNotesDB : public test::TCommonLNDBServicesTest {
 protected:
  void SetUp() override {
    TCommonLNDBServicesTest::SetUp();
    InitNotes();
  }
  uint64_t Opens() const { return NotesWorld::DbOpenCount() - opens0; }
  uint64_t Closes() const { return NotesWorld::DbCloseCount() - closes0; }

  test::TNotesTestWorld world{json{{"databases", json::array({{{"path", "a.nsf"}}, {{"path", "b.nsf"}}})}}};
  uint64_t opens0 = NotesWorld::DbOpenCount();
  uint64_t closes0 = NotesWorld::DbCloseCount();
};

TEST_F(CommonNotesDB, OpensOnceReopensOnAnotherDatabaseAndFreesOnce) {
  {
    TCommonNotesDB db;
    EXPECT_FALSE(db.DBIsOpen());
    EXPECT_EQ(db.Database(), nullptr);
    db.SetServerDB(u"", u"a.nsf");
    db.DBOpen();
    ASSERT_TRUE(db.DBIsOpen());
    TqelLNDatabase* component = db.Database();
    ASSERT_NE(component, nullptr);
    // The base's database reference is the component's database object.
    EXPECT_EQ(db.NotesDB(), component->NotesDatabase());
    EXPECT_EQ(Opens(), 1u);
    // The same database (the local server by name, the path in another case): nothing happens.
    db.DBOpen();
    db.SetServerDB(u"Local", u"A.NSF");
    EXPECT_TRUE(db.DBIsOpen());
    db.DBOpen();
    EXPECT_EQ(Opens(), 1u);
    EXPECT_EQ(Closes(), 0u);
    // Another database: the same component closes and opens again.
    db.SetServerDB(u"", u"b.nsf");
    EXPECT_FALSE(db.DBIsOpen());
    db.DBOpen();
    EXPECT_EQ(db.Database(), component);
    EXPECT_EQ(component->DatabaseName(), u"b.nsf");
    EXPECT_EQ(Opens(), 2u);
    EXPECT_EQ(Closes(), 1u);
    // The base's operations work on the component's database.
    TWideStringList views;
    db.GetListOfViews(views, true);
    db.DBFree();
    EXPECT_FALSE(db.DBIsOpen());
    EXPECT_EQ(db.Database(), nullptr);
    EXPECT_EQ(db.NotesDB(), nullptr);
    EXPECT_EQ(Closes(), 2u);
  }
  // Destroying a freed object frees nothing again.
  EXPECT_EQ(Closes(), 2u);
  {
    TCommonNotesDB db;
    db.SetServerDB(u"", u"a.nsf");
    db.DBOpen();
  }
  EXPECT_EQ(Opens(), 3u);
  EXPECT_EQ(Closes(), 3u);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}

TEST_F(CommonNotesDB, AFailedOpenRaisesAndLeavesItClosed) {
  TCommonNotesDB db;
  db.SetServerDB(u"", u"missing.nsf");
  EXPECT_THROW(db.DBOpen(), ELotusNotes);
  EXPECT_FALSE(db.DBIsOpen());
  db.SetServerDB(u"", u"a.nsf");
  db.DBOpen();
  EXPECT_TRUE(db.DBIsOpen());
}

TEST_F(CommonNotesDB, TheWorkerOpensThroughItsNotesDatabaseObject) {
  {
    TCommonNotesDBThread t;
    EXPECT_NE(t.NotesDB(), nullptr);
    t.SetServerDB(u"", u"a.nsf");
    EXPECT_FALSE(t.DBIsOpen(2));
    t.DBOpen(2);
    EXPECT_TRUE(t.DBIsOpen(3));
    EXPECT_NE(t.NotesDB()->Database(), nullptr);
    t.DBOpen(3);
    EXPECT_EQ(Opens(), 1u);
    t.SetServerDB(u"", u"missing.nsf");
    EXPECT_THROW(t.DBOpen(2), ELotusNotes);
  }
  EXPECT_EQ(Closes(), Opens());

  StartupCommonNotesDB();
  EXPECT_NE(dynamic_cast<TCommonNotesDBThread*>(gLNDBT()), nullptr);
  EXPECT_NE(dynamic_cast<TCommonNotesDB*>(gLNDB()), nullptr);
}

}  // namespace
