#include "qelTaskFrame.h"

#include <algorithm>

#include "GridStyle.h"
#include "OB_CrossTab.h"
#include "OB_Grid.h"
#include "OB_Wrapper.h"
#include "qelDictionary.h"
#include "qelOpenRepFrm.h"
#include "thrLoad.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TTaskDateSettingsPage) {}
DOZO_CLASS_IMPL(TTaskStyleBarPage) {}
DOZO_CLASS_IMPL(TTaskStyleEditorPage) {}
DOZO_CLASS_IMPL(TTaskDateSideBarPage) {}
DOZO_CLASS_IMPL(TTaskColumnPage) {}
DOZO_CLASS_IMPL(TobTaskPane) {}

namespace {

TobTaskPane* gTaskPane = nullptr;

// A designer's header that can let go of a designer being freed without touching it.
class TDesignerSideBarHeader : public TqelSideBarControlHeader {
 public:
  using TqelSideBarControlHeader::TqelSideBarControlHeader;
  void ForgetControl() { control_ = nullptr; }
};

WideString PaneText(const WideString& text) { return TranslateText("TobTaskPane", text); }

// Frame methods answer "none" until the window installs its own.
struct TNoFrame : ITaskPaneFrame {
  bool HasDocument() const override { return false; }
  bool HasReportWrapper() const override { return false; }
  TWinControl* ActiveSheet() const override { return nullptr; }
  void SetActiveSheet(TWinControl*) override {}
  TWinControl* MainSheet() const override { return nullptr; }
  bool SheetShown(TWinControl*) const override { return false; }
  bool SheetVisible(TWinControl*) const override { return false; }
  WideString SheetCaption(TWinControl*) const override { return {}; }
  bool IsChartSheet(TWinControl*) const override { return false; }
  bool ShowPaneChecked() const override { return checked; }
  void SetShowPaneChecked(bool c) override { checked = c; }
  bool checked = true;
};

}  // namespace

std::unique_ptr<TobGridStyle> TTaskStyleEditorPage::GetStyle() { return std::make_unique<TobGridStyle>(); }

TobTaskPane* TaskPane() { return gTaskPane; }

TobTaskPane::TobTaskPane(TComponent* owner, ITaskPaneFrame* frame, std::shared_ptr<ITaskPaneContents> contents)
    : TqelTaskPane(owner), frame_(frame), contents_(std::move(contents)) {
  static TNoFrame noFrame;
  if (!frame_) frame_ = &noFrame;
  if (!contents_) contents_ = std::make_shared<ITaskPaneContents>();
  SetColor(clWhite);
  SetHeaderVisible(false);
  if (!gTaskPane) gTaskPane = this;
}

TobTaskPane::~TobTaskPane() {
  destroying_ = true;
  for (TDesignerHeader& d : designers_) {
    if (d.designer) d.designer->RemoveFreeNotification(this);
    if (d.sheet) d.sheet->RemoveFreeNotification(this);
  }
  designers_.clear();
  if (gTaskPane == this) gTaskPane = nullptr;
}

TqelTaskPanePage* TobTaskPane::AddContent(TWinControl* control, const WideString& caption, TPageIndex index) {
  TqelTaskPanePage* page = AddPage(control);
  page->SetCaption(caption);
  pagesByIndex_[index] = page;
  return page;
}

void TobTaskPane::CreatePages() {
  binding_ = true;
  openReport_ = new TobOpenReportFrame(this);
  AddContent(openReport_, W(ProductName()), tpOpenReport);
  dateSettings_ = contents_->CreateDateSettings(this);
  dateSettings_->LoadSettings();
  AddContent(dateSettings_, PaneText(u"Date Verozavir Settings"), tpDateSettings);
  styleBar_ = contents_->CreateStyleBar(this);
  styleBar_->Fill();
  styleBar_->OnEditStyle = [this](TObject*, TobGridStyle& s) { EditStyle(s, false); };
  styleBar_->OnAddStyle = [this](TObject*, TobGridStyle& s) { EditStyle(s, true); };
  AddContent(styleBar_, PaneText(u"Grid Styles"), tpGridStyles);
  styleEditor_ = contents_->CreateStyleEditor(this);
  AddContent(styleEditor_, PaneText(u"Style"), tpStyle);
  dateSideBar_ = contents_->CreateDateSideBar(this);
  AddContent(dateSideBar_, PaneText(u"Date Verozavir"), tpDate);
  columnEditor_ = contents_->CreateColumnEditor(this);
  AddContent(columnEditor_, PaneText(u"Column Properties"), tpColumns);
  for (TqelSideBar** bar : {&pivotBar_, &chartBar_}) {
    *bar = new TqelSideBar(this);
    (*bar)->SetColor(Color());
    (*bar)->SetOnlyOneExpanded(true);
    (*bar)->OnHeaderStateChanged = [this](TObject*, TqelSideBarHeader* h) { HeaderStateChanged(h); };
  }
  AddContent(pivotBar_, PaneText(u"Pivot Table Design"), tpPivotDesign);
  AddContent(chartBar_, PaneText(u"Chart Design"), tpChartDesign);
  binding_ = false;
}

