#include "MorAggregator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MorSystemUtils.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDataGroup) {
  p.Prop("SubGroup", &TMorDataGroup::SubGroup, &TMorDataGroup::SetSubGroup);
  p.ReadOnly("SourceID", &TMorDataGroup::SourceID);
  p.ReadOnly("Id", &TMorDataGroup::Id);
  p.Prop("ItemID", &TMorDataGroup::ItemID, &TMorDataGroup::SetItemID);
  p.ReadOnly("CompareID", &TMorDataGroup::CompareID);
  p.Prop("Value", &TMorDataGroup::Value, &TMorDataGroup::SetValue);
  p.Prop("AggCalcValue", &TMorDataGroup::AggCalcValue, &TMorDataGroup::SetAggCalcValue);
  p.ReadOnly("IsNull", &TMorDataGroup::IsNull);
  p.Prop("AggPeriod", &TMorDataGroup::AggPeriod, &TMorDataGroup::SetAggPeriod);
  p.Prop("AggFunc", &TMorDataGroup::AggFunc, &TMorDataGroup::SetAggFunc);
  p.Prop("Suffix", &TMorDataGroup::Suffix, &TMorDataGroup::SetSuffix);
  p.Prop("Prefix", &TMorDataGroup::Prefix, &TMorDataGroup::SetPrefix);
  p.ReadOnly("IsBlank", &TMorDataGroup::IsBlank);
}

DOZO_CLASS_IMPL(TMorDataGroupList) {
  p.ReadOnly("Level", &TMorDataGroupList::Level);
  p.Prop("HasSubGroups", &TMorDataGroupList::HasSubGroups, &TMorDataGroupList::SetHasSubGroups);
}

double MorEmptyValue() {
  double d;
  std::memcpy(&d, &kMorEmptyValueBits, sizeof d);
  return d;
}

bool MorIsEmptyValue(double value) { return std::memcmp(&value, &kMorEmptyValueBits, sizeof value) == 0; }

