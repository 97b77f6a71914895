#pragma once
// The document base: every document the analysis frame opens derives from TCustomDoc. A document
// owns what the frame shows of it (the report wrapper with its sheets, the master-detail linker,
// the parts of the last applied layout, its temporary files) and answers the window's commands
// (export, print, search, layouts, default font). TobReportWrapper is the view manager of a grid
// document: the shared page control, the main grid sheet, drill-down views, the HTML tile and
// printing. The export kinds 0-12 live here too: one table for the export dialog, the frame
// and the documents.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AUNDO.h"
#include "AVLTree.h"
#include "DbMemDataSet.h"
#include "GuiFont.h"
#include "KelvraImpl.h"
#include "OB_LayoutParser.h"
#include "OB_TabSheet.h"
#include "OB_Wrapper.h"
#include "RtlClasses.h"
#include "RtlStrings.h"
#include "UiExtCtrls.h"
#include "UiChartPreviewer.h"
#include "UiPrinterList.h"
#include "UiWebBrowser.h"
#include "XmlDom.h"
#include "qelPageControl.h"
#include "obPageControl.h"
#include "obViewInfo.h"

namespace dozo {

class TCustomDoc;
class TobReportWrapper;
class TobMDViewLinker;
class TZipArchive;

// ---- export kinds ---------------------------------------------------------------------------------

inline constexpr int kExportKindCount = 13;
// 6 is the data file (".dozo"); 9-12 have no exporter here (images, document link).
enum TExportKind : uint8_t {
  ekHTM = 0, ekHTML = 1, ekXML = 2, ekXLS = 3, ekText = 4, ekPDF = 5, ekDOZO = 6, ekCSV = 7, ekRTF = 8,
  ekBMP = 9, ekJPG = 10, ekTIFF = 11, ekDocLink = 12
};
struct TExportKindInfo {
  const char16_t* Name;
  const char16_t* Extension;  // with the dot
  const char16_t* Filter;     // the save dialog's filter text
};
// Kinds outside 0..12 raise ERangeError.
const TExportKindInfo& ExportKindInfo(int kind);
WideString ExportKindName(int kind);
WideString ExportKindExtension(int kind);
WideString ExportKindFilter(int kind);

// The exporter classes by kind: filled by the export library's start-up (tests register
// recording exporters). An empty class means "no exporter": nothing is written.
void SetGridExporterClass(int kind, TobExportClass exportClass);
void SetDataExporterClass(int kind, TobExportClass exportClass);
TobExportClass GridExporterClass(int kind);
TobExportClass DataExporterClass(int kind);
// Forgets every registered class (tests).
void ClearExporterClasses();

// The data-file exporter (kind 6, report packages): writes a wrapper's grid as a ".dozo" file.
class IDataFileExporter {
 public:
  virtual ~IDataFileExporter() = default;
  // The layout-source name the file carries (a file name without folder).
  WideString LayoutSource;
  // Raises when the file cannot be written.
  virtual void Export(TobgWrapper& wrapper, const WideString& fileName) = 0;
};
using TDataFileExporterClass = std::function<std::unique_ptr<IDataFileExporter>()>;
void SetDataFileExporterClass(TDataFileExporterClass exporterClass);
TDataFileExporterClass DataFileExporterClass();

// A report engine's export filter (report documents only); grid documents never see one.
class IReportExportFilter {
 public:
  virtual ~IReportExportFilter() = default;
};

// One export request. The arguments came in different orders from different callers; named
// members keep them apart.
struct TExportRequest {
  uint8_t Kind = 0;
  // Empty: the save dialog asks; afterwards the target.
  WideString FileName;
  bool OpenAfter = false;
  bool DataOnly = false;
  bool AllCells = false;
  IReportExportFilter* Filter = nullptr;
  // The PDF grid exporter's option (the export dialog's embedded-fonts choice).
  int32_t PdfOption = 0;
};

// ---- what documents ask of the frame ----------------------------------------------------------------

// The frame's side of a document, so that documents run without a whole frame. Every operation
// has a harmless default; the analysis frame answers with its own state.
class IDocumentFrame {
 public:
  virtual ~IDocumentFrame() = default;
  // Where the page control and dialogs go; nullptr headless.
  virtual TWinControl* HostControl() { return nullptr; }
  virtual void ShowProgress(int /*percent*/) {}
  virtual void ShowStatusText(const WideString& /*text*/) {}
  // Connects a wrapper's grid notifications (selection, focus, undo, menus) to the frame.
  virtual void WireGridEvents(TobgWrapper& /*wrapper*/) {}
  // The document URL as the frame opened it and the title it shows for it.
  virtual WideString DocumentURL() const { return {}; }
  virtual WideString DocumentTitle() const;
  // 0 plain, 1 data file, 2 inside a report package.
  virtual int FileSystemMode() const { return 0; }
  // The local file of a name the document refers to (downloaded when needed), empty when none.
  virtual WideString ResolveLinkedFile(const WideString& name) { return name; }
  virtual void SetBusy(bool /*on*/) {}
  // Every grid sheet's main grid marked modified.
  virtual void SetGridSheetsModified(bool /*value*/) {}
  // The frame's own modified state. A grid already marked modified reports no further change, so
  // the grids' marks follow this state rather than run ahead of it.
  virtual bool FrameModified() { return false; }
  // The main grid's HTML-view menu item shows the closing command (or the opening one).
  virtual void SetHTMLViewClosing(bool /*closing*/) {}
  // Rows up to which the initial column sizing runs ("InitResizeCountRec").
  virtual int32_t InitResizeCountRec() const { return 150000; }
  // The folder the export save dialog starts in; the dialog's choice is handed back.
  virtual WideString LastExportPath() const { return {}; }
  virtual void SetLastExportPath(const WideString& /*folder*/) {}
  // The task pane is the active editing surface: it shows the grid's column pane.
  virtual bool TaskPaneEditsColumns(TobgWrapper& /*wrapper*/) { return false; }
  // The program's version text the grid printer prints.
  virtual WideString VersionText() const { return {}; }
  // The frame's commands follow the document's state again (a preview changed its page).
  virtual void RefreshCommands() {}
  // The preview's second notification (the frame's preview handler).
  virtual void PreviewNotify() {}
  // The frame is being closed: a load still running gives up.
  virtual bool Closing() const { return false; }
};
// The frame of documents made without one: every default.
IDocumentFrame& NoDocumentFrame();

class TCommonFrame;
// The analysis frame's answers: its pending document URL, file-system mode, downloads, busy
// indicator, row limit, version text, grid wiring and view pages. The HTML-view command goes to
// the handler below until the action module installs its own.
class TCommonFrameDocuments : public IDocumentFrame {
 public:
  explicit TCommonFrameDocuments(TCommonFrame& frame) : frame_(frame) {}
  TWinControl* HostControl() override { return Host; }
  // The frame's own grid wiring.
  void WireGridEvents(TobgWrapper& wrapper) override;
  WideString DocumentURL() const override;
  int FileSystemMode() const override;
  WideString ResolveLinkedFile(const WideString& name) override;
  void SetBusy(bool on) override;
  // The grids of the frame's view pages.
  void SetGridSheetsModified(bool value) override;
  bool FrameModified() override;
  void SetHTMLViewClosing(bool closing) override {
    if (OnHTMLViewClosing) OnHTMLViewClosing(closing);
  }
  int32_t InitResizeCountRec() const override;
  WideString LastExportPath() const override;
  void SetLastExportPath(const WideString& folder) override;
  WideString VersionText() const override;

