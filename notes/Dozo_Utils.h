#pragma once
// The join of a base and a linked data file: an inner join on n key fields. The link file's rows
// are indexed in a tree of trees keyed by the key values (one level per key, the last level
// holding the link row numbers), then the base file is read once, row by row, and every base row
// is written once per link row with equal keys. Output order: base rows in order, and within one
// base row the link rows in ascending order.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DozoTree.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "TypedTrees.h"

namespace dozo {

class TDozoReader;

// The join cannot be made as asked (key lists of different lengths, or key types that have no
// conversion between them). Nothing is written and the base file stays.
DOZO_DECLARE_EXCEPTION(EDozoJoinError, Exception);

// Link row numbers, ascending.
using TRecNumbers = std::vector<int32_t>;

// A key value of the last level with the link rows that carry it.
class TNodeOfRecNumbers : public TDozoNode {
 public:
  TIntTree RecNumbers;
  // Used while the numbers are copied out.
  int32_t Counter = 0;
  void FreeData() override;
};

class TTreeOfRecNumbers : public TDozoTree {
 public:
  explicit TTreeOfRecNumbers(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TNodeOfRecNumbers* Find(const TDozoVariant& value) const {
    return static_cast<TNodeOfRecNumbers*>(TDozoTree::Find(value));
  }
  TNodeOfRecNumbers* Add(const TDozoVariant& value) { return static_cast<TNodeOfRecNumbers*>(TDozoTree::Add(value)); }
  // The node's row numbers in ascending order.
  static void GetRecNumbers(TNodeOfRecNumbers& node, TRecNumbers& numbers);
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// A key value of an inner level with the tree of the next key level (owned, made on first use).
class TNodeWithSubTree : public TDozoNode {
 public:
  std::unique_ptr<TDozoTree> SubTree;
  void FreeData() override;
};

class TTreeOfTrees : public TDozoTree {
 public:
  explicit TTreeOfTrees(uint8_t valueType);
  std::unique_ptr<TAVLTree> CreateNew() const override;
  TNodeWithSubTree* Find(const TDozoVariant& value) const {
    return static_cast<TNodeWithSubTree*>(TDozoTree::Find(value));
  }
  TNodeWithSubTree* Add(const TDozoVariant& value) { return static_cast<TNodeWithSubTree*>(TDozoTree::Add(value)); }
  static void CopyNodeData(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// Progress of the join: a text, a percentage and a cancel flag (the join does not stop on it).
using TJoinProgress = std::function<void(const AnsiString& message, int32_t percent, bool& cancel)>;

// Joins baseFile and linkFile on the key fields (position k of baseKeys pairs with position k of
// linkKeys; names compared exactly). The joined file is a new temporary ".dozo" file, named in
// resultFile; the base file is deleted once it is written, the link file stays. Link fields that
// are not keys follow the base fields, named linkPrefix + their name (with a number appended
// first when the name is taken).
//
// Returns false when a key field is missing: a message box names it, nothing is written or
// deleted, and resultFile is the base file. Raises EDozoJoinError when the key lists differ in
// length or are empty, or a base key's type cannot be converted to its link key's type; raises
// what the reader and writer raise. On any exception resultFile is the base file, which stays,
// and no joined file is left behind.
bool JoinDozoFiles(const AnsiString& baseFile, const AnsiString& linkFile, const std::vector<AnsiString>& baseKeys,
                   AnsiString& resultFile, const TJoinProgress& progress, const AnsiString& linkPrefix,
                   const std::vector<AnsiString>& linkKeys);

// The index over a link file for the given key fields: a TTreeOfRecNumbers for one key, else a
// TTreeOfTrees whose last level holds TTreeOfRecNumbers. Each level uses its key's value type.
std::unique_ptr<TDozoTree> BuildJoinIndex(TDozoReader& link, const std::vector<int32_t>& keyFields);
// The link rows whose keys equal the values (one per level); false (and no rows) when a value
// is not in the index.
bool FindJoinRows(const TDozoTree& index, const std::vector<TDozoVariant>& values, TRecNumbers& rows);

// Whether a base key of one value type can be matched against a link key of another: numbers
// with numbers, dates and times with each other, texts with texts, and a text with any single
// number, date, time or Boolean through its text form.
bool JoinKeyConvertible(uint8_t baseType, uint8_t linkType);
// The base value in the link key's type; false when that value has no equal in the type (a
// fraction for an integer key, a text that is no number): such a row has no partner.
bool ConvertJoinKey(const TDozoVariant& value, uint8_t linkType, TDozoVariant& out);

}  // namespace dozo
