#pragma once
// Chart data: records read through events are grouped by level into a tree of data groups,
// their values accumulated by an aggregate function, the tree completed so that every list of a
// level holds the same groups, then averages, percentages and running totals computed.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MorClasses.h"
#include "MorConst.h"
#include "MorContainers.h"
#include "RtlClasses.h"
#include "RtlFormatSettings.h"
#include "RtlVariant.h"

namespace dozo {

DOZO_DECLARE_EXCEPTION(EMorAggregatorError, Exception);

using TMorVariantArray = std::vector<Variant>;
using TMorIntArray = std::vector<int32_t>;
using TMorAggPeriodArray = std::vector<TMorAggPeriod>;

// The empty chart value: one fixed NaN pattern, told apart by its bytes only.
inline constexpr uint64_t kMorEmptyValueBits = 0xFFFFFFFFFFFFF7FFull;
double MorEmptyValue();
bool MorIsEmptyValue(double value);

// SourceID of a group that stands for every source.
inline constexpr uint8_t kMorAllSources = 255;

class TMorDataGroupList;
class TMorGroupIndex;

class TMorDataGroup : public TPersistent {
  DOZO_CLASS(TMorDataGroup, TPersistent)
 public:
  TMorDataGroup() = default;
  TMorDataGroup(TMorDataGroupList* list, uint8_t sourceID, const Variant& itemID, TMorAggFunc func,
                TMorAggPeriod period, const WideString& prefix, const WideString& suffix);
  ~TMorDataGroup() override;

  TMorDataGroupList* SubGroup() const { return subGroup_; }
  // Stores a deep copy; nullptr frees the current list.
  void SetSubGroup(TMorDataGroupList* list);
  // 255 for a group of a root list with sub-groups, else the stored source; decided on first read.
  uint8_t SourceID() const;
  // The label: GetDisplayText of ItemID under AggPeriod, with Prefix and Suffix.
  WideString Id() const { return GetDisplayText(itemID_, aggPeriod_); }
  const Variant& ItemID() const { return itemID_; }
  void SetItemID(const Variant& v) { itemID_ = v; }
  const WideString& CompareID() const { return compareID_; }
  double Value() const { return value_; }
  void SetValue(double v) { value_ = v; }
  double AggCalcValue() const { return aggCalcValue_; }
  void SetAggCalcValue(double v) { aggCalcValue_ = v; }
  bool IsNull() const { return MorIsEmptyValue(value_); }
  TMorAggPeriod AggPeriod() const { return aggPeriod_; }
  void SetAggPeriod(TMorAggPeriod p) { aggPeriod_ = p; }
  TMorAggFunc AggFunc() const { return aggFunc_; }
  void SetAggFunc(TMorAggFunc f) { aggFunc_ = f; }
  const WideString& Suffix() const { return suffix_; }
  void SetSuffix(const WideString& s) { suffix_ = s; }
  const WideString& Prefix() const { return prefix_; }
  void SetPrefix(const WideString& s) { prefix_ = s; }
  bool IsBlank() const { return isBlank_; }

  TMorDataGroupList* List() const { return list_; }
  double ValueOrZero() const { return IsNull() ? 0.0 : value_; }
  // The sum of the non-empty values of the sub-groups of that source (0 without sub-groups).
  double SumSubValues(uint8_t source) const;
  // Names and formats come from the process's format settings.
  WideString GetDisplayText(const Variant& value, TMorAggPeriod period) const;
  WideString GetDisplayText(const Variant& value, TMorAggPeriod period, const TFormatSettings& fs) const;
  void UpdateCompareID();
  // Same ItemID, SourceID, Prefix, Suffix, period, function and Value; the sub-group tree too.
  TMorDataGroup* Copy(TMorDataGroupList* intoList) const;

 private:
  friend class TMorDataGroupList;
  friend class TMorDataAggregator;
  TMorDataGroupList* list_ = nullptr;
  TMorDataGroupList* subGroup_ = nullptr;
  mutable uint8_t sourceID_ = 0;
  mutable bool sourceResolved_ = false;
  Variant itemID_;
  WideString compareID_;
  double value_ = MorEmptyValue();
  double aggCalcValue_ = 0;
  TMorAggPeriod aggPeriod_ = apNone;
  TMorAggFunc aggFunc_ = afNone;
  WideString suffix_, prefix_;
  bool isBlank_ = false;
};

using TMorGroupCompare = std::function<int(const TMorDataGroup*, const TMorDataGroup*)>;

class TMorDataGroupList : public TMorObjectList {
  DOZO_CLASS(TMorDataGroupList, TMorObjectList)
 public:
  TMorDataGroupList();
  ~TMorDataGroupList() override;