  TWinControl* Host = nullptr;
  std::function<void(bool)> OnHTMLViewClosing;

 private:
  TCommonFrame& frame_;
};

// ---- outside parts reached through interfaces ----------------------------------------------------

// The publish manifest of a document: what a report package says of itself ("manifest.mf").
class TManifestData {
 public:
  // The publishing server's fields; empty until a publishing road sets them.
  AnsiString Category, User, VirtualFolder;
  // The texts handed to the document, in order; not written.
  std::vector<WideString> Values;
  void SetValue(const WideString& text) { Values.push_back(text); }
  // "MANIFEST" / "MDATA" / "META" with its fourteen "ELEM" elements (NAME, VALUE), UTF-8 with a
  // byte-order mark, replacing file. No password is ever written: its element stays empty.
  // Raises when the file cannot be written.
  void SaveToFile(const WideString& file) const;
};

// What the grid printer engine offers the documents (the printer library fills it).
class IGridPrinter {
 public:
  virtual ~IGridPrinter() = default;
  virtual void SetVersionText(const WideString&) {}
  virtual void SetGrid(TobCustomDBGrid* grid) = 0;
  virtual void SetTitle(const WideString&) {}
  virtual void SetHeaderFooterOptions(uint32_t) {}
  virtual void SetDocumentName(const WideString&) {}
  // Raise EPrinter on a printer error.
  virtual void Print(bool withDialogs) = 0;
  virtual void PageSetup(int firstPage) = 0;
  virtual void Preview(TComponent* frame) = 0;
  virtual void SetPortrait(bool portrait) = 0;
  virtual void SetCopies(int copies) = 0;
  // Left, top, right, bottom, header, footer: the engine's six margin setters in slot order.
  virtual void SetMargin(int slot, double value) = 0;
};
using TGridPrinterClass = std::function<std::unique_ptr<IGridPrinter>()>;
void SetGridPrinterClass(TGridPrinterClass printerClass);
TGridPrinterClass GridPrinterClass();

// A sheet that shows a chart (the chart library's sheets implement it); the report wrapper asks
// the active page.
class IChartSheet {
 public:
  virtual ~IChartSheet() = default;
  virtual bool IsChartSheet() const { return false; }
  virtual bool IsDockChartSheet() const { return false; }
  // A tiled sheet whose current chart is a database chart.
  virtual bool HasDatabaseChart() const { return false; }
  virtual bool IsFlashChartSheet() const { return false; }
  // The chart the previewer shows (opaque to the documents).
  virtual void* Chart() { return nullptr; }
  virtual WideString ChartTitle() const { return {}; }
  virtual void PrintFlash() {}
  virtual void RedrawChart() {}
  // What the chart commands change: a Flash chart's model and titles, the filtered flag (a
  // refresh drops the parent filters and writes the data again).
  virtual bool HasChartModel() const { return true; }
  virtual void DropParentFilters() {}
  virtual bool Filtered() const { return false; }
  virtual void SetFiltered(bool) {}
  virtual void ReloadChartData() {}
  virtual bool TitleFixed() const { return false; }
  virtual void SetChartTitle(const WideString&) {}
  // Chart properties: the caption and the first two titles, the custom-titles flag, the rebuild.
  virtual bool TitlesEmpty() const { return true; }
  virtual void SetCustomTitles(bool) {}
  virtual void RebuildChart() {}
};

// ---- the document base --------------------------------------------------------------------------------

using TDocNotifyEvent = std::function<void(TCustomDoc& sender)>;
using TCreateLayoutParserEvent = std::function<void(TCustomDoc& sender, std::unique_ptr<TCustomLayoutParser>& parser)>;
// The virtual constructor: owner, type code, frame services.
using TCustomDocClass = std::function<std::unique_ptr<TCustomDoc>(TComponent* owner, uint8_t docType, IDocumentFrame* frame)>;

class TCustomDoc : public IobViewDocument {
 public:
  // Fields cleared, Manifest created, no wrapper. Use CreateDocument so that Initialize runs.
  TCustomDoc(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  virtual ~TCustomDoc();
  TCustomDoc(const TCustomDoc&) = delete;
  TCustomDoc& operator=(const TCustomDoc&) = delete;
  // Runs Initialize; CreateDocument calls it right after the constructor.
  void AfterConstruction();

  // ---- fields, in declaration order ----------------------------------------------------------------
  uint8_t DocType = 0;
  TComponent* Owner = nullptr;
  std::unique_ptr<TobMDViewLinker> Linker;
  std::unique_ptr<TManifestData> Manifest;
  bool MasterDetail = false;
  bool LayoutFailed = false;
  bool Modified = false;
  int32_t RowCount = 0;
  bool IsADO = false;
  bool IsDatabaseTable = false;
  TDocNotifyEvent OnLoaded;
  bool ExportPDFOnLoad = false, ExportXMLOnLoad = false, ExportHTMLOnLoad = false, ExportXLSOnLoad = false,
       ExportTXTOnLoad = false;
  bool Cancel = false;
  bool HasLinkField = false;
  WideString AddInName;
  WideString LayoutFileName;
  std::unique_ptr<TXmlDocument> QueryPart, PageLayoutPart;
  TCreateLayoutParserEvent OnCreateLayoutParser;
  std::unique_ptr<TobReportWrapper> ReportWrapper;
  std::vector<WideString> LinkedFiles;
  bool HasLargeInt = false;

  // The frame's services (never null).
  IDocumentFrame& Frame() const { return *frame_; }

  // ---- virtual operations, in slot order ---------------------------------------------------------------
  virtual void AfterExport(uint8_t kind, WideString& fileName, IReportExportFilter* filter);
  // Kinds 0 and 1: every existing linked local file copied beside the target.
  virtual void PrepareExportTarget(uint8_t kind, const WideString& fileName);
  virtual void ApplyLayoutFile(TCustomLayoutParser& parser);
  virtual bool BuildReport(TZipArchive* package, TXmlDocument* model);
  // The export dispatch by kind.
  virtual void Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells,
                      IReportExportFilter* filter, int32_t pdfOption);
  // Resolves LayoutFileName (replaced by name first when name is not empty).
  virtual void ResolveFileName(const WideString& name);
  virtual TColor GetSearchColor();
  virtual void SetSearchColor(TColor color);
  virtual void OpenData();
  virtual void Initialize();
  // (slot 11 is the virtual constructor: TCustomDocClass)
  virtual bool ExportAvailable() { return true; }
  virtual bool HasGridViews() { return true; }
  virtual bool CanPrintPreview() { return true; }
  virtual bool CanPrint() { return true; }
  virtual bool CanSaveLayout() { return true; }
  virtual bool HasZoom() { return false; }
  virtual void ClearSearch();
  virtual void LoadDetail(int linkIndex) { (void)linkIndex; }
  virtual void PaintView() {}
  virtual void PrintCurrentView();
  virtual void PageSetup();
  virtual void PrintPreview();
  WideString GetWarningText() override { return {}; }
  bool HasWarning() override { return false; }
  virtual bool FindNext(const WideString& text);
  virtual bool FindFromSearchBox(const WideString& text);
  virtual bool IsGridDocument() { return false; }
  virtual bool LoadData(const WideString& fileName);
  virtual bool LoadReport(TZipArchive* package, TXmlDocument* model);
  virtual void Print();
  // Gives the table its fields and names the wrapper to copy from (nullptr: none).
  virtual void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper);
  virtual void ExportData(const WideString& fileName, int32_t option);
  virtual void ResizeView(int32_t left, int32_t top, int32_t width, int32_t height) {
    (void)left, (void)top, (void)width, (void)height;
  }
  virtual void RestoreViews();
  virtual void SilentPrint();
  virtual void FirstPage();
  virtual void NextPage();
  virtual void PriorPage();
  virtual void LastPage();
  // Null: the document applies no layouts.
  virtual std::unique_ptr<TCustomLayoutParser> LayoutParserClass() { return nullptr; }

