#include "uDSATMSToolBar.h"

#include <algorithm>

#include "OB_UtilPaint.h"
#include "UiApplication.h"
#include "UiEditSelect.h"
#include "UiKeys.h"
#include "obDSAImages.h"
#include "qelDictionary.h"
#include "qelPageControl.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorAdvToolBarButton) {}
DOZO_CLASS_IMPL(TDSAHighlightMenuItem) {}
DOZO_CLASS_IMPL(TdsaTMSToolBar) {}

namespace {

WideString Tr(const WideString& text) { return TranslateText("TdsaTMSToolBar", text); }

const WideString kSearchFiller = u"Search...";

TFont WideCaptionFont(const TFont& base) {
  TFont f;
  f.Assign(base);
  f.SetName(u"Arial Unicode MS");
  return f;
}

}  // namespace

// ---- TMorAdvToolBarButton ----------------------------------------------------------------------

void TMorAdvToolBarButton::SetWideCaption(const WideString& caption) {
  if (caption == wideCaption_) return;
  wideCaption_ = caption;
  Invalidate();
}

void TMorAdvToolBarButton::FitWidth() {
  TBitmap scratch(1, 1);
  scratch.Canvas().SetFont(Font());
  const bool text = ShowCaption && !Caption().empty();
  const int32_t width = 6 + 16 + (text ? scratch.Canvas().TextWidth(Caption()) + 6 : 0) +
                        (DropDownButton() ? TDropDownToolButton::kDropDownStrip : 0);
  if (width == Width()) return;
  SetWidth(width);
  if (OnFitted) OnFitted();
}

void TMorAdvToolBarButton::FontChanged() {
  TDropDownToolButton::FontChanged();
  if (AutoWidth) FitWidth();
}

