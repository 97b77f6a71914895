#pragma once
// The frame's documents by type code. A document of the document framework (TCustomDoc) is shown
// to the frame through TFrameDocument; what the document asks of the frame is answered by
// TFrameDocumentServices over the frame's resolver, status bar parts and busy indicator.
#include <memory>

#include "KelvraImpl.h"
#include "QELDALIDoc.h"
#include "QELDoc.h"
#include "QELXML.h"

namespace dozo {

// The document classes of this build: type 1, the grid over XML data (over a database table
// when the frame's ADO or table flag is set), and type 4, the data-file grid. Idempotent.
void StartupFrameDocuments();

// The frame's answers of the document base (TCommonFrameDocuments), those of XML data documents
// (TCommonFrameXmlDocuments) and those a data-file document asks beyond them.
class TFrameDocumentServices : public TCommonFrameXmlDocuments, public IDataDocumentFrame {
 public:
  explicit TFrameDocumentServices(TCommonFrame& frame);
  ~TFrameDocumentServices() override;
  void ShowProgress(int percent) override;
  void ShowStatusText(const WideString& text) override;
  WideString ResolveName(const WideString& name) override { return frame_.FileSystem().Resolve(name); }
  WideString PackageLayoutName() override { return frame_.PackageLayoutEntry(); }
  // Nested starts raise the busy indicator once; the end that closes the last one lowers it.
  void ProgressStart(const WideString& text) override;
  void ProgressEnd() override;
  void PumpMessages() override;
  bool IsOwnTemporary(const WideString& file) const override { return frame_.IsOwnTemporary(file); }
  // A preview's page change refreshes the frame's commands.
  void RefreshCommands() override { frame_.UpdateUI(false); }

 private:
  TCommonFrame& frame_;
  bool progressBusy_ = false;
  bool pumping_ = false;
};

// A TCustomDoc as the frame's document.
class TFrameDocument : public IFrameDocument {
 public:
  TFrameDocument(TCommonFrame& frame, const TCustomDocClass& docClass, int typeCode);
  ~TFrameDocument() override;
  TCustomDoc& Doc() const { return *doc_; }

  void SetDocumentCaption(const WideString& url) override;
  // The document's load; a failure other than an abort or a cancel is shown ("Load failed.
  // Error was:") and gives false, an abort or a cancel is raised on as a plain error.
  bool LoadData(const WideString& localFile) override;
  bool LoadReport() override;
  WideString DetailDataFile() const override;
  bool IsModified() const override { return doc_->Modified; }
  void SetModified(bool value) override { doc_->Modified = value; }
  void SetSourceFlags(bool ado, bool dbisam) override;
  // A table document's connection (the frame's, held in clear only in memory).
  void SetConnectionString(const WideString& connection) override;
  int RecordCount() const override { return doc_->RowCount; }
  void ResizeView(int width, int height) override { doc_->ResizeView(0, 0, width, height); }
  void RestoreViews() override { doc_->RestoreViews(); }
  void ResetViews() override { doc_->ResetAllViews(); }
  void SetDefaultFont(const WideString& name, int size, uint8_t style) override;
  // Auto Size and Best Fit: the grid in front sizes its columns anew.
  void SetSizingMode(int mode) override;
  bool SaveLayout(const WideString& file) override;
  void SilentPrint() override { doc_->SilentPrint(); }
  bool CanSaveLayout() const override { return doc_->CanSaveLayout(); }
  bool CancelRequested() const override { return doc_->Cancel; }
  // Without a data-file exporter a data-file document's package carries its data file as read
  // (and the detail file beside it).
  void WritePackageFiles(const WideString& dataFile, const WideString& detailFile,
                         const WideString& layoutFile) override;
  void SetupMasterDetail() override { doc_->SetupMasterDetail(); }
  void WriteManifest(const WideString& file) override { doc_->Manifest->SaveToFile(file); }

 private:
  TCommonFrame& frame_;
  std::unique_ptr<TFrameDocumentServices> services_;  // outlives the document
  std::unique_ptr<TCustomDoc> doc_;
  // Installed in the frame while the document lives.
  std::unique_ptr<IFrameFilterViews> filterViews_;
};

// The predefined-filter commands' views over doc (KelvraImplWiring.cpp).
std::unique_ptr<IFrameFilterViews> MakeDocumentFilterViews(TCommonFrame& frame, TCustomDoc& doc);

// The document object the frame shows; nullptr without one or for another kind of document.
TCustomDoc* FrameDocumentObject(const TCommonFrame& frame);

}  // namespace dozo
