#pragma once
// One open database object per server and database, shared by the add-in shell, the cache and
// the stored views; and the cache database of the add-in's folder in the data directory.
// Used on the main thread only.
#include <memory>
#include <vector>

#include "RtlStrings.h"
#include "RtlTypInfo.h"
#include "uCommonLNDB.h"

namespace dozo {

// Owns its database objects; freeing it closes their databases.
class TobLnDbList {
 public:
  int Count() const { return int(items_.size()); }
  TCommonLNDB* GetItem(int index) const { return items_.at(size_t(index)).get(); }
  void Add(std::unique_ptr<TCommonLNDB> db) { items_.push_back(std::move(db)); }

 private:
  std::vector<std::unique_ptr<TCommonLNDB>> items_;
};

class TobLNConnectionManager {
 public:
  TobLNConnectionManager() = default;
  ~TobLNConnectionManager() = default;

  TobLnDbList Connections;
  // The class of the objects GetConnection creates (TCommonLNDB or a subclass).
  TClassRef DBObjectClass = TCommonLNDB::StaticClass();

  // The object open on that server and database (both compared ignoring case, as given: "Local"
  // and "" are different here), opened and added on first use. A failed open raises and adds
  // nothing.
  TCommonLNDB* GetConnection(const WideString& server, const WideString& database);
};

// The manager the add-in shell creates (it owns it); null until then.
TobLNConnectionManager* gConnectionManager();
void SetConnectionManager(TobLNConnectionManager* manager);

// The data directory's "DSRudovidid4/DSASmartViews.nsf".
AnsiString CacheDatabasePath();
// The cache database's object through gConnectionManager(), opened locally. Raises
// EInvalidOperation while there is no manager, and the open's error when it cannot be opened.
TCommonLNDB* GetCacheDatabase();

}  // namespace dozo