namespace {

// Arithmetic that keeps the empty value empty (NaN payloads are not kept by every operation).
double Keep(double a, double r) { return MorIsEmptyValue(a) ? a : r; }

bool IsIntegerType(TVarType vt) {
  switch (vt) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsFloatType(TVarType vt) { return vt == varSingle || vt == varDouble || vt == varCurrency; }

// Keys do not depend on the user's decimal separator.
const TFormatSettings& KeySettings() {
  static const TFormatSettings fs = EnUsFormatSettings();
  return fs;
}

WideString FoldKey(const WideString& s) {
  bool ascii = true;
  for (char16_t c : s)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return WideUpperCase(s);
  WideString r = s;
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

int RelationToInt(TVariantRelationship r) {
  switch (r) {
    case vrLessThan: return -1;
    case vrGreaterThan: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- conversions ---------------------------------------------------------------------------------

namespace {

// Whether ApplyPeriod answers the value itself, whatever the period.
bool PeriodKeepsValue(const Variant& value) {
  const TVarType vt = value.VarType();
  if (vt == varBoolean || vt == varNull || vt == varEmpty || vt == varDate) return false;
  if (!IsFloatType(vt)) return true;
  const double d = value.AsDouble();
  return d == std::trunc(d);
}

}  // namespace

namespace MorAggregator {

Variant ApplyPeriod(const Variant& value, TMorAggPeriod period) {
  const TVarType vt = value.VarType();
  if (vt == varBoolean) return Variant(WideString(value.AsBoolean() ? u"True" : u"False"));
  if (vt == varNull || vt == varEmpty) return Variant::Null();
  const bool isDate = vt == varDate;
  if (!isDate) {
    if (!IsFloatType(vt)) return value;
    const double d = value.AsDouble();
    if (d == std::trunc(d)) return value;
  }
  try {
    const TDateTime dt = value.AsDouble();
    switch (period) {
      case apNone:
        return isDate ? Variant::FromDateTime(DateOf(dt)) : value;
      case apHour: return Variant(static_cast<int32_t>(HourOf(dt)));
      case apWeekDay: return Variant(static_cast<int32_t>(DayOfWeek(dt)));
      case apDay: return Variant(static_cast<int32_t>(DayOf(dt)));
      case apWeek: return Variant(static_cast<int32_t>(WeekOfTheYear(dt)));
      case apMonth: return Variant(static_cast<int32_t>(MonthOf(dt)));
      case apQuarter: return Variant(static_cast<int32_t>((MonthOf(dt) - 1) / 3 + 1));
      case apYear: return Variant(static_cast<int32_t>(YearOf(dt)));
    }
  } catch (const Exception&) {
  }
  return value;
}

void AssignGroupKeyText(WideString& text, const Variant& value, TMorAggPeriod period, uint8_t source) {
  const TVarType vt = value.VarType();
  if (IsFloatType(vt) || vt == varDate) {
    const double d = value.AsDouble();
    text = std::isfinite(d) ? FloatToStrW(RoundTo(d, -6), KeySettings()) : FloatToStrW(d, KeySettings());
  } else if (period != apNone && IsIntegerType(vt)) {
    const int64_t i = value.AsInt64();
    text = IntToStrW(i);
    if (i < 10) text.insert(text.begin(), u'0');
  } else if (vt == varOleStr) {
    // Into the caller's buffer, which keeps its capacity from one record to the next.
    text.assign(value.RawWide());
  } else {
    text = VarToWideStr(value);
  }
  // The source's decimal digits.
  char16_t digits[3];
  int n = 0;
  uint8_t s = source;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + s % 10);
    s = static_cast<uint8_t>(s / 10);
  } while (s != 0);
  while (n > 0) text.push_back(digits[--n]);
}

WideString GroupKeyText(const Variant& value, TMorAggPeriod period, uint8_t source) {
  WideString text;
  AssignGroupKeyText(text, value, period, source);
  return text;
}

}  // namespace MorAggregator

// ---- TMorDataGroup -------------------------------------------------------------------------------

TMorDataGroup::TMorDataGroup(TMorDataGroupList* list, uint8_t sourceID, const Variant& itemID, TMorAggFunc func,
                             TMorAggPeriod period, const WideString& prefix, const WideString& suffix)
    : list_(list),
      sourceID_(sourceID),
      itemID_(itemID),
      aggPeriod_(period),
      aggFunc_(func),
      suffix_(suffix),
      prefix_(prefix),
      isBlank_(itemID.IsNull()) {
  UpdateCompareID();
}

TMorDataGroup::~TMorDataGroup() { delete subGroup_; }

void TMorDataGroup::SetSubGroup(TMorDataGroupList* list) {
  if (list == subGroup_) return;
  TMorDataGroupList* copy = list ? list->Clone() : nullptr;
  delete subGroup_;
  subGroup_ = copy;
  if (subGroup_ && list_) subGroup_->SetParentList(list_);
}

uint8_t TMorDataGroup::SourceID() const {
  if (!sourceResolved_) {
    sourceResolved_ = true;
    if (list_ && list_->Level() == 0 && list_->HasSubGroups()) sourceID_ = kMorAllSources;
  }
  return sourceID_;
}

double TMorDataGroup::SumSubValues(uint8_t source) const {
  double sum = 0;
  if (!subGroup_) return 0;
  for (int i = 0; i < subGroup_->Count(); ++i) {
    const TMorDataGroup* g = subGroup_->GetItem(i);
    if (g->SourceID() == source && !g->IsNull()) sum += g->Value();
  }
  return sum;
}

WideString TMorDataGroup::GetDisplayText(const Variant& value, TMorAggPeriod period) const {
  return GetDisplayText(value, period, DefaultFormatSettings());
}

WideString TMorDataGroup::GetDisplayText(const Variant& value, TMorAggPeriod period, const TFormatSettings& fs) const {
  WideString text;
  const TVarType vt = value.VarType();
  if (vt == varNull || vt == varEmpty) {
    text = u"(blank)";
  } else {
    // Hours, week days and months are labelled by name only inside their range; anything else
    // the period left alone shows as its own text.
    const bool whole = IsIntegerType(vt);
    const int64_t n = whole ? value.AsInt64() : 0;
    if (period == apHour && whole && n >= 0 && n <= 23)
      text = FormatDateTime(u"hh:nn", static_cast<double>(n) / 24.0, fs);
    else if (period == apWeekDay && whole && n >= 1 && n <= 7)
      text = fs.ShortDayNames[static_cast<size_t>(n - 1)];
    else if (period == apMonth && whole && n >= 1 && n <= 12)
      text = fs.ShortMonthNames[static_cast<size_t>(n - 1)];
    else if (vt == varDate)
      text = DateToStr(value.AsDouble(), fs);
    else if (IsFloatType(vt))
      text = FloatToStrW(value.AsDouble(), fs);
    else
      text = VarToWideStr(value);
    if (text.empty()) text = u"(blank)";
  }
  return prefix_ + text + suffix_;
}

void TMorDataGroup::UpdateCompareID() {
  const WideString key = MorAggregator::GroupKeyText(itemID_, aggPeriod_, SourceID());
  if (list_ && list_->Level() != 0)
    compareID_ = prefix_ + key + suffix_;
  else
    compareID_ = key;
}

TMorDataGroup* TMorDataGroup::Copy(TMorDataGroupList* intoList) const {
  auto* g = new TMorDataGroup(intoList, SourceID(), itemID_, aggFunc_, aggPeriod_, prefix_, suffix_);
  g->value_ = value_;
  if (subGroup_) {
    g->subGroup_ = subGroup_->Clone();
    g->subGroup_->SetParentList(intoList);
  }
  return g;
}

// ---- TMorDataGroupList ---------------------------------------------------------------------------

// ---- the CompareID index --------------------------------------------------------------------

namespace {

bool IsAscii(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

uint32_t HashFolded(std::u16string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char16_t c : s) h = (h ^ FoldAscii(c)) * 0x100000001b3ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// The hash of the text as FoldKey spells it, made without a copy for ASCII texts.
uint32_t FoldHash(std::u16string_view s) { return IsAscii(s) ? HashFolded(s) : HashFolded(WideUpperCase(s)); }

// Equal as FoldKey spells them.
bool FoldEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() == b.size()) {
    bool ascii = true;
    for (size_t i = 0; i < a.size(); ++i) {
      const char16_t ca = a[i], cb = b[i];
      if ((ca | cb) >= 0x80) {
        ascii = false;
        break;
      }
      if (FoldAscii(ca) != FoldAscii(cb)) return false;
    }
    if (ascii) return true;
  } else if (IsAscii(a) && IsAscii(b)) {
    return false;
  }
  return WideUpperCase(a) == WideUpperCase(b);
}

}  // namespace

// Open addressing with the key's hash beside each group: a probe compares 32-bit hashes in one
// compact array and reads a group's text only when its hash matches.
class TMorGroupIndex {
 public:
  TMorDataGroup* Find(std::u16string_view key, uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.group && s.hash == hash && FoldEqual(s.group->CompareID(), key)) return s.group;
    }
  }
  // Keeps the first group of a key.
  void Add(TMorDataGroup* g) {
    const uint32_t hash = FoldHash(g->CompareID());
    if (Find(g->CompareID(), hash)) return;
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Place(g, hash);
  }
  // Forgets the key when it names this group.
  void Remove(TMorDataGroup* g, std::u16string_view key) {
    if (slots_.empty()) return;
    const uint32_t hash = FoldHash(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].used; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.group == g && s.hash == hash) {
        s.group = nullptr;  // stays used: later keys of the probe chain remain reachable
        return;
      }
    }
  }
  void Clear() {
    slots_.clear();
    used_ = 0;
  }

 private:
  struct Slot {
    TMorDataGroup* group = nullptr;
    uint32_t hash = 0;
    bool used = false;
  };
  void Place(TMorDataGroup* g, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = Slot{g, hash, true};
    ++used_;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
    used_ = 0;
    for (const Slot& s : old)
      if (s.group) Place(s.group, s.hash);
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

TMorDataGroupList::TMorDataGroupList() : TMorObjectList(true) { SetDefaultItemClass(TMorDataGroup::StaticClass()); }

TMorDataGroupList::~TMorDataGroupList() { Clear(); }

void TMorDataGroupList::Clear() {
  TMorObjectList::Clear();  // each group frees its sub-group list
  index_.reset();
  hasSubGroups_ = false;
}

int TMorDataGroupList::Level() const {
  if (level_ < 0) level_ = parentList_ ? parentList_->Level() + 1 : 0;
  return level_;
}

TMorDataGroupList* TMorDataGroupList::Root() {
  TMorDataGroupList* l = this;
  while (l->parentList_) l = l->parentList_;
  return l;
}

void TMorDataGroupList::SetHasSubGroups(bool value) {
  if (value == hasSubGroups_) return;
  hasSubGroups_ = value;
  for (int i = 0; i < Count(); ++i) {
    TMorDataGroup* g = GetItem(i);
    delete g->subGroup_;
    g->subGroup_ = nullptr;
    if (value) {
      g->subGroup_ = new TMorDataGroupList();
      g->subGroup_->parentList_ = this;
    }
  }
}

void TMorDataGroupList::IndexAdd(TMorDataGroup* g) {
  if (!index_) index_ = std::make_unique<TMorGroupIndex>();
  index_->Add(g);
}

void TMorDataGroupList::IndexRename(TMorDataGroup* g, const WideString& oldCompareID) {
  // Renames follow the append at once: when the old key names this group, no other has it.
  if (index_) index_->Remove(g, oldCompareID);
  IndexAdd(g);
}

TMorDataGroup* TMorDataGroupList::AddGroup(const Variant& itemID, uint8_t sourceID, TMorAggFunc func,
                                           TMorAggPeriod period, bool propagate) {
  auto* g = new TMorDataGroup(this, sourceID, itemID, func, period, WideString(), WideString());
  Add(g);
  IndexAdd(g);
  if (hasSubGroups_) {
    g->subGroup_ = new TMorDataGroupList();
    g->subGroup_->parentList_ = this;
  }
  if (propagate) PropagateGroup();
  return g;
}

TMorDataGroup* TMorDataGroupList::AddGroupWithValues(const Variant& itemID, const WideString& prefix,
                                                     const WideString& suffix, double value, double aggCalcValue,
                                                     uint8_t sourceID, TMorAggFunc func, TMorAggPeriod period,
                                                     bool propagate) {
  TMorDataGroup* g = AddGroup(itemID, sourceID, func, period, propagate);
  g->value_ = value;
  g->aggCalcValue_ = aggCalcValue;
  g->prefix_ = prefix;
  g->suffix_ = suffix;
  const WideString old = g->compareID_;
  g->UpdateCompareID();
  if (old != g->compareID_) IndexRename(g, old);
  return g;
}

TMorDataGroup* TMorDataGroupList::FindByValue(const Variant& value, TMorAggPeriod period, uint8_t source) const {
  // One buffer per thread: a lookup per record allocates no key text.
  thread_local WideString key;
  MorAggregator::AssignGroupKeyText(key, value, period, source);
  return FindByCompareID(key, false);
}

TMorDataGroup* TMorDataGroupList::FindByCompareID(const WideString& text, bool linear) const {
  if (linear) {
    for (int i = 0; i < Count(); ++i)
      if (GetItem(i)->compareID_ == text) return GetItem(i);
    return nullptr;
  }
  return index_ ? index_->Find(text, FoldHash(text)) : nullptr;
}

TMorDataGroup* TMorDataGroupList::FindById(const WideString& text, uint8_t source, bool caseSensitive) const {
  for (int i = 0; i < Count(); ++i) {
    TMorDataGroup* g = GetItem(i);
    const uint8_t s = g->SourceID();
    if (s != source && s != kMorAllSources) continue;
    const WideString id = g->Id();
    if (caseSensitive ? id == text : MorSystemUtils::WideSameText(id, text)) return g;
  }
  return nullptr;
}

int TMorDataGroupList::CountForSource(uint8_t source) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const uint8_t s = GetItem(i)->SourceID();
    if (s == source || s == kMorAllSources) ++n;
  }
  return n;
}

