#include "OB_Total.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "OB_Locale.h"
#include "RtlMath.h"
#include "SRF_Types.h"
#include "qelDictionary.h"
#include "qelLocale.h"

namespace dozo {

// ---- tables ----------------------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, TotalKindCount> kCaptions{
    "None", "Sum", "Min", "Max", "Count", "Count distinct", "Average", "Sum running through",
    "Count running through", "Percent of", "Running percent of", "Formula", "Count"};
constexpr std::array<std::string_view, TotalKindCount> kDateCaptions{
    "None", "Sum", "First", "Last", "Count", "Count distinct", "Average", "Sum running through",
    "Count running through", "Percent of", "Running percent of", "Formula", "Count"};

struct TCaptionTables {
  std::array<WideString, TotalKindCount> General;
  std::array<WideString, TotalKindCount> Dates;
  TCaptionTables() {
    for (int i = 0; i < TotalKindCount; ++i) {
      General[i] = AnsiToWide(kCaptions[i]);
      Dates[i] = AnsiToWide(kDateCaptions[i]);
    }
  }
};

TCaptionTables& Captions() {
  static TCaptionTables tables;
  return tables;
}

uint8_t ItemTypeOf(uint8_t code) {
  if (code >= dzMvInteger && code <= dzMvString) return static_cast<uint8_t>(code - dzMvInteger);
  if (code == dzMvWideString || code == dzMvUtf8) return dzWideString;
  if (code == dzMvBoolean) return dzBoolean;
  return code;
}

uint8_t SumTypeOf(uint8_t item) {
  switch (item) {
    case dzInteger: return dzInt64;
    case dzInt64: return dzFloat;
    case dzFloat: return dzFloat;
    case dzCurrency: return dzCurrency;
    default: return item;
  }
}

int32_t ClampToInt32(long double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<long double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<long double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

TDozoVariant IntResult(int32_t v) {
  TDozoVariant r;
  r.DataType = dzInteger;
  r.IsNull = false;
  r.SetAsInteger(v);
  return r;
}

TDozoVariant NotAvailable(const Exception& e) {
  TDozoVariant r;
  r.DataType = dzString;
  r.IsNull = true;
  r.AsString = WideToAnsi(e.Message());
  return r;
}

// The floating value of an item for comparisons (0 for types without one).
double FloatOf(uint8_t type, const TDozoValueBase& v) {
  switch (type) {
    case dzInteger: return v.AsInteger();
    case dzInt64: return static_cast<double>(v.AsInt64());
    case dzCurrency: return v.AsCurrency();
    default: return v.AsDouble();
  }
}

// The item type's order. A NaN is below every number and equal to another NaN: a minimum is NaN
// once any value is, a maximum only when every value is, whatever order values and merged
// totals come in (a bare "not greater or equal" let a later number replace a NaN minimum).
bool Less(uint8_t type, const TDozoValueBase& a, const TDozoValueBase& b) {
  if (type == dzInteger) return a.AsInteger() < b.AsInteger();
  if (type == dzInt64) return a.AsInt64() < b.AsInt64();
  return FloatLessNaNFirst(FloatOf(type, a), FloatOf(type, b));
}
bool Greater(uint8_t type, const TDozoValueBase& a, const TDozoValueBase& b) {
  if (type == dzInteger) return a.AsInteger() > b.AsInteger();
  if (type == dzInt64) return a.AsInt64() > b.AsInt64();
  return FloatLessNaNFirst(FloatOf(type, b), FloatOf(type, a));
}

void CopyItemInto(const TDozoValueBase& item, uint8_t itemType, TDozoVariant& dest) {
  static_cast<TDozoValueBase&>(dest) = item;
  dest.DataType = itemType;
  dest.IsNull = false;
  dest.Items.reset();
}

}  // namespace

void StartupTotals() {
  static std::once_flag once;
  std::call_once(once, [] {
    TCaptionTables& t = Captions();
    for (int i = 0; i < TotalKindCount; ++i) {
      t.General[i] = TranslateText("OB_Total", AnsiToWide(kCaptions[i]));
      t.Dates[i] = TranslateText("OB_Total", AnsiToWide(kDateCaptions[i]));
    }
  });
}

WideString TotalKindCaption(TobTotalKind kind, TFieldType fieldType) {
  if (kind >= TotalKindCount) return {};
  const bool dates = fieldType == ftDate || fieldType == ftTime || fieldType == ftDateTime;
  return dates ? Captions().Dates[kind] : Captions().General[kind];
}

