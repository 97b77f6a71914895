#pragma once
// Narrowing the walk of the first table through the host: the WHERE as a dataset filter, the
// statement's user range, or a range on an index for one comparison (or an index for an
// all-ascending ORDER BY). A missing or declining handler changes nothing; the WHERE is still
// tested for every row a range delivers. Every call passes IsJoining False.
#include <string>

#include "DbDataSet.h"
#include "xqAnalyzer.h"

namespace dozo::sqlengine {

class TCustomxQuery;

// The WHERE as a filter text: column references unqualified and without their markers,
// literals untouched.
std::string StripMarkers(const std::string& text);

class TxqWhereOptimizer {
 public:
  // def: the first table's dataset; singleTable: the statement reads one table.
  TxqWhereOptimizer(TCustomxQuery& query, TSqlAnalizer& analizer, TDataSet* def, bool singleTable)
      : query_(query), a_(analizer), def_(def), single_(singleTable) {}
  // Calls the cancelling handlers when the walk ended by an error.
  ~TxqWhereOptimizer();
  TxqWhereOptimizer(const TxqWhereOptimizer&) = delete;
  TxqWhereOptimizer& operator=(const TxqWhereOptimizer&) = delete;

  // Before the walk of the first table; true when the host took over the WHERE (its text is
  // then emptied).
  bool Begin();
  // After the walk.
  void End();

 private:
  TCustomxQuery& query_;
  TSqlAnalizer& a_;
  TDataSet* def_;
  bool single_;
  bool begun_ = false;
  bool filtered_ = false;
  bool userRange_ = false;
  bool ranged_ = false;
  TDataSet* rangeDataSet_ = nullptr;
};

}  // namespace dozo::sqlengine
