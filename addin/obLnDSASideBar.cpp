#include "obLnDSASideBar.h"

#include "obDSAImages.h"
#include "obDSFormatExplorerPage.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TobLnDSASideBar) {}

namespace {
WideString Tr(const WideString& text) { return TranslateText("TobLnDSASideBar", text); }
}  // namespace

TobLnDSASideBar::TobLnDSASideBar(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 260, 400);
  SetAlign(alRight);
  SetOpaque(true);
  SetColor(clWhite);
  TFont f;
  f.SetName(u"Arial Unicode MS");
  f.SetSize(9);
  f.SetColor(clBlack);
  SetParentFont(false);
  SetFont(f);
}

TobLnDSASideBar::~TobLnDSASideBar() = default;

void TobLnDSASideBar::HandleNeeded() {
  if (built_) return;
  built_ = true;
  // 1. The line at the very top.
  topLine_ = new TobTitleLine(this);
  topLine_->SetParent(this);
  topLine_->SetAlign(alTop);
  // 2. The tabs, equal widths; the first and the last hidden at once.
  tabs_ = new TobDSATabControl(this);
  tabs_->SetParent(this);
  tabs_->SetProportionalWidths(false);
  tabs_->AddTab(Tr(u"Smart Filters"));
  tabs_->SetTabVisible(kSmartFilterPage, false);
  tabs_->AddTab(Tr(u"Report Explorer"));
  tabs_->AddTab(Tr(u"Notes Fields and Formula"));
  tabs_->SetTabVisible(kFieldsPage, fieldsVisible_);
  tabs_->OnChange = [this](TObject*) { ShowPage(tabs_->ActiveTab()); };
  // 3. The title pane.
  titlePane_ = new TobTitlePane(this, true);
  titlePane_->SetParent(this);
  titlePane_->SetHeight(30);
  titlePane_->SetImages(&DSAImages().Icons);
  titlePane_->SetImageIndex(2);
  // A title set before the window existed shows at once.
  titlePane_->SetCaption(title_.empty() ? Tr(u"View Name") : title_);
  // 4. The pages, with the slots copied in. The smart-filter page holds nothing and stays
  // hidden; it keeps the page indexes.
  auto* smartFilters = new TCustomControl(this);
  smartFilters->SetParent(this);
  smartFilters->SetAlign(alClient);
  smartFilters->SetVisible(false);
  pages_[kSmartFilterPage] = smartFilters;

  viewsPage_ = new TobDSViewPage(this);
  viewsPage_->SetParent(this);
  viewsPage_->SetAlign(alClient);
  viewsPage_->SetServer(server_);
  viewsPage_->SetDatabase(database_);
  viewsPage_->OnOpenView = OnOpenView;
  viewsPage_->OnOpenLinkedView = OnOpenLinkedView;
  viewsPage_->OnOpenSmartView = OnOpenSmartView;
  viewsPage_->OnShowHiddenViews = OnShowHiddenViews;
  viewsPage_->OnGetViewList = OnGetViewList;
  pages_[kViewsPage] = viewsPage_;

  // The fields and formulae page is the fields page.
  fieldsPage_ = FieldsPageMaker ? FieldsPageMaker(this) : new TobDSFormatExplorerPage(this);
  fieldsPage_->SetParent(this);
  fieldsPage_->SetAlign(alClient);
  fieldsPage_->SetVisible(false);
  fieldsPage_->OnApply = OnApply;
  fieldsPage_->OnAddFormula = OnAddFormula;
  fieldsPage_->OnEditFormula = OnEditFormula;
  fieldsPage_->OnDeleteFormula = OnDeleteFormula;
  pages_[kFieldsPage] = fieldsPage_;
  // 5. The views page to the front.
  activePage_ = kSmartFilterPage;
  ShowPage(kViewsPage);
}

void TobLnDSASideBar::SetTitle(const WideString& title) {
  title_ = title;
  if (titlePane_) titlePane_->SetCaption(title);
}

void TobLnDSASideBar::ShowPage(int index) {
  if (!built_ || index < 0 || index >= int(pages_.size()) || index == activePage_) return;
  pages_[size_t(activePage_)]->SetVisible(false);
  activePage_ = index;
  TWinControl* page = pages_[size_t(index)];
  page->SetVisible(true);
  Realign();
  tabs_->SetActiveTab(index);
}

void TobLnDSASideBar::Refresh(const WideString& server, const WideString& database, const TobViewInfos& linkedViews,
                              const TdsaLayoutRecords* smartViews, bool showHidden) {
  HandleNeeded();
  viewsPage_->SetServer(server);
  viewsPage_->SetDatabase(database);
  viewsPage_->FillAll(server, database, linkedViews, smartViews, showHidden);
}

void TobLnDSASideBar::SetSmartViews(const TdsaLayoutRecords* smartViews) {
  HandleNeeded();
  viewsPage_->RefreshSmartViews(smartViews);
}

bool TobLnDSASideBar::ShowHiddenViewsChecked() const { return viewsPage_ && viewsPage_->ShowHiddenChecked(); }

void TobLnDSASideBar::ShowFieldsPage(bool visible) {
  if (visible == fieldsVisible_) return;
  fieldsVisible_ = visible;
  if (!built_) return;
  if (!visible && activePage_ == kFieldsPage) ShowPage(kViewsPage);
  tabs_->SetTabVisible(kFieldsPage, visible);
  // Only the active page shows; a shown fields tab brings its page forward when chosen.
  if (!visible) fieldsPage_->SetVisible(false);
}

void TobLnDSASideBar::LoadFields(const TobColumnInfoList& baseFields, const TobColumnInfoList& linkedFields,
                                 const TobColumnInfoList& baseViewColumns, const TobColumnInfoList& linkedViewColumns,
                                 const WideString& appliedNames1, const WideString& appliedNames2, TObject* grid) {
  HandleNeeded();
  fieldsPage_->LoadFields(baseFields, linkedFields, baseViewColumns, linkedViewColumns, appliedNames1, appliedNames2,
                          grid);
}

void TobLnDSASideBar::LoadFormulas(const TobColumnInfoList& formulas) {
  HandleNeeded();
  fieldsPage_->LoadFormulas(formulas);
}

void TobLnDSASideBar::GetSelections(TobColumnInfoList& fields, TobColumnInfoList& formulas) {
  HandleNeeded();
  fieldsPage_->GetSelections(fields, formulas);
}

void TobLnDSASideBar::UncheckNotApplied() {
  HandleNeeded();
  fieldsPage_->UncheckNotApplied();
}

void TobLnDSASideBar::CheckByNames(const std::vector<WideString>& fieldNames,
                                   const std::vector<WideString>& formulaNames) {
  HandleNeeded();
  fieldsPage_->CheckByNames(fieldNames, formulaNames);
}

void TobLnDSASideBar::SyncSplitter() {
  if (!splitter_) {
    if (!Showing() || !Parent()) return;
    splitter_ = new TobLN_Splitter(Owner() ? Owner() : this);
    splitter_->SetCursor(crVSplit);
    splitter_->SetParent(Parent());
    splitter_->SetControl(this);
  }
  splitter_->SetVisible(Visible());
}

void TobLnDSASideBar::VisibleChanged() {
  TCustomControl::VisibleChanged();
  SyncSplitter();
}

void TobLnDSASideBar::ShowingChanged() {
  TCustomControl::ShowingChanged();
  if (Showing()) HandleNeeded();
  SyncSplitter();
}

}  // namespace dozo
