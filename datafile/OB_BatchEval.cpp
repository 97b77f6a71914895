#include "OB_BatchEval.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>

#include "OB_Function.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "SRF_FieldDefs.h"
#include "SRF_Funcs.h"

namespace dozo {

namespace {
std::atomic<TobBatchTermReader> gTermReader{nullptr};
}  // namespace

void SetBatchTermReader(TobBatchTermReader reader) { gTermReader.store(reader); }

namespace {
inline bool InInt32(double r) { return r >= -2147483648.0 && r <= 2147483647.0; }

template <class T>
bool Is(const TobFunction& node) {
  return &node.GetClass() == &T::Class();
}

// The field term's evaluator when it reads the current row of a storage at the position the
// caller gives (the evaluator the field-term constructors build).
const TobDozoFieldEvaluator* PlainEvaluator(const TobFunction& term) {
  const TobFunction* e = term.Args.GetItem(0);
  if (!e || !Is<TobDozoFieldEvaluator>(*e)) return nullptr;
  const auto& ev = static_cast<const TobDozoFieldEvaluator&>(*e);
  const TobFunction* row = ev.Args.GetItem(0);
  if (!ev.Storage || !row || !Is<TobRecordNumber>(*row) || ev.FieldIndex() < 0) return nullptr;
  if (ev.FieldIndex() >= ev.Storage->GetFieldCount()) return nullptr;
  return &ev;
}
}  // namespace

// A column of results: the value (numbers and Booleans as 0 / 1), the null signal (the getter
// answered false), a value flagged null (a field term's null cell) and the rows to leave to the
// tree.
struct TobBatchProgram::TReg {
  std::vector<double> V = std::vector<double>(MaxRows);
  std::vector<uint8_t> Sig = std::vector<uint8_t>(MaxRows);
  std::vector<uint8_t> Nul = std::vector<uint8_t>(MaxRows);
  std::vector<uint8_t> Bad = std::vector<uint8_t>(MaxRows);
  bool IsInt = false;  // its TDozoValue is an integer (else a float)
};

// Open addressing from a storage's code to the verdict of a search in its cells' text: 0 not
// known yet, else one of the TVerdict values.
struct TobBatchProgram::TCodeVerdicts {
  enum TVerdict : uint8_t { vUnknown, vNoAnswer, vFalse, vTrue };
  std::vector<uint64_t> Keys;
  std::vector<uint8_t> Values;
  size_t Size = 0;

  uint8_t* Find(uint64_t key, bool add) {
    if (Keys.empty()) {
      if (!add) return nullptr;
      Keys.assign(1024, 0);
      Values.assign(1024, vUnknown);
    }
    size_t mask = Keys.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      if (Values[i] == vUnknown) {
        if (!add) return nullptr;
        if ((Size + 1) * 2 > Keys.size()) {
          Grow();
          return Find(key, true);
        }
        ++Size;
        Keys[i] = key;
        return &Values[i];
      }
      if (Keys[i] == key) return &Values[i];
    }
  }
  void Grow() {
    std::vector<uint64_t> keys(Keys.size() * 2, 0);
    std::vector<uint8_t> values(Keys.size() * 2, vUnknown);
    keys.swap(Keys);
    values.swap(Values);
    Size = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (values[i] != vUnknown) *Find(keys[i], true) = values[i];
  }
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }
};

struct TobBatchProgram::TStep {
  enum TOp : uint8_t { opField, opPlus, opMinus, opMul, opDiv, opOrder, opContains, opEqual, opAnd, opOr, opNot };
  TOp Op = opField;
  int32_t Out = -1, A = -1, B = -1;
  TobDataStorage* Storage = nullptr;
  int32_t Field = -1;
  TobCellBatch Cells;
  uint8_t Order = 0;  // 0 >, 1 >=, 2 <, 3 <=
  bool Negate = false;
  bool Wide = false;
  // A field whose null cell raises EFuncIsNull: every node that reads it folds that into a
  // signalled null (Plus and Minus through their null-folding reads, a comparison by its null
  // decision), so it is stored as one.
  bool Raises = false;
  bool EmptyIsNull = false;  // Contains: an empty text has no answer, as a null cell
  std::unique_ptr<TobTextNeedle> Needle;
  // Contains over a field with codes: the verdict per code, found once from one cell of it.
  bool ByCode = true;  // until the storage answers without codes
  std::vector<uint64_t> Codes;
  std::vector<uint8_t> RowVerdicts = std::vector<uint8_t>(MaxRows);
  TCodeVerdicts Verdicts;
  int64_t RowsByCode = 0;
  // Equality: the constant as the comparison reads it.
  Variant Constant;
};

