#pragma once
// Running a SELECT: its tables joined (ON joins, or the equalities of the WHERE between tables,
// hashed), the WHERE tested per combination with its subqueries, DISTINCT and TOP, the rows
// written into a result set whose columns keep their source fields and casts.
#include <memory>

#include "xqAnalyzer.h"
#include "xqResultSet.h"

namespace dozo::sqlengine {

class TCustomxQuery;

// The statement runner the query datasets use (installed by StartupSqlEngine's callers through
// SetDefaultStatementRunner, or per query).
std::unique_ptr<TResultSet> ExecuteSelect(TCustomxQuery& query, TSqlAnalizer& analizer);

// Installs ExecuteSelect as every query's default runner. Idempotent.
void StartupSqlExecution();

}  // namespace dozo::sqlengine
