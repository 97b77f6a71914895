// The document base, the export kinds and the report wrapper.
#include "QELDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "RtlNumbers.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "RtlSystem.h"
#include "Util_Common.h"
#include "Util_DSQCommon.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "uAlert.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

WideString DocText(const WideString& text) { return TranslateText("TCustomDoc", text); }

bool FileExists(const WideString& name) {
  struct stat st{};
  const std::string p = WideToUtf8(name);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ContainsNoCase(const WideString& s, std::u16string_view part) {
  return UpperCase(s).find(UpperCase(part)) != WideString::npos;
}

bool StartsNoCase(const WideString& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && UpperCase(std::u16string_view(s).substr(0, prefix.size())) == UpperCase(prefix);
}

WideString StripFileScheme(const WideString& s) { return StartsNoCase(s, u"FILE://") ? s.substr(7) : s; }

// Every "FILE://", ignoring case.
WideString RemoveFileSchemes(WideString s) {
  for (;;) {
    const size_t at = UpperCase(s).find(u"FILE://");
    if (at == WideString::npos) return s;
    s.erase(at, 7);
  }
}

// The folder part of a document URL: up to the last "/", "\" or ":".
WideString URLFolder(const WideString& url) {
  const size_t at = url.find_last_of(u"/\\:");
  return at == WideString::npos ? WideString() : url.substr(0, at + 1);
}

// The first element of that name in document order below node (node itself excluded).
TXmlNode FindFirstElement(const TXmlNode& node, std::u16string_view name) {
  for (TXmlNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (XmlNamesEqualIgnoreCase(child.Name(), WideString(name))) return child;
    if (TXmlNode found = FindFirstElement(child, name)) return found;
  }
  return {};
}

void SetLeftEdge(TWinControl& control, int32_t left) {
  control.SetBounds(left, control.Top(), control.Width(), control.Height());
}

bool HasFolderPart(const WideString& name) { return name.find_first_of(u"/\\:") != WideString::npos; }

void DeleteFileQuietly(const WideString& name) {
  if (!name.empty()) std::remove(WideToUtf8(name).c_str());
}

void ShowDocMessage(const WideString& text, uint32_t flags = mb::OK) {
  Dialogs().MessageBox(DocText(text), W(ProductName()), flags);
}

// ---- the export kinds -----------------------------------------------------------------------------

constexpr char16_t kHTMLFilter[] = u"HTML File (*.htm; *.html)|*.html;*.htm";
constexpr TExportKindInfo kExportKinds[kExportKindCount] = {
    {u"HTML Document", u".htm", kHTMLFilter},
    {u"HTML Document", u".html", kHTMLFilter},
    {u"XML Document", u".xml", u"XML File (*.xml)|*.xml"},
    {u"Microsoft Excel Worksheet", u".xls", u"Microsoft Excel Worksheet (*.xls)|*.xls"},
    {u"Text file", u".txt", u"Text file (*.txt)|*.txt"},
    {u"Adobe Portable Document (PDF)", u".pdf", u"Portable Document Format file (*.pdf)|*.pdf"},
    {u"DOZO File", u".dozo", u"DOZO Format (*.dozo)|*.dozo"},
    {u"CSV Format", u".csv", u"CSV file (*.csv)|*.csv"},
    {u"Rich Text Format", u".rtf", u"Rich Text Format file (*.rtf)|*.rtf"},
    {u"Windows Bitmap - BMP", u".bmp", u"Bitmap (*.bmp)|*.bmp"},
    {u"JPEG Image File - JPG", u".jpg", u"JPEG (*.jpg)|*.jpg"},
    {u"TIFF Image File - TIFF", u".tif", u"TIFF (*.tiff; *.tif)|*.tiff;*.tif"},
    {u"Document link", u".html", kHTMLFilter},
};

struct TExporterTables {
  std::array<TobExportClass, kExportKindCount> Grid, Data;
  TDataFileExporterClass DataFile;
  TGridPrinterClass Printer;
};
TExporterTables& Exporters() {
  static TExporterTables tables;
  return tables;
}

void CheckKind(int kind) {
  if (kind < 0 || kind >= kExportKindCount) throw ERangeError("Export kind out of range (" + std::to_string(kind) + ")");
}

TqelCustomPageControl* gPageControl = nullptr;
int32_t gDrillDownCounter = 0;

}  // namespace

const TExportKindInfo& ExportKindInfo(int kind) {
  CheckKind(kind);
  return kExportKinds[kind];
}
WideString ExportKindName(int kind) { return ExportKindInfo(kind).Name; }
WideString ExportKindExtension(int kind) { return ExportKindInfo(kind).Extension; }
WideString ExportKindFilter(int kind) { return ExportKindInfo(kind).Filter; }

void SetGridExporterClass(int kind, TobExportClass exportClass) {
  CheckKind(kind);
  Exporters().Grid[kind] = std::move(exportClass);
}
void SetDataExporterClass(int kind, TobExportClass exportClass) {
  CheckKind(kind);
  Exporters().Data[kind] = std::move(exportClass);
}
TobExportClass GridExporterClass(int kind) {
  CheckKind(kind);
  return Exporters().Grid[kind];
}
TobExportClass DataExporterClass(int kind) {
  CheckKind(kind);
  return Exporters().Data[kind];
}
void ClearExporterClasses() {
  for (auto& c : Exporters().Grid) c = nullptr;
  for (auto& c : Exporters().Data) c = nullptr;
  Exporters().DataFile = nullptr;
}
void SetDataFileExporterClass(TDataFileExporterClass exporterClass) { Exporters().DataFile = std::move(exporterClass); }
TDataFileExporterClass DataFileExporterClass() { return Exporters().DataFile; }
void SetGridPrinterClass(TGridPrinterClass printerClass) { Exporters().Printer = std::move(printerClass); }
TGridPrinterClass GridPrinterClass() { return Exporters().Printer; }

WideString IDocumentFrame::DocumentTitle() const { return ::dozo::DocumentTitle(DocumentURL()); }

IDocumentFrame& NoDocumentFrame() {
  static IDocumentFrame none;
  return none;
}

