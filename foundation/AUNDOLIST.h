#pragma once
// The one undo history of the analysis window. Recording is off until the document frame
// switches it on: the history starts suspended, and UndoEnabled (the frame's "EnableUNDO"
// setting) turns recording off altogether.
#include <functional>
#include <memory>

#include "AUNDO.h"
#include "RtlLists.h"

namespace dozo {

// The frame setting that UndoEnabled is read from; the frame reads it, nothing here does.
inline constexpr const char* EnableUndoSettingName = "EnableUNDO";
// False until the document frame sets it from its settings.
extern bool UndoEnabled;

class TUndoItemList {
 public:
  using TNotifyEvent = std::function<void(TUndoItemList* sender)>;

  TUndoItemList() = default;
  TUndoItemList(const TUndoItemList&) = delete;
  TUndoItemList& operator=(const TUndoItemList&) = delete;
  // Detaches OnChange first, then destroys the items.
  ~TUndoItemList();

  // Records the item and returns it; or, while suspended or with UndoEnabled false, destroys
  // it and returns nil. The redo tail is deleted first.
  TUndoItem* Add(std::unique_ptr<TUndoItem> item);
  void Undo();
  void Redo();
  bool CanUndo() const { return position_ >= 0; }
  bool CanRedo() const { return position_ < Count() - 1; }
  WideString GetUndoCaption() const;
  WideString GetRedoCaption() const;

  // True adds one suspension, false takes one away (never below 0).
  void SuspendRecording(bool suspend);
  bool IsSuspended() const { return suspendCount_ > 0; }
  int32_t SuspendCount() const { return suspendCount_; }

  void Clear();
  void ClearHistory() { Clear(); }
  // Clears the whole history when any item refers to the object.
  void ClearIfRefersTo(const void* object);
  // Fires OnChange when the item is the one Undo or Redo would run next.
  void ItemCaptionChanged(const TUndoItem* item);
  // True at once with UndoEnabled false; otherwise asks "This action is not undoable. Continue?"
  // and answers true for Yes.
  bool ConfirmNotUndoable() const;

  // The index of the item the next Undo reverts; -1 when there is none.
  int32_t Position() const { return position_; }
  int Count() const { return items_.Count(); }
  TUndoItem* Items(int index) const { return items_.Get(index); }

  TNotifyEvent OnChange;

 private:
  void Changed();

  TObjectList<TUndoItem> items_;
  int32_t position_ = -1;
  int32_t suspendCount_ = 1;
};

// The history. Created on first use.
TUndoItemList& UndoList();

}  // namespace dozo
