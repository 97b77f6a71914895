// The in-memory dataset: records in a vector, bookmarks are record ids.
#include "DbMemDataSet.h"

namespace dozo {

DOZO_CLASS_IMPL(TMemoryDataSet) {}

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner), masterLink_(this) {
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterChanged(); };
}

TMemoryDataSet::~TMemoryDataSet() {
  masterLink_.SetDataSource(nullptr);
  if (Active()) {
    try {
      Close();
    } catch (...) {
    }
  }
}

void TMemoryDataSet::EmptyDataSet() {
  if (State() == dsEdit || State() == dsInsert) Cancel();
  rows_.clear();
  pos_ = -1;
  if (Active()) Resync();
}

void TMemoryDataSet::SetMasterSource(TDataSource* source) {
  if (source && source->DataSet() == this) DatabaseError("Circular datalinks are not allowed", this);
  masterLink_.SetDataSource(source);
}

void TMemoryDataSet::SetMasterFields(const AnsiString& names) { masterLink_.SetFieldNames(names); }

void TMemoryDataSet::InternalInitFieldDefs() {
  // The definitions are the caller's; persistent fields without them define them.
  if (FieldDefs().Count() > 0) return;
  for (TField* f : Fields())
    if (f->FieldKind == fkData) FieldDefs().Add(f->FieldName, f->DataType(), f->Size, f->Required);
}

void TMemoryDataSet::InternalOpen() {
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  if (FieldDefs().Count() == 0) DatabaseError("Missing field definitions", this);
  CreateFields();
  BindFields(true);
  const size_t n = static_cast<size_t>(StoredValueCount());
  for (auto& r : rows_) r->Values.resize(n, Variant::Null());
  pos_ = -1;
  cursorOpen_ = true;
}

void TMemoryDataSet::InternalClose() { cursorOpen_ = false; }

bool TMemoryDataSet::Visible(const TRow& row) const {
  if (!masterLink_.Active() || masterLink_.Fields().empty()) return true;
  const auto& master = masterLink_.Fields();
  const auto detail = SplitFieldNames(DetailFields);
  if (detail.size() != master.size()) return true;
  for (size_t i = 0; i < master.size(); ++i) {
    const TFieldDef* d = FieldDefs().Find(detail[i]);
    if (!d) return true;
    const Variant want = master[i]->Value();
    if (want.IsNull()) return false;
    const size_t k = static_cast<size_t>(d->FieldNo - 1);
    if (k >= row.Values.size() || row.Values[k].IsNull() || !VarSameValue(row.Values[k], want)) return false;
  }
  return true;
}

void TMemoryDataSet::MasterChanged() {
  if (!Active()) return;
  if (State() == dsEdit || State() == dsInsert) Cancel();
  First();
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  const int32_t n = static_cast<int32_t>(rows_.size());
  int32_t i = pos_;
  switch (mode) {
    case gmCurrent:
      if (i < 0 || i >= n) return i < 0 ? grBOF : grEOF;
      if (!Visible(*rows_[static_cast<size_t>(i)])) return grEOF;
      break;
    case gmNext:
      for (++i; i < n && !Visible(*rows_[static_cast<size_t>(i)]); ++i) {
      }
      if (i >= n) {
        pos_ = n;
        return grEOF;
      }
      break;
    case gmPrior:
      for (i = std::min(i, n) - 1; i >= 0 && !Visible(*rows_[static_cast<size_t>(i)]); --i) {
      }
      if (i < 0) {
        pos_ = -1;
        return grBOF;
      }
      break;
  }
  pos_ = i;
  const TRow& r = *rows_[static_cast<size_t>(i)];
  buffer.Data = r.Values;
  SetBookmarkInt(buffer.Bookmark, r.Id);
  buffer.BookmarkFlag = bfCurrent;
  buffer.RecNo = i + 1;
  buffer.Tag = i;
  return grOK;
}

int32_t TMemoryDataSet::IndexOfId(int64_t id, int64_t hint) const {
  // The buffer's last known index first: a walk then costs nothing per record.
  if (hint >= 0 && static_cast<size_t>(hint) < rows_.size() && rows_[static_cast<size_t>(hint)]->Id == id)
    return static_cast<int32_t>(hint);
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->Id == id) return static_cast<int32_t>(i);
  return -1;
}