WideString TCommonFrameDocuments::DocumentURL() const { return frame_.PendingURL(); }
int TCommonFrameDocuments::FileSystemMode() const { return frame_.FileSystem().Mode(); }
WideString TCommonFrameDocuments::ResolveLinkedFile(const WideString& name) { return frame_.ResolveLinkedFile(name); }
void TCommonFrameDocuments::SetBusy(bool on) { frame_.SetBusy(on); }
int32_t TCommonFrameDocuments::InitResizeCountRec() const { return frame_.Settings.InitResizeCountRec; }
WideString TCommonFrameDocuments::LastExportPath() const { return GetLastUsedFolder(); }
void TCommonFrameDocuments::SetLastExportPath(const WideString& folder) { SetLastUsedFolder(folder); }
WideString TCommonFrameDocuments::VersionText() const { return frame_.VersionText; }
void TCommonFrameDocuments::WireGridEvents(TobgWrapper& wrapper) { frame_.WireGridEvents(&wrapper); }
void TCommonFrameDocuments::SetGridSheetsModified(bool value) {
  if (TobPageControl* pages = frame_.ViewPageControl()) pages->SetGridsModified(value);
}
bool TCommonFrameDocuments::FrameModified() { return frame_.IsModified(); }

TqelCustomPageControl* FramePageControl() { return gPageControl; }
void SetFramePageControl(TqelCustomPageControl* control) { gPageControl = control; }
int32_t DrillDownViewCounter() { return gDrillDownCounter; }
void ResetDrillDownViewCounter() { gDrillDownCounter = 0; }

// ---- TCustomDoc -------------------------------------------------------------------------------------

std::function<bool(TCustomDoc&, const WideString&, const WideString&, bool)> TCustomDoc::LayoutWriter;

TCustomDoc::TCustomDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame)
    : DocType(docType), Owner(owner), Manifest(std::make_unique<TManifestData>()),
      frame_(frame ? frame : &NoDocumentFrame()) {}

TCustomDoc::~TCustomDoc() {
  // The frame lets go of the views first: they are about to go with the report wrapper.
  if (TCommonFrame* frame = MainFrame()) frame->DetachDocumentViews(this);
  UndoList().ClearIfRefersTo(this);
  QueryPart.reset();
  PageLayoutPart.reset();
  for (const WideString& file : LinkedFiles) {
    const WideString path = StripFileScheme(file);
    if (path.empty()) continue;
    const std::string p = WideToUtf8(path);
    ::chmod(p.c_str(), 0600);
    std::remove(p.c_str());
  }
  LinkedFiles.clear();
  Linker.reset();
  ReportWrapper.reset();
  Manifest.reset();
}

void TCustomDoc::AfterConstruction() { Initialize(); }

void TCustomDoc::AfterExport(uint8_t, WideString&, IReportExportFilter*) {}

void TCustomDoc::PrepareExportTarget(uint8_t kind, const WideString& fileName) {
  if (kind > 1) return;
  const WideString folder = ExtractFilePath(fileName);
  for (const WideString& linked : LinkedFiles) {
    const WideString source = StripFileScheme(linked);
    if (!FileExists(source)) continue;
    const WideString target = folder + ExtractFileName(source);
    if (target == source) continue;
    try {
      CopyFileRetry(WideToUtf8(source), WideToUtf8(target));
    } catch (const std::exception&) {
      // One picture that cannot be copied leaves the export as it is.
    }
  }
}

void TCustomDoc::ApplyLayoutFile(TCustomLayoutParser& parser) {
  // A layout that cannot be read and one that ends in an error (a view whose parent is missing)
  // both count as failed.
  try {
    if (!parser.LoadFromFile()) LayoutFailed = true;
  } catch (...) {
    LayoutFailed = true;
    throw;
  }
}

bool TCustomDoc::BuildReport(TZipArchive*, TXmlDocument*) { throw EAbstractError("Abstract error: BuildReport"); }
TColor TCustomDoc::GetSearchColor() { throw EAbstractError("Abstract error: GetSearchColor"); }
void TCustomDoc::SetSearchColor(TColor) { throw EAbstractError("Abstract error: SetSearchColor"); }
void TCustomDoc::OpenData() { throw EAbstractError("Abstract error: OpenData"); }
void TCustomDoc::Initialize() {}
void TCustomDoc::ReplicateFields2dxMem(TMemoryDataSet&, TobgWrapper*&) {
  throw EAbstractError("Abstract error: ReplicateFields2dxMem");
}
void TCustomDoc::ExportData(const WideString&, int32_t) { throw EAbstractError("Abstract error: ExportData"); }
void TCustomDoc::FirstPage() { throw EAbstractError("Abstract error: FirstPage"); }
void TCustomDoc::NextPage() { throw EAbstractError("Abstract error: NextPage"); }
void TCustomDoc::PriorPage() { throw EAbstractError("Abstract error: PriorPage"); }
void TCustomDoc::LastPage() { throw EAbstractError("Abstract error: LastPage"); }

void TCustomDoc::Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells, IReportExportFilter*,
                        int32_t pdfOption) {
  if (!ReportWrapper || kind >= kExportKindCount) return;
  if (kind == ekDOZO) {
    ExportDataFile(fileName, WideString(), dataOnly || allCells);
    return;
  }
  const TobExportClass cls = dataOnly ? DataExporterClass(kind) : GridExporterClass(kind);
  if (!cls) return;
  TobgWrapper* wrapper = ReportWrapper->GetActiveWrapper();
  if (!wrapper || !wrapper->Grid) return;
  // The PDF option goes to the PDF exporter only.
  wrapper->ExportGrid(cls, WideToUtf8(fileName), kind == ekPDF ? pdfOption : 0, allCells ? 1 : 0);
}

void TCustomDoc::ResolveFileName(const WideString& name) {
  if (!name.empty()) LayoutFileName = name;
  const WideString original = LayoutFileName;
  if (original.empty()) return;
  const WideString url = Frame().DocumentURL();
  if (!HasFolderPart(original) && Frame().FileSystemMode() != 2) LayoutFileName = URLFolder(url) + original;
  if (ContainsNoCase(LayoutFileName, u"FILE://")) return;
  WideString candidate = original;
  if (!FileExists(original)) {
    const WideString exeFolder = ExtractFilePath(ExecutableFilePath());
    if (original[0] == u'\\') {
      // A name made on another system, relative to the program's folder.
      candidate = exeFolder + StringReplace(original.substr(1), u"\\", u"/", rfReplaceAll);
    } else if (original[0] != u'/') {
      candidate = exeFolder + ExtractFileName(original);
      if (!FileExists(candidate)) candidate = RemoveFileSchemes(URLFolder(url)) + LayoutFileName;
    }
    // An absolute path stays as it is.
  }
  if (FileExists(candidate)) LayoutFileName = u"FILE://" + candidate;
}

