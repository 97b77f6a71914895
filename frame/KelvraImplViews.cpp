// The frame's view commands (new views, quick views, the tab menu), its status bar, progress
// handlers and link panel.
#include <chrono>
#include <filesystem>
#include <thread>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "OB_Util.h"
#include "OB_VNStatusBar.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlThread.h"
#include "UiRichLabel.h"
#include "obPageControl.h"
#include "obViewInfo.h"
#include "CUNDO.h"
#include "FR_HTML.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString ViewsText(const WideString& text) { return TranslateText("TCommonFrame", text); }
void ShowViewsMemo(const WideString& text) { Dialogs().MessageBox(text, W(ProductName()), mb::OK); }

WideString ReplaceAll(const WideString& s, std::u16string_view what, std::u16string_view with) {
  WideString out;
  size_t from = 0;
  for (size_t at = s.find(what); at != WideString::npos; at = s.find(what, from)) {
    out.append(s, from, at - from).append(with);
    from = at + what.size();
  }
  return out.append(s, from);
}

// Document texts go into the panel's HTML as text, never as markup.
WideString EscapeHtml(const WideString& s, bool quotes) {
  WideString out;
  out.reserve(s.size());
  for (char16_t c : s) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"':
        if (quotes) {
          out += u"&quot;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

WideString IntText(int v) { return AnsiToWide(std::to_string(v)); }

uint64_t SteadyMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

// Error text of a failed view: the kind's element upper-cased with "FUSION" as a blank.
WideString CouldNotCreateViewText(int kind, const WideString& message) {
  const WideString element = ReplaceAll(WideUpperCase(frame::ViewElementName(kind)), u"FUSION", u" ");
  return u"Could not create " + element + u" sheet.\n" + message;
}

IobViewDocument* TCommonFrame::ViewDocument() const { return viewDocument_; }

void TCommonFrame::SetViewPageControl(TobPageControl* pc) {
  viewPages_ = pc;
  if (!pc) return;
  pc->OnUpdateTitle = [this] { UpdateTitle(); };
  pc->DocumentURL = [this] { return pendingURL_; };
  pc->OnTaskPaneEntry = [this](TqelTabSheet* s) { if (Views.UpdateTaskPaneEntry) Views.UpdateTaskPaneEntry(s); };
  pc->OnTabMenu = [this](TPoint p) { if (Views.ShowTabMenu) Views.ShowTabMenu(p.X, p.Y); };
}

void TCommonFrame::ResetViewKindCounters() {
  for (int& c : viewCounters_) c = 0;
  if (viewPages_) viewPages_->ChartLibraryCounter = 0;
}

TqelTabSheet* TCommonFrame::CreateView(int kind, bool allRows, int parentIndex, const WideString& caption,
                                       bool initDesigner, bool activate) {
  if (!viewPages_) return nullptr;
  try {
    if (kind == 4) {
      IobViewDocument* doc = ViewDocument();
      WideString file;
      if (!doc || !doc->CreateChartData(file, allRows) || file.empty()) return nullptr;
      struct Remove {
        WideString f;
        ~Remove() {
          std::error_code ec;
          std::filesystem::remove(std::filesystem::path(WideToUtf8(f)), ec);
        }
      } remove{file};
      ++viewCounters_[4];
      return viewPages_->CreateChartSheet(allRows, activate, file);
    }
    return CreateViewSheet(kind, allRows, parentIndex, caption, initDesigner, activate);
  } catch (const std::exception& e) {
    const auto* ours = dynamic_cast<const Exception*>(&e);
    ShowViewsMemo(CouldNotCreateViewText(kind, ours ? ours->Message() : Utf8ToWide(e.what())));
    return nullptr;
  }
}

TqelTabSheet* TCommonFrame::CreateViewSheet(int kind, bool allRows, int parentIndex, const WideString& caption,
                                            bool initDesigner, bool activate) {
  // A frame with its own cross-tab sheet class makes its pivots with it.
  const TClass* cls = kind == 2 && CrossTabSheetClass ? CrossTabSheetClass : ViewKindSheetClass(kind);
  if (!cls) return nullptr;
  ++viewCounters_[kind];
  TobPageControl* pc = viewPages_;
  auto* source = dynamic_cast<TobTabSheet*>(pc->ActivePage());
  TobgWrapper* sourceWrapper = nullptr;
  if (source) {
    TobCustomDBGrid* g = TobPageControl::GridOfPage(source);
    for (TobgWrapper* w : source->Wrappers)
      if (w->Grid == (source->ActiveGrid ? source->ActiveGrid : g)) sourceWrapper = w;
    if (!sourceWrapper) sourceWrapper = source->MainWrapper;
  }
  TobTabSheet* sheet = nullptr;
  WideString viewName;
  Unrecorded([&] {
    sheet = static_cast<TobTabSheet*>(TComponent::CreateComponent(cls, pc));
    try {
      sheet->SetPageControl(pc);
      sheet->Construct();
      // Format("%s-%s%d") with an empty middle part.
      viewName = caption.empty() ? WideString(ViewKindName(kind)) + u"-" + IntText(sheet->TabIndex()) : caption;
      sheet->SetText(viewName);
      IobViewSheet* v = ViewSheetOf(sheet);
      if (v) v->SetViewName(viewName);
      if (Views.RegisterDesigner) Views.RegisterDesigner(sheet, viewName);
      if (v && source) v->SetParentGridIndex(sourceWrapper ? source->Wrappers.IndexOf(sourceWrapper) : -1);
      if (v) v->BuildGrid(sourceWrapper, allRows, Views.CrossTabFlag, parentIndex, initDesigner);
      if (kind != 3 && sheet->MainWrapper) WireGridEvents(sheet->MainWrapper);
      if (v && initDesigner) v->InitDesigner();
    } catch (...) {
      delete sheet;
      throw;
    }
    if (pc->ViewNodes) pc->ViewNodes->Append(kind, source, sheet);
    IobViewSheet* v = ViewSheetOf(sheet);
    if (v && !allRows && source && source->MainWrapper) v->CopyParentFilters(source->MainWrapper);
    if (v && kind == 5) v->SetChangeHandler([this] { UpdateTitle(); });
    if (v && kind == 2) v->SetHelpContext(1003);
    if (v && kind == 3) v->SetHelpContext(1004);
    if (pc->ViewNodes) pc->ViewNodes->SetCaption(sheet, viewName);
  });
  // The view's own undo record covers bringing it to front; a page whose tab is hidden could
  // not come to front.
  if (activate)
    Unrecorded([&] {
      sheet->SetTabVisible(true);
      pc->SetActivePage(sheet);
    });
  return sheet;
}

void TCommonFrame::WireGridEvents(TobgWrapper* wrapper) {
  if (!wrapper || !wrapper->Grid) return;
  TobCustomDBGrid* g = wrapper->Grid;
  g->OnFormatColumn = [this](TobCustomDBGrid&, TobgCol*) { Parts().UpdateFormatActions(); };
  g->OnSearchModeChanged = [this](TobCustomDBGrid&) { if (Views.UpdateMatchingCaption) Views.UpdateMatchingCaption(); };
  g->OnModified = [this](TobCustomDBGrid&) { UpdateUI(true); };
  g->OnNumberingChanged = [this](TobCustomDBGrid&) { UpdateRecordCount(); };
}

void TCommonFrame::AfterViewCreated(TqelTabSheet* sheet, int oldIndex, bool initDesigner, bool allRows, int kind) {
  Unrecorded([&] { viewPages_->SetActivePage(sheet); });
  UndoList().Add(std::make_unique<TUndoCreateView>(dynamic_cast<TCustomDoc*>(viewDocument_), sheet->PageIndex(),
                                                   oldIndex, initDesigner, allRows, sheet->Text(), kind));
  if (Document()) Document()->SetModified(true);
  viewPages_->SetGridsModified(true);
  UpdateTitle();
}

void TCommonFrame::NewViewDialog() {
  if (!viewPages_ || !Views.NewTabDialog) return;
  IobViewDocument* doc = ViewDocument();
  TobNewTabChoice choice;
  if (!Views.NewTabDialog->Execute(doc && doc->AllowsDrillDown(), choice)) return;
  const int oldIndex = viewPages_->ActivePageIndex();
  viewPages_->SetActivePageIndex(0);
  TqelTabSheet* sheet = CreateView(choice.Kind, !choice.FilteredOnly, -1, {}, choice.DrillDown, true);
  if (sheet) AfterViewCreated(sheet, oldIndex, choice.DrillDown, !choice.FilteredOnly, choice.Kind);
}

namespace {
IobChartGallery*& DefaultChartGallerySlot() {
  static IobChartGallery* gallery = nullptr;
  return gallery;
}
}  // namespace
void SetDefaultChartGallery(IobChartGallery* gallery) { DefaultChartGallerySlot() = gallery; }
IobChartGallery* DefaultChartGallery() { return DefaultChartGallerySlot(); }

void TCommonFrame::QuickView(const WideString& name, const WideString& column) {
  if (!viewPages_) return;
  IobViewDocument* doc = ViewDocument();
  const bool allRows = !(doc && doc->HasFilteredRows());
  int parentIndex = -1;
  if (TobgWrapper* main = doc ? doc->MainGridWrapper() : nullptr; main && main->Grid) {
    TobCustomDBGrid* g = main->Grid;
    const TobgVerticalBar* want = nullptr;
    if (!column.empty()) want = g->FindColumnByFieldName(WideToAnsi(column));
    else want = g->CurrentCol;
    if (want) parentIndex = g->Cols.IndexOf(want);
  }
  const WideString upper = WideUpperCase(name);
  const int kind = upper == u"PIVOT" ? 2 : 10;
  const int oldIndex = viewPages_->ActivePageIndex();
  TqelTabSheet* sheet = CreateView(kind, allRows, parentIndex, {}, true, true);
  if (!sheet) return;
  AfterViewCreated(sheet, oldIndex, true, allRows, kind);
  IobViewSheet* v = ViewSheetOf(viewPages_->ActivePage());
  if (!v) return;
  if (kind == 2) {
    v->GrowDesignerPanel();
    return;
  }
  static constexpr const char16_t* kCategories[] = {u"COLUMN", u"BAR", u"PIE", u"DOUGHNUT", u"AREA", u"LINE"};
  int category = -1;
  for (int i = 0; i < 6; ++i)
    if (upper == kCategories[i]) category = i;
  if (IobQuickChart* chart = v->QuickChart()) {
    chart->ClearSeries();
    chart->SetBuiltAutomatically();
    IobChartGallery* gallery = Views.ChartGallery ? Views.ChartGallery : DefaultChartGallery();
    chart->AddSeries(category >= 0 && gallery ? gallery->FirstTemplate(category) : -1);
    chart->MarkFirstDataDefinition();
  }
  v->RebuildChart();
}

void TCommonFrame::ShowPagesAfterOpen() {
  TobPageControl* pc = viewPages_;
  if (!pc || pc->PageCount() == 0) return;
  // A sheet made while the pages were not shown yet (the main sheet alone, views restored from
  // a parent in the background) has its tab hidden; after the open every view can be reached.
  Unrecorded([&] {
    for (int i = 0; i < pc->PageCount(); ++i) pc->Pages(i)->SetTabVisible(true);
    TqelTabSheet* last = pc->Pages(pc->PageCount() - 1);
    if (pc->ActivePage() != last) pc->SetActivePage(last);
  });
}

void TCommonFrame::CloseActivePage() {
  if (viewPages_) viewPages_->CloseFrontView();
}

void TCommonFrame::RenameTabsheet() {
  if (viewPages_) viewPages_->RenameFrontView();
}

// ---- status bar ------------------------------------------------------------------------------

void TCommonFrame::SetStatusBar(TobVNStatusBar* bar) {
  statusBar_ = bar;
  if (!bar) return;
  bar->OnStopClick = [this] { StatusBarPanels1Click(); };
  bar->OnInfoClick = [this] { StatusBarPanels2Click(); };
  bar->DocumentOpen = [this] { return DocumentOpen(); };
  // HTML report views show their loading on the message panel.
  SetfrHTMLProgressHook([this](bool busy, const WideString& text) {
    if (!statusBar_) return;
    TdfsStatusPanel* panel = statusBar_->MessagePanel();
    if (busy) {
      statusBar_->SetGaugePosition(0);
      panel->SetPanelType(sptGauge);
      panel->SetText(text);
    } else {
      panel->SetPanelType(sptNormal);
      panel->SetText(u"");
    }
  });
}

void TCommonFrame::SetStatusText(const WideString& text) {
  if (statusBar_) statusBar_->SetMessage(text);
  else Parts().ShowStatusText(text);
}

void TCommonFrame::StatusBarPanels1Click() {
  // A download runs before there is a document to cancel (the open's own download) and
  // while a document loads a linked file: it is stopped first.
  if (Downloading()) AbortDownload();
  if (IobViewDocument* doc = ViewDocument()) doc->RequestCancel();
}

void TCommonFrame::StatusBarPanels2Click() {
  IobViewDocument* doc = ViewDocument();
  if (!doc) return;
  WideString text;
  if (doc->HasWarning()) text = doc->GetWarningText();
  if (doc->LayoutLoadFailed()) {
    if (!text.empty()) text += u"\r\n\r\n";
    text += ViewsText(u"The layout file specified could not be loaded");
  }
  if (text.empty()) return;
  const bool poorlyFormatted = text.find(ViewsText(u"ambiguous")) != WideString::npos;
  if (Views.WarningBox) Views.WarningBox->Show(poorlyFormatted, text);
  else ShowViewsMemo(text);
}

void TCommonFrame::RefreshInfoPanel() {
  IobViewDocument* doc = ViewDocument();
  const bool on = doc && (doc->HasWarning() || doc->LayoutLoadFailed());
  if (statusBar_) statusBar_->ShowInfo(on);
  else Parts().UpdateInfoPanel();
}

void TCommonFrame::PumpProgress(bool changed) {
  const uint64_t now = ProgressClock ? ProgressClock() : SteadyMs();
  if (!changed && pumpedOnce_ && now - lastPump_ < 50) return;
  lastPump_ = now;
  pumpedOnce_ = true;
  ++progressPumps_;
  if (statusBar_) statusBar_->Update();
  ProcessMessages();
}

void TCommonFrame::WrapperLoadStart(const WideString& text) {
  if (statusBar_) statusBar_->SetGaugePosition(0);
  else Parts().SetGaugePosition(0);
  SetStatusText(text);
  SetBusy(true);
}

void TCommonFrame::WrapperLoadStep(int n) {
  // Events pumped here may report progress again; they find the handler busy.
  if (inProgress_) return;
  inProgress_ = true;
  try {
    bool changed = true;
    if (statusBar_) {
      const int before = statusBar_->GaugePosition();
      statusBar_->SetGaugePosition(n + 1);
      changed = statusBar_->GaugePosition() != before;
    } else {
      Parts().SetGaugePosition(n + 1);
    }
    PumpProgress(changed);
  } catch (...) {
    inProgress_ = false;
    throw;
  }
  inProgress_ = false;
}

void TCommonFrame::WireLoadProgress(TobgWrapper* wrapper) {
  if (!wrapper || !wrapper->Grid) return;
  TobCustomDBGrid* g = wrapper->Grid;
  g->OnProgressStart = [this](TobCustomDBGrid&, const WideString& text, int32_t, int32_t) { WrapperLoadStart(text); };
  g->OnProgress = [this](TobCustomDBGrid&, int32_t n) { WrapperLoadStep(n); };
  g->OnProgressEnd = [this](TobCustomDBGrid&, bool continuing) { WrapperLoadEnd(continuing); };
}

void TCommonFrame::WrapperLoadEnd(bool continuesInBackground) {
  SetBusy(false);
  RefreshInfoPanel();
  ReportProgress(this, continuesInBackground ? u"---Stop progress(Prolonged In Background)" : u"---Stop progress");
}

void TCommonFrame::LayoutLoadStep(int n) {
  if (inProgress_) return;
  inProgress_ = true;
  try {
    bool changed = true;
    if (n != 0) {
      if (statusBar_) {
        const int before = statusBar_->GaugePosition();
        statusBar_->SetGaugePosition(n);
        changed = statusBar_->GaugePosition() != before;
      } else {
        Parts().SetGaugePosition(n);
      }
    } else {
      const WideString text = ViewsText(u"Processing data... ");
      if (statusBar_) {
        statusBar_->SetGaugePosition(0);
        statusBar_->SetHint(text);
        statusBar_->EnableStop(true);
      } else {
        Parts().SetGaugePosition(0);
        Parts().SetStopPanelEnabled(true);
      }
      SetStatusText(text);
    }
    if (Terminating) throw EAbort("Operation aborted");
    PumpProgress(changed);
    // The pump may have started the ending.
    if (Terminating) throw EAbort("Operation aborted");
  } catch (...) {
    inProgress_ = false;
    throw;
  }
  inProgress_ = false;
}

void TCommonFrame::LayoutLoadEnd() {
  if (statusBar_) statusBar_->SetGaugePosition(100);
  else Parts().SetGaugePosition(100);
  if (ProgressSleep) ProgressSleep(50);
  else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  RefreshInfoPanel();
}

// ---- link panel ------------------------------------------------------------------------------

void TCommonFrame::SetLinksPanel(TRichTextLabel* panel) {
  linksPanel_ = panel;
  if (panel) panel->OnAnchorClick = [this](TRichTextLabel*, const WideString& target) { LinksAnchorClick(target); };
}

void TCommonFrame::BeginLinks() {
  linkLines_.clear();
  hasLinks_ = false;
  linkLines_.push_back(u"<FONT face=\"Tahoma\"><P align=\"left\">");
}

void TCommonFrame::AddLinkTitle(const WideString& text) {
  linkLines_.push_back(u"<B>" + EscapeHtml(text, false) + u"</B>   ");
}

void TCommonFrame::AddLink(const WideString& target, const WideString& text) {
  linkLines_.push_back(u"<A HREF=\"" + EscapeHtml(target, true) + u"\">" + EscapeHtml(text, false) + u"</A>   ");
  hasLinks_ = true;
}

void TCommonFrame::FinishLinkLines(const WideString& recordCountText) {
  linkLines_.push_back(u"</P></FONT>");
  SetStatusText((statusBar_ ? statusBar_->Hint() : WideString()) + u" " + recordCountText);
  if (linksPanel_) {
    WideString html;
    for (const WideString& l : linkLines_) html += l + u"\r\n";
    linksPanel_->SetHTMLText(html);
  }
}

void TCommonFrame::ShowLinks() {
  if (hasLinks_ && linksPanel_) {
    linksPanel_->SetAutoSizing(true);
    linksPanel_->SetVisible(true);
    linksPanel_->Refresh();
    linksPanel_->SetAutoSizing(false);
  }
  if (Document() && Document()->RecordCount() == 0)
    ShowViewsMemo(ViewsText(u"There are no records available."));
}

}  // namespace dozo
