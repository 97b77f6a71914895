#include "OB_Filter.h"

#include <algorithm>
#include <optional>
#include <string>

#include "OB_BatchEval.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "SRF_Funcs.h"
#include "RtlVariant.h"

namespace dozo {

DOZO_FUNC_CLASS_IMPL(TobSearchCell, TobWideStringVariable)

namespace {
// The decision of a filter formula; nullopt stands for null. A comparison whose filtered value
// (its first argument) is null is null before its operator runs: ordering, NotLike and
// NotContains would otherwise take the null for a lowest or empty value. And, Or and Not pass
// nulls on as their own evaluation does (a null alternative of Or counts as false).
std::optional<bool> Decide(TobFunction& f, TobEvalCallback cb) {
  const TobFuncClass& cls = f.GetClass();
  if (f.Args.Count() == 2 && f.Args[0] && f.Args[1]) {
    if (cls.InheritsFrom(TobOr::Class())) {
      if (Decide(*f.Args[0], cb).value_or(false)) return true;
      return Decide(*f.Args[1], cb);
    }
    if (cls.InheritsFrom(TobAnd::Class())) {
      const auto a = Decide(*f.Args[0], cb);
      if (!a || !*a) return a;
      return Decide(*f.Args[1], cb);
    }
  }
  if (cls.InheritsFrom(TobNot::Class()) && f.Args.Count() == 1 && f.Args[0]) {
    const auto a = Decide(*f.Args[0], cb);
    if (!a) return a;
    return !*a;
  }
  // A condition over an empty cell has no answer; the other side of an OR still decides.
  try {
    if (cls.InheritsFrom(TobComparison::Class()) && f.Args.Count() >= 1 && f.Args[0]) {
      TDozoVariant v;
      if (!f.Args[0]->TryAsDozoValue(cb, v) || v.IsNull) return std::nullopt;
    }
    bool out = false;
    if (!f.TryAsBoolean(cb, out)) return std::nullopt;
    return out;
  } catch (const EFuncIsNull&) {
    return std::nullopt;
  }
}
bool IsNegatedComparison(const TobFunction& f) {
  const TobFuncClass& c = f.GetClass();
  return c.InheritsFrom(TobNotEqual::Class()) || c.InheritsFrom(TobNotLike::Class()) ||
         c.InheritsFrom(TobNotContains::Class());
}

}  // namespace

// ---- TobFilter ---------------------------------------------------------------------------------

TobFilter::TobFilter(const void* key) : Key(key) {}

void TobFilter::SetFunction(TobFunctionPtr function) {
  if (!Func && !function) return;
  if (Func && function && Func->IsEqual(function.get())) return;
  Func = std::move(function);
  if (OnChange) OnChange(*this);
}

void TobFilter::Clear() {
  DateRangeIndex = 0;
  if (!Func) return;
  Func.reset();
  if (OnChange) OnChange(*this);
}

void TobFilter::OnEval(TobFunction& node) {
  // Called for every row-dependent node of every row: the classes are compared before the
  // class tree is walked.
  const TobFuncClass& cls = node.GetClass();
  if (&cls == &TobRecordNumber::Class() ||
      (&cls != positionClass_ && cls.InheritsFrom(TobRecordNumber::Class()))) {
    static_cast<TobRecordNumber&>(node).Value = Row;
  } else {
    positionClass_ = &cls;
    SetValuePosition(node, Position);
  }
}

bool TobFilter::EvalWhole(TobEvalCallback cb) {
  try {
    return Decide(*Func, cb).value_or(false);
  } catch (const EFuncIsNull&) {
    return false;
  } catch (const EVariantError&) {
    return false;
  }
}

// True when a data term of the formula holds a multi-value at the row, or is a term whose cells
// this filter cannot look at (treated as one, so items past its count stay rejected).
bool TobFilter::ReadsMultiValue(int32_t row) const {
  bool multi = false;
  Func->ForEachNode([&](TobFunction& node) {
    if (multi || node.GetDataDependency() != 2) return;
    if (auto* term = dynamic_cast<TobDozoFieldEvaluator*>(&node)) {
      if (!term->Storage || term->FieldIndex() < 0) {
        multi = true;
        return;
      }
      TDozoVariant v;
      term->Storage->GetValueInto(row, term->FieldIndex(), WholeValuePosition, v);
      multi = IsMultiValueDozoType(v.DataType);
      return;
    }
    // A node that reads data itself, not through an argument (another source's term).
    for (int32_t i = 0; i < node.Args.Count(); ++i)
      if (const TobFunction* a = node.Args.GetItem(i); a && a->GetDataDependency() == 2) return;
    multi = true;
  });
  return multi;
}

bool TobFilter::Accepts(int32_t row, const TobMvPosition& position) {
  if (!Func) return true;
  Row = row;
  Position = position;
  const TobEvalCallback cb = TobEvalCallback::Of<&TobFilter::OnEval>(this);
  switch (position.Mode) {
    case 255: return EvalWhole(cb);
    case 0:
      try {
        // A formula with no value (a null cell) is rejected; an index past the items of a
        // multi-value cell has no value either, while a single value answers at every item.
        const int32_t count = position.ItemIndex >= 0 ? Func->GetValueCount(cb) : 0;
        if (count <= 0) return false;
        if (count <= position.ItemIndex && ReadsMultiValue(row)) return false;
        return Decide(*Func, cb).value_or(false);
      } catch (const EFuncIsNull&) {
        return false;
      } catch (const EVariantError&) {
        return false;
      }
    case 1: {
      if (Func->TreatsListAsWhole()) return EvalWhole(cb);
      int32_t n = 0;
      try {
        n = Func->GetValueCount(cb);
      } catch (const EFuncIsNull&) {
        return false;
      } catch (const EVariantError&) {
        return false;
      }
      Position.Mode = 0;
      // A negated comparison ("<> value", "not like") is the negation of its positive over the
      // items: no item may match it (the positive matches at any item). An item without a value
      // matches neither; a cell none of whose items has a value is rejected by both.
      const bool negated = IsNegatedComparison(*Func);
      bool anyValue = false;
      for (int32_t i = 0; i < n; ++i) {
        Position.ItemIndex = i;
        try {
          const bool holds = Decide(*Func, cb).value_or(false);
          if (!negated && holds) return true;
          if (negated && !holds) return false;
          anyValue = true;
        } catch (const EFuncIsNull&) {
        } catch (const EVariantError&) {
        }
      }
      return negated && anyValue;
    }
    default: return false;
  }
}

void TobFilter::AcceptRows(int32_t firstRow, int32_t count, uint8_t* out) {
  std::unique_ptr<TobBatchProgram> program;
  if (Func && count > 0) program = TobBatchProgram::CompileFilter(*Func);
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, TobBatchProgram::MaxRows);
    const int32_t first = firstRow + done;
    bool ran = false;
    if (program && program->Covers(first, n)) {
      try {
        program->Run(first, n);
        ran = true;
      } catch (const Exception&) {
        // A cell that cannot be read: the rows one by one raise what Accepts raises.
      }
    }
    if (ran && !program->AnyNeedsTree(n)) {
      program->AcceptedInto(n, out + done);
    } else {
      for (int32_t i = 0; i < n; ++i) {
        out[done + i] = ran && !program->NeedsTree(i) ? program->Accepted(i)
                                                       : Accepts(first + i, WholeValuePosition);
      }
    }
    done += n;
  }
  if (Func && count > 0) {
    Row = firstRow + count - 1;
    Position = WholeValuePosition;
  }
}