TobBatchProgram::TobBatchProgram() = default;
TobBatchProgram::~TobBatchProgram() = default;

int32_t TobBatchProgram::NewReg() {
  regs_.push_back(std::make_unique<TReg>());
  return static_cast<int32_t>(regs_.size()) - 1;
}

namespace {
bool IsArithmetic(const TobFunction& n) {
  return Is<TobPlus>(n) || Is<TobIntegerPlus>(n) || Is<TobMinus>(n) || Is<TobIntegerMinus>(n) ||
         Is<TobMultiply>(n) || Is<TobIntMultiply>(n) || Is<TobDivide>(n);
}
}  // namespace

std::unique_ptr<TobBatchProgram> TobBatchProgram::CompileNumber(TobFunction& root) {
  if (!IsArithmetic(root)) return nullptr;
  std::unique_ptr<TobBatchProgram> p(new TobBatchProgram());
  p->SetResult(p->CompileNumberNode(root, rmDozo));
  if (p->result_ < 0) return nullptr;
  return p;
}

std::unique_ptr<TobBatchProgram> TobBatchProgram::CompileFilter(TobFunction& root) {
  std::unique_ptr<TobBatchProgram> p(new TobBatchProgram());
  p->filter_ = true;
  p->SetResult(p->CompileDecision(root));
  if (p->result_ < 0) return nullptr;
  return p;
}

bool TobBatchProgram::IsInteger() const { return regs_[static_cast<size_t>(result_)]->IsInt; }

// A number node read as the request asks: TryAsFloat or TryAsInteger (a null signalled), or its
// TryAsDozoValue (a field term's null cell comes back flagged; an operator gives its integer or
// float by its result type).
int32_t TobBatchProgram::CompileNumberNode(TobFunction& node, TRequest request) {
  if (Is<TobIntegerConst>(node) || Is<TobFloatConst>(node)) {
    const bool isInt = Is<TobIntegerConst>(node);
    if (!isInt && request == rmInteger) return -1;  // the floor of a float: not covered
    const int32_t r = NewReg();
    TReg& reg = *regs_[static_cast<size_t>(r)];
    reg.IsInt = isInt;
    const double v = isInt ? static_cast<TobIntegerConst&>(node).Value : static_cast<TobFloatConst&>(node).Value;
    std::fill(reg.V.begin(), reg.V.end(), v);
    return r;
  }
  if (Is<TobDozoFieldAsInteger>(node) || Is<TobDozoFieldAsFloat>(node)) {
    const TobDozoFieldEvaluator* ev = PlainEvaluator(node);
    if (!ev) return -1;
    const uint8_t type = ev->Storage->GetDozoType(ev->FieldIndex()) & DozoTypeMask;
    if (type != dzInteger && !(type == dzFloat && Is<TobDozoFieldAsFloat>(node))) return -1;
    if (request == rmInteger && !Is<TobDozoFieldAsInteger>(node)) return -1;
    auto s = std::make_unique<TStep>();
    s->Op = TStep::opField;
    s->Storage = ev->Storage;
    s->Field = ev->FieldIndex();
    s->Out = NewReg();
    regs_[static_cast<size_t>(s->Out)]->IsInt = type == dzInteger;
    steps_.push_back(std::move(s));
    return steps_.back()->Out;
  }
  if (filter_ && !IsArithmetic(node)) return CompileTermNode(node, request);
  if (!IsArithmetic(node)) return -1;
  TobFunction* a = node.Args.GetItem(0);
  TobFunction* b = node.Args.GetItem(1);
  if (!a || !b) return -1;
  if (request == rmDozo) request = node.GetResultFieldType() == ftInteger ? rmInteger : rmFloat;
  const bool isInt = request == rmInteger;
  auto s = std::make_unique<TStep>();
  if (Is<TobPlus>(node) || Is<TobIntegerPlus>(node)) s->Op = TStep::opPlus;
  else if (Is<TobMinus>(node) || Is<TobIntegerMinus>(node)) s->Op = TStep::opMinus;
  else if (Is<TobDivide>(node)) s->Op = TStep::opDiv;
  else s->Op = TStep::opMul;
  if (isInt && s->Op == TStep::opDiv) return -1;  // the truncated quotient: not covered
  s->A = CompileNumberNode(*a, request);
  if (s->A < 0) return -1;
  s->B = CompileNumberNode(*b, request);
  if (s->B < 0) return -1;
  s->Out = NewReg();
  regs_[static_cast<size_t>(s->Out)]->IsInt = isInt;
  steps_.push_back(std::move(s));
  return steps_.back()->Out;
}

