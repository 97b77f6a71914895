#include "KelvraImplActions.h"

#include "AUNDOLIST.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabDefs.h"
#include "OB_CONSTS.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "RtlFormatSettings.h"
#include "qelTaskFrame.h"

namespace dozo {

// ---- the grid wrapper ---------------------------------------------------------------------------

TWrapperActionGrid::TWrapperActionGrid(TobgWrapper& wrapper)
    : wrapper_(wrapper), crossTab_(dynamic_cast<TobCustomCrossTabGrid*>(wrapper.Grid)) {
  if (crossTab_) return;  // a cross-tab's number formats are its data definitions'
  TobCustomDBGrid& g = Grid();
  for (int32_t i = 0; i < g.Cols.Count(); ++i) {
    auto* c = dynamic_cast<TobgColumn*>(g.Cols.Items(i));
    if (c && (c->GetAllowedTotalKinds() & (1u << obtkSum))) numeric_.push_back(c);
  }
}

TobCustomDBGrid& TWrapperActionGrid::Grid() const { return *wrapper_.Grid; }

TobgColumn* TWrapperActionGrid::ColumnAt(int index) const {
  return dynamic_cast<TobgColumn*>(Grid().Cols.Items(index));
}

TobgColumn* TWrapperActionGrid::FocusedColumn() const { return dynamic_cast<TobgColumn*>(Grid().CurrentCol); }

int TWrapperActionGrid::GroupColumnCount() const { return Grid().GroupCount; }
int TWrapperActionGrid::ColumnCount() const { return Grid().Cols.Count(); }
int TWrapperActionGrid::ColumnFieldType(int index) const {
  TobgCol* c = Grid().Cols.Items(index);
  return c ? c->GetDataType() : 0;
}
int TWrapperActionGrid::PredefinedFilterCount() const { return int(Grid().PredefinedFilters.size()); }
bool TWrapperActionGrid::ShowsMatchingOnly() const { return Grid().ShowMatchingOnly; }
bool TWrapperActionGrid::NoGroupSummaries() const { return !wrapper_.GroupSummary(); }
bool TWrapperActionGrid::HasKeyboardFocus() const { return Grid().HoldsFocus(); }
bool TWrapperActionGrid::HasFocusedColumn() const { return FocusedColumn() != nullptr; }
uint8_t TWrapperActionGrid::FocusedFontStyle() const {
  TobgColumn* c = FocusedColumn();
  return c ? c->GetFont().Style() : 0;
}
int TWrapperActionGrid::FocusedAlignment() const {
  TobgColumn* c = FocusedColumn();
  return c ? c->Alignment : 0;
}
int TWrapperActionGrid::FocusedFieldType() const {
  TobgColumn* c = FocusedColumn();
  return c ? c->GetDataType() : 0;
}
WideString TWrapperActionGrid::FocusedDisplayFormat() const {
  TobgColumn* c = FocusedColumn();
  return c ? c->Format.Format : WideString();
}
int TWrapperActionGrid::SizingMode() const { return Grid().SizingMode; }
bool TWrapperActionGrid::ColCalculations() const { return wrapper_.SummaryFooter(); }

int TWrapperActionGrid::DataDefinitionCount() const { return crossTab_ ? crossTab_->DataDefs.Count() : 0; }
int TWrapperActionGrid::FirstDefinitionFieldType() const {
  return crossTab_ && crossTab_->DataDefs.Count() > 0 ? int(crossTab_->DataDefs[0]->ValueType) : 0;
}
int TWrapperActionGrid::FormatItemCount() const { return crossTab_ ? crossTab_->DataDefs.Count() : int(numeric_.size()); }
WideString TWrapperActionGrid::ItemFormat(int index) const {
  if (crossTab_) return crossTab_->DataDefs[index]->GetDisplayFormat();
  return numeric_.at(size_t(index))->Format.Format;
}
void TWrapperActionGrid::SetItemFormat(int index, const WideString& format) {
  if (crossTab_)
    crossTab_->DataDefs[index]->SetDisplayFormat(format);
  else
    numeric_.at(size_t(index))->SetDisplayFormat(format);
}
void TWrapperActionGrid::SetFirstDefinitionAlignment(int alignment) {
  if (crossTab_ && crossTab_->DataDefs.Count() > 0) crossTab_->DataDefs[0]->SetAlignment(uint8_t(alignment));
}
void TWrapperActionGrid::BeginUpdate() { Grid().BeginUpdate(); }
void TWrapperActionGrid::EndUpdate() { Grid().EndUpdate(); }

void TWrapperActionGrid::SetFontStyle(uint8_t style) {
  TobgColumn* c = FocusedColumn();
  if (!c) return;
  TFont font = c->GetFont();
  font.SetStyle(style);
  c->SetFont(font);
}

void TWrapperActionGrid::SetAlignment(int alignment) {
  if (TobgColumn* c = FocusedColumn()) c->SetAlignment(uint8_t(alignment));
}

void TWrapperActionGrid::SetAutoSummary(bool on) { Grid().AutoSummary = on; }
bool TWrapperActionGrid::AllowsSum(int column) const {
  TobgColumn* c = ColumnAt(column);
  return c && (c->GetAllowedTotalKinds() & (1u << obtkSum));
}
bool TWrapperActionGrid::AllowsCount(int column) const {
  TobgColumn* c = ColumnAt(column);
  return c && (c->GetAllowedTotalKinds() & (1u << obtkCount));
}
bool TWrapperActionGrid::IsGroupColumn(int column) const {
  TobgColumn* c = ColumnAt(column);
  return c && c->IsGrouped();
}
void TWrapperActionGrid::SetTotalInfo(int column, int groupColumn, int totalKind) {
  TobgColumn* c = ColumnAt(column);
  if (!c) return;
  TobgCol* group = groupColumn >= 0 ? Grid().Cols.Items(groupColumn) : nullptr;
  c->SetTotalInfo(0, group, MakeTotalRequest(TobTotalKind(totalKind), -1));
}

// ---- the document ---------------------------------------------------------------------------------

bool TDocumentActionTarget::Find(const WideString& text, bool fromSearchBox) {
  return fromSearchBox ? doc_.FindFromSearchBox(text) : doc_.FindNext(text);
}

void TDocumentActionTarget::ShowAllRecords() {
  if (!doc_.ReportWrapper) return;
  if (TobgWrapper* w = doc_.ReportWrapper->GetActiveWrapper()) w->Grid->SetShowMatchingRecordsOnly(false);
}

void TDocumentActionTarget::ExportToFile(const WideString& fileName, int kind, bool saveDataOnly,
                                         IReportExportFilter* filter, bool embedFonts, bool allRecords) {
  TExportRequest r;
  r.Kind = uint8_t(kind);
  r.FileName = fileName;
  r.Filter = filter;
  r.DataOnly = saveDataOnly;
  r.AllCells = allRecords;
  r.PdfOption = embedFonts ? 1 : 0;
  doc_.ExportToFile(r);
}

bool ExportChoiceToFile(TCustomDoc& doc, const IExportDialog::TChoice& choice) {
  TExportRequest r;
  r.Kind = uint8_t(choice.Kind);
  r.Filter = choice.Filter;  // a report document writes through its engine's filter
  r.DataOnly = choice.SaveDataOnly;
  r.AllCells = !choice.FilteredOnly;
  r.OpenAfter = choice.OpenExported;
  r.PdfOption = choice.EmbedFonts ? 1 : 0;
  return doc.ExportToFile(r);
}

// ---- the frame's actions ----------------------------------------------------------------------------

namespace {
TExportDialogClass& ExportDialogClassSlot() {
  static TExportDialogClass dialogClass;
  return dialogClass;
}
TChartPicturesClass& ChartPicturesClassSlot() {
  static TChartPicturesClass picturesClass;
  return picturesClass;
}
TChartPictureWritersClass& ChartPictureWritersClassSlot() {
  static TChartPictureWritersClass writersClass;
  return writersClass;
}
}  // namespace
void SetChartPicturesClass(TChartPicturesClass picturesClass) { ChartPicturesClassSlot() = std::move(picturesClass); }
void SetChartPictureWritersClass(TChartPictureWritersClass writersClass) {
  ChartPictureWritersClassSlot() = std::move(writersClass);
}
const TChartPictureWritersClass& ChartPictureWritersClass() { return ChartPictureWritersClassSlot(); }
void SetExportDialogClass(TExportDialogClass dialogClass) { ExportDialogClassSlot() = std::move(dialogClass); }
const TExportDialogClass& ExportDialogClass() { return ExportDialogClassSlot(); }

TFrameActions::TFrameActions(TCommonFrame& frame) : frame_(frame), module_(std::make_unique<TobaDataModule>()) {
  module_->SetClient(this);
  if (ChartPicturesClassSlot()) {
    ownChartPictures_ = ChartPicturesClassSlot()(*this);
    ChartPictures = ownChartPictures_.get();
  }
  if (ExportDialogClass()) {
    ownExportDialog_ = ExportDialogClass()();
    ExportDialogService = ownExportDialog_.get();
  }
  module_->ExportDialog = [this](bool email) {
    TCustomDoc* doc = Document();
    if (!doc || !ExportDialogService) return;
    TDocumentActionTarget target(frame_, *doc);
    IChartSheet* chart = ChartSheetInFront();
    const TExportSetup setup = ExportDialogSetup(false, frame_.StorageKind(), chart && chart->IsFlashChartSheet(), false,
                                                 frame_.Settings.Export2DOZO, frame_.TypeCode());
    dozo::ExportDialog(target, *ExportDialogService, email, doc->CanExportDataOnly(), setup,
                       [doc](const IExportDialog::TChoice& c) { ExportChoiceToFile(*doc, c); });
  };
  // A Flash chart in front exports and mails its picture.
  module_->ChartSheetInFront = [this] {
    IChartSheet* sheet = ChartSheetInFront();
    auto* zoom = dynamic_cast<IPreviewZoom*>(Document());
    return sheet && sheet->IsFlashChartSheet() && !(zoom && zoom->IsReportEngine3());
  };
  module_->ExportChartImage = [this] {
    if (ChartPictures) dozo::ExportChartImage(*ChartPictures);
  };
  module_->EmailChart = [this] {
    if (ChartPictures) dozo::EmailChart(*ChartPictures, frame_.LocalFile());
  };
  UndoList().OnChange = [this](TUndoItemList*) { UndoChanged(); };
  if (!DataModule()) SetDataModule(module_.get());
}

TFrameActions::~TFrameActions() {
  UndoList().OnChange = nullptr;
  if (DataModule() == module_.get()) SetDataModule(nullptr);
}

void TFrameActions::LoadSettings(TRegistry& settings) {
  module_->UndoSwitch = frame_.Settings.EnableUNDO;
  module_->ShowDatabase = frame_.Settings.ShowDatabase;
  const WideString path = settings.CurrentPath();
  module_->LoadSettings(settings);
  settings.OpenKey(u"\\" + path, false);
}

void TFrameActions::SaveSettings(TRegistry& settings) {
  const WideString path = settings.CurrentPath();
  module_->SaveSettings(settings);
  settings.OpenKey(u"\\" + path, false);
}

void TFrameActions::UndoChanged() {
  const TUndoItemList& u = UndoList();
  module_->UpdateUndoActions(u.CanUndo(), u.CanRedo(), u.GetUndoCaption(), u.GetRedoCaption());
}

TCustomDoc* TFrameActions::Document() const { return FrameDocumentObject(frame_); }

TobgWrapper* TFrameActions::ActiveWrapper() const {
  TCustomDoc* doc = Document();
  if (!doc || !doc->ReportWrapper) return nullptr;
  TobgWrapper* w = doc->ReportWrapper->GetActiveWrapper();
  return w && w->Grid ? w : nullptr;
}

IChartSheet* TFrameActions::ChartSheetInFront() const {
  TCustomDoc* doc = Document();
  TobPageControl* pages = doc && doc->ReportWrapper ? doc->ReportWrapper->PageControl() : nullptr;
  auto* sheet = pages ? dynamic_cast<IChartSheet*>(pages->ActivePage()) : nullptr;
  return sheet && sheet->IsChartSheet() ? sheet : nullptr;
}

TAction* TFrameActions::Named(const WideString& name) const {
  const TActionId id = FindActionId(name);
  return id == TActionId::Count ? nullptr : module_->Action(id);
}

TActionFrameState TFrameActions::FrameState(int /*viewKind*/) const {
  TActionFrameState s;
  TCustomDoc* doc = Document();
  s.TypeCode = frame_.Document() ? frame_.TypeCode() : 0;
  s.ContainerKind = frame_.StorageKind();
  s.Opening = frame_.Opening();
  s.Modified = frame_.IsModified();
  s.MainPageActive = doc && doc->ReportWrapper && doc->ReportWrapper->PageControl() &&
                     doc->ReportWrapper->ActiveSheet() == doc->ReportWrapper->MainSheet;
  s.SearchTextEmpty = frame_.SearchText().empty();
  // The tiled view's main control and the chart's automatic refresh.
  if (TobPageControl* pages = doc && doc->ReportWrapper ? doc->ReportWrapper->PageControl() : nullptr) {
    TqelTabSheet* front = pages->ActivePage();
    if (PageViewKind(front) == 5) {
      TobCustomDBGrid* grid = TobPageControl::GridOfPage(front);
      s.TiledMainIsDataGrid = grid && !dynamic_cast<TobCustomCrossTabGrid*>(grid);
    }
    // A chart that follows the grid's filters is the one that refreshes with them.
    if (IChartSheet* chart = ChartSheetInFront()) s.ChartAutoRefresh = chart->Filtered();
  }
  s.PrinterIndex = SharedDefaultPrinterIndex();
  s.ReadFocusAndClipboard();
  return s;
}

void TFrameActions::UpdateActions(IFrameDocument* document, int viewKind) {
  TCustomDoc* doc = Document();
  TobgWrapper* wrapper = ActiveWrapper();
  std::unique_ptr<TDocumentActionTarget> target;
  if (doc) target = std::make_unique<TDocumentActionTarget>(frame_, *doc);
  std::unique_ptr<TWrapperActionGrid> grid;
  if (wrapper) grid = std::make_unique<TWrapperActionGrid>(*wrapper);
  module_->UpdateActions(target.get(), viewKind, grid.get(), FrameState(viewKind));
  UndoChanged();
  next_->UpdateActions(document, viewKind);
}

void TFrameActions::UpdateFormatActions() {
  if (TobgWrapper* w = ActiveWrapper()) {
    TWrapperActionGrid grid(*w);
    module_->UpdateFormatActions(grid);
  }
  next_->UpdateFormatActions();
}

bool TFrameActions::ActionVisible(const WideString& name) const {
  if (TAction* a = Named(name)) return a->Visible();
  return next_->ActionVisible(name);
}

void TFrameActions::SetActionVisible(const WideString& name, bool visible) {
  if (TAction* a = Named(name)) a->SetVisible(visible);
  next_->SetActionVisible(name, visible);
}

void TFrameActions::SetActionEnabled(const WideString& name, bool enabled) {
  if (TAction* a = Named(name)) a->SetEnabled(enabled);
  next_->SetActionEnabled(name, enabled);
}

void TFrameActions::ResetButtons() {
  module_->ResetButtons();
  next_->ResetButtons();
}

void TFrameActions::DisableFeatures(const WideString& keywords) {
  module_->DisableFeatures(keywords);
  next_->DisableFeatures(keywords);
}

void TFrameActions::ShowTaskPane(bool visible) {
  if (visible) next_->CreateTaskPane();
  next_->BindTaskPane(visible && frame_.Document() != nullptr);
}

void TFrameActions::ActionExecuted(TActionId id, TAction& action) {
  // Commands that change the grid refresh the window themselves (UpdateUI); the search commands
  // leave their own states as they set them.
  RunFrameOp(FrameOpOf(id), action);
}

namespace {

uint8_t FontStyleOf(const TobaDataModule& m, const TAction& a) {
  if (&a == m.actFormatBold) return 1;
  if (&a == m.actFormatItalic) return 2;
  if (&a == m.actFormatUnderline) return 4;
  return 0;
}

int AlignmentOf(const TobaDataModule& m, const TAction& a) {
  if (&a == m.actFormatRight) return 1;
  if (&a == m.actFormatCenter) return 2;
  return 0;
}

}  // namespace

bool TFrameActions::RunFrameOp(TFrameOp op, TAction& action) {
  TobaDataModule& m = *module_;
  TCustomDoc* doc = Document();
  TobgWrapper* wrapper = ActiveWrapper();
  auto withGrid = [&](auto&& run) {
    if (!wrapper) return false;
    TWrapperActionGrid grid(*wrapper);
    run(grid);
    frame_.UpdateUI(true);
    return true;
  };
  auto shortcut = [&](TNumberShortcut s) {
    return withGrid([&](TWrapperActionGrid& g) {
      const bool formatted = ApplyNumberShortcut(g, s, DefaultFormatSettings());
      if (s == TNumberShortcut::nsComma || s == TNumberShortcut::nsCurrency) action.SetChecked(formatted);
    });
  };
  switch (op) {
    case TFrameOp::foFontStyle:
      return withGrid([&](TWrapperActionGrid& g) { ToggleFontStyle(g, action.Checked(), FontStyleOf(m, action)); });
    case TFrameOp::foAlignment:
      return withGrid([&](TWrapperActionGrid& g) { dozo::SetAlignment(g, AlignmentOf(m, action)); });
    case TFrameOp::foFormatComma: return shortcut(TNumberShortcut::nsComma);
    case TFrameOp::foFormatCurrency: return shortcut(TNumberShortcut::nsCurrency);
    case TFrameOp::foIncrementDec: return shortcut(TNumberShortcut::nsIncrease);
    case TFrameOp::foDecrementDec: return shortcut(TNumberShortcut::nsDecrease);
    case TFrameOp::foAutoSummary:
      return withGrid([&](TWrapperActionGrid& g) { dozo::AutoSummary(g, action.Checked()); });
    case TFrameOp::foConditionalFormat:
      if (!ConditionFormatsEditor || !wrapper) return false;
      if (EditConditionFormats(*ConditionFormatsEditor)) frame_.UpdateUI(true);
      return true;
    case TFrameOp::foFindText: {
      if (!doc) return false;
      TDocumentActionTarget target(frame_, *doc);
      if (FindText(target, m, frame_.SearchText(), false)) m.actClearSearch->SetEnabled(true);
      return true;
    }
    case TFrameOp::foClearSearch: {
      if (!doc) return false;
      TDocumentActionTarget target(frame_, *doc);
      dozo::ClearSearch(target, m, [this] { frame_.SetSearchText(WideString()); });
      return true;
    }
    case TFrameOp::foShowMatching:
      if (!doc || !doc->ReportWrapper || !wrapper) return false;
      doc->ReportWrapper->ToggleMatchingOnly();
      {
        TWrapperActionGrid grid(*wrapper);
        m.UpdateMatchingCaption(grid);
      }
      return true;
    case TFrameOp::foDefFont:
      if (!doc) return false;
      doc->ChooseDefaultFont();
      return true;
    case TFrameOp::foColorSearch:
      if (!doc) return false;
      doc->ChooseSearchColor();
      return true;
    case TFrameOp::foColumns:
      if (!doc) return false;
      doc->EditColumns(nullptr);
      return true;
    case TFrameOp::foPrint:
      if (!doc) return false;
      doc->Print();
      return true;
    case TFrameOp::foPrintPreview:
      if (!doc) return false;
      doc->PrintPreview();
      return true;
    case TFrameOp::foPageSetup:
      if (!doc) return false;
      doc->PageSetup();
      return true;
    case TFrameOp::foFirstPage:
    case TFrameOp::foPriorPage:
    case TFrameOp::foNextPage:
    case TFrameOp::foLastPage:
      if (!doc) return false;
      if (op == TFrameOp::foFirstPage) doc->FirstPage();
      if (op == TFrameOp::foPriorPage) doc->PriorPage();
      if (op == TFrameOp::foNextPage) doc->NextPage();
      if (op == TFrameOp::foLastPage) doc->LastPage();
      return true;
    case TFrameOp::foUndo:
    case TFrameOp::foRedo:
      if (op == TFrameOp::foUndo) UndoList().Undo();
      else UndoList().Redo();
      frame_.UpdateUI(true);
      return true;
    case TFrameOp::foAutoSize: frame_.AutoSize(); return true;
    case TFrameOp::foBestFitAll: frame_.BestFitAll(); return true;
    case TFrameOp::foCloseDocument: frame_.CloseDocument(true); return true;
    case TFrameOp::foOpenData: frame_.OpenDataDialog(WideString()); return true;
    case TFrameOp::foOpenLayout: frame_.OpenLayoutDialog(WideString()); return true;
    case TFrameOp::foSave: frame_.SaveReportAs(false); return true;
    case TFrameOp::foSaveAs: frame_.SaveReportAs(true); return true;
    case TFrameOp::foSaveLayout: frame_.SaveLayout(WideString(), false); return true;
    case TFrameOp::foSaveLayoutAs: frame_.SaveLayout(WideString(), true); return true;
    case TFrameOp::foRevertOptions: frame_.RevertView(false); return true;
    case TFrameOp::foNewView: frame_.NewViewDialog(); return true;
    case TFrameOp::foQuickPivot: frame_.QuickView(u"PIVOT"); return true;
    case TFrameOp::foQuickChart: {
      // The chart of the action's gallery category over the focused column.
      const std::pair<TAction*, const char16_t*> kinds[] = {
          {m.actPieChart, u"PIE"},   {m.actColumnChart, u"COLUMN"}, {m.actBarChart, u"BAR"},
          {m.actDoughnut, u"DOUGHNUT"}, {m.actAreaChart, u"AREA"}, {m.actLineChart, u"LINE"}};
      for (const auto& [a, name] : kinds)
        if (a == &action) {
          frame_.QuickView(name);
          return true;
        }
      return false;
    }
    case TFrameOp::foPreferences: frame_.ShowPreferences(); return true;
    // The grid's view commands.
    case TFrameOp::foFullCollapse:
    case TFrameOp::foFullExpand:
      if (!wrapper) return false;
      if (op == TFrameOp::foFullCollapse) wrapper->Grid->CollapseAll();
      else wrapper->Grid->ExpandAll();
      frame_.UpdateUI(true);  // the layout counts as modified
      return true;
    case TFrameOp::foTranspose: {
      auto* crossTab = wrapper ? dynamic_cast<TobCustomCrossTabGrid*>(wrapper->Grid) : nullptr;
      if (!crossTab) return false;
      crossTab->Transpose();
      frame_.UpdateUI(true);
      return true;
    }
    case TFrameOp::foShowCountOnGroupHeaders: {
      if (!wrapper) return false;
      TGridUpdateBracket bracket(*wrapper->Grid);
      action.SetChecked(!action.Checked());
      return true;
    }
    case TFrameOp::foShowGroupFooter:
    case TFrameOp::foShowColumnFooter:
    case TFrameOp::foGroupOnSort: {
      // These act on the document's main grid, whatever page is in front.
      TobgWrapper* main = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
      if (!main || !main->Grid) return false;
      if (op == TFrameOp::foGroupOnSort) {  // auto-check: the check is already the new state
        TobBehaviourOptions options = main->Grid->BehaviourOptions;
        action.Checked() ? options.Include(boGroupInsteadOfSorting) : options.Exclude(boGroupInsteadOfSorting);
        main->Grid->SetBehaviourOptions(options);
        return true;
      }
      action.SetChecked(!action.Checked());
      if (op == TFrameOp::foShowGroupFooter) main->SetGroupSummary(action.Checked());
      else main->SetSummaryFooter(action.Checked());
      frame_.UpdateUI(true);
      return true;
    }
    case TFrameOp::foGridSettings:
      if (!GridSettingsDialog || !doc || !wrapper) return false;
      if (GridSettingsDialog->Execute(*wrapper, *doc,
                                      doc->ReportWrapper ? doc->ReportWrapper->GetDefaultFont() : TFont())) {
        frame_.UpdateUI(true);
        frame_.UpdateTitle();
      }
      return true;
    case TFrameOp::foZoom: {
      auto* zoom = dynamic_cast<IPreviewZoom*>(doc);
      if (!zoom) return false;
      zoom->Zoom(ZoomRequestFor(action.Tag(), zoom->IsReportEngine3()));
      return true;
    }
    case TFrameOp::foDateAnalytics:
    case TFrameOp::foDateAnalyticsSettings: {
      TobTaskPane* pane = TaskPane();
      if (!pane) return false;
      if (op == TFrameOp::foDateAnalytics) pane->ShowDateRudovidid(nullptr);  // for no column
      else pane->ShowDateRudovididSettings();
      return true;
    }
    case TFrameOp::foOpenDatabase:
      if (!SchemaLoaderStart) return false;
      frame_.OpenDatabase(action.Tag(), SchemaLoaderStart, nullptr);
      return true;
    case TFrameOp::foOrganizeLayouts:
      if (!doc) return false;
      frame_.OrganizeServerLayouts();
      return true;
    case TFrameOp::foHTMLViewOpen:
    case TFrameOp::foHTMLViewClose: {
      TobReportWrapper* rw = doc ? doc->ReportWrapper.get() : nullptr;
      if (!rw || !rw->GetMainWrapper()) return false;
      // The HTML pane beside the main grid: opened on an empty page, or closed again; the grid's
      // menu item then offers the other command.
      bool open = op == TFrameOp::foHTMLViewOpen;
      if (open) rw->CreateHTMLTile();
      if (!rw->TileBrowser) return false;
      rw->ShowTileURL(u"about:blank", 8, open);
      doc->Frame().SetHTMLViewClosing(op == TFrameOp::foHTMLViewOpen);
      return true;
    }
    // --- the chart commands on the chart sheet in front ---
    case TFrameOp::foChartEditTitles:
    case TFrameOp::foChooseChartType: {
      IChartSheet* sheet = ChartSheetInFront();
      if (!sheet || !ChartWizard) return false;
      auto updateUI = [this] { frame_.UpdateUI(true); };
      if (op == TFrameOp::foChartEditTitles) EditChartTitles(*sheet, *ChartWizard, updateUI);
      else dozo::ChooseChartType(*sheet, *ChartWizard, updateUI);
      return true;
    }
    case TFrameOp::foChartRefresh: {
      IChartSheet* sheet = ChartSheetInFront();
      if (!sheet) return false;
      ToggleChartFilter(*sheet, &action, doc && doc->MainHasFilteredColumns());
      return true;
    }
    case TFrameOp::foExportChart: {
      IChartSheet* sheet = ChartSheetInFront();
      if (!sheet || !ChartPictures) return false;
      // A Flash chart writes its own picture; the others go through the chart component's form.
      if (sheet->IsFlashChartSheet()) {
        ExportChartImage(*ChartPictures);
        return true;
      }
      if (!ChartExportForm) return false;
      ExportChart(*sheet, *ChartExportForm, *ChartPictures);
      return true;
    }
    case TFrameOp::foSendToPhone: {
      if (!ChartSheetInFront() || !ChartPictures) return false;
      const bool tall = &action == m.actSendiPhone;
      SendChartToPhone(*ChartPictures, frame_.LocalFile(), 320, tall ? 480 : 240);
      return true;
    }
    default:
      return false;
  }
}

// --- wire-actions: the frame owns its action module ---
TFrameActions& TCommonFrame::InstallActions() {
  if (!actions_) {
    actions_ = std::make_unique<TFrameActions>(*this);
    actions_->SetNext(parts_);
    parts_ = actions_.get();
  }
  return *actions_;
}

void TCommonFrame::SetParts(IFrameParts* parts) {
  if (actions_) {
    actions_->SetNext(parts ? parts : &noParts_);
    return;
  }
  parts_ = parts ? parts : &noParts_;
}
// --- end wire-actions ---

}  // namespace dozo
