#include "obPageControl.h"

#include <cstdlib>

#include "AUNDOLIST.h"
#include "CUNDO.h"
#include "KelvraImpl.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiDialogs.h"
#include "Util_DSQCommon.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString PcText(const WideString& text) { return TranslateText("TobPageControl", text); }

WideString IntText(int v) { return AnsiToWide(std::to_string(v)); }

}  // namespace

IobViewSheet* ViewSheetOf(TqelTabSheet* sheet) { return dynamic_cast<IobViewSheet*>(sheet); }

WideString ShownCaption(const TqelTabSheet* sheet) {
  if (!sheet) return {};
  return sheet->TabCaption().empty() ? sheet->Text() : sheet->TabCaption();
}

int PageViewKind(TqelTabSheet* sheet) {
  if (IobViewSheet* v = ViewSheetOf(sheet)) return v->ViewKind();
  auto* t = dynamic_cast<TobTabSheet*>(sheet);
  return t && t->MainWrapper ? 1 : 0;
}

int PageImageIndex(TqelTabSheet* sheet) {
  const int kind = PageViewKind(sheet);
  if (kind == 9 || kind == 10) return 1;
  if (kind == 2) return 2;
  return -1;
}

DOZO_CLASS_IMPL(TobPageControl) {}

TobPageControl::TobPageControl(TComponent* owner) : TqelPageControl(owner) {
  SetVisible(false);
  SetAlign(alClient);
  SetTabHeight(19);
  SetTabPosition(qeltpTop);
  SetMultiLine(false);
  SetHotTrack(false);
  SetTabStop(true);
  OnGetImageIndex = [this](TObject*, int32_t pageIndex, int32_t& image) {
    image = PageImageIndex(pageIndex >= 0 && pageIndex < PageCount() ? Pages(pageIndex) : nullptr);
  };
  OnCloseButtonClick = [this](TObject*, TqelTabSheet*) { CloseFrontView(); };
  // The main sheet never closes: its tab offers no close button.
  OnHasCloseButton = [this](TObject*, TqelTabSheet* page, bool& has) { has = CanClosePage(page); };
}

TobPageControl::~TobPageControl() {
  // Nothing may undo into a page control that is gone.
  UndoList().ClearIfRefersTo(this);
  if (TCommonFrame* frame = MainFrame(); frame && frame->ViewPageControl() == this) frame->SetViewPageControl(nullptr);
}

TobCustomDBGrid* TobPageControl::GridOfPage(TqelTabSheet* sheet) {
  auto* t = dynamic_cast<TobTabSheet*>(sheet);
  if (!t) return nullptr;
  if (PageViewKind(sheet) == 5) {
    if (TobCustomDBGrid* own = ViewSheetOf(sheet)->OwnGrid()) return own;
    return t->Wrappers.Count() > 0 ? t->Wrappers.Items(0)->Grid : nullptr;
  }
  return t->MainWrapper ? t->MainWrapper->Grid : nullptr;
}

TobCustomDBGrid* TobPageControl::GetActiveGrid() const { return GridOfPage(ActivePage()); }

void TobPageControl::FreePagesFrom(int index) {
  for (int i = PageCount() - 1; i >= std::max(0, index); --i) delete Pages(i);
}

void TobPageControl::SetGridsModified(bool value) {
  for (int i = 0; i < PageCount(); ++i) {
    auto* t = dynamic_cast<TobTabSheet*>(Pages(i));
    if (t && t->MainWrapper && t->MainWrapper->Grid) t->MainWrapper->Grid->Modified = value;
  }
}

void TobPageControl::RefreshViews() {
  TqelTabSheet* front = ActivePage();
  SetActivePage(nullptr == front ? nullptr : front);
  for (int i = 0; i < PageCount(); ++i) {
    TqelTabSheet* p = Pages(i);
    const int kind = PageViewKind(p);
    if (kind == 5) continue;
    if (kind == 3 || kind == 4 || kind == 7 || kind == 9 || kind == 10) {
      ViewSheetOf(p)->RefreshChart();
    } else if (TobCustomDBGrid* g = GridOfPage(p)) {
      g->Invalidate();
    }
  }
}

WideString TobPageControl::ViewCaption(TqelTabSheet* sheet) const {
  if (ViewNodes && ViewNodes->NodeId(sheet) != 0) return ViewNodes->Caption(sheet);
  return ShownCaption(sheet);
}

void TobPageControl::SetPageCaption(TqelTabSheet* sheet, const WideString& caption) {
  sheet->SetText(caption);
  // A tab caption would hide the new text.
  if (!sheet->TabCaption().empty()) sheet->SetTabCaption(caption);
  if (IobViewSheet* v = ViewSheetOf(sheet)) v->SetViewName(caption);
  if (ViewNodes && ViewNodes->NodeId(sheet) != 0) ViewNodes->SetCaption(sheet, caption);
}

void TobPageControl::CloseFrontView(bool appendNumber) {
  TqelTabSheet* page = ActivePage();
  if (!CanClosePage(page)) return;
  UndoList().Add(std::make_unique<TUndoDeleteView>(this, page->PageIndex()));
  Unrecorded([&] {
    if (ViewNodes) ViewNodes->SetClosed(page, true);
    if (appendNumber) {
      int n = RandomSuffix ? RandomSuffix() : 1 + std::rand() % 999;
      if (n < 1 || n > 999) n = 1 + (std::abs(n) % 999);
      // A new view may take the old caption: the number goes onto the caption the tab shows
      // (a drill-down's is its tab caption, its text stays empty).
      const WideString caption = ShownCaption(page) + IntText(n);
      page->SetText(caption);
      if (!page->TabCaption().empty()) page->SetTabCaption(caption);
    }
    page->SetTabVisible(false);
    if (OnTaskPaneEntry) OnTaskPaneEntry(page);
    SetActivePageIndex(0);
  });
}