void TobTaskPane::SetOpenDatabaseHandler(TNotifyEvent handler) {
  if (openReport_) openReport_->OnOpenDatabase = std::move(handler);
}

void TobTaskPane::SetPaneVisible(bool visible) {
  SetVisible(visible);
  frame_->SetShowPaneChecked(visible);
}

void TobTaskPane::ShowPage(TqelTaskPanePage* page) {
  if (!page) return;
  page->SetVisible(true);
  page->Control()->Realign();
  SetVisible(frame_->ShowPaneChecked());
  SetActivePage(page);
  if (Showing() && CanFocus() && page->Control()->CanFocus() && wrapper_) page->Control()->SetFocus();
}

void TobTaskPane::BindWrapper(TobgWrapper* wrapper) {
  if (wrapper && wrapper == wrapper_) return;
  binding_ = true;
  wrapper_ = wrapper;
  if (styleBar_) styleBar_->SetWrapper(wrapper);
  TqelTaskPanePage* openPage = Page(tpOpenReport);
  if (wrapper) {
    if (openPage) openPage->SetVisible(false);
    if (Page(tpGridStyles)) Page(tpGridStyles)->SetVisible(false);
    if (TDesignerHeader* d = RecordOfSheet(frame_->ActiveSheet())) {
      d->header->SetExpanded(true);
      ShowPage(PageOfBar(d->bar));
    }
  } else {
    for (int i = 0; i < PageCount(); ++i)
      if (Pages(i) != openPage) Pages(i)->SetVisible(false);
    if (openPage) openPage->SetVisible(!frame_->LibraryMode() && !frame_->HasDocument());
    if (!frame_->HasDocument() || !frame_->HasReportWrapper()) {
      while (!designers_.empty()) RemoveRecord(designers_.size() - 1);
      if (pivotBar_) pivotBar_->ClearHeaders();
      if (chartBar_) chartBar_->ClearHeaders();
    }
    if (ActivePage() && !ActivePage()->Visible()) SetActivePage(nullptr);
  }
  // A chart sheet's own style page shows only beside that sheet.
  TWinControl* active = frame_->ActiveSheet();
  const bool chart = wrapper && active && frame_->IsChartSheet(active);
  TWinControl* props = chart ? frame_->ChartPropertyFrame(active) : nullptr;
  for (int i = 0; i < PageCount(); ++i) {
    TqelTaskPanePage* p = Pages(i);
    if (p->Caption() == PaneText(u"Chart Styles")) p->SetVisible(chart && p->Control() == props);
  }
  auto* pivot = wrapper ? dynamic_cast<TobCustomCrossTabGrid*>(wrapper->Grid) : nullptr;
  SetPaneVisible((openPage && openPage->Visible()) || pivot != nullptr);
  binding_ = false;
}

void TobTaskPane::ShowDateRudovidid(const TDateAnalysisRequest* source) {
  if (!dateSideBar_) return;
  if (source) {
    dateSideBar_->BeginUpdate();
    dateSideBar_->SetGrid(source->Grid);
    dateSideBar_->SetSource(source);
    dateSideBar_->EndUpdate();
  } else {
    dateSideBar_->SetGrid(wrapper_ ? wrapper_->Grid : nullptr);
  }
  ShowPage(Page(tpDate));
}

void TobTaskPane::ShowDateRudovididSettings() { ShowPage(Page(tpDateSettings)); }

void TobTaskPane::ReloadDateRudovididSettings() {
  if (dateSettings_) dateSettings_->ReloadSettings();
}

void TobTaskPane::RefreshDateRudovidid() {
  if (!wrapper_ || !dateSideBar_ || ActivePage() != Page(tpDate)) return;
  if (TobDBGrid* grid = wrapper_->DBGrid()) dateSideBar_->SetGrid(grid);
}

void TobTaskPane::SchemaLoaded(TThreadLoadSchema&, const WideString& kind, const WideString& name) {
  if (openReport_) openReport_->SchemaItem(kind, name);
}

void TobTaskPane::RegisterDesigner(TWinControl* designer, const WideString& caption) {
  auto* d = dynamic_cast<ITaskPaneDesigner*>(designer);
  if (!d || !pivotBar_) return;
  TqelSideBar* bar = d->IsChartDesigner() ? chartBar_ : pivotBar_;
  bar->BeginUpdate();
  bar->CollapseAll();
  auto* header = new TDesignerSideBarHeader(bar);
  bar->AddHeader(header);
  header->SetCaption(caption);
  bar->OnHeaderStateChanged = [this](TObject*, TqelSideBarHeader* h) { HeaderStateChanged(h); };
  designer->SetAlign(TAlign::alNone);
  designer->FreeNotification(this);
  TWinControl* sheet = d->DesignerSheet();
  if (sheet) sheet->FreeNotification(this);
  header->SetControl(designer);
  // Shown once its sheet is (SheetChanged).
  header->SetVisible(false);
  header->SetHeight(0);
  bar->EndUpdate();
  designers_.push_back({designer, sheet, header, bar});
}