void TMorAdvToolBarButton::AfterPaint(TCanvas& c) {
  if (DropDownButton()) {
    // Three short lines, each one pixel shorter at both ends: a small black arrow centred in
    // the strip.
    const TRect s = DropDownRect();
    const int32_t cx = (s.Left + s.Right) / 2, cy = (s.Top + s.Bottom) / 2 - 1;
    c.Pen().SetColor(clBlack);
    c.Pen().SetStyle(TPenStyle::psSolid);
    for (int i = 0; i < 3; ++i) {
      c.MoveTo(cx - 2 + i, cy + i);
      c.LineTo(cx + 3 - i, cy + i);
    }
  }
  if (!wideCaption_.empty()) {
    c.SetFont(WideCaptionFont(Font()));
    if (!Enabled()) c.Font().SetColor(clGrayText);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int32_t right = Width() - (DropDownButton() && !VerticalBar ? kDropDownStrip : 0);
    TRect r = Rect(kWideCaptionLeft, 0, std::max(kWideCaptionLeft, right), Height());
    c.DrawText(wideCaption_, r, dt::SINGLELINE | dt::VCENTER | dt::NOPREFIX);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
}

// ---- TdsaTMSToolBar ----------------------------------------------------------------------------

const std::array<const char16_t*, 6>& TdsaTMSToolBar::ComparisonCaptions() {
  static const std::array<const char16_t*, 6> captions = {u"is equal to",     u"is not equal to",
                                                          u"is greater than", u"is greater than or equal to",
                                                          u"is lesser than",  u"is lesser than or equal to"};
  return captions;
}

std::array<const TobFuncClass*, 6> TdsaTMSToolBar::ComparisonClasses() {
  return {&TobEqual::Class(),   &TobNotEqual::Class(), &TobGreater::Class(),
          &TobGreaterOrEqual::Class(), &TobLess::Class(), &TobLessOrEqual::Class()};
}

WideString TdsaTMSToolBar::SearchPrompt(uint8_t mode) {
  return Tr(mode == 1 ? u"Find on this page" : u"Notes Full Text Search");
}

TAction* TdsaTMSToolBar::ActionOf(const char* name) const { return frame_ ? frame_->FindAction(name) : nullptr; }

bool TdsaTMSToolBar::Busy() const { return frame_ && frame_->BusyState() != 0; }

TPopupMenu* TdsaTMSToolBar::AddMenu(const char* name, std::initializer_list<const char*> actions) {
  auto* menu = new TPopupMenu(this);
  menu->SetName(name);
  menu->SetImages(&DSAImages().ToolImages);
  for (const char* a : actions) {
    auto* item = new TMenuItem();
    if (std::string_view(a) == "-") item->SetCaption(u"-");
    else if (TAction* action = ActionOf(a)) item->SetAction(action);
    else {
      item->SetCaption(Utf8ToWide(a));
      item->SetEnabled(false);
    }
    item->SetName(a == std::string_view("-") ? "" : a);
    menu->Items()->Add(item);
  }
  return menu;
}

TMorAdvToolBarButton* TdsaTMSToolBar::AddButton(TToolBarRow* row, const char* name, const WideString& caption,
                                                const WideString& hint, int32_t image, const char* action,
                                                TPopupMenu* menu, int32_t width) {
  auto* b = new TMorAdvToolBarButton(this);
  b->SetName(name);
  b->SetParent(row);
  // The bar's own picture: an action of the add-in's module numbers its image in the module's list.
  b->KeepImage = true;
  if (TAction* a = action ? ActionOf(action) : nullptr) b->SetAction(a);
  if (!caption.empty()) b->SetCaption(Tr(caption));
  else if (!action) b->ShowCaption = false;
  if (!hint.empty()) b->SetHint(Tr(hint));
  b->SetShowHint(true);
  b->SetImageIndex(image);
  b->DropDownMenu = menu;
  b->SetDropDownButton(menu != nullptr);
  if (width <= 0) {
    b->SetBounds(0, 0, 24, 24);
    b->AutoWidth = true;
    b->FitWidth();
    // A later font (the parent's) widens the button and the row makes room.
    b->OnFitted = [this] {
      if (!built_) return;
      Row1->Arrange();
      Row2->Arrange();
      PlaceSearchBar();
    };
  } else {
    b->SetBounds(0, 0, width, 24);
  }
  return b;
}

TdsaTMSToolBar::TdsaTMSToolBar(TComponent* owner, IDSANotesFrame* frame, TCommonFrame* analysis)
    : TFrame(owner), frame_(frame), analysis_(analysis) {
  SetAlign(alTop);
  SetOpaque(true);
  SetColor(TColor(0xF3EEEB));
  Row1 = new TToolBarRow(this);
  Row2 = new TToolBarRow(this);
  for (TToolBarRow* row : {Row1, Row2}) {
    row->SetParent(this);
    row->SetColor(Color());
    row->SetHeight(28);
    row->SetImages(&DSAImages().ToolImages);
  }
  Row1->SetBounds(0, 0, kRow1Width, 28);
  Row2->SetBounds(0, 28, Width(), 28);
  SetHeight(Row1->Height() + Row2->Height());

  popupMailArchives = AddMenu("popupMailArchives", {});
  popupLayout = AddMenu("popupLayout", {});
  AdvPopupSave = AddMenu("AdvPopupSave", {"actSaveLayoutLocal", "actSaveLayoutAs", "-", "actOrganizeLayouts"});
  AdvPopupDummy = AddMenu("AdvPopupDummy", {});
  AdvPopupDummy->Items()->Add(new TMenuItem());
  AdvPopupDummy->OnPopup = [this](TObject*) { AdvPopupDummy->Items()->Items(0)->SetVisible(false); };
  AdvPopupChart = AddMenu("AdvPopupChart", {"actPieChart", "actColumnChart", "actBarChart", "actDoughnut",
                                            "actAreaChart", "actLineChart", "actDynamicPivot"});
  AdvPopupMore = AddMenu("AdvPopupMore", {"actConditionalFormat", "-", "actColumns", "actGridSettings",
                                          "actDateRudovidid", "-", "actShowGroupFooter", "actshowColumnFooter", "-",
                                          "actSetGrouponSort", "actAutoSummary", "actShowCountOnGroupHeaders", "-",
                                          "actPreferences"});
  miHighlightColor = new TMenuItem();
  miHighlightColor->SetName("miHighlightColor");
  miHighlightColor->SetCaption(Tr(u"Highlight Color"));
  AdvPopupMore->Items()->Insert(0, miHighlightColor);
  for (const char* autoCheck : {"actSetGrouponSort", "actAutoSummary"})
    for (int i = 0; i < AdvPopupMore->Items()->Count(); ++i)
      if (AdvPopupMore->Items()->Items(i)->Name() == autoCheck) AdvPopupMore->Items()->Items(i)->SetAutoCheck(true);
  AdvPopupMore->OnPopup = [this](TObject*) { BuildHighlightMenu(); };
  AdvHelpAbout = AddMenu("AdvHelpAbout",
                         {"actGettingStarted", "actQuickStartGuide", "actHelpUsing", "actReferFriend", "actHelpAbout"});
  AdvPopupPrint = AddMenu("AdvPopupPrint", {"actPrint", "actPageSetup", "actPrintPreview"});
  PopupLinkedViews = AddMenu("PopupLinkedViews", {"actAddLinkedView", "actEditLinkedView"});
  AdvPopupsearch = AddMenu("AdvPopupsearch", {});
  miFtSearchContains = new TMenuItem();
  miFtSearchContains->SetCaption(Tr(u"Notes Full Text Search"));
  miFtSearchContains->SetImageIndex(tiFullText);
  miFtSearchThisPage = new TMenuItem();
  miFtSearchThisPage->SetCaption(Tr(u"Find On This Page"));
  miFtSearchThisPage->SetImageIndex(tiFindPage);
  for (TMenuItem* item : {miFtSearchContains, miFtSearchThisPage}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    AdvPopupsearch->Items()->Add(item);
  }
  miFtSearchContains->OnClick = [this](TObject*) { SearchTypeChosen(0); };
  miFtSearchThisPage->OnClick = [this](TObject*) { SearchTypeChosen(1); };

  // Row 1.
  btnMailArchives = AddButton(Row1, "btnMailArchives", u"My Database", u"Open Database", tiDatabase, nullptr,
                              popupMailArchives, 162);
  btnMailArchives->MenuOnClick = true;
  btnMailArchives->OnDropDown = [this](TObject*) {
    if (frame_) frame_->BuildDatabaseMenu(*popupMailArchives);
  };
  btnLayouts = AddButton(Row1, "btnLayouts", u"Smart Views", u"Smart Views", tiSmartViews, nullptr, popupLayout, 166);
  btnLayouts->MenuOnClick = true;
  btnLayouts->OnDropDown = [this](TObject*) {
    if (frame_) frame_->BuildSmartViewMenu(*popupLayout);
  };
  btnSaveOBWR = AddButton(Row1, "btnSaveOBWR", u"", u"", tiSave, "actSaveLayoutLocal", AdvPopupSave);
  btnSaveOBWR->ShowCaption = false;
  btnSaveOBWR->AutoWidth = false;
  btnSaveOBWR->SetWidth(16 + 8 + TDropDownToolButton::kDropDownStrip);
  btnFormat = AddButton(Row1, "btnFormat", u"Format", u"Format", tiFormat, nullptr, AdvPopupDummy);
  btnFormat->OnClick = [this](TObject*) { FormatClick(); };
  btnFormat->OnDropDown = [this](TObject*) { FormatClick(); };
  AdvtChartbtn = AddButton(Row1, "AdvtChartbtn", u"", u"", tiChart, "actChartNew", AdvPopupChart);
  AdvtChartbtn->OnDropDown = [this](TObject*) {
    if (frame_) frame_->RefreshTitleAndActions();
  };
  AdvBtnMore = AddButton(Row1, "AdvBtnMore", u"More", u"More", tiMore, nullptr, AdvPopupMore);
  AdvBtnMore->MenuOnClick = true;
  btnAbout = AddButton(Row1, "btnAbout", u"", u"", tiHelp, "actHelpUsing", AdvHelpAbout);
  btnAbout->ShowCaption = false;
  btnAbout->AutoWidth = false;
  btnAbout->SetWidth(16 + 8 + TDropDownToolButton::kDropDownStrip);

  // Row 2.
  btnPrint = AddButton(Row2, "btnPrint", u"", u"", tiPrint, "actPrint", AdvPopupPrint);
  btnExport = AddButton(Row2, "btnExport", u"", u"", tiExport, "actExport", nullptr);
  btnEmail = AddButton(Row2, "btnEmail", u"", u"", tiEmail, "actEmail", nullptr);
  btnSynchronize = AddButton(Row2, "btnSynchronize", u"", u"", tiSynchronize, "actSynchronize", nullptr);
  btnAutoSize = AddButton(Row2, "btnAutoSize", u"", u"", tiAutoSize, "actAutoSize", nullptr);
  btnBestFit = AddButton(Row2, "btnBestFit", u"", u"", tiBestFit, "actBestFitAll", nullptr);
  btnFullExpand = AddButton(Row2, "btnFullExpand", u"", u"", tiExpand, "actFullExpand", nullptr);
  btnFullCollapse = AddButton(Row2, "btnFullCollapse", u"", u"", tiCollapse, "actFullCollapse", nullptr);
  btnLinkedViews = AddButton(Row2, "btnLinkedViews", u"Linked Views", u"Linked Views", tiLinkedViews, nullptr,
                             PopupLinkedViews);
  btnLinkedViews->MenuOnClick = true;

  // The search bar at the right of row 2.
  SearchBar = new TCustomControl(this);
  SearchBar->SetParent(Row2);
  SearchBar->SetColor(Color());
  SearchBar->SetOpaque(true);
  btnSearchType = new TMorAdvToolBarButton(this);
  btnSearchType->SetName("btnSearchType");
  btnSearchType->SetParent(SearchBar);
  btnSearchType->SetHint(Tr(u"Notes Full Text Search"));
  btnSearchType->SetShowHint(true);
  btnSearchType->DropDownMenu = AdvPopupsearch;
  btnSearchType->SetDropDownButton(true);
  btnSearchType->MenuOnClick = true;
  btnSearchType->SetImageIndex(tiFullText);
  btnSearchType->SetBounds(0, 2, 16 + 8 + TDropDownToolButton::kDropDownStrip, 24);
  AdvEdtSearch = new TEdit(this);
  AdvEdtSearch->SetName("AdvEdtSearch");
  AdvEdtSearch->SetParent(SearchBar);
  {
    TFont f;
    f.SetName(u"Arial");
    f.SetSize(9);
    AdvEdtSearch->SetParentFont(false);
    AdvEdtSearch->SetFont(f);
  }
  AdvEdtSearch->SetBounds(btnSearchType->Width() + 2, 3, 180, 22);
  AdvEdtSearch->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { SearchKeyDown(key); };
  AdvEdtSearch->OnChange = [this](TObject*) { SearchChanged(); };
  AdvEdtSearch->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int32_t, int32_t) {
    if (b == mbLeft) SearchMouseDown();
  };
  AdvEdtSearch->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { SearchMouseUp(); };
  AdvEdtSearch->OnDblClick = [this](TObject*) { SearchDblClick(); };
  btnSearch = new TMorAdvToolBarButton(this);
  btnSearch->SetName("btnSearch");
  btnSearch->SetParent(SearchBar);
  btnSearch->SetHint(Tr(u"Search"));
  btnSearch->SetShowHint(true);
  btnSearch->SetImageIndex(tiSearch);
  btnSearch->SetBounds(AdvEdtSearch->Left() + AdvEdtSearch->Width() + 2, 2, 24, 24);
  btnSearch->OnClick = [this](TObject*) {
    if (frame_) frame_->ApplySearch();
  };
  btnClearAllFilters = new TMorAdvToolBarButton(this);
  btnClearAllFilters->SetName("btnClearAllFilters");
  btnClearAllFilters->SetParent(SearchBar);
  btnClearAllFilters->SetCaption(Tr(u"Clear All"));
  btnClearAllFilters->SetHint(Tr(u"Clear ALL Filters"));
  btnClearAllFilters->SetShowHint(true);
  btnClearAllFilters->SetImageIndex(tiClear);
  btnClearAllFilters->SetBounds(btnSearch->Left() + btnSearch->Width() + 2, 2, 80, 24);
  btnClearAllFilters->SetEnabled(false);
  btnClearAllFilters->OnClick = [this](TObject*) { ClearAllFiltersClick(); };
  SearchBar->SetBounds(0, 0, btnClearAllFilters->Left() + btnClearAllFilters->Width() + 4, 28);
  Row1->Arrange();
  Row2->Arrange();

  if (frame_) frame_->SetAnalysisActionImages(&DSAImages().ToolImages);
  formatForm_ = new TfrmMenuOBVN(this, frame_);

  if (analysis_) {
    auto& hooks = analysis_->Toolbar;
    hooks.NewLayoutChosen = [this](int index) { NewLayoutChosen(index); };
    hooks.SmartViewCaption = [this](const WideString& c) { SetSmartViewCaption(c); };
    hooks.GetSearchText = [this] { return IsPromptText(SearchText()) ? WideString() : SearchText(); };
    hooks.SetSearchText = [this](const WideString& t) { SetSearchText(t); };
    hooks.WrapperChanged = [this](TObject* w) { WrapperChanged(w); };
    hooks.DocumentShown = [this] { DocumentShown(); };
    hooks.PageControlCreated = [this](TObject* pc) { PageControlCreated(pc); };
    hooks.UpdateButtons = [this] { UpdateButtons(); };
    hooks.ToolbarHeight = [this] { return ToolbarHeight(); };
  }
  SetSearchText(SearchPrompt(searchMode_));
  miFtSearchContains->SetChecked(true);
  built_ = true;
  PlaceSearchBar();
}

