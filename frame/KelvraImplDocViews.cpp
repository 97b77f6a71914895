// The frame's side of an open document's views: its page control, view nodes, view commands and
// the layout application over its pages.
#include "KelvraImpl.h"
#include "OB_LayoutParser.h"
#include "QELDoc.h"
#include "QELDocLayout.h"
#include "obPageControl.h"

namespace dozo {

void TCommonFrame::AttachDocumentViews(TCustomDoc* doc) {
  // The frame lets go of the views before it takes new ones: the old document may be going.
  if (auto* old = dynamic_cast<TCustomDoc*>(viewDocument_)) old->OnCreateLayoutParser = nullptr;
  if (layoutViews_ && layoutViews_ == documentViews_.get()) SetLayoutViews(nullptr);
  documentViews_.reset();
  if (TobPageControl* pages = viewPages_) {
    pages->OnUpdateTitle = nullptr;
    pages->DocumentURL = nullptr;
    pages->OnTaskPaneEntry = nullptr;
    pages->OnTabMenu = nullptr;
  }
  SetViewPageControl(nullptr);
  SetViewDocument(nullptr);
  if (!doc) return;

  SetViewDocument(doc);
  SetViewPageControl(doc->ReportWrapper ? doc->ReportWrapper->PageControl() : nullptr);
  auto views = std::make_unique<TDocLayoutViews>(*doc);
  // Saved views of kinds other than drill-downs come back through the frame's view creation.
  views->ViewFactory = [this](int kind, bool allRows, int parentIndex, const WideString& caption, bool activate) {
    TqelTabSheet* sheet = CreateView(kind, allRows, parentIndex, caption, false, activate);
    return sheet ? sheet->PageIndex() : -1;
  };
  SetLayoutViews(views.get());
  documentViews_ = std::move(views);
  // The document's layouts are applied with the frame's handlers (settings, views, charts).
  doc->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = AttachLayoutParser();
  };
}

void TCommonFrame::DetachDocumentViews(const TCustomDoc* doc) {
  if (doc && viewDocument_ == static_cast<const IobViewDocument*>(doc)) AttachDocumentViews(nullptr);
}

}  // namespace dozo
