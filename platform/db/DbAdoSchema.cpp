#include "DbAdoSchema.h"

#include <sqlite3.h>

#include "RtlStrUtils.h"
#include "RtlStrings.h"

namespace dozo {

std::vector<WideString> ReadSchemaNames(TADOConnection& connection, const AnsiString& tableType) {
  const AnsiString type = UpperCase(tableType);
  if (type != "TABLE" && type != "VIEW") return {};
  sqlite3* db = connection.Handle();
  if (!db) DatabaseError(u"The connection is not open", &connection);
  sqlite3_stmt* stmt = nullptr;
  const char* sql =
      "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    const WideString why = Utf8ToWide(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    DatabaseError(u"Cannot read the schema: " + why, &connection);
  }
  sqlite3_bind_text(stmt, 1, type == "TABLE" ? "table" : "view", -1, SQLITE_STATIC);
  std::vector<WideString> names;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    names.push_back(Utf8ToWide(text ? text : ""));
  }
  if (rc != SQLITE_DONE) {
    const WideString why = Utf8ToWide(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    DatabaseError(u"Cannot read the schema: " + why, &connection);
  }
  sqlite3_finalize(stmt);
  return names;
}

}  // namespace dozo