void TMorDataGroupList::CollectLevel(int level, std::vector<TMorDataGroupList*>& out) {
  if (Level() == level) {
    out.push_back(this);
    return;
  }
  if (Level() > level) return;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->subGroup_) GetItem(i)->subGroup_->CollectLevel(level, out);
}

void TMorDataGroupList::ExchangeAtLevel(int i, int j) {
  if (Level() == 0 || !parentList_) {
    Exchange(i, j);
    return;
  }
  std::vector<TMorDataGroupList*> lists;
  Root()->CollectLevel(Level(), lists);
  for (TMorDataGroupList* l : lists)
    if (i < l->Count() && j < l->Count()) l->Exchange(i, j);
}

TMorDataGroupList* TMorDataGroupList::Clone() const {
  auto* c = new TMorDataGroupList();
  c->parentList_ = parentList_;
  c->hasSubGroups_ = hasSubGroups_;
  c->Reserve(Capacity());
  for (int i = 0; i < Count(); ++i) {
    TMorDataGroup* g = GetItem(i)->Copy(c);
    c->Add(g);
    c->IndexAdd(g);
  }
  return c;
}

void TMorDataGroupList::PropagateGroup() {
  if (!parentList_) return;
  TMorDataGroupList* root = Root();
  if (root->busy_) return;
  TMorDataGroup* added = GetItem(Count() - 1);
  root->busy_ = true;
  try {
    std::vector<TMorDataGroupList*> lists;
    root->CollectLevel(Level() - 1, lists);
    for (TMorDataGroupList* l : lists) {
      for (int i = 0; i < l->Count(); ++i) {
        TMorDataGroup* g = l->GetItem(i);
        if (!g->subGroup_ || g->subGroup_ == this) continue;
        TMorDataGroupList* sub = g->subGroup_;
        sub->SetHasSubGroups(true);
        TMorDataGroup* n = sub->AddGroup(added->itemID_, added->SourceID(), added->aggFunc_, added->aggPeriod_, true);
        CopyStructure(n, sub->GetItem(0));
      }
    }
  } catch (...) {
    root->busy_ = false;
    throw;
  }
  root->busy_ = false;
}