WideString TotalNamePrefix(TobTotalKind kind, TFieldType fieldType) {
  WideString s = TotalKindCaption(kind, fieldType) + u"_";
  if (kind < obtkRunningSum || kind > obtkRunningPercentOf) s += u"of_";
  return s;
}

TobTotalRequest MakeTotalRequest(TobTotalKind kind, int32_t level) { return TobTotalRequest{kind, level}; }
TobTotalInfoKey MakeTotalInfoKey(int32_t column, int32_t level) { return TobTotalInfoKey{column, level}; }
uint16_t MakeTotalType(TobTotalKind kind, uint8_t second) {
  return static_cast<uint16_t>(static_cast<uint16_t>(kind) | (static_cast<uint16_t>(second) << 8));
}

// ---- TobTotal --------------------------------------------------------------------------------

// ---- distinct numbers ----------------------------------------------------------------------------

// The distinct keys of a total whose item type compares by a number: one 64-bit key per class of
// values the type's tree comparer holds equal (0 and -0 alike; every NaN distinct, as the tree's
// comparer never finds a NaN equal). An open-addressing table, so that adding a value allocates
// nothing once the table has grown.
class TobDistinctNumbers {
 public:
  explicit TobDistinctNumbers(uint8_t itemType) : itemType_(itemType) {}

  // The item types the set serves; the others keep the tree.
  static bool Serves(uint8_t itemType) {
    switch (itemType) {
      case dzInteger:
      case dzInt64:
      case dzFloat:
      case dzDate:
      case dzTime:
      case dzDateTime:
      case dzCurrency:
      case dzBoolean:
      case dzBinary:
        return true;
      default:
        return false;
    }
  }

  void Clear() {
    std::fill(slots_.begin(), slots_.end(), kEmpty);
    size_ = 0;
    hasEmptyKey_ = false;
    unordered_ = 0;
  }
  // The value read as the item type, as the tree's comparer reads it.
  void Add(const TDozoValueBase& v) {
    switch (itemType_) {
      case dzInteger: Insert(static_cast<uint64_t>(static_cast<int64_t>(v.AsInteger()))); break;
      case dzInt64: Insert(static_cast<uint64_t>(v.AsInt64())); break;
      case dzCurrency: AddDouble(v.AsCurrency()); break;
      case dzBoolean: Insert(v.AsBoolean() ? 1 : 0); break;
      case dzBinary: Insert(0); break;  // binaries all compare equal
      default: AddDouble(v.AsDouble()); break;
    }
  }
  void AddAll(const TobDistinctNumbers& other) {
    if (other.hasEmptyKey_) Insert(kEmpty);
    for (uint64_t k : other.slots_)
      if (k != kEmpty) Insert(k);
    unordered_ += other.unordered_;
  }
  int32_t Count() const { return static_cast<int32_t>(size_ + (hasEmptyKey_ ? 1 : 0) + unordered_); }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  void AddDouble(double d) {
    if (d != d) {
      ++unordered_;
      return;
    }
    if (d == 0) d = 0;  // -0 is 0
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Insert(bits);
  }
  void Insert(uint64_t key) {
    if (key == kEmpty) {
      hasEmptyKey_ = true;
      return;
    }
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return;
      if (slots_[i] == kEmpty) {
        slots_[i] = key;
        ++size_;
        return;
      }
    }
  }
  void Grow() {
    std::vector<uint64_t> old(std::max<size_t>(16, slots_.size() * 2), kEmpty);
    old.swap(slots_);
    size_ = 0;
    for (uint64_t k : old)
      if (k != kEmpty) Insert(k);
  }
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<size_t>(k);
  }

  uint8_t itemType_;
  std::vector<uint64_t> slots_;
  size_t size_ = 0;
  bool hasEmptyKey_ = false;
  int32_t unordered_ = 0;  // NaNs
};

TDozoVariant TobTotalNumber::ToVariant() const {
  TDozoVariant v;
  std::memcpy(v.Value, Value, sizeof Value);
  v.IsNull = IsNull;
  v.DataType = DataType;
  return v;
}

TobTotalNumber TobTotalNumber::Of(const TDozoValueBase& v) {
  TobTotalNumber n;
  std::memcpy(n.Value, v.Value, sizeof n.Value);
  n.IsNull = v.IsNull;
  n.DataType = v.DataType;
  return n;
}

TobTotal::TobTotal(uint8_t valueType)
    : ValueType(valueType), ItemType(ItemTypeOf(valueType)), SumType(SumTypeOf(ItemTypeOf(valueType))) {
  TobTotal::Reset();
}

TobTotal::~TobTotal() { FreeDistinct(); }