// A number term of another layer, or a number constant of the data layer, as the request asks.
int32_t TobBatchProgram::CompileTermNode(TobFunction& node, TRequest request) {
  if (Is<TobDozoConst>(node)) {
    // A number constant: only as a comparison's operand reads it (its TryAsDozoValue).
    const TDozoVariant& c = static_cast<TobDozoConst&>(node).Value;
    if (request != rmDozo || c.IsNull || (c.DataType != dzInteger && c.DataType != dzFloat)) return -1;
    const int32_t r = NewReg();
    TReg& reg = *regs_[static_cast<size_t>(r)];
    reg.IsInt = c.DataType == dzInteger;
    std::fill(reg.V.begin(), reg.V.end(), reg.IsInt ? c.AsInteger() : c.AsDouble());
    return r;
  }
  const TobBatchTermReader reader = gTermReader.load();
  TobBatchTerm term;
  if (!reader || !reader(node, term) || term.Kind != TobBatchTerm::tkNumber || !term.Storage || term.Field < 0 ||
      term.Field >= term.Storage->GetFieldCount())
    return -1;
  if (term.DozoValueOnly && request != rmDozo) return -1;
  const uint8_t type = term.Storage->GetDozoType(term.Field) & DozoTypeMask;
  if (type != dzInteger && type != dzFloat) return -1;
  const bool isInt = type == dzInteger && !term.AsFloat;
  if (request == rmInteger && !isInt) return -1;
  if (const auto* defs = dynamic_cast<const IDozoFieldDefSource*>(term.Storage)) {
    const TDozoFieldDef* def = defs->GetFieldDef(term.Field);
    if (!def) return -1;
  }
  auto s = std::make_unique<TStep>();
  s->Op = TStep::opField;
  s->Storage = term.Storage;
  s->Field = term.Field;
  s->Raises = true;
  s->Out = NewReg();
  regs_[static_cast<size_t>(s->Out)]->IsInt = isInt;
  steps_.push_back(std::move(s));
  return steps_.back()->Out;
}

