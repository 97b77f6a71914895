#pragma once
// The newer report engine's report document (type 6): the program's report class reads its
// definition from the package layout and its data from the package, and the engine's preview
// shows it. The report class, the preview and the engine's export module belong to the report
// subsystem; the document reaches them through the interfaces below, which that subsystem's
// start-up fills (SetFrx3Classes). Without them a type 6 package fails with "The report engine
// is not available.".
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "QELFF.h"

namespace dozo {

class IobfrxReport;

// One of the engine's export filters (PDF, RTF, ...).
class IfrxExportFilter : public IReportExportFilter {
 public:
  bool ShowDialog = true;
  WideString FileName;
  IobfrxReport* Report = nullptr;
};

class IfrxPreview {
 public:
  virtual ~IfrxPreview() = default;
  TColor SearchColor = 0;
  int32_t HelpContext = 0;
  bool Visible = true;
  void* Parent = nullptr;
  std::function<void()> OnPageChanged;
  // The preview's second notification.
  std::function<void()> OnNotify;
  virtual void Repaint() = 0;
  virtual void Find(const WideString& text) = 0;
  virtual void Print() = 0;
  virtual void PageSetup() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  virtual int CurrentPage() const = 0;
  virtual int PageCount() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // The prepared pages through the filter (which writes its FileName, asking when it is empty).
  virtual void Export(IfrxExportFilter& filter) = 0;
};

class IobfrxReport {
 public:
  virtual ~IobfrxReport() = default;
  IfrxPreview* Preview = nullptr;
  // Preview options.
  bool AllowEdit = true;
  uint32_t Buttons = 0;
  bool Maximized = true;
  int32_t ZoomMode = -1;  // 0 zmDefault
  WideString PreviewSettingsKey;
  // The engine's document title.
  WideString Title;
  bool OldStyleProgress = false, ShowProgress = false;
  bool ShowPrintDialog = true;
  // What the report reads from: kept by the document before the definition loads.
  TZipArchive* Package = nullptr;
  TXmlDocument* Model = nullptr;
  // The definition from the model's "PAGELAYOUT"; false when it holds none that can be read.
  virtual bool LoadFromModel() = 0;
  // Prepared afresh and shown in the preview.
  virtual void PrepareAndShow() = 0;
  // The user aborted the last preparation.
  virtual bool Aborted() const = 0;
};

// The engine's export module: its filters.
class ImodFRMain {
 public:
  virtual ~ImodFRMain() = default;
  virtual std::vector<IfrxExportFilter*> Filters() = 0;
};

struct TFrx3Classes {
  std::function<std::unique_ptr<IobfrxReport>(TComponent* owner)> Report;
  std::function<std::unique_ptr<IfrxPreview>(TComponent* owner)> Preview;
  std::function<std::unique_ptr<ImodFRMain>()> ExportModule;
};
// Empty members: that part is not available.
void SetFrx3Classes(TFrx3Classes classes);
const TFrx3Classes& Frx3Classes();
// The program-wide export module: made by the first build, nullptr before.
ImodFRMain* ProgramExportModule();
void FreeProgramExportModule();

class TFreeformDoc3 : public TFreeformDoc {
 public:
  TFreeformDoc3(TComponent* owner, uint8_t docType, IDocumentFrame* frame = nullptr);
  // The program-wide export module is freed while the frame is not closing.
  ~TFreeformDoc3() override;

  std::unique_ptr<IobfrxReport> Report;
  std::unique_ptr<IfrxPreview> PreviewControl;

  void CreateReport(TComponent* owner) override;
  void CreatePreview(TComponent* owner) override;
  void Initialize() override;
  void AfterExport(uint8_t kind, WideString& fileName, IReportExportFilter* filter) override;
  void Export(uint8_t kind, const WideString& fileName, bool dataOnly, bool allCells, IReportExportFilter* filter,
              int32_t pdfOption) override;
  TColor GetSearchColor() override;
  void SetSearchColor(TColor color) override;
  void ClearSearch() override;
  bool FindNext(const WideString& text) override;
  bool FindFromSearchBox(const WideString& text) override;
  void PageSetup() override;
  void PrintCurrentView() override;
  void Print() override;
  void SilentPrint() override;
  void ResizeView(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void RestoreViews() override;
  void FirstPage() override;
  void NextPage() override;
  void PriorPage() override;
  void LastPage() override;
  bool IsAtEndPage(bool last) override;
  bool BuildReport(TZipArchive* package, TXmlDocument* model) override;
};

}  // namespace dozo
