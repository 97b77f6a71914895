// The layout file a document writes (".obwl", also "layout.obwl" inside report packages): the
// report part, the main table with its page setup and settings, the extra views, the detail
// table of a master-detail document and the web-service values of the frame.
#include "QELDocLayout.h"

#include "KelvraImpl.h"
#include "OB_TabSheet.h"
#include "OB_Wrapper.h"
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
  WideString SheetCaption() const override { return sheet_.TabCaption(); }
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

void StartupDocLayout() {
  if (!TCustomDoc::LayoutWriter) TCustomDoc::LayoutWriter = WriteDocumentLayout;
}

}  // namespace dozo