// The filter's decision of a node (null, false or true), as TobFilter decides it.
int32_t TobBatchProgram::CompileDecision(TobFunction& node) {
  auto s = std::make_unique<TStep>();
  const int32_t n = node.Args.Count();
  if ((Is<TobAnd>(node) || Is<TobOr>(node)) && n == 2 && node.Args[0] && node.Args[1]) {
    s->Op = Is<TobAnd>(node) ? TStep::opAnd : TStep::opOr;
    s->A = CompileDecision(*node.Args[0]);
    if (s->A < 0) return -1;
    s->B = CompileDecision(*node.Args[1]);
    if (s->B < 0) return -1;
  } else if (Is<TobNot>(node) && n == 1 && node.Args[0]) {
    s->Op = TStep::opNot;
    s->A = CompileDecision(*node.Args[0]);
    if (s->A < 0) return -1;
  } else if (Is<TobGreater>(node) || Is<TobGreaterOrEqual>(node) || Is<TobLess>(node) ||
             Is<TobLessOrEqual>(node)) {
    if (!node.Args.GetItem(0) || !node.Args.GetItem(1)) return -1;
    s->Op = TStep::opOrder;
    s->Order = Is<TobGreater>(node) ? 0 : Is<TobGreaterOrEqual>(node) ? 1 : Is<TobLess>(node) ? 2 : 3;
    s->A = CompileNumberNode(*node.Args[0], rmDozo);
    if (s->A < 0) return -1;
    s->B = CompileNumberNode(*node.Args[1], rmDozo);
    if (s->B < 0) return -1;
  } else if (Is<TobEqual>(node) || Is<TobNotEqual>(node)) {
    // A stored text against a text constant: the comparison reads both as Variants and compares
    // their wide texts, which a cell's code decides.
    TobFunction* value = node.Args.GetItem(0);
    TobFunction* constant = node.Args.GetItem(1);
    if (node.Args.Count() != 2 || !value || !constant || !Is<TobDozoConst>(*constant)) return -1;
    const TDozoVariant& c = static_cast<TobDozoConst&>(*constant).Value;
    if (c.IsNull || (c.DataType != dzString && c.DataType != dzWideString)) return -1;
    const TobBatchTermReader reader = gTermReader.load();
    TobBatchTerm term;
    if (!reader || !reader(*value, term) || term.Kind != TobBatchTerm::tkValue || !term.Storage || term.Field < 0 ||
        term.Field >= term.Storage->GetFieldCount())
      return -1;
    const uint8_t type = term.Storage->GetDozoType(term.Field) & DozoTypeMask;
    if (type != dzString && type != dzWideString) return -1;
    if (!constant->TryAsVariant({}, s->Constant) || s->Constant.IsNull()) return -1;
    if (s->Constant.VarType() != varString && s->Constant.VarType() != varOleStr) return -1;
    s->Op = TStep::opEqual;
    s->Storage = term.Storage;
    s->Field = term.Field;
    s->Negate = Is<TobNotEqual>(node);
  } else if (Is<TobContains>(node) || Is<TobNotContains>(node)) {
    TobFunction* text = node.Args.GetItem(0);
    TobFunction* sub = node.Args.GetItem(1);
    TobFunction* flag = node.Args.GetItem(2);
    if (!text || !sub || (flag && !Is<TobBooleanConst>(*flag))) return -1;
    WideString needle;
    if (Is<TobWideStringConst>(*sub)) needle = static_cast<TobWideStringConst&>(*sub).Value;
    else if (Is<TobStringConst>(*sub)) needle = AnsiToWide(static_cast<TobStringConst&>(*sub).Value);
    else if (const auto* c = Is<TobDozoConst>(*sub) ? &static_cast<TobDozoConst&>(*sub).Value : nullptr;
             c && !c->IsNull && (c->DataType == dzWideString || c->DataType == dzString))
      needle = c->DataType == dzWideString ? c->AsWideString : AnsiToWide(c->AsString);
    else return -1;
    TobDataStorage* storage = nullptr;
    int32_t field = -1;
    TobBatchTerm term;
    if (Is<TobDozoFieldAsWideString>(*text) || Is<TobDozoFieldAsString>(*text)) {
      const TobDozoFieldEvaluator* ev = PlainEvaluator(*text);
      if (!ev) return -1;
      s->Wide = Is<TobDozoFieldAsWideString>(*text);
      storage = ev->Storage;
      field = ev->FieldIndex();
    } else if (const TobBatchTermReader reader = gTermReader.load();
               reader && reader(*text, term) && (term.Kind == TobBatchTerm::tkText || term.Kind == TobBatchTerm::tkWideText) &&
               term.Storage && term.Field >= 0 && term.Field < term.Storage->GetFieldCount()) {
      storage = term.Storage;
      field = term.Field;
      s->Wide = term.Kind == TobBatchTerm::tkWideText;
      s->EmptyIsNull = term.EmptyIsNull;
    } else {
      return -1;
    }
    const uint8_t type = storage->GetDozoType(field) & DozoTypeMask;
    if (type != (s->Wide ? dzWideString : dzString)) return -1;
    // An ANSI term reads the cell's text (GetAsString): a calculated field may give a text that
    // differs from its value's, so those are left to the tree.
    if (const auto* defs = dynamic_cast<const IDozoFieldDefSource*>(storage)) {
      const TDozoFieldDef* def = defs->GetFieldDef(field);
      if (!def || def->Calculated()) return -1;
    }
    s->Op = TStep::opContains;
    s->Cells.SkipNullValues = true;  // the search reads a cell's text only when it is not null
    s->Storage = storage;
    s->Field = field;
    s->Negate = Is<TobNotContains>(node);
    s->Needle = std::make_unique<TobTextNeedle>(std::move(needle), flag && static_cast<TobBooleanConst&>(*flag).Value);
  } else {
    return -1;
  }
  s->Out = NewReg();
  steps_.push_back(std::move(s));
  return steps_.back()->Out;
}

