#include "AUNDO.h"

#include "AUNDOLIST.h"

namespace dozo {

void TUndoItem::SetCaption(const WideString& text) {
  if (text == caption_) return;
  caption_ = text;
  UndoList().ItemCaptionChanged(this);
}

void TUndoItem::DoUndo() {
  BeforeUndo();
  try {
    Undo();
  } catch (...) {
    AfterUndo();
    throw;
  }
  AfterUndo();
}

void TUndoItem::DoRedo() {
  BeforeRedo();
  try {
    Redo();
  } catch (...) {
    AfterRedo();
    throw;
  }
  AfterRedo();
}

void TCompoundUndoItem::Add(std::unique_ptr<TUndoItem> item) {
  if (!item) return;
  bool first = items_.Count() == 0;
  TUndoItem* added = item.get();
  items_.Add(item.release());
  if (first && Caption().empty()) SetCaption(added->Caption());
}

void TCompoundUndoItem::Redo() {
  BeforeRedo();
  try {
    for (int i = 0; i < items_.Count(); ++i) items_.Get(i)->DoRedo();
  } catch (...) {
    AfterRedo();
    throw;
  }
  AfterRedo();
}

void TCompoundUndoItem::Undo() {
  BeforeUndo();
  try {
    for (int i = items_.Count() - 1; i >= 0; --i) items_.Get(i)->DoUndo();
  } catch (...) {
    AfterUndo();
    throw;
  }
  AfterUndo();
}

}  // namespace dozo
