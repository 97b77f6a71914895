#include "MorDB.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorDataSet) {}

// ---- TMorCursor ----------------------------------------------------------------------------------

void TMorCursor::SetPageSize(int32_t n) {
  if (n == pageSize_) return;
  pageSize_ = n;
  pageStart_ = -1;
}

void TMorCursor::Open() {
  if (active_) return;
  DoOpen();
  active_ = true;
  eof_ = GetRecordCount() <= 0;
}

void TMorCursor::Close() {
  if (!active_) return;
  DoClose();
  active_ = false;
  bof_ = eof_ = true;
  current_ = -1;
  pageStart_ = -1;
}

int32_t TMorCursor::PageOf(int32_t index, int32_t count) const {
  if (index < 0 || index >= count) return -1;
  if (pageSize_ == 0) return 0;
  return pageSize_ * (index / pageSize_);
}

void TMorCursor::SetCurrent(int32_t index) { SetCurrent(index, GetRecordCount()); }

void TMorCursor::SetCurrent(int32_t index, int32_t count) {
  current_ = index;
  const int32_t page = PageOf(index, count);
  if (page != pageStart_) {
    pageStart_ = page;
    FetchPage();
  }
}

void TMorCursor::First() {
  if (bof_) return;
  SetCurrent(-1);
  bof_ = true;
  eof_ = GetRecordCount() <= 0;
}

void TMorCursor::Last() {
  if (eof_) return;
  const int32_t count = GetRecordCount();
  SetCurrent(count, count);
  bof_ = count <= 0;
  eof_ = true;
}

TGetResult TMorCursor::Next() {
  if (eof_) return grEOF;
  const int32_t count = GetRecordCount();
  bof_ = count <= 0;
  if (current_ < count - 1) {
    SetCurrent(current_ + 1, count);
    return grOK;
  }
  eof_ = true;
  return grEOF;
}

TGetResult TMorCursor::Prior() {
  if (bof_) return grBOF;
  eof_ = GetRecordCount() <= 0;
  if (current_ > 0) {
    SetCurrent(current_ - 1);
    return grOK;
  }
  bof_ = true;
  SetCurrent(-1);
  return grBOF;
}

TGetResult TMorCursor::GotoRecord(int32_t index) {
  // The count is asked once per move.
  const int32_t count = GetRecordCount();
  if (index < 0 || index >= count) return grError;
  SetCurrent(index, count);
  bof_ = eof_ = false;
  return grOK;
}

// ---- TMorDataSet ---------------------------------------------------------------------------------

TMorDataSet::TMorDataSet(TComponent* owner) : TDataSet(owner) {}

TMorDataSet::~TMorDataSet() = default;

TMorCursor& TMorDataSet::EnsureCursor() {
  if (!cursor_) cursor_ = CreateCursor();
  return *cursor_;
}

void TMorDataSet::SetFetchRows(int32_t value) {
  CheckInactive();
  if (value < 0 || value > 10000) DatabaseError("Invalid Fetch Rows.");
  fetchRows_ = value;
}

void TMorDataSet::SetMaxRecords(int32_t value) {
  CheckInactive();
  maxRecords_ = value;
}

void TMorDataSet::OpenMorCursor() {
  TMorCursor& c = EnsureCursor();
  c.SetPageSize(fetchRows_);
  c.Open();
}

void TMorDataSet::InternalOpen() {
  OpenMorCursor();
  if (!cursor_->Active()) return;
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  CreateFields();
  BindFields(true);
}

void TMorDataSet::InternalClose() {
  if (cursor_) cursor_->Close();
}

TGetResult TMorDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  if (!cursor_ || !cursor_->Active()) return grError;
  TGetResult r = grOK;
  switch (mode) {
    case gmCurrent: r = cursor_->Eof() ? grEOF : (cursor_->Bof() ? grBOF : grOK); break;
    case gmNext: r = cursor_->Next(); break;
    case gmPrior: r = cursor_->Prior(); break;
  }
  if (r == grOK) {
    buffer.Data.clear();
    buffer.BookmarkFlag = bfCurrent;
    SetBookmarkInt(buffer.Bookmark, cursor_->Current());
    buffer.RecNo = cursor_->Current() + 1;
  }
  return r;
}

void TMorDataSet::InternalFirst() {
  if (cursor_) cursor_->First();
}

void TMorDataSet::InternalLast() {
  if (cursor_) cursor_->Last();
}

void TMorDataSet::InternalSetToRecord(const TRecordBuffer& buffer) {
  if (cursor_ && buffer.RecNo > 0) cursor_->GotoRecord(buffer.RecNo - 1);
}

int32_t TMorDataSet::GetRecordCount() {
  if (cursor_ && cursor_->Active()) return cursor_->GetRecordCount();
  return TDataSet::GetRecordCount();
}

int32_t TMorDataSet::GetRecNo() {
  if (!Active() || IsEmpty() || State() == dsInsert) return -1;
  return ActiveBuffer().RecNo;
}

void TMorDataSet::SetRecNoImpl(int32_t value) {
  CheckBrowseMode();
  if (value == GetRecNo() || !cursor_) return;
  if (BeforeScroll) BeforeScroll(this);
  if (cursor_->GotoRecord(value - 1) == grOK) {
    ActiveBuffer().RecNo = value;
    Resync();
  }
  if (AfterScroll) AfterScroll(this);
}

}  // namespace dozo
