// The connection manager shares one open database object per server and database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "RtlServices.h"
#include "uDSAUtil.h"
#include "uDSA_LnConnectionMgr.h"
#include "uCoreNotesConsts.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

class TCountingDB : public TCommonLNDB {
  DOZO_CLASS(TCountingDB, TCommonLNDB)
 public:
  static inline int opened = 0;
  void DBOpen() override {
    ++opened;
    TCommonLNDB::DBOpen();
  }
};
DOZO_CLASS_IMPL(TCountingDB) {}

class ConnectionManager : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    SetMainThread();
    StartupCoreNotesConsts();
    SetConnectionManager(&manager);
  }
  void TearDown() override {
    SetConnectionManager(nullptr);
    ShutdownCoreCommonConsts();
  }
  test::TNotesTestWorld world{json{
      {"user", "Ann Lee/Acme"},
      {"servers", {{"Srv/Org", {{"directory", "srv"}, {"databases", json::array({{{"path", "app.nsf"}}})}}}}},
      {"databases", json::array({{{"path", "app.nsf"}}, {{"path", "DSRudovidid4\\DSASmartViews.nsf"}}})}}};
  TobLNConnectionManager manager;
};

}  // namespace

TEST_F(ConnectionManager, OneObjectPerServerAndDatabaseIgnoringCase) {
  manager.DBObjectClass = TCountingDB::StaticClass();
  TCountingDB::opened = 0;
  TCommonLNDB* a = manager.GetConnection(u"Srv/Org", u"app.nsf");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ClassType(), TCountingDB::StaticClass());
  EXPECT_TRUE(a->DBIsOpen());
  EXPECT_EQ(manager.GetConnection(u"srv/org", u"APP.nsf"), a);
  EXPECT_EQ(TCountingDB::opened, 1);
  // "Local" and "" are two entries, both local.
  TCommonLNDB* local = manager.GetConnection(u"Local", u"app.nsf");
  TCommonLNDB* empty = manager.GetConnection(u"", u"app.nsf");
  EXPECT_NE(local, empty);
  EXPECT_NE(local, a);
  EXPECT_EQ(manager.GetConnection(u"LOCAL", u"app.nsf"), local);
  EXPECT_EQ(manager.Connections.Count(), 3);
}

TEST_F(ConnectionManager, AFailedOpenRaisesAndIsNotAdded) {
  EXPECT_THROW(manager.GetConnection(u"", u"missing.nsf"), ELotusNotes);
  EXPECT_EQ(manager.Connections.Count(), 0);
  EXPECT_THROW(manager.GetConnection(u"Nowhere/Org", u"app.nsf"), ELotusNotes);
  EXPECT_EQ(manager.Connections.Count(), 0);
}

TEST_F(ConnectionManager, CacheDatabaseLivesInTheDataDirectory) {
  TCommonLNDB* cache = GetCacheDatabase();
  ASSERT_TRUE(cache->DBIsOpen());
  EXPECT_EQ(cache->FServer, u"");
  EXPECT_EQ(WideToUtf8(cache->FDatabase), world.Data() + "/DSRudovidid4/DSASmartViews.nsf");
  EXPECT_EQ(GetCacheDatabase(), cache);
  SetConnectionManager(nullptr);
  EXPECT_THROW(GetCacheDatabase(), EInvalidOperation);
}

TEST(ServerName, LocalInAnyCaseIsTheEmptyName) {
  EXPECT_EQ(NotesServerName(u"LOCAL"), u"");
  EXPECT_EQ(NotesServerName(u"local"), u"");
  EXPECT_EQ(NotesServerName(u"Local Server"), u"Local Server");
  EXPECT_EQ(NotesServerName(u"Srv/Org"), u"Srv/Org");
}
