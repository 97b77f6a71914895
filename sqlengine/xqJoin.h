#pragma once
// The join engine: for the current record of the first table, every combination of the joined
// tables' records that the join items accept, handed to the caller's sink. Inner and left outer
// joins; a join whose first comparison is "=" between two fields finds its candidates through a
// hash of the joined table's keys, built once; any other join tests its expression per pair.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xqExpr.h"

namespace dozo::sqlengine {

// What the analyzer gives the join engine.
class IJoinHost {
 public:
  virtual ~IJoinHost() = default;
  virtual IExprScope& Scope() = 0;
  virtual int RecordCount(int table) = 0;
  virtual void GoToRecord(int table, int record) = 0;
  // While set, the table stands for the missing row of an outer join: its fields read as NULL.
  virtual void SetNullRow(int table, bool isNull) = 0;
  // WHERE over the current combination (true without WHERE); tested before a row is appended.
  virtual bool AcceptRow() = 0;
  virtual void AddThisRecord() = 0;
  // True once the host wants no more combinations (a cancelled or finished statement).
  virtual bool Stopped() { return false; }
};

enum : int { jkInner = 0, jkRightInner = 1, jkLeftOuter = 2, jkRightOuter = 3, jkFullOuter = 4 };

class TJOINOnList;

class TJOINOnItem {
 public:
  explicit TJOINOnItem(TJOINOnList* owner = nullptr) : owner_(owner) {}
  void Assign(const TJOINOnItem& other);

  int JoinKind = jkInner;
  std::string JoinExpr;
  std::string LeftRefField;   // set by PrepareJoins: the first comparison's two fields
  std::string RightRefField;
  int JoinTable = -1;         // the table this item joins; -1: the item's position + 1

 private:
  friend class TJOINOnList;
  TJOINOnList* owner_;
  std::unique_ptr<TExprParser> parser_;
  bool hashed_ = false;
  TExprFieldRef joinedKey_;   // "=" joins: the joined table's key field
  int otherKeyNode_ = -1;     // and the node giving the other side's value
  bool intKeys_ = false;
  std::unordered_multimap<std::string, int> index_;
};

class TJOINOnList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TJOINOnItem& Items(int k) { return *items_[k]; }
  TJOINOnItem& Add();
  void Clear() { items_.clear(); }

  // Parses every item's expression, checks its kind and first comparison, and indexes the joined
  // tables of "=" joins ("Invalid field or table name in join clause", "RIGHT and FULL OUTER
  // joins are not supported").
  void PrepareJoins(IJoinHost& host);
  // For the current record of the first table.
  void DoJoin(IJoinHost& host);

 private:
  void Walk(IJoinHost& host, size_t k);
  std::vector<std::unique_ptr<TJOINOnItem>> items_;
};

}  // namespace dozo::sqlengine