  // The dynamic AfterLoad: the HTML tile when the current wrapper has link columns, then
  // OnLoaded.
  virtual void AfterLoad();

  // ---- the non-virtual operations --------------------------------------------------------------------
  // Once per document: master panel 300 wide on the left, a splitter, the detail wrapper, the linker.
  void SetupMasterDetail();
  // The layout's "LINKING_INFO": errors are posted as a warning, shown and raised again.
  void LoadLinkingInfo(TXmlNode element);
  void LoadLayout(const WideString& fileName, bool isTemporary, bool resetViews);
  // Writes the layout file; the writer itself lives in QELDocLayout.cpp.
  bool SaveLayout(const WideString& fileName, const WideString& caption, bool asReport);
  void SavePackageData(const WideString& dataFileName, const WideString& layoutFileName, const WideString& caption);
  void ExportDataFile(const WideString& fileName, const WideString& layoutName, bool fromCurrentWrapper);
  // The export entry: false for a cancelled dialog, an unwritable target or no file written.
  // Shows no message. request.FileName holds the target afterwards.
  bool ExportToFile(TExportRequest& request);
  // The data file of a new chart (temp folder "~OBCHART.XML", the memory table's stream form).
  bool CreateChartData(WideString& fileName, bool allRows) override;
  TFont GetDefaultFont() const;
  void SetDefaultFont(const TFont& font);
  void ChooseDefaultFont();
  void ChooseSearchColor();
  void EditColumns(TobgColumn* column);
  bool CanExportDataOnly() const;
  bool HasFilteredColumns() const;
  bool MainHasFilteredColumns() const;
  void ResetAllViews();
  void ShowLayoutLink(TobgRow* row);
  void SetManifestValue(const WideString& text);
  // A load error: an abort or a user cancel raised again as a plain error with its message;
  // anything else shown as "Load failed. Error was: <message>".
  void ShowLoadError(const std::exception& error);

