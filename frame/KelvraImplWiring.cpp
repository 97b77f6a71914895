// The predefined-filter commands over an open document: its page control, its layout writer and
// loader, the frame's layout dialog and the action module's check flag.
#include <utility>

#include "KelvraImplWiring.h"

#include "KelvraImplDocs.h"
#include "OB_TabSheet.h"
#include "OB_Wrapper.h"
#include "QELDocLayout.h"
#include "UiControls.h"
#include "UiActions.h"
#include "obData.h"
#include "obPageControl.h"

namespace dozo {
namespace {

// The view kinds whose sheets take the main grid's filters as parent filters.
bool IsChartOrCrossTabKind(int kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 7 || kind == 9 || kind == 10; }

class TDocFilterViews : public IFrameFilterViews {
 public:
  TDocFilterViews(TCommonFrame& frame, TCustomDoc& doc) : frame_(frame), doc_(doc), pages_(doc) {}

  TobgWrapper* MainWrapper() override { return doc_.ReportWrapper ? doc_.ReportWrapper->GetMainWrapper() : nullptr; }
  bool PredefinedFilterCheck() const override { return DataModule() && DataModule()->PredefinedFilterChecked; }
  int PageCount() const override { return pages_.PageCount(); }
  int PageTag(int page) const override {
    TqelTabSheet* sheet = Page(page);
    return sheet ? sheet->Tag() : 0;
  }
  bool IsMainSheet(int page) const override {
    return doc_.ReportWrapper && Page(page) && Page(page) == doc_.ReportWrapper->MainSheet;
  }
  bool IsChartOrCrossTabSheet(int page) const override {
    auto* view = dynamic_cast<IobViewSheet*>(Page(page));
    return view && IsChartOrCrossTabKind(view->ViewKind());
  }
  void CopyMainFilters(int page) override {
    TqelTabSheet* sheet = Page(page);
    if (auto* chart = dynamic_cast<IChartSheet*>(sheet)) chart->DropParentFilters();
    if (auto* view = dynamic_cast<IobViewSheet*>(sheet)) view->CopyParentFilters(MainWrapper());
  }
  WideString PageCaption(int page) const override { return pages_.PageCaption(page); }
  void SetPageCaption(int page, const WideString& caption) override { pages_.SetPageCaption(page, caption); }
  int ActivePageIndex() const override {
    TqelCustomPageControl* pc = doc_.ReportWrapper ? doc_.ReportWrapper->PageControl() : nullptr;
    return pc ? pc->ActivePageIndex() : -1;
  }
  void ActivatePage(int page) override { pages_.ActivatePage(page); }
  void ClosePage(int page) override { pages_.FreePage(page); }
  bool WriteLayout(const WideString& file, const WideString& frontCaption) override {
    return doc_.SaveLayout(file, frontCaption, false);
  }
  void LoadLayout(const WideString& file) override { doc_.LoadLayout(file, false, true); }
  void OpenLayoutDialog(const WideString& file) override { frame_.OpenLayoutDialog(file); }
  void SetFrameVisible(bool visible) override {
    if (frame_.HostControl) frame_.HostControl->SetVisible(visible);
  }

 private:
  TqelTabSheet* Page(int page) const {
    TqelCustomPageControl* pc = doc_.ReportWrapper ? doc_.ReportWrapper->PageControl() : nullptr;
    return pc && page >= 0 && page < pc->PageCount() ? pc->Pages(page) : nullptr;
  }
  TCommonFrame& frame_;
  TCustomDoc& doc_;
  TDocLayoutViews pages_;
};

class TFrameTaskPaneFrame : public ITaskPaneFrame {
 public:
  explicit TFrameTaskPaneFrame(TCommonFrame& frame) : frame_(frame) {}
  bool LibraryMode() const override { return DataModule() && DataModule()->LibraryMode; }
  bool HasDocument() const override { return frame_.Document() != nullptr; }
  bool HasReportWrapper() const override { return Doc() && Doc()->ReportWrapper; }
  TWinControl* ActiveSheet() const override {
    TqelCustomPageControl* pc = Pages();
    return pc ? pc->ActivePage() : nullptr;
  }
  void SetActiveSheet(TWinControl* sheet) override {
    TqelCustomPageControl* pc = Pages();
    auto* page = dynamic_cast<TqelTabSheet*>(sheet);
    if (pc && page && page->PageControl() == pc) pc->SetActivePage(page);
  }
  TWinControl* MainSheet() const override { return HasReportWrapper() ? Doc()->ReportWrapper->MainSheet : nullptr; }
  bool SheetShown(TWinControl* sheet) const override { return Owned(sheet) && sheet->Showing(); }
  bool SheetVisible(TWinControl* sheet) const override {
    auto* page = Owned(sheet);
    return page && page->TabVisible();
  }
  WideString SheetCaption(TWinControl* sheet) const override {
    auto* page = Owned(sheet);
    return page ? page->TabCaption() : WideString();
  }
  bool IsChartSheet(TWinControl* sheet) const override {
    auto* chart = dynamic_cast<IChartSheet*>(Owned(sheet));
    return chart && chart->IsChartSheet();
  }
  bool ShowPaneChecked() const override {
    return DataModule() && DataModule()->actShowPane && DataModule()->actShowPane->Checked();
  }
  void SetShowPaneChecked(bool checked) override {
    if (DataModule() && DataModule()->actShowPane) DataModule()->actShowPane->SetChecked(checked);
  }

 private:
  TCustomDoc* Doc() const { return FrameDocumentObject(frame_); }
  TqelCustomPageControl* Pages() const { return HasReportWrapper() ? Doc()->ReportWrapper->PageControl() : nullptr; }
  // A sheet of the open document's page control, else nullptr (a freed document's sheets are
  // not asked about).
  TqelTabSheet* Owned(TWinControl* sheet) const {
    auto* page = dynamic_cast<TqelTabSheet*>(sheet);
    return page && Pages() && page->PageControl() == Pages() ? page : nullptr;
  }
  TCommonFrame& frame_;
};

}  // namespace

std::unique_ptr<ITaskPaneFrame> MakeFrameTaskPaneFrame(TCommonFrame& frame) {
  return std::make_unique<TFrameTaskPaneFrame>(frame);
}

TThreadLoadSchema::TSchemaItemEvent FrameSchemaHandler(TCommonFrame& frame) {
  return [&frame](TThreadLoadSchema& sender, const WideString& kind, const WideString& name) {
    if (kind == u"OPEN") frame.Settings.ConnectionString = sender.ConnectionString;
    if (TobTaskPane* pane = TaskPane()) pane->SchemaLoaded(sender, kind, name);
  };
}

WideString TCommonFrame::TakeCommandLineLayout() { return std::exchange(layoutFile_, WideString()); }

std::unique_ptr<IFrameFilterViews> MakeDocumentFilterViews(TCommonFrame& frame, TCustomDoc& doc) {
  return std::make_unique<TDocFilterViews>(frame, doc);
}

}  // namespace dozo
