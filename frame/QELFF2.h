#pragma once
// The older report engine's report documents. TFreeformDoc2 (type 3) builds the engine's report
// from the package layout's "PAGELAYOUT" element, attribute by attribute, with the package's
// ".obwd" entries as data, and shows it in the engine's preview. TGridReport (type 2) is a
// package whose report is a grid: its data goes into the data grid and its layout is applied;
// it needs no engine.
//
// The layout comes from a downloaded package: object classes named in it are looked up only
// among the classes registered with the engine, and page and object scripts are kept as text
// for the engine, never run here.
#include <memory>
#include <vector>

#include "FrReport.h"
#include "QELFF.h"

namespace dozo {

class TfrdxTable;

class TFreeformDoc2 : public TFreeformDoc {
 public:
  // Report and preview from the installed engine (none without one: the build then fails with
  // "The report engine is not available.").
  TFreeformDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  // Every memory table's data file deleted, its fields cleared and the table closed.
  ~TFreeformDoc2() override;

  std::unique_ptr<IfrReport> Report;
  std::unique_ptr<IfrPreview> PreviewControl;
  // Bounds of one build: pages and objects a layout may make.
  int32_t MaxPages = 10'000;
  int32_t MaxObjects = 200'000;

  void CreateReport(TComponent* owner) override;
  void CreatePreview(TComponent* owner) override;
  // The external export library can be loaded.
  bool ExportAvailable() override;
  bool HasGridViews() override { return ReportWrapper != nullptr; }
  void Initialize() override;
  TColor GetSearchColor() override;
  void SetSearchColor(TColor color) override;
  void ClearSearch() override;
  bool FindNext(const WideString& text) override;
  bool FindFromSearchBox(const WideString& text) override;
  void PageSetup() override;
  void PrintCurrentView() override;
  void Print() override;
  void SilentPrint() override;
  // The preview's pages to PDF through the external library (nothing without it).
  void ExportData(const WideString& fileName, int32_t option) override;
  void ResizeView(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void RestoreViews() override;
  void FirstPage() override;
  void NextPage() override;
  void PriorPage() override;
  void LastPage() override;
  bool IsAtEndPage(bool last) override;
  bool BuildReport(TZipArchive* package, TXmlDocument* model) override;

  // The report's mouse and click handlers: the hand cursor over links; a click opens an http or
  // https address (an anchor's target, or the text when it is one) through the shell.
  void MouseOverObject(TfrObject& object, int32_t& cursor);
  void ObjectClick(TfrObject& object);

 protected:
  // withEngine false: no report and no preview (grid reports).
  TFreeformDoc2(TComponent* owner, uint8_t docType, IDocumentFrame* frame, bool withEngine);

 private:
  void Build(TZipArchive* package, TXmlDocument& model);
  void ApplyPrinter(const TXmlNode& layout);
  void BuildPage(IfrEngine& engine, TZipArchive* package, const TXmlNode& pageNode);
  void SetupObject(TZipArchive* package, TfrObject& object, const TXmlNode& node);
  void LoadTable(TZipArchive* package, TfrdxTable& table, const TXmlNode& node);
  void FreeTables();
  int32_t objectCount_ = 0;
};

class TGridReport : public TFreeformDoc2 {
 public:
  // The report wrapper over owner; no report, no preview.
  TGridReport(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);

  // The package's layout (the frame's model; not owned).
  TXmlDocument* LayoutModel = nullptr;

  void ApplyLayoutFile(TCustomLayoutParser& parser) override;
  bool BuildReport(TZipArchive* package, TXmlDocument* model) override;
  void Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells, IReportExportFilter* filter,
              int32_t pdfOption) override;
  TColor GetSearchColor() override;
  void SetSearchColor(TColor color) override;
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override;
  bool CanPrintPreview() override { return true; }
  bool HasZoom() override { return false; }
  bool IsGridDocument() override { return true; }
  bool ExportAvailable() override { return true; }
  // Only the XML reader's settings.
  void Initialize() override;
  void ClearSearch() override;
  bool FindNext(const WideString& text) override;
  bool FindFromSearchBox(const WideString& text) override;
  void PageSetup() override;
  void PrintCurrentView() override;
  void Print() override;
  void SilentPrint() override;
  // The grid's PDF exporter (the export dispatch reaches it for kind 5).
  void ExportData(const WideString& fileName, int32_t option) override;
  void ResizeView(int32_t, int32_t, int32_t, int32_t) override {}
  // The wrapper's views, without suspending undo recording.
  void RestoreViews() override;
  void FirstPage() override {}
  void NextPage() override {}
  void PriorPage() override {}
  void LastPage() override {}
  bool IsAtEndPage(bool last) override { return TFreeformDoc::IsAtEndPage(last); }
  int32_t GetRowHeight() override;
  void SetRowHeight(int32_t height) override;
};

// The report documents of this build: type 2 (grid report), type 3 (older engine), type 6
// (newer engine). Run by the frame's document start-up.
void StartupReportDocuments();

}  // namespace dozo
