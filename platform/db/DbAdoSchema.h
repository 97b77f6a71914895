#pragma once
// The schema of an open connection as the table-schema rowset gives it: the names of the tables
// or of the views, in name order. The database's own bookkeeping tables are left out.
#include <vector>

#include "DbAdo.h"

namespace dozo {

// tableType "TABLE" or "VIEW" (any case); any other type lists nothing. Names as stored, in
// binary order. Raises EDatabaseError
// when the connection is closed or the schema cannot be read.
std::vector<WideString> ReadSchemaNames(TADOConnection& connection, const AnsiString& tableType);

}  // namespace dozo
