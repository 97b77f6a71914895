// The view dataset's rows: documents by NoteID, unique documents, multi-value expansion, the
// filter list and the custom sort, and how a record index maps to a row and a document.
#include <algorithm>

#include "RtlStrUtils.h"
#include "qelLNDataSet.h"

namespace dozo {

namespace {

AnsiString Utf8ToNative(const Utf8String& s) { return WideToAnsi(Utf8ToWide(s)); }

TFieldType FieldTypeOf(TqelLNDataType t) {
  switch (t) {
    case ldNumber: return ftFloat;
    case ldTime: return ftDateTime;
    default: return ftWideString;
  }
}

bool NoValue(const Variant& v) { return v.IsNull() || v.IsEmpty(); }

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Element comparisons; a value that does not convert passes its error on with showErrors.
int CompareNumbers(const Variant& a, const Variant& b, bool showErrors) {
  auto num = [&](const Variant& v) -> double {
    try {
      return NoValue(v) ? 0 : v.AsDouble();
    } catch (const EVariantError&) {
      if (showErrors) throw;
      return 0;
    }
  };
  return Sign(num(a) - num(b));
}

int CompareDates(const Variant& a, const Variant& b, bool showErrors) {
  auto num = [&](const Variant& v, bool& ok) -> double {
    ok = true;
    try {
      return NoValue(v) ? 0 : v.AsDouble();
    } catch (const EVariantError&) {
      if (showErrors) throw;
      ok = false;
      return 0;
    }
  };
  bool okA = false, okB = false;
  const double x = num(a, okA), y = num(b, okB);
  if (!okA || !okB) return okA == okB ? 0 : okA ? 1 : -1;
  return Sign(x - y);
}

int CompareTexts(const Variant& a, const Variant& b, bool caseSensitive, bool showErrors) {
  auto text = [&](const Variant& v) -> WideString {
    try {
      return NoValue(v) ? WideString() : v.AsWideString();
    } catch (const EVariantError&) {
      if (showErrors) throw;
      return {};
    }
  };
  const int c = caseSensitive ? WideCompareStr(text(a), text(b)) : WideCompareText(text(a), text(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareLists(const Variant& x, const Variant& y, const TqelLNField& d, bool showErrors) {
  const bool nx = NoValue(x), ny = NoValue(y);
  if (nx || ny) return nx == ny ? 0 : nx ? -1 : 1;
  // A single value is a one-element list; lists are compared in place, without copies.
  Variant wrapX, wrapY;
  if (!x.IsArray()) wrapX = VarArrayOf({x});
  if (!y.IsArray()) wrapY = VarArrayOf({y});
  const Variant& a = x.IsArray() ? x : wrapX;
  const Variant& b = y.IsArray() ? y : wrapY;
  const int la = a.HighBound() - a.LowBound() + 1, lb = b.HighBound() - b.LowBound() + 1;
  if (la == 0 || lb == 0) return la == lb ? 0 : la == 0 ? -1 : 1;
  const bool all = d.MultiType() == lmSeparator;
  const int pairs = all ? std::min(la, lb) : 1;
  const bool caseSensitive = d.SortType() == lsAscCase || d.SortType() == lsDescCase;
  for (int i = 0; i < pairs; ++i) {
    const Variant& ea = a.Get(a.LowBound() + i);
    const Variant& eb = b.Get(b.LowBound() + i);
    int c = 0;
    switch (d.DataType()) {
      case ldNumber: c = CompareNumbers(ea, eb, showErrors); break;
      case ldTime: c = CompareDates(ea, eb, showErrors); break;
      default: c = CompareTexts(ea, eb, caseSensitive, showErrors); break;
    }
    if (c != 0) return c;
  }
  if (!all) return 0;
  return la == lb ? 0 : la < lb ? -1 : 1;
}

}  // namespace

void QuickSortPositions(int32_t l, int32_t r, const std::function<int(int32_t, int32_t)>& compare,
                        const std::function<void(int32_t, int32_t)>& swap) {
  while (l < r) {
    int32_t p = l + (r - l) / 2, i = l, j = r;
    do {
      while (i != p && compare(i, p) < 0) ++i;
      while (j != p && compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // l..j and i..r are sorted independently; the smaller one by recursion.
    if (j - l < r - i) {
      if (l < j) QuickSortPositions(l, j, compare, swap);
      l = i;
    } else {
      if (i < r) QuickSortPositions(i, r, compare, swap);
      r = j;
    }
  }
}

// ---- mapping ----------------------------------------------------------------------------------------

int32_t TqelLNDataSet::GetDocIndex(int32_t index, int32_t& rowKey) {
  rowKey = -1;
  if (rawMode_ || index == -1) return index;
  if (sortKind_ != lkNone && !sortOrder_.empty()) {
    const int32_t pos = sortKind_ == lkAsc ? index : int32_t(sortOrder_.size()) - 1 - index;
    rowKey = sortOrder_.at(size_t(pos));
  } else if (!filterList_.empty()) {
    rowKey = filterList_.at(size_t(index));
  } else {
    rowKey = index;
  }
  return rowDocs_.at(size_t(rowKey));
}

int32_t TqelLNDataSet::GetRecordCount() {
  int32_t n = 0;
  if (rawMode_)
    n = documents_ ? documents_->Count() : 0;
  else if (filterEmpty_)
    n = 0;
  else
    n = filterList_.empty() ? int32_t(rowDocs_.size()) : int32_t(filterList_.size());
  return MaxRecords() > 0 && int64_t(MaxRecords()) < n ? int32_t(MaxRecords()) : n;
}

int32_t TqelLNDataSet::MultiValueIndex(const TqelLNField* field, int32_t rowKey) const {
  const int32_t pos = field->Index();
  for (size_t k = 0; k < indexFields_.size(); ++k)
    if (indexFields_[k] == pos) return multiIndexes_[k].at(size_t(rowKey));
  throw EqelLNException("Missing index for field " + WideToUtf8(Utf8ToWide(field->Name())));
}

bool TqelLNDataSet::RowValue(int32_t docIndex, int32_t rowKey, TqelLNField* d, Variant& value) {
  std::unique_ptr<TNotesDocument> document;
  int32_t count = 0;
  bool cacheable = false;
  bool ok = false;
  try {
    ok = GetFieldValue(docIndex, rowKey, d->Index(), d, count, cacheable, value, document, Utf8ToNative(d->Name()),
                       FieldTypeOf(d->DataType()));
  } catch (...) {
    ReleaseDocument(docIndex, rowKey, document);
    throw;
  }
  ReleaseDocument(docIndex, rowKey, document);
  return ok;
}

// ---- the steps -----------------------------------------------------------------------------------------

void TqelLNDataSet::DoSortID() {
  CheckDocuments();
  const int32_t count = documents_->Count();
  TqelLNIndex& sorted = Share().SortedDocs;
  sorted.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) sorted[size_t(i)] = i;
  if (!Working()) return;
  Status("Sort documents");
  DoProgressStart(5, -1);
  QuickSortPositions(
      0, count - 1,
      [&](int32_t a, int32_t b) {
        DoProgress(5, -1, -1);
        const NOTEID x = documents_->GetNoteID(sorted[size_t(a)]), y = documents_->GetNoteID(sorted[size_t(b)]);
        return x < y ? -1 : x > y ? 1 : 0;
      },
      [&](int32_t a, int32_t b) { std::swap(sorted[size_t(a)], sorted[size_t(b)]); });
  DoProgressEnd(5);
}

void TqelLNDataSet::DoDocsID() {
  CheckDocuments();
  const int32_t count = documents_->Count();
  TqelLNIndex& unique = Share().UniqueDocs;
  unique.assign(size_t(count), 0);
  if (count == 0) return;
  const TqelLNIndex& sorted = Share().SortedDocs;
  if (!Working() || sorted.size() != size_t(count)) {
    for (int32_t i = 0; i < count; ++i) unique[size_t(i)] = i;
    return;
  }
  Status("Index Documents");
  DoProgressStart(4, count);
  std::vector<bool> marked(size_t(count), false);
  marked[size_t(sorted[0])] = true;
  NOTEID last = documents_->GetNoteID(sorted[0]);
  for (int32_t i = 1; i < count; ++i) {
    DoProgress(4, i, count);
    const NOTEID id = documents_->GetNoteID(sorted[size_t(i)]);
    if (id != last) {
      marked[size_t(sorted[size_t(i)])] = true;
      last = id;
    }
  }
  unique.clear();
  for (int32_t i = 0; i < count; ++i)
    if (marked[size_t(i)]) unique.push_back(i);
  DoProgressEnd(4);
}

void TqelLNDataSet::DoMulti() {
  CheckDocuments();
  indexFields_.clear();
  for (int i = 0; i < dataFields_->Count(); ++i)
    if (dataFields_->Items(i)->MultiType() == lmIndex) indexFields_.push_back(i);
  TqelLNIndex& unique = Share().UniqueDocs;
  if (unique.empty() && documents_->Count() > 0 && !Working()) {
    unique.resize(size_t(documents_->Count()));
    for (int32_t i = 0; i < documents_->Count(); ++i) unique[size_t(i)] = i;
  }
  const int32_t docs = int32_t(unique.size());
  const bool expanding = Working() && !indexFields_.empty();
  const size_t k = indexFields_.size();
  rowDocs_.clear();
  multiIndexes_.assign(k, TqelLNIndex());
  if (!expanding) {
    rowDocs_.assign(unique.begin(), unique.end());
    for (auto& m : multiIndexes_) m.assign(size_t(docs), 0);
    return;
  }
  Status("Create Indexes");
  DoProgressStart(6, docs);
  std::vector<int32_t> counts(size_t(docs) * k, 1);
  for (int32_t p = 0; p < docs; ++p) {
    DoProgress(6, p, docs);
    std::unique_ptr<TNotesDocument> document;
    try {
      for (size_t f = 0; f < k; ++f) {
        TqelLNField* d = dataFields_->Items(indexFields_[f]);
        Variant v;
        int32_t count = 0;
        bool cacheable = false;
        if (GetFieldValue(unique[size_t(p)], -1, d->Index(), d, count, cacheable, v, document, Utf8ToNative(d->Name()),
                          FieldTypeOf(d->DataType())))
          counts[size_t(p) * k + f] = std::max(count, 1);
      }
    } catch (...) {
      ReleaseDocument(unique[size_t(p)], -1, document);
      throw;
    }
    ReleaseDocument(unique[size_t(p)], -1, document);
  }
  DoProgressEnd(6);
  std::vector<int32_t> counter(k);
  for (int32_t p = 0; p < docs; ++p) {
    int64_t rows = 1;
    for (size_t f = 0; f < k; ++f) rows *= counts[size_t(p) * k + f];
    std::fill(counter.begin(), counter.end(), 0);
    for (int64_t j = 0; j < rows; ++j) {
      rowDocs_.push_back(unique[size_t(p)]);
      for (size_t f = 0; f < k; ++f) multiIndexes_[f].push_back(counter[f]);
      // The odometer: the first index field turns fastest.
      for (size_t f = 0; f < k; ++f) {
        if (counter[f] < counts[size_t(p) * k + f] - 1) {
          ++counter[f];
          break;
        }
        counter[f] = 0;
      }
    }
  }
}

void TqelLNDataSet::DoFilter() {
  CheckDocuments();
  bool anyFieldFilter = false;
  if (Filtered())
    for (int i = 0; i < dataFields_->Count(); ++i) {
      const TqelLNField* d = dataFields_->Items(i);
      anyFieldFilter = anyFieldFilter || (d->Filtered() && !d->Filter().empty());
    }
  const bool applies = Working() && Filtered() && (!Filter.empty() || anyFieldFilter);
  filterList_.clear();
  filterEmpty_ = false;
  if (applies) {
    const int32_t rows = int32_t(rowDocs_.size());
    Status("Filter Records");
    DoProgressStart(12, rows);
    // Filter expressions are applied when records are read (OnFilterRecord); every row passes here.
    for (int32_t j = 0; j < rows; ++j) {
      DoProgress(12, j, rows);
      filterList_.push_back(j);
    }
    filterEmpty_ = filterList_.empty();
    DoProgressEnd(12);
  }
  DoCalcFields(true);
  if (Active() && !filterList_.empty() && CurrentIndex() > int32_t(filterList_.size()) - 1) {
    SetCurrentIndex(int32_t(filterList_.size()) - 1);
    if (State() == dsBrowse) Resync();
  }
}

void TqelLNDataSet::DoSort() {
  CheckDocuments();
  std::vector<TqelLNField*> fields = dataFields_->SortedList();
  if (sortKind_ == lkNone)
    fields.clear();
  else
    fields.erase(std::remove_if(fields.begin(), fields.end(), [](TqelLNField* d) { return d->SortType() == lsNone; }),
                 fields.end());
  sortOrder_.clear();
  if (!Working() || fields.empty()) return;
  Status("Custom sort");
  DoProgressStart(13, -1);
  if (!filterList_.empty()) {
    sortOrder_ = filterList_;
  } else {
    sortOrder_.resize(rowDocs_.size());
    for (size_t i = 0; i < sortOrder_.size(); ++i) sortOrder_[i] = int32_t(i);
  }
  // Values come from the value cache and do not change while sorting: each row's keys are read
  // once instead of at every comparison.
  TSortKeys keys;
  keys.Values.assign(fields.size(), std::vector<Variant>(rowDocs_.size()));
  keys.Present.assign(fields.size(), std::vector<bool>(rowDocs_.size(), false));
  for (const int32_t rowKey : sortOrder_)
    for (size_t f = 0; f < fields.size(); ++f)
      keys.Present[f][size_t(rowKey)] =
          RowValue(rowDocs_[size_t(rowKey)], rowKey, fields[f], keys.Values[f][size_t(rowKey)]);
  const TqelLNSortKind old = sortKind_;
  sortKind_ = lkAsc;
  try {
    QuickSortPositions(
        0, int32_t(sortOrder_.size()) - 1, [&](int32_t a, int32_t b) { return CompareRows(a, b, fields, keys); },
        [&](int32_t a, int32_t b) { std::swap(sortOrder_[size_t(a)], sortOrder_[size_t(b)]); });
  } catch (...) {
    sortKind_ = old;
    throw;
  }
  sortKind_ = old;
  DoProgressEnd(13);
}

int TqelLNDataSet::CompareRows(int32_t a, int32_t b, const std::vector<TqelLNField*>& sortFields,
                               const TSortKeys& keys) {
  DoProgress(13, -1, -1);
  if (a == b) return 0;
  int32_t keyA = -1, keyB = -1;
  const int32_t docA = GetDocIndex(a, keyA), docB = GetDocIndex(b, keyB);
  for (size_t f = 0; f < sortFields.size(); ++f) {
    const int result = CompareKeys(f, sortFields[f], keyA, keyB, keys);
    if (result != 0) return result;
  }
  return docA < docB ? -1 : docA > docB ? 1 : 0;
}

int TqelLNDataSet::CompareKeys(size_t f, TqelLNField* d, int32_t keyA, int32_t keyB, const TSortKeys& keys) {
  const bool hasA = keys.Present[f][size_t(keyA)];
  const bool hasB = keys.Present[f][size_t(keyB)];
  int result = 0;
  if (!hasA) result += 1;
  if (!hasB) result -= 1;
  if (hasA && hasB) result = CompareLists(keys.Values[f][size_t(keyA)], keys.Values[f][size_t(keyB)], *d, ShowDataErrors);
  if (d->SortType() == lsDesc || d->SortType() == lsDescCase) result = -result;
  return result;
}

void TqelLNDataSet::DoSortAgg(TqelLNField* groupField, bool afterFilter) {
  CheckDocuments();
  if (!groupOrder_.empty() && groupName_ == groupField->Name()) return;
  groupOrder_.clear();
  groupIds_.clear();
  groupName_.clear();
  Status("Index groups");
  DoProgressStart(9, -1);
  if (!afterFilter) {
    filterList_.clear();
    filterEmpty_ = false;
  }
  if (afterFilter && !filterList_.empty()) {
    sortOrder_ = filterList_;
  } else {
    sortOrder_.resize(rowDocs_.size());
    for (size_t i = 0; i < sortOrder_.size(); ++i) sortOrder_[i] = int32_t(i);
  }
  const std::vector<TqelLNField*> fields{groupField};
  TSortKeys keys;
  keys.Values.assign(1, std::vector<Variant>(rowDocs_.size()));
  keys.Present.assign(1, std::vector<bool>(rowDocs_.size(), false));
  const TqelLNSortKind old = sortKind_;
  try {
    for (const int32_t rowKey : sortOrder_)
      keys.Present[0][size_t(rowKey)] = RowValue(rowDocs_[size_t(rowKey)], rowKey, groupField, keys.Values[0][size_t(rowKey)]);
    // CompareRows maps positions through the sort order while an ascending sort kind is set.
    sortKind_ = lkAsc;
    QuickSortPositions(
        0, int32_t(sortOrder_.size()) - 1, [&](int32_t a, int32_t b) { return CompareRows(a, b, fields, keys); },
        [&](int32_t a, int32_t b) { std::swap(sortOrder_[size_t(a)], sortOrder_[size_t(b)]); });
  } catch (...) {
    sortKind_ = old;
    sortOrder_.clear();
    throw;
  }
  sortKind_ = old;
  groupOrder_ = sortOrder_;
  // A group is a run of rows the sort takes as equal, so that texts the sort does not tell apart
  // by case form one group, not one per run.
  groupIds_.resize(groupOrder_.size());
  int32_t group = 0;
  for (size_t i = 0; i < groupOrder_.size(); ++i) {
    if (i > 0 && CompareKeys(0, groupField, groupOrder_[i - 1], groupOrder_[i], keys) != 0) ++group;
    groupIds_[i] = group;
  }
  groupName_ = groupField->Name();
  if (!afterFilter) {
    filterList_.clear();
    filterEmpty_ = false;
  }
  sortOrder_.clear();
  DoProgressEnd(9);
}

// ---- setters that rebuild ---------------------------------------------------------------------------------

void TqelLNDataSet::SetSortKind(TqelLNSortKind kind) {
  if (kind == sortKind_) return;
  sortKind_ = kind;
  if (!Active() || !documents_) return;
  if (kind != lkNone && sortOrder_.empty()) DoSort();
  Refresh();
}

void TqelLNDataSet::SetFilterText(const AnsiString& text) {
  const AnsiString trimmed = Trim(text);
  if (trimmed == Filter) return;
  Filter = trimmed;
  if (!Active() || !documents_) return;
  DoFilter();
  DoSort();
  Refresh();
}

void TqelLNDataSet::SetFiltered(bool value) {
  if (value == Filtered()) return;
  TLnTable::SetFiltered(value);
  if (!Active() || !documents_) return;
  DoFilter();
  DoSort();
  Refresh();
}

}  // namespace dozo