bool TobBatchProgram::Covers(int32_t firstRow, int32_t count) const {
  if (firstRow < 0 || count < 0 || count > MaxRows) return false;
  for (const auto& s : steps_) {
    if (s->Storage && count > s->Storage->GetRecordCount() - firstRow) return false;
  }
  return true;
}

void TobBatchProgram::Run(int32_t firstRow, int32_t count) {
  count_ = 0;
  first_ = firstRow;
  const int32_t n = std::min(count, MaxRows);
  for (auto& s : steps_) {
    if (s->Op == TStep::opContains && s->ByCode && RunContainsByCode(*s, firstRow, n)) continue;
    if (s->Op == TStep::opEqual) {
      RunEqual(*s, firstRow, n);
      continue;
    }
    if (s->Storage) s->Storage->ReadCells(s->Field, firstRow, n, s->Cells);
    RunStep(*s, n);
  }
  count_ = n;
}

namespace {
// The verdict of a search in a cell read for it, as the step decides a cell.
uint8_t ContainsVerdict(const TobCellBatch& c, int32_t i, bool wide, bool emptyIsNull, bool negate,
                        const TobTextNeedle& needle) {
  using V = TobBatchProgram::TCodeVerdicts;
  if (c.IsNull(i)) return V::vNoAnswer;
  const TDozoVariant& x = c.Values[static_cast<size_t>(i)];
  if (emptyIsNull && (wide ? x.AsWideString.empty() : x.AsString.empty())) return V::vNoAnswer;
  const bool found = wide ? needle.FoundIn(std::u16string_view(x.AsWideString)) : needle.FoundIn(std::string_view(x.AsString));
  return found != negate ? V::vTrue : V::vFalse;
}
}  // namespace

bool TobBatchProgram::RunContainsByCode(TStep& s, int32_t firstRow, int32_t n) {
  if (!s.Storage->ReadCodes(s.Field, firstRow, n, s.Codes)) {
    s.ByCode = false;
    return false;
  }
  TReg& o = *regs_[static_cast<size_t>(s.Out)];
  const size_t m = static_cast<size_t>(n);
  std::fill_n(o.Bad.data(), m, 0);
  std::fill_n(o.Nul.data(), m, 0);
  // Codes not seen yet: with many of them (nearly distinct texts) the run's cells are read at
  // once, else one cell of each new code.
  uint8_t* __restrict verdict = s.RowVerdicts.data();
  int32_t unknown = 0;
  for (size_t i = 0; i < m; ++i) {
    const uint8_t* v = s.Verdicts.Find(s.Codes[i], false);
    verdict[i] = v ? *v : static_cast<uint8_t>(TCodeVerdicts::vUnknown);
    unknown += verdict[i] == TCodeVerdicts::vUnknown;
  }
  if (unknown > n / 8) s.Storage->ReadCells(s.Field, firstRow, n, s.Cells);
  if (unknown > 0) {
    const bool whole = unknown > n / 8;
    for (int32_t i = 0; i < n; ++i) {
      if (verdict[i] != TCodeVerdicts::vUnknown) continue;
      uint8_t* v = s.Verdicts.Find(s.Codes[static_cast<size_t>(i)], true);
      if (*v == TCodeVerdicts::vUnknown) {
        if (!whole) s.Storage->ReadCells(s.Field, firstRow + i, 1, s.Cells);
        *v = ContainsVerdict(s.Cells, whole ? i : 0, s.Wide, s.EmptyIsNull, s.Negate, *s.Needle);
      }
      verdict[i] = *v;
    }
  }
  double* __restrict value = o.V.data();
  uint8_t* __restrict sig = o.Sig.data();
  for (size_t i = 0; i < m; ++i) {
    sig[i] = verdict[i] == TCodeVerdicts::vNoAnswer;
    value[i] = verdict[i] == TCodeVerdicts::vTrue;
  }
  // Texts that rarely repeat gain nothing from their codes: the later runs read their cells.
  s.RowsByCode += n;
  if (s.RowsByCode >= 4 * MaxRows && static_cast<int64_t>(s.Verdicts.Size) * 2 > s.RowsByCode) {
    s.ByCode = false;
    s.Verdicts = TCodeVerdicts{};
  }
  return true;
}