void TMorDataGroupList::CopyStructure(TMorDataGroup* group, const TMorDataGroup* templ) {
  if (group == templ || !templ->subGroup_ || !group->subGroup_) return;
  const TMorDataGroupList* from = templ->subGroup_;
  TMorDataGroupList* into = group->subGroup_;
  if (from->hasSubGroups_) into->SetHasSubGroups(true);
  for (int i = 0; i < from->Count(); ++i) {
    const TMorDataGroup* t = from->GetItem(i);
    TMorDataGroup* n = into->AddGroup(t->itemID_, t->SourceID(), t->aggFunc_, t->aggPeriod_, false);
    if (!t->prefix_.empty() || !t->suffix_.empty()) {
      n->prefix_ = t->prefix_;
      n->suffix_ = t->suffix_;
      const WideString old = n->compareID_;
      n->UpdateCompareID();
      if (old != n->compareID_) into->IndexRename(n, old);
    }
    if (from->hasSubGroups_) CopyStructure(n, t);
  }
}

void TMorDataGroupList::Sort(const TMorGroupCompare& compare) {
  auto& v = ObjectVector();
  std::stable_sort(v.begin(), v.end(), [&](TObject* a, TObject* b) {
    return compare(static_cast<const TMorDataGroup*>(a), static_cast<const TMorDataGroup*>(b)) < 0;
  });
}

void TMorDataGroupList::SortRange(int first, int last, const TMorGroupCompare& compare) {
  auto& v = ObjectVector();
  first = std::max(first, 0);
  last = std::min(last, Count() - 1);
  if (first >= last) return;
  std::stable_sort(v.begin() + first, v.begin() + last + 1, [&](TObject* a, TObject* b) {
    return compare(static_cast<const TMorDataGroup*>(a), static_cast<const TMorDataGroup*>(b)) < 0;
  });
}