void TMemoryDataSet::InternalSetToRecord(const TRecordBuffer& buffer) {
  if (buffer.Bookmark.empty()) return;
  const int32_t i = IndexOfId(BookmarkToInt(buffer.Bookmark), buffer.Tag);
  if (i >= 0) pos_ = i;
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  const int32_t i = IndexOfId(BookmarkToInt(bookmark));
  if (bookmark.empty() || i < 0) DatabaseError("Record not found", this);
  pos_ = i;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  return !bookmark.empty() && IndexOfId(BookmarkToInt(bookmark)) >= 0;
}

void TMemoryDataSet::InternalInsert() {
  // A new detail record belongs to the master's current record.
  if (!masterLink_.Active()) return;
  const auto& master = masterLink_.Fields();
  const auto detail = SplitFieldNames(DetailFields);
  if (detail.size() != master.size()) return;
  TRecordBuffer& b = ActiveBuffer();
  for (size_t i = 0; i < master.size(); ++i) {
    const TFieldDef* d = FieldDefs().Find(detail[i]);
    if (d && static_cast<size_t>(d->FieldNo) <= b.Data.size()) b.Data[static_cast<size_t>(d->FieldNo - 1)] = master[i]->Value();
  }
}

void TMemoryDataSet::InternalPost() {
  TRecordBuffer& b = ActiveBuffer();
  b.Data.resize(static_cast<size_t>(StoredValueCount()), Variant::Null());
  if (State() == dsInsert) {
    auto row = std::make_unique<TRow>();
    row->Id = nextId_++;
    row->Values = b.Data;
    int32_t at = static_cast<int32_t>(rows_.size());
    if (b.BookmarkFlag == bfInserted && !b.Bookmark.empty()) {
      const int32_t i = IndexOfId(BookmarkToInt(b.Bookmark));
      if (i >= 0) at = i;
    }
    b.Bookmark = BookmarkOfInt(row->Id);
    b.Tag = at;
    rows_.insert(rows_.begin() + at, std::move(row));
    pos_ = at;
    return;
  }
  const int32_t i = IndexOfId(BookmarkToInt(b.Bookmark), b.Tag);
  if (i < 0) DatabaseError("Record not found", this);
  rows_[static_cast<size_t>(i)]->Values = b.Data;
  pos_ = i;
}

void TMemoryDataSet::InternalDelete() {
  const int32_t i = IndexOfId(BookmarkToInt(ActiveBuffer().Bookmark), ActiveBuffer().Tag);
  if (i < 0) DatabaseError("Record not found", this);
  rows_.erase(rows_.begin() + i);
  pos_ = i;
}

int32_t TMemoryDataSet::GetRecordCount() {
  if (!Active()) return 0;
  if (Filtered() && OnFilterRecord) return TDataSet::GetRecordCount();
  int32_t n = 0;
  for (const auto& r : rows_) n += Visible(*r) ? 1 : 0;
  return n;
}

int32_t TMemoryDataSet::GetRecNo() {
  if (!Active() || IsEmpty() || State() == dsInsert || (Filtered() && OnFilterRecord)) return -1;
  const int32_t at = IndexOfId(BookmarkToInt(ActiveBuffer().Bookmark), ActiveBuffer().Tag);
  if (!masterLink_.Active()) return at + 1;
  int32_t n = 0;
  for (int32_t i = 0; i <= at; ++i) n += Visible(*rows_[static_cast<size_t>(i)]) ? 1 : 0;
  return n;
}

void TMemoryDataSet::SetRecNoImpl(int32_t value) {
  CheckBrowseMode();
  if (value == GetRecNo() || value < 1) return;
  int32_t n = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!Visible(*rows_[i]) || ++n != value) continue;
    if (BeforeScroll) BeforeScroll(this);
    pos_ = static_cast<int32_t>(i);
    TRecordBuffer& b = ActiveBuffer();
    b.Bookmark = BookmarkOfInt(rows_[i]->Id);
    b.Tag = static_cast<int64_t>(i);
    Resync();
    if (AfterScroll) AfterScroll(this);
    return;
  }
}

}  // namespace dozo