  // ---- what the frame's view commands ask (IobViewDocument) -----------------------------------------
  bool AllowsDrillDown() const override;
  bool HasFilteredRows() const override { return HasFilteredColumns(); }
  bool LayoutLoadFailed() const override { return LayoutFailed; }
  void RequestCancel() override { Cancel = true; }
  TobgWrapper* MainGridWrapper() const override;

  // The before-apply, apply and after-apply handlers LoadLayout gives the parser.
  void LayoutBeforeApply(TCustomLayoutParser& sender, TXmlDocument& model);
  void LayoutApply(TCustomLayoutParser& sender, TXmlDocument& model, const TLayoutApplyToWrapper& apply);
  void LayoutAfterApply(TCustomLayoutParser& sender);

  // The active grid's Columns dialog (the dialogs library installs it): true when it changed
  // something.
  static std::function<bool(TobCustomDBGrid& grid, TobgColumn* column)> ColumnsDialog;
  // Restores a grid's selection from a layout's "Selection" element (the grid state reader).
  static std::function<void(TobCustomDBGrid& grid, TXmlNode selection)> SelectionLoader;

  // The hook the layout writer fills (QELDocLayout.cpp); false when nothing was written.
  static std::function<bool(TCustomDoc& doc, const WideString& fileName, const WideString& caption, bool asReport)>
      LayoutWriter;