TdsaTMSToolBar::~TdsaTMSToolBar() {
  if (analysis_) analysis_->Toolbar = {};
}

bool TdsaTMSToolBar::IsPromptText(const WideString& text) const {
  return text.empty() || text == SearchPrompt(0) || text == SearchPrompt(1) || text == kSearchFiller;
}

void TdsaTMSToolBar::SetSearchText(const WideString& text) {
  AdvEdtSearch->SetEditText(text);
  UpdateSearchButtons();
}

void TdsaTMSToolBar::SetSearchMode(uint8_t mode) {
  if (mode == searchMode_) return;
  searchMode_ = mode;
  if (IsPromptText(SearchText())) SetSearchText(SearchPrompt(mode));
  miFtSearchContains->SetChecked(mode == 0);
  miFtSearchThisPage->SetChecked(mode == 1);
  btnSearchType->SetImageIndex((mode == 1 ? miFtSearchThisPage : miFtSearchContains)->ImageIndex());
}

void TdsaTMSToolBar::SearchTypeChosen(uint8_t mode) {
  if (!IsPromptText(SearchText())) ClearAllFiltersClick();
  SetSearchMode(mode);
  miFtSearchContains->SetChecked(searchMode_ == 0);
  miFtSearchThisPage->SetChecked(searchMode_ == 1);
}

