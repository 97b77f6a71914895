// The layout file a document writes (".obwl", also "layout.obwl" inside report packages): the
// report part, the main table with its page setup and settings, the extra views, the detail
// table of a master-detail document and the web-service values of the frame.
#include "QELDocLayout.h"

#include <algorithm>

#include "OBDBGrid.h"

#include "KelvraImpl.h"
#include "OB_CrossTabSheet.h"
#include "OB_TabSheet.h"
#include "OB_Wrapper.h"
#include "OB_WrapperCrossTab.h"
#include "QELDoc.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "obViewInfo.h"
#include "uDate.h"

namespace dozo {

using frame::TobViewInfo;

namespace {

// What a grid view's sheet writes of itself, over its main wrapper and its parent filters.
class TSheetViewContent : public frame::IobViewContent {
 public:
  explicit TSheetViewContent(TobTabSheet& sheet) : sheet_(sheet) {}
  WideString SheetCaption() const override { return ShownCaption(&sheet_); }
  void SaveXMLSettings(TXmlNode e) override {
    if (sheet_.MainWrapper) sheet_.MainWrapper->SaveXMLSettings(e);
  }
  void SaveXMLBands(TXmlNode e, const WideString& p) override {
    if (sheet_.MainWrapper) sheet_.MainWrapper->SaveXMLBands(e, p);
  }
  void SaveXMLColumns(TXmlNode e, const WideString& p) override {
    if (sheet_.MainWrapper) sheet_.MainWrapper->SaveXMLColumns(e, p);
  }
  void SaveXMLFilters(TXmlNode e, const WideString& p) override {
    auto* grid = dynamic_cast<TCustomGridTabSheet*>(&sheet_);
    if (grid) WriteBoolAttr(e, u"filtered", grid->Filtered, false);
    if (sheet_.MainWrapper) sheet_.MainWrapper->SaveXMLFilters(e, p);
    // The filters the view inherited (named like the reader's, prefix and all), so that the
    // view opens again from a parent filtered the same way.
    if (grid && grid->Filtered && sheet_.MainWrapper) {
      TXmlNode parents = e.AppendElement(p + u"PARENTFILTERS");
      for (size_t i = 0; i < grid->ParentFilters.size() && i < grid->ParentFilterColumns.size(); ++i)
        if (grid->ParentFilters[i] && grid->ParentFilters[i]->Func)
          sheet_.MainWrapper->WriteFilter(parents, AnsiToWide(grid->ParentFilterColumns[i]),
                                          grid->ParentFilters[i]->Func.get(), p);
    }
  }
  void SaveDesigner(TXmlNode e) override {
    if (auto* pivot = dynamic_cast<TobgWrapperCrossTab*>(sheet_.MainWrapper)) pivot->SaveXMLDesign(e);
  }
  void SaveXMLGridState(TXmlNode options) override {
    if (sheet_.MainWrapper && sheet_.MainWrapper->Grid) sheet_.MainWrapper->Grid->SaveToXML(options, 3);
  }

