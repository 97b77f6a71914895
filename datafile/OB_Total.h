#pragma once
// Group summaries of grids and cross-tabs: one TobTotal aggregates one column for one group.
// Totals of a grouping are chained (each knows the enclosing total it was merged into), so that
// running sums, running counts and percentages can walk up to a requested level. Multi-value
// columns use TobMvTotal, which keys every contribution by (row, item) so that a row shown under
// several groups is never counted twice on one path.
//
// Also here: the total-kind captions and layout names, the trees that keep totals and total
// settings per column, and the model of the menu with which a user picks a total kind (drawing
// belongs to the menu layer).
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "AVLTree.h"
#include "DozoTree.h"
#include "GuiTypes.h"
#include "OB_CONSTS.h"
#include "RtlExceptions.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"
#include "TypedTrees.h"

namespace dozo {

class TobLocality;

// A level key not found in the chain; the message is "N/A".
DOZO_DECLARE_EXCEPTION(EIncorrectTotalParams, Exception);

struct TobTotalRequest {
  TobTotalKind Kind = obtkNone;
  int32_t Level = -1;  // the level the kinds 7..10 refer to
};
TobTotalRequest MakeTotalRequest(TobTotalKind kind, int32_t level);

struct TobTotalInfoKey {
  int32_t Column = 0;
  int32_t Level = 0;
};
TobTotalInfoKey MakeTotalInfoKey(int32_t column, int32_t level);
// The kind in the low byte, the second byte in the high byte.
uint16_t MakeTotalType(TobTotalKind kind, uint8_t second);

inline constexpr int TotalKindCount = 13;
// Names of the kinds in saved layouts.
inline constexpr std::array<std::string_view, TotalKindCount> TotalKindNames{
    "NONE", "SUM", "MIN", "MAX", "COUNT", "DISTINCT", "AVG", "RUNNING_SUM", "RUNNING_COUNT",
    "PERCENT_OF", "RUNNING_PERCENT_OF", "FORMULA", "COUNT"};
// Resource names of the kind bitmaps, in kind order.
inline constexpr std::array<std::string_view, TotalKindCount> TotalBitmapNames{
    "None", "Sum", "Min", "Max", "Count", "Countdistinct", "Average", "Runningsum", "Runningcount",
    "Percentof", "Runningpercentof", "Formula", "Count"};

// Translates the caption tables once through the dictionary (context "OB_Total"); idempotent.
// Until it runs the captions are the English texts. Called by StartupDatafileLibrary.
void StartupTotals();
// The date/time table for date, time and date-time field types, else the general one. A kind
// outside 0..12 gives the empty text.
WideString TotalKindCaption(TobTotalKind kind, TFieldType fieldType);
// Caption + "_", then "of_" unless the kind is 7..10 ("Sum_of_").
WideString TotalNamePrefix(TobTotalKind kind, TFieldType fieldType);

// a < b for floating values with NaN below every number and equal to another NaN, so that a total's
// minimum and maximum do not depend on the order of its values.
inline bool FloatLessNaNFirst(double a, double b) {
  if (b != b) return false;
  return a != a || a < b;
}

class TobDistinctNumbers;

// A number a total keeps inline: its sum. The value bytes, null flag and type code of a Variant
// without its texts and items, which a sum never carries (a seventh of a Variant's size: a pivot
// keeps a total per definition in each of up to millions of cells). A sum is an int32, an int64,
// a float or a currency, whose bytes all lie in the first 12 of a Variant's value.
struct TobTotalNumber {
  static constexpr size_t ValueSize = 12;
  uint8_t Value[ValueSize] = {};  // the first bytes of TDozoValueBase::Value
  bool IsNull = true;
  uint8_t DataType = 0;

  int32_t AsInteger() const { return Load<int32_t>(0); }
  int64_t AsInt64() const { return Load<int64_t>(0); }
  void SetAsInt64(int64_t v) { Store(0, v); }
  double AsDouble() const { return Load<double>(0); }
  void SetAsDouble(double v) { Store(0, v); }
  double AsCurrency() const { return Load<double>(4); }
  void SetAsCurrency(double amount) { Store(4, amount); }

  TDozoVariant ToVariant() const;
  operator TDozoVariant() const { return ToVariant(); }
  // The value bytes, null flag and type code of the value (its texts and items are left out).
  static TobTotalNumber Of(const TDozoValueBase& v);

 private:
  template <class T>
  T Load(size_t at) const {
    T v;
    std::memcpy(&v, Value + at, sizeof v);
    return v;
  }
  template <class T>
  void Store(size_t at, T v) {
    std::memcpy(Value + at, &v, sizeof v);
  }
};

// What only some kinds read, kept out of line: the extremes (minimum and maximum) and the carry
// (the sum of the earlier siblings in the chain, for running sums).
struct TobTotalExtras {
  TDozoVariant Min;
  TDozoVariant Max;
  TobTotalNumber SumBefore;
};

// What a total keeps out of line, behind one pointer: the extras once one of them is kept, and
// the distinct values while accumulating (a hash set of their keys for numbers, dates and
// booleans, a tree for texts: the item type decides, and never changes).
struct TobTotalSide {
  TobTotalExtras Extras;
  void* Distinct = nullptr;
  bool HasExtras = false;
};

class TobTotal {
 public:
  // valueType: the value type code 0..21 of the column (any other code counts only).
  explicit TobTotal(uint8_t valueType);
  virtual ~TobTotal();
  TobTotal(const TobTotal&) = delete;
  TobTotal& operator=(const TobTotal&) = delete;