void TdsaTMSToolBar::PlaceSearchBar() {
  const int32_t visible = std::max<int32_t>(ClientWidth(), 0);
  Row2->SetWidth(std::max(visible, 1));
  SearchBar->SetBounds(std::max<int32_t>(0, Row2->Width() - SearchBar->Width()), 0, SearchBar->Width(), 28);
  // The help area and the busy animation at the visible right end of the first row.
  int32_t right = visible - 2;
  if (Throbber) {
    Throbber->SetBounds(right - Throbber->Width(), Row1->Top(), Throbber->Width(), Throbber->Height());
    right = Throbber->Left() - 2;
  }
  btnAbout->SetBounds(std::max<int32_t>(0, right - btnAbout->Width()), btnAbout->Top(), btnAbout->Width(),
                      btnAbout->Height());
}

void TdsaTMSToolBar::Resize() {
  TFrame::Resize();
  if (!built_) return;
  PlaceSearchBar();
  if (SearchText().empty()) {
    AdvEdtSearch->SetEditText(kSearchFiller);
    UpdateSearchButtons();
  }
}

void TdsaTMSToolBar::NewLayoutChosen(int) {
  if (!analysis_) return;
  analysis_->UpdateUI(false);
  if (frame_) frame_->ClearUndoList();
  analysis_->ResetView();
  analysis_->UpdateUI(false);
}