  void Clear();
  TMorDataGroup* GetItem(int index) const { return static_cast<TMorDataGroup*>(Items(index)); }
  // 0 for a root list, else the parent list's Level + 1; computed once.
  int Level() const;
  bool HasSubGroups() const { return hasSubGroups_; }
  void SetHasSubGroups(bool value);
  TMorDataGroupList* ParentList() const { return parentList_; }
  void SetParentList(TMorDataGroupList* list) { parentList_ = list; }
  TMorDataGroupList* Root();

  TMorDataGroup* AddGroup(const Variant& itemID, uint8_t sourceID, TMorAggFunc func, TMorAggPeriod period,
                          bool propagate);
  TMorDataGroup* AddGroupWithValues(const Variant& itemID, const WideString& prefix, const WideString& suffix,
                                    double value, double aggCalcValue, uint8_t sourceID, TMorAggFunc func,
                                    TMorAggPeriod period, bool propagate);
  // Through the index of CompareIDs (letter case ignored); nullptr when absent.
  TMorDataGroup* FindByValue(const Variant& value, TMorAggPeriod period, uint8_t source) const;
  // linear: the first group whose CompareID equals text in letter case too.
  TMorDataGroup* FindByCompareID(const WideString& text, bool linear) const;
  // The first group with that Id whose SourceID is source or 255.
  TMorDataGroup* FindById(const WideString& text, uint8_t source, bool caseSensitive) const;
  int CountForSource(uint8_t source) const;
  // On a root list (or one without parent) exchanges in this list only, else in every list of
  // this list's level in the whole tree.
  void ExchangeAtLevel(int i, int j);
  // A new list with the same parent, HasSubGroups and capacity, holding copies of the groups.
  TMorDataGroupList* Clone() const;

  void PropagateGroup();
  static void CopyStructure(TMorDataGroup* group, const TMorDataGroup* templ);
  // Stable: groups of the same source keep their order.
  void SortBySourceID();
  void FlattenLevel(int level);
  // Reorders the groups of the first list of that level after labels, which it rewrites: the
  // labels found first, then the other groups' Ids in list order.
  void CustomSort(std::vector<WideString>& labels, int level, uint8_t source);
  void Prune();
  // Stable sort of this list only.
  void Sort(const TMorGroupCompare& compare);
  // Stable sort of the groups first … last of this list.
  void SortRange(int first, int last, const TMorGroupCompare& compare);
  // Frees count groups from first on; the index follows.
  void DeleteRange(int first, int count);

  bool Busy() const { return busy_; }

 private:
  friend class TMorDataGroup;
  void IndexAdd(TMorDataGroup* g);
  // Only for the group just appended (AddGroupWithValues, CopyStructure).
  void IndexRename(TMorDataGroup* g, const WideString& oldCompareID);
  void NormalizeCustomOrder(std::vector<WideString>& labels, uint8_t source) const;
  void CollectLevel(int level, std::vector<TMorDataGroupList*>& out);
  void FlattenInto(TMorDataGroupList& temp, const TMorDataGroup* parent, const TMorDataGroup* sub);

