#include "xqJoin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RtlCollation.h"
#include "RtlStrings.h"

namespace dozo::sqlengine {

void TJOINOnItem::Assign(const TJOINOnItem& other) {
  JoinKind = other.JoinKind;
  JoinExpr = other.JoinExpr;
  LeftRefField = other.LeftRefField;
  RightRefField = other.RightRefField;
  JoinTable = other.JoinTable;
}

TJOINOnItem& TJOINOnList::Add() {
  items_.push_back(std::make_unique<TJOINOnItem>(this));
  return *items_.back();
}

namespace {

// A key that is equal for two values exactly when "=" finds them equal; false for NULL.
bool HashKey(const TExprValue& v, bool intKeys, std::string& key) {
  if (v.null) return false;
  key.clear();
  switch (v.type) {
    case TExprType::ttString: {
      std::vector<uint8_t> k;
      CollateSortKeyW(Utf8ToWide(v.s), true, k);
      key.assign(reinterpret_cast<const char*>(k.data()), k.size());
      key.insert(key.begin(), 's');
      return true;
    }
    case TExprType::ttBoolean: key = v.b ? "b1" : "b0"; return true;
    case TExprType::ttInteger:
      if (intKeys) {
        key = "i";
        key.append(reinterpret_cast<const char*>(&v.i), sizeof v.i);
        return true;
      }
      [[fallthrough]];
    case TExprType::ttFloat: {
      double d = exprops::ToFloat(v);
      if (std::isnan(d)) d = 0;  // the comparison finds NaN equal to everything: it never hashes
      if (d == 0) d = 0;         // -0 and 0 are one key
      key = "f";
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      return true;
    }
  }
  return false;
}

}  // namespace

void TJOINOnList::PrepareJoins(IJoinHost& host) {
  for (size_t k = 0; k < items_.size(); ++k) {
    TJOINOnItem& item = *items_[k];
    if (item.JoinKind == jkRightInner || item.JoinKind == jkRightOuter || item.JoinKind == jkFullOuter)
      throw ExQueryError("RIGHT and FULL OUTER joins are not supported");
    if (item.JoinKind != jkInner && item.JoinKind != jkLeftOuter) throw ExQueryError("Invalid join kind");
    if (item.JoinTable < 0) item.JoinTable = static_cast<int>(k) + 1;
    item.parser_ = std::make_unique<TExprParser>(&host.Scope());
    item.parser_->ParseExpression(item.JoinExpr);
    const TExpression* e = item.parser_->Expression();
    if (!e || e->GetExprType() != TExprType::ttBoolean) throw ExQueryError("Invalid join expression: " + item.JoinExpr);
    // The first comparison: the root, or the first operand of an AND chain.
    const auto& nodes = e->Nodes();
    int cmp = e->Root();
    if (nodes[cmp].kind == TExprNodeKind::Chain && nodes[cmp].ops[0] == TExprOp::And) cmp = nodes[cmp].kids[0];
    if (nodes[cmp].kind != TExprNodeKind::Compare || nodes[nodes[cmp].kids[0]].kind != TExprNodeKind::Field ||
        nodes[nodes[cmp].kids[1]].kind != TExprNodeKind::Field)
      throw ExQueryError("Invalid field or table name in join clause");
    const TExprNode& left = nodes[nodes[cmp].kids[0]];
    const TExprNode& right = nodes[nodes[cmp].kids[1]];
    item.LeftRefField = left.field.name;
    item.RightRefField = right.field.name;
    item.hashed_ = false;
    item.index_.clear();
    if (nodes[cmp].ops[0] != TExprOp::Eq) continue;
    const bool leftJoined = left.field.dataset == item.JoinTable;
    const bool rightJoined = right.field.dataset == item.JoinTable;
    if (leftJoined == rightJoined) continue;  // both or neither side on the joined table: per pair
    item.hashed_ = true;
    item.joinedKey_ = leftJoined ? left.field : right.field;
    item.otherKeyNode_ = leftJoined ? nodes[cmp].kids[1] : nodes[cmp].kids[0];
    item.intKeys_ = left.field.type == TExprType::ttInteger && right.field.type == TExprType::ttInteger;
    const int n = host.RecordCount(item.JoinTable);
    host.SetNullRow(item.JoinTable, false);
    std::string key;
    for (int r = 0; r < n; ++r) {
      host.GoToRecord(item.JoinTable, r);
      if (HashKey(host.Scope().FieldValue(item.joinedKey_), item.intKeys_, key)) item.index_.emplace(key, r);
    }
  }
}

void TJOINOnList::DoJoin(IJoinHost& host) { Walk(host, 0); }

void TJOINOnList::Walk(IJoinHost& host, size_t k) {
  if (k == items_.size()) {
    if (host.AcceptRow()) host.AddThisRecord();
    return;
  }
  TJOINOnItem& item = *items_[k];
  const TExpression& e = *item.parser_->Expression();
  const int t = item.JoinTable;
  bool matched = false;
  auto tryRecord = [&](int r) {
    if (host.Stopped()) return;
    host.SetNullRow(t, false);
    host.GoToRecord(t, r);
    const TExprValue v = e.Evaluate();
    if (v.null || !exprops::ToBoolean(v)) return;
    matched = true;
    Walk(host, k + 1);
  };
  if (item.hashed_) {
    std::string key;
    if (HashKey(e.Eval(item.otherKeyNode_), item.intKeys_, key)) {
      // Candidates in record order, so results keep the joined table's order.
      std::vector<int> records;
      auto range = item.index_.equal_range(key);
      for (auto it = range.first; it != range.second; ++it) records.push_back(it->second);
      std::sort(records.begin(), records.end());
      for (int r : records) tryRecord(r);
    }
  } else {
    const int n = host.RecordCount(t);
    for (int r = 0; r < n; ++r) tryRecord(r);
  }
  if (!matched && item.JoinKind == jkLeftOuter && !host.Stopped()) {
    host.SetNullRow(t, true);
    Walk(host, k + 1);
  }
  host.SetNullRow(t, false);
}

}  // namespace dozo::sqlengine
