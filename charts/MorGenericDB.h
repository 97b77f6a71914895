#pragma once
// The query builder's generic connection and query components as the data models see them.
// The report subsystem supplies the real components through SetGenericDBFactory; until it does,
// plain holders keep each value and answer it back (nothing connects or runs a query here).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "RtlClasses.h"
#include "RtlTypInfo.h"
#include "XmlDom.h"

namespace dozo {

enum TDBMSKind : uint8_t {
  dbmsNone,
  dbmsUnknown,
  dbmsMSSQLServer,
  dbmsMSAccess,
  dbmsOracle,
  dbmsDB2,
  dbmsPostgre,
  dbmsMySQL,
};
DOZO_ENUM_NAMES(TDBMSKind, "dbmsNone", "dbmsUnknown", "dbmsMSSQLServer", "dbmsMSAccess", "dbmsOracle", "dbmsDB2",
                "dbmsPostgre", "dbmsMySQL")

// One database connection. The connection string may hold a password: it is kept, never logged.
class TobGenericDB {
 public:
  virtual ~TobGenericDB() = default;
  virtual WideString GUID() const = 0;
  virtual void SetGUID(const WideString& guid) = 0;
  virtual WideString ConnClass() const = 0;
  virtual WideString ProviderName() const = 0;
  virtual TDBMSKind DBMSKind() const = 0;
  virtual void SetDBMSKind(TDBMSKind kind) = 0;
  virtual WideString GetConnectionString() const = 0;
  virtual void SetConnectionString(const WideString& s) = 0;
  // Kept as text; the data models never run it.
  virtual WideString GetAfterConnectScript() const = 0;
  virtual void SetAfterConnectScript(const WideString& s) = 0;
};

// One saved query.
class TobGenericQuery {
 public:
  virtual ~TobGenericQuery() = default;
  virtual WideString GUID() const = 0;
  virtual void SetGUID(const WideString& guid) = 0;
  virtual WideString ConnClass() const = 0;
  // Keeps the query's SQL across the change.
  virtual void SetConnClass(const WideString& cls) = 0;
  virtual WideString SQL() const = 0;
  virtual WideString QueryType() const = 0;
  // "name=value" entries.
  virtual const std::vector<WideString>& Parameters() const = 0;
  virtual const std::vector<WideString>& LoadedParameters() const = 0;
  virtual void SetParameters(const std::vector<WideString>& params) = 0;
  // Reads the query's state from a data model's element; may raise.
  virtual void LoadFromXML(const TXmlNode& element) = 0;
  virtual void Assign(const TobGenericQuery& source) = 0;
};

struct TMorGenericDBFactory {
  // (provider name or empty, connection class)
  std::function<std::unique_ptr<TobGenericDB>(const WideString& provider, const WideString& connClass)> MakeDB;
  std::function<std::unique_ptr<TobGenericQuery>()> MakeQuery;
};

// Replaces the holders by the report subsystem's components; an empty member keeps the holder.
void SetGenericDBFactory(const TMorGenericDBFactory& factory);
std::unique_ptr<TobGenericDB> MakeGenericDB(const WideString& provider, const WideString& connClass);
std::unique_ptr<TobGenericQuery> MakeGenericQuery();

}  // namespace dozo