  TobTotal* Parent = nullptr;

 private:
  // Made at the first extreme or carry kept, or when distinct values are collected; freed once
  // it holds neither.
  std::unique_ptr<TobTotalSide> side_;

 public:
  // What every added value touches lies together, so that an add reads as few cache lines as it
  // can: a pivot adds each record to totals scattered over thousands of cells. The bytes come
  // last, so that a derived total's own flags fit in the padding after them (a pivot keeps a
  // total per definition in each of up to millions of cells).
  int32_t Count = 0;
  int32_t CountBefore = 0;
  int32_t DistinctCount = 0;
  int32_t TotalCount = 0;
  int32_t Level = -1;
  bool Accumulating = false;
  uint8_t ValueType = 0;
  uint8_t ItemType = 0;
  uint8_t SumType = 0;
  TobTotalNumber Sum;

 private:
  uint8_t keeps_ = 3;  // kKeepExtremes | kKeepCarry, and kNumberKeys

 public:

  // The smallest and largest value added (null of the item type until one is, and always for a
  // total that does not keep them).
  TDozoVariant Min() const;
  TDozoVariant Max() const;
  // The sum of the earlier siblings when chained (null of the sum type until chained, and
  // always for a total that does not keep it).
  TobTotalNumber SumBefore() const;
  void SetSumBefore(const TobTotalNumber& carry);
  bool KeepsExtremes() const { return (keeps_ & kKeepExtremes) != 0; }
  bool KeepsCarry() const { return (keeps_ & kKeepCarry) != 0; }
  // Null until an extreme or a carry is kept.
  const TobTotalExtras* Extras() const { return side_ && side_->HasExtras ? &side_->Extras : nullptr; }
  // The extras, made when missing (their extremes and carry null).
  TobTotalExtras& MakeExtras();

  virtual void Reset();
  void AddValue(const TDozoVariant& value);
  void AddTotal(TobTotal& child, bool chain);
  void FinishDistinctCount();

  TDozoVariant GetValue(const TobTotalRequest& request);
  void GetValue(const TobTotalRequest& request, TDozoVariant& out) { out = GetValue(request); }
  TDozoVariant GetAverage() const;
  void GetDisplayText(const TobFormatRec& format, const TobTotalRequest& request, WideString& text,
                      const TobLocality& locality, bool hideZeroes);

  virtual void GetRunningSum(int32_t level, TDozoVariant& out);
  virtual int32_t GetRunningCount(int32_t level);
  virtual int32_t GetPercentOf(int32_t level);
  virtual int32_t GetRunningPercentOf(int32_t level);

  // An int32, int64, double or currency value whose number is 0.
  static bool IsZeroForDisplay(const TDozoVariant& value);

 protected:
  static constexpr uint8_t kKeepExtremes = 1;
  static constexpr uint8_t kKeepCarry = 2;
  static constexpr uint8_t kNumberKeys = 4;  // the distinct values are a TobDistinctNumbers (else a TDozoTree)
  // Which of the extremes and the carry this total keeps (both unless told); set before the
  // first value is added. A total of a kind that never reads them keeps neither.
  void SetKept(bool extremes, bool carry) {
    keeps_ = static_cast<uint8_t>((keeps_ & kNumberKeys) | (extremes ? kKeepExtremes : 0) |
                                  (carry ? kKeepCarry : 0));
  }
  // Sum and percentage helpers shared with TobMvTotal.
  bool HasSum() const { return ItemType <= 3; }
  void AddToSum(TDozoVariant& sum, const TobTotalNumber& term) const;  // term of the sum type
  void AddToSum(TobTotalNumber& sum, const TobTotalNumber& term) const;
  void AddItemToSum(TDozoVariant& sum, const TDozoValueBase& item) const;  // item of the item type
  void AddItemToSum(TobTotalNumber& sum, const TDozoValueBase& item) const;
  int32_t Percent(const TobTotalNumber& part, const TobTotalNumber& whole) const;
  TDozoVariant EmptySum() const;
  void AddSingle(const TDozoValueBase& item);
  bool AddPlainNumber(const TDozoVariant& value);
  [[noreturn]] static void NotInChain();

