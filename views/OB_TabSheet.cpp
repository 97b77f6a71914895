// The view page that holds grid wrappers.
#include "OB_TabSheet.h"

namespace dozo {

DOZO_CLASS_IMPL(TobTabSheet) {}

TobTabSheet::TobTabSheet(TqelCustomPageControl* pageControl) : TqelTabSheet(pageControl) {}

TobTabSheet::~TobTabSheet() {
  // The wrappers and panels are components of the sheet and go with it; nothing is told of a
  // change any more.
  OnActiveGridChange = nullptr;
  if (ActiveGrid) ActiveGrid->RemoveFreeNotification(this);
  ActiveGrid = nullptr;
  MainWrapper = nullptr;
}

void TobTabSheet::Construct() {
  SetText(WideString());
  ScrollBox = new TScrollBox(this);
  ScrollBox->SetParent(this);
  ScrollBox->SetAlign(alClient);
  // No scrolling and no frame of its own: the panels fill the box and the grids on them keep
  // their own scroll bars.
  ScrollBox->SetAutoScroll(false);
  ScrollBox->SetBorderVisible(false);
  ScrollBox->SetColor(clWhite);
  ScrollBox->Content()->SetColor(clWhite);
  TqelCustomPageControl* pc = PageControl();
  if (!pc || pc->PageCount() < 2 || !pc->Pages(0)->TabVisible()) {
    SetTabVisible(false);
    SetVisible(false);
  }
  InitSheet();
  if (CreatesMainWrapper()) MainWrapper = AddWrapper(WrapperClass());
}

TobgWrapper* TobTabSheet::AddWrapper(const TobgWrapperClass& wrapperClass) {
  TPanel* panel;
  if (Shadowed) {
    auto* shadowed = new TShadowedPanel(this);
    shadowed->CreateShadow();
    panel = shadowed;
  } else {
    panel = new TPanel(this);
  }
  panel->SetBevelOuter(TBevelCut::bvNone);
  panel->SetParent(ScrollBox->Content());
  panel->SetAlign(alClient);
  panel->SetVisible(true);
  TobgWrapper* wrapper = wrapperClass(this, true, panel);
  Wrappers.Add(wrapper);
  WrappersChanged();
  TobCustomDBGrid* grid = wrapper->Grid;
  grid->OnEnter = [this, grid](TObject*) { SetActiveGrid(grid); };
  return wrapper;
}

void TobTabSheet::EndArrange() {
  if (ArrangeCount > 0) --ArrangeCount;
  if (ArrangeCount == 0 && ArrangePending) Arrange();
}

TPanel* TobTabSheet::PanelOf(const TobCustomDBGrid* grid) { return grid ? dynamic_cast<TPanel*>(grid->Parent()) : nullptr; }

bool TobTabSheet::InScrollBox(const TPanel* panel) const {
  return panel && ScrollBox && panel->Parent() == ScrollBox->Content();
}

void TobTabSheet::SetActiveGrid(TobCustomDBGrid* grid) {
  if (grid == ActiveGrid) return;
  if (TPanel* old = PanelOf(ActiveGrid); InScrollBox(old)) {
    auto* shadowed = dynamic_cast<TShadowedPanel*>(old);
    old->SetColor(clBtnFace);
    if (Shadowed && shadowed) shadowed->SetShadow(false);
  }
  if (ActiveGrid) ActiveGrid->RemoveFreeNotification(this);
  ActiveGrid = grid;
  if (ActiveGrid) ActiveGrid->FreeNotification(this);
  if (TPanel* now = PanelOf(ActiveGrid); InScrollBox(now)) {
    auto* shadowed = dynamic_cast<TShadowedPanel*>(now);
    now->SetColor(kActivePanelColor);
    if (Shadowed && shadowed) shadowed->SetShadow(ScrollBox->Content()->ControlCount() > 1);
  }
  if (OnActiveGridChange) OnActiveGridChange(this);
}

void TobTabSheet::SetDrillDownHandler(TobNewViewEvent handler) {
  if (!MainWrapper) return;
  if (TobDBGrid* g = MainWrapper->DBGrid()) g->OnNewView = std::move(handler);
}

void TobTabSheet::Notification(TComponent* component, TOperation operation) {
  TqelTabSheet::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  if (component == ActiveGrid) {
    // The grid is half gone: its panel is not asked for.
    ActiveGrid = nullptr;
    if (OnActiveGridChange) OnActiveGridChange(this);
  }
  if (component == MainWrapper) MainWrapper = nullptr;
  // The wrapper is being destroyed: it is found by its address as a component.
  for (TobgWrapper* w : Wrappers)
    if (static_cast<TComponent*>(w) == component) {
      Wrappers.Remove(w);
      WrappersChanged();
      break;
    }
}

}  // namespace dozo

// Grid tab sheets.
namespace dozo {

DOZO_CLASS_IMPL(TCustomGridTabSheet) {}
DOZO_CLASS_IMPL(TGridTabSheet) {}

TCustomGridTabSheet::~TCustomGridTabSheet() { ClearParentFilters(); }

void TCustomGridTabSheet::ClearParentFilters() {
  Filtered = false;
  ParentFilters.clear();
  ParentFilterColumns.clear();
}

void TCustomGridTabSheet::CopyParentFilters(TobgWrapper& wrapper) {
  Filtered = true;
  if (!wrapper.Grid) return;
  for (TobgVerticalBar* bar : wrapper.Grid->Cols) {
    auto* column = dynamic_cast<TobgColumn*>(bar);
    if (!column || !column->IsFiltered()) continue;
    auto filter = std::make_unique<TobFilter>(wrapper.Grid);
    filter->SetFunction(column->Filter->Func->Clone());
    ParentFilters.push_back(std::move(filter));
    ParentFilterColumns.push_back(column->FieldName);
  }
}

}  // namespace dozo
