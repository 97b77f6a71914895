#include "CUNDO.h"

#include "KelvraImpl.h"
#include "obPageControl.h"
#include "qelDictionary.h"

namespace dozo {
namespace {
WideString UndoText(const WideString& text) { return TranslateText("CUNDO", text); }
}  // namespace

TUndoChangeView::TUndoChangeView(TobPageControl* pageControl, int newIndex, int oldIndex)
    : TUndoPageControlOperation(pageControl), newIndex_(newIndex), oldIndex_(oldIndex) {
  SetCaption(UndoText(u"Change View"));
}
void TUndoChangeView::Undo() { PageControl()->SetActivePageIndex(oldIndex_); }
void TUndoChangeView::Redo() { PageControl()->SetActivePageIndex(newIndex_); }

TUndoDeleteView::TUndoDeleteView(TobPageControl* pageControl, int index)
    : TUndoPageControlOperation(pageControl), index_(index) {
  SetCaption(UndoText(u"Close Tab"));
}
void TUndoDeleteView::Undo() { PageControl()->ReopenView(index_); }
void TUndoDeleteView::Redo() {
  // The page goes to front first: CloseFrontView closes the page in front. Its caption still
  // carries the number of the first close.
  PageControl()->SetActivePageIndex(index_);
  PageControl()->CloseFrontView(false);
}

TUndoCreateView::TUndoCreateView(TCustomDoc* document, int newIndex, int oldIndex, bool initDesigner, bool allRows,
                                 const WideString& caption, int kind)
    : TUndoDocOperation(document), newIndex_(newIndex), oldIndex_(oldIndex), initDesigner_(initDesigner),
      allRows_(allRows), caption_(caption), kind_(kind) {
  WideString text = UndoText(u"Create %s");
  const size_t at = text.find(u"%s");
  if (at != WideString::npos) text.replace(at, 2, UndoText(ViewKindUndoCaption(kind)));
  SetCaption(text);
}

void TUndoCreateView::Undo() {
  TCommonFrame* frame = MainFrame();
  if (!frame || !frame->ViewPageControl()) return;
  TobPageControl* pc = frame->ViewPageControl();
  // The created page goes to front so that RemoveFrontView removes that one.
  if (newIndex_ >= 0 && newIndex_ < pc->PageCount()) pc->SetActivePageIndex(newIndex_);
  pc->RemoveFrontView(oldIndex_);
}

void TUndoCreateView::Redo() {
  TCommonFrame* frame = MainFrame();
  if (!frame || !frame->ViewPageControl()) return;
  TqelTabSheet* sheet = frame->CreateView(kind_, allRows_, -1, caption_, initDesigner_, true);
  if (sheet) frame->ViewPageControl()->SetActivePage(sheet);
}

TUndoMultipleCrossTab::TUndoMultipleCrossTab(IobCrossTabDesigner* designer, bool previousMultiple)
    : designer_(designer), previous_(previousMultiple) {
  SetCaption(UndoText(previousMultiple ? u"Single CrossTab" : u"Multiple CrossTabs"));
}
void TUndoMultipleCrossTab::Undo() { designer_->SetMultiple(previous_); }
void TUndoMultipleCrossTab::Redo() { designer_->SetMultiple(!previous_); }

}  // namespace dozo
