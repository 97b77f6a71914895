// The predefined-filter commands over an open document: its page control, its layout writer and
// loader, the frame's layout dialog and the action module's check flag.
#include <utility>

#include "KelvraImplDocs.h"
#include "OB_TabSheet.h"
#include "OB_Wrapper.h"
#include "QELDocLayout.h"
#include "UiControls.h"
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

}  // namespace

WideString TCommonFrame::TakeCommandLineLayout() { return std::exchange(layoutFile_, WideString()); }

std::unique_ptr<IFrameFilterViews> MakeDocumentFilterViews(TCommonFrame& frame, TCustomDoc& doc) {
  return std::make_unique<TDocFilterViews>(frame, doc);
}

}  // namespace dozo