void TCustomDoc::ClearSearch() {
  if (!ReportWrapper) return;
  if (TobgWrapper* w = ReportWrapper->GetActiveWrapper(); w && w->Grid) w->Grid->ClearSearch();
  ReportWrapper->LastSearch.clear();
}

void TCustomDoc::PrintCurrentView() {
  if (ReportWrapper) ReportWrapper->PrintCurrentView();
}
void TCustomDoc::PageSetup() {
  if (ReportWrapper) ReportWrapper->PageSetup();
}
void TCustomDoc::PrintPreview() {
  if (ReportWrapper) ReportWrapper->PrintPreview();
}
void TCustomDoc::Print() {
  if (ReportWrapper) ReportWrapper->Print();
}
void TCustomDoc::SilentPrint() {
  if (ReportWrapper) ReportWrapper->SilentPrint();
}
bool TCustomDoc::FindNext(const WideString& text) { return ReportWrapper && ReportWrapper->FindNext(text); }
bool TCustomDoc::FindFromSearchBox(const WideString& text) {
  return ReportWrapper && ReportWrapper->FindFromSearchBox(text);
}

bool TCustomDoc::LoadData(const WideString&) {
  if (MasterDetail && Linker && !Linker->Links.empty() && ReportWrapper) {
    LoadDetail(0);
    const TobMDViewLink& link = *Linker->Links.front();
    if (TobgWrapper* main = ReportWrapper->GetMainWrapper()) Linker->AttachGrid(link.Master, main->Grid);
    if (ReportWrapper->DetailWrapper) Linker->AttachGrid(link.Detail, ReportWrapper->DetailWrapper->Grid);
  }
  return true;
}

bool TCustomDoc::LoadReport(TZipArchive* package, TXmlDocument* model) { return BuildReport(package, model); }

void TCustomDoc::RestoreViews() {
  if (!ReportWrapper) return;
  UndoList().SuspendRecording(true);
  try {
    ReportWrapper->ShowViews();
  } catch (...) {
    UndoList().SuspendRecording(false);
    throw;
  }
  UndoList().SuspendRecording(false);
}

void TCustomDoc::AfterLoad() {
  if (ReportWrapper && ReportWrapper->CurrentWrapper && ReportWrapper->CurrentWrapper->HasLinkColumns)
    ReportWrapper->CreateHTMLTile();
  if (OnLoaded) OnLoaded(*this);
}

// ---- non-virtual operations -----------------------------------------------------------------------------

void TCustomDoc::SetupMasterDetail() {
  if (MasterDetail || !ReportWrapper) return;
  MasterDetail = true;
  TobTabSheet* sheet = ReportWrapper->MainSheet;
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  TPanel* panel = main ? TobTabSheet::PanelOf(main->Grid) : nullptr;
  if (panel) {
    panel->SetAlign(alLeft);
    panel->SetWidth(300);
  }
  masterSplitter_ = new TSplitter(sheet);
  masterSplitter_->SetParent(panel && panel->Parent() ? panel->Parent() : sheet);
  masterSplitter_->SetAlign(alLeft);
  masterSplitter_->Control = panel;
  ReportWrapper->DetailWrapper = sheet->AddWrapper(sheet->WrapperClass());
  if (ReportWrapper->TilePosition == 4 && panel) SetLeftEdge(*masterSplitter_, panel->Width());
  Frame().WireGridEvents(*ReportWrapper->DetailWrapper);
  Linker = std::make_unique<TobMDViewLinker>();
}

void TCustomDoc::LoadLinkingInfo(TXmlNode element) {
  try {
    SetupMasterDetail();
    if (!Linker) throw Exception("The document has no view links");
    Linker->Load(element);
    LoadDetail(0);
    TobgWrapper* main = ReportWrapper ? ReportWrapper->GetMainWrapper() : nullptr;
    auto* grid = main ? main->DBGrid() : nullptr;
    if (grid && grid->FromReader && !Linker->Links.empty()) {
      const TobMDViewLink& link = *Linker->Links.front();
      Linker->AttachGrid(link.Master, main->Grid);
      if (ReportWrapper->DetailWrapper) Linker->AttachGrid(link.Detail, ReportWrapper->DetailWrapper->Grid);
    }
  } catch (const std::exception& e) {
    Alert(EAlertWarning(e.what()));
    Dialogs().MessageBox(Utf8ToWide(e.what()), u"Warning", mb::OK | mb::IconWarning);
    throw;
  }
}

void TCustomDoc::LayoutBeforeApply(TCustomLayoutParser&, TXmlDocument& model) {
  auto copyFirst = [&](const char16_t* name) -> std::unique_ptr<TXmlDocument> {
    TXmlNode root = model.DocumentElement();
    if (root.IsNull()) return nullptr;
    TXmlNode found = XmlNamesEqualIgnoreCase(root.Name(), name) ? root : FindFirstElement(root, name);
    if (found.IsNull()) return nullptr;
    auto doc = std::make_unique<TXmlDocument>();
    doc->Root().AppendCopy(found);
    return doc;
  };
  QueryPart = copyFirst(u"QUERY");
  PageLayoutPart = copyFirst(u"PAGELAYOUT");
}

void TCustomDoc::LayoutApply(TCustomLayoutParser&, TXmlDocument& model, const TLayoutApplyToWrapper& apply) {
  if (!ReportWrapper) return;
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  if (main) apply(*main, true);
  if (MasterDetail && ReportWrapper->DetailWrapper) apply(*ReportWrapper->DetailWrapper, false);
  if (!main || !main->Grid) return;
  TXmlNode root = model.DocumentElement();
  if (!root.IsNull()) {
    TXmlNode settings = XmlNamesEqualIgnoreCase(root.Name(), u"SETTINGS") ? root : FindFirstElement(root, u"SETTINGS");
    if (!settings.IsNull()) {
      TXmlNode selection = settings.FindChildElement(u"Selection");
      if (!selection.IsNull() && SelectionLoader) SelectionLoader(*main->Grid, selection);
    }
  }
  main->Grid->Modified = false;
}

void TCustomDoc::LayoutAfterApply(TCustomLayoutParser&) { Modified = false; }