void TobTotal::FreeDistinct() {
  if (!side_) return;
  if (NumberKeys()) delete static_cast<TobDistinctNumbers*>(side_->Distinct);
  else delete static_cast<TDozoTree*>(side_->Distinct);
  side_->Distinct = nullptr;
  if (!side_->HasExtras) side_.reset();
}

TobTotalSide& TobTotal::MakeSide() {
  if (!side_) side_ = std::make_unique<TobTotalSide>();
  return *side_;
}

void TobTotal::NotInChain() { throw EIncorrectTotalParams("N/A"); }

TDozoVariant TobTotal::EmptySum() const {
  TDozoVariant s;
  s.DataType = SumType;
  s.IsNull = true;
  return s;
}

TDozoVariant TobTotal::Min() const {
  if (const TobTotalExtras* e = Extras(); e && KeepsExtremes()) return e->Min;
  TDozoVariant v;
  v.DataType = ItemType;
  return v;
}

TDozoVariant TobTotal::Max() const {
  if (const TobTotalExtras* e = Extras(); e && KeepsExtremes()) return e->Max;
  TDozoVariant v;
  v.DataType = ItemType;
  return v;
}

TobTotalNumber TobTotal::SumBefore() const {
  if (const TobTotalExtras* e = Extras(); e && KeepsCarry()) return e->SumBefore;
  TobTotalNumber n;
  n.DataType = SumType;
  return n;
}

void TobTotal::SetSumBefore(const TobTotalNumber& carry) {
  if (!KeepsCarry()) return;
  // A null carry needs no block of its own.
  if (Extras() || !carry.IsNull) MakeExtras().SumBefore = carry;
}

TobTotalExtras& TobTotal::MakeExtras() {
  TobTotalSide& side = MakeSide();
  if (!side.HasExtras) {
    side.Extras.Min.DataType = ItemType;
    side.Extras.Max.DataType = ItemType;
    side.Extras.SumBefore.DataType = SumType;
    side.HasExtras = true;
  }
  return side.Extras;
}

void TobTotal::Reset() {
  Count = CountBefore = DistinctCount = TotalCount = 0;
  Sum = TobTotalNumber{};
  Sum.DataType = SumType;
  if (side_ && side_->HasExtras) {
    side_->Extras = TobTotalExtras{};
    side_->HasExtras = false;
  }
  Parent = nullptr;
  // A type without a comparer cannot hold more than one key: such columns count only.
  if (TobDistinctNumbers::Serves(ItemType)) {
    keeps_ |= kNumberKeys;
    if (TobDistinctNumbers* numbers = DistinctNumbers())
      numbers->Clear();
    else
      MakeSide().Distinct = new TobDistinctNumbers(ItemType);
  } else if (ItemType < DozoTypeCount) {
    if (TDozoTree* tree = DistinctTree())
      tree->Clear();
    else
      MakeSide().Distinct = new TDozoTree(ItemType);
  } else if (side_ && !side_->Distinct) {
    side_.reset();
  }
  Accumulating = true;
}

namespace {
// The sum steps on a Variant or on a total's inline number alike.
template <class S, class T>
void AddTermToSum(uint8_t sumType, S& sum, const T& term) {
  switch (sumType) {
    case dzInt64: {
      const uint64_t a = static_cast<uint64_t>(sum.IsNull ? 0 : sum.AsInt64());
      sum.SetAsInt64(static_cast<int64_t>(a + static_cast<uint64_t>(term.AsInt64())));
      break;
    }
    case dzFloat: sum.SetAsDouble((sum.IsNull ? 0.0 : sum.AsDouble()) + term.AsDouble()); break;
    case dzCurrency: sum.SetAsCurrency((sum.IsNull ? 0.0 : sum.AsCurrency()) + term.AsCurrency()); break;
    default: return;
  }
  sum.IsNull = false;
}

template <class S>
void AddItemTo(uint8_t itemType, S& sum, const TDozoValueBase& item) {
  switch (itemType) {
    case dzInteger: {
      const uint64_t a = static_cast<uint64_t>(sum.IsNull ? 0 : sum.AsInt64());
      sum.SetAsInt64(static_cast<int64_t>(a + static_cast<uint64_t>(static_cast<int64_t>(item.AsInteger()))));
      break;
    }
    case dzInt64: sum.SetAsDouble((sum.IsNull ? 0.0 : sum.AsDouble()) + static_cast<double>(item.AsInt64())); break;
    case dzFloat: sum.SetAsDouble((sum.IsNull ? 0.0 : sum.AsDouble()) + item.AsDouble()); break;
    case dzCurrency: sum.SetAsCurrency((sum.IsNull ? 0.0 : sum.AsCurrency()) + item.AsCurrency()); break;
    default: return;
  }
  sum.IsNull = false;
}
}  // namespace

