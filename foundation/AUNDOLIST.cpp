#include "AUNDOLIST.h"

#include <exception>

#include "RtlServices.h"
#include "qelDictionary.h"

namespace dozo {

bool UndoEnabled = false;

namespace {
constexpr const char* kUnit = "AUNDOLIST";

WideString Tr(const char16_t* text) { return TranslateText(kUnit, text); }
}  // namespace

TUndoItemList& UndoList() {
  static TUndoItemList list;
  return list;
}

TUndoItemList::~TUndoItemList() {
  OnChange = nullptr;
  items_.Clear();
}

void TUndoItemList::Changed() {
  if (OnChange) OnChange(this);
}

TUndoItem* TUndoItemList::Add(std::unique_ptr<TUndoItem> item) {
  if (!item) return nullptr;
  if (IsSuspended() || !UndoEnabled) return nullptr;  // the item is destroyed here
  // A new action replaces the redo tail, newest first.
  for (int i = items_.Count() - 1; i > position_; --i) items_.Delete(i);
  TUndoItem* added = item.get();
  position_ = items_.Add(item.release());
  Changed();
  return added;
}

void TUndoItemList::Undo() {
  if (position_ < 0) return;
  TUndoItem* item = items_.Get(position_);
  std::exception_ptr failure;
  SuspendRecording(true);
  try {
    item->DoUndo();
  } catch (...) {
    failure = std::current_exception();
  }
  SuspendRecording(false);
  --position_;
  Changed();
  if (failure) std::rethrow_exception(failure);
}

void TUndoItemList::Redo() {
  if (position_ >= Count() - 1) return;
  ++position_;
  TUndoItem* item = items_.Get(position_);
  std::exception_ptr failure;
  SuspendRecording(true);
  try {
    item->DoRedo();
  } catch (...) {
    failure = std::current_exception();
  }
  SuspendRecording(false);
  Changed();
  if (failure) std::rethrow_exception(failure);
}

WideString TUndoItemList::GetUndoCaption() const {
  if (position_ >= 0 && position_ < Count()) return Tr(u"Undo ") + items_.Get(position_)->Caption();
  return Tr(u"Can't Undo");
}

WideString TUndoItemList::GetRedoCaption() const {
  if (position_ + 1 < Count()) return Tr(u"Redo ") + items_.Get(position_ + 1)->Caption();
  return Tr(u"Can't Redo");
}

void TUndoItemList::SuspendRecording(bool suspend) {
  if (suspend) ++suspendCount_;
  else if (suspendCount_ > 0) --suspendCount_;
}

void TUndoItemList::Clear() {
  items_.Clear();
  position_ = -1;
  Changed();
}

void TUndoItemList::ClearIfRefersTo(const void* object) {
  SuspendRecording(true);
  try {
    for (int i = items_.Count() - 1; i >= 0; --i) {
      if (items_.Get(i)->RefersTo(object)) {
        Clear();
        break;
      }
    }
  } catch (...) {
    SuspendRecording(false);
    throw;
  }
  SuspendRecording(false);
}

void TUndoItemList::ItemCaptionChanged(const TUndoItem* item) {
  if (!item) return;
  for (int32_t i : {position_, position_ + 1}) {
    if (i >= 0 && i < Count() && items_.Get(i) == item) {
      Changed();
      return;
    }
  }
}

bool TUndoItemList::ConfirmNotUndoable() const {
  if (!UndoEnabled) return true;
  int answer = Dialogs().MessageBox(TranslateText(kUnit, u"This action is not undoable. Continue?"),
                                    TranslateText(kUnit, u"Confirm"), mb::YesNo | mb::IconQuestion);
  return answer == id::Yes;
}

}  // namespace dozo