void TobBatchProgram::RunEqual(TStep& s, int32_t firstRow, int32_t n) {
  using V = TCodeVerdicts;
  const bool byCode = s.ByCode && s.Storage->ReadCodes(s.Field, firstRow, n, s.Codes);
  if (!byCode) s.ByCode = false;
  TReg& o = *regs_[static_cast<size_t>(s.Out)];
  const size_t m = static_cast<size_t>(n);
  std::fill_n(o.Bad.data(), m, 0);
  std::fill_n(o.Nul.data(), m, 0);
  // As the filter decides the comparison: a null value has no answer, else the texts compare.
  auto decide = [&](int32_t row) -> uint8_t {
    TDozoVariant value;
    s.Storage->GetValueInto(row, s.Field, WholeValuePosition, value);
    if (value.IsNull) return V::vNoAnswer;
    const Variant v = s.Storage->GetAsVariant(row, s.Field);
    if (v.IsNull()) return V::vNoAnswer;
    return VariantsEqual(v, s.Constant) != s.Negate ? V::vTrue : V::vFalse;
  };
  double* __restrict value = o.V.data();
  uint8_t* __restrict sig = o.Sig.data();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t verdict;
    if (byCode) {
      uint8_t* known = s.Verdicts.Find(s.Codes[static_cast<size_t>(i)], true);
      if (*known == V::vUnknown) *known = decide(firstRow + i);
      verdict = *known;
    } else {
      verdict = decide(firstRow + i);
    }
    sig[i] = verdict == V::vNoAnswer;
    value[i] = verdict == V::vTrue;
  }
}