void TdsaTMSToolBar::SetSmartViewCaption(const WideString& caption) {
  if (analysis_) analysis_->SmartViewName = caption;
  btnLayouts->SetCaption(WideString());
  btnLayouts->SetWideCaption(EllipsizeText(WideCaptionFont(btnLayouts->Font()), caption, btnLayouts->Width()));
}

void TdsaTMSToolBar::WrapperChanged(TObject* wrapper) {
  for (const char* name : {"actSmartphoneOthers", "actSendiPhone"})
    if (TAction* a = ActionOf(name)) a->SetVisible(false);
  btnFormat->SetEnabled(wrapper != nullptr);
  AdvBtnMore->SetEnabled(wrapper != nullptr);
}

void TdsaTMSToolBar::DocumentShown() {
  if (!frame_ || frame_->DocumentIsFreeForm()) return;
  if (IDSAGrid* grid = frame_->DocumentMainGrid()) {
    grid->BeginUpdate();
    grid->SetShowIndicator(false);
    grid->EndUpdate();
  }
  frame_->SetAnalysisFrameColor(kDocumentColor);
}

void TdsaTMSToolBar::PageControlCreated(TObject* pageControl) {
  auto* pc = dynamic_cast<TqelCustomPageControl*>(pageControl);
  if (!pc) return;
  pc->SetImages(&DSAImages().SheetTabImages);
  pc->SetStyle(dxtsTabs);
  pc->SetTabHeight(25);
  pc->SetTabLeftMargin(13);
  pc->SetTabTopMargin(1);
}