 protected:
  IDocumentFrame* frame_;
  // The splitter between the master and the detail grid.
  TSplitter* masterSplitter_ = nullptr;
};

// The HTML tile navigates only to "http", "https", "file" addresses and "about:blank".
bool IsTileAddress(const WideString& text);

// Makes a document of class T and runs its Initialize.
template <class T, class... Args>
std::unique_ptr<T> CreateDocument(Args&&... args) {
  auto doc = std::make_unique<T>(std::forward<Args>(args)...);
  doc->AfterConstruction();
  return doc;
}

// ---- undo of document settings ---------------------------------------------------------------------------

class TUndoDocOperation : public TUndoItem {
 public:
  explicit TUndoDocOperation(TCustomDoc* doc) : Doc(doc) {}
  bool RefersTo(const void* object) const override { return object == Doc; }
  TCustomDoc* Doc;
};

class TUndoDefaultFont : public TUndoDocOperation {
 public:
  TUndoDefaultFont(TCustomDoc* doc, const TFont& oldFont, const TFont& newFont);
  void Undo() override;
  void Redo() override;
  TFont OldFont, NewFont;
};

// ---- the report wrapper ---------------------------------------------------------------------------------

// A drill-down grid's defaults: row colours reset for these row kinds (bits 4, 5 and 8), row fonts
// for bit 4.
inline constexpr TobRowKinds kDrillDownColorKinds = 304;
inline constexpr TobRowKinds kDrillDownFontKinds = 16;

// The one page control of the frame (the report wrapper makes and frees it).
TqelCustomPageControl* FramePageControl();
void SetFramePageControl(TqelCustomPageControl* control);
// The program-wide counter of drill-down views (the next caption's number is one more).
int32_t DrillDownViewCounter();
void ResetDrillDownViewCounter();