TobTaskPane::TDesignerHeader* TobTaskPane::RecordOfSheet(TWinControl* sheet) {
  if (!sheet) return nullptr;
  for (TDesignerHeader& d : designers_)
    if (d.sheet == sheet) return &d;
  return nullptr;
}

TobTaskPane::TDesignerHeader* TobTaskPane::RecordOfHeader(TqelSideBarHeader* header) {
  for (TDesignerHeader& d : designers_)
    if (d.header == header) return &d;
  return nullptr;
}

TqelSideBarControlHeader* TobTaskPane::HeaderOfDesigner(TWinControl* designer) const {
  for (const TDesignerHeader& d : designers_)
    if (d.designer == designer) return d.header;
  return nullptr;
}

TqelTaskPanePage* TobTaskPane::PageOfBar(TqelSideBar* bar) const {
  return bar == chartBar_ ? Page(tpChartDesign) : bar == pivotBar_ ? Page(tpPivotDesign) : nullptr;
}

void TobTaskPane::HideEmptyDesignPage(TqelSideBar* bar) {
  TqelTaskPanePage* page = PageOfBar(bar);
  if (!page) return;
  for (int i = 0; i < bar->GetHeaderCount(); ++i)
    if (bar->GetHeader(i)->Visible()) return;
  page->SetVisible(false);
}

void TobTaskPane::SheetChanged(TWinControl* sheet) {
  TDesignerHeader* d = RecordOfSheet(sheet);
  if (!d) return;
  const bool visible = frame_->SheetVisible(sheet);
  d->header->SetVisible(visible);
  if (visible) d->header->AdjustHeight();
  d->header->SetCaption(frame_->SheetCaption(sheet));
  d->bar->Realign();
  HideEmptyDesignPage(d->bar);
}

void TobTaskPane::HeaderStateChanged(TqelSideBarHeader* header) {
  if (!header || !header->Expanded()) return;
  TDesignerHeader* d = RecordOfHeader(header);
  // A hidden sheet stays where it is.
  if (d && d->sheet && frame_->SheetShown(d->sheet)) frame_->SetActiveSheet(d->sheet);
}

void TobTaskPane::DoPageChange() {
  inherited::DoPageChange();
  if (binding_ || ComponentState().Contains(TComponentStateItem::csLoading)) return;
  TqelTaskPanePage* active = ActivePage();
  if (active && (active == Page(tpPivotDesign) || active == Page(tpChartDesign))) {
    TqelSideBar* bar = active == Page(tpPivotDesign) ? pivotBar_ : chartBar_;
    for (int i = 0; i < bar->GetHeaderCount(); ++i) {
      if (!bar->GetHeader(i)->Visible()) continue;
      if (TDesignerHeader* d = RecordOfHeader(bar->GetHeader(i)); d && d->sheet) frame_->SetActiveSheet(d->sheet);
      break;
    }
  } else if (active && wrapper_ &&
             ((active == Page(tpDate) && !wrapper_->DBGrid()) ||
              (active == Page(tpGridStyles) && frame_->IsCrossChartWrapper(wrapper_)))) {
    frame_->SetActiveSheet(frame_->MainSheet());
  }
  if (TqelTaskPanePage* style = Page(tpStyle); style && style != active) style->SetVisible(false);
}

void TobTaskPane::EditStyle(TobGridStyle& style, bool add) {
  TqelTaskPanePage* page = Page(tpStyle);
  if (!page) return;
  styleEditor_->SetStyle(style);
  page->SetCaption(style.Name);
  styleEditor_->SetButtonCaption(add ? PaneText(u"Add to custom styles") : PaneText(u"Apply"));
  if (add) styleEditor_->SetButtonEnabled(true);
  styleEditor_->OnApply = [this, add](TObject*) {
    std::unique_ptr<TobGridStyle> s = styleEditor_->GetStyle();
    if (!s) return;
    if (add)
      styleBar_->AddCustomStyle(*s);
    else
      styleBar_->UpdateStyle(*s);
    ShowPage(Page(tpGridStyles));
  };
  ShowPage(page);
}

void TobTaskPane::RemoveRecord(size_t index) {
  TDesignerHeader d = designers_[index];
  designers_.erase(designers_.begin() + std::ptrdiff_t(index));
  if (d.designer) d.designer->RemoveFreeNotification(this);
  if (d.sheet) d.sheet->RemoveFreeNotification(this);
  if (d.header) {
    // A designer that is being freed must not be reparented by its header.
    if (!d.designer) static_cast<TDesignerSideBarHeader*>(d.header)->ForgetControl();
    d.bar->RemoveHeader(d.header);  // frees the header
  }
}

void TobTaskPane::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != TOperation::opRemove || destroying_) return;
  for (size_t i = designers_.size(); i-- > 0;) {
    TDesignerHeader& d = designers_[i];
    if (d.designer == component) {
      d.designer = nullptr;
      RemoveRecord(i);
    } else if (d.sheet == component) {
      d.sheet = nullptr;
      TqelSideBar* bar = d.bar;
      RemoveRecord(i);
      HideEmptyDesignPage(bar);
    }
  }
  if (component == openReport_) openReport_ = nullptr;
}

}  // namespace dozo