void TdsaTMSToolBar::UpdateSearchButtons() {
  IDSAGrid* grid = frame_ ? frame_->MainGrid() : nullptr;
  const bool idle = !Busy();
  btnSearch->SetEnabled(idle && grid && !IsPromptText(SearchText()));
  btnClearAllFilters->SetEnabled(
      idle && grid && (grid->IsFullTextFiltered() || grid->ShowsMatchingRecordsOnly() || grid->HasNamedFilterOrFilteredColumn()));
}

void TdsaTMSToolBar::UpdateButtons() {
  const bool busy = Busy();
  const bool grid = frame_ && frame_->MainGrid();
  auto enabled = [&](const char* name) {
    TAction* a = ActionOf(name);
    return a && a->Enabled();
  };
  // 1.
  Row1->SetWidth(kRow1Width);
  // 2.
  TAction* chart = ActionOf("actChartNew");
  AdvEdtSearch->SetEnabled(chart && chart->Visible() && chart->Enabled() && !busy);
  AdvtChartbtn->SetDropDownButton(enabled("actPieChart") && !busy);
  // 3.
  btnSearchType->SetEnabled(!busy);
  // 4.
  for (TDropDownToolButton* b : {btnMailArchives, btnLayouts, btnSaveOBWR, btnSynchronize, AdvtChartbtn, btnLinkedViews})
    b->SetEnabled(grid && !busy);
  // 5.
  const std::pair<TDropDownToolButton*, const char*> byAction[] = {
      {btnPrint, "actPrint"},       {btnExport, "actExport"},         {btnEmail, "actEmail"},
      {btnAutoSize, "actAutoSize"}, {btnBestFit, "actBestFitAll"},    {btnFullExpand, "actFullExpand"},
      {btnFullCollapse, "actFullCollapse"}};
  for (const auto& [b, name] : byAction) b->SetEnabled(enabled(name) && !busy);
  // 6.
  btnFormat->SetEnabled(btnFormat->Enabled() && !busy);
  AdvBtnMore->SetEnabled(AdvBtnMore->Enabled() && !busy);
  // The search buttons follow the same busy state.
  UpdateSearchButtons();
}

void TdsaTMSToolBar::FormatClick() {
  if (!btnFormat->Enabled()) return;
  if (IDSAGrid* grid = frame_ ? frame_->ActiveGrid() : nullptr; grid && grid->IsDataGrid()) grid->SetSizingMode(0);
  const TPoint p = btnFormat->ClientToScreen(Point(0, btnFormat->Height()));
  formatForm_->SetCaption(Tr(u"Format"));
  formatForm_->ShowAt(p);
}

