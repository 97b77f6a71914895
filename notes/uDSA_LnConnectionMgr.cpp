#include "uDSA_LnConnectionMgr.h"

#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "uCoreNotesConsts.h"

namespace dozo {

namespace {
TobLNConnectionManager* gManager = nullptr;
}  // namespace

TCommonLNDB* TobLNConnectionManager::GetConnection(const WideString& server, const WideString& database) {
  for (int i = 0; i < Connections.Count(); ++i) {
    TCommonLNDB* db = Connections.GetItem(i);
    if (WideCompareText(db->FServer, server) == 0 && WideCompareText(db->FDatabase, database) == 0) return db;
  }
  if (!DBObjectClass || !DBObjectClass->InheritsFrom(TCommonLNDB::StaticClass()))
    throw EInvalidOperation("The connection class must derive from TCommonLNDB");
  std::unique_ptr<TObject> made(DBObjectClass->Create());
  std::unique_ptr<TCommonLNDB> db(dynamic_cast<TCommonLNDB*>(made.get()));
  if (!db) throw EInvalidOperation("The connection class must derive from TCommonLNDB");
  made.release();
  db->OpenDB(server, database);
  // SetServerDB keeps an old spelling that differs only in case; the list matches on the
  // values asked for.
  db->FServer = server;
  db->FDatabase = database;
  TCommonLNDB* result = db.get();
  Connections.Add(std::move(db));
  return result;
}

TobLNConnectionManager* gConnectionManager() { return gManager; }

void SetConnectionManager(TobLNConnectionManager* manager) { gManager = manager; }

AnsiString CacheDatabasePath() { return CoreNotesConsts()->GetNotesDataDir() + "DSRudovidid4/DSASmartViews.nsf"; }

TCommonLNDB* GetCacheDatabase() {
  if (!gManager) throw EInvalidOperation("The connection manager has not been created");
  return gManager->GetConnection(u"", Utf8ToWide(CacheDatabasePath()));
}

}  // namespace dozo