  mutable int level_ = -1;
  bool hasSubGroups_ = false;
  TMorDataGroupList* parentList_ = nullptr;
  bool busy_ = false;
  // CompareID, letter case ignored -> the first group that has it.
  std::unique_ptr<TMorGroupIndex> index_;
};

// The five list orders; empty values come first ascending and last descending.
int CompareGroupsByItemIDAsc(const TMorDataGroup* a, const TMorDataGroup* b);
int CompareGroupsByItemIDDesc(const TMorDataGroup* a, const TMorDataGroup* b);
int CompareGroupsByValueAsc(const TMorDataGroup* a, const TMorDataGroup* b);
int CompareGroupsByValueDesc(const TMorDataGroup* a, const TMorDataGroup* b);
int CompareGroupsBySourceID(const TMorDataGroup* a, const TMorDataGroup* b);

namespace MorAggregator {
Variant ApplyPeriod(const Variant& value, TMorAggPeriod period);
WideString GroupKeyText(const Variant& value, TMorAggPeriod period, uint8_t source);
// The same text into a buffer of the caller's (its earlier content replaced).
void AssignGroupKeyText(WideString& text, const Variant& value, TMorAggPeriod period, uint8_t source);
}  // namespace MorAggregator

class TMorDataAggregator;
using TMorAggHasDataEvent = std::function<void(TMorDataAggregator& sender, bool& hasData)>;
using TMorAggReadRecordEvent = std::function<bool(TMorDataAggregator& sender, bool& hasData)>;
using TMorAggReadGroupValuesEvent = std::function<void(TMorDataAggregator& sender, int source, int valueIndex)>;
using TMorAggNotifyEvent = std::function<void(TMorDataAggregator& sender)>;

class TMorDataAggregator {
 public:
  // At most this many series can be told apart (255 stands for all of them).
  static constexpr int kMaxSources = 255;

  TMorDataAggregator();
  ~TMorDataAggregator();

  TMorDataGroupList* DataGroups() const { return dataGroups_; }
  // Stores and clears the list; back to one source with one level and one value source.
  void SetDataGroups(TMorDataGroupList* list);
  int SourceCount() const { return static_cast<int>(levelCount_.size()); }
  // Raises EMorAggregatorError above kMaxSources.
  void SetSourceCount(int n);
  int ValueCount() const { return static_cast<int>(aggFuncs_.size()); }
  void SetValueCount(int n);
  int LevelCount(int source) const { return levelCount_.at(static_cast<size_t>(source)); }
  void SetLevelCount(int source, int n);
  int SourceValueCount(int source) const { return sourceValueCount_.at(static_cast<size_t>(source)); }
  void SetSourceValueCount(int source, int n);
  TMorAggPeriod AggPeriod(int source, int level) const;
  void SetAggPeriod(int source, int level, TMorAggPeriod period);
  TMorAggFunc AggFunc(int valueIndex) const { return aggFuncs_.at(static_cast<size_t>(valueIndex)); }
  void SetAggFunc(int valueIndex, TMorAggFunc func);
  void SetGroupValue(int level, const Variant& value);
  void SetGroupValue(int level, Variant&& value);
  const Variant& GroupValue(int level) const { return groupValues_.at(static_cast<size_t>(level)); }
  void SetSourceValue(int valueIndex, const Variant& value);
  void SetSourceValue(int valueIndex, Variant&& value);
  TWideStringList& SourceNames() { return sourceNames_; }
  std::vector<TObject*>& SourceObjects() { return sourceObjects_; }
  bool IncludeNulls() const { return includeNulls_; }
  void SetIncludeNulls(bool v) { includeNulls_ = v; }

  TMorAggHasDataEvent OnInitialize;
  TMorAggReadRecordEvent OnReadRecord;
  TMorAggReadGroupValuesEvent OnReadGroupValues;
  TMorAggHasDataEvent OnNextRecord;
  TMorAggNotifyEvent OnSortGroups;

  void Execute(int flattenLevel);
  void AccumulateValue(TMorDataGroup* group, const Variant& x, TMorAggFunc func,
                       std::unordered_set<WideString>* distinct) const;

 private:
  void Aggregate(bool& hasData);
  bool ComputeResults();
  void ComputeRunningTotals();
  bool SourceHasRunningTotal(int source) const;

  TMorDataGroupList* dataGroups_ = nullptr;
  TMorIntArray levelCount_{1};
  TMorIntArray sourceValueCount_{1};
  std::vector<TMorAggPeriodArray> aggPeriods_{TMorAggPeriodArray{apNone}};
  TWideStringList sourceNames_;
  std::vector<TObject*> sourceObjects_;
  std::vector<TMorAggFunc> aggFuncs_{afNone};
  TMorVariantArray sourceValues_{Variant(MorEmptyValue())};
  TMorVariantArray groupValues_{Variant()};
  bool includeNulls_ = false;
};

// Registers the chart data classes for streaming. Idempotent.
void StartupMorAggregator();

}  // namespace dozo