void TCustomDoc::LoadLayout(const WideString& fileName, bool isTemporary, bool resetViews) {
  if (resetViews) ResetAllViews();
  if (!OnCreateLayoutParser) return;
  std::unique_ptr<TCustomLayoutParser> parser;
  OnCreateLayoutParser(*this, parser);
  if (!parser) return;
  parser->FileName = WideToUtf8(StripFileScheme(fileName));
  parser->DeleteFileAfter = isTemporary;
  parser->OnBeforeApply = [this](TCustomLayoutParser& sender, TXmlDocument& model) { LayoutBeforeApply(sender, model); };
  parser->OnApply = [this](TCustomLayoutParser& sender, TXmlDocument& model, const TLayoutApplyToWrapper& apply) {
    LayoutApply(sender, model, apply);
  };
  parser->OnAfterApply = [this](TCustomLayoutParser& sender) { LayoutAfterApply(sender); };
  ApplyLayoutFile(*parser);
}

bool TCustomDoc::SaveLayout(const WideString& fileName, const WideString& caption, bool asReport) {
  return LayoutWriter ? LayoutWriter(*this, fileName, caption, asReport) : false;
}

void TCustomDoc::SavePackageData(const WideString& dataFileName, const WideString& layoutFileName,
                                 const WideString& caption) {
  const TDataFileExporterClass cls = DataFileExporterClass();
  if (!cls) throw Exception("No data-file exporter is installed");
  if (ReportWrapper) {
    if (TobgWrapper* main = ReportWrapper->GetMainWrapper()) {
      auto exporter = cls();
      exporter->Export(*main, dataFileName);
    }
    if (MasterDetail && ReportWrapper->DetailWrapper) {
      auto exporter = cls();
      exporter->Export(*ReportWrapper->DetailWrapper, ExtractFilePath(dataFileName) + u"detail.dozo");
    }
  }
  if (!layoutFileName.empty()) SaveLayout(layoutFileName, caption, true);
}

void TCustomDoc::ExportDataFile(const WideString& fileName, const WideString& layoutName, bool fromCurrentWrapper) {
  if (!ReportWrapper) return;
  const TDataFileExporterClass cls = DataFileExporterClass();
  if (!cls) return;
  TobgWrapper* wrapper = fromCurrentWrapper ? ReportWrapper->CurrentWrapper : ReportWrapper->GetMainWrapper();
  if (!wrapper) return;
  auto exporter = cls();
  exporter->LayoutSource = ExtractFileName(layoutName);
  exporter->Export(*wrapper, fileName);
}

bool TCustomDoc::ExportToFile(TExportRequest& request) {
  if (request.Kind >= kExportKindCount) return false;
  if (!request.Filter) {
    if (request.FileName.empty()) {
      TFileChoice choice;
      choice.DefaultExt = ExportKindExtension(request.Kind).substr(1);
      choice.Filter = ExportKindFilter(request.Kind);
      choice.InitialDir = Frame().LastExportPath();
      choice.OverwritePrompt = true;
      choice.Title = W(ProductName()) + u" - " + DocText(u"Export");
      if (!Dialogs().SaveDialog(choice) || choice.FileName.empty()) return false;
      request.FileName = choice.FileName;
      Frame().SetLastExportPath(ExtractFilePath(request.FileName));
    }
    // A file the user chose stays untouched until an exporter replaces it.
    if (!ProbeCreateFile(WideToUtf8(request.FileName), false)) return false;
    PrepareExportTarget(request.Kind, request.FileName);
  }
  // Whether something was written is judged by the file: an existing one must change.
  struct stat before{};
  const bool existed = ::stat(WideToUtf8(request.FileName).c_str(), &before) == 0;
  Export(request.Kind, request.FileName, request.DataOnly, request.AllCells, request.Filter, request.PdfOption);
  AfterExport(request.Kind, request.FileName, request.Filter);
  struct stat after{};
  if (::stat(WideToUtf8(request.FileName).c_str(), &after) != 0 || !S_ISREG(after.st_mode)) return false;
  if (existed && !request.Filter && after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_size == before.st_size)
    return false;
  if (request.OpenAfter) Shell().OpenDocument(request.FileName);
  return true;
}

bool TCustomDoc::CreateChartData(WideString& fileName, bool allRows) {
  fileName = Utf8ToWide(GetTempFolder()) + u"~OBCHART.XML";
  DeleteFileQuietly(fileName);
  int32_t count = 0;
  {
    TMemoryDataSet table;
    table.TableName = "LocalTable";
    table.FilterCaseInsensitive = true;
    table.RecIdField = true;
    TobgWrapper* wrapper = nullptr;
    ReplicateFields2dxMem(table, wrapper);
    table.Open();
    if (wrapper) wrapper->FillMemoryTable(table, !allRows, count);
    table.SaveToFile(fileName);
    RegisterFrameTempFile(fileName);
  }
  if (count <= 1) {
    ShowDocMessage(u"You cannot create charts for grids with zero or one row.");
    return false;
  }
  return true;
}

TFont TCustomDoc::GetDefaultFont() const { return ReportWrapper ? ReportWrapper->GetDefaultFont() : TFont(); }

void TCustomDoc::SetDefaultFont(const TFont& font) {
  if (ReportWrapper) ReportWrapper->SetDefaultFont(font);
}

void TCustomDoc::ChooseDefaultFont() {
  TFontDialog dialog(Owner);
  dialog.Font().Assign(GetDefaultFont());
  if (!dialog.Execute()) return;
  const TFont chosen = dialog.Font();
  UndoList().Add(std::make_unique<TUndoDefaultFont>(this, GetDefaultFont(), chosen));
  UndoList().SuspendRecording(true);
  try {
    SetDefaultFont(chosen);
  } catch (...) {
    UndoList().SuspendRecording(false);
    throw;
  }
  UndoList().SuspendRecording(false);
  Modified = true;
}

void TCustomDoc::ChooseSearchColor() {
  TColorDialog dialog(Owner);
  dialog.Color = GetSearchColor();
  if (!dialog.Execute()) return;
  SetSearchColor(dialog.Color);
  Modified = true;
}

void TCustomDoc::EditColumns(TobgColumn* column) {
  if (!ReportWrapper) return;
  TobgWrapper* wrapper = ReportWrapper->GetActiveWrapper();
  if (!wrapper || !wrapper->Grid) return;
  if (Frame().TaskPaneEditsColumns(*wrapper)) return;
  if (ColumnsDialog && ColumnsDialog(*wrapper->Grid, column)) Modified = true;
}

bool TCustomDoc::CanExportDataOnly() const {
  return ReportWrapper && ReportWrapper->CurrentWrapper && ReportWrapper->CurrentWrapper->Grid &&
         !dynamic_cast<TobCustomCrossTabGrid*>(ReportWrapper->CurrentWrapper->Grid);
}