class TobReportWrapper {
 public:
  // The page control (owned by owner) with the main grid sheet as its active page.
  TobReportWrapper(TComponent* owner, TCustomDoc* doc);
  ~TobReportWrapper();
  TobReportWrapper(const TobReportWrapper&) = delete;
  TobReportWrapper& operator=(const TobReportWrapper&) = delete;

  // ---- fields, in order ----------------------------------------------------------------------------
  TobTabSheet* MainSheet = nullptr;
  uint8_t TilePosition = 4;  // 1 top, 2 bottom, 3 left, 4 right
  WideString TileType = u"HTML";
  std::unique_ptr<IChartPreviewer> ChartPreviewer;
  TobgWrapper* DetailWrapper = nullptr;
  TobgWrapper* CurrentWrapper = nullptr;
  std::unique_ptr<IGridPrinter> GridPreview;
  WideString LastSearch;
  TSplitter* TileSplitter = nullptr;
  std::unique_ptr<IWebBrowser> TileBrowser;

  TobPageControl* PageControl() const { return pageControl_; }
  TCustomDoc* Document() const { return doc_; }

  TobgWrapper* GetActiveWrapper() const;
  TobgWrapper* GetMainWrapper() const;
  // The active page's sheet, nullptr when it is no tab sheet.
  TobTabSheet* ActiveSheet() const;
  // The page holding the grid among its wrappers, or nullptr.
  TobTabSheet* SheetOfGrid(const TobCustomDBGrid* grid) const;
  void PageChanged(TObject* pageControl);
  void ShowViews();
  void ResetViews();
  // The drill-down handler of every grid sheet.
  void OpenDrillDownView(TobDBGrid& sender, TobDBGrid*& grid, TobNewViewRequest& request);
  TFont GetDefaultFont() const;
  void SetDefaultFont(const TFont& font);
  void ReapplyDefaultFont();
  void SetFontName(const WideString& name);
  void SetTileType(const WideString& text);
  void CreateHTMLTile();
  // The main wrapper's hyperlink handler: acts for kind 8 only, when the tile exists.
  void ShowTileURL(const WideString& url, int32_t kind, bool& handled);
  bool FindNext(const WideString& text);
  bool FindFromSearchBox(const WideString& text);
  void ToggleMatchingOnly();
  void Print();
  void PrintCurrentView();
  void SilentPrint();
  void PageSetup();
  void PrintPreview();
  void ApplyPrintSettings(const WideString& commaText);

  // How the page control is made (owner); a view page control owned by owner unless replaced.
  static inline std::function<TobPageControl*(TComponent* owner)> PageControlClass;
  // How sheets of grid views are made (the main sheet and drill-downs).
  std::function<TobTabSheet*(TqelCustomPageControl* pageControl)> SheetClass;
  // The page-setup template of a sheet's view node to and from the printer engine.
  std::function<void(TobTabSheet* sheet, IGridPrinter& printer)> TemplateToPrinter;
  std::function<void(TobTabSheet* sheet, IGridPrinter& printer)> TemplateFromPrinter;
  // The title of a sheet's page-setup template.
  std::function<WideString(TobTabSheet* sheet)> TemplateTitle;
  // What every new wrapper's three template hooks start as (the printing subsystem sets them).
  static inline std::function<void(TobTabSheet* sheet, IGridPrinter& printer)> DefaultTemplateToPrinter;
  static inline std::function<void(TobTabSheet* sheet, IGridPrinter& printer)> DefaultTemplateFromPrinter;
  static inline std::function<WideString(TobTabSheet* sheet)> DefaultTemplateTitle;

 private:
  // False after a printer error (shown).
  bool PrepareGridPrinter();
  void FreeGridPrinter() { GridPreview.reset(); }
  void PreviewChart();
  IChartSheet* ActiveChartSheet() const;

  TCustomDoc* doc_;
  TComponent* owner_;
  TobPageControl* pageControl_ = nullptr;
};

}  // namespace dozo
