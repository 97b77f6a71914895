#pragma once
// Row filters: a Boolean formula evaluated for one row (and multi-value position) of a data
// source. Null values and Variant conversion errors inside the formula reject the row instead
// of failing. Also the criteria with which a grid searches cell texts.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "RtlStrings.h"

namespace dozo {

class TobExprParser;
class TobFilter;

using TobFilterNotify = std::function<void(TobFilter& sender)>;
// Lets filter dialogs turn typed formula text into a function; the filter never calls it.
using TobFilterParseEvent = std::function<void(TobExprParser* parser, const WideString& text, TobFunctionPtr& function)>;

class TobFilter {
 public:
  explicit TobFilter(const void* key);
  TobFilter(const TobFilter&) = delete;
  TobFilter& operator=(const TobFilter&) = delete;

  TobFunctionPtr Func;       // nil: no filter
  const void* Key = nullptr;  // the owner's identity, compared by address
  int32_t Row = -1;
  TobMvPosition Position = WholeValuePosition;
  TobFilterNotify OnChange;
  TobFilterParseEvent OnParse;
  AnsiString Tag;  // for the owner; the filter never reads it
  // The date-range choice the owner's filter was made from (0: none); layouts store it, the
  // filter never reads it. Clear resets it.
  int32_t DateRangeIndex = 0;

  // Takes the function. Nothing changes (and the given function is discarded) when both are nil
  // or both are structurally equal; otherwise OnChange fires.
  void SetFunction(TobFunctionPtr function);
  void Clear();
  bool IsEmpty() const { return !Func; }
  bool Accepts(int32_t row, const TobMvPosition& position);
  // Accepts at the whole-value position for count rows from firstRow into out[0 .. count-1]
  // (1 accepted, 0 not): a batch at a time where the formula allows it, else row by row, with
  // the same answers and errors. Row and Position are left as Accepts of the last row leaves them.
  void AcceptRows(int32_t firstRow, int32_t count, uint8_t* out);

 private:
  void OnEval(TobFunction& node);
  bool EvalWhole(TobEvalCallback cb);
  bool ReadsMultiValue(int32_t row) const;
  // The last node class OnEval found not to be a record number.
  const TobFuncClass* positionClass_ = nullptr;
};

class TobFilters {
 public:
  int32_t Add(std::unique_ptr<TobFilter> filter);
  // EListError outside 0..Count-1.
  TobFilter* GetItem(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t IndexOfKey(const void* key) const;
  void Delete(int32_t index);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TobFilter>> items_;
};

// The variable that stands for the cell text inside a search comparison.
class TobSearchCell : public TobWideStringVariable {
  DOZO_FUNC_CLASS(TobSearchCell, TobWideStringVariable)
  WideString GetFormulaText() const override { return u"CellAsString"; }
};

class TobSearchCriteria {
 public:
  // Takes the comparison (a TobLike over a TobSearchCell and the typed pattern).
  explicit TobSearchCriteria(TobFunctionPtr comparison);
  // Builds the comparison the grid uses: Like(CellAsString, pattern, caseSensitive).
  static std::unique_ptr<TobSearchCriteria> Make(const WideString& pattern, bool caseSensitive);

  WideString Text;
  TobFunctionPtr Comparison;

  // A comparison that signals null rejects the text.
  bool Matches(const WideString& text);

 private:
  void OnEval(TobFunction& node);
};

}  // namespace dozo