 private:
  bool NumberKeys() const { return (keeps_ & kNumberKeys) != 0; }
  void* Distinct() const { return side_ ? side_->Distinct : nullptr; }
  TobDistinctNumbers* DistinctNumbers() const {
    return NumberKeys() ? static_cast<TobDistinctNumbers*>(Distinct()) : nullptr;
  }
  TDozoTree* DistinctTree() const { return NumberKeys() ? nullptr : static_cast<TDozoTree*>(Distinct()); }
  TobTotalSide& MakeSide();
  void FreeDistinct();
};

class TobMvTotal;
using TobMvTotals = std::vector<TobMvTotal*>;

// Pairs of (row, item): the value added under each key.
class TobMvTotalNode : public TXYNode {
 public:
  TDozoVariant Value;
};
class TobMvTotalTree : public TXYTree {
 public:
  TobMvTotalTree();
  TobMvTotalNode* FindPair(uint32_t row, uint32_t item) const { return static_cast<TobMvTotalNode*>(Find(row, item)); }
  static void CopyPair(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// The item index under which a single value is keyed.
inline constexpr int32_t MvSingleValueItem = 2147483647;

class TobMvTotal : public TobTotal {
 public:
  explicit TobMvTotal(uint8_t valueType);
  ~TobMvTotal() override;

  TobMvTotalTree Pairs;
  TobMvTotals Children;  // not owned, in group order

  void Reset() override;
  // A key already present is ignored; otherwise the value is stored and added (AddValue).
  void AddItem(const TDozoVariant& value, int32_t row, int32_t itemIndex);
  // Counts only: a new key adds 1 to TotalCount, and to Count when not null.
  void AddItemState(bool isNull, int32_t row, int32_t itemIndex);
  void AddChild(TobMvTotal& child);
  void ReverseChildren();

  void GetRunningSum(int32_t level, TDozoVariant& out) override;
  int32_t GetRunningCount(int32_t level) override;
  int32_t GetRunningPercentOf(int32_t level) override;

 private:
  // Walks the preceding siblings' subtrees up to the level; visit(node) for every new key.
  template <class F>
  void WalkRunning(int32_t level, F&& visit);
};

// Totals per column key; each node owns its total.
class TobTotalNode : public TIntNode {
 public:
  std::unique_ptr<TobTotal> Total;
  void FreeData() override;
};
class TobTotalTree : public TIntTree {
 public:
  TobTotalTree();
  // With true, new totals are TobMvTotal.
  void SetMultiValue(bool value) { multiValue_ = value; }
  bool MultiValue() const { return multiValue_; }
  // Finds or adds the key's node, creates its total when missing and sets the total's Level.
  TobTotalNode* GetTotalNode(int32_t key, int32_t level, uint8_t valueType);
  TobTotalNode* FindTotalNode(int32_t key) const { return static_cast<TobTotalNode*>(Find(key)); }

 private:
  bool multiValue_ = false;
};

// Total settings per (column, level).
class TobTotalInfoNode : public TAVLNode {
 public:
  TobTotalInfoKey Key;
  TobTotalRequest Request;
  void Initialize(const void* key) override;
  AnsiString GetKeyText() const override;
};
class TobTotalInfoTree : public TAVLTree {
 public:
  TobTotalInfoTree();
  std::unique_ptr<TAVLTree> CreateNew() const override { return std::make_unique<TobTotalInfoTree>(); }
  TAVLNode* AddNodeKey(const TAVLNode& node) override;
  TobTotalInfoNode* Add(const TobTotalInfoKey& key) { return static_cast<TobTotalInfoNode*>(TAVLTree::Add(&key)); }
  TobTotalInfoNode* Find(const TobTotalInfoKey& key) const {
    return static_cast<TobTotalInfoNode*>(TAVLTree::Find(&key));
  }
  bool Remove(const TobTotalInfoKey& key) { return TAVLTree::Remove(&key); }
  // Nodes of the column above the level move one level down.
  void LevelRemoved(int32_t column, int32_t level);
  // Nodes of the column at or above the level move one level up.
  void LevelInserted(int32_t column, int32_t level);

 private:
  static int8_t CompareKey(const TAVLTree& tree, const void* key, const TAVLNode& node);
  static void CopyNode(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// ---- the total-kind menu (model only; the menu layer draws it) ------------------------------

// Each channel c becomes c + Round((255 - c) * percent / 100); percent is capped at 100.
TColor LightenColor(TColor color, int32_t percent);

class TTotalMenuItem {
 public:
  TTotalMenuItem(void* owner, TobTotalKind kind);
  virtual ~TTotalMenuItem() = default;
  void* Owner = nullptr;
  TobTotalKind Kind = obtkNone;
  WideString Caption;
  bool Checked = false;
  bool Enabled = true;
};

class TInterLevelTotalMenuItem : public TTotalMenuItem {
 public:
  TInterLevelTotalMenuItem(void* owner, int32_t level, TobTotalKind kind);
  int32_t Level = -1;
  void SetWideCaption(const WideString& caption) { wideCaption_ = caption; }
  const WideString& WideCaption() const { return wideCaption_; }
  // What the drawing uses: the text starts 26 pixels in (24 for the check area, 2 of margin);
  // an unselected checked item is filled with the highlight colour lightened by 80 percent.
  static constexpr int32_t TextIndent = 26;
  // The measured width: the inherited measure replaced by the caption's width + 26.
  static int32_t MeasureWidth(int32_t captionWidth) { return captionWidth + TextIndent; }
  static TColor BackgroundColor(bool selected, bool checked, TColor highlight, TColor window, TColor selectedColor);

 private:
  WideString wideCaption_;
};

}  // namespace dozo