void TobTotal::AddToSum(TDozoVariant& sum, const TobTotalNumber& term) const { AddTermToSum(SumType, sum, term); }
void TobTotal::AddToSum(TobTotalNumber& sum, const TobTotalNumber& term) const { AddTermToSum(SumType, sum, term); }
void TobTotal::AddItemToSum(TDozoVariant& sum, const TDozoValueBase& item) const { AddItemTo(ItemType, sum, item); }
void TobTotal::AddItemToSum(TobTotalNumber& sum, const TDozoValueBase& item) const { AddItemTo(ItemType, sum, item); }

void TobTotal::AddSingle(const TDozoValueBase& item) {
  if (ItemType <= dzDateTime) {
    if (KeepsExtremes()) {
      TobTotalExtras& e = MakeExtras();
      if (e.Min.IsNull || Less(ItemType, item, e.Min)) CopyItemInto(item, ItemType, e.Min);
      if (e.Max.IsNull || Greater(ItemType, item, e.Max)) CopyItemInto(item, ItemType, e.Max);
    }
    if (HasSum()) AddItemToSum(Sum, item);
  }
  ++Count;
}

// A number already of the item type and carrying no texts, the common case of a sum or count over
// a number column: the steps of AddSingle and the distinct set without the per-type dispatch and
// without copying the value's texts. Answers false for everything else.
bool TobTotal::AddPlainNumber(const TDozoVariant& value) {
  if (value.DataType != ItemType || !value.AsString.empty() || !value.AsWideString.empty()) return false;
  const auto keep = [this](const TDozoVariant& v, TDozoVariant& dest) {
    std::memcpy(dest.Value, v.Value, sizeof dest.Value);
    dest.DataType = ItemType;
    dest.IsNull = false;
    dest.Items.reset();
  };
  TobTotalExtras* e = KeepsExtremes() ? &MakeExtras() : nullptr;
  switch (ItemType) {
    case dzInteger: {
      const int32_t i = value.AsInteger();
      if (e) {
        if (e->Min.IsNull || i < e->Min.AsInteger()) keep(value, e->Min);
        if (e->Max.IsNull || i > e->Max.AsInteger()) keep(value, e->Max);
      }
      const uint64_t a = static_cast<uint64_t>(Sum.IsNull ? 0 : Sum.AsInt64());
      Sum.SetAsInt64(static_cast<int64_t>(a + static_cast<uint64_t>(static_cast<int64_t>(i))));
      Sum.IsNull = false;
      break;
    }
    case dzFloat:
    case dzDate:
    case dzTime:
    case dzDateTime: {
      const double d = value.AsDouble();
      // NaN below every number, as the general comparison takes it.
      if (e) {
        if (e->Min.IsNull || FloatLessNaNFirst(d, e->Min.AsDouble())) keep(value, e->Min);
        if (e->Max.IsNull || FloatLessNaNFirst(e->Max.AsDouble(), d)) keep(value, e->Max);
      }
      if (ItemType == dzFloat) {
        Sum.SetAsDouble((Sum.IsNull ? 0.0 : Sum.AsDouble()) + d);
        Sum.IsNull = false;
      }
      break;
    }
    default: return false;
  }
  ++Count;
  if (Accumulating) {
    if (TobDistinctNumbers* numbers = DistinctNumbers()) numbers->Add(value);
  }
  return true;
}

void TobTotal::AddValue(const TDozoVariant& value) {
  ++TotalCount;
  if (value.IsNull) return;
  if (AddPlainNumber(value)) return;
  if (!IsMultiValueDozoType(value.DataType)) {
    AddSingle(value);
    if (!Accumulating) return;
    if (TobDistinctNumbers* numbers = DistinctNumbers()) numbers->Add(value);
    else if (TDozoTree* tree = DistinctTree()) tree->Add(value);
    return;
  }
  const size_t n = value.ItemCount();
  for (size_t i = 0; i < n; ++i) {
    const TDozoMvVariant& it = (*value.Items)[i];
    if (!it.IsNull) AddSingle(it);
  }
  if (!Accumulating || n == 0) return;
  if (TobDistinctNumbers* numbers = DistinctNumbers()) {
    // Each item converted to the item type first, as the tree adds items.
    TDozoVariant item, key;
    for (size_t i = 0; i < n; ++i) {
      const TDozoMvVariant& it = (*value.Items)[i];
      if (it.IsNull) continue;
      static_cast<TDozoValueBase&>(item) = it;
      CopyDozoValue(item, ItemType, key);
      numbers->Add(key);
    }
  } else if (TDozoTree* tree = DistinctTree()) {
    tree->AddMvElements(std::span<const TDozoMvVariant>(value.Items->data(), n));
  }
}

