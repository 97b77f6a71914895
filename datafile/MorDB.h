#pragma once
// A read-only dataset driven by a cursor: the cursor knows the record count and the current
// record index; the dataset answers the dataset framework from it. Nothing can be edited.
#include <cstdint>
#include <memory>

#include "DbDataSet.h"

namespace dozo {

class TMorCursor {
 public:
  TMorCursor() = default;
  virtual ~TMorCursor() = default;  // descendants close in their own destructors
  TMorCursor(const TMorCursor&) = delete;
  TMorCursor& operator=(const TMorCursor&) = delete;

  bool Active() const { return active_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  int32_t Current() const { return current_; }
  int32_t PageStart() const { return pageStart_; }
  int32_t PageSize() const { return pageSize_; }
  void SetPageSize(int32_t n);

  void Open();
  void Close();

  virtual int32_t GetRecordCount() { return -1; }
  virtual void First();
  virtual TGetResult GotoRecord(int32_t index);
  virtual void Last();
  virtual TGetResult Next();
  virtual TGetResult Prior();

 protected:
  virtual void DoClose() = 0;
  virtual void DoOpen() = 0;
  virtual void FetchPage() = 0;
  void SetCurrent(int32_t index);
  // With the record count already asked for this move.
  void SetCurrent(int32_t index, int32_t count);

 private:
  int32_t PageOf(int32_t index, int32_t count) const;
  bool active_ = false;
  bool bof_ = true;
  bool eof_ = true;
  int32_t current_ = -1;
  int32_t pageStart_ = -1;
  int32_t pageSize_ = 0;
};

class TMorDataSet : public TDataSet {
  DOZO_CLASS(TMorDataSet, TDataSet)
 public:
  explicit TMorDataSet(TComponent* owner = nullptr);
  ~TMorDataSet() override;

  TMorCursor* Cursor() const { return cursor_.get(); }
  int32_t FetchRows() const { return fetchRows_; }
  // Only while closed; outside 0 to 10000 raises EDatabaseError "Invalid Fetch Rows.".
  void SetFetchRows(int32_t value);
  int32_t MaxRecords() const { return maxRecords_; }
  void SetMaxRecords(int32_t value);

  bool CanModify() const override { return false; }
  bool BookmarksSupported() const override { return false; }

 protected:
  virtual std::unique_ptr<TMorCursor> CreateCursor() = 0;
  // Made on first use (the virtual CreateCursor cannot run in the base's constructor).
  TMorCursor& EnsureCursor();
  // Opens the cursor with FetchRows as its page size.
  void OpenMorCursor();

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return cursor_ && cursor_->Active(); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t value) override;

 private:
  std::unique_ptr<TMorCursor> cursor_;
  int32_t fetchRows_ = 25;
  int32_t maxRecords_ = 0;
};

}  // namespace dozo
