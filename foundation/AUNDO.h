#pragma once
// Undoable actions. Every grid, cross-tab, chart, document and view command derives from
// TUndoItem, or from TCompoundUndoItem when one step of the user is several actions.
#include <memory>

#include "RtlLists.h"
#include "RtlStrings.h"
#include "RtlTypInfo.h"

namespace dozo {

class TUndoItem : public TObject {
 public:
  TUndoItem() = default;

  // Wide, because captions carry the names of columns and bands, which may hold any character.
  const WideString& Caption() const { return caption_; }
  // Shown after "Undo " or "Redo ". A changed caption is reported to the history, whose menu
  // captions may change with it.
  void SetCaption(const WideString& text);
  // For fixed 8-bit texts (read in the ANSI code page).
  void SetCaption(const AnsiString& text) { SetCaption(AnsiToWide(text)); }
  void SetCaption(const char* text) { SetCaption(AnsiToWide(text)); }

  // BeforeUndo, Undo, AfterUndo; the after-hook runs also when Undo raises, and the error passes on.
  void DoUndo();
  // The same with BeforeRedo, Redo, AfterRedo.
  void DoRedo();

  virtual void Undo() {}
  virtual void Redo() {}
  virtual void BeforeRedo() {}
  virtual void AfterRedo() {}
  virtual void BeforeUndo() {}
  virtual void AfterUndo() {}
  // True when the action depends on that object; the history is cleared when it goes away.
  virtual bool RefersTo(const void* object) const { return false; }

 private:
  WideString caption_;
};

// Several actions undone and redone as one. The history runs it through DoUndo/DoRedo, so the
// compound's own before- and after-hooks run twice, nested.
class TCompoundUndoItem : public TUndoItem {
 public:
  // Takes the item; an empty compound without a caption takes the first item's caption.
  void Add(std::unique_ptr<TUndoItem> item);
  TUndoItem* GetItem(int index) const { return items_.Get(index); }
  int Count() const { return items_.Count(); }

  // BeforeRedo, every item's DoRedo first to last, AfterRedo (also on an error).
  void Redo() override;
  // BeforeUndo, every item's DoUndo last to first, AfterUndo (also on an error).
  void Undo() override;

 private:
  TObjectList<TUndoItem> items_;
};

}  // namespace dozo