// ---- TobFilters --------------------------------------------------------------------------------

int32_t TobFilters::Add(std::unique_ptr<TobFilter> filter) {
  items_.push_back(std::move(filter));
  return Count() - 1;
}

TobFilter* TobFilters::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

int32_t TobFilters::IndexOfKey(const void* key) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)]->Key == key) return i;
  return -1;
}

void TobFilters::Delete(int32_t index) {
  GetItem(index);
  items_.erase(items_.begin() + index);
}

// ---- search ------------------------------------------------------------------------------------

TobSearchCriteria::TobSearchCriteria(TobFunctionPtr comparison) : Comparison(std::move(comparison)) {}

std::unique_ptr<TobSearchCriteria> TobSearchCriteria::Make(const WideString& pattern, bool caseSensitive) {
  // A wide data constant: the match then runs on wide texts, so characters outside the ANSI code
  // page stay themselves instead of becoming "?" (a wildcard).
  TDozoVariant value;
  value.IsNull = false;
  value.DataType = dzWideString;
  value.AsWideString = pattern;
  auto like = std::make_unique<TobLike>(std::make_unique<TobSearchCell>(), std::make_unique<TobDozoConst>(value),
                                        caseSensitive);
  return std::make_unique<TobSearchCriteria>(std::move(like));
}

void TobSearchCriteria::OnEval(TobFunction& node) {
  if (auto* v = dynamic_cast<TobWideStringVariable*>(&node)) v->Value = Text;
}

bool TobSearchCriteria::Matches(const WideString& text) {
  if (!Comparison) return false;
  Text = text;
  try {
    return Comparison->AsBoolean(TobEvalCallback::Of<&TobSearchCriteria::OnEval>(this));
  } catch (const EFuncIsNull&) {
    return false;
  }
}

}  // namespace dozo