namespace {
bool AnyFilteredColumn(const TobgWrapper* wrapper) {
  if (!wrapper || !wrapper->Grid) return false;
  for (TobgVerticalBar* bar : wrapper->Grid->Cols) {
    auto* column = dynamic_cast<TobgColumn*>(bar);
    if (column && (column->IsFiltered() || column->IsLinkFilter)) return true;
  }
  return false;
}
}  // namespace

bool TCustomDoc::HasFilteredColumns() const {
  return ReportWrapper && AnyFilteredColumn(ReportWrapper->GetActiveWrapper());
}
bool TCustomDoc::MainHasFilteredColumns() const {
  return ReportWrapper && AnyFilteredColumn(ReportWrapper->GetMainWrapper());
}

// Drill-down views open through the report wrapper's grids.
bool TCustomDoc::AllowsDrillDown() const { return ReportWrapper != nullptr; }
TobgWrapper* TCustomDoc::MainGridWrapper() const { return ReportWrapper ? ReportWrapper->GetMainWrapper() : nullptr; }

void TCustomDoc::ResetAllViews() {
  if (ReportWrapper) ReportWrapper->ResetViews();
}

void TCustomDoc::ShowLayoutLink(TobgRow* row) {
  if (!HasLinkField || !ReportWrapper || !row || !ReportWrapper->TileBrowser) return;
  TobgWrapper* main = ReportWrapper->GetMainWrapper();
  if (!main || !main->Grid) return;
  for (TobgVerticalBar* bar : main->Grid->Cols) {
    auto* column = dynamic_cast<TobgColumn*>(bar);
    if (!column || column->FieldName.empty()) continue;
    auto* dataRow = dynamic_cast<TobgDataRow*>(row);
    if (!dataRow) return;
    WideString text;
    column->GetRecordText(dataRow->RecordNo, text);
    if (IsTileAddress(text)) ReportWrapper->TileBrowser->Navigate(text);
    return;
  }
}

void TManifestData::SaveToFile(const WideString& file) const {
  std::unique_ptr<TXmlDocument> model = CreateXmlModel(true);
  TXmlNode root = model->CreateDocumentElement(u"MANIFEST");
  root.SetAttribute(u"version", u"");
  TXmlNode meta = root.AppendElement(u"MDATA").AppendElement(u"META");
  const std::pair<const char16_t*, WideString> elements[] = {
      {u"Author", u""},
      {u"AuthorWorkgroup", u""},
      {u"AuthorOrg", u""},
      {u"Generator", u"Pirrith"},
      {u"Transformer", u"Yorvale"},
      {u"PublishDate", u""},
      {u"YorvaleURN", u"A74947C8-F684-9099-F4FE-45F864653E52"},
      {u"YorvaleProxyURL", u""},
      {u"ReportType", u"grid"},
      {u"X-Mor-User", AnsiToWide(User)},
      // A package is a file anyone may copy: a password never goes into it.
      {u"X-Mor-Pass", u""},
      {u"X-Mor-Cat", AnsiToWide(Category)},
      {u"X-Mor-Virtual", AnsiToWide(VirtualFolder)},
      {u"X-Mor-Abstract", u"false"},
  };
  for (const auto& [name, value] : elements) {
    TXmlNode e = meta.AppendElement(u"ELEM");
    e.SetAttribute(u"NAME", name);
    e.SetAttribute(u"VALUE", value);
  }
  model->SaveToFile(WideToUtf8(file));
}

void TCustomDoc::SetManifestValue(const WideString& text) {
  if (Manifest) Manifest->SetValue(text);
}

void TCustomDoc::ShowLoadError(const std::exception& error) {
  const auto* ours = dynamic_cast<const Exception*>(&error);
  if (dynamic_cast<const EAbort*>(&error) ||
      dynamic_cast<const EUserCanceled*>(&error))
    throw Exception(ours ? ours->Message() : Utf8ToWide(error.what()));
  const WideString message = ours ? ours->Message() : Utf8ToWide(error.what());
  Dialogs().MessageBox(DocText(u"Load failed. Error was:") + u" " + message, W(ProductName()), mb::OK | mb::IconError);
}

bool IsTileAddress(const WideString& text) {
  const WideString t = Trim(text);
  return StartsNoCase(t, u"http://") || StartsNoCase(t, u"https://") || StartsNoCase(t, u"file://") ||
         UpperCase(t) == u"ABOUT:BLANK";
}

std::function<bool(TobCustomDBGrid&, TobgColumn*)> TCustomDoc::ColumnsDialog;
std::function<void(TobCustomDBGrid&, TXmlNode)> TCustomDoc::SelectionLoader;

// ---- undo -----------------------------------------------------------------------------------------------

TUndoDefaultFont::TUndoDefaultFont(TCustomDoc* doc, const TFont& oldFont, const TFont& newFont)
    : TUndoDocOperation(doc), OldFont(oldFont), NewFont(newFont) {
  SetCaption(TranslateText("TCustomDoc", u"Default Font"));
}
void TUndoDefaultFont::Undo() { Doc->SetDefaultFont(OldFont); }
void TUndoDefaultFont::Redo() { Doc->SetDefaultFont(NewFont); }

}  // namespace dozo

// ---- TobReportWrapper ------------------------------------------------------------------------------------