void TMorDataGroupList::DeleteRange(int first, int count) {
  first = std::max(first, 0);
  count = std::min(count, Count() - first);
  if (count <= 0) return;
  auto& v = ObjectVector();
  if (OwnsObjects())
    for (int i = first; i < first + count; ++i) delete v[static_cast<size_t>(i)];
  v.erase(v.begin() + first, v.begin() + first + count);
  if (!index_) return;
  // The first group of each key is indexed: rebuilt after the cut, in list order.
  index_->Clear();
  for (int i = 0; i < Count(); ++i) index_->Add(GetItem(i));
}

void TMorDataGroupList::SortBySourceID() {
  Sort(CompareGroupsBySourceID);
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->subGroup_) GetItem(i)->subGroup_->SortBySourceID();
}

void TMorDataGroupList::FlattenInto(TMorDataGroupList& temp, const TMorDataGroup* parent, const TMorDataGroup* sub) {
  if (sub->subGroup_)
    for (int k = 0; k < sub->subGroup_->Count(); ++k) FlattenInto(temp, sub, sub->subGroup_->GetItem(k));
  temp.AddGroupWithValues(parent->itemID_, WideString(), u" - " + sub->Id(), sub->value_, sub->aggCalcValue_,
                          sub->SourceID(), sub->aggFunc_, parent->aggPeriod_, false);
}

void TMorDataGroupList::FlattenLevel(int level) {
  if (Level() != level) {
    for (int i = 0; i < Count(); ++i)
      if (GetItem(i)->subGroup_) GetItem(i)->subGroup_->FlattenLevel(level);
    return;
  }
  TMorDataGroupList temp;
  for (int i = 0; i < Count(); ++i) {
    const TMorDataGroup* g = GetItem(i);
    if (!g->subGroup_) continue;
    for (int k = 0; k < g->subGroup_->Count(); ++k) FlattenInto(temp, g, g->subGroup_->GetItem(k));
  }
  if (temp.Count() > 0) {
    Clear();
    for (int i = 0; i < temp.Count(); ++i) {
      const TMorDataGroup* t = temp.GetItem(i);
      AddGroupWithValues(t->itemID_, t->prefix_, t->suffix_, t->value_, t->aggCalcValue_, t->SourceID(), t->aggFunc_,
                         t->aggPeriod_, false);
    }
  }
  SetHasSubGroups(false);
}

void TMorDataGroupList::NormalizeCustomOrder(std::vector<WideString>& labels, uint8_t source) const {
  std::vector<WideString> out;
  std::vector<const TMorDataGroup*> taken;
  for (const WideString& label : labels) {
    const TMorDataGroup* g = FindById(label, source, false);
    if (g && std::find(taken.begin(), taken.end(), g) == taken.end()) {
      out.push_back(label);
      taken.push_back(g);
    }
  }
  for (int i = 0; i < Count(); ++i) {
    const TMorDataGroup* g = GetItem(i);
    const uint8_t s = g->SourceID();
    if (s != source && s != kMorAllSources) continue;
    const WideString id = g->Id();
    bool seen = false;
    for (const WideString& o : out)
      if (MorSystemUtils::WideSameText(o, id)) {
        seen = true;
        break;
      }
    if (!seen) out.push_back(id);
  }
  labels = std::move(out);
}

void TMorDataGroupList::CustomSort(std::vector<WideString>& labels, int level, uint8_t source) {
  TMorDataGroupList* l = this;
  while (l->Level() != level && l->hasSubGroups_ && l->Count() > 0 && l->GetItem(0)->subGroup_)
    l = l->GetItem(0)->subGroup_;
  if (l->Level() != level) return;
  l->NormalizeCustomOrder(labels, source);
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    const TMorDataGroup* g = l->FindById(labels[static_cast<size_t>(i)], source, false);
    if (!g) continue;
    int p = 0;
    while (p < l->Count() && l->GetItem(p) != g) ++p;
    if (p != i && p < l->Count() && i < l->Count()) l->ExchangeAtLevel(i, p);
  }
}

void TMorDataGroupList::Prune() {
  for (int i = 0; i < Count(); ++i) {
    TMorDataGroupList* sub = GetItem(i)->subGroup_;
    if (!sub) continue;
    if (sub->Count() > 0) {
      sub->Prune();
    } else {
      SetHasSubGroups(false);
      return;
    }
  }
}

// ---- compare functions ---------------------------------------------------------------------------

int CompareGroupsByItemIDAsc(const TMorDataGroup* a, const TMorDataGroup* b) {
  const bool na = a->ItemID().IsNull() || a->ItemID().IsEmpty();
  const bool nb = b->ItemID().IsNull() || b->ItemID().IsEmpty();
  if (na || nb) return (na ? 0 : 1) - (nb ? 0 : 1);
  return RelationToInt(MorSystemUtils::CompareVariants(a->ItemID(), b->ItemID()));
}

int CompareGroupsByItemIDDesc(const TMorDataGroup* a, const TMorDataGroup* b) { return CompareGroupsByItemIDAsc(b, a); }

