#include "MorClasses.h"

#include <algorithm>

#include "MorSystemUtils.h"
#include "RtlFileReplace.h"
#include "RtlStrUtils.h"

namespace dozo {

// ---- TWideStrings ---------------------------------------------------------------------------

DOZO_CLASS_IMPL(TWideStrings) {}

void TWideStrings::Error(const char* fmt, int index) const {
  std::string msg = fmt;
  auto p = msg.find("%d");
  if (p != std::string::npos) msg.replace(p, 2, std::to_string(index));
  throw EStringListError(msg);
}

void TWideStrings::Put(int index, const WideString& s) {
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

int TWideStrings::Add(const WideString& s) {
  int r = Count();
  Insert(r, s);
  return r;
}

int TWideStrings::AddObject(const WideString& s, TObject* obj) {
  int r = Add(s);
  PutObject(r, obj);
  return r;
}

void TWideStrings::InsertObject(int index, const WideString& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TWideStrings::AddStrings(const TWideStrings& other) {
  BeginUpdate();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
  EndUpdate();
}

void TWideStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  for (int i = 0; i < other.Count(); ++i) AddObject(AnsiToWide(other.Get(i)), other.GetObject(i));
  EndUpdate();
}

void TWideStrings::Exchange(int a, int b) {
  WideString sa = Get(a);
  TObject* oa = GetObject(a);
  Put(a, Get(b));
  PutObject(a, GetObject(b));
  Put(b, sa);
  PutObject(b, oa);
}

int TWideStrings::CompareStrings(const WideString& a, const WideString& b) const {
  return MorSystemUtils::WideCompareText(a, b);
}

int TWideStrings::IndexOf(const WideString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TWideStrings::IndexOfName(const WideString& name) const {
  for (int i = 0; i < Count(); ++i) {
    WideString s = Get(i);
    size_t p = s.find(nameValueSeparator_);
    if (p != WideString::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TWideStrings::IndexOfObject(const TObject* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TWideStrings::Move(int from, int to) {
  if (from == to) return;
  BeginUpdate();
  WideString s = Get(from);
  TObject* obj = GetObject(from);
  Delete(from);
  InsertObject(to, s, obj);
  EndUpdate();
}

bool TWideStrings::Equals(const TWideStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

WideString TWideStrings::Names(int index) const {
  WideString s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == WideString::npos ? WideString() : s.substr(0, p);
}

WideString TWideStrings::ValueFromIndex(int index) const {
  WideString s = Get(index);
  size_t p = s.find(nameValueSeparator_);
  return p == WideString::npos ? WideString() : s.substr(p + 1);
}

WideString TWideStrings::Values(const WideString& name) const {
  int i = IndexOfName(name);
  return i < 0 ? WideString() : ValueFromIndex(i);
}

void TWideStrings::SetValue(const WideString& name, const WideString& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    if (i < 0) i = Add(u"");
    Put(i, name + nameValueSeparator_ + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

WideString TWideStrings::Text() const {
  WideString out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    out += u"\r\n";
  }
  return out;
}

void TWideStrings::SetText(const WideString& text) {
  BeginUpdate();
  Clear();
  size_t i = 0, n = text.size();
  while (i < n) {
    size_t start = i;
    while (i < n && text[i] != u'\r' && text[i] != u'\n' && text[i] != u'\u2028') ++i;
    Add(text.substr(start, i - start));
    if (i < n) {
      if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      ++i;
    }
  }
  EndUpdate();
}

WideString TWideStrings::DelimitedText() const {
  if (Count() == 1 && Get(0).empty()) return WideString(2, quoteChar_);
  WideString out;
  for (int i = 0; i < Count(); ++i) {
    WideString s = Get(i);
    bool quote = std::any_of(s.begin(), s.end(),
                             [&](char16_t c) { return c <= u' ' || c == quoteChar_ || c == delimiter_; });
    if (quote) s = WideQuotedStr(s, quoteChar_);
    if (i) out.push_back(delimiter_);
    out += s;
  }
  return out;
}

void TWideStrings::SetDelimitedText(const WideString& text) {
  BeginUpdate();
  Clear();
  size_t p = 0, n = text.size();
  auto blank = [&](size_t k) { return k < n && text[k] >= 1 && text[k] <= u' '; };
  while (blank(p)) ++p;
  while (p < n && text[p] != 0) {
    WideString s;
    if (text[p] == quoteChar_) {
      ++p;
      while (p < n) {
        if (text[p] == quoteChar_) {
          if (p + 1 < n && text[p + 1] == quoteChar_) {
            s.push_back(quoteChar_);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s.push_back(text[p++]);
      }
    } else {
      size_t start = p;
      while (p < n && text[p] > u' ' && text[p] != delimiter_) ++p;
      s = text.substr(start, p - start);
    }
    Add(s);
    while (blank(p)) ++p;
    if (p < n && text[p] == delimiter_) {
      if (p + 1 >= n) Add(u"");
      do {
        ++p;
      } while (blank(p));
    }
  }
  EndUpdate();
}

WideString TWideStrings::CommaText() const {
  auto* self = const_cast<TWideStrings*>(this);
  WideChar d = delimiter_, q = quoteChar_;
  self->delimiter_ = u',';
  self->quoteChar_ = u'"';
  WideString out = DelimitedText();
  self->delimiter_ = d;
  self->quoteChar_ = q;
  return out;
}

void TWideStrings::SetCommaText(const WideString& text) {
  SetDelimiter(u',');
  SetQuoteChar(u'"');
  SetDelimitedText(text);
}

void TWideStrings::LoadFromStream(TStream& stream) {
  int64_t size = stream.Size() - stream.Position();
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  WideString text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  SetText(text);
}

void TWideStrings::SaveToStream(TStream& stream) const {
  WideString text = Text();
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TWideStrings::LoadFromFile(const WideString& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TWideStrings::SaveToFile(const WideString& fileName) const {
  TReplacingFile f(OsFileName(fileName));
  SaveToStream(f.Stream());
  f.Commit();
}

void TWideStrings::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TWideStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TWideStrings::Assign(const TPersistent* source) {
  if (auto* w = dynamic_cast<const TWideStrings*>(source)) {
    BeginUpdate();
    Clear();
    delimiter_ = w->delimiter_;
    quoteChar_ = w->quoteChar_;
    nameValueSeparator_ = w->nameValueSeparator_;
    delimiterSet_ = w->delimiterSet_;
    quoteSet_ = w->quoteSet_;
    separatorSet_ = w->separatorSet_;
    AddStrings(*w);
    EndUpdate();
    return;
  }
  if (auto* a = dynamic_cast<const TStrings*>(source)) {
    BeginUpdate();
    Clear();
    delimiter_ = static_cast<unsigned char>(a->Delimiter());
    quoteChar_ = static_cast<unsigned char>(a->QuoteChar());
    nameValueSeparator_ = static_cast<unsigned char>(a->NameValueSeparator());
    AddStrings(*a);
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

void TWideStrings::AssignTo(TPersistent* dest) const {
  if (auto* a = dynamic_cast<TStrings*>(dest)) {
    a->BeginUpdate();
    a->Clear();
    for (int i = 0; i < Count(); ++i) a->AddObject(WideToAnsi(Get(i)), GetObject(i));
    a->EndUpdate();
    return;
  }
  TPersistent::AssignTo(dest);
}

// ---- TWideStringList ------------------------------------------------------------------------

DOZO_CLASS_IMPL(TWideStringList) {}

void TWideStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
}

WideString TWideStringList::Get(int index) const {
  CheckIndex(index);
  return items_[index].s;
}

void TWideStringList::Put(int index, const WideString& s) {
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  CheckIndex(index);
  Changing();
  items_[index].s = s;
  Changed();
}

TObject* TWideStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].obj;
}

void TWideStringList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  Changing();
  items_[index].obj = obj;
  Changed();
}

void TWideStringList::SetCapacity(int capacity) {
  capacity_ = std::max(capacity, Count());
  items_.reserve(static_cast<size_t>(capacity_));
}

void TWideStringList::Grow() {
  int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  SetCapacity(capacity_ + delta);
}

void TWideStringList::Insert(int index, const WideString& s) {
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
  InsertItem(index, s, nullptr);
}

void TWideStringList::InsertItem(int index, const WideString& s, TObject* obj) {
  Changing();
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

void TWideStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TWideStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  capacity_ = 0;
  Changed();
}

void TWideStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  Changing();
  std::swap(items_[a], items_[b]);
  Changed();
}

int TWideStringList::AddObject(const WideString& s, TObject* obj) {
  int index = Count();
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError) Error("String list does not allow duplicates", 0);
  }
  InsertItem(index, s, obj);
  return index;
}

bool TWideStringList::Find(const WideString& s, int& index) const {
  bool found = false;
  int l = 0, h = Count() - 1;
  while (l <= h) {
    int i = (l + h) / 2;
    int c = CompareStrings(items_[i].s, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != TDuplicates::dupAccept) l = i;
      }
    }
  }
  index = l;
  return found;
}

int TWideStringList::IndexOf(const WideString& s) const {
  if (!sorted_) return TWideStrings::IndexOf(s);
  int i;
  return Find(s, i) ? i : -1;
}

void TWideStringList::QuickSort(int l, int r, const std::function<int(const TWideStringList&, int, int)>& compare) {
  int i, j;
  do {
    i = l;
    j = r;
    int p = (l + r) / 2;
    do {
      while (compare(*this, i, p) < 0) ++i;
      while (compare(*this, j, p) > 0) --j;
      if (i <= j) {
        std::swap(items_[i], items_[j]);
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j, compare);
    l = i;
  } while (i < r);
}

void TWideStringList::CustomSort(const std::function<int(const TWideStringList&, int, int)>& compare) {
  if (sorted_ || Count() < 2) return;
  Changing();
  QuickSort(0, Count() - 1, compare);
  Changed();
}

void TWideStringList::Sort() {
  CustomSort([](const TWideStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[a].s, list.items_[b].s);
  });
}

void TWideStringList::SetSorted(bool on) {
  if (on == sorted_) return;
  if (on) Sort();
  sorted_ = on;
}

void TWideStringList::SetCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  if (sorted_) {
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

int TWideStringList::CompareStrings(const WideString& a, const WideString& b) const {
  return caseSensitive_ ? MorSystemUtils::WideCompareStr(a, b) : MorSystemUtils::WideCompareText(a, b);
}

void TWideStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

void TWideStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TWideStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// ---- helpers --------------------------------------------------------------------------------

bool FindSorted(const std::vector<TObject*>& list, const std::function<int(TObject*, TObject*)>& compare,
                TObject* item, int& index) {
  bool found = false;
  int l = 0, h = static_cast<int>(list.size()) - 1;
  while (l <= h) {
    int i = (l + h) / 2;
    int c = compare(list[i], item);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) found = true;
    }
  }
  index = l;
  return found;
}

void StartupMorClasses() { RegisterClasses({TWideStringList::StaticClass()}); }

}  // namespace dozo
