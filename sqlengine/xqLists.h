#pragma once
// The statement model's items and their owning lists: what the SQL parser fills and the analyzer
// reads. Items are created empty by their list's Add and freed by Delete or Clear.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xqExpr.h"
#include "xqMiscel.h"
#include "xqSparse.h"

namespace dozo::sqlengine {

class TSqlAnalizer;
class TxqSortList;

enum class TRelationalOperator : uint8_t { ropBETWEEN, ropGT, ropGE, ropLT, ropLE, ropNEQ };

// Aggregate kinds; COUNT(*) is COUNT with the argument text "0".
enum : uint8_t { aggSUM = 0, aggAVG = 1, aggSTDEV = 2, aggMIN = 3, aggMAX = 4, aggCOUNT = 5 };

// An owning list: Add creates an empty item, appends and returns it.
template <class T>
class TOwningList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T& Items(int k) { return *items_[CheckedIndex(k)]; }
  const T& Items(int k) const { return *items_[CheckedIndex(k)]; }
  T& Add() {
    items_.push_back(std::make_unique<T>());
    return *items_.back();
  }
  void Delete(int k) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(k))); }
  void Clear() { items_.clear(); }

 protected:
  size_t CheckedIndex(int k) const {
    if (k < 0 || k >= Count()) throw ExQueryError("List index out of bounds (" + std::to_string(k) + ")");
    return static_cast<size_t>(k);
  }
  std::vector<std::unique_ptr<T>> items_;
};

struct TAggregateItem {
  TAggregateItem() : SparseList(std::make_unique<TAggSparseList>(1000)) {}
  std::string AggregateStr;
  int32_t ColIndex = 0;
  uint8_t Aggregate = aggSUM;
  bool IsDistinctAg = false;
  std::unique_ptr<TAggSparseList> SparseList;
};

class TAggregateList : public TOwningList<TAggregateItem> {
 public:
  // Copies the argument texts, kinds and DISTINCT flags; the copies start with empty
  // accumulators.
  void Assign(const TAggregateList& other);
};

struct TColumnItem {
  TColumnItem();
  ~TColumnItem();
  TColumnItem(const TColumnItem&) = delete;
  TColumnItem& operator=(const TColumnItem&) = delete;

  std::string ColumnExpr;
  std::string AsAlias;
  bool IsAsExplicit = false;
  std::unique_ptr<TExprParser> Resolver;
  bool IsTemporaryCol = false;
  int16_t CastType = 0;
  int16_t CastLen = 1;
  std::unique_ptr<TAggregateList> AggregateList;
  // Owned by the column; shared pointers so that this header need not know the analyzer.
  std::vector<std::shared_ptr<TSqlAnalizer>> SubqueryList;
};

class TColumnList : public TOwningList<TColumnItem> {
 public:
  // Removes that row's accumulators from every aggregate; later rows move down by one.
  void DeleteAggregateRow(int row);
  // Rebuilds every aggregate's accumulators in the sorted order: the entry of the row stored
  // at position p becomes entry p (positions from 1); rows the list does not name are dropped.
  void ReorderAggregates(TxqSortList& sortList);
};

struct TTableItem {
  std::string TableName;
  std::string Alias;
  void* DataSet = nullptr;  // not owned; resolved at preparation
  bool IsFullPath = false;
  int32_t NumSubquery = -1;
};
using TTableList = TOwningList<TTableItem>;

struct TOrderByItem {
  int32_t ColIndex = -1;
  std::string Alias;
  bool Desc = false;
};
using TOrderByList = TOwningList<TOrderByItem>;

struct TWhereOptimizeItem {
  void* DataSet = nullptr;
  std::string FieldNames;
  std::string RangeStart;
  std::string RangeEnd;
  TRelationalOperator RelOperator = TRelationalOperator::ropBETWEEN;
  bool CanOptimize = false;
};
using TWhereOptimizeList = TOwningList<TWhereOptimizeItem>;

struct TUpdateItem {
  std::string ColName;
  std::string ColExpr;
  std::unique_ptr<TExprParser> Resolver;
  void* Field = nullptr;
};
class TUpdateList : public TOwningList<TUpdateItem> {
 public:
  bool UsingSubquery = false;
};

struct TInsertItem {
  std::string TableName;
  bool IsFullPath = false;
  std::vector<std::string> FieldNames;
  std::vector<std::string> ExprList;
  std::vector<std::unique_ptr<TExprParser>> ResolverList;
  void* DataSet = nullptr;
};
using TInsertList = TOwningList<TInsertItem>;

struct TCreateField {
  std::string FieldName;
  int32_t FieldType = 0;
  int32_t Precision = 0;
  int32_t Scale = 0;
  int32_t Size = 0;
  int32_t BlobType = 0;
  bool MustDrop = false;
};

class TCreateFields : public TOwningList<TCreateField> {
 public:
  using TOwningList<TCreateField>::Add;
  TCreateField& Add(const std::string& fieldName, int32_t fieldType, bool mustDrop,
                    int32_t blobType, int32_t size, int32_t scale, int32_t precision);
};

struct TCreateTableItem {
  std::string TableName;
  TCreateFields Fields;
  std::vector<std::string> PrimaryKey;
  // The checks the parser reports as its error: an empty text when the item is sound, else
  // "Duplicate field name", "BLOB FIELD: wrong type (1-5)" or "PRIMARY KEY: field not found".
  std::string CheckField(const TCreateField& field) const;
  std::string CheckPrimaryKey() const;
};
using TCreateTableList = TOwningList<TCreateTableItem>;

struct TUserDefinedRange {
  std::string UsingIndex;
  std::vector<std::string> ForFields;
  std::vector<std::string> StartValues;
  std::vector<std::string> EndValues;
};

}  // namespace dozo::sqlengine