void TobTotal::AddTotal(TobTotal& child, bool chain) {
  if (chain) {
    child.Parent = this;
    child.SetSumBefore(Sum);
    child.CountBefore = Count;
  }
  if (ItemType <= dzDateTime && KeepsExtremes() && child.Extras() && child.KeepsExtremes()) {
    const TobTotalExtras& c = *child.Extras();
    if (!c.Min.IsNull || !c.Max.IsNull) {
      TobTotalExtras& e = MakeExtras();
      if (!c.Min.IsNull && (e.Min.IsNull || Less(ItemType, c.Min, e.Min))) CopyItemInto(c.Min, ItemType, e.Min);
      if (!c.Max.IsNull && (e.Max.IsNull || Greater(ItemType, c.Max, e.Max))) CopyItemInto(c.Max, ItemType, e.Max);
    }
  }
  if (!child.Sum.IsNull && HasSum()) AddToSum(Sum, child.Sum);
  Count += child.Count;
  TotalCount += child.TotalCount;
  if (Accumulating && DistinctNumbers() && child.DistinctNumbers()) DistinctNumbers()->AddAll(*child.DistinctNumbers());
  if (Accumulating && DistinctTree() && child.DistinctTree()) {
    for (TAVLNode* n = child.DistinctTree()->First(); n; n = n->Next) {
      const TDozoVariant& key = static_cast<TDozoNode*>(n)->Key;
      if (!key.IsNull) DistinctTree()->Add(key);
    }
  }
}

void TobTotal::FinishDistinctCount() {
  if (!Accumulating) return;
  DistinctCount = DistinctNumbers() ? DistinctNumbers()->Count() : DistinctTree() ? DistinctTree()->Count() : 0;
  FreeDistinct();
  Accumulating = false;
}

TDozoVariant TobTotal::GetAverage() const {
  TDozoVariant r;
  r.IsNull = true;
  if (Count <= 0 || Sum.IsNull) {
    r.DataType = ItemType == dzCurrency ? dzCurrency : dzFloat;
    return r;
  }
  switch (ItemType) {
    case dzInteger:
      r.DataType = dzFloat;
      r.SetAsDouble(static_cast<double>(Sum.AsInt64()) / Count);
      break;
    case dzInt64:
    case dzFloat:
      r.DataType = dzFloat;
      r.SetAsDouble(Sum.AsDouble() / Count);
      break;
    case dzCurrency:
      r.DataType = dzCurrency;
      r.SetAsCurrency(Sum.AsCurrency() / Count);
      break;
    default: r.DataType = dzFloat; return r;
  }
  r.IsNull = false;
  return r;
}

