#include "QELGrid.h"

#include "OBDBGrid.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "obViewInfo.h"

namespace dozo {

TGridDoc2::TGridDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame) : TQELXMLDoc(owner, docType, frame) {
  ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
}

TColor TGridDoc2::GetSearchColor() {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  return main && main->Grid ? main->Grid->SearchColor : TColor(0);
}

void TGridDoc2::SetSearchColor(TColor color) {
  if (TobgWrapper* main = ReportWrapper->GetMainWrapper(); main && main->Grid) main->Grid->SetSearchColor(color);
}

int32_t TGridDoc2::GetRowHeight() {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  return main && main->Grid ? main->Grid->DefaultRowHeight : 0;
}

void TGridDoc2::SetRowHeight(int32_t height) {
  if (TobgWrapper* main = ReportWrapper->GetMainWrapper(); main && main->Grid) main->Grid->SetDefaultRowHeight(height);
}

void TGridDoc2::ExportData(const WideString& fileName, int32_t option) {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  TobExportClass cls = GridExporterClass(ekPDF);
  if (!main || !cls) return;
  main->ExportGrid(cls, WideToUtf8(fileName), 0, option);
}

void TGridDoc2::SilentPrint() { ReportWrapper->SilentPrint(); }

TobHeaderFooter& TGridDoc2::PageTemplate() {
  if (auto* setup = dynamic_cast<IobHeaderFooterSetup*>(frame::TobViewInfo::Root().PageSetup.get()))
    return setup->HeaderFooter();
  return ownTemplate_;
}

void TGridDoc2::LoadXMLData() {
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  if (main) main->BeginUpdate();
  try {
    OpenData();
    if (!XmlFrame().Terminating()) TQELXMLDoc::LoadXMLData();
  } catch (...) {
    if (main) main->EndUpdate();
    throw;
  }
  if (main) main->EndUpdate();
}

bool TGridDoc2::LoadData(const WideString& fileName) {
  try {
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    main->CreateDataSource("MasterDataTable", "");
    OpenXMLData(fileName, main, nullptr);
    const WideString commandLayout = XmlFrame().TakeCommandLineLayout();
    if (!commandLayout.empty()) LayoutFileName = commandLayout;
    if (DocType != 3 && !LayoutFileName.empty()) LayoutFileName = XmlFrame().ResolveFileSystemName(LayoutFileName);
    LoadXMLData();
    AfterLoad();
    return RowCount > 0;
  } catch (const std::exception& e) {
    // The XML reader has shown its own message for this load already.
    if (!TakeLoadErrorShown()) ShowLoadError(e);
    return false;
  }
}

void TGridDoc2::LoadDetail(int linkIndex) {
  if (!Linker || linkIndex < 0 || linkIndex >= int(Linker->Links.size())) return;
  TobMDViewLink& link = *Linker->Links[size_t(linkIndex)];
  link.Master = Frame().ResolveLinkedFile(link.Master);
  link.Detail = XmlFrame().ResolveFileSystemName(link.Detail);
  TobgWrapper* detail = ReportWrapper->DetailWrapper;
  if (!detail) return;
  detail->CreateDataSource("DetailDataTable", "");
  OpenXMLData(link.Detail, detail, nullptr);
  // Outside a whole load nothing else enables the detail's controls again.
  if (DocType != 3 && detail->GetDataSet() && detail->GetDataSet()->ControlsDisabled()) detail->EnableControls();
  detail->BindOwnDataSource();
}

bool TGridDoc2::SetFieldAttribute(const WideString& rawName, const WideString& value) {
  const WideString name = UpperCase(rawName);
  TobHeaderFooter* t = nullptr;
  const auto tmpl = [&]() -> TobHeaderFooter& {
    if (!t) t = &PageTemplate();
    return *t;
  };
  if (name == u"DEFAULTFONT") {
    ReportWrapper->SetFontName(value);
    return true;
  }
  if (name == u"DISPLAY") {
    // Only while a definition waits for its type: the caption of that field's column.
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    if (!PendingFieldName().empty() && main) main->ColumnCaptions.Add(PendingFieldName() + u"=" + value);
    return true;
  }
  struct Text {
    const char16_t* Name;
    WideString TobHeaderFooter::*Member;
    bool Footer;
  };
  static const Text texts[] = {
      {u"HEADERLEFT", &TobHeaderFooter::HeaderLeft, false},   {u"HEADERCENTER", &TobHeaderFooter::HeaderCenter, false},
      {u"HEADERRIGHT", &TobHeaderFooter::HeaderRight, false}, {u"FOOTERLEFT", &TobHeaderFooter::FooterLeft, true},
      {u"FOOTERCENTER", &TobHeaderFooter::FooterCenter, true}, {u"FOOTERRIGHT", &TobHeaderFooter::FooterRight, true},
  };
  for (const Text& x : texts)
    if (name == x.Name) {
      // "Page [Page#]" loses the word: the blank before the macro stays.
      tmpl().*x.Member = x.Footer && value.rfind(u"Page [Page", 0) == 0 ? value.substr(4) : value;
      return true;
    }
  for (const char16_t* part : {u"HEADERFONT", u"FOOTERFONT"}) {
    const WideString prefix = part;
    if (name.rfind(prefix, 0) != 0) continue;
    const WideString what = name.substr(prefix.size());
    TFont& font = prefix == u"HEADERFONT" ? tmpl().HeaderFont : tmpl().FooterFont;
    if (what == u"NAME") {
      font.SetName(value);
    } else if (what == u"SIZE") {
      int32_t size = 0;
      if (TryStrToInt(Trim(value), size) && size > 0 && size < 10000) font.SetSize(size);
    } else if (what == u"COLOR") {
      if (!value.empty()) font.SetColor(StrToColor(value));
    } else if (what == u"BOLD" || what == u"ITALIC" || what == u"UNDERLINE" || what == u"STRIKEOUT") {
      const TFontStyles bit = what == u"BOLD" ? fsBold : what == u"ITALIC" ? fsItalic : what == u"UNDERLINE" ? fsUnderline : fsStrikeOut;
      if (value == u"1") font.SetStyle(font.Style() | bit);
    } else {
      break;
    }
    return true;
  }
  if (name == u"TILEALIGN") {
    const WideString v = UpperCase(value);
    ReportWrapper->TilePosition = v == u"TOP" ? 1 : v == u"BOTTOM" ? 2 : v == u"LEFT" ? 3 : v == u"RIGHT" ? 4 : 0;
    return true;
  }
  if (name == u"TILETYPE") {
    ReportWrapper->SetTileType(value);
    return true;
  }
  return TQELXMLDoc::SetFieldAttribute(name, value);
}

bool TGridDoc2::LoadTable(const WideString& source, const AnsiString& connection) {
  try {
    TobgWrapper* main = ReportWrapper->GetMainWrapper();
    main->CreateDataSource(WideToAnsi(source), connection);
    RowCount = main->GetRecordCount();
    LoadXMLData();
    AfterLoad();
    return true;
  } catch (const std::exception& e) {
    ShowLoadError(e);
    return false;
  }
}

}  // namespace dozo
