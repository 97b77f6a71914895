#pragma once
// The undo records of the view pages and the cross-tab designer's "multiple" switch. The
// document's own records (document operation, default font) come with the document base.
#include "AUNDO.h"
#include "AUNDOLIST.h"
#include "QELDoc.h"
#include "RtlStrings.h"

namespace dozo {

// Runs body with undo recording suspended; the suspension goes also when body raises.
template <class F>
void Unrecorded(F body) {
  UndoList().SuspendRecording(true);
  try {
    body();
  } catch (...) {
    UndoList().SuspendRecording(false);
    throw;
  }
  UndoList().SuspendRecording(false);
}

class TobPageControl;

class TUndoPageControlOperation : public TUndoItem {
 public:
  explicit TUndoPageControlOperation(TobPageControl* pageControl) : pageControl_(pageControl) {}
  TobPageControl* PageControl() const { return pageControl_; }
  bool RefersTo(const void* object) const override { return object == pageControl_; }

 private:
  TobPageControl* pageControl_;
};

// "Change View": back to the page in front before, and forward again.
class TUndoChangeView : public TUndoPageControlOperation {
 public:
  TUndoChangeView(TobPageControl* pageControl, int newIndex, int oldIndex);
  void Undo() override;
  void Redo() override;
  int NewIndex() const { return newIndex_; }
  int OldIndex() const { return oldIndex_; }

 private:
  int newIndex_, oldIndex_;
};

// "Close Tab": the closed page comes back, and closes again.
class TUndoDeleteView : public TUndoPageControlOperation {
 public:
  TUndoDeleteView(TobPageControl* pageControl, int index);
  void Undo() override;
  void Redo() override;
  int Index() const { return index_; }

 private:
  int index_;
};

// "Create <kind's undo caption>": undo removes the view and brings back the page in front
// before; redo creates the view again with the same caption. Refers to its document (the frame's
// document when created), which clears it when it goes.
class TUndoCreateView : public TUndoDocOperation {
 public:
  TUndoCreateView(TCustomDoc* document, int newIndex, int oldIndex, bool initDesigner, bool allRows,
                  const WideString& caption, int kind);
  void Undo() override;
  void Redo() override;
  int NewIndex() const { return newIndex_; }
  int OldIndex() const { return oldIndex_; }
  const WideString& ViewCaption() const { return caption_; }
  int Kind() const { return kind_; }

 private:
  int newIndex_, oldIndex_;
  bool initDesigner_, allRows_;
  WideString caption_;
  int kind_;
};

// The cross-tab designer's "multiple cross-tabs" state (its cross-tab mode 3).
class IobCrossTabDesigner {
 public:
  virtual ~IobCrossTabDesigner() = default;
  virtual bool Multiple() const = 0;
  virtual void SetMultiple(bool multiple) = 0;
};

// "Single CrossTab" when the state was multiple, else "Multiple CrossTabs".
class TUndoMultipleCrossTab : public TUndoItem {
 public:
  TUndoMultipleCrossTab(IobCrossTabDesigner* designer, bool previousMultiple);
  void Undo() override;
  void Redo() override;
  bool RefersTo(const void* object) const override { return object == designer_; }

 private:
  IobCrossTabDesigner* designer_;
  bool previous_;
};

}  // namespace dozo
