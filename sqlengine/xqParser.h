#pragma once
// Parser of SQL statements over the SQL scanner's tokens. The tables come from xqGrammar.y;
// the semantic actions, keyed by rule number, build the statement model.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xqJoin.h"
#include "xqLexer.h"
#include "xqParseRuntime.h"

namespace dozo::sqlengine {

const TParseTables& XqParseTables();

class TSqlAnalizer;
class TAggregateList;

// The marker pair around a column reference in expression texts. The scanner makes both
// characters illegal, so no literal or value can turn into a reference.
inline constexpr char kRefOpen = '\x01';
inline constexpr char kRefClose = '\x02';

class TxqParser : public TCustomParser {
 public:
  // Without an analyzer the parser only checks the statement's syntax.
  explicit TxqParser(TxqLexer* lexer, TSqlAnalizer* analizer = nullptr);
  ~TxqParser() override;

  TSqlAnalizer* Analizer = nullptr;
  TSqlAnalizer* CurrentAnalizer = nullptr;
  TxqLexer* XqLexer = nullptr;
  std::string PendingAlias;
  int16_t PendingCastType = 0;
  int32_t PendingCastLen = 0;
  std::unique_ptr<TAggregateList> PendingAggregates;
  bool PendingDistinct = false;
  std::vector<std::shared_ptr<TSqlAnalizer>> PendingSubqueries;
  TJOINOnItem CurrentJoin;
  std::vector<std::string> InValues;
  bool NotIn = false;
  std::string EscapeText;
  uint8_t TrimPosition = 0;
  uint8_t ExtractPart = 0;
  std::string ForLength;
  std::string CaseText;
  int32_t SubqueryTopBefore = 0;
  int32_t SubqueryTopAfter = 0;
  int32_t InsertIndex = 0;
  bool InsertIsFile = false;
  int32_t TableIndex = 0;
  int32_t PendingFieldType = 0;
  int32_t PendingPrecision = 0;
  int32_t PendingScale = 0;
  int32_t PendingSize = 0;
  int32_t PendingBlobType = 0;

 protected:
  void yyaction(int rule, const std::string* values, int len) override;

 private:
  TSqlAnalizer& Cur();
  void AddColumn(bool transform, const std::string& text);
  void AddTable(const std::string& name, bool isString, const std::string* alias);
  void WhereComparison(const std::string& field, const std::string& low, const std::string& high,
                       int op);
  std::string InListText(const std::string& operand);
  std::string LikeText(const char* function, const std::string& operand,
                       const std::string& pattern);
  void AddFieldDefinition(bool alter, const std::string& name, bool mustDrop);
  void Abort(const std::string& message);
};

// True when the text is one statement of the language; otherwise message holds the reason.
bool XqCheckStatement(std::string_view sql, std::string* message = nullptr);

}  // namespace dozo::sqlengine
