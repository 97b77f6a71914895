#pragma once
// One SQL statement's model: the flat lists the parser's actions fill and the analyzer prepares
// and executes. Subqueries and a UNION's second SELECT are analyzers of their own, linked to
// their parent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xqJoin.h"
#include "xqLexer.h"
#include "xqLists.h"
#include "xqParser.h"

namespace dozo::sqlengine {

// Statement kinds.
enum : uint8_t {
  stSelect = 0, stUpdate = 1, stDelete = 2, stInsert = 3, stUnion = 4, stCreateTable = 5,
  stAlterTable = 6, stCreateIndex = 7, stDropTable = 8, stDropIndex = 9, stPackTable = 10,
  stZapTable = 11, stReindexTable = 12,
};

// What an analyzer needs of the query dataset that runs it.
class IxqQuery {
 public:
  virtual ~IxqQuery() = default;
  // The statement text (the dataset's SQL lines joined).
  virtual std::string SQLText() const = 0;
  // The format date literals are read with; empty: the user's short date format.
  virtual std::string DateFormat() const = 0;
  virtual bool DummyBooleans() const = 0;
  virtual bool HasParam(const std::string& name) const = 0;
  virtual void AddReferencedName(const std::string& name) = 0;
};

class TSqlAnalizer {
 public:
  // A subquery or UNION branch (readsText false) is filled by its outermost analyzer's parser.
  TSqlAnalizer(TSqlAnalizer* parent, IxqQuery* query, bool readsText = true);
  ~TSqlAnalizer();
  TSqlAnalizer(const TSqlAnalizer&) = delete;
  TSqlAnalizer& operator=(const TSqlAnalizer&) = delete;

  // Empties the statement's lists and frees its subqueries, so the analyzer can be filled again.
  void ClearSQL();
  // Parses the statement into the model: 0 when accepted, 1 with Parser->ErrorMessage.
  int Parse() { return Parser->yyparse(); }
  // Hands a name to the query's referenced names once per statement tree (without regard to
  // case).
  void AddReferencedName(const std::string& name);
  TSqlAnalizer& Outermost();

  TSqlAnalizer* ParentAnalizer = nullptr;
  uint8_t Statement = stSelect;
  IxqQuery* Query = nullptr;
  void* DefDataSet = nullptr;
  TColumnList ColumnList;
  bool IsDistinct = false;
  TTableList TableList;
  TJOINOnList JoinList;
  std::vector<std::string> LJoinCandidates;
  std::vector<std::string> RJoinCandidates;
  std::string WhereStr;
  bool UseNestedLoops = false;
  std::string NestedLoopWhereStr;
  std::unique_ptr<TExprParser> NestedLoopResolver;
  std::unique_ptr<TExprParser> WhereResolver;
  TWhereOptimizeList WhereOptimizeList;
  TOrderByList OrderByList;
  TOrderByList GroupByList;
  int32_t HavingCol = -1;
  std::vector<std::shared_ptr<TSqlAnalizer>> SubQueryList;
  std::vector<int8_t> SubQueryKindList;  // 0 ANY (IN, plain comparison), 1 ALL
  bool DoSelectAll = false;
  std::vector<std::string> TableAllFields;
  TUpdateList UpdateColumnList;
  TInsertList InsertList;
  TCreateTableList CreateTableList;
  TCreateTableList AlterTableList;
  bool IndexUnique = false;
  bool IndexDescending = false;
  std::vector<std::string> IndexColumnList;
  std::string IndexName;
  std::string IndexTableName;
  std::string PivotStr;
  std::vector<std::string> PivotInList;
  TColumnList TransformColumnList;
  int32_t TransfBaseColCount = 0;
  int32_t TransfGroupColCount = 0;
  std::unique_ptr<TSqlAnalizer> UnionAnalizer;
  std::string WhereFilterStr;
  bool PivotInSubquery = false;
  std::string IntoTable;
  TUserDefinedRange UserRange;
  bool WhereOnFirstTable = false;
  int32_t TopN = 0;
  int32_t TopNPerGroup = 0;
  std::string InputStream;  // the statement text the lexer reads (it keeps a view of it)
  std::unique_ptr<TxqLexer> Lexer;
  std::unique_ptr<TxqParser> Parser;

 private:
  std::vector<std::string> referenced_;  // names already handed over (outermost only)
};

}  // namespace dozo::sqlengine

namespace dozo::sqlengine {

// The statement model as text, one field a line, only what differs from an empty model;
// column references print as \f"name". Subqueries and the UNION branch are indented.
std::string XqModelText(const TSqlAnalizer& analizer);

}  // namespace dozo::sqlengine

namespace dozo::sqlengine {

// Parses one statement (date literals in dateFormat, no parameters) and gives its model text,
// or "Error: <message> at line <n>, column <n>, token: <text>" when it is refused.
std::string XqDescribeStatement(std::string_view sql, const std::string& dateFormat);

}  // namespace dozo::sqlengine