namespace dozo {
namespace {

using frame::TobViewInfo;

// The rows a wrapper's grid holds (its data rows; a dataset's records before they are rows).
int64_t GridRowCount(const TobgWrapper& wrapper) {
  if (wrapper.Grid && wrapper.Grid->DataRows) return wrapper.Grid->DataRows->Count();
  return wrapper.GetRecordCount();
}

// Raises the guarded suspension of undo recording for one scope.
struct TSuspendUndo {
  TSuspendUndo() { UndoList().SuspendRecording(true); }
  ~TSuspendUndo() { UndoList().SuspendRecording(false); }
  TSuspendUndo(const TSuspendUndo&) = delete;
  TSuspendUndo& operator=(const TSuspendUndo&) = delete;
};

}  // namespace

TobReportWrapper::TobReportWrapper(TComponent* owner, TCustomDoc* doc)
    : TemplateToPrinter(DefaultTemplateToPrinter),
      TemplateFromPrinter(DefaultTemplateFromPrinter),
      TemplateTitle(DefaultTemplateTitle),
      doc_(doc),
      owner_(owner) {
  SheetClass = [](TqelCustomPageControl* pc) -> TobTabSheet* { return CreateTabSheet<TGridTabSheet>(pc); };
  pageControl_ = PageControlClass ? PageControlClass(owner) : new TobPageControl(owner);
  // The pages' view nodes are the process-wide view list.
  pageControl_->ViewNodes = &frame::ViewInfoNodes();
  if (TWinControl* host = doc_ ? doc_->Frame().HostControl() : nullptr) pageControl_->SetParent(host);
  SetFramePageControl(pageControl_);
  MainSheet = SheetClass(pageControl_);
  TilePosition = 4;
  TileType = u"HTML";
  TobViewInfo::ClearViews();
  pageControl_->OnChange = [this](TObject* sender) { PageChanged(sender); };
  pageControl_->SetActivePage(MainSheet);
  TobViewInfo::Root().Sheet = MainSheet;
  LastSearch.clear();
  MainSheet->SetDrillDownHandler([this](TobDBGrid& sender, TobDBGrid*& grid, TobNewViewRequest& request) {
    OpenDrillDownView(sender, grid, request);
  });
  if (MainSheet->MainWrapper && doc_) doc_->Frame().WireGridEvents(*MainSheet->MainWrapper);
  CurrentWrapper = MainSheet->MainWrapper;
  if (CurrentWrapper)
    CurrentWrapper->OnLinkClick = [this](WideString& text, int32_t, bool& handled) { ShowTileURL(text, 8, handled); };
  DetailWrapper = nullptr;
  if (CurrentWrapper) MainSheet->SetActiveGrid(CurrentWrapper->Grid);
}

TobReportWrapper::~TobReportWrapper() {
  GridPreview.reset();
  ChartPreviewer.reset();
  TileBrowser.reset();
  for (TobViewInfo* node = &TobViewInfo::Root(); node; node = node->Next) node->Sheet = nullptr;
  if (FramePageControl() == pageControl_) SetFramePageControl(nullptr);
  delete pageControl_;
  pageControl_ = nullptr;
}

TobTabSheet* TobReportWrapper::ActiveSheet() const {
  return pageControl_ ? dynamic_cast<TobTabSheet*>(pageControl_->ActivePage()) : nullptr;
}

TobTabSheet* TobReportWrapper::SheetOfGrid(const TobCustomDBGrid* grid) const {
  if (!pageControl_ || !grid) return nullptr;
  for (int i = 0; i < pageControl_->PageCount(); ++i)
    if (auto* sheet = dynamic_cast<TobTabSheet*>(pageControl_->Pages(i)))
      for (TobgWrapper* w : sheet->Wrappers)
        if (w->Grid == grid) return sheet;
  return nullptr;
}

TobgWrapper* TobReportWrapper::GetActiveWrapper() const {
  if (DetailWrapper && pageControl_ && pageControl_->ActivePage() == MainSheet && MainSheet &&
      MainSheet->ActiveGrid == DetailWrapper->Grid)
    return DetailWrapper;
  return CurrentWrapper;
}

TobgWrapper* TobReportWrapper::GetMainWrapper() const {
  return MainSheet && MainSheet->Wrappers.Count() > 0 ? MainSheet->Wrappers.Items(0) : nullptr;
}

void TobReportWrapper::PageChanged(TObject*) {
  if (!pageControl_ || !pageControl_->ActivePage()) return;
  auto* sheet = dynamic_cast<TobTabSheet*>(pageControl_->ActivePage());
  if (!DetailWrapper || pageControl_->ActivePageIndex() != 0) {
    if (sheet) CurrentWrapper = sheet->MainWrapper;
  } else {
    CurrentWrapper = GetMainWrapper();
  }
  // The grids take the frame's state: marking them modified behind the frame's back would keep
  // the next edit of a grid from being reported, and the frame would not ask before losing it.
  if (doc_) doc_->Frame().SetGridSheetsModified(doc_->Frame().FrameModified());
}

void TobReportWrapper::ShowViews() {
  auto finish = [this] {
    if (!pageControl_) return;
    pageControl_->Refresh();
    if (IChartSheet* chart = ActiveChartSheet()) chart->RedrawChart();
  };
  try {
    pageControl_->SetVisible(true);  // the page control shows the sheet in front with it
    TobCustomDBGrid* grid = CurrentWrapper ? CurrentWrapper->Grid : nullptr;
    if (grid) {
      MainSheet->SetActiveGrid(grid);
      grid->Modified = false;
      grid->SelectionChanged();
      if (grid->SizingMode == smNone) {
        const int64_t limit = doc_ ? doc_->Frame().InitResizeCountRec() : 150000;
        if (DetailWrapper && DetailWrapper->Grid) {
          const int64_t rows = GridRowCount(*CurrentWrapper) + GridRowCount(*DetailWrapper);
          if (rows <= limit) {
            for (TobgWrapper* w : {CurrentWrapper, DetailWrapper})
              if (!w->LayoutColumnsRead) w->Grid->ApplySizeCommand(smBestFitColumn);
          }
        } else if (GridRowCount(*CurrentWrapper) <= limit && !CurrentWrapper->LayoutColumnsRead) {
          grid->ApplySizeCommand(smBestFitColumn);
        }
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TobReportWrapper::ResetViews() {
  if (pageControl_) pageControl_->FreePagesFrom(1);
  // With the main page's tab hidden, freeing the last shown view left no page active and the
  // current wrapper on the freed view (a later ShowViews used it).
  if (pageControl_ && MainSheet && pageControl_->ActivePage() != MainSheet) pageControl_->SetActivePage(MainSheet);
  if (pageControl_ && MainSheet && pageControl_->ActivePage() != MainSheet) CurrentWrapper = GetMainWrapper();
  TobViewInfo::ClearViews();
  TobViewInfo::Root().Sheet = MainSheet;
  for (TobgWrapper* w : {GetMainWrapper(), DetailWrapper})
    if (w && w->Grid) w->ResetLayout();
}

void TobReportWrapper::OpenDrillDownView(TobDBGrid& sender, TobDBGrid*& grid, TobNewViewRequest& request) {
  grid = nullptr;
  // The view's parent is the page whose grid asked, whichever page is in front.
  TobTabSheet* parentSheet = SheetOfGrid(&sender);
  if (!parentSheet) parentSheet = ActiveSheet();
  if (!parentSheet) parentSheet = MainSheet;
  TobViewInfo* parent = TobViewInfo::FindSheet(parentSheet);
  if (!parent) parent = &TobViewInfo::Root();
  TobViewInfo* node = TobViewInfo::AddView(*parent);
  TobgWrapper* mainWrapper = parentSheet->MainWrapper;
  if (mainWrapper && mainWrapper->Grid) {
    node->Expansion = mainWrapper->Grid->GetExpansionState();
    node->SetGroupNames(mainWrapper->GroupColumnNames());
    node->SetHiddenColumns(mainWrapper->HiddenColumnNames());
  }
  if (parent->PageSetup) node->PageSetup = parent->PageSetup->Clone();
  node->StartLevel = request.Level;
  node->ExpandLevel = request.ExpandLevel;
  TobTabSheet* sheet = nullptr;
  TqelTabSheet* activeBefore = pageControl_->ActivePage();
  {
    TSuspendUndo suspend;
    sheet = SheetClass(pageControl_);
    TXmlNode parentElement = node->NewParentModel();
    if (mainWrapper) {
      mainWrapper->SaveXMLLayout(parentElement);
      node->ParentSummaries = mainWrapper->SaveXMLParentSummaries(parentElement);
    }
    node->Sheet = sheet;
    sheet->SetDrillDownHandler([this](TobDBGrid& s, TobDBGrid*& g, TobNewViewRequest& r) { OpenDrillDownView(s, g, r); });
    grid = sheet->MainWrapper ? sheet->MainWrapper->DBGrid() : nullptr;
    if (grid) {
      // A drill-down starts from the plain look: default row colours and fonts, best widths.
      grid->SetColorForKinds(kDrillDownColorKinds, grid->Color());
      grid->ResetFontForKinds(kDrillDownFontKinds, false);
      grid->SetSizingMode(smBestFitColumn);
    }
    if (sheet->MainWrapper && doc_) doc_->Frame().WireGridEvents(*sheet->MainWrapper);
  }
  if (request.Mode == 1) {
    // Hiding the new sheet's tab must not move the page control away from the page it showed.
    if (pageControl_->ActivePage() != activeBefore) pageControl_->SetActivePage(activeBefore);
  } else {
    sheet->SetTabVisible(true);
    sheet->SetVisible(true);
    pageControl_->SetActivePage(sheet);
    ++gDrillDownCounter;
    const WideString name = ::dozo::DocumentTitle(doc_ ? doc_->Frame().DocumentURL() : WideString());
    const WideString caption = name + u"-View" + Utf8ToWide(std::to_string(gDrillDownCounter));
    sheet->SetTabCaption(caption);
    node->Caption = caption;
  }
  if (!request.AllRecords) {
    if (auto* gridSheet = dynamic_cast<TCustomGridTabSheet*>(sheet); gridSheet && mainWrapper)
      gridSheet->CopyParentFilters(*mainWrapper);
  }
}

TFont TobReportWrapper::GetDefaultFont() const {
  TobgWrapper* main = GetMainWrapper();
  return main && main->Grid ? main->Grid->Font() : TFont();
}

void TobReportWrapper::SetDefaultFont(const TFont& font) {
  if (TobgWrapper* main = GetMainWrapper()) main->SetDefaultFont(font);
  if (DetailWrapper) DetailWrapper->SetDefaultFont(font);
}

void TobReportWrapper::ReapplyDefaultFont() { SetDefaultFont(GetDefaultFont()); }

void TobReportWrapper::SetFontName(const WideString& name) {
  if (name.empty()) return;
  TFont font = GetDefaultFont();
  font.SetName(name);
  SetDefaultFont(font);
}

void TobReportWrapper::SetTileType(const WideString& text) {
  TileType = text;
  if (UpperCase(text) == u"HTML") CreateHTMLTile();
}

void TobReportWrapper::CreateHTMLTile() {
  if (TileBrowser) return;
  TobgWrapper* main = GetMainWrapper();
  if (!main) return;
  TPanel* panel = TobTabSheet::PanelOf(main->Grid);
  TileSplitter = new TSplitter(MainSheet);
  TileSplitter->SetParent(panel ? static_cast<TWinControl*>(panel) : MainSheet);
  TileSplitter->SetVisible(false);
  TileBrowser = CreateWebBrowser(main);
  TileBrowser->SetParent(nullptr);
  TileBrowser->SetVisible(false);
  TileBrowser->SetRegisterAsDropTarget(false);
  TileBrowser->OnDownloadBegin = [this] {
    if (doc_) doc_->Frame().SetBusy(true);
  };
  TileBrowser->OnDownloadComplete = [this] {
    if (doc_) doc_->Frame().SetBusy(false);
  };
}

void TobReportWrapper::ShowTileURL(const WideString& url, int32_t kind, bool& handled) {
  if (kind != 8 || !TileBrowser) return;
  TobgWrapper* main = GetMainWrapper();
  TobCustomDBGrid* grid = main ? main->Grid : nullptr;
  if (!grid) return;
  TWinControl* gridParent = grid->Parent();
  if (!TileBrowser->Parent()) {
    TileBrowser->SetParent(gridParent);
    switch (TilePosition) {
      case 1: grid->SetAlign(alBottom); break;
      case 2: grid->SetAlign(alTop); break;
      case 3: grid->SetAlign(alRight); break;
      case 4: grid->SetAlign(alLeft); break;
      default: break;
    }
    TileSplitter->SetAlign(grid->Align());
    if (TilePosition == 4) SetLeftEdge(*TileSplitter, grid->Width());
    TileBrowser->SetAlign(alClient);
    if (gridParent) grid->SetWidth(gridParent->Width() / 3);
    TileSplitter->Control = grid;
    SetLeftEdge(*TileSplitter, grid->Width());
    TileBrowser->SetVisible(true);
    TileSplitter->SetVisible(true);
  }
  if (handled) {
    if (doc_) doc_->Frame().SetHTMLViewClosing(true);
    // Only web and file addresses reach the tile; any other cell text is ignored.
    if (IsTileAddress(url)) TileBrowser->Navigate(Trim(url));
  } else {
    TileBrowser->SetParent(nullptr);
    TileBrowser->SetVisible(false);
    TileSplitter->SetVisible(false);
    grid->SetAlign(alClient);
  }
  handled = false;
}

bool TobReportWrapper::FindNext(const WideString& text) {
  TobgWrapper* w = GetActiveWrapper();
  TobCustomDBGrid* grid = w ? w->Grid : nullptr;
  if (!grid) return false;
  if (grid->ShowMatchingOnly) grid->SetShowMatchingRecordsOnly(false);
  if (text.empty()) return false;
  bool found;
  if (text != LastSearch) {
    found = grid->SearchText(u"*" + text + u"*", false, nullptr);
    LastSearch = text;
  } else {
    found = grid->FindNextHit();
  }
  if (!found) ShowDocMessage(u"No matching document found");
  return found;
}

bool TobReportWrapper::FindFromSearchBox(const WideString& text) {
  TobgWrapper* w = GetActiveWrapper();
  TobCustomDBGrid* grid = w ? w->Grid : nullptr;
  if (!grid || text.empty()) return false;
  const bool found = grid->SearchText(u"*" + text + u"*", false, nullptr);
  if (found)
    LastSearch = text;
  else
    ShowDocMessage(u"No matching document found");
  return found;
}

void TobReportWrapper::ToggleMatchingOnly() {
  TobgWrapper* w = GetActiveWrapper();
  if (w && w->Grid) w->Grid->SetShowMatchingRecordsOnly(!w->Grid->ShowMatchingOnly);
}

// ---- printing ------------------------------------------------------------------------------------------

IChartSheet* TobReportWrapper::ActiveChartSheet() const {
  return pageControl_ ? dynamic_cast<IChartSheet*>(pageControl_->ActivePage()) : nullptr;
}

bool TobReportWrapper::PrepareGridPrinter() {
  TobgWrapper* w = GetActiveWrapper();
  if (!w || !w->Grid) return false;
  try {
    if (!GridPreview) {
      const TGridPrinterClass cls = GridPrinterClass();
      if (!cls) throw EPrinter("No printer engine is installed");
      GridPreview = cls();
      if (doc_) GridPreview->SetVersionText(doc_->Frame().VersionText());
    }
    GridPreview->SetGrid(w->Grid);
    TobTabSheet* sheet = ActiveSheet();
    if (TemplateTitle) GridPreview->SetTitle(TemplateTitle(sheet));
    if (TemplateToPrinter) TemplateToPrinter(sheet, *GridPreview);
    GridPreview->SetHeaderFooterOptions(7);
    if (doc_) GridPreview->SetDocumentName(doc_->Frame().DocumentTitle());
    return true;
  } catch (const EPrinter& e) {
    Dialogs().MessageBox(e.Message(), u"Printer error", mb::OK | mb::IconError);
    FreeGridPrinter();
    return false;
  }
}

namespace {
// A printer error shows its message; the engine goes after each use.
template <class F>
void GuardPrint(TobReportWrapper& wrapper, F&& body) {
  try {
    body();
  } catch (const EPrinter& e) {
    Dialogs().MessageBox(e.Message(), u"Printer error", mb::OK | mb::IconError);
  }
  wrapper.GridPreview.reset();
}
}  // namespace

void TobReportWrapper::PreviewChart() {
  IChartSheet* chart = ActiveChartSheet();
  if (!chart) return;
  ChartPreviewer = CreateChartPreviewer();
  ChartPreviewer->SetChart(chart->Chart());
  WideString title = chart->ChartTitle();
  while (!title.empty() && (title.back() == u'\r' || title.back() == u'\n')) title.pop_back();
  ChartPreviewer->SetTitle(title.empty() ? WideString(u"Kelvra Chart \u2013 Print Preview") : title);
  try {
    ChartPreviewer->Show();
  } catch (...) {
    ChartPreviewer.reset();
    throw;
  }
  ChartPreviewer.reset();
}

void TobReportWrapper::Print() {
  if (IChartSheet* chart = ActiveChartSheet()) {
    if (chart->IsFlashChartSheet()) return chart->PrintFlash();
    if (chart->IsChartSheet() || chart->HasDatabaseChart()) return PreviewChart();
  }
  if (!PrepareGridPrinter()) return;
  GuardPrint(*this, [&] { GridPreview->Print(true); });
}

void TobReportWrapper::SilentPrint() {
  if (IChartSheet* chart = ActiveChartSheet(); chart && (chart->IsDockChartSheet() || chart->HasDatabaseChart()))
    return PreviewChart();
  if (!PrepareGridPrinter()) return;
  GuardPrint(*this, [&] { GridPreview->Print(false); });
}

void TobReportWrapper::PrintCurrentView() {
  if (IChartSheet* chart = ActiveChartSheet(); chart && chart->IsDockChartSheet()) return PreviewChart();
  if (!PrepareGridPrinter()) return;
  GuardPrint(*this, [&] { GridPreview->Print(true); });
}

void TobReportWrapper::PageSetup() {
  if (IChartSheet* chart = ActiveChartSheet(); chart && (chart->IsChartSheet() || chart->HasDatabaseChart())) {
    PrinterList().SetupDialog();
    return;
  }
  if (!PrepareGridPrinter()) return;
  GuardPrint(*this, [&] {
    GridPreview->PageSetup(1);
    if (TemplateFromPrinter) TemplateFromPrinter(ActiveSheet(), *GridPreview);
  });
}

void TobReportWrapper::PrintPreview() {
  if (IChartSheet* chart = ActiveChartSheet()) {
    if (chart->IsFlashChartSheet()) return PrinterList().Beep();
    if (chart->IsChartSheet() || chart->HasDatabaseChart()) return PreviewChart();
  }
  if (!PrepareGridPrinter()) return;
  GuardPrint(*this, [&] {
    GridPreview->Preview(owner_);
    if (TemplateFromPrinter) TemplateFromPrinter(ActiveSheet(), *GridPreview);
  });
}

void TobReportWrapper::ApplyPrintSettings(const WideString& commaText) {
  TStringList list;
  list.SetCommaText(WideToAnsi(commaText));
  std::vector<WideString> entries;
  for (int i = 0; i < list.Count(); ++i) entries.push_back(AnsiToWide(list.Strings(i)));
  if (entries.empty()) return;
  IPrinterList& printers = PrinterList();
  const WideString wanted = UpperCase(entries[0]);
  const std::vector<WideString> names = printers.Printers();
  for (size_t i = 0; i < names.size(); ++i) {
    if (UpperCase(names[i]).find(wanted) != WideString::npos) {
      try {
        printers.SetPrinterIndex(static_cast<int>(i));
      } catch (const std::exception&) {
      }
      break;
    }
  }
  if (!GridPreview) return;
  for (size_t i = 1; i < entries.size(); ++i) {
    try {
      const WideString& e = entries[i];
      if (i == 1) {
        GridPreview->SetPortrait(UpperCase(e).find(u"PORT") != WideString::npos);
      } else if (i == 3) {
        GridPreview->SetCopies(StrToInt(e));
      } else if (i >= 4 && i <= 9) {
        GridPreview->SetMargin(static_cast<int>(i - 4), StrToFloat(e));
      }
    } catch (const std::exception&) {
      // One bad entry leaves the others applied.
    }
  }
}

}  // namespace dozo
