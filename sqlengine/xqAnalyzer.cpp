#include "xqAnalyzer.h"

#include <algorithm>
#include <cctype>

namespace dozo::sqlengine {

TSqlAnalizer::TSqlAnalizer(TSqlAnalizer* parent, IxqQuery* query)
    : ParentAnalizer(parent), Query(query) {
  if (query) InputStream = query->SQLText();
  Lexer = std::make_unique<TxqLexer>(InputStream);
  if (query) Lexer->DateFormat = query->DateFormat();
  Parser = std::make_unique<TxqParser>(Lexer.get());
}

TSqlAnalizer::~TSqlAnalizer() { ClearSQL(); }

void TSqlAnalizer::ClearSQL() {
  ColumnList.Clear();
  TableList.Clear();
  OrderByList.Clear();
  GroupByList.Clear();
  JoinList.Clear();
  UpdateColumnList.Clear();
  WhereOptimizeList.Clear();
  CreateTableList.Clear();
  for (auto& sub : SubQueryList)
    if (sub) sub->ClearSQL();
  SubQueryList.clear();
  SubQueryKindList.clear();
}

TSqlAnalizer& TSqlAnalizer::Outermost() {
  TSqlAnalizer* a = this;
  while (a->ParentAnalizer) a = a->ParentAnalizer;
  return *a;
}

void TSqlAnalizer::AddReferencedName(const std::string& name) {
  TSqlAnalizer& top = Outermost();
  if (!top.Query) return;
  auto same = [&name](const std::string& other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](unsigned char x, unsigned char y) {
             return std::tolower(x) == std::tolower(y);
           });
  };
  if (std::any_of(top.referenced_.begin(), top.referenced_.end(), same)) return;
  top.referenced_.push_back(name);
  top.Query->AddReferencedName(name);
}

}  // namespace dozo::sqlengine