int CompareGroupsByValueAsc(const TMorDataGroup* a, const TMorDataGroup* b) {
  if (a->IsNull() || b->IsNull()) return (a->IsNull() ? 0 : 1) - (b->IsNull() ? 0 : 1);
  return RelationToInt(MorSystemUtils::CompareVariants(Variant(a->Value()), Variant(b->Value())));
}

int CompareGroupsByValueDesc(const TMorDataGroup* a, const TMorDataGroup* b) { return CompareGroupsByValueAsc(b, a); }

int CompareGroupsBySourceID(const TMorDataGroup* a, const TMorDataGroup* b) {
  return static_cast<int>(a->SourceID()) - static_cast<int>(b->SourceID());
}

// ---- TMorDataAggregator --------------------------------------------------------------------------

TMorDataAggregator::TMorDataAggregator() = default;
TMorDataAggregator::~TMorDataAggregator() = default;

void TMorDataAggregator::SetDataGroups(TMorDataGroupList* list) {
  dataGroups_ = list;
  if (dataGroups_) dataGroups_->Clear();
  levelCount_.assign(1, 1);
  sourceValueCount_.assign(1, 1);
  aggPeriods_.assign(1, TMorAggPeriodArray{apNone});
  sourceNames_.Clear();
  sourceObjects_.clear();
  aggFuncs_.assign(1, afNone);
  sourceValues_.assign(1, Variant(MorEmptyValue()));
  if (groupValues_.empty()) groupValues_.resize(1);
}

void TMorDataAggregator::SetSourceCount(int n) {
  if (n == SourceCount()) return;
  if (n > kMaxSources) throw EMorAggregatorError(u"At most 255 chart series can be aggregated.");
  if (n < 0) n = 0;
  const auto un = static_cast<size_t>(n);
  levelCount_.assign(un, 1);
  sourceValueCount_.resize(un, 1);
  aggPeriods_.resize(un);
  for (auto& p : aggPeriods_) p.resize(1, apNone);
  sourceNames_.Clear();
  sourceObjects_.clear();
}

void TMorDataAggregator::SetValueCount(int n) {
  if (n == ValueCount()) return;
  const auto un = static_cast<size_t>(std::max(n, 0));
  sourceValues_.resize(un);
  aggFuncs_.resize(un, afNone);
}

void TMorDataAggregator::SetLevelCount(int source, int n) {
  auto& lc = levelCount_.at(static_cast<size_t>(source));
  if (lc == n) return;
  lc = n;
  aggPeriods_.at(static_cast<size_t>(source)).resize(static_cast<size_t>(std::max(n, 0)), apNone);
  if (static_cast<int>(groupValues_.size()) < n) groupValues_.resize(static_cast<size_t>(n));
}

void TMorDataAggregator::SetSourceValueCount(int source, int n) { sourceValueCount_.at(static_cast<size_t>(source)) = n; }

TMorAggPeriod TMorDataAggregator::AggPeriod(int source, int level) const {
  return aggPeriods_.at(static_cast<size_t>(source)).at(static_cast<size_t>(level));
}

void TMorDataAggregator::SetAggPeriod(int source, int level, TMorAggPeriod period) {
  aggPeriods_.at(static_cast<size_t>(source)).at(static_cast<size_t>(level)) = period;
}

void TMorDataAggregator::SetAggFunc(int valueIndex, TMorAggFunc func) { aggFuncs_.at(static_cast<size_t>(valueIndex)) = func; }

void TMorDataAggregator::SetGroupValue(int level, const Variant& value) { groupValues_.at(static_cast<size_t>(level)) = value; }
void TMorDataAggregator::SetGroupValue(int level, Variant&& value) {
  groupValues_.at(static_cast<size_t>(level)) = std::move(value);
}
void TMorDataAggregator::SetSourceValue(int valueIndex, const Variant& value) {
  sourceValues_.at(static_cast<size_t>(valueIndex)) = value;
}
void TMorDataAggregator::SetSourceValue(int valueIndex, Variant&& value) {
  sourceValues_.at(static_cast<size_t>(valueIndex)) = std::move(value);
}

void TMorDataAggregator::AccumulateValue(TMorDataGroup* group, const Variant& x, TMorAggFunc func,
                                         std::unordered_set<WideString>* distinct) const {
  if (func == afDistinct) return;
  const TVarType vt = x.VarType();
  const bool blank = vt == varNull || vt == varEmpty;
  if (blank && !includeNulls_) return;
  const bool isBool = vt == varBoolean;
  double n = 0;
  if (isBool) {
    n = x.AsBoolean() ? 1.0 : 0.0;
  } else if (!blank) {
    try {
      n = x.AsDouble();
    } catch (const EVariantError&) {
      n = 0;  // a text that is no number counts as 0
    }
  }
  const bool first = group->IsNull();
  double& v = group->value_;
  switch (func) {
    case afNone:
      if (VarIsNumeric(x)) v = n;
      break;
    case afSum: case afPercentOf: case afPercentOfGroup: case afRunTotalSum:
      v = first ? n : v + n;
      break;
    case afAverage: case afRunTotalAverage:
      if (first) {
        v = n;
        group->aggCalcValue_ = 1;
      } else {
        v += n;
        group->aggCalcValue_ += 1;
      }
      break;
    case afCount: {
      const double add = isBool ? n : 1.0;
      v = first ? add : v + add;
      break;
    }
    case afMin:
      v = first ? n : std::min(n, v);
      break;
    case afMax:
      v = first ? n : std::max(n, v);
      break;
    case afCountDistinct:
      if (distinct) {
        distinct->insert(FoldKey(MorAggregator::GroupKeyText(x, apNone, kMorAllSources)));
        v = static_cast<double>(distinct->size());
      }
      break;
    case afDistinct:
      break;
  }
}