void TobPageControl::ReopenView(int index) {
  if (index < 0 || index >= PageCount()) return;
  TqelTabSheet* page = Pages(index);
  if (ViewNodes) ViewNodes->SetClosed(page, false);
  page->SetTabVisible(true);
  SetActivePage(page);
}

void TobPageControl::RemoveFrontView(int indexToActivate) {
  TqelTabSheet* page = ActivePage();
  if (!CanClosePage(page)) return;
  if (ViewNodes) {
    const int id = ViewNodes->NodeId(page);
    const bool holdsCounter = id != 0 && id == ViewNodes->CounterValue();
    ViewNodes->Remove(page);
    // Restored ids raise the counter too, so only the newest id can be given back.
    if (holdsCounter) ViewNodes->StepCounterBack();
  }
  delete page;
  SetActivePageIndex(indexToActivate);
}

void TobPageControl::RenameFrontView() {
  TqelTabSheet* page = ActivePage();
  if (!page) return;
  const int front = page->PageIndex();
  WideString name = ViewCaption(page);
  for (;;) {
    if (!InputQuery(PcText(u"Rename Tab"), PcText(u"Caption"), name)) return;
    if (name.empty()) continue;
    bool taken = false;
    for (int i = 0; i < PageCount() && !taken; ++i)
      taken = i != front && WideSameText(ViewCaption(Pages(i)), name);
    if (!taken) break;
    Dialogs().MessageBox(PcText(u"This name already exists, please choose a new name."), W(ProductName()), mb::OK);
  }
  SetPageCaption(page, name);
  if (OnTaskPaneEntry) OnTaskPaneEntry(page);
  SetGridsModified(true);
}

void TobPageControl::SetMainCaption(const WideString& caption) {
  if (TqelTabSheet* main = GetMainSheet()) {
    main->SetText(caption);
    if (ViewNodes && ViewNodes->NodeId(main) != 0) ViewNodes->SetCaption(main, caption);
  }
}

TqelTabSheet* TobPageControl::CreateChartSheet(bool allRows, bool activate, const WideString& dataFile) {
  const TClass* cls = ViewKindSheetClass(4);
  if (!cls) return nullptr;
  ++ChartLibraryCounter;
  TqelTabSheet* front = ActivePage();
  TobTabSheet* sheet = nullptr;
  Unrecorded([&] {
    sheet = static_cast<TobTabSheet*>(TComponent::CreateComponent(cls, this));
    sheet->SetPageControl(this);
    sheet->Construct();
    if (ViewNodes) ViewNodes->Append(4, front, sheet);
    const WideString base = DocumentTitle(DocumentURL ? DocumentURL() : WideString());
    SetPageCaption(sheet, base + u"-Chart" + IntText(ChartLibraryCounter));
  });
  if (activate) Unrecorded([&] { SetActivePage(sheet); });
  IobViewSheet* v = ViewSheetOf(sheet);
  auto* source = dynamic_cast<TobTabSheet*>(front);
  if (v && !allRows && source && source->MainWrapper) v->CopyParentFilters(source->MainWrapper);
  if (v) v->LoadChartData(dataFile);
  SetGridsModified(true);
  return sheet;
}

// The sheet in front shows with the control.
void TobPageControl::WndProc(TMessage& message) {
  TqelPageControl::WndProc(message);
  if (message.Msg == CM_VISIBLECHANGED && Visible())
    if (TqelTabSheet* front = ActivePage(); front && !front->Visible()) front->SetVisible(true);
}

bool TobPageControl::CanChange(TqelTabSheet* newPage) {
  if (IobViewSheet* v = ViewSheetOf(ActivePage()); v && v->ViewKind() == 2) v->ShowDrillDownHint(false);
  if (!newPage) return false;
  const bool allowed = TqelPageControl::CanChange(newPage);
  if (allowed && newPage != ActivePage() && !UndoList().IsSuspended()) previousIndex_ = ActivePageIndex();
  return allowed;
}

void TobPageControl::Change() {
  TqelPageControl::Change();
  TqelTabSheet* front = ActivePage();
  if (front && !UndoList().IsSuspended() && previousIndex_ >= 0)
    UndoList().Add(std::make_unique<TUndoChangeView>(this, front->PageIndex(), previousIndex_));
  previousIndex_ = -1;
  if (OnUpdateTitle) OnUpdateTitle();
  if (IobViewSheet* v = ViewSheetOf(front); v && v->ViewKind() == 2) v->ShowDrillDownHint(true);
}

void TobPageControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TqelPageControl::MouseUp(button, shift, x, y);
  // A left click only chooses the page; the menu is the right button's.
  if (button != TMouseButton::mbRight) return;
  TqelTabSheet* front = ActivePage();
  const TPoint screen = ClientToScreen(TPoint{x, y});
  if (front && PageAtScreenPoint(screen) == front && CanClosePage(front) && OnTabMenu) OnTabMenu(screen);
}

}  // namespace dozo