 private:
  TobTabSheet& sheet_;
};

void WriteViews(TXmlNode layout) {
  if (TobViewInfo::ViewCount() < 2) return;
  TXmlNode views = layout.AppendElement(u"VIEWS");
  for (TobViewInfo* node = TobViewInfo::Root().Next; node; node = node->Next) {
    // A view page that installed no content of its own writes through its main wrapper.
    std::unique_ptr<TSheetViewContent> own;
    if (!node->Content && node->Sheet) {
      own = std::make_unique<TSheetViewContent>(*node->Sheet);
      node->Content = own.get();
    }
    try {
      TobViewInfo::WriteView(*node, views);
    } catch (...) {
      if (own) node->Content = nullptr;
      throw;
    }
    if (own) node->Content = nullptr;
  }
}

void WriteParams(TXmlNode table) { table.AppendElement(u"PARAMS").SetAttribute(u"encode", u""); }

}  // namespace

void BuildLayoutModel(TCustomDoc& doc, const WideString& caption, bool asReport, TXmlDocument& model) {
  TXmlNode layout = model.CreateDocumentElement(u"LAYOUT");
  layout.SetAttribute(u"version", u"3.5");
  if (asReport) {
    TXmlNode report = layout.AppendElement(u"REPORT");
    if (doc.QueryPart)
      if (TXmlNode query = doc.QueryPart->DocumentElement()) report.AppendCopy(query);
    // A grid report always gets the fixed report part, whatever definition the document read.
    TXmlNode page = report.AppendElement(u"PAGELAYOUT").AppendElement(u"PAGE");
    page.SetAttribute(u"pagetype", u"grid");
    TXmlNode object = page.AppendElement(u"OBJECT");
    object.SetAttribute(u"name", u"gridquery");
    object.SetAttribute(u"page", u"0");
  }
  TobgWrapper* main = doc.ReportWrapper ? doc.ReportWrapper->GetMainWrapper() : nullptr;
  TXmlNode table = layout.AppendElement(u"TABLE");
  DASettings().SaveToElement(table);
  WriteParams(table);
  if (TobViewInfo::Root().PageSetup) TobViewInfo::Root().PageSetup->SaveToXML(table);
  table.AppendElement(u"SETTINGS").SetAttribute(u"caption", caption);
  if (main) main->SaveXMLLayout(table);
  if (doc.MasterDetail && doc.Linker && !doc.Linker->Links.empty())
    doc.Linker->Save(table.AppendElement(u"LINKING_INFO"));
  WriteViews(layout);
  if (doc.MasterDetail && doc.ReportWrapper && doc.ReportWrapper->DetailWrapper) {
    TXmlNode detail = layout.AppendElement(u"DETAIL-TABLE");
    WriteParams(detail);
    doc.ReportWrapper->DetailWrapper->SaveXMLLayout(detail);
  }
  TCommonFrame* frame = MainFrame();
  if (frame && !frame->WSDLPath.empty()) {
    TXmlNode info = layout.AppendElement(u"WebServiceInfo");
    info.SetAttribute(u"WSDLPath", frame->WSDLPath);
    info.SetAttribute(u"USERID", frame->UserID);
    info.SetAttribute(u"ReportID", frame->ReportID);
    info.SetAttribute(u"UserDetails", frame->UserDetails);
    info.SetAttribute(u"CompanyID", frame->CompanyID);
    // Read back by the next open; without it a saved layout would switch encoding off.
    if (frame->DataEncode) info.SetAttribute(u"DataEncode", u"1");
  }
}

bool WriteDocumentLayout(TCustomDoc& doc, const WideString& fileName, const WideString& caption, bool asReport) {
  // A document that keeps no layout has nothing to write; that is no failure.
  if (!doc.CanSaveLayout()) return true;
  std::unique_ptr<TXmlDocument> model = CreateXmlModel(true);
  BuildLayoutModel(doc, caption, asReport, *model);
  model->SaveToFile(WideToUtf8(fileName));
  return true;
}

// ---- the document's views for layout application ----------------------------------------------

TobTabSheet* TDocLayoutViews::Sheet(int page) const {
  if (!doc_.ReportWrapper || !doc_.ReportWrapper->PageControl()) return nullptr;
  TqelCustomPageControl* pc = doc_.ReportWrapper->PageControl();
  if (page < 0 || page >= pc->PageCount()) return nullptr;
  return dynamic_cast<TobTabSheet*>(pc->Pages(page));
}
int TDocLayoutViews::PageCount() const {
  return doc_.ReportWrapper && doc_.ReportWrapper->PageControl() ? doc_.ReportWrapper->PageControl()->PageCount() : 0;
}
void TDocLayoutViews::ActivatePage(int index) {
  if (index < 0 || index >= PageCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  doc_.ReportWrapper->PageControl()->SetActivePageIndex(index);
}
int TDocLayoutViews::PageOf(const TobViewInfo& node) const {
  for (int i = 0; i < PageCount(); ++i)
    if (Sheet(i) && Sheet(i) == node.Sheet) return i;
  return -1;
}
TobViewInfo* TDocLayoutViews::PageNode(int page) const { return TobViewInfo::FindSheet(Sheet(page)); }
WideString TDocLayoutViews::PageCaption(int page) const { return ShownCaption(Sheet(page)); }
void TDocLayoutViews::SetPageCaption(int page, const WideString& caption) {
  TobTabSheet* sheet = Sheet(page);
  if (!sheet) return;
  // The page control keeps text, tab caption and view node in step.
  if (TobPageControl* pages = doc_.ReportWrapper->PageControl())
    pages->SetPageCaption(sheet, caption);
  else
    sheet->SetTabCaption(caption);
}
void TDocLayoutViews::FreePage(int page) {
  // The main sheet is never freed.
  TobTabSheet* sheet = page > 0 ? Sheet(page) : nullptr;
  if (!sheet) return;
  for (TobViewInfo* n = &TobViewInfo::Root(); n; n = n->Next)
    if (n->Sheet == sheet) n->Sheet = nullptr;
  delete sheet;
}
int TDocLayoutViews::WrapperCount(int page) const {
  TobTabSheet* sheet = Sheet(page);
  if (!sheet) return 0;
  return std::max(1, static_cast<int>(sheet->Wrappers.Count()));
}
TobgWrapper* TDocLayoutViews::Wrapper(int page, int index) const {
  TobTabSheet* sheet = Sheet(page);
  if (!sheet) return nullptr;
  if (page == 0 && index == 0 && doc_.ReportWrapper) return doc_.ReportWrapper->GetMainWrapper();
  if (index == 0) return sheet->MainWrapper;
  return index < static_cast<int>(sheet->Wrappers.Count()) ? sheet->Wrappers.Items(index) : nullptr;
}
void TDocLayoutViews::BeginWrapperUpdate(int page, int index) {
  if (TobgWrapper* w = Wrapper(page, index)) w->BeginUpdate();
}
void TDocLayoutViews::EndWrapperUpdate(int page, int index, bool clearModified) {
  TobgWrapper* w = Wrapper(page, index);
  if (!w) return;
  w->EndUpdate();
  if (clearModified && w->Grid) w->Grid->SetModified(false);
}
bool TDocLayoutViews::MasterDetail() const { return doc_.MasterDetail; }
void TDocLayoutViews::SetMainActiveGrid(bool detail) {
  TobTabSheet* sheet = Sheet(0);
  if (!sheet || !doc_.ReportWrapper) return;
  TobgWrapper* w = detail ? doc_.ReportWrapper->DetailWrapper : doc_.ReportWrapper->GetMainWrapper();
  if (w && w->Grid) sheet->SetActiveGrid(w->Grid);
}
void TDocLayoutViews::SetParentExpansion(int page, uint8_t state) {
  TobgWrapper* w = Wrapper(page, 0);
  if (!w || !w->Grid) return;
  if (state == 0) w->Grid->ExpandAll();
  if (state == 1) w->Grid->CollapseAll();
}
void TDocLayoutViews::ClearParentFilters(int page) {
  if (auto* sheet = dynamic_cast<TCustomGridTabSheet*>(Sheet(page))) sheet->ClearParentFilters();
}
void TDocLayoutViews::OpenDrillDown(int page, int startLevel, int expandLevel, bool allRows) {
  TobgWrapper* w = Wrapper(page, 0);
  TobDBGrid* grid = w ? w->DBGrid() : nullptr;
  if (!grid) throw Exception("The view has no data grid to drill down from");
  const int before = PageCount();
  TobNewViewRequest request;
  request.Level = startLevel;
  request.ExpandLevel = expandLevel;
  request.AllRecords = allRows;
  grid->OpenNewView(request);
  if (PageCount() == before) throw Exception("The drill-down made no view");
}
int TDocLayoutViews::CreateView(int kind, bool allRows, int parentIndex, const WideString& caption, bool activate) {
  return ViewFactory ? ViewFactory(kind, allRows, parentIndex, caption, activate) : -1;
}
void TDocLayoutViews::LoadDesigner(int page, TXmlNode node) {
  if (auto* pivot = dynamic_cast<TobgWrapperCrossTab*>(Wrapper(page, 0))) pivot->LoadXMLDesign(node);
}
void TDocLayoutViews::LoadGridLayout(int page, int index, TXmlNode node) {
  if (auto* pivot = dynamic_cast<TobgWrapperCrossTab*>(Wrapper(page, index)))
    pivot->LoadXMLPivotSettings(node, nullptr, nullptr);
}
void TDocLayoutViews::LoadViewSections(int page, TXmlNode node) {
  TobgWrapper* w = Wrapper(page, 0);
  if (!w) return;
  w->LoadXMLSettings(node);
  w->LoadXMLViewSections(node, u"VIEW-");
  if (w->DBGrid()) w->LoadXMLExpansion(node);
}
void TDocLayoutViews::LoadSettings(TobgWrapper* wrapper, int table, TXmlNode node) {
  if (wrapper) wrapper->LoadXMLSettings(node);
  if (table == 2 && doc_.MasterDetail && doc_.ReportWrapper && doc_.ReportWrapper->DetailWrapper)
    doc_.ReportWrapper->ReapplyDefaultFont();
}
void TDocLayoutViews::SetLoadSwitches(const TLayoutLoadSwitches& s) {
  doc_.ExportPDFOnLoad = s.LoadPDF;
  doc_.ExportHTMLOnLoad = s.LoadHTML;
  doc_.ExportXMLOnLoad = s.LoadXML;
  doc_.ExportXLSOnLoad = s.LoadXLS;
  doc_.ExportTXTOnLoad = s.LoadTXT;
  doc_.AddInName = s.AddInName;
}
void TDocLayoutViews::LoadLinkingInfo(TXmlNode node) { doc_.LoadLinkingInfo(node); }
bool TDocLayoutViews::LoadLayout(const WideString& file) {
  doc_.LayoutFailed = false;
  doc_.LoadLayout(file, false, false);
  return !doc_.LayoutFailed;
}
bool TDocLayoutViews::CanSaveLayout() const { return doc_.CanSaveLayout(); }
void TDocLayoutViews::SaveLayout(const WideString& file, const WideString& caption) {
  doc_.SaveLayout(file, caption, true);
}
int TDocLayoutViews::MainRowCount() const {
  TobgWrapper* w = doc_.ReportWrapper ? doc_.ReportWrapper->GetMainWrapper() : nullptr;
  return w && w->Grid && w->Grid->DataRows ? w->Grid->DataRows->Count() : 0;
}
bool TDocLayoutViews::EnterPreRender() {
  TobgWrapper* w = doc_.ReportWrapper ? doc_.ReportWrapper->GetMainWrapper() : nullptr;
  return w && w->Grid && w->Grid->BeginPreRender();
}
void TDocLayoutViews::LeavePreRender() {
  TobgWrapper* w = doc_.ReportWrapper ? doc_.ReportWrapper->GetMainWrapper() : nullptr;
  if (w && w->Grid) w->Grid->EndPreRender(gsNormal);
}
void TDocLayoutViews::RestoreViews() { doc_.RestoreViews(); }
std::unique_ptr<TCustomLayoutParser> TDocLayoutViews::NewLayoutParser() { return doc_.LayoutParserClass(); }

void StartupDocLayout() {
  if (!TCustomDoc::LayoutWriter) TCustomDoc::LayoutWriter = WriteDocumentLayout;
}

}  // namespace dozo