void TobBatchProgram::RunStep(TStep& s, int32_t n) {
  TReg& o = *regs_[static_cast<size_t>(s.Out)];
  const size_t m = static_cast<size_t>(n);
  double* __restrict v = o.V.data();
  uint8_t* __restrict sig = o.Sig.data();
  uint8_t* __restrict nul = o.Nul.data();
  uint8_t* __restrict bad = o.Bad.data();
  switch (s.Op) {
    case TStep::opField: {
      const TobCellBatch& c = s.Cells;
      if (c.Kind == TobCellBatch::bkInt32) {
        for (size_t i = 0; i < m; ++i) v[i] = c.Ints[i];
      } else {
        for (size_t i = 0; i < m; ++i) v[i] = c.Doubles[i];
      }
      if (s.Raises) {
        std::copy_n(c.Nulls.data(), m, sig);
        std::fill_n(nul, m, 0);
      } else {
        std::copy_n(c.Nulls.data(), m, nul);
        std::fill_n(sig, m, 0);
      }
      std::fill_n(bad, m, 0);
      return;
    }
    case TStep::opContains: {
      const TobCellBatch& c = s.Cells;
      std::fill_n(bad, m, 0);
      std::fill_n(nul, m, 0);
      // The filter rejects a null cell before the search (NotContains included).
      const uint8_t* nulls = c.Nulls.data();
      std::copy_n(nulls, m, sig);
      for (size_t i = 0; i < m; ++i) {
        // Eight null cells at a time are passed over (no zero byte in the word).
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        uint64_t w;
        while (i + 8 <= m && (std::memcpy(&w, nulls + i, 8), ((w - kOnes) & ~w & (kOnes << 7)) == 0)) i += 8;
        if (i >= m) break;
        if (nulls[i]) continue;
        const TDozoVariant& x = c.Values[i];
        if (s.EmptyIsNull && (s.Wide ? x.AsWideString.empty() : x.AsString.empty())) {
          sig[i] = 1;
          continue;
        }
        const bool found = s.Wide ? s.Needle->FoundIn(std::u16string_view(x.AsWideString))
                                  : s.Needle->FoundIn(std::string_view(x.AsString));
        v[i] = found != s.Negate;
      }
      return;
    }
    default:
      break;
  }
  const TReg& a = *regs_[static_cast<size_t>(s.A)];
  const double* __restrict av = a.V.data();
  const uint8_t* __restrict an = a.Nul.data();
  const uint8_t* __restrict as = a.Sig.data();
  std::copy_n(a.Bad.data(), m, bad);
  if (s.Op == TStep::opNot) {
    for (size_t i = 0; i < m; ++i) {
      sig[i] = as[i];
      v[i] = av[i] == 0;
      nul[i] = 0;
    }
    return;
  }
  const TReg& b = *regs_[static_cast<size_t>(s.B)];
  const double* __restrict bv = b.V.data();
  const uint8_t* __restrict bn = b.Nul.data();
  const uint8_t* __restrict bs = b.Sig.data();
  const uint8_t* __restrict bb = b.Bad.data();
  for (size_t i = 0; i < m; ++i) bad[i] |= bb[i];
  std::fill_n(nul, m, 0);
  // Integer operands and results are exact in doubles (products of two 32-bit integers near the
  // 32-bit limits too).
  const bool isInt = o.IsInt;
  switch (s.Op) {
    case TStep::opPlus:
    case TStep::opMinus: {
      // A null first operand counts as 0, a null second gives the first, both null is null.
      const bool minus = s.Op == TStep::opMinus;
      for (size_t i = 0; i < m; ++i) {
        const bool aNull = as[i] | an[i];
        const bool bNull = bs[i] | bn[i];
        const double x = aNull ? 0.0 : av[i];
        const double r = minus ? x - bv[i] : x + bv[i];
        sig[i] = aNull && bNull;
        v[i] = bNull ? x : r;
        // A float result that is not finite raises (or is NaN of a NaN), an integer one outside
        // 32 bits overflows: the tree decides.
        bad[i] |= !bNull && (isInt ? !InInt32(r) : !std::isfinite(r));
      }
      return;
    }
    case TStep::opMul:
    case TStep::opDiv: {
      const bool div = s.Op == TStep::opDiv;
      for (size_t i = 0; i < m; ++i) {
        const bool null = (as[i] | an[i]) || (bs[i] | bn[i]);
        const double r = div ? av[i] / bv[i] : av[i] * bv[i];
        sig[i] = null;
        v[i] = r;
        bad[i] |= !null && (isInt ? !InInt32(r) : !std::isfinite(r) || (div && bv[i] == 0));
      }
      return;
    }
    case TStep::opOrder: {
      // CompareDozoVariantsMixed of two numbers: a null value orders first; integers and
      // floats compare as the sign of their difference (exact for 32-bit integers). The test of
      // the operator by the comparison's result -1, 0, 1:
      static constexpr uint8_t kTests[4][3] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}};
      const uint8_t* test = kTests[s.Order];
      for (size_t i = 0; i < m; ++i) {
        const double d = av[i] - bv[i];
        const int byValue = static_cast<int>(d > 0) - static_cast<int>(d < 0);
        const int c = an[i] ? (bn[i] ? 0 : -1) : (bn[i] ? 1 : byValue);
        // The filter rejects a null first operand before comparing.
        sig[i] = as[i] | an[i] | bs[i];
        v[i] = test[c + 1];
      }
      return;
    }
    case TStep::opAnd:
      for (size_t i = 0; i < m; ++i) {
        const bool aTrue = !as[i] && av[i] != 0;
        sig[i] = aTrue ? bs[i] : as[i];
        v[i] = aTrue ? bv[i] : 0;
      }
      return;
    case TStep::opOr:
      for (size_t i = 0; i < m; ++i) {
        const bool aTrue = !as[i] && av[i] != 0;
        sig[i] = aTrue ? 0 : bs[i];
        v[i] = aTrue ? 1 : bv[i];
      }
      return;
    default:
      return;
  }
}

bool TobBatchProgram::AnyNeedsTree(int32_t n) const {
  uint8_t any = 0;
  for (int32_t i = 0; i < n; ++i) any |= bad_[i];
  return any != 0;
}

void TobBatchProgram::AcceptedInto(int32_t n, uint8_t* __restrict out) const {
  const uint8_t* __restrict sig = sig_;
  const double* __restrict value = value_;
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((sig[i] == 0) & (value[i] != 0));
}

void TobBatchProgram::SetResult(int32_t reg) {
  result_ = reg;
  if (reg < 0) return;
  const TReg& r = *regs_[static_cast<size_t>(reg)];
  value_ = r.V.data();
  sig_ = r.Sig.data();
  bad_ = r.Bad.data();
}

}  // namespace dozo