void TMorDataAggregator::Aggregate(bool& hasData) {
  std::unordered_map<WideString, std::unordered_set<WideString>> distinct;
  TMorDataGroupList* root = dataGroups_;
  while (hasData) {
    if (OnReadRecord && !OnReadRecord(*this, hasData)) continue;
    int s = 0, k = 0;
    for (int v = 0; v < ValueCount() && s < SourceCount(); ++v) {
      // A series without value sources owns none of the values.
      while (s < SourceCount() && sourceValueCount_[static_cast<size_t>(s)] <= 0) ++s;
      if (s >= SourceCount()) break;
      if (OnReadGroupValues) OnReadGroupValues(*this, s, v);
      TMorDataGroupList* list = root;
      const TMorAggFunc func = aggFuncs_[static_cast<size_t>(v)];
      WideString path;
      const int levels = levelCount_[static_cast<size_t>(s)];
      for (int j = 0; j < levels && list; ++j) {
        const Variant& raw = groupValues_[static_cast<size_t>(j)];
        if (raw.IsEmpty()) break;
        const TMorAggPeriod period = aggPeriods_[static_cast<size_t>(s)][static_cast<size_t>(j)];
        // Texts and whole numbers are their own key values: no copy of them per record.
        Variant changed;
        const bool keep = PeriodKeepsValue(raw);
        if (!keep) changed = MorAggregator::ApplyPeriod(raw, period);
        const Variant& x = keep ? raw : changed;
        TMorDataGroup* g = nullptr;
        if (func != afNone)
          g = list->FindByValue(x, period,
                                j == 0 && root->HasSubGroups() ? kMorAllSources : static_cast<uint8_t>(s));
        const bool last = j == levels - 1;
        if (!g) {
          g = list->AddGroup(x, static_cast<uint8_t>(s), func, period, true);
          if (!last) {
            list->SetHasSubGroups(true);
            TMorDataGroupList::CopyStructure(g, list->GetItem(0));
          } else if (SourceCount() != 1) {
            list->SetHasSubGroups(true);
          }
        }
        if (func == afCountDistinct) {
          const WideString name = s < sourceNames_.Count() ? sourceNames_.Get(s) : WideString();
          path = name + u"." + path + u"." + g->CompareID();
        }
        if (last)
          AccumulateValue(g, sourceValues_[static_cast<size_t>(v)], func,
                          func == afCountDistinct ? &distinct[path] : nullptr);
        list = g->SubGroup();
      }
      if (++k >= sourceValueCount_[static_cast<size_t>(s)]) {
        k = 0;
        ++s;
      }
    }
    if (OnNextRecord) OnNextRecord(*this, hasData);
  }
  root->Prune();
}

bool TMorDataAggregator::SourceHasRunningTotal(int source) const {
  for (int i = 0; i < dataGroups_->Count(); ++i) {
    const TMorDataGroup* g = dataGroups_->GetItem(i);
    if (g->SourceID() == source && (g->AggFunc() == afRunTotalSum || g->AggFunc() == afRunTotalAverage)) return true;
  }
  return false;
}