int32_t TobTotal::Percent(const TobTotalNumber& part, const TobTotalNumber& whole) const {
  if (part.IsNull || whole.IsNull) return 0;
  switch (SumType) {
    case dzInt64: {
      // Exactly what MulDiv does on 32-bit operands (halves away from zero), for any 64-bit sums.
      const __int128 d = whole.AsInt64();
      if (d == 0) return 0;
      const __int128 n = static_cast<__int128>(part.AsInt64()) * 100;
      __int128 q = n / d;
      const __int128 r = n % d;
      const __int128 ar = r < 0 ? -r : r;
      const __int128 ad = d < 0 ? -d : d;
      if (2 * ar >= ad) q += ((n < 0) != (d < 0)) ? -1 : 1;
      if (q > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      if (q < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(q);
    }
    case dzFloat:
    case dzCurrency: {
      const double x = SumType == dzFloat ? part.AsDouble() : part.AsCurrency();
      const double y = SumType == dzFloat ? whole.AsDouble() : whole.AsCurrency();
      if (y == 0) return 0;
      const double p = x / y * 100;
      if (!std::isfinite(p)) return p > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
      if (std::fabs(p) >= 2147483648.0) return ClampToInt32(p);
      return static_cast<int32_t>(Round(p));
    }
    default: return 0;
  }
}

void TobTotal::GetRunningSum(int32_t level, TDozoVariant& out) {
  out = EmptySum();
  if (!HasSum()) return;
  if (!Sum.IsNull) AddToSum(out, Sum);
  for (TobTotal* t = this;; t = t->Parent) {
    if (!t) NotInChain();
    if (t->Level == level) return;
    if (const TobTotalExtras* e = t->Extras(); e && t->KeepsCarry() && !e->SumBefore.IsNull) AddToSum(out, e->SumBefore);
  }
}

int32_t TobTotal::GetRunningCount(int32_t level) {
  int64_t n = Count;
  for (TobTotal* t = this;; t = t->Parent) {
    if (!t) NotInChain();
    if (t->Level == level) return ClampToInt32(n);
    n += t->CountBefore;
  }
}

int32_t TobTotal::GetPercentOf(int32_t level) {
  if (Sum.IsNull) return 0;
  TobTotal* a = Parent;
  while (a && a->Level != level) a = a->Parent;
  if (!a) NotInChain();
  if (!HasSum()) return 0;
  return Percent(Sum, a->Sum);
}

int32_t TobTotal::GetRunningPercentOf(int32_t level) {
  TobTotal* a = this;
  while (a && a->Level != level) a = a->Parent;
  if (!a) NotInChain();
  if (!HasSum()) return 0;
  TDozoVariant running;
  GetRunningSum(level, running);
  return Percent(TobTotalNumber::Of(running), a->Sum);
}

TDozoVariant TobTotal::GetValue(const TobTotalRequest& request) {
  try {
    switch (request.Kind) {
      case obtkSum: return Sum.ToVariant();
      case obtkMin: return Min();
      case obtkMax: return Max();
      case obtkCount: return IntResult(Count);
      case obtkDistinctCount: return IntResult(DistinctCount);
      case obtkTotalCount: return IntResult(TotalCount);
      case obtkAverage: return GetAverage();
      case obtkRunningSum: {
        TDozoVariant r;
        GetRunningSum(request.Level, r);
        return r;
      }
      case obtkRunningCount: return IntResult(GetRunningCount(request.Level));
      case obtkPercentOf:
      case obtkRunningPercentOf: {
        const int32_t p =
            request.Kind == obtkPercentOf ? GetPercentOf(request.Level) : GetRunningPercentOf(request.Level);
        TDozoVariant r = IntResult(p);
        r.IsNull = Sum.IsNull;
        return r;
      }
      default: {
        TDozoVariant r;
        r.IsNull = true;
        return r;
      }
    }
  } catch (const EIncorrectTotalParams& e) {
    return NotAvailable(e);
  }
}

bool TobTotal::IsZeroForDisplay(const TDozoVariant& v) {
  switch (v.DataType) {
    case dzInteger: return v.AsInteger() == 0;
    case dzInt64: return v.AsInt64() == 0;
    case dzFloat: return v.AsDouble() == 0;
    case dzCurrency: return v.AsCurrency() == 0;
    default: return false;
  }
}

void TobTotal::GetDisplayText(const TobFormatRec& format, const TobTotalRequest& request, WideString& text,
                              const TobLocality& locality, bool hideZeroes) {
  text.clear();
  try {
    switch (request.Kind) {
      case obtkSum:
      case obtkMin:
      case obtkMax:
      case obtkRunningSum: {
        TDozoVariant v;
        if (request.Kind == obtkRunningSum)
          GetRunningSum(request.Level, v);
        else
          v = request.Kind == obtkSum ? Sum.ToVariant() : request.Kind == obtkMin ? Min() : Max();
        if (v.IsNull || (hideZeroes && IsZeroForDisplay(v))) return;
        text = TobLocale(locality).FormatDozoValue(v, format);
        return;
      }
      case obtkCount:
      case obtkDistinctCount:
      case obtkRunningCount:
      case obtkPercentOf:
      case obtkRunningPercentOf:
      case obtkTotalCount: {
        int32_t n = 0;
        switch (request.Kind) {
          case obtkCount: n = Count; break;
          case obtkDistinctCount: n = DistinctCount; break;
          case obtkTotalCount: n = TotalCount; break;
          case obtkRunningCount: n = GetRunningCount(request.Level); break;
          case obtkPercentOf: n = GetPercentOf(request.Level); break;
          default: n = GetRunningPercentOf(request.Level); break;
        }
        if (hideZeroes && n == 0) return;
        text = locality.FormatIntegerRec(n, format);
        return;
      }
      case obtkAverage: {
        if (Sum.IsNull || Count == 0 || (hideZeroes && IsZeroForDisplay(Sum))) return;
        const TDozoVariant avg = GetAverage();
        if (avg.IsNull) return;
        if (ItemType == dzCurrency) {
          text = format.Format.empty() ? locality.FormatCurrencyDefault(0, format, avg.AsCurrency())
                                       : locality.FormatCurrencyRec(0, format, avg.AsCurrency());
        } else {
          text = format.Format.empty() ? locality.FormatFloatFixed(format.Precision, avg.AsDouble())
                                       : locality.FormatFloatRec(avg.AsDouble(), format);
        }
        return;
      }
      default: return;
    }
  } catch (const EIncorrectTotalParams& e) {
    text = e.Message();
  }
}

// ---- TobMvTotal ------------------------------------------------------------------------------

TobMvTotalTree::TobMvTotalTree() {
  SetNodeClass(NodeClassOf<TobMvTotalNode>());
  SetCopyHandler(&CopyPair);
}

void TobMvTotalTree::CopyPair(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TXYTree::CopyNodeData(tree, source, destination);
  static_cast<TobMvTotalNode&>(destination).Value = static_cast<const TobMvTotalNode&>(source).Value;
}

TobMvTotal::TobMvTotal(uint8_t valueType) : TobTotal(valueType) {}

TobMvTotal::~TobMvTotal() {
  if (auto* p = dynamic_cast<TobMvTotal*>(Parent)) {
    auto& c = p->Children;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  for (TobMvTotal* child : Children)
    if (child->Parent == this) child->Parent = nullptr;
}

void TobMvTotal::Reset() {
  TobTotal::Reset();
  Pairs.Clear();
  Children.clear();
}

void TobMvTotal::AddItem(const TDozoVariant& value, int32_t row, int32_t itemIndex) {
  const uint32_t x = static_cast<uint32_t>(row), y = static_cast<uint32_t>(itemIndex);
  if (Pairs.Find(x, y)) return;
  static_cast<TobMvTotalNode*>(Pairs.Add(x, y))->Value = value;
  AddValue(value);
}

void TobMvTotal::AddItemState(bool isNull, int32_t row, int32_t itemIndex) {
  const uint32_t x = static_cast<uint32_t>(row), y = static_cast<uint32_t>(itemIndex);
  if (Pairs.Find(x, y)) return;
  auto* node = static_cast<TobMvTotalNode*>(Pairs.Add(x, y));
  node->Value.IsNull = isNull;
  node->Value.DataType = ItemType;
  ++TotalCount;
  if (!isNull) ++Count;
}

void TobMvTotal::AddChild(TobMvTotal& child) {
  child.Parent = this;
  Children.push_back(&child);
}

void TobMvTotal::ReverseChildren() { std::reverse(Children.begin(), Children.end()); }

template <class F>
void TobMvTotal::WalkRunning(int32_t level, F&& visit) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  auto take = [&](const TobMvTotal& t) {
    for (TAVLNode* n = t.Pairs.First(); n; n = n->Next) {
      auto* p = static_cast<TobMvTotalNode*>(n);
      if (seen.emplace(p->X, p->Y).second) visit(*p);
    }
  };
  // Totals `depth` levels below t.
  auto takeAt = [&](auto& self, const TobMvTotal& t, int depth) -> void {
    if (depth == 0) {
      take(t);
      return;
    }
    for (const TobMvTotal* c : t.Children) self(self, *c, depth - 1);
  };
  take(*this);
  TobMvTotal* t = this;
  int steps = 0;
  while (t->Level != level) {
    auto* parent = dynamic_cast<TobMvTotal*>(t->Parent);
    if (!parent) NotInChain();
    ++steps;
    const auto& ch = parent->Children;
    const auto it = std::find(ch.begin(), ch.end(), t);
    for (auto s = ch.begin(); s != it; ++s) takeAt(takeAt, **s, steps - 1);
    t = parent;
  }
}

void TobMvTotal::GetRunningSum(int32_t level, TDozoVariant& out) {
  TDozoVariant result = EmptySum();
  WalkRunning(level, [&](const TobMvTotalNode& n) {
    if (n.Value.IsNull || !HasSum()) return;
    if (IsMultiValueDozoType(n.Value.DataType)) {
      for (size_t i = 0; i < n.Value.ItemCount(); ++i)
        if (!(*n.Value.Items)[i].IsNull) AddItemToSum(result, (*n.Value.Items)[i]);
    } else {
      AddItemToSum(result, n.Value);
    }
  });
  out = result;
}

int32_t TobMvTotal::GetRunningCount(int32_t level) {
  int64_t count = 0;
  WalkRunning(level, [&](const TobMvTotalNode& n) {
    if (!n.Value.IsNull) ++count;
  });
  return ClampToInt32(count);
}

int32_t TobMvTotal::GetRunningPercentOf(int32_t level) {
  TDozoVariant running;
  GetRunningSum(level, running);
  if (running.IsNull) return 0;
  TobTotal* a = this;
  while (a && a->Level != level) a = a->Parent;
  if (!a) NotInChain();
  return Percent(TobTotalNumber::Of(running), a->Sum);
}

// ---- trees -----------------------------------------------------------------------------------

void TobTotalNode::FreeData() {
  Total.reset();
  TIntNode::FreeData();
}

TobTotalTree::TobTotalTree() { SetNodeClass(NodeClassOf<TobTotalNode>()); }

TobTotalNode* TobTotalTree::GetTotalNode(int32_t key, int32_t level, uint8_t valueType) {
  auto* node = static_cast<TobTotalNode*>(Add(key));
  if (!node->Total) {
    if (multiValue_)
      node->Total = std::make_unique<TobMvTotal>(valueType);
    else
      node->Total = std::make_unique<TobTotal>(valueType);
  }
  node->Total->Level = level;
  return node;
}

void TobTotalInfoNode::Initialize(const void* key) {
  TAVLNode::Initialize(key);
  Key = *static_cast<const TobTotalInfoKey*>(key);
  Request = TobTotalRequest{};
}

AnsiString TobTotalInfoNode::GetKeyText() const {
  return std::to_string(Key.Column) + " " + std::to_string(Key.Level);
}

TobTotalInfoTree::TobTotalInfoTree() {
  SetNodeClass(NodeClassOf<TobTotalInfoNode>());
  SetCompareHandler(&CompareKey);
  SetCopyHandler(&CopyNode);
}

int8_t TobTotalInfoTree::CompareKey(const TAVLTree&, const void* key, const TAVLNode& node) {
  const auto& k = *static_cast<const TobTotalInfoKey*>(key);
  const auto& n = static_cast<const TobTotalInfoNode&>(node).Key;
  if (k.Column != n.Column) return k.Column < n.Column ? -1 : 1;
  if (k.Level != n.Level) return k.Level < n.Level ? -1 : 1;
  return 0;
}

void TobTotalInfoTree::CopyNode(const TAVLTree&, const TAVLNode& source, TAVLNode& destination) {
  auto& d = static_cast<TobTotalInfoNode&>(destination);
  const auto& s = static_cast<const TobTotalInfoNode&>(source);
  d.Key = s.Key;
  d.Request = s.Request;
}

TAVLNode* TobTotalInfoTree::AddNodeKey(const TAVLNode& node) {
  return Add(static_cast<const TobTotalInfoNode&>(node).Key);
}

namespace {
// Re-keys the column's nodes that pass the test by delta, keeping their requests. Keys move
// together, so the nodes are taken out and added back.
template <class Pred>
void ShiftLevels(TobTotalInfoTree& tree, int32_t column, Pred pred, int32_t delta) {
  std::vector<std::pair<TobTotalInfoKey, TobTotalRequest>> moved;
  for (TAVLNode* n = tree.First(); n; n = n->Next) {
    auto* t = static_cast<TobTotalInfoNode*>(n);
    if (t->Key.Column == column && pred(t->Key.Level)) moved.emplace_back(t->Key, t->Request);
  }
  for (const auto& m : moved) tree.Remove(m.first);
  for (const auto& m : moved) tree.Add(MakeTotalInfoKey(column, m.first.Level + delta))->Request = m.second;
}
}  // namespace

void TobTotalInfoTree::LevelRemoved(int32_t column, int32_t level) {
  ShiftLevels(*this, column, [level](int32_t l) { return l > level; }, -1);
}

void TobTotalInfoTree::LevelInserted(int32_t column, int32_t level) {
  ShiftLevels(*this, column, [level](int32_t l) { return l >= level; }, 1);
}

// ---- menu model ------------------------------------------------------------------------------

TColor LightenColor(TColor color, int32_t percent) {
  percent = std::clamp(percent, 0, 100);
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t c = static_cast<int32_t>((static_cast<uint32_t>(color) >> shift) & 0xFF);
    const int32_t v = c + static_cast<int32_t>(Round((255.0 - c) * percent / 100.0));
    out |= static_cast<uint32_t>(std::min(v, 255)) << shift;
  }
  return static_cast<TColor>(out);
}

TTotalMenuItem::TTotalMenuItem(void* owner, TobTotalKind kind) : Owner(owner), Kind(kind) {}

TInterLevelTotalMenuItem::TInterLevelTotalMenuItem(void* owner, int32_t level, TobTotalKind kind)
    : TTotalMenuItem(owner, kind), Level(level) {}

TColor TInterLevelTotalMenuItem::BackgroundColor(bool selected, bool checked, TColor highlight, TColor window,
                                                 TColor selectedColor) {
  if (selected) return selectedColor;
  return checked ? LightenColor(highlight, 80) : window;
}

}  // namespace dozo