void TdsaTMSToolBar::BuildHighlightMenu() {
  IDSAGrid* grid = frame_ ? frame_->ActiveGrid() : nullptr;
  const bool usable = grid && grid->FocusedColumnIsDataColumn() && frame_->ActiveSheetIsGridView();
  miHighlightColor->SetEnabled(usable);
  TAction* conditional = ActionOf("actConditionalFormat");
  if (!conditional || !conditional->Enabled()) return;
  miHighlightColor->Clear();
  auto* add = new TDSAHighlightMenuItem(20);
  add->SetCaption(Tr(u"New"));
  const auto classes = ComparisonClasses();
  for (size_t i = 0; i < classes.size(); ++i) {
    auto* item = new TDSAHighlightMenuItem(20);
    item->SetCaption(Tr(ComparisonCaptions()[i]));
    item->SetTag(100);
    item->Comparison = classes[i];
    item->OnClick = [this, cls = classes[i]](TObject*) {
      if (IDSAGrid* g = frame_->ActiveGrid()) g->NewHighlight(*cls);
    };
    add->Add(item);
  }
  miHighlightColor->Add(add);
  auto* clear = new TDSAHighlightMenuItem(21);
  clear->SetCaption(Tr(u"Clear"));
  clear->OnClick = [this](TObject*) {
    if (IDSAGrid* g = frame_->ActiveGrid()) g->ClearHighlights();
  };
  if (grid) {
    const WideString column = grid->FocusedColumnName();
    for (const TDSAHighlightInfo& h : grid->Highlights()) {
      if (!h.ColumnIsVisibleDataColumn || h.ColumnName != column) continue;
      auto* item = new TDSAHighlightMenuItem(21);
      item->SetCaption(h.Name);
      item->OnClick = [this, name = h.Name](TObject*) {
        if (IDSAGrid* g = frame_->ActiveGrid()) g->DeleteHighlight(name);
      };
      clear->Add(item);
    }
  }
  clear->SetEnabled(clear->Count() > 0);
  miHighlightColor->Add(clear);
  auto* clearAll = new TDSAHighlightMenuItem(22);
  clearAll->SetCaption(Tr(u"Clear All"));
  clearAll->SetEnabled(clear->Count() > 0);
  clearAll->OnClick = [this](TObject*) {
    if (IDSAGrid* g = frame_->ActiveGrid()) g->ClearAllHighlights();
  };
  miHighlightColor->Add(clearAll);
}

void TdsaTMSToolBar::SearchKeyDown(uint16_t& key) {
  if (key != vk::RETURN) return;
  key = 0;  // swallowed: no beep, no default button
  if (frame_) frame_->ApplySearch();
}

void TdsaTMSToolBar::SearchChanged() { UpdateSearchButtons(); }

void TdsaTMSToolBar::SearchMouseDown() {
  if (!SearchText().empty() && IsPromptText(SearchText())) AdvEdtSearch->SetEditText(WideString());
  if (EditSelLength(*AdvEdtSearch) == 0 && !SelectAllPending) {
    EditSetSel(*AdvEdtSearch, 0, -1);
    SelectAllPending = true;
  } else {
    SelectAllPending = false;
  }
}

void TdsaTMSToolBar::SearchMouseUp() { SelectAllPending = EditSelLength(*AdvEdtSearch) > 0; }

void TdsaTMSToolBar::SearchDblClick() { EditSetSel(*AdvEdtSearch, 0, -1); }

void TdsaTMSToolBar::ClearAllFiltersClick() {
  if (IDSAGrid* grid = frame_ ? frame_->ActiveGrid() : nullptr) {
    // The hourglass while the grid works; the cursor and the update bracket end whatever happens.
    const TCursor saved = ScreenCursor();
    SetScreenCursor(crHourGlass);
    grid->BeginUpdate();
    try {
      grid->ClearAllFilters();
    } catch (...) {
      grid->EndUpdate();
      SetScreenCursor(saved);
      throw;
    }
    grid->EndUpdate();
    SetScreenCursor(saved);
  }
  if (frame_) frame_->ClearSearch();
  if (SearchText().empty()) SetSearchText(SearchPrompt(searchMode_));
  if (frame_) frame_->RefreshTitleAndActions();
  UpdateSearchButtons();
}

}  // namespace dozo