namespace {

double SumValues(const TMorDataGroupList* list, uint8_t s) {
  double sum = 0;
  if (list->HasSubGroups()) {
    for (int i = 0; i < list->Count(); ++i) {
      const TMorDataGroupList* sub = list->GetItem(i)->SubGroup();
      if (!sub) continue;
      for (int k = 0; k < sub->Count(); ++k) {
        const TMorDataGroup* g = sub->GetItem(k);
        if (g->SourceID() == s && !g->IsNull()) sum += g->Value();
      }
    }
  } else {
    for (int i = 0; i < list->Count(); ++i) {
      const TMorDataGroup* g = list->GetItem(i);
      if (g->SourceID() == s && !g->IsNull()) sum += g->Value();
    }
  }
  return sum;
}

void ResultPass(TMorDataGroupList* list, uint8_t s, double total, bool rootHasSubGroups, bool& running) {
  if (list->HasSubGroups()) {
    for (int i = 0; i < list->Count(); ++i) {
      TMorDataGroup* g = list->GetItem(i);
      TMorDataGroupList* sub = g->SubGroup();
      if (sub) ResultPass(sub, s, total, rootHasSubGroups, running);
      if (g->SourceID() != s) continue;
      if (g->AggFunc() == afPercentOfGroup && sub) {
        g->SetValue(SumValues(sub, s));
        for (int k = 0; k < sub->Count(); ++k) {
          TMorDataGroup* c = sub->GetItem(k);
          if (c->SourceID() != s) continue;
          c->SetValue(g->Value() == 0 ? 0.0 : Keep(c->Value(), c->Value() * 100 / g->Value()));
        }
      }
      if (g->AggFunc() == afRunTotalSum || g->AggFunc() == afRunTotalAverage) running = true;
      if (sub) g->SetValue(SumValues(sub, s));
    }
    return;
  }
  for (int i = 0; i < list->Count(); ++i) {
    TMorDataGroup* g = list->GetItem(i);
    if (g->SourceID() != s) continue;
    switch (g->AggFunc()) {
      case afAverage:
        g->SetValue(Keep(g->Value(), g->Value() / (g->AggCalcValue() == 0 ? 1.0 : g->AggCalcValue())));
        break;
      case afPercentOf:
        g->SetValue(total == 0 ? 0.0 : Keep(g->Value(), g->Value() * 100 / total));
        break;
      case afPercentOfGroup:
        if (!rootHasSubGroups) g->SetValue(total == 0 ? 0.0 : Keep(g->Value(), g->Value() * 100 / total));
        break;
      case afRunTotalSum: case afRunTotalAverage:
        running = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool TMorDataAggregator::ComputeResults() {
  bool running = false;
  for (int s = 0; s < SourceCount(); ++s) {
    const double total = SumValues(dataGroups_, static_cast<uint8_t>(s));
    ResultPass(dataGroups_, static_cast<uint8_t>(s), total, dataGroups_->HasSubGroups(), running);
  }
  return running;
}

void TMorDataAggregator::ComputeRunningTotals() {
  TMorDataGroupList* root = dataGroups_;
  if (root->Count() == 0) return;
  // One running step of S after P (nullptr for the first); sum and count are the column's.
  auto step = [](TMorDataGroup* sg, TMorDataGroup* prev, double& sum, double& count) {
    if (sg->AggFunc() == afRunTotalSum) {
      sum += sg->ValueOrZero();
      if (!sg->IsNull()) sg->SetValue(sum);
    } else if (sg->AggFunc() == afRunTotalAverage) {
      if (!prev) {
        if (sg->AggCalcValue() != 0) {
          count = 1;
          sg->SetAggCalcValue(sg->Value());
        }
      } else if (sg->AggCalcValue() != 0) {
        count += 1;
        sg->SetAggCalcValue(sg->ValueOrZero() + prev->AggCalcValue());
        if (!sg->IsNull()) sg->SetValue(sg->AggCalcValue() / count);
      } else {
        sg->SetAggCalcValue(prev->AggCalcValue());
        if (!sg->IsNull()) sg->SetValue(prev->Value());
      }
    }
  };
  if (root->HasSubGroups()) {
    const TMorDataGroupList* first = root->GetItem(0)->SubGroup();
    const int columns = first ? first->Count() : 0;
    std::vector<double> sum(static_cast<size_t>(columns), 0.0), count(static_cast<size_t>(columns), 0.0);
    for (int i = 0; i < root->Count(); ++i) {
      TMorDataGroupList* sub = root->GetItem(i)->SubGroup();
      TMorDataGroupList* prevSub = i > 0 ? root->GetItem(i - 1)->SubGroup() : nullptr;
      if (!sub) continue;
      for (int j = 0; j < columns && j < sub->Count(); ++j) {
        TMorDataGroup* p = prevSub && j < prevSub->Count() ? prevSub->GetItem(j) : nullptr;
        step(sub->GetItem(j), i > 0 ? p : nullptr, sum[static_cast<size_t>(j)], count[static_cast<size_t>(j)]);
      }
    }
    return;
  }
  double sum = 0, count = 0;
  for (int i = 0; i < root->Count(); ++i) step(root->GetItem(i), i > 0 ? root->GetItem(i - 1) : nullptr, sum, count);
}

void TMorDataAggregator::Execute(int flattenLevel) {
  bool hasData = false;
  if (OnInitialize) OnInitialize(*this, hasData);
  if (!dataGroups_) return;
  dataGroups_->Clear();
  dataGroups_->SetHasSubGroups(SourceCount() != 1 || (SourceCount() > 0 && levelCount_[0] > 1));
  Aggregate(hasData);
  if (dataGroups_->Count() == 0) return;
  if (SourceCount() > 1) dataGroups_->SortBySourceID();
  bool anyRunning = false, anyPlain = false;
  for (int s = 0; s < SourceCount(); ++s) (SourceHasRunningTotal(s) ? anyRunning : anyPlain) = true;
  if (OnSortGroups && anyRunning) OnSortGroups(*this);
  const bool hasRunningTotals = ComputeResults();
  if (flattenLevel >= 0) dataGroups_->FlattenLevel(flattenLevel);
  if (OnSortGroups && anyPlain) OnSortGroups(*this);
  if (hasRunningTotals && flattenLevel <= 1) ComputeRunningTotals();
}

void StartupMorAggregator() {
  static bool done = false;
  if (done) return;
  done = true;
  StartupMorContainers();
  RegisterClasses({TMorDataGroup::StaticClass(), TMorDataGroupList::StaticClass()});
}

}  // namespace dozo
